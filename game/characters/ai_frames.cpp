// The frame AI routines of standing, walking, charging, strafing, firing,
// pain and burning moves, the jump think, and the end functions that choose
// a character's next move.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_local.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/combat/combat.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/world_services.h"
#include "shared/entity_effects.h"
#include "shared/trace_masks.h"

namespace {

// Drives characters frame by frame: a frame routine receives the character and this frame's travel
// distance, walks and turns it, and may switch its animation move through AI_SetMove. Standing is
// where decisions are made: AI_FrameStand goes down an ordered list of concerns (movers, leader,
// cover, goal, guard duty, enemies, idling), and most of those that apply end the frame. Walking
// and strafing carry a move on until it ends or is blocked, and then AI_EndMove picks cover, an
// attack, standing or running. The routines cooperate through fields of the character: ideal_yaw
// is set first and turned toward afterwards, avoid_ent outranks the enemy as the thing to face,
// and hold_until keeps a standing character waiting. The box top, maxs[2], doubles as the crouch
// state, so code that changes it for good relinks the entity.
constexpr float MAX_STEP = 32.0f;
constexpr float AVOID_FACE_TIME = 1.5f;
constexpr float MOVER_HOLD = 1.0f;
constexpr float MOVER_RECHECK = 0.2f;
constexpr float ROUTE_WAIT = 3.0f;
constexpr float MOVER_NEAR_NODE = 128.0f;
constexpr float RIDE_PROBE_SIDE = 16.0f;
constexpr float RIDE_PROBE_TOP = 23.0f;
constexpr float RIDE_PROBE_BOTTOM = 30.0f;
constexpr float MOVER_BOX_MARGIN = 20.0f;
constexpr float MOVER_NODE_WALK = 10.0f;
constexpr float LEADER_TOO_CLOSE = 48.0f;
constexpr float COVER_SPOT_NEAR = 64.0f;
constexpr float COVER_SPOT_BLOCKED_NEAR = 128.0f;
constexpr int COVER_EYE_HEIGHT = 20;
constexpr float GOAL_FAR = 256.0f;
constexpr float CUT_SCENE_CORNER_NEAR = 32.0f;
constexpr int CUT_SCENE_WALKER = 23;
// Seconds: the first idle is drawn from one spread, later ones wait a full spread plus another
// draw.
constexpr float IDLE_SPREAD = 15.0f;
// Seconds after stand_up_time during which a crouched character keeps trying to rise; once they
// have passed, the next attempt is put off by STAND_UP_RETRY.
constexpr float STAND_UP_WINDOW = 0.5f;
constexpr float STAND_UP_RETRY = 3.0f;
constexpr float HOLD_POSITION_RANGE = 140.0f;
constexpr float FOLLOW_WALK_RANGE = 280.0f;
constexpr float FOLLOW_WALK_SPEED = 200.0f;
// Both limits are drops in height since jump_top, checked on landing in AI_JumpThink: below the
// first the jump move may end at once, above the second the landing does damage.
constexpr float FALL_ENDS_JUMP = 48.0f;
constexpr float FALL_HURTS = 256.0f;
constexpr int CAUSE_FALLING = 22;
constexpr float FLOAT_FALL_SPEED = 50.0f;
constexpr float FLOATING_GRAVITY = 0.1f;
constexpr float SPOT_RANGE = 8194.0f;
constexpr float SPOT_JITTER = 1.5f;
constexpr float SPOT_BOX = 8.0f;
constexpr float SPOT_LIFE = 0.1f;
constexpr int32_t RENDER_LIGHT_SPOT = 0x80;
constexpr int SPEECH_BUMP = 3;

// Accepts null, so callers can pass an enemy pointer unchecked.
bool Alive(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0;
}

float Yaw(const Edict* ent) {
    return ent->s.angles[1];
}

// Guards the early calls to AI_EndMove: a move with a different end function must not be cut short
// by the generic choice, as its own end would be skipped.
bool EndsInGenericEnd(const Edict* ent) {
    return ent->currentmove && ent->currentmove->end == AI_EndMove;
}

bool IsPlat(const Edict* ent) {
    return ent->classname && std::strcmp(ent->classname, "func_plat") == 0;
}

bool StillMover(const Edict* mover) {
    return mover->velocity[0] == 0.0f && mover->velocity[1] == 0.0f && mover->velocity[2] == 0.0f;
}

// The ground entity is a mover that moves now.
bool OnMovingMover(const Edict* ent) {
    const Edict* ground = ent->groundentity;
    return ground && ground->use && !StillMover(ground);
}

// The run animation played in place (the character waits on a moving mover).
void RunInPlace(Edict* ent) {
    const CastMove* run = ent->move_run;
    if (!run) {
        return;
    }
    // The frame comes from the level time, so no counter is needed. For frames 10 to 15 the span
    // is 6; at time 12.5 the step is 125 % 6 = 5, giving frame 15. A move stored backward (15 to
    // 10) counts down instead and gives 10.
    const int span = std::abs(run->last_frame - run->first_frame) + 1;
    const int step = static_cast<int>(level.time * 10.0f) % span;
    ent->currentmove = run;
    ent->s.frame = run->last_frame < run->first_frame ? run->first_frame - step : run->first_frame + step;
}

// The mover under a riding character still carries it at all four corners.
bool SafelyAboard(Edict* ent, const Edict* mover) {
    static constexpr float CORNERS[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // Each corner is probed by a short vertical line, 16 units out on both axes and from 23 to 30
    // units below the origin. One corner that hits nothing, or hits another entity, is enough to
    // fail.
    for (const auto& c : CORNERS) {
        const Vector3 top = {ent->s.origin[0] + c[0] * RIDE_PROBE_SIDE, ent->s.origin[1] + c[1] * RIDE_PROBE_SIDE,
                             ent->s.origin[2] - RIDE_PROBE_TOP};
        const Vector3 bottom = {top[0], top[1], ent->s.origin[2] - RIDE_PROBE_BOTTOM};
        const TraceResult tr = g_engine.trace_box(top, nullptr, nullptr, bottom, ent, 3);
        if (tr.fraction == 1.0f || tr.entity != mover) {
            return false;
        }
    }
    return true;
}

// The character waits (hold_until): for a mover, on a mover, or fighting
// from where it stands.
void HoldStill(Edict* ent) {
    if (Edict* mover = ent->target_ent) {
        // A mover in motion is not judged; the wait is just extended by MOVER_RECHECK below until
        // it comes to rest.
        if (StillMover(mover)) {
            const bool rides = ent->groundentity == mover;
            bool done;
            if (IsPlat(mover)) {
                // A rider waits for the plat to reach the top, a character wanting to board waits
                // for it at the bottom.
                done = rides ? mover->mover.state == MOVER_AT_TOP : mover->mover.state == MOVER_AT_BOTTOM;
            } else {
                Vector3 next;
                // For other movers the wait is over if the character is not aboard, the mover's
                // next think is due within 0.1 seconds, there is no route node, or the next node
                // lies within 128 units. The stored node number is one higher than the navigation
                // index, with 0 for none, hence the zero test before subtracting 1.
                done = !rides || mover->next_think <= level.time + 0.1f || !ent->nav_goal_node ||
                       (NAV_NodeOrigin(ent->nav_goal_node - 1, next) &&
                        Vec_Distance(next, ent->s.origin) <= MOVER_NEAR_NODE);
            }
            if (done) {
                // Both fields are cleared together: a target_ent left behind would start the wait
                // again, and hold_until would keep the stand routine coming here.
                ent->target_ent = nullptr;
                ent->hold_until = 0.0f;
                return;
            }
        }
        ent->hold_until = level.time + MOVER_RECHECK;
    }
    Edict* ground = ent->groundentity;
    // Entity 0 is the world, which is ground but not a ride. On a pushing mover the frame ends
    // here, so a rider does not go on to the fighting below.
    if (ground && ground->movetype == MOVETYPE_PUSH && ground != &g_edicts[0]) {
        if (!SafelyAboard(ent, ground)) {
            RunInPlace(ent);
            AI_FaceGroundNode(ent, ground);
        }
        return;
    }
    if (ent->enemy || AI_ChooseEnemy(ent)) {
        if (ent->enemy && ent->attack && AI_DecideAttack(ent)) {
            ent->attack(ent);
        }
        return;
    }
    Edict* awaited = ent->target_ent;
    // A lift moving vertically could meet a character standing close by. The position is tested
    // against the lift's bounds grown by 20 units on each side, while the node search uses the
    // lift's own bounds.
    if (awaited && awaited->velocity[2] != 0.0f) {
        Vector3 mins = awaited->abs_min;
        Vector3 maxs = awaited->abs_max;
        for (int i = 0; i < 3; ++i) {
            mins[i] -= MOVER_BOX_MARGIN;
            maxs[i] += MOVER_BOX_MARGIN;
        }
        const Vector3& o = ent->s.origin;
        if (o[0] >= mins[0] && o[0] <= maxs[0] && o[1] >= mins[1] && o[1] <= maxs[1] && o[2] >= mins[2] &&
            o[2] <= maxs[2]) {
            RunInPlace(ent);
            Vector3 node;
            if (NAV_FindNodeInBox(ent, awaited->abs_min, awaited->abs_max, node)) {
                AI_FacePoint(ent, node);
                M_TurnToIdealYaw(ent);
                M_WalkInDirection(ent, ent->ideal_yaw, MOVER_NODE_WALK);
            }
        }
    }
}

// Going to cover: run to the spot, then hide there (crouching when the
// threat could hit the standing body).
void KeepCover(Edict* ent) {
    // The callers guarantee a spot and a cover_ent. Beyond 64 units the character runs on; nearer,
    // it still runs if the spot is blocked for its box.
    Edict* spot = ent->combat_goalent;
    const float distance = Vec_Distance(spot->s.origin, ent->s.origin);
    const bool blocked = !AI_TraceClear(spot->s.origin, ent->mins, ent->maxs, ent, MASK_CHARACTER_CLIP);
    if (distance > COVER_SPOT_NEAR || (blocked && distance < COVER_SPOT_BLOCKED_NEAR)) {
        AI_SetMove(ent, ent->move_run);
        return;
    }
    // The eye is lowered just for this test, to ask whether the threat could hit even a crouched
    // body. If so, the spot is no cover and is given up. Both outcomes put the eye back to 4 below
    // the box top, for example 28 for a top of 32.
    ent->view_height = COVER_EYE_HEIGHT;
    if (AI_ClearShot(ent->cover_ent, ent, 0)) {
        ent->view_height = static_cast<int>(ent->maxs[2]) - 4;
        ent->aiflags &= ~AIFLAG_GOING_TO_COVER;
        ent->combat_goalent = nullptr;
        AI_SetMove(ent, ent->move_run);
        return;
    }
    ent->view_height = static_cast<int>(ent->maxs[2]) - 4;
    // Now tested at the restored eye height: crouching is needed when the threat has a shot at the
    // standing body. The entity is relinked because its box has changed.
    if (!AI_Crouched(ent) && AI_ClearShot(ent->cover_ent, ent, 0)) {
        ent->maxs[2] = AI_CROUCHED_TOP;
        g_engine.link_entity(ent);
        AI_SetMove(ent, ent->move_crouch_down, true);
    }
}

// The goal: run to it when far, else turn to what it points at. True when
// the frame ends here (running, or still turning).
bool SeekGoal(Edict* ent) {
    Edict* goal = ent->goal_ent;
    // The goal may have been freed since it was stored; dropping it lets the caller carry on with
    // the rest of the standing frame.
    if (!goal->in_use) {
        ent->goal_ent = nullptr;
        return false;
    }
    const float distance = Vec_Distance(goal->s.origin, ent->s.origin);
    const bool corner = AI_IsCastCorner(goal);
    // Path corners are run to at any distance, since touching one is what hands over the next
    // target. Other goals count as reached within 256 units.
    if (corner || distance > GOAL_FAR) {
        // While a cut-scene camera is active, this character triggers the corner from 32 units
        // away by calling its touch directly, with null for the contact details, instead of having
        // to collide with it.
        if (level.camera_active != 0.0f && ent->name_index == CUT_SCENE_WALKER && corner &&
            distance < CUT_SCENE_CORNER_NEAR && goal->touch) {
            goal->touch(goal, ent, nullptr, nullptr);
            return true;
        }
        // Zero means no node, so the run does not begin with a node left from an earlier route.
        ent->nav_goal_node = 0;
        AI_SetMove(ent, ent->move_runwalk ? ent->move_runwalk : ent->move_run, true);
        return true;
    }
    // A goal that names a target shows where to look; without one, or when it can't be found, the
    // goal itself is faced.
    Edict* face = goal->target ? G_PickTarget(goal->target) : nullptr;
    if (!face) {
        face = goal;
    }
    if (face != ent && !AI_FacesSquarely(ent, face)) {
        if (ent->avoid) {
            ent->avoid(ent, face, 1);
        } else {
            AI_FacePoint(ent, face->s.origin);
            M_TurnToIdealYaw(ent);
        }
        return true;
    }
    // Faced: the standing character goes on with its other business (gunfire,
    // enemies, idles); a goal it need not keep is done with.
    if (!(goal->aiflags & AIFLAG_KEEP_GOAL)) {
        ent->goal_ent = nullptr;
    }
    return false;
}

void Idle(Edict* ent) {
    if ((ent->aiflags & AIFLAG_GOING_TO_COVER) || (ent->spawnflags & 1) || !ent->idle) {
        return;
    }
    // Zero means not yet scheduled, so the first call just sets a time. With a random value of 0.5
    // the first idle comes after 7.5 seconds and the following one 22.5 seconds later. The random
    // part keeps characters from idling in step.
    if (ent->idle_time == 0.0f) {
        ent->idle_time = level.time + Com_RandomUnit() * IDLE_SPREAD;
    } else if (level.time > ent->idle_time) {
        ent->idle(ent);
        ent->idle_time = level.time + IDLE_SPREAD + Com_RandomUnit() * IDLE_SPREAD;
    }
}

void TakeUpTarget(Edict* ent) {
    if (ent->goal_ent || (ent->aiflags & AIFLAG_GOING_TO_COVER) || !ent->target) {
        return;
    }
    ent->goal_ent = G_PickTarget(ent->target);
    if (!ent->goal_ent) {
        g_engine.debug_print("%s can't find target %s at %s\n", ent->classname, ent->target,
                             G_VectorToString(ent->s.origin));
        // Forgetting the name stops the search and the message from repeating on every standing
        // frame.
        ent->target = nullptr;
    }
}

void RetryStandUp(Edict* ent) {
    if (!AI_Crouched(ent) || ent->stand_up_time == 0.0f || level.time < ent->stand_up_time) {
        return;
    }
    // With stand_up_time 10, each standing frame from 10 to 10.5 tries to rise. A frame after
    // that, say at 10.6, moves the time to 13.6. A stand_up_time of 0 means no retry is wanted.
    if (level.time - ent->stand_up_time <= STAND_UP_WINDOW) {
        if (AI_TryStand(ent)) {
            AI_SetMove(ent, ent->move_stand_up, true);
        }
    } else {
        ent->stand_up_time = level.time + STAND_UP_RETRY;
    }
}

void HoldPosition(Edict* ent) {
    if (!(ent->aiflags & AIFLAG_HOLD_POSITION) || ent->enemy || !ent->holdpos_ent) {
        return;
    }
    // Cover from something other than a character outranks the post: the character stays hidden
    // instead of running back.
    if ((ent->aiflags & AIFLAG_GOING_TO_COVER) && ent->cover_ent &&
        !(ent->cover_ent->server_flags & SERVER_FLAG_CHARACTER)) {
        return;
    }
    if (Vec_Distance(ent->holdpos_ent->s.origin, ent->s.origin) > HOLD_POSITION_RANGE) {
        AI_SetMove(ent, ent->move_run);
    }
}

// The shared walk of the walking and charging frames.
void Walk(Edict* ent, float distance) {
    // The flag describes this frame's step alone, so it is cleared before the step is tried.
    ent->aiflags &= ~AIFLAG_STEP_BLOCKED;
    // Kept from before the step, so that the ledge check below can compare or go back to it.
    const Vector3 before = ent->s.origin;
    distance = std::min(distance, MAX_STEP);
    if (ent->groundentity && distance != 0.0f && !(ent->aiflags & AIFLAG_STAND_GROUND)) {
        // A follower that is blocked neither gets the flag nor ends its move here.
        if (!M_WalkInDirection(ent, Yaw(ent), distance) && !ent->leader) {
            ent->aiflags |= AIFLAG_STEP_BLOCKED;
            if (EndsInGenericEnd(ent)) {
                AI_EndMove(ent);
            }
        }
    }
    if (Edict* avoided = ent->avoid_ent) {
        if (distance != 0.0f && !AI_StepBackFromLedge(ent, before) && EndsInGenericEnd(ent)) {
            const CastMove* move = ent->currentmove;
            AI_EndMove(ent);
            // AI_EndMove may leave the same move playing, which would walk at the ledge again next
            // frame; standing breaks that loop.
            if (ent->currentmove == move) {
                AI_SetMove(ent, ent->move_stand);
            }
            M_TurnToIdealYaw(ent);
            return;
        }
        // For 1.5 seconds after avoid_time the character turns to what it avoids, and its move
        // ends as soon as it faces it squarely. Later, a frame without travel keeps facing it, and
        // a frame with travel forgets it.
        if (level.time < ent->avoid_time + AVOID_FACE_TIME) {
            AI_FacePoint(ent, avoided->s.origin);
            if (AI_FacesSquarely(ent, avoided) && EndsInGenericEnd(ent)) {
                AI_EndMove(ent);
            }
        } else if (distance == 0.0f) {
            AI_FacePoint(ent, avoided->s.origin);
        } else {
            ent->avoid_ent = nullptr;
        }
    }
    // Tested after the block above, so an avoided entity dropped in this frame already gives way
    // to the enemy.
    if (!ent->avoid_ent && ent->enemy) {
        AI_FacePoint(ent, ent->enemy->s.origin);
    }
    M_TurnToIdealYaw(ent);
}

}  // namespace

// --- shared helpers -----------------------------------------------------------

void AI_SetMove(Edict* ent, const CastMove* move, bool restart) {
    if (!move) {
        return;
    }
    // Asking for the move already playing leaves its frame alone, so routines can call this every
    // frame without freezing the animation at its start.
    if (ent->currentmove != move || restart) {
        ent->currentmove = move;
        ent->s.frame = move->first_frame;
    }
}

bool AI_TryStand(Edict* ent) {
    ent->aiflags &= ~AIFLAG_CHOSE_CROUCH;
    // The box is raised before the trace, which reads it through ent->maxs. The trace has equal
    // start and end points, so it tests whether the standing box fits in place. On failure the top
    // goes back to 24, and no relink is needed because the raised box was never linked.
    ent->maxs[2] = ent->stand_height;
    const TraceResult tr =
        g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, ent->s.origin, ent, MASK_SHOT);
    if (tr.start_solid || tr.all_solid) {
        ent->maxs[2] = AI_CROUCHED_TOP;
        return false;
    }
    g_engine.link_entity(ent);
    return true;
}

