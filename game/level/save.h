// Saved games, the game library's side: the game file (what lives across
// levels: GameLocals and every GameClient) and one level file per visited
// level (the level record, the sighting pool, the spare block and every
// entity in use). The engine chooses the paths and when to call.
//
// Records are written in their 32-bit file layout (save_layout.h), pointers
// as numbers. Reading checks the whole file before anything of the running
// game is freed or changed; a damaged file is refused with the engine's
// game_error. Writing goes to a temporary file renamed over the old one; a
// write that fails prints "Couldn't write %s" and leaves the game running.
#pragma once

#include <cstdint>

void Save_WriteGame(const char* file_name, int autosave);
void Save_ReadGame(const char* file_name);
void Save_WriteLevel(const char* file_name);
void ReadLevel(const char* file_name);

// The identity of this build's saved games: the record layouts, the
// callback registry and the characters' move numbers (files of another
// build carry another identity).
uint32_t Save_BuildIdentity();

// The build stamp the game file starts with ("Dec  1 2026").
const char* Save_BuildStamp();

constexpr int32_t SAVE_EDICT_SIZE_WORD = 2556;   // FILE_EDICT_SIZE
constexpr int SAVE_STAMP_SIZE = 16;
