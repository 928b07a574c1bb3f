// The library inside the engine's packet-entity pass: a carried money icon
// borrows the entity being built and gives it back whole, and is never drawn
// bright; a burning entity's flames keep its flame stream in use; the
// directional-lighting flag stays only on entities whose lights are known.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/entities/entities_testing.h"
#include "engine/client/entities/cl_players.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/view/view_testing.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/screen/pt_flame.h"
#include "patch/screen/pt_view.h"
#include "support/command_layers.h"
#include "support/ref_handles.h"
#include "engine/client/cl_main.h"

namespace {

constexpr const char* kMoneyModel = "models/pu_icon/money/money_lg.md2";
constexpr int kShell = 0x100;   // effect bit: a translucent copy over the model

RefModel* Model(const std::string& name) { return FakeModelHandle(name); }
std::string NameOf(const void* m) { return FakeHandleName(m); }

struct Burn {
    int number;
    Vector3 at;
    int stamp;   // the entity's last flame update when the engine's flames ran
};
std::vector<Burn> g_burns;
void RecordBurn(RefEntity*, const EntityState* s, const Vector3* at) {
    const EntityLerpRecord* r = Patch_LerpRecord(s->number);
    g_burns.push_back({s->number, *at, r ? r->flame_time : -1});
}

class PtSmoothPass : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        saved_ref_ = ref;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        View_Init();
        View_ResetHooks();
        CL_ResetEntityView();
        ref.LoadModel = [](const char* name) { return Model(name); };
        ref.SpawnParticleEffect = [](int, int, const Vector3&, const Vector3&, int, float, float, float, float, float,
                                     float, float, float) {};
        CL_ClearClientInfos();
        memset(&cl, 0, sizeof(cl));
        memset(cl_entities, 0, sizeof(cl_entities));
        CL_ResetParticlePool();
        cls.state = CONN_ACTIVE;
        cl.frame.valid = 1;
        cl.frame.server_frame = 10;
        cl.frame.server_time = 1000;
        cl.time = 1000;
        cl.player_number = 0;   // the local player is entity 1
        cl.frame.player_state.fov = 90;
        cl.frame.player_state.move.move_flags = MOVE_NOT_PREDICTED;
        Str_Copy(cl.config_strings[CONFIG_MODELS + 2], "models/m2", CONFIGSTRING_SIZE);
        ClientModelSet& ci = CL_ClientInfo(0)->parts;
        ci.model[0] = Model("head");
        ci.model[1] = Model("legs");
        ci.model[2] = Model("body");
        ci.skin[0] = ci.skin[1] = ci.skin[2] = reinterpret_cast<RefImage*>(Model("skin"));
        ci.weapon_model[2] = Model("gun2");
        g_burns.clear();
        View_ClearScene();
    }
    void TearDown() override {
        Patch_SetupRecord(nullptr, 0);
        engine_patch_record = saved_;
        ref = saved_ref_;
    }
    void Bind() {
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    }
    static void Add(int number, EntityState previous, EntityState current) {
        previous.number = current.number = number;
        cl_entities[number].previous = previous;
        cl_entities[number].current = current;
        cl.parse_ring[(cl.frame.first_entity + cl.frame.entity_count) & CL_ParseRingMask()] = current;
        ++cl.frame.entity_count;
    }
    // A player with a weapon part, carrying money, in a shell, frame 8 -> 9.
    static void AddCarrier() {
        EntityState s{};
        s.model_index = SEGMENTED_MODEL_INDEX;
        s.skin = 2 << 8;   // client slot 0, weapon 2
        s.parts[3].model_index = SEGMENTED_MODEL_INDEX;
        s.light_flags = ELF_MONEY_BAG;
        s.effects = kShell;
        s.origin = {100, 0, 0};
        s.angles = {0, 90, 0};   // forward +y, right +x
        EntityState before = s;
        before.frame = 8;
        s.frame = 9;
        Add(5, before, s);
    }

    PatchRecord saved_{};
    RefExports saved_ref_{};
};

