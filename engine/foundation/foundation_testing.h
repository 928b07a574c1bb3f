// The program never calls these: seams for the tests of foundation (resets, clocks, observers).
#pragma once

#include "engine/foundation/cm.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/net.h"
#include "engine/foundation/pmove.h"
#include "engine/foundation/system.h"
#include "engine/foundation/zone.h"

// Forgets the steering target kept between moves (a fresh process starts with
// none); for a server or client that starts over and for tests.
void Pm_ResetSteering();

void Sys_SetExitThrows(bool throws);

int Z_BlockCount();

int Z_BytesInUse();

int CM_AreaCount();

const char* CM_MapName();

int CM_LeafContents(int leaf);

// Bytes of text waiting in the buffer.
int Cbuf_PendingLength();

// Closes the sockets and stops the socket library.
void NET_Shutdown();

// ---- Taking the layers down again: each call returns its layer to the state
// it had before its start, freeing what it holds, so the layers can be
// started afresh in the same process.
// Forgets every command and alias, the pending and deferred text, the
// current line and the forwarder.
void Cmd_Shutdown();
// Frees every variable. Pointers to them kept elsewhere are stale after it:
// take the layers that keep some down first (FS_Shutdown, Com_ShutdownLayers).
void Cvar_Shutdown();
// Closes every pack and forgets the search paths, links and game folder.
void FS_Shutdown();
// Puts the no-op back in every seam slot, as before any subsystem filled one.
void Com_ResetSeams();
// Closes the log file and ends any redirection or error in progress; the
// server state goes back to dead.
void Com_ResetPrinting();
// The common layer and everything under it: the host variables it keeps,
// the stats and log files, the server state, the printer's redirection and
// error state, then the file system, commands, variables and seams.
void Com_ShutdownLayers();
