// The dog: its spawn, its nineteen moves, its warnings to a player who
// faces it, its bites and leap, and the skins that show its wounds.
#include "game/characters/cast_dog.h"

#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_frames.h"
#include "game/characters/cast_local.h"
#include "game/characters/cast_pain.h"
#include "game/characters/cast_types.h"
#include "game/combat/fire.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"
#include "shared/sound_channels.h"

namespace {

// Warnings.
constexpr int WARNED = 3;                  // its own profanity_level once it growled at a player
// A partner farther off than this is forgotten, not merely ignored.
constexpr float PARTNER_FAR = 600.0f;
constexpr float FIRST_PLAYER_QUIET = 3.2f;
constexpr float DOG_TALK_MEMORY = 9.0f;
constexpr float PARTNER_RECENT = 2.4f;
constexpr float TALK_PAUSE = 1.6f;
constexpr int TIMID_MORAL = 4;
// The draw runs from 0 to 6 and must exceed the dog's moral: at moral 4 only 5 and 6 do, two
// chances in seven, and from moral 6 up none does.
constexpr int RUDE_DRAW = 7;

// Attack.
constexpr float BITE_NEAR = 48.0f;
constexpr float SLOW_ENEMY = 250.0f;
constexpr float AHEAD_FROM = 64.0f;
constexpr float AHEAD_NEAR = 96.0f;
constexpr float AHEAD_SECONDS = 0.5f;
constexpr float LEAP_BELOW = 180.0f;
constexpr float CLOSE_IN_BELOW = 400.0f;
constexpr float ATTACK_SOUND_PAUSE = 2.0f;
constexpr float BITE_SOUND_PAUSE = 1.0f;
// Both damages are halved when the swing is made, so a plain bite passes on 4 and a leaping one 8.
constexpr int BITE_DAMAGE = 8;
constexpr int LEAP_BITE_DAMAGE = 16;
constexpr float BITE_REACH = 16.0f;
constexpr int MOD_DOG_BITE = 44;
constexpr float LEAP_SPEED = 500.0f;
constexpr float LEAP_UP = 200.0f;

constexpr int DOG_SKIN_PART = 0;   // the dog's one model part
constexpr float AVOID_BACK = -64.0f;

constexpr const char* BARKS[2] = {"actors/dog/dg_bark1.wav", "actors/dog/dg_bark2.wav"};
constexpr const char* GROWLS[3] = {"actors/dog/dg_grwl1.wav", "actors/dog/dg_grwl2.wav", "actors/dog/dg_lunge.wav"};
constexpr const char* YELP = "actors/dog/dg_yelp.wav";

// The frame numbers here only set the length of the array. They are repeated in CAST_DOG_MOVES and
// must agree with it, since a table shorter than its move would be read past its end.
#define DOG_FRAMES(name, first, last, ...) constexpr auto name = CastFrames<MoveLength(first, last)>(__VA_ARGS__)

DOG_FRAMES(STAND, 0, 11, AI_FrameStand, 0.0f, Cast_Dog_TalkThink, EVERY_FRAME);
DOG_FRAMES(ALERT, 12, 25, AI_FrameStand, 0.0f, Cast_Dog_TalkThink, EVERY_FRAME);
DOG_FRAMES(ATTENTIVE, 26, 45, AI_FrameStand, 0.0f, Cast_Dog_TalkThink, EVERY_FRAME);
// The two frame sets share no offset and together cover all nine frames: barks fall on frames 47
// and 50, the talk think on the others.
DOG_FRAMES(BARKING, 46, 54, AI_FrameStand, 0.0f, Cast_Dog_TalkThink, FrameSet(0, 2, 3, 5, 6, 7, 8), Cast_Dog_Bark,
           FrameSet(1, 4));
// Growls on its first frame only and has no talk think, so no new warning can start while it
// plays.
DOG_FRAMES(GROWL, 55, 59, AI_FrameStand, 0.0f, Cast_Dog_Growl, FrameSet(0));
DOG_FRAMES(RUNWALK, 153, 160, AI_FrameRun, 10.0f);
DOG_FRAMES(RUN, 161, 164, AI_FrameRun, 28.0f);
DOG_FRAMES(AVOID_WALK, 153, 160, AI_FrameWalk, 8.0f);
DOG_FRAMES(AVOID_RUN, 161, 164, AI_FrameWalk, 20.0f);
DOG_FRAMES(AVOID_REVERSE_WALK, 160, 153, AI_FrameWalk, -8.0f);
DOG_FRAMES(AVOID_REVERSE_RUN, 164, 161, AI_FrameWalk, -20.0f);
DOG_FRAMES(LOW_BITE, 72, 79, AI_FrameCharge, 4.0f, Cast_Dog_BiteHit, FrameSet(3));
DOG_FRAMES(HIGH_BITE, 80, 86, AI_FrameCharge, 4.0f, Cast_Dog_BiteHit, FrameSet(3));
// The AI distance is 0 because the leap think throws the dog by its velocity. That think covers
// the first four frames; the bite comes at offset 5, frame 92.
DOG_FRAMES(LEAP, 87, 95, AI_FrameCharge, 0.0f, Cast_Dog_LeapThink, FrameSet(0, 1, 2, 3), Cast_Dog_BiteHit, FrameSet(5));
DOG_FRAMES(PAIN1, 96, 101, AI_FrameNudge, -2.0f);
DOG_FRAMES(PAIN2, 102, 107, AI_FrameNudge, -2.0f);
DOG_FRAMES(PAIN3, 108, 113, AI_FrameNudge, -2.0f);
DOG_FRAMES(DEATH, 114, 130, AI_FrameNudge, -1.0f);
DOG_FRAMES(BURNING, 161, 164, AI_FrameBurning, 28.0f);

#undef DOG_FRAMES

// Gives the address of the table entry, so a move can be recognised by comparing pointers, as the
// bite does with currentmove.
constexpr const CastMove* Move(DOG_MOVE move) {
    return &CAST_DOG_MOVES[move];
}

void Play(Edict* self, DOG_MOVE move) {
    AI_SetMove(self, Move(move), true);
}

bool RandomBit() {
    return (Com_Random15() & 1) != 0;
}

void Sound(Edict* self, int channel, const char* name) {
    g_engine.entity_sound(self, channel, g_engine.register_sound(name), 1.0f, 1.0f, 0.0f);
}

void GrowlOrBark(Edict* self) {
    if (RandomBit()) {
        Cast_Dog_Growl(self);
    } else {
        Cast_Dog_Bark(self);
    }
}

void FaceEnemy(Edict* self) {
    if (self->enemy) {
        AI_FacePoint(self, self->enemy->s.origin);
        M_TurnToIdealYaw(self);
    }
}

}  // namespace

