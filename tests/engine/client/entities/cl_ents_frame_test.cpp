// The frame's entities into render entities: the time clamp and interpolation
// fraction, origins and angles lerped between frames, model parts, player
// bodies with their carried weapons, the local player, shells, alpha codes,
// and the trails and lights of the effect bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/command_layers.h"
#include "support/ref_handles.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/entities/entities_testing.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/entities/cl_players.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/view/view_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "shared/shared_testing.h"

namespace {

// This is a reference, not a copy, so clearing it empties the captured buffer itself. A test
// clears it before each step whose printed text it wants to compare as a whole.
std::string& g_console = CapturedText();

RefModel* Model(const std::string& name) { return FakeModelHandle(name); }
// The handle is only named or compared, so a fake model pointer can pass for an image. The "skin:"
// prefix keeps a skin's name apart from that of a model with the same base name.
RefImage* Skin(const std::string& name) { return reinterpret_cast<RefImage*>(Model("skin:" + name)); }
std::string NameOf(const void* m) { return FakeHandleName(m); }

// Effects handed to the renderer.
struct Spawned {
    int kind, flags;
    Vector3 origin;
};
// It lives at namespace scope because the renderer hook set in SetUp is a lambda without captures.
// A test that draws several times clears it between passes, or the points of earlier trails would
// be counted again.
std::vector<Spawned> g_spawned;

// The trail the effects drew, read from what they left: smoke and blood are
// renderer effects (kind 110 with flags 0x500; kinds 71 to 79), flame and
// colour trails are particles in the effects pool (palette 224; "colour N").
struct Trail {
    std::string kind;              // "" when nothing was drawn
    std::vector<Vector3> points;   // in the order drawn
};
// Reads both places a trail can end up and merges them into one record. The kind is overwritten by
// each match, so the result is meaningful only when a single sort of trail was drawn since the
// last reset of g_spawned and the particle pool.
Trail DrawnTrail() {
    Trail t;
    for (const Spawned& e : g_spawned) {
        if (e.kind == 110 && e.flags == 0x500)
            t.kind = "smoke";
        else if (e.kind >= 71 && e.kind <= 79)
            t.kind = "blood";
        else
            continue;
        // Reached only for smoke and blood; other renderer effects leave through the continue
        // above and so can't add stray points.
        t.points.push_back(e.origin);
    }
    for (const Particle* p = cl_particles.active; p; p = p->next) {   // newest first
        t.kind = p->colour == 224 ? "flame" : "colour " + std::to_string(int(p->colour));
        // The pool lists the newest particle first, so inserting at the front restores drawing
        // order, and points.front() is where the trail began.
        t.points.insert(t.points.begin(), p->origin);
    }
    return t;
}

// Slot 0's models and those of the base information.
ClientModelSet& ModelsOf(int which) { return which == 0 ? CL_ClientInfo(0)->parts : CL_BaseClientInfo()->parts; }

// Supplies a scene in which one CL_AddEntities call gives predictable numbers: server time 1000,
// client time 950 and an empty entity list. Tests put entities in with Add, call CL_AddEntities
// and read view_scene, the particle pool and g_spawned.
class ClEntsFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        View_Init();
        View_ResetHooks();
        CL_ResetEntityView();
        ref.LoadModel = [](const char* name) { return Model(name); };
        // Keeps just the kind, flags and origin, which is all DrawnTrail needs to tell smoke from
        // blood and to place the points.
        ref.SpawnParticleEffect = [](int kind, int flags, const Vector3& origin, const Vector3&, int, float, float,
                                     float, float, float, float, float, float) {
            g_spawned.push_back({kind, flags, origin});
        };
        g_spawned.clear();
        g_console.clear();
        CL_ClearClientInfos();