void AI_Stand(Edict* ent) {
    AI_SetMove(ent, AI_Crouched(ent) && ent->move_crstand ? ent->move_crstand : ent->move_stand);
}

// Sets the wish alone; M_TurnToIdealYaw does the turning. Height is ignored, and a point straight
// above or below keeps the old yaw, as it gives no direction.
void AI_FacePoint(Edict* ent, const Vector3& point) {
    const Vector3 to = {point[0] - ent->s.origin[0], point[1] - ent->s.origin[1], 0.0f};
    if (to[0] != 0.0f || to[1] != 0.0f) {
        ent->ideal_yaw = G_VectorToYaw(to);
    }
}

// Recognised by its touch function, not by its class name; null gives false.
bool AI_IsCastCorner(const Edict* ent) {
    return ent && ent->touch == Misc_PathCornerCastTouch;
}

// --- frame routines -------------------------------------------------------------

void AI_FrameStand(Edict* ent, float distance) {
    if (distance != 0.0f) {
        M_WalkInDirection(ent, Yaw(ent), distance);
    }
    // Until the leader has a navigation node there is nothing to follow, so the whole frame is
    // skipped, enemies included.
    if (ent->leader && !ent->leader->nav_node_set) {
        return;
    }
    // A crouch of the character's own choosing lasts until it next stands still. It rises here
    // without the fit test that AI_TryStand makes.
    if (ent->aiflags & AIFLAG_CHOSE_CROUCH) {
        ent->aiflags &= ~AIFLAG_CHOSE_CROUCH;
        if (AI_Crouched(ent)) {
            ent->maxs[2] = ent->stand_height;
            g_engine.link_entity(ent);
            AI_SetMove(ent, ent->move_stand_up, true);
            return;
        }
    }
    const bool going_to_cover = (ent->aiflags & AIFLAG_GOING_TO_COVER) != 0;
    if (AI_Crouched(ent)) {
        if (ent->move_crstand && ent->currentmove != ent->move_crstand) {
            AI_SetMove(ent, ent->move_crstand);
        } else if (ent->leader && ent->leader->maxs[2] > AI_CROUCHED_TOP && !going_to_cover && AI_TryStand(ent)) {
            AI_SetMove(ent, ent->move_stand, true);
        }
    } else if (ent->move_crstand && ent->currentmove == ent->move_crstand) {
        AI_SetMove(ent, ent->move_stand);
    }
    if (!ent->groundentity) {
        AI_SetMove(ent, ent->move_jump);
        return;
    }
    if (OnMovingMover(ent)) {
        // Renewed on each frame the mover moves, so the wait lasts about a second past its last
        // movement. The other two times are pushed 3 seconds ahead, so the ride does not use them
        // up.
        ent->hold_until = level.time + MOVER_HOLD;
        ent->step_grace_time = level.time + ROUTE_WAIT;
        ent->wait = level.time + ROUTE_WAIT;
    }
    if (level.time < ent->hold_until) {
        HoldStill(ent);
        return;
    }
    Edict* leader = ent->leader;
    if (leader && !going_to_cover && leader->water_level <= 1 &&
        (!(ent->aiflags & AIFLAG_HOLD_POSITION) || ent->enemy) && AI_LeaderOutOfRange(ent, leader)) {
        // AI_EndFollow reads last_goal, so it has to be set first.
        ent->last_goal = leader;
        AI_EndFollow(ent);
        // If AI_EndFollow really started a move but the leader is within 48 units, the character
        // would push into it; it turns and walks away instead.
        if (ent->currentmove != ent->move_stand && ent->currentmove != ent->move_crstand &&
            Vec_Distance(leader->s.origin, ent->s.origin) < LEADER_TOO_CLOSE && ent->move_avoid_walk) {
            AI_TurnAwayFrom(ent, leader);
            AI_SetMove(ent, ent->move_avoid_walk);
        }
        return;
    }
    if (going_to_cover && ent->cover_ent && ent->combat_goalent) {
        KeepCover(ent);
        return;
    }
    if (ent->goal_ent && !ent->leader && !going_to_cover && ent->move_run && level.time > ent->goal_wait_time &&
        SeekGoal(ent)) {
        return;
    }
    // Guard duty calls the character back when the guarded entity is beyond guard_radius or out of
    // clear view, even if it is near.
    if (ent->guard_ent && !going_to_cover &&
        (Vec_Distance(ent->guard_ent->s.origin, ent->s.origin) > static_cast<float>(ent->guard_radius) ||
         !AI_ClearShot(ent, ent->guard_ent, 0))) {
        AI_StartMoveByHeight(ent);
        return;
    }
    if (AI_HearPlayerGunfire(ent)) {
        return;
    }
    // An enemy it already has is put through AI_SetEnemy again, so that a character that fell back
    // to standing takes up the fight.
    if (ent->enemy) {
        AI_SetEnemy(ent, ent->enemy);
        return;
    }
    if (AI_ChooseEnemy(ent)) {
        return;
    }
    // These four run in turn with no early exit between them, so a later one can replace the move
    // an earlier one chose; returning to the held position comes last and wins.
    Idle(ent);
    TakeUpTarget(ent);
    RetryStandUp(ent);
    HoldPosition(ent);
}

