// The pistol and pipe fighters' routines, told on the thug, and the thug
// itself: spawn, callbacks and frame thinks. The runt, the bitch and the
// seated thug run the same routines with their own records.
#include "game/characters/cast_thug.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_fighter_routines.h"
#include "game/characters/cast_local.h"
#include "game/combat/fire.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"

namespace {
constexpr float CROUCHED_TOP = 24.0f;
constexpr int CROUCH_CHANCE = 20;               // one in 20
constexpr float FAR_ENEMY = 200.0f;             // a pipe fighter closes in on an enemy this far
constexpr float CLOSE_IN_BELOW = 400.0f;
constexpr float FLAME_BACKOFF = 384.0f;
constexpr float STRAFE_FROM = 128.0f;
constexpr float BACK_WALK_BELOW = 128.0f;
constexpr float DUCK_DRAW_BEYOND = 512.0f;
constexpr float MELEE_REACH = 48.0f;
constexpr float BURST_SILENCE = 1.0f;
constexpr float TALK_QUIET = 4.0f;
constexpr float BITCH_DODGE_FROM = 200.0f;
constexpr int PISTOL_DAMAGE = 3;
constexpr int RUNT_DAMAGE = 6;
constexpr int SPREAD_H = 300;
constexpr int SPREAD_V = 500;
constexpr int PISTOL_FLASH = 45;
constexpr int PIPE_KNOCKBACK = 10;
constexpr int PIPE_CAUSE = 41;
constexpr int MAX_MELEE_DAMAGE = 100000;
constexpr int RUNT_OWN_LINES_A = 35;
constexpr int RUNT_OWN_LINES_B = 50;
constexpr const char* PISTOL_SOUND = "weapons/machinegun/machgf1b.wav";

int Skill() {
    // Without the skill variable the value is 1; a fraction is cut off, so 2.9 counts as 2.
    return gv.skill ? static_cast<int>(gv.skill->value) : 1;
}

// The enemy the routines may read, or null (then the character stands).
Edict* Enemy(Edict* self) {
    Edict* enemy = self->enemy;
    return enemy && enemy->in_use ? enemy : nullptr;
}

// A fighter record may leave a move null, as the thug's does with short_fire. The current move
// then simply goes on.
void Play(Edict* self, const CastMove* move) {
    if (move) {
        AI_SetMove(self, move, true);
    }
}

void Stand(Edict* self) {
    AI_SetMove(self, self->move_stand);
}

bool Playing(const Edict* self, const CastMove* move) {
    // The null test keeps a move the record lacks from matching a character whose currentmove is
    // null.
    return move && self->currentmove == move;
}

// Turns by one speed-limited step, so a wide turn needs several calls before the character really
// faces the target.
void Face(Edict* self, const Edict* target) {
    AI_FacePoint(self, target->s.origin);
    M_TurnToIdealYaw(self);
}

float YawTo(const Edict* self, const Vector3& point) {
    return G_VectorToYaw(AI_Between(self->s.origin, point));
}

// The standing box fits where the character is.
bool StandingBoxFits(Edict* self) {
    // A trace of no length tests the box on the spot. The caller has to set maxs[2] to the
    // standing height beforehand and lower it again when the answer is false.
    const TraceResult tr =
        g_engine.trace_box(self->s.origin, &self->mins, &self->maxs, self->s.origin, self, MASK_SHOT);
    return !tr.start_solid && !tr.all_solid;
}

// The current weapon record of a player enemy (null: not a player, or none).
const ItemDef* PlayerWeapon(const Edict* e) {
    return e && e->client ? e->client->pers.weapon : nullptr;
}

void FightLine(Edict* self, const PistolFighter& f, Edict* listener, bool swing) {
    // One quiet spell covers all fight lines: nothing is said until more than four seconds after
    // the last talk.
    if (level.time - self->last_talk_time <= TALK_QUIET) {
        return;
    }
    if (f.kind == FIGHTER_BITCH) {
        if (swing) {
            Voice_Random(self, listener, VOICE_FEMALE_GRUNT, 5);
        } else {
            Voice_Random(self, listener, VOICE_FEMALE_FIGHT, 8);
        }
        return;
    }
    // Names without lines of their own fall through to the common lines below. A swing skips this
    // test, because the own lines used here are fight lines.
    if (f.kind == FIGHTER_RUNT && !swing &&
        (self->name_index == RUNT_OWN_LINES_A || self->name_index == RUNT_OWN_LINES_B)) {
        if (const NamedVoices* own = Voice_Named(self->name_index); own && own->own) {
            Voice_Random(self, listener, own->own, own->fight_count);
            return;
        }
    }
    if (self->cast_group == 1) {
        Voice_Random(self, listener, VOICE_HIRED_FIGHT, 5);
    } else if (swing) {
        Voice_Random(self, listener, VOICE_MALE_GRUNT, 5);
    } else {
        Voice_Random(self, listener, VOICE_MALE_FIGHT, 10);
    }
}

// The enemy is moving toward the character.
bool Approaching(const Edict* self, const Edict* enemy) {
    // The dot product is positive when the enemy's velocity points toward the character. A
    // standing enemy gives 0, which does not count as approaching.
    return Vec_Dot(AI_Between(enemy->s.origin, self->s.origin), enemy->velocity) > 0.0f;
}

// Chooses between swing, lunge and closing in by distance. Returns 1 when it has dealt with the
// attack and 0 when the enemy is out of reach; AIFLAG_CLOSE_IN is then raised if the distance is
// under 400.
int PipeAttack(Edict* self, const PistolFighter& f, Edict* enemy, float d) {
    bool contact;
    if (f.kind == FIGHTER_THUG_SIT) {
        contact = d < f.contact_range;
    } else if (f.kind == FIGHTER_BITCH) {
        // Looks half a second ahead along the enemy's velocity: at 100 units a second the tested
        // place lies 50 units further on. Being in reach now or there is enough to swing.
        Vector3 ahead;
        Vec_MultiplyAdd(enemy->s.origin, 0.5f, enemy->velocity, ahead);
        contact = d < f.contact_range || Vec_Distance(self->s.origin, ahead) < f.contact_range;
    } else {
        // A swing also starts early at an enemy coming closer: with a contact range of 64, one at
        // 150 units is swung at only while approaching.
        contact = d < f.contact_range || (d < FAR_ENEMY && Approaching(self, enemy));
    }
    if (!contact) {
        if (d < f.lunge_range) {
            Face(self, enemy);
            Play(self, f.lunge);
            return 1;
        }
        if (d < CLOSE_IN_BELOW) {
            self->aiflags |= AIFLAG_CLOSE_IN;
        }
        return 0;
    }
    // Every swing starts with a grunt, whoever he fights for and however
    // lately he spoke (the hit's own line waits for a quiet spell).
    Face(self, enemy);
    Voice_Random(self, enemy, f.kind == FIGHTER_BITCH ? VOICE_FEMALE_GRUNT : VOICE_MALE_GRUNT, 5);
    // The lower limit of 1 keeps the remainder from dividing by zero, and the cap of 6 keeps the
    // index within the table.
    const int slot = Com_Random15() % std::max(f.swing_draw, 1);
    const CastMove* swing = f.swings[std::min(slot, 6)];
    // The seated thug looks only at the box top.
    const bool lower = enemy->maxs[2] < self->maxs[2] ||
                       (f.kind != FIGHTER_THUG_SIT && enemy->s.origin[2] < self->s.origin[2]);
    if (swing && lower && f.low_swing) {
        swing = f.low_swing;
    }
    Play(self, swing);
    self->aiflags &= ~AIFLAG_CLOSE_IN;
    return 1;
}

// The strafe of the attack decision; true when it started one.
bool TryStrafe(Edict* self, const PistolFighter& f, Edict* enemy, float d) {
    // Skill sets how often a strafe is tried: the draw runs from 0 to 2, so skill 1 passes about
    // half the time and skill 0 does not pass. A second must also have gone by since the last
    // sidestep, and the enemy must be beyond 128 units.
    const float draw = Com_RandomUnit() * 2.0f;
    if (!(draw < static_cast<float>(Skill())) || level.time - self->last_sidestep_time < 1.0f || d <= STRAFE_FROM) {
        return false;
    }
    // Asks for the side opposite to the last sidestep, so strafes tend to alternate. The longer
    // probe must agree on the same side; otherwise the 64 units found first are too little room.
    const int side = AI_ProbeSidestep(self, 64.0f, 90.0f, -self->last_sidestep_side);
    if (side == 0 || AI_ProbeSidestep(self, 96.0f, 90.0f, side) != side) {
        return false;
    }
    Play(self, side < 0 ? f.strafe_left : f.strafe_right);
    // The body turns a quarter away from the enemy: with the enemy at yaw 30 and side -1, the
    // ideal yaw comes from 30 - 90 = -60.
    self->ideal_yaw = Cast_AngleMod(YawTo(self, enemy->s.origin) + static_cast<float>(side) * 90.0f);
    M_TurnToIdealYaw(self);
    self->last_sidestep_side = side;
    self->last_sidestep_time = level.time;
    return true;
}

}  // namespace

