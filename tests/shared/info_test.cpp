// Info strings: look-up, removal, the refusals of set, the 512-byte bound on
// text from peers, the user-info check and the pair listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "shared/shared.h"

namespace {

// Checks the functions that read and edit info strings, texts made of \key\value pairs. The
// fixture sends the shared code's printing into one string for the length of each test; Take hands
// that text over and empties it, so a test can compare the messages of the calls made since the
// last Take. Edits are mostly made in a GuardedInfo, whose extra bytes show a write past the end.
std::string g_printed;
// Appends, so a call that prints in several steps is compared as one joined text.
void RecordPrint(const char* text) { g_printed += text; }

class InfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Shared_SetPrint(RecordPrint);
        // The string outlives each test, so text left by the one before has to go.
        g_printed.clear();
    }
    void TearDown() override { Shared_SetPrint(nullptr); }
    // Swapping with an empty string returns the text and clears it in one step; without that, an
    // old message would turn up in the next comparison.
    std::string Take() {
        std::string out;
        out.swap(g_printed);
        return out;
    }
};

// An info buffer with guard bytes behind it: nothing may be written past
// the 512 bytes.
struct GuardedInfo {
    char text[MAX_INFO_STRING];
    char guard[64];
    GuardedInfo(const std::string& initial) {
        // 0x5A is 90, which fits a signed char, so the comparison in GuardIntact holds whether
        // char is signed or not.
        std::memset(guard, 0x5A, sizeof(guard));
        // Zeroed first because the copy brings no terminator; a text shorter than the buffer is
        // ended by these zeros.
        std::memset(text, 0, sizeof(text));
        std::memcpy(text, initial.data(), std::min(initial.size(), sizeof(text)));
    }
    bool GuardIntact() const {
        for (char c : guard)
            if (c != 0x5A) return false;
        return true;
    }
};

TEST_F(InfoTest, GetValueFindsExactKeys) {
    // In the string itself rate is followed by two backslashes in a row, which is an empty value.
    // A key that is missing gives the same empty result.
    const char* info = "\\name\\Tom\\skin\\male/grunt\\rate\\\\last\\x";
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {info, "name", "Tom"},
        {info, "skin", "male/grunt"},
        {info, "rate", ""},
        {info, "last", "x"},
        {info, "Name", ""},     // case-sensitive
        {info, "nam", ""},
        {"name\\Tom", "name", "Tom"},   // no leading backslash
        {"\\dangling", "dangling", ""},
        {"", "name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.key);
        EXPECT_STREQ(Info_GetValue(c.text, c.key), c.value);
    }
    // Two results can be held at once.
    const char* a = Info_GetValue(info, "name");
    // The first result is compared only after this second call, so a single shared result buffer
    // would show up as "male/grunt" in a.
    const char* b = Info_GetValue(info, "skin");
    EXPECT_STREQ(a, "Tom");
    EXPECT_STREQ(b, "male/grunt");
}

