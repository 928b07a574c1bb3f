// The provisional character type: the thug's body, its moves, a pipe or two
// pistols, pain and death. Every character classname spawns as it.
#include "game/characters/cast_thug.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_local.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/combat/combat.h"
#include "game/combat/fire.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"

namespace {

constexpr Vector3 THUG_MINS = {-16, -16, -24};
constexpr Vector3 THUG_MAXS = {16, 16, 48};
constexpr int DEFAULT_HEALTH = 100;
constexpr int GENDER_MALE = 1;
constexpr int32_t RENDER_CHARACTER_BITS = 0x1 | 0x20;

constexpr int PART_WEAPON = 3;
constexpr int PART_SECOND_PISTOL = 4;
constexpr uint8_t WEAPON_HOLSTERED = 3;
constexpr uint8_t WEAPON_DRAWN = 0;

constexpr float PAIN_DEBOUNCE = 3.0f;
constexpr float LUNGE_FROM = 64.0f;
constexpr float LUNGE_BELOW = 128.0f;
constexpr float CLOSE_IN_BELOW = 400.0f;
constexpr float ENEMY_FAR = 200.0f;
constexpr float MELEE_REACH = 48.0f;
constexpr int PISTOL_DAMAGE = 3;
constexpr int PISTOL_SPREAD_H = 300;
constexpr int PISTOL_SPREAD_V = 500;
constexpr int PISTOL_FLASH = 1;
constexpr int PIPE_DAMAGE = 8;
constexpr int PIPE_KNOCKBACK = 10;
constexpr float AVOID_STEP = 8.0f;
constexpr int CHAN_WEAPON = 1;
constexpr int CHAN_BODY = 4;

constexpr const char* PART_MODELS[3] = {"models/actors/thug/head.mdx", "models/actors/thug/legs.mdx",
                                        "models/actors/thug/body.mdx"};
constexpr const char* PIPE_MODEL = "models/actors/thug/pipe.mdx";
constexpr const char* RIGHT_PISTOL_MODEL = "models/actors/thug/r_pstl.mdx";
constexpr const char* LEFT_PISTOL_MODEL = "models/actors/thug/l_pstl.mdx";

constexpr int Count(int first, int last) {
    return (last > first ? last - first : first - last) + 1;
}

// One move's frames: the routine and distance on every frame, a think on the
// listed offsets (every frame when none are listed), a second think on its own.
template <int N>
constexpr std::array<CastFrame, N> Frames(CastFrameAiFn ai, float distance, SelfFn think = nullptr,
                                          std::initializer_list<int> at = {}, SelfFn think2 = nullptr,
                                          std::initializer_list<int> at2 = {}) {
    std::array<CastFrame, N> frames{};
    for (CastFrame& f : frames) {
        f = {ai, distance, at.size() == 0 ? think : nullptr};
    }
    for (int i : at) {
        frames[static_cast<size_t>(i)].think = think;
    }
    for (int i : at2) {
        frames[static_cast<size_t>(i)].think = think2;
    }
    return frames;
}

#define THUG_FRAMES(name, first, last, ...) \
    constexpr auto name = Frames<Count(first, last)>(__VA_ARGS__)

THUG_FRAMES(STAND, 0, 41, AI_FrameStand, 0.0f, Cast_Thug_TalkThink);
THUG_FRAMES(CRSTAND, 574, 597, AI_FrameStand, 0.0f);
THUG_FRAMES(RUN, 695, 700, AI_FrameRun, 20.0f);
THUG_FRAMES(RUNWALK, 679, 688, AI_FrameRun, 9.0f);
THUG_FRAMES(CRWALK, 609, 614, AI_FrameRun, 6.0f);
THUG_FRAMES(JUMP, 261, 264, nullptr, 0.0f, AI_JumpThink, {2});
THUG_FRAMES(CROUCH, 570, 573, nullptr, 0.0f);
THUG_FRAMES(AVOID_WALK, 679, 684, AI_FrameWalk, AVOID_STEP);
THUG_FRAMES(AVOID_RUN, 695, 700, AI_FrameWalk, 16.0f);
THUG_FRAMES(AVOID_REVERSE_WALK, 688, 683, AI_FrameWalk, -AVOID_STEP);
THUG_FRAMES(AVOID_REVERSE_RUN, 700, 695, AI_FrameWalk, -16.0f);
THUG_FRAMES(AVOID_CRWALK, 603, 608, AI_FrameWalk, 5.0f);
THUG_FRAMES(SIDE_STEP, 662, 668, AI_FrameStrafe, 8.0f);
THUG_FRAMES(START_CLIMB, 275, 283, nullptr, 0.0f);
THUG_FRAMES(END_CLIMB, 284, 292, nullptr, 0.0f, AI_JumpThink, {7});
THUG_FRAMES(EVADE, 635, 647, AI_FrameWalk, 8.0f);
THUG_FRAMES(STAND_EVADE, 648, 654, AI_FrameStand, 0.0f);
THUG_FRAMES(TALK1, 42, 58, AI_FrameStand, 0.0f, Cast_Thug_TalkThink);
THUG_FRAMES(TALK2, 59, 72, AI_FrameStand, 0.0f, Cast_Thug_TalkThink);
THUG_FRAMES(TALK3, 92, 101, AI_FrameStand, 0.0f, Cast_Thug_TalkThink);
THUG_FRAMES(TALK4, 102, 125, AI_FrameStand, 0.0f, Cast_Thug_TalkThink);
THUG_FRAMES(DRAW, 171, 178, AI_FrameWalk, 0.0f, Cast_Thug_DrawWeapons, {2});
THUG_FRAMES(STAND_FIRE, 179, 182, AI_FrameWalk, 0.0f, Cast_Thug_FireBack, {0}, Cast_Thug_FireForward, {2});
THUG_FRAMES(RUN_FIRE, 689, 694, AI_FrameRun, 16.0f, Cast_Thug_FireForward, {0, 3}, Cast_Thug_FireBack, {1, 5});
THUG_FRAMES(SWING, 209, 216, AI_FrameCharge, 2.0f, Cast_Thug_MeleeRangeCheck, {0, 1, 2, 4}, Cast_Thug_MeleeHit,
            {3, 5});
THUG_FRAMES(HEAVY_SWING, 239, 245, AI_FrameCharge, 2.0f, Cast_Thug_MeleeRangeCheck, {0, 1, 2, 3},
            Cast_Thug_MeleeHit, {4});
THUG_FRAMES(LOW_SWING, 246, 255, AI_FrameFaceAndStep, 1.0f, Cast_Thug_MeleeRangeCheck, {0, 1, 2, 3},
            Cast_Thug_MeleeHit, {4});
THUG_FRAMES(LUNGE, 707, 712, AI_FrameFaceAndStep, 12.0f, Cast_Thug_MeleeHit, {3});
THUG_FRAMES(BURNING, 701, 706, AI_FrameBurning, 24.0f);
THUG_FRAMES(PAIN_BODY, 318, 326, AI_FrameNudge, -1.0f);
THUG_FRAMES(PAIN_HEAD, 327, 336, AI_FrameNudge, -1.0f);
THUG_FRAMES(PAIN_LEGS, 355, 365, AI_FrameNudge, 0.0f);
THUG_FRAMES(PAIN_CROUCHED, 615, 622, AI_FrameNudge, 0.0f);
THUG_FRAMES(DEATH_HEAD, 533, 550, AI_FrameNudge, -1.0f);
THUG_FRAMES(DEATH_CROUCHED, 551, 569, AI_FrameNudge, 0.0f);
THUG_FRAMES(DEATH_1, 469, 484, AI_FrameNudge, -1.0f);
THUG_FRAMES(DEATH_2, 485, 503, AI_FrameNudge, -1.0f);
THUG_FRAMES(DEATH_3, 504, 517, AI_FrameNudge, -1.0f);
THUG_FRAMES(DEATH_4, 518, 532, AI_FrameNudge, -1.0f);

#undef THUG_FRAMES

const CastMove* Move(THUG_MOVE move) {
    return &CAST_THUG_MOVES[move];
}

bool Playing(const Edict* self, THUG_MOVE move) {
    return self->currentmove == Move(move);
}

void Play(Edict* self, THUG_MOVE move) {
    AI_SetMove(self, Move(move), true);
}

bool PipeFighter(const Edict* self) {
    return (self->spawnflags & THUG_SPAWNFLAG_PIPE) != 0;
}

bool Holstered(const Edict* self) {
    return !PipeFighter(self) && self->s.parts[PART_WEAPON].flags == WEAPON_HOLSTERED;
}

void FaceEnemy(Edict* self) {
    if (self->enemy) {
        AI_FacePoint(self, self->enemy->s.origin);
        M_TurnToIdealYaw(self);
    }
}

void AddPart(Edict* ent, int slot, const char* model, uint8_t flags) {
    ModelPart& part = ent->s.parts[slot];
    part.model_index = g_engine.register_model(model);
    part.flags = flags;
    if (slot < PART_WEAPON) {
        g_engine.get_object_bounds(model, &part);
    }
    ent->s.part_count = slot + 1;
}

void SetBody(Edict* ent) {
    std::memset(static_cast<void*>(ent->s.parts), 0, sizeof(ent->s.parts));
    ent->s.part_count = 0;
    for (int p = 0; p < 3; ++p) {
        AddPart(ent, p, PART_MODELS[p], 0);
    }
    if (PipeFighter(ent)) {
        AddPart(ent, PART_WEAPON, PIPE_MODEL, WEAPON_DRAWN);
    } else {
        AddPart(ent, PART_WEAPON, RIGHT_PISTOL_MODEL, WEAPON_HOLSTERED);
        AddPart(ent, PART_SECOND_PISTOL, LEFT_PISTOL_MODEL, WEAPON_HOLSTERED);
    }
    // Drawn from its parts (model index 255 would draw a player model).
    ent->s.model_index = 0;
}

// One pistol shot from the muzzle offset along the facing.
void Fire(Edict* self, float forward_offset) {
    Edict* enemy = self->enemy;
    if (!enemy || !AI_DecideAttack(self)) {
        ++self->s.frame;
        return;
    }
    Vector3 forward;
    Vector3 right;
    Ang_ToVectors({0.0f, self->s.angles[1], 0.0f}, &forward, &right, nullptr);
    Vector3 start = self->s.origin;
    Vec_MultiplyAdd(start, forward_offset, forward, start);
    Vec_MultiplyAdd(start, 8.0f, right, start);
    start[2] += static_cast<float>(self->view_height - 8);
    Vector3 aim = enemy->s.origin;
    aim[2] += static_cast<float>(enemy->view_height);
    Vector3 direction = AI_Between(start, aim);
    Vec_Normalize(direction);
    self->ideal_yaw = G_VectorToYaw(direction);
    const int acc = std::clamp(self->acc, 0, 8);
    Cast_FireBullet(self, start, direction, PISTOL_DAMAGE, 0, PISTOL_SPREAD_H >> acc, PISTOL_SPREAD_V >> acc,
                    PISTOL_FLASH);
    g_engine.entity_sound(self, CHAN_WEAPON, g_engine.register_sound("weapons/machinegun/machgf1b.wav"), 1.0f,
                          1.0f, 0.0f);
}

THUG_MOVE DeathMove(const Edict* self, Edict* inflictor, int part) {
    if (inflictor && inflictor->classname && std::strcmp(inflictor->classname, "rocket") == 0) {
        return THUG_DEATH_CROUCHED;
    }
    if (part == 0) {
        return THUG_DEATH_HEAD;
    }
    if (AI_Crouched(self)) {
        return THUG_DEATH_CROUCHED;
    }
    static constexpr THUG_MOVE CHOICES[5] = {THUG_DEATH_1, THUG_DEATH_2, THUG_DEATH_3, THUG_DEATH_4,
                                             THUG_DEATH_HEAD};
    return CHOICES[Com_Random15() % 5];
}

}  // namespace

