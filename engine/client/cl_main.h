// The main frame: the client's start and end, the frame that runs every
// room in order, the seams and the patch record it fills, and the level
// state it clears.
#pragma once

// Fills the client's slots of the engine's seam table, the console's and the
// screen's among them.
void CL_InstallSeams();
// Fills the client's services and state in the engine's patch record.
void CL_InstallPatchRecord();
// The "snd_restart" command the patch record hands out.
void SoundRestartCommand();
void CL_Startup();
void CL_RunFrame(int msec);
// The two halves of a client frame, for a pacing that runs them apart: the
// network half (input capture, receive, send, predict) over msec
// milliseconds, and the render half (screen, sound, effects).
void CL_NetworkFrame(int msec);
void CL_RenderFrame();
void CL_ShutdownClient();
void CL_DropToConsole();
void CL_ClearLevelState();
void CL_RegisterVariables();
void CL_SendFrameCommands();
void CL_EnforceCheatVariables();
void CL_SaveConfig();
