/*
 * Spawn functions turn map entities into brush triggers or floor-resting spots, and the touch
 * callbacks then steer characters by writing fields such as goal_ent, combat_goalent, leader and
 * aiflags, which the run routine reads when it picks a target. Group, moral and debounce time live
 * on the trigger itself. A boundary touch can also leave behind a helper entity, whose timed think
 * watches the turned-back character until no goal is pending. A spawn function must stop once
 * RemovedInDeathmatch returns true, because the entity has been freed by then.
 */
#include "game/characters/ai_markers.h"

#include <cmath>
#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "shared/trace_masks.h"

namespace {
constexpr uint32_t SIGHT_FLAG_TURNED_BACK = 0x80;

constexpr float MARKER_TOUCH_INTERVAL = 0.5f;
constexpr float RETURN_CHECK_INTERVAL = 1.0f;
constexpr float RETURN_AFTER_NO_COVER = 3.0f;
constexpr float LOCKED_DOOR_SETUP_DELAY = 0.1f;

constexpr int TERRITORY_DEFAULT_GROUP = 2;
constexpr float TERRITORY_DEFAULT_RADIUS = 512.0f;
constexpr int TERRITORY_DEFAULT_MORAL = 7;
constexpr int TRIGGER_CHARACTER_DEFAULT_GROUP = 2;
constexpr int GUARD_DEFAULT_RADIUS = 512;

constexpr Vector3 SPOT_MINS = {-16.0f, -16.0f, -24.0f};
constexpr Vector3 SPOT_MAXS = {16.0f, 16.0f, 48.0f};
constexpr float DROP_START_LIFT = 0.1f;
constexpr float DROP_DEPTH = 4000.0f;

bool IsLiving(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0;
}

// In deathmatch the entity goes; true when it did.
bool RemovedInDeathmatch(Edict* ent) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return true;
    }
    return false;
}

// The box has to be set before the drop, since AI_DropSpotToFloor traces with the entity's own
// mins and maxs.
void SetUpSpot(Edict* ent) {
    ent->mins = SPOT_MINS;
    ent->maxs = SPOT_MAXS;
    ent->movetype = MOVETYPE_NONE;
    ent->solid = SOLID_NOT;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
    AI_DropSpotToFloor(ent);
}

// The members of a cast group (characters only; players are never members
// here), living and in the level's character table.
template <typename Visit>
void ForEachMember(int group, Visit visit) {
    // The clamp keeps the loop inside the table even if num_characters exceeds its size; slot 0 is
    // skipped.
    const int count = level.num_characters < MAX_CHARACTERS ? level.num_characters : MAX_CHARACTERS;
    for (int i = 1; i < count; ++i) {
        Edict* member = level.characters[i];
        if (G_IsCharacterInUse(member) && member->health > 0 && member->cast_group == group) {
            visit(member);
        }
    }
}

// Debounces an event trigger; true when this touch counts.
bool EventTouchDue(Edict* self) {
    // The time is kept on the trigger, so one toucher's event holds off all others: after a touch
    // at 10.0 the next one counts from 10.5 on.
    if (self->touch_debounce_until > level.time) {
        return false;
    }
    self->touch_debounce_until = level.time + MARKER_TOUCH_INTERVAL;
    return true;
}

// The pending return helper of a turned-back character (one at most), made
// when it has none.
Edict* ReturnHelperOf(Edict* character) {
    // Starts past the world (slot 0) and the player slots. The think function, not the classname,
    // identifies a helper.
    for (int i = game.maxclients + 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (e->in_use && e->think == AI_BoundaryReturnThink && e->owner == character) {
            return e;
        }
    }
    Edict* helper = ED_Alloc();
    helper->classname = "ai_boundary_return";
    helper->owner = character;
    // Stamps which occupant of the entity slot is meant, so the think can tell when the character
    // was freed and its slot reused.
    helper->count = static_cast<int32_t>(ED_SpawnCount(character));
    helper->think = AI_BoundaryReturnThink;
    helper->server_flags |= SERVER_FLAG_NOT_SENT;
    // No think time is set here; the caller must set next_think or a new helper will not run.
    return helper;
}

// Does nothing for a character without a start entity. The marker flag makes the run routine use
// the run move toward it, and is cleared again on arrival.
void SendHome(Edict* character) {
    if (Edict* home = character->start_ent) {
        character->goal_ent = home;
        home->aiflags |= AIFLAG_GOAL_MARKER;
    }
}

// The entity of a name a trigger keeps, still carrying that name (it may
// have been freed and its slot reused since).
bool StillNamed(const Edict* ent, const char* name) {
    return ent && ent->in_use && name && ent->targetname && std::strcmp(ent->targetname, name) == 0;
}

}  // namespace