void AI_FrameWalk(Edict* ent, float distance) {
    Walk(ent, distance);
}

// Making the enemy the avoided entity lets Walk keep facing it and apply its ledge check. Without
// an enemy an earlier avoid_ent stays in force.
void AI_FrameCharge(Edict* ent, float distance) {
    if (ent->enemy) {
        ent->avoid_ent = ent->enemy;
    }
    Walk(ent, distance);
}

void AI_FrameStrafe(Edict* ent, float distance) {
    ent->aiflags &= ~AIFLAG_STEP_BLOCKED;
    distance = std::min(distance, MAX_STEP);
    // Sideways means yaw plus 90: facing 0 steps toward 90, and facing 300 gives 390, which wraps
    // to 30.
    if (distance != 0.0f && !M_WalkInDirection(ent, Cast_AngleMod(Yaw(ent) + 90.0f), distance)) {
        ent->aiflags |= AIFLAG_STEP_BLOCKED;
        const CastMove* move = ent->currentmove;
        AI_EndMove(ent);
        // If the end function changed nothing, the character would strafe into the same obstacle
        // again, so it runs instead.
        if (ent->currentmove == move) {
            AI_SetMove(ent, ent->move_run);
        }
    }
    if (ent->avoid_ent) {
        AI_FacePoint(ent, ent->avoid_ent->s.origin);
    } else if (ent->enemy) {
        AI_FacePoint(ent, ent->enemy->s.origin);
    }
    M_TurnToIdealYaw(ent);
}

