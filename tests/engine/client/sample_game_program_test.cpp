// The sample game as a new player meets it: the real program over the built
// pack with the null renderer (its call log shows what was drawn), keys from
// the window stand-in's key script, and dedicated servers in other processes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadFile(const fs::path& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Waits in the key script until the first frame is drawn.
constexpr const char* kStartWait = "until ref.log EndDisplayFrame\nframes 10\n";

// Leaves a running level through the main menu's quit item.
constexpr const char* kQuit = "press Escape\nframes 5\npress Up\npress Return\nframes 5\ntype y\n";

// New Game, after the difficulty, starts the story at its first street.
TEST(SampleGameProgram, NewGameFromTheGameMenuStartsTheStorysFirstStreet) {
    ScratchBase base;
    // Started at the console (a command on the command line), so the only
    // level is the one New Game starts.
    const std::string keys = std::string(kStartWait) +
                             "press Escape\nframes 5\n"   // the main menu, on "game"
                             "press Return\nframes 5\n"   // the game menu, on "medio"
                             "press Return\nuntil ref.log RenderScene \nframes 20\n" +
                             std::string(kQuit);
    const KeyRun r = RunWithKeys(base, keys, {"+echo", "menus"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_FALSE(Has(r.result.output, "Unknown command \"newgame\"")) << r.result.output;
    EXPECT_EQ(r.log.find("BeginLevelLoad sample"), std::string::npos) << "the sample level, not the story";
    const size_t load = r.log.find("BeginLevelLoad sr1");
    ASSERT_NE(load, std::string::npos) << r.result.output;
    EXPECT_NE(r.log.find("RenderScene ", load), std::string::npos) << "the level is drawn";
}

// A team-play spectator joins team 1 with key 1 and team 2 with key 2 (the
// sample game's bindings reach the game's exact team words).
TEST(SampleGameProgram, TheDigitKeysJoinTheTeamsOfATeamMatch) {
    ScratchBase server_base;
    PlaceGameLibrary(server_base);
    ServerProcess server(server_base.root, {"+set", "deathmatch", "1", "+set", "teamplay", "1", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    const struct {
        const char* name;
        const char* key;
        const char* team;
    } players[] = {{"Alice", "1", "Zavodoz"}, {"Bob", "2", "Zorod'u Rude"}};
    for (const auto& p : players) {
        SCOPED_TRACE(p.name);
        ScratchBase base;
        // The key goes on being pressed until the player has surely entered;
        // once on a team it only selects a weapon.
        std::string keys = "until ref.log RenderScene \nframes 20\n";
        for (int i = 0; i < 10; ++i) keys += std::string("press ") + p.key + "\nframes 30\n";
        keys += kQuit;
        KeyRun client;
        std::atomic<bool> done{false};
        std::thread run([&] {
            client = RunWithKeys(base, keys, {"+set", "clientport", "-1", "+set", "name", p.name, "+connect", address});
            done = true;
        });
        while (!done) server.Pump(100);
        run.join();
        const std::string joined = std::string(p.name) + " joined " + p.team;
        EXPECT_TRUE(server.WaitFor(joined, 10)) << server.Output() << "\nclient:\n" << client.result.output;
    }
    EXPECT_FALSE(Has(server.Output(), "not a valid item")) << server.Output();
}

// Player setup lists the model folders it finds on disk: the build installs
// every player file of the pack loose in main/ as well.
TEST(SampleGameProgram, PlayerSetupFindsTheModelsInstalledBesideThePack) {
    const fs::path packed = fs::path(BV_BINARY_DIR) / "content" / "pak0" / "players";
    const fs::path loose = fs::path(BV_OUT_DIR) / "main" / "players";
    ASSERT_TRUE(fs::is_directory(packed)) << "the sample game is not built";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(packed)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path rel = fs::relative(entry.path(), packed);
        EXPECT_TRUE(fs::is_regular_file(loose / rel)) << "main/players/" << rel.string() << " is not installed";
    }
    EXPECT_GT(files, 0);
    ASSERT_TRUE(fs::is_directory(loose));

    ScratchBase base;
    fs::copy(loose, base.Main() / "players", fs::copy_options::recursive);
    const std::string keys = std::string(kStartWait) +
                             "press Escape\nframes 5\n"
                             "press Down\npress Return\nframes 5\n"                  // multiplayer
                             "press Down\npress Down\npress Return\nframes 10\n"    // player setup
                             "press Escape\nframes 5\npress Escape\nframes 5\n"
                             "press Up\npress Up\npress Return\nframes 5\ntype y\n";
    const KeyRun r = RunWithKeys(base, keys, {"+echo", "menus"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_FALSE(Has(r.result.output, "No valid player models found")) << r.result.output;
    for (const char* part : {"legs.mdx ok", "body.mdx ok", "head.mdx ok"})
        EXPECT_TRUE(Has(r.log, std::string("LoadModel players/male_thug/") + part)) << part;
}

// What the README tells a new player matches the program: the window's
// first mode, the cheat's name, and the sample door.
TEST(SampleGameProgram, TheReadmeTellsWhatTheProgramDoes) {
    const std::string readme = ReadFile(fs::path(BV_SOURCE_DIR) / "README.md");
    EXPECT_TRUE(Has(readme, "opens a 1280 x 720 window"));
    EXPECT_FALSE(Has(readme, "640 x 480 window"));
    EXPECT_TRUE(Has(readme, "`immortal`"));
    EXPECT_FALSE(Has(readme, "`god`"));
    EXPECT_TRUE(Has(readme, "door between the rooms opens as you walk up to it"));
    EXPECT_FALSE(Has(readme, "E opens nothing")) << "doors are built";
}

TEST(SampleGameProgram, OnlyAGivenParentalPasswordIsChecked) {
    const struct {
        std::vector<std::string> args;
        bool checked;
    } cases[] = {{{}, false}, {{"+set", "parental_password", "guess"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checked);
        ScratchBase base;
        // "wait" counts host frames, which run faster than client frames:
        // room for many client frames before the end.
        std::string frames;
        for (int i = 0; i < 300; ++i) frames += "wait\n";
        base.Write("main/frames.cfg", frames + "quit\n");
        std::vector<std::string> args = {"+set", "vid_ref", "null"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"+exec", "frames.cfg"});
        const ProgramResult r = RunProgram(base.root, args, 60);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(Has(r.output, "Loading ref_null.so")) << r.output;
        EXPECT_EQ(Has(r.output, "Password incorrect, parental lock un-changed."), c.checked) << r.output;
    }
}

// The deathmatch scoreboard draws the leader's portrait over the game view:
// a model view with no world of its own. Beside the figure, the screen's
// left part is the game view it was before the scoreboard opened; in the
// middle of the left two thirds the leader's figure stands.
TEST(SampleGameProgram, TheScoreboardPortraitDrawsNoWorldOfItsOwn) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    ScratchBase base;
    PlaceGameLibrary(base);
    std::string script = "map sample\n";
    for (int i = 0; i < 300; ++i) script += "wait\n";
    script += "framedump plain\nscore\n";
    for (int i = 0; i < 300; ++i) script += "wait\n";
    script += "framedump scores\n";
    for (int i = 0; i < 100; ++i) script += "wait\n";
    script += "quit\n";
    base.Write("main/view.cfg", script);
    const std::string out = RunUnderXvfb(base.root, {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set",
                                                     "vid_fullscreen", "0", "+set", "deathmatch", "1", "+exec",
                                                     "view.cfg"});
    Picture plain, scores;
    ASSERT_TRUE(ReadDump(base.Main() / "plain.tga", plain)) << out;
    ASSERT_TRUE(ReadDump(base.Main() / "scores.tga", scores)) << out;
    ASSERT_EQ(plain.width, scores.width);
    ASSERT_EQ(plain.height, scores.height);
    // A strip down the left edge, below the title and above the name (the
    // figure stands in the middle of the left two thirds).
    double diff = 0;
    int n = 0;
    for (int y = 60; y < plain.height - 100; ++y)
        for (int x = 0; x < plain.width / 8; ++x)
            for (int k = 0; k < 3; ++k, ++n) {
                const size_t at = (size_t(y) * size_t(plain.width) + size_t(x)) * 3 + size_t(k);
                diff += std::abs(int(plain.rgb[at]) - int(scores.rgb[at]));
            }
    EXPECT_LT(diff / n, 4.0) << "the portrait drew a world view over the game view";
    // The pixels the figure covers: most of a box round the portrait's
    // middle changes.
    int changed = 0, box = 0;
    for (int y = plain.height / 3; y < plain.height * 2 / 3; ++y)
        for (int x = plain.width / 3 - 30; x < plain.width / 3 + 30; ++x, ++box) {
            const size_t at = (size_t(y) * size_t(plain.width) + size_t(x)) * 3;
            int d = 0;
            for (size_t k = 0; k < 3; ++k) d += std::abs(int(plain.rgb[at + k]) - int(scores.rgb[at + k]));
            changed += d > 24;
        }
    EXPECT_GT(changed * 2, box) << "no figure in the portrait: " << changed << " of " << box << " pixels changed";
}

// The sample game speaks English; the game folder es/ beside main/ plays
// it with the messages translated into Spanish.
TEST(SampleGameProgram, EnglishByDefaultAndSpanishInItsOwnGameFolder) {
    const struct {
        const char* game;   // "" : the sample game itself
        const char* entered;
        const char* other_language;
    } cases[] = {{"", " entered the game", "ha entrado"}, {"es", " ha entrado en la partida", "entered the game"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        ScratchBase base;
        PlaceGameLibrary(base);
        std::vector<std::string> args = {"+set", "deathmatch", "1", "+map", "sample"};
        if (c.game[0]) {
            const fs::path folder = fs::path(BV_OUT_DIR) / c.game;
            ASSERT_TRUE(fs::is_regular_file(folder / "messages.txt")) << "the game folder is not built";
            fs::copy(folder, base.root / c.game, fs::copy_options::recursive);
            args.insert(args.begin(), {"+set", "game", c.game});
        }
        ServerProcess server(base.root, args);
        ASSERT_TRUE(server.Ready()) << server.Output();
        // A watcher in the game reads the line the next player's entry prints.
        TestClient watcher("Wat"), ann("Ann");
        ASSERT_TRUE(watcher.Connect(server.Port(), "\\name\\Wat\\skin\\male_thug/001 001 001", 20000))
            << watcher.Error();
        ASSERT_TRUE(ann.Connect(server.Port(), "\\name\\Ann\\skin\\male_thug/001 001 001", 20000)) << ann.Error();
        EXPECT_TRUE(watcher.PumpUntil([&] { return Has(watcher.AllPrints(), std::string("Ann") + c.entered); }, 20000))
            << watcher.AllPrints();
        EXPECT_FALSE(Has(watcher.AllPrints(), c.other_language)) << watcher.AllPrints();
    }
}

// "map end.tga" typed at the console during a level shows the picture as
// it does from the command line, once the console gives the keys back (the
// still waits under the console).
TEST(SampleGameProgram, APictureMapTypedDuringALevelIsShown) {
    ScratchBase base;
    const std::string keys = "until ref.log RenderScene \nframes 20\n"
                             "press `\nframes 5\ntype map end.tga;toggleconsole\npress Return\nframes 5\n"
                             "until ref.log /pics/end.tga\nframes 20\n"
                             "press `\nframes 5\ntype quit\npress Return\n";
    const KeyRun r = RunWithKeys(base, keys, {"+set", "developer", "1", "+map", "sample"});
    const size_t load = r.log.find("BeginLevelLoad sample");
    ASSERT_NE(load, std::string::npos) << r.result.output;
    EXPECT_NE(r.log.find("/pics/end.tga", load), std::string::npos) << r.result.output;
    // The level start's rule line reads as a line on the terminal.
    EXPECT_TRUE(Has(r.result.output, "\n" + std::string(37, '-') + "\n")) << r.result.output;
    EXPECT_FALSE(Has(r.result.output, "???")) << r.result.output;
}

}  // namespace
