// Mouse and joystick. The mouse is captured by the window stand-in (hidden,
// confined, relative movement) while the game has it; its movement turns the
// view or moves the player. The joystick is polled once per frame: its
// buttons and hat become key events, its axes move or turn.
#include "engine/client/input/in_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/client/input/cl_input.h"
#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sdl_window.h"
#include "shared/cvar_rows.h"

// Turns mouse and joystick input into key events, movement in a UserCommand and changes to
// cl.view_angles. In_Startup has to run first: it registers the variables, resets both state
// structs and opens the devices. In_UpdateMouseCapture then decides from focus, key destination
// and full screen whether the mouse is held, and In_MouseMove does nothing while it is not. Button
// and hat readings are compared with the bits of the previous reading, so key_upcalls hears about
// changes and not about held buttons. In_AddMovement applies the mouse and then the joystick to
// the same command, so their amounts add up.
MouseState in_mouse;
JoystickState in_joy;

namespace {

// Filled in by In_Startup. The pointers are null until then, which Value() reads as 0.
struct InputVars {
    ConsoleVariable* initmouse;
    ConsoleVariable* interpolate;
    ConsoleVariable* mouse;
    ConsoleVariable* initjoy;
    ConsoleVariable* joystick;
    ConsoleVariable* joy_name;
    ConsoleVariable* joy_advanced;
    ConsoleVariable* advaxis[JOY_AXIS_COUNT];
    ConsoleVariable* forward_threshold;
    ConsoleVariable* side_threshold;
    ConsoleVariable* up_threshold;
    ConsoleVariable* pitch_threshold;
    ConsoleVariable* yaw_threshold;
    ConsoleVariable* forward_sensitivity;
    ConsoleVariable* side_sensitivity;
    ConsoleVariable* up_sensitivity;
    ConsoleVariable* pitch_sensitivity;
    ConsoleVariable* yaw_sensitivity;
};
InputVars g_vars{};

constexpr const char* kAxisVariables[JOY_AXIS_COUNT] = {"joy_advaxisx", "joy_advaxisy", "joy_advaxisz",
                                                         "joy_advaxisr", "joy_advaxisu", "joy_advaxisv"};

// Null counts as 0, so a variable that was not found or not yet registered behaves as if switched
// off.
float Value(const ConsoleVariable* v) { return v ? v->value : 0; }

bool MouseLook() { return in_mouse.mlooking; }

// Tests the held bit alone. Bit 2, pressed since the last sample, is ignored, so a tap that is
// already over does not count as strafing.
bool StrafeDown() { return (in_strafe.state & 1) != 0; }

void MouseLookDown() { in_mouse.mlooking = true; }

// Letting go of mouse look recentres the pitch when lookspring is set and freelook is not. The
// server's pitch offset is a 16-bit angle with 65536 to the full turn: 8192 is 45 degrees, so the
// view pitch becomes -45 and the two cancel. A result above 180 is taken as its negative
// equivalent, 270 becoming -90.
void MouseLookUp() {
    in_mouse.mlooking = false;
    if (Value(cl_vars.freelook) == 0 && Value(cl_vars.lookspring) != 0) {
        float dp = static_cast<float>(cl.frame.player_state.move.angle_offsets[PITCH]) * (360.0f / 65536.0f);
        if (dp > 180.0f) dp -= 360.0f;
        cl.view_angles[PITCH] = -dp;
    }
}

void ActivateMouse() {
    if (Value(g_vars.mouse) == 0) {
        in_mouse.active = false;
        return;
    }
    // In_UpdateMouseCapture may run again while the mouse is already held. Going on from here
    // would throw away motion that In_MouseMove has yet to read.
    if (in_mouse.active) return;
    // The stand-in's relative mode has no acceleration to switch off and
    // puts the cursor back itself; capture hides and confines it.
    in_mouse.params_changed = true;
    SdlWin_SetMouseCapture(true);
    // The pending motion is drained into two locals that are dropped. Without this the first
    // In_MouseMove after a capture would swing the view by whatever the cursor did before it.
    float dx = 0, dy = 0;
    SdlWin_TakeMouseMotion(&dx, &dy);   // movement from before the capture does not count
    in_mouse.active = true;
}

}  // namespace

// Does nothing when the mouse is not held, so callers need not check first. old_buttons is left
// alone, so a button held across the release still gets its up event from In_MouseButtons.
void DeactivateMouse() {
    if (!in_mouse.active) return;
    in_mouse.params_changed = false;
    SdlWin_SetMouseCapture(false);
    in_mouse.active = false;
}

