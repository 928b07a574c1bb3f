// Entities that decorate a level: display actors made of model parts, cars,
// the window character, an ambient sound, a smoke sprite, a rotating beacon
// beam and the alarm that rings for a while and runs the episode's alarm
// script.
#include <cmath>
#include <string_view>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "shared/entity_effects.h"
#include "shared/trace_masks.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

constexpr float THINK = 0.1f;
constexpr float AMB4_INTERVAL = 2.7f;
// A car that starts inside something is lifted in steps of 16 units up to the limit of 512, which
// makes 32 lifts and 33 tested heights, the starting one included.
constexpr float CAR_RISE_STEP = 16.0f;
constexpr float CAR_RISE_LIMIT = 512.0f;
constexpr float CAR_SPIN = 8.0f;
constexpr int PUNK_IDLE_LAST = 211;
constexpr int PUNK_DEATH_FIRST = 322;
constexpr int PUNK_DEATH_LAST = 336;
constexpr int ELPS_HEALTH = 1000;
constexpr float ELPS_SPIN = 3.0f;
constexpr float ALARM_FIRST_RING = 3.0f;
constexpr float ALARM_RING = 4.8f;
constexpr int ALARM_DEFAULT_COUNT = 60;
constexpr float ALARM_DEFAULT_SPEED = 3.0f;
constexpr int ALARM_ON = 1;
constexpr int ALARM_OFF = 2;
constexpr float BEACON_REACH = 2048.0f;

// prints turns on the frame messages in Prop_DisplayActorThink, and base_skin lets the map choose
// the skin through the entity's skin value.
struct Actor {
    std::string_view classname;
    PropParts parts;
    int last;        // loop's last frame; -1: stands still
    bool prints;
    bool base_skin;
};
// clang-format off
constexpr Actor ACTORS[] = {
    {"misc_fidelA", {"models/actors/fidel_mdx/head.mdx", "models/actors/fidel_mdx/lower_body.mdx", "models/actors/fidel_mdx/upper_body.mdx"}, 54, true, false},
    {"misc_fenwix_fidel_mdx_tga", {"models/actors/fidel_tga/head.mdx", "models/actors/fidel_tga/lower_body.mdx", "models/actors/fidel_tga/upper_body.mdx"}, -1, false, false},
    {"misc_fenwix_fidel_mdx_pcx", {"models/actors/thug/head.mdx", "models/actors/thug/legs.mdx", "models/actors/thug/body.mdx"}, -1, false, false},
    {"misc_dulvo_bitch", {"models/actors/bitch/head.mdx", "models/actors/bitch/legs.mdx", "models/actors/bitch/body.mdx"}, 760, true, true},
};
// clang-format on

const Actor* FindActor(const char* classname) {
    // A null classname matches nothing and gives null, for which the spawn frees the entity.
    for (const Actor& a : ACTORS) {
        if (classname && a.classname == classname) {
            return &a;
        }
    }
    return nullptr;
}

// Rounds an angle down to one of 65536 steps per turn and wraps it. 10 degrees is 1820.44 steps,
// cut to 1820, which comes back as about 9.998; 360 wraps to 0.
float Quantized(float angle) {
    const int q = static_cast<int>(angle * 65536.0f / 360.0f) & 65535;
    return static_cast<float>(q) * (360.0f / 65536.0f);
}

}  // namespace

// --- display actors -------------------------------------------------------------

void Prop_SpawnDisplayActor(Edict* ent) {
    const Actor* actor = FindActor(ent->classname);
    if (!actor) {
        ED_Free(ent);
        return;
    }
    ent->movetype = MOVETYPE_NONE;
    // The parts have to be in place before the loop below can write a skin into them.
    Prop_SetPartList(ent, actor->parts);
    if (actor->base_skin) {
        for (ModelPart& part : ent->s.parts) {
            // Only the low byte of the skin is used, so a value of 258 selects skin 2.
            part.base_skin = ent->skin & 0xff;
        }
    }
    ent->s.light_flags |= ELF_LIT;
    // An actor with last = -1 gets no think and keeps the frame it was placed with.
    if (actor->last >= 0) {
        ent->think = Prop_DisplayActorThink;
        ent->next_think = level.time + THINK;
    }
    g_engine.link_entity(ent);
}

void Prop_DisplayActorThink(Edict* self) {
    const Actor* actor = FindActor(self->classname);
    if (!actor) {
        return;
    }
    // Runs from 0 to last and starts over. With last = 54 the loop has 55 frames and takes 5.5
    // seconds.
    self->s.frame = self->s.frame >= actor->last ? 0 : self->s.frame + 1;
    if (actor->prints) {
        g_engine.debug_print("frame: %d\n", self->s.frame);
    }
    self->next_think = level.time + THINK;
}

// --- the ambient sound and the smoke sprite -------------------------------------------

void Spawn_misc_amb4(Edict* ent) {
    g_engine.register_sound("world/amb4.wav");
    ent->think = Prop_Amb4Think;
    // The first sound comes after one second; from then on Prop_Amb4Think repeats it every 2.7
    // seconds.
    ent->next_think = level.time + 1.0f;
}

