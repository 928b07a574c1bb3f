// The common layer: print, errors and their recovery, the argument store,
// start-up and the common frame.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/foundation/limits.h"

enum ERROR_LEVEL : int {
    ERROR_FATAL = 0,
    ERROR_ABORT_GAME = 1,
    ERROR_DISCONNECT = 2,
    // Never raised: Com_AbortFrame's throw, which only leaves the frame.
    ERROR_ABORT_FRAME = 3,
};

// Thrown by Com_RaiseError and caught at the recovery points of Com_Init and
// Com_Frame. Code between the raise and the recovery point must be
// exception-safe; the game and renderer libraries are built with unwind
// tables so the throw may pass through their frames.
struct ComError : std::exception {
    ERROR_LEVEL level;
    std::string text;
    ComError(ERROR_LEVEL l, std::string t) : level(l), text(std::move(t)) {}
    const char* what() const noexcept override { return text.c_str(); }
};

#define BV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

void Com_Print(const char* fmt, ...) BV_PRINTF(1, 2);
void Com_DevPrint(const char* fmt, ...) BV_PRINTF(1, 2);
[[noreturn]] void Com_RaiseError(ERROR_LEVEL level, const char* fmt, ...) BV_PRINTF(2, 3);
// Abandons the current frame at Com_Frame's recovery point without an error:
// nothing is printed, shut down or dropped; the next frame runs normally.
[[noreturn]] void Com_AbortFrame();

using RedirectFlush = void (*)(int target, char* buffer);
void Com_RedirectBegin(int target, char* buffer, int size, RedirectFlush flush);
void Com_RedirectEnd();

// ServerState numbers: dead, loading, game, cinematic, demo, picture.
int Com_ReadServerState();
void Com_WriteServerState(int state);

void Com_ErrorCommand();
void Com_CloseLog();

void Com_StoreArgs(int argc, char** argv);
int Com_ArgCount();
const char* Com_Arg(int index);
void Com_BlankArg(int index);
// Inserts an argument before index (moving the rest up); 0 when the table
// already holds MAX_NUM_ARGVS arguments or the text is too long.
int Com_InsertArg(int index, const char* text);
// The table itself and its count, for the patch record.
const char** Com_ArgTable(int** count);

// Start-up and the frame.
void Com_Init(int argc, char** argv);
void Com_Frame(int msec);
[[noreturn]] void Com_QuitCommand();
void Com_Shutdown();
void Com_ShutdownClientOnce();   // the client's shut-down, run at most once
void Com_RegisterHostVariables();   // the common variables of start-up

// Set while the program runs as a dedicated server (cached from `dedicated`).
bool Com_IsDedicated();

// Set by the server when a level starts loading (or the game asks for the
// plaque); the client of the same process shows the loading plaque and clears
// it.
extern int com_loading_plaque;

// Hooks to subsystems of the foundation that the frame drives.
void Com_NetworkStartup();       // sockets and channel variables
void Com_ShowTraceCounters();    // the `showtrace` line, then zero the counters
FILE* Com_StatsFile();           // open "stats.log", or nullptr