        // Every setting on cl below must follow this wipe. It also leaves first_entity and
        // entity_count at zero, so the first Add writes to slot 0 of the parse ring.
        memset(&cl, 0, sizeof(cl));
        memset(cl_entities, 0, sizeof(cl_entities));
        CL_ResetParticlePool();
        cls.state = CONN_ACTIVE;
        cl.frame.valid = 1;
        cl.frame.server_frame = 10;
        cl.frame.server_time = 1000;
        // The interval runs from 900 to 1000, so the fraction is (950 - 900) / 100 = 0.5.
        cl.time = 950;                  // half way: lerp 0.5
        cl.player_number = 0;           // the local player is entity 1
        cl.frame.player_state.fov = 90;
        cl.frame.player_state.move.move_flags = MOVE_NOT_PREDICTED;
        // Gives model index i the name "models/m" plus i for 1 to 15, so a test can tell from a
        // drawn name which index was looked up. Index 0 stays empty and stands for no model.
        for (int i = 1; i < 16; ++i)
            Str_Copy(cl.config_strings[CONFIG_MODELS + i], ("models/m" + std::to_string(i)).c_str(),
                     CONFIGSTRING_SIZE);
        View_ClearScene();
    }

    // One entity of the current frame with its previous and current state.
    static EntityState& Add(int number, EntityState previous, EntityState current) {
        // Both states carry the same number, whatever the caller left in them, so the ring entry
        // and the cl_entities slot refer to one entity.
        previous.number = current.number = number;
        cl_entities[number].previous = previous;
        cl_entities[number].current = current;
        // The new state goes in the slot just past the frame's last entity, wrapped by the ring
        // mask. The count is raised only afterwards, since it is part of this index.
        EntityState& s = cl.parse_ring[(cl.frame.first_entity + cl.frame.entity_count) & CL_ParseRingMask()];
        s = current;
        ++cl.frame.entity_count;
        // Returns the ring entry itself, so a test can see what CL_AddEntities writes back into
        // it.
        return s;
    }
    // Fields not named here are zero: no effects, flags, parts or skin. Tests set just the ones
    // they are about.
    static EntityState Simple(int model, Vector3 origin = {0, 0, 0}) {
        EntityState s{};
        s.model_index = model;
        s.origin = origin;
        return s;
    }
    // Names appear in the order the records were added, so comparing the whole list checks order
    // and count as well as the models.
    static std::vector<std::string> Models() {
        std::vector<std::string> out;
        for (int i = 0; i < view_scene.entity_count; ++i) out.push_back(NameOf(view_scene.entities[i].model));
        return out;
    }
};

