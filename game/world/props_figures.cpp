// Props that play an animation: the cut scenes' figures and vehicles, the
// two bums, the motorcycles, the cash counter, the pinball machine, the
// animated boat, the lighthouse beam and the blimp that rides its corners.
#include <string_view>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "game/world/world_rides.h"
#include "shared/entity_effects.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Plays prop animations by stepping s.frame from think callbacks a tenth of a second apart. Spawn
// functions set up parts, box and flags, then either start the think themselves or leave a use
// callback that starts it when the prop is triggered. Cut-scene figures share one table, searched
// by classname at spawn and again on each tick, which gives the last frame and what follows it.
// Props with a second entity keep it in handle and update it from their own think. The lighthouse
// beam turns instead of changing frames, and the blimp hands its movement to the Mover_Train
// functions.
enum class End { STAY, FREE, LOOP };

// One row per cut-scene classname. A new figure needs a row here and no code of its own, as long
// as one of the three endings suits it.
struct Figure {
    std::string_view classname;
    PropParts parts;
    PropBox box;
    // The last frame shown, counted from 0. With 41, a figure reaches frame 41 after 4.1 seconds
    // and its ending is carried out one think later, at 4.2.
    int last;
    // FREE removes the entity, STAY leaves it on its last frame without a further think, and LOOP
    // goes back to frame 0.
    End end;
};

constexpr PropBox CUBE = {{-16, -16, -16}, {16, 16, 16}};

// The pieces are joined as adjacent string literals, so dir must itself be a literal.
// CUT3("bvcut1") gives models/props/bvcut1/body.mdx, then the head and the legs.
#define CUT3(dir) {"models/props/" dir "/body.mdx", "models/props/" dir "/head.mdx", "models/props/" dir "/legs.mdx"}

// clang-format off
constexpr Figure FIGURES[] = {
    {"props2_helicopter_animate", {"models/props/helicopter/helicopter.mdx", "models/props/helicopter/rotor.mdx", "models/props/helicopter/legs.mdx",
        "models/props/helicopter/body.mdx", "models/props/helicopter/foot.mdx", "models/props/helicopter/head.mdx"}, CUBE, 223, End::STAY},
    {"props2_car_animate", {"models/props/cars/car.mdx", "models/props/cars/legs_boss.mdx", "models/props/cars/body_boss.mdx", "models/props/cars/head_boss.mdx",
        "models/props/cars/legs_chick.mdx", "models/props/cars/body_chick.mdx", "models/props/cars/head_chick.mdx"}, CUBE, 85, End::STAY},
    {"props2_air_train", {"models/props/air_train/frontfront.mdx", "models/props/air_train/bottom.mdx", "models/props/air_train/frontside.mdx",
        "models/props/air_train/middle.mdx", "models/props/air_train/middle2.mdx", "models/props/air_train/propeler.mdx", "models/props/air_train/top.mdx",
        "models/props/air_train/beam.mdx"}, {{-66, -257, -135}, {66, 257, 135}}, 153, End::STAY},
    {"props3_cut_boss_player_animate", {"models/props/boss/body_boss.mdx", "models/props/boss/head_boss.mdx", "models/props/boss/legs_boss.mdx",
        "models/props/player/bodyP.mdx", "models/props/player/headP.mdx", "models/props/player/legsP.mdx"}, CUBE, 137, End::FREE},
    {"props3_cut_boss_chick_animate", {"models/props/cutbc/body.mdx", "models/props/cutbc/head.mdx", "models/props/cutbc/legs.mdx",
        "models/props/cutbc/body_chick.mdx", "models/props/cutbc/head_chick.mdx", "models/props/cutbc/legs_chick.mdx", "models/props/cutbc/cigar.mdx"}, CUBE, 210, End::FREE},
    {"props3_cut_train_run_animate", {"models/props/train_jump/bodyP.mdx", "models/props/train_jump/headP.mdx", "models/props/train_jump/legsP.mdx"}, CUBE, 41, End::FREE},
    {"props3_cut_A_animate", CUT3("bvcut1"), CUBE, 250, End::FREE},
    {"props3_cut_B_animate", CUT3("bvcut2"), CUBE, 514, End::FREE},
    {"props3_cut_C_animate", CUT3("bvcut3"), CUBE, 249, End::FREE},
    {"props3_cut_D_animate", CUT3("bvcut4"), CUBE, 365, End::FREE},
    {"props3_cut_pinball_guy_animate", CUT3("bvcut4_pinball"), CUBE, 365, End::FREE},
    {"props3_cut_run_to_car_animate", {"models/props/run_to_car/body_boss.mdx", "models/props/run_to_car/head_boss.mdx", "models/props/run_to_car/legs_boss.mdx"}, CUBE, 44, End::FREE},
    {"props3_cut_final_animate", {"models/props/finale/body_bossf.mdx", "models/props/finale/head_bossf.mdx", "models/props/finale/legs_bossf.mdx",
        "models/props/finale/cigarf.mdx"}, CUBE, 245, End::FREE},
    {"props3_cut_truck_driver", {"models/props/driver/body_driver.mdx", "models/props/driver/head_driver.mdx", "models/props/driver/legs_driver.mdx",
        "models/props/driver/wheel.mdx"}, {{-67, -16, -58}, {0, 17, 8}}, 20, End::LOOP},
};
// clang-format on
#undef CUT3