TEST_F(InfoTest, SetValueRefusalsLeaveTheTextUnchanged) {
    struct Case {
        const char* key;
        std::string value;
        const char* message;
    };
    const Case cases[] = {
        {"k\\ey", "v", "Can't use keys or values with a \\\n"},
        {"key", "v\\", "Can't use keys or values with a \\\n"},
        {"k;ey", "v", "Can't use keys or values with a semicolon\n"},
        {"k\"ey", "v", "Can't use keys or values with a \"\n"},
        {"key", "a\"b", "Can't use keys or values with a \"\n"},
        {"key", std::string(64, 'v'), "Keys and values must be < 64 characters.\n"},
        {"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk", "v",
         "Keys and values must be < 64 characters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The buffer already holds the key that several refused calls try to set, so a set that
        // removed the old pair before checking the new value would be caught.
        GuardedInfo info("\\key\\old");
        Info_SetValue(info.text, c.key, c.value.c_str());
        EXPECT_EQ(Take(), c.message);
        EXPECT_STREQ(info.text, "\\key\\old");
    }
    GuardedInfo info("\\key\\old");
    Info_SetValue(info.text, "key", "semi;colons are fine in values");
    EXPECT_EQ(Take(), "");
    EXPECT_STREQ(info.text, "\\key\\semi;colons are fine in values");
    // 63 characters is the longest value accepted; the table above refuses 64.
    Info_SetValue(info.text, "k", std::string(63, 'v').c_str());
    EXPECT_EQ(Take(), "");
}

TEST_F(InfoTest, SetReplacesDeletesAndCleansCharacters) {
    GuardedInfo info("");
    Info_SetValue(info.text, "a", "1");
    Info_SetValue(info.text, "b", "2");
    Info_SetValue(info.text, "a", "3");   // replaced: moves to the end
    EXPECT_STREQ(info.text, "\\b\\2\\a\\3");
    Info_SetValue(info.text, "b", "");   // empty value deletes
    EXPECT_STREQ(info.text, "\\a\\3");
    Info_SetValue(info.text, "c", nullptr);
    EXPECT_STREQ(info.text, "\\a\\3");
    // 0xED without its high bit is 0x6D, the letter m, which gives the second m in Tomm. 0x01 and
    // 0x7F are control characters and vanish.
    Info_SetValue(info.text, "name", "T\x01o\xEDm\x7F");   // high bit cleared, controls dropped
    EXPECT_STREQ(info.text, "\\a\\3\\name\\Tomm");
    Info_DeleteKey(info.text, "a");
    EXPECT_STREQ(info.text, "\\name\\Tomm");
    Info_DeleteKey(info.text, "x\\y");
    Info_DeleteKey(info.text, "missing");
    EXPECT_STREQ(info.text, "\\name\\Tomm");
    // One Take at the end covers the whole test: none of these edits, the null value and the
    // deletes of absent keys included, may print.
    EXPECT_EQ(Take(), "");
}

TEST_F(InfoTest, TextStopsGrowingAt511Characters) {
    // 500 characters: a new 20-character pair does not fit.
    std::string text = "\\filler\\" + std::string(50, 'f');
    while (text.size() < 500) text += "\\k" + std::to_string(text.size()) + "\\v";
    // The loop goes from 58 characters up to 499 and then 506, so this cuts the text back to
    // exactly 500.
    text.resize(500, 'v');
    GuardedInfo info(text);
    // 500 + 21 is 521, over the limit of 511.
    Info_SetValue(info.text, "newkey", "abcdefghijklm");   // "\newkey\abcdefghijklm" = 21
    EXPECT_EQ(Take(), "Info string length exceeded\n");
    EXPECT_EQ(std::string(info.text), text);
    // Replacing a key with a longer value that does not fit keeps the old pair.
    GuardedInfo replace(text);
    // The old pair takes 58 characters and the new one 71, so the result would be 500 - 58 + 71 =
    // 513.
    Info_SetValue(replace.text, "filler", std::string(63, 'g').c_str());
    EXPECT_EQ(Take(), "Info string length exceeded\n");
    EXPECT_EQ(std::string(replace.text), text);
    // Exactly 511 characters fit.
    std::string room = std::string(text.begin(), text.begin() + 495);
    GuardedInfo fill(room);
    Info_SetValue(fill.text, "kk", std::string(12, 'z').c_str());   // 16 characters
    // 495 + 16 is 511, which with the terminator fills the 512 bytes.
    EXPECT_EQ(std::strlen(fill.text), 511u);
    EXPECT_TRUE(info.GuardIntact());
    EXPECT_TRUE(fill.GuardIntact());
}

TEST_F(InfoTest, TextFromAPeerThatIsTooLongIsRefusedEverywhere) {
    // An unterminated 512-byte buffer followed by more text, as a hostile
    // peer could send it.
    char buffer[700];
    std::memset(buffer, 'a', sizeof(buffer));
    // Copies the 32 visible characters without the terminator, so the filler runs on as one very
    // long key.
    std::memcpy(buffer, "\\name\\Tom\\skin\\male/abc def ghi\\", 32);
    buffer[sizeof(buffer) - 1] = 0;
    const std::string before(buffer);

    // The name is there at the front; only the total length makes the look-up come back empty.
    EXPECT_STREQ(Info_GetValue(buffer, "name"), "");
    EXPECT_EQ(Info_IsValidUserinfo(buffer), 0);
    Info_DeleteKey(buffer, "name");
    EXPECT_EQ(std::string(buffer), before);
    Info_SetValue(buffer, "name", "Bob");
    // A single message is expected, so the look-up, the check and the delete before it must have
    // refused silently.
    EXPECT_EQ(Take(), "Info string length exceeded\n");
    EXPECT_EQ(std::string(buffer), before);
    Info_PrintPairs(buffer);
    EXPECT_EQ(Take(), "Info string length exceeded\n");

    // 511 characters are still accepted.
    buffer[511] = 0;
    EXPECT_STREQ(Info_GetValue(buffer, "name"), "Tom");
}

// The skin's last part, after the last slash, must have 11 characters, as "abc def ghi" does. The
// final two cases have a good skin and fail through the name: a semicolon is refused here although
// Info_SetValue accepts it in a value.
TEST_F(InfoTest, UserinfoNeedsAFolderAndAnElevenCharacterSkin) {
    struct Case {
        const char* text;
        int valid;
    };
    const Case cases[] = {
        {"\\name\\a\\skin\\male/abc def ghi", 1},
        {"\\skin\\abc def ghi", 0},                 // no folder
        {"\\skin\\male/abc", 0},                    // wrong length
        {"\\skin\\/abc def ghi", 0},                // slash first
        {"\\skin\\a/b/abc def ghi", 1},             // from the last slash
        {"\\name\\a", 0},                           // no skin at all
        {"\\name\\a;b\\skin\\male/abc def ghi", 0},
        {"\\name\\a\"b\\skin\\male/abc def ghi", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Info_IsValidUserinfo(c.text), c.valid);
    }
}

// "name" gets 16 spaces to reach column 20. The 28-character key is neither cut nor padded, so its
// value follows with no space between.
TEST_F(InfoTest, PrintPairsPadsKeysToTwentyColumns) {
    Info_PrintPairs("\\name\\Tom\\a_key_that_is_longer_than_20\\v\\dangling");
    EXPECT_EQ(Take(),
              "name                Tom\n"
              "a_key_that_is_longer_than_20v\n"
              "dangling            MISSING VALUE\n");
    Info_PrintPairs("");
    EXPECT_EQ(Take(), "");
}

}  // namespace
