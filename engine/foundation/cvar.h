// Console variables.
#pragma once

#include <cstdio>

#include "shared/cvar_record.h"

// Goes through the patch record's operation slot; the engine's own form is
// Cvar_FindOrCreateCore.
ConsoleVariable* Cvar_FindOrCreate(const char* name, const char* default_text, int flags);
ConsoleVariable* Cvar_FindOrCreateCore(const char* name, const char* default_text, int flags);
// The common setter behind Cvar_SetString (force 0) and Cvar_SetForced (1).
ConsoleVariable* SetVariable(const char* name, const char* text, bool force);
// Sorts the list by name (byte order); with the record's sorted-list flag new
// variables keep that order.
void Cvar_SortList();
ConsoleVariable** Cvar_ListHead();
ConsoleVariable* Cvar_Find(const char* name);
float Cvar_Value(const char* name);
const char* Cvar_String(const char* name);
const char* Cvar_CompleteName(const char* partial);
ConsoleVariable* Cvar_SetString(const char* name, const char* text);
ConsoleVariable* Cvar_SetForced(const char* name, const char* text);
// Replaces text and flags without the write-protection, latch and info
// tests: for the engine's own use. The "set" command's flag form does not
// come here directly; it keeps those rules.
ConsoleVariable* Cvar_SetWithFlags(const char* name, const char* text, int flags);
void Cvar_SetNumber(const char* name, float value);
int Cvar_HandleCommand();
void Cvar_ApplyLatched();
// Appends "set name \"text\"" lines for the archived variables. A text is
// written so that it reads back as one argument: double quotes and control
// characters are dropped from it, and a variable whose name could not be
// read back as one plain word is not written. False when a write failed
// (the file cannot be trusted whole).
bool Cvar_WriteArchived(FILE* file);
const char* Cvar_InfoString(int mask);
const char* Cvar_UserInfo();
const char* Cvar_ServerInfo();
int Cvar_InfoSafe(const char* text);
void Cvar_RegisterCommands();
void Cvar_SetCommand();    // "set"
void Cvar_ListCommand();   // "cvarlist"
ConsoleVariable* Cvar_First();

// Set when a user-info variable changes; the client reads and clears it.
extern int cvar_userinfo_modified;

// How many times the variables were freed. Code that looks its variables up
// once and keeps the pointers looks them up again when this changed.
int Cvar_Generation();
