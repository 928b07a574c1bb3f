// The seated thug: his spawn and moves, his seated idles and talk, the rise
// the think plays the first time the AI wants anything else of him, and
// his fighting, pain and death as a thug. Placed with spawnflag 0x80 he
// starts risen.
#include "game/characters/cast_thug_sit.h"

#include <cmath>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_fighter_routines.h"
#include "game/characters/cast_frames.h"
#include "game/characters/cast_local.h"
#include "game/characters/cast_pain.h"
#include "game/characters/cast_types.h"
#include "game/characters/cast_thug.h"
#include "game/combat/combat.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"

namespace {

// Handed to the shared routines macro; the same value stands as voice_gender in THUG_SIT_FIGHTER,
// so the two must agree.
constexpr int GENDER_MALE = 1;

// These bounds decide whether a move counts as seated. They must stay equal to the first frame of
// SEATED1 and the last frame of SEATED16: a seated idle added outside them would make
// Cast_ThugSit_WantsToRise get him up.
constexpr int SEATED_FIRST = 47;      // the seated idles start within 47..396
constexpr int SEATED_LAST = 396;
// Seconds after evade_time during which Cast_ThugSit_StandEnd leaves the current move alone. With
// evade_time at 10.0 the hold lasts until just before 13.0.
constexpr float EVADE_HOLD = 3.0f;
// Seconds for which the last talk still counts as a conversation, even with the conversation flag
// clear.
constexpr float TALK_MEMORY = 1.0f;


constexpr float LUNGE_FROM = 64.0f;
constexpr float LUNGE_BELOW = 128.0f;
constexpr float CLOSE_IN_BELOW = 400.0f;
constexpr float ENEMY_FAR = 200.0f;

// Builds one frame array whose length comes from the range. The range itself is not kept, so it is
// written again in CAST_THUG_SIT_MOVES, and the two copies have to be changed together.
#define TS_FRAMES(name, first, last, ...) constexpr auto name = CastFrames<MoveLength(first, last)>(__VA_ARGS__)
// The seated idles differ in their frames alone. Each stays in place and runs the talk think on
// every frame, so a conversation can be noticed in the middle of an idle.
#define SEATED(name, first, last) TS_FRAMES(name, first, last, AI_FrameStand, 0.0f, Cast_ThugSit_TalkThink, EVERY_FRAME)

// The sixteen idles follow one another without a gap from 47 to 396, which is why two bounds are
// enough to recognise them.
SEATED(SEATED1, 47, 70);
SEATED(SEATED2, 71, 80);
SEATED(SEATED3, 81, 100);
SEATED(SEATED4, 101, 120);
SEATED(SEATED5, 121, 140);
SEATED(SEATED6, 141, 160);
SEATED(SEATED7, 161, 180);
SEATED(SEATED8, 181, 208);
SEATED(SEATED9, 209, 233);
SEATED(SEATED10, 234, 258);
SEATED(SEATED11, 259, 283);
SEATED(SEATED12, 284, 308);
SEATED(SEATED13, 309, 333);
SEATED(SEATED14, 334, 358);
SEATED(SEATED15, 359, 378);
SEATED(SEATED16, 379, 396);
// Nine frames without routine or travel. The range lies outside the seated bounds, and the work is
// done by the end function, Cast_ThugSit_ResumeMove.
TS_FRAMES(RISE, 408, 416, nullptr, 0.0f);
TS_FRAMES(STAND, 417, 429, AI_FrameStand, 0.0f, Cast_ThugSit_TalkThink, EVERY_FRAME);
TS_FRAMES(CRSTAND, 850, 873, AI_FrameStand, 0.0f);
TS_FRAMES(RUN, 971, 976, AI_FrameRun, 20.0f);
TS_FRAMES(RUNWALK, 955, 964, AI_FrameRun, 9.0f);
TS_FRAMES(CRWALK, 885, 890, AI_FrameRun, 6.0f);
TS_FRAMES(JUMP, 536, 539, nullptr, 0.0f, AI_JumpThink, FrameSet(2));
// Serves both crouching down, 846 to 849, and standing up, 849 to 846. One array can do for both
// directions because its four frames are alike; giving one of them a think would affect both
// moves.
TS_FRAMES(CROUCH, 846, 849, nullptr, 0.0f);
TS_FRAMES(AVOID_WALK, 955, 964, AI_FrameWalk, 8.0f);
TS_FRAMES(AVOID_RUN, 971, 976, AI_FrameWalk, 16.0f);
TS_FRAMES(AVOID_REVERSE_WALK, 964, 955, AI_FrameWalk, -8.0f);
TS_FRAMES(AVOID_REVERSE_RUN, 976, 971, AI_FrameWalk, -16.0f);
TS_FRAMES(AVOID_CRWALK, 879, 884, AI_FrameWalk, 5.0f);
TS_FRAMES(SIDE_STEP, 931, 937, AI_FrameStrafe, 8.0f);
TS_FRAMES(START_CLIMB, 551, 559, nullptr, 0.0f);
TS_FRAMES(END_CLIMB, 560, 568, nullptr, 0.0f, AI_JumpThink, FrameSet(7));
TS_FRAMES(EVADE, 911, 923, AI_FrameWalk, 8.0f);
TS_FRAMES(STAND_EVADE, 924, 930, AI_FrameStand, 0.0f);
// Same frames as STAND_EVADE, but with the facing checked on every frame and AI_EndEvade as the
// end function.
TS_FRAMES(EVADE_FACING, 924, 930, nullptr, 0.0f, Cast_ThugSit_EvadeFaceCheck, EVERY_FRAME);
// Replays the last four frames of EVADE, 920 to 923, without travel while he turns to face the
// enemy.
TS_FRAMES(EVADE_TURN, 920, 923, AI_FrameWalk, 0.0f, Cast_ThugSit_FaceEnemy, EVERY_FRAME);
// The weapons change on the third frame, 432, so a draw cut short before that leaves them as they
// were.
TS_FRAMES(DRAW, 430, 437, AI_FrameWalk, 0.0f, Cast_ThugSit_DrawWeapons, FrameSet(2));
TS_FRAMES(STAND_FIRE, 438, 441, AI_FrameWalk, 0.0f, Cast_ThugSit_FireBack, FrameSet(0), Cast_ThugSit_FireForward,
          FrameSet(2));
TS_FRAMES(RELOAD, 442, 454, AI_FrameWalk, 0.0f);
TS_FRAMES(RUN_FIRE, 965, 970, AI_FrameRun, 16.0f, Cast_ThugSit_FireForward, FrameSet(0, 3), Cast_ThugSit_FireBack,
          FrameSet(1, 5));
// The running fire played backward, with its sets renumbered to keep the shots on the same
// pictures: the back shots at 0 and 4 are frames 970 and 966, the forward ones at 2 and 5 are 968
// and 965.
TS_FRAMES(BACK_RUN_FIRE, 970, 965, AI_FrameFaceAndStep, -12.0f, Cast_ThugSit_FireBack, FrameSet(0, 4),
          Cast_ThugSit_FireForward, FrameSet(2, 5));
TS_FRAMES(CROUCH_FIRE, 891, 896, nullptr, 0.0f, Cast_ThugSit_FireForward, FrameSet(0), Cast_ThugSit_FireBack,
          FrameSet(3));
TS_FRAMES(CROUCH_PISTOL_FIRE, 897, 901, AI_FrameWalk, 0.0f, Cast_ThugSit_FireForward, FrameSet(0),
          Cast_ThugSit_FireBack, FrameSet(2));
// Each strafe shot first makes sure of the side the move steps to.
TS_FRAMES(STRAFE_LEFT, 502, 507, AI_FrameStrafe, 8.0f, Cast_ThugSit_StrafeFireLeft, FrameSet(0, 3));
TS_FRAMES(STRAFE_RIGHT, 508, 513, AI_FrameStrafe, -8.0f, Cast_ThugSit_StrafeFireRight, FrameSet(0, 4));
// The range is checked on the frames around the blows, and the blows land at 3 and 5, frames 458
// and 460.
TS_FRAMES(SWING1, 455, 462, AI_FrameCharge, 2.0f, Cast_ThugSit_MeleeRangeCheck, FrameSet(0, 1, 2, 4),
          Cast_ThugSit_MeleeHit, FrameSet(3, 5));
TS_FRAMES(SWING2, 463, 471, AI_FrameCharge, 2.0f, Cast_ThugSit_MeleeRangeCheck, FrameSet(0, 1, 2, 4, 5),
          Cast_ThugSit_MeleeHit, FrameSet(3, 6));
// This swing's frames lie apart from the others. The gap between SWING2 and SWING4, 472 to 478,
// belongs to DUCK_DRAW and is also seven frames long, so a mix-up would not show in the array
// length.
TS_FRAMES(SWING3, 977, 983, AI_FrameCharge, 2.0f, Cast_ThugSit_MeleeRangeCheck, FrameSet(0, 1, 2),
          Cast_ThugSit_MeleeHit, FrameSet(3));
TS_FRAMES(SWING4, 479, 484, AI_FrameCharge, 2.0f, Cast_ThugSit_MeleeRangeCheck, FrameSet(0, 1, 2),
          Cast_ThugSit_MeleeHit, FrameSet(3));
TS_FRAMES(HEAVY_SWING, 485, 491, AI_FrameCharge, 2.0f, Cast_ThugSit_MeleeRangeCheck, FrameSet(0, 1, 2, 3),
          Cast_ThugSit_MeleeHit, FrameSet(4));
TS_FRAMES(LOW_SWING, 492, 501, AI_FrameFaceAndStep, 1.0f, Cast_ThugSit_MeleeRangeCheck, FrameSet(0, 1, 2, 3),
          Cast_ThugSit_MeleeHit, FrameSet(4));
// Ducking while he draws: the chain goes on in the crouched fire.
TS_FRAMES(DUCK_DRAW, 472, 478, AI_FrameFaceAndStep, 0.0f, Cast_ThugSit_DrawWeapons, FrameSet(3));
// Plays from 964 down, so index 3 is frame 961 and index 7 is frame 957.
TS_FRAMES(BACK_WALK_FIRE, 964, 955, AI_FrameFaceAndStep, -6.0f, Cast_ThugSit_FireBack, FrameSet(3),
          Cast_ThugSit_FireForward, FrameSet(7));
TS_FRAMES(LUNGE, 945, 950, AI_FrameFaceAndStep, 12.0f, Cast_ThugSit_MeleeHit, FrameSet(3));
TS_FRAMES(BURNING, 600, 605, AI_FrameBurning, 24.0f);
TS_FRAMES(PAIN_BODY_RIGHT, 514, 522, AI_FrameNudge, -1.0f);
TS_FRAMES(PAIN_BODY_LEFT, 523, 531, AI_FrameNudge, -1.0f);
TS_FRAMES(PAIN_BODY_FRONT, 569, 577, AI_FrameNudge, -1.0f);
TS_FRAMES(PAIN_HEAD, 578, 587, AI_FrameNudge, -1.0f);
TS_FRAMES(PAIN_LEGS, 588, 599, AI_FrameNudge, 0.0f);
TS_FRAMES(PAIN_CROUCHED, 902, 910, AI_FrameNudge, 0.0f);
TS_FRAMES(DEATH_HEAD, 809, 826, AI_FrameNudge, -1.0f);
TS_FRAMES(DEATH_CROUCHED, 827, 845, AI_FrameNudge, 0.0f);
TS_FRAMES(DEATH1, 745, 760, AI_FrameNudge, -1.0f);
TS_FRAMES(DEATH2, 761, 779, AI_FrameNudge, -1.0f);
TS_FRAMES(DEATH3, 780, 793, AI_FrameNudge, -1.0f);
TS_FRAMES(DEATH4, 794, 808, AI_FrameNudge, -1.0f);

#undef SEATED
#undef TS_FRAMES

// Only takes an address, so it can be used above the table's definition and in the records'
// initialisers. The move is not read until something plays it.
constexpr const CastMove* Move(THUG_SIT_MOVE move) {
    return &CAST_THUG_SIT_MOVES[move];
}

// Moves are told apart by their address in the table. Two entries with the same frames, such as
// TS_STAND_EVADE and TS_EVADE_FACING, still count as different moves.
bool Playing(const Edict* self, THUG_SIT_MOVE move) {
    return self->currentmove == Move(move);
}

void Play(Edict* self, THUG_SIT_MOVE move) {
    AI_SetMove(self, Move(move), true);
}

// The flag serves as both a placement option and running state: Cast_ThugSit_StandUp sets it, and
// nothing in these routines clears it, so he does not sit down again.
bool Risen(const Edict* self) {
    return (self->spawnflags & THUG_SIT_SPAWNFLAG_RISEN) != 0;
}

bool PipeFighter(const Edict* self) {
    return (self->spawnflags & THUG_SIT_SPAWNFLAG_PIPE) != 0;
}

// A pipe fighter is ruled out first, since the weapon slot then holds the pipe. For the others the
// left pistol in that slot answers for the pair.
bool Holstered(const Edict* self) {
    return !PipeFighter(self) && self->s.parts[CAST_PART_WEAPON].flags == CAST_WEAPON_HOLSTERED;
}

// Either the flag is set or he talked less than TALK_MEMORY ago. The test for a time above zero
// matters early in a level: at level.time 0.5 an unset last_talk_time of 0 would otherwise look
// like talk half a second old.
bool InConversation(const Edict* self) {
    return (self->aiflags & AIFLAG_IN_CONVERSATION) ||
           (self->last_talk_time > 0.0f && level.time - self->last_talk_time < TALK_MEMORY);
}

// Changes his stand before playing it, so later returns to move_stand no longer lead to the seated
// idle.
void StandRisen(Edict* self) {
    self->move_stand = Move(TS_STAND);
    AI_SetMove(self, self->move_stand);
}

}  // namespace

