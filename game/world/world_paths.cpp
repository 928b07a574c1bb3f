// Path corners and what happens when a walker or a character arrives at one.
#include "game/world/world_paths.h"

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"
#include "game/world/mover.h"

namespace {

// Leads walkers and characters from corner to corner by touch. When one reaches the corner it is
// heading for, the touch handler fires the corner's side target, makes sure both entities survived
// that, picks the next corner and stores it as the new goal. It then either sets a hold time or
// turns the walker toward the goal. The two handlers share NextCorner and Path_FirePathTarget, and
// differ in the fields that hold the goal and in the extra orders a character can receive. The
// spawn functions set the box and the handler before they link the corner.
constexpr Vector3 CORNER_MINS = {-8.0f, -8.0f, -8.0f};
constexpr Vector3 CORNER_MAXS = {8.0f, 8.0f, 8.0f};
constexpr Vector3 CAST_CORNER_MINS = {-16.0f, -16.0f, -24.0f};
constexpr Vector3 CAST_CORNER_MAXS = {16.0f, 16.0f, 42.0f};
constexpr float CAST_CORNER_RAISE = 4.0f;
// A walker at the end of its route waits for good.
constexpr float PAUSE_FOR_GOOD = 100000000.0f;
constexpr float CORNER_VOICE_ATTENUATION = 1.0f;

// On false the entity has been freed, so the caller must return without using it again. Corners
// are looked up by name, and one without a name could not be picked as a next corner.
bool NeedsName(Edict* ent, const char* kind) {
    if (ent->targetname) {
        return true;
    }
    g_engine.debug_print("%s with no targetname at %s\n", kind, G_VectorToString(ent->s.origin));
    ED_Free(ent);
    return false;
}

// The corner after `corner`; a teleport corner moves the walker onto it at
// once and hands on to the corner after it.
Edict* NextCorner(Edict* corner, Edict* walker) {
    Edict* next = Path_PickCorner(corner->target);
    if (next && Path_IsTeleport(next)) {
        walker->s.origin = next->s.origin;
        // Puts the bottoms of the two boxes at the same height. With a corner at height 100 and
        // mins -8, a walker with mins -24 goes to 116, and both bottoms are at 92.
        walker->s.origin[2] += next->mins[2] - walker->mins[2];
        walker->s.old_origin = walker->s.origin;
        g_engine.link_entity(walker);
        // One jump is made per call. If the corner picked here has the teleport flag too, it is
        // returned as a plain goal; if the teleport corner has no target, the result is null and
        // the route ends there.
        next = Path_PickCorner(next->target);
    }
    return next;
}

}  // namespace

bool Path_IsTeleport(const Edict* corner) {
    return corner && (corner->spawnflags & PATH_CORNER_TELEPORT) != 0;
}

Edict* Path_PickCorner(const char* name) {
    return name ? G_PickTarget(name) : nullptr;
}

void Path_FirePathTarget(Edict* corner, Edict* activator) {
    if (!corner->pathtarget) {
        return;
    }
    // Taken before the firing, because the corner may be gone when it returns and must not be
    // written to then.
    const HeldEntity held = Mover_Hold(corner);
    const char* saved = corner->target;
    corner->target = corner->pathtarget;
    G_FireTargets(corner, activator);
    if (Mover_StillHeld(held)) {
        corner->target = saved;
    }
}

void Path_CornerTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    // Only a walker heading for this corner counts, and one with an enemy is left alone. Since the
    // goal moves on below, a walker still standing in the box does not arrive a second time,
    // unless the corner leads back to itself.
    if (!other || other->movetarget != self || other->enemy) {
        return;
    }
    const HeldEntity corner = Mover_Hold(self);
    const HeldEntity walker = Mover_Hold(other);
    Path_FirePathTarget(self, other);
    if (!Mover_StillHeld(corner) || !Mover_StillHeld(walker)) {
        return;
    }
    Edict* next = NextCorner(self, other);
    other->movetarget = next;
    other->goalentity = next;
    if (self->wait != 0.0f) {
        other->hold_until = level.time + self->wait;
    } else if (next) {
        // Measured after NextCorner, which may have moved the walker, so the yaw fits the place it
        // stands in now.
        const Vector3 to = {next->s.origin[0] - other->s.origin[0], next->s.origin[1] - other->s.origin[1],
                            next->s.origin[2] - other->s.origin[2]};
        other->ideal_yaw = G_VectorToYaw(to);
    } else {
        other->hold_until = level.time + PAUSE_FOR_GOOD;
    }
}