// The valid interval is 900 to 1000. A time of 1150 is 150 past its end and 850 is 50 before its
// start, which gives the printed amounts; 970 lies inside and yields 70 / 100 = 0.7. Both end
// points count as inside and print nothing.
TEST_F(ClEntsFrameTest, ClientTimeIsClampedIntoTheLastFrameInterval) {
    Cvar_SetString("showclamp", "1");
    const struct {
        int time;
        int clamped;
        float lerp;
        const char* print;
    } cases[] = {
        {1150, 1000, 1, "high clamp 150\n"},
        {850, 900, 0, "low clamp 50\n"},
        {970, 970, 0.7f, ""},
        {1000, 1000, 1, ""},
        {900, 900, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        g_console.clear();
        // Set anew in each pass because CL_AddEntities writes the clamped value back to cl.time,
        // as the next check shows.
        cl.time = c.time;
        CL_AddEntities();
        EXPECT_EQ(cl.time, c.clamped);
        EXPECT_FLOAT_EQ(cl_ent_view.lerp_fraction, c.lerp);
        EXPECT_EQ(g_console, c.print);
    }
    // Silent without showclamp; a timedemo always shows the newest frame.
    Cvar_SetString("showclamp", "0");
    Cvar_SetString("timedemo", "1");
    g_console.clear();
    cl.time = 1500;
    CL_AddEntities();
    EXPECT_EQ(g_console, "");
    // This time lies inside the interval and would give 0.5 on its own, so a result of 1 can only
    // come from timedemo.
    cl.time = 950;
    CL_AddEntities();
    EXPECT_FLOAT_EQ(cl_ent_view.lerp_fraction, 1);
    // Not active: nothing at all.
    cls.state = CONN_CONNECTED;
    // Far outside the interval, so an unchanged value afterwards shows that the clamp was not
    // reached.
    cl.time = 5000;
    CL_AddEntities();
    EXPECT_EQ(cl.time, 5000);
}

// With a fraction of 0.5 each drawn coordinate is the midpoint: x (0 + 100) / 2 = 50, y (100 + 50)
// / 2 = 75, z (-8 + 8) / 2 = 0.
TEST_F(ClEntsFrameTest, OriginsAndAnglesAreLerpedBetweenFrames) {
    EntityState a = Simple(2, {0, 100, -8});
    a.angles = {10, 350, 0};
    a.frame = 3;
    EntityState b = Simple(2, {100, 50, 8});
    b.angles = {30, 10, 90};
    b.frame = 4;
    // Only the current state has a scale. A drawn value of 0.5 shows that it is taken as it
    // stands; blending with the previous 0 would give 0.25.
    b.scale = 0.5f;
    Add(5, a, b);
    CL_AddEntities();

    ASSERT_EQ(view_scene.entity_count, 1);
    const RefEntity& e = view_scene.entities[0];
    EXPECT_EQ(NameOf(e.model), "models/m2");
    EXPECT_EQ(e.origin, (Vector3{50, 75, 0}));
    EXPECT_EQ(e.old_origin, e.origin);
    EXPECT_FLOAT_EQ(e.angles[0], 20);
    // The result is not wrapped back into 0 to 360. Plain averaging of 350 and 10 would give 180
    // and turn the model the wrong way.
    EXPECT_FLOAT_EQ(e.angles[1], 360);   // the short way round: 350 -> 370
    EXPECT_FLOAT_EQ(e.angles[2], 45);
    EXPECT_EQ(e.frame, 4);
    EXPECT_EQ(e.old_frame, 3);
    // The renderer blends frames by the share of the old one, which is 1 minus the lerp fraction.
    EXPECT_FLOAT_EQ(e.back_lerp, 0.5f);
    EXPECT_EQ(e.scale, 0.5f);
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.reserved2, 0);
    // The trail point follows the drawn origin.
    EXPECT_EQ(cl_entities[5].lerp_origin, e.origin);
}

// At a fraction of 1 an ordinary entity has an old origin equal to its origin, 100. Getting 60
// instead shows that a frame-lerped entity hands its own old_origin to the renderer.
TEST_F(ClEntsFrameTest, FrameLerpedAndSpinningEntities) {
    EntityState a = Simple(2, {0, 0, 0});
    EntityState b = Simple(2, {100, 0, 0});
    b.old_origin = {60, 0, 0};
    b.render_flags = ERF_FRAMELERP;
    Add(5, a, b);
    EntityState c = Simple(3, {0, 0, 0});
    c.render_flags = ERF_SPIN;
    // These angles must vanish from the result: a spinning entity takes a yaw from the clock, with
    // zero pitch and roll.
    c.angles = {45, 45, 45};
    Add(6, c, c);
    cl.time = 1000;   // lerp 1, spin = quantized 100 degrees
    CL_AddEntities();

    ASSERT_EQ(view_scene.entity_count, 2);
    EXPECT_EQ(view_scene.entities[0].origin, (Vector3{100, 0, 0}));
    EXPECT_EQ(view_scene.entities[0].old_origin, (Vector3{60, 0, 0}));
    EXPECT_EQ(view_scene.entities[1].angles, (Vector3{0, Ang_Quantize(100), 0}));
}

// The entity is drawn only with the lock on and the override off. It is added once and stays in
// the frame, while the scene is cleared for each case so that counts don't add up.
TEST_F(ClEntsFrameTest, ParentalOnlyEntitiesShowUnderTheLockUnlessOverridden) {
    const struct {
        const char* lock;
        const char* override_;
        int shown;
    } cases[] = {{"0", "0", 0}, {"1", "0", 1}, {"1", "1", 0}};
    EntityState s = Simple(2);
    s.light_flags = ELF_PARENTAL_ONLY;
    Add(5, s, s);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lock) + c.override_);
        Cvar_SetForced("cl_parental_lock", c.lock);
        Cvar_SetForced("cl_parental_override", c.override_);
        View_ClearScene();
        CL_AddEntities();
        EXPECT_EQ(view_scene.entity_count, c.shown);
    }
}