int Fighter_UniformSlot(int n) {
    if (n <= 1) {
        return 0;
    }
    // The cap matters when the random number is 1 or rounds up to it: with n of 5, 0.5 gives slot
    // 2 and 1.0 would give 5, which becomes 4.
    return std::min(static_cast<int>(Com_RandomUnit() * static_cast<float>(n)), n - 1);
}

bool Fighter_PipeCarrier(const Edict* self) {
    return (self->aiflags & AIFLAG_MELEE) != 0;
}

bool Fighter_Holstered(const Edict* self) {
    // Pipe carriers do not count as holstered, whatever their weapon part shows, so they are not
    // sent to draw pistols.
    return !Fighter_PipeCarrier(self) && self->s.parts[CAST_PART_WEAPON].flags == CAST_WEAPON_HOLSTERED;
}

// Settles the crouch first, then the pipe, then what the pistols do by distance and time. A return
// of 0 means no attack move was chosen, which happens only to pipe carriers: out of reach, or a
// FIGHTER_BITCH without room to stand.
int Fighter_Attack(Edict* self, const PistolFighter& f) {
    Edict* enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return 1;
    }
    const bool pipe = Fighter_PipeCarrier(self);
    if (AI_Crouched(self)) {
        // Only a crouch the fighter chose itself is ended by this draw; the flag goes before the
        // room is tested.
        if ((self->aiflags & AIFLAG_CHOSE_CROUCH) && Com_Random15() % CROUCH_CHANCE == 0) {
            self->aiflags &= ~AIFLAG_CHOSE_CROUCH;
            self->maxs[2] = self->stand_height;
            // The test reads maxs[2], so the standing height is set before it and the crouched one
            // put back on failure. The seated thug rises without the test.
            if (f.kind == FIGHTER_THUG_SIT || StandingBoxFits(self)) {
                Play(self, self->move_stand_up);
                return 1;
            }
            self->maxs[2] = CROUCHED_TOP;
        }
        if (!pipe) {
            if (f.kind == FIGHTER_BITCH) {
                Fighter_DrawWeapons(self, f);
                Face(self, enemy);
                Play(self, f.short_fire);
            } else {
                if (f.kind != FIGHTER_THUG_SIT) {
                    Fighter_DrawWeapons(self, f);
                }
                Play(self, f.crouch_pistol_fire);
            }
            return 1;
        }
        // A pipe fighter tries to rise before each attack. If the standing box fits, it is linked
        // and the code goes on to the pipe attack below; if not, the low swing is used from the
        // crouch.
        self->maxs[2] = self->stand_height;
        if (!StandingBoxFits(self)) {
            self->maxs[2] = CROUCHED_TOP;
            if (f.kind == FIGHTER_BITCH) {
                return 0;
            }
            Face(self, enemy);
            Play(self, f.low_swing);
            return 1;
        }
        g_engine.link_entity(self);
    } else if (!pipe && f.kind != FIGHTER_BITCH && Com_Random15() % CROUCH_CHANCE == 0) {
        // The eyes are lowered for a moment to learn whether a shot would be clear from a crouch.
        // The real view height has to be back before anything else reads it, and the box shrinks
        // only on a clear shot.
        const int32_t view = self->view_height;
        self->view_height = -4;
        const bool clear = AI_ClearShot(self, enemy, 0) != 0;
        self->view_height = view;
        if (clear) {
            self->aiflags |= AIFLAG_CHOSE_CROUCH;
            self->maxs[2] = CROUCHED_TOP;
            g_engine.link_entity(self);
            Play(self, self->move_crouch_down);
            return 1;
        }
    }

    const float d = Vec_Distance(self->s.origin, enemy->s.origin);
    if (pipe) {
        return PipeAttack(self, f, enemy, d);
    }
    // The seated thug is left out here because he has his own choice of draw further down.
    if (f.kind != FIGHTER_THUG_SIT && Fighter_Holstered(self)) {
        Play(self, f.draw);
        return 1;
    }
    // The crouched fire move keeps running; only the pistols are made to show as drawn.
    if (Playing(self, f.crouched_fire)) {
        Fighter_DrawWeapons(self, f);
        return 1;
    }
    const ItemDef* weapon = PlayerWeapon(enemy);
    // Within 384 units of a player with a flamethrower the fighter backs away while firing,
    // provided the probe of 64 units behind finds room.
    if (d < FLAME_BACKOFF && weapon && weapon->classname && std::strcmp(weapon->classname, "weapon_flamethrower") == 0 &&
        AI_ProbeSidestep(self, -64.0f, 0.0f, 1)) {
        Play(self, f.backing_run_fire);
        return 1;
    }
    // Strafing and walking backward wait until two seconds after attack_hold_time. Before that the
    // fighter draws if he has to, or stands and fires.
    if (level.time - self->attack_hold_time >= 2.0f) {
        if (f.kind == FIGHTER_THUG_SIT && Fighter_Holstered(self)) {
            // The ducking draw needs an enemy beyond 512 units who is squarely faced, a won coin
            // toss and a move in the record. Otherwise the plain draw is played.
            const bool duck = d > DUCK_DRAW_BEYOND && AI_FacesSquarely(self, enemy) && (Com_Random15() & 1) && f.duck_draw;
            Play(self, duck ? f.duck_draw : f.draw);
            return 1;
        }
        if (TryStrafe(self, f, enemy, d)) {
            return 1;
        }
        if (d < BACK_WALK_BELOW && AI_ProbeSidestep(self, -32.0f, 0.0f, 1)) {
            Play(self, f.backing_walk_fire);
            return 1;
        }
    }
    if (f.kind == FIGHTER_THUG_SIT && Fighter_Holstered(self)) {
        Play(self, f.draw);
        return 1;
    }
    Face(self, enemy);
    Play(self, f.stand_fire);
    return 1;
}