namespace {

// With in_initmouse at 0 the mouse stays uninitialised, and In_UpdateMouseCapture and
// In_MouseButtons then return at once.
void StartupMouse() {
    if (Value(g_vars.initmouse) == 0) return;
    in_mouse.initialised = true;
    // 3, or 5 when the fourth and fifth buttons are read.
    in_mouse.button_count = std::clamp(static_cast<int>(engine_patch_record.client.mouse_buttons), 3, IN_MOUSE_BUTTONS);
}

// available is cleared first and set again after a successful open, so each early return leaves
// the joystick off for In_PollJoystickButtons and In_JoystickMove.
void StartupJoystick() {
    in_joy.available = false;
    if (Value(g_vars.initjoy) == 0) return;
    JoyInfo info{};
    // No device at all is no news; the system gives no error code to show.
    switch (SdlJoy_Open(&info)) {
        case JOY_OPENED: break;
        case JOY_NO_DEVICE: return;
        case JOY_NONE_VALID: Com_Print("\njoystick not found -- no valid joysticks (%x)\n\n", 0); return;
        case JOY_BAD_CAPABILITIES:
            Com_Print("\njoystick not found -- invalid joystick capabilities (%x)\n\n", 0);
            return;
    }
    in_joy.button_count = info.button_count < JOY_MAX_BUTTONS ? info.button_count : JOY_MAX_BUTTONS;
    in_joy.has_hat = info.has_hat;
    in_joy.old_buttons = 0;
    in_joy.old_hat_bits = 0;
    in_joy.available = true;
    // Leaves the axis roles to the first In_JoystickMove, so they are built from the values the
    // joy_ variables hold by then and not from the defaults registered at startup.
    in_joy.advanced_done = false;
    Com_Print("\njoystick detected\n\n");
}

bool Beyond(float v, const ConsoleVariable* threshold) { return std::fabs(v) > Value(threshold); }

}  // namespace

void In_Startup() {
    // The mouse and the joystick, then its axes, then its tuning.
    const CvarRow devices[] = {
        {"in_initmouse", "1", CVAR_WRITE_PROTECTED, &g_vars.initmouse},
        {"m_interpolate", "1", 0, &g_vars.interpolate},
        {"in_mouse", "1", CVAR_ARCHIVE, &g_vars.mouse},
        {"in_initjoy", "1", CVAR_WRITE_PROTECTED, &g_vars.initjoy},
        {"in_joystick", "0", CVAR_ARCHIVE, &g_vars.joystick},
        {"joy_name", "joystick", 0, &g_vars.joy_name},
        {"joy_advanced", "0", 0, &g_vars.joy_advanced},
    };
    Cvar_RegisterRows(devices, Cvar_FindOrCreate);
    // A default of 0 is JOY_ROLE_NONE, so in advanced mode an axis does nothing until its variable
    // is set.
    for (int i = 0; i < JOY_AXIS_COUNT; ++i) g_vars.advaxis[i] = Cvar_FindOrCreate(kAxisVariables[i], "0", 0);
    // A sensitivity of -1 flips the axis: v = -0.5 on the forward axis becomes +0.5 times the
    // forward speed. The last two rows carry no pointer because nothing here reads them through
    // g_vars.
    const CvarRow tuning[] = {
        {"joy_forwardthreshold", "0.15", 0, &g_vars.forward_threshold},
        {"joy_sidethreshold", "0.15", 0, &g_vars.side_threshold},
        {"joy_upthreshold", "0.15", 0, &g_vars.up_threshold},
        {"joy_pitchthreshold", "0.15", 0, &g_vars.pitch_threshold},
        {"joy_yawthreshold", "0.15", 0, &g_vars.yaw_threshold},
        {"joy_forwardsensitivity", "-1", 0, &g_vars.forward_sensitivity},
        {"joy_sidesensitivity", "-1", 0, &g_vars.side_sensitivity},
        {"joy_upsensitivity", "-1", 0, &g_vars.up_sensitivity},
        {"joy_pitchsensitivity", "1", 0, &g_vars.pitch_sensitivity},
        {"joy_yawsensitivity", "-1", 0, &g_vars.yaw_sensitivity},
        {"v_centermove", "0.15", 0},
        {"v_centerspeed", "500", 0},
    };
    Cvar_RegisterRows(tuning, Cvar_FindOrCreate);

    Cmd_AddCommand("+mlook", MouseLookDown);
    Cmd_AddCommand("-mlook", MouseLookUp);
    Cmd_AddCommand("joy_advancedupdate", In_JoyAdvancedUpdate);

    // The reset has to come before StartupMouse, which sets initialised and button_count in the
    // same struct. The application counts as active until In_SetAppActive says otherwise.
    in_mouse = MouseState{};
    in_mouse.app_active = true;
    StartupMouse();
    in_joy = JoystickState{};
    StartupJoystick();
}

