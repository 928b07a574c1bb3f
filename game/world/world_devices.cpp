// Small world devices: the repeating trigger clock, the switchable conveyor
// belt, the kill volume, the spinning alarm light and the sparking repair
// object.
#include <cmath>

#include "game/base/game.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/physics/physics.h"
#include "game/world/mover.h"
#include "shared/entity_effects.h"
#include "game/world/world_devices.h"
#include "shared/sound_channels.h"

namespace {

constexpr int TIMER_START_ON = 0x1;
constexpr float TIMER_DEFAULT_WAIT = 1.0f;
constexpr float TIMER_FIRST_PAUSE = 1.0f;

constexpr int CONVEYOR_START_ON = 0x1;
constexpr int CONVEYOR_TOGGLES = 0x2;
constexpr float CONVEYOR_DEFAULT_SPEED = 100.0f;
constexpr float CONVEYOR_MAX_SPEED = 1000000.0f;

constexpr int ALARM_START_OFF = 0x1;
constexpr int ALARM_SOUNDS = 0x2;
constexpr int ALARM_DEFAULT_HEALTH = 10;
constexpr float ALARM_REPEAT = 1.0f;
constexpr float ALARM_ATTENUATION = 3.0f;
constexpr int ALARM_DEATH_SPARKS = 30;

constexpr int REPAIR_SPARKS = 10;
constexpr int REPAIR_FULL_HEALTH = 100;
constexpr float REPAIR_DEFAULT_DELAY = 1.0f;

// World_Sparks adds 0 to 7 to this, giving 0xE0 to 0xE7.
constexpr int SPARKS_COLOUR_BASE = 0xE0;

// A random number in -1..1 from the game's 15-bit source.
float SignedRandom() {
    // Maps 0 to -1 and 32767 to 1.
    return (static_cast<float>(Com_Random15()) / 32767.0f - 0.5f) * 2.0f;
}

// Replaces NaN and infinities, which would otherwise spread through every time computed from the
// value.
float FiniteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// The time to the timer's next shot: wait spread by random, never less than
// one frame.
float TimerInterval(const Edict* self) {
    // A wait of 2 with a random of 1 gives between 1 and 3 seconds.
    const float interval = self->wait + SignedRandom() * self->random;
    return interval >= FRAME_TIME ? interval : FRAME_TIME;
}

}  // namespace

void World_Sparks(const Vector3& origin, int count) {
    // Only the low eight bits of the count are sent, so counts should stay at 255 or below; 256
    // would arrive as 0.
    TE_Write(TE_SPRAY_FLASH,
             {count & 0xFF, origin, static_cast<const Vector3*>(nullptr), SPARKS_COLOUR_BASE + (Com_Random15() & 7)});
    g_engine.send_multicast(origin, MC_VISIBLE);
}

// --- func_timer ---

void World_TimerThink(Edict* self) {
    // The targets may free this timer, and its slot must not be written to afterwards, so it is
    // held across the call.
    const HeldEntity held = Mover_Hold(self);
    G_FireTargets(self, self->activator);
    if (!Mover_StillHeld(held)) {
        return;   // its targets removed the timer
    }
    self->next_think = level.time + TimerInterval(self);
}

void World_TimerUse(Edict* self, Edict* /*other*/, Edict* activator) {
    self->activator = activator;
    // next_think doubles as the on/off state: non-zero means a shot is pending, and using the
    // timer then cancels it.
    if (self->next_think != 0.0f) {
        self->next_think = 0.0f;
        return;
    }
    if (self->delay != 0.0f) {
        self->next_think = level.time + self->delay;
    } else {
        // Without a delay the first shot comes at once, and the think function books the following
        // ones.
        World_TimerThink(self);
    }
}

