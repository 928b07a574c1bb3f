// The team cash match. Spawners throw out notes and small cash bags; players
// carry them to their own safe, where they are banked, or steal from the
// enemy's. Standing on a safe too long kills; team mates guarding their safe
// fill a meter that lets their own side's shots through to them.
#include "game/world/world_cashmatch.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <strings.h>

#include "game/base/game.h"
#include "game/base/match_rules.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/services/world_services.h"
#include "shared/entity_effects.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Goes into team_cash.mode as soon as an active spawner exists, under either teamplay value that
// enables spawners (1 or 3).
constexpr int CASH_RULES = 3;
// Held as long long so that the sums capped by it are worked out in 64 bits; the cap itself still
// fits the int fields it is stored in.
constexpr long long BANK_MAX = 1000000000;
constexpr float ATTN_SAFE = 3.0f;
constexpr int NOTE_CASH = 10;
constexpr int BAG_CASH = 25;
constexpr float CASH_LIFE = 60.0f;
// Tested against the cash already carried, before the pickup, so a player with 149 may still take
// one more item and end above 150.
constexpr int PICKUP_CASH_BELOW = 150;
constexpr float SAFE_ALARM_RANGE = 512.0f;
constexpr float SAFE_GUARD_RANGE = 128.0f;
// The same figure as SAFE_THINK, so the guard meter effectively counts seconds; change both
// together or the meter runs at another speed.
constexpr float SAFE_GUARD_STEP = 0.2f;
constexpr float SAFE_THINK = 0.2f;
constexpr float LOITER_FORGET = 2.0f;
constexpr float LOITER_STEP = 0.1f;
constexpr float TRANSACTION_GAP = 1.0f;
constexpr int LOITER_DAMAGE = 9999;
// Indexed by team number, so the order is fixed: 0 spectator, then teams 1 and 2. The entries are
// literals, which is why their data() can go straight to a %s.
constexpr std::string_view TEAM_TITLES[] = {"(spectator)", "Zavodoz", "Zorod'u Rude"};

// The carrying caps survive level changes: a later level of the match keeps
// them even before its spawners start.
int cash_rules_kept;

// The last player that stood on a safe, when that touch was counted and how
// many such touches in a row.
struct Loiter {
    // Only compared with the next toucher, not followed, so a player who has since left does no
    // harm here.
    const Edict* toucher = nullptr;
    // Level time of the last counted touch; 0 means there is none yet.
    float time = 0.0f;
    int count = 0;
};
// One record serves both safes and all players: a touch by somebody else starts the count again.
Loiter loiter;

int Teamplay() {
    return G_IntegerOf(gv.teamplay);
}

float RandomSigned() {
    return Com_RandomSigned();
}

// The amount is what tells the two kinds apart: anything not worth exactly BAG_CASH counts as a
// note.
bool IsNote(const Edict* item) {
    return item->currentcash != BAG_CASH;
}

// Called once for each cash item that goes away. The floor at 0 matters because the counter can be
// reset while items still lie about.
void LoseLoose() {
    team_cash.loose_cash = std::max(team_cash.loose_cash - 1, 0);
}

// Yaw is left alone, so the item lies flat but keeps the direction it was facing. Cash_Touch reads
// MOVETYPE_NONE as the sign that a note is at rest.
void ComeToRest(Edict* self) {
    self->movetype = MOVETYPE_NONE;
    self->velocity = {0.0f, 0.0f, 0.0f};
    self->angular_velocity = {0.0f, 0.0f, 0.0f};
    self->s.angles[PITCH] = 0.0f;
    self->s.angles[ROLL] = 0.0f;
}

void PlaySound(Edict* at, const char* name, float attenuation) {
    g_engine.entity_sound(at, CHAN_ITEM, g_engine.register_sound(name), 1.0f, attenuation, 0.0f);
}

enum class Touch { COUNTED, IGNORED, KILLED };