int Fighter_LongAttack(Edict* self, const PistolFighter& f) {
    // A return of 0 lets another attack be chosen: firing on the run is not for pipe carriers or
    // crouched fighters.
    if (!Enemy(self) || AI_Crouched(self) || Fighter_PipeCarrier(self)) {
        return 0;
    }
    if (Fighter_Holstered(self)) {
        Play(self, f.draw);
    } else if (f.kind == FIGHTER_BITCH && Com_Random15() % 10 == 0) {
        Play(self, f.short_fire);
    } else {
        Play(self, f.running_fire);
    }
    return 1;
}

// Fires one shot, unless the facing, the burst count or AI_DecideAttack stops it. The enemy is
// read again after each call that can change it, because the pointer held before may no longer be
// the one to use.
void Fighter_Fire(Edict* self, const PistolFighter& f, const Vector3& offset) {
    Edict* enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return;
    }
    if (Playing(self, f.crouched_fire)) {
        // A crouched fighter who no longer faces the enemy rises instead of firing.
        if (!AI_FacesSquarely(self, enemy)) {
            Play(self, f.rise_from_crouch);
            ++self->s.frame;
            return;
        }
        self->aiflags |= AIFLAG_AIMING;
    } else {
        // After more than a second without a shot the burst counts as over. noise_time is set by
        // each shot below, so steady fire keeps the count.
        if (level.time - self->noise_time > BURST_SILENCE) {
            self->duration = 0.0f;
        }
        const bool counted = f.kind == FIGHTER_BITCH
                                 ? !Playing(self, f.short_fire)
                                 : !AI_Crouched(self) && !(self->aiflags & AIFLAG_STRAFE_FIRE);
        // With a burst_limit of 12 the counts 0 to 12 let the fighter go on; the next pass finds
        // 13, sets the count back and plays the reload. Crouched and strafing fire does not count,
        // and for FIGHTER_BITCH neither does the short fire.
        if (counted) {
            const float shots = self->duration;
            self->duration = shots + 1.0f;
            if (shots > static_cast<float>(f.burst_limit)) {
                ++self->s.frame;
                self->duration = 0.0f;
                Play(self, f.reload);
                return;
            }
        }
    }
    const CastMove* move = self->currentmove;
    if (!AI_DecideAttack(self)) {
        // The frame is stepped on only if the same move still runs. If the decision started
        // another one, the frame belongs to that move.
        if (self->currentmove == move) {
            ++self->s.frame;
        }
        return;
    }
    enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return;
    }
    self->aiflags &= ~AIFLAG_AIMING;
    FightLine(self, f, enemy, false);

    Vector3 forward;
    Vector3 right;
    // Only the yaw is used, so the muzzle place does not shift when the body is pitched.
    Ang_ToVectors({0.0f, self->s.angles[1], 0.0f}, &forward, &right, nullptr);
    Vector3 start = self->s.origin;
    Vec_MultiplyAdd(start, offset[0], forward, start);
    Vec_MultiplyAdd(start, offset[1] + 8.0f, right, start);
    // A view height of 44 puts the muzzle 36 units over the origin, plus the caller's offset.
    start[2] += static_cast<float>(self->view_height - 8) + offset[2];
    // The lead is negative, so a moving enemy is aimed at where he was a moment ago. Skill 0 lags
    // by 0.1 to 0.5 seconds, and skill 2 halves that.
    const float lead = -(0.2f + 0.8f * Com_RandomUnit()) * 0.5f * (1.0f - static_cast<float>(Skill()) * 0.25f);
    Vector3 aim;
    Vec_MultiplyAdd(enemy->s.origin, lead, enemy->velocity, aim);
    aim[2] += static_cast<float>(enemy->view_height);
    Vector3 direction = AI_Between(start, aim);
    const float aim_distance = Vec_Normalize(direction);
    self->ideal_yaw = G_VectorToYaw(direction);

    // Dodge: a shooter aimed at by an armed player steps out of the line.
    const bool in_range = aim_distance < self->attack_range &&
                          (f.kind != FIGHTER_BITCH || aim_distance >= BITCH_DODGE_FROM);
    if (in_range) {
        const bool strafing = (self->aiflags & AIFLAG_STRAFE_FIRE) != 0;
        const bool step_old = level.time - self->last_sidestep_time > 2.0f;
        const ItemDef* weapon = PlayerWeapon(enemy);
        const bool random_dodge = Com_RandomUnit() < 0.1f && step_old;
        // Counts as aimed at when a player with a weapon of non-zero flags squarely faces the
        // shooter. While strafing, two seconds must also have passed since the last sidestep.
        const bool aimed_at = (!strafing || step_old) && AI_FacesSquarely(enemy, self) && weapon && weapon->flags != 0;
        if (random_dodge || aimed_at) {
            // A dodge changes only the move: the shot below still goes out along the direction
            // already worked out. A strafing shooter takes the record's move, while others run the
            // attack decision again.
            if (strafing) {
                AI_SetMove(self, f.dodge_strafe);
            } else if (self->attack) {
                self->attack(self);
            }
            enemy = Enemy(self);
            if (!enemy) {
                return;
            }
        }
    }

    int damage = PISTOL_DAMAGE;
    if (f.kind == FIGHTER_RUNT) {
        // An acc of 0 gives 6 whatever cal says. Otherwise cal is the damage, with 6 again
        // standing in for a cal of 0.
        damage = self->acc == 0 ? RUNT_DAMAGE : (self->cal != 0 ? self->cal : RUNT_DAMAGE);
    } else if (f.kind == FIGHTER_BITCH) {
        damage = self->cal;
    }
    const int acc = Cast_AccShift(self);
    // Each point of the accuracy shift halves the spread: 300 by 500 becomes 150 by 250 at 1 and
    // 75 by 125 at 2.
    Cast_FireBullet(self, start, direction, damage, 0, SPREAD_H >> acc, SPREAD_V >> acc, PISTOL_FLASH);
    // The shooter may be gone once the bullet has been dealt with, so the entity is checked before
    // it is written to again.
    if (self->in_use) {
        self->noise_time = level.time;
        g_engine.entity_sound(self, CHAN_WEAPON, g_engine.register_sound(PISTOL_SOUND), 1.0f, 1.0f, 0.0f);
    }
}

