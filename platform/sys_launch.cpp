/*
 * Spawns a helper program with the current environment and leaves it running, and reduces the
 * user's locale to a code from 0 to 2.
 */
#include "platform/sys_launch.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern char** environ;

bool Sys_StartProgram(const char* path, const char* argument) {
    if (!path || path[0] != '/') return false;
    // A null argument ends the list early, so the program then receives just its path.
    char* args[3] = {const_cast<char*>(path), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, path, nullptr, nullptr, args, environ) == 0;
}

int Sys_DefaultSubLanguage() {
    const char* locale = nullptr;
    // The first variable that is set and not empty decides; later ones are not looked at.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(name);
        if (v && v[0]) {
            locale = v;
            break;
        }
    }
    if (!locale || !strcmp(locale, "C") || !strncmp(locale, "C.", 2) || !strcmp(locale, "POSIX")) return 0;
    // Language, '_', country: the home variants count as the first.
    static constexpr const char* kHome[] = {"en_US", "es_ES", "de_DE", "fr_FR", "it_IT", "pt_BR",
                                            "nl_NL", "sv_SE", "da_DK", "fi_FI", "nb_NO", "pl_PL"};
    // Five characters are compared, so "de_DE.UTF-8" gives 1 and "de_AT.UTF-8" gives 2.
    for (const char* home : kHome)
        if (!strncmp(locale, home, 5)) return 1;
    return 2;
}
