// What the framework calls of the world entities: light sources, team cash,
// the level-change bookkeeping. Until the world entities are built these
// keep the least behaviour the framework relies on: the level has no light
// sources, the team banks are cleared, and every world classname spawns as
// an entity that keeps its model and place.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "game/base/team_cash.h"

// Picks the nearest light sources for a lit entity into its light block.
void Light_PickNearestForEntity(Edict* ent);
// Publishes the level's light sources as configstrings.
void Light_SendSources();
void Light_ResetFlares();
// Clears the banks, the loose cash and the clocks at a level start; the
// carrying caps of a started cash match stay on.
void Team_ResetScores();
// After a saved level is read: the banks and clocks from its safes, the
// loose cash counted, the carrying caps on when a spawner runs.
void Team_RestoreFromSafes();

// Set by the level-change target outside deathmatch (the carry-pending
// flag); the player's next begin saves the game automatically and clears it.
extern int level_change_pending;

// A follower that travels with the player through a level change: written by
// the level-change target, re-created by the player's next begin.
constexpr int FOLLOWER_CARRY_MAX = 3;
constexpr int FOLLOWER_MODEL_PARTS = 8;
constexpr int FOLLOWER_TEXT = 64;
struct FollowerCarry {
    char classname[FOLLOWER_TEXT];
    char name[FOLLOWER_TEXT];          // zero-filled when none
    char art_skins[FOLLOWER_TEXT];     // zero-filled when none
    int32_t health;
    int32_t health_max;
    int32_t skin_offsets[FOLLOWER_MODEL_PARTS][8];   // current skin minus the part's undamaged skin
    int32_t head;
    float scale;
    int32_t spawnflags;
    int32_t count;
};
extern FollowerCarry follower_carry[FOLLOWER_CARRY_MAX];
extern int follower_carry_count;

// The carried followers as the game file keeps them (count, pending flag,
// three 472-byte records, little-endian), and the check-and-load of such
// bytes: false with the reason when anything is out of bounds; nothing is
// changed then.
constexpr int FOLLOWER_CARRY_RECORD_BYTES = 472;
constexpr int FOLLOWER_CARRY_SAVE_BYTES = 8 + FOLLOWER_CARRY_MAX * FOLLOWER_CARRY_RECORD_BYTES;
void FollowerCarry_Write(uint8_t (&out)[FOLLOWER_CARRY_SAVE_BYTES]);
bool FollowerCarry_Read(const uint8_t* bytes, bool apply, const char** why);

// The map left through the last level change (empty when none).
const char* World_PreviousMapName();
void World_ClearPreviousMapName();

// A character arrives at its corner (the touch of a character's path
// corner; the AI also calls it when it places a character on its route).
// A corner is a character's corner exactly when its touch is this.
void Misc_PathCornerCastTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);

// The door movers' blocked callback. The physics compares a pusher's
// `blocked` with it: such a door (style 0) is stopped at once by anything
// that is not a character, which the callback then crushes and blows apart;
// characters and players are hurt by big doors and the door turns back.
void Mover_DoorBlocked(Edict* self, Edict* other);

// After a lift moves, its floor buttons (the func_buttons with the same
// target2) are placed at their offset above it. Anything else is left alone.
void World_LiftCarryButtons(Edict* lift);

// ---------------------------------------------------------------------------
// Debris, explosions, light sources and flares (game/world).

// Cosmetic spawns (debris, gibs, sound carriers) leave this many entity
// slots free for the entities that matter; below it they are skipped.
constexpr int COSMETIC_SPAWN_RESERVE = 64;
bool World_RoomForCosmetic();

// One piece of debris thrown from `origin` (fades out over 2.1 s).
void Misc_ThrowDebris(Edict* source, const char* model, float speed, const Vector3& origin);
// A crate piece: wider spray, twice the life.
void Misc_ThrowCrateDebris(Edict* source, const char* model, float speed, const Vector3& origin);
// The explosion effect and sound at the entity; frees the entity.
void Misc_Explode(Edict* ent);

// Adds a light entity (spawnflag 8) to the level's light sources.
void Light_AddSource(Edict* ent);
// Publishes a light flare for the entity.
void Light_AddFlare(Edict* ent);

// The pawn shop: while it is open a player's shop keys ("invuse", the four
// arrows, "key1", "key3") go to it; other words are not its own.
bool Shop_IsOpen();
void Shop_Command(Edict* player, const char* word);
// After a level is read back from a file (a return to it, a loaded game): a
// shop among its entities opens for a new visit, and its vendor greets.
void Shop_LevelLoaded();
// Props: a client that begins after the level's rain or snow went out gets
// the same effect bytes (game/world/props_emitters.cpp).
void Prop_SendCloudsTo(Edict* client);
// Turns a fresh entity into the motorcycle that rides away from the skidrow
// alley: from `place` (where the parked bike stood), or without one from the
// scene's own fixed place; false (entity freed) in deathmatch.
bool Prop_MakeRideAwayBike(Edict* ent, const Vector3* place = nullptr);
