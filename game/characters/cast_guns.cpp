// The gun carriers' shared code: what each gun plays and fires, the bursts,
// follow-throughs and dodges, conversation gestures, avoiding, burning, pain
// and death. The punk, the shorty and the whore pass their own record.
#include "game/characters/cast_guns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_local.h"
#include "game/characters/cast_pain.h"
#include "game/characters/cast_types.h"
#include "game/combat/combat.h"
#include "game/combat/fire.h"
#include "game/items/items.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

// Runs the characters that carry one of six guns. Every routine gets the type's GunCarrier record,
// which supplies the move table, gestures, deaths and named voices, while the gun itself is read
// from the spawnflags each time. Guns_Attack and Guns_LongAttack choose a move, and Guns_Fire
// handles one shot, which may skip a frame or switch the move. Between calls, duration counts a
// burst, noise_time tells when it went stale, and AIFLAG_PUMP marks a shotgun that must be pumped
// before it fires again.
constexpr int FLASH_KIND = 45;              // the muzzle flash the clients show
constexpr int ROCKET_FLASH = 8;
// This is both the attack range of a flamethrower carrier and the distance inside which a tommygun
// carrier backs away from a player with a flamethrower.
constexpr float FLAME_RANGE = 384.0f;

constexpr int TOMMYGUN_BURST = 40;
constexpr int BAZOOKA_BURST = 3;
constexpr int GRENADE_BURST = 2;
constexpr int HMG_BURST_FRAMES = 30;
constexpr int HMG_STANDING_SHOTS = 30;
constexpr float HMG_PAUSE = 0.65f;          // six frames without shots after a whore's burst
constexpr float GRENADE_RAISE_BEYOND = 512.0f;

constexpr const char* GUN_MODELS[GUN_COUNT] = {"tommygun.mdx", "shotgun.mdx", "hmg.mdx",
                                               "rocket_lnch.mdx", "flamethrower.mdx", "grenade_lnch.mdx"};
constexpr const char* GUN_DROPS[GUN_COUNT] = {"weapon_tommygun_e", "weapon_shotgun_e", "weapon_heavymachinegun_e",
                                              "weapon_bazooka_e", "weapon_flamethrower_e",
                                              "weapon_grenadelauncher_e"};
constexpr const char* FLAME_SOUNDS[3] = {"weapons/flame_thrower/flame2.wav", "weapons/flame_thrower/flame3.wav",
                                         "weapons/flame_thrower/flame1.wav"};
constexpr const char* REGISTERED_SOUNDS[] = {"weapons/machinegun/machgf1b.wav", "weapons/shotgun/shotgf1b.wav",
                                             "weapons/shotgun/shotgr1b.wav", "weapons/hmg/single.wav",
                                             "weapons/rocket_launcher/rl_fire.wav"};

// One counter for every carrier of the game: the flame sounds take turns.
int flame_sound_counter = 0;

void Sound(Edict* self, int channel, const char* name) {
    g_engine.entity_sound(self, channel, g_engine.register_sound(name), 1.0f, 1.0f, 0.0f);
}

bool Alive(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0;
}

// The enemy while it is still there to fight, else null.
Edict* Enemy(Edict* self) {
    return Alive(self->enemy) ? self->enemy : nullptr;
}

// A move chosen again while it plays goes on from its frame: a carrier that
// decides anew at each shot still plays its fire move through its pumps and
// reloads to the follow-through.
void Play(Edict* self, const GunCarrier& type, int move) {
    AI_SetMove(self, Guns_Move(type, move), false);
}

void Stand(Edict* self) {
    AI_SetMove(self, self->move_stand, true);
}

float Now() {
    return level.time;
}

float Skill() {
    // Without the skill variable the characters play at skill 1.
    return gv.skill ? gv.skill->value : 1.0f;
}

int AccShift(const Edict* self) {
    return Cast_AccShift(self);
}

bool Strafing(const Edict* self) {
    return (self->aiflags & AIFLAG_STRAFE_FIRE) != 0;
}

void FaceEnemy(Edict* self, Edict* enemy) {
    AI_FacePoint(self, enemy->s.origin);
    M_TurnToIdealYaw(self);
}

bool CarriesFlamethrower(const Edict* ent) {
    const GameClient* client = ent->client;
    return client && client->pers.weapon && client->pers.weapon->classname &&
           std::strcmp(client->pers.weapon->classname, "weapon_flamethrower") == 0;
}

// An armed player: a current weapon whose record has a flag word.
bool ArmedPlayer(const Edict* ent) {
    return ent->client && ent->client->pers.weapon && ent->client->pers.weapon->flags != 0;
}

bool Named(const Edict* self, const GunCarrier& type) {
    // Index 0 means no name. Without this test an unnamed carrier would match the zero entries
    // that a type's list of names may hold.
    if (self->name_index == 0) {
        return false;
    }
    return std::find(type.named.begin(), type.named.end(), self->name_index) != type.named.end();
}