void Misc_PathCornerCastTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    // A character may be heading here through either goal field.
    if (!other || (other->goal_ent != self && other->combat_goalent != self) || other->health < 0) {
        return;
    }
    const HeldEntity corner = Mover_Hold(self);
    const HeldEntity walker = Mover_Hold(other);
    Path_FirePathTarget(self, other);
    if (!Mover_StillHeld(corner) || !Mover_StillHeld(walker)) {
        return;
    }
    // The corner's name serves as a sound path here, and the sound comes from the character, not
    // from the corner.
    if (self->name && self->name[0]) {
        g_engine.entity_sound(other, CHAN_VOICE, g_engine.register_sound(self->name), 1.0f,
                              CORNER_VOICE_ATTENUATION, 0.0f);
    }
    if (self->combattarget) {
        other->next_combattarget = self->combattarget;
    }
    Edict* next = NextCorner(self, other);
    // NextCorner runs once and its result goes to whichever fields pointed here. Calling it for
    // each field could pick two different corners and teleport the character twice.
    if (other->goal_ent == self) {
        other->goal_ent = next;
    }
    if (other->combat_goalent == self) {
        other->combat_goalent = next;
    }
    // A wait comes before the end-of-route test, so a last corner with a wait still holds the
    // character.
    if (self->wait != 0.0f) {
        other->currentmove = other->move_stand;
        other->hold_until = level.time + self->wait;
    } else if (!other->goal_ent && !other->combat_goalent) {
        other->target = nullptr;
        other->currentmove = other->move_stand;
    } else {
        // The combat goal wins when both are set.
        Edict* toward = other->combat_goalent ? other->combat_goalent : other->goal_ent;
        const Vector3 to = {toward->s.origin[0] - other->s.origin[0], toward->s.origin[1] - other->s.origin[1],
                            toward->s.origin[2] - other->s.origin[2]};
        other->ideal_yaw = G_VectorToYaw(to);
        if (other->combat_goalent) {
            other->combat_goalent->aiflags |= AIFLAG_GOAL_MARKER;
        } else {
            // goal_ent cannot be null here: the branch above took the case with neither goal, and
            // combat_goalent is null.
            other->target = other->goal_ent->target;
        }
    }
    // Runs last, so the steps above cannot overwrite what the script changes on the character.
    if (self->scriptname) {
        EP_RunScript(other, self->scriptname);
    }
}

void Spawn_path_corner(Edict* ent) {
    if (!NeedsName(ent, "path_corner")) {
        return;
    }
    ent->solid = SOLID_TRIGGER;
    ent->touch = Path_CornerTouch;
    ent->mins = CORNER_MINS;
    ent->maxs = CORNER_MAXS;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
}

void Spawn_path_corner_cast(Edict* ent) {
    if (!NeedsName(ent, "path_corner_cast")) {
        return;
    }
    ent->classname = "path_corner";
    ent->solid = SOLID_TRIGGER;
    ent->touch = Misc_PathCornerCastTouch;
    ent->mins = CAST_CORNER_MINS;
    ent->maxs = CAST_CORNER_MAXS;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    Cast_DropToFloor(ent);
    // The raise follows the drop, which would otherwise undo it, and the link comes last so that
    // the final position and box are the ones registered.
    ent->s.origin[2] += CAST_CORNER_RAISE;
    g_engine.link_entity(ent);
}