// Rows are indexed by DOG_MOVE and must keep its order. The five idles end in Cast_Dog_Talk, which
// picks the next idle; the two runs and the burning run have no end routine.
const CastMove CAST_DOG_MOVES[DOG_MOVE_COUNT] = {
    {0, 11, STAND.data(), Cast_Dog_Talk},
    {12, 25, ALERT.data(), Cast_Dog_Talk},
    {26, 45, ATTENTIVE.data(), Cast_Dog_Talk},
    {46, 54, BARKING.data(), Cast_Dog_Talk},
    {55, 59, GROWL.data(), Cast_Dog_Talk},
    {153, 160, RUNWALK.data(), nullptr},
    {161, 164, RUN.data(), nullptr},
    {153, 160, AVOID_WALK.data(), AI_EndMove},
    {161, 164, AVOID_RUN.data(), AI_EndMove},
    {160, 153, AVOID_REVERSE_WALK.data(), AI_EndMove},
    {164, 161, AVOID_REVERSE_RUN.data(), AI_EndMove},
    {72, 79, LOW_BITE.data(), AI_EndMove},
    {80, 86, HIGH_BITE.data(), AI_EndMove},
    {87, 95, LEAP.data(), AI_EndMove},
    {96, 101, PAIN1.data(), AI_EndMove},
    {102, 107, PAIN2.data(), AI_EndMove},
    {108, 113, PAIN3.data(), AI_EndMove},
    {114, 130, DEATH.data(), AI_EndDeath},
    {161, 164, BURNING.data(), nullptr},
};

