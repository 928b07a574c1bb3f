// Loading collision maps: good maps load, every malformed one is refused with
// an abort-game error and leaves no map behind, and the cache and the empty
// world behave as the server and client expect.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/foundation/cm.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "tests/engine/foundation/cm_test_map.h"

using namespace cmtest;

namespace {

// Loads from memory under one fixed name, without the file system. Loading another image under the
// same name replaces the map, which the loops over broken maps rely on. The scratch variable takes
// the checksum when the caller has no use for it.
InlineModel* LoadImage(const std::vector<uint8_t>& image, unsigned* checksum = nullptr) {
    unsigned scratch;
    return CMod_LoadFromBuffer("maps/test.bsp", image.data(), static_cast<int>(image.size()),
                               checksum ? checksum : &scratch);
}

// Returns the text of the refusal. "(loaded)" contains none of the expected messages, so a broken
// map that gets through fails the caller's search. Only ComError is caught; another exception ends
// the test as a failure.
std::string LoadError(const std::vector<uint8_t>& image) {
    try {
        LoadImage(image);
    } catch (const ComError& e) {
        EXPECT_EQ(e.level, ERROR_ABORT_GAME) << e.what();
        return e.what();
    }
    return "(loaded)";
}

struct BreakCase {
    const char* name;
    // Changes the tables of a fresh one-wall map before Build() turns them into an image.
    std::function<void(TestMap&)> break_map;
    const char* message;   // part of the expected error text
};

// Breaks applied to the finished image instead of the tables.
struct ImageCase {
    const char* name;
    // Works on the built bytes and may also change how many there are, as the case that cuts the
    // image to 100 does.
    std::function<void(std::vector<uint8_t>&)> break_image;
    const char* message;
};

}  // namespace

TEST(CmLoad, HandBuiltMapLoads) {
    unsigned checksum = 0;
    InlineModel* world = LoadImage(OneWallMap().Build(), &checksum);
    ASSERT_NE(world, nullptr);
    // 0 is the checksum of the empty world, so a real map must give something else.
    EXPECT_NE(checksum, 0u);
    EXPECT_STREQ(CM_MapName(), "maps/test.bsp");
    EXPECT_EQ(CM_InlineModelCount(), 1);
    EXPECT_EQ(CM_ClusterCount(), 1);
    EXPECT_EQ(world->head_node, 0);
    // Model bounds are spread by one unit on every side.
    EXPECT_EQ(world->mins, (Vector3{-65, -65, -65}));
    EXPECT_EQ(world->maxs, (Vector3{65, 65, 65}));
    EXPECT_STREQ(CM_EntityText(), "{\n\"classname\" \"worldspawn\"\n}\n");
    // The wall fills the side x < 0 of the plane x = 0: the point at 32 is in front of it, the one
    // at -32 inside.
    EXPECT_EQ(CM_ContentsAtPoint({32, 0, 0}, 0), 0);
    EXPECT_EQ(CM_ContentsAtPoint({-32, 0, 0}, 0), CONTENTS_SOLID);
}

