// Input buttons and move commands: the "+"/"-" button commands, the frame's
// UserCommand built from buttons, view angles, mouse and joystick, the
// view-angle limiter, and the move packet.
#include "engine/client/input/cl_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/client/client.h"
#include "engine/client/input/in_input.h"
#include "engine/client/input/keys.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/net_patch.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "shared/names.h"

// Turns key events and view state into one UserCommand per call of CL_CreateMoveCommand. The press
// and release handlers record held keys and milliseconds in the KeyButton globals; building a
// command then drains them. CL_KeyFraction consumes a button's time, so within one command a
// second read of the same button finds nothing left, and the strafe and klook tests give each key
// to either turning or moving. in_state carries the frame length, keyboard moves and last turn
// between the steps. Device movement is added before the view limiter runs, so the angles sent are
// the limited ones.
KeyButton in_moveup, in_movedown, in_left, in_right, in_forward, in_back, in_lookup, in_lookdown, in_strafe,
    in_moveleft, in_moveright, in_speed, in_attack, in_use, in_klook, in_activate;
InputState in_state;

namespace {

constexpr float kAngleToShort = 65536.0f / 360.0f;
constexpr float kShortToAngle = 360.0f / 65536.0f;

float Value(const ConsoleVariable* v) { return v ? v->value : 0; }

// Milliseconds between two readings of the system clock, safe across wrap.
int Elapsed(uint32_t later, uint32_t earlier) { return static_cast<int>(later - earlier); }

int FrameMoveType() { return cl.frame.player_state.move.move_type; }

float FrameDeltaPitch() {
    float dp = static_cast<float>(cl.frame.player_state.move.angle_offsets[PITCH]) * kShortToAngle;
    if (dp > 180.0f) dp -= 360.0f;
    return dp;
}

// Lands in -180..180: 270 becomes -90, while 180 itself stays. A non-finite angle becomes 0, so it
// cannot spread into later turns.
float NormalizeAngle(float a) {
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    return a;
}

// Re-quantised to what the command can carry, and brought into -180..180.
float Requantise(float a) {
    const int16_t s = static_cast<int16_t>(Msg_TruncToInt(NormalizeAngle(a) * kAngleToShort) & 0xFFFF);
    return NormalizeAngle(static_cast<float>(s) * kShortToAngle);
}

// Wraps modulo a full turn in 16 bits: 270 degrees scales to 49152 and is stored as -16384, the
// same direction.
int16_t AngleToShort(float a) {
    if (!std::isfinite(a)) return 0;
    const float wrapped = std::fmod(a, 360.0f);
    return static_cast<int16_t>(Msg_TruncToInt(wrapped * kAngleToShort) & 0xFFFF);
}

// Clears the field first so that CL_AddMove stores the scaled value and saturates it: 20000 times
// 2.5 gives 32767 instead of wrapping.
void ScaleMove(int16_t& field, float factor) {
    const float scaled = static_cast<float>(field) * factor;
    field = 0;
    CL_AddMove(field, scaled);
}

// A command without a key argument, as when typed by hand, yields -1; 0 is kept to mean a free
// slot in KeyButton::down.
int KeyNumberArg(unsigned index) {
    const char* text = Cmd_Arg(index);
    return text[0] ? Text_ToInt(text) : -1;
}

void AdjustAngles() {
    float speed = cls.frame_time;
    if (in_speed.state & 1) speed *= Value(cl_vars.anglespeedkey);
    // Plain held flags, read without draining the buttons, because CL_LimitViewAngles needs them
    // after the fractions are gone.
    in_state.left_held = in_left.state & 1;
    in_state.right_held = in_right.state & 1;
    in_state.moveleft_held = in_moveleft.state & 1;
    in_state.moveright_held = in_moveright.state & 1;

    const float yaw_speed = speed * Value(cl_vars.yawspeed);
    const float pitch_speed = speed * Value(cl_vars.pitchspeed);
    if (!(in_strafe.state & 1)) {
        cl.view_angles[YAW] -= yaw_speed * CL_KeyFraction(&in_right);
        cl.view_angles[YAW] += yaw_speed * CL_KeyFraction(&in_left);
        // Here the side-move keys also turn. The held flags are used since CL_KeyFraction would
        // take the time that BaseMove still needs for side_move.
        if (FrameMoveType() == PMT_TEST_THRUSTER) {
            cl.view_angles[YAW] -= yaw_speed * static_cast<float>(in_state.moveright_held);
            cl.view_angles[YAW] += yaw_speed * static_cast<float>(in_state.moveleft_held);
        }
    }
    // With klook held, forward and back are spent here on pitch, and BaseMove skips them under the
    // same test.
    if (in_klook.state & 1) {
        cl.view_angles[PITCH] -= pitch_speed * CL_KeyFraction(&in_forward);
        cl.view_angles[PITCH] += pitch_speed * CL_KeyFraction(&in_back);
    }
    cl.view_angles[PITCH] -= pitch_speed * CL_KeyFraction(&in_lookup);
    cl.view_angles[PITCH] += pitch_speed * CL_KeyFraction(&in_lookdown);
}

void BaseMove(UserCommand* cmd) {
    *cmd = UserCommand{};
    // Provisional, unscaled degrees; FinishMove overwrites them once the view has been limited.
    for (int i = 0; i < 3; ++i) cmd->angles[i] = static_cast<int16_t>(Msg_TruncToInt(cl.view_angles[i]));

    const float side = Value(cl_vars.sidespeed);
    const float up = Value(cl_vars.upspeed);
    const float forward = Value(cl_vars.forwardspeed);
    if (in_strafe.state & 1) {
        CL_AddMove(cmd->side_move, side * CL_KeyFraction(&in_right));
        CL_AddMove(cmd->side_move, -side * CL_KeyFraction(&in_left));
    }
    CL_AddMove(cmd->side_move, side * CL_KeyFraction(&in_moveright));
    CL_AddMove(cmd->side_move, -side * CL_KeyFraction(&in_moveleft));
    CL_AddMove(cmd->up_move, up * CL_KeyFraction(&in_moveup));
    CL_AddMove(cmd->up_move, -up * CL_KeyFraction(&in_movedown));
    if (!(in_klook.state & 1)) {
        CL_AddMove(cmd->forward_move, forward * CL_KeyFraction(&in_forward));
        CL_AddMove(cmd->forward_move, -forward * CL_KeyFraction(&in_back));
    }

    const int running = (in_speed.state & 1) ? 1 : 0;
    // The speed key inverts the run setting: with run at 0 holding it scales the move, with run at
    // 1 holding it stops the scaling. A forward move of 200 becomes 500.
    if (running != static_cast<int>(Value(cl_vars.run))) {
        ScaleMove(cmd->forward_move, 2.5f);
        ScaleMove(cmd->side_move, 2.5f);
        ScaleMove(cmd->up_move, 2.0f);
    }
    // Saved before In_AddMovement, so the limiter judges side movement by the keys alone.
    in_state.base_forward = cmd->forward_move;
    in_state.base_side = cmd->side_move;
    in_state.base_up = cmd->up_move;
}

// Bit 1 is held now, bit 2 is pressed since the last take. Testing both lets a tap that began and
// ended between two commands still count once; only bit 2 is cleared, so a held button keeps
// reporting.
int TakeButton(KeyButton* b, int bit) {
    const int pressed = (b->state & 3) ? bit : 0;
    b->state &= ~2;
    return pressed;
}

void FinishMove(UserCommand* cmd) {
    int buttons = TakeButton(&in_attack, 1) | TakeButton(&in_use, 2) | TakeButton(&in_activate, 4);
    if (keys.any_key_down && cls.key_dest == KEYDEST_GAME) buttons |= 0x80;
    cmd->buttons = static_cast<uint8_t>(buttons);

    int ms = static_cast<int>(cls.frame_time * 1000.0f);
    // Keeps the duration within the byte of msec. A long hitch is cut to 100 rather than 250: a
    // 0.3 second frame is sent as 100 ms.
    if (ms > 250) ms = 100;
    cmd->msec = static_cast<uint8_t>(ms < 0 ? 0 : ms);

    // Must come before the angles are packed, as it may change cl.view_angles.
    CL_LimitViewAngles();
    for (int i = 0; i < 3; ++i) cmd->angles[i] = AngleToShort(cl.view_angles[i]);
    cmd->impulse = static_cast<uint8_t>(in_state.impulse);
    // An impulse goes out in one command only.
    in_state.impulse = 0;
    cmd->light_level = static_cast<uint8_t>(Msg_TruncToInt(Value(cl_vars.lightlevel)));
}

// ---- Commands -------------------------------------------------------------------------

#define BUTTON_COMMANDS(name, button)                        \
    void name##Down() { CL_ButtonPress(&(button)); }         \
    void name##Up() { CL_ButtonRelease(&(button)); }

// Each use defines a press and a release handler for one button, such as MoveUpDown and MoveUpUp,
// which kButtons below refers to by name.
BUTTON_COMMANDS(MoveUp, in_moveup)
BUTTON_COMMANDS(MoveDown, in_movedown)
BUTTON_COMMANDS(Left, in_left)
BUTTON_COMMANDS(Right, in_right)
BUTTON_COMMANDS(Forward, in_forward)
BUTTON_COMMANDS(Back, in_back)
BUTTON_COMMANDS(LookUp, in_lookup)
BUTTON_COMMANDS(LookDown, in_lookdown)
BUTTON_COMMANDS(Strafe, in_strafe)
BUTTON_COMMANDS(MoveLeft, in_moveleft)
BUTTON_COMMANDS(MoveRight, in_moveright)
BUTTON_COMMANDS(Speed, in_speed)
BUTTON_COMMANDS(Attack, in_attack)
BUTTON_COMMANDS(Use, in_use)
BUTTON_COMMANDS(KLook, in_klook)
#undef BUTTON_COMMANDS

void CenterViewCommand() { cl.view_angles[PITCH] = -FrameDeltaPitch(); }

void ImpulseCommand() { in_state.impulse = Text_ToInt(Cmd_Arg(1)); }

// Pairs the two console names of a button with their handlers; CL_RegisterMoveCommands registers
// both halves, so a new button needs an entry here as well as its handlers.
struct ButtonCommand {
    const char* down;
    const char* up;
    CommandHandler down_handler;
    CommandHandler up_handler;
};

constexpr ButtonCommand kButtons[] = {
    {"+moveup", "-moveup", MoveUpDown, MoveUpUp},
    {"+movedown", "-movedown", MoveDownDown, MoveDownUp},
    {"+left", "-left", LeftDown, LeftUp},
    {"+right", "-right", RightDown, RightUp},
    {"+forward", "-forward", ForwardDown, ForwardUp},
    {"+back", "-back", BackDown, BackUp},
    {"+lookup", "-lookup", LookUpDown, LookUpUp},
    {"+lookdown", "-lookdown", LookDownDown, LookDownUp},
    {"+strafe", "-strafe", StrafeDown, StrafeUp},
    {"+moveleft", "-moveleft", MoveLeftDown, MoveLeftUp},
    {"+moveright", "-moveright", MoveRightDown, MoveRightUp},
    {"+speed", "-speed", SpeedDown, SpeedUp},
    {"+attack", "-attack", AttackDown, AttackUp},
    {"+use", "-use", UseDown, UseUp},
    {"+klook", "-klook", KLookDown, KLookUp},
};

}  // namespace

