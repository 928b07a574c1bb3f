// The video settings screen: the driver choice never stays on the software
// renderer, "aplicar cambios" writes the video variables, Escape does not.
#include <string>

#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

class VideoMenuTest : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        for (const char* name : {"maxclients", "paused", "vid_fullscreen"}) Cvar_FindOrCreate(name, "0", 0);
        Cvar_FindOrCreate("vid_ref", "gl", 0);
        Cvar_FindOrCreate("vid_gamma", "1", 0);
        Cvar_SetString("vid_ref", "gl");
        Cvar_SetString("vid_gamma", "1");
        Menu_RegisterCommands();
        MakeActive();
    }
    void TearDown() override {
        M_CloseAllMenus();
        ClientScreen::TearDown();
    }
};

TEST_F(VideoMenuTest, ApplyWritesTheSettingsAndEscapeDoesNot) {
    Cbuf_AddText("menu_video\n");
    Cbuf_ExecuteAll();
    ASSERT_EQ(Menu_Depth(), 1);
    Menu_DrawActive();
    Menu_KeyEvent(K_LEFTARROW);   // the software driver is refused
    Menu_KeyEvent(K_DOWNARROW);
    Menu_KeyEvent(K_RIGHTARROW);  // gl_mode 1
    Menu_KeyEvent(K_ESCAPE);
    EXPECT_STREQ(Cvar_String("gl_mode"), "0");
    EXPECT_EQ(Menu_Depth(), 0);

    Menu_Video();
    Menu_KeyEvent(K_DOWNARROW);
    Menu_KeyEvent(K_RIGHTARROW);  // gl_mode 1
    Menu_KeyEvent(K_DOWNARROW);
    Menu_KeyEvent(K_RIGHTARROW);  // screen size 10 to 11: viewsize at once
    EXPECT_STREQ(Cvar_String("viewsize"), "110");
    Menu_KeyEvent(K_UPARROW);
    Menu_KeyEvent(K_UPARROW);
    Menu_KeyEvent(K_UPARROW);     // from the driver round to "aplicar cambios"
    Menu_KeyEvent(K_ENTER);
    EXPECT_STREQ(Cvar_String("gl_mode"), "1");
    EXPECT_STREQ(Cvar_String("vid_ref"), "gl");
    EXPECT_STREQ(Cvar_String("gl_driver"), "opengl32");
    EXPECT_FLOAT_EQ(Cvar_Value("vid_gamma"), 1.0f);   // brightness 8 gives gamma 1 back
    EXPECT_STREQ(Cvar_String("gl_maxtexsize"), "128");
    EXPECT_EQ(Menu_Depth(), 0);
}

// An apply that changes nothing keeps the renderer: the gamma written back
// in its own form, the driver flag left over from the renderer's start and
// a variable the library fixes write-protected are no reasons to restart
// (nor to print that the fixed one is write protected).
TEST_F(VideoMenuTest, ApplyingUnchangedSettingsKeepsTheRenderer) {
    Cvar_FindOrCreate("gl_driver", "opengl32", 0);
    Cvar_SetString("gl_driver", "opengl32");
    Cvar_SetString("vid_gamma", "0.6");
    Cvar_SetWithFlags("gl_ext_palettedtexture", "0", CVAR_WRITE_PROTECTED);
    for (const char* name : {"vid_ref", "vid_gamma", "gl_mode", "vid_fullscreen"}) Cvar_Find(name)->modified = 0;
    Cvar_Find("gl_driver")->modified = 1;
    TakeConsole();
    Menu_Video();
    Menu_KeyEvent(K_UPARROW);   // from the driver round to "aplicar cambios"
    Menu_KeyEvent(K_ENTER);
    EXPECT_EQ(Cvar_Find("vid_ref")->modified, 0);
    EXPECT_EQ(Cvar_Find("vid_gamma")->modified, 0);
    EXPECT_STREQ(Cvar_String("vid_gamma"), "0.6");
    EXPECT_EQ(TakeConsole().find("write protected"), std::string::npos);

    // A new driver does restart it.
    Menu_Video();
    Menu_KeyEvent(K_RIGHTARROW);   // [3Dfx OpenGL]
    Menu_KeyEvent(K_UPARROW);
    Menu_KeyEvent(K_ENTER);
    EXPECT_STREQ(Cvar_String("gl_driver"), "3dfxgl");
    EXPECT_EQ(Cvar_Find("vid_ref")->modified, 1);
}

int NoItems(int, int, PatchMenuItem*) { return 0; }

// With the library's items an apply goes back to the menu it came from
// unless a game is running.
TEST_F(VideoMenuTest, WithTheLibraryApplyReturnsToThePreviousMenuOutsideAGame) {
    engine_patch_record.menu.item_info = NoItems;
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "no game");
        cls.state = playing ? CONN_ACTIVE : CONN_DISCONNECTED;
        Menu_Options();
        Menu_Video();
        ASSERT_EQ(Menu_Depth(), 2);
        Menu_KeyEvent(K_UPARROW);   // "aplicar cambios"
        Menu_KeyEvent(K_ENTER);
        EXPECT_EQ(Menu_Depth(), playing ? 0 : 1);
        M_CloseAllMenus();
    }
    cls.state = CONN_ACTIVE;
    engine_patch_record.menu.item_info = nullptr;
}

}  // namespace