// Many breaks sit one step past a limit of the one-wall map, which has one node, three leaves, one
// brush and two areas. A child of -4 means leaf 3, the first that does not exist. The map's
// visibility lump is 13 bytes: a row count, two offsets of four bytes, and one row byte at 12. So
// offset 13 is past its end, offset 4 points into the table, and a zero at byte 12 lacks the run
// count that must follow it.
TEST(CmLoad, MalformedTablesAreRefused) {
    const std::vector<BreakCase> cases = {
        {"version 37", [](TestMap& m) { m.version = 37; }, "has wrong version number (37 should be 38)"},
        {"no texinfo", [](TestMap& m) { m.texinfo.clear(); }, "Map with no surfaces"},
        {"no leaves", [](TestMap& m) { m.leaves.clear(); }, "Map with no leafs"},
        {"leaf 0 empty", [](TestMap& m) { m.leaves[0].contents = 0; }, "Map leaf 0 is not CONTENTS_SOLID"},
        {"no empty leaf", [](TestMap& m) { m.leaves[1].contents = 1; }, "Map does not have an empty leaf"},
        {"no leaf brushes", [](TestMap& m) { m.leaf_brushes.clear(); m.leaves[2].leaf_brush_count = 0; },
         "Map with no leafbrushes"},
        {"no planes", [](TestMap& m) { m.planes.clear(); }, "Map with no planes"},
        {"no models", [](TestMap& m) { m.models.clear(); }, "Map with no models"},
        {"no nodes", [](TestMap& m) { m.nodes.clear(); }, "Map has no nodes"},
        {"too many areas", [](TestMap& m) { m.areas.resize(257, Area{0, 0}); }, "Map has too many areas"},
        {"too many area portals", [](TestMap& m) { m.portals.resize(257, Portal{0, 0}); },
         "Map has too many areaportals"},
        {"side texinfo too large", [](TestMap& m) { m.sides[3].texinfo = 1; }, "Bad brushside texinfo"},
        {"side plane too large", [](TestMap& m) { m.sides[0].plane = 7; }, "bad plane in brush side 0"},
        {"node plane too large", [](TestMap& m) { m.nodes[0].plane = 7; }, "bad plane in node 0"},
        {"node plane negative", [](TestMap& m) { m.nodes[0].plane = -1; }, "bad plane in node 0"},
        {"node child past the nodes", [](TestMap& m) { m.nodes[0].children[0] = 1; }, "bad child in node 0"},
        {"node child past the leaves", [](TestMap& m) { m.nodes[0].children[1] = -4; }, "bad child in node 0"},
        {"node loop", [](TestMap& m) { m.nodes[0].children[1] = 0; }, "loop in its node tree"},
        {"leaf brush past the brushes", [](TestMap& m) { m.leaf_brushes[0] = 1; }, "bad brush in leaf brush 0"},
        {"leaf brushes past the table", [](TestMap& m) { m.leaves[2].leaf_brush_count = 2; },
         "bad leaf brushes in leaf 2"},
        {"brush sides past the table", [](TestMap& m) { m.brushes[0].side_count = 7; }, "bad sides in brush 0"},
        {"brush negative first side", [](TestMap& m) { m.brushes[0].first_side = -1; }, "bad sides in brush 0"},
        {"brush negative side count", [](TestMap& m) { m.brushes[0].side_count = -1; }, "bad sides in brush 0"},
        {"model head node past the nodes", [](TestMap& m) { m.models[0].head_node = 1; },
         "bad head node in model 0"},
        {"model head node past the leaves", [](TestMap& m) { m.models[0].head_node = -4; },
         "bad head node in model 0"},
        {"leaf area past the areas", [](TestMap& m) { m.leaves[1].area = 2; }, "bad area in leaf 1"},
        {"leaf area negative", [](TestMap& m) { m.leaves[1].area = -1; }, "bad area in leaf 1"},
        {"leaf cluster below -1", [](TestMap& m) { m.leaves[1].cluster = -2; }, "bad cluster in leaf 1"},
        {"leaf cluster without a row", [](TestMap& m) { m.leaves[1].cluster = 1; },
         "cluster without visibility in leaf 1"},
        {"area portals past the table", [](TestMap& m) { m.areas[1] = {1, 1}; }, "bad portals in area 1"},
        {"area first portal negative", [](TestMap& m) { m.areas[1] = {1, -1}; }, "bad portals in area 1"},
        {"area portal count negative", [](TestMap& m) { m.areas[1] = {-1, 0}; }, "bad portals in area 1"},
        {"portal to no area", [](TestMap& m) { m.portals[0].other_area = 2; }, "bad area in area portal 0"},
        {"portal number negative", [](TestMap& m) { m.portals[0].portal = -1; }, "bad portal number"},
        {"portal number past the flags", [](TestMap& m) { m.portals[0].portal = 1024; }, "bad portal number"},
        {"one-sided portal",
         [](TestMap& m) {
             // Area 1 lists portal 1 to area 0, which lists nothing back.
             m.portals = {{0, 0}, {1, 0}};
             // One portal, starting at entry 1. Entry 0 stays in the table but gives area 0 no way
             // back through portal 1.
             m.areas[1] = {1, 1};
         },
         "one-sided area portal 1"},
        {"vis row count past the lump", [](TestMap& m) { PokeLong(m.vis, 0, 2); }, "bad visibility lump"},
        {"vis row count negative", [](TestMap& m) { PokeLong(m.vis, 0, -1); }, "bad visibility lump"},
        {"vis lump shorter than its count", [](TestMap& m) { m.vis.resize(2); }, "bad visibility lump"},
        {"vis offset past the lump", [](TestMap& m) { PokeLong(m.vis, 4, 13); }, "bad visibility offset"},
        {"vis offset into the table", [](TestMap& m) { PokeLong(m.vis, 8, 4); }, "bad visibility offset"},
        {"vis offset negative", [](TestMap& m) { PokeLong(m.vis, 4, -5); }, "bad visibility offset"},
        {"vis row without its run count", [](TestMap& m) { m.vis[12] = 0; }, "visibility row past the lump"},
        {"vis hearing row cut short",
         [](TestMap& m) {
             // Ten clusters: rows of two bytes. The hearing row is one byte.
             m.leaves[1].cluster = 9;
             m.vis.clear();
             // The table takes 4 + 10 * 8 = 84 bytes, so the rows start at offset 84.
             PutLong(m.vis, 10);
             // All ten clusters share the same two rows, so the fault shows up at cluster 0, the
             // one named in the expected message.
             for (int i = 0; i < 10; i++) {
                 PutLong(m.vis, 84);
                 PutLong(m.vis, 86);
             }
             // The visible row is complete: 0xff and 0x03 set the bits of clusters 0 to 9. The
             // hearing row starts at 86, and its second byte would be at 87, where the lump ends.
             m.vis.insert(m.vis.end(), {0xff, 0x03, 0x01});
         },
         "visibility row past the lump for cluster 0"},
        {"entity text too large", [](TestMap& m) { m.entities.assign(262145, 'x'); },
         "Map has too large entity lump"},
        {"vis lump too large", [](TestMap& m) { m.vis.resize(1048577); }, "Map has too large visibility lump"},
        {"no room for the box hull",
         [](TestMap& m) {
             while (m.planes.size() < 65536 - 11) m.AddPlane(0, 0, 1, 1);
         },
         "Not enough room for box tree"},
        {"too many planes", [](TestMap& m) { m.planes.resize(65537, m.planes[0]); }, "Map has too many planes"},
        {"too many surfaces", [](TestMap& m) { m.texinfo.resize(8193, m.texinfo[0]); }, "Map has too many surfaces"},
        {"too many brushes", [](TestMap& m) { m.brushes.resize(8193, m.brushes[0]); }, "Map has too many brushes"},
        {"too many models", [](TestMap& m) { m.models.resize(1025, m.models[0]); }, "Map has too many models"},
    };
    // The sound map is loaded again before each case, so whatever a refusal fails to clear shows
    // up as the old name, model count or wall.
    const std::vector<uint8_t> good = OneWallMap().Build();
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadImage(good);
        ASSERT_STREQ(CM_MapName(), "maps/test.bsp");
        TestMap m = OneWallMap();
        c.break_map(m);
        // The load is repeated for the failure text alone; when the check passes, the second call
        // is not made.
        EXPECT_NE(LoadError(m.Build()).find(c.message), std::string::npos) << LoadError(m.Build());
        // A refused map leaves nothing behind.
        EXPECT_STREQ(CM_MapName(), "");
        EXPECT_EQ(CM_InlineModelCount(), 0);
        // This point is solid in the map loaded before, so 0 means the old tree is gone. The trace
        // below would have hit the same wall and now runs its full length.
        EXPECT_EQ(CM_ContentsAtPoint({-32, 0, 0}, 0), 0);
        EXPECT_EQ(CM_TraceBox({32, 0, 0}, {-32, 0, 0}, {}, {}, 0, -1).fraction, 1.0f);
    }
}

