// Pain and death of the character types: flinch and death choices, cries,
// the dropped weapon and the body-fall sounds.
#include "game/characters/cast_pain.h"

#include <cstdio>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_local.h"
#include "game/characters/cast_types.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

// Turns hits and deaths into cries, moves and sounds, steered by the CastPainScheme that the
// caller passes in. Cast_PainCommon handles a hit on a living character: it retaliates, then
// passes a time limit and the skill tests before it cries and perhaps flinches. Cast_DieCommon
// runs the full death once, guarded by dead_state, and picks the death move through
// Cast_ChooseDeath. The thuds of the falling body are separate short-lived entities that play one
// sound and free themselves. In both paths a voice set for the character's own name goes before
// the scheme's general cry.
constexpr float PAIN_DEBOUNCE = 3.0f;
constexpr int SKILL_NO_FLINCH = 3;
constexpr int32_t SERVER_FLAG_SIDED = 0x4;
constexpr float FLOOR_PROBE = 64.0f;
constexpr float BODY_FALL_LINGER = 2.0f;
constexpr float ROCKET_THROW = 500.0f;
constexpr float ROCKET_LIFT = 220.0f;
constexpr float ROCKET_GRAVITY = 0.7f;
constexpr int FEMALE_PAIN_LINES = 4;
constexpr int DEATH_TABLE_LINES = 2;

// Searched from the top, so the first matching bit wins when a surface carries several. The words
// are parts of sound file names and must match the files.
constexpr struct {
    int32_t bit;
    const char* word;
} SURFACE_WORDS[] = {
    {0x200000, "rug"},    {0x400000, "gravel"}, {0x800000, "metalh"}, {0x1000000, "metall"},
    {0x2000000, "tin"},   {0x4000000, "marble"}, {0x8000000, "wood"},
};

// Without the skill variable the value is 0, which never suppresses a flinch.
int Skill() {
    return gv.skill ? static_cast<int>(gv.skill->value) : 0;
}

// A uniform pick among n slots that never reaches slot n.
int Pick(int n) {
    return n > 0 ? Com_Random15() % n : 0;
}

// Even odds between the two when b is filled, otherwise a. An empty a gives null, which the caller
// takes as no flinch.
const CastMove* Choose(const CastFlinch& f) {
    if (f.b && (Com_Random15() & 1)) {
        return f.b;
    }
    return f.a;
}

void OwnCry(Edict* self, const CastOwnCry& cry) {
    if (!cry.sound) {
        return;
    }
    // Marking the cry as talk moves last_talk_time, which a cry without the mark leaves alone.
    if (cry.marks_talk) {
        self->last_talk_time = level.time;
    }
    g_engine.entity_sound(self, cry.channel, g_engine.register_sound(cry.sound), 1.0f, cry.attenuation, 0.0f);
}

// Of two moves the first comes up for picks 0 to 50, about 51 times in 100; three are equally
// likely. Any other count gives null, so a table longer than three needs a new case here.
const CastMove* Drawn(const CastDrawn& drawn) {
    switch (drawn.count) {
    case 1:
        return drawn.moves[0];
    case 2:
        return drawn.moves[Pick(100) < 51 ? 0 : 1];
    case 3:
        return drawn.moves[Pick(3)];
    default:
        return nullptr;
    }
}

const CastNamedVoice* Named(const Edict* self, const CastPainScheme& scheme) {
    // The count is held to the array size, so an oversized count in a scheme can't read past the
    // named voices.
    const int n = scheme.named_count < CAST_NAMED_VOICES_MAX ? scheme.named_count : CAST_NAMED_VOICES_MAX;
    for (int i = 0; i < n; ++i) {
        if (scheme.named[i].name_index == self->name_index) {
            return &scheme.named[i];
        }
    }
    return nullptr;
}

