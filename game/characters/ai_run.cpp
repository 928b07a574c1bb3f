// The run routine: where a moving character heads this frame (its leader,
// its enemy, a cover or guard spot, a scripted goal, a button) and how it
// gets there, straight or node by node over the route graph; the stepping
// helpers and the route jump.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_local.h"
#include "game/characters/nav_local.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/combat/combat.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"

namespace {

constexpr float MAX_STEP = 32.0f;
constexpr float FAST_RUN_SCALE = 1.5f;
constexpr float CLOSE_IN_SCALE = 2.5f;
constexpr float CROUCH_STAND_DELAY = 5.0f;
constexpr float ROLL_DECAY = 0.8f;
constexpr float HOME_DISTANCE = 256.0f;
constexpr float DEFAULT_REACH = 140.0f;
constexpr float HOLD_RANGE = 140.0f;
constexpr float MELEE_HOLD_BREAK = 96.0f;
constexpr float HURT_RECENTLY = 2.0f;
constexpr float LEADER_FAR = 384.0f;
constexpr float LEADER_ON_MOVER_REACH = 48.0f;
constexpr float FOLLOW_ORDER_TIME = 20.0f;
constexpr float FOLLOW_ORDER_FRESH = 5.0f;
constexpr float FOLLOW_ORDER_FAR = 256.0f;
constexpr int ORDER_FOLLOW = 3;
constexpr float DARK_LIGHT = 30.0f;
constexpr float DARK_UNSEEN = 5.0f;
constexpr float LAST_SEEN_REACHED = 128.0f;
constexpr float SPOT_REACH = 16.0f;
constexpr float COVER_THREAT_NEAR = 128.0f;
constexpr float FALLBACK_RECENT = 3.0f;
constexpr float ROUTE_STEP_AFTER_FALLBACK = 2.0f;
constexpr float ATTACK_HOLD_AFTER_SPOT_SEEN = 10.0f;
constexpr float ATTACK_HOLD_AFTER_SHOT = 5.0f;
constexpr float GUARD_IGNORE = 3.2f;
constexpr float SCRIPTED_REACH = 128.0f;
constexpr float BURN_REACH = 64.0f;
constexpr float LEADER_WALK_RANGE = 256.0f;
constexpr float CORNER_ENEMY_NEAR = 256.0f;
constexpr float CORNER_SELF_NEAR = 512.0f;
constexpr float BLOCKED_SPOT_NEAR = 64.0f;
constexpr float STEP_GRACE = 0.4f;
constexpr float ROUTE_WAIT = 3.0f;
constexpr float NODE_BLOCK_TIME = 3.0f;
constexpr int NO_ROUTE_LIMIT = 50;
constexpr int NO_ROUTE_LIMIT_SEEN = 5;
constexpr float NO_ROUTE_HOLD = 2.0f;
constexpr float RIDE_HOLD = 2.0f;
constexpr float WAIT_MOVER = 0.2f;
constexpr float MOVER_STAND = 0.5f;
constexpr float CLIMB_HEIGHT = 54.0f;
constexpr float CLIMB_REFUSED_HOLD = 1.0f;
constexpr float LEAP_SPEED = 200.0f;
constexpr float STORED_LEAP_MIN = 250.0f;
constexpr float STORED_FLAT_MIN = 20.0f;
constexpr float STORED_UP_MIN = 180.0f;
constexpr float STORED_UP_CAP = 200.0f;
constexpr float STORED_UP_HIGH = 300.0f;
constexpr float BUTTON_BOTTOM_NEAR = 64.0f;
constexpr int PLAT_LOOK_AHEAD = 3;
constexpr float PLAT_CALL_WAIT = 2.0f;
constexpr float MOVER_AT_NODE = 12.0f;   // a mover's top this near a plat node's floor is there
constexpr float AI_STAND_BOX_DROP = 24.0f;   // from a standing origin down to the floor
constexpr float BUTTON_REPRESS = 4.0f;
constexpr float BUTTON_WAIT = 2.0f;
constexpr float MARKER_LIFE = 5.0f;
constexpr float STEP_RAISE = 24.0f;
constexpr float STEP_HEIGHT = 28.0f;
constexpr float STEP_FLOOR_EXTRA = 16.0f;
constexpr float MAKE_WAY_INTERVAL = 2.0f;
constexpr float MAKE_WAY_RANGE = 64.0f;
constexpr float BLOCKED_HOLD = 1.0f;
constexpr int BOX_BREAK_DAMAGE = 50;
constexpr float SIDE_PROBE = 32.0f;
constexpr float RETRY_CAP = 64.0f;
constexpr float STEEP = 0.4f;
constexpr float STEEP_RISE = 20.0f;
constexpr float AIM_OFF = 30.0f;
constexpr float SIDE_SWAP_TIME = 3.0f;
constexpr float JUMP_MARKER_RISE = 20.0f;
constexpr float JUMP_UP_SPEED = 200.0f;
constexpr float JUMP_LEAP = 150.0f;
constexpr float JUMP_LEAP_UP = 100.0f;
constexpr float JUMP_WAIT = 4.0f;
// In the first episode the character with name index 8, having lost a player
// in the dark, fetches the character with name index 5 unless the routes
// say that one is this far away or more.
constexpr int DARK_SEEKER_NAME = 8;
constexpr int DARK_HELPER_NAME = 5;
constexpr int DARK_HELPER_ROUTE = 3000;

struct Target {
    Edict* ent = nullptr;
    float reach = DEFAULT_REACH;
    bool direct = false;
};

bool Alive(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0;
}

bool Living(const Edict* ent) {
    return ent->client || (ent->server_flags & SERVER_FLAG_CHARACTER);
}

bool Moving(const Edict* ent) {
    return ent->velocity[0] != 0.0f || ent->velocity[1] != 0.0f || ent->velocity[2] != 0.0f;
}

float Distance(const Edict* a, const Edict* b) {
    return Vec_Distance(a->s.origin, b->s.origin);
}

// The mover a character or player rides, or null.
Edict* MoverUnder(const Edict* ent) {
    Edict* ground = ent->groundentity;
    return ground && ground != &g_edicts[0] && ground->movetype == MOVETYPE_PUSH ? ground : nullptr;
}

bool StandsInStandRoutine(const Edict* ent) {
    const CastMove* move = ent->currentmove;
    return move && move->frames && move->frames[0].ai == AI_FrameStand;
}

// A temporary point marker of the character: `existing` is reused when it
// is the character's own marker of that kind, else a new one is made. Each
// use keeps a marker of its own (the hop toward the next route node, the
// firing spot, the place an enemy was last seen), so that moving one never
// moves another. A marker left unused for a while frees itself.
Edict* PointMarker(Edict* ent, Edict* existing, const char* classname, const Vector3& point,
                   const Vector3* mins = nullptr, const Vector3* maxs = nullptr) {
    Edict* marker = existing;
    if (!marker || !marker->in_use || marker->owner != ent || !G_IsClass(marker, classname)) {
        marker = ED_Alloc();
        marker->classname = classname;
        marker->owner = ent;
        marker->solid = SOLID_NOT;
        marker->server_flags |= SERVER_FLAG_NOT_SENT;
        marker->aiflags |= AIFLAG_GOAL_MARKER;
        marker->think = Cast_RouteStepThink;
    }
    marker->timestamp = level.time;
    marker->next_think = level.time + MARKER_LIFE;
    marker->count = 0;   // no route node of its own (a firing spot sets it)
    marker->s.origin = point;
    marker->mins = mins ? *mins : Vector3{0, 0, 0};
    marker->maxs = maxs ? *maxs : Vector3{0, 0, 0};
    marker->abs_min = Cast_Add(point, marker->mins);
    marker->abs_max = Cast_Add(point, marker->maxs);
    return marker;
}

void DropRoute(Edict* ent) {
    ent->nav_goal_node = 0;
}

void StandAndEnd(Edict* ent) {
    AI_Stand(ent);
}

// The leader is the target when he is near and moving, or after a fresh
// follow order. False when the frame ends (waiting for his mover).
bool ChooseLeader(Edict* ent, Target& t) {
    Edict* leader = ent->leader;
    if (!leader) {
        return true;
    }
    const float distance = Distance(ent, leader);
    if (AI_NearMovingEntity(ent, leader)) {
        t = {leader, DEFAULT_REACH, true};
        if (distance > LEADER_FAR) {
            ent->aiflags |= AIFLAG_FAST_RUN;
        }
        if (Edict* mover = MoverUnder(leader)) {
            if (!Moving(mover) && !Moving(leader)) {
                t.reach = LEADER_ON_MOVER_REACH;
            } else {
                ent->target_ent = mover;
                ent->hold_until = level.time + WAIT_MOVER;
                StandAndEnd(ent);
                return false;
            }
        }
        return true;
    }
    const float since_order = level.time - leader->order_timestamp;
    if (leader->order == ORDER_FOLLOW && since_order < FOLLOW_ORDER_TIME &&
        (since_order < FOLLOW_ORDER_FRESH || distance > FOLLOW_ORDER_FAR)) {
        t = {leader, DEFAULT_REACH, false};
    }
    return true;
}

// The helper the first episode's dark seeker goes to instead of the place a
// player was last seen, made its kept goal; null when there is none.
Edict* DarkSeekerHelper(Edict* ent) {
    if (level.episode != EPISODE_SKIDROW || ent->name_index != DARK_SEEKER_NAME) {
        return nullptr;
    }
    Edict* helper = EP_FindCharacterByIndex(DARK_HELPER_NAME);
    if (!helper || helper == ent) {
        return nullptr;
    }
    NavHop hop{-1, 0};
    if (NAV_RouteToEntity(ent, -1, helper, NAV_BOX_STANDING, 0, &hop) != 0 && hop.distance >= DARK_HELPER_ROUTE) {
        return nullptr;
    }
    ent->goal_ent = helper;
    helper->aiflags |= AIFLAG_KEEP_GOAL;
    return helper;
}

// The enemy as the target: in the dark and long unseen, the place it was
// last seen instead. False when the frame ends.
bool ChooseEnemy(Edict* ent, Target& t) {
    if (ent->enemy && !AI_LeaderAllowsEngage(ent, ent->enemy)) {
        ent->enemy = nullptr;
    }
    if (!ent->enemy) {
        AI_ChooseEnemy(ent);
    }
    Edict* target = ent->enemy;
    if (!target && (ent->aiflags & AIFLAG_GOING_TO_COVER)) {
        target = ent->cover_ent;
    }
    if (!target || !target->in_use) {
        return true;
    }
    const SightingRecord* record = Living(target) ? AI_GetSighting(ent, target) : nullptr;
    if (Living(target) && !record) {
        if (target == ent->enemy) {
            ent->enemy = nullptr;
        }
        return true;
    }
    if (target->client && record && static_cast<float>(target->light) <= DARK_LIGHT &&
        level.time - record->last_seen_time > DARK_UNSEEN) {
        if (Edict* helper = DarkSeekerHelper(ent)) {
            t = {helper, DEFAULT_REACH, true};
            return true;
        }
        Edict* spot = PointMarker(ent, ent->last_goal, "cast_last_seen", record->last_seen_origin, &target->mins,
                                  &target->maxs);
        if (Vec_Distance(spot->s.origin, ent->s.origin) < LAST_SEEN_REACHED && AI_ClearShot(ent, spot, 0)) {
            ent->enemy = nullptr;
            return true;
        }
        t = {spot, DEFAULT_REACH, false};
        return true;
    }
    t = {target, DEFAULT_REACH, false};
    return true;
}

// A route-step marker whose node is gone (the route set was cleared or
// rebuilt) leads nowhere any more.
bool StepNodeGone(const Edict* spot) {
    if (!G_IsClass(spot, "cast_route_step") || spot->count <= 0) {
        return false;
    }
    const NavNode* node = NAV_Node(spot->count - 1);
    return !node || node->origin[0] != spot->s.origin[0] || node->origin[1] != spot->s.origin[1] ||
           node->origin[2] != spot->s.origin[2];
}

// The cover or combat spot. False when the frame ends.
bool ChooseSpot(Edict* ent, Target& t, bool again = false) {
    Edict* spot = ent->combat_goalent;
    Edict* enemy = ent->enemy;
    if (spot && (!spot->in_use || StepNodeGone(spot))) {
        ent->combat_goalent = nullptr;
        spot = nullptr;
    }
    if (spot) {
        if (enemy && Distance(ent, enemy) < COVER_THREAT_NEAR && AI_InFront(ent, enemy) &&
            level.time - ent->cover_reached_time > FALLBACK_RECENT && AI_ClearShot(enemy, ent, 0)) {
            ent->aiflags &= ~AIFLAG_GOING_TO_COVER;
            ent->combat_goalent = nullptr;
            return true;
        }
        if (enemy && G_IsClass(spot, "cast_route_step") && AI_ClearShot(ent, enemy, 1) && ent->checkattack &&
            ent->checkattack(ent)) {
            ent->combat_goalent = nullptr;
            return false;
        }
        if (enemy && (ent->aiflags & AIFLAG_GOING_TO_COVER) && AI_CanSee(enemy, spot)) {
            ent->aiflags &= ~AIFLAG_GOING_TO_COVER;
            ent->combat_goalent = nullptr;
            ent->attack_hold_time = level.time + ATTACK_HOLD_AFTER_SPOT_SEEN;
            return true;
        }
        t = {spot, SPOT_REACH, true};
        return true;
    }
    if (!enemy) {
        return true;
    }
    if (AI_SeekCover(ent)) {
        return false;
    }
    if (AI_ClearShot(ent, enemy, 1) && ent->checkattack && ent->checkattack(ent)) {
        ent->attack_hold_time = level.time + ATTACK_HOLD_AFTER_SHOT;
        return false;
    }
    // A place on the route graph from which to shoot at the enemy becomes
    // the spot, and the choice is made again.
    Vector3 step;
    int node = -1;
    if (!again && level.time - ent->cover_reached_time >= ROUTE_STEP_AFTER_FALLBACK &&
        NAV_RouteStep(ent, enemy, 0, step, &node)) {
        Edict* marker = PointMarker(ent, ent->combat_goalent, "cast_route_step", step);
        marker->count = node + 1;
        ent->combat_goalent = marker;
        return ChooseSpot(ent, t, true);
    }
    return true;
}

void ChooseGuardSpot(Edict* ent, Target& t) {
    Edict* guard = ent->guard_ent;
    if (!guard || !guard->in_use) {
        return;
    }
    const bool beyond = Distance(ent, guard) > static_cast<float>(ent->guard_radius);
    if (t.ent) {
        if (!beyond || g_engine.points_visible(ent->s.origin, guard->s.origin) ||
            (ent->enemy && AI_ClearShot(ent, ent->enemy, 0))) {
            return;
        }
        if (ent->enemy) {
            if (SightingRecord* record = AI_GetSighting(ent, ent->enemy)) {
                record->ignore_until = level.time + GUARD_IGNORE;
            }
            ent->enemy = nullptr;
        }
        t = {guard, DEFAULT_REACH, false};
        return;
    }
    if (beyond || !AI_ClearShot(ent, guard, 0)) {
        t = {guard, DEFAULT_REACH, false};
    }
}

// The button a character should press, when its mover waits at the bottom.
void ChooseButton(Edict* ent, Target& t) {
    Edict* button = ent->activator;
    if (!button) {
        return;
    }
    if (!button->in_use || button->mover.state != MOVER_AT_BOTTOM) {
        ent->activator = nullptr;
        return;
    }
    t = {button, 0.0f, true};
}

Target ChooseTarget(Edict* ent, bool& ended) {
    Target t;
    ended = false;
    if (!ChooseLeader(ent, t)) {
        ended = true;
        return t;
    }
    if (!t.ent) {
        if (!ChooseEnemy(ent, t)) {
            ended = true;
            return t;
        }
        if (!ChooseSpot(ent, t)) {
            ended = true;
            return t;
        }
        if (ent->aiflags & AIFLAG_GOING_TO_COVER && ent->combat_goalent && t.ent != ent->combat_goalent) {
            t = {ent->combat_goalent, SPOT_REACH, true};
        }
        ChooseGuardSpot(ent, t);
    }
    if ((ent->aiflags & AIFLAG_HOLD_POSITION) && !ent->enemy && ent->holdpos_ent) {
        if (Distance(ent, ent->holdpos_ent) <= HOLD_RANGE) {
            ent->aiflags &= ~AIFLAG_GOING_TO_COVER;
            ent->combat_goalent = nullptr;
            AI_Stand(ent);
            ended = true;
            return t;
        }
        t = {ent->holdpos_ent, DEFAULT_REACH, false};
    }
    if (!t.ent && ent->goal_ent && ent->goal_ent->in_use) {
        t = {ent->goal_ent, DEFAULT_REACH, true};
    }
    if (!t.ent && ent->leader && AI_LeaderOutOfRange(ent, ent->leader)) {
        t = {ent->leader, DEFAULT_REACH, true};
        if (Distance(ent, ent->leader) > LEADER_FAR) {
            ent->aiflags |= AIFLAG_FAST_RUN;
        }
    }
    if ((ent->aiflags & AIFLAG_SCRIPTED_GOAL) && ent->goal_ent && ent->goal_ent->in_use) {
        Edict* goal = ent->goal_ent;
        const bool trigger = goal->solid == SOLID_TRIGGER;
        t = {goal, trigger ? 0.0f : (goal->radius > 0.0f ? goal->radius : SCRIPTED_REACH), true};
    }
    if (!(ent->aiflags & AIFLAG_SCRIPTED_GOAL)) {
        ChooseButton(ent, t);
    }
    if (ent->onfire_frames > 0 && ent->onfireent && ent->onfireent->in_use) {
        t = {ent->onfireent, BURN_REACH, false};
    }
    return t;
}

// The goal was reached: a goal without keep-goal is dropped, the start
// marker gives up its marker flag. (Reaching a spot is no fall-back: only
// falling back to a gang member stamps that time.)
void GoalReached(Edict* ent, Edict* target) {
    if (target == ent->goal_ent && !(target->aiflags & AIFLAG_KEEP_GOAL)) {
        if (target == ent->start_ent) {
            target->aiflags &= ~AIFLAG_GOAL_MARKER;
        }
        ent->goal_ent = nullptr;
    }
}

// Heading straight for the target. True when the frame ends.
bool Approach(Edict* ent, const Target& t) {
    Edict* target = t.ent;
    const float d = Distance(ent, target);
    if (!AI_Crouched(ent)) {
        if (target == ent->leader && d < LEADER_WALK_RANGE) {
            ent->aiflags &= ~AIFLAG_FAST_RUN;
            AI_SetMove(ent, ent->move_runwalk ? ent->move_runwalk : ent->move_run);
        } else if (target == ent->enemy || (target->aiflags & AIFLAG_GOAL_MARKER)) {
            AI_SetMove(ent, ent->move_run);
        } else {
            AI_SetMove(ent, ent->move_runwalk ? ent->move_runwalk : ent->move_run);
        }
    }
    // An enemy near the corner, or near the character and ahead of it, lets
    // the corner go at once; without an enemy the character walks all the way.
    Edict* enemy = ent->enemy;
    if (AI_IsCastCorner(target) && target->touch && enemy &&
        (Distance(enemy, target) < CORNER_ENEMY_NEAR ||
         (Distance(ent, enemy) < CORNER_SELF_NEAR && AI_InFront(ent, enemy)))) {
        target->touch(target, ent, nullptr, nullptr);
        return true;
    }
    if (d < 2.0f * t.reach && NAV_LineClear(ent->s.origin, target->s.origin, NAV_BOX_STANDING, 0) &&
        NAV_CanWalkBetween(ent->s.origin, target->s.origin, ent->water_level, target->water_level, 0, 32)) {
        DropRoute(ent);
        if (d < t.reach * 0.5f || t.reach == 0.0f) {
            if (AI_IsCastCorner(target) && target->target && target->touch) {
                target->touch(target, ent, nullptr, nullptr);
            } else if (d < t.reach * 0.5f) {
                GoalReached(ent, target);
                AI_Stand(ent);
            }
            return d < t.reach * 0.5f;
        }
    }
    if (d < t.reach && (target != ent->leader || !Moving(target))) {
        GoalReached(ent, target);
        AI_Stand(ent);
        return true;
    }
    // A spot close by that the body cannot stand on is given up, and the
    // cover with it. (The leader is followed on: his own body fills his spot.)
    if (target->solid != SOLID_TRIGGER && target != ent->leader && d < BLOCKED_SPOT_NEAR &&
        !AI_TraceClear(target->s.origin, ent->mins, ent->maxs, ent, MASK_CHARACTER_CLIP)) {
        if (target == ent->goal_ent) {
            ent->goal_ent = nullptr;
        }
        if (target == ent->combat_goalent) {
            ent->combat_goalent = nullptr;
        }
        ent->aiflags &= ~AIFLAG_GOING_TO_COVER;
        return false;
    }
    return false;
}

// A jump or climb node whose landing the character reaches: climb a ladder
// or leap across. True when it started.
bool TakeJump(Edict* ent, NavNode* node) {
    NavNode* landing = node->paired >= 0 ? NAV_Node(node->paired) : nullptr;
    if (!landing) {
        return false;
    }
    const float rise = landing->origin[2] - node->origin[2];
    if (rise > CLIMB_HEIGHT) {
        const bool fits = ent->gender && AI_TraceClear(node->origin, ent->mins, ent->maxs, ent, MASK_CHARACTER_CLIP);
        if (!fits || !ent->move_start_climb) {
            ent->hold_until = level.time + CLIMB_REFUSED_HOLD;
            DropRoute(ent);
            AI_Stand(ent);
            return true;
        }
        ent->s.origin = node->origin;
        ent->s.angles[1] = Cast_AngleMod(static_cast<float>(node->yaw));
        ent->ideal_yaw = ent->s.angles[1];
        ent->aiflags |= AIFLAG_ROUTE_JUMP;
        ent->nav_jump_node = static_cast<int16_t>(landing->index + 1);
        g_engine.link_entity(ent);
        AI_NavJump(ent);
        AI_SetMove(ent, ent->move_start_climb, true);
        return true;
    }
    AI_FacePoint(ent, landing->origin);
    ent->s.angles[1] = ent->ideal_yaw;
    const float stored = Vec_Length(node->velocity);
    AI_Leap(ent, LEAP_SPEED);
    if (stored > STORED_LEAP_MIN) {
        float flat = std::sqrt(node->velocity[0] * node->velocity[0] + node->velocity[1] * node->velocity[1]);
        if (flat < STORED_FLAT_MIN) {
            const float k = flat > 0.0f ? STORED_FLAT_MIN / flat : 0.0f;
            node->velocity[0] *= k;
            node->velocity[1] *= k;
            flat = STORED_FLAT_MIN;
            if (level.node_set) {
                level.node_set->changed = 1;
            }
        }
        Vector3 horizontal = {ent->velocity[0], ent->velocity[1], 0.0f};
        Vec_Normalize(horizontal);
        ent->velocity[0] = horizontal[0] * flat;
        ent->velocity[1] = horizontal[1] * flat;
        float up = std::max(node->velocity[2], STORED_UP_MIN);
        if (up > STORED_UP_CAP) {
            up = STORED_UP_HIGH;
        }
        ent->velocity[2] = up;
    }
    Vector3 lifted = ent->s.origin;
    lifted[2] += 1.0f;
    if (AI_TraceClear(lifted, ent->mins, ent->maxs, ent, MASK_CHARACTER_CLIP)) {
        ent->s.origin = lifted;
    }
    ent->groundentity = nullptr;
    ent->aiflags |= AIFLAG_ROUTE_JUMP;
    ent->nav_jump_node = static_cast<int16_t>(landing->index + 1);
    g_engine.link_entity(ent);
    AI_SetMove(ent, ent->move_jump, true);
    return true;
}

// A button node: back up to the button and press it, once in a while.
bool PressButton(Edict* ent, NavNode* node) {
    Edict* button = node->linked;
    if (!button || !button->in_use || !button->use || level.time - ent->button_press_time < BUTTON_REPRESS) {
        return false;
    }
    ent->button_press_time = level.time;
    ent->ideal_yaw = Cast_AngleMod(static_cast<float>(node->yaw));
    AI_SetMove(ent, ent->move_avoid_reverse_walk);
    ent->activator = nullptr;
    ent->hold_until = level.time + BUTTON_WAIT;
    button->use(button, ent, ent);
    return true;
}

bool IsRideKind(const Edict* ent) {
    return ent->classname && (std::strncmp(ent->classname, "func_plat", 9) == 0 ||
                              std::strncmp(ent->classname, "func_train", 10) == 0 ||
                              std::strncmp(ent->classname, "func_lift", 9) == 0);
}

bool IsMover(const Edict* ent) {
    return ent && ent != &g_edicts[0] && ent->in_use && ent->movetype == MOVETYPE_PUSH;
}

// The plat, train or lift of a plat node: the one tied to it or found under
// it when it was made, else the one whose span holds the node's spot (a
// plat away at its other end).
Edict* PlatNodeMover(const NavNode* node) {
    if (IsMover(node->linked)) {
        return node->linked;
    }
    if (IsMover(node->ground)) {
        return node->ground;
    }
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (IsMover(e) && IsRideKind(e) && node->origin[0] >= e->abs_min[0] && node->origin[0] <= e->abs_max[0] &&
            node->origin[1] >= e->abs_min[1] && node->origin[1] <= e->abs_max[1]) {
            return e;
        }
    }
    return nullptr;
}