TEST(CmLoad, MalformedHeadersAreRefused) {
    // LumpField(n) is where lump n's offset stands in the header, with its length four bytes
    // further on. The cases change these fields and leave the data alone, apart from the one that
    // shortens the image. Lump 7 shows that the bounds check also covers lumps whose contents are
    // not used.
    const std::vector<ImageCase> cases = {
        {"shorter than a header", [](std::vector<uint8_t>& i) { i.resize(100); }, "is too short"},
        {"model lump of 47 bytes", [](std::vector<uint8_t>& i) { PokeLong(i, LumpField(L_MODELS) + 4, 47); },
         "MOD_LoadBmodel: funny lump size"},
        {"lump past the end",
         [](std::vector<uint8_t>& i) { PokeLong(i, LumpField(L_LEAFS), static_cast<int32_t>(i.size()) - 27); },
         "has lump 8 outside the file"},
        {"lump with negative offset", [](std::vector<uint8_t>& i) { PokeLong(i, LumpField(L_PLANES), -20); },
         "has lump 1 outside the file"},
        {"lump with negative length", [](std::vector<uint8_t>& i) { PokeLong(i, LumpField(L_NODES) + 4, -28); },
         "has lump 4 outside the file"},
        {"offset and length overflow",
         [](std::vector<uint8_t>& i) {
             // In 32 bits the sum of the two is 0xffffffe0, which is -32 when signed. A check that
             // only compared this end with the file size would let the lump through.
             PokeLong(i, LumpField(L_ENTITIES), 0x7ffffff0);
             PokeLong(i, LumpField(L_ENTITIES) + 4, 0x7ffffff0);
         },
         "has lump 0 outside the file"},
        {"unread lump past the end", [](std::vector<uint8_t>& i) { PokeLong(i, LumpField(7), 0x10000000); },
         "has lump 7 outside the file"},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the break changes the image in place.
        std::vector<uint8_t> image = OneWallMap().Build();
        c.break_image(image);
        EXPECT_NE(LoadError(image).find(c.message), std::string::npos) << LoadError(image);
        EXPECT_STREQ(CM_MapName(), "");
    }
}

