// The sample game's built content as a player meets it: the files the build
// staged into the pack are read back and checked against what the game
// needs of them. A fault names each file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bsp_read.h"
#include "tests/support/console_font.h"
#include "tests/support/pack_names.h"

namespace {

namespace fs = std::filesystem;

const fs::path kStage = fs::path(BV_BINARY_DIR) / "content" / "pak0";

// The whole file in one read (empty when it cannot be read).
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
    return bytes;
}

uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The peak of a PCM WAV file as a fraction of full scale, or -1 when the
// file is not one.
double WavPeak(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return -1;
    int bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const size_t size = Le32(b, at + 4);
        const size_t body = at + 8;
        if (body + size > b.size()) return -1;
        if (id == "fmt " && size >= 16) bits = uint8_t(b[body + 14]) | uint8_t(b[body + 15]) << 8;
        if (id == "data") {
            double peak = 0;
            if (bits == 16) {
                for (size_t i = body; i + 1 < body + size; i += 2) {
                    const int16_t v = int16_t(uint16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8));
                    peak = std::max(peak, std::abs(double(v)) / 32768.0);
                }
            } else if (bits == 8) {
                for (size_t i = body; i < body + size; ++i)
                    peak = std::max(peak, std::abs(int(uint8_t(b[i])) - 128) / 128.0);
            } else {
                return -1;
            }
            return peak;
        }
        at = body + size + (size & 1);
    }
    return -1;
}

// The key/value pairs of each entity of an entity text.
std::vector<std::vector<std::pair<std::string, std::string>>> Entities(const std::string& text) {
    std::vector<std::vector<std::pair<std::string, std::string>>> out;
    std::vector<std::string> quoted;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '{') {
            out.emplace_back();
            quoted.clear();
        } else if (text[at] == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos) break;
            quoted.push_back(text.substr(at + 1, end - at - 1));
            at = end;
            if (quoted.size() == 2 && !out.empty()) {
                out.back().emplace_back(quoted[0], quoted[1]);
                quoted.clear();
            }
        }
    }
    return out;
}

struct MapNames {
    std::vector<std::string> files;   // pack paths the map needs
    bool readable = false;
};

// The files a compiled map names: its wall textures, its sky, and the
// models and sounds its entities name.
MapNames NamesOfMap(const std::string& b) {
    MapNames m;
    if (b.size() < 8 + 19 * 8 || b.compare(0, 4, "BVMP") != 0 || Le32(b, 4) != 38) return m;
    auto lump = [&](int i) {
        const size_t offset = Le32(b, 8 + size_t(i) * 8), length = Le32(b, 12 + size_t(i) * 8);
        return offset + length <= b.size() ? b.substr(offset, length) : std::string();
    };
    const std::string texinfo = lump(5);
    for (size_t at = 0; at + 76 <= texinfo.size(); at += 76) {
        const std::string name(texinfo.c_str() + at + 40, strnlen(texinfo.c_str() + at + 40, 32));
        m.files.push_back("textures/" + name + ".tga");
    }
    // A level without a sky key gets the game's default sky, "sr".
    bool sky = false;
    for (const auto& entity : Entities(lump(0))) {
        for (const auto& [key, value] : entity) {
            if (value.empty()) continue;
            if (key == "sky") {
                m.files.push_back("env/" + value + ".tga");
                // A client checks for the sky's six faces before it enters.
                for (const char* side : {"rt", "bk", "lf", "ft", "up", "dn"})
                    m.files.push_back("env/" + value + side + ".tga");
                sky = true;
            }
            if (key == "model" && value[0] != '*') m.files.push_back(value);
            // A speaker's sound without an extension is played as a .wav.
            if (key == "noise" && value[0] != '*')
                m.files.push_back("sound/" + value + (value.find(".wav") == std::string::npos ? ".wav" : ""));
        }
    }
    if (!sky) m.files.push_back("env/sr.tga");
    m.readable = true;
    return m;
}

