// The player setup screen over model folders in a scratch game folder: the
// scan (skins, skin folders, extras, incomplete folders), the starting
// choices from `skin` and `extras`, the preview and what leaving writes.
#include <cstdio>
#include <string>

#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

// Builds a game folder in which each model folder is complete or broken in its own way, then
// drives the setup menu by key events and judges it by the renderer's log and the variables. SetUp
// creates the variables, registers the menu commands and writes the folders, so a test only has to
// change a variable before it opens the menu. DrawText draws one frame and keeps its log in
// last_log, which the Count checks read. Choices are mostly checked after Escape, because leaving
// the menu is what writes them back.
class PlayerSetupTest : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        for (const char* name : {"maxclients", "paused", "hand", "rate", "allow_download_players"})
            Cvar_FindOrCreate(name, "0", 0);
        Cvar_FindOrCreate("name", "player", 0);
        Cvar_FindOrCreate("skin", "male_thug/001 001 001", 0);
        Cvar_FindOrCreate("extras", "0", 0);
        // Puts the rate on one of the menu's own speeds; the test of user defined rates replaces
        // it with 8000, which is not one.
        Cvar_SetString("rate", "25000");
        Menu_RegisterCommands();
        MakeActive();
        // Makes 27 skins, from head_001.tga to legs_009.tga; the fixed "_00" gives three digits
        // only while i stays below 10.
        for (int i = 1; i <= 9; ++i)
            for (const char* part : {"head", "body", "legs"}) Touch("male_thug/" + std::string(part) + "_00" + std::to_string(i) + ".tga");
        // no_body has every skin but no body.mdx, and no_legs has the model but no legs skin, so
        // neither may be listed. tailor has a model and no skins of its own, so it depends on its
        // skinfolder.txt.
        for (const char* f : {"male_thug/body.mdx", "male_thug/head.mdx", "male_thug/legs.mdx", "male_thug/head1.mdx",
                              "male_thug/body_001p1.tga", "male_thug/head_501.tga", "female_chick/body.mdx",
                              "female_chick/head_001.tga", "female_chick/body_001.tga", "female_chick/legs_001.tga",
                              "no_body/head_001.tga", "no_body/body_001.tga", "no_body/legs_001.tga",
                              "no_legs/body.mdx", "no_legs/head_001.tga", "no_legs/body_001.tga",
                              "tailor/body.mdx"})
            Touch(f);
        Write("players/male_thug/extras.txt", "1 Hats\n+hat\n+cap\n7 Dropped\n+lost\n");
        Write("players/tailor/skinfolder.txt", "players/female_chick/\n");
    }
    void TearDown() override {
        // A test may end with a menu still open, as the one on rates does.
        M_CloseAllMenus();
        ClientScreen::TearDown();
    }
    // One byte is enough, since the tests need these files to exist by name and not to hold a real
    // model or picture.
    void Touch(const std::string& file) { reftest::WriteFile(Game() / "players" / file, reftest::Bytes{1}); }
    void Write(const std::string& path, const std::string& text) {
        reftest::WriteFile(Game() / path, reftest::Bytes(text.begin(), text.end()));
    }
    static void Key(int key) { Menu_KeyEvent(key); }
    // The menu text drawn on screen, second colour taken off.
    std::string DrawText() {
        // Throws away what was logged before, so that last_log holds this one frame.
        TakeLog();
        Menu_DrawActive();
        last_log = TakeLog();
        std::string text;
        for (const std::string& line : last_log) {
            int x = 0, y = 0, c = 0;
            // The second colour is the high bit: 200 & 127 gives 72, 'H'. Codes below 32 after
            // masking are not text and are dropped.
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3 && (c & 127) >= 32) text += char(c & 127);
        }
        return text;
    }
    // Keys do not refresh this; call DrawText again after a key press before counting in it.
    scrtest::Lines last_log;
};

TEST_F(PlayerSetupTest, StartsOnTheSkinsOfTheVariableAndWritesThemBack) {
    Cvar_SetString("skin", "male_thug/002 005 001");
    // Goes through the command buffer, so the registration of the command is covered as well as
    // the menu.
    Cbuf_AddText("menu_playerconfig\n");
    Cbuf_ExecuteAll();
    ASSERT_EQ(Menu_Depth(), 1);
    EXPECT_STREQ(Cvar_String("hand"), "0");
    const std::string text = DrawText();
    EXPECT_NE(text.find("head_002"), std::string::npos) << text;
    EXPECT_NE(text.find("body_005"), std::string::npos) << text;
    EXPECT_NE(text.find("legs_001"), std::string::npos) << text;
    EXPECT_EQ(text.find("p1"), std::string::npos) << "body_001p1 is not offered";
    // Models listed: female_chick, male_thug, tailor (no_body and no_legs are not).
    EXPECT_EQ(text.find("no_body"), std::string::npos);
    EXPECT_EQ(Count(last_log, "RenderScene 400 96 220 354 fov 40 "), 1);
    EXPECT_EQ(Count(last_log, "LoadModel players/male_thug/legs.mdx ok"), 1);
    EXPECT_EQ(Count(last_log, "LoadSkin players/male_thug/legs_001.tga ok"), 1);
    // The weapon model is not among the files made, so the expected text stops before "ok" and
    // counts just the attempt to load it.
    EXPECT_EQ(Count(last_log, "LoadModel players/male_thug/w_shotgun.mdx"), 1);
    Key(K_ESCAPE);
    EXPECT_STREQ(Cvar_String("skin"), "male_thug/002 005 001");
    // The variable began as "0" and comes back as one digit for each of the four extras groups.
    EXPECT_STREQ(Cvar_String("extras"), "0000");
    EXPECT_STREQ(Cvar_String("name"), "player");
    EXPECT_EQ(Menu_Depth(), 0);
}

