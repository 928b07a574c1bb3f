// Muzzle flashes and light styles: every flash kind of the three messages,
// silenced flashes, the remote-server radius; the keyed dynamic lights; light
// styles stepping from their configstrings.
#include <regex>

#include "tests/engine/client/effects/fx_test_env.h"
#include "shared/shared_testing.h"
#include "engine/client/effects/effects_testing.h"

namespace {

using namespace fxenv;

// The dynamic lights are keyed by this number, so the tests find the light of a flash by looking
// for it again. It must be above 0 and below 2048, as the readers refuse 0 and 2048.
constexpr int kEntity = 7;

// Plays flash messages through the client's own readers and looks at what they leave behind:
// lights in cl_lights, sounds in the recorded calls and particles in the pool. One entity is
// placed and turned so that the offsets of a flash fall on separate axes.
class FlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        cl_entities[kEntity].current.origin = {100, 200, 30};
        cl_entities[kEntity].current.angles = {0, 90, 0};   // forward +y, right +x
        // With state 0 the radii shrink to 0.3 of their size, and the ranges in kRows would no
        // longer hold.
        Com_WriteServerState(2);                            // a server of our own runs
    }
    // The reader of each of the three flash messages.
    static void ParseFlash(SizeBuffer* msg, int message) {
        if (message == svc_muzzlflash2)
            CL_ParseMuzzleFlash2(msg);
        else if (message == svc_muzzlflash3)
            CL_ParseMuzzleFlash3(msg);
        else
            CL_ParseMuzzleFlash(msg);
    }
    // Parses one flash message; false when it raised an error (text in *error).
    static bool Flash(int message, int entity, int value, std::string* error = nullptr) {
        // The message is a short for the entity and then one byte, whose meaning depends on the
        // reader: kind and silencer bit, an ignored value, or a hit type. The short lets the tests
        // send numbers such as -1 and 2048.
        Message m;
        m.Short(entity).Byte(value);
        try {
            ParseFlash(m.Read(), message);
        } catch (const ComError& e) {
            if (error) *error = e.what();
            return false;
        }
        return true;
    }
    // A light that has gone out has radius 0, so a matching key alone is not enough. The pointer
    // leads into the pool itself: a later reset, light pass or flash changes what it shows, so
    // values needed afterwards must be copied first.
    static const DynamicLight* LightOf(int key) {
        for (const DynamicLight& dl : cl_lights.lights)
            if (dl.key == key && dl.radius != 0) return &dl;
        return nullptr;
    }
};

// What one kind must produce when it is sent without the silencer bit and with a server running
// here.
struct FlashRow {
    int kind;
    float red, green, blue;   // red < 0: the default colour
    // The bounds lie 31 apart for most kinds, which leaves room for the random part of the radius;
    // the kinds with 1 and 1 have a fixed radius.
    float radius_min, radius_max;
    float die_extra;          // ms
    // Names are joined by semicolons in the order they were started, and the expression must match
    // the whole text. An empty one therefore demands silence.
    const char* sounds;       // regex over the names
    // One delay for each sound in the same order; entries left out of a row are 0.
    float offsets[3];
};