void World_SpawnTimer(Edict* ent) {
    // Timings from the map that are no numbers (or a wait that never comes
    // round) fall back to the defaults.
    ent->wait = FiniteOr(ent->wait, 0.0f) > 0.0f ? ent->wait : TIMER_DEFAULT_WAIT;
    ent->random = std::fabs(FiniteOr(ent->random, 0.0f));
    ent->delay = std::fmax(FiniteOr(ent->delay, 0.0f), 0.0f);
    const float pause = std::fmax(FiniteOr(spawn_temp.pausetime, 0.0f), 0.0f);
    // Random is cut to one frame less than wait, so that wait minus random still leaves a frame
    // between shots.
    if (ent->random >= ent->wait) {
        ent->random = ent->wait - FRAME_TIME;
        g_engine.debug_print("func_timer at %s has random >= wait\n", G_VectorToString(ent->s.origin));
    }
    ent->use = World_TimerUse;
    ent->think = World_TimerThink;
    // Nobody has used a timer that starts on, so it acts as its own activator.
    if (ent->spawnflags & TIMER_START_ON) {
        ent->activator = ent;
        // The first shot comes later than the others: with a wait of 2, no random, no delay and no
        // pause it falls at 3 s.
        ent->next_think = level.time + TIMER_FIRST_PAUSE + pause + ent->delay + ent->wait +
                          SignedRandom() * ent->random;
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

// --- func_conveyor ---

void World_ConveyorUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    // The belt's state is its speed: 0 is off, and count remembers the speed to return to.
    if (self->speed != 0.0f) {
        self->speed = 0.0f;
    } else {
        self->speed = static_cast<float>(self->count);
    }
    // Cleared after the switch, so this use still takes effect. A belt that began stopped starts
    // now and can be stopped by a second use, but a third finds a speed of 0.
    if (!(self->spawnflags & CONVEYOR_TOGGLES)) {
        self->count = 0;
    }
}

void World_SpawnConveyor(Edict* ent) {
    ent->speed = Mover_SafeRate(ent->speed, CONVEYOR_DEFAULT_SPEED);
    // The cap also keeps the conversion to a 32-bit integer below within range.
    if (ent->speed > CONVEYOR_MAX_SPEED) {
        ent->speed = CONVEYOR_MAX_SPEED;
    }
    // The speed is kept for switching on again, also by a belt that starts
    // running (one that switches only once loses it at its first use).
    ent->count = static_cast<int32_t>(ent->speed);
    // Has to come after the speed is saved in count, or a belt that starts off would have nothing
    // to switch on to.
    if (!(ent->spawnflags & CONVEYOR_START_ON)) {
        ent->speed = 0.0f;
    }
    ent->use = World_ConveyorUse;
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    ent->solid = SOLID_BSP;
    g_engine.link_entity(ent);
}

// --- func_killbox ---

void World_KillboxUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    G_TelefragBox(self);
}

// The model only gives the volume its extent. It is neither solid nor sent to clients, and does
// nothing until it is used.
void World_SpawnKillbox(Edict* ent) {
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->solid = SOLID_NOT;
    ent->use = World_KillboxUse;
}

// --- rotating_light ---

void World_AlarmLightThink(Edict* self) {
    // Use only sets this flag when it switches the light off; the repeating sound notices it here
    // at its next turn and ends itself.
    if (self->spawnflags & ALARM_START_OFF) {
        self->think = nullptr;
        self->next_think = 0.0f;
        return;
    }
    if (self->noise_sound) {
        g_engine.entity_sound(self, CHAN_VOICE_EVERYWHERE, self->noise_sound, 1.0f, ALARM_ATTENUATION, 0.0f);
    }
    self->next_think = level.time + ALARM_REPEAT;
}

// The START_OFF flag is more than a spawn option: after spawning it is the light's current state,
// flipped on each use.
void World_AlarmLightUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    if (self->spawnflags & ALARM_START_OFF) {
        self->s.effects |= EF_SPINNING_LIGHT;
        self->spawnflags &= ~ALARM_START_OFF;
        if (self->spawnflags & ALARM_SOUNDS) {
            self->think = World_AlarmLightThink;
            // Starts the sound loop, which then repeats every second while the light is on.
            self->next_think = level.time + FRAME_TIME;
        }
    } else {
        self->s.effects &= ~EF_SPINNING_LIGHT;
        self->spawnflags |= ALARM_START_OFF;
    }
}