uint32_t CL_SysFrameTime() { return video.frame_time; }

// Adds and truncates toward an integer, then saturates at the int16 limits, so stacked keys and
// devices cannot flip the direction of a move.
void CL_AddMove(int16_t& field, float amount) {
    int v = Msg_TruncToInt(static_cast<float>(field) + amount);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    field = static_cast<int16_t>(v);
}

// Up to two keys may hold one button. A repeat of a recorded key is ignored, and a second key
// takes a slot without restarting the time.
void CL_ButtonPress(KeyButton* b) {
    const int key = KeyNumberArg(1);
    if (key == b->down[0] || key == b->down[1]) return;
    if (!b->down[0]) {
        b->down[0] = key;
    } else if (!b->down[1]) {
        b->down[1] = key;
    } else {
        Com_Print("Three keys down for a button!\n");
        return;
    }
    if (b->state & 1) return;
    b->down_time = Text_ToInt(Cmd_Arg(2));
    // Without a time argument the press is dated 100 ms back, so it counts as held for a whole
    // frame of up to 100 ms.
    if (!b->down_time) b->down_time = static_cast<int>(CL_SysFrameTime() - 100);
    b->state |= 1 | 2;
}

void CL_ButtonRelease(KeyButton* b) {
    const char* key_text = Cmd_Arg(1);
    // No key given: drop both keys and every state bit, whatever was holding the button.
    if (!key_text[0]) {
        b->down[0] = b->down[1] = 0;
        b->state = 0;
        return;
    }
    const int key = Text_ToInt(key_text);
    if (b->down[0] == key)
        b->down[0] = 0;
    else if (b->down[1] == key)
        b->down[1] = 0;
    else
        return;
    // The other key still holds the button down.
    if (b->down[0] || b->down[1]) return;
    if (!(b->state & 1)) return;
    const int up_time = Text_ToInt(Cmd_Arg(2));
    if (up_time)
        b->held_ms += Elapsed(static_cast<uint32_t>(up_time), static_cast<uint32_t>(b->down_time));
    else
        b->held_ms += 10;
    // Bit 2 stays set for TakeButton, so a quick tap is not lost.
    b->state &= ~1;
}