namespace {

// Filled by position, so the order of the routines matters. The third slot takes the shared
// AI_CheckAttack, not one of the dog's own.
const CastCallbacks DOG_CALLBACKS = {
    Cast_Dog_Pain, Cast_Dog_Die,   AI_CheckAttack,  Cast_Dog_Attack,     Cast_Dog_LongAttack,
    Cast_Dog_Talk, Cast_Dog_Avoid, Cast_Dog_Backoff, Cast_Dog_CatchFire,
};

// Standing, running and avoiding; the growl stand is its evade. No other
// move field is set.
const CastMoveFields DOG_MOVE_FIELDS = [] {
    // The empty braces null the fields that are not set below.
    CastMoveFields m{};
    m.stand = Move(DOG_STAND);
    m.run = Move(DOG_RUN);
    m.runwalk = Move(DOG_RUNWALK);
    m.avoid_walk = Move(DOG_AVOID_WALK);
    m.avoid_run = Move(DOG_AVOID_RUN);
    m.avoid_reverse_walk = Move(DOG_AVOID_REVERSE_WALK);
    m.avoid_reverse_run = Move(DOG_AVOID_REVERSE_RUN);
    m.evade = Move(DOG_GROWL);
    return m;
}();

// A yelp now and then when hurt and always when dying, even on fire; one of
// three flinches and its one death whatever was hit.
const CastPainScheme DOG_PAIN = [] {
    CastPainScheme s{};
    s.pain_cry = CastPainCry::OwnOnBit;
    s.death_cry = CastDeathCry::Own;
    s.own_pain = {YELP, CHAN_VOICE, 1.0f, true};
    s.own_death = {YELP, CHAN_VOICE, 1.0f, true};
    // The number after the moves is how many of them can be drawn. It must not count the null
    // fillers, as the single death below shows.
    s.drawn_flinch = {{Move(DOG_PAIN1), Move(DOG_PAIN2), Move(DOG_PAIN3)}, 3};
    s.drawn_death = {{Move(DOG_DEATH), nullptr, nullptr}, 1};
    s.cries_burning = true;
    return s;
}();

}  // namespace

void Spawn_cast_dog(Edict* ent) {
    Cast_SpawnType(ent, {CastType::Dog, &DOG_CALLBACKS, &DOG_MOVE_FIELDS, {}, {}, false});
}

// --- sounds ------------------------------------------------------------------

void Cast_Dog_Yelp(Edict* self) {
    self->last_talk_time = level.time;
    Sound(self, CHAN_VOICE, YELP);
}

void Cast_Dog_Bark(Edict* self) {
    self->last_talk_time = level.time;
    Sound(self, CHAN_VOICE, BARKS[Com_Random15() & 1]);
}

void Cast_Dog_Growl(Edict* self) {
    // Stamped half a second ahead, so the pauses measured from it last longer: the two seconds
    // between attack sounds become two and a half after a growl.
    self->last_talk_time = level.time + 0.5f;
    Sound(self, CHAN_BODY, GROWLS[Com_Random15() % 3]);
}

// --- standing and warnings -----------------------------------------------------

void Cast_Dog_Talk(Edict* self) {
    // One draw in five gives the attentive idle. A second, separate draw gives barking in a tenth
    // of the remaining cases, 8 percent overall, and the other 72 percent return to move_stand,
    // which is the alert stand once the dog has attacked.
    const float draw = static_cast<float>(Com_Random15()) / 32768.0f;
    if (draw < 0.2f) {
        Play(self, DOG_ATTENTIVE);
    } else if (static_cast<float>(Com_Random15()) / 32768.0f < 0.1f) {
        Play(self, DOG_BARKING);
        Cast_Dog_Bark(self);
    } else {
        AI_SetMove(self, self->move_stand, true);
    }
}

// Decides on each call whether to warn the partner. The early tests either drop the partner or
// just wait; past them the dog barks, growls or turns hostile, and stamps the time so that the
// next call stays quiet.
void Cast_Dog_TalkThink(Edict* self) {
    Edict* partner = self->talk_ent;
    if (!partner) {
        return;
    }
    if (!partner->in_use || Vec_Distance(self->s.origin, partner->s.origin) > PARTNER_FAR) {
        self->talk_ent = nullptr;
        return;
    }
    const float dog_age = level.time - self->last_talk_time;
    const float partner_age = level.time - partner->last_talk_time;
    const bool dog_recent = dog_age < DOG_TALK_MEMORY;
    // For the player in the first slot, a silence of over 3.2 seconds after the dog's own recent
    // sound ends the exchange for now, but he stays its partner.
    if (partner == g_edicts + 1 && partner_age > FIRST_PLAYER_QUIET && dog_recent) {
        return;
    }
    if (!Cast_Alive(partner) || !AI_CanSee(self, partner) || !AI_InFront(partner, self)) {
        self->talk_ent = nullptr;
        return;
    }
    const SightingRecord* r = AI_GetSighting(self, partner);
    if (!r || (r->flags & SIGHT_FLAG_NO_TALK)) {
        return;
    }
    if (dog_recent) {
        // Within nine seconds of its last sound the dog speaks again only in reply: the partner
        // must be talking to it, have spoken after it, and have done so under 2.4 seconds ago.
        const bool answers = (partner->client || partner->last_talk_time != 0.0f) && partner_age < PARTNER_RECENT &&
                             partner->talk_ent == self && partner->last_talk_time > self->last_talk_time &&
                             dog_age > TALK_PAUSE;
        if (!answers) {
            return;
        }
    }
    // Holds even when the dog has long been silent, so it does not cut into a player's line. If
    // the dog sounds at 10.0 and the player speaks at 10.5, the reply can come from 12.1 until
    // just before 12.9.
    if (partner_age < TALK_PAUSE || !partner->client) {
        return;
    }
    // The order of these cases matters: a timid dog, with moral below 4, only barks, even if its
    // profanity_level is already set, and so does not turn hostile here.
    if (self->moral < TIMID_MORAL) {
        Play(self, DOG_ATTENTIVE);
        Cast_Dog_Bark(self);
    } else if (self->profanity_level != 0) {
        AI_MakeEnemy(self, partner, 0);
        Cast_Dog_Bark(self);
    } else if (partner->profanity_level != 0 && self->moral < Com_Random15() % RUDE_DRAW) {
        Play(self, DOG_ATTENTIVE);
        Cast_Dog_Bark(self);
    } else {
        Play(self, DOG_ATTENTIVE);
        Cast_Dog_Growl(self);
        // Remembers the growl: the next time the dog gets this far with moral 4 or more, it makes
        // the player its enemy.
        self->profanity_level = WARNED;
    }
    self->last_talk_time = level.time;
    // Turns the dog towards a partner it is not facing. The avoiding walk then replaces the idle
    // chosen above.
    if (!AI_InFront(self, partner) && self->avoid) {
        self->avoid(self, partner, 1);
    }
}