// The caller's bottom (a brush's or a point entity's alike) lies near the
// character's height.
bool BottomNear(const Edict* ent, const Edict* caller) {
    return std::fabs(caller->s.origin[2] + caller->mins[2] - ent->s.origin[2]) < BUTTON_BOTTOM_NEAR;
}

// Works what calls the mover from where the character stands: through each
// relay that targets the mover, the first entity targeting that relay with
// its bottom near the character's height (a floor button); and every brush
// that targets the mover itself from that height. True when anything was used.
bool PressMoverCallers(Edict* ent, Edict* mover) {
    if (!mover->targetname) {
        return false;
    }
    const char* name = mover->targetname;
    bool pressed = false;
    for (Edict* caller = nullptr; (caller = G_FindByField(caller, &Edict::target, name)) != nullptr;) {
        Edict* used = nullptr;
        if (G_IsClass(caller, "trigger_relay")) {
            for (Edict* e = nullptr; caller->targetname && (e = G_FindByField(e, &Edict::target, caller->targetname));) {
                if (e->use && BottomNear(ent, e)) {
                    used = e;
                    break;
                }
            }
        } else if (caller->solid == SOLID_BSP && caller->use && BottomNear(ent, caller)) {
            used = caller;
        }
        if (used) {
            used->use(used, ent, ent);
            pressed = true;
            if (!ent->in_use || !mover->in_use || mover->targetname != name) {
                break;   // what it set off took the character or the mover away
            }
        }
    }
    return pressed;
}