// Indexed by THUG_SIT_MOVE, so the order of entries must be the enum's; no check here compares
// them as the thug's list does. Cast_ThugSit_StandEnd and Cast_ThugSit_Talk also add a random
// offset to TS_SEATED2, which needs the seated idles to stay consecutive.
const CastMove CAST_THUG_SIT_MOVES[TS_MOVE_COUNT] = {
    {47, 70, SEATED1.data(), Cast_ThugSit_StandEnd},
    {71, 80, SEATED2.data(), Cast_ThugSit_StandEnd},
    {81, 100, SEATED3.data(), Cast_ThugSit_StandEnd},
    {101, 120, SEATED4.data(), Cast_ThugSit_StandEnd},
    {121, 140, SEATED5.data(), Cast_ThugSit_StandEnd},
    {141, 160, SEATED6.data(), Cast_ThugSit_StandEnd},
    {161, 180, SEATED7.data(), Cast_ThugSit_StandEnd},
    {181, 208, SEATED8.data(), Cast_ThugSit_StandEnd},
    {209, 233, SEATED9.data(), Cast_ThugSit_StandEnd},
    {234, 258, SEATED10.data(), Cast_ThugSit_StandEnd},
    {259, 283, SEATED11.data(), Cast_ThugSit_StandEnd},
    {284, 308, SEATED12.data(), Cast_ThugSit_StandEnd},
    {309, 333, SEATED13.data(), Cast_ThugSit_StandEnd},
    {334, 358, SEATED14.data(), Cast_ThugSit_StandEnd},
    {359, 378, SEATED15.data(), Cast_ThugSit_StandEnd},
    {379, 396, SEATED16.data(), Cast_ThugSit_StandEnd},
    {408, 416, RISE.data(), Cast_ThugSit_ResumeMove},
    {417, 429, STAND.data(), Cast_ThugSit_StandEnd},
    {850, 873, CRSTAND.data(), nullptr},
    {971, 976, RUN.data(), nullptr},
    {955, 964, RUNWALK.data(), nullptr},
    {885, 890, CRWALK.data(), nullptr},
    {536, 539, JUMP.data(), AI_EndClimb},
    {846, 849, CROUCH.data(), AI_EndMove},
    {849, 846, CROUCH.data(), AI_EndMove},
    {955, 964, AVOID_WALK.data(), AI_EndMove},
    {971, 976, AVOID_RUN.data(), AI_EndMove},
    {964, 955, AVOID_REVERSE_WALK.data(), AI_EndMove},
    {976, 971, AVOID_REVERSE_RUN.data(), AI_EndMove},
    {879, 884, AVOID_CRWALK.data(), AI_EndMove},
    {931, 937, SIDE_STEP.data(), AI_EndMove},
    {938, 944, SIDE_STEP.data(), AI_EndMove},
    {551, 559, START_CLIMB.data(), AI_EndToStand},
    {560, 568, END_CLIMB.data(), AI_EndClimb},
    {911, 923, EVADE.data(), Cast_ThugSit_EvadeEnd},
    {924, 930, STAND_EVADE.data(), Cast_ThugSit_StandEnd},
    {924, 930, EVADE_FACING.data(), AI_EndEvade},
    {920, 923, EVADE_TURN.data(), Cast_ThugSit_EvadeEnd},
    {430, 437, DRAW.data(), AI_EndMove},
    {438, 441, STAND_FIRE.data(), AI_EndMove},
    {442, 454, RELOAD.data(), AI_EndMove},
    {965, 970, RUN_FIRE.data(), AI_EndMove},
    {970, 965, BACK_RUN_FIRE.data(), AI_EndMove},
    {891, 896, CROUCH_FIRE.data(), Cast_ThugSit_CrouchAttackEnd},
    {897, 901, CROUCH_PISTOL_FIRE.data(), AI_EndMove},
    {502, 507, STRAFE_LEFT.data(), nullptr},
    {508, 513, STRAFE_RIGHT.data(), nullptr},
    {455, 462, SWING1.data(), AI_EndMove},
    {463, 471, SWING2.data(), AI_EndMove},
    {977, 983, SWING3.data(), AI_EndMove},
    {479, 484, SWING4.data(), AI_EndMove},
    {485, 491, HEAVY_SWING.data(), AI_EndMove},
    {492, 501, LOW_SWING.data(), AI_EndMove},
    {945, 950, LUNGE.data(), AI_EndMove},
    {600, 605, BURNING.data(), nullptr},
    {514, 522, PAIN_BODY_RIGHT.data(), AI_EndMove},
    {523, 531, PAIN_BODY_LEFT.data(), AI_EndMove},
    {569, 577, PAIN_BODY_FRONT.data(), AI_EndMove},
    {578, 587, PAIN_HEAD.data(), AI_EndMove},
    {588, 599, PAIN_LEGS.data(), AI_EndMove},
    {902, 910, PAIN_CROUCHED.data(), AI_EndMove},
    {809, 826, DEATH_HEAD.data(), AI_EndDeath},
    {827, 845, DEATH_CROUCHED.data(), AI_EndDeath},
    {745, 760, DEATH1.data(), AI_EndDeath},
    {761, 779, DEATH2.data(), AI_EndDeath},
    {780, 793, DEATH3.data(), AI_EndDeath},
    {794, 808, DEATH4.data(), AI_EndDeath},
    {472, 478, DUCK_DRAW.data(), Cast_ThugSit_CrouchDownEnd},
    {964, 955, BACK_WALK_FIRE.data(), AI_EndMove},
};

