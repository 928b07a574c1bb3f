// The system layer under the engine: clock, sleep, the dedicated text
// console, directory search and creation, dynamic libraries and starting a
// helper program. Everything here is plain POSIX.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Clock ----------------------------------------------------------------
// Milliseconds since a base taken at the first call (the raw clock's value at
// that call with its low 16 bits cleared). Every call stores its result as
// the current time.
int Sys_ElapsedMs();
// The last value Sys_ElapsedMs returned.
int Sys_CurrentTime();
// Raw millisecond clock. Tests replace it to drive time; nullptr restores the
// monotonic system clock. Replacing the clock also resets the base.
using SysClockFn = uint32_t (*)();
uint32_t Sys_RawMilliseconds();
void Sys_Sleep(int msec);
// Sleeps until Sys_ElapsedMs reaches the given value, to the microsecond,
// without polling the clock. Returns at once when it is already there; a
// replaced clock (tests) gets a plain 1 ms sleep.
void Sys_SleepUntil(int elapsed_ms);

// ---- Dedicated console ------------------------------------------------------
// Standard input and output stand in for the dedicated console. On a terminal
// keys are read one at a time and echoed by us; on a pipe whole lines are read.
void Sys_ConsoleInit();
void Sys_ConsoleShutdown();
// A completed line typed on the console, or nullptr. Never blocks.
const char* Sys_ReadConsoleLine();
void Sys_WriteConsole(const char* text);
// Feeds one character through the line editor (exposed for tests).
const char* Sys_ConsoleKey(int c);
// A second source of typed characters beside standard input (the console
// host's typing); read each frame even when standard input is closed. -1 for none.
void Sys_ConsoleSetTypedInput(int fd);

// ---- Console screen ---------------------------------------------------------
// What the dedicated console shows, kept for a console host once started:
// 80-column lines, line 0 at the top, 25 lines at start and at most 50. Every
// console write lands here (CR, LF, backspace, tab, wrap at the right edge,
// scroll at the bottom). Safe to use from any thread.
constexpr int SYS_SCREEN_COLUMNS = 80;
constexpr int SYS_SCREEN_LINES = 25;
constexpr int SYS_SCREEN_MAX_LINES = 50;
void Sys_ScreenStart();   // cleared, 25 lines
void Sys_ScreenStop();
void Sys_ScreenWrite(const char* text);
int Sys_ScreenLines();
// 1 when resized (a count over the maximum gives the maximum), 0 below 1 line.
int Sys_ScreenResize(int lines);
// Copies (last - first + 1) x 80 characters from column 0 of line first into
// out, as many as fit before the terminator (a last line past the bottom
// reads to the bottom). The count copied, or -1 (out empty) when first is
// negative, past the bottom or after last.
int Sys_ScreenRead(int first, int last, char* out, int size);

// ---- Files and directories ------------------------------------------------
enum FIND_ATTR : unsigned {
    FIND_ARCHIVE = 1,
    FIND_HIDDEN = 2,
    FIND_READ_ONLY = 4,
    FIND_DIRECTORY = 8,
    FIND_SYSTEM = 16,
};
constexpr int SYS_FIND_PATH = 128;

void Sys_MakeDirectory(const char* path);
// Copies a path up to its last "/" (empty when it has none), at most
// size - 1 characters, always terminated (size > 0).
void Path_Directory(const char* in, char* out, size_t size);
// Starts a search over a pattern such as "dir/*.cfg"; returns the first
// matching path ("dir/name") or nullptr. A second begin without an end is
// fatal. Results that would not fit 128 bytes are skipped.
const char* Sys_BeginFind(const char* pattern, unsigned required, unsigned forbidden);
const char* Sys_FindNextMatch(unsigned required, unsigned forbidden);
void Sys_EndFind();
int Sys_FindAttributesMatch(unsigned found, unsigned required, unsigned forbidden);

// ---- Dynamic libraries ----------------------------------------------------
void* Sys_LoadLibrary(const char* path);
void* Sys_GetProcAddress(void* library, const char* name);
int Sys_FreeLibrary(void* library);   // 1 on success
const char* Sys_LibraryError();

// ---- Processes --------------------------------------------------------------
// Starts a program (an absolute path; never searched for on PATH) and waits
// for it to end. 1 when it ran, 0 when it could not be started.
int Sys_RunAndWait(const char* path);
// Folder holding the running program, without a trailing slash.
const char* Sys_ProgramDir();
// Process priority class: -2 idle, -1 below normal, 0 normal, 1 above
// normal, 2 high (values outside are clamped). Returns the nice value asked
// for; false when the system refused it (raising needs the privilege), and
// the process then keeps the priority it had.
bool Sys_SetPriorityClass(int priority_class, int* nice_value = nullptr);
// Nice value of a priority class (clamped to -2..2).
int Sys_PriorityNice(int priority_class);

// ---- Quit signals -------------------------------------------------------------
// SIGINT, SIGTERM and SIGHUP are noted for the main loop, which quits the
// orderly way at the next frame; a second one ends the program at once.
void Sys_CatchQuitSignals();
// The signal that asked to quit, or 0.
int Sys_QuitSignal();
const char* Sys_SignalName(int sig);

// ---- Fatal errors inside the platform layer ----------------------------------
// A platform routine that meets a broken rule of its use ends the program
// through the installed handler (the engine installs its fatal-error path,
// which shuts the subsystems down first). Without one, or when the handler
// returns, the text goes to the error box and the process exits with 1.
using SysFatalFn = void (*)(const char* text);
void Sys_SetFatalHandler(SysFatalFn fn);
[[noreturn]] void Sys_Fatal(const char* text);

// ---- Fatal-error presentation -----------------------------------------------
// Shows a fatal message to the user: on stderr, and in a message box that
// waits for the user when the program had a window open (the window itself
// is closed by the shut-down that comes before the message).
void Sys_ShowErrorBox(const char* title, const char* text);
// Notes whether a window is open now, for the message box shown after the
// shut-down; once a window was seen it stays noted.
void Sys_NoteErrorWindow();
using SysErrorBoxFn = void (*)(const char* title, const char* text);
