// A player's death: the body goes limp, the view turns to the killer, the
// obituary is told to everybody and scored, team-match cash falls out, and
// the death animation and sound play.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/base/game_hooks.h"
#include "game/combat/combat.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/services/character_services.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Player_Die turns a player into a corpse and can run again on a body that is already dead. The
// first call turns the view, has Player_Obituary print and score the death, drops the weapon and
// cash, and starts an animation; later calls only refresh the corpse state and may gib it. The
// order matters, because the weapon drop and the coop copy read the inventory before it is wiped,
// and dead_state is written only after it has been tested. The obituary takes the cause from the
// global g_means_of_death, and team points go to the shared team_cash bank.
constexpr int DAMAGE_MODE_YES = 1;
constexpr float DEAD_BOX_TOP = -8.0f;
constexpr float RESPAWN_DELAY = 1.0f;
constexpr int ANIM_PRIORITY_DEATH = 6;

// Team-match cash.
constexpr int KILL_CASH = 10;
constexpr int KILL_CASH_LIMIT = 150;
constexpr int BAG_CASH = 30;
constexpr int BAG_CASH_LIMIT = 200;
constexpr float SAFEBAG_RANGE = 512.0f;
constexpr int BAG_LARGE_ABOVE = 100;
constexpr float BAG_LIFETIME = 120.0f;
constexpr int KILLER_TAUNT_CHANCE = 6;        // 1 in 6 kills
constexpr float KILLER_TAUNT_QUIET = 4.0f;    // seconds the killer has not talked
constexpr float CASH_TOSS_SPEED = 100.0f;
constexpr float CASH_TOSS_UP = 300.0f;
constexpr int TEAM_CASH_MODE_NO_BAG = 4;
constexpr int TEAMPLAY_SCORED_TEAMS = 4;

// Death animations: start and end frame.
struct FrameRange {
    int first;
    int last;
};
// Indexed by death_anim_counter, which runs from 0 to 3, so the table and the modulo in Player_Die
// must keep the same size.
constexpr FrameRange DEATH_ANIMS[4] = {{230, 249}, {249, 265}, {265, 293}, {293, 306}};
constexpr FrameRange CROUCHED_DEATH = {373, 385};

// Shared by all players: the next death animation.
int death_anim_counter;

// Obituary lines without a killer, by cause.
struct CauseText {
    int cause;
    const char* text;
};
// Looked up by the cause without its friendly-fire bit. A cause listed here is treated as the
// victim's own loss, even when another player is the attacker.
constexpr CauseText CAUSE_TEXTS[] = {
    {17, "sank like a rock"}, {18, "melted"},        {19, "does a back flip into the lava"},
    {20, "was squished"},     {22, "cratered"},      {23, "suicides"},
    {25, "blew up"},          {26, "blew up"},       {27, "was in the wrong place"},
    {29, "was in the wrong place"}, {31, "was in the wrong place"}, {28, "found a way out"},
    {30, "saw the light"},    {33, "got blasted"},   {36, "that's gotta hurt"},
    {38, "that's gotta hurt"},
};

// Lines of a player killed by another: verb and ending.
struct KillText {
    int cause;
    const char* verb;
    const char* ending;
};
// Printed as victim, verb, killer, ending: cause 8 gives "A was minced by B's rocket". An empty
// ending leaves the killer's name last.
constexpr KillText KILL_TEXTS[] = {
    {2, "accepted", "'s load"},
    {4, "bows to", "'s Tommygun"},
    {6, "fumbled", "'s grenade"},
    {7, "was mortally wounded by", "'s shrapnel"},
    {8, "was minced by", "'s rocket"},
    {9, "couldn't escape", "'s blast"},
    {21, "couldn't co-exist with", ""},
    {40, "roasted in", "'s torch"},
    {41, "was mashed by", ""},
    {42, "was silenced by", ""},
    {43, "was severely dented by", ""},
    {46, "was busted by", "'s cap"},
    {47, "was maimed by", "'s H.M.G."},
};

const char* Possessive(const Edict* ent) {
    return ent->gender == 0 ? "its" : ent->gender == 2 ? "her" : "his";
}

const char* Reflexive(const Edict* ent) {
    return ent->gender == 0 ? "itself" : ent->gender == 2 ? "herself" : "himself";
}

// The text of a death by one's own hand; the result lives until the next call.
const char* SelfInflictedText(const Edict* self, int cause) {
    // The static buffer lets the text outlive the call. The default case also fills it, so the
    // caller always gets a line.
    static char text[64];
    switch (cause) {
    case 7:
    case 16:
        Com_sprintf(text, sizeof(text), "tripped on %s own grenade", Possessive(self));
        break;
    case 9:
        Com_sprintf(text, sizeof(text), "blew %s up", Reflexive(self));
        break;
    case 13:
        Com_sprintf(text, sizeof(text), "should have used a smaller gun");
        break;
    case 24:
        Com_sprintf(text, sizeof(text), "tried to put the pin back in");
        break;
    case 39:
        Com_sprintf(text, sizeof(text), "sucked into his own trap");
        break;
    default:
        Com_sprintf(text, sizeof(text), "killed %s", Reflexive(self));
        break;
    }
    return text;
}