TEST(CmLoad, UnusualButSoundMapsLoad) {
    {
        SCOPED_TRACE("a side without texture info gets the null surface");
        TestMap m = OneWallMap();
        // -1 means no texture info and is accepted, unlike an index past the table. A trace that
        // hits such a side still gets a surface it can read, with an empty name and no flags, and
        // not a null pointer.
        for (Side& s : m.sides) s.texinfo = -1;
        LoadImage(m.Build());
        const TraceResult tr = CM_TraceBox({32, 0, 0}, {-32, 0, 0}, {}, {}, 0, -1);
        ASSERT_LT(tr.fraction, 1.0f);
        ASSERT_NE(tr.surface, nullptr);
        EXPECT_STREQ(tr.surface->name, "");
        EXPECT_EQ(tr.surface->flags, 0);
    }
    {
        SCOPED_TRACE("no area data: one area");
        TestMap m = OneWallMap();
        m.areas.clear();
        m.portals.clear();
        // Leaf 1 was in area 1, which is gone with the table. Left alone, it would be refused as a
        // bad area.
        m.leaves[1].area = 0;
        LoadImage(m.Build());
        EXPECT_EQ(CM_AreaCount(), 1);
        EXPECT_EQ(CM_AreasLinked(0, 0), 1);
    }
    {
        SCOPED_TRACE("no visibility data: everything visible");
        TestMap m = OneWallMap();
        m.vis.clear();
        LoadImage(m.Build());
        // Cluster 0's bit alone would give 0x01; without a lump the whole byte is set.
        EXPECT_EQ(CM_ClusterVisibleSet(0)[0], 0xff);
        EXPECT_EQ(CM_ClusterHearableSet(0)[0], 0xff);
    }
    {
        // The back plane of an axial pair (normal -x) stored with the axial
        // type: a node on it must still answer by its real normal.
        SCOPED_TRACE("node on a flipped axial plane");
        TestMap m = OneWallMap();
        // The normal points to -x while the type still says x axis. A shortcut that reads the
        // coordinate by type alone would take x = 32 as +32, though its distance along the normal
        // is -32.
        m.planes[0] = {{-1, 0, 0}, 0, 0};
        // Turning the normal round swaps front and back, so the children change places to keep the
        // wall on the side x < 0.
        std::swap(m.nodes[0].children[0], m.nodes[0].children[1]);
        LoadImage(m.Build());
        EXPECT_EQ(CM_ContentsAtPoint({32, 0, 0}, 0), 0);
        EXPECT_EQ(CM_ContentsAtPoint({-32, 0, 0}, 0), CONTENTS_SOLID);
        // The box reaches 16 units ahead of its centre, so the centre stops at 16 from the wall at
        // x = 0, plus the gap of 1/32 that traces keep from a surface.
        EXPECT_EQ(CM_TraceBox({32, 0, 0}, {-32, 0, 0}, {-16, -16, -16}, {16, 16, 16}, 0, -1).end[0],
                  16.0f + 0.03125f);
    }
    {
        SCOPED_TRACE("shared subtrees are not loops");
        TestMap m = OneWallMap();
        // The plane y = 1000 is far from the queries; it is there to give the extra nodes
        // something to split on.
        const int plane = m.AddPlane(0, 1, 0, 1000);
        m.nodes.push_back({plane, {-2, -2}});
        // Node 2 is added on the next line. The order does not matter here, since child numbers
        // are checked when the image is loaded.
        m.nodes[0].children[0] = 2;
        // A loop check that refused any node seen before would reject this map. Only a node that
        // is reached again from below itself makes a loop.
        m.nodes.push_back({plane, {1, 1}});   // node 2 reaches node 1 twice
        LoadImage(m.Build());
        EXPECT_EQ(CM_ContentsAtPoint({32, 0, 0}, 0), 0);
    }
}

