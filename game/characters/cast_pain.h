// Pain and death shared by the character types: a type describes its flinch
// and death moves, its voices and its weapon in a CastPainScheme and calls
// Cast_PainCommon / Cast_DieCommon from its own pain and die callbacks.
//
// Pain: retaliate, debounce, a cry by health, a flinch by the part hit, the
// side the attacker stands on and crouching. Death: gib burst, weapon drop,
// death cry, a death move by the part hit, crouching or the rocket that
// killed, and two short-lived entities that play the body's fall on the floor
// it lies on.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "game/base/voice_line.h"

// Sides a hit comes from (AI_SideOf): 0 front or unknown, 1 left, 2 right.
constexpr int CAST_SIDE_FRONT = 0;
constexpr int CAST_SIDE_LEFT = 1;
constexpr int CAST_SIDE_RIGHT = 2;

// A flinch: one move, or two picked by a random bit (null second: the first).
struct CastFlinch {
    const CastMove* a;
    const CastMove* b;
};

// How a type cries out when hurt.
enum class CastPainCry : uint8_t {
    Sexed,            // "*pain<bracket>_<1|2>.wav" on the body channel
    FemaleTable,      // line 4, 3, 2 or 1 of the female pain table by health
    Silent,           // the gun carriers
    Own,              // the scheme's own pain sound
    OwnOnBit,         // the own pain sound on a random bit
};

// How a type cries out when it dies (not while burning, unless the scheme
// cries even then).
enum class CastDeathCry : uint8_t {
    Sexed,            // "*death<1..4>.wav" on the voice channel
    FemaleTable,      // a random line of the female death table (2 lines)
    MaleTable,        // a random line of the male death table (2 lines)
    Own,              // the scheme's own death sound
};

// A type's own cry: one sound file on a channel. `marks_talk` makes the cry
// count as the character's last sound (last_talk_time = now).
struct CastOwnCry {
    const char* sound;
    int32_t channel;
    float attenuation;
    bool marks_talk;
};

// Moves drawn whatever the part, side or crouch: two (rand() % 100 below 51
// the first, else the second) or three (rand() % 3). Count 0: not drawn.
struct CastDrawn {
    const CastMove* moves[3];
    int32_t count;
};

// A name index that speaks its own pain or death lines.
struct CastNamedVoice {
    int32_t name_index;
    VoiceLine* pain;       // null: the type's ordinary pain cry
    int32_t pain_count;
    VoiceLine* death;      // null: the type's ordinary death cry
    int32_t death_count;
};
constexpr int CAST_NAMED_VOICES_MAX = 3;

// One death: the move and the delays in seconds of the two body-fall sounds
// (second 0: only one sound; first 0 too: none).
struct CastDeath {
    const CastMove* move;
    float first_delay;
    float second_delay;
};
constexpr int CAST_DEATH_CHOICES_MAX = 5;

struct CastPainScheme {
    // Standing flinches by side (front, left, right) for a body hit.
    CastFlinch body[3];
    CastFlinch head;
    CastFlinch legs_left;
    CastFlinch legs_right;
    CastFlinch legs_front;       // side unknown, the attacker in front
    CastFlinch legs_back;        // side unknown, the attacker behind
    // Crouched flinches by side; a type with one crouched flinch repeats it.
    const CastMove* crouched[3];
    const CastMove* crouched_head;   // null: the side's crouched flinch
    // While this move plays the character does not flinch (crouched fire).
    const CastMove* no_flinch;
    CastPainCry pain_cry;
    CastDeathCry death_cry;
    CastNamedVoice named[CAST_NAMED_VOICES_MAX];
    int32_t named_count;
    bool gun_carrier;            // clears the flame flag, holsters before the gib test
    bool crouch_before_head;     // the bitch: crouched tested before the head hit
    // Deaths.
    CastDeath head_death;
    // Crouched deaths: one; two (draw below 51 the first); three (draw 51 or
    // more the first, else a second draw below 51 the second, else the third).
    CastDeath crouched_death[3];
    int32_t crouched_count;
    CastDeath choices[CAST_DEATH_CHOICES_MAX];   // rand() % choice_count
    int32_t choice_count;
    CastDeath rocket_death;      // move null: rockets kill like anything else
    // Types that sit or run on four legs: the own cries, the flinch and the
    // death drawn whatever the part (no body-fall sounds with a drawn death),
    // and the rules they keep apart from the others.
    CastOwnCry own_pain;
    CastOwnCry own_death;
    CastDrawn drawn_flinch;
    CastDrawn drawn_death;
    bool skill_free;             // the skill changes nothing in its pain
    bool keeps_peace;            // pain brings no retaliation
    bool cries_burning;          // cries out dying even while burning
};

// The pain callback's body (self, other, knockback, damage, part hit). A
// dead character feels nothing.
void Cast_PainCommon(Edict* self, Edict* other, float knockback, int damage, int part,
                     const CastPainScheme& scheme);

// The die callback's body. `drop` is the pickup the character leaves when it
// does not fight with its hands ("weapon_pistol_e"), null for none.
void Cast_DieCommon(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                    const CastPainScheme& scheme, const char* drop);

// The death a scheme chooses for this death (no side effects but the draws).
CastDeath Cast_ChooseDeath(const Edict* self, const Edict* inflictor, int part, const CastPainScheme& scheme);

// The word of the body-fall sound for a floor's surface flags.
const char* Cast_BodyFallWord(int32_t surface_flags);

// Lays the two body-fall sound entities of a death at the corpse's origin.
void Cast_SpawnBodyFalls(Edict* corpse, int32_t surface_flags, float first_delay, float second_delay);

// The surface flags of the floor under a character (a trace 64 units down);
// 0 (pavement) when it meets nothing.
int32_t Cast_FloorSurface(Edict* self);

// Think of a body-fall sound entity: plays "actors/player/bodyfalls/<word>d1.wav"
// (thudsnd 1) or "...d2.wav" at its origin, then frees itself 2 s later.
void Cast_Thug_BodyFallThink(Edict* ent);
// The same for the bitch's, runt's and seated thug's deaths.
void Cast_Bitch_BodyFallThink(Edict* ent);
void Cast_Runt_BodyFallThink(Edict* ent);
void Cast_ThugSit_BodyFallThink(Edict* ent);