void AddTeamScore(const Edict* ent, int amount) {
    // Team points exist only when teamplay is 4, and only teams 1 and 2 have a bank. The amount
    // may be negative.
    if (G_IntegerOf(gv.teamplay) != TEAMPLAY_SCORED_TEAMS || !ent->client) {
        return;
    }
    const int team = ent->client->pers.team;
    if (team == 1 || team == 2) {
        team_cash.bank[team] += amount;
    }
}

void LookAtKiller(Edict* self, Edict* inflictor, Edict* attacker) {
    const Edict* world = g_edicts;
    const Edict* from = nullptr;
    // The attacker is preferred and the inflictor is second choice. The world and the player
    // himself give no direction to look in, so without another entity the present yaw is kept.
    if (attacker && attacker != world && attacker != self) {
        from = attacker;
    } else if (inflictor && inflictor != world && inflictor != self) {
        from = inflictor;
    }
    if (!from) {
        self->client->killer_yaw = self->s.angles[YAW];
        return;
    }
    const float dx = from->s.origin[0] - self->s.origin[0];
    const float dy = from->s.origin[1] - self->s.origin[1];
    // Converts radians to degrees: a killer straight along positive y gives 90.
    self->client->killer_yaw = static_cast<float>(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
}

// The sign of the amount selects the kind of cash: positive for a roll, negative for a bag. The
// direction is random, with a horizontal speed of 100 and an upward speed of 300.
void TossCash(Edict* self, const char* classname, int amount) {
    Edict* cash = ED_Alloc();
    cash->classname = classname;
    cash->currentcash = amount;
    cash->s.origin = self->s.origin;
    const float yaw = Com_RandomUnit() * 2.0f * std::numbers::pi_v<float>;
    cash->velocity = {std::cos(yaw) * CASH_TOSS_SPEED, std::sin(yaw) * CASH_TOSS_SPEED, CASH_TOSS_UP};
    g_game_hooks.call_spawn(cash);
    // The spawn call may have released the entity, so in_use is read again before it is touched,
    // and once more after the drop to the floor.
    if (cash->in_use && amount < 0) {
        // A bag can be taken at once and is gone after its lifetime: it is
        // placed now rather than after the items' start-up delay, and its
        // one think is the removal.
        Item_DropToFloor(cash);
        if (cash->in_use) {
            // The velocity is written again so that the toss does not depend on what
            // Item_DropToFloor left there.
            cash->velocity = {std::cos(yaw) * CASH_TOSS_SPEED, std::sin(yaw) * CASH_TOSS_SPEED, CASH_TOSS_UP};
            cash->think = Item_FreeThink;
            cash->next_think = level.time + BAG_LIFETIME;
        }
    }
}

// Returns the first safe bag whose style differs from the given team, or null when there is none.
Edict* EnemySafeBag(int team) {
    for (Edict* bag = G_FindByField(nullptr, &Edict::classname, "dm_safebag"); bag;
         bag = G_FindByField(bag, &Edict::classname, "dm_safebag")) {
        if (bag->style != team) {
            return bag;
        }
    }
    return nullptr;
}

// Now and then (1 in 6) a killer who has not talked for a while taunts the
// dead player.
void KillerTaunt(Edict* self, Edict* attacker) {
    if (Com_Random15() % KILLER_TAUNT_CHANCE != 0) {
        return;
    }
    // The killer must be another player or a character. At time 100, one who last talked at 96 or
    // later stays quiet.
    if (!attacker || attacker == self || !(attacker->client || (attacker->server_flags & SERVER_FLAG_CHARACTER)) ||
        attacker->last_talk_time >= level.time - KILLER_TAUNT_QUIET) {
        return;
    }
    if (G_IsFemale(attacker)) {
        Voice_Random(attacker, self, VOICE_FEMALE_FIGHT, static_cast<int>(std::size(VOICE_FEMALE_FIGHT)));
    } else {
        Voice_Random(attacker, self, VOICE_MALE_FIGHT, static_cast<int>(std::size(VOICE_MALE_FIGHT)));
    }
}

// Bonuses are added to the victim's own cash first, so they fall out with the rest for the killer
// to collect. A suicide or a death at the safe bag drops nothing and leaves the amounts untouched.
// Without an enemy player as killer there is no bonus, but carried cash is still tossed.
void DropTeamCash(Edict* self, Edict* attacker) {
    GameClient* client = self->client;
    if (attacker == self || client->pers.at_safebag) {
        return;
    }
    const bool enemy_client = attacker && attacker->client && attacker->client->pers.team != client->pers.team;
    if (Player_IsTeamplay() && team_cash.mode != TEAM_CASH_MODE_NO_BAG && enemy_client) {
        // The limit decides whether the bonus is given and does not cap the result: 149 becomes
        // 159, while 150 stays.
        if (client->pers.cash < KILL_CASH_LIMIT) {
            client->pers.cash += KILL_CASH;
        }
        if (client->pers.bagcash < BAG_CASH_LIMIT) {
            const Edict* bag = EnemySafeBag(client->pers.team);
            // The bag bonus needs the other team's safe bag to be audible from the body or closer
            // than 512 units. Unlike the roll, the sum is capped, so 190 becomes 200.
            if (bag && (g_engine.points_audible(bag->s.origin, self->s.origin) ||
                        Vec_Distance(bag->s.origin, self->s.origin) < SAFEBAG_RANGE)) {
                client->pers.bagcash = std::min(client->pers.bagcash + BAG_CASH, BAG_CASH_LIMIT);
            }
        }
    }
    if (client->pers.cash) {
        TossCash(self, "item_cashroll", client->pers.cash);
        client->pers.cash = 0;
    }
    if (client->pers.bagcash) {
        // A bag of 100 is still small and 101 is large. The amount is negated to tell TossCash
        // that this is a bag.
        TossCash(self, client->pers.bagcash > BAG_LARGE_ABOVE ? "item_cashbaglarge" : "item_cashbagsmall",
                 -client->pers.bagcash);
        client->pers.bagcash = 0;
    }
}

// A deathmatch player throws out the weapon in hand while it has ammunition.
void DropWeapon(Edict* self) {
    GameClient* client = self->client;
    ItemDef* weapon = client->pers.weapon;
    if (!weapon || !weapon->ammo_name || !weapon->ammo_name[0]) {
        return;
    }
    const ItemDef* ammo = Item_FindByName(weapon->ammo_name);
    // This reads the live inventory, so the drop has to come before Player_Die clears it. Weapons
    // that name no ammunition are never dropped here.
    if (!ammo || client->pers.inventory[Item_Index(ammo)] == 0) {
        return;
    }
    Edict* dropped = Item_Drop(self, weapon);
    if (dropped) {
        dropped->spawnflags |= ITEM_DROPPED_PLAYER;
    }
}

}  // namespace