// Every file a map of the pack, or a player model folder, names is in the
// pack. A player model folder whole (head, body and legs) also holds the
// weapon model of each weapon, which a client fetches for every player it
// sees.
TEST(SampleContent, ThePackHoldsEveryFileItsMapsAndPlayerFoldersName) {
    const std::set<std::string> pack = PackNames(BV_OUT_DIR "/main/pak0.pak");
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    std::set<std::string> checked;
    int maps = 0;
    for (const std::string& entry : pack) {
        if (entry.compare(0, 5, "maps/") != 0 || entry.size() < 4 || entry.compare(entry.size() - 4, 4, ".bsp") != 0)
            continue;
        ++maps;
        const MapNames names = NamesOfMap(ReadBytes(kStage / entry));
        EXPECT_TRUE(names.readable) << entry;
        for (const std::string& file : names.files) {
            checked.insert(file);
            EXPECT_TRUE(pack.count(file)) << entry << " names " << file << ", which the pack lacks";
        }
    }
    EXPECT_GE(maps, 3);
    static const char* const kWeapons[] = {"w_pipe.mdx",     "w_pistol.mdx",           "w_shotgun.mdx",
                                           "w_tommygun.mdx", "w_heavy machinegun.mdx", "w_grenade launcher.mdx",
                                           "w_bazooka.mdx",  "w_flamethrower.mdx"};
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(kStage / "players")) {
        const std::string folder = "players/" + entry.path().filename().string() + "/";
        if (!pack.count(folder + "head.mdx") || !pack.count(folder + "body.mdx") || !pack.count(folder + "legs.mdx"))
            continue;
        ++folders;
        for (const char* weapon : kWeapons) {
            checked.insert(folder + weapon);
            EXPECT_TRUE(pack.count(folder + weapon)) << "the pack lacks " << folder << weapon;
        }
        // The first skin of each part, in the folder that skinfolder.txt
        // names (the model's own without one).
        std::string skins = folder;
        if (pack.count(folder + "skinfolder.txt")) {
            const std::string named = ReadBytes(kStage / (folder + "skinfolder.txt"));
            skins = named.substr(0, named.find_first_of("\r\n"));
        }
        for (const char* part : {"head", "body", "legs"}) {
            const std::string skin = skins + part + "_001.tga";
            checked.insert(skin);
            EXPECT_TRUE(pack.count(skin)) << folder << " needs " << skin << ", which the pack lacks";
        }
    }
    EXPECT_GE(folders, 2);
    RecordProperty("files_checked", int(checked.size()));
}

// The pack paths a built program or library names in its own text: every
// run of printable characters that ends in a file extension of the pack and
// starts in one of its folders (a sound named without its folder is under
// "sound/"; a run of such names split by blanks is a list). Names made at
// run time from a pattern ('%', '*', '<') are left out.
std::set<std::string> NamesInBinary(const std::string& bytes) {
    static const char* const kExtensions[] = {".wav", ".tga", ".pcx", ".md2", ".mdx", ".sp2", ".bsp", ".cin"};
    static const char* const kFolders[] = {"models/", "pics/", "sound/", "env/", "players/", "textures/",
                                           "sprites/", "maps/", "video/"};
    auto is_file = [](const std::string& s) {
        for (const char* e : kExtensions)
            if (s.size() > strlen(e) && s.compare(s.size() - strlen(e), strlen(e), e) == 0) return true;
        return false;
    };
    auto starts = [](const std::string& s, const char* head) { return s.compare(0, strlen(head), head) == 0; };
    std::set<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = at;
        while (end < bytes.size() && uint8_t(bytes[end]) >= 0x20 && uint8_t(bytes[end]) < 0x7f) ++end;
        const std::string run = bytes.substr(at, end - at);
        at = end + 1;
        if (run.size() < 5 || !is_file(run) || run.find_first_of("%*<") != std::string::npos) continue;
        std::vector<std::string> names;
        size_t from = 0;
        for (size_t blank = run.find(' '); blank != std::string::npos; blank = run.find(' ', from)) {
            names.push_back(run.substr(from, blank - from));
            from = blank + 1;
        }
        names.push_back(run.substr(from));
        const bool list = names.size() > 1 && std::all_of(names.begin(), names.end(), is_file);
        if (!list) names = {run};
        for (std::string name : names) {
            if (name[0] == '/') name.erase(0, 1);
            bool placed = false;
            for (const char* folder : kFolders) placed = placed || starts(name, folder);
            if (!placed && name.find('/') != std::string::npos && is_file(name) &&
                name.compare(name.size() - 4, 4, ".wav") == 0)
                name = "sound/" + name, placed = true;
            if (placed) out.insert(name);
        }
    }
    return out;
}

