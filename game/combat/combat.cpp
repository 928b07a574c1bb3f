/*
 * Applies damage to entities and carries out what follows from it. A hit enters through
 * Combat_Damage, or through Combat_LocatedDamage when the body part is known; both run the team
 * rule, scale by skill or mode, push the target, let armour take its share and lower health.
 * AfterHealthLoss then chooses between Combat_Killed and the pain callbacks, and a player who
 * survives gets the hit added to the feedback totals. The order matters: the push comes before the
 * health loss, and health targets fire before death is handled. Combat_CanDamage and G_TelefragBox
 * are separate entries that test lines of sight and clear an occupied spot.
 */
#include "game/combat/combat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "game/base/game_hooks.h"
#include "game/base/ai_flags.h"
#include "game/base/temp_entity.h"
#include "game/combat/combat_local.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "shared/dm_flags.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

// Written by both damage functions after the team rule, so it may carry the DEATH_FRIENDLY_FIRE
// bit; mask that off before comparing with a MOD_ value. A hit refused at the opening guard leaves
// the former value in place.
int g_means_of_death;

namespace {

// The armour of one body part: the normal item and the heavy one.
struct ArmourSlot {
    const char* normal;
    const char* heavy;
};
// The strings are keys for Item_FindByName. A name the item table lacks makes ArmourItemCount
// return null, and that piece then counts as not carried.
constexpr ArmourSlot ARMOUR_HEAD = {"Helmet Armor", "Helmet Armor Heavy"};
constexpr ArmourSlot ARMOUR_BODY = {"Jacket Armor", "Jacket Armor Heavy"};
constexpr ArmourSlot ARMOUR_LEGS = {"Legs Armor", "Legs Armor Heavy"};

// Null means the part has no armour. Combat_LocatedDamage tests for it; Combat_Damage dereferences
// the result directly, which holds only while it picks among head, torso and legs.
const ArmourSlot* ArmourOfPart(int part) {
    switch (part) {
    case BODY_HEAD:
        return &ARMOUR_HEAD;
    case BODY_TORSO:
        return &ARMOUR_BODY;
    case BODY_LEGS:
        return &ARMOUR_LEGS;
    default:
        return nullptr;
    }
}

// The inventory slot of an armour item; null when the table has no such item.
int* ArmourItemCount(GameClient* client, const char* name) {
    const ItemDef* item = Item_FindByName(name);
    if (!item) {
        return nullptr;
    }
    // Points into the client's own inventory, so the damage code wears armour down by writing
    // through it.
    return &client->pers.inventory[Item_Index(item)];
}

// The inventory count of the armour a hit on `slot` meets (the normal item
// first, else the heavy one) and its absorption factor; null when the player
// carries neither.
int* WornArmour(GameClient* client, const ArmourSlot& slot, bool& heavy) {
    // The heavy item is looked at only when no normal one is left. One hit draws on one item: what
    // exceeds the normal armour goes to health, not on to the heavy piece. `heavy` is written only
    // on success.
    for (const bool try_heavy : {false, true}) {
        int* count = ArmourItemCount(client, try_heavy ? slot.heavy : slot.normal);
        if (count && *count > 0) {
            heavy = try_heavy;
            return count;
        }
    }
    return nullptr;
}

// The team rule: damage between team mates in a team match. Returns the
// damage to apply (0 with the no-friendly-damage flag); marks the cause.
int TeamRule(Edict* target, Edict* attacker, int damage, int flags, int& cause) {
    // Self-inflicted hits, hits that ignore protection and all hits outside deathmatch keep their
    // damage and their cause unmarked.
    if ((flags & DAMAGE_NO_PROTECTION) || target == attacker || !G_IsDeathmatch()) {
        return damage;
    }
    if (!G_VarSet(gv.teamplay) && !(G_DmFlags() & DF_SKIN_TEAMS)) {
        return damage;
    }
    if (!g_game_hooks.are_teammates(target, attacker) || (target->client && target->client->pers.at_safebag)) {
        return damage;
    }
    // Only the damage becomes 0. The callers carry on, so a team mate's hit can still push the
    // target.
    if (G_DmFlags() & DF_NO_FRIENDLY_FIRE) {
        return 0;
    }
    // The bit travels inside the cause from here on, which is why later comparisons strip it
    // first.
    cause |= DEATH_FRIENDLY_FIRE;
    return damage;
}

bool RealModeBoost(const Edict* target, const Edict* attacker) {
    return G_IsDeathmatch() && G_VarSet(gv.dm_realmode) && attacker && attacker->client && attacker != target;
}

// Pushes the target along `dir` (unit or zero).
void Knockback(Edict* target, Edict* attacker, const Vector3& dir, int knockback) {
    if (knockback == 0) {
        return;
    }
    switch (target->movetype) {
    case MOVETYPE_NONE:
    case MOVETYPE_BOUNCE:
    case MOVETYPE_PUSH:
    case MOVETYPE_STOP:
        return;
    default:
        break;
    }
    // The floor of 50 keeps light or zero-mass entities from being flung without limit or dividing
    // by zero. With knockback 20 and mass 200 the push is 20 * 500 / 200 = 50; a player hitting
    // himself gets 160 in deathmatch and 12.8 elsewhere.
    const float mass = static_cast<float>(std::max(target->mass, 50));
    float scale = 500.0f;
    if (target->client && attacker == target) {
        scale = G_IsDeathmatch() ? 1600.0f : 128.0f;
    }
    const float push = static_cast<float>(knockback) * scale / mass;
    target->velocity = V_MA(target->velocity, push, dir);
}

// Fires the first health target whose threshold the health fell below, and
// clears it.
void CheckHealthTargets(Edict* target) {
    struct Threshold {
        int32_t Edict::*level;
        const char* Edict::*name;
    };
    constexpr std::array<Threshold, 3> THRESHOLDS = {{
        {&Edict::health_threshold, &Edict::health_target},
        {&Edict::health_threshold2, &Edict::health_target2},
        {&Edict::health_threshold3, &Edict::health_target3},
    }};
    // At most one target fires per call, in table order. With thresholds 75, 50 and 25, a fall
    // from 100 to 20 fires the first, and the next hit that costs health fires the second.
    for (const Threshold& t : THRESHOLDS) {
        const char*& name = target->*t.name;
        if (name && target->health < target->*t.level) {
            const char* fire = name;
            // Cleared before anything is fired, so damage caused by the fired entity cannot fire
            // the same name again. A name that matches no entity is used up as well.
            name = nullptr;
            Edict* found = G_FindByField(nullptr, &Edict::targetname, fire);
            if (!found) {
                return;
            }
            const std::string_view classname = found->classname ? found->classname : "";
            // Cutscenes and triggers are used at once; an entity of another class becomes a place
            // for the target to go, with the run move started if there is one.
            if (classname != "misc_use_cutscene" && !classname.starts_with("trigger_")) {
                target->goal_ent = found;
                target->aiflags &= ~AIFLAG_GOING_TO_COVER;
                target->aiflags |= AIFLAG_SCRIPTED_GOAL;
                if (target->move_run) {
                    target->currentmove = target->move_run;
                }
                found->aiflags |= AIFLAG_GOAL_MARKER;
            } else if (found->use) {
                found->use(found, target, target);
            }
            return;
        }
    }
}

// The steps after health went down: death or pain. True when the kill step ran.
bool AfterHealthLoss(Edict* target, Edict* inflictor, Edict* attacker, const Vector3& point, int knockback, int take,
                     int cause, int part, int object) {
    // Requires a real loss, so a fully blocked hit on a body does not run the kill step. A
    // damaging hit on a corpse does run it again, and Combat_Killed sorts out what may happen only
    // once.
    if (take != 0 && target->health < 1) {
        if (G_IsCharacterOrClient(target)) {
            target->flags |= FL_DIED;
        }
        if (G_IsCharacter(target)) {
            target->server_flags |= SERVER_FLAG_DEAD_CHARACTER;
            if ((cause & ~DEATH_FRIENDLY_FIRE) == MOD_ROCKET) {
                target->s.light_flags &= ~ELF_LIT;
            }
        }
        Combat_Killed(target, inflictor, attacker, take, point, part, object);
        return true;
    }
    if (G_IsCharacter(target)) {
        // Runs even when no health was lost, whereas the pain callback needs a loss.
        g_game_hooks.react_to_damage(target, attacker, static_cast<float>(take));
        if (take != 0) {
            if (target->pain) {
                target->pain(target, attacker, static_cast<float>(knockback), take, part, object);
            }
            // Set after the pain callback, so it replaces whatever that callback stored in the
            // same field.
            if (G_Skill() >= 3) {
                target->pain_debounce_until = level.time + 5.0f;
            }
        }
    } else if (target->client) {
        // In god mode a loss gets this far only through DAMAGE_NO_PROTECTION; the health is gone,
        // but the pain callback stays out.
        if (take != 0 && !(target->flags & FL_GODMODE) && target->pain) {
            target->pain(target, attacker, static_cast<float>(knockback), take, part, object);
        }
    } else if (take != 0 && target->pain) {
        target->pain(target, attacker, static_cast<float>(knockback), take, part, object);
    }
    return false;
}

// Adds to the client's totals so that several hits before the next reading build up; only the
// position is replaced by the latest. `save` is non-zero only for a hit stopped by god mode, not
// for what armour absorbed. A burn of 5 adds 20 to damage_fire.
void DamageFeedback(Edict* target, const Vector3& point, int take, int save, int knockback, int cause) {
    GameClient* client = target->client;
    if (!client) {
        return;
    }
    client->damage_armour += save;
    if ((cause & ~DEATH_FRIENDLY_FIRE) == MOD_BURNING) {
        client->damage_fire += 4 * take;
    } else {
        client->damage_blood += take;
    }
    client->damage_knockback += knockback;
    client->damage_from = point;
}

// A null direction gives a zero vector, and Knockback then leaves the velocity unchanged.
Vector3 UnitDirection(const Vector3* direction) {
    Vector3 dir = direction ? *direction : Vector3{0, 0, 0};
    Vec_Normalize(dir);
    return dir;
}

}  // namespace