namespace {

// No backoff: the field stays empty.
const CastCallbacks THUG_SIT_CALLBACKS = {
    Cast_ThugSit_Pain, Cast_ThugSit_Die,   AI_CheckAttack, Cast_ThugSit_Attack,    Cast_ThugSit_LongAttack,
    Cast_ThugSit_Talk, Cast_ThugSit_Avoid, nullptr,        Cast_ThugSit_CatchFire,
};

// Seated: the first seated idle is his stand until he rises.
const CastMoveFields THUG_SIT_MOVE_FIELDS = {
    Move(TS_SEATED1),
    Move(TS_CRSTAND),
    Move(TS_RUN),
    Move(TS_RUNWALK),
    Move(TS_CRWALK),
    Move(TS_JUMP),
    Move(TS_CROUCH_DOWN),
    Move(TS_STAND_UP),
    Move(TS_AVOID_WALK),
    Move(TS_AVOID_RUN),
    Move(TS_AVOID_REVERSE_WALK),
    Move(TS_AVOID_REVERSE_RUN),
    Move(TS_AVOID_CRWALK),
    Move(TS_LSIDE_STEP),
    Move(TS_RSIDE_STEP),
    Move(TS_START_CLIMB),
    Move(TS_END_CLIMB),
    Move(TS_EVADE),
    Move(TS_STAND_EVADE),
};

// For a thug placed already risen. It copies the seated fields, so a change to those reaches both,
// and it must stay below them because objects in one file are initialised from top to bottom.
const CastMoveFields THUG_SIT_RISEN_MOVE_FIELDS = [] {
    CastMoveFields m = THUG_SIT_MOVE_FIELDS;
    m.stand = Move(TS_STAND);
    return m;
}();

// One leg flinch and one crouched flinch whatever the side.
const CastPainScheme THUG_SIT_PAIN = [] {
    // Starts from the type's defaults, so whatever is not assigned below keeps its default value.
    CastPainScheme s{};
    s.body[CAST_SIDE_FRONT] = {Move(TS_PAIN_BODY_FRONT), nullptr};
    s.body[CAST_SIDE_LEFT] = {Move(TS_PAIN_BODY_LEFT), nullptr};
    s.body[CAST_SIDE_RIGHT] = {Move(TS_PAIN_BODY_RIGHT), nullptr};
    s.head = {Move(TS_PAIN_HEAD), nullptr};
    s.legs_left = s.legs_right = s.legs_front = s.legs_back = {Move(TS_PAIN_LEGS), nullptr};
    s.crouched[CAST_SIDE_FRONT] = s.crouched[CAST_SIDE_LEFT] = s.crouched[CAST_SIDE_RIGHT] =
        Move(TS_PAIN_CROUCHED);
    s.no_flinch = Move(TS_CROUCH_FIRE);
    s.pain_cry = CastPainCry::Sexed;
    s.death_cry = CastDeathCry::Sexed;
    s.head_death = {Move(TS_DEATH_HEAD), 0.6f, 1.0f};
    s.crouched_death[0] = {Move(TS_DEATH_CROUCHED), 0.5f, 0.8f};
    s.crouched_count = 1;
    s.choices[0] = {Move(TS_DEATH1), 0.5f, 0.8f};
    s.choices[1] = {Move(TS_DEATH2), 0.6f, 0.9f};
    s.choices[2] = {Move(TS_DEATH3), 0.5f, 0.8f};
    s.choices[3] = {Move(TS_DEATH4), 0.2f, 0.4f};
    // The head death is also one of the general choices. It is copied, so head_death has to be
    // filled in before this line.
    s.choices[4] = s.head_death;
    // Must equal the number of choices filled above, slots 0 to 4; a choice added without raising
    // it would not be counted.
    s.choice_count = 5;
    return s;
}();

}  // namespace