void AI_FrameFaceAndStep(Edict* ent, float distance) {
    if (ent->enemy) {
        AI_FacePoint(ent, ent->enemy->s.origin);
    }
    M_TurnToIdealYaw(ent);
    if (distance == 0.0f) {
        return;
    }
    if (!M_WalkInDirection(ent, Yaw(ent), distance)) {
        // After a blocked step it tries once more at half length, at a random choice of 60 degrees
        // to either side or straight ahead, where the shorter step may still fit. A distance of 8
        // becomes 4. Failing again is accepted.
        static constexpr float OFFSETS[3] = {-60.0f, 0.0f, 60.0f};
        M_WalkInDirection(ent, Cast_AngleMod(Yaw(ent) + OFFSETS[Com_Random15() % 3]), distance * 0.5f);
    }
}

void AI_FrameNudge(Edict* ent, float distance) {
    if (distance != 0.0f) {
        M_WalkInDirection(ent, Yaw(ent), distance);
    }
    // The living are done after the step; turning and the slow fall below are for the dead.
    if (ent->health > 0 && ent->dead_state != DEAD_DEAD) {
        return;
    }
    M_TurnToIdealYaw(ent);
    // Applies to a body dropping faster than 50 with little sideways speed, and just when its
    // gravity was already below normal; an ordinary corpse keeps its full fall.
    if (ent->velocity[2] < -FLOAT_FALL_SPEED && std::fabs(ent->velocity[0]) < FLOAT_FALL_SPEED &&
        std::fabs(ent->velocity[1]) < FLOAT_FALL_SPEED && !ent->groundentity && ent->gravity_scale < 1.0f) {
        ent->gravity_scale = FLOATING_GRAVITY;
    }
}