void In_Shutdown() {
    DeactivateMouse();
    SdlJoy_Close();
}

void In_SetAppActive(int active) {
    // Stored before the capture is worked out, since In_UpdateMouseCapture reads it.
    in_mouse.app_active = active != 0;
    // The capture is worked out again from scratch.
    DeactivateMouse();
    In_UpdateMouseCapture();
}

// Releasing first matters: while active is set, ActivateMouse returns early and the window would
// not be asked for the capture again.
void In_Recapture() {
    DeactivateMouse();
    In_UpdateMouseCapture();
}

void In_UpdateMouseCapture() {
    if (!in_mouse.initialised) return;
    const ConsoleVariable* fullscreen = Cvar_Find("vid_fullscreen");
    // Typing a chat message still counts as the game having the keys, so the mouse stays captured
    // then. In a window the console and the menu give the cursor back; in full screen the mouse is
    // kept even there.
    const bool game_has_keys =
        cl.refresh_prepared && cls.key_dest != KEYDEST_CONSOLE && cls.key_dest != KEYDEST_MENU;
    if (in_mouse.app_active && (game_has_keys || Value(fullscreen) != 0))
        ActivateMouse();
    else
        DeactivateMouse();
}

// Index 2 gives K_MOUSE1 + 2, while index 3 jumps to K_MOUSE1 + 43.
int In_MouseButtonKey(int button) { return button < 3 ? K_MOUSE1 + button : K_MOUSE1 + button + 40; }

// Bit i of bits is button i. Going from 1 to 2 sends an up for the first button and then a down
// for the second; a bit that is the same in both sends nothing.
void In_MouseButtons(int bits) {
    if (!in_mouse.initialised) return;
    const int count = std::clamp(in_mouse.button_count, 0, IN_MOUSE_BUTTONS);
    for (int i = 0; i < count; ++i) {
        const int bit = 1 << i;
        const int key = In_MouseButtonKey(i);
        if ((bits & bit) && !(in_mouse.old_buttons & bit)) key_upcalls.event(key, 1, video.message_time);
        if (!(bits & bit) && (in_mouse.old_buttons & bit)) key_upcalls.event(key, 0, video.message_time);
    }
    in_mouse.old_buttons = bits;
}

namespace {

// The frame's motion in whole counts, averaged with the last frame's when
// m_interpolate is set, and scaled by the sensitivity to whole units.
void WholeMotion(float* dx, float* dy) {
    // Example with a sensitivity of 3 and interpolation on: 3 counts last frame and 4 now average
    // to 3.5, scale to 10.5 and come out as 10.
    int raw_x = 0, raw_y = 0;
    SdlWin_TakeMouseDelta(&raw_x, &raw_y);

    float mx = static_cast<float>(raw_x);
    float my = static_cast<float>(raw_y);
    if (Value(g_vars.interpolate) != 0) {
        mx = (mx + static_cast<float>(in_mouse.old_dx)) * 0.5f;
        my = (my + static_cast<float>(in_mouse.old_dy)) * 0.5f;
    }
    // The raw counts are kept, not the averaged ones, so with interpolation each movement is
    // spread in halves over two frames and then gone. They are stored with interpolation off too,
    // ready for when it is switched on.
    in_mouse.old_dx = raw_x;
    in_mouse.old_dy = raw_y;

    const float sensitivity = Value(cl_vars.sensitivity);
    *dx = static_cast<float>(Msg_TruncToInt(mx * sensitivity));
    *dy = static_cast<float>(Msg_TruncToInt(my * sensitivity));
}

}  // namespace