// Rests the entity's box on the floor below. From height 100 the trace runs from 100.1 down to
// -3900; the small lift keeps a box already touching the floor from starting inside it. When the
// trace fails, the origin stays as it was.
void AI_DropSpotToFloor(Edict* ent) {
    if (!ent) {
        return;
    }
    Vector3 start = ent->s.origin;
    start[2] += DROP_START_LIFT;
    Vector3 end = ent->s.origin;
    end[2] -= DROP_DEPTH;
    const TraceResult tr = g_engine.trace_box(start, &ent->mins, &ent->maxs, end, ent, MASK_SHOT);
    if (tr.start_solid || tr.all_solid) {
        g_engine.debug_print("Warning: %s in solid at %s\n", ent->classname, G_VectorToString(ent->s.origin));
        return;
    }
    // A full fraction means nothing was hit within the drop depth, so there is no floor to rest
    // on.
    if (tr.fraction == 1.0f) {
        g_engine.debug_print("Warning: %s above ground at %s\n", ent->classname,
                             G_VectorToString(ent->s.origin));
        return;
    }
    ent->s.origin = tr.end;
    g_engine.link_entity(ent);
}

// --- boundaries -------------------------------------------------------------

void Spawn_ai_boundary(Edict* ent) {
    if (!RemovedInDeathmatch(ent)) {
        G_SetUpTriggerBrush(ent, AI_BoundaryTouch);
    }
}

// Acts on living characters of the trigger's group whose moral does not exceed its own. Without an
// enemy they are sent home; with one they try cover first, and only if that fails is the enemy
// dropped and home made the goal.
void AI_BoundaryTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!G_IsCharacterInUse(other) || other->health <= 0 || other->cast_group != self->cast_group ||
        other->moral > self->moral) {
        return;
    }
    // Turned back: whatever cover it was heading for is given up.
    other->aiflags &= ~AIFLAG_GOING_TO_COVER;
    other->combat_goalent = nullptr;
    Edict* enemy = other->enemy;
    if (!enemy || !enemy->in_use) {
        other->enemy = nullptr;
        SendHome(other);
        Edict* helper = ReturnHelperOf(other);
        helper->next_think = level.time + RETURN_CHECK_INTERVAL;
        return;
    }
    // Cover was found, so the enemy is kept and no return helper is needed.
    if (AI_TakeCoverFrom(other, enemy, 1)) {
        return;
    }
    if (SightingRecord* record = AI_GetSighting(other, enemy)) {
        // At time 100 the sighting is dated back to 95 and the enemy ignored until 102.
        // AI_EventHostileTouch still accepts a sighting that old, but no longer counts it as
        // recent.
        record->flags |= SIGHT_FLAG_TURNED_BACK;
        record->last_seen_time = level.time - 5.0f;
        record->ignore_until = level.time + 2.0f;
    }
    other->enemy = nullptr;
    // Both goals are set, or both cleared when there is no start entity. A set combat_goalent also
    // keeps the return helper waiting.
    other->goal_ent = other->start_ent;
    other->combat_goalent = other->start_ent;
    if (other->start_ent) {
        other->start_ent->aiflags |= AIFLAG_GOAL_MARKER;
    }
    Edict* helper = ReturnHelperOf(other);
    helper->next_think = level.time + RETURN_AFTER_NO_COVER;
}

void AI_BoundaryReturnThink(Edict* ent) {
    Edict* owner = ent->owner;
    // IsLiving comes first because it rejects a null owner before the spawn count is read. A
    // differing count means the slot now holds another entity.
    if (!IsLiving(owner) || static_cast<uint32_t>(ent->count) != ED_SpawnCount(owner)) {
        ED_Free(ent);
        return;
    }
    const bool heading_home = owner->start_ent && owner->goal_ent == owner->start_ent;
    // Still busy with a spot or on the way to its start, so look again in a second.
    if (owner->combat_goalent || heading_home) {
        ent->next_think = level.time + RETURN_CHECK_INTERVAL;
        return;
    }
    constexpr int32_t SCARED_COVER = AIFLAG_GOING_TO_COVER | AIFLAG_SCARED;
    // Cover is sought unless both flags are already set; a character going to cover but not scared
    // is still sent.
    if ((owner->aiflags & SCARED_COVER) != SCARED_COVER && owner->enemy && owner->enemy->in_use) {
        AI_TakeCoverFrom(owner, owner->enemy, 1);
    }
    ED_Free(ent);
}

// --- gang events -----------------------------------------------------------

