// Command buffer, commands, aliases and the argument store of the last line.
#pragma once

enum EXEC_WHEN : int {
    EXEC_WHEN_NOW = 0,
    EXEC_WHEN_INSERT = 1,
    EXEC_WHEN_APPEND = 2,
};

// Where pending command text came from. Text from the network never gets
// "$" expansion.
enum CMD_SOURCE : int {
    CMD_SOURCE_LOCAL = 0,
    CMD_SOURCE_NETWORK = 1,
};

using CommandHandler = void (*)();

constexpr int CBUF_SIZE = 16384;
constexpr int MAX_CMD_ARGS = 80;
constexpr int MAX_ALIAS_NAME = 32;

void Cbuf_Create();
void Cbuf_AddText(const char* text);
void Cbuf_AddTextFrom(const char* text, CMD_SOURCE source);
void Cbuf_PrependText(const char* text);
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
void Cmd_ExecuteLine(const char* text);
void Cmd_AddCommand(const char* name, CommandHandler handler);
void Cmd_RemoveCommand(const char* name);
int Cmd_Exists(const char* name);
const char* Cmd_CompleteName(const char* partial);
void Cmd_RegisterBuiltins();

// Where a command without its own handler (or an unknown one) is forwarded:
// the client installs its "send to server" routine here.
using ForwardFn = void (*)();
void Cmd_SetForwarder(ForwardFn fn);
