// Ground movement by steps: the step move itself, turning toward the ideal
// yaw and the walk in a direction.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"

namespace {

constexpr float STEP_HEIGHT = 28.0f;
constexpr float NO_STEP_UP_HEIGHT = 1.0f;
constexpr float ROUTE_CLIMB_EXTRA = 8.0f;
constexpr float WALK_CAP = 28.0f;
constexpr float LANDING_SEARCH = 2048.0f;
constexpr float DROP_FLOOR_MARGIN = 48.0f;
constexpr float DROP_SPEED_FACTOR = 5.0f;
constexpr float FEET_PROBE = 16.0f;
constexpr float TIP_SPEED = 140.0f;
constexpr float TIP_RISE = 100.0f;
constexpr float SWIM_FLY_STEP = 8.0f;
constexpr float ENEMY_TURN_LIMIT = 80.0f;
constexpr float MOVE_TURN_MIN = 20.0f;
constexpr float MOVE_TURN_MAX = 60.0f;
constexpr int WAIST = 2;
constexpr int SUBMERGED = 3;

Vector3 AlongYaw(float yaw, float distance) {
    const float radians = yaw * static_cast<float>(M_PI) / 180.0f;
    return {std::cos(radians) * distance, std::sin(radians) * distance, 0.0f};
}

// The flag bit is tested first and wins over the shot mask. Its mask holds solid and window
// contents alone, so nothing else stops the step.
int StepMask(const Edict* ent) {
    if (ent->flags & 0x80000000u) {
        return CONTENTS_SOLID | CONTENTS_WINDOW;
    }
    return (ent->aiflags & AIFLAG_SHOT_MASK_STEPS) ? MASK_SHOT : MASK_CHARACTER_CLIP;
}

void Relink(Edict* ent) {
    g_engine.link_entity(ent);
    G_TouchOverlappingTriggers(ent);
}

// Flyers and swimmers: a straight box line, rising or sinking toward the goal.
int FlyStep(Edict* ent, const Vector3& move, bool relink, int mask) {
    // The first pass adds the drift toward the goal's height. If that line fails, a second pass
    // tries the plain move, but only for an entity with an enemy.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Vector3 target = Cast_Add(ent->s.origin, move);
        if (attempt == 0 && ent->enemy && !ent->goalentity) {
            ent->goalentity = ent->enemy;
        }
        const Edict* goal = ent->goalentity;
        if (attempt == 0 && goal) {
            const float dz = ent->s.origin[2] - goal->s.origin[2];
            // A player goal is kept 30 to 40 units below: dz of 50 sinks by 8, dz of 20 rises by
            // 8, and 35 holds the height. For other goals the difference itself is closed, at most
            // 8 units a step, so dz of 3 sinks by 3.
            if (goal->client) {
                const bool may_rise = !(ent->flags & FL_SWIM) || ent->water_level >= WAIST;
                if (dz > 40.0f) {
                    target[2] -= SWIM_FLY_STEP;
                } else if (dz < 30.0f && may_rise) {
                    target[2] += SWIM_FLY_STEP;
                }
            } else {
                target[2] -= std::clamp(dz, -SWIM_FLY_STEP, SWIM_FLY_STEP);
            }
        }
        const TraceResult tr = g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, target, ent, mask);
        Vector3 probe = tr.end;
        probe[2] += ent->mins[2] + 1.0f;
        const bool liquid = (g_engine.contents_at_point(probe) & CONTENTS_LIQUID) != 0;
        // A flyer kept under water (the fish set their water level to
        // submerged on every think) moves as a swimmer: only through liquid.
        // Any other flyer never flies into liquid.
        const bool swims = (ent->flags & FL_SWIM) || ent->water_level >= SUBMERGED;
        const bool wrong_medium = swims ? !liquid : liquid;
        if (tr.fraction == 1.0f && !tr.all_solid && !wrong_medium) {
            ent->s.origin = tr.end;
            if (relink) {
                Relink(ent);
            }
            return 1;
        }
        if (!ent->enemy) {
            break;
        }
    }
    return 0;
}

// The next route node, or else the goal, lies below the entity: the place
// to drop toward. False when there is neither.
bool DropTarget(const Edict* ent, float& height) {
    Vector3 node;
    // A route node comes before the goal. The height is written even when the answer is false
    // because the place is not lower.
    if (Cast_NextRouteNode(ent, node)) {
        height = node[2];
    } else if (ent->goalentity) {
        height = ent->goalentity->s.origin[2];
    } else {
        return false;
    }
    return height < ent->s.origin[2];
}