// The fighting line once the last talk is more than 4 s old.
void FightVoice(Edict* self, const GunCarrier& type, Edict* enemy, bool named) {
    if (Now() - self->last_talk_time <= 4.0f) {
        return;
    }
    // A named character without fight lines of its own falls through to the general lines below,
    // where gender is tested before the cast group.
    if (named) {
        if (const NamedVoices* own = Voice_Named(self->name_index); own && own->own) {
            Voice_Random(self, enemy, own->own, own->fight_count);
            return;
        }
    }
    if (type.gender == 2) {
        Voice_Random(self, enemy, VOICE_FEMALE_FIGHT, 8);
    } else if (self->cast_group == 1) {
        Voice_Random(self, enemy, VOICE_HIRED_FIGHT, 5);
    } else {
        Voice_Random(self, enemy, VOICE_MALE_FIGHT, 10);
    }
}

bool EnemyCrouched(const Edict* enemy) {
    return enemy->maxs[2] <= AI_CROUCHED_TOP;
}

// The shot's start (the eye, 8 units right) and its aim at the enemy, led
// by the enemy's velocity; `base` is the enemy point the aim starts from.
// Returns the length of the aim, start to aimed point.
float Aim(Edict* self, Edict* enemy, const Vector3& base, Vector3& start, Vector3& direction) {
    Vector3 forward;
    Vector3 right;
    // Only the yaw is used, so a body that leans does not shift the muzzle point up or down.
    Ang_ToVectors({0.0f, self->s.angles[1], 0.0f}, &forward, &right, nullptr);
    start = self->s.origin;
    Vec_MultiplyAdd(start, 8.0f, right, start);
    start[2] += static_cast<float>(self->view_height - 8);
    // The lead is random in both directions, so a shot may run ahead of a moving enemy or lag
    // behind. Its limit shrinks with skill: half a second of movement at skill 0, a quarter at
    // skill 2 and none at skill 4.
    const float lead = Com_RandomSigned() * -0.5f * (1.0f - Skill() * 0.25f);
    Vector3 aim = base;
    Vec_MultiplyAdd(aim, lead, enemy->velocity, aim);
    // A crouched enemy is aimed at from 0 to 8 units below the base point. For a standing one with
    // a view height of 22, the aim lies between 2 and 18 units above it.
    if (EnemyCrouched(enemy)) {
        aim[2] -= Com_RandomUnit() * 8.0f;
    } else {
        aim[2] += static_cast<float>(enemy->view_height - 4) - Com_RandomUnit() * 16.0f;
    }
    direction = AI_Between(start, aim);
    const float distance = Vec_Normalize(direction);
    // Aiming also sets the yaw the body turns toward. Guns_StrafeFire sets ideal_yaw again after
    // the shot for this reason.
    self->ideal_yaw = G_VectorToYaw(direction);
    return distance;
}

const GunMoves& MovesOf(GUN gun) {
    // A carrier without a gun flag uses the shotgun's moves, since GUN_NONE has no row of its own.
    return GUN_MOVES[gun == GUN_NONE ? GUN_SHOTGUN : gun];
}

void DrawGun(Edict* self) {
    self->s.parts[CAST_PART_WEAPON].flags = CAST_WEAPON_DRAWN;
    self->s.parts[CAST_PART_SECOND_PISTOL].flags = CAST_WEAPON_DRAWN;
}

// The bazooka's line: a box from this eye to the enemy's eye that reaches it.
bool RocketLineClear(Edict* self, Edict* enemy) {
    static constexpr Vector3 MINS = {-8, -8, -8};
    static constexpr Vector3 MAXS = {8, 8, 8};
    const Vector3 from = Cast_EyePoint(self);
    const Vector3 to = Cast_EyePoint(enemy);
    const TraceResult tr = g_engine.trace_box(from, &MINS, &MAXS, to, self, MASK_CORPSE);
    return tr.entity == enemy || (tr.fraction >= 1.0f && !tr.start_solid);
}

// Before each shot, once the aim is taken: a carrier whose aim is shorter
// than its attack range and that stands in an armed player's sights, or on
// a whim, moves instead of standing still for the next shot.
void DodgeCheck(Edict* self, const GunCarrier& type, Edict* enemy, float aim_distance) {
    // An enemy whose aimed point lies at or beyond the attack range causes no dodge, so the
    // carrier keeps its present move.
    if (aim_distance >= self->attack_range) {
        return;
    }
    const bool stepped_long_ago = Now() - self->last_sidestep_time > 2.0f;
    const bool whim = Com_RandomUnit() < 0.1f && stepped_long_ago;
    // A carrier that is not strafing reacts to an armed player's sights at once. One that is
    // strafing waits until its last sidestep is over 2 s old, so a new strafe is not broken off by
    // its first shot.
    const bool sighted = (!Strafing(self) || stepped_long_ago) && AI_FacesSquarely(enemy, self) && ArmedPlayer(enemy);
    if (!whim && !sighted) {
        return;
    }
    // A strafing carrier goes over to the long-range fire move. Any other decides afresh through
    // its attack callback, which may pick a sidestep, a walk or standing fire.
    if (Strafing(self)) {
        Play(self, type, MovesOf(Gun_Carried(self)).long_fire);
    } else if (self->attack) {
        self->attack(self);
    }
}

