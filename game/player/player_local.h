// Shared within the player code: constants of the player's body and client
// record, the spot spawn functions, the callbacks the player code stores in
// entities, and small helpers.
#pragma once

#include <string_view>

#include "game/base/match_rules.h"
#include "game/base/records.h"
#include "shared/entity_events.h"
#include "shared/muzzle_flashes.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/dm_flags.h"

// Causes of death the player code names (the damage routine stores them in
// g_means_of_death).
enum DEATH_CAUSE_PLAYER : int {
    DEATH_SUICIDE = 23,
};

// Buttons of a user command.
constexpr int BUTTON_ATTACK = 1;
constexpr int BUTTON_USE = 4;
constexpr int BUTTON_ANY = 0x80;


// The player's box and what stops it.
constexpr Vector3 PLAYER_MINS = {-16.0f, -16.0f, -24.0f};
constexpr Vector3 PLAYER_MAXS = {16.0f, 16.0f, 48.0f};

// Entity flags of the test rides (g_vehicle_test) and the driven car.
constexpr uint32_t FL_TEST_CAR = 0x2000;
constexpr uint32_t FL_TEST_BIKE = 0x4000;
constexpr uint32_t FL_TEST_THRUSTER = 0x8000;
constexpr uint32_t FL_VEHICLE = 0x10000;
constexpr uint32_t FL_TEST_RIDES = FL_TEST_CAR | FL_TEST_BIKE;

// Inventory slots that hold an item of the item table.
constexpr int PLAYER_ITEM_SLOTS = GAME_ITEM_COUNT < MAX_INVENTORY ? GAME_ITEM_COUNT : MAX_INVENTORY;

// The part of the entity state holding the player's own model.
constexpr int PLAYER_MODEL_PART = 3;

// The team names by team number.
inline constexpr std::string_view TEAM_NAMES[] = {"(spectator)", "Zavodoz", "Zorod'u Rude"};

// A bounded whole number from a user-info value: blanks and signs as the C
// library reads them, clamped to [low, high]; `fallback` when no digits.
int Player_InfoNumber(const char* text, int low, int high, int fallback);
// Removes every pair with this key (a client may send a key twice; the
// first one is what readers see).
void Player_InfoDeleteAll(char* userinfo, const char* key);
// Sets the key's value, leaving no other pair with that key.
void Player_InfoSet(char* userinfo, const char* key, const char* value);
// Field of view from a user-info text (the fixed 90 in deathmatch with the
// fixed-fov flag).
float Player_FieldOfView(const char* userinfo);
// 16-bit fraction of a turn, and back.
int16_t Player_AngleToShort(float degrees);
float Player_ShortToAngle(int value);
// The player's state of the shared movement keeps positions in eighths.
int16_t Player_ToEighths(float value);

// A player entity slot number (0-based), or -1 for anything else.
int Player_Slot(const Edict* ent);
// The login / logout flash of a player at its origin.
void Player_SendMuzzleFlash(Edict* ent, int kind);

// Spawn functions of the spot classnames.
void Spawn_info_player_start(Edict* ent);
void Spawn_info_player_deathmatch(Edict* ent);
void Spawn_info_player_coop(Edict* ent);
void Spawn_info_player_intermission(Edict* ent);
void Player_SecurityCoopSpotsThink(Edict* ent);

// Callbacks stored in entities.
void Player_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);
void Player_BodySinkThink(Edict* body);
void Player_BodyDie(Edict* body, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                    int object);
void Player_RateNoticeThink(Edict* notice);

// Team matches (joining puts the player into the level again).
int Team_JoinTeam(Edict* ent, int team);
int Team_AutoJoin(Edict* ent);

// The engine sounds of a test ride after its move: gears by speed, and the
// thruster's crash (a speed change of 300 or more) and wall scrape.
void Player_RideSounds(Edict* ent, const UserCommand& cmd, const Vector3& velocity_before, int steep_hit);

// Brings the followers kept by the last level change in beside the player.
void Player_BringFollowers(Edict* player);

// The user command's "kill" and "+activate".
void Player_Kill(Edict* ent);
void Player_Activate(Edict* ent);