const CastMove CAST_THUG_MOVES[THUG_MOVE_COUNT] = {
    {0, 41, STAND.data(), Cast_Thug_StandEnd},
    {574, 597, CRSTAND.data(), nullptr},
    {695, 700, RUN.data(), nullptr},
    {679, 688, RUNWALK.data(), nullptr},
    {609, 614, CRWALK.data(), nullptr},
    {261, 264, JUMP.data(), AI_EndClimb},
    {570, 573, CROUCH.data(), AI_EndMove},
    {573, 570, CROUCH.data(), AI_EndMove},
    {679, 684, AVOID_WALK.data(), AI_EndMove},
    {695, 700, AVOID_RUN.data(), AI_EndMove},
    {688, 683, AVOID_REVERSE_WALK.data(), AI_EndMove},
    {700, 695, AVOID_REVERSE_RUN.data(), AI_EndMove},
    {603, 608, AVOID_CRWALK.data(), AI_EndMove},
    {662, 668, SIDE_STEP.data(), AI_EndMove},
    {655, 661, SIDE_STEP.data(), AI_EndMove},
    {275, 283, START_CLIMB.data(), AI_EndToStand},
    {284, 292, END_CLIMB.data(), AI_EndClimb},
    {635, 647, EVADE.data(), AI_EndEvade},
    {648, 654, STAND_EVADE.data(), Cast_Thug_StandEnd},
    {42, 58, TALK1.data(), Cast_Thug_StandEnd},
    {59, 72, TALK2.data(), Cast_Thug_StandEnd},
    {92, 101, TALK3.data(), Cast_Thug_StandEnd},
    {102, 125, TALK4.data(), Cast_Thug_StandEnd},
    {171, 178, DRAW.data(), AI_EndMove},
    {179, 182, STAND_FIRE.data(), AI_EndMove},
    {689, 694, RUN_FIRE.data(), AI_EndMove},
    {209, 216, SWING.data(), AI_EndMove},
    {239, 245, HEAVY_SWING.data(), AI_EndMove},
    {246, 255, LOW_SWING.data(), AI_EndMove},
    {707, 712, LUNGE.data(), AI_EndMove},
    {701, 706, BURNING.data(), nullptr},
    {318, 326, PAIN_BODY.data(), AI_EndMove},
    {327, 336, PAIN_HEAD.data(), AI_EndMove},
    {355, 365, PAIN_LEGS.data(), AI_EndMove},
    {615, 622, PAIN_CROUCHED.data(), AI_EndMove},
    {533, 550, DEATH_HEAD.data(), AI_EndDeath},
    {551, 569, DEATH_CROUCHED.data(), AI_EndDeath},
    {469, 484, DEATH_1.data(), AI_EndDeath},
    {485, 503, DEATH_2.data(), AI_EndDeath},
    {504, 517, DEATH_3.data(), AI_EndDeath},
    {518, 532, DEATH_4.data(), AI_EndDeath},
};