bool BurstOver(Edict* self, const GunCarrier& type, int limit) {
    // The count rises before the test, so a limit of 3 lets three calls through and the fourth
    // starts the reload. On true the caller must return without firing, as the move has already
    // changed.
    if (++self->duration > static_cast<float>(limit)) {
        ++self->s.frame;
        self->duration = 0.0f;
        Play(self, type, GM_RELOAD);
        return true;
    }
    return false;
}

void FireHmgBullet(Edict* self, const Vector3& start, const Vector3& direction) {
    const int acc = AccShift(self);
    // Each step of the accuracy shift halves the spread: 300 and 500 become 150 and 250 at a shift
    // of 1.
    Fire_Bullet(self, start, direction, 15, 50, 300 >> acc, 500 >> acc, MOD_HEAVY_MACHINEGUN);
}

// The whore's heavy machine gun in the shot routine: bursts of four with
// the loop sound on the second shot and six quiet frames after the fourth.
void WhoreHmgShot(Edict* self, const GunCarrier& type, const Vector3& start, const Vector3& direction) {
    if (Now() < self->fire_hold) {
        return;
    }
    // Calls during the pause return above and are not counted, so the 30 are shots really fired
    // while not strafing. The next call goes to the cool-down move instead.
    if (!Strafing(self) && ++self->duration > static_cast<float>(HMG_STANDING_SHOTS)) {
        self->duration = 0.0f;
        Play(self, type, GM_COOL_DOWN);
        return;
    }
    const int shot = self->shots_fired & 3;
    FireHmgBullet(self, start, direction);
    if (shot == 1) {
        Sound(self, CHAN_WEAPON, "weapons/hmg/hmg.wav");
    }
    if (shot == 0) {
        self->fire_hold = Now() + HMG_PAUSE;
    }
    self->shots_fired = (shot + 1) & 3;
}

}  // namespace

GUN Gun_Carried(const Edict* self) {
    // When several gun flags are set, the first in GUN order wins.
    for (int g = 0; g < GUN_COUNT; ++g) {
        if (self->spawnflags & GUN_SPAWNFLAGS[static_cast<size_t>(g)]) {
            return static_cast<GUN>(g);
        }
    }
    return GUN_NONE;
}

const CastMove* Guns_Move(const GunCarrier& type, int move) {
    // A move number outside the table gives null instead of reading past its end, so a record may
    // use -1 for a move it lacks.
    return move >= 0 && move < type.move_count ? &type.moves[move] : nullptr;
}

bool Guns_Playing(const Edict* self, const GunCarrier& type, int move) {
    // The first test matters: with no current move, a move missing from the table would otherwise
    // compare equal as null.
    return self->currentmove && self->currentmove == Guns_Move(type, move);
}

int Guns_UniformSlot(int n) {
    if (n <= 1) {
        return 0;
    }
    // With 4 slots, a random value of 0.6 gives 2.4 and so slot 2. The clamp covers a value of
    // exactly 1, which would give slot 4, one past the end.
    const int slot = static_cast<int>(Com_RandomUnit() * static_cast<float>(n));
    return std::clamp(slot, 0, n - 1);
}

void Guns_RegisterSounds() {
    for (const char* name : REGISTERED_SOUNDS) {
        g_engine.register_sound(name);
    }
}

// --- spawn -------------------------------------------------------------------

