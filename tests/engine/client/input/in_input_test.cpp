// Mouse and joystick: when the mouse is captured, how its movement turns and
// moves, its buttons as keys; joystick buttons and hat as keys and its axes
// by role, through the scripted joystick of the stand-in.
#include <gtest/gtest.h>

#include "tests/engine/client/cl_test_env.h"
#include "engine/client/input/in_input.h"
#include "platform/sdl_joystick.h"
#include "platform/platform_testing.h"
#include "platform/sdl_window.h"

namespace {

std::vector<std::string> ran;
void Recorder() {
    std::string line;
    for (int i = 0; i < Cmd_ArgCount(); ++i) line += (i ? " " : "") + std::string(Cmd_Arg(static_cast<unsigned>(i)));
    ran.push_back(line);
}

class InInput : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        static bool registered = false;
        if (!registered) {
            Cmd_AddCommand("+rec", Recorder);
            Cmd_AddCommand("-rec", Recorder);
            registered = true;
        }
        ran.clear();
        SdlJoy_SetScripted(nullptr, nullptr);
        Cvar_SetForced("in_mouse", "1");
        Cvar_FindOrCreate("vid_fullscreen", "0", 0);
        Cvar_SetForced("vid_fullscreen", "0");
        In_Startup();
        cls.state = CONN_ACTIVE;
        cls.frame_time = 0.1f;
        video.active = 1;
    }
    void TearDown() override {
        In_Shutdown();
        SdlJoy_SetScripted(nullptr, nullptr);
        SdlJoy_SetScriptedFailure(JOY_OPENED);
    }
    static UserCommand Move() {
        UserCommand cmd{};
        In_AddMovement(&cmd);
        return cmd;
    }
};

TEST_F(InInput, MouseCaptureFollowsTheGame) {
    struct Case {
        const char* name;
        const char* in_mouse;
        const char* fullscreen;
        int prepared;
        KEY_DEST dest;
        bool app_active;
        bool captured;
    };
    const Case cases[] = {
        {"playing", "1", "0", 1, KEYDEST_GAME, true, true},
        {"console open in a window", "1", "0", 1, KEYDEST_CONSOLE, true, false},
        {"console open full screen", "1", "1", 1, KEYDEST_CONSOLE, true, true},
        {"menu in a window", "1", "0", 1, KEYDEST_MENU, true, false},
        {"chat line", "1", "0", 1, KEYDEST_MESSAGE, true, true},
        {"level not ready", "1", "0", 0, KEYDEST_GAME, true, false},
        {"window in the background", "1", "1", 1, KEYDEST_GAME, false, false},
        {"mouse switched off", "0", "1", 1, KEYDEST_GAME, true, false},
    };
    Cvar_FindOrCreate("vid_fullscreen", "0", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cvar_SetForced("in_mouse", c.in_mouse);
        Cvar_SetForced("vid_fullscreen", c.fullscreen);
        cl.refresh_prepared = c.prepared;
        cls.key_dest = c.dest;
        In_SetAppActive(c.app_active ? 1 : 0);
        In_UpdateMouseCapture();
        EXPECT_EQ(in_mouse.active, c.captured);
        EXPECT_EQ(SdlWin_MouseCaptured(), c.captured);
    }
}

TEST_F(InInput, MouseMovementTurnsOrMoves) {
    cl.refresh_prepared = 1;
    Cvar_SetForced("m_interpolate", "0");
    Cvar_SetForced("sensitivity", "2");
    In_UpdateMouseCapture();
    ASSERT_TRUE(in_mouse.active);

    cl.view_angles = {0, 0, 0};
    SdlWin_PostMouseMotion(10, 5);
    UserCommand cmd = Move();
    EXPECT_FLOAT_EQ(cl.view_angles[YAW], -0.022f * 20);
    EXPECT_EQ(cmd.forward_move, -10);   // no mouse look: vertical movement walks
    EXPECT_EQ(cl.view_angles[PITCH], 0.0f);

    Cmd_ExecuteLine("+mlook");
    Cmd_ExecuteLine("+strafe");
    SdlWin_PostMouseMotion(10, 5);
    cmd = Move();
    EXPECT_EQ(cmd.side_move, 20);       // strafing: horizontal movement side-steps
    EXPECT_EQ(cmd.forward_move, -10);   // and vertical walks even with mouse look
    Cmd_ExecuteLine("-strafe");
    SdlWin_PostMouseMotion(0, 5);
    Move();
    EXPECT_FLOAT_EQ(cl.view_angles[PITCH], 0.022f * 10);

    // Averaging with the previous frame.
    Cvar_SetForced("m_interpolate", "1");
    cl.view_angles = {0, 0, 0};
    in_mouse.old_dx = 4;
    SdlWin_PostMouseMotion(8, 0);
    Move();
    EXPECT_FLOAT_EQ(cl.view_angles[YAW], -0.022f * 12);

    // -mlook with lookspring centres the view.
    Cvar_SetForced("lookspring", "1");
    Cmd_ExecuteLine("-mlook");
    EXPECT_EQ(cl.view_angles[PITCH], 0.0f);
}