// Counts the player's touch of a safe: touches less than 0.1 s apart are
// ignored, too many in a row kill.
Touch Loitered(Edict* safe, Edict* player) {
    // A stored time ahead of the clock means that level time has started over, so the old streak
    // is dropped just like one that paused for more than two seconds.
    const bool stale = loiter.time > level.time || (loiter.time != 0.0f && level.time - loiter.time > LOITER_FORGET);
    if (stale || loiter.toucher != player) {
        loiter.time = 0.0f;
        loiter.count = 0;
    }
    loiter.toucher = player;
    // The 0.001 slack lets a touch exactly 0.1 s later count even when float rounding makes the
    // difference slightly smaller.
    if (loiter.time != 0.0f && level.time - loiter.time < LOITER_STEP - 0.001f) {
        return Touch::IGNORED;
    }
    loiter.time = level.time;
    ++loiter.count;
    const bool own = player->client->pers.team == safe->style;
    // The comparison is strict, so the touch after the limit kills. At 0.1 s apart the 51st touch
    // of an enemy safe comes 5 s after the first, and the 76th of the player's own safe after 7.5
    // s.
    if (loiter.count > (own ? SAFE_LOITER_OWN : SAFE_LOITER_ENEMY)) {
        // Cleared before the damage so that the player does not come back with a full count.
        loiter.count = 0;
        const Vector3 zero = {0.0f, 0.0f, 0.0f};
        Combat_Damage(player, player, player, &zero, player->s.origin, nullptr, LOITER_DAMAGE, 0, 0, MOD_SAFEBAG);
        return Touch::KILLED;
    }
    return Touch::COUNTED;
}

// The safes keep their team's bank and clocks: a saved level has them.
void SyncSafe(Edict* safe) {
    // Team_RestoreFromSafes reads these same three fields back, so a change to the mapping here
    // must be made there too. Other styles are skipped because the style indexes the team arrays.
    const int team = safe->style;
    if (team == 1 || team == 2) {
        safe->currentcash = team_cash.bank[team];
        safe->cash_time = team_cash.last_deposit_time[team];
        safe->timestamp = team_cash.last_theft_time[team];
    }
}

// Banks everything the player carries, loose cash and bags together. Safe_Touch has already
// matched the player's team to the safe's style, and the spawn function admits only styles 1 and
// 2, so the index is in range.
void Deposit(Edict* safe, Edict* player) {
    ClientPersistent& pers = player->client->pers;
    // Leaves before mark_time is set, so a visit with empty hands does not hold up the next
    // player's transaction.
    if (!pers.cash && !pers.bagcash) {
        return;
    }
    const int team = safe->style;
    const long long total = static_cast<long long>(pers.cash) + pers.bagcash;
    const int amount = static_cast<int>(std::min<long long>(total, BANK_MAX));
    // Added in 64 bits and then capped: a bank of 999,999,950 plus 100 becomes 1,000,000,000, and
    // the 50 above the cap is lost.
    team_cash.bank[team] = static_cast<int>(std::min<long long>(team_cash.bank[team] + static_cast<long long>(amount),
                                                                BANK_MAX));
    // The player's own running total, under the same cap as the bank.
    player->client->resp.deposited =
        static_cast<int>(std::min<long long>(player->client->resp.deposited + static_cast<long long>(amount),
                                             BANK_MAX));
    pers.cash = 0;
    pers.bagcash = 0;
    // Starts the pause that Safe_Touch enforces on this safe, for deposits and thefts alike.
    safe->mark_time = level.time;
    PlaySound(player, "world/pickups/cash.wav", ATTN_SAFE);
    PlaySound(safe, "world/doors/dr1_end.wav", 1.0f);
    g_engine.broadcast_print(PRINT_MEDIUM, "%s deposited $%i\n", pers.netname, amount);
    team_cash.last_deposit_time[team] = level.time;
    SyncSafe(safe);
}