constexpr float D = -1;
// Kinds 0 to 28 are listed without a gap. 127 is the highest value that leaves bit 0x80 clear, and
// it expects the same as 28: default colour, full radius, no sound.
const FlashRow kRows[] = {
    {0, 1, 1, 0, 500, 531, 0, "weapons/blastf1a\\.wav", {0}},
    {1, 1, 0.6f, 0.23f, 500, 531, 0, "weapons/machinegun/machgf[1-5]b\\.wav", {0}},
    {2, 1, 0.6f, 0.23f, 500, 531, 0, "weapons/shotgun/shotgf1b\\.wav;weapons/shotgun/shotgr1b\\.wav", {0, 0.1f}},
    {3, 1, 0.25f, 0, 200, 231, 0, "weapons/machinegun/machgf[1-5]b\\.wav", {0}},
    {4, 1, 0.5f, 0, 225, 256, 0.1f, "weapons/machinegun/machgf[1-5]b\\.wav;weapons/machinegun/machgf[1-5]b\\.wav",
     {0, 0.05f}},
    {5, 1, 1, 0, 250, 281, 0.1f, "(weapons/machinegun/machgf[1-5]b\\.wav;?){3}", {0, 0.033f, 0.066f}},
    {6, 0.5f, 0.5f, 1, 500, 531, 0, "weapons/railgf1a\\.wav", {0}},
    {7, 1, 0.5f, 0.2f, 500, 531, 0, "weapons/rocket_launcher/rl_fire\\.wav", {0}},
    {8, 1, 0.5f, 0, 500, 531, 0, "weapons/grenade_launcher/gl_fire\\.wav", {0}},
    {9, D, 0, 0, 500, 531, 0, "misc/tele1\\.wav", {0}},
    {10, 1, 0, 0, 500, 531, 1, "misc/tele1\\.wav", {0}},
    {11, 1, 1, 0, 500, 531, 1, "misc/tele1\\.wav", {0}},
    {12, D, 0, 0, 500, 531, 0, "", {0}},
    {13, 1, 1, 0, 500, 531, 0, "weapons/shotgun/sshotf1b\\.wav", {0}},
    {14, 1, 1, 0, 500, 531, 0, "weapons/hyprbf1a\\.wav", {0}},
    {15, D, 0, 0, 500, 531, 0, "", {0}},
    {16, D, 0, 0, 500, 531, 0, "", {0}},
    {17, 0, 0, 1, 500, 531, 0, "weapons/hyprbf1a\\.wav", {0}},
    {18, D, 0, 0, 500, 531, 0, "", {0}},
    {19, 1, 0.6f, 0.23f, 500, 531, 0, "weapons/pistol/pistola[1-4]\\.wav", {0}},
    {20, D, 0, 0, 1, 1, 0, "weapons/melee/swing\\.wav", {0}},
    {21, D, 0, 0, 1, 1, 0, "", {0}},
    {22, 1, 0.6f, 0.23f, 500, 531, 0, "weapons/pistol/silencer\\.wav", {0}},
    {23, 1, 0.6f, 0.23f, 500, 531, 0, "weapons/pistol/pistolf[1-4]\\.wav", {0}},
    {24, D, 0, 0, 1, 1, 0, "weapons/melee/swing\\.wav", {0}},
    {25, D, 0, 0, 1, 1, 0, "", {0}},
    {26, 1, 0.6f, 0.23f, 500, 531, 0, "weapons/hmg/hmg\\.wav", {0}},
    {27, 1, 0.6f, 0.23f, 500, 531, 0, "", {0}},
    {28, D, 0, 0, 500, 531, 0, "", {0}},
    {127, D, 0, 0, 500, 531, 0, "", {0}},
};

