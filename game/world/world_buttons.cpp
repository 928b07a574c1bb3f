// The button: slides in along its direction when used, touched or shot,
// fires its targets once in, and returns after `wait` (never when `wait` is
// negative). A player's press leaves a button node for the characters'
// routes. A floor button of a lift presses and returns at the lift's height.
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/nav_services.h"
#include "game/world/mover.h"
#include "game/world/world_rides.h"
#include "shared/entity_effects.h"
#include "shared/sound_channels.h"

namespace {

constexpr float BUTTON_DEFAULT_SPEED = 40.0f;
constexpr float BUTTON_DEFAULT_WAIT = 3.0f;
constexpr int BUTTON_DEFAULT_LIP = 4;
// This spawnflag switches the use key requirement off; a button without it gets
// ACTIVATE_NEEDS_USE_KEY at spawn.
constexpr int32_t BUTTON_WITHOUT_USE_KEY = 0x1;
// Tested in the spawnflags of the button's owner, not in those of the button itself.
constexpr int32_t OWNER_IGNORES_CHARACTERS = 0x8;
constexpr int BUTTON_SILENT = 1;

// activate_flags: the button wants the use key; the use key was pressed.
constexpr int32_t ACTIVATE_NEEDS_USE_KEY = 0x1;
constexpr int32_t ACTIVATE_BY_USE_KEY = 0x2;

constexpr float MOVER_SOUND_ATTENUATION = 3.0f;
// An activator box top this low is a crouched player.
constexpr float CROUCHED_BOX_TOP = 4.0f;

// Looks the setting up at each call, so a change applies from the next press. The default of "0"
// keeps route nodes from being made unless the setting is turned on.
bool NavDynamic() {
    const ConsoleVariable* var = g_engine.cvar_get("nav_dynamic", "0", 0);
    return var && var->value != 0.0f;
}

// A player's press ties the button to a button node at the player's feet
// (once per button). Skipped for a player without a track or a full set.
void TieToRouteNode(Edict* button) {
    Edict* presser = button->activator;
    // Here dead_state serves as the "already tied" mark. The remaining tests protect the pointers
    // used below and stop at NAV_MAX_NODES, so a full set is never asked for another node.
    if (button->dead_state != 0 || !NavDynamic() || !presser || !presser->client || !presser->nav_route ||
        !level.node_set || level.node_set->count >= NAV_MAX_NODES) {
        return;
    }
    int flags = NAV_NODE_BUTTON;
    if (presser->maxs[2] == CROUCHED_BOX_TOP) {
        flags |= NAV_NODE_DUCKING;
    }
    // A failure leaves dead_state at 0, so a later press tries again.
    if (!NAV_CreateNode(presser, presser->s.origin, {0, 0, 0}, flags, -1, presser->water_level)) {
        return;
    }
    // Ties the button to whichever node is the presser's current one after the creation, not to a
    // value returned by it.
    NavNode* current = NAV_Node(presser->nav_route->current);
    if (!current) {
        return;
    }
    // Marked only once both lookups have succeeded. The link runs both ways: the button stores the
    // node's number and the node stores the button.
    button->dead_state = 1;
    button->nav_flags |= NAV_FLAG_TIED_BUTTON;
    button->nav_node = static_cast<int16_t>(presser->nav_route->current);
    current->linked = button;
}

// Two entities that both lack a target2 do not match; otherwise a plain button would pair with an
// unrelated lift.
bool SameTarget2(const Edict* a, const Edict* b) {
    return a->target2 && b->target2 && std::strcmp(a->target2, b->target2) == 0;
}

bool IsLift(const Edict* ent) {
    return ent->in_use && ent->classname && std::strcmp(ent->classname, "func_lift") == 0;
}

}  // namespace

// Gives null for 1, the silent choice. Numbers without a case, such as 0 and 2, fall back to
// butn2.wav.
const char* Mover_ButtonSoundName(int sounds) {
    switch (sounds) {
    case 1: return nullptr;
    case 3: return "world/switches/valve.wav";
    case 4: return "world/switches/wheel.wav";
    case 5: return "world/switches/console switch.wav";
    case 6: return "world/switches/pushbutton.wav";
    case 7: return "world/switches/thunk switch.wav";
    case 8: return "world/switches/wall.wav";
    default: return "world/switches/butn2.wav";
    }
}

