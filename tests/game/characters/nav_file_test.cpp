// The route-node file: its layout, the folders it lives in, old versions,
// hostile files, and saving when the folder cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "nav_test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Missing folders are made first, and an existing file is replaced.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Copying bytes avoids an unaligned write, since a record can have an odd length (69 bytes in a
// file of two nodes). The type given for T decides how many bytes change. The vector is not grown,
// so the field must already lie inside it.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Where node i's record starts in a version 4 file of n nodes.
size_t Record(int i, int n) {
    // A route code takes half a byte, so n nodes need n / 2 bytes per record, rounded up. With
    // three nodes a record is 68 + 2 = 70 bytes, and the records start at 6, 76 and 146.
    return NAV_FILE_HEADER + static_cast<size_t>(i) * (NAV_FILE_RECORD + static_cast<size_t>(n + 1) / 2);
}

// The tests here work on the set in two ways: through Image, which encodes to memory, and through
// files under the fixture's folder, which the save and load calls find by map name.
class NavFileTest : public NavTest {
protected:
    // Three nodes in a row, each seeing its neighbours; 0 reaches 2 through 1.
    void ThreeInARow() {
        SpawnWorld();
        NavNode* a = RawNode({0, 0, 24});
        NavNode* b = RawNode({100, 0, 24}, NAV_NODE_DUCKING);
        NavNode* c = RawNode({200, 0, 24});
        See(a, b);
        See(b, c);
        // The first node gets values other than the defaults in many fields, so a field lost or
        // shifted in the file shows up after loading. The pairing is one way: node 2 does not
        // point back.
        a->paired = 2;
        a->water = 1;
        a->yaw = -90;
        a->territory = 3;
        a->time = 12.5f;
        a->velocity = {1, 2, 3};
        NAV_RebuildRoutes(Set());
        // The routes between the two ends are written by hand after the rebuild, so they are known
        // exactly: through node 1, 100 + 100 = 200 long.
        a->routes[2] = {1, 200};
        c->routes[0] = {1, 200};
    }

    // The bytes are the same layout as a saved file, which lets tests change single fields before
    // writing or decoding them.
    std::vector<uint8_t> Image() {
        std::vector<uint8_t> bytes;
        NAV_EncodeNodes(Set(), bytes);
        return bytes;
    }

    fs::path MainFile(const char* map = "testmap") const { return NavFile("main", map); }
};

TEST_F(NavFileTest, SavedFilesHoldAHeaderAndARecordPerNode) {
    struct Case {
        int nodes;
        size_t bytes;
    };
    Fake_SetCvar("nav_debug", "1");
    Fake_SetCvar("developer", "1");
    // The sizes follow from 6 + n * (68 + n / 2 rounded up): one node gives 6 + 69 = 75, three
    // give 6 + 3 * 70 = 216 and four give 6 + 4 * 70 = 286.
    for (const Case& c : {Case{0, 6}, Case{1, 75}, Case{3, 216}, Case{4, 286}}) {
        // The file of the pass before is removed, so the size checked below can come from this
        // save alone.
        fs::remove(MainFile());
        SpawnWorld();
        for (int i = 0; i < c.nodes; ++i) {
            RawNode({static_cast<float>(i) * 1000.0f, 0, 0});
        }
        // Set by hand, so that the 0 found after saving shows that the save cleared it.
        Set()->changed = 1;
        Fake().dev_prints.clear();
        ASSERT_TRUE(NAV_SaveNodes(Set(), "testmap")) << c.nodes;
        EXPECT_EQ(fs::file_size(MainFile()), c.bytes) << c.nodes;
        EXPECT_EQ(Set()->changed, 0);
        EXPECT_TRUE(Fake().Printed("Saved nodes.\n\n"));
        EXPECT_FALSE(fs::exists(MainFile().string() + ".tmp"));
    }
}

