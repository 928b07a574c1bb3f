// The program plays the sample game's intro video: "map intro.cin+sample"
// with the null renderer shows its frames with both palettes, runs the sound
// at the video's rate and back, and then the sample map starts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(CinProgram, IntroPlaysToItsEndThenTheSampleMapStarts) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "ref_null.so")) << "the null renderer is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    const fs::path log = base.root / "ref.log";
    setenv("REF_NULL_LOG", log.c_str(), 1);
    setenv("BRAMVEL_SOUND", "null", 1);
    // (A '+' on the command line starts a new command: the level goes in a script.)
    base.Write("main/play.cfg", "map intro.cin+sample\n");
    // Until the sample level's first scene is drawn.
    const ProgramResult r = RunProgramUntil(base.root, {"+set", "vid_ref", "null", "+exec", "play.cfg"}, log, "RenderScene ", 90);
    unsetenv("REF_NULL_LOG");
    unsetenv("BRAMVEL_SOUND");

    std::ifstream f(log);
    std::stringstream text;
    text << f.rdbuf();
    const std::string calls = text.str();
    // 28 frames of 320 x 240 (each drawn in several screen frames).
    EXPECT_GE(Count(calls, "DrawRawFrame 0 0 "), 28) << r.output;
    EXPECT_TRUE(Has(calls, " 320 240\n")) << r.output;
    // Each scene's palette, then the default again.
    EXPECT_EQ(Count(calls, "SetRawPalette 1\n"), 2) << r.output;
    const size_t last_frame = calls.rfind("DrawRawFrame");
    ASSERT_NE(last_frame, std::string::npos);
    EXPECT_NE(calls.find("SetRawPalette 0\n", last_frame), std::string::npos);
    // The video's sound at 11 kHz, then the player's 22 kHz again.
    const size_t video_rate = r.output.find("sound sampling rate: 11025");
    ASSERT_NE(video_rate, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("sound sampling rate: 22050", video_rate), std::string::npos) << r.output;
    EXPECT_FALSE(Has(r.output, "Bad ")) << r.output;
    EXPECT_FALSE(Has(r.output, "Decompression")) << r.output;
    // "nextserver" took the server on to the sample map.
    EXPECT_TRUE(Has(calls, "BeginLevelLoad sample")) << r.output;
}

TEST(CinProgram, EndPictureFadesInAndOutIntoTheMainMenu) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    const fs::path log = base.root / "ref.log";
    setenv("REF_NULL_LOG", log.c_str(), 1);
    // Until the main menu is drawn after the picture.
    const ProgramResult r = RunProgramUntil(base.root, {"+set", "vid_ref", "null", "+map", "end.tga"}, log, "/pics/m_game.tga", 90);
    unsetenv("REF_NULL_LOG");
    std::ifstream f(log);
    std::string line, calls;
    std::vector<double> alphas;   // of the black drawn over the picture
    size_t last_picture = std::string::npos;
    while (std::getline(f, line)) {
        if (line.rfind("DrawPicStretched 0 0 ", 0) == 0 && Has(line, "/pics/end.tga")) last_picture = calls.size();
        if (line.rfind("FillRectColor 0 0 ", 0) == 0 && last_picture != std::string::npos)
            alphas.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
        calls += line + "\n";
    }
    ASSERT_NE(last_picture, std::string::npos) << r.output;
    ASSERT_GT(alphas.size(), 10u) << r.output;
    // Black at first, the picture clear in the middle, black again at the end.
    EXPECT_GT(alphas.front(), 0.8) << r.output;
    EXPECT_LT(*std::min_element(alphas.begin(), alphas.end()), 0.01) << r.output;
    EXPECT_EQ(alphas.back(), 1.0) << r.output;
    // Then the main menu, drawn over black.
    EXPECT_NE(calls.find("FillRect 0 0 ", last_picture), std::string::npos) << r.output;
}

TEST(CinProgram, MissingVideoGoesStraightOn) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    const fs::path log = base.root / "ref.log";
    setenv("REF_NULL_LOG", log.c_str(), 1);
    base.Write("main/play.cfg", "map none.cin+sample\n");
    const ProgramResult r = RunProgramUntil(base.root, {"+set", "vid_ref", "null", "+exec", "play.cfg"}, log, "RenderScene ", 90);
    unsetenv("REF_NULL_LOG");
    std::ifstream f(log);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(Count(text.str(), "DrawRawFrame"), 0) << r.output;
    EXPECT_TRUE(Has(text.str(), "BeginLevelLoad sample")) << r.output;
}

}  // namespace