// Every file the program, the game library and the patch library name in
// their own text is in the pack: the pictures the screen draws, the models
// and sounds the game precaches, the shared content a joining client
// checks for. And the team match's skins, which the game library names by
// code: each player model the pack holds has the body and legs of both
// teams' pairs.
TEST(SampleContent, ThePackHoldsEveryFileTheProgramAndItsLibrariesName) {
    const std::set<std::string> pack = PackNames(BV_OUT_DIR "/main/pak0.pak");
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    std::set<std::string> lower;
    for (const std::string& name : pack) {
        std::string l = name;
        for (char& c : l) c = char(std::tolower(uint8_t(c)));
        lower.insert(l);
    }
    for (const char* binary : {"bramvel", "playrules.so", "libwsock32.so"}) {
        const std::string bytes = ReadBytes(fs::path(BV_OUT_DIR) / binary);
        ASSERT_FALSE(bytes.empty()) << binary << " is not built";
        const std::set<std::string> names = NamesInBinary(bytes);
        EXPECT_GE(names.size(), 10u) << binary;
        for (std::string name : names) {
            for (char& c : name) c = char(std::tolower(uint8_t(c)));
            EXPECT_TRUE(lower.count(name)) << binary << " names " << name << ", which the pack lacks";
        }
    }
    // (model, body, legs) of the team pairs, team 1 then team 2.
    struct TeamSkin {
        const char* model;
        const char* body;
        const char* legs;
    };
    static const TeamSkin kTeamSkins[] = {
        {"male_thug", "056", "057"},    {"male_thug", "091", "058"},    {"male_thug", "031", "031"},
        {"male_thug", "035", "032"},    {"female_chick", "057", "056"}, {"female_chick", "058", "056"},
        {"female_chick", "032", "033"}, {"female_chick", "031", "031"},
    };
    for (const TeamSkin& t : kTeamSkins) {
        const std::string folder = std::string("players/") + t.model + "/";
        ASSERT_TRUE(pack.count(folder + "body.mdx")) << folder;
        for (const std::string& part : {std::string("body_") + t.body, std::string("legs_") + t.legs})
            EXPECT_TRUE(pack.count(folder + part + ".tga")) << "the pack lacks " << folder << part << ".tga";
    }
}

// The entity text of a compiled map of the pack (empty when unreadable).
std::vector<std::vector<std::pair<std::string, std::string>>> MapEntities(const std::string& map) {
    const std::string b = ReadBytes(kStage / "maps" / (map + ".bsp"));
    if (b.size() < 16 || b.compare(0, 4, "BVMP") != 0) return {};
    const size_t offset = Le32(b, 8), length = Le32(b, 12);
    return offset + length <= b.size() ? Entities(b.substr(offset, length)) : decltype(Entities("")){};
}

std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& entity, const std::string& key) {
    for (const auto& [k, v] : entity)
        if (k == key) return v;
    return {};
}

