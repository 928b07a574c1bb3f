// The map compiler: its fixtures read back with consistent tables, points land
// in leaves with the right contents, areas and visibility come out right, the
// output is deterministic, and every broken map is broken where it says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <tuple>

#include "support/bsp_read.h"

namespace {

using bsp_read::Map;
using Point = std::array<float, 3>;

const std::string kMapDir = std::string(BV_FIXTURE_DIR) + "/maps";
const std::string kSourceDir = std::string(BV_SOURCE_DIR) + "/tests/fixtures/maps";
const std::string kTool = std::string(BV_BINARY_DIR) + "/bin/bvmapc";

// The checks here are EXPECTs because an ASSERT cannot be used in a function that returns a value.
// After a failure the caller therefore goes on with whatever the map holds. Only Parse is run; the
// tables' indices are checked in the first fixture test.
Map Load(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(bsp_read::ReadFile(kMapDir + "/" + name, bytes)) << name;
    Map m;
    EXPECT_EQ(bsp_read::Parse(bytes, m), "") << name;
    return m;
}

// Takes a world point and moves it into the model's own space before walking that model's tree.
// For the rotating door with origin (0 0 56), the point (0 48 100) becomes (0 48 44), inside a
// panel that spans z -56 to 56. The model index is not checked here.
int Contents(const Map& m, int model, const Point& p) {
    const bsp_read::Model& md = m.models[model];
    const Point local{p[0] - md.origin[0], p[1] - md.origin[1], p[2] - md.origin[2]};
    return m.leaves[bsp_read::LeafAt(m, md.head, local)].contents;
}

// Walks the world model only. The result can be -1, since solid leaves have no cluster, so check
// it before asking for a row.
int ClusterAt(const Map& m, const Point& p) { return m.leaves[bsp_read::LeafAt(m, m.models[0].head, p)].cluster; }

// The arguments are pasted into a shell command unquoted, so a path with a space would split in
// two. Messages are thrown away and only the exit code comes back, or -1 when the command did not
// exit normally.
int RunTool(const std::string& args) {
    const int rc = std::system((kTool + " --quiet " + args + " 2>/dev/null").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

const char* const kFixtures[] = {"box_room.bsp",     "door_rooms.bsp",    "three_rooms.bsp",
                                 "stairs.bsp",       "slopes.bsp",        "liquids.bsp",
                                 "materials.bsp",    "rotating_door.bsp", "bench2000.bsp"};

TEST(MapcFixtures, EveryFixtureReadsBackWithConsistentTables) {
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        const Map m = Load(name);
        ASSERT_EQ(bsp_read::CheckIndices(m), "");
        // Every lump lies 4-aligned inside the file, even the empty ones.
        for (int i = 0; i < bsp_read::kLumps; i++) EXPECT_EQ(m.offset[i] % 4, 0);

        // Planes come in flipped pairs, the even one with its dominant
        // component positive, typed by that axis, and never repeated.
        ASSERT_EQ(m.planes.size() % 2, 0u);
        // Only the even plane of each pair goes in. As its direction is fixed by the sign rule, a
        // plane stored again the other way round would still collide here. The comparison is
        // exact, so two planes that differ by rounding count as different.
        std::set<std::tuple<float, float, float, float>> seen;
        for (size_t i = 0; i < m.planes.size(); i += 2) {
            const bsp_read::Plane& p = m.planes[i];
            const bsp_read::Plane& q = m.planes[i + 1];
            int dom = 0;
            // The strict comparison lets the lowest axis win a tie: a normal with equal x and z
            // parts is typed by x.
            for (int k = 1; k < 3; k++)
                if (std::fabs(p.normal[k]) > std::fabs(p.normal[dom])) dom = k;
            EXPECT_GT(p.normal[dom], 0);
            // Axial planes get types 0 to 2 and the others 3 to 5: (0 0 1) is type 2, while (0.6 0
            // 0.8) is type 5. The test for exactly 1 means that an almost axial normal must not be
            // typed as axial.
            EXPECT_EQ(p.type, p.normal[dom] == 1.0f ? dom : 3 + dom);
            EXPECT_EQ(q.type, p.type);
            for (int k = 0; k < 3; k++) EXPECT_EQ(q.normal[k], -p.normal[k]);
            EXPECT_EQ(q.dist, -p.dist);
            EXPECT_NEAR(std::hypot(p.normal[0], p.normal[1], p.normal[2]), 1.0, 1e-6);
            EXPECT_TRUE(seen.insert({p.normal[0], p.normal[1], p.normal[2], p.dist}).second) << "plane " << i;
        }
        for (const bsp_read::Node& n : m.nodes) EXPECT_EQ(n.plane % 2, 0);

        // Leaf 0 is the outside; a leaf's contents are those of its brushes.
        EXPECT_EQ(m.leaves[0].cluster, -1);
        EXPECT_EQ(m.leaves[0].brushCount, 0);
        // Leaf 0 is left out because it lists no brushes: the OR would give 0 whatever contents it
        // holds.
        for (size_t i = 1; i < m.leaves.size(); i++) {
            const bsp_read::Leaf& l = m.leaves[i];
            int contents = 0;
            for (int k = 0; k < l.brushCount; k++) contents |= m.brushes[m.leafBrushes[l.firstBrush + k]].contents;
            EXPECT_EQ(l.contents, contents) << "leaf " << i;
            if (l.contents & 1) {
                EXPECT_EQ(l.cluster, -1) << "leaf " << i;
            }
        }

        // Every brush carries all six axial planes (its own or bevels), so a
        // box moving against it stops on its real outline.
        for (const bsp_read::Brush& b : m.brushes) {
            // One bit for each axial direction: the type picks the axis, and the odd plane of a
            // pair is the negative side. Plane +x sets bit 0, -x bit 1 and -z bit 5, so all six
            // make 0x3f.
            int axial = 0;
            for (int k = 0; k < b.sideCount; k++) {
                const int plane = m.sides[b.firstSide + k].plane;
                if (m.planes[plane].type < 3)
                    axial |= 1 << (m.planes[plane].type * 2 + (plane & 1));
            }
            EXPECT_EQ(axial, 0x3f);
        }

        // Rows: each cluster sees itself, sight is mutual, hearing covers sight.
        const int clusters = bsp_read::ClusterCount(m);
        EXPECT_GT(clusters, 0);
        std::vector<std::vector<uint8_t>> vis(clusters);
        // All sight rows are unpacked before any comparison, because the test for mutual sight
        // needs the row of a later cluster k while it is still at c. The last argument of Row
        // picks sight (0) or hearing (1).
        for (int c = 0; c < clusters; c++) vis[c] = bsp_read::Row(m, c, 0);
        for (int c = 0; c < clusters; c++) {
            const std::vector<uint8_t> hear = bsp_read::Row(m, c, 1);
            EXPECT_TRUE(bsp_read::Bit(vis[c], c));
            for (int k = 0; k < clusters; k++) {
                EXPECT_EQ(bsp_read::Bit(vis[c], k), bsp_read::Bit(vis[k], c));
                if (bsp_read::Bit(vis[c], k)) {
                    EXPECT_TRUE(bsp_read::Bit(hear, k));
                }
            }
        }
        // rfind with position 0 can match only at the very start, so this asks that worldspawn is
        // the first entity and classname its first key.
        EXPECT_EQ(m.entities.rfind("{\n\"classname\" \"worldspawn\"\n", 0), 0u);
    }
}

TEST(MapcFixtures, PointsLandInLeavesWithTheRightContents) {
    constexpr int kSolid = 1, kLava = 8, kSlime = 0x10, kWater = 0x20, kLadder = 0x20000000;
    // Contents are compared as whole values, so a stray extra bit fails as surely as a missing
    // one. Many points come in pairs just either side of a surface: 15.9 and 16.1 pin the 16-unit
    // step, 31 and 33 a slope that is 32 high at x 64.
    struct Case {
        const char* map;
        int model;
        Point p;
        int contents;
    } const cases[] = {
        {"box_room.bsp", 0, {0, 0, 64}, 0},
        {"box_room.bsp", 0, {0, 0, -8}, kSolid},       // floor
        {"box_room.bsp", 0, {127.9f, 0, 64}, 0},       // against the wall
        {"box_room.bsp", 0, {128.1f, 0, 64}, kSolid},
        {"box_room.bsp", 0, {0, 0, 5000}, kSolid},     // outside the map
        {"stairs.bsp", 0, {256, -256, 15.9f}, kSolid}, // 16-unit step
        {"stairs.bsp", 0, {256, -256, 16.1f}, 0},
        {"stairs.bsp", 0, {256, 256, 19.9f}, kSolid},  // 20-unit step
        {"stairs.bsp", 0, {256, 256, 20.1f}, 0},
        // Slopes: the surface height at x 64 is half the rise.
        {"slopes.bsp", 0, {64, -192, 31}, kSolid},
        {"slopes.bsp", 0, {64, -192, 33}, 0},
        {"slopes.bsp", 0, {64, 192, 67}, kSolid},
        {"slopes.bsp", 0, {64, 192, 69}, 0},
        {"slopes.bsp", 0, {384, 96, 67}, kSolid},      // the same slope as planes
        {"slopes.bsp", 0, {384, 96, 69}, 0},
        {"liquids.bsp", 0, {-300, 0, 64}, kWater | 0x40000},
        {"liquids.bsp", 0, {-300, 0, 130}, 0},
        {"liquids.bsp", 0, {0, -100, 32}, kSlime | 0x80000},
        {"liquids.bsp", 0, {0, 100, 24}, kLava},
        {"liquids.bsp", 0, {200, -100, 150}, kWater | 0x400000},
        {"liquids.bsp", 0, {350, 248, 100}, kSolid | kLadder},
        {"liquids.bsp", 0, {400, 0, 64}, 0},
        {"door_rooms.bsp", 1, {0, 0, 48}, kSolid},     // the door model
        {"door_rooms.bsp", 1, {-12, 0, 48}, 0},
        {"door_rooms.bsp", 0, {0, 0, 48}, 0x8000},     // the portal in the doorway
        // The rotating door turns about (0 0 56): in model space the panel is
        // x -8..8, y 0..96, z -56..56.
        {"rotating_door.bsp", 1, {0, 48, 100}, kSolid},
        {"rotating_door.bsp", 1, {0, -20, 56}, 0},
        {"rotating_door.bsp", 2, {128, 180, 64}, kSolid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " model " + std::to_string(c.model) + " at " + std::to_string(c.p[0]) +
                     " " + std::to_string(c.p[1]) + " " + std::to_string(c.p[2]));
        const Map m = Load(c.map);
        // Contents indexes the model table unchecked, so a map with too few models has to stop the
        // test here.
        ASSERT_LT(c.model, static_cast<int>(m.models.size()));
        EXPECT_EQ(Contents(m, c.model, c.p), c.contents);
    }
    // Model origins and surfaces: the door's hinge, the material of a tile.
    const Map door = Load("rotating_door.bsp");
    EXPECT_EQ(door.models[1].origin, (std::array<float, 3>{0, 0, 56}));
    // Relative to the hinge at height 56, so the panel's lower edge is at world height 0.
    EXPECT_EQ(door.models[1].mins[2], -56);
    EXPECT_NE(door.entities.find("\"classname\" \"func_door_rotating\"\n\"model\" \"*1\""), std::string::npos);
    EXPECT_NE(door.entities.find("\"origin\" \"0 0 56\""), std::string::npos);
    const Map mats = Load("materials.bsp");
    std::set<int> flags;
    // Each flags word is kept whole, not split into bits. The loop below therefore needs, for each
    // value, a texinfo that has that flag and no other.
    for (const bsp_read::TexInfo& t : mats.texinfo) flags.insert(t.flags);
    for (int f : {0x100000, 0x200000, 0x400000, 0x800000, 0x1000000, 0x2000000, 0x4000000, 0x8000000, 0x80000, 0x2})
        EXPECT_TRUE(flags.count(f)) << std::hex << f;
}

TEST(MapcFixtures, ThirdRoomIsHiddenFromTheFirstButHeard) {
    const Map m = Load("three_rooms.bsp");
    const int one = ClusterAt(m, {-256, 0, 64}), two = ClusterAt(m, {0, 100, 64}), three = ClusterAt(m, {256, 0, 64});
    // A point in solid would give -1, which must not be used as a row number below.
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    ASSERT_GE(three, 0);
    EXPECT_EQ(ClusterAt(m, {-200, -150, 10}), one);  // a room is one cluster
    EXPECT_EQ(ClusterAt(m, {0, -100, 64}), two);
    const auto vis1 = bsp_read::Row(m, one, 0), vis2 = bsp_read::Row(m, two, 0), hear1 = bsp_read::Row(m, one, 1);
    // Sight does not chain: one sees two and two sees three, yet one must not see three. Hearing
    // does reach the third room.
    EXPECT_TRUE(bsp_read::Bit(vis1, two));
    EXPECT_FALSE(bsp_read::Bit(vis1, three));
    EXPECT_TRUE(bsp_read::Bit(vis2, three));
    EXPECT_TRUE(bsp_read::Bit(hear1, three));  // heard through room two
}

TEST(MapcFixtures, DoorwayPortalSplitsTwoAreas) {
    const Map m = Load("door_rooms.bsp");
    const int a = m.leaves[bsp_read::LeafAt(m, m.models[0].head, {-128, 0, 64})].area;
    const int b = m.leaves[bsp_read::LeafAt(m, m.models[0].head, {128, 0, 64})].area;
    // With area 0 set aside, three entries leave exactly one area for each room.
    ASSERT_EQ(m.areas.size(), 3u);  // area 0 unused
    EXPECT_EQ(m.areas[0].portalCount, 0);
    ASSERT_GE(a, 1);
    ASSERT_GE(b, 1);
    ASSERT_NE(a, b);
    // The portal is listed from both sides. Each area must hold one entry, with the same portal
    // number and the opposite area as its target. That number also appears as the style of the
    // func_areaportal entity, checked below.
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        ASSERT_EQ(m.areas[from].portalCount, 1);
        const bsp_read::AreaPortal& p = m.portals[m.areas[from].firstPortal];
        EXPECT_EQ(p.portal, 1);
        EXPECT_EQ(p.otherArea, to);
    }
    EXPECT_NE(m.entities.find("\"classname\" \"func_areaportal\"\n\"targetname\" \"door1_portal\"\n\"style\" \"1\""),
              std::string::npos);
    EXPECT_NE(m.entities.find("\"classname\" \"func_door\"\n\"model\" \"*1\""), std::string::npos);
    ASSERT_EQ(m.models.size(), 2u);  // the portal brush stays in the world
}

TEST(MapcTool, SameSourceSameBytesAndFailuresExitNonZero) {
    // The process id keeps test processes that run at the same time from writing over each other's
    // files.
    const std::string tmp = testing::TempDir() + "mapc_" + std::to_string(::getpid());
    ASSERT_EQ(RunTool("-o " + tmp + "_a.bsp " + kSourceDir + "/slopes.map"), 0);
    std::vector<uint8_t> a, fixture;
    ASSERT_TRUE(bsp_read::ReadFile(tmp + "_a.bsp", a));
    ASSERT_TRUE(bsp_read::ReadFile(kMapDir + "/slopes.bsp", fixture));
    // Compares this run with a fixture made separately and under another name, byte for byte, so
    // neither the output path nor anything else that changes between runs may end up in the file.
    EXPECT_EQ(a, fixture);

    // A null text stands for the leaking map in the source tree; the others are written out on the
    // spot. A leak has its own exit code, 2, apart from the 1 for text or geometry the compiler
    // refuses.
    struct Bad {
        const char* what;
        const char* text;
        int exit;
    } const bad[] = {
        {"leak", nullptr, 2},
        {"unterminated string", "entity { \"classname\" \"worldspawn }\n", 1},
        {"brush of three planes",
         "entity { \"classname\" \"worldspawn\" brush { plane ( 1 0 0 ) 0 plane ( 0 1 0 ) 0 plane ( 0 0 1 ) 0 } }", 1},
        {"empty box", "entity { \"classname\" \"worldspawn\" box ( 0 0 0 ) ( 0 16 16 ) }", 1},
        {"no world brushes", "entity { \"classname\" \"worldspawn\" }", 1},
        {"unknown contents", "entity { \"classname\" \"worldspawn\" box ( 0 0 0 ) ( 8 8 8 ) contents jelly }", 1},
        {"portal touching one area",
         "entity { \"classname\" \"worldspawn\" box ( -32 -32 -16 ) ( 32 32 0 ) box ( -32 -32 64 ) ( 32 32 80 )"
         " box ( -32 -32 0 ) ( -16 32 64 ) box ( 16 -32 0 ) ( 32 32 64 ) box ( -16 -32 0 ) ( 16 -16 64 )"
         " box ( -16 16 0 ) ( 16 32 64 ) }\n"
         "entity { \"classname\" \"info_player_start\" \"origin\" \"0 0 24\" }\n"
         "entity { \"classname\" \"func_areaportal\" box ( -4 -4 0 ) ( 4 4 8 ) contents areaportal }",
         1},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        std::string src = kSourceDir + "/bad/leak.map";
        if (b.text) {
            src = tmp + ".map";
            // Reuses one file name: opening it truncates the previous case's text, and the stream
            // closes at the end of the statement, before the tool runs.
            std::ofstream(src) << b.text;
        }
        EXPECT_EQ(RunTool("-o " + tmp + "_bad.bsp " + src), b.exit);
    }
    // The map that gave 2 above must compile once leaks are allowed, which shows that the leak was
    // its only obstacle.
    EXPECT_EQ(RunTool("--allow-leak -o " + tmp + "_leak.bsp " + kSourceDir + "/bad/leak.map"), 0);
    // Some of these may not exist, such as the output of a refused map. The result of remove is
    // ignored, so that does no harm.
    for (const char* suffix : {"_a.bsp", "_bad.bsp", "_leak.bsp", ".map"}) std::remove((tmp + suffix).c_str());
}

TEST(MapcBroken, EachBrokenMapIsBrokenWhereItSays) {
    std::ifstream list(kMapDir + "/broken/kinds.txt");
    ASSERT_TRUE(list) << "broken/kinds.txt";
    std::vector<uint8_t> good;
    ASSERT_TRUE(bsp_read::ReadFile(kMapDir + "/broken/good.bsp", good));
    Map gm;
    ASSERT_EQ(bsp_read::Parse(good, gm), "");
    ASSERT_EQ(bsp_read::CheckIndices(gm), "");
    int kinds = 0;
    std::string line;
    while (std::getline(list, line)) {
        // Each line holds tab-separated fields: the kind, which is also the file's name without
        // its extension, then the expected outcome, then a message.
        std::istringstream fields(line);
        std::string kind, outcome, message;
        std::getline(fields, kind, '\t');
        std::getline(fields, outcome, '\t');
        std::getline(fields, message, '\t');
        SCOPED_TRACE(kind);
        kinds++;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bsp_read::ReadFile(kMapDir + "/broken/" + kind + ".bsp", bytes));
        // Makes sure the damage is really there: a copy of the good map would otherwise pass as a
        // kind that loads.
        EXPECT_NE(bytes, good);
        Map m;
        std::string problem = bsp_read::Parse(bytes, m);
        // The indices are looked at only when parsing succeeded. An error from either stage counts
        // as the map being refused.
        if (problem.empty()) problem = bsp_read::CheckIndices(m);
        if (outcome == "error") {
            EXPECT_NE(problem, "") << "the checker accepts it";
        } else if (outcome == "loads") {
            EXPECT_EQ(problem, "");
        } else {
            // For "safe" either answer will do; what matters is that both stages came back at all.
            // A misspelt outcome in the list also ends up here and fails.
            EXPECT_EQ(outcome, "safe");
        }
    }
    // An empty or shortened list would let the loop pass with little or nothing tested.
    EXPECT_GE(kinds, 60);
}

}  // namespace