// Finds the first lift in entity order that shares the button's target2, or null for an ordinary
// button. The search starts at 1 because slot 0 is the world.
Edict* Mover_ButtonLift(const Edict* button) {
    if (!button->target2) {
        return nullptr;
    }
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* other = &g_edicts[e];
        if (IsLift(other) && SameTarget2(other, button)) {
            return other;
        }
    }
    return nullptr;
}

// Starts the inward move, the common path for use, touch and damage. A button going in or already
// in ignores the call, while one on its way back is sent in again. A button with a negative wait
// stays at the top, so this check makes it work once.
void Mover_ButtonFire(Edict* button) {
    MoverState& m = button->mover;
    if (m.state == MOVER_GOING_UP || m.state == MOVER_AT_TOP) {
        return;
    }
    TieToRouteNode(button);
    button->mark_time = level.time;
    m.state = MOVER_GOING_UP;
    // Team slaves stay silent so that buttons moving as a team do not each play the sound.
    if (m.sound_start && !(button->flags & FL_TEAMSLAVE)) {
        g_engine.entity_sound(button, CHAN_VOICE_EVERYWHERE, m.sound_start, 1.0f, MOVER_SOUND_ATTENUATION, 0.0f);
    }
    // Worked out afresh at each press because the lift may have moved since. With an offset of 24
    // and the lift at height 128, the button travels to height 152; x and y keep their spawn
    // values.
    if (const Edict* lift = Mover_ButtonLift(button)) {
        m.end_origin[2] = static_cast<float>(button->mover_offset) + lift->s.origin[2];
    }
    Mover_MoveCalc(button, m.end_origin, Mover_ButtonDone);
}

// Runs when the inward move arrives: it switches the animation, fires the targets and schedules
// the return.
void Mover_ButtonDone(Edict* button) {
    button->mover.state = MOVER_AT_TOP;
    button->s.effects &= ~EF_ANIM01;
    button->s.effects |= EF_ANIM23;
    // Taken before the targets fire because one of them may remove the button; the fields below
    // may be written only if the hold is still good.
    const HeldEntity held = Mover_Hold(button);
    G_FireTargets(button, button->activator);
    if (!Mover_StillHeld(held)) {
        return;   // a target took the button away
    }
    // Forgets the key press, so a player needs a new one for the next activation.
    button->activate_flags &= ~ACTIVATE_BY_USE_KEY;
    button->s.frame = 1;
    // With a wait of 3 the return starts three seconds after arrival. With -1 no think is set and
    // the button stays in for good.
    if (button->mover.wait >= 0.0f) {
        button->think = Mover_ButtonReturn;
        button->next_think = level.time + button->mover.wait;
    }
}

// Sends the button back out. For a floor button the start height is read from the lift again,
// since the lift may have moved while the button was in.
void Mover_ButtonReturn(Edict* button) {
    MoverState& m = button->mover;
    m.state = MOVER_GOING_DOWN;
    bool rides_lift = false;
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        const Edict* lift = &g_edicts[e];
        if (IsLift(lift) && SameTarget2(lift, button)) {
            m.start_origin[2] = static_cast<float>(button->mover_offset) + lift->s.origin[2];
            Mover_MoveCalc(button, m.start_origin, Mover_ButtonReturned);
            rides_lift = true;
        }
    }
    if (!rides_lift) {
        Mover_MoveCalc(button, m.start_origin, Mover_ButtonReturned);
    }
    button->s.frame = 0;
    // A shootable button takes damage again from the moment it starts back, so a shot can send it
    // in before it is fully out.
    if (button->health) {
        button->damage_mode = 1;
    }
}

void Mover_ButtonReturned(Edict* button) {
    button->mover.state = MOVER_AT_BOTTOM;
    button->s.effects &= ~EF_ANIM23;
    button->s.effects |= EF_ANIM01;
}

// Filters who may press before firing. The use key is asked of players only: an activator without
// a client, such as a character or a trigger, passes that test.
void Mover_ButtonUse(Edict* button, Edict* other, Edict* activator) {
    if (button->owner && (button->owner->spawnflags & OWNER_IGNORES_CHARACTERS) && other &&
        (other->server_flags & SERVER_FLAG_CHARACTER)) {
        return;
    }
    if ((button->activate_flags & ACTIVATE_NEEDS_USE_KEY) && activator && activator->client &&
        !(button->activate_flags & ACTIVATE_BY_USE_KEY)) {
        return;   // a player walked into it: this one needs the use key
    }
    // Must be set before firing, because both the route node and the targets read the activator
    // from the button.
    button->activator = activator;
    Mover_ButtonFire(button);
}

