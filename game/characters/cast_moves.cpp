// The move-frame driver and the think every character runs ten times a
// second: play one frame of the current move, then keep the body up to date
// (ground, water, effects) and watch a missing entity.
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/characters/cast_thug_sit.h"
#include "game/combat/combat.h"
#include "game/services/character_services.h"
#include "shared/entity_effects.h"
#include "shared/render_flags.h"

namespace {

// Drives a character's animation and upkeep from one repeating think. Cast_Think first settles
// enemy, goal and fear, then lets M_MoveFrame advance the current move by one frame and run that
// frame's callbacks, and then refreshes ground, view height, water and effects. The callbacks may
// free the entity or change its move, so both functions test in_use again before they touch it
// further. The state that lasts between thinks lives in the entity: the frame number, the move,
// the air and ground times and the missing counter.
constexpr float THINK_TIME = 0.1f;
constexpr float FROZEN_THINK_TIME = 0.3f;      // friends wait out a cut-scene
constexpr float HOME_DISTANCE = 256.0f;
constexpr float AIR_GAP = 0.15f;               // an air think older than one frame starts a new fall
constexpr int FRIENDLY_GROUP = 1;
constexpr int SEATED_DEATH_DAMAGE = 10;

// Bits that last one think only: Cast_ClearFrameEffects removes them after the move frame has run.
constexpr int32_t EFFECT_FRAME_BITS = EF_SHELL | EF_OVERLAY;

// The frames of a move in rising order, whichever way it plays, so that one range test serves both
// directions.
struct FrameRange {
    int low;
    int high;
    bool backwards;
};

// A move from frame 30 to frame 20 gives low 20, high 30, backwards true. A move of a single frame
// counts as forwards.
FrameRange RangeOf(const CastMove* move) {
    const bool backwards = move->last_frame < move->first_frame;
    return {backwards ? move->last_frame : move->first_frame, backwards ? move->first_frame : move->last_frame,
            backwards};
}

// An unset, negative or non-finite scale counts as 1, so the walking distance of a frame can't
// become zero or invalid through it.
float ScaleOf(const Edict* ent) {
    return std::isfinite(ent->scale) && ent->scale > 0.0f ? ent->scale : 1.0f;
}

void DropDeadEnemy(Edict* ent) {
    if (ent->enemy && ent->enemy->health < 1) {
        ent->enemy = nullptr;
    }
}

// The watched entity: found missing once it stays unseen for misstime thinks.
void WatchMissing(Edict* ent) {
    // Both a time and an entity are needed; with either unset nothing is watched.
    if (!ent->misstime || !ent->missent) {
        return;
    }
    // Once found, the goal follows the enemy on each think, which clears the goal when there is no
    // enemy.
    if (ent->missing_found) {
        ent->goal_ent = ent->enemy;
        return;
    }
    const bool seen = AI_CanSee(ent, ent->missent) != 0;
    // A sighting within the limit restarts the count. With misstime 20, the 21st unseen think in a
    // row passes the limit and makes the missing entity the goal; seeing it after that sets
    // missing_found instead of restarting the count.
    if (seen && static_cast<float>(ent->misstime) >= ent->missing_ticks) {
        ent->missing_ticks = 0.0f;
        return;
    }
    ent->missing_ticks += 1.0f;
    if (ent->missing_ticks > static_cast<float>(ent->misstime)) {
        if (seen) {
            ent->missing_found = 1;
        } else {
            ent->goal_ent = ent->missent;
        }
    }
}

}  // namespace

// -90 gives 270 and 725 gives 5; a non-finite angle gives 0.
float Cast_AngleMod(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    float a = std::fmod(angle, 360.0f);
    if (a < 0.0f) {
        a += 360.0f;
    }
    // Adding 360 to a tiny negative remainder can round up to exactly 360, which must come out as
    // 0.
    return a >= 360.0f ? 0.0f : a;
}

Vector3 Cast_EyePoint(const Edict* ent) {
    Vector3 eye = ent->s.origin;
    eye[2] += static_cast<float>(ent->view_height);
    return eye;
}

void Cast_ClearFrameEffects(Edict* ent) {
    ent->s.effects &= ~EFFECT_FRAME_BITS;
    ent->s.render_flags &= ~(ERF_SHELL_BLUE | ERF_SHELL_GREEN | ERF_SHELL_RED);
}

