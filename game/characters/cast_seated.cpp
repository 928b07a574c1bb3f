// The seated thug's rise and his avoid reaction. The think rises him the
// first time his move is anything but a seated idle; after that the standing
// idle is his stand move and he behaves as any thug.
#include <array>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/characters/cast_seated.h"
#include "game/services/character_services.h"

namespace {

// Holds back a move chosen for a seated character until he has got up. Cast_ThugSit_WantsToRise
// notices the move by its first frame, Cast_ThugSit_StandUp parks it in oldcurrentmove and starts
// the rise, and the rise's end function puts it back. Setting move_stand marks the rise as done,
// so it happens once. The avoid callback picks a move by stance and room, and that move is held
// back in the same way if its frames lie outside the seated range.
constexpr int SEATED_FIRST = 47;      // the seated idles start within 47..396
constexpr int SEATED_LAST = 396;
constexpr int RISE_FIRST = 408;
constexpr int RISE_LAST = 416;
constexpr int STAND_FIRST = 417;
constexpr int STAND_LAST = 429;
constexpr int32_t RISEN_SPAWNFLAG = 0x80;
constexpr int LEFT_PISTOL_PART = 3;
constexpr int RIGHT_PISTOL_PART = 4;
constexpr float CROUCHED_TOP = 24.0f;
constexpr float BACK_AWAY_RANGE = 72.0f;
constexpr float SIDESTEP = 48.0f;
constexpr float SIDESTEP_ANGLE = 90.0f;

// The frame table is built at compile time, so it holds this wrapper and the real routine is
// looked up on each call. When there is none, the frame does nothing.
void StandIdle(Edict* self, float distance) {
    if (const CastFrameAiFn stand = Cast_StandRoutine()) {
        stand(self, distance);
    }
}

// One entry for each frame from 408 to 416, nine in all. The length must follow the range, since
// the move points straight at this data.
constexpr std::array<CastFrame, RISE_LAST - RISE_FIRST + 1> RISE_FRAMES = [] {
    std::array<CastFrame, RISE_LAST - RISE_FIRST + 1> frames{};
    for (CastFrame& f : frames) {
        f = {nullptr, 0.0f, nullptr};
    }
    return frames;
}();

constexpr std::array<CastFrame, STAND_LAST - STAND_FIRST + 1> STAND_FRAMES = [] {
    std::array<CastFrame, STAND_LAST - STAND_FIRST + 1> frames{};
    for (CastFrame& f : frames) {
        f = {StandIdle, 0.0f, nullptr};
    }
    return frames;
}();

}  // namespace

const CastMove CAST_THUG_SIT_RISE = {RISE_FIRST, RISE_LAST, RISE_FRAMES.data(), Cast_ThugSit_ResumeMove};
const CastMove CAST_THUG_SIT_STAND = {STAND_FIRST, STAND_LAST, STAND_FRAMES.data(), nullptr};

bool Cast_ThugSit_WantsToRise(const Edict* self) {
    // The move_stand test stops a second rise: the rise starts at 408, outside 47 to 396, and
    // would otherwise count as a reason to rise. currentmove is tested last, before it is read
    // below.
    if (self->health <= 0 || self->dead_state || self->avoid != Cast_ThugSit_Avoid ||
        self->move_stand == &CAST_THUG_SIT_STAND || !self->currentmove) {
        return false;
    }
    const int first = self->currentmove->first_frame;
    return first < SEATED_FIRST || first > SEATED_LAST;
}

void Cast_ThugSit_StandUp(Edict* self) {
    // Must come before currentmove is overwritten, or the chosen move is lost.
    self->oldcurrentmove = self->currentmove;
    self->move_stand = &CAST_THUG_SIT_STAND;
    self->currentmove = &CAST_THUG_SIT_RISE;
    self->move_nextframe = CAST_THUG_SIT_RISE.first_frame;   // the think plays it next
    self->spawnflags |= RISEN_SPAWNFLAG;
    self->s.parts[LEFT_PISTOL_PART].flags = 0;
    self->s.parts[RIGHT_PISTOL_PART].flags = 0;
}

void Cast_ThugSit_ResumeMove(Edict* self) {
    // A move saved as none, or the rise itself, leaves him standing.
    const CastMove* next = self->oldcurrentmove;
    // Resuming the rise would play it again and again, as this is its own end function.
    if (!next || next == &CAST_THUG_SIT_RISE) {
        next = &CAST_THUG_SIT_STAND;
    }
    // The move driver starts it at its first frame.
    self->currentmove = next;
    self->oldcurrentmove = nullptr;
}

void Cast_ThugSit_Avoid(Edict* self, Edict* other, int face) {
    if (self->health <= 0 || self->dead_state || !self->groundentity) {
        return;
    }
    self->avoid_time = level.time;
    if (other) {
        Vector3 dir = {other->s.origin[0] - self->s.origin[0], other->s.origin[1] - self->s.origin[1], 0.0f};
        // Without face he turns his back on the other, so the forward avoid walk below leads away.
        if (!face) {
            dir = {-dir[0], -dir[1], 0.0f};
        }
        self->ideal_yaw = G_VectorToYaw(dir);
    }
    self->avoid_ent = face ? other : nullptr;

    const CastMove* move = nullptr;
    if (self->maxs[2] <= CROUCHED_TOP) {
        move = self->move_avoid_crwalk;
    } else if (self->aiflags & CAST_AI_STAND_GROUND) {
        const int side = (Com_Random15() & 1) ? 1 : -1;
        // Both probes get the same random side, one from his present heading and one from the
        // heading he wants. If they disagree he only turns and keeps his move; if they agree, a
        // negative result steps left, a positive one right, and 0 leaves the move alone.
        const float turn = Cast_AngleMod(self->ideal_yaw - Cast_Yaw(self));
        const int first = AI_ProbeSidestep(self, SIDESTEP, SIDESTEP_ANGLE, side);
        const int second = AI_ProbeSidestep(self, SIDESTEP, turn + SIDESTEP_ANGLE, side);
        if (first != second) {
            M_TurnToIdealYaw(self);
            return;
        }
        move = first < 0 ? self->move_lside_step : first > 0 ? self->move_rside_step : nullptr;
    } else if (!other || !face || Vec_Distance(self->s.origin, other->s.origin) > BACK_AWAY_RANGE) {
        move = self->move_avoid_walk;
    } else {
        move = self->move_avoid_reverse_walk;
    }
    if (move) {
        self->currentmove = move;
        self->s.frame = move->first_frame;
    }
}