TEST(CmLoad, DeepNodeChainsAreRefused) {
    // A chain of nodes one below the other: fine up to the depth the queries
    // can recurse, refused beyond it.
    for (const int depth : {1000, 1100}) {
        SCOPED_TRACE(depth);
        TestMap m = OneWallMap();
        m.nodes.clear();
        // Node i splits high above the wall; its back side goes on to node
        // i + 1, and the last node is the wall's own split.
        for (int i = 0; i + 1 < depth; i++) {
            // The planes lie at z = 1000 and up while the queries stay near z = 0, so they take
            // the back side at each node and go down the whole chain.
            const int plane = m.AddPlane(0, 0, 1, static_cast<float>(1000 + i));
            m.nodes.push_back({plane, {-2, i + 1}});
        }
        // Front is the empty leaf 1, back is the solid leaf 2. With this node the chain has
        // exactly depth nodes: for 1000, the loop adds 999.
        m.nodes.push_back({0, {-2, -3}});
        const std::string error = LoadError(m.Build());
        // The two depths lie on either side of 1024. The accepted one is queried as well, because
        // the point must pass all 1000 nodes to reach the wall.
        if (depth <= 1024) {
            EXPECT_EQ(error, "(loaded)");
            EXPECT_EQ(CM_ContentsAtPoint({-32, 0, 0}, 0), CONTENTS_SOLID);
            EXPECT_EQ(CM_TraceBox({32, 0, 0}, {-32, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0, -1).fraction < 1, true);
        } else {
            EXPECT_NE(error.find("too deep"), std::string::npos) << error;
        }
    }
}

TEST(CmLoad, LongTextureNamesAreCut) {
    LoadImage(OneWallMap().Build());
    const TraceResult tr = CM_TraceBox({32, 0, 0}, {-32, 0, 0}, {}, {}, 0, -1);
    ASSERT_NE(tr.surface, nullptr);
    // Fifteen characters, which with the terminator fill 16 bytes.
    EXPECT_STREQ(tr.surface->name, "walls/a_rather_");
    EXPECT_EQ(tr.surface->flags, 0x8000000);
    EXPECT_EQ(tr.surface->value, 7);
    // The cast relies on the trace's surface being the first part of a CollisionSurface. The full
    // name is cut too, at 31 characters: the last letter of "name" is lost.
    EXPECT_STREQ(reinterpret_cast<const CollisionSurface*>(tr.surface)->full_name, "walls/a_rather_long_texture_nam");
}

TEST(CmLoad, EmptyNameGivesTheEmptyWorld) {
    // A map with a wall comes first, so the empty world has to replace it; the point at x = -32
    // was solid there.
    LoadImage(OneWallMap().Build());
    // Starts at a value other than 0, so the check shows that the load writes it.
    unsigned checksum = 1234;
    InlineModel* world = CMod_LoadBrushModel("", 0, &checksum);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(checksum, 0u);
    EXPECT_EQ(CM_ClusterCount(), 1);
    EXPECT_EQ(CM_AreaCount(), 1);
    EXPECT_EQ(CM_ContentsAtPoint({-32, 0, 0}, 0), 0);
    EXPECT_EQ(CM_LeafAtPoint({-32, 0, 0}), 0);
    // In the empty world leaf 0 is open space in cluster 0. In the loaded fixture maps, leaf 0 is
    // the solid outside.
    EXPECT_EQ(CM_LeafCluster(0), 0);
    EXPECT_EQ(CM_ClusterVisibleSet(0)[0], 0xff);
    EXPECT_EQ(CM_AreasLinked(0, 0), 1);
    const TraceResult tr = CM_TraceBox({32, 0, 0}, {-32, 0, 0}, {}, {}, 0, -1);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.end, (Vector3{-32, 0, 0}));
    int leaves[4];
    // The caller may pass null when it does not need the top node.
    EXPECT_EQ(CM_BoxLeafs({-1, -1, -1}, {1, 1, 1}, leaves, 4, nullptr), 1);
}

