// Small routines the library's hooks share. They reach the engine only
// through the services of the bound record.
#include "patch/core/patch_util.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "patch/core/patch_setup.h"

const char* Patch_Str_FindNoCase(const char* haystack, const char* needle) {
    if (!haystack || !needle) return nullptr;
    if (!*needle) return haystack;
    // Each start compares afresh, so overlapping beginnings are found: "aab" in "aaab" fails at 0
    // and matches at 1. Only A to Z are folded, whatever the locale.
    for (const char* start = haystack; *start; ++start) {
        const char* h = start;
        const char* n = needle;
        while (*h && *n) {
            const char c = (*h >= 'A' && *h <= 'Z') ? static_cast<char>(*h - 'A' + 'a') : *h;
            if (c != *n) break;
            ++h;
            ++n;
        }
        // The needle ran out, so all of it matched. If the haystack ends first, n still points at
        // a character and the search goes on.
        if (!*n) return start;
    }
    return nullptr;
}

const char* Patch_Str_Va(const char* format, ...) {
    // Text over 1023 characters is cut but still terminated. Two calls within one expression share
    // this buffer, so the second overwrites the first.
    thread_local char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

namespace {

// Looked up on every call, so a change of the bound record takes effect at once; the variable
// helpers below return null while none is bound.
const PatchServices* Services() {
    PatchRecord* record = Patch_Engine();
    return record ? &record->services : nullptr;
}

}  // namespace

ConsoleVariable* Patch_Cvar_GetInt(const char* name, int default_value, int flags) {
    const PatchServices* s = Services();
    if (!s) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%d", default_value);
    return s->Cvar_FindOrCreate(name, text, flags);
}

ConsoleVariable* Patch_Cvar_GetFloat(const char* name, int flags, float default_value) {
    const PatchServices* s = Services();
    if (!s) return nullptr;
    char text[32];
    // %g keeps six significant digits: 0.1f becomes "0.1", while 0.1234567f becomes "0.123457".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(default_value));
    return s->Cvar_FindOrCreate(name, text, flags);
}

ConsoleVariable* Patch_Cvar_SetInt(const char* name, int value) {
    const PatchServices* s = Services();
    if (!s) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return s->Cvar_SetString(name, text);
}

ConsoleVariable* Patch_Cvar_SetFloat(const char* name, float value) {
    const PatchServices* s = Services();
    if (!s) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return s->Cvar_SetString(name, text);
}

void* Patch_Sys_FindExport(const char* module, const char* name) {
    void* handle = dlopen(module, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return nullptr;
    void* found = dlsym(handle, name);
    dlclose(handle);   // drops only the reference NOLOAD took
    // The address stays valid only while some other holder keeps the module loaded.
    return found;
}

int Patch_ReadMaxClients(const char* text) {
    if (!text) return 1;
    char* end = nullptr;
    // Trailing text is ignored, so "12abc" gives 12. Numbers too big for long saturate in strtol,
    // and the limits are applied before the cast to int, so they end at 256 or 1.
    const long value = std::strtol(text, &end, 10);
    if (end == text) return 1;
    if (value < 1) return 1;
    return value > PATCH_MAX_SERVER_CLIENTS ? PATCH_MAX_SERVER_CLIENTS : static_cast<int>(value);
}
