// Small routines the library's hooks share.
#pragma once

#include "shared/cvar_record.h"

// First place where needle occurs in haystack, letters of the haystack taken
// as lower case (pass a lower-case needle); null when absent.
const char* Patch_Str_FindNoCase(const char* haystack, const char* needle);
// Formats into a buffer of the calling thread; valid until its next call.
const char* Patch_Str_Va(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Variable registration and setting with numbers written "%d" / "%g".
ConsoleVariable* Patch_Cvar_GetInt(const char* name, int default_value, int flags);
ConsoleVariable* Patch_Cvar_GetFloat(const char* name, int flags, float default_value);
ConsoleVariable* Patch_Cvar_SetInt(const char* name, int value);
ConsoleVariable* Patch_Cvar_SetFloat(const char* name, float value);
// A function of a library already loaded in the process; never loads one.
void* Patch_Sys_FindExport(const char* module, const char* name);

// The server's maximum client count as the client records it from
// configstring 30: a number from 1 to PATCH_MAX_SERVER_CLIENTS, whatever the
// server sent (1 for text that is no number).
constexpr int PATCH_MAX_SERVER_CLIENTS = 256;
int Patch_ReadMaxClients(const char* text);