// What the episodes' scripts hand out is used on the level: each key a
// character gives opens a door of that key there (key numbers of the game's
// key items: 3 Chem_Plant_Key, 5 Shipyard_Key, 6 Warehouse_Key, 8 Ticket,
// 9 Office_Key; 1 StoreRoomKey), the trainyard has the ladder the valve and fuse triggers
// stand by, and Skidrow's street leads into a pawn shop of its own episode.
TEST(SampleContent, TheEpisodeLevelsHoldWhatTheirScriptsHandOut) {
    struct Door {
        const char* map;
        const char* key;
    };
    static const Door kDoors[] = {{"sr1", "1"},   {"pv_h", "3"},   {"sy_h", "5"},
                                  {"sy_h", "6"},  {"steel3", "9"}, {"rc1", "8"}};
    for (const Door& d : kDoors) {
        const auto entities = MapEntities(d.map);
        ASSERT_FALSE(entities.empty()) << d.map << " is not built";
        bool found = false;
        for (const auto& e : entities)
            found = found || (ValueOf(e, "classname") == "func_door" && ValueOf(e, "key") == d.key &&
                              ValueOf(e, "activate_flags") == "1");
        EXPECT_TRUE(found) << d.map << " has no door for key " << d.key;
    }
    // The trainyard's ladder: ladder contents in its compiled brushes.
    const std::string ty1 = ReadBytes(kStage / "maps" / "ty1.bsp");
    ASSERT_GT(ty1.size(), 8u + 19 * 8) << "ty1 is not built";
    bool ladder = false;
    const size_t brushes_at = Le32(ty1, 8 + 14 * 8), brushes_size = Le32(ty1, 12 + 14 * 8);
    for (size_t at = brushes_at; at + 12 <= brushes_at + brushes_size && at + 12 <= ty1.size(); at += 12)
        ladder = ladder || (Le32(ty1, at + 8) & 0x20000000u) != 0;
    EXPECT_TRUE(ladder) << "ty1 has no ladder";
    // Skidrow's street leads to a level whose shop sells for episode 1.
    std::string shop_map;
    for (const auto& e : MapEntities("sr1"))
        if (ValueOf(e, "classname") == "target_changelevel" && ValueOf(e, "map").rfind("pawn", 0) == 0)
            shop_map = ValueOf(e, "map");
    ASSERT_FALSE(shop_map.empty()) << "sr1 leads to no pawn shop";
    const auto shop = MapEntities(shop_map);
    ASSERT_FALSE(shop.empty()) << shop_map << " is not built";
    EXPECT_EQ(ValueOf(shop[0], "episode"), "1") << shop_map;
    bool machine = false, vendor = false;
    for (const auto& e : shop) {
        machine = machine || ValueOf(e, "classname") == "pawn_o_matic";
        vendor = vendor || ValueOf(e, "classname") == "cast_runt";
    }
    EXPECT_TRUE(machine && vendor) << shop_map << " lacks the shop machine or its vendor";
    // The paid bar door leads into the bar, and the bar back to a named
    // start before that door.
    struct Bar {
        const char* street;
        const char* bar;
    };
    static const Bar kBars[] = {{"sr1", "bar_sr"}, {"pv_h", "bar_pv"}};
    for (const Bar& b : kBars) {
        bool inward = false;
        for (const auto& e : MapEntities(b.street))
            inward = inward || (ValueOf(e, "classname") == "target_changelevel" && ValueOf(e, "map") == b.bar);
        EXPECT_TRUE(inward) << b.street << " leads to no " << b.bar;
        std::string back;
        for (const auto& e : MapEntities(b.bar))
            if (ValueOf(e, "classname") == "target_changelevel") back = ValueOf(e, "map");
        const std::string prefix = std::string(b.street) + "$";
        ASSERT_EQ(back.rfind(prefix, 0), 0u) << b.bar << " leads nowhere back: '" << back << "'";
        bool start = false;
        for (const auto& e : MapEntities(b.street))
            start = start || (ValueOf(e, "classname") == "info_player_start" &&
                              ValueOf(e, "targetname") == back.substr(prefix.size()));
        EXPECT_TRUE(start) << b.street << " has no start named " << back.substr(prefix.size());
    }
}

