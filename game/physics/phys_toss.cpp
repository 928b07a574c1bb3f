// Tossed things (movement types fly, toss, fly missile, bounce, bounce
// facing and rolling slide): gravity, one straight push per frame, bouncing
// off what they hit and coming to rest on a floor.
#include <cmath>
#include <cstring>

#include "game/base/game_hooks.h"
#include "game/physics/physics_local.h"
#include "game/base/utils.h"
#include "shared/sound_channels.h"

namespace {

constexpr float FLOOR_NORMAL_Z = 0.7f;
constexpr float BOUNCE_REST_SPEED = 60.0f;      // a bounce rising slower than this comes to rest
constexpr float HARD_FALL_SPEED = 120.0f;       // falling faster: a harder bounce
constexpr float OVERBOUNCE_FACING = 2.0f;
constexpr float OVERBOUNCE_BOUNCE = 1.5f;
constexpr float OVERBOUNCE_HARD_FALL = 1.3f;
constexpr float OVERBOUNCE_PLAIN = 1.0f;
constexpr float ROLL_KEEP = 0.93f;              // speed a rolling thing keeps per contact
constexpr float ROLL_TURN_FRACTION = 0.1f;      // a move cut this short turns the roller
constexpr float ROLL_SPIN_SCALE = 300.0f / 800.0f;
constexpr float ATTENUATION_NORMAL = 1.0f;

float Overbounce(const Edict* ent) {
    switch (ent->movetype) {
    case MOVETYPE_BOUNCE_FACING:
        return OVERBOUNCE_FACING;
    case MOVETYPE_BOUNCE:
        return OVERBOUNCE_BOUNCE;
    default:
        return ent->velocity[2] < -HARD_FALL_SPEED ? OVERBOUNCE_HARD_FALL : OVERBOUNCE_PLAIN;
    }
}

bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A breakable prop that has come down stands from now on; the first frame
// on the ground it makes the sound of its landing.
void Land(Edict* ent) {
    if (ent->prop_break_state || ent->tossland) {
        ent->movetype = MOVETYPE_STEP;
        g_game_hooks.align_to_slope(ent);
    }
    if (!ent->prop_landed && !ent->tossland) {
        return;
    }
    ent->prop_landed = 0;
    const char* sound = nullptr;
    if (ent->classname && std::strcmp(ent->classname, "props_trashcanA") == 0) {
        sound = "world/trash2.wav";
    } else if (StartsWith(ent->classname, "props_crate")) {
        sound = "world/crate2.wav";
    }
    if (sound) {
        g_engine.entity_sound(ent, CHAN_AUTO, g_engine.register_sound(sound), 1.0f, ATTENUATION_NORMAL, 0.0f);
    }
}

// One frame of flight. True when the roller asks for one more move this frame.
bool TossMove(Edict* ent) {
    Phys_ClampVelocity(ent);
    if (ent->movetype != MOVETYPE_FLY && ent->movetype != MOVETYPE_FLYMISSILE) {
        Phys_AddGravity(ent);
    }
    Vec_MultiplyAdd(ent->s.angles, FRAME_TIME, ent->angular_velocity, ent->s.angles);

    Vector3 push;
    Vec_Scale(ent->velocity, FRAME_TIME, push);
    const TraceResult trace = Phys_PushEntity(ent, push);
    if (!ent->in_use) {
        return false;
    }
    if (trace.fraction >= 1.0f) {
        return false;
    }

    const Vector3& normal = trace.plane.normal;
    Phys_ClipVelocity(ent->velocity, normal, ent->velocity, Overbounce(ent));
    if (ent->movetype == MOVETYPE_BOUNCE_FACING) {
        Vec_ToAngles(ent->velocity, ent->s.angles);
    }

    // A floor stops it, unless it keeps bouncing or rolling.
    const bool keeps_bouncing = ent->movetype == MOVETYPE_BOUNCE_FACING || ent->movetype == MOVETYPE_ROLL_SLIDE ||
                                (ent->movetype == MOVETYPE_BOUNCE && ent->velocity[2] >= BOUNCE_REST_SPEED);
    if (normal[2] > FLOOR_NORMAL_Z && !keeps_bouncing) {
        ent->groundentity = trace.entity;
        ent->velocity = {0.0f, 0.0f, 0.0f};
        ent->angular_velocity = {0.0f, 0.0f, 0.0f};
    }

    if (ent->movetype == MOVETYPE_ROLL_SLIDE && normal[2] > 0.0f) {
        Vec_Scale(ent->velocity, ROLL_KEEP, ent->velocity);
        ent->velocity[2] += ent->gravity_scale * Phys_Gravity() * FRAME_TIME * normal[2];
        if (trace.fraction <= ROLL_TURN_FRACTION) {
            Vector3 heading;
            Vec_ToAngles(ent->velocity, heading);
            ent->s.angles[YAW] = heading[YAW];
            ent->angular_velocity = {-Vec_Length(ent->velocity) * ROLL_SPIN_SCALE, 0.0f, 0.0f};
            return true;
        }
    }
    return false;
}

}  // namespace

void Phys_Toss(Edict* ent) {
    Phys_RunThink(ent);
    if (!ent->in_use || (ent->flags & FL_TEAMSLAVE)) {
        return;   // a team slave is carried by its master
    }

    if (ent->velocity[2] > 0.0f) {
        ent->groundentity = nullptr;
    }
    if (ent->groundentity && !ent->groundentity->in_use) {
        ent->groundentity = nullptr;
    }
    if (ent->groundentity && ent->movetype != MOVETYPE_ROLL_SLIDE) {
        Land(ent);
        return;
    }

    // A roller caught early in the frame gets one more move (never more).
    if (TossMove(ent) && ent->in_use) {
        TossMove(ent);
    }
    if (!ent->in_use) {
        return;
    }

    ent->water_type = g_engine.contents_at_point(ent->s.origin);
    ent->water_level = (ent->water_type & CONTENTS_LIQUID) ? 1 : 0;

    int members = 0;
    for (Edict* slave = ent->teamchain; slave && members < MAX_EDICTS; slave = slave->teamchain, ++members) {
        slave->s.origin = ent->s.origin;
        g_engine.link_entity(slave);
    }
}