TEST(CmLoad, NamesAndNumbersAreChecked) {
    TestMap m = OneWallMap();
    // The head node -3 is -1 - 2, so the model is the solid leaf 2 with no node above it.
    m.models.push_back({{-8, -8, -8}, {8, 8, 8}, {0, 0, 0}, -3});   // a model that is one leaf
    LoadImage(m.Build());
    EXPECT_EQ(CM_InlineModel("*1")->head_node, -3);
    struct Bad {
        const char* name;
        const char* message;
    };
    // With the world and one more model loaded, "*1" is the one name accepted. "*0" would be the
    // world, which is not handed out this way, and "*2" is one past the end. The twenty digits do
    // not fit an int and must be refused, not wrapped into some valid number.
    for (const Bad& bad : {Bad{"1", "CM_InlineModel: bad name"}, Bad{"", "CM_InlineModel: bad name"},
                           Bad{"*0", "CM_InlineModel: bad number"}, Bad{"*2", "CM_InlineModel: bad number"},
                           Bad{"*-1", "CM_InlineModel: bad number"},
                           Bad{"*99999999999999999999", "CM_InlineModel: bad number"}}) {
        SCOPED_TRACE(bad.name);
        try {
            CM_InlineModel(bad.name);
            ADD_FAILURE() << "accepted";
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            EXPECT_STREQ(e.what(), bad.message);
        }
    }
    EXPECT_THROW(CM_InlineModel(nullptr), ComError);
    EXPECT_EQ(CM_LeafCluster(1), 0);
    EXPECT_EQ(CM_LeafArea(1), 1);
    // The map has leaves 0 to 2, so 3 is the first number past them.
    for (const int leaf : {-1, 3, 100000}) {
        SCOPED_TRACE(leaf);
        EXPECT_THROW(CM_LeafCluster(leaf), ComError);
        EXPECT_THROW(CM_LeafArea(leaf), ComError);
    }
    // A node the world lacks (one node past the box hull's, a leaf past the
    // box hull's leaf, far off) starts the query in the outside leaf: solid
    // to a point, in no cluster, with no brush for a trace to hit.
    for (const int node : {1 + 6, -5, 1 << 30, -(1 << 30)}) {
        // Node 7 is the first past the world's one node and the six of the box hull. -5 means leaf
        // 4, the first past the world's three leaves and the hull's one.
        SCOPED_TRACE(node);
        EXPECT_EQ(CM_LeafAtPointFrom({-32, 0, 0}, node), 0);
        EXPECT_EQ(CM_ContentsAtPoint({-32, 0, 0}, node), CONTENTS_SOLID);
        EXPECT_EQ(CM_ContentsAtPointRotated({-32, 0, 0}, node, {0, 0, 0}, {0, 90, 0}), CONTENTS_SOLID);
        const TraceResult tr = CM_TraceBox({-100, 0, 0}, {100, 0, 0}, {}, {}, node, -1);
        // The answers differ on purpose: a point query reads the outside leaf's contents and says
        // solid, while a trace looks for brushes, finds none there and runs to its end.
        EXPECT_EQ(tr.fraction, 1.0f);
        EXPECT_EQ(tr.start_solid, 0);
        // The box stands inside the wall, yet from a bad node it does not count as stuck.
        EXPECT_EQ(CM_TraceBox({-32, 0, 0}, {-32, 0, 0}, {-4, -4, -4}, {4, 4, 4}, node, -1).all_solid, 0);
        // Filled with a number no leaf has, so an entry that was not written can be told from leaf
        // 0.
        int list[4] = {-7, -7, -7, -7};
        int top = 99;
        EXPECT_EQ(CM_BoxLeafsFrom({-100, -8, -8}, {100, 8, 8}, list, 4, &top, node), 1);
        EXPECT_EQ(list[0], 0);
        // No node is straddled, so the top is the leaf itself: -1 is leaf 0 in the tree's
        // numbering. The 99 set before shows that it was written.
        EXPECT_EQ(top, -1);
        // Leaf 0 has no cluster, so no row can make it visible, not even one with cluster 0 set.
        EXPECT_EQ(CM_NodeVisible(node, CM_ClusterVisibleSet(0)), 0);
    }
    // The same queries from the world's own nodes still see the wall.
    EXPECT_EQ(CM_ContentsAtPoint({-32, 0, 0}, 0), CONTENTS_SOLID);
    EXPECT_EQ(CM_ContentsAtPoint({32, 0, 0}, 0), 0);
    // Same trace as in the loop; only the start node differs.
    EXPECT_LT(CM_TraceBox({-100, 0, 0}, {100, 0, 0}, {}, {}, 0, -1).fraction, 1.0f);
}