// Every door the story opens (a paid door man's bar door, a door that a
// key a character gives opens, a safe or lock a character's work unlocks)
// leads somewhere: the compiled level is open
// on both sides of it, a little way past its faces at head height, and no
// wall stands behind it.
TEST(SampleContent, TheDoorsTheStoryOpensLeadSomewhere) {
    struct Door {
        const char* map;
        const char* key;
        const char* value;
    };
    static const Door kDoors[] = {
        {"sr1", "targetname", "bardoor_sr"},    {"sr1", "key", "1"},  {"pv_h", "targetname", "bardoor_pv"},
        {"pv_h", "key", "3"},                   {"sy_h", "targetname", "bardoor_sy"},
        {"sy_h", "key", "5"},                   {"sy_h", "key", "6"}, {"steel3", "targetname", "bardoor_st"},
        {"steel3", "key", "9"},                 {"rc1", "targetname", "bardoor_rc"},
        {"rc1", "key", "8"},                    {"pv_h", "targetname", "safe_door"},
        {"steel3", "targetname", "safe_door"},  {"steel3", "targetname", "david_door"},
    };
    for (const Door& d : kDoors) {
        SCOPED_TRACE(std::string(d.map) + " " + d.key + " " + d.value);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bsp_read::ReadFile((kStage / "maps" / (std::string(d.map) + ".bsp")).string(), bytes));
        bsp_read::Map m;
        ASSERT_EQ(bsp_read::Parse(bytes, m), "");
        std::string model;
        for (const auto& e : MapEntities(d.map))
            if (ValueOf(e, "classname") == "func_door" && ValueOf(e, d.key) == d.value) model = ValueOf(e, "model");
        ASSERT_EQ(model.rfind('*', 0), 0u) << "no such door";
        const size_t index = std::stoul(model.substr(1));
        ASSERT_LT(index, m.models.size());
        const bsp_read::Model& door = m.models[index];
        // The door's thin side faces the two ways through it.
        const int across = door.maxs[0] - door.mins[0] < door.maxs[1] - door.mins[1] ? 0 : 1;
        const float reach = (door.maxs[across] - door.mins[across]) / 2 + 40;
        for (const float way : {-1.0f, 1.0f}) {
            std::array<float, 3> p = {(door.mins[0] + door.maxs[0]) / 2, (door.mins[1] + door.maxs[1]) / 2,
                                      door.mins[2] + 48};
            p[across] += way * reach;
            const int leaf = bsp_read::LeafAt(m, m.models[0].head, p);
            ASSERT_GE(leaf, 0);
            ASSERT_LT(size_t(leaf), m.leaves.size());
            EXPECT_EQ(m.leaves[size_t(leaf)].contents & 1, 0)
                << "solid at " << p[0] << " " << p[1] << " " << p[2] << ": the door opens on a wall";
        }
    }
}

// The box round all objects of an mdx model on one frame: mins then maxs;
// empty when the file is not an mdx model or has no such frame.
std::vector<float> MdxFrameBox(const std::string& b, int frame) {
    if (b.size() < 92 || b.compare(0, 4, "BVMX") != 0) return {};
    const uint32_t frames = Le32(b, 9 * 4), objects = Le32(b, 12 * 4), at = Le32(b, 20 * 4);
    if (frame < 0 || uint32_t(frame) >= frames || objects == 0 || at + size_t(objects) * frames * 24 > b.size()) return {};
    std::vector<float> box = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    for (uint32_t o = 0; o < objects; ++o) {
        for (int k = 0; k < 6; ++k) {
            const uint32_t bits = Le32(b, at + (size_t(o) * frames + size_t(frame)) * 24 + size_t(k) * 4);
            float f;
            std::memcpy(&f, &bits, sizeof(f));
            box[size_t(k)] = k < 3 ? std::min(box[size_t(k)], f) : std::max(box[size_t(k)], f);
        }
    }
    return box;
}

// Whether a gun drawn with a body's frames has a frame for each of them and
// stays with the body on every one (lower when the player crouches).
void ExpectFollowsTheBody(const std::string& gun, const std::string& body, const std::string& what) {
    const int frames = int(Le32(body, 9 * 4));
    ASSERT_FALSE(MdxFrameBox(gun, 0).empty()) << what << " is not a model";
    EXPECT_EQ(int(Le32(gun, 9 * 4)), frames) << what << ": a frame for each of the body's";
    const float rest = MdxFrameBox(gun, 0)[2] - MdxFrameBox(body, 0)[2];
    for (int f = 1; f < frames; ++f) {
        const std::vector<float> g = MdxFrameBox(gun, f), b = MdxFrameBox(body, f);
        if (g.empty() || b.empty() || std::fabs(g[2] - b[2] - rest) > 0.5f) {
            ADD_FAILURE() << what << " leaves the body on frame " << f;
            return;
        }
    }
}

