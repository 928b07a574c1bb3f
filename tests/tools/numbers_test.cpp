// The number words every content tool reads (sizes, colours, rates, times):
// what is taken, what is refused, and the range ends.
#include <gtest/gtest.h>

#include <string>

#include "tools/common/numbers.h"

namespace {

TEST(ToolNumbers, NumbersAreDecimalWholeWordsInsideTheRange) {
    struct Case {
        const char* word;
        bool taken;
        double value;
    };
    const Case cases[] = {
        {"12", true, 12},       {"-3", true, -3},      {"0.25", true, 0.25}, {"1e2", true, 100},
        {"+7", true, 7},        {"100", true, 100},    {"-100", true, -100}, {"100.5", false, 0},
        {"", false, 0},         {"12x", false, 0},     {" 12", false, 0},    {"12 ", false, 0},
        {"0x10", false, 0},     {"inf", false, 0},     {"nan", false, 0},    {"1e999", false, 0},
        {"-", false, 0},        {"1-", false, 0},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(Tool_Number(c.word, -100, 100, &v), c.taken) << '"' << c.word << '"';
        if (c.taken) EXPECT_EQ(v, c.value) << c.word;
        else EXPECT_EQ(v, -1) << "a refused word leaves the value alone: " << c.word;
    }
}

TEST(ToolNumbers, WholeNumbersRefuseFractionsAndTheRangeOutside) {
    struct Case {
        const char* word;
        bool taken;
        int value;
    };
    // What counts is the value, not the spelling: 12.0 gives 12 and 1e1 gives 10, while 2.5 is
    // refused though it lies inside the range.
    const Case cases[] = {
        {"255", true, 255}, {"0", true, 0},     {"12.0", true, 12}, {"1e1", true, 10},
        {"256", false, 0},  {"-1", false, 0},   {"2.5", false, 0},  {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        int v = -7;
        EXPECT_EQ(Tool_Whole(c.word, 0, 255, &v), c.taken) << c.word;
        EXPECT_EQ(v, c.taken ? c.value : -7) << c.word;
    }
}

}  // namespace