// Loading through the file system: the cache, flushmap and the portal reset.
class CmLoadFile : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The process id keeps test runs at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("cm_load_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "maps");
        FS_AddSearchDir(dir.c_str());
        // The cvar has to exist before a test sets it or a load looks at it.
        Cvar_FindOrCreate("flushmap", "0", 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const char* name, const std::vector<uint8_t>& image) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the next load. A file of the same name is replaced.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
};

namespace {
// One wall map with two areas joined by portal 1.
TestMap TwoAreaWallMap() {
    TestMap m = OneWallMap();
    const int plane = m.AddPlane(0, 1, 0, 0);   // y = 0 splits the empty side
    // Points in front of the wall now go on to node 1, which sends y > 0 to leaf 1 in area 1 and y
    // < 0 to the new leaf 3 in area 2.
    m.nodes[0].children[0] = 1;
    m.nodes.push_back({plane, {-2, -4}});
    m.leaves.push_back({0, 0, 2, 0, 0});
    // Areas 1 and 2 own one entry each, 1 and 2. Both entries name portal 1 and point at the other
    // area, since a portal listed from one side is refused. Areas 0 and 3 have no portals.
    m.areas = {{0, 0}, {1, 1}, {1, 2}, {0, 0}};
    m.portals = {{0, 0}, {1, 2}, {1, 1}};
    return m;
}
}  // namespace

TEST_F(CmLoadFile, ServerReloadKeepsTheMapAndClosesPortals) {
    Write("maps/two.bsp", TwoAreaWallMap().Build());
    unsigned first = 0;
    CMod_LoadBrushModel("maps/two.bsp", 0, &first);
    // The second argument of the load is 0 for the server and 1 for the client. The portal is
    // opened so that the two kinds of load can be told apart: the server's closes it, the client's
    // must leave it open.
    CM_SetAreaPortalOpen(1, 1);
    ASSERT_EQ(CM_AreasLinked(1, 2), 1);

    const unsigned world = CM_WorldSerial();
    EXPECT_NE(world, 0u);

    // The client's load of the same map changes nothing.
    unsigned again = 0;
    CMod_LoadBrushModel("maps/two.bsp", 1, &again);
    EXPECT_EQ(again, first);
    EXPECT_EQ(CM_AreasLinked(1, 2), 1);
    EXPECT_EQ(CM_WorldSerial(), world);

    // A file changed on disk is not read again while flushmap is 0 ...
    TestMap changed = TwoAreaWallMap();
    // Changing the entity text gives both a new checksum and a word to search for, while the
    // geometry stays the same.
    changed.entities = "{\n\"classname\" \"worldspawn\"\n\"message\" \"new\"\n}\n";
    Write("maps/two.bsp", changed.Build());
    CMod_LoadBrushModel("maps/two.bsp", 0, &again);
    EXPECT_EQ(again, first);
    EXPECT_EQ(CM_AreasLinked(1, 2), 0) << "the server's reload closes every portal";
    EXPECT_EQ(std::string(CM_EntityText()).find("new"), std::string::npos);
    EXPECT_EQ(CM_WorldSerial(), world) << "the cached world keeps its numbers";

    // ... and is with flushmap set (server side only).
    Cvar_SetString("flushmap", "1");
    // The client must keep the world the server is running, so flushmap has no effect on its load.
    CMod_LoadBrushModel("maps/two.bsp", 1, &again);
    EXPECT_EQ(again, first);
    // Same name and same file as before; the server's load with flushmap set reads it from disk,
    // so the new text and checksum appear together.
    CMod_LoadBrushModel("maps/two.bsp", 0, &again);
    EXPECT_NE(again, first);
    EXPECT_NE(std::string(CM_EntityText()).find("new"), std::string::npos);
    EXPECT_NE(CM_WorldSerial(), world) << "a world read again is another world";
}