TEST_F(ClEntsFrameTest, ModelPartsBecomeRecordsWithTheirSkins) {
    EntityState s = Simple(3);
    s.part_count = 3;
    s.parts[0].model_index = 4;
    s.parts[0].flags = 0x21;
    for (int i = 0; i < MAX_PART_SKINS; ++i) s.parts[0].skins[i] = uint8_t(10 + i);
    // Part 1 is left without a model although it is within the count, so it must be skipped
    // without ending the walk over the parts.
    s.parts[2].model_index = 5;
    s.parts[5].model_index = 6;   // parts past the count with a model are drawn too
    s.skin = 7;
    Add(5, s, s);
    CL_AddEntities();

    EXPECT_EQ(Models(), (std::vector<std::string>{"models/m3", "models/m4", "models/m5", "models/m6"}));
    const RefEntity& main = view_scene.entities[0];
    // The entity's own record uses skin_number and leaves the per-part skins marked invalid; the
    // part records that follow carry their own skin lists.
    EXPECT_EQ(main.part_skins_valid, 0);
    EXPECT_EQ(main.skin_number, 7);
    const RefEntity& p0 = view_scene.entities[1];
    EXPECT_EQ(p0.part_flag, 0x21);
    EXPECT_EQ(p0.part_skins_valid, 1);
    EXPECT_EQ(p0.part_skins[0], 10);
    EXPECT_EQ(p0.part_skins[7], 17);
    // Part 2 set no skins. A zero here shows that nothing was left over from part 0, whose list
    // began with 10.
    EXPECT_EQ(view_scene.entities[2].part_skins[0], 0);

    // A parts-only entity (model index 0) draws only its parts.
    View_ClearScene();
    memset(cl_entities, 0, sizeof(cl_entities));
    // Resetting the count makes the next Add reuse ring slot 0. Otherwise the earlier entity would
    // still be in the frame and be drawn again.
    cl.frame.entity_count = 0;
    s.model_index = 0;
    Add(5, s, s);
    CL_AddEntities();
    EXPECT_EQ(Models(), (std::vector<std::string>{"models/m4", "models/m5", "models/m6"}));
}

// With nothing to draw, the entity is passed over before its effects and its trail point are
// handled, so lerp_origin keeps the marker value set below and does not move to x = 40.
TEST_F(ClEntsFrameTest, EntityWithoutModelOrPartsAddsNothingAndKeepsItsTrailPoint) {
    EntityState s = Simple(0, {40, 0, 0});
    s.effects = 0x8;   // would add a flame trail and a light
    Add(5, s, s);
    cl_entities[5].lerp_origin = {1, 2, 3};
    CL_AddEntities();
    EXPECT_EQ(view_scene.entity_count, 0);
    EXPECT_EQ(view_scene.light_count, 0);
    EXPECT_EQ(DrawnTrail().kind, "");
    EXPECT_EQ(cl_entities[5].lerp_origin, (Vector3{1, 2, 3}));
}

// One index is far too large and one is negative. Each still produces a record, but with no model,
// which the name helper reports as "none".
TEST_F(ClEntsFrameTest, ModelIndicesOutsideTheTableDrawNoModel) {
    EntityState s = Simple(1 << 20);
    s.part_count = 1;
    s.parts[0].model_index = -5;
    Add(5, s, s);
    CL_AddEntities();
    EXPECT_EQ(Models(), (std::vector<std::string>{"none", "none"}));
}