// The node reaches the other straight (the graph's own tie, so a plat in
// the way at the time does not count).
bool Sees(const NavNode* node, const NavNode* other) {
    for (int i = 0; i < node->visible_count && i < NAV_MAX_VISIBLE; ++i) {
        if (node->visible[i] == other->index) {
            return true;
        }
    }
    return false;
}

// The still mover of a plat node on the route ahead (up to three nodes, each
// reaching the next straight) that is away at its other end and must be
// called; null when there is none.
Edict* PlatToCall(const NavNode* node, int dest) {
    const NavNode* at = node;
    for (int i = 0; at && i < PLAT_LOOK_AHEAD; ++i) {
        if (at->flags & NAV_NODE_PLAT) {
            Edict* mover = PlatNodeMover(at);
            const float floor = at->origin[2] - AI_STAND_BOX_DROP;
            if (mover && !Moving(mover) && std::fabs(mover->abs_max[2] - floor) > MOVER_AT_NODE) {
                return mover;
            }
            return nullptr;
        }
        if (dest < 0 || at->index == dest) {
            return nullptr;
        }
        const NavNode* next = NAV_Node(at->routes[dest].next);
        if (!next || !Sees(at, next)) {
            return nullptr;
        }
        at = next;
    }
    return nullptr;
}