void Fighter_StrafeFire(Edict* self, const PistolFighter& f, int side) {
    Edict* enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return;
    }
    // The flag is used up here, so one blocked step ends this strafe and not the next one as well.
    if (self->aiflags & AIFLAG_STEP_BLOCKED) {
        self->aiflags &= ~AIFLAG_STEP_BLOCKED;
        AI_EndMove(self);
        return;
    }
    // FIGHTER_BITCH probes straight ahead, because her ideal yaw is turned sideways after each
    // shot. The others keep their facing and probe to the side.
    const bool clear = f.kind == FIGHTER_BITCH ? AI_ProbeSidestep(self, f.strafe_probe, 0.0f, 1) != 0
                                               : AI_ProbeSidestep(self, f.strafe_probe, side < 0 ? -90.0f : 90.0f, 1) != 0;
    if (!clear) {
        AI_EndMove(self);
        return;
    }
    if (f.kind == FIGHTER_BITCH) {
        Face(self, enemy);
    }
    // The flag is up only during the shot. Fighter_Fire reads it to leave the shot out of the
    // others' burst count and to choose the strafing dodge.
    self->aiflags |= AIFLAG_STRAFE_FIRE;
    Fighter_Fire(self, f, {0.0f, 0.0f, 0.0f});
    self->aiflags &= ~AIFLAG_STRAFE_FIRE;
    // She turned to the enemy for the shot and now turns back to the side she strafes to, unless
    // the shot left her entity freed.
    if (f.kind == FIGHTER_BITCH && self->in_use) {
        self->ideal_yaw = Cast_AngleMod(self->s.angles[1] + (side > 0 ? 90.0f : -90.0f));
    }
}