// Something with no health left, such as a body, cannot press. The toucher counts as both other
// and activator, so the use key rule applies to a player who walks in.
void Mover_ButtonTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!other || other->health <= 0) {
        return;
    }
    Mover_ButtonUse(self, other, other);
}

// Skips the checks in Mover_ButtonUse, so a shot needs no use key. Health is refilled for the next
// time, and damage is switched off while the button is in.
void Mover_ButtonKilled(Edict* self, Edict* /*inflictor*/, Edict* attacker, int /*damage*/,
                        const Vector3& /*point*/, int /*part*/, int /*object*/) {
    self->activator = attacker;
    self->health = self->health_max;
    self->damage_mode = 0;   // shootable again once it has returned
    Mover_ButtonFire(self);
}

void Spawn_func_button(Edict* ent) {
    G_AnglesToMoveDir(ent->s.angles, ent->move_dir);
    ent->movetype = MOVETYPE_STOP;
    ent->solid = SOLID_BSP;
    // The model comes before the travel is worked out, since that uses the entity's mins and maxs.
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    // Choice 1 is left out here, so the null name it maps to never reaches register_sound.
    if (ent->sounds != BUTTON_SILENT) {
        ent->mover.sound_start = g_engine.register_sound(Mover_ButtonSoundName(ent->sounds));
    }

    // Speed is settled first because accel and decel fall back to it.
    ent->speed = Mover_SafeRate(ent->speed, BUTTON_DEFAULT_SPEED);
    ent->accel = Mover_SafeRate(ent->accel, ent->speed);
    ent->decel = Mover_SafeRate(ent->decel, ent->speed);
    // A wait of 0 counts as unset and becomes 3 seconds; negative values are kept and mean no
    // return.
    if (ent->wait == 0.0f || !std::isfinite(ent->wait)) {
        ent->wait = BUTTON_DEFAULT_WAIT;
    }
    if (!spawn_temp.lip) {
        spawn_temp.lip = BUTTON_DEFAULT_LIP;
    }

    ent->position1 = ent->s.origin;
    const Vector3 size = {ent->maxs[0] - ent->mins[0], ent->maxs[1] - ent->mins[1], ent->maxs[2] - ent->mins[2]};
    // Travel is the button's size along its direction less the lip that stays visible. Moving
    // along x with a size of 32 by 64 by 16 and a lip of 4 gives 32 - 4 = 28 units. The absolute
    // values make the opposite direction give the same distance.
    const float distance = std::fabs(ent->move_dir[0]) * size[0] + std::fabs(ent->move_dir[1]) * size[1] +
                           std::fabs(ent->move_dir[2]) * size[2] - static_cast<float>(spawn_temp.lip);
    Vec_MultiplyAdd(ent->position1, distance, ent->move_dir, ent->position2);

    ent->s.effects |= EF_ANIM01;
    ent->use = Mover_ButtonUse;
    // Health takes precedence: a shootable button gets no touch, and neither does one with a
    // targetname, which waits to be triggered. The use function is set in either case.
    if (ent->health) {
        ent->health_max = ent->health;
        ent->die = Mover_ButtonKilled;
        ent->damage_mode = 1;
    } else if (!ent->targetname) {
        ent->touch = Mover_ButtonTouch;
    }

    // The move code works from this copy, so later changes to ent->speed or ent->wait would not
    // reach it. Start and end angles are equal because a button slides without turning.
    MoverState& m = ent->mover;
    m.speed = ent->speed;
    m.accel = ent->accel;
    m.decel = ent->decel;
    m.wait = ent->wait;
    m.state = MOVER_AT_BOTTOM;
    m.start_origin = ent->position1;
    m.start_angles = ent->s.angles;
    m.end_origin = ent->position2;
    m.end_angles = ent->s.angles;
    g_engine.link_entity(ent);

    if (!(ent->spawnflags & BUTTON_WITHOUT_USE_KEY)) {
        ent->activate_flags |= ACTIVATE_NEEDS_USE_KEY;
    }
}