void In_MouseMove(UserCommand* cmd) {
    if (!in_mouse.active) return;
    float dx = 0, dy = 0;
    if (const auto motion = engine_patch_record.client.mouse_motion) {
        // The library smooths the motion; nothing of it is rounded away.
        SdlWin_TakeMouseMotion(&dx, &dy);
        // The hook changes both values in place and sees them before the sensitivity is applied.
        motion(&dx, &dy);
        const float sensitivity = Value(cl_vars.sensitivity);
        dx *= sensitivity;
        dy *= sensitivity;
    } else {
        WholeMotion(&dx, &dy);
    }

    // Sideways motion becomes a side move while strafe is held, or under +mlook with lookstrafe
    // set; freelook alone does not count here. Otherwise it turns the view, and a positive dx
    // lowers the yaw when m_yaw is positive.
    if (StrafeDown() || (Value(cl_vars.lookstrafe) != 0 && MouseLook()))
        CL_AddMove(cmd->side_move, Value(cl_vars.m_side) * dx);
    else
        cl.view_angles[YAW] -= Value(cl_vars.m_yaw) * dx;

    // Strafe wins over looking: while it is held, vertical motion goes to the forward move even
    // under +mlook or freelook. The minus sign there makes a positive dy move the player backwards
    // when m_forward is positive.
    if ((MouseLook() || Value(cl_vars.freelook) != 0) && !StrafeDown())
        cl.view_angles[PITCH] += Value(cl_vars.m_pitch) * dy;
    else
        CL_AddMove(cmd->forward_move, -Value(cl_vars.m_forward) * dy);
}

// Matches exact positions. A diagonal such as 4500 gives 0, so rolling from forward to a diagonal
// releases the forward key.
uint32_t In_HatBits(uint32_t position) {
    switch (position) {
        case 0: return 1;
        case 9000: return 2;
        case 18000: return 4;
        case 27000: return 8;
        default: return 0;
    }
}

// Also run by the joy_advancedupdate command. Clearing every axis first means that simple mode
// leaves the axes other than X and Y without a role, whatever was set before.
void In_JoyAdvancedUpdate() {
    for (int i = 0; i < JOY_AXIS_COUNT; ++i) {
        in_joy.role[i] = JOY_ROLE_NONE;
        in_joy.relative[i] = false;
    }
    if (Value(g_vars.joy_advanced) != 0) {
        if (g_vars.joy_name && strcmp(g_vars.joy_name->text, "joystick") != 0)
            Com_Print("\n%s configured\n\n", g_vars.joy_name->text);
        for (int i = 0; i < JOY_AXIS_COUNT; ++i) {
            // The low four bits hold the role and 0x10 marks the axis as relative. A setting of 20
            // is 0x14: role 4, turn, relative. A setting of 7 is past JOY_ROLE_UP and gives no
            // role.
            const int setting = Msg_TruncToInt(Value(g_vars.advaxis[i]));
            const int role = setting & 0x0F;
            // Roles past the table mean nothing.
            in_joy.role[i] = role <= JOY_ROLE_UP ? role : JOY_ROLE_NONE;
            in_joy.relative[i] = (setting & 0x10) != 0;
        }
    } else {
        in_joy.role[JOY_AXIS_X] = JOY_ROLE_TURN;
        in_joy.role[JOY_AXIS_Y] = JOY_ROLE_FORWARD;
    }
    // Stops In_JoystickMove from building the roles each time. Later changes to the axis variables
    // therefore wait until joy_advancedupdate is run.
    in_joy.advanced_done = true;
}

void In_PollJoystickButtons() {
    if (!in_joy.available) return;
    JoyState state{};
    // A failed read leaves the old bits as they are, so held keys stay held until a reading
    // succeeds and shows them released.
    if (!SdlJoy_Read(&state)) return;
    const uint32_t time = video.frame_time;

    for (int i = 0; i < in_joy.button_count; ++i) {
        const uint32_t bit = 1u << i;
        // Buttons 0 to 3 are the JOY keys. The offset from K_AUX1 still counts from button 0, so
        // button 4 is K_AUX1 + 4 and the first four AUX keys are not sent by buttons.
        const int key = i < 4 ? K_JOY1 + i : K_AUX1 + i;
        if ((state.buttons & bit) && !(in_joy.old_buttons & bit)) key_upcalls.event(key, 1, time);
        if (!(state.buttons & bit) && (in_joy.old_buttons & bit)) key_upcalls.event(key, 0, time);
    }
    in_joy.old_buttons = state.buttons;

    if (in_joy.has_hat) {
        const uint32_t hat = In_HatBits(state.hat);
        // The bit order of In_HatBits fixes the keys: forward is K_AUX29, right, back and left are
        // the three after it.
        for (int i = 0; i < 4; ++i) {
            const uint32_t bit = 1u << i;
            if ((hat & bit) && !(in_joy.old_hat_bits & bit)) key_upcalls.event(K_AUX29 + i, 1, time);
            if (!(hat & bit) && (in_joy.old_hat_bits & bit)) key_upcalls.event(K_AUX29 + i, 0, time);
        }
        in_joy.old_hat_bits = hat;
    }
}