void Player_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& /*point*/, int /*part*/,
                int /*object*/) {
    GameClient* client = self->client;
    if (!client) {
        return;
    }
    self->s.light_flags &= ~(ELF_MONEY_BAG | ELF_FLAME_STREAM);
    self->angular_velocity = {0.0f, 0.0f, 0.0f};
    self->s.angles[PITCH] = 0.0f;
    self->s.angles[ROLL] = 0.0f;
    // The corpse can still be damaged, so further hits may bring it back into this function.
    self->damage_mode = DAMAGE_MODE_YES;
    self->movetype = MOVETYPE_TOSS;
    self->s.parts[PLAYER_MODEL_PART].model_index = 0;
    self->s.sound = 0;
    client->cleared_on_death = 0;
    // Flattens the bounding box to a lying body; the link at the end passes the new size to the
    // engine.
    self->maxs[2] = DEAD_BOX_TOP;
    self->server_flags |= SERVER_FLAG_DEAD_CHARACTER;

    // Must be read before dead_state is set at the end, since it keeps a second call from scoring
    // or dropping things again.
    const bool was_alive = self->dead_state == DEAD_NO;
    // Adding the damage back gives the health before the hit: -20 after a hit of 50 was 30, so
    // this hit killed.
    if (was_alive && self->health + damage > 0) {
        client->respawn_time = level.time + RESPAWN_DELAY;
        LookAtKiller(self, inflictor, attacker);
        client->ps.move.move_type = PMT_CORPSE;
        Player_Obituary(self, inflictor, attacker);
        if (G_IsDeathmatch()) {
            DropWeapon(self);
            // Comes after the obituary, so the scores already include this death.
            Hud_DeathmatchScoreboard(self, attacker);
            g_engine.send_unicast(self, 0);
        }
        // A coop player keeps his unit's items for the respawn; the rest is lost.
        if (Player_IsCoop()) {
            for (int i = 0; i < PLAYER_ITEM_SLOTS; ++i) {
                if (g_items[i].flags & ITEM_UNIT_LOST) {
                    client->resp.coop_respawn.inventory[i] = client->pers.inventory[i];
                }
            }
        }
        // Wiped only after the weapon drop and the coop copy have read it. Cash is held in
        // separate fields, so DropTeamCash can still run below.
        std::memset(client->pers.inventory, 0, sizeof(client->pers.inventory));
        KillerTaunt(self, attacker);
        if (G_IsDeathmatch()) {
            DropTeamCash(self, attacker);
        }
    }

    client->damage_timers[0] = 0.0f;
    client->damage_timers[1] = 0.0f;
    client->damage_timers[2] = 0.0f;
    client->damage_timers[3] = 0.0f;
    client->powerup_timer = 0.0f;
    self->flags &= ~FL_POWER_ARMOR;
    self->moveout_ent = nullptr;
    self->s.light_flags = 0;

    // Also tested for bodies already dead. A hit of 60 that leaves -40 bursts the body, unless the
    // inflictor is itself a player. The flag is added after light_flags was zeroed, or it would be
    // lost.
    if (damage >= 50 && self->health < -30 && !(inflictor && inflictor->client)) {
        Misc_GibBurst(self, inflictor, damage);
        self->s.light_flags |= ELF_PARENTAL_ONLY;
    }

    if (was_alive) {
        // The counter moves before it is used, so the first death plays entry 1, frames 249 to
        // 265, and the fourth plays entry 0. Crouched deaths advance it too.
        death_anim_counter = (death_anim_counter + 1) % 4;
        client->anim_priority = ANIM_PRIORITY_DEATH;
        const FrameRange range = (client->ps.move.move_flags & MOVE_CROUCHED)
                                     ? CROUCHED_DEATH
                                     : DEATH_ANIMS[death_anim_counter];
        self->s.frame = range.first;
        client->anim_end = range.last;
        char sound[32];
        Com_sprintf(sound, sizeof(sound), "*death%i.wav", 1 + Com_Random15() % 4);
        g_engine.entity_sound(self, CHAN_VOICE, g_engine.register_sound(sound), 1.0f, ATTN_NORM, 0.0f);
    }

    self->dead_state = DEAD_DEAD;
    g_engine.link_entity(self);
}