// Collects what sets this character apart into one CastSpawn and hands it over at the end. The
// spawnflags make two separate decisions: risen or seated picks the move fields, pipe or pistols
// picks the weapon.
void Spawn_cast_thug_sit(Edict* ent) {
    // The seated thug holds his left pistol in the weapon slot.
    CastSpawn spawn{CastType::ThugSit, &THUG_SIT_CALLBACKS,
                    Risen(ent) ? &THUG_SIT_RISEN_MOVE_FIELDS : &THUG_SIT_MOVE_FIELDS, {}, {}, false};
    // The pipe comes drawn and sets the melee flag, and the second pistol slot stays empty.
    // Pistols come as a holstered pair, which is why his attacks may have to draw first.
    if (PipeFighter(ent)) {
        spawn.weapon = {"pipe.mdx", CAST_WEAPON_DRAWN};
        spawn.melee = true;
    } else {
        spawn.weapon = {"l_pstl.mdx", CAST_WEAPON_HOLSTERED};
        spawn.second_pistol = {"r_pstl.mdx", CAST_WEAPON_HOLSTERED};
    }
    Cast_SpawnType(ent, spawn);
}

// --- seated and risen ----------------------------------------------------------

bool Cast_ThugSit_WantsToRise(const Edict* self) {
    // The avoid callback serves as the type test: a character with another one is not a seated
    // thug. A move_stand of TS_STAND means he has risen or is rising, so the answer stays no
    // during the rise itself. The null test protects the read of first_frame below.
    if (self->health <= 0 || self->dead_state || self->avoid != Cast_ThugSit_Avoid ||
        self->move_stand == Move(TS_STAND) || !self->currentmove) {
        return false;
    }
    // Judged by where the move starts, not by the frame now showing. TS_SEATED3 starts at 81 and
    // keeps him seated; TS_RUN starts at 971 and asks for the rise.
    const int first = self->currentmove->first_frame;
    return first < SEATED_FIRST || first > SEATED_LAST;
}