void Spawn_ai_event_hostile(Edict* ent) {
    if (RemovedInDeathmatch(ent)) {
        return;
    }
    // Only a warning: the trigger is set up anyway, and its touch ignores groups below 1.
    if (ent->cast_group < 1) {
        g_engine.debug_print("Warning: ai_event_hostile without a valid cast_group\n");
    }
    G_SetUpTriggerBrush(ent, AI_EventHostileTouch);
}

void AI_EventHostileTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (self->cast_group < 1 || !other || !other->in_use || other->health <= 0) {
        return;
    }
    if (!other->client && !(other->server_flags & SERVER_FLAG_CHARACTER)) {
        return;
    }
    // The debounce is tested last because passing it starts a new interval; a touch rejected
    // earlier must not use that up.
    if (other->cast_group == self->cast_group || !EventTouchDue(self)) {
        return;
    }
    ForEachMember(self->cast_group, [&](Edict* member) {
        const SightingRecord* record = AI_GetSighting(member, other);
        // Only members who saw the toucher within six seconds and are not yet hostile react. At
        // time 100, one who saw it at 98 turns hostile and records a new sighting, one from 95
        // records it only if the two points are visible to each other, and one from 93 is skipped.
        if (!record || record->last_seen_time < 0.0f || record->last_seen_time < level.time - 6.0f ||
            (record->flags & SIGHT_FLAG_HOSTILE)) {
            return;
        }
        // Worked out before AI_MakeEnemy, so whatever that call does to the record cannot change
        // the answer.
        const bool recent = record->last_seen_time >= level.time - 3.0f;
        AI_MakeEnemy(member, other, 0);
        if (recent || g_engine.points_visible(member->s.origin, other->s.origin)) {
            AI_RecordSighting(member, other, Vec_Distance(member->s.origin, other->s.origin));
        }
    });
}

void Spawn_ai_event_follow(Edict* ent) {
    if (RemovedInDeathmatch(ent)) {
        return;
    }
    if (ent->cast_group < 1) {
        g_engine.debug_print("Warning: ai_event_follow without a valid cast_group\n");
    }
    G_SetUpTriggerBrush(ent, AI_EventFollowTouch);
}

void AI_EventFollowTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (self->cast_group < 1 || !other || !other->client || other->health <= 0 ||
        other->cast_group != self->cast_group || !EventTouchDue(self)) {
        return;
    }
    ForEachMember(self->cast_group, [&](Edict* member) {
        // A member that already has a leader keeps it.
        if (!member->leader) {
            member->leader = other;
        }
    });
}

// --- turf ------------------------------------------------------------------

void Spawn_ai_territory(Edict* ent) {
    if (RemovedInDeathmatch(ent)) {
        return;
    }
    if (ent->cast_group == 0) {
        ent->cast_group = TERRITORY_DEFAULT_GROUP;
    }
    // Written as a negated test so that NaN also gets the default; isfinite catches infinity.
    if (!(ent->radius > 0.0f) || !std::isfinite(ent->radius)) {
        ent->radius = TERRITORY_DEFAULT_RADIUS;
    }
    if (ent->moral == 0) {
        g_engine.debug_print("\n\nWARNING: ai_territory without a 'moral' (defaulting to 7)\n"
                             "Use a 'moral' = 1 to PREVENT the gang members getting hostile when you enter "
                             "their turf\n\n");
        ent->moral = TERRITORY_DEFAULT_MORAL;
    }
    // The route nodes read a territory's group from territory_group.
    ent->territory_group = ent->cast_group;
    // The map angles give the direction that counts as inward. They are saved as move_dir before
    // being cleared, and the brush itself stays unrotated.
    Vector3 angles = ent->s.angles;
    Vector3 forward;
    Ang_ToVectors(angles, &forward, nullptr, nullptr);
    ent->move_dir = forward;
    ent->s.angles = {};
    if (!G_SetUpTriggerBrush(ent, AI_TerritoryTouch)) {
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        // The centre of the brush, from which the touch measures sides; the bounds are read only
        // after setup has succeeded.
        ent->move_origin[axis] = (ent->abs_min[axis] + ent->abs_max[axis]) * 0.5f;
    }
}

