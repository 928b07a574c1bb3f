// The seated bum: his spawn, his nine moves and his callbacks. He holds his
// ground, has no attack callbacks and only ever plays his own moves.
#include "game/characters/cast_bum_sit.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_local.h"
#include "game/characters/cast_types.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"

namespace {

constexpr Vector3 BUM_MINS = {-24, -24, -24};
constexpr Vector3 BUM_MAXS = {24, 24, 48};
constexpr int DEFAULT_HEALTH = 100;
constexpr float ATTACK_RANGE = 64.0f;
constexpr int MASS = 200;
constexpr int GENDER_MALE = 1;
constexpr int32_t AI_MAY_TALK = 0x2000000;
constexpr int32_t AI_IN_CONVERSATION = 0x10000;
constexpr float ATTENUATION_IDLE = 3.0f;
constexpr float PAIN_DEBOUNCE = 3.0f;
constexpr int SECOND_MOVE_BELOW = 51;   // rand() % 100 below this: the second pain or death
// Name indexes that take the stand idle where the others take the fourth idle.
constexpr int QUIET_NAMES[] = {33, 34};

constexpr const char* CIGAR_BOUNDS = "models/actors/runt/cigar.mdx";
constexpr const char* PART_MODELS[3] = {"models/actors/bum_sit/head.mdx", "models/actors/bum_sit/legs.mdx",
                                        "models/actors/bum_sit/body.mdx"};
constexpr int PART_CODE[3] = {0, 2, 1};   // art_skins: head, body, legs

template <int N>
constexpr std::array<CastFrame, N> Frames(CastFrameAiFn ai, SelfFn think) {
    std::array<CastFrame, N> frames{};
    for (CastFrame& f : frames) {
        f = {ai, 0.0f, think};
    }
    return frames;
}

constexpr auto STAND = Frames<52>(AI_FrameStand, Cast_BumSit_TalkThink);
constexpr auto GESTURE = Frames<33>(AI_FrameStand, Cast_BumSit_TalkThink);
constexpr auto SHUFFLE = Frames<55>(AI_FrameStand, nullptr);
constexpr auto BURNING = Frames<55>(Cast_BumSit_FrameBurning, nullptr);
constexpr auto IDLE4 = Frames<35>(nullptr, nullptr);
constexpr auto PAIN1 = Frames<14>(nullptr, nullptr);
constexpr auto PAIN2 = Frames<16>(nullptr, nullptr);
constexpr auto DEATH1 = Frames<16>(nullptr, nullptr);
constexpr auto DEATH2 = Frames<17>(nullptr, nullptr);

const CastMove* Move(BUM_MOVE move) {
    return &CAST_BUM_SIT_MOVES[move];
}

void Play(Edict* self, BUM_MOVE move) {
    AI_SetMove(self, Move(move), true);
}

void Say(Edict* self, const char* sound) {
    g_engine.entity_sound(self, CHAN_VOICE, g_engine.register_sound(sound), 1.0f, ATTENUATION_IDLE, 0.0f);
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

void Spawn_cast_bum_sit(Edict* ent) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return;
    }
    Cast_SetBody(ent, BUM_MINS, BUM_MAXS);
    if (!ent->art_skins) {
        ent->art_skins = "001 001 001";
    }
    const CastArtSkins skins = Cast_ParseArtSkins(ent->art_skins);
    const auto& codes = skins.code;
    for (int p = CAST_PART_HEAD; p <= CAST_PART_BODY; ++p) {
        Cast_AddPart(ent, p, PART_MODELS[p], codes[static_cast<size_t>(PART_CODE[p])].data(), ent->s.skin, 0);
    }
    Cast_AddExtras(ent, Cast_TypeRow(CastType::BumSit), CIGAR_BOUNDS);
    if (ent->health <= 0) {
        ent->health = DEFAULT_HEALTH;
    }
    ent->attack_range = ATTACK_RANGE;
    ent->mass = MASS;
    ent->gender = GENDER_MALE;
    ent->aiflags |= CAST_AI_STAND_GROUND;
    ent->pain = Cast_BumSit_Pain;
    ent->die = Cast_BumSit_Die;
    ent->talk = Cast_BumSit_Talk;
    ent->avoid = Cast_BumSit_Avoid;
    ent->backoff = Cast_BumSit_Backoff;
    ent->catch_fire = Cast_BumSit_CatchFire;
    ent->move_stand = Move(BUM_STAND);
    ent->currentmove = ent->move_stand;
    ent->ideal_yaw = Cast_AngleMod(ent->s.angles[1]);
    g_engine.link_entity(ent);
    // Set on the floor at once: a box placed touching the floor would count
    // as stuck at the first ground check and be shoved aside.
    if (!(ent->spawnflags & 0x2)) {
        Cast_DropToFloor(ent);
    }
    ent->aiflags |= AI_MAY_TALK;
    Cast_Start(ent);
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

void Cast_BumSit_Pain(Edict* self, Edict* /*other*/, float /*knockback*/, int /*damage*/, int /*part*/,
                      int /*object*/) {
    if (self->health <= 0 || self->dead_state == DEAD_DEAD || level.time < self->pain_debounce_until) {
        return;
    }
    self->pain_debounce_until = level.time + PAIN_DEBOUNCE + static_cast<float>(Com_Random15()) / 32768.0f;
    Say(self, "actors/bum/pain.wav");
    Play(self, Com_Random15() % 100 < SECOND_MOVE_BELOW ? BUM_PAIN2 : BUM_PAIN1);
}

void Cast_BumSit_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& /*point*/,
                     int /*part*/, int /*object*/) {
    self->damage_mode = 1;
    if (Cast_ShouldGib(self, inflictor, attacker, damage)) {
        self->dead_state = DEAD_DEAD;
        Misc_GibBurst(self, inflictor, damage);
        return;
    }
    if (self->dead_state == DEAD_DEAD) {
        return;
    }
    self->dead_state = DEAD_DEAD;
    Say(self, "actors/bum/death.wav");
    Play(self, Com_Random15() % 100 < SECOND_MOVE_BELOW ? BUM_DEATH2 : BUM_DEATH1);
    g_engine.link_entity(self);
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