void Fighter_MeleeHit(Edict* self, const PistolFighter& f) {
    Edict* enemy = Enemy(self);
    if (!enemy) {
        return;
    }
    // The move being played decides the damage. The thug's record gives 8 for a plain swing, 16
    // for the heavy one and 8 * 3 = 24 for the low one; FIGHTER_BITCH takes heavy_damage for the
    // low swing, without the factor.
    const bool low = Playing(self, f.low_swing);
    int damage = f.melee_damage;
    if (f.kind == FIGHTER_BITCH) {
        if (low) {
            damage = f.heavy_damage;
        }
    } else {
        if (Playing(self, f.heavy_swing)) {
            damage = f.heavy_damage;
        }
        if (low) {
            damage *= 3;
        }
    }
    FightLine(self, f, enemy, true);
    Vector3 forward;
    Vector3 right;
    Ang_ToVectors({0.0f, self->s.angles[1], 0.0f}, &forward, &right, nullptr);
    Vector3 start = self->s.origin;
    Vec_MultiplyAdd(start, 8.0f, right, start);
    start[2] += 16.0f;
    // The low swing starts 8 units lower and slopes downward, half a unit for each unit forward,
    // to meet a low target.
    if (low && f.lowered_low_swing) {
        forward[2] = -0.5f;
        start[2] -= 8.0f;
    }
    // Each point of moral above 4 adds a quarter: moral 6 turns 8 into 12. The sum is done in
    // double and capped before the cast, so large values cannot overflow the int.
    if (f.moral_scaling && self->moral > 4) {
        const double scaled = damage * (1.0 + (std::min(self->moral, 1000) - 4) * 0.25);
        damage = static_cast<int>(std::min(scaled, static_cast<double>(MAX_MELEE_DAMAGE)));
    }
    Fire_MeleeSwing(self, start, forward, damage, PIPE_KNOCKBACK, PIPE_CAUSE);
}