// The icon: the money model above and behind the carrier, tipped 30 degrees,
// frames 0. The engine alone leaves the icon's model and old frame in the
// entity it builds, so the shell drawn after it is a money bag blending from
// frame 0; the library gives the carrier's fields back first. In a team game
// with bright skins the carrier is bright and its icon is not.
TEST_F(PtSmoothPass, TheMoneyIconGivesTheEntityBackAndIsNeverBright) {
    struct Case {
        bool bind;
        const char* shell_model;
        int shell_old_frame;
    };
    for (const Case& c : {Case{false, kMoneyModel, 0}, Case{true, "gun2", 8}}) {
        SCOPED_TRACE(c.bind ? "library" : "engine");
        if (c.bind) Bind();
        Str_Copy(cl.config_strings[CONFIG_STATUS_BAR], "xv 0 teams 1 2", CONFIGSTRING_SIZE);
        Cvar_SetForced("r_brightteam", "2");
        cl.frame.entity_count = 0;
        View_ClearScene();
        AddCarrier();
        CL_AddEntities();

        std::vector<std::string> models;
        for (int i = 0; i < view_scene.entity_count; ++i) models.push_back(NameOf(view_scene.entities[i].model));
        ASSERT_EQ(models, (std::vector<std::string>{"head", "legs", "body", "gun2", kMoneyModel, c.shell_model}));
        const int bright = c.bind ? 0x20008 : 0;
        EXPECT_EQ(view_scene.entities[0].flags & 0x20008, bright);
        EXPECT_EQ(view_scene.entities[3].old_frame, 8);

        const RefEntity& icon = view_scene.entities[4];
        EXPECT_EQ(icon.flags & 0x20008, 0) << "the icon is never bright";
        EXPECT_NEAR(icon.origin[0], 96, 1e-4f);   // -18 x forward + 14 x up - 4 x right
        EXPECT_NEAR(icon.origin[1], -18, 1e-4f);
        EXPECT_NEAR(icon.origin[2], 14, 1e-4f);
        EXPECT_FLOAT_EQ(icon.angles[PITCH], 30);
        EXPECT_EQ(icon.frame, 0);
        EXPECT_EQ(icon.old_frame, 0);

        const RefEntity& shell = view_scene.entities[5];
        EXPECT_NE(shell.flags & 0x20, 0) << "see-through";
        EXPECT_EQ(shell.frame, 9);
        EXPECT_EQ(shell.old_frame, c.shell_old_frame);
        EXPECT_NEAR(shell.origin[0], 100, 1e-4f);
        EXPECT_NEAR(shell.origin[2], 0, 1e-4f);
        EXPECT_FLOAT_EQ(shell.angles[PITCH], 0);
        EXPECT_FLOAT_EQ(shell.angles[YAW], 90);
    }
}

// A carrier in a game without teams: nobody is bright, and the flags the
// server gave the carrier stay on it while its icon loses the bright ones.
TEST_F(PtSmoothPass, TheIconDropsOnlyTheBrightFlags) {
    Bind();
    Str_Copy(cl.config_strings[CONFIG_STATUS_BAR], "xv 0 frags", CONFIGSTRING_SIZE);
    Cvar_SetForced("r_brightteam", "2");
    EntityState s{};
    s.model_index = SEGMENTED_MODEL_INDEX;
    s.skin = 2 << 8;
    s.parts[3].model_index = SEGMENTED_MODEL_INDEX;
    s.light_flags = ELF_MONEY_BAG;
    s.render_flags = 0x20008 | 0x100;   // bright from the server, and a flag the icon keeps
    Add(5, s, s);
    CL_AddEntities();
    ASSERT_EQ(view_scene.entity_count, 5);
    EXPECT_EQ(view_scene.entities[3].flags, 0x20108) << "the carrier keeps the server's flags";
    EXPECT_EQ(NameOf(view_scene.entities[4].model), kMoneyModel);
    EXPECT_EQ(view_scene.entities[4].flags, 0x100);
}