// Returns the share of the frame the button was held, 0 to 1, and restarts the count. A key still
// down is charged up to now and its down_time moved there, so no time counts twice: pressed 5 ms
// ago in a 20 ms frame gives 0.25. It also clears bit 2, so buttons read through TakeButton must
// not pass through here.
float CL_KeyFraction(KeyButton* b) {
    int held = b->held_ms;
    b->held_ms = 0;
    b->state &= 1;
    if (b->state) {
        const uint32_t now = CL_SysFrameTime();
        held += Elapsed(now, static_cast<uint32_t>(b->down_time));
        b->down_time = static_cast<int>(now);
    }
    const int frame_ms = in_state.frame_ms > 0 ? in_state.frame_ms : 1;
    float fraction = static_cast<float>(held) / static_cast<float>(frame_ms);
    if (fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    return fraction;
}

// Sets the state bits directly, with no key slots or timing; FinishMove reads only these bits for
// the activate button.
void CL_ActivatePress() {
    if (!(in_activate.state & 1)) in_activate.state |= 1 | 2;
}

void CL_ActivateRelease() { in_activate.state &= ~1; }

void CL_ResetInput() {
    for (KeyButton* b : {&in_moveup, &in_movedown, &in_left, &in_right, &in_forward, &in_back, &in_lookup,
                         &in_lookdown, &in_strafe, &in_moveleft, &in_moveright, &in_speed, &in_attack, &in_use,
                         &in_klook, &in_activate})
        *b = KeyButton{};
    in_state = InputState{};
    // An impossible yaw that tells CL_LimitViewAngles to take the next view as its starting point
    // instead of limiting a turn toward it.
    in_state.previous_angles = {-999, -999, -999};
    in_state.old_frame_time = CL_SysFrameTime();
}

// Limits pitch for everyone and turning speed for the three vehicle types. Pitch bounds apply to
// view plus dp, the frame's own offset: with dp at 10, a view pitch of 85 is cut to 79. It
// compares against the previous call, so it should run once per command.
void CL_LimitViewAngles() {
    const int type = FrameMoveType();
    const float dp = FrameDeltaPitch();
    const float ft = cls.frame_time;
    Vector3& view = cl.view_angles;

    float rate = 0;          // R: degrees per second the yaw may move
    float change = 0;        // A: degrees per second the turn may change
    const bool vehicle = type == PMT_TEST_CAR || type == PMT_TEST_BIKE || type == PMT_TEST_THRUSTER;

    if (!vehicle) {
        if (const auto clamp = engine_patch_record.view.hooks.clamp_pitch) {
            clamp(&view[PITCH], dp);
        } else {
            if (view[PITCH] + dp > 89.0f) view[PITCH] = 89.0f - dp;
            if (view[PITCH] + dp < -89.0f) view[PITCH] = -89.0f - dp;
        }
    } else if (type == PMT_TEST_THRUSTER) {
        const int16_t* vel = cl.frame.player_state.move.velocity;
        // Velocity is in eighths of a unit, hence the 0.125.
        const float v = std::sqrt(static_cast<float>(vel[0]) * vel[0] + static_cast<float>(vel[1]) * vel[1] +
                                  static_cast<float>(vel[2]) * vel[2]) *
                        0.125f;
        const float capped = v < 100.0f ? v : 100.0f;
        if (v >= 50.0f) {
            rate = 90.0f * capped / 100.0f;
            change = 13.5f * capped / 100.0f;
        } else if (v > 10.0f) {
            rate = 45.0f;
            change = 6.75f;
        } else {
            rate = 0;
            change = 6.75f;
        }
        if (in_state.previous_frame_time > 0) {
            const float ratio = std::fabs(in_state.turn_change[YAW] / in_state.previous_frame_time);
            // After a nearly steady turn the allowance starts at half and rises with the last
            // change: ratio 0 gives 0.5, ratio 5 the full value.
            if (ratio < 5.0f) change = (ratio * 0.2f + 1.0f) * change * 0.5f;
        }
        const float turn = NormalizeAngle(view[YAW] - in_state.previous_angles[YAW]);
        // +left raises yaw while +moveleft lowers side_move, so opposite signs mean a turn and a
        // side key to the same side.
        const bool against = (turn > 0 && in_state.base_side < 0) || (turn < 0 && in_state.base_side > 0);
        if ((in_state.base_side == 0 || against) && !in_state.left_held && !in_state.right_held)
            rate *= v >= 100.0f ? 0.4f : ((100.0f - v) * 0.01f * 0.6f + 0.4f);
    } else {
        rate = 180.0f;
        change = 45.0f;
    }

    // Cancels the offset, which holds the resulting pitch level.
    if (type == PMT_TEST_BIKE || type == PMT_TEST_THRUSTER) view[PITCH] = -dp;
    if (type == PMT_TEST_CAR) {
        if (view[PITCH] + dp > 59.0f) view[PITCH] = 59.0f - dp;
        if (view[PITCH] + dp < -59.0f) view[PITCH] = -59.0f - dp;
    }

    Vector3 turn{};
    if (in_state.previous_angles[YAW] <= -990.0f) {
        in_state.previous_angles = view;
    } else {
        // Normalising takes the short way round: from 179 to -179 is a turn of 2 degrees, not
        // -358.
        for (int i = 0; i < 3; ++i) turn[i] = NormalizeAngle(view[i] - in_state.previous_angles[i]);
        if (vehicle) {
            // Frames longer than 1/30 second get extra allowance: at 0.1 second the factor is 2.
            if (ft > 1.0f / 30.0f) change *= 1.0f - (1.0f - ft * 30.0f) * 0.5f;
            for (int i = 0; i < 3; ++i) {
                float t = turn[i];
                // The speed cap comes first, then the cap on change around the last turn, which
                // has the final word. For a car at 0.02 second, a 10 degree yaw is cut to 3.6, and
                // after a still frame to 0.9.
                if (i == YAW) t = std::clamp(t, -rate * ft, rate * ft);
                if (i == PITCH) t = std::clamp(t, -90.0f * ft, 90.0f * ft);
                if (i != PITCH || type != PMT_TEST_THRUSTER)
                    t = std::clamp(t, in_state.last_turn[i] - change * ft, in_state.last_turn[i] + change * ft);
                if (t != turn[i]) {
                    turn[i] = t;
                    view[i] = Requantise(in_state.previous_angles[i] + t);
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        // Must be computed before last_turn is overwritten. Players on foot update this history
        // too, so entering a vehicle continues from the real last turn.
        in_state.turn_change[i] = turn[i] - in_state.last_turn[i];
        in_state.last_turn[i] = turn[i];
        in_state.previous_angles[i] = view[i];
    }
    in_state.previous_frame_time = ft;
}

void CL_CreateMoveCommand(UserCommand* cmd) {
    const uint32_t now = CL_SysFrameTime();
    int ms = Elapsed(now, in_state.old_frame_time);
    if (ms < 0 || ms > 200) ms = 200;
    if (ms == 0) ms = 1;
    // CL_KeyFraction divides by this, so it is set before any button is read and kept within
    // 1..200.
    in_state.frame_ms = ms;

    AdjustAngles();
    // BaseMove clears the command, so device movement can only be added after it.
    BaseMove(cmd);
    In_AddMovement(cmd);
    FinishMove(cmd);
    in_state.old_frame_time = now;
}

void CL_RegisterMoveCommands() {
    Cmd_AddCommand("centerview", CenterViewCommand);
    for (const ButtonCommand& b : kButtons) {
        Cmd_AddCommand(b.down, b.down_handler);
        Cmd_AddCommand(b.up, b.up_handler);
    }
    Cmd_AddCommand("impulse", ImpulseCommand);
    cl_vars.nodelta = Cvar_FindOrCreate("cl_nodelta", "0", 0);
    CL_ResetInput();
}