TEST_F(CmLoadFile, MissingAndBadFiles) {
    try {
        // A caller that does not want the checksum may pass null, also when the load fails.
        CMod_LoadBrushModel("maps/none.bsp", 0, nullptr);
        ADD_FAILURE() << "loaded";
    } catch (const ComError& e) {
        EXPECT_EQ(e.level, ERROR_ABORT_GAME);
        EXPECT_STREQ(e.what(), "Couldn't load maps/none.bsp");
    }
    TestMap m = OneWallMap();
    m.version = 37;
    Write("maps/old.bsp", m.Build());
    try {
        CMod_LoadBrushModel("maps/old.bsp", 0, nullptr);
        ADD_FAILURE() << "loaded";
    } catch (const ComError& e) {
        // The whole text is compared here, with the prefix and the map name that the table cases
        // leave out.
        EXPECT_STREQ(e.what(), "CMod_LoadBrushModel: maps/old.bsp has wrong version number (37 should be 38)");
    }
    // After a refusal the same name is read again, not taken from the cache.
    Write("maps/old.bsp", OneWallMap().Build());
    // Loaded as the client, so flushmap plays no part: the good file is read because the refused
    // map's name was not kept.
    EXPECT_NO_THROW(CMod_LoadBrushModel("maps/old.bsp", 1, nullptr));
    EXPECT_STREQ(CM_MapName(), "maps/old.bsp");
}

// The compiler's fixtures: every good map loads, and of the broken ones each
// loads or is refused as the compiler's list says.
TEST(CmLoadFixtures, GoodMapsLoad) {
    for (const char* name : {"box_room", "door_rooms", "three_rooms", "stairs", "slopes", "liquids", "materials",
                             "rotating_door", "bench2000", "broken/good"}) {
        SCOPED_TRACE(name);
        unsigned checksum = 0;
        InlineModel* world = nullptr;
        // The assertion wraps the assignment, so if the load throws the test stops before world is
        // used while still null.
        ASSERT_NO_THROW(world = LoadFixtureMap(name, &checksum));
        EXPECT_NE(checksum, 0u);
        EXPECT_GE(CM_InlineModelCount(), 1);
        EXPECT_GT(CM_ClusterCount(), 0);
        EXPECT_EQ(CM_LeafContents(0), CONTENTS_SOLID);
        EXPECT_LT(world->mins[0], world->maxs[0]);
        EXPECT_NE(std::string(CM_EntityText()).find("worldspawn"), std::string::npos);
    }
}

TEST(CmLoadFixtures, BrokenMapsAreRefused) {
    std::ifstream list(std::string(BV_FIXTURE_DIR) + "/maps/broken/kinds.txt");
    ASSERT_TRUE(list) << "the broken maps were not built";
    std::string line;
    int refused = 0;
    int loaded = 0;
    while (std::getline(list, line)) {
        // kind, outcome (error, loads, or safe: either), part of the message or "-", description
        std::vector<std::string> fields;
        // Splits the line at tabs and keeps empty fields: "a", two tabs and "b" give "a", "" and
        // "b". The last field is whatever follows the final tab, and a line without tabs is a
        // single field.
        for (size_t start = 0;;) {
            const size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        ASSERT_GE(fields.size(), 3u) << line;
        const std::string& kind = fields[0];
        // "safe" sets neither flag, so such a map may load or be refused, but a refusal is still
        // checked in full.
        const bool must_load = fields[1] == "loads";
        const bool must_fail = fields[1] == "error";
        // "-" or a missing column leaves the message empty. An empty string is found in any text,
        // so the search below then passes.
        const std::string message = fields.size() >= 4 && fields[2] != "-" ? fields[2] : "";
        SCOPED_TRACE(line);
        // Start from a loaded map so a refusal must also forget it.
        LoadFixtureMap("box_room");
        try {
            LoadFixtureMap("broken/" + kind);
            EXPECT_FALSE(must_fail) << "loaded";
            // Whatever loaded answers queries without faults.
            CM_TraceBox({0, 0, 64}, {300, 40, 10}, {-16, -16, -24}, {16, 16, 32}, 0, -1);
            CM_ClusterVisibleSet(CM_LeafCluster(CM_LeafAtPoint({-128, 0, 24})));
            // The highest cluster number the map allows; one more would be refused.
            CM_ClusterHearableSet(CM_ClusterCount() - 1);
            loaded++;
        } catch (const ComError& e) {
            EXPECT_FALSE(must_load) << e.what();
            EXPECT_EQ(e.level, ERROR_ABORT_GAME) << e.what();
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            EXPECT_STREQ(CM_MapName(), "");
            // The point is tested from node 0 after the refusal: with no map left it reads as
            // empty, not as solid.
            EXPECT_EQ(CM_ContentsAtPoint({0, 0, 64}, 0), 0);
            refused++;
        }
    }
    // Guards against a list that is empty or cut short, with which the loop would check little or
    // nothing and still pass.
    EXPECT_GT(refused, 50);
    EXPECT_GT(loaded, 0);
}