void AI_FrameBurning(Edict* ent, float distance) {
    if (ent->onfire_frames <= 0) {
        AI_SetMove(ent, ent->move_stand);
        return;
    }
    if (!ent->groundentity) {
        return;
    }
    // The yaw is set outright instead of turned gradually, so the run below goes exactly the way
    // the body faces.
    ent->s.angles[1] = ent->ideal_yaw;
    if (M_WalkInDirection(ent, ent->ideal_yaw, distance * 0.5f) && AI_ProbeSidestep(ent, 64.0f, 0.0f, 1)) {
        return;
    }
    // How far and at what angle to look, and how many degrees to turn if that way is open.
    struct Probe {
        float distance;
        float angle;
        float turn;
    };
    static constexpr Probe PROBES[4] = {{128, 30, 30}, {32, 45, 30}, {64, 100, 100}, {8, 150, 150}};
    // The first open way wins, from a long look slightly aside to a short one almost behind. The
    // starting side is random, but the turn follows the side the probe returns: from yaw 90, a
    // result of -1 on the first entry gives 60. If all four fail, the heading stays and the next
    // frame tries again.
    for (const Probe& p : PROBES) {
        const int side = AI_ProbeSidestep(ent, p.distance, p.angle, (Com_Random15() & 1) ? 1 : -1);
        if (side != 0) {
            ent->ideal_yaw = Cast_AngleMod(ent->ideal_yaw + static_cast<float>(side) * p.turn);
            return;
        }
    }
}