void M_MoveFrame(Edict* ent) {
    // Set before the callbacks run, so a think time that one of them chooses stands.
    ent->next_think = level.time + THINK_TIME;
    const CastMove* move = ent->currentmove;
    if (!move) {
        return;
    }
    FrameRange range = RangeOf(move);
    bool jumped = false;
    // A requested frame is taken only if the current move contains it; otherwise the request stays
    // pending. Zero means no request, so frame 0 can't be asked for this way.
    if (ent->move_nextframe && ent->move_nextframe >= range.low && ent->move_nextframe <= range.high) {
        ent->s.frame = ent->move_nextframe;
        ent->move_nextframe = 0;
        jumped = true;
    }
    if (!jumped) {
        // The end routine runs one think after the last frame was played, and may install another
        // move. The range is then taken anew, or the old limits would be applied to the new move.
        if (ent->s.frame == move->last_frame && move->end) {
            move->end(ent);
            // The end may have stopped the body, freed it or cleared the move.
            if (!ent->in_use || (ent->server_flags & SERVER_FLAG_DEAD_CHARACTER)) {
                return;
            }
            move = ent->currentmove;
            if (!move) {
                return;
            }
            range = RangeOf(move);
        }
        // A frame outside the range means the move has just changed, so it starts at its first
        // frame. Inside the range the frame steps on and wraps from the last to the first.
        if (ent->s.frame < range.low || ent->s.frame > range.high) {
            ent->s.frame = move->first_frame;
        } else if (range.backwards) {
            ent->s.frame = ent->s.frame - 1 < move->last_frame ? move->first_frame : ent->s.frame - 1;
        } else {
            ent->s.frame = ent->s.frame + 1 > move->last_frame ? move->first_frame : ent->s.frame + 1;
        }
    }
    if (!move->frames) {
        return;
    }
    // The table is indexed in playing order: in a move from 30 down to 20, frame 30 is entry 0 and
    // frame 20 is entry 10.
    const int index = range.backwards ? move->first_frame - ent->s.frame : ent->s.frame - move->first_frame;
    const CastFrame& frame = move->frames[index];
    if (frame.ai) {
        frame.ai(ent, frame.distance * ScaleOf(ent));
        if (!ent->in_use) {
            return;
        }
        // An ai routine that clears the move gets the old one back, so the next think still has
        // something to play. The think below belongs to the frame chosen above, even if ai changed
        // the move.
        if (!ent->currentmove) {
            ent->currentmove = move;
            if (!G_IsClass(ent, "cast_bum_sit")) {
                g_engine.debug_print("M_MoveFrame: NULL currentmove\n");
            }
        }
    }
    if (frame.think) {
        frame.think(ent);
    }
}

void Cast_Think(Edict* ent) {
    ent->s.light_flags &= ~ELF_FLAME_STREAM;
    // The wait returns before any upkeep, so the move, water and missing counter all stand still
    // for friends during the scene.
    if (level.camera_active != 0.0f && ent->cast_group == FRIENDLY_GROUP) {
        ent->next_think = level.time + FROZEN_THINK_TIME;
        return;
    }

    DropDeadEnemy(ent);
    // Idle is judged by the first frame's ai routine. A character with no other goal that stands
    // more than 256 units from its start gets the start as its goal.
    const CastMove* move = ent->currentmove;
    if (!(ent->aiflags & AIFLAG_GOING_TO_COVER) && !ent->goal_ent && move && move->frames &&
        move->frames[0].ai == Cast_StandRoutine() && ent->start_ent && ent->start_ent->in_use &&
        Vec_Distance(ent->start_ent->s.origin, ent->s.origin) > HOME_DISTANCE) {
        ent->goal_ent = ent->start_ent;
    }
    if ((ent->aiflags & AIFLAG_SCARED) && !(ent->aiflags & AIFLAG_GOING_TO_COVER)) {
        ent->aiflags &= ~AIFLAG_SCARED;
    }
    if (Cast_ThugSit_WantsToRise(ent)) {
        Cast_ThugSit_StandUp(ent);
    }

    if (ent->groundentity) {
        ent->ground_time = level.time;
    } else {
        // Air thinks normally come 0.1 s apart, so a gap above 0.15 s means the body was not
        // falling on the previous think and the top is measured afresh. While it still rises, the
        // top follows it.
        if (level.time - ent->air_time > AIR_GAP || ent->s.origin[2] > ent->jump_top) {
            ent->jump_top = ent->s.origin[2];
        }
        ent->air_time = level.time;
    }

    if (ent->currentmove) {
        M_MoveFrame(ent);
        if (!ent->in_use) {
            return;
        }
    } else if (G_IsClass(ent, "cast_bum_sit")) {
        // A seated bum without a move is killed, with entity 0 as inflictor and attacker; its die
        // callback may free it.
        ent->health = 0;
        if (ent->die) {
            ent->die(ent, &g_edicts[0], &g_edicts[0], SEATED_DEATH_DAMAGE, ent->s.origin, 0, 0);
            if (!ent->in_use) {
                return;
            }
        }
    } else {
        g_engine.debug_print("classname:%s\n", ent->classname ? ent->classname : "");
    }

    // The ground is looked up again only when the entity was linked since the last check. Finding
    // ground stops all motion, so a thrown body doesn't slide on.
    if (ent->link_count != ent->last_ground_link) {
        ent->last_ground_link = ent->link_count;
        Cast_CheckGround(ent);
        if (ent->groundentity) {
            ent->velocity = {0.0f, 0.0f, 0.0f};
        }
    }

    // The eye stays 4 units under the top of the box: a top of 32 gives 28.
    ent->view_height = static_cast<int>(ent->maxs[2]) - 4;
    Cast_CheckWaterLevel(ent);
    Cast_WaterEffects(ent);
    if (!ent->in_use) {
        return;
    }
    Cast_ClearFrameEffects(ent);
    // Repeated because the frame may have killed the enemy, and WatchMissing can copy the enemy
    // into the goal.
    DropDeadEnemy(ent);
    WatchMissing(ent);
}
