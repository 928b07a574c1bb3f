// The menus in the real program with the null renderer: keys come from the
// window stand-in's key script as the window system would give them, and the
// renderer's call log shows what was drawn.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Upper-cased, blanks left out: menu texts compare the same in the engine's
// menu font and in the patch library's letters (which upper-case and draw
// no blanks, and draw an accented letter's mark as its capital's cell).
std::string Folded(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ') continue;
        char shown = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (PatchEverywhere()) {
            static constexpr struct {
                char mark, cell;
            } kCapitals[] = {{'{', 14}, {'}', 15}, {'~', 16}, {'^', 17}, {'`', 21}};
            for (const auto& k : kCapitals)
                if (c == k.mark) shown = k.cell;
        }
        out += shown;
    }
    return out;
}

// The menu text in the order drawn, second colour taken off, folded: the
// engine's menu font or, with the patch library, its grey menu letters.
std::string MenuText(const std::string& log) {
    std::string text;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int x = 0, y = 0, c = 0;
        float r = 0, g = 0, b = 0, xs = 0, ys = 0;
        if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3)
            text += char(c & 127);
        else if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %g %g %g %g %g", &x, &y, &c, &r, &g, &b, &xs, &ys) == 8 &&
                 r == g && g == b && (r == 0.65f || r == 0.95f) && xs >= 1.0f && xs < 1.1f)
            text += char(c & 127);
    }
    return Folded(text);
}

// Waits in the key script until the level is drawn (the renderer's call
// log, beside the program, names its first scene).
constexpr const char* kLevelWait = "until ref.log RenderScene \nframes 20\n";