void Cast_SpawnThug(Edict* ent) {
    ent->solid = SOLID_BBOX;
    ent->movetype = MOVETYPE_STEP;
    ent->mins = THUG_MINS;
    ent->maxs = THUG_MAXS;
    SetBody(ent);
    ent->s.render_flags |= RENDER_CHARACTER_BITS;
    if (ent->health <= 0) {
        ent->health = DEFAULT_HEALTH;
    }
    ent->gender = GENDER_MALE;
    if (PipeFighter(ent)) {
        ent->aiflags |= AI_MELEE;
    }
    ent->pain = Cast_Thug_Pain;
    ent->die = Cast_Thug_Die;
    ent->attack = Cast_Thug_Attack;
    ent->long_attack = Cast_Thug_LongAttack;
    ent->talk = Cast_Thug_Talk;
    ent->avoid = Cast_Thug_Avoid;
    ent->catch_fire = Cast_Thug_CatchFire;
    ent->move_stand = Move(THUG_STAND);
    ent->move_crstand = Move(THUG_CRSTAND);
    ent->move_run = Move(THUG_RUN);
    ent->move_runwalk = Move(THUG_RUNWALK);
    ent->move_crwalk = Move(THUG_CRWALK);
    ent->move_jump = Move(THUG_JUMP);
    ent->move_crouch_down = Move(THUG_CROUCH_DOWN);
    ent->move_stand_up = Move(THUG_STAND_UP);
    ent->move_avoid_walk = Move(THUG_AVOID_WALK);
    ent->move_avoid_run = Move(THUG_AVOID_RUN);
    ent->move_avoid_reverse_walk = Move(THUG_AVOID_REVERSE_WALK);
    ent->move_avoid_reverse_run = Move(THUG_AVOID_REVERSE_RUN);
    ent->move_avoid_crwalk = Move(THUG_AVOID_CRWALK);
    ent->move_lside_step = Move(THUG_LSIDE_STEP);
    ent->move_rside_step = Move(THUG_RSIDE_STEP);
    ent->move_start_climb = Move(THUG_START_CLIMB);
    ent->move_end_climb = Move(THUG_END_CLIMB);
    ent->move_evade = Move(THUG_EVADE);
    ent->move_stand_evade = Move(THUG_STAND_EVADE);
    ent->currentmove = ent->move_stand;
    ent->ideal_yaw = Cast_AngleMod(ent->s.angles[1]);
    g_engine.link_entity(ent);
    // Set on the floor at once: a box placed touching the floor would count
    // as stuck at the first ground check and be shoved aside.
    if (!(ent->spawnflags & 0x2)) {
        Cast_DropToFloor(ent);
    }
    Cast_Start(ent);
}