void Prop_Amb4Think(Edict* self) {
    g_engine.entity_sound(self, CHAN_VOICE, g_engine.register_sound("world/amb4.wav"), 1.0f, 0.0f, 0.0f);
    self->next_think = level.time + AMB4_INTERVAL;
}

void Spawn_misc_smoke(Edict* ent) {
    ent->s.model_index = g_engine.register_model("sprites/s_smoke4.sp2");
    ent->s.effects |= EF_ANIM_FAST;
    ent->s.render_flags |= ERF_SMOKE | ERF_TRANSLUCENT;
    // The map's spawnflags go straight into the light flags, so their bits are read as light flags
    // and not as options of this entity.
    ent->s.light_flags |= ent->spawnflags;
    ent->movetype = MOVETYPE_NONE;
    g_engine.link_entity(ent);
}

// --- cars ------------------------------------------------------------------------------

void Spawn_misc_car(Edict* ent) {
    Prop_SetModel(ent, "models/vehicles/cars/viper/tris.md2");
    ent->mins = {-16, -16, -24};
    ent->maxs = {16, 16, 32};
    ent->movetype = MOVETYPE_STEP;
    ent->solid = SOLID_BBOX;
    const Vector3 start = ent->s.origin;
    float risen = 0.0f;
    // Not clear: its box overlaps a brush, or it stands outside the map.
    const auto blocked = [ent] {
        return !AI_TraceClear(ent->s.origin, ent->mins, ent->maxs, ent, MASK_CHARACTER_CLIP) ||
               (g_engine.contents_at_point(ent->s.origin) & CONTENTS_SOLID);
    };
    while (blocked()) {
        // Tested only while still blocked, so the highest position, 512 units up, gets its own
        // check before the car is put back.
        if (risen >= CAR_RISE_LIMIT) {
            // Solid all the way up (or outside the map): it stays where the map put it.
            g_engine.debug_print("misc_car at %s finds no room within %d units above it\n",
                                 G_VectorToString(start), static_cast<int>(CAR_RISE_LIMIT));
            ent->s.origin = start;
            break;
        }
        ent->s.origin[2] += CAR_RISE_STEP;
        risen += CAR_RISE_STEP;
        g_engine.link_entity(ent);
    }
    ent->s.render_flags |= ERF_NO_SHADOW;
    ent->think = Prop_CarSpinThink;
    ent->next_think = level.time + THINK;
    g_engine.link_entity(ent);
}

void Prop_CarSpinThink(Edict* self) {
    // 8 degrees per think is 80 degrees a second, a full turn in 4.5 seconds.
    self->s.angles[YAW] = Prop_WrapAngle(self->s.angles[YAW] + CAR_SPIN);
    self->next_think = level.time + THINK;
}

// Shows the same model as misc_car but gets no box, no think and no search for room, so it stays
// exactly where the map puts it.
void Spawn_refl(Edict* ent) {
    Prop_SetModel(ent, "models/vehicles/cars/viper/tris.md2");
    ent->s.render_flags |= ERF_NO_SHADOW;
    ent->movetype = MOVETYPE_NONE;
    g_engine.link_entity(ent);
}

// --- the window character --------------------------------------------------------------

void Spawn_cast_punk_window(Edict* ent) {
    Prop_SetModel(ent, "models/actors/fidelC/tris.md2");
    ent->movetype = MOVETYPE_STEP;
    ent->solid = SOLID_BBOX;
    ent->mins = {-16, -16, 0};
    ent->maxs = {16, 16, 40};
    ent->damage_mode = 1;
    // A single point of damage is enough to start the death animation.
    ent->health = 1;
    ent->use = Prop_PunkWindowUse;
    ent->die = Prop_PunkWindowDie;
    ent->think = Prop_PunkWindowThink;
    ent->next_think = level.time + THINK;
    g_engine.link_entity(ent);
}

void Prop_PunkWindowUse(Edict* self, Edict*, Edict*) {
    g_engine.entity_sound(self, CHAN_VOICE, g_engine.register_sound("actors/specific/spec3.wav"), 1.0f, 0.0f, 0.0f);
}

void Prop_PunkWindowThink(Edict* self) {
    // Idles through frames 0 to 211, about 21 seconds a round, until the die handler replaces this
    // think.
    self->s.frame = self->s.frame >= PUNK_IDLE_LAST ? 0 : self->s.frame + 1;
    self->next_think = level.time + THINK;
}

void Prop_PunkWindowDie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    // Cleared first so that further hits cannot restart the death animation from its first frame.
    self->damage_mode = 0;
    self->s.frame = PUNK_DEATH_FIRST;
    self->think = Prop_PunkWindowDeathThink;
    self->next_think = level.time + THINK;
}

void Prop_PunkWindowDeathThink(Edict* self) {
    // Fourteen steps lead from frame 322 to 336. No think is set after that, so the figure stays
    // on the last frame.
    if (self->s.frame < PUNK_DEATH_LAST) {
        self->s.frame += 1;
        self->next_think = level.time + THINK;
    }
}