// Expects the move the AI wants in currentmove. It puts that move aside, plays the rise in its
// place, and leaves Cast_ThugSit_ResumeMove to bring it back when the rise ends.
void Cast_ThugSit_StandUp(Edict* self) {
    // Has to come before currentmove is overwritten, or the wanted move would be lost.
    self->oldcurrentmove = self->currentmove;
    // From here on Cast_ThugSit_WantsToRise answers no, so the rise is not started over on the
    // next think.
    self->move_stand = Move(TS_STAND);
    self->currentmove = Move(TS_RISE);
    self->move_nextframe = Move(TS_RISE)->first_frame;   // the think plays it next
    // Sends Cast_ThugSit_StandEnd and Cast_ThugSit_Talk down their risen path from now on.
    self->spawnflags |= THUG_SIT_SPAWNFLAG_RISEN;
    self->s.parts[CAST_PART_WEAPON].flags = 0;
    self->s.parts[CAST_PART_SECOND_PISTOL].flags = 0;
}

void Cast_ThugSit_ResumeMove(Edict* self) {
    // A move saved as none, or the rise itself, leaves him standing.
    const CastMove* next = self->oldcurrentmove;
    // The rise could be what was saved if Cast_ThugSit_StandUp ran while it was playing; resuming
    // it would make him get up a second time.
    if (!next || next == Move(TS_RISE)) {
        next = Move(TS_STAND);
    }
    // The move driver starts it at its first frame.
    self->currentmove = next;
    // Used once. If the rise ended again without a newly saved move, the null would lead to the
    // stand.
    self->oldcurrentmove = nullptr;
}