void Guns_Spawn(Edict* ent, const GunCarrier& type) {
    if (!(ent->spawnflags & GUN_CHOICE_BITS)) {
        // The default is written into the spawnflags and not only kept here, because later calls
        // of Gun_Carried read the gun from them again.
        ent->spawnflags |= GUN_SPAWNFLAGS[GUN_SHOTGUN];
    }
    GUN gun = Gun_Carried(ent);
    if (gun == GUN_NONE) {
        g_engine.debug_print("error no weapon spawnflag\n");
        // This fallback lasts only for the spawn. The spawnflags stay as they are, so the fighting
        // code still meets GUN_NONE and has its own answers for it.
        gun = GUN_SHOTGUN;
    }
    const char* gun_model = GUN_MODELS[gun];
    // Types without a flamethrower model of their own show the bazooka's model. The gun itself
    // stays a flamethrower.
    if (gun == GUN_FLAMETHROWER && !type.flame_model_own) {
        gun_model = GUN_MODELS[GUN_BAZOOKA];
    }
    const bool shotgun = gun == GUN_SHOTGUN;
    // The idle stand depends on the gun, since each type names its own stand for the shotgun.
    // Spawnflag 1 picks the second run-walk, and the right sidestep comes from the record because
    // types differ in it.
    const CastMoveFields moves = {
        .stand = Guns_Move(type, shotgun ? type.shotgun_stand : GM_STAND),
        .crstand = Guns_Move(type, GM_CRSTAND),
        .run = Guns_Move(type, GM_RUN),
        .runwalk = Guns_Move(type, (ent->spawnflags & 1) ? GM_RUNWALK2 : GM_RUNWALK),
        .crwalk = Guns_Move(type, GM_CRWALK),
        .jump = Guns_Move(type, GM_JUMP),
        .crouch_down = Guns_Move(type, GM_CROUCH_DOWN),
        .stand_up = Guns_Move(type, GM_STAND_UP),
        .avoid_walk = Guns_Move(type, GM_AVOID_WALK),
        .avoid_run = Guns_Move(type, GM_AVOID_RUN),
        .avoid_reverse_walk = Guns_Move(type, GM_AVOID_REVERSE_WALK),
        .avoid_reverse_run = Guns_Move(type, GM_AVOID_REVERSE_RUN),
        .avoid_crwalk = Guns_Move(type, GM_AVOID_CRWALK),
        .lside_step = Guns_Move(type, GM_LSIDE_STEP),
        .rside_step = Guns_Move(type, type.rside_step),
        .start_climb = Guns_Move(type, GM_START_CLIMB),
        .end_climb = Guns_Move(type, GM_END_CLIMB),
        .evade = nullptr,
        .stand_evade = nullptr,
    };
    // The one who draws in his shot routine starts with the gun holstered.
    const uint8_t flags = ent->name_index == type.draw_name && type.draw_name ? CAST_WEAPON_HOLSTERED
                                                                              : CAST_WEAPON_DRAWN;
    const CastSpawn spawn = {type.cast_type, type.callbacks, &moves, {gun_model, flags}, {}, false};
    Guns_RegisterSounds();
    // When the spawn fails, nothing more may be set on the entity.
    if (!Cast_SpawnType(ent, spawn)) {
        return;
    }
    if (gun == GUN_FLAMETHROWER) {
        ent->attack_range = FLAME_RANGE;
    }
    if (gun == GUN_GRENADE) {
        ent->aiflags |= AIFLAG_NO_UPWARD_ATTACK;
    }
}

// --- fighting ------------------------------------------------------------------

int Guns_Attack(Edict* self, const GunCarrier& type) {
    Edict* enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return 0;
    }
    const GUN gun = Gun_Carried(self);
    // Crouched carriers have a single fire move for all guns, and none of the sidesteps or walks
    // below apply to them.
    if (AI_Crouched(self)) {
        Play(self, type, GM_CROUCH_FIRE);
        return 1;
    }
    if (gun == GUN_NONE) {
        g_engine.debug_print("missing weapon spawnflag\n");
    }
    const GunMoves& moves = MovesOf(gun);
    const float d = Vec_Distance(self->s.origin, enemy->s.origin);
    // Backing off needs all of these: a tommygun, an enemy with a flamethrower closer than 384
    // units, and a probe that finds room for 64 units of retreat.
    if (gun == GUN_TOMMYGUN && d < FLAME_RANGE && CarriesFlamethrower(enemy) &&
        AI_ProbeSidestep(self, -64.0f, 0.0f, 1) != 0) {
        Play(self, type, GM_TOMMY_BACK);
        return 1;
    }
    // During the 2 s after attack_hold_time the carrier neither sidesteps nor walks; it drops
    // straight to standing fire.
    if (Now() - self->attack_hold_time >= 2.0f) {
        // The chance grows with skill: none at skill 0, about half at skill 1 and practically
        // certain from skill 2 up. The sidestep also needs a second since the last one and more
        // than 128 units to the enemy.
        if (Com_RandomUnit() * 2.0f < Skill() && Now() - self->last_sidestep_time >= 1.0f && d > 128.0f) {
            // The side opposite the last one is handed to the probe, so repeated sidesteps tend to
            // alternate. With no earlier side it is 0.
            const int opposite = self->last_sidestep_side > 0 ? -1 : self->last_sidestep_side < 0 ? 1 : 0;
            const int side = AI_ProbeSidestep(self, 64.0f, 90.0f, opposite);
            // The second probe asks for twice the distance on the side just found. Unless it
            // confirms that same side there is no strafe.
            if (side != 0 && AI_ProbeSidestep(self, 128.0f, 90.0f, side) == side) {
                Play(self, type, side < 0 ? moves.strafe_left : moves.strafe_right);
                // The body turns a quarter circle away from the line to the enemy. With the enemy
                // at yaw 30, side 1 gives 120 and side -1 gives -60, which wraps to 300.
                self->ideal_yaw = Cast_AngleMod(G_YawBetween(self, enemy) + static_cast<float>(side) * 90.0f);
                self->last_sidestep_side = side;
                self->last_sidestep_time = Now();
                return 1;
            }
        }
        FaceEnemy(self, enemy);
        if (d > 256.0f && AI_FacesSquarely(self, enemy) && AI_ProbeSidestep(self, 32.0f, 0.0f, 1) != 0) {
            int walk = moves.walk_fire;
            // A shotgun carrier uses the long-range move up to 800 units and the walking fire move
            // beyond that. The other guns walk and fire at any distance over 256.
            if ((gun == GUN_SHOTGUN || gun == GUN_NONE) && d <= 800.0f) {
                walk = moves.long_fire;
            }
            Play(self, type, walk);
            return 1;
        }
    }
    FaceEnemy(self, enemy);
    Play(self, type, moves.stand_fire);
    return 1;
}