void AI_FrameGoal(Edict* ent, float distance) {
    if (ent->goal_ent && ent->goal_ent->in_use) {
        AI_MoveToEntity(ent, ent->goal_ent, distance);
    }
}

void AI_JumpThink(Edict* ent) {
    const CastMove* move = ent->currentmove;
    if (!move) {
        return;
    }
    if (!ent->groundentity) {
        // Hold the frame: the move goes on once the character lands.
        ent->s.frame += move->last_frame < move->first_frame ? 1 : -1;
        return;
    }
    const float fall = ent->jump_top - ent->s.origin[2];
    // Reset to the landing height before the damage, so the same fall is not charged again on the
    // next call.
    ent->jump_top = ent->s.origin[2];
    if (fall > FALL_HURTS) {
        // Damage grows with the square of the drop: 300 units give 3 * 3 + 2 = 11, and 500 give
        // 27.
        const float h = fall / 100.0f;
        const int damage = static_cast<int>(h * h + 2.0f);
        const Vector3 up = {0, 0, 1};
        Combat_Damage(ent, &g_edicts[0], &g_edicts[0], nullptr, ent->s.origin, &up, damage, 0, 0, CAUSE_FALLING);
        // The damage may have removed the character, in which case its move must not be touched.
        if (!ent->in_use) {
            return;
        }
    }
    // After a drop of 48 or more the move goes on for now. As jump_top was reset, the next call on
    // level ground sees a fall of 0 and ends it.
    if (fall < FALL_ENDS_JUMP && move->end) {
        move->end(ent);
    }
}