// Node by node toward the target.
void FollowRoute(Edict* ent, const Target& t, float distance) {
    Edict* target = t.ent;
    const bool toward_living = Living(target) || (target->aiflags & AIFLAG_FAST_RUN);
    const bool hurt_friend = ent->cast_group == 1 && ent->health < ent->health_max / 2;
    if (toward_living && (ent->aiflags & (AIFLAG_FAST_RUN | AIFLAG_CLOSE_IN)) && !hurt_friend) {
        distance = std::min(distance * CLOSE_IN_SCALE, MAX_STEP);
    }
    NavHop hop{-1, 0};
    const int kind = NAV_RouteToEntity(ent, -1, target, NAV_BOX_STANDING, 0, &hop);
    // A target in sight that no route node reaches is walked to straight:
    // the graph cannot place it (a level without nodes, or a spot whose
    // lines to the nodes are all blocked, as by a character standing on
    // it), so "no route" says nothing of the way there. Where both ends are
    // on the graph and no route joins them, the thinks without one are
    // counted below.
    const bool off_graph = kind == 0 && (NAV_ClosestNode(target, NAV_BOX_STANDING, 0, 0) < 0 ||
                                         NAV_ClosestNode(ent, NAV_BOX_STANDING, 0, 1) < 0);
    if (kind == 2 || (off_graph && AI_ClearShot(ent, target, 0))) {
        ent->no_route_count = 0;
        DropRoute(ent);
        AI_MoveToEntity(ent, target, distance);
        return;
    }
    NavNode* node = kind == 1 ? NAV_Node(hop.next) : nullptr;
    if (!node) {
        if (Nav_VarSet("nav_aipath")) {
            g_engine.debug_print("%s", ent->classname ? ent->classname : "");
            if (ent->name && ent->name[0]) {
                g_engine.debug_print(" (%s)", ent->name);
            }
            g_engine.debug_print(" has no route to %s\n", target->classname ? target->classname : "");
        }
        ++ent->no_route_count;
        const bool seen = game.maxclients >= 1 && g_edicts[1].in_use && AI_CanSee(&g_edicts[1], ent);
        if (ent->no_route_count > (seen ? NO_ROUTE_LIMIT_SEEN : NO_ROUTE_LIMIT)) {
            ent->no_route_count = 0;
            if (ent->enemy) {
                ent->combat_goalent = nullptr;
                AI_TakeCoverFrom(ent, ent->enemy, 0);
            } else if (target == ent->combat_goalent) {
                ent->combat_goalent = nullptr;
            } else {
                AI_Stand(ent);
                ent->hold_until = level.time + NO_ROUTE_HOLD;
            }
        }
        return;
    }
    ent->no_route_count = 0;
    ent->nav_goal_node = static_cast<int16_t>(node->index + 1);
    if ((node->flags & NAV_NODE_DUCKING) && !AI_Crouched(ent) && ent->move_crouch_down) {
        ent->maxs[2] = AI_CROUCHED_TOP;
        g_engine.link_entity(ent);
        AI_SetMove(ent, ent->move_crouch_down, true);
        return;
    }
    if ((node->flags & NAV_NODE_JUMP) && Vec_Distance(node->origin, ent->s.origin) < MAX_STEP && TakeJump(ent, node)) {
        return;
    }
    if (node->flags & NAV_NODE_PLAT) {
        Edict* mover = MoverUnder(ent);
        if (mover && !Moving(mover) && mover == PlatNodeMover(node)) {
            PressMoverCallers(ent, mover);
            return;
        }
    }
    if (Edict* mover = PlatToCall(node, NAV_ClosestNode(target, NAV_BOX_STANDING, 0, 0))) {
        if (mover != MoverUnder(ent) && PressMoverCallers(ent, mover)) {
            AI_SetMove(ent, ent->move_stand);
            ent->target_ent = mover;
            ent->hold_until = level.time + PLAT_CALL_WAIT;
            return;
        }
    }
    if ((node->flags & NAV_NODE_BUTTON) && Vec_Distance(node->origin, ent->s.origin) < MAX_STEP &&
        PressButton(ent, node)) {
        return;
    }
    Edict* step = PointMarker(ent, ent->movetarget, "cast_route_hop", node->origin);
    ent->movetarget = step;
    if (AI_MoveToEntity(ent, step, distance)) {
        ent->step_grace_time = level.time + STEP_GRACE;
        return;
    }
    if (level.time > ent->step_grace_time || level.time > ent->wait) {
        node->blocked_until = level.time + NODE_BLOCK_TIME;
        DropRoute(ent);
        ent->wait = level.time + ROUTE_WAIT;
    }
}

