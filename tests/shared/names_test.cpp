// The checks for outside names and numbers, with hostile text of every kind
// the peers, files and command lines have sent.
#include "shared/names.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "shared/bytes.h"

namespace {

TEST(Names, HostileNamesAreRefusedByEveryCheck) {
    struct Case {
        const char* text;
        bool plain, plain_file, level, game_path;
    };
    // Each row pins what one character does to the four checks. A dot is refused by the plain name
    // check only, until it leads: ".hidden" fails the plain file check too, yet passes as a level
    // or game path. Spaces, quotes and high bytes pass only as game paths, while control bytes
    // such as tab, newline and 0x7f fail everywhere.
    const Case cases[] = {
        {"sample", true, true, true, true},
        {"my_mod-2", true, true, true, true},
        {"view.tga", false, true, true, true},
        {"maps/sample.bsp", false, false, true, true},
        {"", false, false, false, false},
        {"..", false, false, false, false},
        {"../etc/passwd", false, false, false, false},
        {"a/../b", false, false, false, false},
        {"/abs", false, false, false, false},
        {"\\abs", false, false, false, false},
        {"c:boot", false, false, false, false},
        {".hidden", false, false, true, true},
        {"two words", false, false, false, true},
        {"semi;colon", false, false, false, true},
        {"quote\"d", false, false, false, true},
        {"tab\tname", false, false, false, false},
        {"line\nbreak", false, false, false, false},
        {"del\x7f", false, false, false, false},
        {"high\xe9", false, false, false, true},
        {"star*?[", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The first two checks take their length limit from the caller; the level and game path
        // checks take none.
        EXPECT_EQ(Name_IsPlain(c.text, 63), c.plain);
        EXPECT_EQ(Name_IsPlainFile(c.text, 63), c.plain_file);
        EXPECT_EQ(Name_IsLevel(c.text), c.level);
        EXPECT_EQ(Name_IsGamePath(c.text), c.game_path);
    }
    EXPECT_FALSE(Name_IsLevel(nullptr));
    EXPECT_FALSE(Name_IsGamePath(nullptr));
}

TEST(Names, LengthLimitsHoldAtTheirEdges) {
    // The limit counts characters without the terminator and is inclusive, so 16 fits a limit of
    // 16 and 17 does not.
    EXPECT_TRUE(Name_IsPlain(std::string(16, 'a'), 16));
    EXPECT_FALSE(Name_IsPlain(std::string(17, 'a'), 16));
    EXPECT_TRUE(Name_IsLevel(std::string(63, 'm').c_str()));
    EXPECT_FALSE(Name_IsLevel(std::string(64, 'm').c_str()));
    EXPECT_FALSE(Name_IsLevel(std::string(5000, 'm').c_str()));
}

TEST(Names, NumbersArePinnedAndNonsenseFallsBack) {
    struct Case {
        const char* text;
        int lo, hi, fallback, expected;
    };
    // Reading skips leading blanks, takes a sign and digits, and stops at the first other
    // character, so "0x10" gives 0. With no digits the fallback comes back unpinned: "abc" yields
    // -1 although the range is 0 to 100.
    const Case cases[] = {
        {"42", 0, 100, -1, 42},
        {"  -7", -10, 10, 0, -7},
        {"+12abc", 0, 100, -1, 12},
        {"abc", 0, 100, -1, -1},
        {"", 0, 100, 5, 5},
        {"-", 0, 100, 5, 5},
        {"1000", 0, 100, -1, 100},
        {"-1000", 0, 100, -1, 0},
        {"99999999999999999999", 0, 100, -1, 100},
        {"-99999999999999999999", 0, 100, -1, 0},
        {"0x10", 0, 100, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text_ToInt(c.text, c.lo, c.hi, c.fallback), c.expected);
    }
    EXPECT_EQ(Text_ToInt(nullptr, 0, 10, 3), 3);
    // Without a range the full int range applies and the fallback is 0.
    EXPECT_EQ(Text_ToInt("2147483648"), INT_MAX);
    EXPECT_EQ(Text_ToInt("-2147483649"), INT_MIN);
    EXPECT_EQ(Text_ToInt("junk"), 0);
}

TEST(Bytes, LittleEndianFieldsRoundTrip) {
    uint8_t b[4];
    // Four different bytes show the order, and the set top bit makes the signed read negative.
    Le_PutU32(b, 0x80402010u);
    EXPECT_EQ(b[0], 0x10);
    EXPECT_EQ(b[3], 0x80);
    EXPECT_EQ(Le_U32(b), 0x80402010u);
    EXPECT_EQ(Le_I32(b), int32_t(0x80402010u));
    Le_PutU16(b, 0xfffe);
    EXPECT_EQ(Le_U16(b), 0xfffe);
    EXPECT_EQ(Le_I16(b), -2);
    Le_PutU32(b, std::bit_cast<uint32_t>(-1.5f));
    EXPECT_EQ(Le_F32(b), -1.5f);
}

}  // namespace