// A player: a segmented model drawn from the client's model set.
class ClEntsPlayerTest : public ClEntsFrameTest {
protected:
    void SetUp() override {
        // Must come first, because the base set-up clears the client infos that are filled in
        // below.
        ClEntsFrameTest::SetUp();
        ClientModelSet& ci = ModelsOf(0);
        ci.model[0] = Model("head");
        ci.model[1] = Model("legs");
        ci.model[2] = Model("body");
        ci.model[3] = Model("extra");
        ci.skin[0] = Skin("head");
        ci.skin[2] = Skin("body");   // legs have no skin: the base's legs stand in
        // Slots other than 0 and 2 stay empty, which the fallback cases rely on when they ask for
        // weapon 5.
        ci.weapon_model[0] = Model("gun0");
        ci.weapon_model[2] = Model("gun2");
        ClientModelSet& base = ModelsOf(1);
        // The base set holds only legs and a first weapon, so any other base model turning up in a
        // result would be an error.
        base.model[1] = Model("base legs");
        base.skin[1] = Skin("base legs");
        base.weapon_model[0] = Model("base gun");
    }
    EntityState Player(int weapon, int part3, int part0_flag) {
        EntityState s = Simple(SEGMENTED_MODEL_INDEX);
        // The skin word packs the weapon above the low byte and the client slot in it: weapon 2
        // gives 0x200.
        s.skin = (weapon << 8) | 0;   // client slot 0
        // This index decides whether the carried weapon is drawn: SEGMENTED_MODEL_INDEX asks for
        // it, while another value such as 7 leaves it out.
        s.parts[3].model_index = part3;
        s.parts[0].flags = uint8_t(part0_flag);
        s.parts[1].flags = 0x44;
        return s;
    }
};

// The client has a legs model but no legs skin, so model and skin are both taken from the base set
// and never mixed. The weapon comes last, with no skin and no part flag, so it inherits nothing
// from the body.
TEST_F(ClEntsPlayerTest, BodyPartsThenTheCarriedWeapon) {
    EntityState s = Player(2, SEGMENTED_MODEL_INDEX, 0);
    Add(5, s, s);
    CL_AddEntities();
    EXPECT_EQ(Models(), (std::vector<std::string>{"head", "base legs", "body", "extra", "gun2"}));
    EXPECT_EQ(NameOf(view_scene.entities[1].skin), "skin:base legs");
    EXPECT_EQ(view_scene.entities[1].part_flag, 0x44);
    EXPECT_EQ(view_scene.entities[4].skin, nullptr);
    EXPECT_EQ(view_scene.entities[4].part_flag, 0);
}

// Two conditions shorten the list: part 3 holds 7, so weapon 2 in the skin word is ignored, and
// the flag on part 0 drops the fourth body part, "extra".
TEST_F(ClEntsPlayerTest, WithoutTheWeaponPartAndAFlaggedHeadExactlyThreePartsAreDrawn) {
    EntityState s = Player(2, 7, 1);
    Add(5, s, s);
    CL_AddEntities();
    EXPECT_EQ(Models(), (std::vector<std::string>{"head", "base legs", "body"}));
}

// The choice goes from the carried weapon's model to the client's first one and then to the base's
// first one. Slots run from 0 to 15, so 16 must be caught before it is used as an index.
TEST_F(ClEntsPlayerTest, WeaponChoiceFallsBackToTheFirstModel) {
    const struct {
        int weapon;
        const char* vwep;
        bool client_has_first;
        const char* expected;
    } cases[] = {
        {2, "1", true, "gun2"},      // the carried weapon's model
        {2, "0", true, "gun0"},      // carried-weapon models switched off
        {16, "1", true, "gun0"},     // beyond the 16 slots
        {5, "1", true, "gun0"},      // this client lacks that model
        {5, "1", false, "base gun"}, // and its first one: the base model
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapon);
        Cvar_SetString("cl_vwep", c.vwep);
        // Set in each pass, since the last case removes the model that the others expect.
        ModelsOf(0).weapon_model[0] = c.client_has_first ? Model("gun0") : nullptr;
        View_ClearScene();
        cl.frame.entity_count = 0;
        EntityState s = Player(c.weapon, SEGMENTED_MODEL_INDEX, 0);
        Add(5, s, s);
        CL_AddEntities();
        // The weapon is the last record added, so the body parts before it need not be repeated
        // here.
        EXPECT_EQ(Models().back(), c.expected);
    }
}

