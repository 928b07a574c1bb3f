// The level's light sources, switchable styles and flares reach a client: a
// dedicated co-op server runs the light room with the real game library;
// a test client reads the rows, and sees the other player carry the lights
// that reach him.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 20000;
constexpr int kSourceRow = 2080;
constexpr int kFlareRow = 1952;
constexpr int kStyleRow = 1184;

TEST(WorldLightsProgram, LightRowsAndLitPlayersReachTheClient) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    const fs::path map = fs::path(BV_FIXTURE_DIR) / "maps" / "light_room.bsp";
    ASSERT_TRUE(fs::exists(map)) << "the fixture maps are not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    fs::create_directories(base.Main() / "maps");
    fs::copy_file(map, base.Main() / "maps" / "light_room.bsp");

    ServerProcess server(base.root, {"+set", "coop", "1", "+set", "maxclients", "2", "+set",
                                     "r_directional_lighting", "1", "+map", "light_room"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    TestClient bob("bob");
    ASSERT_TRUE(bob.Connect(server.Port(), TestUserinfo("bob"), kTimeoutMs)) << bob.Error() << "\n" << server.Output();

    struct Row {
        int index;
        const char* text;
    };
    const Row rows[] = {
        {kSourceRow, "  -64     0   128 1.0 0.5 0.2  450   0"},
        {kSourceRow + 1, "   96    32   120 0.5 0.5 1.0  192  40"},
        {kSourceRow + 2, ""},                       // a light of 100 adds no source
        {kFlareRow, "  7 3  0.0 120.0 100.0  32"},
        {kFlareRow + 1, ""},
        {kStyleRow + 40, "a"},                      // switchable, starts off
    };
    for (const Row& r : rows) {
        EXPECT_EQ(bob.ConfigString(r.index), r.text) << "row " << r.index;
    }

    // Ann stands in reach of both sources; bob sees her carry them.
    const int ann_entity = ann.PlayerNumber() + 1;
    const auto lit = [&] {
        ann.SendNothing();
        const EntityState* e = bob.Entity(ann_entity);
        return e && e->lights.count > 0;
    };
    ASSERT_TRUE(bob.PumpUntil(lit, kTimeoutMs)) << "ann is never lit\n" << server.Output();
    // The wire carries the source numbers; the client fills the rest from
    // the source rows. Ann stands in reach of both sources.
    const EntityState* e = bob.Entity(ann_entity);
    ASSERT_EQ(e->lights.count, 2);
    EXPECT_EQ(e->lights.source[0] + e->lights.source[1], 1) << e->lights.source[0] << " " << e->lights.source[1];
    EXPECT_NE(e->lights.source[0], e->lights.source[1]);
}

}  // namespace
