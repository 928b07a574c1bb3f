// The route writer and what it wrote for the route test level: the level's
// route file loads whole, and its routes lead from the player start round
// the crate, through the vent and off the ledge; bad node lists are refused
// with the line that is wrong.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nav_test_support.h"

namespace {

namespace fs = std::filesystem;

// The folders are fixed when the tests are built. This route file comes from the output tree and
// is read as it stands, whereas the writer tests below make their own files from the map.
const fs::path NAVTEST_FILE = fs::path(BV_OUT_DIR) / "main" / "navdata" / "navtest.nav";
const fs::path NAVTEST_MAP = fs::path(BV_CONTENT_STAGE) / "maps" / "navtest.bsp";
const fs::path WRITER = fs::path(BV_TOOL_DIR) / "bvnav";

// A file that cannot be opened gives an empty vector, so callers that need a clear message check
// that the file exists first.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The node with this origin (x, y), or -1.
int NodeAt(const NavNodeSet* set, float x, float y) {
    // The comparison is exact, which works because the coordinates asked for are whole numbers
    // that a float holds without rounding. Height is ignored, and the lowest index wins when two
    // nodes share x and y.
    for (int i = 0; i < set->count; ++i) {
        if (set->nodes[i]->origin[0] == x && set->nodes[i]->origin[1] == y) return i;
    }
    return -1;
}

// The hops from `from` to `to` along first hops; -1 when the route breaks
// or loops.
int Hops(const NavNodeSet* set, int from, int to) {
    int hops = 0;
    for (int at = from; at != to; ++hops) {
        // A route without a loop passes through a node at most once, so it has fewer hops than
        // there are nodes. With 3 nodes a loop is given up when the count reaches 4.
        if (hops > set->count) return -1;
        // A node stores just the next node towards each goal, so the whole route is found by
        // asking again at every stop. Equal ends never enter the loop and give 0.
        at = set->nodes[at]->routes[to].next;
        if (at < 0) return -1;
    }
    return hops;
}

TEST_F(NavTest, TheRouteTestLevelsFileLoadsWithRoutesThroughTheCourse) {
    ASSERT_TRUE(fs::exists(NAVTEST_FILE)) << NAVTEST_FILE;
    const std::vector<uint8_t> bytes = ReadBytes(NAVTEST_FILE);
    SpawnWorld();
    const char* error = nullptr;
    ASSERT_TRUE(NAV_DecodeNodes(Set(), bytes.data(), bytes.size(), &error)) << error;
    const int n = Set()->count;
    // The file is a 6 byte header, then 68 fixed bytes per node and half a byte per possible goal,
    // rounded up. Three nodes would make 6 + 3 * (68 + 2) = 216.
    EXPECT_EQ(bytes.size(), 6u + static_cast<size_t>(n) * (68u + static_cast<size_t>(n + 1) / 2u));

    const int start = NodeAt(Set(), -704, 0);
    const int door = NodeAt(Set(), -96, 0);
    const int vent = NodeAt(Set(), 180, 0);
    const int past_ledge = NodeAt(Set(), 960, 0);
    const int button = NodeAt(Set(), 416, -440);
    const int crate_land = NodeAt(Set(), -450, 40);
    const int crate_jump = NodeAt(Set(), -530, 40);
    // This must be fatal: a missing node is -1, and the checks below use these values as array
    // indexes.
    ASSERT_TRUE(start >= 0 && door >= 0 && vent >= 0 && past_ledge >= 0 && button >= 0 && crate_land >= 0 &&
                crate_jump >= 0);
    EXPECT_EQ(Set()->nodes[vent]->flags, NAV_NODE_DUCKING);
    EXPECT_EQ(Set()->nodes[button]->flags, NAV_NODE_BUTTON);
    EXPECT_EQ(Set()->nodes[crate_jump]->paired, crate_land);
    EXPECT_EQ(Set()->nodes[crate_land]->paired, crate_jump);
    // Greater than 0 rules out both the -1 of a broken route and the 0 of two names for one node.
    for (int to : {door, vent, past_ledge, button}) {
        EXPECT_GT(Hops(Set(), start, to), 0) << "start to node " << to;
    }
    // From below the ledge the only way back is the jump pair's.
    const int ledge_land = NodeAt(Set(), 880, 0);
    ASSERT_GE(ledge_land, 0);
    // The way back from x 960 goes first to the landing node at x 880, and from there straight to
    // the node it is paired with.
    EXPECT_EQ(Set()->nodes[past_ledge]->routes[start].next, ledge_land);
    EXPECT_EQ(Set()->nodes[ledge_land]->routes[start].next, Set()->nodes[ledge_land]->paired);
    // No node is left alone.
    for (int i = 0; i < n; ++i) {
        EXPECT_GT(Set()->nodes[i]->visible_count, 0) << i;
    }
}

// Each test runs the real writer as a separate program, with its list, its error text and its
// output kept in the fixture's own folder.
class NavWriterTest : public NavTest {
protected:
    // Runs the writer on the route test level; its exit code, with its
    // error output in `errors`.
    int Run(const std::string& list, const fs::path& out) {
        const fs::path list_path = base / "nodes.txt";
        // The stream is a temporary that closes at the end of this statement, so the list is fully
        // on disk before the writer starts. The name nodes.txt also appears in the expected
        // messages.
        std::ofstream(list_path) << list;
        const fs::path errors_path = base / "errors.txt";
        const std::string command = WRITER.string() + " " + NAVTEST_MAP.string() + " " + list_path.string() + " " +
                                    out.string() + " >/dev/null 2>" + errors_path.string();
        const int status = std::system(command.c_str());
        errors = ReadText(errors_path);
        // A command that did not end by a normal exit gives -1, which matches neither the 0 nor
        // the 1 that the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string errors;
};

TEST_F(NavWriterTest, AGoodListIsWrittenWithItsRoutes) {
    ASSERT_TRUE(fs::exists(WRITER)) << WRITER;
    ASSERT_TRUE(fs::exists(NAVTEST_MAP)) << NAVTEST_MAP;
    const fs::path out = base / "three.nav";
    // The list also tries a comment on its own line, one after a node, and options after the
    // coordinates.
    ASSERT_EQ(Run("# three in the hall\n"
                  "node a -704 0 24.125\n"
                  "node b -640 128 24.125   # north-east of a\n"
                  "node c -560 176 24.125 ducking water 0\n",
                  out),
              0)
        << errors;
    const std::vector<uint8_t> bytes = ReadBytes(out);
    EXPECT_EQ(bytes.size(), 216u);
    // The temporary name must be gone once the writer has succeeded.
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
    SpawnWorld();
    ASSERT_TRUE(NAV_DecodeNodes(Set(), bytes.data(), bytes.size(), nullptr));
    EXPECT_EQ(Set()->nodes[2]->flags, NAV_NODE_DUCKING);
    // Both answers are right: one hop if the first node goes directly to the third, otherwise two,
    // through the one node left between them.
    EXPECT_EQ(Hops(Set(), 0, 2), Set()->nodes[0]->routes[2].next == 2 ? 1 : 2);
}

// `error` is a part of the expected message, with the file name and line number in front.
struct BadListCase {
    const char* name;
    const char* list;
    const char* error;
};

class NavBadListTest : public NavWriterTest, public ::testing::WithParamInterface<BadListCase> {};

// A refusal means exit code 1, a message naming the line, and no output file at all, not even a
// partial one.
TEST_P(NavBadListTest, IsRefusedAtItsLine) {
    const BadListCase& c = GetParam();
    const fs::path out = base / "bad.nav";
    EXPECT_EQ(Run(c.list, out), 1) << c.name;
    EXPECT_NE(errors.find(c.error), std::string::npos) << c.name << ": " << errors;
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavBadListTest,
    ::testing::Values(
        BadListCase{"unknown_word", "node a 0 0 24\nnodes b 0 0 24\n", "nodes.txt:2: unknown word \"nodes\""},
        BadListCase{"named_twice", "node a 0 0 24\n\nnode a 10 0 24\n", "nodes.txt:3: node \"a\" is named twice"},
        BadListCase{"pair_to_a_later_node", "node a 0 0 24 jump pair b\nnode b 0 0 24\n",
                    "nodes.txt:1: pair names no earlier node \"b\""},
        BadListCase{"not_a_number", "node a nan 0 24\n", "nodes.txt:1: bad coordinate \"nan\""},
        BadListCase{"outside_the_world", "node a 0 0 99999\n", "nodes.txt:1: bad coordinate \"99999\""},
        BadListCase{"too_few_numbers", "node a 0 0\n", "nodes.txt:1: a node needs a name and three coordinates"},
        BadListCase{"unknown_option", "node a 0 0 24 sideways\n", "nodes.txt:1: unknown option \"sideways\""},
        BadListCase{"water_level_5", "node a 0 0 24 water 5\n", "nodes.txt:1: water level is 0 to 3"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NavWriterTest, MoreThanSevenHundredNodesAreRefused) {
    std::string list;
    for (int i = 0; i <= NAV_MAX_NODES; ++i) {
        list += "node n" + std::to_string(i) + " " + std::to_string(-3000 + (i % 30) * 200) + " " +
                std::to_string(-3000 + (i / 30) * 200) + " 24\n";
    }
    EXPECT_EQ(Run(list, base / "many.nav"), 1);
    EXPECT_NE(errors.find("nodes.txt:701: more than 700 nodes"), std::string::npos) << errors;
}

}  // namespace