// The legs' flag 0x44 is dropped under the lock. Part 3 is 7, so no weapon follows the four body
// parts, and the bag is the fifth record.
TEST_F(ClEntsPlayerTest, ParentalLockClearsPartFlagsAndMoneyBagIsCarried) {
    Cvar_SetForced("cl_parental_lock", "1");
    EntityState s = Player(0, 7, 0);
    s.light_flags = ELF_MONEY_BAG;
    s.origin = {100, 0, 0};
    s.angles = {0, 90, 0};   // forward +y, right +x
    s.frame = 9;
    Add(5, s, s);
    CL_AddEntities();
    ASSERT_EQ(Models(), (std::vector<std::string>{"head", "base legs", "body", "extra",
                                                  "models/pu_icon/money/money_lg.md2"}));
    EXPECT_EQ(view_scene.entities[1].part_flag, 0);
    const RefEntity& bag = view_scene.entities[4];
    // -18 x forward + 14 x up - 4 x right.
    EXPECT_NEAR(bag.origin[0], 96, 1e-4f);
    // With forward as +y and right as +x, the offset is (-4, -18, 14), which added to (100, 0, 0)
    // gives (96, -18, 14).
    EXPECT_NEAR(bag.origin[1], -18, 1e-4f);
    EXPECT_NEAR(bag.origin[2], 14, 1e-4f);
    EXPECT_FLOAT_EQ(bag.angles[PITCH], 30);
    // The bag has its own animation and skin, so the player's frame 9 must not reach it.
    EXPECT_EQ(bag.frame, 0);
    EXPECT_EQ(bag.skin_number, 0);
}

TEST_F(ClEntsFrameTest, LocalPlayerIsNotDrawnInFirstPersonButKeepsItsColourLight) {
    EntityState s = Simple(2, {10, 20, 30});
    s.effects = 0x40000;
    // Entity numbers start at 1 while player_number starts at 0, so number 1 is the local player
    // here.
    Add(1, s, s);
    CL_AddEntities();
    EXPECT_EQ(view_scene.entity_count, 0);
    ASSERT_EQ(view_scene.light_count, 1);
    EXPECT_EQ(view_scene.lights[0].intensity, 225);
    EXPECT_EQ(view_scene.lights[0].red, 1);
    EXPECT_FLOAT_EQ(view_scene.lights[0].blue, 0.1f);
    EXPECT_EQ(DrawnTrail().kind, "");

    // The chase camera shows the body, with its trail.
    View_ClearScene();
    cl.frame.player_state.move.move_flags = MOVE_CHASE_VIEW;
    // The entity is still in the frame from the first half, and only the view mode has changed, so
    // the difference in output comes from that alone.
    CL_AddEntities();
    EXPECT_EQ(Models(), (std::vector<std::string>{"models/m2"}));
    EXPECT_EQ(DrawnTrail().kind, "colour 242");
}

// One entity gives two records: the plain model first, then a shell copy at alpha 0.3 that carries
// the entity's render flags plus the shell colour and translucency.
TEST_F(ClEntsFrameTest, ShellsAreExtraTranslucentCopies) {
    EntityState s = Simple(2);
    s.effects = 0x8000;    // red shell
    s.render_flags = 0x4;
    Add(5, s, s);
    CL_AddEntities();
    ASSERT_EQ(view_scene.entity_count, 2);
    EXPECT_EQ(view_scene.entities[0].flags, 0);   // the model itself, the shell drawn apart
    EXPECT_EQ(view_scene.entities[0].alpha, 0);
    EXPECT_EQ(view_scene.entities[1].flags, 0x4 | ERF_SHELL_RED | ERF_TRANSLUCENT);
    EXPECT_FLOAT_EQ(view_scene.entities[1].alpha, 0.3f);

    // Exactly translucent: alpha 0.7.
    View_ClearScene();
    // The red-shell entity must leave the frame before its number is reused, or the single-record
    // check would fail.
    cl.frame.entity_count = 0;
    s.effects = 0;
    s.render_flags = ERF_TRANSLUCENT;
    Add(5, s, s);
    CL_AddEntities();
    ASSERT_EQ(view_scene.entity_count, 1);
    EXPECT_FLOAT_EQ(view_scene.entities[0].alpha, 0.7f);
    EXPECT_EQ(view_scene.entities[0].flags, ERF_TRANSLUCENT);
}