// End function of the seated idles, the risen stand and the evade stand. Seated, it picks the next
// idle and then looks for someone to talk to; the early returns skip both.
void Cast_ThugSit_StandEnd(Edict* self) {
    if (Risen(self)) {
        StandRisen(self);
        return;
    }
    // Returning without setting a move leaves the current one in place until the hold runs out.
    if (self->move_stand_evade && level.time - self->evade_time < EVADE_HOLD) {
        return;
    }
    if (Playing(self, TS_CRSTAND)) {
        return;
    }
    // A draw from 0 to 11. 0 to 2 give the first idle, 3 to 10 give TS_SEATED2 to TS_SEATED9 with
    // one chance in twelve each (a draw of 10 adds 7), and 11 plays move_stand, which is the first
    // idle as he was spawned. That idle thus comes up four times in twelve.
    const int r = Com_Random15() % 12;
    if (r <= 2) {
        Play(self, TS_SEATED1);
    } else if (r <= 10) {
        Play(self, static_cast<THUG_SIT_MOVE>(TS_SEATED2 + (r - 3)));
    } else {
        AI_SetMove(self, self->move_stand, true);
    }
    self->aiflags |= AIFLAG_TALK_AT_ONCE;
    AI_FindTalkPartner(self);
}

void Cast_ThugSit_Talk(Edict* self) {
    // The seated gestures do not suit a risen thug, so talk just puts him in his stand.
    if (Risen(self)) {
        StandRisen(self);
        return;
    }
    // A gesture starts only from move_stand, so one already playing is not cut off when talk is
    // asked for again.
    if (!InConversation(self) || self->currentmove != self->move_stand) {
        return;
    }
    // A draw from 0 to 18, reaching idles that the stand's draw leaves out. 0 to 2 give the first
    // idle, 3 to 16 give TS_SEATED2 to TS_SEATED15 (a draw of 16 adds 13), and 17 and 18 give the
    // last.
    const int r = Com_Random15() % 19;
    if (r <= 2) {
        Play(self, TS_SEATED1);
    } else if (r <= 16) {
        Play(self, static_cast<THUG_SIT_MOVE>(TS_SEATED2 + (r - 3)));
    } else {
        Play(self, TS_SEATED16);
    }
}