// Moves money from the enemy bank into the thief's bags, never into loose cash, so it has to reach
// a safe through Deposit before it counts for the other team.
void Steal(Edict* safe, Edict* player) {
    ClientPersistent& pers = player->client->pers;
    const int team = safe->style;
    if (team_cash.bank[team] <= 0 || pers.bagcash >= SAFE_STEAL_BAG_MAX) {
        return;
    }
    // Limited by the room left in the bags and by what the bank holds. With 150 in bags and 500
    // banked the thief takes 50; with empty bags and 30 banked, 30. A negative bag amount is
    // treated as 0 so it cannot enlarge the room.
    const int amount = std::min(SAFE_STEAL_BAG_MAX - std::max(pers.bagcash, 0), team_cash.bank[team]);
    team_cash.bank[team] -= amount;
    pers.bagcash += amount;
    safe->mark_time = level.time;
    PlaySound(player, "world/pickups/cash.wav", ATTN_SAFE);
    PlaySound(safe, "misc/cashmatch_alarm.wav", 1.0f);
    g_engine.broadcast_print(PRINT_MEDIUM, "%s stole $%i from %s's safe!\n", pers.netname, amount,
                             TEAM_TITLES[static_cast<size_t>(team)].data());
    team_cash.last_theft_time[team] = level.time;
    SyncSafe(safe);
}

bool LivingClient(const Edict* e) {
    return e->in_use && e->client && e->health > 0 && e->dead_state == DEAD_NO;
}

}  // namespace

// Clears banks, clocks and the loiter streak but puts the kept mode back, since the
// value-initialised TeamCash would otherwise lose it.
void Team_ResetScores() {
    team_cash = TeamCash{};
    team_cash.mode = cash_rules_kept;
    loiter = Loiter{};
}

// Rebuilds the team state from the entities of a loaded level. They are recognised by their touch
// and think functions rather than by classname, so these functions must stay unique to their kind.
void Team_RestoreFromSafes() {
    team_cash = TeamCash{};
    loiter = Loiter{};
    for (int i = 0; i < g_exports.num_edicts; ++i) {
        const Edict* e = &g_edicts[i];
        if (!e->in_use) {
            continue;
        }
        if (e->touch == Safe_Touch && (e->style == 1 || e->style == 2)) {
            // Saved values are brought into range first: no negative bank, and no clock before 0
            // or ahead of the current level time.
            team_cash.bank[e->style] = std::max(e->currentcash, 0);
            team_cash.last_deposit_time[e->style] = std::clamp(e->cash_time, 0.0f, level.time);
            team_cash.last_theft_time[e->style] = std::clamp(e->timestamp, 0.0f, level.time);
        } else if (e->touch == Cash_Touch) {
            // The loose count is not saved on any entity; it is recovered by counting the items
            // that still have the cash touch function.
            team_cash.loose_cash++;
        } else if (e->think == Cash_SpawnerThink) {
            // Only a spawner that was activated has this think function; an idle one does not
            // switch the rules on.
            cash_rules_kept = CASH_RULES;
        }
    }
    team_cash.mode = cash_rules_kept;
}

// ---------------------------------------------------------------------------
// Spawners and the cash they throw.

void Spawn_dm_cashspawn(Edict* ent) {
    const int mode = Teamplay();
    if (mode != 1 && mode != 3) {
        return;   // stays in the level, idle
    }
    team_cash.mode = CASH_RULES;
    cash_rules_kept = CASH_RULES;
    team_cash.loose_cash = 0;
    const float delay = gv.g_cashspawndelay ? gv.g_cashspawndelay->value : 5.0f;
    // Any other type, or none at all, makes a spawner of small bags.
    const bool notes = ent->type && strcasecmp(ent->type, "cashroll") == 0;
    // Bags come half as often as notes: with the fallback of 5 s, notes every 5 s and bags every
    // 10 s. The 0.1 floor keeps a zero or negative setting from spawning without pause.
    ent->delay = std::max(notes ? delay : 2.0f * delay, 0.1f);
    if (ent->speed == 0.0f) {
        ent->speed = 10.0f;
    }
    ent->think = Cash_SpawnerThink;
    ent->next_think = level.time + ent->delay;
}