// The gun another player holds is drawn with his body's frame: each weapon
// of a player folder has a shape of its own (no two alike) and follows the
// body, and so does the folder's gun drawn for a weapon it lacks.
TEST(SampleContent, EachGunAPlayerHoldsHasItsOwnShapeAndFollowsTheBody) {
    static const char* const kHeld[] = {"w_pipe.mdx",     "w_pistol.mdx",           "w_shotgun.mdx",
                                        "w_tommygun.mdx", "w_heavy machinegun.mdx", "w_grenade launcher.mdx",
                                        "w_bazooka.mdx",  "w_flamethrower.mdx"};
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(kStage / "players")) {
        const fs::path folder = entry.path();
        if (!fs::exists(folder / "body.mdx") || !fs::exists(folder / kHeld[0])) continue;
        ++folders;
        const std::string body = ReadBytes(folder / "body.mdx");
        ASSERT_FALSE(MdxFrameBox(body, 0).empty()) << folder / "body.mdx";
        if (fs::exists(folder / "gun.mdx"))
            ExpectFollowsTheBody(ReadBytes(folder / "gun.mdx"), body, folder.filename().string() + "/gun.mdx");
        std::vector<std::vector<float>> shapes;
        for (const char* name : kHeld) {
            const std::string gun = ReadBytes(folder / name);
            const std::string what = folder.filename().string() + "/" + name;
            ExpectFollowsTheBody(gun, body, what);
            for (size_t i = 0; i < shapes.size(); ++i) {
                EXPECT_NE(shapes[i], MdxFrameBox(gun, 0)) << what << " has the shape of " << kHeld[i];
            }
            shapes.push_back(MdxFrameBox(gun, 0));
        }
    }
    EXPECT_GE(folders, 2);
}

// Every model in the pack, whatever names it, draws with skins of the pack:
// each skin name it carries is a file of the pack, and only a player's
// parts carry none.
TEST(SampleContent, EverySkinAModelNamesIsInThePack) {
    const std::set<std::string> pack = PackNames(BV_OUT_DIR "/main/pak0.pak");
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    int models = 0;
    std::set<std::string> skins;
    for (const std::string& entry : pack) {
        const std::string ext = fs::path(entry).extension().string();
        if (ext != ".md2" && ext != ".mdx") continue;
        ++models;
        const std::string b = ReadBytes(kStage / entry);
        // md2: skin count in word 5, their offset in word 11; mdx: 5 and 10.
        const bool mdx = ext == ".mdx";
        ASSERT_GE(b.size(), size_t(mdx ? 92 : 68)) << entry;
        ASSERT_EQ(b.compare(0, 4, mdx ? "BVMX" : "BVM2"), 0) << entry;
        const uint32_t count = Le32(b, 5 * 4), offset = Le32(b, (mdx ? 10 : 11) * 4);
        ASSERT_LE(offset + size_t(count) * 64, b.size()) << entry;
        // A player's parts take the skins the player chose; every other
        // model draws with its own.
        if (entry.compare(0, 8, "players/") != 0) {
            EXPECT_GE(count, 1u) << entry << " names no skin: it would draw as the placeholder";
        }
        for (uint32_t i = 0; i < count; ++i) {
            const std::string skin(b.c_str() + offset + i * 64, strnlen(b.c_str() + offset + i * 64, 64));
            EXPECT_TRUE(pack.count(skin)) << entry << " names the skin " << skin << ", which the pack lacks";
            skins.insert(skin);
        }
    }
    EXPECT_GT(models, 100);
    RecordProperty("models_checked", models);
    RecordProperty("skins_checked", int(skins.size()));
}

// Each sound peaks at no more than 0.3 of full scale, so that the sounds of
// a burst of fire (shot, casing, impacts and their echoes) mix at full
// volume without clipping.
TEST(SampleContent, SoundsLeaveRoomToMixWithoutClipping) {
    ASSERT_TRUE(fs::is_directory(kStage / "sound")) << "the sample game is not built";
    int checked = 0;
    for (const char* folder : {"sound", "music"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kStage / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".wav") continue;
            ++checked;
            const double peak = WavPeak(ReadBytes(entry.path()));
            const std::string name = fs::relative(entry.path(), kStage).string();
            EXPECT_GE(peak, 0.0) << name << " is not a PCM WAV file";
            EXPECT_LE(peak, 0.301) << name << " peaks at " << peak << " of full scale";
        }
    }
    EXPECT_GT(checked, 100);
    RecordProperty("sounds_checked", checked);
}