void Fighter_MeleeRangeCheck(Edict* self, const PistolFighter& f) {
    Edict* enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return;
    }
    // An enemy who has moved beyond 48 units is lunged at again instead of being struck at.
    if (Vec_Distance(self->s.origin, enemy->s.origin) > MELEE_REACH) {
        Play(self, f.lunge);
    }
}

void Fighter_DrawWeapons(Edict* self, const PistolFighter& f) {
    // Changes only how the weapon parts show; no move is started. A pipe carrier keeps his parts
    // as they are, and the second pistol is touched only if the record has two.
    if (Fighter_PipeCarrier(self)) {
        return;
    }
    self->s.parts[CAST_PART_WEAPON].flags = CAST_WEAPON_DRAWN;
    if (f.pistols > 1) {
        self->s.parts[CAST_PART_SECOND_PISTOL].flags = CAST_WEAPON_DRAWN;
    }
}

void Fighter_CrouchDownEnd(Edict* self, const PistolFighter& f) {
    Play(self, f.crouched_fire);
}

void Fighter_CrouchAttackEnd(Edict* self, const PistolFighter& f) {
    AI_EndMove(self);
    // If the move's end would lead straight to standing, the rise is played first. Another move
    // chosen by AI_EndMove is left alone.
    if (self->currentmove == self->move_stand) {
        Play(self, f.rise_from_crouch);
    }
}

void Fighter_Talk(Edict* self, const PistolFighter& f) {
    if (self->currentmove != self->move_stand) {
        return;
    }
    // last_talk_time of 0 means he has not spoken; without the first test everyone would seem to
    // be talking during the first second of the level.
    const bool talking = (self->aiflags & AIFLAG_IN_CONVERSATION) ||
                         (self->last_talk_time > 0.0f && level.time - self->last_talk_time < 1.0f);
    if (!talking) {
        Stand(self);
        return;
    }
    // Keeps the divisor at 1 or more and the slot below 10, whatever the record says.
    const int n = std::clamp(f.gesture_slots, 1, 10);
    const int slot = f.gesture_uniform ? Fighter_UniformSlot(n) : Com_Random15() % n;
    Play(self, f.gestures[slot]);
}

void Fighter_StandEnd(Edict* self, const PistolFighter& /*f*/) {
    // For three seconds after evading, a character with a standing evade move is not sent back to
    // the plain stand. A crouched stand is kept as well.
    if (self->move_stand_evade && level.time - self->evade_time < 3.0f) {
        return;
    }
    if (self->move_crstand && self->currentmove == self->move_crstand) {
        return;
    }
    AI_SetMove(self, self->move_stand);
    AI_FindTalkPartner(self);
}