bool Combat_GoreAllowed() {
    return !G_VarSet(gv.cl_parental_lock) || G_VarSet(gv.cl_parental_override);
}

void Combat_SpawnDamageEffect(Edict* /*target*/, int kind, const Vector3& point, const Vector3* normal, int amount) {
    if (kind == TE_BLOOD && !Combat_GoreAllowed()) {
        return;
    }
    // Blood sends twice the amount, so the cap of 127 keeps it at 254 or less, within a byte. An
    // amount of 1 is sent as it is. Other effects send the normal and ignore the amount.
    amount = std::min(amount, 127);
    const bool written = kind == TE_BLOOD ? TE_Write(kind, {point, amount > 1 ? amount * 2 : amount})
                                          : TE_Write(kind, {point, normal});
    if (written) {
        g_engine.send_multicast(point, MC_VISIBLE);
    }
}

void Combat_Damage(Edict* target, Edict* inflictor, Edict* attacker, const Vector3* direction, const Vector3& point,
                   const Vector3* normal, int damage, int knockback, int flags, int cause) {
    if (!target || !target->damage_mode || (target->aiflags & AIFLAG_PASSIVE)) {
        return;
    }
    damage = TeamRule(target, attacker, damage, flags, cause);
    g_means_of_death = cause;

    float amount = static_cast<float>(damage);
    if (!G_IsDeathmatch() && target->client) {
        // Players outside deathmatch take a share by skill. At skill 2 the roll is modulo 6 and
        // only 5 doubles the hit, about one in six; at skill 3 it is modulo 8 and 5, 6 or 7 double
        // it. So 100 damage at skill 2 costs 60 or 120. The floor of 1 makes even a zero-damage
        // call count.
        constexpr std::array<float, 4> SKILL_FACTOR = {0.2f, 0.35f, 0.6f, 0.8f};
        const int skill = std::clamp(G_Skill(), 0, 3);
        amount *= SKILL_FACTOR[static_cast<size_t>(skill)];
        if (skill >= 2 && Com_Random15() % (2 * skill + 2) > 4) {
            amount *= 2.0f;
        }
        amount = std::max(amount, 1.0f);
    } else if (RealModeBoost(target, attacker)) {
        amount *= 4.0f;
    }
    const int plain_cause = cause & ~DEATH_FRIENDLY_FIRE;
    const int effect = ((flags & DAMAGE_BULLET) && plain_cause != MOD_PIPE && plain_cause != MOD_CROWBAR &&
                        plain_cause != MOD_BLOW)
                           ? TE_BULLET_SPARKS
                           : TE_SPARKS;

    const Vector3 dir = UnitDirection(direction);
    if ((flags & DAMAGE_NO_KNOCKBACK) || target->no_damage_effect || target->noknockback) {
        knockback = 0;   // (pushable props move only when walked into)
    }
    Knockback(target, attacker, dir, knockback);

    int take = static_cast<int>(amount);
    int save = 0;

    if (target->client && take != 0 && !(flags & DAMAGE_NO_ARMOUR)) {
        // The caller names no part, so one is chosen here just to decide which armour is met. Legs
        // stand for falls and for a blow from below the target's origin or without an inflictor.
        // With the origin at height 0 and view_height 22, a blow from 10 meets the torso and one
        // from 30 the head.
        int part = BODY_LEGS;
        if (plain_cause == MOD_BLOW) {
            if (inflictor && inflictor->s.origin[2] >= target->s.origin[2]) {
                part = inflictor->s.origin[2] > target->s.origin[2] + static_cast<float>(target->view_height)
                           ? BODY_HEAD
                           : BODY_TORSO;
            }
        } else if (plain_cause != MOD_FALLING) {
            if (flags & DAMAGE_BULLET) {
                // Bullets favour legs and torso at 40 in 100 each and leave 20 for the head; other
                // causes choose evenly among the three.
                const int r = Com_Random15() % 100;
                part = r < 40 ? BODY_LEGS : r < 60 ? BODY_HEAD : BODY_TORSO;
            } else {
                constexpr std::array<int, 3> PARTS = {BODY_TORSO, BODY_HEAD, BODY_LEGS};
                part = PARTS[static_cast<size_t>(Com_Random15() % 3)];
            }
        }
        bool heavy = false;
        if (int* count = WornArmour(target->client, *ArmourOfPart(part), heavy)) {
            // The factor is the share that gets through, so the smaller number is the better
            // armour. Falls let more through.
            float factor = heavy ? 0.1f : 0.3f;
            if (plain_cause == MOD_FALLING) {
                factor = heavy ? 0.25f : 0.5f;
            }
            // With 50 damage on normal armour, 15 is kept and 35 absorbed: a count of 100 drops to
            // 65 and health loses 15. With a count of 20 the armour runs out, and health loses 0.3
            // * 20 + (50 - 20) = 36.
            const int kept = static_cast<int>(static_cast<float>(take) * factor);
            int absorbed = take - kept;
            // Fire wears armour three times as fast without hurting more: 10 damage on normal
            // armour costs 21 armour and still 3 health.
            if (plain_cause == MOD_BURNING) {
                absorbed = std::max(absorbed, 1) * 3;
            }
            if (absorbed <= *count) {
                *count -= absorbed;
                take = kept;
            } else {
                take = static_cast<int>(factor * static_cast<float>(*count) + static_cast<float>(take - *count));
                *count = 0;
            }
            // Armour cannot stop a hit entirely: 2 damage keeps 0 after truncation, and is raised
            // to 1.
            if (take == 0) {
                take = 1;
            }
        }
    }

    // Comes after the armour step, so a god-mode player's armour still wears down. `save` takes
    // the damage from before skill scaling and armour.
    if ((target->flags & FL_GODMODE) && !(flags & DAMAGE_NO_PROTECTION)) {
        save = damage;
        take = 0;
        Combat_SpawnDamageEffect(target, effect, point, normal, save);
    }

    if (take != 0) {
        if (plain_cause != MOD_BURNING) {
            Combat_SpawnDamageEffect(target, G_IsCharacterOrClient(target) ? TE_BLOOD : effect, point, normal, take);
        }
        target->health -= take;
        CheckHealthTargets(target);
    }
    if (!AfterHealthLoss(target, inflictor, attacker, point, knockback, take, cause, 0, 0)) {
        DamageFeedback(target, point, take, save, knockback, cause);
    }
}

