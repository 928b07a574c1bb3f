// The character test hall in co-operative play on a dedicated server, with
// the real program and game library and two players: every kind of
// character stands in the frames with its own models, and the runt carrying
// the flashlight casts its beam's spot as it walks; an armed player who
// opens fire on the west gang's pistol thug is fired on and kills him; both
// players see the dropped pistol and hear the body fall; and nothing the
// level names is missing from the game's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/base/player_stats.h"
#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;
constexpr int kEventMs = 60000;

// A character of each kind where it stands (content/maps/chartest.map) and
// the model folder its parts come from.
struct Placed {
    const char* classname;
    float x, y;
    const char* folder;
};
constexpr Placed kCast[] = {
    {"cast_thug", -896, -448, "models/actors/thug/"},      {"cast_punk2", -320, -448, "models/actors/thug/"},
    {"misc_grunt", -128, -448, "models/actors/thug/"},     {"cast_runt", 64, -448, "models/actors/runt/"},
    {"cast_bitch", 448, -448, "models/actors/bitch/"},     {"cast_rosie", -896, -256, "models/actors/bitch/"},
    {"cast_punk", -512, -256, "models/actors/punk/"},      {"cast_shorty", -704, -64, "models/actors/shorty/"},
    {"cast_whore", -896, 128, "models/actors/whore/"},     {"cast_bum_sit", 448, 128, "models/actors/bum_sit/"},
    {"cast_thug_sit", -896, 320, "models/actors/thug_sit/"}, {"cast_dog", -512, 320, "models/actors/enemy_dog/"},
};
// The west gang's pistol thug, and where the armed player stands to shoot
// him (south of him on the wood floor, inside the gang's turf).
constexpr float kThug[2] = {-896, -448};
constexpr float kWayWest[][2] = {{0, -600}, {-600, -600}};
constexpr float kFiringSpot[2] = {-896, -660};
constexpr int kAttackButton = 1;
// The spot a light carrier's beam casts, and the gravel where it walks.
constexpr int32_t kLightSpotEffect = 0x200000;
constexpr float kEastOfTheRows = 640;

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

int Health(const TestClient& c) { return c.LastFrame().ps.stats[STAT_HEALTH]; }

// Lit, so that the characters see the players.
UserCommand Still() { return StillMove(150); }


std::string Missing(const TestClient& c) {
    std::string text;
    for (const Placed& p : kCast) {
        if (!CharacterAt(c, p.x, p.y)) text += std::string(" ") + p.classname;
    }
    text += "; characters seen at";
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.part_count >= 1) {
            text += " (" + std::to_string(static_cast<int>(e.origin[0])) + " " +
                    std::to_string(static_cast<int>(e.origin[1])) + ")";
        }
    }
    return text;
}

bool PartsFrom(const TestClient& c, const EntityState& e, const std::string& folder) {
    for (int i = 0; i < std::min(e.part_count, static_cast<int32_t>(MAX_MODEL_PARTS)); ++i) {
        const int index = e.parts[i].model_index;
        if (index > 0 && c.ConfigString(CONFIG_MODELS + index).rfind(folder, 0) == 0) return true;
    }
    return false;
}

// An entity drawn with the model.
bool Sees(const TestClient& c, const std::string& model) {
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.model_index > 0 && c.ConfigString(CONFIG_MODELS + e.model_index) == model) return true;
    }
    return false;
}

bool Heard(const TestClient& c, const std::string& part) {
    for (const TestSound& s : c.Sounds()) {
        if (c.ConfigString(CONFIG_SOUNDS + s.index).find(part) != std::string::npos) return true;
    }
    return false;
}

class ChartestProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        const fs::path nav = fs::path(BV_OUT_DIR) / "main" / "navdata" / "chartest.nav";
        ASSERT_TRUE(fs::exists(nav)) << "the hall's route file is not built";
        fs::create_directories(base.Main() / "navdata");
        fs::create_symlink(nav, base.Main() / "navdata" / "chartest.nav");
        PlaceGameLibrary(base);
    }

    // Every player sends a move each turn (`cmd` for `actor`, standing for
    // the rest) and the server's output is read, until the predicate holds.
    template <class Predicate>
    bool Play(TestClient& actor, TestClient& other, Predicate done, int timeout_ms = kEventMs,
              const UserCommand* cmd = nullptr) {
        return actor.PumpUntil(
            [&] {
                server->Pump(0);
                other.SendMove(Still());
                other.Pump(0);
                actor.SendMove(cmd ? *cmd : Still());
                return done();
            },
            timeout_ms);
    }

    // Toward (x, y) until there.
    bool WalkTo(TestClient& walker, TestClient& other, float x, float y) {
        UserCommand cmd = Still();
        return Play(walker, other, [&] {
            cmd = Still();
            if (HeadToward(walker, x, y, kWalkPace, cmd) >= 16.0f) return false;
            cmd = Still();
            return true;
        }, kEventMs, &cmd);
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
};