// Evading, avoiding, burning, shooting and swinging as every pistol and pipe
// fighter does, on his own moves.
FIGHTER_SHARED_ROUTINES(ThugSit, THUG_SIT_FIGHTER, GENDER_MALE)
FIGHTER_PISTOL_ROUTINES(ThugSit, THUG_SIT_FIGHTER)

void Cast_ThugSit_StrafeFireLeft(Edict* self) { Fighter_StrafeFire(self, THUG_SIT_FIGHTER, 1); }
// The side follows the sign of the move's step and not the word in its name. STRAFE_RIGHT steps
// -8.0 and passes -1 here; STRAFE_LEFT steps 8.0 and passes 1. Changing one sign without the other
// would have him step one way while the shot asks about the other.
void Cast_ThugSit_StrafeFireRight(Edict* self) { Fighter_StrafeFire(self, THUG_SIT_FIGHTER, -1); }

// Ends the duck-and-draw move. The weapons were handled at index 3, frame 475, so they are out
// before the record's crouched fire follows, and that move finishes in
// Cast_ThugSit_CrouchAttackEnd.
void Cast_ThugSit_CrouchDownEnd(Edict* self) { Fighter_CrouchDownEnd(self, THUG_SIT_FIGHTER); }

// --- fighting: the thug's routines on the seated thug's moves ----------------------

