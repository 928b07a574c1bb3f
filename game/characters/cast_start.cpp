// Character start-up and use: the common start every type's spawn function
// ends with, the first think that resolves the entities the map keys name,
// and characters that stay hidden until something triggers them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

constexpr float THINK_TIME = 0.1f;
constexpr float BREATH_TIME = 12.0f;
constexpr float PATH_HOLD_TIME = 3.0f;
constexpr float START_DROP_TIME = 1.0f;
constexpr int FRIENDLY_GROUP = 1;
constexpr int FRIENDLY_HEALTH_PLAIN = 100;
constexpr int FRIENDLY_HEALTH_RAISED = 200;
constexpr float DEFAULT_ATTACK_RANGE = 1024.0f;
constexpr float DEFAULT_SIGHT_RANGE = 2048.0f;
constexpr float DEFAULT_TURN_SPEED = 40.0f;
constexpr int DAMAGE_AIM = 2;
constexpr int MORAL_SPREAD = 7;

constexpr int32_t SPAWNFLAG_HOSTILE_TO_TRIGGERER = 0x1;
constexpr int32_t SPAWNFLAG_HIDDEN = 0x2;

bool Hidden(const Edict* ent) {
    return (ent->spawnflags & SPAWNFLAG_HIDDEN) != 0;
}

int Whole(float v) {
    return static_cast<int>(v);
}

// A NaN or infinite map value becomes 0. Casting such a float to int is undefined in C++, and
// every ordered comparison with NaN is false.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// The animation starts at a random frame of the move, whichever way it plays.
void RandomStartFrame(Edict* ent) {
    const CastMove* move = ent->currentmove;
    if (!move) {
        return;
    }
    // A move may run backward, so the lower end is picked first: first 20 and last 11 give low 11,
    // count 10 and frames 11 to 20. The + 1 also keeps the divisor from being 0.
    const int low = std::min(move->first_frame, move->last_frame);
    const int count = std::abs(move->last_frame - move->first_frame) + 1;
    ent->s.frame = low + Com_Random15() % count;
}

// Reports only. Several entities may share the name, so each match is looked at, and combattarget
// stays as it was even after a bad one.
void CheckCombatTarget(Edict* ent) {
    if (!ent->combattarget) {
        return;
    }
    for (Edict* other = G_FindByField(nullptr, &Edict::targetname, ent->combattarget); other;
         other = G_FindByField(other, &Edict::targetname, ent->combattarget)) {
        if (!G_IsClass(other, "path_corner")) {
            g_engine.debug_print("%s at (%i %i %i) has a bad combattarget %s : %s at (%i %i %i)\n", ent->classname,
                                 Whole(ent->s.origin[0]), Whole(ent->s.origin[1]), Whole(ent->s.origin[2]),
                                 ent->combattarget, other->classname ? other->classname : "",
                                 Whole(other->s.origin[0]), Whole(other->s.origin[1]), Whole(other->s.origin[2]));
        }
    }
}

void FindGuardSpot(Edict* ent) {
    if (!ent->guard_target) {
        return;
    }
    ent->guard_ent = G_FindByField(nullptr, &Edict::targetname, ent->guard_target);
    if (!ent->guard_ent) {
        g_engine.debug_print("%s at (%i %i %i) has an un-matched guard_target (%s)\n", ent->classname,
                             Whole(ent->s.origin[0]), Whole(ent->s.origin[1]), Whole(ent->s.origin[2]),
                             ent->guard_target);
    }
}