// The engine's burning flames go through the library, at the engine's
// point (20 above the origin unless the state burns at its origin), with
// the entity's flame update stamped first.
TEST_F(PtSmoothPass, BurningFlamesStampTheEntityFirst) {
    Bind();
    engine_patch_record.view.services.add_burning_flames = RecordBurn;
    cl.time = 980;
    struct Case {
        int number, flags;
        float z;
    };
    const Case cases[] = {{6, ELF_BURNING, 30}, {7, ELF_BURNING | ELF_BURN_AT_ORIGIN, 10}};
    for (const Case& c : cases) {
        EntityState s{};
        s.model_index = 2;
        s.origin = {0, 0, 10};
        s.light_flags = c.flags;
        Add(c.number, s, s);
    }
    EntityState doused{};
    doused.model_index = 2;
    doused.light_flags = ELF_BURNING | ELF_NOT_BURNING;
    Add(8, doused, doused);
    CL_AddEntities();
    ASSERT_EQ(g_burns.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_burns[i].number, cases[i].number);
        EXPECT_FLOAT_EQ(g_burns[i].at[2], cases[i].z);
        EXPECT_EQ(g_burns[i].stamp, 980);
    }
}

// The directional-lighting flag (0x400 of the light flags) as the scene gets
// it: with the hybrid setting an entity without lights or with dark lights
// loses it; the view weapon keeps it only while the player's own entity is
// in the latest frame and carries it. The engine alone hands every flag on.
TEST_F(PtSmoothPass, DirectionalLightingFlagFollowsTheKnownLights) {
    constexpr int kDirectional = 0x400;
    struct Case {
        bool bind;
        const char* setting;
        bool own_seen, own_flag;
        int lit, unlit, dark, gun;   // 1: the flag stays
    };
    const Case cases[] = {
        {false, "2", false, false, 1, 1, 1, 1},
        {true, "0", false, false, 1, 1, 1, 1},
        {true, "1", true, true, 1, 1, 1, 1},
        {true, "2", true, true, 1, 0, 0, 1},
        {true, "2", true, false, 1, 0, 0, 0},
        {true, "1", false, true, 1, 1, 1, 0},
    };
    bool bound = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bind ? "library " : "engine ") + c.setting + (c.own_seen ? " seen" : " unseen") +
                     (c.own_flag ? " flagged" : ""));
        if (c.bind && !bound) {
            Bind();
            bound = true;
        }
        Cvar_SetForced("r_directional_lighting", c.setting);
        cl.frame.entity_count = 0;
        View_ClearScene();
        // The player's own entity: no model of its own, the lights its gun takes.
        EntityState own{};
        own.light_flags = c.own_flag ? kDirectional : 0;
        own.lights.count = 1;
        own.lights.colour[0] = {1, 1, 1};
        Add(1, own, own);
        cl_entities[1].server_frame_seen = c.own_seen ? cl.frame.server_frame : cl.frame.server_frame - 1;
        const struct {
            int number;
            int lights;
            float colour;
        } others[] = {{6, 1, 0.5f}, {7, 0, 0}, {8, 2, 0}};
        for (const auto& o : others) {
            EntityState s{};
            s.model_index = 2;
            s.light_flags = kDirectional;
            s.lights.count = o.lights;
            for (int i = 0; i < o.lights; ++i) s.lights.colour[i] = {o.colour, o.colour, 0};
            Add(o.number, s, s);
        }
        cl.frame.player_state.weapon_model = 2;
        cl.frame.player_state.weapon_parts[0].model_index = 2;
        CL_AddEntities();

        std::vector<int> kept;
        int gun = -1;
        for (int i = 0; i < view_scene.entity_count; ++i) {
            const RefEntity& e = view_scene.entities[i];
            const int flag = (e.light_flags & kDirectional) ? 1 : 0;
            if (e.flags & 0x4)
                gun = flag;
            else
                kept.push_back(flag);
        }
        EXPECT_EQ(kept, (std::vector<int>{c.lit, c.unlit, c.dark}));
        EXPECT_EQ(gun, c.gun);
    }
}

}  // namespace
