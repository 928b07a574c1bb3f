// Command buffer, commands, aliases and the argument store of the last line.
#pragma once

#include "engine/foundation/limits.h"

enum EXEC_WHEN : int {
    EXEC_WHEN_NOW = 0,
    EXEC_WHEN_INSERT = 1,
    EXEC_WHEN_APPEND = 2,
};

// Where pending command text came from. The buffer keeps the source of every
// pending byte, so a line that holds any text from the network is run
// without "$" expansion (a server must not be able to read our variables
// back through the commands it sends), while local lines still expand.
enum CMD_SOURCE : int {
    CMD_SOURCE_LOCAL = 0,
    CMD_SOURCE_NETWORK = 1,
};

using CommandHandler = void (*)();

constexpr int CBUF_SIZE = 16384;
constexpr int CMD_LINE_SIZE = 1024;     // one line, terminator included
constexpr int ALIAS_LOOP_COUNT = 16;    // the alias expansion of a buffer run that is dropped
// Expansions of one buffer run past which no alias expands again in it: an
// alias that runs itself twice would otherwise never end.
constexpr int ALIAS_RUN_LIMIT = 1024;
constexpr int EXEC_LOOP_COUNT = 64;     // scripts run per buffer run

void Cbuf_Create();
// Appends text; text that would fill the buffer is refused with
// "Cbuf_AddText: overflow\n" and the pending text stays as it was.
void Cbuf_AddText(const char* text);
void Cbuf_AddTextFrom(const char* text, CMD_SOURCE source);
// Puts text in front of the pending text, with the same overflow rule.
void Cbuf_PrependText(const char* text);
void Cbuf_PrependTextFrom(const char* text, CMD_SOURCE source);
void Cbuf_ExecuteAll();
void Cbuf_ExecuteText(int when, const char* text);
void Cbuf_SaveDeferred();
void Cbuf_RestoreDeferred();
void Cbuf_AddStartupSets(int blank);
int Cbuf_AddStartupCommands();

void Cmd_Tokenize(const char* text, int expand);
const char* Cmd_ExpandVariables(const char* text);
int Cmd_ArgCount();
const char* Cmd_Arg(unsigned index);
const char* Cmd_ArgsText();
// Runs one line as local text.
void Cmd_ExecuteLine(const char* text);
void Cmd_ExecuteLineFrom(const char* text, CMD_SOURCE source);
void Cmd_AddCommand(const char* name, CommandHandler handler);
void Cmd_RemoveCommand(const char* name);
int Cmd_Exists(const char* name);
const char* Cmd_CompleteName(const char* partial);
void Cmd_RegisterBuiltins();

// Where a command without its own handler (or an unknown one) is forwarded:
// the client installs its "send to server" routine here. Without one, an
// unknown command prints "Unknown command \"%s\"\n".
using ForwardFn = void (*)();
void Cmd_SetForwarder(ForwardFn fn);