int Cast_ThugSit_Attack(Edict* self) {
    // Without a living enemy he goes back to his stand, and the 0 reports that no attack was
    // started.
    if (!Cast_Alive(self->enemy)) {
        AI_SetMove(self, self->move_stand);
        return 0;
    }
    return Fighter_Attack(self, THUG_SIT_FIGHTER);
}

int Cast_ThugSit_LongAttack(Edict* self) {
    // Refused when the enemy is dead, when he is crouched, or when he carries a pipe, which cannot
    // shoot. The current move is left as it is.
    if (!Cast_Alive(self->enemy) || AI_Crouched(self) || PipeFighter(self)) {
        return 0;
    }
    // Holstered pistols cost one move: the first call draws, and a later call fires on the run.
    Play(self, Holstered(self) ? TS_DRAW : TS_RUN_FIRE);
    return 1;
}

// --- pain and death ---------------------------------------------------------------

void Cast_ThugSit_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int /*object*/) {
    Cast_PainCommon(self, other, knockback, damage, part, THUG_SIT_PAIN);
}

void Cast_ThugSit_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                      int /*object*/) {
    // Death reads the same scheme as pain, so a change to THUG_SIT_PAIN can affect both.
    Cast_DieCommon(self, inflictor, attacker, damage, point, part, THUG_SIT_PAIN, "weapon_pistol_e");
}

// --- the fighters' routines over the seated thug's record --------------------------

const PistolFighter THUG_SIT_FIGHTER = {
    .kind = FIGHTER_THUG_SIT,
    .voice_gender = 1,
    .gestures = {},
    .gesture_slots = 0,
    .gesture_uniform = false,
    .draw = Move(TS_DRAW),
    .stand_fire = Move(TS_STAND_FIRE),
    .short_fire = nullptr,
    .reload = Move(TS_RELOAD),
    .running_fire = Move(TS_RUN_FIRE),
    .backing_run_fire = Move(TS_BACK_RUN_FIRE),
    .backing_walk_fire = Move(TS_BACK_WALK_FIRE),
    .crouch_pistol_fire = Move(TS_CROUCH_PISTOL_FIRE),
    .duck_draw = Move(TS_DUCK_DRAW),
    .crouched_fire = Move(TS_CROUCH_FIRE),
    .rise_from_crouch = Move(TS_STAND_UP),
    // A negative side (the right found clear) steps right.
    .strafe_left = Move(TS_STRAFE_RIGHT),
    .strafe_right = Move(TS_STRAFE_LEFT),
    .swings = {Move(TS_SWING1), Move(TS_SWING2), Move(TS_SWING3), Move(TS_SWING4), Move(TS_HEAVY_SWING)},
    .swing_draw = 5,
    .heavy_swing = Move(TS_HEAVY_SWING),
    .low_swing = Move(TS_LOW_SWING),
    .lunge = Move(TS_LUNGE),
    .burning = Move(TS_BURNING),
    .evade_facing = Move(TS_EVADE_FACING),
    .evade_turn = Move(TS_EVADE_TURN),
    .contact_range = 48.0f,
    .lunge_range = 72.0f,
    .melee_damage = 10,
    .heavy_damage = 20,
    .moral_scaling = false,
    .lowered_low_swing = false,
    .burst_limit = 12,
    .strafe_probe = 96.0f,
    .pistols = 2,
    .dodge_strafe = Move(TS_STAND_FIRE),
};