TEST_F(ChartestProgram, CoopPlayersFightTheCharactersWhoSpawnWithTheirTypesAndDie) {
    ServerProcess host(base.root, {"+set", "developer", "1", "+set", "coop", "1", "+set", "maxclients", "2",
                                   "+set", "skill", "1", "+map", "chartest"});
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    TestClient bob("bob");
    ASSERT_TRUE(ann.Connect(host.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << host.Output();
    ASSERT_TRUE(bob.Connect(host.Port(), Userinfo("bob"), kConnectMs)) << bob.Error() << "\n" << host.Output();

    // Each kind stands in its place with its own models.
    ASSERT_TRUE(Play(ann, bob, [&] {
        return std::all_of(std::begin(kCast), std::end(kCast),
                           [&](const Placed& p) { return CharacterAt(ann, p.x, p.y) != nullptr; });
    })) << "every character is seen; missing:" << Missing(ann) << "\n" << host.Output();
    for (const Placed& p : kCast) {
        SCOPED_TRACE(p.classname);
        const EntityState* e = CharacterAt(ann, p.x, p.y);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(PartsFrom(ann, *e, p.folder)) << "drawn from " << p.folder;
    }
    const int thug = CharacterAt(ann, kThug[0], kThug[1])->number;

    // The runt carrying the flashlight sets out along the east wall; its
    // beam's spot shows in the frames.
    EXPECT_TRUE(Play(ann, bob, [&] {
        for (const EntityState& e : ann.LastFrame().entities) {
            if ((e.effects & kLightSpotEffect) && e.origin[0] > kEastOfTheRows) return true;
        }
        return false;
    })) << "the light carrier's beam is seen";

    // Ann arms herself, walks into the turf and opens fire on the thug.
    ann.SendString("give all");
    ann.SendString("use Tommygun");
    for (const auto& spot : kWayWest) {
        ASSERT_TRUE(WalkTo(ann, bob, spot[0], spot[1])) << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1];
    }
    ASSERT_TRUE(WalkTo(ann, bob, kFiringSpot[0], kFiringSpot[1]))
        << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1];
    const int health = Health(ann);
    UserCommand fire = Still();
    const auto dead = [&] { return Sees(ann, "models/weapons/e_pistol/tris.md2"); };
    ASSERT_TRUE(Play(ann, bob, [&] {
        // Aim at the thug's middle from the eye, wherever he has gone.
        const EntityState* target = ann.Entity(thug);
        fire = Still();
        fire.buttons = kAttackButton;
        AimAt(ann, target ? target->origin : Vector3{kThug[0], kThug[1], 24.0f}, fire);
        return dead() || Health(ann) <= 0;
    }, kEventMs, &fire)) << "the thug falls\n" << host.Output();
    ASSERT_GT(Health(ann), 0) << "ann outlived the fight";

    // The fight: the gang shot back and hurt her.
    EXPECT_FALSE(ann.CharacterFlashes().empty()) << "the characters fire";
    EXPECT_LT(Health(ann), health) << "and hit";

    // The death as both see it: his pistol on the floor, the body falling.
    EXPECT_TRUE(Play(ann, bob, [&] { return Heard(ann, "bodyfalls/") && Heard(bob, "bodyfalls/"); }))
        << "the body is heard to fall";
    EXPECT_TRUE(Play(ann, bob, [&] { return Sees(bob, "models/weapons/e_pistol/tris.md2"); }))
        << "bob sees the dropped pistol";

    host.Pump(0);
    for (const char* missing : {"can't find", "Unable to find", "Can't find", "couldn't load", "not found"}) {
        EXPECT_EQ(host.Output().find(missing), std::string::npos) << missing << "\n" << host.Output();
    }
}

}  // namespace