// A route is stored as the place of its first hop in the node's visible list, plus one, with 0 for
// no route. Two goals share a byte: the even one is in the high half and the odd one in the low
// half. Four bits reach 15, which is also the length of the hub's list here.
TEST_F(NavFileTest, RouteCodesNameThePlaceInTheVisibleList) {
    SpawnWorld();
    NavNode* hub = RawNode({0, 0, 0});
    for (int i = 1; i <= 16; ++i) {
        RawNode({static_cast<float>(i) * 10.0f, 0, 0});
    }
    for (int i = 1; i <= 15; ++i) {
        // Node i lands in entry i - 1, so its code is i itself.
        hub->visible[hub->visible_count++] = static_cast<int16_t>(i);
        hub->routes[i] = {static_cast<int16_t>(i), 10};
    }
    // Node 16 is not in the list, so its code has to be that of its first hop.
    hub->routes[16] = {15, 20};   // through the 15th entry: code 15
    hub->routes[0] = {3, 5};      // a route to itself is never written
    NavNode* other = Set()->nodes[1];
    other->routes[2] = {2, 10};   // 2 is not in node 1's list: code 0
    const int n = Set()->count;
    const std::vector<uint8_t> bytes = Image();
    // The codes follow the fixed part of the record. With 17 nodes there are 9 bytes of them, and
    // the last byte holds node 16 alone.
    const uint8_t* hub_codes = bytes.data() + Record(0, n) + NAV_FILE_RECORD;
    EXPECT_EQ(hub_codes[0] >> 4, 0);      // itself
    EXPECT_EQ(hub_codes[0] & 0xf, 1);     // node 1: entry 0
    EXPECT_EQ(hub_codes[7] & 0xf, 15);    // node 15
    EXPECT_EQ(hub_codes[8] >> 4, 15);     // node 16 through node 15
    EXPECT_EQ(hub_codes[8] & 0xf, 0);     // odd count: the last low nibble is empty
    const uint8_t* other_codes = bytes.data() + Record(1, n) + NAV_FILE_RECORD;
    EXPECT_EQ(other_codes[1] >> 4, 0);
    // The route that cannot be written is reported with both node numbers, while the rest of the
    // set is still encoded.
    EXPECT_TRUE(Fake().Printed("NAV_WriteNode: unreachable path index in route (1 - 2)\n"));
}

TEST_F(NavFileTest, AFileLoadsBackToTheSameNodesAndBytes) {
    LoadCourse();
    level.time = 1.0f;
    for (const Vector3& p : {Vector3{170, -200, 24.125f}, Vector3{350, -200, 24.125f}, Vector3{440, -300, 24.125f},
                             Vector3{300, -100, 24.125f}, Vector3{200, -300, 24.125f}}) {
        ASSERT_NE(Create(p), nullptr);
    }
    // A value other than 0, so that its return from the file can be told from a default.
    Set()->nodes[1]->territory = 4;
    const std::vector<uint8_t> saved = Image();
    ASSERT_TRUE(NAV_SaveNodes(Set(), "nav_course"));
    // The nodes are copied by value, because loading the level again replaces the set that the
    // pointers lead to.
    std::vector<NavNode> before;
    for (int i = 0; i < Set()->count; ++i) before.push_back(*Set()->nodes[i]);

    Fake_SetCvar("nav_debug", "1");
    LoadCourse();   // the level again: the file is read at its start
    ASSERT_EQ(Set()->count, 5);
    EXPECT_TRUE(Fake().Printed("5 nodes loaded, 14k used\n"));
    // Nodes read from the file do not count as a change, so they give no reason to save again.
    EXPECT_EQ(Set()->changed, 0);
    for (int i = 0; i < 5; ++i) {
        const NavNode& a = before[static_cast<size_t>(i)];
        const NavNode& b = *Set()->nodes[i];
        EXPECT_EQ(b.index, i);
        EXPECT_EQ(b.origin, a.origin);
        EXPECT_EQ(b.territory, a.territory);
        EXPECT_EQ(b.visible_count, a.visible_count);
        for (int d = 0; d < 5; ++d) {
            EXPECT_EQ(b.routes[d].next, a.routes[d].next) << i << " -> " << d;
            // Lengths are worked out again along the first hops.
            if (b.routes[d].next >= 0) {
                // The file holds no lengths. A route can bend but never be shorter than the
                // straight line between its ends, so that line, cut to a whole number, is the
                // lower limit.
                EXPECT_GE(b.routes[d].distance, static_cast<int>(Vec_Distance(a.origin, Set()->nodes[d]->origin)));
            }
        }
    }
    // Encoding the loaded set must give the same bytes, which also covers the fields not compared
    // one by one above.
    EXPECT_EQ(Image(), saved);
}