// The code maps to an alpha of 1 - (code - 1) / 254, so 1 is opaque and 255 is invisible. Here 128
// | 8 = 136 gives 119 / 254, about 0.47.
TEST_F(ClEntsFrameTest, AlphaCodeIsRememberedUntilTheNextCode) {
    EntityState s = Simple(2);
    s.light_flags = ELF_ALPHA_CODE;
    s.effects = 128 | 0x8;   // the whole word is the code: no flame trail
    // Kept as a reference because the test checks that the ring entry itself is changed.
    EntityState& stored = Add(5, s, s);
    CL_AddEntities();
    ASSERT_EQ(view_scene.entity_count, 1);
    EXPECT_FLOAT_EQ(view_scene.entities[0].alpha, float(1 - (136.0 - 1) / 254));
    // The code is consumed once applied. Left in place, its bits would be read as effects, and bit
    // 0x8 would draw a flame trail.
    EXPECT_EQ(stored.effects, 0);
    EXPECT_EQ(DrawnTrail().kind, "");

    // The next render (or a frame without a new code) keeps that alpha.
    View_ClearScene();
    CL_AddEntities();
    // The ring entry now holds no code, so this value can only come from what was remembered for
    // the entity.
    EXPECT_FLOAT_EQ(view_scene.entities[0].alpha, float(1 - (136.0 - 1) / 254));
}

// Most cases set two effect bits and expect only the result of the one earlier in the order. For
// 0x10 | 0x8 that means smoke and no light, although 0x8 alone brings a light of 200.
TEST_F(ClEntsFrameTest, OnlyTheFirstMatchingEffectRowActs) {
    const struct {
        int effects;
        const char* trail;
        float light;
        bool from_the_end;           // drawn from the entity back to its last point
        float spread;                // how far a point may stray from the line
    } cases[] = {
        {0x10 | 0x8, "smoke", 0, true, 0},    // smoke wins over flame
        {0x8 | 0x40, "flame", 200, false, 1},
        {0x40 | 0x2, "", 200, false, 0},
        {0x2 | 0x40000, "blood", 0, false, 0},
        {0x40000 | 0x80000, "colour 242", 225, false, 16},
        {0x400000, "", 255, false, 0},
        {0x1, "", 0, false, 0},                // spinning alone: no effect row
    };
    // Far enough from the view for the smoke to show: y = 200.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effects);
        View_ClearScene();
        // A remembered trail point, an old ring entry or leftover particles would leak into the
        // next case, so all of them are reset along with the scene.
        memset(cl_entities, 0, sizeof(cl_entities));
        cl.frame.entity_count = 0;
        g_spawned.clear();
        CL_ResetParticlePool();
        EntityState a = Simple(2, {0, 200, 0});
        EntityState b = Simple(2, {100, 200, 0});
        b.effects = c.effects;
        Add(5, a, b);
        // Set after Add and away from the previous origin at 0, so the test can tell that the
        // trail starts at the last drawn point and not at the previous state.
        cl_entities[5].lerp_origin = {-10, 200, 0};
        CL_AddEntities();
        // The trail runs from the last drawn point (-10) to this frame's (50).
        const Trail t = DrawnTrail();
        EXPECT_EQ(t.kind, c.trail);
        if (c.trail[0]) {
            ASSERT_FALSE(t.points.empty());
            // Smoke is laid from the new position back to the old one, so its first point is at
            // 50; the other trails start at -10.
            const Vector3 start = c.from_the_end ? Vector3{50, 200, 0} : Vector3{-10, 200, 0};
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.points.front()[i], start[i], c.spread) << "axis " << i;
            for (const Vector3& at : t.points) {
                EXPECT_GE(at[0], -10 - c.spread);
                EXPECT_LE(at[0], 50 + c.spread);
                EXPECT_NEAR(at[1], 200, c.spread);
                EXPECT_NEAR(at[2], 0, c.spread);
            }
        }
        EXPECT_EQ(view_scene.light_count, c.light > 0 ? 1 : 0);
        if (c.light > 0) {
            EXPECT_EQ(view_scene.lights[0].intensity, c.light);
        }
        // The point moves on in each case, even without a trail, so a later trail would start from
        // the latest drawn position.
        EXPECT_EQ(cl_entities[5].lerp_origin, (Vector3{50, 200, 0}));
    }
}

