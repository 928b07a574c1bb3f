// The program never calls these: seams for the tests of platform (resets, clocks, observers).
#pragma once

#include "platform/sdl_joystick.h"
#include "platform/sdl_keyscript.h"
#include "platform/sdl_window.h"
#include "platform/sys.h"

void Sys_SetClock(SysClockFn clock);

void Sys_SetErrorBox(SysErrorBoxFn fn);

// A scripted joystick for tests and headless runs (nullptr removes it).
void SdlJoy_SetScripted(const JoyInfo* info, const JoyState* state);

// A scripted joystick that fails to open with this result (JOY_OPENED
// removes the failure).
void SdlJoy_SetScriptedFailure(JOY_OPEN result);

// Forgets the script and its place (tests): the next pump reads it again.
void SdlWin_ResetKeyScript();

bool SdlWin_MouseCaptured();

// Size of the primary display's desktop; false (and 0 x 0) when unknown.
bool SdlWin_DesktopSize(int* width, int* height);