TEST_F(InInput, MouseButtonsAreKeys) {
    Key_SetBinding(K_MOUSE1, "+rec");
    Key_SetBinding(K_MOUSE3, "+rec");
    video.message_time = 77;
    In_MouseButtons(1);
    In_MouseButtons(1 | 4);
    In_MouseButtons(4);
    Cbuf_ExecuteAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"+rec 200 77", "+rec 202 77", "-rec 200 77"}));
}

TEST_F(InInput, ExtraButtonsAreKeysOnlyWhenFiveAreRead) {
    Key_SetBinding(K_MOUSE4, "+rec");
    Key_SetBinding(K_MOUSE5, "+rec");
    Key_SetBinding(K_JOY1, "+rec");   // what the fourth button would meet without the offset
    video.message_time = 9;
    // Three buttons: the extra bits are ignored.
    In_MouseButtons(8 | 16);
    In_MouseButtons(0);
    Cbuf_ExecuteAll();
    EXPECT_TRUE(ran.empty());
    in_mouse.button_count = IN_MOUSE_BUTTONS;
    In_MouseButtons(8);
    In_MouseButtons(8 | 16);
    In_MouseButtons(0);
    // A count past the table reads no more than five.
    in_mouse.button_count = 40;
    In_MouseButtons(32);
    Cbuf_ExecuteAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"+rec 243 9", "+rec 244 9", "-rec 243 9", "-rec 244 9"}));
    EXPECT_EQ(In_MouseButtonKey(2), K_MOUSE3);
    EXPECT_EQ(In_MouseButtonKey(3), K_MOUSE4);
}

// Start-up says nothing when there is no joystick at all; devices that do
// not open, or one whose capabilities cannot be read, are reported.
TEST_F(InInput, JoystickStartupSpeaksOnlyOfDevicesThatFail) {
    struct Case {
        JOY_OPEN found;
        const char* says;   // "" for nothing
    } cases[] = {
        {JOY_NO_DEVICE, ""},
        {JOY_NONE_VALID, "\njoystick not found -- no valid joysticks (0)\n\n"},
        {JOY_BAD_CAPABILITIES, "\njoystick not found -- invalid joystick capabilities (0)\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        In_Shutdown();
        SdlJoy_SetScriptedFailure(c.found);
        clenv::console.clear();
        In_Startup();
        EXPECT_FALSE(in_joy.available);
        if (c.says[0]) {
            EXPECT_TRUE(clenv::Has(clenv::console, c.says)) << clenv::console;
        } else {
            EXPECT_FALSE(clenv::Has(clenv::console, "joystick")) << clenv::console;
        }
    }
    // No scripted device and no joystick support running: no device.
    SdlJoy_SetScriptedFailure(JOY_OPENED);
    In_Shutdown();
    clenv::console.clear();
    In_Startup();
    EXPECT_FALSE(in_joy.available);
    EXPECT_FALSE(clenv::Has(clenv::console, "joystick")) << clenv::console;
}

TEST_F(InInput, JoystickButtonsAndHatAreKeys) {
    JoyInfo info{};
    info.button_count = 6;
    info.axis_count = 2;
    info.has_hat = true;
    JoyState state{};
    for (uint32_t& a : state.axes) a = JOY_AXIS_CENTRE;
    state.hat = JOY_HAT_CENTRED;
    SdlJoy_SetScripted(&info, &state);
    In_Startup();
    ASSERT_TRUE(in_joy.available);
    EXPECT_TRUE(clenv::Has(clenv::console, "\njoystick detected\n\n"));

    for (int k : std::initializer_list<int>{K_JOY1, K_JOY1 + 1, K_JOY1 + 2, K_JOY4, K_AUX5, K_AUX5 + 1, K_AUX29,
                                            K_AUX29 + 1, K_AUX29 + 2, K_AUX32})
        Key_SetBinding(k, "+rec");
    state.buttons = 0x3F;   // all six
    SdlJoy_SetScripted(&info, &state);
    In_PollJoystickButtons();
    Cbuf_ExecuteAll();
    std::vector<int> keys_down;
    for (const std::string& line : ran) keys_down.push_back(std::stoi(line.substr(5)));
    EXPECT_EQ(keys_down, (std::vector<int>{203, 204, 205, 206, 211, 212}));   // JOY1-JOY4, AUX5, AUX6

    // The hat: four exact positions are keys; a diagonal counts as centred.
    struct Case {
        uint32_t hat;
        uint32_t bits;
    };
    for (const Case& c : {Case{0, 1}, Case{9000, 2}, Case{18000, 4}, Case{27000, 8}, Case{4500, 0},
                          Case{JOY_HAT_CENTRED, 0}})
        EXPECT_EQ(In_HatBits(c.hat), c.bits) << c.hat;
    ran.clear();
    state.hat = 27000;
    SdlJoy_SetScripted(&info, &state);
    In_PollJoystickButtons();
    state.hat = 31500;
    SdlJoy_SetScripted(&info, &state);
    In_PollJoystickButtons();
    Cbuf_ExecuteAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"+rec 238 " + std::to_string(static_cast<int>(video.frame_time)),
                                             "-rec 238 " + std::to_string(static_cast<int>(video.frame_time))}));
}