// --- fighting ------------------------------------------------------------------

int Cast_Dog_Attack(Edict* self) {
    // Returns 1 once a bite or leap has been started, and 0 when the enemy is gone or still too
    // far, leaving the approach to the caller.
    Edict* enemy = self->enemy;
    if (!Cast_Alive(enemy)) {
        AI_SetMove(self, self->move_stand);
        return 0;
    }
    self->aiflags |= AIFLAG_FAST_RUN;
    self->move_stand = Move(DOG_ALERT);
    if (level.time - self->last_talk_time > ATTACK_SOUND_PAUSE) {
        GrowlOrBark(self);
    }
    const float d = Vec_Distance(self->s.origin, enemy->s.origin);
    Vector3 ahead;
    Vec_MultiplyAdd(enemy->s.origin, AHEAD_SECONDS, enemy->velocity, ahead);
    // Close means a slow enemy within 48 units, or one at 64 or more who will be within 96 in half
    // a second at his present velocity. A still enemy at 80 passes the second test; one at 55
    // passes neither and is leapt at.
    const bool close = (d < BITE_NEAR && Vec_Length(enemy->velocity) < SLOW_ENEMY) ||
                       (d >= AHEAD_FROM && Vec_Distance(self->s.origin, ahead) < AHEAD_NEAR);
    if (!close) {
        // From 180 units up no attack starts. At 300 the dog is also flagged to close in; at 500
        // it is not.
        if (d >= LEAP_BELOW) {
            if (d < CLOSE_IN_BELOW) {
                self->aiflags |= AIFLAG_CLOSE_IN;
            }
            return 0;
        }
        FaceEnemy(self);
        Play(self, DOG_LEAP);
        return 1;
    }
    FaceEnemy(self);
    Vector3 dir = AI_Between(self->s.origin, enemy->s.origin);
    Vec_Normalize(dir);
    DOG_MOVE move = DOG_HIGH_BITE;
    // The slope to the enemy picks the bite: steeply down gives the low one, steeply up the leap.
    // Near the level, a crouched enemy gets the high bite and a standing one is left to chance.
    if (dir[2] < -0.5f) {
        move = DOG_LOW_BITE;
    } else if (dir[2] < -0.1f) {
        move = DOG_HIGH_BITE;
    } else if (dir[2] > 0.5f) {
        move = DOG_LEAP;
    } else if (!AI_Crouched(enemy)) {
        const int r = Com_Random15() % 10;
        // Within 48 units the draw of 0 to 9 gives four low bites, two high and four leaps;
        // farther out it gives six high bites and four leaps.
        move = d < BITE_NEAR && r < 4 ? DOG_LOW_BITE : r > 5 ? DOG_LEAP : DOG_HIGH_BITE;
    }
    Play(self, move);
    self->aiflags &= ~AIFLAG_CLOSE_IN;
    return 1;
}

int Cast_Dog_LongAttack(Edict* /*self*/) {
    return 0;
}

