// The 10 Hz game frame: every entity's burning, bleeding and healing, ground
// check, physics (or the player's frame start) and light choice, in index
// order, then the deathmatch rules and the players' frame ends.
#include <cmath>

#include "game/base/temp_entity.h"
#include "game/services/character_services.h"
#include "game/text/captions.h"
#include "game/combat/combat.h"
#include "game/base/game.h"
#include "game/level/main.h"
#include "game/combat/hit_boxes.h"
#include "game/level/level_rules.h"
#include "game/physics/physics.h"
#include "game/base/utils.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

constexpr int SIGHTING_BUDGET = 256;
constexpr float BLEED_TRACE_DEPTH = 256.0f;
constexpr int HEAL_INTERVAL = 30;
constexpr int DOUBLE_PASS_DISTANCE = 20;
constexpr int MAX_BURNING_CORPSE_FRAMES = 20;
constexpr float FLAME_FULL_DISTANCE = 256.0f;
constexpr float LIGHT_MOVE_SINGLE = 64.0f;
constexpr float LIGHT_MOVE_DEATHMATCH = 128.0f;
// So far away that, once directional lighting is switched on again, the distance test in
// ChooseLights counts the entity as moved.
constexpr Vector3 NO_LIGHT_ORIGIN = {-9999.0f, -9999.0f, -9999.0f};

bool IsSet(const ConsoleVariable* v) {
    return v && v->value != 0.0f;
}

int RandomBetween(int low, int high) {   // low .. high inclusive
    // For -8 and 7 the remainder is taken by 16, giving 0 to 15, and the result runs from -8 to 7.
    return low + Com_Random15() % (high - low + 1);
}

void SendFlameEffects(Edict* ent) {
    Edict* viewer = &g_edicts[1];
    Vector3 dir;
    for (int j = 0; j < 3; ++j) {
        dir[j] = viewer->s.origin[j] - ent->s.origin[j];
    }
    const float distance = Vec_Normalize(dir);
    // Called for the boxes it leaves behind: hit_box_count and MDX_Box are read right after it.
    MDX_HitCheck(ent, viewer->s.origin, ent->s.origin, 0);
    for (int b = 0; b < hit_box_count && b < MAX_HIT_BOXES; ++b) {
        // Thins the flames out near the first player: at 64 units a box is kept about one time in
        // four, and from 256 units on all of them are.
        if (distance < FLAME_FULL_DISTANCE && Com_RandomUnit() > distance / FLAME_FULL_DISTANCE) {
            continue;
        }
        Vector3 centre;
        // Moves the centre one unit toward the first player, since dir was normalised above.
        Vec_MultiplyAdd(MDX_Box(b)->s.origin, 1.0f, dir, centre);
        for (int n = 0; n < 2; ++n) {
            const Vector3 at = {centre[0] + static_cast<float>(RandomBetween(-5, 4)),
                                centre[1] + static_cast<float>(RandomBetween(-5, 4)),
                                centre[2] + static_cast<float>(RandomBetween(0, 17))};
            TE_Write(TE_FLAME, {at, ent->onfire_frames == 1 ? 12 : 6});
            g_engine.send_multicast(at, MC_VISIBLE);
        }
        if (ent->onfire_frames == 1 && (Com_Random15() & 1)) {
            const Vector3 at = {centre[0], centre[1], centre[2] + 20.0f};
            TE_Write(TE_DUST_PUFF, {at, RandomBetween(16, 39), 0});
            g_engine.send_multicast(at, MC_VISIBLE);
        }
    }
}

// Runs on onfire_frames: a positive value is the burning frames left, 0 is not burning, and a
// negative value counts up to 0 as a pause, so -3 takes three frames to clear. Water above level 1
// ends either state at once.
void Burn(Edict* ent) {
    if (ent->water_level > 1) {
        ent->onfire_frames = 0;
    }
    if (ent->onfire_frames < 0) {
        ent->onfire_frames = static_cast<int8_t>(ent->onfire_frames + 1);   // cooling down
        return;
    }
    if (ent->onfire_frames == 0) {
        return;
    }
    // Sent before the damage, which can remove the entity.
    if (!G_IsDeathmatch() && !ent->client) {
        SendFlameEffects(ent);
    }
    if (ent->dead_state == DEAD_NO) {
        // One point per frame at ten frames a second, credited to whoever set the fire.
        Combat_Damage(ent, ent->onfireent, ent->onfireent, nullptr, ent->s.origin, nullptr, 1, 0,
                      DAMAGE_NO_KNOCKBACK, MOD_BURNING);
        if (!ent->in_use) {
            return;
        }
        // Health is tested after the damage, so a character killed by this very point does not get
        // its catch_fire call.
        if (!G_IsDeathmatch() && ent->health > 0 && ent->catch_fire) {
            ent->catch_fire(ent, ent->onfireent);
        }
    }
    ent->onfire_frames = static_cast<int8_t>(ent->onfire_frames - 1);
    if (ent->onfire_frames <= 0) {
        ent->onfireent = nullptr;
        ent->onfire_frames = 0;
    }
    // The two parts lose their flags when a living character's fire runs out; on a dead one they
    // stay set even after the counter reaches 0.
    const uint8_t part_flags = (ent->health > 0 && ent->onfire_frames == 0) ? 0 : 3;
    ent->s.parts[3].flags = part_flags;
    ent->s.parts[4].flags = part_flags;
    if (ent->health <= 0) {
        // A corpse burns for two more seconds at most: one that dies with 60 frames left drops to
        // 59 and is then cut to 20. The burnt-out effect goes out as the counter passes 1, so a
        // single burn sends it once.
        if (ent->onfire_frames > MAX_BURNING_CORPSE_FRAMES) {
            ent->onfire_frames = MAX_BURNING_CORPSE_FRAMES;
        }
        if (ent->onfire_frames == 1) {
            TE_Write(TE_BURNT_OUT, {ent->s.origin});
            g_engine.send_multicast(ent->s.origin, MC_VISIBLE);
        }
    }
}

