// The renderer rules of the patch library in the real program under a
// virtual display, with and without the library, on the drawing level: the
// adaptive-swap line at the start, gl_anisotropy brought to the driver's
// limit (off on a software rasterizer), and a changed r_dewobble having the
// level registered again (the client's registration steps printed once
// more).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

constexpr const char* kAsked = "\"gl_anisotropy\" is ";

// The text after the last "gl_anisotropy" answer, up to its line's end.
std::string LastAnswer(const std::string& out) {
    const size_t at = out.rfind(kAsked);
    if (at == std::string::npos) return "";
    const size_t end = out.find('\n', at);
    return out.substr(at + std::string(kAsked).size(), end - at - std::string(kAsked).size());
}

// Answers to the gl_anisotropy query since the level was first registered.
int AnswersAfterTheLevel(const std::string& out) {
    const size_t sky = out.find("sky\r");
    return sky == std::string::npos ? 0 : CountOf(out.substr(sky), kAsked);
}

void ExpectRules(PatchMode mode) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    const bool with = mode == PatchMode::With;
    ScratchBase base;
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    // Once the level is up, every round turns r_dewobble over and asks for
    // gl_anisotropy; six rounds after the first registration are enough.
    base.Write("main/rules.cfg",
               "set gl_anisotropy 1000000\nmap drawing\n"
               "alias w \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\n"
               "alias r \"w;w;r_dewobble 0;w;w;r_dewobble 1;gl_anisotropy;r\"\nr\n");
    const std::string out = RunUnderXvfbUntilOutput(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+exec", "rules.cfg"}, 150,
        [](const std::string& o) { return AnswersAfterTheLevel(o) >= 6; });
    ASSERT_GE(AnswersAfterTheLevel(out), 6) << out;

    const int swap_lines = CountOf(out, "...enabling WGL_EXT_swap_control_tear\n") +
                           CountOf(out, "...WGL_EXT_swap_control_tear not found\n");
    EXPECT_EQ(swap_lines > 0, with) << out;

    // The driver's limit as the start reported it. Mesa's software
    // rasterizer (the virtual display's) filters without a bound on its
    // cost: the filtering stays off there, and the start says so.
    const std::string limit_line = "GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT: ";
    const size_t at = out.find(limit_line);
    if (with) {
        ASSERT_NE(at, std::string::npos) << out;
        const int limit = std::atoi(out.c_str() + at + limit_line.size());
        const size_t name = out.find("GL_RENDERER: ");
        ASSERT_NE(name, std::string::npos) << out;
        const bool software = out.substr(name, out.find('\n', name) - name).find("llvmpipe") != std::string::npos;
        EXPECT_EQ(CountOf(out, "...anisotropic filtering off on a software rasterizer\n") > 0, software && limit > 1)
            << out;
        EXPECT_EQ(LastAnswer(out), "\"" + std::to_string(limit > 1 && !software ? limit : 1) + "\"");
    } else {
        EXPECT_EQ(LastAnswer(out), "\"1000000\"");
    }

    // The level registered once, and again after each change of r_dewobble
    // with the library.
    const int registrations = CountOf(out, "sky\r");
    if (with) EXPECT_GE(registrations, 3) << out;
    else EXPECT_EQ(registrations, 1) << out;
}

TEST(RendererRulesGlProgram, WithTheLibrary) { ExpectRules(PatchMode::With); }

TEST(RendererRulesGlProgram, WithoutTheLibrary) { ExpectRules(PatchMode::Without); }

}  // namespace
