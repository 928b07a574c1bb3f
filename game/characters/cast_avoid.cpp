// The avoid callback's rule, one for every character type that makes way:
// face the other or turn the back to it, then walk, back away or side-step.
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"

namespace {
constexpr float SIDE_STEP_PROBE = 48.0f;
constexpr float BACK_AWAY_WITHIN = 72.0f;
}  // namespace

void Cast_Avoid(Edict* self, Edict* other, int face) {
    if (self->health <= 0 || self->dead_state == DEAD_DEAD || !self->groundentity) {
        return;
    }
    if (!other) {
        // The other went between frames: back to the stand.
        AI_SetMove(self, self->move_stand);
        return;
    }
    self->avoid_time = level.time;
    if (face) {
        AI_FacePoint(self, other->s.origin);
        self->avoid_ent = other;
    } else {
        // Its back to the other.
        self->ideal_yaw = Cast_AngleMod(G_VectorToYaw(AI_Between(self->s.origin, other->s.origin)) + 180.0f);
        self->avoid_ent = nullptr;
    }
    if (self->maxs[2] <= AI_CROUCHED_TOP) {
        AI_SetMove(self, self->move_avoid_crwalk, true);
        return;
    }
    if (self->aiflags & AIFLAG_STAND_GROUND) {
        // A side step on one side, probed square to its facing and square
        // to the way it is about to face: both must agree.
        const int side = (Com_Random15() & 1) ? 1 : -1;
        const float turn = Ang_Delta(self->ideal_yaw, self->s.angles[1]);
        const int first = AI_ProbeSidestep(self, SIDE_STEP_PROBE, 90.0f, side);
        const int second = AI_ProbeSidestep(self, SIDE_STEP_PROBE, turn + 90.0f, side);
        if (first != second) {
            M_TurnToIdealYaw(self);
        } else if (first < 0) {
            AI_SetMove(self, self->move_lside_step, true);
        } else if (first > 0) {
            AI_SetMove(self, self->move_rside_step, true);
        }
        return;
    }
    const bool close = Vec_Distance(self->s.origin, other->s.origin) <= BACK_AWAY_WITHIN;
    AI_SetMove(self, (face && close) ? self->move_avoid_reverse_walk : self->move_avoid_walk, true);
}