// --- end functions ------------------------------------------------------------------

void AI_EndToStand(Edict* ent) {
    if (ent->groundentity) {
        AI_SetMove(ent, ent->move_stand);
    }
}

void AI_EndClimb(Edict* ent) {
    if (!ent->move_run) {
        return;
    }
    AI_SetMove(ent, AI_Crouched(ent) && ent->move_crwalk ? ent->move_crwalk : ent->move_run);
}

// Compares with the crouched top of 24 itself, not with the standing height as AI_Crouched does.
// Without a crouched walk it falls back to the run.
void AI_StartMoveByHeight(Edict* ent) {
    AI_SetMove(ent, ent->maxs[2] > AI_CROUCHED_TOP || !ent->move_crwalk ? ent->move_run : ent->move_crwalk);
}

// Callers set last_goal first. A goal nearer than 280 units and slower than 200 is followed at the
// lighter pace, unless it is the enemy. Otherwise the character runs, except toward its own
// goal_ent or guard_ent, where the move stays as it was; AI_FrameStand therefore checks afterwards
// whether a move began.
void AI_EndFollow(Edict* ent) {
    const Edict* goal = ent->last_goal;
    if (!goal || !ent->move_run) {
        return;
    }
    const float speed = Vec_Length(goal->velocity);
    if (goal != ent->enemy && Vec_Distance(goal->s.origin, ent->s.origin) < FOLLOW_WALK_RANGE &&
        speed < FOLLOW_WALK_SPEED && ent->move_runwalk) {
        AI_SetMove(ent, ent->move_runwalk);
    } else if (goal != ent->goal_ent && goal != ent->guard_ent) {
        AI_SetMove(ent, ent->move_run);
    }
}