void Cast_Dog_BiteHit(Edict* self) {
    const bool leaping = self->currentmove == Move(DOG_LEAP);
    const int damage = leaping ? LEAP_BITE_DAMAGE : BITE_DAMAGE;
    // Comes before the enemy is checked, so the dog can sound even when its bite meets nobody.
    if (level.time - self->last_talk_time > BITE_SOUND_PAUSE) {
        GrowlOrBark(self);
    }
    Edict* enemy = self->enemy;
    if (!Cast_Alive(enemy)) {
        return;
    }
    Vector3 dir = AI_Between(self->s.origin, enemy->s.origin);
    Vec_Normalize(dir);
    Vector3 start;
    Vec_MultiplyAdd(self->s.origin, BITE_REACH, dir, start);
    Fire_MeleeSwing(self, start, dir, damage / 2, 0, MOD_DOG_BITE);
}

void Cast_Dog_LeapThink(Edict* self) {
    // Called on four successive frames but meant to launch once: after the launch the dog has no
    // ground entity, so later calls only turn it towards the enemy while it is in the air.
    if (!Cast_Alive(self->enemy)) {
        // The prey is gone: a leap not yet taken is called off.
        if (self->groundentity) {
            AI_SetMove(self, self->move_stand);
        }
        return;
    }
    FaceEnemy(self);
    if (!self->groundentity) {
        return;
    }
    Vector3 forward;
    // Uses the yaw alone, so the full 500 goes into level speed whatever the pitch, with the 200
    // upwards added separately.
    Ang_ToVectors({0.0f, self->s.angles[1], 0.0f}, &forward, nullptr, nullptr);
    self->velocity = {forward[0] * LEAP_SPEED, forward[1] * LEAP_SPEED, LEAP_UP};
    // Marks the dog as airborne at once; otherwise the next leap think could launch it again.
    self->groundentity = nullptr;
}

// --- pain and death --------------------------------------------------------------

void Cast_Dog_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int /*object*/) {
    if (self->dead_state == DEAD_DEAD) {
        return;
    }
    // The wounds show on the dog's one part, whatever part the hit names.
    ModelPart& body = self->s.parts[DOG_SKIN_PART];
    const int max_health = self->health_max > 0 ? self->health_max : Cast_TypeRow(CastType::Dog).health;
    int wound = 0;
    // Whole-number products avoid rounding. With a maximum of 100, health below 50 shows the
    // second wound, 50 to 74 the first, and 75 or more leaves the skin alone.
    if (self->health * 2 < max_health) {
        wound = 2;
    } else if (self->health * 4 < max_health * 3) {
        wound = 1;
    }
    if (wound) {
        const int skin = body.base_skin + wound;
        // The skin is stored in one byte, so the sum is capped at 255 instead of wrapping round to
        // a low skin.
        body.skins[0] = static_cast<uint8_t>(skin > 255 ? 255 : skin);
    }
    Cast_PainCommon(self, other, knockback, damage, part, DOG_PAIN);
}

void Cast_Dog_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                  int /*object*/) {
    // Its weapon slot is shown holstered, gibbed or not.
    self->s.parts[CAST_PART_WEAPON].flags = CAST_WEAPON_HOLSTERED;
    Cast_DieCommon(self, inflictor, attacker, damage, point, part, DOG_PAIN, nullptr);
}

// --- avoiding -----------------------------------------------------------------

void Cast_Dog_Avoid(Edict* self, Edict* other, int face) {
    if (!Cast_Alive(self) || !self->groundentity) {
        return;
    }
    if (!other) {
        AI_SetMove(self, self->move_stand);
        return;
    }
    self->avoid_time = level.time;
    Vector3 dir = AI_Between(self->s.origin, other->s.origin);
    // With face set the dog turns towards the other and remembers him; without it the direction is
    // reversed, so it turns away and forgets him.
    if (face) {
        self->avoid_ent = other;
    } else {
        dir = {-dir[0], -dir[1], -dir[2]};
        self->avoid_ent = nullptr;
    }
    self->ideal_yaw = G_VectorToYaw(dir);
    const bool room_behind = AI_ProbeSidestep(self, AVOID_BACK, 0.0f, 1) != 0;
    Play(self, room_behind ? DOG_AVOID_WALK : DOG_AVOID_REVERSE_WALK);
}

void Cast_Dog_Backoff(Edict* /*self*/, Edict* /*other*/) {}

void Cast_Dog_CatchFire(Edict* self, Edict* /*other*/) {
    // The enemy is dropped even when the dog is already dead; only the burning run needs it alive.
    self->enemy = nullptr;
    if (Cast_Alive(self)) {
        Play(self, DOG_BURNING);
    }
}
