// The end of a deathmatch level on a dedicated server running the real game
// library and the sample game: the time limit is announced once, the players
// watch the scores frozen at the intermission spot, and a key press after the
// hold loads the next map of the cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/player_state.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 10000;
constexpr uint8_t kButtonAny = 0x80;

class LevelEndIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        for (const char* list : {"maps.lst", "teammaps.lst"}) {
            const fs::path built = fs::path(BV_OUT_DIR) / "main" / list;
            ASSERT_TRUE(fs::exists(built)) << "the loose cycle list is not built: " << built;
        }
        fs::create_symlink(kLibrary, base.root / "playrules.so");
        fs::copy_file(fs::path(BV_OUT_DIR) / "main" / "maps.lst", base.Main() / "maps.lst");
    }

    static void Idle(TestClient& c, int ms) {
        for (int t = 0; t < ms; t += 50) {
            c.SendMove(UserCommand{50, 0, {0, 0, 0}, 0, 0, 0, 0, 0});
            c.Pump(50);
        }
    }

    // Sends moves with every button held until `done`, at most `ms` long.
    template <typename Predicate>
    static bool Press(TestClient& c, Predicate done, int ms) {
        for (int t = 0; t < ms; t += 50) {
            if (done()) {
                return true;
            }
            c.SendMove(UserCommand{50, kButtonAny, {0, 0, 0}, 0, 0, 0, 0, 0});
            c.Pump(50);
        }
        return done();
    }

    static int Count(const std::string& all, const std::string& text) {
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

    ScratchBase base;
};

TEST_F(LevelEndIntegration, TimelimitEndsTheLevelOnceAndTheCycleLoadsTheNextMap) {
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "developer", "1", "+set", "timelimit",
                                     "0.05", "+set", "maxclients", "4", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    TestClient bob("bob");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(bob.Connect(server.Port(), TestUserinfo("bob"), kTimeoutMs)) << bob.Error() << "\n" << server.Output();
    const int first_spawn = ann.SpawnCount();

    ASSERT_TRUE(ann.PumpUntil([&] { return ann.AllPrints().find("Timelimit hit.") != std::string::npos; }, 8000))
        << ann.AllPrints() << server.Output();
    // The hold counts from the frame the print came with, not the newest one
    // read: a busy machine may hand the test many frames at once.
    int hit_frame = ann.LastFrame().number;
    for (size_t i = 0; i < ann.Prints().size(); ++i) {
        if (ann.Prints()[i].find("Timelimit hit.") != std::string::npos) hit_frame = ann.PrintFrames()[i];
    }
    Idle(ann, 1000);
    bob.Pump(100);
    EXPECT_EQ(Count(ann.AllPrints(), "Timelimit hit."), 1);
    bool cue = false;
    std::string stuffed;
    for (const std::string& s : ann.Stuffed()) {
        cue = cue || (s.size() == 23 && s.rfind("play world/vandrel", 0) == 0 && s[18] >= '2' && s[18] <= '5');
        stuffed += "[" + s + "]";
    }
    EXPECT_TRUE(cue) << stuffed << " skipped " << ann.SkippedMessages();
    EXPECT_TRUE(server.WaitFor("DM changelevel: sample2", 5)) << server.Output();
    // Frozen at the sample level's intermission spot.
    const PlayerState& ps = ann.LastFrame().ps;
    EXPECT_EQ(ps.move.move_type, PMT_FROZEN);
    EXPECT_EQ(ps.move.origin[0], -256 * 8);
    EXPECT_EQ(ps.move.origin[1], -200 * 8);
    EXPECT_EQ(ps.move.origin[2], 160 * 8);

    // Keys pressed during the hold do nothing; after it the next map loads.
    // The hold is counted in server frames: a busy machine may run the
    // server's clock behind the wall clock.
    const int hold_end = hit_frame + 100;
    EXPECT_TRUE(Press(ann, [&] { return ann.LastFrame().number >= hold_end; }, 30000)) << server.Output();
    EXPECT_EQ(ann.SpawnCount(), first_spawn);
    ASSERT_TRUE(Press(ann, [&] { return ann.SpawnCount() != first_spawn; }, 30000)) << server.Output();
    EXPECT_EQ(ann.LevelName(), "Sample hall");
}

}  // namespace