int Guns_LongAttack(Edict* self, const GunCarrier& type) {
    // Returning 0 tells the caller that no move was chosen, since no gun has a crouched long-range
    // move.
    if (AI_Crouched(self)) {
        return 0;
    }
    const GUN gun = Gun_Carried(self);
    if (gun == GUN_NONE) {
        g_engine.debug_print("actor is missing weapon spawnflag\n");
    }
    Play(self, type, MovesOf(gun).long_fire);
    return 1;
}

void Guns_Fire(Edict* self, const GunCarrier& type) {
    Edict* enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return;
    }
    if (type.draw_name && self->name_index == type.draw_name) {
        DrawGun(self);
    }
    // After a shotgun blast the next call only works the pump and skips a frame. The pump clears
    // the flag, so the call after that can fire again.
    if (self->aiflags & AIFLAG_PUMP) {
        Guns_ShotgunPump(self);
        ++self->s.frame;
        return;
    }
    const GUN gun = Gun_Carried(self);
    // More than a second without a shot ends the old burst, so its count does not shorten the next
    // one.
    if (Now() - self->noise_time > 1.0f) {
        self->duration = 0.0f;
    }
    if (!AI_Crouched(self) && !Strafing(self)) {
        // A limit of 0 means no burst count here: the shotgun is paced by its pump, and the heavy
        // machine gun has its own counts. Crouched and strafing carriers are not counted at all.
        const int limit = gun == GUN_TOMMYGUN ? TOMMYGUN_BURST
                          : gun == GUN_BAZOOKA ? BAZOOKA_BURST
                          : gun == GUN_GRENADE ? GRENADE_BURST
                                               : 0;
        if (limit && BurstOver(self, type, limit)) {
            return;
        }
    }
    if (!AI_DecideAttack(self)) {
        ++self->s.frame;
        return;
    }
    // The decision may have changed or dropped the enemy, so it is fetched again before anything
    // uses it.
    enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return;
    }
    self->aiflags &= ~AIFLAG_AIMING;
    FightVoice(self, type, enemy, Named(self, type));

    Vector3 base = enemy->s.origin;
    if (gun == GUN_BAZOOKA) {
        // Aim adds the height for the enemy's stance on top of this point, so rockets go 24 units
        // lower than other shots at the same enemy.
        base[2] -= 24.0f;
    }
    Vector3 start;
    Vector3 direction;
    const float aim_distance = Aim(self, enemy, base, start, direction);
    if (gun == GUN_BAZOOKA && !RocketLineClear(self, enemy)) {
        // With the line blocked no rocket leaves. The carrier looks for cover, and only if it
        // finds none does it step aside through its avoid callback.
        if (!AI_TakeCoverFrom(self, enemy, 0) && self->avoid) {
            self->avoid(self, enemy, 0);
        }
        // BurstOver has already counted this call, so one is taken back and a rocket that was held
        // does not use up the burst.
        if (self->duration > 0.0f) {
            self->duration -= 1.0f;
        }
        return;
    }
    // The dodge may switch the move, but the shot below still goes out along the aim already
    // taken.
    DodgeCheck(self, type, enemy, aim_distance);
    self->noise_time = Now();

    const int acc = AccShift(self);
    switch (gun) {
    case GUN_TOMMYGUN:
        Cast_FireBullet(self, start, direction, 4, 0, 300 >> acc, 500 >> acc, FLASH_KIND);
        Sound(self, CHAN_WEAPON, "weapons/machinegun/machgf1b.wav");
        break;
    case GUN_SHOTGUN:
        Cast_FireShotgun(self, start, direction, 6, 0, 1000, 500, 6, FLASH_KIND);
        Sound(self, CHAN_WEAPON, "weapons/shotgun/shotgf1b.wav");
        // The flag makes the next Guns_Fire call pump instead of shoot.
        self->aiflags |= AIFLAG_PUMP;
        break;
    case GUN_HMG:
        if (type.hmg_shot == GUN_HMG_SILENT) {
            FireHmgBullet(self, start, direction);
        } else if (type.hmg_shot == GUN_HMG_BURSTS) {
            WhoreHmgShot(self, type, start, direction);
        }
        break;
    case GUN_BAZOOKA:
        Cast_FireRocket(self, start, direction, 100, 900, ROCKET_FLASH);
        Sound(self, CHAN_WEAPON, "weapons/rocket_launcher/rl_fire.wav");
        break;
    case GUN_FLAMETHROWER: {
        Fire_Flame(self, start, direction, 1, 0, MOD_BURNING);
        // The clients draw the flame's stream from the muzzle while this is
        // set; the character's next think puts it out again.
        self->s.light_flags |= ELF_FLAME_STREAM;
        Sound(self, CHAN_WEAPON, FLAME_SOUNDS[flame_sound_counter]);
        flame_sound_counter = (flame_sound_counter + 1) % 3;
        break;
    }
    case GUN_GRENADE: {
        // Beyond 512 units the throw is raised. A level direction gets a height of 0.4, about 22
        // degrees up, and is brought back to length 1 so the raise does not add to the launch
        // speed.
        if (Vec_Distance(self->s.origin, enemy->s.origin) > GRENADE_RAISE_BEYOND) {
            direction[2] += 0.4f;
            Vec_Normalize(direction);
        }
        Fire_Grenade(self, start, direction, 150, 450, 2.0f, 256.0f);
        Sound(self, CHAN_AUTO, "weapons/grenade_launcher/gl_fire.wav");
        break;
    }
    case GUN_NONE:
    case GUN_COUNT:
        g_engine.debug_print("Error: Bang Bang not tagged right\n");
        break;
    }
}

