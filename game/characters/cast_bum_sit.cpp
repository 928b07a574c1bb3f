// The seated bum: his nine moves and his callbacks; his spawn, pain and death
// are the types' shared ones over his row and his own cries and moves. He
// holds his ground, has no attack callbacks and only ever plays his own moves.
#include "game/characters/cast_bum_sit.h"

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_frames.h"
#include "game/characters/cast_pain.h"
#include "game/characters/cast_types.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"

namespace {

constexpr float ATTENUATION_IDLE = 3.0f;
// Name indexes that take the stand idle where the others take the fourth idle.
constexpr int QUIET_NAMES[] = {33, 34};

constexpr int GENDER_MALE = 1;

#define BUM_FRAMES(name, first, last, ai, think) \
    constexpr auto name = CastFrames<MoveLength(first, last)>(ai, 0.0f, think, EVERY_FRAME)
BUM_FRAMES(STAND, 0, 51, AI_FrameStand, Cast_BumSit_TalkThink);
BUM_FRAMES(GESTURE, 52, 84, AI_FrameStand, Cast_BumSit_TalkThink);
BUM_FRAMES(SHUFFLE, 85, 139, AI_FrameStand, nullptr);
BUM_FRAMES(BURNING, 85, 139, Cast_BumSit_FrameBurning, nullptr);
BUM_FRAMES(IDLE4, 140, 174, nullptr, nullptr);
BUM_FRAMES(PAIN1, 175, 188, nullptr, nullptr);
BUM_FRAMES(PAIN2, 189, 204, nullptr, nullptr);
BUM_FRAMES(DEATH1, 205, 220, nullptr, nullptr);
BUM_FRAMES(DEATH2, 221, 237, nullptr, nullptr);
#undef BUM_FRAMES

constexpr const CastMove* Move(BUM_MOVE move) {
    return &CAST_BUM_SIT_MOVES[move];
}

void Play(Edict* self, BUM_MOVE move) {
    AI_SetMove(self, Move(move), true);
}

bool QuietName(int name_index) {
    for (const int n : QUIET_NAMES) {
        if (n == name_index) {
            return true;
        }
    }
    return false;
}

}  // namespace

const CastMove CAST_BUM_SIT_MOVES[BUM_MOVE_COUNT] = {
    {0, 51, STAND.data(), Cast_BumSit_Talk},
    {52, 84, GESTURE.data(), Cast_BumSit_Talk},
    {85, 139, SHUFFLE.data(), Cast_BumSit_Talk},
    {85, 139, BURNING.data(), nullptr},
    {140, 174, IDLE4.data(), Cast_BumSit_Talk},
    {175, 188, PAIN1.data(), Cast_BumSit_Talk},
    {189, 204, PAIN2.data(), Cast_BumSit_Talk},
    {205, 220, DEATH1.data(), AI_EndDeath},
    {221, 237, DEATH2.data(), AI_EndDeath},
};

namespace {

const CastCallbacks BUM_CALLBACKS = {
    Cast_BumSit_Pain, Cast_BumSit_Die,  nullptr, nullptr, nullptr, Cast_BumSit_Talk, Cast_BumSit_Avoid,
    Cast_BumSit_Backoff, Cast_BumSit_CatchFire,
};

// He only ever stands: every other move field stays empty.
const CastMoveFields BUM_MOVE_FIELDS = [] {
    CastMoveFields m{};
    m.stand = Move(BUM_STAND);
    return m;
}();

// His cries and his two flinches and deaths, drawn whatever was hit; the
// skill plays no part and he holds no grudge.
const CastPainScheme BUM_PAIN = [] {
    CastPainScheme s{};
    s.pain_cry = CastPainCry::Own;
    s.death_cry = CastDeathCry::Own;
    s.own_pain = {"actors/bum/pain.wav", CHAN_VOICE, ATTENUATION_IDLE, false};
    s.own_death = {"actors/bum/death.wav", CHAN_VOICE, ATTENUATION_IDLE, false};
    s.drawn_flinch = {{Move(BUM_PAIN2), Move(BUM_PAIN1), nullptr}, 2};
    s.drawn_death = {{Move(BUM_DEATH2), Move(BUM_DEATH1), nullptr}, 2};
    s.skill_free = true;
    s.keeps_peace = true;
    s.cries_burning = true;
    return s;
}();

}  // namespace

void Spawn_cast_bum_sit(Edict* ent) {
    Cast_SpawnType(ent, {CastType::BumSit, &BUM_CALLBACKS, &BUM_MOVE_FIELDS, {}, {}, false});
}

void Cast_BumSit_Talk(Edict* self) {
    const bool resting = self->currentmove == Move(BUM_IDLE4);
    const int r = Com_Random15() % (resting ? 3 : 5);
    switch (r) {
        case 0:
            Play(self, BUM_STAND);
            break;
        case 1:
            Play(self, BUM_GESTURE);
            break;
        case 2:
            Play(self, BUM_SHUFFLE);
            break;
        default:
            Play(self, QuietName(self->name_index) ? BUM_STAND : BUM_IDLE4);
            break;
    }
}

void Cast_BumSit_TalkThink(Edict* self) {
    AI_TalkThink(self, GENDER_MALE);
}

void Cast_BumSit_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int /*object*/) {
    Cast_PainCommon(self, other, knockback, damage, part, BUM_PAIN);
}

void Cast_BumSit_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                     int /*object*/) {
    Cast_DieCommon(self, inflictor, attacker, damage, point, part, BUM_PAIN, nullptr);
}

void Cast_BumSit_Avoid(Edict* self, Edict* /*other*/, int /*face*/) {
    if (self->health <= 0 || self->dead_state == DEAD_DEAD) {
        return;
    }
    Play(self, BUM_SHUFFLE);
}

void Cast_BumSit_Backoff(Edict* self, Edict* other) {
    Voice_Random(self, other, VOICE_BUM, 0);
}

void Cast_BumSit_CatchFire(Edict* self, Edict* /*other*/) {
    self->enemy = nullptr;
    if (self->health > 0 && self->dead_state != DEAD_DEAD) {
        Play(self, BUM_BURNING);
    }
}

void Cast_BumSit_FrameBurning(Edict* self, float /*distance*/) {
    if (self->onfire_frames <= 0) {
        AI_SetMove(self, self->move_stand);
    }
}