// Also called early by the frame routines when a step is blocked, and it may leave currentmove
// unchanged, so callers that must break off compare the move before and after.
void AI_EndMove(Edict* ent) {
    ent->s.light_flags &= ~AI_LIGHT_FLAME;
    // A dead or freed enemy is dropped first, so that neither cover nor attack is chosen against
    // it.
    if (ent->enemy && !Alive(ent->enemy)) {
        ent->enemy = nullptr;
    }
    if (ent->enemy) {
        if (AI_SeekCover(ent)) {
            // Taking cover may already have started an evade move; running would cut that off.
            if (ent->currentmove != ent->move_evade && ent->currentmove != ent->move_stand_evade) {
                AI_SetMove(ent, ent->move_run);
            }
            return;
        }
        // True means the check has dealt with the enemy and picked the move, so nothing more is
        // set here.
        if (ent->checkattack && ent->checkattack(ent)) {
            return;
        }
    }
    // Standing is set before talk so that talk can replace it. An enemy still alive afterwards,
    // whether kept or gained while talking, turns the choice into a run.
    AI_SetMove(ent, ent->move_stand);
    if (ent->talk) {
        ent->talk(ent);
    }
    if (ent->enemy && Alive(ent->enemy)) {
        AI_SetMove(ent, ent->move_run);
    }
}

CastFrameAiFn Cast_StandRoutine() {
    return AI_FrameStand;
}