void FindFirstTarget(Edict* ent) {
    if (!ent->target) {
        return;
    }
    Edict* target = G_PickTarget(ent->target);
    if (!target) {
        g_engine.debug_print("%s can't find target %s at %s\n", ent->classname, ent->target,
                             G_VectorToString(ent->s.origin));
        // The unmatched name is dropped, so a target still set after this call has matched an
        // entity.
        ent->target = nullptr;
        return;
    }
    if (G_IsClass(target, "path_corner")) {
        // Height is left out: a corner 100 units along x and 100 along y gives 45 degrees, however
        // high it lies. The angle is then set outright, without the turn speed limit.
        const Vector3 to = {target->s.origin[0] - ent->s.origin[0], target->s.origin[1] - ent->s.origin[1], 0.0f};
        ent->ideal_yaw = G_VectorToYaw(to);
        ent->s.angles[1] = ent->ideal_yaw;
        if (ent->move_stand) {
            ent->currentmove = ent->move_stand;
        }
        // The spawnflag decides, not whether the character can be seen now, so one brought out by
        // its trigger gets no hold either.
        if (!Hidden(ent) && !(ent->name && std::strcmp(ent->name, "IntroGuy") == 0)) {
            ent->hold_until = level.time + PATH_HOLD_TIME;
        }
    }
}

// Leaders are matched by name, not by targetname as guard spots are. The character may bear the
// same name itself, so the search passes over it and takes the first other match.
void FindLeader(Edict* ent) {
    if (!ent->leader_target) {
        return;
    }
    Edict* leader = nullptr;
    for (Edict* other = G_FindByField(nullptr, &Edict::name, ent->leader_target); other;
         other = G_FindByField(other, &Edict::name, ent->leader_target)) {
        if (other != ent) {
            leader = other;
            break;
        }
    }
    if (leader) {
        ent->leader = leader;
    } else {
        g_engine.debug_print("%s has un-matched leader_target at: %s\n", ent->classname,
                             G_VectorToString(ent->s.origin));
    }
}

// The start marker the character walks home to; a character that comes
// into play again keeps its marker.
void PlaceStartMarker(Edict* ent) {
    // An entity slot can be freed and used again, so the stored pointer alone proves nothing. The
    // marker is reused only while it is in use, owned by this character and of the right class.
    Edict* marker = ent->start_ent;
    if (!marker || !marker->in_use || marker->owner != ent || !G_IsClass(marker, "cast_origin")) {
        marker = ED_Alloc();
        marker->classname = "cast_origin";
        marker->owner = ent;
        marker->solid = SOLID_NOT;
        marker->movetype = MOVETYPE_NONE;
        marker->server_flags |= SERVER_FLAG_NOT_SENT;
        ent->start_ent = marker;
    }
    // Refreshed on reuse too, so home is where the character stands at this call.
    marker->s.origin = ent->s.origin;
    marker->mins = ent->mins;
    marker->maxs = ent->maxs;
}

void WarnHealthTargets(const Edict* ent) {
    const char* where = G_VectorToString(ent->s.origin);
    if (ent->health_target && !ent->health_threshold) {
        g_engine.debug_print("Warning: %s has health_target without a health_threshold at %s\n", ent->classname,
                             where);
    }
    if (ent->health_target2 && !ent->health_threshold2) {
        g_engine.debug_print("Warning: %s has health_target2 without a health_threshold2 at %s\n", ent->classname,
                             where);
    }
    if (ent->health_target3 && !ent->health_threshold3) {
        g_engine.debug_print("Warning: %s has health_target3 without a health_threshold3 at %s\n", ent->classname,
                             where);
    }
}

}  // namespace

// Picks the first think, which the common part only schedules. A result of 0 means the entity was
// freed, and the caller must not touch it any more.
int Cast_Start(Edict* ent) {
    // Comparisons with NaN are false, so the <= 0 test alone would let a NaN scale through.
    if (!std::isfinite(ent->scale) || ent->scale <= 0.0f) {
        ent->scale = 1.0f;
    }
    ent->territory_group = ent->cast_group == FRIENDLY_GROUP ? 0 : ent->cast_group;
    ent->think = Cast_StartThink;
    // The entity state holds the difference from normal size: scale 1 becomes 0, scale 1.5 becomes
    // 0.5.
    ent->s.scale = ent->scale - 1.0f;
    return Cast_StartCommon(ent);
}