bool LiquidAtFeet(const Edict* ent, const Vector3& origin, float above) {
    Vector3 point = origin;
    point[2] += ent->mins[2] + above;
    return (g_engine.contents_at_point(point) & CONTENTS_LIQUID) != 0;
}

}  // namespace

bool Cast_NextRouteNode(const Edict* ent, Vector3& origin) {
    // nav_goal_node is stored one higher than the node's index, so 0 means none and 1 asks for
    // node 0.
    return ent->nav_goal_node > 0 && NAV_NodeOrigin(ent->nav_goal_node - 1, origin);
}

// Lifts the box by the step height, moves it and traces down twice that height, so one trace finds
// floors from 28 units above to 28 below. Returns 1 when the entity moved or began to fall, 0 when
// it stays where it was.
int M_StepMove(Edict* ent, const Vector3& move, bool relink) {
    const int mask = StepMask(ent);
    if (ent->flags & (FL_FLY | FL_SWIM)) {
        return FlyStep(ent, move, relink, mask);
    }

    float step = (ent->aiflags & AIFLAG_NO_STEP_UP) ? NO_STEP_UP_HEIGHT : STEP_HEIGHT;
    Vector3 node;
    // A route node higher up allows 28 + 8 = 36 units; a submerged walker gets 1 instead.
    if (Cast_NextRouteNode(ent, node) && node[2] > ent->s.origin[2]) {
        step = ent->water_level >= SUBMERGED ? NO_STEP_UP_HEIGHT : step + ROUTE_CLIMB_EXTRA;
    }
    const Vector3 old_origin = ent->s.origin;
    Vector3 start = Cast_Add(old_origin, move);
    start[2] += step;
    Vector3 end = start;
    end[2] -= step * 2.0f;

    TraceResult tr = g_engine.trace_box(start, &ent->mins, &ent->maxs, end, ent, mask);
    // Bumping into a character makes a non-player turn away and switches this one to its avoiding
    // walk. That happens even though the step itself may still be refused below.
    if (ent->health > 0 && tr.entity && tr.entity != ent && (tr.entity->server_flags & SERVER_FLAG_CHARACTER) &&
        tr.fraction < 1.0f) {
        if (!tr.entity->client) {
            AI_TurnAwayFrom(tr.entity, ent);
        }
        if (ent->move_avoid_walk) {
            ent->currentmove = ent->move_avoid_walk;
        }
    }
    if (tr.all_solid) {
        return 0;
    }
    // The lifted box may be stuck under a low ceiling, so the trace is tried again from the
    // unlifted height, toward the same end.
    if (tr.start_solid) {
        start[2] -= step;
        tr = g_engine.trace_box(start, &ent->mins, &ent->maxs, end, ent, mask);
        if (tr.all_solid || tr.start_solid || tr.fraction == 0.0f) {
            return 0;
        }
    }
    if (tr.fraction < 1.0f && tr.entity && (tr.entity->server_flags & SERVER_FLAG_CHARACTER)) {
        return 0;
    }
    if (ent->water_level < WAIST && tr.fraction < 1.0f) {
        Vector3 feet = tr.end;
        feet[2] += ent->mins[2] + FEET_PROBE;
        if (g_engine.contents_at_point(feet) & (CONTENTS_LAVA | CONTENTS_SLIME)) {
            return 0;
        }
    }

    if (tr.fraction == 1.0f) {
        // No floor within a step: a ledge.
        if (ent->flags & CAST_FL_PARTIALGROUND) {
            ent->s.origin = Cast_Add(old_origin, move);
            if (relink) {
                Relink(ent);
            }
            ent->groundentity = nullptr;
            return 1;
        }
        Vector3 deep = tr.end;
        deep[2] -= LANDING_SEARCH;
        // Stepping off needs three things: a landing within 2048 units that is not liquid, a route
        // node or goal lower than the entity, and a floor no deeper than 48 units under that
        // place. A node at z 100 lets the last trace reach down to 52.
        const TraceResult landing = g_engine.trace_box(tr.end, &ent->mins, &ent->maxs, deep, ent, mask);
        if (landing.fraction == 1.0f || LiquidAtFeet(ent, landing.end, 1.0f)) {
            return 0;
        }
        float below = 0.0f;
        if (!DropTarget(ent, below)) {
            return 0;
        }
        Vector3 floor_end = tr.end;
        floor_end[2] = std::min(floor_end[2], below - DROP_FLOOR_MARGIN);
        const TraceResult floor = g_engine.trace_box(tr.end, &ent->mins, &ent->maxs, floor_end, ent, mask);
        if (floor.fraction == 1.0f) {
            return 0;
        }
        ent->s.origin = Cast_Add(old_origin, move);
        ent->velocity = Cast_Scaled(move, DROP_SPEED_FACTOR);
        ent->groundentity = nullptr;
        if (relink) {
            Relink(ent);
        }
        return 1;
    }

    // M_CheckFooting looks at the entity where it stands, so the new origin is set first and put
    // back if the step is refused.
    ent->s.origin = tr.end;
    if (!M_CheckFooting(ent)) {
        if (ent->flags & CAST_FL_PARTIALGROUND) {
            if (relink) {
                Relink(ent);
            }
            return 1;
        }
        // An entity that tips over is thrown on in the direction of the move, with an upward push,
        // and MOVETYPE_TOSS carries it from there.
        if (ent->tips_over && !ent->being_pushed) {
            ent->s.sound = 0;
            ent->tipping = 1;
            ent->velocity = Cast_Scaled(move, TIP_SPEED);
            ent->velocity[2] += TIP_RISE;
            ent->movetype = MOVETYPE_TOSS;
            ent->groundentity = nullptr;
            if (relink) {
                Relink(ent);
            }
            return 1;
        }
        // It would hang over a ledge: stay.
        ent->s.origin = old_origin;
        return 0;
    }
    ent->flags &= ~CAST_FL_PARTIALGROUND;
    ent->groundentity = tr.entity;
    // The link count lets a later check notice that the ground has moved since.
    ent->groundentity_linkcount = tr.entity ? tr.entity->link_count : 0;
    if (relink) {
        Relink(ent);
    }
    return 1;
}