TEST_F(NavFileTest, OldVersionsLoad) {
    ThreeInARow();
    const std::vector<uint8_t> v4 = Image();
    // Version 3: the same records without the territory byte.
    std::vector<uint8_t> v3(v4.begin(), v4.begin() + NAV_FILE_HEADER);
    // The version is the first four bytes; the node count in the next two stays as it is.
    Put<int32_t>(v3, 0, 3);
    for (int i = 0; i < 3; ++i) {
        const auto r = v4.begin() + static_cast<long>(Record(i, 3));
        // The territory byte is at offset 35, so the record is copied in two parts around it. The
        // + 2 takes in the code bytes of three nodes, which leaves 69 bytes per record instead of
        // 70.
        v3.insert(v3.end(), r, r + 35);
        v3.insert(v3.end(), r + 36, r + NAV_FILE_RECORD + 2);
    }
    const char* error = nullptr;
    ASSERT_TRUE(NAV_DecodeNodes(Set(), v3.data(), v3.size(), &error)) << error;
    ASSERT_EQ(Set()->count, 3);
    const NavNode* a = Set()->nodes[0];
    // The nodes were built with territory 3, so 0 shows that the old file gave no value and that
    // nothing was left over from the earlier set.
    EXPECT_EQ(a->territory, 0);
    EXPECT_EQ(a->paired, 2);
    EXPECT_EQ(a->yaw, -90);
    EXPECT_EQ(a->water, 1);
    EXPECT_EQ(a->velocity, (Vector3{1, 2, 3}));
    EXPECT_EQ(Set()->nodes[1]->flags, NAV_NODE_DUCKING);
    EXPECT_EQ(a->routes[2].next, 1);
    // Worked out from the first hops while decoding: 100 to node 1 and 100 more to node 2.
    EXPECT_EQ(a->routes[2].distance, 200);

    // Versions 1 and 2 load as an empty set, without complaint.
    for (int32_t version : {1, 2}) {
        // Everything but the version number is still a good version 4 image, so the version alone
        // decides. The set held three nodes before, so a count of 0 also shows that it was
        // emptied.
        std::vector<uint8_t> old = v4;
        Put<int32_t>(old, 0, version);
        EXPECT_TRUE(NAV_DecodeNodes(Set(), old.data(), old.size(), &error));
        EXPECT_EQ(Set()->count, 0);
    }
}

// `change` gets a correct image of three nodes and spoils one thing in it.
struct HostileCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
};

class NavHostileFileTest : public NavFileTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(NavHostileFileTest, IsRefusedWholeWithOneLine) {
    ThreeInARow();
    std::vector<uint8_t> bytes = Image();
    GetParam().change(bytes);
    WriteBytes(MainFile(), bytes);
    const int blocks = Fake_BlocksWithTag(ZONE_TAG_GAME);
    // Earlier messages are dropped here, since exactly one line is expected from the load.
    Fake().dev_prints.clear();
    NAV_LoadNodes(Set(), "testmap");
    EXPECT_EQ(Set()->count, 0);
    // The set held three nodes when the load began. A refused file must leave it empty, neither
    // with the old nodes nor with the records read before the bad one.
    EXPECT_EQ(Set()->nodes[0], nullptr);
    EXPECT_EQ(Fake_BlocksWithTag(ZONE_TAG_GAME), blocks);   // nothing kept of it
    ASSERT_EQ(Fake().dev_prints.size(), 1u);
    EXPECT_NE(Fake().dev_prints[0].find("no route nodes loaded"), std::string::npos) << Fake().dev_prints[0];
    // The grid lists are a second way to reach nodes, so a head left behind would lead to a node
    // no longer in the set.
    for (NavGridLink* head : Set()->grid) {
        EXPECT_EQ(head, nullptr);
    }
}

// Any ordered comparison with NaN is false, so a check that merely looks for values outside a
// range lets it through. That is why it has cases of its own.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();
// Offsets inside a node record.
constexpr size_t TIME = 0, ORIGIN = 4, VELOCITY = 16, FLAGS = 28, PAIRED = 30, WATER = 32, VISIBLE = 36,
                 VISIBLE_COUNT = 66, CODES = 68;