Edict* FindJumpMarker(Edict* ent) {
    for (Edict* m = G_FindByField(nullptr, &Edict::classname, "cast_jump_marker"); m;
         m = G_FindByField(m, &Edict::classname, "cast_jump_marker")) {
        if (m->owner == ent) {
            return m;
        }
    }
    return nullptr;
}

}  // namespace

void Cast_RouteStepThink(Edict* marker) {
    Edict* owner = marker->owner;
    if (!owner || !owner->in_use || level.time - marker->timestamp >= MARKER_LIFE) {
        if (owner && owner->in_use) {
            for (Edict** held : {&owner->movetarget, &owner->goalentity, &owner->combat_goalent, &owner->last_goal}) {
                if (*held == marker) {
                    *held = nullptr;
                }
            }
        }
        ED_Free(marker);
        return;
    }
    marker->next_think = marker->timestamp + MARKER_LIFE;
}

void AI_StartCrouchWalk(Edict* ent) {
    if (ent->move_crwalk) {
        AI_SetMove(ent, ent->move_crwalk, true);
        ent->stand_up_time = level.time + CROUCH_STAND_DELAY;
    }
}

void AI_FrameRun(Edict* ent, float distance) {
    if (ent->aiflags & AIFLAG_FAST_RUN) {
        distance = std::min(distance * FAST_RUN_SCALE, MAX_STEP);
    }
    if (AI_Crouched(ent) && ent->move_crwalk && ent->currentmove != ent->move_crwalk) {
        AI_StartCrouchWalk(ent);
    }
    ent->s.angles[2] = ent->s.angles[2] > 1.0f ? ent->s.angles[2] * ROLL_DECAY : 0.0f;

    if (ent->enemy && !Alive(ent->enemy)) {
        ent->enemy = nullptr;
        if (StandsInStandRoutine(ent) && ent->start_ent && Distance(ent, ent->start_ent) > HOME_DISTANCE) {
            ent->goal_ent = ent->start_ent;
        }
    }
    if (ent->leader && !Alive(ent->leader)) {
        ent->leader = nullptr;
    }
    if (!ent->groundentity) {
        AI_SetMove(ent, ent->move_jump);
        return;
    }
    if (Edict* leader = ent->leader) {
        if (!leader->nav_node_set || leader->water_level > 1) {
            AI_Stand(ent);
            return;
        }
    }
    if ((ent->aiflags & AIFLAG_HOLD_POSITION) && ent->holdpos_ent &&
        !((ent->aiflags & AIFLAG_MELEE) && ent->enemy && Distance(ent, ent->enemy) < MELEE_HOLD_BREAK) &&
        Distance(ent, ent->holdpos_ent) <= HOLD_RANGE && level.time - ent->pain_debounce_until > HURT_RECENTLY) {
        AI_SetMove(ent, ent->move_stand);
        ent->hold_until = level.time + 1.0f;
        return;
    }
    if (ent->aiflags & AIFLAG_ROUTE_JUMP) {
        ent->aiflags &= ~AIFLAG_ROUTE_JUMP;
        return;
    }
    ent->flags &= ~FL_FLY;

    if (level.time < ent->hold_until) {
        AI_Stand(ent);
        return;
    }
    if (Edict* ground = MoverUnder(ent); ground && Moving(ground)) {
        AI_Stand(ent);
        ent->hold_until = level.time + MOVER_STAND;
        return;
    }
    if (Edict* mover = ent->target_ent) {
        if (!mover->in_use) {
            ent->target_ent = nullptr;
        } else if (Moving(mover)) {
            AI_Stand(ent);
            ent->hold_until = level.time + WAIT_MOVER;
            return;
        } else if (mover->next_think > level.time + 0.1f) {
            ent->target_ent = nullptr;
        }
    }

    bool ended = false;
    const Target t = ChooseTarget(ent, ended);
    if (ended || !ent->in_use) {
        return;
    }
    ent->last_goal = t.ent;
    if (!t.ent) {
        AI_Stand(ent);
        return;
    }
    if (t.ent == ent->leader) {
        if (Edict* mover = MoverUnder(t.ent); mover && Moving(mover)) {
            AI_Stand(ent);
            ent->hold_until = level.time + RIDE_HOLD;
            return;
        }
    }
    const bool direct = t.direct || t.ent == ent->combat_goalent || (t.ent == ent->goal_ent);
    if (direct && Approach(ent, t)) {
        return;
    }
    if (!ent->in_use) {
        return;
    }
    FollowRoute(ent, t, distance);
}