TEST_F(FlashTest, EveryFlashKind) {
    for (const FlashRow& r : kRows) {
        SCOPED_TRACE("kind " + std::to_string(r.kind));
        // Each kind starts from nothing. Otherwise kind 12, which expects no particles, could
        // still count the 500 that kind 11 left.
        CL_ResetDynamicLights();
        CL_ResetParticlePool();
        ClearRecords();
        ASSERT_TRUE(Flash(svc_muzzleflash, kEntity, r.kind));
        const DynamicLight* dl = LightOf(kEntity);
        ASSERT_NE(dl, nullptr);
        // 18 ahead along +y, 16 to the right along +x.
        EXPECT_NEAR(dl->origin[0], 116, 1e-3);
        EXPECT_NEAR(dl->origin[1], 218, 1e-3);
        EXPECT_GE(dl->radius, r.radius_min);
        EXPECT_LE(dl->radius, r.radius_max);
        EXPECT_FLOAT_EQ(dl->die_time, float(cl.time) + r.die_extra);
        EXPECT_FLOAT_EQ(dl->minimum_light, 32);
        if (r.red >= 0) {
            EXPECT_FLOAT_EQ(dl->colour[0], r.red);
            EXPECT_FLOAT_EQ(dl->colour[1], r.green);
            EXPECT_FLOAT_EQ(dl->colour[2], r.blue);
        } else {
            EXPECT_GE(dl->colour[0], 0.9f);
            EXPECT_GE(dl->colour[1], 0.4f);
            EXPECT_LE(dl->colour[1], 0.6f);
            EXPECT_EQ(dl->colour[2], 0);
        }
        // Some weapons pick one of several numbered sounds, hence the ranges in the expressions:
        // any of machgf1b to machgf5b will do.
        EXPECT_TRUE(std::regex_match(SoundNames(), std::regex(r.sounds))) << SoundNames();
        for (size_t i = 0; i < Sounds().size(); ++i) {
            EXPECT_FALSE(Sounds()[i].positioned);
            EXPECT_EQ(Sounds()[i].entity, kEntity);
            EXPECT_NEAR(Sounds()[i].offset, r.offsets[i], 1e-3);
            EXPECT_FLOAT_EQ(Sounds()[i].volume, 1);
        }
        // Kind 2's reload sound goes on channel 0, the rest on 1.
        for (size_t i = 0; i < Sounds().size(); ++i) EXPECT_EQ(Sounds()[i].channel, r.kind == 2 && i == 1 ? 0 : 1);
        if (r.kind == 22) {
            EXPECT_FLOAT_EQ(Sounds()[0].attenuation, 3);
        }
        // Every flash lights one frame: the next frame's light pass, 10 ms
        // on, finds it gone.
        const int fired = cl.time;
        // The largest die_extra is 1 ms, so 10 ms is past the end of every row's light. The light
        // pass zeroes the radius in place, which is why all checks through dl come before it.
        cl.time += 10;
        CL_RunDynamicLights();
        EXPECT_EQ(LightOf(kEntity), nullptr);
        cl.time = fired;
        // The teleport kinds burst 500 particles of their colours.
        const int burst = CL_ActiveParticleCount();
        EXPECT_EQ(burst, r.kind == 10 || r.kind == 11 ? 500 : 0);
        if (burst) {
            // Each burst uses eight neighbouring colour numbers: 0x40 to 0x47 for kind 10, 0xe0 to
            // 0xe7 for kind 11.
            const int base = r.kind == 10 ? 0x40 : 0xe0;
            for (const Particle* p = cl_particles.active; p; p = p->next) {
                EXPECT_GE(int(p->colour), base);
                EXPECT_LE(int(p->colour), base + 7);
            }
        }
    }
}

TEST_F(FlashTest, SilencedFlashesAreSmallAndQuiet) {
    // Bit 0x80 of the byte marks the flash as silenced and the rest is the kind, so 129 is kind 1.
    // Its radius starts at 300 instead of 500 and its volume drops from 1 to 0.2.
    ASSERT_TRUE(Flash(svc_muzzleflash, kEntity, 1 | 0x80));
    const DynamicLight* dl = LightOf(kEntity);
    ASSERT_NE(dl, nullptr);
    EXPECT_GE(dl->radius, 300);
    EXPECT_LE(dl->radius, 331);
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_FLOAT_EQ(Sounds()[0].volume, 0.2f);
    // The teleport sound keeps its full volume.
    ClearRecords();
    ASSERT_TRUE(Flash(svc_muzzleflash, kEntity, 9 | 0x80));
    EXPECT_FLOAT_EQ(Sounds()[0].volume, 1);
}

TEST_F(FlashTest, ARemoteServerScalesTheRadius) {
    Com_WriteServerState(0);
    for (int kind : {0, 3, 20}) {
        SCOPED_TRACE(kind);
        CL_ResetDynamicLights();
        // The radius has a random part, so both flashes start from the same seed; only then is
        // their ratio exactly 0.3. A radius of 510 here would be 153 on a remote server.
        Com_SeedRandom(5);
        ASSERT_TRUE(Flash(svc_muzzleflash, kEntity, kind));
        const float remote = LightOf(kEntity)->radius;
        Com_WriteServerState(2);
        CL_ResetDynamicLights();
        Com_SeedRandom(5);
        ASSERT_TRUE(Flash(svc_muzzleflash, kEntity, kind));
        EXPECT_FLOAT_EQ(remote, LightOf(kEntity)->radius * 0.3f);
        // Back to the remote state, since the next kind sends its remote flash first.
        Com_WriteServerState(0);
    }
}