TEST_F(InInput, JoystickAxesByRole) {
    JoyInfo info{};
    info.axis_count = 6;
    JoyState state{};
    for (uint32_t& a : state.axes) a = JOY_AXIS_CENTRE;
    SdlJoy_SetScripted(&info, &state);
    In_Startup();
    Cvar_SetForced("in_joystick", "1");

    // Default roles: X turns, Y walks. Full forward is the low end of Y.
    state.axes[JOY_AXIS_Y] = 0;
    state.axes[JOY_AXIS_X] = 32768 + 16384;   // half right
    SdlJoy_SetScripted(&info, &state);
    cl.view_angles = {0, 0, 0};
    UserCommand cmd = Move();
    EXPECT_EQ(cmd.forward_move, 160);
    EXPECT_FLOAT_EQ(cl.view_angles[YAW], 0.5f * -1.0f * 0.1f * 140.0f);

    // Inside the dead zone nothing happens.
    state.axes[JOY_AXIS_Y] = 32768 - 4000;
    state.axes[JOY_AXIS_X] = 32768 + 4000;
    SdlJoy_SetScripted(&info, &state);
    cl.view_angles = {0, 0, 0};
    cmd = Move();
    EXPECT_EQ(cmd.forward_move, 0);
    EXPECT_EQ(cl.view_angles[YAW], 0.0f);

    // Advanced: Z moves up, R strafes relative-flagged (strafing ignores the flag).
    Cvar_SetForced("joy_advanced", "1");
    Cvar_SetForced("joy_advaxisz", "5");
    Cvar_SetForced("joy_advaxisr", "19");   // 0x13: side, relative
    Cvar_SetForced("joy_advaxisx", "0");
    Cvar_SetForced("joy_advaxisy", "0");
    Cvar_SetForced("joy_upsensitivity", "1");
    Cmd_ExecuteLine("joy_advancedupdate");
    EXPECT_EQ(in_joy.role[JOY_AXIS_Z], JOY_ROLE_UP);
    EXPECT_EQ(in_joy.role[JOY_AXIS_R], JOY_ROLE_SIDE);
    EXPECT_TRUE(in_joy.relative[JOY_AXIS_R]);
    state.axes[JOY_AXIS_Z] = 65535;
    state.axes[JOY_AXIS_R] = 0;
    SdlJoy_SetScripted(&info, &state);
    cmd = Move();
    EXPECT_EQ(cmd.up_move, 199);
    EXPECT_EQ(cmd.side_move, 160);

    // Switched off, or the window in the background: no joystick movement.
    video.active = 0;
    EXPECT_EQ(Move().up_move, 0);
    video.active = 1;
    Cvar_SetForced("in_joystick", "0");
    EXPECT_EQ(Move().up_move, 0);
}

}  // namespace