void Guns_FireIfTommygun(Edict* self, const GunCarrier& type) {
    const GUN gun = Gun_Carried(self);
    if (gun == GUN_TOMMYGUN) {
        Guns_Fire(self, type);
    } else if (gun == GUN_NONE) {
        g_engine.debug_print("error : not tagged right!\n");
    }
}

void Guns_HmgBurst(Edict* self, const GunCarrier& type) {
    Edict* enemy = Enemy(self);
    // The enemy is tested again after the decision, which may have cleared it. Any failure here
    // sends the carrier back to its stand.
    if (!enemy || !AI_DecideAttack(self) || !Enemy(self)) {
        Stand(self);
        return;
    }
    // Thirty calls fire one bullet each, and the thirty-first starts the cool-down without a shot.
    if (++self->duration > static_cast<float>(HMG_BURST_FRAMES)) {
        ++self->s.frame;
        self->duration = 0.0f;
        Play(self, type, GM_COOL_DOWN);
        return;
    }
    FightVoice(self, type, enemy, type.hmg_named && self->name_index == type.hmg_named);
    Vector3 start;
    Vector3 direction;
    Aim(self, enemy, enemy->s.origin, start, direction);
    FireHmgBullet(self, start, direction);
    self->noise_time = Now();
    const CastMove* move = self->currentmove;
    // The sound starts only on the first frame of the move, so it plays once per pass while the
    // bullets go out on every call.
    if (move && self->s.frame == move->first_frame) {
        Sound(self, CHAN_WEAPON, "weapons/hmg/hmg.wav");
    }
}

void Guns_ShotgunPump(Edict* self) {
    // A blocked step ends the move at once. AIFLAG_PUMP stays set in this case, so the pump is
    // still owed before the next shot.
    if (self->aiflags & AIFLAG_STEP_BLOCKED) {
        self->aiflags &= ~AIFLAG_STEP_BLOCKED;
        AI_EndMove(self);
        return;
    }
    if (Gun_Carried(self) == GUN_SHOTGUN) {
        Sound(self, CHAN_AUTO, "weapons/shotgun/shotgr1b.wav");
        self->aiflags &= ~AIFLAG_PUMP;
    }
}

void Guns_ReloadSound(Edict* self) {
    switch (Gun_Carried(self)) {
    case GUN_TOMMYGUN:
    case GUN_HMG:
        Sound(self, CHAN_VOICE, "weapons/machinegun/machgcock.wav");
        break;
    case GUN_BAZOOKA:
        Sound(self, CHAN_VOICE, "weapons/rocket_launcher/reload.wav");
        break;
    case GUN_GRENADE:
        Sound(self, CHAN_VOICE, "weapons/grenade_launcher/reload.wav");
        break;
    default:
        break;
    }
}