// The characters' thug: three parts of 725 frames (the highest move frame is
// 724) with per-object bounds for every frame; the legs step on the walk
// frames and everything sits lower on the crouched ones. Its skin and the
// route test level are in the pack.
TEST(SampleContent, TheCharactersThugHasEveryMoveFrame) {
    const std::set<std::string> pack = PackNames(BV_OUT_DIR "/main/pak0.pak");
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    for (const char* file : {"models/actors/thug/head.mdx", "models/actors/thug/body.mdx",
                             "models/actors/thug/legs.mdx", "models/actors/thug/001.tga", "maps/navtest.bsp"}) {
        EXPECT_TRUE(pack.count(file)) << "the pack lacks " << file;
    }
    struct Part {
        const char* file;
        int objects;
    };
    auto bounds = [](const std::string& b, int object, int frame, int corner) {
        // corner 0..2: mins, 3..5: maxs
        const size_t at = Le32(b, 20 * 4) + (size_t(object) * 725 + size_t(frame)) * 24 + size_t(corner) * 4;
        const uint32_t bits = Le32(b, at);
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    };
    std::string parts[3];
    const Part kParts[] = {{"head", 2}, {"body", 3}, {"legs", 3}};
    for (int i = 0; i < 3; ++i) {
        const std::string name = std::string("models/actors/thug/") + kParts[i].file + ".mdx";
        parts[i] = ReadBytes(kStage / name);
        const std::string& b = parts[i];
        ASSERT_GE(b.size(), 92u) << name;
        ASSERT_EQ(b.compare(0, 4, "BVMX"), 0) << name;
        EXPECT_EQ(Le32(b, 9 * 4), 725u) << name;
        EXPECT_EQ(Le32(b, 12 * 4), uint32_t(kParts[i].objects)) << name;
        ASSERT_EQ(Le32(b, 21 * 4), b.size()) << name;
        ASSERT_EQ(Le32(b, 20 * 4) + size_t(kParts[i].objects) * 725 * 24, b.size()) << name;
        // The skin it names (drawn when the game registers none) is in the pack.
        ASSERT_GE(Le32(b, 5 * 4), 1u) << name;
        const std::string skin = b.c_str() + Le32(b, 10 * 4);
        EXPECT_TRUE(pack.count(skin)) << name << " names " << skin << ", which the pack lacks";
    }
    const std::string& head = parts[0];
    const std::string& legs = parts[2];
    // Standing (frame 0) against crouched (the crouched stand, 580): the
    // skull and the hips 22 lower.
    EXPECT_FLOAT_EQ(bounds(head, 0, 580, 5), bounds(head, 0, 0, 5) - 22);
    EXPECT_FLOAT_EQ(bounds(legs, 0, 580, 5), bounds(legs, 0, 0, 5) - 22);
    // Walking (679..688): the legs part and cross; the feet stay on the floor.
    const float left_ahead = bounds(legs, 1, 681, 3) - bounds(legs, 1, 679, 3);
    const float right_ahead = bounds(legs, 2, 681, 3) - bounds(legs, 2, 679, 3);
    EXPECT_GT(left_ahead, 3.0f);
    EXPECT_LT(right_ahead, -3.0f);
    EXPECT_LT(bounds(legs, 1, 686, 3) - bounds(legs, 1, 679, 3), -3.0f) << "the stride comes back";
    for (int frame = 679; frame <= 688; ++frame) {
        EXPECT_FLOAT_EQ(bounds(legs, 1, frame, 2), -24) << frame;
    }
}