// Health, box, skin and currentmove are read here, so the type's spawn function has to set them
// first. A checkattack already set is kept, while use is overwritten.
int Cast_StartCommon(Edict* ent) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return 0;
    }
    // The order of the tests matters: a hidden character must not register yet.
    // Cast_TriggeredSpawnUse registers it when it comes into play.
    if (!Hidden(ent) && !AI_RegisterCharacter(ent)) {
        ED_Free(ent);
        return 0;
    }
    ent->friend_memory = nullptr;
    ent->enemy_memory = nullptr;
    ent->neutral_memory = nullptr;
    EP_SetNameIndex(ent);
    EP_OnCharacterSpawn(ent);

    ent->s.light_flags |= ELF_LIT;
    ent->s.render_flags |= ERF_FRAMELERP;
    ent->server_flags |= SERVER_FLAG_CHARACTER;
    ent->server_flags &= ~SERVER_FLAG_DEAD_CHARACTER;
    // Taken while the box has its full height. The fighters lower maxs[2] to crouch and restore it
    // from this value.
    ent->stand_height = ent->maxs[2];
    // 0 counts as not given, and the position picks a value: x of 100 gives 100 % 7 = 2, while x
    // of 70 leaves 0.
    if (ent->moral == 0) {
        // C remainder: a negative x gives 0 to -6.
        ent->moral = static_cast<int>(Finite(ent->s.origin[0])) % MORAL_SPREAD;
    }
    ent->next_think = level.time + THINK_TIME;
    ent->damage_mode = DAMAGE_AIM;
    ent->use = Cast_Use;
    ent->air_until = level.time + BREATH_TIME;
    // Only exactly 100 is raised; 150 stays 150. This has to come before health_max is copied, or
    // the maximum would stay at 100.
    if (ent->cast_group == FRIENDLY_GROUP && ent->health == FRIENDLY_HEALTH_PLAIN) {
        ent->health = FRIENDLY_HEALTH_RAISED;
    }
    ent->health_max = ent->health;
    ent->aiflags |= AIFLAG_MAY_TALK;
    ent->clip_mask = MASK_CHARACTER_CLIP;
    ent->s.skin = ent->skin;
    ent->dead_state = DEAD_NO;
    if (!ent->checkattack) {
        ent->checkattack = AI_CheckAttack;
    }
    ent->s.old_origin = ent->s.origin;
    // NaN is not equal to 0, so it needs its own test to get the default.
    if (ent->attack_range == 0.0f || !std::isfinite(ent->attack_range)) {
        ent->attack_range = DEFAULT_ATTACK_RANGE;
    }
    if (ent->sight_range == 0.0f || !std::isfinite(ent->sight_range)) {
        ent->sight_range = DEFAULT_SIGHT_RANGE;
    }
    // Timers a map gives: a key that is not a number waits nothing.
    ent->reactdelay = Finite(ent->reactdelay);
    ent->gun_noise_delay = Finite(ent->gun_noise_delay);
    ent->delay = Finite(ent->delay);
    if (spawn_temp.item) {
        ent->item = Item_FindByClassname(spawn_temp.item);
        if (!ent->item) {
            g_engine.debug_print("%s at %s has bad item: %s\n", ent->classname, G_VectorToString(ent->s.origin),
                                 spawn_temp.item);
        }
    }
    RandomStartFrame(ent);
    ent->nav_node = -1;
    ent->nav_node_set = level.node_set;
    return 1;
}