void Cash_SpawnerThink(Edict* self) {
    // Set before the limit is tested, so a spawner that finds the level full only skips this turn
    // and tries again later.
    self->next_think = level.time + self->delay;
    // The count is shared by all spawners, so together they stop at 11 items.
    if (team_cash.loose_cash >= CASH_MAX_LOOSE) {
        return;
    }
    const bool notes = self->type && strcasecmp(self->type, "cashroll") == 0;
    Edict* cash = ED_Alloc();
    cash->s.origin = self->s.origin;
    cash->movetype = MOVETYPE_BOUNCE;
    cash->solid = SOLID_TRIGGER;
    cash->s.light_flags |= ELF_SHADOW;
    Vector3 forward;
    Ang_ToVectors(self->s.angles, &forward, nullptr, nullptr);
    const float speed = self->speed;
    // Thrown along the spawner's facing with a random part scaled by its speed: 0.3 on each
    // horizontal axis, half that vertically.
    cash->velocity = {forward[0] * speed + RandomSigned() * speed * 0.3f,
                      forward[1] * speed + RandomSigned() * speed * 0.3f,
                      forward[2] * speed + RandomSigned() * speed * 0.15f};
    cash->touch = Cash_Touch;
    if (notes) {
        cash->classname = "item_cashroll";
        g_engine.set_model(cash, "models/pu_icon/cash/tris.md2");
        // Varies how fast each note falls. The spin set below scales with it, so a slowly falling
        // note also turns slowly: a scale of 0.1 gives a yaw rate of 1000.
        cash->gravity_scale = 0.1f + Com_RandomUnit() * 0.5f;
        cash->s.angles[PITCH] = 10.0f;
        cash->angular_velocity = {0.0f, cash->gravity_scale * 10000.0f, 0.0f};
        cash->mins = {-4.0f, -4.0f, -15.0f};
        cash->maxs = {4.0f, 4.0f, -13.0f};
        cash->item = Item_FindByName("Cash");
        cash->currentcash = NOTE_CASH;
        // A note's think runs every 0.1 s for drag and settling, so its expiry needs a field of
        // its own; a bag has no such work and simply thinks once, when its life ends.
        cash->timestamp = level.time + CASH_LIFE;
        cash->think = Cash_NoteThink;
        cash->next_think = level.time + 0.1f;
    } else {
        cash->classname = "item_cashbagsmall";
        g_engine.set_model(cash, "models/pu_icon/money/money_sm.md2");
        cash->gravity_scale = 1.0f;
        cash->mins = {-12.0f, -12.0f, -15.0f};
        cash->maxs = {12.0f, 12.0f, 10.0f};
        cash->item = Item_FindByName("Small Cash Bag");
        cash->currentcash = BAG_CASH;
        cash->think = Cash_BagExpire;
        cash->next_think = level.time + CASH_LIFE;
    }
    g_engine.link_entity(cash);
    // Balanced by one LoseLoose in each way out: Cash_Touch on pickup, Cash_NoteThink or
    // Cash_BagExpire on timeout. A new way to remove cash needs the same call, or spawners stall
    // at the limit.
    team_cash.loose_cash++;
}

void Cash_BagExpire(Edict* self) {
    LoseLoose();
    ED_Free(self);
}

