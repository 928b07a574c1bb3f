// The view weapon in the running program: a deathmatch player on the sample
// level holds the Pistol, and the null renderer's scene lists show its model
// and its hand and clip parts, drawn as the view weapon, with the frame
// moving through the fire frames while attack is held.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct EntityLine {
    std::string model;
    int frame = 0, flags = 0;
};

// The "Entity" lines of the log between two marker lines, in order.
std::vector<EntityLine> Entities(const std::string& log, const std::string& from, const std::string& to) {
    std::vector<EntityLine> out;
    const size_t begin = log.find(from);
    const size_t end = log.find(to);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return out;
    std::istringstream in(log.substr(begin, end - begin));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Entity ", 0) != 0) continue;
        std::istringstream words(line);
        std::string word, frame_word, old_word, flags_word;
        int number = 0, old = 0;
        EntityLine e;
        words >> word >> number >> e.model >> frame_word >> e.frame >> old_word >> old >> flags_word >> e.flags;
        if (words && frame_word == "frame" && flags_word == "flags") out.push_back(e);
    }
    return out;
}

constexpr int VIEW_WEAPON = 0x15;
constexpr const char* PISTOL = "models/weapons/v_colt/pistol.mdx";

TEST(ViewWeaponProgram, TheDeathmatchPistolIsDrawnWithItsPartsAndFireFrames) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // The sky commands leave marker lines in the log around the frames with
    // attack held. The key script presses the keys once the log shows the
    // Pistol's clip drawn, and lets go once a fire frame has been drawn.
    base.Write("main/play.cfg",
               "bind F9 \"sky fire_on\"\nbind F10 +attack\nbind F11 \"sky fire_off\"\nbind F12 quit\n");
    base.Write("keys.txt",
               "until ref.log v_colt/clip.mdx frame \nframes 20\npress F9\ndown F10\n"
               "until ref.log v_colt/pistol.mdx frame 8 old \nframes 20\nup F10\npress F11\nframes 10\npress F12\n");
    const fs::path log = base.root / "ref.log";
    setenv("REF_NULL_LOG", log.c_str(), 1);
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    const ProgramResult r = RunProgram(
        base.root, {"+set", "vid_ref", "null", "+set", "deathmatch", "1", "+map", "sample", "+exec", "play.cfg"}, 100);
    unsetenv("REF_NULL_LOG");
    unsetenv("WIN_KEY_SCRIPT");
    const std::string text = ReadFile(log);
    ASSERT_TRUE(Has(r.output, "Loading ref_null.so")) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR")) << r.output;

    // Before firing: the Pistol and its three parts, all as the view weapon.
    std::map<std::string, int> drawn;
    for (const EntityLine& e : Entities(text, "EndLevelLoad", "SetSkyName fire_on")) {
        if (e.flags != VIEW_WEAPON) continue;
        ++drawn[e.model];
    }
    for (const char* part : {PISTOL, "models/weapons/v_colt/handr.mdx", "models/weapons/v_colt/handl.mdx",
                             "models/weapons/v_colt/clip.mdx"}) {
        EXPECT_GT(drawn[part], 5) << part << "\n" << text.substr(0, 6000);
    }
    EXPECT_EQ(drawn.size(), 4u) << "only the Pistol's model and parts are view weapons";

    // Attack held: the fire frames (6..10) show, and the frame changes.
    std::set<int> fire_frames;
    std::string sequence;
    for (const EntityLine& e : Entities(text, "SetSkyName fire_on", "SetSkyName fire_off")) {
        if (e.flags != VIEW_WEAPON || e.model != PISTOL) continue;
        fire_frames.insert(e.frame);
        sequence += " " + std::to_string(e.frame);
    }
    for (const int frame : {6, 7, 8}) {
        EXPECT_TRUE(fire_frames.count(frame)) << "fire frame " << frame << "; frames:" << sequence;
    }
}

}  // namespace
