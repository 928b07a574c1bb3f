// The saved-game entries. Writing and reading game and level files comes
// with the save code; until then the entries refuse with a message.
#pragma once

void Save_WriteGame(const char* file_name, int autosave);
void Save_ReadGame(const char* file_name);
void Save_WriteLevel(const char* file_name);
void ReadLevel(const char* file_name);
