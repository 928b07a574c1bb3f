// Point targets. Most are not sent to clients and act only when used.
//
// A target that fires its own targets may be freed by them: anything done
// after firing first checks that the slot still holds the same entity.
#include "game/base/game_hooks.h"
#include "game/world/world_targets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/match_rules.h"
#include "game/base/spawn_table.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/combat/fire.h"
#include "game/physics/physics.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "game/text/captions.h"
#include "shared/config_strings.h"
#include "shared/dm_flags.h"
#include "shared/sound_channels.h"

// Set when a level change begins outside deathmatch and stored with the followers in the game
// file; a value read back is reduced to 0 or 1.
int level_change_pending;
// Only the first follower_carry_count records count; those after it may hold leftovers from an
// earlier level change.
FollowerCarry follower_carry[FOLLOWER_CARRY_MAX];
int follower_carry_count;

namespace {

char previous_map_name[64];

constexpr int SPEAKER_LOOP_ON = 0x1;
constexpr int SPEAKER_LOOP_OFF = 0x2;
constexpr int SPEAKER_RELIABLE = 0x4;

constexpr float EXPLOSION_SOUND_LIFE = 5.0f;
constexpr int CROSSLEVEL_BITS = 0xff;
constexpr float CROSSLEVEL_DEFAULT_DELAY = 1.0f;

constexpr float FOLLOWER_REACH = 512.0f;
constexpr int EXIT_DAMAGE_SCALE = 10;
constexpr int EXIT_KNOCKBACK = 1000;

constexpr int SPLASH_PARTICLES = 8;
constexpr int SPLASH_DEBRIS = 7;
constexpr int SPLASH_DEFAULT_COUNT = 32;

constexpr int BLASTER_DEFAULT_DMG = 15;
constexpr float BLASTER_DEFAULT_SPEED = 1000.0f;
constexpr int BLASTER_EFFECT = 8;
constexpr int MOD_TARGET_BLASTER = 33;

constexpr int RAMP_TOGGLE = 0x1;

constexpr int SHAKE_DEFAULT_SECONDS = 5;
constexpr float SHAKE_DEFAULT_SPEED = 200.0f;
constexpr float SHAKE_SOUND_GAP = 0.5f;

// Kinds sent with a position and nothing else, as Target_TempEntityUse does; a kind needing more
// fields must not be added.
constexpr std::array<int, 10> SAFE_TEMP_KINDS = {TE_FIREBALL,       TE_FLASH_BURST,      TE_FIREBALL_ALT,
                                                 TE_FLASH_BURST_LOUD, TE_FIREBALL_LOUD,  TE_GREEN_FLASH,
                                                 TE_PARTICLE_EXPLOSION, TE_TELEPORT_RING, TE_FIREBALL_SHORT,
                                                 TE_BURNT_OUT};

// A freed slot can be reused by another entity, so in_use alone is not enough; the spawn count
// tells the two apart.
bool StillThere(const Edict* ent, uint32_t spawn_count) {
    return ent->in_use && ED_SpawnCount(ent) == spawn_count;
}

// Maps a draw of 0 to -1 and one of 32767 to 1.
float SignedRandom() {
    return (static_cast<float>(Com_Random15()) / 32767.0f - 0.5f) * 2.0f;
}

// A random whole number in lo..hi.
int RandomIn(int lo, int hi) {
    // Needs hi to be at least lo. For -4 and 3 the span is 8, so the remainder 0..7 gives -4..3.
    return lo + Com_Random15() % (hi - lo + 1);
}

// Zero means the map left the value unset. With range 5..32 and default 24, 0 gives 24, 2 gives 5
// and 40 gives 32.
int ClampOr(int value, int lo, int hi, int zero_value) {
    if (value == 0) {
        return zero_value;
    }
    return std::clamp(value, lo, hi);
}

// A sound played at `origin` by a short-lived carrier that frees itself.
void SoundCarrier(const Vector3& origin, const char* sound, float life) {
    // The sound belongs to an entity of its own, so it does not depend on the caller, which may be
    // freed right after.
    Edict* carrier = ED_Alloc();
    carrier->classname = "target_sound_carrier";
    carrier->s.origin = origin;
    carrier->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(carrier);
    g_engine.entity_sound(carrier, CHAN_VOICE, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
    carrier->think = Target_SoundCarrierThink;
    carrier->next_think = level.time + life;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    return text && Str_ICompareLen(text, prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

// Zeroes the whole buffer first, so the saved bytes hold no leftovers after the text; a null text
// becomes an empty one.
void CopyText(char (&dest)[FOLLOWER_TEXT], const char* text) {
    std::memset(dest, 0, sizeof(dest));
    if (text) {
        Str_Copy(dest, text, sizeof(dest));
    }
}

// Writes the follower into the next carry record and marks it transient.
void CarryFollower(Edict* follower) {
    // Does not check for room: the caller must have fewer than FOLLOWER_CARRY_MAX records, which
    // RecordFollowers ensures by stopping when the table is full.
    FollowerCarry& r = follower_carry[follower_carry_count++];
    r = FollowerCarry{};
    CopyText(r.classname, follower->classname);
    CopyText(r.name, follower->name);
    CopyText(r.art_skins, follower->art_skins);
    r.health = follower->health;
    r.health_max = follower->health_max;
    for (int part = 0; part < FOLLOWER_MODEL_PARTS && part < MAX_MODEL_PARTS; ++part) {
        const ModelPart& p = follower->s.parts[part];
        if (!p.model_index) {
            continue;
        }
        for (int j = 0; j < MAX_PART_SKINS && j < 8; ++j) {
            // Skins are kept relative to the part's base skin, because absolute indexes belong to
            // the current level: skin 42 over base 40 is stored as 2.
            r.skin_offsets[part][j] = static_cast<int32_t>(p.skins[j]) - p.base_skin;
        }
    }
    r.head = follower->head;
    r.scale = follower->scale;
    r.spawnflags = follower->spawnflags;
    r.count = follower->count;
    follower->flags |= FL_TRANSIENT_CHARACTER;
}

// Takes living, non-player characters that name `leader` as their leader and stand within 512
// units. Earlier records are dropped first; when the table fills, later characters in level order
// are left behind.
void RecordFollowers(const Edict* leader) {
    follower_carry_count = 0;
    for (int i = 0; i < level.num_characters && i < MAX_CHARACTERS; ++i) {
        Edict* c = level.characters[i];
        if (!c || !c->in_use || c->client || c->health <= 0 || c->leader != leader) {
            continue;
        }
        if (Vec_Distance(c->s.origin, leader->s.origin) > FOLLOWER_REACH) {
            continue;
        }
        CarryFollower(c);
        if (follower_carry_count == FOLLOWER_CARRY_MAX) {
            break;
        }
    }
}

// A ramp's letter (0..25) `ticks` frames after its start: the ramp moves
// from `from` by `step` letters a frame and never passes either end.
int RampLetter(const Edict* self, int ticks) {
    const int from = static_cast<int>(self->move_dir[0]);
    const int to = static_cast<int>(self->move_dir[1]);
    const float step = self->move_dir[2];
    if (self->speed <= 0.0f) {
        return to;
    }
    const float raw = static_cast<float>(from) + static_cast<float>(ticks) * step;
    // The small addition keeps a sum such as 6.9999 from dropping to letter 6. At 2.5 letters a
    // frame from 0, tick 3 gives 7.5 and so letter 7, an 'h'.
    const int letter = static_cast<int>(std::floor(raw + 1e-3f));
    // A ramp may run downwards, so the smaller and larger end are worked out here; std::clamp
    // needs them in order.
    return std::clamp(letter, std::min(from, to), std::max(from, to));
}

}  // namespace

const char* World_PreviousMapName() {
    return previous_map_name;
}

void World_ClearPreviousMapName() {
    previous_map_name[0] = 0;
}

void Target_SoundCarrierThink(Edict* self) {
    ED_Free(self);
}

// --- target_temp_entity ---

bool Target_TempEntityKindAllowed(int kind) {
    return std::find(SAFE_TEMP_KINDS.begin(), SAFE_TEMP_KINDS.end(), kind) != SAFE_TEMP_KINDS.end();
}

void Target_TempEntityUse(Edict* self, Edict*, Edict*) {
    if (TE_Write(self->style, {self->s.origin})) {
        g_engine.send_multicast(self->s.origin, MC_VISIBLE);
    }
}

void Spawn_target_temp_entity(Edict* ent) {
    if (!Target_TempEntityKindAllowed(ent->style)) {
        g_engine.debug_print("target_temp_entity at %s: kind %i is not a one-position effect\n",
                             G_VectorToString(ent->s.origin), ent->style);
        ED_Free(ent);
        return;
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->use = Target_TempEntityUse;
}

// --- target_speaker ---

void Target_SpeakerUse(Edict* self, Edict*, Edict*) {
    if (self->spawnflags & (SPEAKER_LOOP_ON | SPEAKER_LOOP_OFF)) {
        // Each use flips the loop: a playing sound is cleared, a silent one starts again.
        self->s.sound = self->s.sound ? 0 : self->noise_sound;
        return;
    }
    const int channel = (self->spawnflags & SPEAKER_RELIABLE) ? CHAN_VOICE_RELIABLE : CHAN_VOICE;
    g_engine.sound_at_origin(&self->s.origin, self, channel, self->noise_sound, self->volume, self->attenuation,
                             0.0f);
    if (self->message) {
        Caption_ShowForSound(self->message, self, nullptr);
    }
}

void Spawn_target_speaker(Edict* ent) {
    if (!spawn_temp.noise) {
        g_engine.debug_print("target_speaker with no noise set at %s\n", G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    char buffer[64];
    if (std::strstr(spawn_temp.noise, ".wav")) {
        Str_Copy(buffer, spawn_temp.noise, sizeof(buffer));
    } else {
        Com_sprintf(buffer, sizeof(buffer), "%s.wav", spawn_temp.noise);
    }
    ent->noise_sound = g_engine.register_sound(buffer);
    // The caption is looked up by this text, so a speaker without a message falls back to its
    // sound's file name. The copy is needed because buffer is local.
    if (!ent->message) {
        ent->message = G_CopyString(buffer);
    }
    if (!ent->volume) {
        ent->volume = 1.0f;
    }
    // Since 0 means unset and becomes 1, a map writes -1 to get a real 0.
    if (!ent->attenuation) {
        ent->attenuation = 1.0f;
    } else if (ent->attenuation == -1.0f) {
        ent->attenuation = 0.0f;
    }
    if (ent->spawnflags & SPEAKER_LOOP_ON) {
        ent->s.sound = ent->noise_sound;
    }
    ent->use = Target_SpeakerUse;
    g_engine.link_entity(ent);
}

// --- target_secret, target_goal ---

namespace {

// The total is raised only after the deathmatch test, so freed targets are not counted. The entity
// may be gone on return; callers must look at in_use.
void SpawnCounted(Edict* ent, int32_t& total, UseFn use) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return;
    }
    ent->use = use;
    ent->noise_sound = g_engine.register_sound(spawn_temp.noise ? spawn_temp.noise : "misc/secret.wav");
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ++total;
}

// Serves both counters through the reference; the entity then frees itself, so each secret or goal
// is counted once.
void UseCounted(Edict* self, Edict* activator, int32_t& found) {
    g_engine.entity_sound(self, CHAN_VOICE, self->noise_sound, 1.0f, 1.0f, 0.0f);
    ++found;
    const uint32_t spawn_count = ED_SpawnCount(self);
    // Comparing addresses tells which counter was passed: only goals change the music, and only
    // when the last one is found.
    if (&found == &level.found_goals && level.found_goals == level.total_goals) {
        g_engine.set_config_string(CONFIG_CD_TRACK, "0");
    }
    G_FireTargets(self, activator);
    if (StillThere(self, spawn_count)) {
        ED_Free(self);
    }
}

}  // namespace

void Target_SecretUse(Edict* self, Edict*, Edict* activator) {
    UseCounted(self, activator, level.found_secrets);
}

void Target_GoalUse(Edict* self, Edict*, Edict* activator) {
    UseCounted(self, activator, level.found_goals);
}

void Spawn_target_secret(Edict* ent) {
    SpawnCounted(ent, level.total_secrets, Target_SecretUse);
    // in_use matters, since deathmatch frees the entity above. The exact float comparison works
    // because whole numbers of this size are stored exactly.
    if (ent->in_use && Str_ICompare(level.mapname, "mine3") == 0 && ent->s.origin[0] == 280.0f &&
        ent->s.origin[1] == -2048.0f && ent->s.origin[2] == -624.0f) {
        ent->message = "You have found a secret area.";
    }
}

void Spawn_target_goal(Edict* ent) {
    SpawnCounted(ent, level.total_goals, Target_GoalUse);
}

// --- target_explosion ---

void Target_ExplosionThink(Edict* self) {
    const Vector3 up = {0.0f, 0.0f, 1.0f};
    TE_Write(TE_EXPLOSION_NO_DEBRIS, {self->s.origin, up, (self->dmg / 2) & 0xFF, self->fxdensity & 0xFF});
    g_engine.send_multicast(self->s.origin, MC_VISIBLE);
    SoundCarrier(self->s.origin, "world/explosion1.wav", EXPLOSION_SOUND_LIFE);

    const uint32_t spawn_count = ED_SpawnCount(self);
    // Reach grows with strength: dmg 100 hurts out to 140 units.
    Combat_RadiusDamage(self, self->activator, static_cast<float>(self->dmg), nullptr,
                        static_cast<float>(self->dmg + 40), MOD_EXPLOSION);
    if (!StillThere(self, spawn_count)) {
        return;
    }
    const float saved = self->delay;
    // The delay has already been waited out, so it is hidden from G_FireTargets and put back
    // afterwards for the next use.
    self->delay = 0.0f;
    G_FireTargets(self, self->activator);
    if (StillThere(self, spawn_count)) {
        self->delay = saved;
    }
}

void Target_ExplosionUse(Edict* self, Edict*, Edict* activator) {
    self->activator = activator;
    // Without a delay the blast happens inside this call, so the entity may be gone when it
    // returns.
    if (self->delay == 0.0f) {
        Target_ExplosionThink(self);
        return;
    }
    self->think = Target_ExplosionThink;
    self->next_think = level.time + self->delay;
}

void Spawn_target_explosion(Edict* ent) {
    ent->use = Target_ExplosionUse;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

// --- target_changelevel ---

void Target_ChangeLevelUse(Edict* self, Edict* other, Edict* activator) {
    // Intermission has already begun, so a second exit cannot restart it.
    if (level.intermission_time != 0.0f) {
        return;
    }
    const bool deathmatch = G_IsDeathmatch();
    if (!deathmatch && !Player_IsCoop() && g_edicts[1].health <= 0) {
        return;   // the single player is dead
    }
    if (deathmatch) {
        if (!(Player_DmFlags() & DF_ALLOW_EXIT)) {
            // Entity 0, the world, is spared; a toucher with health_max 100 takes 1000 damage.
            if (other && other != g_edicts) {
                Combat_Damage(other, self, self, nullptr, other->s.origin, nullptr,
                              EXIT_DAMAGE_SCALE * other->health_max, EXIT_KNOCKBACK, 0, MOD_EXIT);
            }
            return;
        }
        // A timer or a relay has no player to name.
        if (activator && activator->client) {
            g_engine.broadcast_print(PRINT_HIGH, "%s exited the level.\n", activator->client->pers.netname);
        }
    }
    // A '*' in the map name clears the low eight server flags, so cross-level triggers fired so
    // far are forgotten; the higher bits are kept.
    if (self->map && std::strchr(self->map, '*')) {
        game.serverflags &= ~CROSSLEVEL_BITS;
    }
    Str_Copy(previous_map_name, level.mapname, sizeof(previous_map_name));

    // A timer or relay may end the level, so the first client slot stands in as the one whose
    // flags and followers go along.
    if (!activator || !activator->client) {
        activator = &g_edicts[1];
    }
    if (activator->client) {
        activator->client->pers.episode_flags |= activator->episode_flags;
    }
    if (!deathmatch) {
        level_change_pending = 1;
        // Cleared even when the next map's name starts with "pawn", so followers from an earlier
        // change do not come along there.
        follower_carry_count = 0;
        if (!StartsWithNoCase(self->map, "pawn")) {
            RecordFollowers(activator);
        }
    }
    // Comes last, when the map name, flags and followers have been recorded.
    Player_BeginIntermission(self);
}

void Spawn_target_changelevel(Edict* ent) {
    if (!ent->map) {
        g_engine.debug_print("target_changelevel with no map at %s\n", G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    ent->use = Target_ChangeLevelUse;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

// --- target_splash ---

void Target_SplashUse(Edict* self, Edict*, Edict* activator) {
    if (self->sounds == SPLASH_PARTICLES) {
        const int firetype = ClampOr(self->firetype, 5, 32, 24);
        const int deadticks = ClampOr(self->deadticks, 1, 60, 6);
        const int density = ClampOr(self->fxdensity, 1, 100, 24);
        const int count = ClampOr(self->count, 1, 10, 3);
        const bool coloured = self->_color[0] != 0.0f || self->_color[1] != 0.0f || self->_color[2] != 0.0f;
        for (int i = 0; i < count; ++i) {
            Vector3 at = self->s.origin;
            // Coloured puffs scatter less sideways, -4..3 instead of -8..7 units; the height
            // varies by -4..3 in both cases.
            at[0] += static_cast<float>(coloured ? RandomIn(-4, 3) : RandomIn(-8, 7));
            at[1] += static_cast<float>(coloured ? RandomIn(-4, 3) : RandomIn(-8, 7));
            at[2] += static_cast<float>(RandomIn(-4, 3));
            TE_Write(TE_DUST_CLOUD, {at, self->_color, firetype, deadticks, density, self->alphalevel & 0xFF});
            g_engine.send_multicast(self->s.origin, MC_VISIBLE);
        }
    } else if (self->sounds == SPLASH_DEBRIS) {
        const Vector3 up = {0.0f, 0.0f, 1.0f};
        TE_Write(TE_DEBRIS, {self->s.origin, up, self->count & 0xFF, self->fxdensity & 0xFF});
        g_engine.send_multicast(self->s.origin, MC_VISIBLE);
    } else {
        TE_Write(TE_SPLASH, {self->count & 0xFF, self->s.origin, self->move_dir, self->sounds & 0xFF});
        g_engine.send_multicast(self->s.origin, MC_VISIBLE);
    }
    if (self->dmg) {
        Combat_RadiusDamage(self, activator, static_cast<float>(self->dmg), nullptr,
                            static_cast<float>(self->dmg + 40), MOD_SPLASH);
    }
}

void Spawn_target_splash(Edict* ent) {
    ent->use = Target_SplashUse;
    G_AnglesToMoveDir(ent->s.angles, ent->move_dir);
    if (!ent->count) {
        ent->count = SPLASH_DEFAULT_COUNT;
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

// --- target_spawner ---

void Target_SpawnerUse(Edict* self, Edict*, Edict*) {
    Edict* ent = ED_Alloc();
    // The new entity takes the spawner's target text as its class name and must have place and
    // angles before its spawn function runs.
    ent->classname = self->target;
    ent->flags = self->flags;
    ent->s.origin = self->s.origin;
    ent->s.angles = self->s.angles;
    g_game_hooks.call_spawn(ent);
    if (!ent->in_use) {
        return;   // its spawn refused it
    }
    // Out of the world while G_TelefragBox clears the spot, so the new entity is not found in its
    // own box.
    g_engine.unlink_entity(ent);
    G_TelefragBox(ent);
    if (!ent->in_use) {
        return;
    }
    g_engine.link_entity(ent);
    if (self->speed != 0.0f) {
        // move_dir already includes the speed, because the spawn function scaled it: forward {1,
        // 0, 0} at 300 is stored as {300, 0, 0}.
        ent->velocity = self->move_dir;
    }
}

void Spawn_target_spawner(Edict* ent) {
    // Unknown classes are refused at load, so a use does not allocate an entity that nothing can
    // spawn.
    if (!ent->target || !g_game_hooks.find_spawn(ent->target)) {
        g_engine.debug_print("target_spawner at %s: nothing known to spawn (%s)\n", G_VectorToString(ent->s.origin),
                             ent->target ? ent->target : "no target");
        ED_Free(ent);
        return;
    }
    ent->use = Target_SpawnerUse;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    if (ent->speed != 0.0f) {
        Vector3 angles = ent->s.angles;   // the spawned entity still faces the spawner's way
        G_AnglesToMoveDir(angles, ent->move_dir);
        Vec_Scale(ent->move_dir, ent->speed, ent->move_dir);
    }
}

// --- target_blaster ---

void Target_BlasterUse(Edict* self, Edict*, Edict*) {
    Fire_LaserBolt(self, self->s.origin, self->move_dir, self->dmg, static_cast<int>(self->speed), BLASTER_EFFECT,
                   MOD_TARGET_BLASTER);
    g_engine.entity_sound(self, CHAN_VOICE, g_engine.register_sound("weapons/laser2.wav"), 1.0f, 1.0f, 0.0f);
}

void Spawn_target_blaster(Edict* ent) {
    ent->use = Target_BlasterUse;
    G_AnglesToMoveDir(ent->s.angles, ent->move_dir);
    g_engine.register_sound("weapons/laser2.wav");
    if (!ent->dmg) {
        ent->dmg = BLASTER_DEFAULT_DMG;
    }
    if (!ent->speed) {
        ent->speed = BLASTER_DEFAULT_SPEED;
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

// --- cross-level bits ---

void Target_CrossLevelTriggerUse(Edict* self, Edict*, Edict*) {
    // Only the low eight bits pass: spawnflags 0x104 sets bit 0x04. The entity goes after one use,
    // but the bits stay in `game`.
    game.serverflags |= self->spawnflags & CROSSLEVEL_BITS;
    ED_Free(self);
}

void Spawn_target_crosslevel_trigger(Edict* ent) {
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->use = Target_CrossLevelTriggerUse;
}

void Target_CrossLevelTargetThink(Edict* self) {
    const int required = self->spawnflags & CROSSLEVEL_BITS;
    // All required bits must be set: with 0x05 required and only 0x04 present nothing fires.
    // Without required bits the test passes. No new think is scheduled, so the check runs once.
    if ((game.serverflags & CROSSLEVEL_BITS & required) != required) {
        return;   // stays idle
    }
    const uint32_t spawn_count = ED_SpawnCount(self);
    G_FireTargets(self, self);
    if (StillThere(self, spawn_count)) {
        ED_Free(self);
    }
}

void Spawn_target_crosslevel_target(Edict* ent) {
    if (!ent->delay) {
        ent->delay = CROSSLEVEL_DEFAULT_DELAY;
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->think = Target_CrossLevelTargetThink;
    ent->next_think = level.time + ent->delay;
}

// --- target_lightramp ---
// The ramp keeps its first and last letter (0..25) and its letters per frame
// in move_dir, its start in timestamp and its light in enemy.

void Target_LightRampThink(Edict* self) {
    Edict* light = self->enemy;
    if (!light || !light->in_use) {
        return;
    }
    // Rounded, not truncated, because the difference of two float times can fall just short of a
    // whole frame.
    const int ticks = static_cast<int>(std::lround((level.time - self->timestamp) / FRAME_TIME));
    const char text[2] = {static_cast<char>('a' + RampLetter(self, ticks)), 0};
    if (light->style >= 0 && light->style <= 255) {
        g_engine.set_config_string(CONFIG_LIGHTSTYLES + light->style, text);
    }
    // The allowance stops an extra frame when float error leaves the elapsed time a hair under the
    // ramp time.
    if (self->speed > 0.0f && (level.time - self->timestamp) < self->speed - 1e-4f) {
        self->next_think = level.time + FRAME_TIME;
        return;
    }
    self->move_dir[2] = -self->move_dir[2];
    // For a toggling ramp the ends change places and the flipped step now fits them, so 0 to 12 is
    // followed by 12 to 0.
    if (self->spawnflags & RAMP_TOGGLE) {
        std::swap(self->move_dir[0], self->move_dir[1]);
    }
}

void Target_LightRampUse(Edict* self, Edict*, Edict*) {
    // The search happens on the first use, and its result is kept in enemy for later ones.
    if (!self->enemy) {
        Edict* found = nullptr;
        // Walks all entities of that name, warning about the ones that are not lights; if several
        // lights share it, the last one wins.
        for (Edict* e = G_FindByField(nullptr, &Edict::targetname, self->target); e;
             e = G_FindByField(e, &Edict::targetname, self->target)) {
            if (!e->classname || std::strcmp(e->classname, "light") != 0) {
                g_engine.debug_print("%s at %s ", self->classname, G_VectorToString(self->s.origin));
                g_engine.debug_print("target %s (%s at %s) is not a light\n", self->target,
                                     e->classname ? e->classname : "", G_VectorToString(e->s.origin));
            } else {
                found = e;
            }
        }
        if (!found) {
            g_engine.debug_print("%s target %s not found at %s\n", self->classname, self->target,
                                 G_VectorToString(self->s.origin));
            ED_Free(self);
            return;
        }
        self->enemy = found;
    }
    // A use during a ramp starts it again from its first letter.
    self->timestamp = level.time;
    Target_LightRampThink(self);
}

void Spawn_target_lightramp(Edict* ent) {
    const char* m = ent->message;
    // The message must be two different lower-case letters, such as "az"; equal letters would
    // leave no step.
    if (!m || std::strlen(m) != 2 || m[0] < 'a' || m[0] > 'z' || m[1] < 'a' || m[1] > 'z' || m[0] == m[1]) {
        g_engine.debug_print("target_lightramp has bad ramp (%s) at %s\n", m ? m : "",
                             G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return;
    }
    if (!ent->target) {
        g_engine.debug_print("%s with no target at %s\n", ent->classname, G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->use = Target_LightRampUse;
    ent->think = Target_LightRampThink;
    const float from = static_cast<float>(m[0] - 'a');
    const float to = static_cast<float>(m[1] - 'a');
    ent->move_dir[0] = from;
    ent->move_dir[1] = to;
    // No ramp time (or a negative one): the ramp jumps to its end.
    const float frames = ent->speed > 0.0f ? ent->speed / FRAME_TIME : 1.0f;
    // From 'a' to 'k' over 20 frames is 10 / 20 = 0.5 letters a frame. A ramp shorter than one
    // frame counts as one, so the step does not overshoot the whole span.
    ent->move_dir[2] = (to - from) / std::max(frames, 1.0f);
    if (ent->speed <= 0.0f) {
        ent->move_dir[2] = to - from;
    }
}

// --- target_earthquake ---

void Target_EarthquakeThink(Edict* self) {
    // The shake runs every frame, but the sound restarts at most about twice a second.
    if (self->sound_debounce_until < level.time) {
        g_engine.sound_at_origin(&self->s.origin, self, CHAN_AUTO, self->noise_sound, 1.0f, 0.0f, 0.0f);
        self->sound_debounce_until = level.time + SHAKE_SOUND_GAP;
    }
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* e = &g_edicts[i + 1];
        if (!e->in_use || !e->client || !e->groundentity) {
            continue;
        }
        // Leaving the ground lets the upward push take effect instead of the player being held as
        // standing.
        e->groundentity = nullptr;
        e->velocity[0] += SignedRandom() * 150.0f;
        e->velocity[1] += SignedRandom() * 150.0f;
        // Guards the division; heavier players are thrown lower: speed 200 gives 100 for mass 200
        // and 50 for mass 400.
        if (e->mass > 0) {
            e->velocity[2] = self->speed * 100.0f / static_cast<float>(e->mass);
        }
    }
    if (level.time < self->timestamp) {
        self->next_think = level.time + FRAME_TIME;
    }
}

void Target_EarthquakeUse(Edict* self, Edict*, Edict* activator) {
    self->timestamp = level.time + static_cast<float>(self->count);
    self->next_think = level.time + FRAME_TIME;
    self->activator = activator;
    // Zero lets the sound start with the first shaking frame.
    self->sound_debounce_until = 0.0f;
}

void Spawn_target_earthquake(Edict* ent) {
    if (!ent->targetname) {
        g_engine.debug_print("untargeted %s at %s\n", ent->classname, G_VectorToString(ent->s.origin));
    }
    if (!ent->count) {
        ent->count = SHAKE_DEFAULT_SECONDS;
    }
    if (!ent->speed) {
        ent->speed = SHAKE_DEFAULT_SPEED;
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->think = Target_EarthquakeThink;
    ent->use = Target_EarthquakeUse;
    ent->noise_sound = g_engine.register_sound("world/quake.wav");
}

// --- the carried followers in the game file ---

namespace {

// Byte places within one saved record: three 64-byte texts fill 0..191, two healths 192..199, skin
// offsets 200..455. Existing game files depend on these numbers.
constexpr int OFFSET_HEALTH = 192;
constexpr int OFFSET_SKINS = 200;
constexpr int OFFSET_HEAD = 456;
constexpr int OFFSET_SCALE = 460;
constexpr int OFFSET_SPAWNFLAGS = 464;
constexpr int OFFSET_COUNT = 468;
constexpr int MAX_FOLLOWER_HEALTH = 100000;

// Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutInt(uint8_t* at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
    at[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetInt(const uint8_t* at) {
    // Each byte is widened to unsigned before shifting, as shifting a top byte of 0x80 or more as
    // a signed int would overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// Must hold before the bytes are used as a C string; looks no further than the field.
bool TextOk(const uint8_t* at) {
    return std::memchr(at, 0, FOLLOWER_TEXT) != nullptr;
}

}  // namespace

void FollowerCarry_Write(uint8_t (&out)[FOLLOWER_CARRY_SAVE_BYTES]) {
    std::memset(out, 0, sizeof(out));
    PutInt(out, follower_carry_count);
    PutInt(out + 4, level_change_pending);
    // All slots are written, used or not, so the block has a fixed size; the count at its start
    // tells the reader how many matter.
    for (int k = 0; k < FOLLOWER_CARRY_MAX; ++k) {
        const FollowerCarry& r = follower_carry[k];
        uint8_t* at = out + 8 + k * FOLLOWER_CARRY_RECORD_BYTES;
        std::memcpy(at, r.classname, FOLLOWER_TEXT);
        std::memcpy(at + 64, r.name, FOLLOWER_TEXT);
        std::memcpy(at + 128, r.art_skins, FOLLOWER_TEXT);
        PutInt(at + OFFSET_HEALTH, r.health);
        PutInt(at + OFFSET_HEALTH + 4, r.health_max);
        for (int p = 0; p < FOLLOWER_MODEL_PARTS; ++p) {
            for (int j = 0; j < 8; ++j) {
                // Part 1, skin 2 lands at 200 + (8 + 2) * 4 = 240.
                PutInt(at + OFFSET_SKINS + (p * 8 + j) * 4, r.skin_offsets[p][j]);
            }
        }
        PutInt(at + OFFSET_HEAD, r.head);
        int32_t scale_bits = 0;
        // Copies the float's bits, so the scale comes back exactly.
        std::memcpy(&scale_bits, &r.scale, sizeof(scale_bits));
        PutInt(at + OFFSET_SCALE, scale_bits);
        PutInt(at + OFFSET_SPAWNFLAGS, r.spawnflags);
        PutInt(at + OFFSET_COUNT, r.count);
    }
}

// Checks everything into a local table first and touches the globals only at the end, so a refused
// block changes nothing; with apply false it is a pure test. The caller must supply a whole
// FOLLOWER_CARRY_SAVE_BYTES block, as no length is checked. On failure `why` names the reason.
bool FollowerCarry_Read(const uint8_t* bytes, bool apply, const char** why) {
    const int32_t count = GetInt(bytes);
    const int32_t pending = GetInt(bytes + 4);
    if (count < 0 || count > FOLLOWER_CARRY_MAX) {
        *why = "a follower count out of range";
        return false;
    }
    // Zeroed, so slots beyond count are also cleared when the table is copied over.
    FollowerCarry records[FOLLOWER_CARRY_MAX] = {};
    for (int k = 0; k < count; ++k) {
        const uint8_t* at = bytes + 8 + k * FOLLOWER_CARRY_RECORD_BYTES;
        if (!TextOk(at) || !TextOk(at + 64) || !TextOk(at + 128)) {
            *why = "a follower text without its terminating zero";
            return false;
        }
        FollowerCarry& r = records[k];
        std::memcpy(r.classname, at, FOLLOWER_TEXT);
        std::memcpy(r.name, at + 64, FOLLOWER_TEXT);
        std::memcpy(r.art_skins, at + 128, FOLLOWER_TEXT);
        // A name must both start with "cast_" and have a spawn function, which rejects other kinds
        // of entity.
        if (std::strncmp(r.classname, "cast_", 5) != 0 || !g_game_hooks.find_spawn(r.classname)) {
            *why = "a follower that is not a character";
            return false;
        }
        r.health = GetInt(at + OFFSET_HEALTH);
        r.health_max = GetInt(at + OFFSET_HEALTH + 4);
        // health_max may be 0, but a carried follower must be alive, matching the health test in
        // RecordFollowers.
        if (r.health < 1 || r.health > MAX_FOLLOWER_HEALTH || r.health_max < 0 || r.health_max > MAX_FOLLOWER_HEALTH) {
            *why = "a follower's health out of range";
            return false;
        }
        for (int p = 0; p < FOLLOWER_MODEL_PARTS; ++p) {
            for (int j = 0; j < 8; ++j) {
                r.skin_offsets[p][j] = GetInt(at + OFFSET_SKINS + (p * 8 + j) * 4);
                if (r.skin_offsets[p][j] < -255 || r.skin_offsets[p][j] > 255) {
                    *why = "a follower's skin out of range";
                    return false;
                }
            }
        }
        r.head = GetInt(at + OFFSET_HEAD);
        const int32_t scale_bits = GetInt(at + OFFSET_SCALE);
        std::memcpy(&r.scale, &scale_bits, sizeof(r.scale));
        r.spawnflags = GetInt(at + OFFSET_SPAWNFLAGS);
        r.count = GetInt(at + OFFSET_COUNT);
        // isfinite is needed as NaN would pass both comparisons.
        if (r.head < 0 || r.head > 255 || !std::isfinite(r.scale) || r.scale < 0.0f || r.scale > 16.0f) {
            *why = "a follower's head or scale out of range";
            return false;
        }
    }
    if (apply) {
        std::memcpy(follower_carry, records, sizeof(records));
        follower_carry_count = count;
        level_change_pending = pending != 0;
    }
    return true;
}