int AI_StepToward(Edict* ent, Vector3& point) {
    const int mask = (ent->aiflags & AIFLAG_SHOT_MASK_STEPS) ? MASK_SHOT : MASK_STEP;
    Vector3 at = point;
    TraceResult tr = g_engine.trace_box(at, &ent->mins, &ent->maxs, at, ent, mask);
    if (tr.start_solid || tr.all_solid) {
        Vector3 raised = at;
        raised[2] += STEP_RAISE;
        const TraceResult up = g_engine.trace_box(raised, &ent->mins, &ent->maxs, raised, ent, mask);
        if (!up.start_solid && !up.all_solid) {
            at = raised;
            tr = up;
        }
    }
    if (!tr.start_solid && !tr.all_solid) {
        const float step = (ent->aiflags & AIFLAG_NO_STEP_UP) ? 1.0f : STEP_HEIGHT;
        const Vector3 from = {at[0], at[1], at[2] + 0.1f};
        const Vector3 down = {at[0], at[1], at[2] - step - STEP_FLOOR_EXTRA};
        const TraceResult floor = g_engine.trace_box(from, &ent->mins, &ent->maxs, down, ent, mask);
        if (floor.fraction < 1.0f && !floor.all_solid && !floor.start_solid) {
            point = at;
            point[2] = floor.end[2];
            return 1;
        }
        return 0;
    }
    // Something is in the way: find out what.
    Edict* blocker = tr.entity;
    if (!blocker || blocker == &g_edicts[0] || !Living(blocker)) {
        const TraceResult line = g_engine.trace_box(ent->s.origin, nullptr, nullptr, point, ent, mask);
        if (line.entity) {
            blocker = line.entity;
        }
    }
    if (blocker && blocker != &g_edicts[0] && (blocker->server_flags & SERVER_FLAG_CHARACTER) && blocker->avoid &&
        level.time - blocker->avoid_time > MAKE_WAY_INTERVAL &&
        (StandsInStandRoutine(blocker) ||
         (blocker->enemy && Distance(blocker, blocker->enemy) > MAKE_WAY_RANGE))) {
        blocker->avoid(blocker, ent, 0);
        DropRoute(ent);
        if (!ent->enemy) {
            AI_Stand(ent);
            ent->hold_until = level.time + BLOCKED_HOLD;
        }
        return 0;
    }
    if (blocker && G_IsClass(blocker, "func_button") && blocker->targetname) {
        if (!ent->activator) {
            Edict* presser = G_FindByField(nullptr, &Edict::target, blocker->targetname);
            ent->activator = presser ? presser : blocker;
            DropRoute(ent);
        }
        return 0;
    }
    if (blocker && blocker->damage_mode == 1 && blocker->classname && std::strstr(blocker->classname, "explo")) {
        const Vector3 up = {0, 0, 1};
        Combat_Damage(blocker, ent, ent, nullptr, blocker->s.origin, &up, BOX_BREAK_DAMAGE, 0, 0, 0);
        return 0;
    }
    if (AI_ProbeSidestep(ent, SIDE_PROBE, 90.0f, (Com_Random15() & 1) ? 1 : -1)) {
        ent->ideal_yaw = Cast_AngleMod(ent->s.angles[1] - 90.0f);
    }
    M_TurnToIdealYaw(ent);
    return 0;
}

