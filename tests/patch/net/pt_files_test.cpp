// Download file rules: names, packs, storage place, resume and the memory of
// names fetched once.
#include <gtest/gtest.h>

#include "tests/patch/net/pt_fake_engine.h"

namespace {

// Checks the rules that decide which files a download may write, where they go, whether a partial
// file may be continued and whether a missing file is asked for again. The name, pack and place
// rules are called with plain arguments and need no engine. The resume and memory tests install
// the fake engine first, because their answers depend on the connection, on variables and on names
// asked for earlier. The last test ties the two sides together: asking for a file also ends a
// running windowed transfer.
TEST(DownloadFiles, NamesADownloadMayWrite) {
    struct Case {
        const char* name;
        // 1 is an ordinary file, 2 a pack named pak, one digit and .pak in lower case at the top
        // level, 0 a refusal.
        int allowed;
    };
    const Case cases[] = {
        {"maps/sample.bsp", 1},
        {"textures/wall/brick.tga", 1},
        {"sound/misc/talk.wav", 1},
        {"pak3.pak", 2},
        {"pak0.pak", 2},
        {"maps/pak3.pak", 0},     // packs only at the top
        {"pak10.pak", 0},
        {"pakx.pak", 0},
        {"extra.pak", 0},
        {"PAK3.PAK", 0},
        {"playrules.so", 0},
        {"libwsock32.so.1", 0},
        {"bin/game.DLL", 0},
        {"setup.exe", 0},
        {"config.cfg", 0},
        {"main/autoexec.CFG", 0},
        {"../main/pak0.pak", 0},
        {"maps/../../x.bsp", 0},
        {"/etc/passwd", 0},
        {"\\windows\\x.bsp", 0},
        {"maps\\x.bsp", 0},
        {"c:maps/x.bsp", 0},
        {"maps/x\n.bsp", 0},
        {"maps//x.bsp", 0},
        {"maps/", 0},
        {"", 0},
        {"fetched.lst", 0},   // the record of what this client fetched
        {"FETCHED.LST", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Patch_DownloadNameAllowed(c.name), c.allowed) << c.name;
    // Every character here is acceptable, so the name is refused for its length alone.
    EXPECT_EQ(Patch_DownloadNameAllowed(std::string(200, 'a').c_str()), 0);
}

TEST(DownloadFiles, PacksAreCheckedBeforeLoading) {
    const char* good[] = {"maps/a.bsp", "pics/b.tga", "sound/c d.wav"};
    const char* library[] = {"maps/a.bsp", "bin/playrules.so"};
    const char* config[] = {"autoexec.cfg"};
    const char* escape[] = {"../../x.tga"};
    const char* absolute[] = {"/tmp/x"};
    EXPECT_EQ(Patch_PackNamesSafe(good, 3, "pak3.pak"), 1);
    // An empty list passes. Unlike in the download name rule, a directory in front of the pack's
    // name is accepted here.
    EXPECT_EQ(Patch_PackNamesSafe(good, 0, "main/pak9.pak"), 1);
    EXPECT_EQ(Patch_PackNamesSafe(good, 3, "extra.pak"), 0);
    // The first name is fine; one bad name is enough to refuse the whole pack.
    EXPECT_EQ(Patch_PackNamesSafe(library, 2, "pak3.pak"), 0);
    EXPECT_EQ(Patch_PackNamesSafe(config, 1, "pak3.pak"), 0);
    EXPECT_EQ(Patch_PackNamesSafe(escape, 1, "pak3.pak"), 0);
    EXPECT_EQ(Patch_PackNamesSafe(absolute, 1, "pak3.pak"), 0);
    EXPECT_EQ(Patch_PackNumber("pak7.pak"), 7);
    EXPECT_EQ(Patch_PackNumber("main/pak2.pak"), 2);
    EXPECT_EQ(Patch_PackNumber("pak.pak"), -1);
}

TEST(DownloadFiles, StoragePlace) {
    struct Case {
        const char* name;
        // Players, actors and hires files go to the base directory even with this off. Maps,
        // textures, env and sound need it on, while pics and weapon models stay out of it even
        // then.
        bool download_main;
        int base;
    };
    const Case cases[] = {
        {"players/male_thug/body.mdx", false, 1}, {"models/actors/x.mdx", false, 1},
        {"hires/players/a.tga", false, 1},        {"maps/sample.bsp", false, 0},
        {"maps/sample.bsp", true, 1},             {"textures/a.tga", true, 1},
        {"env/skyrt.tga", true, 1},               {"sound/a.wav", true, 1},
        {"pics/a.tga", true, 0},                  {"models/weapons/a.md2", true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Patch_DownloadToBase(c.name, c.download_main), c.base) << c.name;
}

TEST(DownloadFiles, ResumeOnlyWholeKilobytes) {
    FakeEngine e;
    FakeInstall(e);
    // A server that has spoken the library's lines: its transfers resume
    // only on a whole kilobyte.
    EXPECT_EQ(Patch_ServerLine("\x7Fp snp"), 1);
    // 5000 is 4 * 1024 + 904 and is refused; 5120 is exactly 5 * 1024.
    EXPECT_EQ(Patch_ResumeAllowed(5000), 0);
    EXPECT_EQ(Patch_ResumeAllowed(5120), 1);
    EXPECT_EQ(Patch_ResumeAllowed(0), 1);
    EXPECT_EQ(Patch_ResumeAllowed(-1), 0);
    // A new connection to a server that never has: the engine's own chunked
    // resume keeps the whole kilobytes of any partial file.
    char suffix[16];
    Patch_ConnectSuffix(suffix, sizeof suffix);
    EXPECT_EQ(Patch_ResumeAllowed(5000), 1);
    EXPECT_EQ(Patch_ResumeAllowed(-1), 0);
    // g_fake points at the local engine, which is gone once the test returns.
    g_fake = nullptr;
}

TEST(DownloadFiles, MissingNamesAreFetchedOnce) {
    FakeEngine e;
    FakeInstall(e);
    // 0 lets the download go ahead, 1 says to do without it. The first question stores the name,
    // so the second gets 1.
    EXPECT_EQ(Patch_RequireFile("textures/a.tga"), 0);
    EXPECT_EQ(Patch_RequireFile("textures/a.tga"), 1);
    EXPECT_EQ(Patch_RequireFile("bin/game.dll"), 1);
    EXPECT_EQ(Patch_RequireFile("intro.EXE"), 1);
    EXPECT_EQ(Patch_RequireFile("hires/textures/a.tga"), 1);   // r_hires 0
    e.cvars["r_hires"] = 1;
    // Still 0 after the refusal above, so a name turned down because of r_hires is not put in the
    // memory.
    EXPECT_EQ(Patch_RequireFile("hires/textures/a.tga"), 0);
    // The memory holds 100 names; past it names are fetched every time.
    for (int i = 0; i < 98; ++i) EXPECT_EQ(Patch_RequireFile(("x/" + std::to_string(i)).c_str()), 0);
    // The two .tga names and these 98 make 100, so x/0 was still stored, while y/full below finds
    // no room and gets 0 both times.
    EXPECT_EQ(Patch_RequireFile("x/0"), 1);
    EXPECT_EQ(Patch_RequireFile("y/full"), 0);
    EXPECT_EQ(Patch_RequireFile("y/full"), 0);
    // A new level starts the memory over.
    Patch_ForgetMissing();
    EXPECT_EQ(Patch_RequireFile("textures/a.tga"), 0);
}

TEST(DownloadFiles, ExistenceTestDropsTheWindowedTransfer) {
    FakeEngine e;
    FakeInstall(e);
    std::vector<uint8_t> file = FileBytes(3000);
    // Length, id, resume field, stream size and inflated size. 3000 bytes take three chunks, so
    // the transfer is still open after this one. The id equals the tag the fake engine reports.
    std::vector<uint8_t> first = Bytes().i16(PT_XCHUNK).i32(77).i32(0).i32(3000).i32(0).b;
    first.insert(first.end(), file.begin(), file.begin() + PT_XCHUNK);
    RunExtension(PT_SVC_XDOWNLOAD, first);
    ASSERT_TRUE(Patch_TransferActive());
    Patch_RequireFile("maps/next.bsp");
    EXPECT_FALSE(Patch_TransferActive());
    EXPECT_EQ(Patch_RoundTrip(), 0);
}

}  // namespace