void Cast_StartThink(Edict* ent) {
    if (!Hidden(ent) && level.time <= START_DROP_TIME) {
        Cast_DropToFloor(ent);
        // A walk of zero distance tests for solid: M_StepMove traces the box on the spot and gives
        // 0 when there is no room. Ground is checked first because M_WalkInDirection also gives 0
        // to a walker without it.
        if (ent->groundentity && !M_WalkInDirection(ent, 0.0f, 0.0f)) {
            g_engine.debug_print("%s in solid at %s\n", ent->classname, G_VectorToString(ent->s.origin));
        }
    }
    if (ent->turn_speed == 0.0f) {
        ent->turn_speed = DEFAULT_TURN_SPEED;
    }
    ent->view_height = static_cast<int>(ent->stand_height) - 4;
    Cast_FindTargets(ent);
    if (ent->cast_group == FRIENDLY_GROUP && !ent->name) {
        g_engine.debug_print("\n** WARNING: friendly %s without a NAME.\n  All friendly characters MUST have a "
                             "name.\n\n",
                             ent->classname);
    }
    // This has to follow Cast_FindTargets, which sets think to Cast_Think. In the other order a
    // hidden character would start thinking.
    if (Hidden(ent)) {
        Cast_HideUntilTriggered(ent);
    }
}

// A dead character returns before the handover to Cast_Think, so its think and next_think stay as
// they were. A living hidden character passes here twice, at the start and again when triggered.
void Cast_FindTargets(Edict* ent) {
    if (ent->health <= 0 || ent->dead_state == DEAD_DEAD) {
        return;
    }
    CheckCombatTarget(ent);
    FindGuardSpot(ent);
    FindFirstTarget(ent);
    FindLeader(ent);
    PlaceStartMarker(ent);
    WarnHealthTargets(ent);
    ent->think = Cast_Think;
    ent->next_think = level.time + THINK_TIME;
}

void Cast_HideUntilTriggered(Edict* ent) {
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->think = nullptr;
    ent->next_think = 0.0f;
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->use = Cast_TriggeredSpawnUse;
    // Linking comes last so that the world files the entity by its new solid value.
    g_engine.link_entity(ent);
}

// The first use registers the character and books the spawn think; the body turns solid only
// there. Use then becomes Cast_Use, so a second trigger does not spawn it again.
void Cast_TriggeredSpawnUse(Edict* ent, Edict* /*other*/, Edict* activator) {
    ent->think = Cast_TriggeredSpawnThink;
    ent->next_think = level.time + THINK_TIME;
    if (!AI_RegisterCharacter(ent)) {
        ED_Free(ent);
        return;
    }
    if ((ent->spawnflags & SPAWNFLAG_HOSTILE_TO_TRIGGERER) && activator && activator->client) {
        AI_MakeEnemy(ent, activator, 0);
    }
    ent->use = Cast_Use;
}

void Cast_TriggeredSpawnThink(Edict* ent) {
    // The space has to be cleared before the character turns solid, or it would come into play
    // overlapping whatever stands there.
    ent->s.origin[2] += 1.0f;
    G_TelefragBox(ent);
    ent->server_flags &= ~SERVER_FLAG_NOT_SENT;
    ent->solid = SOLID_BBOX;
    ent->movetype = MOVETYPE_STEP;
    // The air time given at the spawn ran on while the character was hidden, so it starts afresh.
    ent->air_until = level.time + BREATH_TIME;
    g_engine.link_entity(ent);
    Cast_FindTargets(ent);
}

// The combat target is followed before any other test, even by a character that has an enemy.
// After that the episode hook may end the call by returning true.
void Cast_Use(Edict* ent, Edict* other, Edict* activator) {
    if (ent->next_combattarget) {
        ent->combattarget = ent->next_combattarget;
        ent->next_combattarget = nullptr;
    }
    if (ent->combattarget) {
        AI_FollowCombatTarget(ent);
    }
    if (ent->health <= 0 || ent->dead_state == DEAD_DEAD || ent->enemy) {
        return;
    }
    if (EP_OnCharacterUse(ent, other, activator)) {
        return;
    }
    if (!activator || !activator->in_use) {
        return;
    }
    // An activator becomes an enemy only through a sighting record whose relation is not friend;
    // without a record nothing happens.
    const SightingRecord* record = AI_GetSighting(ent, activator);
    if (record && record->relation != SIGHT_FRIEND) {
        AI_MakeEnemy(ent, activator, 0);
    }
}