void Cash_NoteThink(Edict* self) {
    // Air drag on the horizontal motion only: ten thinks, or one second, leave about 35% of the
    // speed.
    self->velocity[0] *= 0.9f;
    self->velocity[1] *= 0.9f;
    if (level.time > self->timestamp) {
        LoseLoose();
        ED_Free(self);
        return;
    }
    if (self->movetype != MOVETYPE_NONE) {
        // Three thinks in a row with less than one unit of movement bring the note to rest; one
        // longer move starts the count again. Once at rest the block is skipped and only the
        // expiry is still watched.
        if (Vec_Distance(self->s.origin, self->s.old_origin) < 1.0f) {
            ++self->count;
        } else {
            self->count = 0;
        }
        self->s.old_origin = self->s.origin;
        if (self->count > 2) {
            ComeToRest(self);
        }
    }
    self->next_think = level.time + 0.1f;
}

void Cash_Touch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface) {
    // A surface facing mostly upwards is a floor: the item bounces or settles, and the pickup code
    // below is not reached.
    if (surface && plane && plane->normal[2] > 0.5f) {
        const float speed = Vec_Length(self->velocity);
        // A fast landing is scattered sideways by a share of its speed and keeps half its yaw
        // spin; at 10 units per second or less the item stops for good.
        if (speed > 10.0f) {
            self->s.angles[PITCH] = 0.0f;
            self->s.angles[ROLL] = 0.0f;
            self->angular_velocity[0] = 0.0f;
            self->angular_velocity[2] = 0.0f;
            self->angular_velocity[1] *= 0.5f;
            self->velocity[0] += speed * RandomSigned() * 0.3f;
            self->velocity[1] += speed * RandomSigned() * 0.3f;
            self->velocity[2] += speed * Com_RandomUnit() * 0.15f;
        } else {
            ComeToRest(self);
        }
        return;
    }
    // The limit looks at loose cash only, yet it blocks bags as well as notes.
    if (!other || !other->client || other->health < 1 || other->client->pers.cash >= PICKUP_CASH_BELOW) {
        return;
    }
    const bool crouched = (other->client->ps.move.move_flags & MOVE_CROUCHED) != 0;
    if (IsNote(self) && self->movetype == MOVETYPE_NONE && !crouched) {
        return;   // a note at rest is picked up only by a crouching player
    }
    // Item_Touch may free the item, and its slot could then hold another entity. Comparing the
    // spawn count makes sure that only this same item is freed below.
    const uint32_t count = ED_SpawnCount(self);
    Item_Touch(self, other, plane, surface);
    if (self->in_use && ED_SpawnCount(self) == count) {
        ED_Free(self);
    }
    // Taken off once, whichever of the two calls freed the item.
    LoseLoose();
}

// ---------------------------------------------------------------------------
// Safes.

void Spawn_dm_safebag(Edict* ent) {
    if (!Teamplay()) {
        ED_Free(ent);
        return;
    }
    // The style is the team number and later indexes the bank arrays, so any other value must not
    // get past this point.
    if (ent->style != 1 && ent->style != 2) {
        g_engine.debug_print("dm_safebag has invalid \"style\" at %s, should be 1 or 2.\n",
                             G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    g_engine.set_model(ent, "models/pu_icon/money/money_lg.md2");
    ent->mins = {-12.0f, -12.0f, -16.0f};
    ent->maxs = {12.0f, 12.0f, 12.0f};
    ent->movetype = MOVETYPE_NONE;
    ent->solid = SOLID_TRIGGER;
    ent->touch = Safe_Touch;
    // The bank itself lives in team_cash; the first Safe_Think, two seconds on, copies the real
    // amount here.
    ent->currentcash = 0;
    ent->think = Safe_Think;
    ent->next_think = level.time + 2.0f;
    g_engine.link_entity(ent);
}

// Runs on each contact with the trigger: filters out everyone but living members of teams 1 and 2,
// counts the loitering, waits out the pause between transactions, then banks or steals.
void Safe_Touch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!other || !other->client || !LivingClient(other)) {
        return;
    }
    const int team = other->client->pers.team;
    if (team != 1 && team != 2) {
        return;
    }
    // Comes before the money, so every counted touch adds to the streak even when nothing changes
    // hands, and a player killed here makes no transaction.
    if (Loitered(self, other) != Touch::COUNTED) {
        return;
    }
    if (self->mark_time > level.time) {
        self->mark_time = 0.0f;   // from an earlier level
    }
    // A mark of 0 means no transaction yet. The slack serves the same rounding purpose as in
    // Loitered.
    if (self->mark_time != 0.0f && level.time - self->mark_time < TRANSACTION_GAP - 0.001f) {
        return;
    }
    if (team == self->style) {
        Deposit(self, other);
    } else {
        Steal(self, other);
    }
}

