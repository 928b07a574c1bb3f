// The few engine routines the collision model calls, for the game library's
// tests and benchmarks (which link the game's own copy of the shared
// routines instead of the engine) and for the map loader's fuzzer: errors throw as in the engine, prints go
// nowhere, one variable per name, and no file system (maps are handed over
// as bytes).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"

void Com_Print(const char*, ...) {}
void Com_DevPrint(const char*, ...) {}

void Com_RaiseError(ERROR_LEVEL level, const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    throw ComError(level, text);
}

namespace {
// Never destroyed, so the names and texts stay valid to the end.
std::map<std::string, ConsoleVariable>& Vars() {
    static auto* vars = new std::map<std::string, ConsoleVariable>;
    return *vars;
}
}  // namespace

ConsoleVariable* Cvar_FindOrCreate(const char* name, const char* default_text, int flags) {
    auto [it, added] = Vars().try_emplace(name);
    if (added) {
        it->second.name = strdup(name);
        it->second.text = strdup(default_text);
        it->second.flags = flags;
        it->second.value = static_cast<float>(std::atof(default_text));
    }
    return &it->second;
}

float Cvar_Value(const char* name) {
    auto it = Vars().find(name);
    return it == Vars().end() ? 0.0f : it->second.value;
}

int FS_ReadWhole(const char*, void** buffer) {
    if (buffer) {
        *buffer = nullptr;
    }
    return -1;
}

void FS_Release(void*) {}

void FS_Read(void* buffer, int length, FILE* handle) {
    if (std::fread(buffer, 1, static_cast<size_t>(length), handle) != static_cast<size_t>(length)) {
        Com_RaiseError(ERROR_FATAL, "FS_Read: short read");
    }
}