void Fighter_EvadeEnd(Edict* self, const PistolFighter& f) {
    Play(self, f.evade_facing);
}

void Fighter_EvadeFaceCheck(Edict* self, const PistolFighter& f) {
    Edict* enemy = Enemy(self);
    Edict* avoid = self->avoid_ent && self->avoid_ent->in_use ? self->avoid_ent : nullptr;
    if (!enemy && !avoid) {
        return;
    }
    // Facing either the enemy or the thing avoided is enough; the turn is played only when neither
    // is squarely faced.
    if ((enemy && AI_FacesSquarely(self, enemy)) || (avoid && AI_FacesSquarely(self, avoid))) {
        return;
    }
    Play(self, f.evade_turn);
}

// The enemy comes before the thing avoided. With neither in use the ideal yaw stays and no turn is
// made.
void Fighter_FaceEnemy(Edict* self) {
    if (Edict* enemy = Enemy(self)) {
        self->ideal_yaw = YawTo(self, enemy->s.origin);
    } else if (self->avoid_ent && self->avoid_ent->in_use) {
        self->ideal_yaw = YawTo(self, self->avoid_ent->s.origin);
    } else {
        return;
    }
    M_TurnToIdealYaw(self);
}

void Fighter_CatchFire(Edict* self, const PistolFighter& f, Edict* /*other*/) {
    // A burning character drops his enemy, so the routines here that ask for one no longer attack.
    // A dead one loses the enemy too but keeps the current move.
    self->enemy = nullptr;
    if (self->health > 0) {
        Play(self, f.burning);
    }
}

// --- the thug -----------------------------------------------------------------

namespace {

const CastMove* T(THUG_MOVE m) {
    return &CAST_THUG_MOVES[m];
}

// The entries are matched by position, so their order has to follow the declaration of
// CastCallbacks. The same holds for the move fields below.
const CastCallbacks THUG_CALLBACKS = {
    Cast_Thug_Pain, Cast_Thug_Die,   AI_CheckAttack,    Cast_Thug_Attack,   Cast_Thug_LongAttack,
    Cast_Thug_Talk, Cast_Thug_Avoid, Cast_Thug_Backoff, Cast_Thug_CatchFire,
};

const CastMoveFields THUG_MOVE_FIELDS = {
    T(THUG_STAND),        T(THUG_CRSTAND),           T(THUG_RUN),          T(THUG_RUNWALK),
    T(THUG_CRWALK),       T(THUG_JUMP),              T(THUG_CROUCH_DOWN),  T(THUG_STAND_UP),
    T(THUG_AVOID_WALK),   T(THUG_AVOID_RUN),         T(THUG_AVOID_REVERSE_WALK), T(THUG_AVOID_REVERSE_RUN),
    T(THUG_AVOID_CRWALK), T(THUG_LSIDE_STEP),        T(THUG_RSIDE_STEP),   T(THUG_START_CLIMB),
    T(THUG_END_CLIMB),    T(THUG_EVADE),             T(THUG_STAND_EVADE),
};

const CastPainScheme THUG_PAIN = [] {
    // The empty braces set everything to null or zero, so what is not filled in below reads as not
    // given.
    CastPainScheme s{};
    s.body[CAST_SIDE_FRONT] = {T(THUG_PAIN_BODY_FRONT), nullptr};
    s.body[CAST_SIDE_LEFT] = {T(THUG_PAIN_BODY_LEFT), nullptr};
    s.body[CAST_SIDE_RIGHT] = {T(THUG_PAIN_BODY_RIGHT), nullptr};
    s.head = {T(THUG_PAIN_HEAD), nullptr};
    s.legs_left = {T(THUG_PAIN_LEG_LEFT), nullptr};
    s.legs_right = {T(THUG_PAIN_LEG_RIGHT), nullptr};
    s.legs_front = {T(THUG_PAIN_LEG_FRONT), nullptr};
    s.legs_back = {T(THUG_PAIN_LEG_BACK), nullptr};
    s.crouched[CAST_SIDE_FRONT] = T(THUG_CRPAIN_FRONT);
    s.crouched[CAST_SIDE_LEFT] = T(THUG_CRPAIN_LEFT);
    s.crouched[CAST_SIDE_RIGHT] = T(THUG_CRPAIN_RIGHT);
    s.no_flinch = T(THUG_CROUCHED_FIRE);
    s.pain_cry = CastPainCry::Sexed;
    s.death_cry = CastDeathCry::Sexed;
    s.head_death = {T(THUG_DEATH4), 0.6f, 1.1f};
    s.crouched_death[0] = {T(THUG_DEATH_FLYING), 0.6f, 0.9f};
    s.crouched_count = 1;
    s.choices[0] = {T(THUG_DEATH0), 0.5f, 0.8f};
    s.choices[1] = {T(THUG_DEATH1), 0.7f, 1.0f};
    s.choices[2] = {T(THUG_DEATH2), 0.7f, 1.1f};
    s.choices[3] = {T(THUG_DEATH3), 0.5f, 0.7f};
    s.choices[4] = {T(THUG_DEATH4), 0.6f, 1.1f};
    // The counts have to match the entries filled in above: five choices here, one crouched death
    // before them.
    s.choice_count = 5;
    s.rocket_death = {T(THUG_DEATH_FLYING), 0.0f, 0.0f};
    return s;
}();

}  // namespace

