// Player figures in a deathmatch: a dedicated server on the sample level with
// two players. A client draws every entity of model index 255 as a player
// (from the player's model, skin and weapon), so each such entity a player
// receives must stand where a player stands, or be the body a player left
// where he died.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 30000;
// A figure this close to a player or a death spot is that player or his body
// (players' frames reach each client a frame or two apart).
constexpr float kNear = 64.0f;

bool Near(const Vector3& a, const Vector3& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < kNear;
}

// One move toward `target` (or standing still with speed 0).
void StepToward(TestClient& c, const Vector3& target, int16_t speed, uint8_t buttons = 0) {
    UserCommand cmd = StillMove();
    cmd.buttons = buttons;
    FaceToward(c, target[0], target[1], cmd);
    cmd.forward_move = speed;
    c.SendMove(cmd);
}

bool Landed(const TestClient& c) { return c.Spawned() && std::fabs(PlayerOrigin(c)[2] - 24.0f) < 1.0f; }

int AreasSeen(const TestClient& c) {
    int n = 0;
    for (uint8_t b : c.LastFrame().area_bits) {
        for (; b; b &= static_cast<uint8_t>(b - 1)) ++n;
    }
    return n;
}

int Figures(const TestClient& c) {
    int n = 0;
    for (const EntityState& e : c.LastFrame().entities) n += e.model_index == SEGMENTED_MODEL_INDEX;
    return n;
}

// The two players and the places where either died. Every figure in a frame
// either of them received is checked; each stray is kept once.
struct Match {
    TestClient* players[2];
    std::vector<Vector3> deaths;
    std::vector<std::string> strays;
    std::vector<int> stray_numbers;

    void Step(const Vector3& east_target, int16_t east_speed, TestClient* mover, const Vector3& target, int16_t speed,
              uint8_t buttons = 0) {
        for (TestClient* c : players) {
            if (c == mover)
                StepToward(*c, target, speed, buttons);
            else
                StepToward(*c, east_target, east_speed);
        }
        for (TestClient* c : players) c->Pump(25);
        Check();
    }

    void Check() {
        for (TestClient* c : players) {
            for (const EntityState& e : c->LastFrame().entities) {
                if (e.model_index != SEGMENTED_MODEL_INDEX) continue;
                bool known = false;
                for (TestClient* p : players) known = known || Near(e.origin, PlayerOrigin(*p));
                for (const Vector3& d : deaths) known = known || Near(e.origin, d);
                if (known || std::find(stray_numbers.begin(), stray_numbers.end(), e.number) != stray_numbers.end())
                    continue;
                stray_numbers.push_back(e.number);
                std::ostringstream s;
                s << c->Name() << " at (" << PlayerOrigin(*c)[0] << " " << PlayerOrigin(*c)[1] << ") receives figure " << e.number
                  << " at (" << e.origin[0] << " " << e.origin[1] << " " << e.origin[2] << "), parts " << e.part_count
                  << ", where no player stands or died";
                strays.push_back(s.str());
            }
        }
    }
};

TEST(PlayerFiguresProgram, EveryFigureAPlayerReceivesIsAPlayerOrTheBodyHeLeft) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "maxclients", "2", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    TestClient bob("bob");
    ASSERT_TRUE(bob.Connect(server.Port(), TestUserinfo("bob"), kTimeoutMs)) << bob.Error() << "\n" << server.Output();
    Match match{{&ann, &bob}, {}, {}, {}};

    // Both on their start spots: the level has one in the west room and two
    // in the east room, so at least one of them starts in the east room.
    const Vector3 here{0, 0, 0};
    for (int t = 0; t < kTimeoutMs && !(Landed(ann) && Landed(bob)); t += 25) match.Step(here, 0, nullptr, here, 0);
    ASSERT_TRUE(Landed(ann) && Landed(bob)) << PlayerOrigin(ann)[0] << " " << PlayerOrigin(bob)[0];
    // The one in the east room stays; the other goes through the door into
    // the west room (or stays there).
    TestClient& east = PlayerOrigin(ann)[0] > 0 ? ann : bob;
    TestClient& west = &east == &ann ? bob : ann;
    const Vector3 east_spot = PlayerOrigin(east);
    const Vector3 west_room{-300, 0, 24};
    bool apart = false;
    for (int t = 0; t < kTimeoutMs && !apart; t += 25) {
        const bool through = PlayerOrigin(west)[0] < -48.0f;
        match.Step(east_spot, 0, &west, through ? west_room : Vector3{40, 0, 24}, Near(PlayerOrigin(west), west_room) ? 0 : 300);
        // The door has shut behind him: the east room alone is seen.
        apart = Near(PlayerOrigin(west), west_room) && AreasSeen(east) == 1;
    }
    ASSERT_TRUE(apart) << west.Name() << " at " << PlayerOrigin(west)[0] << " " << PlayerOrigin(west)[1] << ", " << east.Name()
                       << " sees " << AreasSeen(east) << " areas";
    EXPECT_EQ(Figures(east), 1) << east.Name() << " alone in the shut east room receives other figures";
    // The east room's head item comes drawn from its own part, the head.
    bool head = false;
    for (const EntityState& e : east.LastFrame().entities) {
        head = head || (e.model_index != SEGMENTED_MODEL_INDEX && e.part_count >= 1 &&
                        east.ConfigString(CONFIG_MODELS + e.parts[0].model_index) == "models/pu_icon/head/head.mdx");
    }
    EXPECT_TRUE(head) << "the head item is not drawn from its part";

    // The west player dies (a player may kill himself only some seconds
    // after he came in: asked again until he lies dead) and comes back: his
    // body stays where he died, and it is the only figure besides the two
    // players.
    match.deaths.push_back(PlayerOrigin(west));
    bool died = false, back = false;
    for (int t = 0; t < kTimeoutMs && !back; t += 25) {
        const bool dead = west.LastFrame().ps.move.move_type == PMT_CORPSE;
        died = died || dead;
        if (!died && t % 1000 == 0) west.SendString("kill");
        match.Step(east_spot, 0, &west, west_room, 0, dead && (t / 100) % 2 ? 1 : 0);
        back = died && !dead && Landed(west) && !Near(PlayerOrigin(west), match.deaths[0]);
    }
    EXPECT_TRUE(back) << west.Name() << (died ? " never came back" : " never died");
    for (int t = 0; t < 1000; t += 25) match.Step(east_spot, 0, nullptr, here, 0);

    for (const std::string& stray : match.strays) ADD_FAILURE() << stray;
}

}  // namespace