// Works like Combat_Damage but with a part and object supplied by the caller, which allow damage
// multipliers, headwear knocked off, skins that show wounds and parts blown away.
void Combat_LocatedDamage(Edict* target, Edict* inflictor, Edict* attacker, const Vector3* direction,
                          const Vector3& point, const Vector3* normal, int damage, int knockback, int flags,
                          int cause, int part, int object) {
    if (!target || !target->damage_mode || (target->aiflags & AIFLAG_PASSIVE)) {
        return;
    }
    damage = TeamRule(target, attacker, damage, flags, cause);
    g_means_of_death = cause;

    const bool deathmatch = G_IsDeathmatch();
    const int skill = G_Skill();
    if (!deathmatch && target->client) {
        // Skill 0 leaves a tenth and skill 1 six tenths, so 30 becomes 3 or 18; higher skills keep
        // it all. There is no random doubling here.
        if (skill <= 0) {
            damage = static_cast<int>(static_cast<float>(damage) * 0.1f);
        } else if (skill == 1) {
            damage = static_cast<int>(static_cast<float>(damage) * 0.6f);
        }
        damage = std::max(damage, 1);
    } else if (RealModeBoost(target, attacker)) {
        damage *= 4;
    }
    const int plain_cause = cause & ~DEATH_FRIENDLY_FIRE;
    const int effect = plain_cause == MOD_PIPE ? TE_MELEE_IMPACT
                       : (flags & DAMAGE_BULLET) ? TE_BULLET_SPARKS
                                                 : TE_SPARKS;

    const Vector3 dir = UnitDirection(direction);
    // A target already marked as died is not pushed by later hits. The hit that kills still
    // pushes, because FL_DIED is set only in AfterHealthLoss.
    if ((flags & DAMAGE_NO_KNOCKBACK) || target->no_damage_effect || (target->flags & FL_DIED)) {
        knockback = 0;
    }
    Knockback(target, attacker, dir, knockback);

    // Headwear takes the whole hit: health, armour and feedback stay untouched, though the push
    // and g_means_of_death have already been applied.
    if (part == BODY_HEADWEAR || part == BODY_HAT) {
        target->s.parts[part].model_index = 0;
        Combat_KnockOffHeadwear(target, part, dir);
        return;
    }

    bool armour_hit = false;
    // In deathmatch without dm_locational_damage both the multipliers and the armour are skipped,
    // and the full damage goes on.
    if (!deathmatch || G_VarSet(gv.dm_locational_damage)) {
        float multiplier = 1.0f;
        if (deathmatch) {
            multiplier = part == BODY_LEGS ? 1.0f : (part == BODY_HEAD || part == BODY_TORSO) ? 1.5f : 1.0f;
        } else if (skill < 3) {
            if (part == BODY_HEAD) {
                multiplier = 3.0f;
            } else if (part == BODY_TORSO) {
                multiplier = 2.0f;
            } else if (part == BODY_LEGS && !target->client) {
                multiplier = 1.25f;
            }
        }
        const float multiplied = static_cast<float>(damage) * multiplier;
        const ArmourSlot* slot = ArmourOfPart(part);
        bool heavy = false;
        int* count = (target->client && slot && !(flags & DAMAGE_NO_ARMOUR)) ? WornArmour(target->client, *slot, heavy)
                                                                             : nullptr;
        if (count) {
            const float factor = heavy ? 0.1f : 0.3f;
            // Armour pays for the plain damage, while health pays a share of the multiplied one. A
            // torso hit of 25 doubled to 50 on normal armour takes 17 from the count and 15 from
            // health. With a count of 10 the armour is used up and health loses 3 + 50 - 10 = 43.
            // A kept share below 1 becomes 0, and then no health is lost.
            const int absorbed = static_cast<int>((1.0f - factor) * static_cast<float>(damage));
            const int kept = static_cast<int>(multiplied * factor);
            if (absorbed <= *count) {
                *count -= absorbed;
                damage = kept;
            } else {
                damage = static_cast<int>(factor * static_cast<float>(*count) + multiplied -
                                          static_cast<float>(*count));
                *count = 0;
            }
            armour_hit = true;
        } else {
            damage = static_cast<int>(multiplied);
        }
    }

    int take = damage;
    int save = 0;
    if ((target->flags & FL_GODMODE) && !(flags & DAMAGE_NO_PROTECTION)) {
        save = damage;
        take = 0;
        Combat_SpawnDamageEffect(target, effect, point, normal, save);
    }

    if (take != 0) {
        if (plain_cause == MOD_BURNING) {
            // flames show their own effect
        } else if (!G_IsCharacterOrClient(target)) {
            Combat_SpawnDamageEffect(target, effect, point, normal, take);
        } else if (armour_hit && !deathmatch) {
            constexpr std::array<int, 6> CHIP_SIZES = {4, 4, 8, 8, 16, 16};
            for (const int size : CHIP_SIZES) {
                Combat_ThrowArmourChip(target, "models/props/glass/glass2.md2", size, point);
            }
            const int r = Com_Random15() % 100;
            G_Sound(target, CHAN_VOICE,
                    r > 66   ? "weapons/bullethit_armor1.wav"
                    : r > 33 ? "weapons/bullethit_armor2.wav"
                             : "weapons/bullethit_armor3.wav");
        } else {
            Combat_SpawnDamageEffect(target, TE_BLOOD, point, normal, take);
        }
        // Read before the subtraction, since the part logic below must tell a hit on a living
        // target from one on a corpse.
        const bool was_alive = target->health > 0;
        target->health -= take;
        CheckHealthTargets(target);

        if (plain_cause != MOD_PIPE && plain_cause != MOD_CROWBAR && part >= 0 && part < MAX_MODEL_PARTS) {
            // A running total per part, kept in one byte and held at 255 so that it cannot wrap
            // round to a small number.
            uint8_t& part_damage = target->s.parts[part].spare[0];
            const auto grow = [&] { part_damage = static_cast<uint8_t>(std::min(part_damage + take, 255)); };
            // Above the gib threshold, for targets without gender and for parts numbered past the
            // torso, only hits on the living count and losing the part is a matter of chance. A
            // part total of 100 passes for rolls 0 to 74 of 150, so half the time, and only with
            // health below 50; totals up to 25 never pass.
            if (target->health > target->gib_threshold || !target->gender || part > BODY_TORSO) {
                if (was_alive) {
                    grow();
                    if (Com_Random15() % 150 + 25 < part_damage && target->health < 50) {
                        // Losing the part is meant to be fatal: 40 health of 100 becomes -60, and
                        // AfterHealthLoss then takes the death path in this same call.
                        target->health -= target->health_max;
                        Combat_GibPart(target, part, object, dir);
                    }
                }
            } else if (!deathmatch) {
                // At or below the threshold a part goes at once outside deathmatch, while in
                // deathmatch its total must first exceed 150.
                Combat_GibPart(target, part, object, dir);
            } else {
                grow();
                if (part_damage > 150) {
                    Combat_GibPart(target, part, object, dir);
                }
            }
        }
        Combat_SetDamageSkin(target, part, object);
    }
    if (!AfterHealthLoss(target, inflictor, attacker, point, knockback, take, cause, part, object)) {
        DamageFeedback(target, point, take, save, knockback, cause);
    }
}