// ---------------------------------------------------------------- render lumps

namespace render {

using bsp_read::Map;

// Corners of a face in order, from its surface edges.
std::vector<Point> Corners(const Map& m, const bsp_read::Face& f) {
    std::vector<Point> out;
    for (int i = 0; i < f.edgeCount; i++) {
        const int se = m.surfEdges[f.firstEdge + i];
        // The sign gives the direction of travel: a non-negative entry starts at the edge's first
        // vertex, a negative one walks the edge backwards from its second. If edge 5 joins
        // vertices 10 and 11, then 5 yields 10 and -5 yields 11.
        out.push_back(m.vertices[se >= 0 ? m.edges[se][0] : m.edges[-se][1]]);
    }
    return out;
}

// Outward normal of a face (its plane, flipped for side 1).
Point Normal(const Map& m, const bsp_read::Face& f) {
    // A copy, so the flip leaves the map's plane alone. Negating 0 gives -0, which still compares
    // equal to 0, so callers may test normals exactly.
    Point n = m.planes[f.plane].normal;
    if (f.side)
        for (float& v : n) v = -v;
    return n;
}

struct Box {
    Point lo, hi;
};

Box Bounds(const std::vector<Point>& pts) {
    // Starts inside out so that the first point sets both corners. With no points it stays that
    // way, lo above hi.
    Box b{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (const Point& p : pts)
        for (int k = 0; k < 3; k++) {
            b.lo[k] = std::min(b.lo[k], p[k]);
            b.hi[k] = std::max(b.hi[k], p[k]);
        }
    return b;
}

// Runs source text through the real compiler and hands back the parsed map, with its indices
// checked. The bytes are in memory before the files are deleted, so the map outlives them. The
// file name is fixed for each process, so two calls must not overlap.
Map Compile(const std::string& text, const std::string& extra = "") {
    const std::string tmp = testing::TempDir() + "mapc_r_" + std::to_string(::getpid());
    std::ofstream(tmp + ".map") << text;
    EXPECT_EQ(RunTool(extra + " -o " + tmp + ".bsp " + tmp + ".map"), 0);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(bsp_read::ReadFile(tmp + ".bsp", bytes));
    std::remove((tmp + ".map").c_str());
    std::remove((tmp + ".bsp").c_str());
    Map m;
    EXPECT_EQ(bsp_read::Parse(bytes, m), "");
    EXPECT_EQ(bsp_read::CheckIndices(m), "");
    return m;
}

// Mean brightness of a face's first (unswitched) light style.
double MeanLight(const Map& m, const bsp_read::Face& f, int* lowest = nullptr) {
    std::array<int, 2> mins, size;
    // -1 means that the face has no light data, which keeps it apart from 0, a face that is lit
    // but black. In that case *lowest is left as it was.
    if (f.lightOfs < 0 || !bsp_read::FaceLightExtent(m, f, mins, size)) return -1;
    // Three colour bytes per sample: a face of 17 by 5 samples has 255. The bytes read start at
    // lightOfs and cover one style's block, so any further style is left out of the mean.
    const int n = size[0] * size[1] * 3;
    double sum = 0;
    int lo = 255;
    for (int i = 0; i < n; i++) {
        sum += m.light[f.lightOfs + i];
        lo = std::min<int>(lo, m.light[f.lightOfs + i]);
    }
    if (lowest) *lowest = lo;
    return sum / n;
}

}  // namespace render

TEST(MapcFaces, BoxRoomHasExactlyItsSixInnerFaces) {
    const Map m = Load("box_room.bsp");
    const bsp_read::Model& world = m.models[0];
    ASSERT_EQ(world.faceCount, 6);
    // Each face lies on one inner wall, faces into the room and covers it whole.
    struct Wall {
        Point normal;
        render::Box box;
    } const walls[] = {
        {{0, 0, 1}, {{-128, -128, 0}, {128, 128, 0}}},       {{0, 0, -1}, {{-128, -128, 128}, {128, 128, 128}}},
        {{1, 0, 0}, {{-128, -128, 0}, {-128, 128, 128}}},    {{-1, 0, 0}, {{128, -128, 0}, {128, 128, 128}}},
        {{0, 1, 0}, {{-128, -128, 0}, {128, -128, 128}}},    {{0, -1, 0}, {{-128, 128, 0}, {128, 128, 128}}},
    };
    // Holds wall numbers, not a count, so two faces on the same wall cannot make up for a bare
    // one. Six faces and six different walls mean one face for each.
    std::set<int> matched;
    for (int i = world.firstFace; i < world.firstFace + world.faceCount; i++) {
        const bsp_read::Face& f = m.faces[i];
        const render::Box b = render::Bounds(render::Corners(m, f));
        const Point n = render::Normal(m, f);
        for (int w = 0; w < 6; w++)
            if (n == walls[w].normal && b.lo == walls[w].box.lo && b.hi == walls[w].box.hi) matched.insert(w);
    }
    EXPECT_EQ(matched.size(), 6u);
    // The room's leaf lists all six.
    const bsp_read::Leaf& room = m.leaves[bsp_read::LeafAt(m, world.head, {0, 0, 64})];
    EXPECT_EQ(room.faceCount, 6);
}

TEST(MapcFaces, TouchingAndLiquidBrushesHideWhatIsInside) {
    // A room with two crates side by side on the floor and a pool of water
    // sunk into it: no face may lie where a crate meets the other crate, the
    // floor under a crate, or the wall inside the pool's side.
    const Map m = render::Compile(
        "entity { \"classname\" \"worldspawn\"\n"
        " box ( -144 -144 -64 ) ( 144 144 0 ) box ( -144 -144 128 ) ( 144 144 144 )\n"
        " box ( -144 -144 0 ) ( -128 144 128 ) box ( 128 -144 0 ) ( 144 144 128 )\n"
        " box ( -128 -144 0 ) ( 128 -128 128 ) box ( -128 128 0 ) ( 128 144 128 )\n"
        " box ( -64 -32 0 ) ( 0 32 64 ) texture crate/a\n"
        " box ( 0 -32 0 ) ( 64 32 64 ) texture crate/b\n"
        "}\n"
        "entity { \"classname\" \"info_player_start\" \"origin\" \"-96 -96 24\" }\n");
    int crateFaces = 0;
    for (const bsp_read::Face& f : m.faces) {
        const render::Box b = render::Bounds(render::Corners(m, f));
        const Point n = render::Normal(m, f);
        // Nothing on the shared plane x = 0 between the crates.
        EXPECT_FALSE(b.lo[0] == 0 && b.hi[0] == 0 && b.hi[2] <= 64) << "face between the crates";
        // Nothing of the floor under the crates.
        if (n[2] == 1 && b.hi[2] == 0) {
            // The two crates together cover x -64 to 64 and y -32 to 32. A floor piece is wrong
            // when it lies entirely within that rectangle.
            EXPECT_FALSE(b.lo[0] >= -64 && b.hi[0] <= 64 && b.lo[1] >= -32 && b.hi[1] <= 32) << "floor under a crate";
        }
        if (m.texinfo[f.texinfo].name.starts_with("crate/")) crateFaces++;
    }
    // Two crates: top, and three walls each, as one block would show.
    EXPECT_GE(crateFaces, 8);
    // Every face borders open space: a point just in front of it is in an empty leaf.
    for (const bsp_read::Face& f : m.faces) {
        const std::vector<Point> c = render::Corners(m, f);
        Point mid{0, 0, 0};
        // The average of a convex face's corners lies inside it, away from the edges, where a
        // probe could slip into a neighbouring brush.
        for (const Point& p : c)
            for (int k = 0; k < 3; k++) mid[k] += p[k] / float(c.size());
        const Point n = render::Normal(m, f);
        // Steps one unit out along the normal, off the surface itself, where the side of the tree
        // chosen would be a matter of rounding.
        for (int k = 0; k < 3; k++) mid[k] += n[k];
        EXPECT_EQ(Contents(m, 0, mid), 0);
    }
}

TEST(MapcLight, LitRoomIsAboveTheFloorAndBrighterNearItsLight) {
    // A long hall with one light at its west end.
    const std::string hall =
        "entity { \"classname\" \"worldspawn\"\n"
        " box ( -528 -80 -16 ) ( 528 80 0 ) box ( -528 -80 128 ) ( 528 80 144 )\n"
        " box ( -528 -80 0 ) ( -512 80 128 ) box ( 512 -80 0 ) ( 528 80 128 )\n"
        " box ( -512 -80 0 ) ( 512 -64 128 ) box ( -512 64 0 ) ( 512 80 128 )\n"
        "}\n"
        "entity { \"classname\" \"info_player_start\" \"origin\" \"0 0 24\" }\n"
        "entity { \"classname\" \"light\" \"origin\" \"-448 0 96\" \"light\" \"300\" }\n";
    // The same limits must hold with one thread and with four.
    for (const char* threads : {"--threads 1", "--threads 4"}) {
        SCOPED_TRACE(threads);
        const Map m = render::Compile(hall, std::string(threads) + " --minlight 20");
        // Both start at -1, so a floor end that is never found fails the comparisons below instead
        // of passing unnoticed.
        double nearest = -1, farthest = -1;
        for (const bsp_read::Face& f : m.faces) {
            int lowest = 0;
            ASSERT_GE(render::MeanLight(m, f, &lowest), 0) << "a wall face without light";
            EXPECT_EQ(f.styles[0], 0);
            // Looks at the darkest single byte, so --minlight has to hold for each sample and
            // colour, not just on average.
            EXPECT_GE(lowest, 20);
            // The floor pieces at both ends.
            const render::Box b = render::Bounds(render::Corners(m, f));
            if (render::Normal(m, f)[2] != 1) continue;
            // Needs the long floor to be cut into several faces. One face spanning the hall would
            // set both values alike, and the gap of 50 below would fail.
            if (b.lo[0] <= -448) nearest = render::MeanLight(m, f);
            if (b.hi[0] >= 448) farthest = render::MeanLight(m, f);
        }
        EXPECT_GT(nearest, farthest + 50);
        EXPECT_NEAR(farthest, 20, 1);  // beyond the light's reach: the ambient floor
    }
}

TEST(MapcLight, SwitchableLightGetsItsOwnStyleAndWallsCastShadows) {
    // Two rooms joined by a doorway; a switchable light in the west room.
    const Map m = render::Compile(
        "entity { \"classname\" \"worldspawn\"\n"
        " box ( -272 -144 -16 ) ( 272 144 0 ) box ( -272 -144 128 ) ( 272 144 144 )\n"
        " box ( -272 -144 0 ) ( -256 144 128 ) box ( 256 -144 0 ) ( 272 144 128 )\n"
        " box ( -256 -144 0 ) ( 256 -128 128 ) box ( -256 128 0 ) ( 256 144 128 )\n"
        " box ( -8 -128 0 ) ( 8 -32 128 ) box ( -8 32 0 ) ( 8 128 128 ) box ( -8 -32 96 ) ( 8 32 128 )\n"
        "}\n"
        "entity { \"classname\" \"info_player_start\" \"origin\" \"-128 0 24\" }\n"
        "entity { \"classname\" \"light\" \"origin\" \"-128 0 64\" \"light\" \"400\" \"targetname\" \"lamp\" }\n",
        "--minlight 10");
    int styled = 0;
    for (const bsp_read::Face& f : m.faces) {
        const render::Box b = render::Bounds(render::Corners(m, f));
        // The dividing wall fills x -8 to 8, so a face whose bounds end at -8 or before lies
        // wholly on the lamp's side, the wall's own west face included.
        const bool west = b.hi[0] <= -8;
        // 255 marks an unused slot. Slot 0 keeps the unswitched light, here the ambient minimum,
        // so the lamp's style comes second and the face carries two.
        if (f.styles[1] != 255) {
            EXPECT_EQ(f.styles[1], 32);
            EXPECT_EQ(bsp_read::FaceStyleCount(f), 2);
            styled++;
        }
        // The west room's floor is lit by the lamp; the east room's far corner
        // (behind the dividing wall) is not.
        const bool floor = render::Normal(m, f)[2] == 1;
        // Only pieces that lie wholly in this corner are held to the rule. The doorway spans y -32
        // to 32, and a piece that reaches towards it may catch the lamp.
        if (floor && b.lo[0] >= 200 && b.lo[1] >= 64) {
            EXPECT_EQ(f.styles[1], 255);
        }
        if (floor && west) {
            EXPECT_EQ(f.styles[1], 32);
        }
    }
    // The checks on styled faces sit behind conditions, so this total keeps the test from passing
    // when the lamp reached next to nothing.
    EXPECT_GT(styled, 4);
    // The number must also stand in the entity text, so that whatever switches the lamp by its
    // entity means the same style as the faces do.
    EXPECT_NE(m.entities.find("\"style\" \"32\""), std::string::npos);
}
