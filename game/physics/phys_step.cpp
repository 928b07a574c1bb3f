// Step movers (characters and props): gravity, ground and water friction,
// a sliding move, and the ways out of trouble in the air: a kick when stuck,
// keeping momentum while jumping, steering onto a route jump node, and
// climbing route-node ladders.
#include <algorithm>
#include <cmath>

#include "game/base/game_hooks.h"
#include "game/physics/physics_local.h"
#include "game/base/utils.h"

namespace {

constexpr float STOP_SPEED = 100.0f;
constexpr float GROUND_FRICTION = 6.0f;
constexpr float WATER_FRICTION = 1.0f;
constexpr float ANGULAR_FRICTION = 60.0f;      // degrees per second lost per frame
constexpr int SUBMERGED = 2;                   // water_level above this: no gravity for swimmers

constexpr float STUCK_DISTANCE = 1.0f;
constexpr float AIR_KICK_INTERVAL = 2.0f;
constexpr float AIR_KICK_SIDE = 300.0f;
constexpr float AIR_KICK_FLOOR = -200.0f;
constexpr float AIR_KICK_UP = 350.0f;
constexpr float JUMP_RISE_SPEED = 80.0f;

constexpr float JUMP_NODE_NEAR = 16.0f;        // closer than this: nothing to steer
constexpr float JUMP_NODE_HEADING_DOT = 0.8f;
constexpr float JUMP_NODE_SNAP = 40.0f;        // within this the character is put on the node
constexpr float JUMP_NODE_ABOVE = 64.0f;       // higher than this above the node: steer toward it

constexpr float CLIMB_OUT_FORWARD = 96.0f;
constexpr float CLIMB_OUT_UP = 200.0f;
constexpr float CLIMB_UP_SPEED = 120.0f;
constexpr float CLIMB_HEAD_ROOM = 128.0f;
constexpr float CLIMB_TOP_BAND = 48.0f;
constexpr float CLIMB_TOP_FORWARD = 64.0f;
constexpr float CLIMB_BACK_OFF = -64.0f;

float HorizontalLength(const Vector3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1]);
}

int StepMask(const Edict* ent) {
    if (G_HasCharacterFlag(ent) || ent->spawner_state || ent->castclip) {
        return MASK_STEP;   // (critters clip as characters do)
    }
    return Phys_EntityMask(ent);
}

void StartMove(Edict* ent, const CastMove* move, const CastMove* fallback = nullptr) {
    if (move) {
        ent->currentmove = move;
    } else if (fallback) {
        ent->currentmove = fallback;
    }
}

// Stuck in the air: a random shove at most every 2 s.
void AirKick(Edict* ent) {
    if (level.time - ent->air_kick_time <= AIR_KICK_INTERVAL) {
        return;
    }
    ent->velocity[0] = Com_RandomSigned() * AIR_KICK_SIDE;
    ent->velocity[1] = Com_RandomSigned() * AIR_KICK_SIDE;
    ent->velocity[2] = std::max(ent->velocity[2], AIR_KICK_FLOOR) + Com_RandomUnit() * AIR_KICK_UP;
    ent->nav_jump_node = 0;
    ent->air_kick_time = level.time;
}

// The landing node of the character's route jump or climb: nav_jump_node
// holds its number + 1 (0 none).
bool JumpNodeOrigin(const Edict* ent, Vector3& node) {
    return ent->nav_jump_node > 0 && g_game_hooks.node_origin(ent->nav_jump_node - 1, node);
}

// A jump toward a route jump node that is going astray is put right: close
// by, the character is set down on the node; high above it, the jump turns
// toward it.
void SteerToJumpNode(Edict* ent) {
    Vector3 node;
    if (!JumpNodeOrigin(ent, node)) {
        return;
    }
    Vector3 to_node = {node[0] - ent->s.origin[0], node[1] - ent->s.origin[1], 0.0f};
    const float distance = Vec_Normalize(to_node);
    if (distance <= JUMP_NODE_NEAR) {
        return;
    }
    Vector3 heading = {ent->velocity[0], ent->velocity[1], 0.0f};
    const float speed = Vec_Normalize(heading);
    if (Vec_Dot(heading, to_node) >= JUMP_NODE_HEADING_DOT) {
        return;
    }
    if (distance < JUMP_NODE_SNAP) {
        const Vector3 spot = {node[0], node[1], ent->s.origin[2]};
        const TraceResult tr = Phys_TraceEntity(ent, spot, spot, MASK_STEP);
        if (!tr.start_solid && !tr.all_solid) {
            ent->s.origin = spot;
            ent->velocity[0] = 0.0f;
            ent->velocity[1] = 0.0f;
            return;
        }
    }
    if (ent->s.origin[2] - node[2] > JUMP_NODE_ABOVE) {
        ent->velocity[0] = to_node[0] * speed;
        ent->velocity[1] = to_node[1] * speed;
    }
}

void StopClimbing(Edict* ent) {
    const Vector3 facing = Phys_Facing(ent);
    Vec_Scale(facing, CLIMB_BACK_OFF, ent->velocity);
    ent->flags &= ~FL_FLY;
    ent->nav_jump_node = 0;
    StartMove(ent, ent->move_end_climb, ent->move_jump);
}