void Bleed(Edict* ent) {
    if (ent->health >= ent->health_max || (ent->server_flags & SERVER_FLAG_PROP)) {
        return;
    }
    Vector3 start = ent->s.origin;
    start[0] += static_cast<float>(RandomBetween(-8, 7));
    start[1] += static_cast<float>(RandomBetween(-8, 7));
    Vector3 end = start;
    end[2] -= BLEED_TRACE_DEPTH;
    // Null bounds make this a plain line, and passing ent keeps the trace from stopping on the
    // bleeding character itself.
    const TraceResult tr = g_engine.trace_box(start, nullptr, nullptr, end, ent, MASK_DEAD_SOLID);
    if (tr.fraction < 1.0f) {
        // The random factor runs from 0.2 to 1.7, so the mark is 3 to 27 units in size.
        const int size = static_cast<uint8_t>((Com_RandomUnit() * 1.5f + 0.2f) * 16.0f);
        G_SpawnSurfaceMark(SURFACE_MARK_BLOOD, size, size, tr.entity, tr.end, tr.plane.normal);
    }
}

// Takes damage skins back in steps as health returns. With a full health of 100, a value of 76
// restores the base skin, 60 gives the first skin above it, and 50 or less changes nothing. With
// the gore limit in force the middle step goes straight to the base skin too.
void RestoreDamageSkins(Edict* ent) {
    const float health = static_cast<float>(ent->health);
    const float full = static_cast<float>(ent->health_max);
    const bool gore_limited = IsSet(gv.cl_parental_lock) && !IsSet(gv.cl_parental_override);
    for (ModelPart& part : ent->s.parts) {
        for (uint8_t& skin : part.skins) {
            if (skin <= part.base_skin) {
                continue;
            }
            if (health > 0.75f * full) {
                skin = static_cast<uint8_t>(part.base_skin);
            } else if (health > 0.5f * full) {
                skin = static_cast<uint8_t>(gore_limited ? part.base_skin : part.base_skin + 1);
            }
        }
    }
}

void Heal(Edict* ent) {
    // A negative healspeed turns healing off; 0 still heals, one point at a time.
    if (ent->health >= ent->health_max || ent->healspeed < 0) {
        return;
    }
    const bool timescale_one = gv.timescale && gv.timescale->value >= 1.0f && gv.timescale->value < 2.0f;
    if (ent->leader && ent->cast_group == 1 && !timescale_one) {
        return;   // a follower of the player heals only at normal speed
    }
    const int before = ent->heal_counter;
    ent->heal_counter++;
    // The old count is compared, so 0 to 30 all wait and 31 heals: one step every 32 frames, or
    // 3.2 seconds.
    if (before <= HEAL_INTERVAL) {
        return;
    }
    ent->heal_counter = 0;
    ent->health += ent->healspeed ? ent->healspeed : 1;
    if (ent->health > ent->health_max) {
        ent->health = ent->health_max;
    }
    RestoreDamageSkins(ent);
}

void PickLights(Edict* ent, Vector3& choice) {
    // The chosen position is stored after the pick because it lives in lights.origin[0], part of
    // the same light record the pick works on.
    Light_PickNearestForEntity(ent);
    choice = ent->s.origin;
}