void PainCry(Edict* self, Edict* other, const CastPainScheme& scheme) {
    // A named voice wins even where the scheme says Silent. A name without pain lines falls
    // through to the scheme.
    const CastNamedVoice* named = Named(self, scheme);
    if (named && named->pain && named->pain_count > 0) {
        Voice_Random(self, other, named->pain, named->pain_count);
        return;
    }
    const int health = self->health;
    switch (scheme.pain_cry) {
    case CastPainCry::Sexed: {
        // The bracket is the upper end of the health quarter: health 30 gives 50, so the file is
        // *pain50_1.wav or *pain50_2.wav.
        const int bracket = health <= 24 ? 25 : health <= 49 ? 50 : health <= 74 ? 75 : 100;
        char sound[32];
        std::snprintf(sound, sizeof(sound), "*pain%i_%i.wav", bracket, 1 + (Com_Random15() & 1));
        g_engine.entity_sound(self, CHAN_BODY, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
        break;
    }
    case CastPainCry::FemaleTable: {
        // Lines counted from 1: the healthiest cry is line 4.
        const int line = health > 74 ? 4 : health > 49 ? 3 : health > 24 ? 2 : 1;
        // The highest line is 4, so index 3 must exist in the table; this stops the build if the
        // table gets shorter.
        static_assert(FEMALE_PAIN_LINES <= static_cast<int>(std::size(VOICE_FEMALE_PAIN)));
        Voice_Specific(self, other, VOICE_FEMALE_PAIN, line - 1);
        break;
    }
    case CastPainCry::Own:
        OwnCry(self, scheme.own_pain);
        break;
    case CastPainCry::OwnOnBit:
        if (Com_Random15() & 1) {
            OwnCry(self, scheme.own_pain);
        }
        break;
    case CastPainCry::Silent:
        break;
    }
}

void DeathCry(Edict* self, Edict* attacker, const CastPainScheme& scheme) {
    const CastNamedVoice* named = Named(self, scheme);
    if (named && named->death && named->death_count > 0) {
        Voice_Random(self, attacker, named->death, named->death_count);
        return;
    }
    switch (scheme.death_cry) {
    case CastDeathCry::Sexed: {
        char sound[32];
        // Pick(4) yields 0 to 3, so the files run from *death1.wav to *death4.wav.
        std::snprintf(sound, sizeof(sound), "*death%i.wav", 1 + Pick(4));
        g_engine.entity_sound(self, CHAN_VOICE, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
        break;
    }
    case CastDeathCry::FemaleTable:
        Voice_Random(self, attacker, VOICE_FEMALE_DEATH, DEATH_TABLE_LINES);
        break;
    case CastDeathCry::MaleTable:
        Voice_Random(self, attacker, VOICE_MALE_DEATH, DEATH_TABLE_LINES);
        break;
    case CastDeathCry::Own:
        OwnCry(self, scheme.own_death);
        break;
    }
}

// A player's hand weapon: no ammunition to fire. A player with nothing in his
// hands is not a melee fighter.
bool MeleePlayer(const Edict* other) {
    if (!other || !other->client) {
        return false;
    }
    const ItemDef* weapon = other->client->pers.weapon;
    return weapon && !weapon->ammo_name;
}

// Picks by posture first, then by the attacker's weapon, then by body part and side. Null means
// the character cries but keeps its current move.
const CastMove* Flinch(Edict* self, Edict* other, int part, const CastPainScheme& scheme) {
    int side = CAST_SIDE_FRONT;
    // The side is worked out only for a player or an attacker with the flag bit; other sources
    // count as the front. The result indexes the scheme's arrays, so a value out of range is also
    // turned into the front.
    if (other && (other->client || (other->server_flags & SERVER_FLAG_SIDED))) {
        side = AI_SideOf(self, other);
        if (side < CAST_SIDE_FRONT || side > CAST_SIDE_RIGHT) {
            side = CAST_SIDE_FRONT;
        }
    }
    // Crouched moves come before everything else, so that a flinch doesn't make a crouching
    // character play a standing move. Only the head has a move of its own here; other parts go by
    // side.
    if (AI_Crouched(self)) {
        if (part == CAST_PART_HEAD && scheme.crouched_head) {
            return scheme.crouched_head;
        }
        return scheme.crouched[side];
    }
    // A hit on any part but the body from a player's melee weapon plays one of the body flinches
    // in slots 1 and 2, at random. Body hits go on to the normal choice by side.
    if (part != CAST_PART_BODY && MeleePlayer(other)) {
        return Choose(scheme.body[1 + (Com_Random15() & 1)]);
    }
    switch (part) {
    case CAST_PART_BODY:
        return Choose(scheme.body[side]);
    case CAST_PART_LEGS:
        if (side == CAST_SIDE_LEFT) {
            return Choose(scheme.legs_left);
        }
        if (side == CAST_SIDE_RIGHT) {
            return Choose(scheme.legs_right);
        }
        // Between front and back the test is AI_InFront, not the side found above. With no
        // attacker the back moves are used.
        return Choose(other && AI_InFront(self, other) ? scheme.legs_front : scheme.legs_back);
    case CAST_PART_HEAD:
        return Choose(scheme.head);
    // Parts other than body, legs and head give no move.
    default:
        return nullptr;
    }
}

bool IsRocket(const Edict* inflictor) {
    return inflictor && inflictor->classname && std::strcmp(inflictor->classname, "rocket") == 0;
}

// With three moves, slot 0 comes up about 49 times in 100, and the other 51 are split again,
// giving about 26 for slot 1 and 25 for slot 2. Any count but 2 or 3 uses slot 0, which may hold
// no move.
CastDeath CrouchedDeath(const CastPainScheme& scheme) {
    switch (scheme.crouched_count) {
    case 2:
        return scheme.crouched_death[Pick(100) < 51 ? 0 : 1];
    case 3:
        if (Pick(100) >= 51) {
            return scheme.crouched_death[0];
        }
        return scheme.crouched_death[Pick(100) < 51 ? 1 : 2];
    default:
        return scheme.crouched_death[0];
    }
}

// Runs twice for each fall entity. The first call plays the thud, sets thudsnd to 0 and asks for
// another think 2 seconds later; the second sees the 0 and frees the entity.
void BodyFallThink(Edict* ent) {
    if (ent->thudsnd == 0) {
        ED_Free(ent);
        return;
    }
    char sound[64];
    // A wood floor and the first thud give actors/player/bodyfalls/woodd1.wav. The longest word,
    // pavement, still fits the buffer.
    std::snprintf(sound, sizeof(sound), "actors/player/bodyfalls/%s%s", Cast_BodyFallWord(ent->thudsurf),
                  ent->thudsnd == 1 ? "d1.wav" : "d2.wav");
    g_engine.sound_at_origin(&ent->s.origin, ent, CHAN_VOICE_RELIABLE, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
    ent->thudsnd = 0;
    ent->next_think = level.time + BODY_FALL_LINGER;
}

// The entity belongs to nobody: its think must end up freeing it, so a routine passed in here has
// to do that. The surface and the thud number travel in its fields until the delay is over.
void SpawnBodyFall(const Vector3& origin, int32_t surface, int which, float delay, SelfFn think) {
    Edict* fall = ED_Alloc();
    fall->classname = "body_fall";
    fall->s.origin = origin;
    fall->thudsurf = surface;
    fall->thudsnd = which;
    fall->think = think;
    fall->next_think = level.time + delay;
    g_engine.link_entity(fall);
}

}  // namespace

const char* Cast_BodyFallWord(int32_t surface_flags) {
    for (const auto& s : SURFACE_WORDS) {
        if (surface_flags & s.bit) {
            return s.word;
        }
    }
    return "pavement";
}

// Sweeps the body's own box 64 units down. With no floor that near, or no surface on what was hit,
// the result is 0, which Cast_BodyFallWord turns into pavement.
int32_t Cast_FloorSurface(Edict* self) {
    const Vector3 end = {self->s.origin[0], self->s.origin[1], self->s.origin[2] - FLOOR_PROBE};
    const TraceResult tr = g_engine.trace_box(self->s.origin, &self->mins, &self->maxs, end, self, MASK_CORPSE);
    if (tr.fraction >= 1.0f || !tr.surface) {
        return 0;
    }
    return tr.surface->flags;
}

void Cast_SpawnBodyFalls(Edict* corpse, int32_t surface_flags, float first_delay, float second_delay) {
    // A first delay of 0 means no thuds at all, even if a second delay is set. Both delays count
    // from the moment of this call, not one from the other.
    if (first_delay <= 0.0f) {
        return;
    }
    SpawnBodyFall(corpse->s.origin, surface_flags, 1, first_delay, Cast_Thug_BodyFallThink);
    if (second_delay > 0.0f) {
        SpawnBodyFall(corpse->s.origin, surface_flags, 2, second_delay, Cast_Thug_BodyFallThink);
    }
}

// The order of the tests is the precedence: a drawn death, then a rocket, then crouching or the
// head, then a random choice. Moving a test changes which death wins when several apply.
CastDeath Cast_ChooseDeath(const Edict* self, const Edict* inflictor, int part, const CastPainScheme& scheme) {
    if (scheme.drawn_death.count > 0) {
        // Drawn deaths carry no delays, so Cast_SpawnBodyFalls makes no thuds for them.
        return {Drawn(scheme.drawn_death), 0.0f, 0.0f};
    }
    if (scheme.rocket_death.move && IsRocket(inflictor)) {
        return scheme.rocket_death;
    }
    const bool crouched = AI_Crouched(self);
    // This flag only decides the case of a crouching character hit in the head: with it the
    // crouched death wins, without it the head death.
    if (scheme.crouch_before_head && crouched) {
        return CrouchedDeath(scheme);
    }
    if (part == CAST_PART_HEAD) {
        return scheme.head_death;
    }
    if (crouched) {
        return CrouchedDeath(scheme);
    }
    // A scheme without choices falls back to the head death, which also keeps the pick below from
    // reading an empty list.
    if (scheme.choice_count <= 0) {
        return scheme.head_death;
    }
    const int n = scheme.choice_count < CAST_DEATH_CHOICES_MAX ? scheme.choice_count : CAST_DEATH_CHOICES_MAX;
    return scheme.choices[Pick(n)];
}

// Runs from the cheapest effect to the most visible one, and each early return leaves the earlier
// effects in place. A hit may therefore only turn the character on its attacker, or add a cry, or
// add a flinch as well.
void Cast_PainCommon(Edict* self, Edict* other, float /*knockback*/, int /*damage*/, int part,
                     const CastPainScheme& scheme) {
    if (self->health <= 0 || self->dead_state == DEAD_DEAD) {
        return;
    }
    if (scheme.gun_carrier) {
        self->s.light_flags &= ~ELF_FLAME_STREAM;
    }
    // Done before the time limit, so hits that come too soon for another cry still make the
    // character turn on the attacker.
    if (!scheme.keeps_peace) {
        AI_RetaliateAgainst(self, other);
    }
    if (level.time < self->pain_debounce_until) {
        return;
    }
    // A hit at time 10 keeps later ones quiet until somewhere between 13 and 14. It is set before
    // the skill test, so the limit runs even when nothing is heard or shown.
    self->pain_debounce_until = level.time + PAIN_DEBOUNCE + Com_RandomUnit() * 0.999f;
    // A skill-free scheme counts as skill 0: it always cries and skips the coin toss below. From
    // skill 3 on there is neither cry nor flinch.
    const int skill = scheme.skill_free ? 0 : Skill();
    if (skill >= SKILL_NO_FLINCH) {
        return;
    }
    PainCry(self, other, scheme);
    // While this one move plays, the character cries but is not torn out of it.
    if (scheme.no_flinch && self->currentmove == scheme.no_flinch) {
        return;
    }
    // At skill 1 and 2 half of the hits that got this far end with the cry alone.
    if (skill > 0 && (Com_Random15() & 1)) {
        return;
    }
    // A drawn flinch reads no part.
    if (scheme.drawn_flinch.count > 0) {
        AI_SetMove(self, Drawn(scheme.drawn_flinch), true);
        return;
    }
    // Only the head, legs and body flinch; a weapon, cigar or hat hit, an
    // empty slot or a part number from nowhere does not.
    if (part < 0 || part >= MAX_MODEL_PARTS || self->s.parts[part].model_index == 0) {
        return;
    }
    const CastMove* move = Flinch(self, other, part, scheme);
    if (move) {
        AI_SetMove(self, move, true);
    }
}

void Cast_DieCommon(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& /*point*/, int part,
                    const CastPainScheme& scheme, const char* drop) {
    // Done before the gib test, so the flame and both weapons are gone even when the function
    // leaves there.
    if (scheme.gun_carrier) {
        self->s.light_flags &= ~ELF_FLAME_STREAM;
        self->s.parts[CAST_PART_WEAPON].flags = CAST_WEAPON_HOLSTERED;
        self->s.parts[CAST_PART_SECOND_PISTOL].flags = CAST_WEAPON_HOLSTERED;
    }
    self->damage_mode = 1;
    // Tested before dead_state, so a corpse that takes enough further damage can still burst. A
    // hit on a corpse that doesn't burst stops at the next test, so weapon, cry and thuds come
    // once only.
    if (Cast_ShouldGib(self, inflictor, attacker, damage)) {
        self->dead_state = DEAD_DEAD;
        Misc_GibBurst(self, inflictor, damage);
        return;
    }
    if (self->dead_state == DEAD_DEAD) {
        return;
    }
    self->dead_state = DEAD_DEAD;
    // A dead character chases nobody and keeps no goals.
    if (attacker && attacker != self) {
        self->enemy = attacker;
    }
    self->aiflags &= ~(AIFLAG_GOING_TO_COVER | AIFLAG_HOLD_POSITION);
    self->goal_ent = nullptr;
    self->combat_goalent = nullptr;
    self->leader = nullptr;
    self->talk_ent = nullptr;
    // Whatever think the body had is replaced, so that the death move set below is played frame by
    // frame.
    self->think = Cast_Think;
    self->next_think = level.time + 0.1f;
    // Melee characters drop nothing, nor does a caller that passes no item. The flags cleared
    // above leave the melee bit alone, so the test still holds here.
    if (drop && !(self->aiflags & AIFLAG_MELEE)) {
        Item_DropCharacterWeapon(self, drop);
    }
    // Burning, or heating up toward it (the count below 0): no cry.
    if (self->onfire_frames == 0 || scheme.cries_burning) {
        DeathCry(self, attacker, scheme);
    }
    // Read once at the moment of death; both thuds use this floor even if the body comes to rest
    // elsewhere.
    const int32_t surface = Cast_FloorSurface(self);
    self->s.parts[CAST_PART_WEAPON].flags = CAST_WEAPON_HOLSTERED;
    self->s.parts[CAST_PART_SECOND_PISTOL].flags = CAST_WEAPON_HOLSTERED;

    const CastDeath death = Cast_ChooseDeath(self, inflictor, part, scheme);
    // The move alone isn't enough, since another slot of the scheme may hold the same one; the
    // throw needs a real rocket as well.
    if (death.move && death.move == scheme.rocket_death.move && IsRocket(inflictor)) {
        Vector3 flight = inflictor->velocity;
        Vec_Normalize(flight);
        // Only the level part of the flight direction counts, and the lift is fixed. A rocket
        // flying along (0.6, 0, -0.8) throws the body at (300, 0, 220), and a steep one throws it
        // less far.
        self->velocity = {flight[0] * ROCKET_THROW, flight[1] * ROCKET_THROW, ROCKET_LIFT};
        // The body turns to face where the rocket came from, so it flies backwards.
        const Vector3 back = {-flight[0], -flight[1], 0.0f};
        self->ideal_yaw = G_VectorToYaw(back);
        self->gravity_scale = ROCKET_GRAVITY;
        // The body has to leave the ground, or it would still count as standing while it is
        // thrown.
        self->groundentity = nullptr;
    }
    // Without a death move the body keeps the current one, but the thuds and the link below still
    // follow.
    if (death.move) {
        AI_SetMove(self, death.move, true);
    }
    Cast_SpawnBodyFalls(self, surface, death.first_delay, death.second_delay);
    g_engine.link_entity(self);
}

// A named entry to the routine that is local to this file. Cast_SpawnBodyFalls installs this one
// whatever the type of the corpse.
void Cast_Thug_BodyFallThink(Edict* ent) {
    BodyFallThink(ent);
}

// Same two-step life as the thug's: a thud, then the freeing.
void Cast_Bitch_BodyFallThink(Edict* ent) {
    BodyFallThink(ent);
}

void Cast_Runt_BodyFallThink(Edict* ent) {
    BodyFallThink(ent);
}

// Shares the common routine too, so a change to BodyFallThink reaches all four names.
void Cast_ThugSit_BodyFallThink(Edict* ent) {
    BodyFallThink(ent);
}