// --- elps ---------------------------------------------------------------------------------

void Spawn_elps(Edict* ent) {
    ent->movetype = MOVETYPE_STEP;
    ent->solid = SOLID_BBOX;
    ent->mins = {-64, -64, -64};
    ent->maxs = {64, 64, 64};
    Prop_SetParts(ent, {"models/actors/elps_seg/up.mdx", "models/actors/elps_seg/rt.mdx",
                        "models/actors/elps_seg/fwd.mdx", "models/actors/elps_seg/diag.mdx"});
    ent->damage_mode = 1;
    ent->health = ELPS_HEALTH;
    ent->s.angles[YAW] = Prop_WrapAngle(ent->s.angles[YAW]);
    ent->think = Prop_ElpsThink;
    ent->next_think = level.time + THINK;
    g_engine.link_entity(ent);
}

void Prop_ElpsThink(Edict* self) {
    // Health is filled up again ten times a second, so damage does not add up from one think to
    // the next. The turn of 3 degrees per think makes a full circle in 12 seconds.
    self->health = ELPS_HEALTH;
    self->s.angles[YAW] = Prop_WrapAngle(self->s.angles[YAW] + ELPS_SPIN);
    self->next_think = level.time + THINK;
}

// --- the alarm ------------------------------------------------------------------------------

void Spawn_misc_alarm(Edict* ent) {
    // count is the ringing time in seconds, since Prop_AlarmUse copies it to wait and each ring
    // takes 4.8 off. Zero becomes 60; a negative count is kept and makes an alarm that runs its
    // script but does not ring.
    if (!ent->count) {
        ent->count = ALARM_DEFAULT_COUNT;
    }
    if (ent->speed <= 0.0f) {
        ent->speed = ALARM_DEFAULT_SPEED;
        ent->delay = ALARM_DEFAULT_SPEED;
    }
    ent->mover.state = ALARM_OFF;
    // Characters looking for buttons take it for one.
    ent->classname = "func_button";
    // With the classname given over to the button disguise, name is what still tells this entity
    // from a real button.
    ent->name = "misc_alarm";
    ent->use = Prop_AlarmUse;
    g_engine.register_sound("world/alarm.wav");
}

// Each use switches between on and off. Switching on runs the script at once, while the first ring
// follows 3 seconds later.
void Prop_AlarmUse(Edict* self, Edict*, Edict* activator) {
    self->think = Prop_AlarmThink;
    self->next_think = level.time + ALARM_FIRST_RING;
    if (self->mover.state == ALARM_OFF) {
        self->mover.state = ALARM_ON;
        self->wait = static_cast<float>(self->count);
        self->delay = self->speed;
        EP_RunScript(activator, "alarm");
    } else {
        self->mover.state = ALARM_OFF;
        // A negative wait is the stop signal. The think scheduled above still runs, but returns
        // without ringing and without setting another.
        self->wait = -1.0f;
        self->delay = self->speed;
    }
}

void Prop_AlarmThink(Edict* self) {
    if (self->wait < 0.0f) {
        return;
    }
    g_engine.entity_sound(self, CHAN_VOICE, g_engine.register_sound("world/alarm.wav"), 1.0f, 1.0f, 0.0f);
    self->next_think = level.time + ALARM_RING;
    // With the default 60, the rings come at 60, 55.2 and so on down to 2.4, which makes 13; the
    // next value is -2.4 and the following think stops.
    self->wait -= ALARM_RING;
}

// --- the beacon ------------------------------------------------------------------------------

void Spawn_sfx_beacon(Edict* ent) {
    ent->s.render_flags |= ERF_BEAM;
    ent->s.light_flags |= ELF_BEACON;
    ent->movetype = MOVETYPE_NONE;
    ent->solid = SOLID_NOT;
    ent->s.effects |= EF_ROTATE;
    ent->s.model_index = 1;
    ent->s.frame = 64;
    ent->s.skin = static_cast<int32_t>(0xf2f2f0f0u);
    ent->think = Prop_BeaconThink;
    ent->next_think = level.time + THINK;
    g_engine.link_entity(ent);
}

// Turns the beam, then traces up to 2048 units along the new direction to see where it ends.
void Prop_BeaconThink(Edict* self) {
    self->s.angles[YAW] = Prop_WrapAngle(self->s.angles[YAW] + Quantized(level.time * 0.1f));
    Vector3 forward;
    Ang_ToVectors(self->s.angles, &forward, nullptr, nullptr);
    self->move_dir = forward;
    Vector3 end;
    Vec_MultiplyAdd(self->s.origin, BEACON_REACH, forward, end);
    const TraceResult tr = g_engine.trace_box(self->s.origin, nullptr, nullptr, end, self, MASK_BODIES);
    // For an entity drawn as a beam, old_origin is the far end. Taking the trace's end point makes
    // the beam stop at what it hits instead of passing through.
    self->s.old_origin = tr.end;
    self->next_think = level.time + THINK;
}