void Guns_AttackFollow(Edict* self, const GunCarrier& type, bool dodge) {
    if (!Enemy(self)) {
        Stand(self);
        return;
    }
    const int frame = self->s.frame;
    if (dodge) {
        // The type's special character gets no dodge move here and goes on with what he is
        // playing.
        if (type.special_name && self->name_index == type.special_name) {
            return;
        }
        Play(self, type, frame == type.stand_fire_last ? GM_DODGE_STAND : GM_DODGE_OTHER);
        return;
    }
    // The follow-through is chosen by the frame on which the fire move ended, so the record's
    // last-frame numbers must agree with the type's move table.
    Play(self, type,
         frame == type.stand_fire_last  ? GM_FOLLOW_STAND
         : frame == type.walk_fire_last ? GM_FOLLOW_WALK
                                        : GM_FOLLOW_OTHER);
}

void Guns_DodgeThink(Edict* self, const GunCarrier& type) {
    Edict* enemy = Enemy(self);
    if (!enemy || !self->avoid) {
        Stand(self);
        return;
    }
    // The avoid callback is asked to keep facing the enemy after standing fire, and always for the
    // special character.
    const bool face = self->s.frame == type.stand_fire_last ||
                      (type.special_name && self->name_index == type.special_name);
    self->avoid(self, enemy, face ? 1 : 0);
}

void Guns_StrafeFire(Edict* self, const GunCarrier& type, float turn) {
    Edict* enemy = Enemy(self);
    if (!enemy) {
        Stand(self);
        return;
    }
    if (self->aiflags & AIFLAG_STEP_BLOCKED) {
        self->aiflags &= ~AIFLAG_STEP_BLOCKED;
        AI_EndMove(self);
        return;
    }
    // Without 96 units of room ahead the strafe ends here, before a shot is taken.
    if (AI_ProbeSidestep(self, 96.0f, 0.0f, 1) == 0) {
        AI_EndMove(self);
        return;
    }
    // The move is remembered because the shot may replace it through a dodge, a stand or a reload.
    const CastMove* move = self->currentmove;
    const float yaw = G_YawBetween(self, enemy);
    self->ideal_yaw = Cast_AngleMod(yaw);
    M_TurnToIdealYaw(self);
    // The flag is set only around this one call. It keeps the shot out of the burst count and
    // makes DodgeCheck treat the carrier as strafing; left set, it would affect later standing
    // shots too.
    self->aiflags |= AIFLAG_STRAFE_FIRE;
    Guns_Fire(self, type);
    self->aiflags &= ~AIFLAG_STRAFE_FIRE;
    // The body faced the enemy for the shot. If the strafe goes on it turns back to its running
    // direction: an enemy at yaw 30 and a turn of 90 give 120. A new move keeps the yaw it was
    // given.
    if (self->currentmove == move) {
        self->ideal_yaw = Cast_AngleMod(yaw + turn);
    }
}

// --- standing, talking, avoiding, burning -------------------------------------------

void Guns_Talk(Edict* self, const GunCarrier& type) {
    // Talk counts as going on for a second after the last line, so short gaps between lines do not
    // end the gestures. A last talk time of 0 means no line was spoken yet.
    const bool talking = (self->aiflags & AIFLAG_IN_CONVERSATION) ||
                         (self->last_talk_time > 0.0f && Now() - self->last_talk_time < 1.0f);
    const bool shotgun = Gun_Carried(self) == GUN_SHOTGUN;
    const int* slots = shotgun ? type.shotgun_gestures : type.gestures;
    const int count = shotgun ? type.shotgun_gesture_slots : type.gesture_slots;
    if (!talking) {
        // A gesture left over from a conversation that ended.
        for (int i = 0; i < count; ++i) {
            // The stand move may itself be one of the gesture slots, so it is excluded here and is
            // not set again on each call.
            if (Guns_Playing(self, type, slots[i]) && self->currentmove != self->move_stand) {
                AI_SetMove(self, self->move_stand);
                return;
            }
        }
        return;
    }
    // A gesture starts only from the stand move; one that is already playing is not cut short.
    if (self->currentmove == self->move_stand) {
        Play(self, type, slots[Guns_UniformSlot(count)]);
    }
}

void Guns_StandEnd(Edict* self, const GunCarrier& type) {
    // For 3 s after an evasion, a character that has an evading stand keeps its current move. The
    // crouched stand is likewise left alone below.
    if (self->move_stand_evade && Now() - self->evade_time < 3.0f) {
        return;
    }
    if (self->currentmove && self->currentmove == self->move_crstand) {
        return;
    }
    // A negative weapon_check means the type has no such move. Tommygun carriers play it about
    // three times in ten, and never twice in a row because the current move is tested.
    if (type.weapon_check >= 0 && Gun_Carried(self) == GUN_TOMMYGUN && !Guns_Playing(self, type, type.weapon_check) &&
        Com_RandomUnit() < 0.3f) {
        Play(self, type, type.weapon_check);
    } else {
        AI_SetMove(self, self->move_stand);
    }
    AI_FindTalkPartner(self);
}

