// Virtual file system: search paths over game folders and pack files.
#pragma once

#include <cstdio>

constexpr int MAX_PACK_FILES = 4096;
constexpr int MAX_OSPATH = 128;

void FS_Init();
// Opens a file by game path; the handle is positioned at the file's data.
// Returns its length, or -1 (and a null handle) when not found.
int FindFile(const char* path, FILE** handle, int report);
void FS_Read(void* buffer, int length, FILE* handle);
void FS_CloseFile(FILE* handle);
int FS_ReadWhole(const char* path, void** buffer);
void FS_Release(void* buffer);
int FS_FileLength(FILE* handle);
void FS_MakePath(char* path);
const char* FS_GameDir();
const char* FS_NextSearchDir(const char* previous);
char** FS_FindAll(const char* pattern, int* count, unsigned required, unsigned forbidden);
void FS_FreeList(char** list, int count);
void FS_AddSearchDir(const char* dir);
void FS_ChangeGameDir(const char* dir);
void FS_RunAutoexec();
// Set when the last successful FindFile found the file inside a pack.
bool FS_LastFromPack();