void World_FreeThink(Edict* self) {
    ED_Free(self);
}

// Using and damaging the light are both switched off so that it cannot react or die a second time.
// The freeing waits one frame, so the entity still exists when the caller of this function carries
// on; the new think also replaces the sound loop.
void World_AlarmLightDie(Edict* self, Edict* /*inflictor*/, Edict* /*attacker*/, int /*damage*/,
                         const Vector3& /*point*/, int /*part*/, int /*object*/) {
    World_Sparks(self->s.origin, ALARM_DEATH_SPARKS);
    self->s.effects &= ~EF_SPINNING_LIGHT;
    self->use = nullptr;
    self->damage_mode = 0;
    self->think = World_FreeThink;
    self->next_think = level.time + FRAME_TIME;
}

void World_SpawnAlarmLight(Edict* ent) {
    ent->movetype = MOVETYPE_STOP;
    ent->solid = SOLID_BBOX;
    g_engine.set_model(ent, "models/objects/light/tris.md2");
    // A box to be shot at: the model alone gives the light none.
    ent->mins = {-8, -8, -8};
    ent->maxs = {8, 8, 8};
    ent->s.frame = 0;
    if (!(ent->spawnflags & ALARM_START_OFF)) {
        ent->s.effects |= EF_SPINNING_LIGHT;
    }
    // A map value of zero or less would make a light with no life to lose, so it gets the default
    // of 10.
    if (ent->health <= 0) {
        ent->health = ALARM_DEFAULT_HEALTH;
    }
    ent->health_max = ent->health;
    ent->damage_mode = 1;
    ent->die = World_AlarmLightDie;
    ent->use = World_AlarmLightUse;
    if (ent->spawnflags & ALARM_SOUNDS) {
        ent->noise_sound = g_engine.register_sound("misc/alarm.wav");
    }
    g_engine.link_entity(ent);
}

// --- func_object_repair ---

void World_ObjectRepairThink(Edict* self) {
    // The object goes round three think functions: sparks here until health drops below zero, one
    // firing of its targets, then healing back to this state. A health of exactly 0 still sparks.
    if (self->health < 0) {
        self->think = World_ObjectRepairFire;
        self->next_think = level.time + FRAME_TIME;
        return;
    }
    World_Sparks(self->s.origin, REPAIR_SPARKS);
    self->next_think = level.time + self->delay;
}

void World_ObjectRepairFire(Edict* self) {
    // Firing may remove the object, so the next state is set only if it is still there.
    const HeldEntity held = Mover_Hold(self);
    G_FireTargets(self, self);
    if (!Mover_StillHeld(held)) {
        return;
    }
    self->think = World_ObjectRepairHeal;
    self->next_think = level.time + self->delay;
}

void World_ObjectRepairHeal(Edict* self) {
    ++self->health;
    // Healing adds one point per delay and ends at 101, not 100. From -1 that takes 102 steps, so
    // with the default delay of 1 s about 102 seconds pass before the sparks return.
    if (self->health > REPAIR_FULL_HEALTH) {
        self->think = World_ObjectRepairThink;
    }
    self->next_think = level.time + self->delay;
}

void World_SpawnObjectRepair(Edict* ent) {
    ent->mins = {-8, -8, -8};
    ent->maxs = {8, 8, 8};
    ent->movetype = MOVETYPE_NONE;
    ent->solid = SOLID_BBOX;
    ent->classname = "object_repair";
    ent->health = REPAIR_FULL_HEALTH;
    // This one delay paces the sparks, the wait after firing and each healing step, so changing it
    // alters the whole cycle.
    ent->delay = Mover_SafeRate(ent->delay, REPAIR_DEFAULT_DELAY);
    ent->think = World_ObjectRepairThink;
    ent->next_think = level.time + 1.0f;
    g_engine.link_entity(ent);
}