// Returns a pointer into the constant table, or null for an unknown or null classname. Callers
// must handle null.
const Figure* Find(const char* classname) {
    for (const Figure& row : FIGURES) {
        if (classname && row.classname == classname) {
            return &row;
        }
    }
    return nullptr;
}

constexpr float THINK = 0.1f;
constexpr int CASH_COUNTER_LAST = 39;
constexpr int RUNAWAY_LAST = 55;
constexpr int RIDE_AWAY_LAST = 110;
constexpr int PINBALL_LAST = 44;
constexpr int BOAT_LAST = 49;
// Degrees per think: 3 every 0.1 seconds is 30 a second, so a full turn takes 12 seconds.
constexpr float BEAM_STEP = 3.0f;
constexpr float BEAM_DROP = 64.0f;
constexpr float DEFAULT_BEAM_REACH = 40.0f;
constexpr float DEFAULT_BLIMP_SPEED = 20.0f;
// Bits of spawnflags. With both set (12), the third table wins because it is tested first.
constexpr int PINBALL_THIRD = 8;
constexpr int PINBALL_SECOND = 4;

// Frame ranges of one bum inside a shared animation. Idling runs from idle_first to idle_last; a
// gesture also starts at idle_first but carries on to gesture_last. For BUM_A that is 0 to 17 and
// 0 to 74.
struct Bum {
    int idle_first;
    int idle_last;
    int gesture_last;
};
constexpr Bum BUM_A = {0, 17, 74};
constexpr Bum BUM_B = {75, 117, 218};

// Any classname other than cast_bumb, null included, gets BUM_A. It has to return a reference to
// the constant itself, because Spawn_cast_bum compares addresses to tell the two apart.
const Bum& BumOf(const Edict* self) {
    return self->classname && std::string_view(self->classname) == "cast_bumb" ? BUM_B : BUM_A;
}

// Puts the light carrier reactdelay units ahead of the beam and BEAM_DROP below that point. A
// level beam at (0, 0, 100) with yaw 0 and a reach of 40 puts it at (40, 0, 36).
void PlaceLightCarrier(Edict* beam) {
    Edict* carrier = beam->handle;
    // The handle may be empty or point to a freed entity; the beam then turns on without its
    // light.
    if (!carrier || !carrier->in_use) {
        return;
    }
    Vector3 forward;
    Ang_ToVectors(beam->s.angles, &forward, nullptr, nullptr);
    Vec_MultiplyAdd(beam->s.origin, beam->reactdelay, forward, carrier->s.origin);
    carrier->s.origin[2] -= BEAM_DROP;
}

}  // namespace

// --- cut-scene figures ----------------------------------------------------------

void Prop_SpawnFigure(Edict* ent) {
    // The lookup comes first, so an entity with no row is freed before anything is set up on it.
    const Figure* row = Find(ent->classname);
    if (!row) {
        ED_Free(ent);
        return;
    }
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    // The figure stays hidden until it is used; Prop_CutSceneThink clears the flag on frame 1.
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    Prop_SetBox(ent, row->box, false);
    Prop_SetPartList(ent, row->parts);
    ent->s.light_flags |= (ELF_LIT | ELF_SHADOW);
    ent->use = Prop_CutSceneUse;
    // Linked last, after the solid type and the box are set, since linking works from them.
    g_engine.link_entity(ent);
}

// Does not touch the frame, so a second use during the animation carries on from where it is.
// Using a STAY figure that has finished only runs its think once more, with no change.
void Prop_CutSceneUse(Edict* self, Edict*, Edict*) {
    self->think = Prop_CutSceneThink;
    self->next_think = level.time + THINK;
}