TEST_F(FlashTest, OtherMessagesAndBadEntities) {
    // The second message: a plain light at the entity; the byte is ignored.
    ASSERT_TRUE(Flash(svc_muzzlflash2, kEntity, 99));
    const DynamicLight* dl = LightOf(kEntity);
    ASSERT_NE(dl, nullptr);
    EXPECT_EQ(dl->origin, cl_entities[kEntity].current.origin);
    EXPECT_GE(dl->radius, 200);
    EXPECT_LE(dl->radius, 231);
    EXPECT_TRUE(Sounds().empty());
    // The third: type 1 is a bullet hit sound, others nothing.
    CL_ResetDynamicLights();
    // The sound is drawn from six names, three tin hits and three ricochets, so one message would
    // show only one of them.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Flash(svc_muzzlflash3, kEntity, 1));
    EXPECT_EQ(LightOf(kEntity), nullptr);
    ASSERT_EQ(Sounds().size(), 20u);
    for (const SoundCall& s : Sounds()) {
        EXPECT_TRUE(std::regex_match(s.name, std::regex("weapons/(bullethit_tin[23]?|ric[1-3])\\.wav"))) << s.name;
        EXPECT_EQ(s.channel, 0);
        EXPECT_NEAR(s.offset, 0.1f, 1e-3);
    }
    ClearRecords();
    ASSERT_TRUE(Flash(svc_muzzlflash3, kEntity, 2));
    EXPECT_TRUE(Sounds().empty());

    struct Bad {
        int message;
        const char* error;
    };
    for (const Bad& b : {Bad{svc_muzzleflash, "CL_ParseMuzzleFlash: bad entity"},
                         Bad{svc_muzzlflash2, "CL_ParseMuzzleFlash2: bad entity"},
                         Bad{svc_muzzlflash3, "CL_ParseMuzzleFlash3: bad entity"}}) {
        // Zero, a negative number, 2048 and the largest signed 16-bit value. Each reader must
        // raise an error that carries its own name.
        for (int entity : {0, -1, 2048, 32767}) {
            std::string error;
            EXPECT_FALSE(Flash(b.message, entity, 1, &error));
            EXPECT_EQ(error, b.error);
        }
    }
    // A cut-off flash does nothing.
    CL_ResetDynamicLights();
    // Only the entity is written and the kind byte is missing. The reader is called directly, so
    // an error raised here would fail the test instead of being caught by Flash.
    Message m;
    m.Short(kEntity);
    CL_ParseMuzzleFlash(m.Read());
    EXPECT_EQ(LightOf(kEntity), nullptr);
}

TEST_F(FlashTest, DynamicLightsAreKeyedAndFade) {
    // Two flashes of one entity share a slot.
    Flash(svc_muzzleflash, 5, 1);
    Flash(svc_muzzleflash, 5, 1);
    int used = 0;
    for (const DynamicLight& dl : cl_lights.lights) used += dl.radius != 0;
    EXPECT_EQ(used, 1);
    // 33 entities in one frame: slot 0 holds the last.
    CL_ResetDynamicLights();
    // Entities 1 to 32 fill slots 0 to 31 in order. The clock stands still, so none of them has
    // expired when the 33rd arrives, and it takes over slot 0.
    for (int e = 1; e <= 33; ++e) {
        cl_entities[e].current.origin = {float(e), 0, 0};
        Flash(svc_muzzleflash, e, 1);
    }
    EXPECT_EQ(cl_lights.lights[0].key, 33);
    for (int i = 1; i < MAX_DYNAMIC_LIGHTS; ++i) EXPECT_EQ(cl_lights.lights[i].key, i + 1);

    // Decay: one expires, the others still fade in the same run.
    CL_ResetDynamicLights();
    // The expired light sits in the first slot, so a light pass that stopped there would leave b
    // and c unfaded.
    DynamicLight* a = &cl_lights.lights[0];
    *a = DynamicLight{1, {1, 1, 1}, {0, 0, 0}, 100, float(cl.time) - 1, 0, 0};
    DynamicLight* b = &cl_lights.lights[1];
    *b = DynamicLight{2, {1, 1, 1}, {0, 0, 0}, 100, float(cl.time) + 1000, 50, 0};
    DynamicLight* c = &cl_lights.lights[2];
    c->radius = 10;
    c->die_time = float(cl.time) + 1000;
    c->decay = 1000;
    // Decay is radius lost per second. In 0.1 s b goes from 100 to 95, while c would reach -90 and
    // is held at 0.
    cls.frame_time = 0.1f;
    CL_RunDynamicLights();
    EXPECT_EQ(a->radius, 0);
    EXPECT_FLOAT_EQ(b->radius, 95);
    EXPECT_EQ(c->radius, 0);
    // A light dying now lives until the time moves on.
    DynamicLight* d = CL_AllocDynamicLight(4);
    d->radius = 50;
    d->die_time = float(cl.time);
    CL_RunDynamicLights();
    EXPECT_GT(d->radius, 0);
    View_ClearScene();
    CL_AddDynamicLights();
    // Only b and d are left to add; a and c have radius 0.
    EXPECT_EQ(view_scene.light_count, 2);
    cl.time += 1;
    CL_RunDynamicLights();
    EXPECT_EQ(d->radius, 0);
}