TEST(MenuProgram, EscapeInALevelOpensTheMainMenuAndQuitWithYExits) {
    ScratchBase base;
    const std::string keys = std::string(kLevelWait) +
                             "press Escape\nframes 10\n"
                             "press Up\nuntil ref.log /pics/m_exit3.tga\nframes 5\n"   // wraps to the quit item, which glows
                             "press Return\nframes 10\n"
                             "type y\n";
    const KeyRun r = RunWithKeys(base, keys, {"+map", "sample"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    // The level was drawn, then the main menu over a screen without the 3-D view.
    const size_t scene = r.log.find("RenderScene ");
    // With the patch library the menus are drawn on its scaled screen (a
    // smaller side of 600 units) stretched over the window.
    const float scale = PatchEverywhere() ? 600.0f / 720.0f : 1.0f;
    const std::string size = std::to_string(int(1280.0f * scale)) + " " + std::to_string(int(720.0f * scale));
    const size_t backdrop = r.log.find("DrawPicStretched 0 0 " + size + " /pics/backround.tga");
    ASSERT_NE(scene, std::string::npos) << r.result.output;
    ASSERT_NE(backdrop, std::string::npos) << r.result.output;
    EXPECT_LT(scene, backdrop);
    const size_t quit_screen = r.log.find("FillRectColor 0 0 " + size + " 0 0 0 1", backdrop);
    ASSERT_NE(quit_screen, std::string::npos);
    EXPECT_FALSE(Has(r.log.substr(backdrop, quit_screen - backdrop), "RenderScene ")) << "no view under the main menu";
    // The menu pictures exist in the pack: their sizes are known.
    for (const char* pic : {"/pics/main.tga", "/pics/bramvel.tga", "/pics/quit.tga"})
        EXPECT_FALSE(Has(r.log, std::string("GetPicSize ") + pic + " 0 0")) << pic;
    // The selected item glows: its later frames are drawn.
    EXPECT_TRUE(Has(r.log, "/pics/m_exit3.tga")) << "the quit item glows";
    EXPECT_TRUE(fs::exists(base.Main() / "config.cfg"));
}

TEST(MenuProgram, TheGameMenuListsTheSlotsOfLoadAndSave) {
    ScratchBase base;
    base.Write("main/save/save3/server.ssv", "third slot comment");
    const std::string keys = std::string(kLevelWait) +
                             "press Escape\nframes 5\n"
                             "press Return\nframes 5\n"                          // the game menu, on "medio"
                             "press Down\npress Down\npress Down\nframes 5\n"   // over the blank to load game
                             "press Return\nframes 10\n"
                             "press Escape\nframes 5\n"
                             "press Down\npress Return\nframes 10\n"             // save game
                             "press Escape\npress Escape\nframes 5\n"
                             "press Up\npress Return\nframes 5\ntype y\n";
    const KeyRun r = RunWithKeys(base, keys, {"+map", "sample"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    const std::string text = MenuText(r.log);
    EXPECT_TRUE(Has(text, Folded("novatof{cilmediodif~cilreal"))) << "the skills";
    EXPECT_TRUE(Has(text, Folded("emaG daoL"))) << "the load title, drawn right to left";
    EXPECT_TRUE(Has(text, Folded("emaG evaS"))) << "the save title";
    // Slot 0 holds the autosave that starting the level wrote ("INICIO <level>").
    EXPECT_TRUE(Has(text, "INICIO")) << "the autosave in load slot 0";
    EXPECT_TRUE(Has(text, Folded("<VAC~O><VAC~O>third slot comment<VAC~O>"))) << "the load slots 1 .. 4";
    EXPECT_TRUE(Has(text, Folded("<VAC~O><VAC~O>third slot comment<VAC~O>"))) << "the save slots 1 .. 4";
}

// From the options' first item up round to the key screen: past "reset
// defaults", the last item with and without the patch library.
std::string KeyScreenUps() { return "press Up\npress Up\n"; }

TEST(MenuProgram, OptionsAndAKeyBindingReachTheConfiguration) {
    ScratchBase base;
    const std::string keys = std::string(kLevelWait) +
                             "press Escape\nframes 5\n"
                             "press Down\npress Down\npress Return\nframes 5\n"   // options, on the volume slider
                             "press Left\npress Left\npress Left\nframes 5\n"
                             + KeyScreenUps() + "press Return\nframes 5\n"       // up round to the key screen
                             "press Return\nframes 3\npress K\nframes 5\n"        // "attack": Enter, then K
                             "press Escape\nframes 3\npress Escape\nframes 5\n"   // leaving options writes the file
                             "press Up\npress Up\npress Up\npress Return\nframes 5\ntype y\n";   // quit
    const KeyRun r = RunWithKeys(base, keys, {"+map", "sample", "+set", "s_volume", "0.7"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    const std::string config = base.Read("main/config.cfg");
    EXPECT_TRUE(Has(config, "bind k \"+attack\"")) << config;
    EXPECT_TRUE(Has(config, "set s_volume \"0.400000\"")) << config;
    // The binding cursor: the renderer's character, or with the library its
    // menu characters (no plain character is drawn then).
    EXPECT_EQ(Has(r.log, "DrawChar "), !PatchEverywhere()) << "the binding cursor";
}

// The sample game's player folders on disk (the setup screen scans the disk).
void PlacePlayers(const ScratchBase& base) {
    const fs::path staged = fs::path(BV_BINARY_DIR) / "content" / "pak0" / "players";
    ASSERT_TRUE(fs::exists(staged)) << "the sample game's player folders are not built";
    fs::copy(staged, base.Main() / "players", fs::copy_options::recursive);
}

// Waits in the key script until the first frame is drawn.
constexpr const char* kStartWait = "until ref.log EndDisplayFrame\nframes 10\n";

// The menu text of each frame of the log, row by row: the characters of a
// row (one height on the screen) in order of x, folded as MenuText folds.
std::vector<std::map<int, std::string>> MenuRowsByFrame(const std::string& log) {
    std::vector<std::map<int, std::string>> frames(1);
    std::map<int, std::vector<std::pair<int, char>>> cells;
    const auto close = [&] {
        for (auto& [y, row] : cells) {
            std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::string text;
            for (const auto& cell : row) text += cell.second;
            frames.back()[y] = Folded(text);
        }
        cells.clear();
        frames.emplace_back();
    };
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int x = 0, y = 0, c = 0;
        float r = 0, g = 0, b = 0, xs = 0, ys = 0;
        if (line.rfind("EndDisplayFrame", 0) == 0)
            close();
        else if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3)
            cells[y].push_back({x, char(c & 127)});
        else if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %g %g %g %g %g", &x, &y, &c, &r, &g, &b, &xs, &ys) == 8 &&
                 r == g && g == b && (r == 0.65f || r == 0.95f) && xs >= 1.0f && xs < 1.1f)
            cells[y].push_back({x, char(c & 127)});
    }
    close();
    return frames;
}

// The sample game's default.cfg binds a key to every action of the key
// screen (the journal, reload, holster and the rest that the HUD and the
// README name), and each action lists only its own keys: with the patch
// library, "chat" shows T, not team chat's U beside it.
TEST(MenuProgram, TheKeyScreenShowsADefaultKeyForEveryAction) {
    ScratchBase base;
    const std::string keys = std::string(kStartWait) + "frames 10\n"
                             "press Escape\nframes 5\npress Escape\nframes 5\n"   // the keys screen shut, the main menu
                             "press Up\npress Return\nframes 5\ntype y\n";        // quit
    const KeyRun r = RunWithKeys(base, keys, {"+menu_keys"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    std::map<int, std::string> screen;
    for (const auto& frame : MenuRowsByFrame(r.log)) {
        int actions = 0;
        for (const auto& [y, text] : frame)
            actions += text.rfind(Folded("attack"), 0) == 0 || text.rfind(Folded("reload"), 0) == 0;
        if (actions == 2) screen = frame;
    }
    ASSERT_FALSE(screen.empty()) << "the keys screen is not drawn";
    std::string all;
    for (const auto& [y, text] : screen) all += text + "\n";
    // The engine's 31 actions, and the library's 11 after them.
    EXPECT_GE(screen.size(), PatchEverywhere() ? 42u : 31u) << all;
    EXPECT_FALSE(Has(all, "???")) << "an action without a key:\n" << all;
    for (const char* row : {"reloadR", "holsterH", "flashlightF", "diarioJ", "inventarioI"})
        EXPECT_TRUE(Has(all, "\n" + Folded(row) + "\n")) << row << " in\n" << all;
    if (PatchEverywhere()) {
        EXPECT_TRUE(Has(all, "\n" + Folded("chatT") + "\n")) << all;
        EXPECT_TRUE(Has(all, "\n" + Folded("team chatU") + "\n")) << all;
    }
}

// Every action of the key screen, top to bottom: the engine's, then the
// patch library's.
struct KeyRow {
    const char* label;
    const char* command;
};
constexpr KeyRow kEngineKeyRows[] = {
    {"attack", "+attack"},         {"next weapon", "weapnext"},     {"adelante", "+forward"},
    {"atr{s", "+back"},            {"turn left", "+left"},          {"turn right", "+right"},
    {"correr", "+speed"},          {"step left", "+moveleft"},      {"step right", "+moveright"},
    {"sidestep", "+strafe"},       {"look up", "+lookup"},          {"mirar abajo", "+lookdown"},
    {"center view", "centerview"}, {"vista rat^n", "+mlook"},       {"vista teclado", "+klook"},
    {"up / jump", "+moveup"},      {"down / crouch", "+movedown"},  {"inventario", "inven"},
    {"usar item", "invuse"},       {"soltar item", "invdrop"},      {"ant. p{gina diario", "invprev"},
    {"sig. p{gina diario", "invnext"}, {"diario", "cmd help"},      {"interactuar", "+activate"},
    {"holster", "holster"},        {"flashlight", "flashlight"},    {"hud", "hud"},
    {"reload", "reload"},          {"Positivo / Seguir", "key1"},   {"Give Special Orders", "key2"},
    {"Negativo / Esperar", "key3"},
};
constexpr KeyRow kLibraryKeyRows[] = {
    {"chat", "messagemode"},       {"team chat", "messagemode2"},   {"arma anterior", "weapprev"},
    {"tuber~a", "use pipe"},       {"pistola", "use pistol"},       {"shotgun", "use shotgun"},
    {"tommygun", "use tommygun"},  {"ametralladora", "use heavy machinegun"},
    {"lanzagranadas", "use grenade launcher"}, {"bazuca", "use bazooka"}, {"lanzallamas", "use flamethrower"},
};

// The label beside each waiting cursor ('=') of the log, in the order the
// frames drew them, a repeat of the one before left out: the highlighted
// menu text on the cursor's row. Without the library the cursor is the
// renderer's plain character, alone on its row; with it, one of the
// library's characters drawn a unit above its row, whose letters stand two
// units above theirs.
std::vector<std::string> LabelsBesideTheWaitingCursor(const std::string& log) {
    std::vector<std::string> labels;
    std::map<int, std::vector<std::pair<int, char>>> highlighted;
    int cursor_row = INT32_MIN;
    std::map<int, int> plain_equals;   // the renderer's '=' characters by row
    const auto close = [&] {
        // The plain cursor is alone on its row (the console's rules of '='
        // are not).
        for (const auto& [y, count] : plain_equals)
            if (count == 1) cursor_row = y;
        plain_equals.clear();
        if (cursor_row != INT32_MIN) {
            auto& row = highlighted[cursor_row];
            std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::string text;
            for (const auto& cell : row) text += cell.second;
            if (labels.empty() || labels.back() != Folded(text)) labels.push_back(Folded(text));
        }
        highlighted.clear();
        cursor_row = INT32_MIN;
    };
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int x = 0, y = 0, c = 0;
        float r = 0, g = 0, b = 0, xs = 0, ys = 0;
        if (line.rfind("EndDisplayFrame", 0) == 0) {
            close();
        } else if (sscanf(line.c_str(), "DrawChar %d %d %d", &x, &y, &c) == 3) {
            if (c == '=') ++plain_equals[y];
        } else if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3) {
            if (c >= 128) highlighted[y].push_back({x, char(c & 127)});
        } else if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %g %g %g %g %g", &x, &y, &c, &r, &g, &b, &xs, &ys) == 8 &&
                   r == g && g == b && r == 0.95f) {
            if (c == '=' && xs == 1.0f) cursor_row = y + 1;
            else highlighted[y + (xs > 1.01f ? 2 : 1)].push_back({x, char(c & 127)});
        }
    }
    close();
    return labels;
}

// The player walks down the key screen row by row and binds a key of his
// own on each (Enter, then the key): the cursor stands beside the row it
// selects on every row, and the configuration binds each key to the
// command of the row it stood beside.
TEST(MenuProgram, EveryKeyScreenRowBindsTheActionItsCursorStandsBeside) {
    std::vector<KeyRow> rows(std::begin(kEngineKeyRows), std::end(kEngineKeyRows));
    if (PatchEverywhere()) rows.insert(rows.end(), std::begin(kLibraryKeyRows), std::end(kLibraryKeyRows));
    // A key of its own for each row: letters, digits, then punctuation (the
    // function keys run their bindings even in menus).
    std::vector<std::string> key_names, bound_names;
    for (char c = 'A'; c <= 'Z'; ++c) {
        key_names.push_back(std::string(1, c));
        bound_names.push_back(std::string(1, char(c - 'A' + 'a')));
    }
    for (char c = '0'; c <= '9'; ++c) key_names.push_back(std::string(1, c)), bound_names.push_back(std::string(1, c));
    for (const char* c : {"[", "]", ",", ".", "/", "-", "="}) key_names.push_back(c), bound_names.push_back(c);
    ASSERT_GE(key_names.size(), rows.size());

    ScratchBase base;
    std::string keys = std::string(kStartWait);
    for (size_t k = 0; k < rows.size(); ++k)
        keys += "press Return\nframes 3\npress " + key_names[k] + "\nframes 3\npress Down\nframes 3\n";
    keys += "press Escape\nframes 5\npress Escape\nframes 5\n"   // the keys screen shut, the main menu
            "press Up\npress Return\nframes 5\ntype y\n";        // quit
    const KeyRun r = RunWithKeys(base, keys, {"+menu_keys"}, 200);
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    const std::vector<std::string> beside = LabelsBesideTheWaitingCursor(r.log);
    const std::string config = base.Read("main/config.cfg");
    std::string seen;
    for (const std::string& label : beside) seen += label + "\n";
    ASSERT_EQ(beside.size(), rows.size()) << "rows the cursor stood beside while waiting:\n" << seen;
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k].label);
        EXPECT_EQ(beside[k], Folded(rows[k].label)) << "the cursor's row while the key of row " << k << " was awaited";
        EXPECT_TRUE(Has(config, "bind " + bound_names[k] + " \"" + rows[k].command + "\"")) << config;
    }
}