void AI_TerritoryTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!other || !other->in_use || (!other->client && !(other->server_flags & SERVER_FLAG_CHARACTER))) {
        return;
    }
    // Tells which side of the centre the toucher is on, ignoring height. With the centre at (0,
    // 0), move_dir (1, 0, 0) and a toucher at (30, 40), out becomes (0.6, 0.8) and side is 0.6,
    // the inward side.
    Vector3 out = {other->s.origin[0] - self->move_origin[0], other->s.origin[1] - self->move_origin[1], 0.0f};
    Vec_Normalize(out);
    const float side = out[0] * self->move_dir[0] + out[1] * self->move_dir[1];
    if (side > 0.0f) {
        const Edict* held = other->last_territory_touched;
        // Another brush of the same group does not replace the one held, so neighbouring brushes
        // act as one turf.
        if (!held || !held->in_use || held->cast_group != self->cast_group) {
            other->last_territory_touched = self;
        }
    } else {
        // A side of exactly zero also lands here. The group and time below are written on either
        // side.
        other->last_territory_touched = nullptr;
    }
    other->territory_group = self->cast_group;
    other->territory_time = level.time;
}

// --- marking and doors -----------------------------------------------------

void Spawn_ai_trigger_character(Edict* ent) {
    if (RemovedInDeathmatch(ent)) {
        return;
    }
    if (ent->cast_group == 0) {
        ent->cast_group = TRIGGER_CHARACTER_DEFAULT_GROUP;
    }
    if (!ent->target) {
        g_engine.debug_print("ai_trigger_character without a target at %s\n", G_VectorToString(ent->s.origin));
    }
    G_SetUpTriggerBrush(ent, AI_TriggerCharacterTouch);
}

void AI_TriggerCharacterTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!other || !other->client || !self->target) {
        return;
    }
    // Each search resumes after the last match, so every entity sharing the name is marked.
    // Repeated touches set the same bit again.
    for (Edict* e = nullptr; (e = G_FindByField(e, &Edict::targetname, self->target));) {
        e->spawnflags |= AI_MARKED_SPAWNFLAG;
    }
}

void Spawn_ai_locked_door(Edict* ent) {
    if (RemovedInDeathmatch(ent) || !G_SetUpTriggerBrush(ent, AI_LockedDoorTouch)) {
        return;
    }
    // The names are resolved after a short delay, so that entities spawned after this trigger can
    // be found too.
    ent->think = AI_LockedDoorSetup;
    ent->next_think = level.time + LOCKED_DOOR_SETUP_DELAY;
}

void AI_LockedDoorSetup(Edict* ent) {
    ent->target_ent = ent->pathtarget ? G_FindByField(nullptr, &Edict::targetname, ent->pathtarget) : nullptr;
    if (!ent->target_ent) {
        g_engine.debug_print("ai_locked_door has invalid pathtarget (should point to a path_corner_cast)\n");
    }
    ent->goal_ent = ent->target ? G_FindByField(nullptr, &Edict::targetname, ent->target) : nullptr;
    if (!ent->goal_ent) {
        g_engine.debug_print("ai_locked_door has invalid target (should point to a door)\n");
    }
}

void AI_LockedDoorTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    Edict* door = self->goal_ent;
    // Once the door is gone the pointer is cleared and not looked up again, so later touches do
    // nothing.
    if (!StillNamed(door, self->target)) {
        self->goal_ent = nullptr;
        return;
    }
    if (!G_IsCharacterInUse(other) || other->health <= 0 || other->goal_ent == door) {
        return;
    }
    // Only a closed or closing door becomes the goal. The scripted flag makes the run routine put
    // goal_ent ahead of the enemy, cover or leader target it had chosen.
    if (door->mover.state == MOVER_AT_BOTTOM || door->mover.state == MOVER_GOING_DOWN) {
        other->aiflags |= AIFLAG_SCRIPTED_GOAL;
        other->goal_ent = door;
    }
}

void Spawn_misc_skidrow_ai_reset(Edict* ent) {
    if (!RemovedInDeathmatch(ent)) {
        G_SetUpTriggerBrush(ent, AI_SkidrowResetTouch);
    }
}

void AI_SkidrowResetTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (other && other->in_use) {
        EP_OnAIReset(self, other);
    }
}

// --- spots -----------------------------------------------------------------

void Spawn_ai_guard(Edict* ent) {
    if (RemovedInDeathmatch(ent)) {
        return;
    }
    // The run routine sends a character back to its guard spot when it strays beyond this radius,
    // so zero or less gets the default.
    if (ent->guard_radius <= 0) {
        ent->guard_radius = GUARD_DEFAULT_RADIUS;
    }
    SetUpSpot(ent);
}

void Spawn_ai_safespot(Edict* ent) {
    if (!RemovedInDeathmatch(ent)) {
        SetUpSpot(ent);
    }
}

void Spawn_ai_combat_spot(Edict* ent) {
    if (!RemovedInDeathmatch(ent)) {
        SetUpSpot(ent);
    }
}
