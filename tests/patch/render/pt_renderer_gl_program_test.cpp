// The GL renderer's start through the patch library under a virtual display:
// the extension lines at every load.
#include <gtest/gtest.h>

#include <string>

#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

// The GL renderer under a virtual display: each load with the library prints
// one line for each of the two extensions (used, ignored or not found);
// without it there are none. One program run per test: each has its own time.
void ExpectExtensionLines(PatchMode mode) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    const bool with = mode == PatchMode::With;
    ScratchBase base;
    PlaceProgram(base.root, mode);
    // The restart happens at the next drawn frame; the frames dumped after
    // it tell that it is over (host frames outrun drawn ones, so no count of
    // waits would).
    base.Write("main/restart.cfg",
               "vid_restart\nalias dump \"framedump restarted; wait; wait; wait; dump\"\ndump\n");
    const std::string out = RunUnderXvfbUntilDump(
        base.root, {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+set",
                    "vid_gamma", "1", "+exec", "restart.cfg"},
        base.Main() / "restarted.tga", 150, [&](const Picture&) { return true; });
    // The start and the restart (a first start without a gamma loads once more).
    const int loads = CountOf(out, "GL_RENDERER:");
    ASSERT_GE(loads, 2) << out;
    const int combine = CountOf(out, "...using GL_ARB_texture_env_combine\n") +
                        CountOf(out, "...GL_ARB_texture_env_combine not found\n");
    const int npot = CountOf(out, "...using GL_ARB_texture_non_power_of_two\n") +
                     CountOf(out, "...ignoring GL_ARB_texture_non_power_of_two\n") +
                     CountOf(out, "...GL_ARB_texture_non_power_of_two not found\n");
    EXPECT_EQ(combine, with ? loads : 0) << out;
    EXPECT_EQ(npot, with ? loads : 0) << out;
}

TEST(RendererBindingGlProgram, WithTheLibraryEachLoadPrintsTheExtensionLines) { ExpectExtensionLines(PatchMode::With); }

TEST(RendererBindingGlProgram, WithoutTheLibraryThereAreNone) { ExpectExtensionLines(PatchMode::Without); }

}  // namespace
