// The hired followers that travel with a single player through a level
// change: each comes back at a free coop spot near the player (or just
// behind him), with its name, skins, health and loyalty.
#include <cstring>

#include "game/base/game_hooks.h"
#include "game/services/character_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/player/player_local.h"
#include "game/services/world_services.h"
#include "shared/trace_masks.h"

namespace {

constexpr float SPOT_REACH = 384.0f;
constexpr Vector3 FOLLOWER_MINS = {-16.0f, -16.0f, -24.0f};
constexpr Vector3 FOLLOWER_MAXS = {16.0f, 16.0f, 48.0f};
// A temporary mark in a spot's spawnflags. Player_BringFollowers clears it on each coop spot after
// the last follower is placed, so it does not outlast one call.
constexpr int32_t SPOT_TAKEN = 0x10000000;
constexpr float BEHIND_STEP = 48.0f;
constexpr float SIGHTING_RANGE = 64.0f;
constexpr uint32_t SIGHT_FLAGS_FOLLOWER = 0xe00;

// Copies a fixed-size record text (not always terminated) into level memory.
char* RecordText(const char (&text)[64]) {
    // One byte longer than the record text: a text that fills all 64 characters has no terminator
    // of its own, and the zero below supplies it.
    char bounded[sizeof(text) + 1];
    std::memcpy(bounded, text, sizeof(text));
    bounded[sizeof(text)] = 0;
    return G_CopyString(bounded);
}

// A free coop spot near the player, marked taken; null when there is none.
Edict* TakeCoopSpot(const Edict* player) {
    for (Edict* spot = G_FindByField(nullptr, &Edict::classname, "info_player_coop"); spot;
         spot = G_FindByField(spot, &Edict::classname, "info_player_coop")) {
        if ((spot->spawnflags & SPOT_TAKEN) || Vec_Distance(spot->s.origin, player->s.origin) > SPOT_REACH) {
            continue;
        }
        // Start and end are the same point, so the trace moves nothing and only asks whether a
        // follower's box fits at the spot. A blocked spot is passed over unmarked.
        const TraceResult tr =
            g_engine.trace_box(spot->s.origin, &FOLLOWER_MINS, &FOLLOWER_MAXS, spot->s.origin, nullptr, MASK_STEP);
        if (tr.start_solid || tr.all_solid) {
            if (Player_IsSet(gv.developer)) {
                g_engine.debug_print("WARNING: coop spawn in solid at: %i, %i, %i\n", static_cast<int>(spot->s.origin[0]),
                                     static_cast<int>(spot->s.origin[1]), static_cast<int>(spot->s.origin[2]));
            }
            continue;
        }
        spot->spawnflags |= SPOT_TAKEN;
        return spot;
    }
    return nullptr;
}

// k is the follower's place in the carried list. The order matters: the identity fields and
// position go in before the spawn call, while leader, skins and health are set after it, once the
// entity is known to be still in use.
void BringFollower(Edict* player, const FollowerCarry& record, int k) {
    Edict* follower = ED_Alloc();
    follower->classname = RecordText(record.classname);
    follower->name = RecordText(record.name);
    follower->art_skins = RecordText(record.art_skins);
    follower->scale = record.scale;
    follower->head = record.head;
    follower->cast_group = 1;
    follower->spawnflags = record.spawnflags;
    follower->count = record.count;

    if (const Edict* spot = TakeCoopSpot(player)) {
        follower->s.origin = spot->s.origin;
        follower->s.angles = spot->s.angles;
    } else {
        g_engine.debug_print("** WARNING: Unable to find a coop spawn for %s. Hacking a spawn spot.\n",
                             follower->classname);
        Vector3 forward;
        Ang_ToVectors(player->s.angles, &forward, nullptr, nullptr);
        // Each step is wider than the 32-unit box, which keeps followers without a spot apart: k =
        // 0 lands 48 units behind the player, k = 1 lands 96 and k = 2 lands 144.
        Vec_MultiplyAdd(player->s.origin, -BEHIND_STEP * static_cast<float>(k + 1), forward, follower->s.origin);
        follower->s.angles = player->s.angles;
    }
    follower->s.origin[2] += 1.0f;

    AI_RegisterCharacter(follower);
    g_game_hooks.call_spawn(follower);
    if (!follower->in_use) {
        return;   // its spawn refused it
    }
    AI_RecordSighting(follower, player, SIGHTING_RANGE);
    if (SightingRecord* seen = AI_GetSighting(follower, player)) {
        // 0xe00 includes 0x800, the bit SetFollowerStats in the HUD code requires before it shows
        // a follower.
        seen->flags |= SIGHT_FLAGS_FOLLOWER;
    }
    follower->leader = player;
    for (int part = 0; part < FOLLOWER_MODEL_PARTS && part < MAX_MODEL_PARTS; ++part) {
        for (int j = 0; j < MAX_PART_SKINS; ++j) {
            uint8_t& skin = follower->s.parts[part].skins[j];
            // The carried values are offsets added to the skins found after the spawn, in byte
            // arithmetic: 250 plus 10 wraps to 4.
            skin = static_cast<uint8_t>(skin + record.skin_offsets[part][j]);
        }
    }
    // Set after the spawn call, so a health given there does not replace the carried one.
    follower->health = record.health;
    follower->health_max = record.health_max;
}

}  // namespace

void Player_BringFollowers(Edict* player) {
    // Every stored follower comes (hires stop at two, scripts may add a third).
    const int count = follower_carry_count < FOLLOWER_CARRY_MAX ? follower_carry_count : FOLLOWER_CARRY_MAX;
    // Emptied once count is taken, so a second call does not bring the same followers again.
    follower_carry_count = 0;
    for (int k = 0; k < count; ++k) {
        BringFollower(player, follower_carry[k], k);
    }
    for (Edict* spot = G_FindByField(nullptr, &Edict::classname, "info_player_coop"); spot;
         spot = G_FindByField(spot, &Edict::classname, "info_player_coop")) {
        spot->spawnflags &= ~SPOT_TAKEN;
    }
}
