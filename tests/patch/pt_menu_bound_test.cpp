// The library's menu changes bound to the engine's menus over the null
// renderer's call log: the version text and the unsaved-settings warning,
// and the forced close that gives the current screen ESC exactly once.
#include <string>

#include "engine/client/menu/menu.h"
#include "engine/patch_layout.h"
#include "patch/patch_setup.h"
#include "patch/pt_menu.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

int g_escapes = 0;
int g_other_keys = 0;
void PlainDraw() {}
// A screen that pops itself on ESC, as every framework screen does.
const char* PoppingKey(int key) {
    if (key == 27) {
        ++g_escapes;
        M_PopMenu();
    } else {
        ++g_other_keys;
    }
    return nullptr;
}
// A screen whose ESC closes every menu itself.
const char* ClosingKey(int key) {
    if (key == 27) {
        ++g_escapes;
        M_CloseAllMenus();
    }
    return nullptr;
}

class PtMenuBound : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        Cvar_FindOrCreate("maxclients", "1", 0);
        Cvar_FindOrCreate("paused", "0", 0);
        Menu_RegisterCommands();
        MakeActive();
        // A mod without a configuration of its own: settings are not kept.
        Cvar_FindOrCreate("game", "", 0);
        Cvar_SetForced("game", "mod");
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        g_escapes = g_other_keys = 0;
    }
    void TearDown() override {
        engine_patch_record.menu.forced_close_esc = 0;
        M_CloseAllMenus();
        engine_patch_record = saved_;
        ClientScreen::TearDown();
    }
    PatchRecord saved_{};
};

TEST_F(PtMenuBound, VersionTextAndTheUnsavedWarning) {
    ASSERT_TRUE(Patch_UnsavedConfig()) << "the game folder has no config.cfg";
    M_Menu_Main();
    TakeLog();
    Menu_DrawActive();
    scrtest::Lines log = TakeLog();
    EXPECT_EQ(RowText(log, 480 - 13), "v1.21p12");
    EXPECT_EQ(RowText(log, 480 - 53), "") << "no warning on the main menu";

    M_Menu_Options();
    Menu_DrawActive();
    log = TakeLog();
    EXPECT_EQ(RowText(log, 480 - 13), "v1.21p12");
    const std::string first = RowText(log, 480 - 53);
    EXPECT_EQ(Trim(first).substr(0, 5), "NOTA:") << first;
    // "{" of "perder{n" draws the accent glyph 128.
    EXPECT_NE(first.find(char(128)), std::string::npos);
    EXPECT_EQ(Trim(RowText(log, 480 - 31)), "      HAZLOS SIN ESTAR JUGANDO UN MOD.");
}

// Closing every menu gives the current screen ESC once; its pop of the last
// screen closes the menus without a second ESC (it used to recurse).
TEST_F(PtMenuBound, ForcedCloseSendsEscOnce) {
    for (const int depth : {1, 3}) {
        SCOPED_TRACE(depth);
        g_escapes = 0;
        for (int i = 0; i < depth; ++i) {
            static const MenuKeyFn keys[3] = {PoppingKey, [](int k) { return PoppingKey(k); },
                                              [](int k) { return PoppingKey(k + 0); }};
            static const MenuDrawFn draws[3] = {PlainDraw, [] {}, [] { PlainDraw(); }};
            M_PushMenu(draws[i], keys[i]);
        }
        ASSERT_EQ(Menu_Depth(), depth);
        M_CloseAllMenus();
        EXPECT_EQ(g_escapes, 1);
        EXPECT_EQ(g_other_keys, 0);
        EXPECT_EQ(Menu_Depth(), 0);
        EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
    }
    // With no screen open nothing is sent.
    M_CloseAllMenus();
    EXPECT_EQ(g_escapes, 1);
    // A screen that closes everything on ESC is not sent ESC again from inside.
    g_escapes = 0;
    M_PushMenu(PlainDraw, ClosingKey);
    M_CloseAllMenus();
    EXPECT_EQ(g_escapes, 1);
    EXPECT_EQ(Menu_Depth(), 0);
}

}  // namespace