// Repeated entries weight the draws: the heavy swing fills three of seven slots and the fourth
// gesture two of five. Adding or removing an entry means changing swing_draw or gesture_slots as
// well. Designated initializers must keep the order of the declaration.
const PistolFighter THUG_FIGHTER = {
    .kind = FIGHTER_THUG,
    .voice_gender = 1,
    .gestures = {T(THUG_TALK1), T(THUG_TALK2), T(THUG_TALK3), T(THUG_TALK4), T(THUG_TALK4)},
    .gesture_slots = 5,
    .gesture_uniform = false,
    .draw = T(THUG_DRAW),
    .stand_fire = T(THUG_STAND_FIRE),
    .short_fire = nullptr,
    .reload = T(THUG_RELOAD),
    .running_fire = T(THUG_RUN_FIRE),
    .backing_run_fire = T(THUG_BACK_RUN_FIRE),
    .backing_walk_fire = T(THUG_BACK_WALK_FIRE),
    .crouch_pistol_fire = T(THUG_CROUCH_PISTOL_FIRE),
    .duck_draw = nullptr,
    .crouched_fire = T(THUG_CROUCHED_FIRE),
    .rise_from_crouch = T(THUG_RISE_FROM_CROUCH),
    .strafe_left = T(THUG_STRAFE_LEFT),
    .strafe_right = T(THUG_STRAFE_RIGHT),
    .swings = {T(THUG_SWING1), T(THUG_SWING2), T(THUG_SWING3), T(THUG_SWING4), T(THUG_HEAVY_SWING),
               T(THUG_HEAVY_SWING), T(THUG_HEAVY_SWING)},
    .swing_draw = 7,
    .heavy_swing = T(THUG_HEAVY_SWING),
    .low_swing = T(THUG_LOW_SWING),
    .lunge = T(THUG_LUNGE),
    .burning = T(THUG_BURNING),
    .evade_facing = T(THUG_EVADE_FACING),
    .evade_turn = T(THUG_EVADE_TURN),
    .contact_range = 64.0f,
    .lunge_range = 128.0f,
    .melee_damage = 8,
    .heavy_damage = 16,
    .moral_scaling = true,
    .lowered_low_swing = true,
    .burst_limit = 12,
    .strafe_probe = 128.0f,
    .pistols = 2,
    .dodge_strafe = T(THUG_STAND_FIRE),
};

void Spawn_cast_thug(Edict* ent) {
    const CastSpawn spawn = Cast_PipeOrPistols(CastType::Thug, ent, &THUG_CALLBACKS, &THUG_MOVE_FIELDS);
    Cast_SpawnType(ent, spawn);
}

// Pain and death read the same scheme, so a change to THUG_PAIN reaches both.
void Cast_Thug_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int /*object*/) {
    Cast_PainCommon(self, other, knockback, damage, part, THUG_PAIN);
}

void Cast_Thug_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                   int /*object*/) {
    Cast_DieCommon(self, inflictor, attacker, damage, point, part, THUG_PAIN, "weapon_pistol_e");
}

FIGHTER_SHARED_ROUTINES(Thug, THUG_FIGHTER, 1)
FIGHTER_STANDING_ROUTINES(Thug, THUG_FIGHTER)
FIGHTER_PISTOL_ROUTINES(Thug, THUG_FIGHTER)

void Cast_Thug_Backoff(Edict* self, Edict* other) {
    // No quiet spell is tested here, unlike in FightLine, so the line is asked for on each call.
    Voice_Random(self, other, VOICE_MALE_DROP_WEAPON, 3);
}