int AI_MoveToEntity(Edict* ent, Edict* goal, float distance) {
    if (!goal || !goal->in_use) {
        return 0;
    }
    ent->flags &= ~FL_FLY;
    const Vector3 to = AI_Between(ent->s.origin, goal->s.origin);
    const float length = Vec_Length(to);
    AI_FacePoint(ent, goal->s.origin);
    if (length > 0.0f && std::fabs(to[2]) / length > STEEP) {
        distance = std::min(distance, STEEP_RISE * length / std::fabs(to[2]));
    }
    M_TurnToIdealYaw(ent);
    float step_yaw = ent->s.angles[1];
    float step = distance;
    if (distance > 4.0f) {
        float off = std::fabs(Cast_AngleMod(ent->s.angles[1] - ent->ideal_yaw));
        if (off > 180.0f) {
            off = 360.0f - off;
        }
        if (off > 90.0f) {
            step *= 0.2f;
        } else if (off > AIM_OFF) {
            step *= 1.0f - off / 90.0f * 0.8f;
        }
    } else if (AI_FlatDistance(ent->s.origin, goal->s.origin) < MAX_STEP) {
        step_yaw = ent->ideal_yaw;
    }
    const float radians = step_yaw * static_cast<float>(M_PI) / 180.0f;
    Vector3 point = {ent->s.origin[0] + std::cos(radians) * step, ent->s.origin[1] + std::sin(radians) * step,
                     ent->s.origin[2]};
    const float top = ent->maxs[2];
    if (top <= AI_CROUCHED_TOP) {
        ent->maxs[2] = 8.0f;
    }
    const int free = AI_StepToward(ent, point);
    ent->maxs[2] = top;
    if (free) {
        ent->s.origin = point;
        g_engine.link_entity(ent);
        G_TouchOverlappingTriggers(ent);
        return 1;
    }
    if (!ent->in_use) {
        return 0;
    }
    ent->goalentity = goal;
    float left = std::min(distance, RETRY_CAP);
    const float side = (static_cast<int>(level.time / SIDE_SWAP_TIME) & 1) ? -1.0f : 1.0f;
    while (left > 0.0f) {
        if (left > 16.0f) {
            if (M_WalkInDirection(ent, ent->s.angles[1], left)) {
                return 1;
            }
            left -= 8.0f;
            continue;
        }
        static constexpr float TRIES[3][2] = {{60, 0.7f}, {100, 0.5f}, {140, 0.3f}};
        for (const auto& tryout : TRIES) {
            if (M_WalkInDirection(ent, Cast_AngleMod(ent->s.angles[1] + side * tryout[0]), left * tryout[1])) {
                return 1;
            }
        }
        left -= 3.0f;
    }
    // Nowhere to step: it keeps turning toward the goal, slowly.
    if (distance > 0.0f) {
        const float speed = ent->turn_speed;
        ent->turn_speed = speed * 0.25f;
        M_TurnToIdealYawFast(ent);
        ent->turn_speed = speed;
    }
    return 0;
}