void Prop_CutSceneThink(Edict* self) {
    const Figure* row = Find(self->classname);
    // Without a row there is no last frame to stop at, so the think ends by not scheduling
    // another.
    if (!row) {
        return;
    }
    if (self->s.frame < row->last) {
        self->s.frame += 1;
        // The first step, 0.1 seconds after the use, is also the moment the figure appears. A LOOP
        // figure passes frame 1 again in each round, where clearing the flag has no further
        // effect.
        if (self->s.frame == 1) {
            self->server_flags &= ~SERVER_FLAG_NOT_SENT;
        }
        self->next_think = level.time + THINK;
        return;
    }
    switch (row->end) {
    case End::FREE:
        ED_Free(self);
        break;
    case End::STAY:
        break;
    case End::LOOP:
        self->s.frame = 0;
        // Frame 0 is shown for a full tick too, so a row with last 20 repeats every 21 frames, or
        // 2.1 seconds.
        self->next_think = level.time + THINK;
        break;
    }
}

// --- the cash counter -------------------------------------------------------------

void Spawn_props3_cash_counter_animate(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    Prop_SetBox(ent, {{-14, -12, -8}, {18, 12, 7}}, false);
    Prop_SetParts(ent, {"models/props/bill_counter/cashstack.mdx", "models/props/bill_counter/machine.mdx",
                        "models/props/bill_counter/numbers.mdx"});
    ent->s.light_flags |= (ELF_LIT | ELF_SHADOW);
    ent->use = Prop_CashCounterUse;
    g_engine.link_entity(ent);
}

void Prop_CashCounterUse(Edict* self, Edict*, Edict*) {
    // Rewinds, unlike Prop_CutSceneUse: a use in the middle of a count starts it over.
    self->s.frame = 0;
    self->think = Prop_CashCounterThink;
    self->next_think = level.time + THINK;
}

// Once frame 39 is reached nothing is rescheduled, so the counter rests there, still visible,
// until the next use.
void Prop_CashCounterThink(Edict* self) {
    if (self->s.frame < CASH_COUNTER_LAST) {
        self->s.frame += 1;
        self->next_think = level.time + THINK;
    }
}

// --- the bums ------------------------------------------------------------------------

void Spawn_cast_bum(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    ent->solid = SOLID_BBOX;
    ent->movetype = MOVETYPE_NONE;
    Prop_SetBox(ent, {{-16, -30, -25}, {43, 31, 13}}, false);
    Prop_SetParts(ent, {"models/actors/bum_seg/parta.mdx", "models/actors/bum_seg/partb.mdx"});
    ent->health = 100;
    ent->gib_threshold = -40;
    ent->mass = 100;
    ent->s.light_flags |= ELF_LIT;
    ent->damage_mode = 0;
    const Bum& bum = BumOf(ent);
    ent->s.frame = bum.idle_first;
    // BUM_B opens with its gesture, going from frame 75 to 218, before it first idles; BUM_A
    // starts idling.
    ent->think = &bum == &BUM_B ? Prop_BumGestureThink : Prop_BumIdleThink;
    ent->next_think = level.time + 0.2f;
    // Registered at spawn so that the sound is already known when Prop_BumIdleThink asks for it
    // again to get its index.
    g_engine.register_sound("actors/bum/bum.wav");
    g_engine.link_entity(ent);
}

void Prop_BumIdleThink(Edict* self) {
    const Bum& bum = BumOf(self);
    // Set before the early return, so that each path through this think schedules the next one.
    self->next_think = level.time + THINK;
    if (self->s.frame < bum.idle_last) {
        self->s.frame += 1;
        return;
    }
    self->s.frame = bum.idle_first;
    // Drawn once per idle round, not on each frame; for BUM_A a round is 18 frames, or 1.8
    // seconds. A draw of 3276 passes (3276 / 32767 is just under 0.1) and 3277 does not.
    if (static_cast<float>(Com_Random15()) / 32767.0f < 0.1f) {
        self->think = Prop_BumGestureThink;
        g_engine.entity_sound(self, CHAN_VOICE, g_engine.register_sound("actors/bum/bum.wav"), 1.0f, 3.0f, 0.0f);
    }
}

void Prop_BumGestureThink(Edict* self) {
    const Bum& bum = BumOf(self);
    self->next_think = level.time + THINK;
    // The frame is at idle_first when the gesture begins, so it passes through the idle frames
    // before the rest.
    if (self->s.frame < bum.gesture_last) {
        self->s.frame += 1;
        return;
    }
    self->s.frame = bum.idle_first;
    self->think = Prop_BumIdleThink;
}