void Player_Obituary(Edict* self, Edict* /*inflictor*/, Edict* attacker) {
    GameClient* client = self->client;
    const bool deathmatch = G_IsDeathmatch();
    const bool coop = Player_IsCoop();
    if (coop && attacker && attacker->client) {
        // This changes the global itself, so the bit stays set after the return. It is stripped
        // below before the cause is looked up.
        g_means_of_death |= DEATH_FRIENDLY_FIRE;
    }
    const char* name = client->pers.netname;
    if (!deathmatch && !coop) {
        g_engine.broadcast_print(PRINT_MEDIUM, "%s died.\n", name);
        return;
    }
    if (Player_IsSet(gv.dm_realmode) && !Player_IsTeamplay()) {
        // Counts deaths in this mode, whatever the cause, since it runs before the branches below.
        client->resp.deposited++;
    }

    const bool friendly_fire = (g_means_of_death & DEATH_FRIENDLY_FIRE) != 0;
    const int cause = g_means_of_death & ~DEATH_FRIENDLY_FIRE;

    const char* text = nullptr;
    for (const CauseText& c : CAUSE_TEXTS) {
        if (c.cause == cause) {
            text = c.text;
        }
    }
    // A death by one's own hand replaces any table line: cause 7 gives "tripped on his own
    // grenade".
    if (attacker == self) {
        text = SelfInflictedText(self, cause);
    }
    // With a text the victim pays and no killer is credited. Cause 22 prints "cratered" and costs
    // one point, even if another player is the attacker.
    if (text) {
        g_engine.broadcast_print(PRINT_MEDIUM, "%s %s.\n", name, text);
        if (deathmatch) {
            client->resp.score--;
            AddTeamScore(self, -1);
        }
        self->enemy = nullptr;
        return;
    }

    self->enemy = attacker;
    if (attacker && attacker->client) {
        for (const KillText& k : KILL_TEXTS) {
            if (k.cause != cause) {
                continue;
            }
            g_engine.broadcast_print(PRINT_MEDIUM, "%s %s %s%s\n", name, k.verb, attacker->client->pers.netname,
                                     k.ending);
            if (deathmatch) {
                // Killing a teammate costs the killer a point instead of earning one, and his
                // team's bank moves by the same amount. The victim's score is unchanged.
                const int change = friendly_fire ? -1 : 1;
                attacker->client->resp.score += change;
                AddTeamScore(attacker, change);
            }
            return;
        }
    }

    // Reached when the killer is not a player or the cause has no line in KILL_TEXTS. In
    // deathmatch the victim then loses a point, as in a suicide.
    g_engine.broadcast_print(PRINT_MEDIUM, "%s died.\n", name);
    if (deathmatch) {
        client->resp.score--;
        AddTeamScore(self, -1);
    }
}