void ChooseLights(Edict* ent) {
    const bool deathmatch = G_IsDeathmatch();
    // The origin at which the entity's lights were last chosen.
    Vector3& choice = ent->s.lights.origin[0];
    if (!IsSet(gv.r_directional_lighting) && !deathmatch) {
        if (ent->s.light_flags & ELF_LIT) {
            choice = NO_LIGHT_ORIGIN;
        }
        return;
    }
    // Outside deathmatch, an entity without ELF_LIT is passed over unless it is a player; players
    // are given the flag further down.
    if (!deathmatch && !(ent->s.light_flags & ELF_LIT) && !ent->client) {
        return;
    }
    if (level.light_source_count == 0) {
        ent->s.light_flags &= ~ELF_LIT;
        return;
    }
    if (ent->client) {
        ent->s.light_flags |= ELF_LIT;
    }
    const Edict* first_player = &g_edicts[1];
    if (ent->s.origin != choice) {
        // In single player the player's lights follow each move, however small. Other entities
        // wait until they are more than 64 units from the last choice, or 128 for everyone in
        // deathmatch.
        if (ent->client && !deathmatch) {
            PickLights(ent, choice);
            return;
        }
        const float moved = Vec_Distance(ent->s.origin, choice);
        if (moved > (deathmatch ? LIGHT_MOVE_DEATHMATCH : LIGHT_MOVE_SINGLE)) {
            // An unseen entity keeps its old choice, so the distance still counts and the pick
            // happens once it comes into view. An active camera counts as seeing everything, since
            // the view is then not tied to the player.
            const bool seen = level.camera_active != 0.0f ||
                              (g_engine.points_visible(ent->s.origin, first_player->s.origin) &&
                               AI_InFront(first_player, ent));
            if (deathmatch || seen) {
                PickLights(ent, choice);
                return;
            }
        }
    }
    if (IsSet(gv.showlights) && g_engine.points_visible(ent->s.origin, first_player->s.origin)) {
        Light_PickNearestForEntity(ent);
    }
}

// True for a flagged character without an enemy whose current move starts with a step below 20
// units; RunEntity then gives it a second round of physics and thinking.
bool WantsSecondPass(const Edict* ent) {
    if (!G_HasCharacterFlag(ent) || !(ent->aiflags & AIFLAG_DOUBLE_PASS) || ent->enemy) {
        return false;
    }
    const CastMove* move = ent->currentmove;
    return move && move->frames && move->frames[0].distance < DOUBLE_PASS_DISTANCE;
}

// Runs one entity for one frame. Burning, physics and think functions can each remove it, so
// in_use is tested again after each before the entity is touched further.
void RunEntity(Edict* ent, int index) {
    level.current_entity = ent;
    // Saved before anything in this frame can move the entity.
    ent->s.old_origin = ent->s.origin;

    const bool character = G_HasCharacterFlag(ent);
    if (character || ent->client) {
        Burn(ent);
        if (!ent->in_use) {
            return;
        }
    }
    // dead_state is read after Burn, so a character that burns to death in this frame neither
    // bleeds nor heals.
    if (character && ent->dead_state == DEAD_NO) {
        Bleed(ent);
        Heal(ent);
    }

    // A changed link count means the ground entity was relinked since this one came to rest on it,
    // so the old contact no longer holds. Walking characters look for ground again at once; the
    // others go on without any.
    if (ent->groundentity && ent->groundentity->link_count != ent->groundentity_linkcount) {
        ent->groundentity = nullptr;
        if (!(ent->flags & (FL_FLY | FL_SWIM)) && character) {
            Cast_CheckGround(ent);
        }
    }

    // Players are told apart by slot, not by their client pointer, and do not go through
    // SV_Physics here.
    if (index >= 1 && index <= game.maxclients) {
        Player_BeginServerFrame(ent);
    } else {
        SV_Physics(ent);
        if (ent->in_use && WantsSecondPass(ent)) {
            SV_Physics(ent);
            if (ent->in_use && ent->think) {
                ent->think(ent);
            }
        }
    }
    if (ent->in_use) {
        ChooseLights(ent);
    }
}

}  // namespace

void G_RunFrame() {
    level.framenum++;
    // Computed from the frame number instead of adding 0.1 each time, so rounding errors do not
    // pile up: frame 600 is 60 seconds.
    level.time = static_cast<float>(level.framenum * 0.1);

    Caption_Frame();

    // Leaves before any entity runs. The players' frame ends are not lost, because G_ExitLevel
    // calls G_EndClientFrames itself.
    if (level.exit_intermission) {
        G_ExitLevel();
        return;
    }

    if (game.maxclients > 1 && !G_IsDeathmatch()) {
        AI_SightingSweep(SIGHTING_BUDGET);
    }
    AI_UpdateEnemySightings();

    // num_edicts is read again on every pass: entities spawned during the
    // frame are run in the same frame.
    for (int i = 0; i < g_exports.num_edicts; ++i) {
        Edict* ent = &g_edicts[i];
        if (ent->in_use) {
            RunEntity(ent, i);
        }
    }

    // Checked after the entities have run, so points and cash gained in this frame already count
    // toward the limits.
    G_CheckDeathmatchRules();
    G_EndClientFrames();
}

void G_EndClientFrames() {
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* ent = &g_edicts[i + 1];
        if (ent->in_use && ent->client) {
            Player_EndServerFrame(ent);
        }
    }
}