// The fast counter is the time in tenths of a second. For the banner it wraps at 40: 3999 ms gives
// 39, 4000 ms gives 0 and 10500 ms gives 105 - 80 = 25, while 0x2000 gives the full 105.
TEST_F(ClEntsFrameTest, AnimationEffectsChooseTheFrame) {
    // At 1 s: 2-Hz counter 2, fast frame 10. Later the banner (0x10000000)
    // keeps to its flag models' 40 frames while the other fast animation
    // counts on.
    const struct {
        int time, effects, frame;
    } cases[] = {{1000, 0x400, 0},          {1000, 0x800, 2},         {1000, 0x1000, 2},
                 {1000, 0x2000, 10},        {1000, 0x10000000, 10},   {1000, 0, 33},
                 {3999, 0x10000000, 39},    {4000, 0x10000000, 0},    {10500, 0x10000000, 25},
                 {3600000, 0x10000000, 0},  {10500, 0x2000, 105}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + " " + std::to_string(c.effects));
        cl.frame.server_time = c.time;   // the latest frame: no clamp
        cl.time = c.time;
        View_ClearScene();
        cl.frame.entity_count = 0;
        EntityState s = Simple(2);
        // A frame that none of the animated cases expects, so seeing 33 means that the state's own
        // frame was used.
        s.frame = 33;
        s.effects = c.effects;
        Add(5, s, s);
        CL_AddEntities();
        ASSERT_GE(view_scene.entity_count, 1);
        EXPECT_EQ(view_scene.entities[0].frame, c.frame);
    }
}

TEST_F(ClEntsFrameTest, BeamsDrawWithoutAModelInOneOfTheirColours) {
    // The model index is 1, which names a real entry, yet the record must have no model: the beam
    // flag takes precedence over the index.
    EntityState s = Simple(1, {0, 0, 0});
    s.render_flags = ERF_BEAM;
    s.old_origin = {0, 0, 64};
    // Four palette indices are packed one to a byte, 0xd0 to 0xd3, and a beam uses one of them per
    // draw. The value is written as unsigned because it doesn't fit in a positive int.
    s.skin = int(0xd0d1d2d3u);
    Add(5, s, s);
    // A fixed seed makes the choice repeatable, while the check below accepts any of the four, so
    // it doesn't depend on the generator's sequence.
    Com_SeedRandom(7);
    CL_AddEntities();
    ASSERT_EQ(view_scene.entity_count, 1);
    const RefEntity& e = view_scene.entities[0];
    EXPECT_EQ(e.model, nullptr);
    EXPECT_FLOAT_EQ(e.alpha, 0.3f);
    EXPECT_EQ(e.old_origin, (Vector3{0, 0, 64}));
    EXPECT_TRUE(e.skin_number >= 0xd0 && e.skin_number <= 0xd3) << e.skin_number;
}

// Numbers 0 to 2047 are valid, so the test uses the last good one and the first bad one on either
// side. Only the current origin is set, so an interpolated position would not match.
TEST_F(ClEntsFrameTest, SoundOriginIsTheCurrentStateAndBadNumbersAreRefused) {
    cl_entities[2047].current.origin = {1, 2, 3};
    Vector3 o{};
    CL_GetEntitySoundOrigin(2047, o);
    EXPECT_EQ(o, (Vector3{1, 2, 3}));
    for (int bad : {-1, 2048}) {
        try {
            CL_GetEntitySoundOrigin(bad, o);
            // Reached only if the call returned normally, so a missing error fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << bad;
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            EXPECT_STREQ(e.what(), "CL_GetEntitySoundOrigin: bad ent");
        }
    }
}

}  // namespace
