// What the route writer hands the game's route code in place of the engine:
// traces and contents through the collision model of the compiled map,
// plain heap memory, console variables by name and prints to the terminal.
// Also the few engine routines the collision model itself calls.
#include "tools/nav/nav_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/cm.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"

namespace {

// Builds the table of functions through which the game's route code reaches its host, and loads
// the map that traces run against. NavHost_Services fills the table and sets the debug switch;
// NavHost_LoadMap must succeed before anything is traced. The game's variable calls and the
// collision model's share one set of variables. Errors part ways: GameError ends the program,
// while Com_RaiseError throws, and NavHost_LoadMap turns that into a message.
bool verbose = false;

// Never destroyed, so the names and texts stay valid to the end.
std::map<std::string, ConsoleVariable>& Vars() {
    static auto* vars = new std::map<std::string, ConsoleVariable>;
    return *vars;
}

// Creates the variable on first use; an existing one changes only when replace is set. A value set
// early therefore wins over a later default: after CvarSet("nav_dynamic", "1"), a CvarGet with
// default "0" still gives 1. Map nodes do not move, so the pointer stays good as more variables
// are added.
ConsoleVariable* Var(const char* name, const char* text, bool replace) {
    auto [it, added] = Vars().try_emplace(name);
    if (added || replace) {
        it->second.name = strdup(name);
        it->second.text = strdup(text);
        it->second.value = static_cast<float>(std::atof(text));
    }
    return &it->second;
}

void DebugPrint(const char* fmt, ...) {
    if (!verbose) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
}

void GameError(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    std::fprintf(stderr, "bvnav: %s\n", text);
    std::exit(1);
}

TraceResult TraceBox(const Vector3& start, const Vector3* mins, const Vector3* maxs, const Vector3& end, Edict*,
                     int mask) {
    const Vector3 zero{0, 0, 0};
    // With mins and maxs both null the box shrinks to a point, and the trace is a plain line.
    TraceResult tr = CM_TraceBox(start, end, mins ? *mins : zero, maxs ? *maxs : zero, 0, mask);
    tr.entity = nullptr;   // only the world: no entity is ever hit
    return tr;
}

int ContentsAtPoint(const Vector3& point) {
    return CM_ContentsAtPoint(point, 0);
}

void* TagAlloc(int size, int) {
    // Blocks start zeroed, and a size of zero or less still asks for one byte.
    return std::calloc(1, static_cast<size_t>(size > 0 ? size : 1));
}

void TagFree(void* block) {
    std::free(block);
}

ConsoleVariable* CvarGet(const char* name, const char* text, int) {
    return Var(name, text ? text : "", false);
}

ConsoleVariable* CvarSet(const char* name, const char* text) {
    return Var(name, text ? text : "", true);
}

// The route code may call these services, so they need a function even though nothing is sent.
void Ignore(int) {}
void IgnorePosition(const Vector3&) {}
void IgnoreMulticast(const Vector3&, MulticastKind) {}
void IgnoreClientPrint(Edict*, int, const char*, ...) {}
void IgnoreBroadcast(int, const char*, ...) {}

}  // namespace

// --- what the collision model calls ---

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

ConsoleVariable* Cvar_FindOrCreate(const char* name, const char* default_text, int) {
    return Var(name, default_text, false);
}

float Cvar_Value(const char* name) {
    // Uses find, so asking for an unknown name reads as 0 without creating it.
    auto it = Vars().find(name);
    return it == Vars().end() ? 0.0f : it->second.value;
}

// Reports every file as absent and clears the buffer, which leaves FS_Release nothing to free.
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

// --- the route writer's side ---

EngineServices NavHost_Services(bool print_debug) {
    verbose = print_debug;
    // Starts empty, so route code that begins to use another service needs an entry for it here.
    EngineServices s{};
    s.debug_print = DebugPrint;
    s.broadcast_print = IgnoreBroadcast;
    s.client_print = IgnoreClientPrint;
    s.game_error = GameError;
    s.trace_box = TraceBox;
    s.contents_at_point = ContentsAtPoint;
    s.tag_alloc = TagAlloc;
    s.tag_free = TagFree;
    s.cvar_get = CvarGet;
    s.cvar_set = CvarSet;
    s.cvar_force_set = CvarSet;
    s.write_byte = Ignore;
    s.write_position = IgnorePosition;
    s.send_multicast = IgnoreMulticast;
    return s;
}

bool NavHost_LoadMap(const char* path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot read ") + path;
        return false;
    }
    // The loader works from memory, so the whole file is read first.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    try {
        CM_ClearMap();
        unsigned checksum = 0;
        CMod_LoadFromBuffer(path, bytes.data(), static_cast<int>(bytes.size()), &checksum);
    } catch (const ComError& e) {
        error = std::string(path) + ": " + e.what();
        return false;
    }
    return true;
}