// --- motorcycles ------------------------------------------------------------------------

void Spawn_props_motorcycle_runaway(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    Prop_SetParts(ent, {"models/props/runaway/head.mdx", "models/props/runaway/moto.mdx",
                        "models/props/runaway/body.mdx", "models/props/runaway/legs.mdx"});
    ent->s.light_flags |= ELF_LIT;
    ent->s.render_flags |= ERF_NO_SHADOW;
    ent->count = 0;
    // Needs no trigger: the bike starts 0.1 seconds after it spawns and repeats frames 0 to 55, a
    // round of 5.6 seconds.
    ent->think = Prop_RunawayThink;
    ent->next_think = level.time + THINK;
    g_engine.link_entity(ent);
}

void Prop_RunawayThink(Edict* self) {
    if (self->s.frame >= RUNAWAY_LAST) {
        self->s.frame = 0;
        self->count += 1;
    } else {
        self->s.frame += 1;
    }
    self->next_think = level.time + THINK;
}

// Sets up an entity that the caller provides. On false the setup was not done, and the caller must
// not go on using ent as a bike. A null place selects the fixed spot below.
bool Prop_MakeRideAwayBike(Edict* ent, const Vector3* place) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return false;
    }
    ent->s.angles = {0.0f, 270.0f, 0.0f};
    ent->s.origin = place ? *place : Vector3{-2352.0f, -896.0f, 27.0f};
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    Prop_SetParts(ent, {"models/props/ride/head.mdx", "models/props/ride/moto.mdx", "models/props/ride/body.mdx",
                        "models/props/ride/legs.mdx", "models/props/ride/cigar.mdx"});
    ent->s.light_flags |= ELF_LIT;
    ent->s.render_flags |= ERF_NO_SHADOW;
    ent->think = Prop_RideAwayThink;
    // The bike stands on its first frame for two seconds before it moves.
    ent->next_think = level.time + 2.0f;
    g_engine.link_entity(ent);
    return true;
}

void Prop_RideAwayThink(Edict* self) {
    if (self->s.frame > RIDE_AWAY_LAST) {
        // Frees the entity from inside its own think, so self must not be touched afterwards.
        ED_Free(self);
        return;
    }
    self->s.frame += 1;
    self->next_think = level.time + THINK;
}

// --- the pinball machine and the animated boat ----------------------------------------

void Spawn_props2_pinball_machine(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_BBOX, MOVETYPE_NONE);
    Prop_SetBox(ent, {{-42, -18, -38}, {42, 18, 38}}, true);
    const char* table = "models/props/pin1/pinball_m.mdx";
    if (ent->spawnflags & PINBALL_THIRD) {
        table = "models/props/pin3/pinball_m.mdx";
    } else if (ent->spawnflags & PINBALL_SECOND) {
        table = "models/props/pin2/pinball_m.mdx";
    }
    Prop_SetParts(ent, {table, "models/props/pinball/ball.mdx"});
    // The glass is a separate entity with an alpha flag of its own. It is kept in handle so that
    // Prop_PinballThink can keep it in step with the table.
    ent->handle = Prop_AddCompanion(ent, PropParts{"models/props/pinball/glass.mdx"}, SOLID_BBOX, (ELF_ALPHA_CODE | ELF_LIT | ELF_SHADOW), 128,
                                    PROP_SURFACE_WOOD);
    ent->s.light_flags |= ELF_LIT;
    ent->hitsurface = PROP_SURFACE_WOOD;
    ent->use = Prop_PinballUse;
    g_engine.link_entity(ent);
}

// Starts the animation and never stops it: a further use only sets the time of the next think.
void Prop_PinballUse(Edict* self, Edict*, Edict*) {
    self->think = Prop_PinballThink;
    self->next_think = level.time + THINK;
}

void Prop_PinballThink(Edict* self) {
    self->s.frame = self->s.frame >= PINBALL_LAST ? 0 : self->s.frame + 1;
    // The glass may have been freed on its own, so it is checked on each tick before its frame is
    // written.
    if (self->handle && self->handle->in_use) {
        self->handle->s.frame = self->s.frame;
    }
    self->next_think = level.time + THINK;
}

