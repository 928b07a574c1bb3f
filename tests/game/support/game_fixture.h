// A started game library on the fake engine: GetGameAPI and InitGame in
// SetUp, ShutdownGame in TearDown, and helpers to spawn entity text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/base/game.h"
#include "game/level/main.h"
#include "support/fake_engine.h"

using CvarList = std::vector<std::pair<const char*, const char*>>;

class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shuts the running game down and starts a fresh one with these variables.
    void Restart(const CvarList& vars);
    // Spawns a level from entity text (through the spawn_map_entities entry).
    void Spawn(const std::string& text, const char* map = "testmap", const char* spawn_point = "");
    // Spawns a world with nothing else in it.
    void SpawnWorld() { Spawn("{ \"classname\" \"worldspawn\" }"); }
    // Runs n game frames.
    void RunFrames(int n);

    Edict* Ent(int n) { return &g_edicts[n]; }
    Edict* FindClass(const char* classname, Edict* from = nullptr);
    int CountClass(const char* classname);
    // The first slot after the world, the players and the corpse queue.
    int FirstFreeSlot() const { return game.maxclients + 1 + BODY_QUEUE_SIZE; }

    GameExports* exports = nullptr;
};

// One block of entity text with a classname and extra key/value pairs.
std::string EntityBlock(const std::string& classname, const std::vector<std::pair<std::string, std::string>>& keys = {});
inline const std::string WORLD_BLOCK = "{ \"classname\" \"worldspawn\" }\n";
