// The library's entry: the one export, and the entry points of the table it
// hands the engine (the game's start and end, the frame and the records the
// engine reads).
#pragma once

#include <cstdint>

#include "shared/game_api.h"

// The library's one export.
extern "C" __attribute__((visibility("default"))) GameExports* GetGameAPI(EngineServices* services);

// Entry points (GameExports).
void InitGame();
void ShutdownGame();
void G_RunFrame();
void G_EndClientFrames();
int32_t* G_GetSharedRecord();
ObjectBoundsSet** G_GetObjectBoundsTable();
int G_GetLightSourceCount();