void In_JoystickMove(UserCommand* cmd) {
    if (!in_joy.advanced_done) In_JoyAdvancedUpdate();
    if (!in_joy.available || Value(g_vars.joystick) == 0) return;
    JoyState state{};
    if (!SdlJoy_Read(&state)) return;

    const int running = (in_speed.state & 1) ? 1 : 0;
    // The speed button inverts the run setting: with run at 1, holding it gives 1.0 and letting go
    // gives 2.0. A run value other than 0 or 1 matches neither state and doubles the speed in
    // both.
    const float speed = running != Msg_TruncToInt(Value(cl_vars.run)) ? 2.0f : 1.0f;
    // View angles build up command after command, so their rates are scaled by the frame time.
    // Move amounts use speed alone.
    const float aspeed = speed * cls.frame_time;
    const bool advanced = Value(g_vars.joy_advanced) != 0;

    for (int axis = 0; axis < JOY_AXIS_COUNT; ++axis) {
        // Maps the raw range 0..65535 to about -1..1: 0 gives -1, 32768 gives 0 and 49152 gives
        // 0.5.
        const float v = (static_cast<float>(state.axes[axis]) - 32768.0f) / 32768.0f;
        const bool relative = in_joy.relative[axis];
        switch (in_joy.role[axis]) {
            case JOY_ROLE_FORWARD:
                // In simple mode this axis serves two purposes: it moves the player, or pitches
                // the view while +mlook is held. A negative m_pitch inverts it in step with the
                // mouse. In advanced mode it is movement alone, since looking has its own role.
                if (advanced || !MouseLook()) {
                    if (Beyond(v, g_vars.forward_threshold))
                        CL_AddMove(cmd->forward_move,
                                   v * Value(g_vars.forward_sensitivity) * speed * Value(cl_vars.forwardspeed));
                } else if (Beyond(v, g_vars.pitch_threshold)) {
                    const float amount = v * Value(g_vars.pitch_sensitivity) * aspeed * Value(cl_vars.pitchspeed);
                    if (Value(cl_vars.m_pitch) < 0)
                        cl.view_angles[PITCH] -= amount;
                    else
                        cl.view_angles[PITCH] += amount;
                }
                break;
            case JOY_ROLE_LOOK:
                if (MouseLook() && Beyond(v, g_vars.pitch_threshold)) {
                    // A relative axis turns by an amount per command, without the frame time: v =
                    // 0.25 at sensitivity 1 and normal speed adds 45 degrees. The other branch is
                    // a rate that depends on the time passed.
                    if (relative)
                        cl.view_angles[PITCH] += v * Value(g_vars.pitch_sensitivity) * speed * 180.0f;
                    else
                        cl.view_angles[PITCH] +=
                            v * Value(g_vars.pitch_sensitivity) * aspeed * Value(cl_vars.pitchspeed);
                }
                break;
            case JOY_ROLE_SIDE:
                if (Beyond(v, g_vars.side_threshold))
                    CL_AddMove(cmd->side_move, v * Value(g_vars.side_sensitivity) * speed * Value(cl_vars.sidespeed));
                break;
            case JOY_ROLE_TURN:
                // The same test as in In_MouseMove, so both devices switch between turning and
                // strafing together. The side threshold and sensitivity apply while strafing, and
                // the negated v cancels the default sensitivity of -1.
                if (StrafeDown() || (Value(cl_vars.lookstrafe) != 0 && MouseLook())) {
                    if (Beyond(v, g_vars.side_threshold))
                        CL_AddMove(cmd->side_move,
                                   -v * Value(g_vars.side_sensitivity) * speed * Value(cl_vars.sidespeed));
                } else if (Beyond(v, g_vars.yaw_threshold)) {
                    if (relative)
                        cl.view_angles[YAW] += v * Value(g_vars.yaw_sensitivity) * speed * 180.0f;
                    else
                        cl.view_angles[YAW] += v * Value(g_vars.yaw_sensitivity) * aspeed * Value(cl_vars.yawspeed);
                }
                break;
            case JOY_ROLE_UP:
                if (Beyond(v, g_vars.up_threshold))
                    CL_AddMove(cmd->up_move, v * Value(g_vars.up_sensitivity) * speed * Value(cl_vars.upspeed));
                break;
            default:
                break;
        }
    }
}

void In_AddMovement(UserCommand* cmd) {
    In_MouseMove(cmd);
    // Joystick axes are left out while video.active is zero. The mouse needs no such test here,
    // since In_MouseMove checks its own capture.
    if (video.active) In_JoystickMove(cmd);
}