// Works in two passes: first whether any living opponent is within 512 units and in sight of the
// safe, then the guard meters of the safe's own team. Spectators raise no alarm.
void Safe_Think(Edict* self) {
    bool quiet = true;
    for (int i = 1; i <= game.maxclients && quiet; ++i) {
        const Edict* e = &g_edicts[i];
        if (!LivingClient(e) || e->client->pers.team == 0 || e->client->pers.team == self->style) {
            continue;
        }
        if (Vec_Distance(e->s.origin, self->s.origin) < SAFE_ALARM_RANGE &&
            g_engine.points_visible(self->s.origin, e->s.origin)) {
            quiet = false;
        }
    }
    for (int i = 1; i <= game.maxclients; ++i) {
        Edict* e = &g_edicts[i];
        if (!LivingClient(e) || e->client->pers.team != self->style) {
            continue;
        }
        ClientPersistent& pers = e->client->pers;
        if (quiet) {
            const bool near = Vec_Distance(e->s.origin, self->s.origin) < SAFE_GUARD_RANGE;
            // Near the safe the meter gains 0.2 per think, elsewhere it loses as much. From empty
            // it takes 40 thinks, 8 s, to fill; the slack in the next test absorbs the rounding of
            // those additions.
            pers.safebag_time = std::clamp(pers.safebag_time + (near ? SAFE_GUARD_STEP : -SAFE_GUARD_STEP), 0.0f,
                                           SAFE_GUARD_FULL);
            pers.at_safebag = pers.safebag_time >= SAFE_GUARD_FULL - 0.001f;
        } else {
            // An alarm takes the flag away but leaves the meter as it is, so a guard with a full
            // meter who is still near gets the flag back at the first quiet think.
            pers.at_safebag = 0;
        }
    }
    // Repeated each think, so the safe also picks up changes made elsewhere, such as a score
    // reset.
    SyncSafe(self);
    self->next_think = level.time + SAFE_THINK;
}

// ---------------------------------------------------------------------------
// Banners.

void Spawn_dm_props_banner(Edict* ent) {
    if (!G_IsDeathmatch() || !Teamplay()) {
        ED_Free(ent);
        return;
    }
    if (ent->style == 0) {
        g_engine.debug_print("%s has invalid style (should be 1 or 2) at %s\n", ent->classname,
                             G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    ent->movetype = MOVETYPE_NONE;
    ent->solid = SOLID_NOT;
    // Style 2 has its own flag; every other non-zero style gets the second model.
    g_engine.set_model(ent, ent->style == 2 ? "models/props/flag/flag1.md2" : "models/props/flag/flag3.md2");
    ent->s.light_flags |= ELF_SHADOW;
    ent->s.light_flags |= ELF_BANNER;
    ent->s.render_flags |= ERF_SPIN;
    ent->s.effects |= EF_ANIM_FAST2;
    if (ent->scale == 0.0f) {
        ent->scale = 1.0f;
    }
    // The networked scale is an offset from normal size: 1 gives 0, 0.5 gives -0.5, and 2 or more
    // gives 1. It has to be taken before the entity's own scale is reduced on the next line.
    ent->s.scale = std::clamp(ent->scale - 1.0f, -1.0f, 1.0f);
    ent->scale *= 0.3f;
    g_engine.link_entity(ent);
}
