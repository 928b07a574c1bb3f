// The dedicated console's host link: a console host program that starts the
// server can type into its console, read its screen and get or set the
// screen's line count. The host hands over three inherited descriptors on
// the command line:
//   -HFILE n    the shared block: a memfd or shm_open object of at least 8 bytes
//   -HPARENT n  the host's request signal: an eventfd or the read end of a pipe
//   -HCHILD n   the reply signal: an eventfd or the write end of a pipe
// The host writes a request into the block and signals; a thread of the
// server serves it and replies. Block words are 32-bit little-endian:
//   2  type text        word 1 on: the text, zero-terminated; result 1
//   3  read lines       in: word 1 first line, word 2 last line; out: word 1
//                       on, the characters, zero-terminated; result 1, or 0
//                       for a bad range
//   4  get line count   out: word 1; result 1
//   5  set line count   in: word 1; result 1, or 0 below one line
// The result overwrites word 0. Any other code leaves the block unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int HOSTLINK_REQUEST_TYPE = 2;
constexpr int HOSTLINK_REQUEST_READ = 3;
constexpr int HOSTLINK_REQUEST_GET_LINES = 4;
constexpr int HOSTLINK_REQUEST_SET_LINES = 5;
constexpr size_t HOSTLINK_BLOCK_MIN = 8;        // a smaller block is invalid
constexpr size_t HOSTLINK_BLOCK_MAX = 65536;    // bytes of a larger block that are served

// Starts the link when the three switches name usable descriptors; prints
// "Jhost not present." when one is missing or 0. Keeps the argument vector.
// Messages go through print (the engine's print, so that the console log has
// them too); null writes them to the console directly.
using HostLinkPrintFn = void (*)(const char* text);
void HostLink_Init(int argc, const char* const* argv, HostLinkPrintFn print = nullptr);
// Ends the link thread and waits for it (nothing without a link).
void HostLink_SignalDone();
// The first argument from index 1 on that equals text exactly, or 0.
int HostLink_FindArg(const char* text);
// Sizes the console screen: columns are limited to the screen's 80 (fewer
// cannot be had) and lines to its maximum. 1 or 0.
int HostLink_ResizeConsole(int columns, int lines);
// Serves the request in block (size bytes, at least 8). typed receives each
// typed character. The count of leading bytes changed (to be written back),
// 0 when the block is left as it is.
using HostLinkTypeFn = void (*)(char c, void* user);
size_t HostLink_Serve(uint8_t* block, size_t size, HostLinkTypeFn typed, void* user);