// Entries and codes are checked against the visible count. Node 0 sees one node, so code 2,
// written as 0x20 in the byte shared by nodes 2 and 3, names an entry it does not have. Filling
// its third entry is refused too, though the count never reaches it. A count of 4 asks for 286
// bytes where the file has 216.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavHostileFileTest,
    ::testing::Values(
        HostileCase{"count_above_700", [](auto& b) { Put<int16_t>(b, 4, 701); }},
        HostileCase{"negative_count", [](auto& b) { Put<int16_t>(b, 4, -1); }},
        HostileCase{"count_above_records", [](auto& b) { Put<int16_t>(b, 4, 4); }},
        HostileCase{"short_read", [](auto& b) { b.pop_back(); }},
        HostileCase{"short_header", [](auto& b) { b.resize(5); }},
        HostileCase{"trailing_bytes", [](auto& b) { b.push_back(0); }},
        HostileCase{"unknown_version", [](auto& b) { Put<int32_t>(b, 0, 5); }},
        HostileCase{"paired_past_the_count", [](auto& b) { Put<int16_t>(b, Record(0, 3) + PAIRED, 3); }},
        HostileCase{"paired_below_none", [](auto& b) { Put<int16_t>(b, Record(0, 3) + PAIRED, -2); }},
        HostileCase{"paired_to_itself", [](auto& b) { Put<int16_t>(b, Record(1, 3) + PAIRED, 1); }},
        HostileCase{"sees_itself", [](auto& b) { Put<int16_t>(b, Record(0, 3) + VISIBLE, 0); }},
        HostileCase{"sees_past_the_count", [](auto& b) { Put<int16_t>(b, Record(0, 3) + VISIBLE, 9); }},
        HostileCase{"sees_a_node_twice",
                    [](auto& b) {
                        Put<int16_t>(b, Record(1, 3) + VISIBLE + 2, 0);   // node 1 sees 0 and 2: now 0 and 0
                    }},
        HostileCase{"visible_count_16", [](auto& b) { Put<int16_t>(b, Record(0, 3) + VISIBLE_COUNT, 16); }},
        HostileCase{"visible_count_negative", [](auto& b) { Put<int16_t>(b, Record(0, 3) + VISIBLE_COUNT, -1); }},
        HostileCase{"entry_past_the_visible_count", [](auto& b) { Put<int16_t>(b, Record(0, 3) + VISIBLE + 4, 2); }},
        HostileCase{"code_names_an_empty_entry",
                    [](auto& b) { b[Record(0, 3) + CODES + 1] = 0x20; }},   // node 2 via entry 2 of 1
        HostileCase{"code_for_itself", [](auto& b) { b[Record(2, 3) + CODES + 1] = 0x10; }},
        HostileCase{"nan_origin", [](auto& b) { Put<float>(b, Record(1, 3) + ORIGIN, NaN); }},
        HostileCase{"origin_out_of_the_world", [](auto& b) { Put<float>(b, Record(1, 3) + ORIGIN + 8, 1e9f); }},
        HostileCase{"infinite_velocity", [](auto& b) { Put<float>(b, Record(2, 3) + VELOCITY, Inf); }},
        HostileCase{"nan_time", [](auto& b) { Put<float>(b, Record(2, 3) + TIME, NaN); }},
        HostileCase{"water_level_4", [](auto& b) { b[Record(0, 3) + WATER] = 4; }},
        HostileCase{"unknown_flag", [](auto& b) { Put<int16_t>(b, Record(0, 3) + FLAGS, 0x40); }}),
    [](const auto& row) { return std::string(row.param.name); });

// For `cddir`, null leaves the variable alone, an empty text sets it empty, and any other text
// sets it to the fixture's cd folder; the text itself is not used as a path.
struct FolderCase {
    const char* name;
    const char* game;
    const char* cddir;
    bool base_root;         // the file is under basedir (else under cddir)
    const char* folder;     // where it lies
    bool loads;
};

class NavFolderTest : public NavFileTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(NavFolderTest, TheLoaderLooksInTheGameFolderThenMain) {
    const FolderCase& c = GetParam();
    ThreeInARow();
    const std::vector<uint8_t> bytes = Image();
    const fs::path cd = base / "cd";
    Fake_SetCvar("game", c.game);
    if (c.cddir) {
        Fake_SetCvar("cddir", c.cddir[0] ? cd.c_str() : "");
    }
    // One file is written, in one place, so whether it loads tells whether the loader looked
    // there.
    WriteBytes((c.base_root ? base : cd) / c.folder / "navdata" / "testmap.nav", bytes);
    NAV_LoadNodes(Set(), "testmap");
    // When nothing is found the count is 0, not 3: the nodes already in the set are dropped even
    // without a file to replace them.
    EXPECT_EQ(Set()->count, c.loads ? 3 : 0) << c.name;
}