void AI_NavJump(Edict* ent) {
    Edict* marker = FindJumpMarker(ent);
    if (!marker) {
        marker = ED_Alloc();
        marker->classname = "cast_jump_marker";
        marker->owner = ent;
        marker->solid = SOLID_NOT;
        marker->server_flags |= SERVER_FLAG_NOT_SENT;
        marker->think = AI_NavJumpMarkerThink;
        marker->next_think = level.time + 1.0f;
    }
    if (ent->goalentity != marker) {
        marker->enemy = ent->goalentity;
    }
    marker->s.origin = ent->s.origin;
    marker->s.origin[2] += JUMP_MARKER_RISE;
    marker->s.angles = ent->s.angles;
    ent->goalentity = marker;
    ent->velocity[2] = JUMP_UP_SPEED;
    ent->wait = level.time + 1.0f;
    ent->step_grace_time = level.time + 1.0f;

    Vector3 node;
    if (ent->nav_jump_node > 0 && NAV_NodeOrigin(ent->nav_jump_node - 1, node) && ent->s.origin[2] < node[2]) {
        AI_SetMove(ent, ent->move_stand);
        ent->flags |= FL_FLY;
        return;
    }
    AI_Leap(ent, JUMP_LEAP);
    ent->velocity[2] += JUMP_LEAP_UP;
    ent->groundentity = nullptr;
    ent->aiflags &= ~AIFLAG_ROUTE_JUMP;
    AI_SetMove(ent, ent->move_stand, true);
    ent->wait = level.time + JUMP_WAIT;
    if (ent->nav_jump_node > 0) {
        if (NavNode* landing = NAV_Node(ent->nav_jump_node - 1)) {
            landing->blocked_until = level.time + NODE_BLOCK_TIME;
        }
    }
    DropRoute(ent);
    ent->goalentity = marker->enemy && marker->enemy->in_use ? marker->enemy : nullptr;
}

void AI_NavJumpMarkerThink(Edict* marker) {
    if (!marker->owner || !marker->owner->in_use) {
        ED_Free(marker);
        return;
    }
    marker->next_think = level.time + 1.0f;
}
