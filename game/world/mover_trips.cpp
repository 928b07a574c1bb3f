// The trips of doors and plats between their rest and moved positions: the
// move toward one end with its sounds, and what happens on arrival. The
// blocked rules reverse a mover through these.
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/mover.h"
#include "game/world/world_doors.h"
#include "shared/sound_channels.h"

namespace {

// Mover sounds go on the voice channel without the hearing limit.
constexpr float MOVER_SOUND_ATTENUATION = 3.0f;
// Seconds a raised plat stays up before its think lowers it.
constexpr float PLAT_WAIT_AT_TOP = 3.0f;

bool IsSlave(const Edict* ent) {
    return (ent->flags & FL_TEAMSLAVE) != 0;
}

// Team slaves stay silent, so a door made of several brushes is heard once. The loop is set even
// when there is no start sound.
void StartSounds(Edict* ent, int start, int loop) {
    if (IsSlave(ent)) {
        return;
    }
    if (start) {
        g_engine.entity_sound(ent, CHAN_VOICE_EVERYWHERE, start, 1.0f, MOVER_SOUND_ATTENUATION, 0.0f);
    }
    ent->s.sound = loop;
}

// The loop is cleared even without an end sound; otherwise it would play on after the mover has
// stopped.
void EndSounds(Edict* ent, int end) {
    if (IsSlave(ent)) {
        return;
    }
    if (end) {
        g_engine.entity_sound(ent, CHAN_VOICE_EVERYWHERE, end, 1.0f, MOVER_SOUND_ATTENUATION, 0.0f);
    }
    ent->s.sound = 0;
}

bool TurnsOnHinge(const Edict* door) {
    return G_IsClass(door, "func_door_rotating") || G_IsClass(door, "func_subdoor_base") ||
           G_IsClass(door, "func_subdoor_handle2");
}

}  // namespace

// Starts from rest at the bottom or turns a closing door round, the new move replacing the running
// one. A door already opening is left alone, so its targets do not fire a second time.
void Mover_DoorGoUp(Edict* door, Edict* activator) {
    MoverState& m = door->mover;
    if (m.state == MOVER_GOING_UP) {
        return;
    }
    // With a wait of 3, a door used again at time 12 thinks next at 15. A negative wait leaves the
    // door as it is.
    if (m.state == MOVER_AT_TOP) {
        if (m.wait >= 0.0f) {
            door->next_think = level.time + m.wait;   // the close is put off
        }
        return;
    }
    StartSounds(door, m.sound_start, m.sound_loop);
    // Set before the move starts: the angular move picks its destination by the state, and a move
    // that ends at once sets MOVER_AT_TOP, which must not be overwritten.
    m.state = MOVER_GOING_UP;
    door->activator = activator;
    if (G_IsClass(door, "func_door")) {
        Mover_MoveCalc(door, m.end_origin, Mover_DoorHitTop);
    } else if (G_IsClass(door, "func_door_rotating")) {
        Mover_DoorSwingAway(door);
        Mover_AngleMoveCalc(door, Mover_DoorHitTop);
    } else if (TurnsOnHinge(door)) {
        Mover_AngleMoveCalc(door, Mover_DoorHitTop);
    }
    // The targets may take the door away: its portals open only while it
    // is still there.
    const HeldEntity held = Mover_Hold(door);
    G_FireTargets(door, activator);
    if (Mover_StillHeld(held)) {
        Mover_DoorAreaPortals(door, true);
    }
}

void Mover_DoorHitTop(Edict* door) {
    EndSounds(door, door->mover.sound_end);
    door->mover.state = MOVER_AT_TOP;
    if (door->spawnflags & DOOR_TOGGLE) {
        return;   // stays open until used again
    }
    // With a negative wait no closing think is set and the door stays open.
    if (door->mover.wait >= 0.0f) {
        door->think = Mover_DoorGoDown;
        door->next_think = level.time + door->mover.wait;
    }
}

// Runs as the think set by Mover_DoorHitTop and directly from the blocked rule. Each closing sound
// that is not set falls back to its opening counterpart.
void Mover_DoorGoDown(Edict* door) {
    MoverState& m = door->mover;
    StartSounds(door, m.close_sound_start ? m.close_sound_start : m.sound_start,
                m.close_sound_loop ? m.close_sound_loop : m.sound_loop);
    // A door that can be shot starts closing with full health and takes damage again.
    if (door->health_max) {
        door->health = door->health_max;
        door->damage_mode = 1;
    }
    m.state = MOVER_GOING_DOWN;
    if (G_IsClass(door, "func_door")) {
        Mover_MoveCalc(door, m.start_origin, Mover_DoorHitBottom);
    } else if (TurnsOnHinge(door)) {
        Mover_AngleMoveCalc(door, Mover_DoorHitBottom);
    }
}

// The area portals close only on arrival, whereas Mover_DoorGoUp opens them as the door starts to
// move, so they stay open while there is a gap to see through.
void Mover_DoorHitBottom(Edict* door) {
    const MoverState& m = door->mover;
    EndSounds(door, m.close_sound_end ? m.close_sound_end : m.sound_end);
    door->mover.state = MOVER_AT_BOTTOM;
    Mover_DoorAreaPortals(door, false);
}

// For a plat start_origin is the raised position and end_origin the lowered one, the reverse of a
// sliding door, which opens toward end_origin.
void Mover_PlatGoUp(Edict* plat) {
    StartSounds(plat, plat->mover.sound_start, plat->mover.sound_loop);
    plat->mover.state = MOVER_GOING_UP;
    Mover_MoveCalc(plat, plat->mover.start_origin, Mover_PlatHitTop);
}

void Mover_PlatHitTop(Edict* plat) {
    EndSounds(plat, plat->mover.sound_end);
    plat->mover.state = MOVER_AT_TOP;
    plat->think = Mover_PlatGoDown;
    plat->next_think = level.time + PLAT_WAIT_AT_TOP;
}

// Runs as the think after the wait at the top, and from Mover_PlatBlocked when something stops the
// plat on its way up.
void Mover_PlatGoDown(Edict* plat) {
    StartSounds(plat, plat->mover.sound_start, plat->mover.sound_loop);
    plat->mover.state = MOVER_GOING_DOWN;
    Mover_MoveCalc(plat, plat->mover.end_origin, Mover_PlatHitBottom);
}

// No think is set here, so the plat rests below until something calls Mover_PlatGoUp.
void Mover_PlatHitBottom(Edict* plat) {
    EndSounds(plat, plat->mover.sound_end);
    plat->mover.state = MOVER_AT_BOTTOM;
}