// The game folder is tried before main, and main still serves when the game folder has no file or
// its name is not a plain folder name. Another game's folder is not searched.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavFolderTest,
    ::testing::Values(FolderCase{"main_when_no_game", "", nullptr, true, "main", true},
                      FolderCase{"the_game_folder", "mymod", nullptr, true, "mymod", true},
                      FolderCase{"main_after_the_game_folder", "mymod", nullptr, true, "main", true},
                      FolderCase{"cddir_after_basedir", "", "cd", false, "main", true},
                      FolderCase{"empty_cddir_skipped", "", "", false, "main", false},
                      FolderCase{"a_game_name_leaving_the_folder", "../main", nullptr, true, "main", true},
                      FolderCase{"not_another_game_folder", "mymod", nullptr, true, "other", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NavFileTest, MapNamesLeavingTheFolderAreRefused) {
    ThreeInARow();
    Set()->changed = 1;
    // The names cover a step upwards, an absolute path, a subfolder, a drive letter and an empty
    // name. Saving must fail, and loading must leave an empty set.
    for (const char* map : {"../escape", "/etc/x", "a/b", "c:x", ""}) {
        EXPECT_FALSE(NAV_SaveNodes(Set(), map)) << map;
        NAV_LoadNodes(Set(), map);
        EXPECT_EQ(Set()->count, 0) << map;
    }
    EXPECT_FALSE(fs::exists(base / "escape.nav"));
    // This is where "../escape" would end up if it were simply joined to main/navdata.
    EXPECT_FALSE(fs::exists(base / "main" / "escape.nav"));
}

// A navdata folder the game cannot write into (read-only; for a user who
// may write anyway, the temporary file's name is taken by a folder).
void Unwritable(const fs::path& navdata, const char* map) {
    // The folder in the way has to be made first, since nothing can be added once the mode is
    // read-only. Callers set the mode back to 0755 afterwards, or the contents could not be
    // deleted by an ordinary user.
    fs::create_directories(navdata / (std::string(map) + ".nav.tmp"));
    chmod(navdata.c_str(), 0555);
}

TEST_F(NavFileTest, AFailedSaveKeepsTheOldFileAndTheChangedSet) {
    ThreeInARow();
    // A complete version 4 file with no nodes: four bytes of version, low byte first, and two of
    // count.
    const std::vector<uint8_t> old = {4, 0, 0, 0, 0, 0};
    WriteBytes(MainFile(), old);
    Unwritable(MainFile().parent_path(), "testmap");
    Set()->changed = 1;
    Fake_SetCvar("nav_debug", "1");
    EXPECT_FALSE(NAV_SaveNodes(Set(), "testmap"));
    EXPECT_EQ(ReadBytes(MainFile()), old);
    // The set stays marked as changed, so a later save still has a reason to write it.
    EXPECT_EQ(Set()->changed, 1);
    EXPECT_FALSE(Fake().Printed("Saved nodes.\n\n"));
    // The message names the final file, not the temporary one that could not be opened.
    EXPECT_TRUE(Fake().Printed("Couldn't open " + MainFile().string() + " for writing.\n"));
    chmod(MainFile().parent_path().c_str(), 0755);
}

// `dynamic` is the value given to nav_dynamic, and `saved` tells whether the old level's file must
// exist after the change.
struct LevelChangeCase {
    const char* name;
    const char* dynamic;
    bool writable;
    bool saved;
};

class NavLevelChangeTest : public NavFileTest, public ::testing::WithParamInterface<LevelChangeCase> {};

TEST_P(NavLevelChangeTest, ALevelChangeSavesAChangedSetWhileDropping) {
    const LevelChangeCase& c = GetParam();
    LoadCourse();
    const fs::path navdata = NavFile("main", "nav_course").parent_path();
    fs::create_directories(navdata);
    if (!c.writable) {
        Unwritable(navdata, "nav_course");
    }
    // The changed mark is not set by hand here: creating the nodes must be enough for the level
    // change to save them.
    ASSERT_NE(Create({170, -200, 24.125f}), nullptr);
    ASSERT_NE(Create({350, -200, 24.125f}), nullptr);
    Fake_SetCvar("nav_dynamic", c.dynamic);
    // The save happens inside this call, under the name of the level being left. A folder that
    // cannot be written must cost the file but not stop the next level.
    EXPECT_NO_THROW(SpawnWorld());   // the next level
    EXPECT_EQ(fs::exists(navdata / "nav_course.nav"), c.saved) << c.name;
    if (c.saved) {
        // Two nodes need one code byte each, so the file is 6 + 2 * 69 = 144 bytes.
        EXPECT_EQ(fs::file_size(navdata / "nav_course.nav"), 6u + 2u * (68u + 1u));
    }
    if (!c.writable) {
        EXPECT_TRUE(Fake().Printed("Couldn't open " + (navdata / "nav_course.nav").string() + " for writing.\n"));
        chmod(navdata.c_str(), 0755);
    }
    EXPECT_EQ(Set()->count, 0);   // the new level's set
}

// Saving needs both nav_dynamic on and a folder that can be written; the other two cases take away
// one of these each.
INSTANTIATE_TEST_SUITE_P(Cases, NavLevelChangeTest,
                         ::testing::Values(LevelChangeCase{"dropping", "1", true, true},
                                           LevelChangeCase{"not_dropping", "0", true, false},
                                           LevelChangeCase{"read_only_folder", "1", false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(NavFileTest, ClearingResetsEverythingThatPointedIntoTheOldSet) {
    LoadCourse();
    for (const Vector3& p : {Vector3{170, -200, 24.125f}, Vector3{350, -200, 24.125f}, Vector3{440, -300, 24.125f}}) {
        ASSERT_NE(Create(p), nullptr);
    }
    NavNodeSet* old = Set();
    Edict* walker = SpawnCharacter({200, -200, 24.125f});
    ASSERT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 1, 0), 0);
    // Values left behind on purpose, so that the zeros after clearing show a reset.
    walker->nav_goal_node = 3;
    walker->nav_jump_node = 2;
    // The button has to stand in the world before the node is made, because creating a button node
    // looks for the button and ties the two together.
    Edict* button = SpawnBox({400, -300, 40}, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_PUSH, SOLID_NOT);
    button->classname = "func_button";
    NavNode* at_button = Create({420, -250, 24.125f}, NAV_NODE_BUTTON);
    ASSERT_EQ(at_button->linked, button);
    EXPECT_EQ(button->dead_state, 1);
    // The node tied to it is the fourth one created, which has index 3.
    EXPECT_EQ(button->nav_node, 3);
    EXPECT_TRUE(button->nav_flags & NAV_FLAG_TIED_BUTTON);
    Edict* player = SpawnBox({170, -200, 24.125f}, {-16, -16, -24}, {16, 16, 48}, MOVETYPE_WALK);
    player->nav_route = NAV_StartPlayerTrack(player);
    player->nav_route->current = 1;
    player->nav_route->jump.valid = 1;
    player->nav_route->flags = NAV_TRACK_JUMPING;

    EXPECT_TRUE(NAV_ClearLevelNodes());
    EXPECT_NE(Set(), nullptr);
    EXPECT_EQ(Set()->count, 0);
    // Clearing also writes the file: 6 bytes are a header with no nodes, so the old nodes do not
    // come back when the level is loaded again.
    EXPECT_EQ(fs::file_size(NavFile("main", "nav_course")), 6u);
    // The world entity is included, so the reset is not limited to characters and players. Note
    // the two kinds of empty value: -1 for the current node, but 0 for the goal and jump nodes.
    for (Edict* e : {walker, button, player, Ent(0)}) {
        EXPECT_EQ(e->nav_node_set, Set());
        EXPECT_EQ(e->nav_node, -1);
        EXPECT_EQ(e->nav_goal_node, 0);
        EXPECT_EQ(e->nav_jump_node, 0);
    }
    EXPECT_EQ(button->dead_state, 0);
    EXPECT_FALSE(button->nav_flags & NAV_FLAG_TIED_BUTTON);
    // The player keeps his track, but its current node and the jump in progress are reset, as both
    // referred to the old set.
    EXPECT_EQ(player->nav_route->current, -1);
    EXPECT_EQ(player->nav_route->jump.valid, 0);
    EXPECT_EQ(player->nav_route->flags, 0u);
    (void)old;
    // The walker asks again and finds nothing, without touching the old set.
    EXPECT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 0, 0), -1);
}

}  // namespace