void Combat_SetDamageSkin(Edict* ent, int part, int object) {
    if (!ent->art_skins || !ent->art_skins[0] || !Combat_GoreAllowed() || part < 0 || part >= MAX_MODEL_PARTS ||
        object < 0 || object >= MAX_PART_SKINS) {
        return;
    }
    ModelPart& p = ent->s.parts[part];
    // Tests the worse state first. With a maximum of 100, health 49 gives base_skin + 2 and 60
    // gives base_skin + 1; at 75 or more the skin is left as it is, so this function never
    // restores a clean one. Setting from base_skin keeps repeated hits from climbing further.
    if (ent->health < ent->health_max / 2) {
        p.skins[object] = static_cast<uint8_t>(p.base_skin + 2);
    } else if (ent->health < ent->health_max * 3 / 4) {
        p.skins[object] = static_cast<uint8_t>(p.base_skin + 1);
    }
}

// May run several times for one body. Nothing here sets dead_state, so the first-death checks see
// the value from before the die callback, which is therefore called last.
void Combat_Killed(Edict* target, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                   int object) {
    target->health = std::max(target->health, -999);
    target->enemy = attacker;

    if (G_IsCharacterOrClient(target)) {
        target->s.light_flags &= ~ELF_FLAME_STREAM;
    }
    if (G_IsCharacter(target) && target->dead_state != DEAD_DEAD) {
        // Flattens the box of the fallen body; it is linked again so that the engine works with
        // the new bounds.
        target->maxs[2] = 0.0f;
        g_engine.link_entity(target);
        Edict* first_player = &g_edicts[1];
        if (first_player->client) {
            const SightingRecord* record = g_game_hooks.get_sighting(target, first_player);
            // A hired character's death frees one place in the first player's count, which is not
            // taken below zero.
            if (record && (record->flags & SIGHT_FLAG_HIRED) && first_player->client->pers.hired > 0) {
                first_player->client->pers.hired--;
            }
        }
        target->leader = nullptr;
        if (attacker && attacker->client && attacker->client->weapon_fired) {
            for (SightingRecord* r = target->friend_memory; r; r = r->next) {
                Edict* friend_ent = &g_edicts[r->entity_number];
                // Only friends seen within the last 3 seconds learn of the dead character's
                // enemies, and only when a player who has fired a weapon did the killing.
                if (r->last_seen_time > level.time - 3.0f && friend_ent->in_use) {
                    g_game_hooks.share_enemies(target, friend_ent);
                }
            }
        }
        if (!target->combattarget) {
            if (Edict* goal = target->combat_goalent) {
                const char* kept_target = goal->target;
                const float kept_delay = goal->delay;
                // G_FireTargets works from the entity's own fields, so the goal's pathtarget and a
                // delay of at least 2 seconds are lent to it for one call. Both fields are put
                // back afterwards, so the goal keeps its normal settings.
                goal->target = goal->pathtarget;
                goal->delay = std::max(goal->delay, 2.0f);
                G_FireTargets(goal, target);
                goal->target = kept_target;
                goal->delay = kept_delay;
            }
        } else {
            g_game_hooks.follow_combat_target(target);
        }
    }
    g_game_hooks.forget_character(target);

    // A killer with no goal and no other enemy is sent back to where it started.
    if (G_IsCharacter(attacker) && !attacker->goal_ent && (!attacker->enemy || attacker->enemy == target)) {
        attacker->goal_ent = attacker->start_ent;
    }
    if (G_IsCharacter(target) && target->movetype != MOVETYPE_NONE && target->movetype != MOVETYPE_PUSH &&
        target->movetype != MOVETYPE_STOP) {
        // Only the first death drops what the body carries and tells the
        // episode; hits on a corpse do neither again.
        if (target->dead_state != DEAD_DEAD) {
            target->touch = nullptr;
            g_game_hooks.death_drop(target);
            g_game_hooks.character_killed(target);
        }
    }
    if (target->die) {
        target->die(target, inflictor, attacker, damage, point, part, object);
    }
}

