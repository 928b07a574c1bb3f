// The Spanish game's captions as a player reads them: the program runs the
// sample game with `+set game es` and the captions on, the player kills
// himself, and the caption of his death cry ("<Matón> ...") is drawn over
// the game. The characters handed to the renderer are read back through
// the console font's cells: each accented letter is drawn as itself (the
// font's cells for the Spanish letters and marks), never as another letter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/drawn_text.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

// What the console font draws in a cell: the cells of the Spanish letters
// and marks, every other printable cell its own character.
std::string CellText(int c) {
    switch (c) {
        case '{': return "á";
        case '}': return "é";
        case '~': return "í";
        case '^': return "ó";
        case '`': return "ú";
        case 5: return "ñ";
        case 6: return "¡";
        case 7: return "¿";
        case 14: return "Á";
        case 15: return "É";
        case 16: return "Í";
        case 17: return "Ó";
        case 21: return "Ú";
        case 22: return "Ñ";
        default: break;
    }
    if (c > ' ' && c < 127) return std::string(1, char(c));
    char code[16];
    std::snprintf(code, sizeof code, "[%d]", c);
    return code;
}

TEST(SpanishCaptionsProgram, TheDeathCrysCaptionShowsItsOwnLetters) {
    ScratchBase base;
    const fs::path es = fs::path(BV_OUT_DIR) / "es";
    ASSERT_TRUE(fs::exists(es / "captions.txt")) << "the Spanish captions are not built";
    fs::create_directories(base.root / "es");
    for (const auto& file : fs::directory_iterator(es))
        fs::create_symlink(file.path(), base.root / "es" / file.path().filename());
    const fs::path nav = fs::path(BV_OUT_DIR) / "main" / "navdata" / "street.nav";
    ASSERT_TRUE(fs::exists(nav)) << "the street's route file is not built";
    fs::create_directories(base.Main() / "navdata");
    fs::create_symlink(nav, base.Main() / "navdata" / "street.nav");
    base.Write("main/captions.cfg", "bind k kill\n");
    // The game refuses "kill" for the first seconds after the player
    // enters: K is pressed again every 25 frames, 50 times (at the program's
    // 90 frames a second, some 14 s). The console's log is opened before the
    // game folder is taken up: it lies in main/.
    std::string keys = "until ref.log RenderScene \n";
    for (int i = 0; i < 50; ++i) keys += "press K\nframes 25\n";
    keys += "until main/jconsole.log <Mat\nframes 30\nclose\n";
    const KeyRun r = RunWithKeys(base, keys,
                                 {"+set", "game", "es", "+set", "developer", "0", "+set", "cl_captions", "1", "+set",
                                  "logfile", "2", "+exec", "captions.cfg", "+map", "street"},
                                 100);
    ASSERT_NE(base.Read("main/jconsole.log").find("<Mat"), std::string::npos) << r.result.output;
    const std::string shown = TextOverTheGame(r.log, CellText);
    // The speaker's name, and the cry itself: one of the four the death
    // may play (read without their blanks, which are not drawn).
    EXPECT_NE(shown.find("<Matón>"), std::string::npos) << shown;
    bool cry = false;
    for (std::string line : {"¡Argh!", "¡No!", "Ugh...", "¡Así no!"}) {
        std::erase(line, ' ');
        cry = cry || shown.find(line) != std::string::npos;
    }
    EXPECT_TRUE(cry) << shown;
}

}  // namespace
