// Virtual file system: one search list over game folders and the pack files
// found in them, path links, and the game-folder switch.
//
// Search order, head first: the current game folder's packs (pak9 .. pak0),
// the game folder itself, then the same for the base folder "main" (the
// installation's before the CD's). Writing goes straight to FS_GameDir().
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/foundation/limits.h"

// Pack file layout (all integers 32-bit little-endian):
//   header: "PACK", directory offset, directory length
//   directory: length / 64 entries of { name[56], position, length }
constexpr uint32_t PACK_MAGIC = 0x4B434150;   // "PACK" read little-endian
constexpr int PACK_HEADER_SIZE = 12;
constexpr int PACK_ENTRY_SIZE = 64;
constexpr int PACK_ENTRY_NAME = 56;

struct PackedFile {
    char name[MAX_PACK_NAME];
    int32_t position;
    int32_t length;
};

struct PackFile {
    char path[MAX_OSPATH];
    FILE* handle;              // kept open while the pack is in the search list
    int count;
    PackedFile* files;         // zone, count entries in directory order
    // Case-insensitive open-addressing index over files: slot holds entry
    // number + 1, 0 is empty. Only the first of equal names is indexed, so a
    // look-up finds the same entry a scan in directory order would.
    uint16_t* index;
    uint32_t index_mask;       // slot count - 1 (power of two)
};

struct SearchPath {
    char dir[MAX_OSPATH];      // set for a folder entry
    PackFile* pack;            // set for a pack entry
    SearchPath* next;
};

struct FileLink {
    FileLink* next;
    char* from;                // zone text
    int from_length;
    char* to;                  // zone text
};

void FS_Init();

// Opens a file by game path; the handle is positioned at the file's data and
// the caller must not read past the returned length. Returns the length, or
// -1 (and a null handle) when not found. Game paths that could leave the
// folder ("..", a leading "/" or "\", ":", control characters) are refused
// and count as not found.
int FindFile(const char* path, FILE** handle, int report);
// As FindFile, for files sent to other machines: a loose file whose real
// path (symbolic links followed) lies outside the folder it was found in is
// refused like a bad name.
int FS_OpenInsideFolder(const char* path, FILE** handle);
void FS_Read(void* buffer, int length, FILE* handle);
// Reads length bytes at offset from start (the position FindFile left the
// handle at: a pack entry's or a file's first byte). False, and nothing
// raised, when the bytes cannot all be read.
bool FS_ReadRange(FILE* handle, long start, int offset, void* buffer, int length);
void FS_CloseFile(FILE* handle);
// Reads a whole file into a zone block of exactly its length (no terminator).
// With buffer == nullptr only the length is returned. A miss returns -1 and
// stores nullptr.
int FS_ReadWhole(const char* path, void** buffer);
void FS_Release(void* buffer);
// Creates every folder named before a "/" in the path (from its second
// character on). The path is changed while it runs and restored.
void FS_MakePath(char* path);
const char* FS_GameDir();
// Iterates from nullptr: the current game folder first, then every folder
// entry of the search list in priority order; nullptr at the end. The
// previous value must be the pointer the last call returned.
const char* FS_NextSearchDir(const char* previous);
// Lists the matches of a platform file search (names ending in "." left out)
// as heap copies of the full paths in lower case. Returns nullptr when nothing
// matches; otherwise the list holds count + 1 pointers (the last is null) and
// *count is set to count + 1. Free with FS_FreeList (or free() each and the
// list).
char** FS_FindAll(const char* pattern, int* count, unsigned required, unsigned forbidden);
// As FS_FindAll, but the names keep their case when lower is false (for tools
// that open what they list on a case-sensitive file system).
char** FS_FindAllNames(const char* pattern, int* count, unsigned required, unsigned forbidden,
                       bool lower);
void FS_FreeList(char** list, int count);
// A loose file whose name differs from the game path's only in letter case
// (a level typed as "SAMPLE" for maps/sample.bsp: packs ignore case, the
// disk does not). The folders must match exactly. Writes the game path with
// the file's own spelling (the first in search order; the lowest name when
// one folder holds several); false when there is none.
bool FS_FindLooseIgnoringCase(const char* path, char* found, size_t size);

// Opens and checks a pack. nullptr when it cannot be opened, and (with a
// console message) when it is damaged: wrong magic, more than 4096 entries,
// a directory or an entry outside the file, or a name without terminator.
// A pack that is not one (bad magic) or holds more than MAX_PACK_FILES
// entries ends the program when damaged_is_fatal is set (a pack of the
// search list: its game cannot be played); otherwise, as for every other
// damage, it is refused with a console line (a fetched pack being checked).
PackFile* FS_OpenPack(const char* path, bool damaged_is_fatal = false);
void FS_ClosePack(PackFile* pack);
// The entry with this name (letter case ignored), or nullptr.
const PackedFile* FS_FindInPack(const PackFile* pack, const char* name);

void FS_AddSearchDir(const char* dir);
void FS_ChangeGameDir(const char* dir);
void FS_RunAutoexec();

// Set when the last successful FindFile found the file inside a pack; the
// server refuses downloads of such files.
bool FS_LastFromPack();
// True when a game path stays inside its folder (see FindFile).
bool FS_GamePathSafe(const char* path);
// Where the first search-list entry holding a game path lies: 2 before the
// base mark (the game folder), 3 from it on (the base folder), 0 nowhere or
// for a path FindFile would refuse. Links are not consulted.
int FS_FileSearchRank(const char* path);

// The search list head (highest priority) and the base mark, for the
// console listing and for tests.
const SearchPath* FS_SearchPaths();
const SearchPath* FS_BaseMark();
const FileLink* FS_Links();

// Console commands.
void FS_PathCommand();
void FS_LinkCommand();
void FS_DirCommand();

// Called before a read is retried after returning no bytes: the CD audio
// device can hold the drive. The client installs its stop routine.
using FsStopAudioFn = void (*)();
void FS_SetStopAudio(FsStopAudioFn fn);

// The "link" command's work: replaces the target of the link with this
// source prefix, or removes it when the new target is empty; otherwise adds
// a new link (an empty target included, which makes every matching path
// missing).
void FS_SetLink(const char* from, const char* to);