bool Combat_CanDamage(Edict* target, Edict* inflictor) {
    if (target == inflictor) {
        return false;
    }
    const Vector3& from = inflictor->s.origin;
    // A pusher is tested at the middle of its bounds, because the origin of a brush model need not
    // lie inside it. One clear line decides, with no corner points.
    if (target->movetype == MOVETYPE_PUSH) {
        const Vector3 centre = V_Scale(V_Add(target->abs_min, target->abs_max), 0.5f);
        const TraceResult tr = g_engine.trace_box(from, nullptr, nullptr, centre, inflictor, MASK_WORLD);
        return tr.fraction == 1.0f;
    }
    // The origin and four points 15 units out to the sides; one that can be reached is enough, so
    // a target half behind a corner is still hit.
    constexpr std::array<std::array<float, 2>, 5> OFFSETS = {{{0, 0}, {15, 15}, {15, -15}, {-15, 15}, {-15, -15}}};
    for (const auto& offset : OFFSETS) {
        const Vector3 point = {target->s.origin[0] + offset[0], target->s.origin[1] + offset[1], target->s.origin[2]};
        const TraceResult tr = g_engine.trace_box(from, nullptr, nullptr, point, inflictor, MASK_WORLD);
        if (tr.fraction == 1.0f) {
            return true;
        }
        const bool see_through_entity = tr.entity && (tr.entity->s.light_flags & ELF_SEE_THROUGH);
        if (!see_through_entity && !(tr.contents & CONTENTS_SHOOT_THROUGH)) {
            continue;
        }
        Vector3 line = V_Sub(point, from);
        Vec_Normalize(line);
        // Restarts the line a little beyond the see-through obstacle, 12 units for an entity and 8
        // for a surface. The second trace must meet the target itself, so another obstacle behind
        // the first fails this point.
        const Vector3 past = V_MA(tr.end, see_through_entity ? 12.0f : 8.0f, line);
        const TraceResult beyond = g_engine.trace_box(past, nullptr, nullptr, point,
                                                      target->client ? nullptr : inflictor, MASK_CORPSE);
        if (beyond.entity == target) {
            return true;
        }
    }
    return false;
}

bool G_TelefragBox(Edict* ent) {
    // Each pass either returns or leaves one more entity not solid, so the
    // number of entities bounds the loop. The arriving body is passed over:
    // it may still be linked, solid, where it stood before (a player who
    // joins a team is put in the level a second time, perhaps on the same
    // spot), and it never clears its own way.
    for (int pass = 0; pass <= MAX_EDICTS; ++pass) {
        // Start and end are the same, so this asks what the box overlaps where it stands.
        const TraceResult tr =
            g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, ent->s.origin, ent, MASK_SHOT);
        if (!tr.entity) {
            return true;
        }
        // DAMAGE_NO_PROTECTION carries the hit past the team rule and god mode, and the huge
        // amount outweighs skill scaling. An entity that cannot be damaged stays solid, and the
        // test below then reports the spot as blocked.
        Combat_Damage(tr.entity, ent, ent, nullptr, ent->s.origin, nullptr, 100000, 0, DAMAGE_NO_PROTECTION,
                      MOD_TELEFRAG);
        if (tr.entity->solid != SOLID_NOT) {
            return false;
        }
    }
    return false;
}