void M_TurnToIdealYaw(Edict* ent) {
    const float current = Cast_AngleMod(ent->s.angles[1]);
    if (current == ent->ideal_yaw) {
        return;
    }
    float speed = ent->turn_speed;
    // Against an enemy a turn speed of 15 becomes 60, and 40 becomes 160, cut to 80. Otherwise the
    // first frame's distance scales it: 40 * 20 / 16 = 50 degrees, kept within 20 to 60. A first
    // frame without distance leaves turn_speed as it is.
    if (ent->enemy) {
        speed = std::min(speed * 4.0f, ENEMY_TURN_LIMIT);
    } else if (ent->currentmove && ent->currentmove->frames && ent->currentmove->frames[0].distance != 0.0f) {
        speed = std::clamp(speed * std::fabs(ent->currentmove->frames[0].distance) / 16.0f, MOVE_TURN_MIN,
                           MOVE_TURN_MAX);
    }
    float delta = ent->ideal_yaw - current;
    if (!std::isfinite(delta)) {
        return;
    }
    // This takes the shorter way round: from 350 to 10 the difference is -340, which becomes +20.
    // After fmod it lies within 360 either way, so one correction is enough.
    delta = std::fmod(delta, 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    } else if (delta < -180.0f) {
        delta += 360.0f;
    }
    delta = std::clamp(delta, -speed, speed);
    ent->s.angles[1] = Cast_AngleMod(current + delta);
}

void M_TurnToIdealYawFast(Edict* ent) {
    const float current = Cast_AngleMod(ent->s.angles[1]);
    float delta = std::fmod(ent->ideal_yaw - current, 360.0f);
    if (!std::isfinite(delta) || delta == 0.0f) {
        return;
    }
    if (delta > 180.0f) {
        delta -= 360.0f;
    } else if (delta < -180.0f) {
        delta += 360.0f;
    }
    // Unlike M_TurnToIdealYaw, this uses turn_speed unscaled. std::clamp needs its lower bound not
    // above the upper, so turn_speed must not be negative.
    delta = std::clamp(delta, -ent->turn_speed, ent->turn_speed);
    ent->s.angles[1] = Cast_AngleMod(current + delta);
}

int M_WalkInDirection(Edict* ent, float yaw, float distance) {
    if (ent->server_flags & SERVER_FLAG_CHARACTER) {
        distance = std::min(distance, WALK_CAP);
    }
    // A walker in the air cannot push itself along; only flyers and swimmers step without ground.
    if (!ent->groundentity && !(ent->flags & (FL_FLY | FL_SWIM))) {
        return 0;
    }
    return M_StepMove(ent, AlongYaw(yaw, distance), true);
}

