// The map cycle: a text file whose lines begin with map names, read from the
// loose files under basedir, then cddir.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/base/game.h"
#include "game/level/level_rules.h"

namespace {

constexpr int CYCLE_NAME_SIZE = 64;
char next_map[CYCLE_NAME_SIZE];

// Reads the first word of the next non-blank line into `word` (longer words
// are cut) and skips the rest of that line. False at the end of the file.
bool ReadLineWord(std::FILE* file, char (&word)[CYCLE_NAME_SIZE]) {
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c)) {
        c = std::fgetc(file);
    }
    if (c == EOF) {
        return false;
    }
    int length = 0;
    while (c != EOF && !std::isspace(c)) {
        if (length < CYCLE_NAME_SIZE - 1) {
            word[length++] = static_cast<char>(c);
        }
        c = std::fgetc(file);
    }
    word[length] = 0;
    while (c != EOF && c != '\n') {
        c = std::fgetc(file);
    }
    return true;
}

const char* VariableText(ConsoleVariable* var, const char* fallback) {
    return var && var->text && var->text[0] ? var->text : fallback;
}

const char* CycleFileName() {
    if (gv.g_mapcycle_file && gv.g_mapcycle_file->text && gv.g_mapcycle_file->text[0]) {
        return gv.g_mapcycle_file->text;
    }
    return gv.teamplay && gv.teamplay->value != 0.0f ? "teammaps.lst" : "maps.lst";
}

std::FILE* OpenCycleFile() {
    const char* game_dir = VariableText(g_engine.cvar_get("game", "", 0), "main");
    const char* file_name = CycleFileName();
    for (const char* dir_var : {"basedir", "cddir"}) {
        ConsoleVariable* var = g_engine.cvar_get(dir_var, ".", 0);
        const char* dir = var && var->text ? var->text : "";
        if (!dir[0]) {
            continue;   // an empty directory would make a path from the root
        }
        const size_t length = std::strlen(dir);
        const char* separator = dir[length - 1] == '/' ? "" : "/";
        char path[512];
        const int n = std::snprintf(path, sizeof(path), "%s%s%s/%s", dir, separator, game_dir, file_name);
        if (n < 0 || n >= static_cast<int>(sizeof(path))) {
            continue;
        }
        if (std::FILE* file = std::fopen(path, "r")) {
            return file;
        }
    }
    return nullptr;
}

}  // namespace

const char* G_NextMapFromCycleFile(std::FILE* file, const char* current) {
    char first[CYCLE_NAME_SIZE];
    char candidate[CYCLE_NAME_SIZE];
    if (!file || !current || !ReadLineWord(file, first)) {
        return nullptr;
    }
    std::memcpy(candidate, first, sizeof(candidate));
    for (;;) {
        if (strcasecmp(candidate, current) == 0) {
            // The line after it; after the last line (or a one-letter word)
            // the cycle starts over.
            const bool more = ReadLineWord(file, candidate);
            const char* result = !more || strcasecmp(candidate, current) == 0 || std::strlen(candidate) < 2
                                     ? first : candidate;
            std::snprintf(next_map, sizeof(next_map), "%s", result);
            return next_map;
        }
        if (!ReadLineWord(file, candidate)) {
            return nullptr;
        }
    }
}

const char* G_NextMapFromCycle(const char* current) {
    std::FILE* file = OpenCycleFile();
    if (!file) {
        return nullptr;
    }
    const char* result = G_NextMapFromCycleFile(file, current);
    std::fclose(file);
    return result;
}