TEST_F(PlayerSetupTest, ASkinWithoutAFolderTakesTheFirstSkinsOfMaleThug) {
    Cvar_SetString("skin", "nonsense");
    Menu_PlayerConfig();
    Key(K_ESCAPE);
    EXPECT_STREQ(Cvar_String("skin"), "male_thug/001 001 001");
}

TEST_F(PlayerSetupTest, HeadsOfTheFiveHundredsUseTheAlternativeHead) {
    Cvar_SetString("skin", "male_thug/501 001 001");
    Menu_PlayerConfig();
    DrawText();
    EXPECT_EQ(Count(last_log, "LoadModel players/male_thug/head1.mdx ok"), 1);
    // "head.mdx" does not occur within "head1.mdx", so this count cannot pick up the line expected
    // above.
    EXPECT_EQ(Count(last_log, "LoadModel players/male_thug/head.mdx"), 0);
    EXPECT_EQ(Count(last_log, "LoadSkin players/male_thug/head_501.tga ok"), 1);
}

TEST_F(PlayerSetupTest, ExtrasOfferTheirGroupAndAreWrittenAsDigits) {
    Menu_PlayerConfig();
    std::string text = DrawText();
    // Group titles are separator labels, drawn right to left.
    EXPECT_NE(text.find("staH"), std::string::npos) << text;
    EXPECT_NE(text.find(")desunu("), std::string::npos);
    EXPECT_EQ(text.find("deppord"), std::string::npos);
    // Down to the first extras spin: model, head, body, legs, extras 1.
    for (int i = 0; i < 5; ++i) Key(K_DOWNARROW);
    // Moves the first group from nothing, 0, to its first entry, 1, which is the leading digit in
    // the "1000" checked below.
    Key(K_RIGHTARROW);   // "hat"
    text = DrawText();
    EXPECT_EQ(Count(last_log, "LoadModel players/male_thug/hat.mdx"), 1);
    Key(K_ESCAPE);
    EXPECT_STREQ(Cvar_String("extras"), "1000");
}

TEST_F(PlayerSetupTest, UserDefinedRatesStayUntilASpeedIsChosen) {
    Cvar_SetString("rate", "8000");
    Menu_PlayerConfig();
    EXPECT_NE(DrawText().find("User defined"), std::string::npos);
    Key(K_ESCAPE);
    EXPECT_STREQ(Cvar_String("rate"), "8000");
    Menu_PlayerConfig();
    // name, model, head, body, legs, four extras, speed.
    for (int i = 0; i < 9; ++i) Key(K_DOWNARROW);
    // From "User defined", one step left lands on 25000. The menu is still open when the rate is
    // read, so the choice has to take effect at once and not on leaving.
    Key(K_LEFTARROW);
    EXPECT_STREQ(Cvar_String("rate"), "25000");
}

TEST_F(PlayerSetupTest, ModelChangesKeepEachModelsChoicesInsideItsLists) {
    Menu_PlayerConfig();
    DrawText();
    Key(K_DOWNARROW);    // model spin
    Key(K_LEFTARROW);    // female_chick, one skin per part
    std::string text = DrawText();
    EXPECT_NE(text.find("female_chick"), std::string::npos);
    EXPECT_EQ(Count(last_log, "LoadSkin players/female_chick/head_001.tga ok"), 1);
    for (int i = 0; i < 2; ++i) Key(K_RIGHTARROW);   // male_thug, then tailor
    DrawText();
    // The tailor's skins come from the folder its skinfolder.txt names.
    EXPECT_EQ(Count(last_log, "LoadModel players/tailor/body.mdx ok"), 1);
    EXPECT_EQ(Count(last_log, "LoadSkin players/female_chick/body_001.tga ok"), 1);
    Key(K_ESCAPE);
    // The model keeps its own name here although its skins were loaded from female_chick.
    EXPECT_STREQ(Cvar_String("skin"), "tailor/001 001 001");
}

TEST_F(PlayerSetupTest, NoModelsOpenNothing) {
    std::error_code ec;
    std::filesystem::remove_all(Game() / "players", ec);
    // Empties the console text, so the message found at the end must come from this command.
    TakeConsole();
    Cbuf_AddText("menu_playerconfig\n");
    Cbuf_ExecuteAll();
    EXPECT_EQ(Menu_Depth(), 0);
    ASSERT_NE(menu_multiplayer_status, nullptr);
    EXPECT_STREQ(menu_multiplayer_status, "No valid player models found");
    EXPECT_NE(TakeConsole().find("No valid player models found"), std::string::npos);
}

}  // namespace