// The pawn shop machine's item lamp lights its row beside the item words,
// not over their first letter: on every row the lamp ends where the words of
// the item list begin.
TEST(SampleContent, ThePawnShopsItemLampStandsBesideTheItemWords) {
    const std::string lamp = ReadBytes(kStage / "models/props/menu_mdx/light.mdx");
    const std::string words = ReadBytes(kStage / "models/props/menu_mdx/menu.mdx");
    const std::vector<float> list = MdxFrameBox(words, 4);   // category 1's items shown
    ASSERT_FALSE(list.empty()) << "the item list is not built";
    for (int row = 1; row <= 8; ++row) {
        const std::vector<float> box = MdxFrameBox(lamp, row);
        ASSERT_FALSE(box.empty()) << "the item lamp has no frame " << row;
        EXPECT_LE(box[4], list[1]) << "row " << row << ": the lamp reaches over the item words";
    }
}


// The game's texts (captions, messages, item names) are drawn in the console
// font through the character map. Every letter of the map shows as itself
// or as its plain letter: the Spanish letters and marks at the font's cells
// for them, each drawn unlike its plain letter; every other accented letter
// at a cell drawn exactly as its plain letter. The font's bytes from 128 are
// the plain characters again in the second colour, so none goes there.
TEST(SampleContent, EveryLetterOfTheCharacterMapShowsAsItselfOrItsPlainLetter) {
    const std::string pcx = ReadBytes(kStage / "pics/confont.pcx");
    ConsoleFont font;
    ASSERT_TRUE(DecodeConsoleFont(std::vector<uint8_t>(pcx.begin(), pcx.end()), &font)) << "pics/confont.pcx";
    const auto cell = [&](int c) {
        std::vector<int> pixels;
        for (int y = 0; y < kFontGlyph; ++y)
            for (int x = 0; x < kFontGlyph; ++x) pixels.push_back(font.Index(c, x, y));
        return pixels;
    };
    // The font's own cells for the Spanish letters and marks.
    const std::map<uint32_t, int> own = {
        {0xE1, '{'}, {0xE9, '}'}, {0xED, '~'}, {0xF3, '^'}, {0xFA, '`'}, {0xF1, 5}, {0xA1, 6},
        {0xBF, 7},   {0xC1, 14},  {0xC9, 15},  {0xCD, 16},  {0xD3, 17},  {0xDA, 21}, {0xD1, 22},
    };
    // The plain letter of each Latin-1 letter from 192 on.
    const char* plain = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    const std::map<uint32_t, char> marks = {{0xA1, '!'}, {0xBF, '?'}};

    std::istringstream lines(ReadBytes(kStage / "charmap.txt"));
    std::set<uint32_t> mapped;
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto* b = reinterpret_cast<const unsigned char*>(line.c_str() + first);
        ASSERT_TRUE(b[0] >= 0xC2 && b[0] <= 0xC3 && (b[1] & 0xC0) == 0x80) << "not a Latin-1 letter: " << line;
        const uint32_t letter = uint32_t(b[0] & 0x1F) << 6 | uint32_t(b[1] & 0x3F);
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        const int byte = int(std::strtol(line.c_str() + equals + 1, nullptr, 0));
        mapped.insert(letter);
        SCOPED_TRACE(line);
        const char base = letter >= 0xC0 ? plain[letter - 0xC0] : marks.at(letter);
        ASSERT_GT(byte, 0);
        ASSERT_LT(byte, 128) << "drawn in the second colour, as the plain character of byte " << (byte & 127);
        if (const auto it = own.find(letter); it != own.end()) {
            EXPECT_EQ(byte, it->second) << "the font's cell for the letter";
            EXPECT_NE(cell(byte), cell(base)) << "drawn as its plain letter";
        } else {
            EXPECT_EQ(cell(byte), cell(base)) << "drawn unlike its plain letter " << base;
        }
    }
    for (uint32_t letter = 0xC0; letter <= 0xFF; ++letter) {
        if (letter == 0xD7 || letter == 0xF7) continue;   // the multiplication and division signs
        EXPECT_TRUE(mapped.count(letter)) << "U+00" << std::hex << letter;
    }
    for (const auto& [letter, byte] : own) EXPECT_TRUE(mapped.count(letter)) << "U+00" << std::hex << letter;
}

}  // namespace
