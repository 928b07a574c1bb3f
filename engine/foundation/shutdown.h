// Taking the foundation layers down again: each call returns its layer to
// the state it had before its start, freeing what it holds, so the layers
// can be started afresh in the same process.
#pragma once

// Forgets every command and alias, the pending and deferred text, the
// current line and the forwarder.
void Cmd_Shutdown();
// Frees every variable. Pointers to them kept elsewhere are stale after it:
// take the layers that keep some down first (FS_Shutdown, Com_ShutdownLayers).
void Cvar_Shutdown();
// How many times the variables were freed. Code that looks its variables up
// once and keeps the pointers looks them up again when this changed.
int Cvar_Generation();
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