void Guns_CatchFire(Edict* self, const GunCarrier& type, Edict* other) {
    (void)other;
    // The enemy is forgotten even by a corpse, but only the living play the burning move.
    self->enemy = nullptr;
    if (self->health > 0) {
        Play(self, type, GM_BURNING);
    }
}

// --- pain and death --------------------------------------------------------------

namespace {
CastDeath DeathOf(const GunCarrier& type, const GunDeath& d) {
    return {Guns_Move(type, d.move), d.first, d.second};
}

CastFlinch Flinch(const GunCarrier& type, int move) {
    return {Guns_Move(type, move), nullptr};
}

// The type's pain and death for the shared scheme, made once (the named
// characters' tables are found at run time).
const CastPainScheme& SchemeOf(const GunCarrier& type) {
    // The tables live for the whole program and are filled at the first pain or death of a type.
    // Each type needs its own slot, because two records with the same slot would share the scheme
    // of whichever came first.
    static CastPainScheme schemes[GUN_CARRIER_TYPES];
    static bool made[GUN_CARRIER_TYPES];
    const int slot = std::clamp(type.slot, 0, GUN_CARRIER_TYPES - 1);
    CastPainScheme& s = schemes[slot];
    if (made[slot]) {
        return s;
    }
    s = {};
    s.body[0] = Flinch(type, GM_PAIN_BODY_FRONT);
    s.body[1] = Flinch(type, GM_PAIN_BODY_LEFT);
    s.body[2] = Flinch(type, GM_PAIN_BODY_RIGHT);
    s.head = Flinch(type, GM_PAIN_HEAD);
    s.legs_left = Flinch(type, GM_PAIN_LEG_LEFT);
    s.legs_right = Flinch(type, GM_PAIN_LEG_RIGHT);
    s.legs_front = Flinch(type, GM_PAIN_LEG_FRONT);
    s.legs_back = Flinch(type, GM_PAIN_LEG_BACK);
    s.crouched[0] = Guns_Move(type, GM_PAIN_CROUCHED_FRONT);
    s.crouched[1] = Guns_Move(type, GM_PAIN_CROUCHED_LEFT);
    s.crouched[2] = Guns_Move(type, GM_PAIN_CROUCHED_RIGHT);
    s.crouched_head = nullptr;
    // This names the crouched fire move, so the shared pain code can recognise a carrier firing
    // from a crouch.
    s.no_flinch = Guns_Move(type, GM_CROUCH_FIRE);
    s.pain_cry = CastPainCry::Silent;
    s.death_cry = type.gender == 2 ? CastDeathCry::FemaleTable : CastDeathCry::MaleTable;
    for (int n : type.named) {
        const NamedVoices* own = n ? Voice_Named(n) : nullptr;
        // Empty entries, names without voices and names beyond the table's size are passed over.
        // Those characters get no entry of their own in the scheme.
        if (!own || s.named_count >= CAST_NAMED_VOICES_MAX) {
            continue;
        }
        CastNamedVoice& v = s.named[s.named_count++];
        v = {n, own->pain, own->pain_count, nullptr, 0};
        // Every whore dies with the women's lines.
        if (type.gender != 2) {
            v.death = own->death;
            v.death_count = own->death_count;
        }
    }
    s.gun_carrier = true;
    s.crouch_before_head = false;
    s.head_death = DeathOf(type, type.head_death);
    s.crouched_death[0] = DeathOf(type, type.crouched_death[0]);
    s.crouched_death[1] = DeathOf(type, type.crouched_death[1]);
    // A type with only one crouched death lists the same move twice, and it is then counted once.
    s.crouched_count = type.crouched_death[0].move == type.crouched_death[1].move ? 1 : 2;
    // The scheme's list of choices must have room for every death in the record.
    for (size_t i = 0; i < type.deaths.size(); ++i) {
        s.choices[i] = DeathOf(type, type.deaths[i]);
    }
    s.choice_count = static_cast<int32_t>(type.deaths.size());
    s.rocket_death = {};
    // This is set last, when the scheme is complete, and later calls return the stored one.
    made[slot] = true;
    return s;
}

}  // namespace

void Guns_Pain(Edict* self, const GunCarrier& type, Edict* other, float knockback, int damage, int part) {
    Cast_PainCommon(self, other, knockback, damage, part, SchemeOf(type));
}

void Guns_Die(Edict* self, const GunCarrier& type, Edict* inflictor, Edict* attacker, int damage,
              const Vector3& point, int part) {
    GUN gun = Gun_Carried(self);
    if (gun == GUN_NONE) {
        // GUN_DROPS has no entry for GUN_NONE, so a carrier without a gun flag drops a tommygun,
        // although its moves are the shotgun's.
        gun = GUN_TOMMYGUN;
    }
    Cast_DieCommon(self, inflictor, attacker, damage, point, part, SchemeOf(type), GUN_DROPS[gun]);
}
