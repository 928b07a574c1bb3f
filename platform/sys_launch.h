// Starting a helper program without waiting for it, and the system's default
// language as the client's menus ask for it.
#pragma once

// Starts the program at an absolute path (never searched for on PATH) with
// one argument and does not wait for it. True when it started.
bool Sys_StartProgram(const char* path, const char* argument);

// The sub-language of the user's default language (the locale of LC_ALL,
// LC_MESSAGES or LANG): 1 for a language's home variant ("en_US", "es_ES",
// "de_DE", ...), 2 for any other country, 0 without a language ("C", "POSIX"
// or none).
int Sys_DefaultSubLanguage();
