// bvcin, the cinematic encoder: the header and palette it writes, its
// repeatability, the frames it cannot fit and the lines it refuses (writing
// nothing then). Its frames decoding back to the pictures is shown by the
// client's cinematic tests.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kTool = fs::path(BV_BINARY_DIR) / "bin/bvcin";

struct Result {
    int status;
    std::string errors;
    std::vector<uint8_t> file;
};

Result Encode(const std::string& text) {
    char tmpl[] = "/tmp/bv_cintool_XXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes v.txt
    // before the tool opens it.
    std::ofstream(dir / "v.txt") << text;
    const std::string cmd = kTool.string() + " " + (dir / "v.txt").string() + " " + (dir / "v.cin").string() + " 2>" +
                            (dir / "err").string();
    const int raw = system(cmd.c_str());
    // system() returns a wait status, not an exit code. A run that did not exit normally becomes
    // -1, which matches neither of the codes the tests expect.
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", {}};
    std::ifstream err(dir / "err");
    r.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::ifstream f(dir / "v.cin", std::ios::binary);
    r.file.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

// Reads four bytes, lowest first: 22 56 00 00 in hex gives 0x5622, or 22050. There is no bounds
// check, so the caller must know that at + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(Bvcin, HeaderPaletteAndEndAreWrittenAndTheSameTextGivesTheSameBytes) {
    ASSERT_TRUE(fs::exists(kTool)) << kTool;
    const std::string text = "size 16 8\nsound 22050 2 1\npalette ramp 255 0 0\ntone 440 0.5\nframes 3 gradient\n";
    const Result a = Encode(text);
    ASSERT_EQ(a.status, 0) << a.errors;
    // The sum is five header words, a 65536-byte table, the command word and 256 palette entries
    // of three bytes. It asserts, since a file cut short must not reach the indexing below.
    ASSERT_GT(a.file.size(), 20u + 65536u + 4u + 768u);
    EXPECT_EQ(U32(a.file, 0), 16u);
    EXPECT_EQ(U32(a.file, 4), 8u);
    EXPECT_EQ(U32(a.file, 8), 22050u);
    EXPECT_EQ(U32(a.file, 12), 2u);
    EXPECT_EQ(U32(a.file, 16), 1u);
    const size_t first = 20 + 65536;
    EXPECT_EQ(U32(a.file, first), 1u);              // the palette comes with the first frame
    EXPECT_EQ(a.file[first + 4 + 255 * 3], 255);   // its last entry is the full colour
    // Skips the command word (4), the palette (768) and one more word (4) to reach the length.
    EXPECT_EQ(U32(a.file, first + 4 + 768 + 4), 16u * 8u);   // the decoded length
    EXPECT_EQ(U32(a.file, a.file.size() - 4), 2u);  // the end
    // The second run works in another directory, so a path that found its way into the output
    // would show as a difference too.
    EXPECT_EQ(Encode(text).file, a.file);
}

TEST(Bvcin, BadTextIsRefusedAndNothingWritten) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frames 3 gradient\n", "v.txt: no size"},
        {"size 16 8\n", "v.txt: no frames"},
        {"size 0 8\nframes 1 gradient\n", ":1: size takes"},
        {"size 1025 8\nframes 1 gradient\n", ":1: size takes"},
        {"size 16 8\nsound 7999 2 1\nframes 1 gradient\n", ":2: sound takes"},
        {"size 16 8\nsound 22050 3 1\nframes 1 gradient\n", ":2: sound takes"},
        {"size 16 8\npalette ramp 256 0 0\nframes 1 gradient\n", ":2: palette takes"},
        {"size 16 8\nframes 1 spiral\n", ":2: unknown pattern spiral"},
        {"size 16 8\nframes 1 fill\n", ":2: fill takes a colour index"},
        {"size 16 8\nframes 0 fill 3\n", ":2: frames takes"},
        {"size 16 8\nsparkle\nframes 1 fill 3\n", ":2: unknown word sparkle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result r = Encode(c.text);
        // Exactly 1, so that a crash (-1) or a shell that cannot find the tool (127) does not pass
        // for a refusal.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
        EXPECT_TRUE(r.file.empty());
    }
}

}  // namespace