void Spawn_props2_boat_animate(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_BBOX, MOVETYPE_NONE);
    Prop_SetBox(ent, {{-80, -160, -38}, {80, 160, 38}}, false);
    Prop_SetParts(ent, {"models/props/boata/boat.mdx"});
    ent->handle = Prop_AddCompanion(ent, PropParts{"models/props/boata/window.mdx"}, SOLID_BBOX, (ELF_ALPHA_CODE | ELF_LIT | ELF_SHADOW), 64,
                                    PROP_SURFACE_HEAVY_METAL);
    ent->s.light_flags |= (ELF_LIT | ELF_SHADOW);
    ent->hitsurface = PROP_SURFACE_HEAVY_METAL;
    ent->think = Prop_BoatAnimateThink;
    ent->next_think = level.time + 0.2f;
    g_engine.link_entity(ent);
}

// Repeats frames 0 to 49, five seconds a round, and gives the window the same frame so that it
// does not drift off the hull.
void Prop_BoatAnimateThink(Edict* self) {
    self->s.frame = self->s.frame >= BOAT_LAST ? 0 : self->s.frame + 1;
    if (self->handle && self->handle->in_use) {
        self->handle->s.frame = self->s.frame;
    }
    self->next_think = level.time + THINK;
}

// --- the lighthouse beam -------------------------------------------------------------------

void Spawn_props2_lighthouse_beam(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    Prop_SetParts(ent, {"models/props/litecone/litecone.mdx"});
    ent->s.light_flags |= ELF_ALPHA_CODE | ELF_SHADOW;
    // Assigned, not added, so effects set earlier on this entity are dropped.
    ent->s.effects = EF_ALPHA_LIGHT_CONE;
    ent->s.angles[YAW] = Prop_WrapAngle(ent->s.angles[YAW]);
    g_engine.link_entity(ent);
    // Zero counts as unset, so a beam cannot be given a reach of exactly 0. The default must be in
    // place before PlaceLightCarrier reads it.
    if (ent->reactdelay == 0.0f) {
        ent->reactdelay = DEFAULT_BEAM_REACH;
    }
    Edict* carrier = ED_Alloc();
    carrier->classname = "lighthouse_light";
    // PlaceLightCarrier reaches the carrier through handle, so this has to come before the call.
    ent->handle = carrier;
    PlaceLightCarrier(ent);
    carrier->s.effects |= EF_GREY_LIGHT;
    carrier->s.model_index = g_engine.register_model("models/weapons/sshell_md2/tris.md2");
    g_engine.link_entity(carrier);
    carrier->s.render_flags |= ERF_BEAM;
    carrier->s.light_flags |= ELF_SHADOW;
    ent->think = Prop_LighthouseBeamThink;
    ent->next_think = level.time + 0.2f;
}

void Prop_LighthouseBeamThink(Edict* self) {
    // Kept within [0, 360) so that a level played for hours keeps its precision.
    self->s.angles[YAW] = Prop_WrapAngle(self->s.angles[YAW] + BEAM_STEP);
    PlaceLightCarrier(self);
    self->next_think = level.time + THINK;
}

// --- the blimp ----------------------------------------------------------------------------------

void Spawn_props_blimp(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    // The target names the path to follow, so a blimp without one has nowhere to go and is
    // removed.
    if (!ent->target) {
        g_engine.debug_print("props_blimp without a target at %s\n", G_VectorToString(ent->abs_min));
        ED_Free(ent);
        return;
    }
    // Must come before the copies into mover below, or they would keep the 0.
    if (ent->speed == 0.0f) {
        ent->speed = DEFAULT_BLIMP_SPEED;
    }
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_FLY);
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    Prop_SetModel(ent, "models/props/blimp/tris.md2");
    ent->s.light_flags |= ELF_SHADOW;
    ent->hitsurface = PROP_SURFACE_RUG;
    ent->mover.speed = ent->speed;
    ent->mover.accel = ent->speed;
    ent->mover.decel = ent->speed;
    // The search is left to a think, since the path's corners may not have spawned yet when this
    // runs.
    ent->think = Mover_TrainFind;
    ent->next_think = level.time + THINK;
    ent->use = Prop_BlimpUse;
    g_engine.link_entity(ent);
}

// Runs for the first use only: it shows the blimp, puts Mover_TrainUse in its own place and passes
// this same use on, so that one trigger both reveals the blimp and reaches the train code.
void Prop_BlimpUse(Edict* self, Edict* other, Edict* activator) {
    self->server_flags &= ~SERVER_FLAG_NOT_SENT;
    self->use = Mover_TrainUse;
    Mover_TrainUse(self, other, activator);
}