TEST(MenuProgram, PlayerSetupWritesSkinAndExtras) {
    ScratchBase base;
    PlacePlayers(base);
    const std::string keys = std::string(kStartWait) +
                             "press Escape\nframes 5\n"
                             "press Down\npress Return\nframes 5\n"     // multiplayer
                             "press Down\npress Down\npress Return\nframes 10\n"   // player setup
                             "press Down\npress Down\npress Right\nframes 10\n"    // the next head skin
                             "press Escape\nframes 5\npress Escape\nframes 5\n"
                             "press Up\npress Up\npress Return\nframes 5\ntype y\n";
    const KeyRun r = RunWithKeys(base, keys, {"+echo", "menus"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    if (PatchEverywhere()) {
        // The library's place right of the items (menus on 1066 x 600 units
        // over 1280 x 720, the items clear of the backdrop's panel), 65
        // degrees high.
        int scenes = 0;
        std::istringstream in(r.log);
        for (std::string line; std::getline(in, line);) {
            int x = 0, y = 0, w = 0, h = 0;
            float fov_x = 0, fov_y = 0;
            if (sscanf(line.c_str(), "RenderScene %d %d %d %d fov %g %g", &x, &y, &w, &h, &fov_x, &fov_y) != 6 ||
                fov_y != 65)
                continue;
            ++scenes;
            EXPECT_NEAR(x, 872, 2) << line;   // the items moved right of the backdrop's panel
            EXPECT_NEAR(y, 104, 2) << line;
            EXPECT_NEAR(w, 300, 1) << line;
            EXPECT_NEAR(h, 480, 2) << line;
        }
        EXPECT_GT(scenes, 0) << "the preview at its rectangle";
    } else {
        EXPECT_TRUE(Has(r.log, "RenderScene 800 144 440 529 fov 40 ")) << "the preview at its rectangle";
    }
    for (const char* part : {"legs.mdx ok", "body.mdx ok", "head.mdx ok", "w_shotgun.mdx ok"})
        EXPECT_TRUE(Has(r.log, std::string("LoadModel players/male_thug/") + part)) << part;
    EXPECT_TRUE(Has(r.log, "LoadSkin players/male_thug/head_018.tga ok"));
    const std::string config = base.Read("main/config.cfg");
    EXPECT_TRUE(Has(config, "set skin \"male_thug/018 001 001\"")) << config;
    EXPECT_TRUE(Has(config, "set extras \"0000\"")) << config;
}

TEST(MenuProgram, StartServerRunsADeathmatchLevel) {
    ScratchBase base;
    fs::copy_file(fs::path(BV_OUT_DIR) / "main" / "maps.lst", base.Main() / "maps.lst");
    const std::string keys = std::string(kStartWait) +
                             "press Escape\nframes 5\n"
                             "press Down\npress Return\nframes 5\n"    // multiplayer
                             "press Down\npress Return\nframes 5\n"    // start server
                             "press Down\npress Down\npress Down\npress Down\npress Down\n"
                             "press Down\npress Down\npress Down\npress Down\n"   // " begin"
                             "press Return\nuntil ref.log RenderScene \nframes 20\n"
                             "press Escape\nframes 5\npress Up\npress Up\npress Return\nframes 5\ntype y\n";
    // A command on the command line: the program starts at the console, not in the sample level.
    const KeyRun r = RunWithKeys(base, keys, {"+set", "developer", "1", "+echo", "menus"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_FALSE(Has(r.result.output, "couldn't find")) << r.result.output;
    EXPECT_TRUE(Has(r.log, "BeginLevelLoad SAMPLE")) << r.result.output;   // the list upper-cases
    EXPECT_TRUE(Has(r.log, "RenderScene ")) << r.result.output;
    EXPECT_TRUE(Has(r.result.output, "deathmatch")) << r.result.output;
}

TEST(MenuProgram, TheJoinScreenFindsAServerOfTheAddressBookAndJoinsIt) {
    ScratchBase server_base;
    ScratchBase client_base;
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(server_base));
    ServerProcess server(server_base.root, {"+set", "developer", "1", "+set", "verbose", "1", "+set", "hostname", "menuhost",
                                          "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    const std::string keys = std::string(kStartWait) +
                             "press Escape\nframes 5\n"
                             "press Down\npress Return\nframes 5\n"      // multiplayer
                             "press Return\nuntil main/jconsole.log menuhost\nframes 10\n"   // join: the server answers
                             "press Down\npress Down\nframes 5\n"        // over the title to the first server
                             "press Return\nuntil ref.log RenderScene \nframes 10\n"
                             "press Escape\nframes 5\npress Up\npress Up\npress Return\nframes 5\ntype y\n";
    KeyRun client;
    std::atomic<bool> done{false};
    std::thread run([&] {
        client = RunWithKeys(client_base, keys, {"+set", "clientport", "-1", "+set", "adr0", address, "+set", "logfile", "2",
                                                  "+echo", "menus"});
        done = true;
    });
    while (!done) server.Pump(100);
    run.join();
    EXPECT_EQ(client.result.status, 0) << client.result.output;
    EXPECT_TRUE(Has(client.result.output, "Connecting to " + address)) << client.result.output;
    // The server's name was drawn in the join list.
    const std::string text = MenuText(client.log);
    EXPECT_TRUE(Has(text, Folded("menuhost"))) << text;
    EXPECT_TRUE(Has(server.Output(), "Begin() from ")) << server.Output();
}

// The status line under the join list's first server: with the patch
// library the server's address, without it the program's own hint. The
// status line is the text drawn right after its bar across the screen's
// bottom (a fill 8 pixels high in colour 2).
TEST(MenuProgram, TheJoinListsStatusLineNamesTheSelectedServer) {
    ScratchBase server_base;
    ScratchBase client_base;
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(server_base));
    ServerProcess server(server_base.root, {"+set", "hostname", "statushost", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    const std::string keys = std::string(kStartWait) +
                             "press Escape\nframes 5\n"
                             "press Down\npress Return\nframes 5\n"   // multiplayer
                             "press Return\nuntil main/jconsole.log statushost\nframes 10\n"   // join: the server answers
                             "press Down\npress Down\nframes 10\n"   // over the title to the first server
                             "close\n";
    KeyRun client;
    std::atomic<bool> done{false};
    std::thread run([&] {
        client = RunWithKeys(client_base, keys, {"+set", "clientport", "-1", "+set", "adr0", address, "+set", "logfile", "2",
                                                  "+echo", "menus"});
        done = true;
    });
    while (!done) server.Pump(100);
    run.join();
    EXPECT_TRUE(Has(client.result.output, "statushost")) << client.result.output;
    // Every status line drawn, folded as the menu letters are.
    // Its characters share one row; what follows on another row is not its.
    std::vector<std::string> lines;
    std::istringstream in(client.log);
    bool in_status = false;
    int row = -1;
    for (std::string line; std::getline(in, line);) {
        int x = 0, y = 0, w = 0, h = 0, c = 0;
        if (sscanf(line.c_str(), "FillRect %d %d %d %d %d", &x, &y, &w, &h, &c) == 5 && x == 0 && h == 8 && c == 2) {
            lines.emplace_back();
            in_status = true;
            row = -1;
        } else if (in_status && (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3 ||
                                 sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &c) == 3 ||
                                 sscanf(line.c_str(), "DrawChar %d %d %d", &x, &y, &c) == 3) &&
                   (row < 0 || y == row)) {
            row = y;
            lines.back() += char(c & 127);
        } else {
            in_status = false;
        }
    }
    ASSERT_FALSE(lines.empty()) << client.log.substr(0, 4000);
    for (std::string& l : lines) l = Folded(l);
    const std::string expected = Folded(PatchEverywhere() ? address : "press ENTER to connect");
    EXPECT_EQ(lines.back(), expected) << "status lines seen: " << lines.size();
}

}  // namespace
