// The video settings screen: the driver choice never stays on the software
// renderer, "aplicar cambios" writes the video variables, Escape does not.
#include <string>

#include "engine/client/menu/menu.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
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

    M_Menu_Video();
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

}  // namespace
