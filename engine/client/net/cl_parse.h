// The server's messages: the message loop, the server data, configstrings,
// sounds, the precache sequence, and the server's command text.
#pragma once

#include "engine/foundation/msg.h"

void CL_ParseServerMessage(SizeBuffer* msg);
void CL_ParseServerData(SizeBuffer* msg);
void CL_ApplyConfigString(const char* text, int index, SizeBuffer* msg);
void CL_StoreConfigString(int index, const char* text);
void CL_ParseStartSoundPacket(SizeBuffer* msg);
void CL_RequestNextDownload();
void CL_RegisterLevelSounds();
void CL_PrecacheCommand();
// The level's collision world, named by its configstring, loaded for its
// inline models ("precache" loads it; so does the first frame drawn before
// "precache" ran, as a demo's frames may come ahead of it).
void CL_LoadLevelWorld();

// ---- Server command text (cl_stufftext.cpp) ----------------------------------------
// Adds the lines of server command text that a server may send; the others
// are refused with a developer message. Returns the number of lines refused.
int CL_AddServerCommandText(const char* text);
// True when one command line (without its terminator) may run from a server.
bool CL_ServerLineAllowed(const char* line);