TEST_F(FlashTest, LightStylesStepFromTheirConfigstrings) {
    const char* pattern = "mmnmmommommnonmmonqnmmo";
    struct Row {
        int style;
        const char* text;
    };
    // A long pattern, an empty one, a single letter and two alternating letters, the last in the
    // highest style number used here.
    for (const Row& r : {Row{0, pattern}, Row{1, ""}, Row{2, "z"}, Row{255, "az"}}) {
        // CL_SetLightStyle is given only the number and takes the text from the configstring, so
        // the text must be in place first.
        Str_Copy(cl.config_strings[CONFIG_LIGHTSTYLES + r.style], r.text, CONFIGSTRING_SIZE);
        CL_SetLightStyle(r.style);
    }
    const int n = int(strlen(pattern));
    // Negative client times (before a level's first frame) step too.
    for (int t = -2500; t < 3000; t += 100) {
        SCOPED_TRACE(t);
        // The extra 37 ms puts the clock inside a 100 ms step rather than on its edge.
        cl.time = t + 37;
        CL_RunLightStyles();
        View_ClearScene();
        CL_AddLightStyles();
        const int raw = cl.time / 100;
        // Division and remainder round toward zero, so a negative time needs n added to give a
        // valid index. At -2463 ms raw is -24, the remainder by 23 is -1 and the step is 22, the
        // last letter.
        const int step = (raw % n + n) % n;
        // Brightness counts letters from a in twelfths: a is 0, m is 1 and z is 25/12. The empty
        // style and the one never set also show as 1.
        EXPECT_FLOAT_EQ(view_scene.light_styles[0].red, float(pattern[step] - 'a') / 12);
        EXPECT_FLOAT_EQ(view_scene.light_styles[0].green, view_scene.light_styles[0].red);
        EXPECT_FLOAT_EQ(view_scene.light_styles[1].red, 1);
        EXPECT_FLOAT_EQ(view_scene.light_styles[2].blue, 25.0f / 12);
        // Odd steps show z and even ones a, for negative times as well: -3 gives remainder -1,
        // then 1.
        EXPECT_FLOAT_EQ(view_scene.light_styles[255].red, (raw % 2 + 2) % 2 ? 25.0f / 12 : 0);
        EXPECT_FLOAT_EQ(view_scene.light_styles[100].red, 1);   // never set
    }
    // A style of 64 characters is refused.
    std::string text(64, 'm');
    memcpy(cl.config_strings[CONFIG_LIGHTSTYLES + 3], text.c_str(), 64);
    // The 64 characters were copied without a terminator; these zeroes make sure the text ends
    // there and its length is read as 64.
    memset(cl.config_strings[CONFIG_LIGHTSTYLES + 4], 0, CONFIGSTRING_SIZE);
    try {
        CL_SetLightStyle(3);
        ADD_FAILURE() << "no error";
    } catch (const ComError& e) {
        EXPECT_STREQ(e.what(), "svc_lightstyle length=64");
        EXPECT_EQ(e.level, ERROR_ABORT_GAME);
    }
    // Clearing the effects clears the styles.
    CL_ClearAllEffects();
    EXPECT_EQ(cl_lights.last_step, -1);
    EXPECT_EQ(cl_lights.styles[0].length, 0);
}

}  // namespace