// A character on a route-node ladder climbs toward the jump node at its top
// and steps off forward once it is above it.
void Climb(Edict* ent) {
    Vector3 node;
    if (!JumpNodeOrigin(ent, node)) {
        ent->flags &= ~FL_FLY;
        return;
    }
    if (!ent->gender) {
        StopClimbing(ent);
        return;
    }
    const Vector3 facing = Phys_Facing(ent);
    if (node[2] < ent->s.origin[2]) {
        Vec_Scale(facing, CLIMB_OUT_FORWARD, ent->velocity);
        ent->velocity[2] = CLIMB_OUT_UP;
        ent->flags &= ~FL_FLY;
        ent->nav_jump_node = 0;
        ent->nav_node = -1;
        StartMove(ent, ent->move_end_climb);
        return;
    }
    ent->velocity = {node[0] - ent->s.origin[0], node[1] - ent->s.origin[1], CLIMB_UP_SPEED};

    Vector3 above = ent->s.origin;
    above[2] += CLIMB_HEAD_ROOM;
    const TraceResult tr = Phys_TraceEntity(ent, ent->s.origin, above, MASK_STEP);
    if (tr.fraction < 1.0f && G_HasCharacterFlag(tr.entity)) {
        StopClimbing(ent);   // someone is on the ladder above
        return;
    }
    if (ent->s.origin[2] > node[2] - CLIMB_TOP_BAND) {
        StartMove(ent, ent->move_end_climb);
        Vec_MultiplyAdd(ent->velocity, CLIMB_TOP_FORWARD, facing, ent->velocity);
    }
}

void Friction(Edict* ent) {
    const float speed = HorizontalLength(ent->velocity);
    if (speed == 0.0f) {
        return;
    }
    const float control = std::max(speed, STOP_SPEED);
    const float new_speed = std::max(0.0f, speed - control * FRAME_TIME * GROUND_FRICTION);
    ent->velocity[0] *= new_speed / speed;
    ent->velocity[1] *= new_speed / speed;
}

void WaterFriction(Edict* ent) {
    const float speed = std::fabs(ent->velocity[2]);
    const float control = std::max(speed, STOP_SPEED);
    const float new_speed =
        std::max(0.0f, speed - static_cast<float>(ent->water_level) * control * FRAME_TIME * WATER_FRICTION);
    ent->velocity[2] *= new_speed / speed;
}

}  // namespace

void Phys_AngularFriction(Edict* ent) {
    Vec_MultiplyAdd(ent->s.angles, FRAME_TIME, ent->angular_velocity, ent->s.angles);
    for (float& v : ent->angular_velocity) {
        if (v > 0.0f) {
            v = std::max(0.0f, v - ANGULAR_FRICTION);
        } else if (v < 0.0f) {
            v = std::min(0.0f, v + ANGULAR_FRICTION);
        }
    }
}

void Phys_Step(Edict* ent) {
    if (ent->prop_break_state) {
        g_game_hooks.align_to_slope(ent);
    }
    if (!ent->groundentity) {
        g_game_hooks.check_ground(ent);
    }
    const bool on_ground = ent->groundentity != nullptr;
    Phys_ClampVelocity(ent);
    if (ent->angular_velocity[0] != 0.0f || ent->angular_velocity[1] != 0.0f || ent->angular_velocity[2] != 0.0f) {
        Phys_AngularFriction(ent);
    }

    const bool flying = (ent->flags & FL_FLY) != 0;
    const bool swimming = (ent->flags & FL_SWIM) != 0;
    if (!on_ground && !flying && !(swimming && ent->water_level > SUBMERGED)) {
        Phys_AddGravity(ent);
    }
    if (swimming && ent->velocity[2] != 0.0f) {
        WaterFriction(ent);
    }

    const Vector3 origin_before = ent->s.origin;
    float vx_before = ent->velocity[0];
    float vy_before = ent->velocity[1];
    int result = 0;   // no move made
    if (ent->velocity[0] != 0.0f || ent->velocity[1] != 0.0f || ent->velocity[2] != 0.0f) {
        if ((on_ground || flying || swimming) && (ent->health > 0 || g_game_hooks.check_footing(ent))) {
            Friction(ent);
        }
        vx_before = ent->velocity[0];
        vy_before = ent->velocity[1];
        result = Phys_FlyMove(ent, FRAME_TIME, StepMask(ent));
        if (!ent->in_use) {
            return;
        }
    }

    // In the air (or on a ladder): the ways out of trouble.
    if (!ent->groundentity || (ent->flags & FL_FLY)) {
        if (!ent->groundentity && Vec_Distance(origin_before, ent->s.origin) < STUCK_DISTANCE) {
            AirKick(ent);
        }
        // Rising (a jump, or a kick upward): the horizontal speed from before
        // the move comes back, so momentum is kept over ledges the move was
        // cut on and a kick lifts without throwing sideways.
        if (ent->velocity[2] > JUMP_RISE_SPEED && result != PHYS_MOVE_OFF_HEAD) {
            ent->velocity[0] = vx_before;
            ent->velocity[1] = vy_before;
        }
        if (!(ent->flags & FL_FLY)) {
            if (result == PHYS_MOVE_WHOLE && ent->nav_jump_node) {
                SteerToJumpNode(ent);
            }
        } else {
            Climb(ent);
        }
    }

    g_engine.link_entity(ent);
    G_TouchOverlappingTriggers(ent);
    if (!ent->in_use) {
        return;
    }

    Phys_RunThink(ent);
}