void Cast_Thug_Pain(Edict* self, Edict* other, float /*knockback*/, int /*damage*/, int part, int /*object*/) {
    if (self->health <= 0 || level.time < self->pain_debounce_until) {
        return;
    }
    self->pain_debounce_until = level.time + PAIN_DEBOUNCE;
    if (other && other != self && other->in_use && other != self->enemy && other->health > 0 &&
        other->cast_group != self->cast_group && AI_GetSighting(self, other)) {
        self->enemy = other;
    }
    const int health = self->health;
    const int bracket = health <= 24 ? 25 : health <= 49 ? 50 : health <= 74 ? 75 : 100;
    char sound[32];
    std::snprintf(sound, sizeof(sound), "*pain%i_%i.wav", bracket, 1 + (Com_Random15() & 1));
    g_engine.entity_sound(self, CHAN_BODY, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
    if (AI_Crouched(self)) {
        Play(self, THUG_PAIN_CROUCHED);
    } else if (part == 0) {
        Play(self, THUG_PAIN_HEAD);
    } else if (part == 1) {
        Play(self, THUG_PAIN_LEGS);
    } else {
        Play(self, THUG_PAIN_BODY);
    }
}

void Cast_Thug_Die(Edict* self, Edict* inflictor, Edict* attacker, int /*damage*/, const Vector3& /*point*/,
                   int part, int /*object*/) {
    if (self->dead_state == DEAD_DEAD) {
        return;
    }
    self->dead_state = DEAD_DEAD;
    self->damage_mode = 1;
    if (attacker && attacker != self) {
        self->enemy = attacker;
    }
    self->aiflags &= ~(CAST_AI_GOING_TO_COVER | AI_HOLD_POSITION);
    self->goal_ent = nullptr;
    self->combat_goalent = nullptr;
    self->leader = nullptr;
    self->talk_ent = nullptr;
    self->think = Cast_Think;
    self->next_think = level.time + 0.1f;
    Play(self, DeathMove(self, inflictor, part));
    g_engine.link_entity(self);
}

int Cast_Thug_Attack(Edict* self) {
    Edict* enemy = self->enemy;
    if (!enemy) {
        return 0;
    }
    const float d = Vec_Distance(self->s.origin, enemy->s.origin);
    if (PipeFighter(self)) {
        const Vector3 toward_me = AI_Between(enemy->s.origin, self->s.origin);
        const bool approaching = Vec_Dot(toward_me, enemy->velocity) > 0.0f;
        if (d >= LUNGE_FROM && (d >= ENEMY_FAR || !approaching)) {
            if (d < LUNGE_BELOW) {
                FaceEnemy(self);
                Play(self, THUG_LUNGE);
                return 1;
            }
            if (d < CLOSE_IN_BELOW) {
                self->aiflags |= AI_CLOSE_IN;
            }
            return 0;
        }
        FaceEnemy(self);
        const bool low = enemy->maxs[2] < self->maxs[2] || enemy->s.origin[2] < self->s.origin[2] - 8.0f;
        Play(self, low ? THUG_LOW_SWING : (Com_Random15() % 7 < 4 ? THUG_SWING : THUG_HEAVY_SWING));
        self->aiflags &= ~AI_CLOSE_IN;
        return 1;
    }
    if (Holstered(self)) {
        Play(self, THUG_DRAW);
        return 1;
    }
    FaceEnemy(self);
    Play(self, THUG_STAND_FIRE);
    return 1;
}

int Cast_Thug_LongAttack(Edict* self) {
    if (AI_Crouched(self) || PipeFighter(self)) {
        return 0;
    }
    Play(self, Holstered(self) ? THUG_DRAW : THUG_RUN_FIRE);
    return 1;
}

void Cast_Thug_Talk(Edict* self) {
    const bool talking = (self->aiflags & 0x10000) ||
                         (self->last_talk_time > 0.0f && level.time - self->last_talk_time < 1.0f);
    if (!Playing(self, THUG_STAND)) {
        return;
    }
    if (talking) {
        static constexpr THUG_MOVE GESTURES[5] = {THUG_TALK1, THUG_TALK2, THUG_TALK3, THUG_TALK4, THUG_TALK4};
        Play(self, GESTURES[Com_Random15() % 5]);
    }
}

void Cast_Thug_Avoid(Edict* self, Edict* other, int face) {
    if (!other || self->health <= 0 || !self->groundentity) {
        return;
    }
    self->avoid_time = level.time;
    if (face) {
        AI_FacePoint(self, other->s.origin);
        self->avoid_ent = other;
        return;
    }
    AI_TurnAwayFrom(self, other);
    self->avoid_ent = nullptr;
    AI_SetMove(self, AI_Crouched(self) ? Move(THUG_AVOID_CRWALK) : Move(THUG_AVOID_WALK), true);
}

void Cast_Thug_CatchFire(Edict* self, Edict* other) {
    self->onfireent = other;
    if (self->health > 0) {
        Play(self, THUG_BURNING);
    }
}

void Cast_Thug_StandEnd(Edict* self) {
    if (level.time - self->evade_time < 3.0f && self->currentmove == self->move_stand_evade) {
        return;
    }
    if (Playing(self, THUG_CRSTAND)) {
        return;
    }
    AI_SetMove(self, self->move_stand);
    AI_FindTalkPartner(self);
}

void Cast_Thug_TalkThink(Edict* self) {
    AI_TalkThink(self, GENDER_MALE);
}

void Cast_Thug_FireForward(Edict* self) {
    Fire(self, 4.0f);
}

void Cast_Thug_FireBack(Edict* self) {
    Fire(self, -4.0f);
}

void Cast_Thug_MeleeHit(Edict* self) {
    if (!self->enemy) {
        return;
    }
    int damage = PIPE_DAMAGE;
    if (Playing(self, THUG_HEAVY_SWING)) {
        damage *= 2;
    }
    Vector3 forward;
    Vector3 right;
    Ang_ToVectors({0.0f, self->s.angles[1], 0.0f}, &forward, &right, nullptr);
    Vector3 start = self->s.origin;
    Vec_MultiplyAdd(start, 8.0f, right, start);
    start[2] += 16.0f;
    if (Playing(self, THUG_LOW_SWING)) {
        damage *= 3;
        forward[2] = -0.5f;
        start[2] -= 8.0f;
    }
    if (self->moral > 4) {
        damage = static_cast<int>(static_cast<float>(damage) * (1.0f + static_cast<float>(self->moral - 4) * 0.25f));
    }
    Fire_MeleeSwing(self, start, forward, damage, PIPE_KNOCKBACK, MOD_PIPE);
}

void Cast_Thug_MeleeRangeCheck(Edict* self) {
    if (self->enemy && Vec_Distance(self->s.origin, self->enemy->s.origin) > MELEE_REACH) {
        Play(self, THUG_LUNGE);
    }
}

void Cast_Thug_DrawWeapons(Edict* self) {
    self->s.parts[PART_WEAPON].flags = WEAPON_DRAWN;
    self->s.parts[PART_SECOND_PISTOL].flags = WEAPON_DRAWN;
}
