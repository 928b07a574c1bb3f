// Mouse and window rules: button keys, the horizontal wheel, raw motion,
// smoothing, the window title and activation; and the window stand-in's
// text decoding.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "patch/client/pt_input.h"
#include "platform/sdl_window.h"
#include "platform/platform_testing.h"
#include "platform/sys.h"

namespace {

TEST(InputButtons, TiltKeys) {
    // The sign of the tilt picks the key, and no tilt gives 0.
    EXPECT_EQ(Input_TiltKey(-120), 241);
    EXPECT_EQ(Input_TiltKey(120), 242);
    EXPECT_EQ(Input_TiltKey(0), 0);
}

TEST(InputMotion, SmoothingAverages) {
    float previous[2] = {0, 0};
    float dx = 3, dy = 1;
    // The motion is averaged with the previous one, here zero: (3 + 0) / 2 = 1.5.
    Input_FilterMotion(true, &dx, &dy, previous);
    EXPECT_FLOAT_EQ(dx, 1.5f);   // fractions survive
    EXPECT_FLOAT_EQ(dy, 0.5f);
    dx = 0;
    dy = 0;
    Input_FilterMotion(false, &dx, &dy, previous);
    EXPECT_FLOAT_EQ(dx, 0);      // without smoothing a still frame reports none
}

TEST(InputWindow, TitleAndActivation) {
    char title[64];
    Input_WindowTitle(title, sizeof title, 1024, 768);
    EXPECT_STREQ(title, "Bramvel - 1024 x 768");

    struct Case {
        bool active, focus;
        float mixahead, priority;
        int volume;
        float mix_after;
        bool apply, normal;
    };
    // An active window keeps its mix-ahead and applies its priority. Inactive with focus set, the
    // volume drops to -10000 and the mix-ahead rises from 0.1 to 0.2; without focus both stay as
    // they were. Normal priority is asked for only when the inactive window's priority is above 0,
    // so a lowered one (-1) is not raised.
    const Case cases[] = {
        {true, true, 0.1f, 1, 0, 0.1f, true, false},
        {false, true, 0.1f, 1, -10000, 0.2f, false, true},
        {false, false, 0.3f, 0, 0, 0.3f, false, false},
        {false, true, 0.1f, -1, -10000, 0.2f, false, false},
    };
    for (const Case& c : cases) {
        const ActivationEffects e = Input_Activation(c.active, c.focus, c.mixahead, c.priority);
        EXPECT_EQ(e.volume, c.volume);
        EXPECT_FLOAT_EQ(e.mixahead, c.mix_after);
        EXPECT_EQ(e.apply_priority, c.apply);
        EXPECT_EQ(e.normal_priority, c.normal);
    }
}

TEST(InputText, TypedTextBecomesOneByteCharacters) {
    struct Case {
        const char* utf8;
        std::string want;
    };
    // Characters that do not fit one byte are dropped whole, not replaced. The "5" is a separate
    // literal because a hex escape would otherwise swallow it as another digit.
    const Case cases[] = {
        {"abc", "abc"},
        {"\xc3\xa9t\xc3\xa9", "\xe9t\xe9"},      // Latin-1 letters keep their byte
        {"\xe2\x82\xac" "5", "5"},               // outside Latin-1: dropped
        {"\xf0\x9f\x99\x82!", "!"},
        {"\xc2\x85x", "x"},                       // a control character of the upper half
        {"\x80\x80y", "y"},                       // stray continuation bytes
    };
    for (const Case& c : cases) {
        uint8_t out[32];
        const int n = SdlWin_TextToCharacters(c.utf8, out, int(sizeof out));
        // The string is built from the returned count, so the check does not depend on a
        // terminator in the buffer.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), c.want) << c.utf8;
    }
    uint8_t two[2];
    // The output stops at the buffer's size and uses all of it, with no byte set aside for a
    // terminator.
    EXPECT_EQ(SdlWin_TextToCharacters("abcdef", two, 2), 2);
}

TEST(InputText, HeadlessHasNoDesktop) {
    ASSERT_TRUE(SdlWin_Headless());
    // Starting from -1 shows that a failed call still writes both sizes as 0, so a caller does not
    // go on with stale values.
    int w = -1, h = -1;
    EXPECT_FALSE(SdlWin_DesktopSize(&w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(InputPriority, ClassesMapToNiceValues) {
    struct Case {
        int cls, nice;
    };
    // A higher class means a lower nice value. Classes outside -2 to 2 take the value of the
    // nearest end, so -9 gives 19 and 7 gives -10.
    const Case cases[] = {{-9, 19}, {-2, 19}, {-1, 10}, {0, 0}, {1, -5}, {2, -10}, {7, -10}};
    for (const Case& c : cases) EXPECT_EQ(Sys_PriorityNice(c.cls), c.nice) << c.cls;
}

}  // namespace
