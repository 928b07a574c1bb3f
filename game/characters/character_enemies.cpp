// Enemies and the moment to attack: the choice of enemy from the hostile
// records, taking an enemy, paying back an attacker, whether and how to
// attack now, combat paths, characters ducking from shots near them, and
// the per-frame upkeep of where each enemy was last seen.
#include <cmath>
#include <string_view>

#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/characters/cast_local.h"
#include "game/characters/memory_local.h"
#include "game/services/cast_routines.h"

namespace {

constexpr float CHOICE_MEMORY = 3.0f;
// Marker rather than a real time: AI_ChooseEnemy stores it and AI_DecideAttack looks for exactly
// this value, so both must use the same constant.
constexpr float HOLD_IN_COVER = 99999.0f;
constexpr float CLOSE_ENEMY = 128.0f;
constexpr float NEUTRAL_ATTACK = 200.0f;
constexpr float NEUTRAL_STAND = 800.0f;
constexpr float FOLLOW_RANGE = 512.0f;
constexpr float MELEE_FOLLOW_REACH = 256.0f;
constexpr float ABOVE_LIMIT = 256.0f;
constexpr float SIDESTEP_RANGE = 384.0f;
constexpr float MELEE_REACH = 96.0f;
constexpr float MELEE_HEIGHT = 32.0f;
constexpr float GOAL_NEAR = 256.0f;
constexpr float COVER_NEAR = 128.0f;
constexpr float SHOT_STEP_BACK = 0.1f;
constexpr float NEAR_SHOT = 64.0f;
constexpr float SIGHT_LOST = 0.5f;
constexpr float MIN_PATH_DELAY = 2.0f;

// Accepts null, so callers can pass an enemy or leader pointer unchecked.
bool Alive(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0 && ent->dead_state == 0;
}

bool IsMelee(const Edict* ent) {
    return (ent->aiflags & AIFLAG_MELEE) != 0;
}

// NaN, infinity, zero and negative delays all become 0, which AI_SetEnemy takes as no delay.
float Finite(float seconds) {
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

// A character without the wanted move keeps its current one.
void Play(Edict* ent, const CastMove* move) {
    if (move) {
        ent->currentmove = move;
    }
}

bool Crouched(const Edict* ent) {
    return ent->maxs[2] < ent->stand_height;
}

// The neutral's answer to a player it would otherwise take as enemy; -1
// when the rule does not apply.
int NeutralFacesPlayer(Edict* ent, Edict* player, const SightingRecord* r) {
    // The rule needs pain_debounce_until still at 0. AI_SetEnemy raises it from 0 to 0.1, so a
    // neutral that has taken an enemy that way no longer passes here while the value stays set.
    if (ent->cast_group != 0 || ent->moral >= 4 || !ent->move_evade || ent->pain_debounce_until != 0.0f ||
        !player->client) {
        return -1;
    }
    if (!AI_HasDrawnWeapon(player)) {
        return 0;
    }
    // Sets the pointer directly, without the sighting flag, combat path or attack check that
    // AI_SetEnemy adds. Only the close case below goes on to those.
    ent->enemy = player;
    const float distance = r->distance;
    // With moral 3, a player at 150 is attacked. With moral 2 the same player only makes the
    // neutral stand up or evade, and at 900 either one just stands.
    if (distance < NEUTRAL_ATTACK && ent->moral == 3) {
        AI_SetEnemy(ent, player);
        if (ent->sight) {
            ent->sight(ent, player);
        }
    } else if (distance > NEUTRAL_STAND) {
        Play(ent, ent->move_stand);
    } else if (Crouched(ent)) {
        Play(ent, ent->move_stand_up);
    } else if (AI_IsStanding(ent)) {
        Play(ent, ent->move_evade);
    }
    // Must come after the Crouched test above, which reads this same height and would otherwise
    // never find the character crouched.
    ent->maxs[2] = ent->stand_height;
    return 1;
}

// The helper that follows a combat target after the character's delay.
Edict* PendingCombatDelay(const Edict* ent) {
    // Starts past the world and the client slots. A helper is recognised by its think function
    // together with its handle, since other entities may use either field for something else.
    for (int i = game.maxclients + 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (e->in_use && e->think == AI_CombatTargetDelayThink && e->handle == ent) {
            return e;
        }
    }
    return nullptr;
}

// Whether the line between the eye points (lowered by 8) lets a shot through
// to the enemy or to something the character does not mind hitting.
bool LineAllowsShot(Edict* ent, Edict* enemy) {
    Vector3 from = Cast_EyePoint(ent);
    Vector3 to = Cast_EyePoint(enemy);
    from[2] -= 8.0f;
    to[2] -= 8.0f;
    const Vector3 mins = {-8.0f, -8.0f, -4.0f};
    const Vector3 maxs = {8.0f, 8.0f, 4.0f};
    const TraceResult tr = g_engine.trace_box(from, &mins, &maxs, to, ent, MASK_STEP);
    if (tr.fraction == 1.0f && !tr.all_solid && !tr.start_solid) {
        return true;
    }
    Edict* hit = tr.entity;
    // The world, or a blocked trace with no entity, stops the shot.
    if (!hit || hit == g_edicts) {
        return false;
    }
    if (!G_IsCharacterOrClient(hit)) {
        return true;
    }
    // A character in the way is acceptable only if this one holds a hostile record of it. That
    // covers the enemy himself, whose own body may end the trace; with no record the answer is no.
    const SightingRecord* r = AI_GetSighting(ent, hit);
    return r && (r->flags & SIGHT_FLAG_HOSTILE);
}

}  // namespace

// Restricts a character only while its leader has the follow order; otherwise even a null target
// gets 1. Under that order the follower must be within 512 of the leader, and a null target is
// refused.
int AI_LeaderAllowsEngage(Edict* ent, Edict* target) {
    Edict* leader = ent->leader;
    if (!leader || leader->order != AI_ORDER_FOLLOW) {
        return 1;
    }
    if (Vec_Distance(ent->s.origin, leader->s.origin) > FOLLOW_RANGE) {
        return 0;
    }
    // A melee fighter is measured by how near the target is to the leader, not to himself, so he
    // isn't drawn away from the leader. Others need a clear shot instead.
    if (IsMelee(ent)) {
        return target && Vec_Distance(target->s.origin, leader->s.origin) <= MELEE_FOLLOW_REACH ? 1 : 0;
    }
    return target && AI_ClearShot(ent, target, 0) ? 1 : 0;
}

// Scans the character's own row of the sighting matrix for the nearest usable hostile record, then
// takes that enemy. Returns 1 when it acted on one and 0 when nothing was chosen, except that a
// neutral facing a player returns NeutralFacesPlayer's answer.
int AI_ChooseEnemy(Edict* ent) {
    if (!ent || (ent->aiflags & AIFLAG_PASSIVE)) {
        return 0;
    }
    const int me = AI_SlotOf(ent);
    if (me < 0) {
        return 0;
    }
    const bool in_cover = (ent->aiflags & AIFLAG_GOING_TO_COVER) != 0;
    Edict* best = nullptr;
    SightingRecord* best_record = nullptr;
    for (int slot = 0; slot < level.num_characters && slot < MAX_CHARACTERS; ++slot) {
        SightingRecord* r = level.sighting_matrix[me * MAX_CHARACTERS + slot];
        if (!r || r->relation != SIGHT_ENEMY || !(r->flags & SIGHT_FLAG_HOSTILE)) {
            continue;
        }
        // A record counts for 3 seconds after the last sighting: seen at 10.0, it still serves at
        // 13.0 but not at 13.5. A negative last_seen_time is rejected outright.
        Edict* target = AI_RecordEntity(r);
        if (!target || !Alive(target) || (target->flags & FL_NOTARGET) || r->last_seen_time < 0.0f ||
            level.time - r->last_seen_time > CHOICE_MEMORY || r->ignore_until > level.time ||
            !AI_LeaderAllowsEngage(ent, target)) {
            continue;
        }
        // Someone heading for cover gives that up only for an enemy he can shoot at now.
        if (in_cover && !AI_ClearShot(ent, target, 0)) {
            continue;
        }
        // The strict comparison leaves a tie with the lower slot.
        if (!best_record || r->distance < best_record->distance) {
            best = target;
            best_record = r;
        }
    }
    if (!best) {
        return 0;
    }
    // Asked before the cover state is touched, so a neutral's answer leaves its cover flag and
    // goal as they were.
    const int neutral = NeutralFacesPlayer(ent, best, best_record);
    if (neutral >= 0) {
        return neutral;
    }
    if (in_cover) {
        // Cleared before AI_SetEnemy, which runs the checkattack hook: AI_CheckAttack refuses to
        // attack while this flag is set and the cover goal is more than 128 away.
        ent->aiflags &= ~AIFLAG_GOING_TO_COVER;
        ent->combat_goalent = nullptr;
        if (best_record->distance < CLOSE_ENEMY) {
            ent->attack_hold_time = HOLD_IN_COVER;
        }
    }
    AI_SetEnemy(ent, best);
    if (ent->sight) {
        ent->sight(ent, best);
    }
    if (best->leader && best->leader != ent && Alive(best->leader)) {
        AI_MakeEnemy(ent, best->leader, 0);
    }
    return 1;
}

// Stores the enemy, then starts the combat path if there is one, or lets the character's
// checkattack hook choose a move. With a delayed path, the hook still runs now and the path takes
// over later.
void AI_SetEnemy(Edict* ent, Edict* enemy) {
    if (!ent || !enemy) {
        return;
    }
    if (ent->pain_debounce_until == 0.0f) {
        ent->pain_debounce_until = 0.1f;
    }
    ent->enemy = enemy;
    if (SightingRecord* r = AI_GetSighting(ent, enemy)) {
        r->flags |= SIGHT_FLAG_ATTACKED;
    }
    if (ent->combattarget) {
        const float delay = Finite(ent->delay);
        if (delay > 0.0f) {
            // One helper per character: taking enemies again during the delay neither adds a
            // second helper nor restarts the wait.
            if (!PendingCombatDelay(ent)) {
                Edict* helper = ED_Alloc();
                helper->classname = "combat_target_delay";
                helper->solid = SOLID_NOT;
                helper->server_flags |= SERVER_FLAG_NOT_SENT;
                helper->handle = ent;
                helper->think = AI_CombatTargetDelayThink;
                helper->next_think = level.time + delay;
            }
        } else if (AI_FollowCombatTarget(ent)) {
            // The path has already set the running move and its goal; going on would let
            // checkattack replace them.
            return;
        }
    }
    const CastMove* before = ent->currentmove;
    if (ent->checkattack) {
        ent->checkattack(ent);
    }
    // Runs only if checkattack left the move alone, so an attack it has just started isn't
    // overwritten.
    if (ent->currentmove == before) {
        Play(ent, ent->move_run);
    }
}

void AI_CombatTargetDelayThink(Edict* helper) {
    Edict* owner = helper->handle;
    // The owner may have died or been removed during the delay. The helper is freed in either
    // case.
    if (owner && owner->in_use && owner->health > 0) {
        AI_FollowCombatTarget(owner);
    }
    ED_Free(helper);
}

// Returns 1 only when a living character has been sent off along its path. A missing path_corner
// or a dead character gives 0, and AI_SetEnemy then carries on with the attack check.
int AI_FollowCombatTarget(Edict* ent) {
    if (!ent || !ent->combattarget) {
        return 0;
    }
    Edict* first = nullptr;
    for (Edict* e = G_FindByField(nullptr, &Edict::targetname, ent->combattarget); e;
         e = G_FindByField(e, &Edict::targetname, ent->combattarget)) {
        if (e->classname && std::string_view(e->classname) == "path_corner") {
            first = e;
            break;
        }
    }
    if (!first) {
        return 0;
    }
    if (ent->health > 0) {
        ent->combat_goalent = first;
        first->aiflags |= AIFLAG_GOAL_MARKER;
        ent->aiflags |= AIFLAG_FAST_RUN;
        Play(ent, ent->move_run);
        // Cleared so that the path is taken once, not again with every new enemy.
        ent->combattarget = nullptr;
        return 1;
    }
    // A dead character still fires what its path would have fired.
    Edict* corner = first;
    for (int steps = 0; corner && steps < MAX_EDICTS; ++steps) {
        // G_FireTargets works from the corner's target, so pathtarget is swapped in for the call
        // and the real target put back, as the walk needs it to find the next corner. The delay is
        // raised to at least 2: 0.5 becomes 2, while 5 stays.
        if (corner->pathtarget) {
            const char* kept_target = corner->target;
            corner->target = corner->pathtarget;
            corner->delay = std::max(corner->delay, MIN_PATH_DELAY);
            G_FireTargets(corner, ent);
            corner->target = kept_target;
        }
        if (!corner->target) {
            break;
        }
        corner = G_FindByField(nullptr, &Edict::targetname, corner->target);
        if (corner == first) {
            break;
        }
    }
    return 0;
}

// Turns only on an attacker from another group whose own enemy is this character, so a stray hit
// changes nothing. Just the enemy pointer changes; no move is started here.
void AI_RetaliateAgainst(Edict* ent, Edict* attacker) {
    if (!ent || !attacker || attacker == ent || ent->enemy == attacker || attacker->cast_group == ent->cast_group ||
        attacker->enemy != ent) {
        return;
    }
    // A melee fighter already engaged switches only to an attacker within 128.
    if (IsMelee(ent) && ent->enemy && Vec_Distance(ent->s.origin, attacker->s.origin) > CLOSE_ENEMY) {
        return;
    }
    if (AI_GetSighting(ent, attacker)) {
        ent->enemy = attacker;
    }
}

// Returns 1 when the attack may go ahead now. On 0 it has usually picked what to do instead:
// stand, sidestep, or end the current move.
int AI_DecideAttack(Edict* ent) {
    Edict* enemy = ent->enemy;
    if (enemy && enemy->leader && enemy->leader != ent && Alive(enemy->leader)) {
        AI_MakeEnemy(ent, enemy->leader, 0);
    }
    if (!Alive(enemy)) {
        Play(ent, ent->move_stand);
        return 0;
    }
    const bool too_high = (ent->aiflags & AIFLAG_NO_UPWARD_ATTACK) && enemy->s.origin[2] - ent->s.origin[2] > ABOVE_LIMIT;
    if (!too_high) {
        if (!(ent->aiflags & AIFLAG_STRAFE_FIRE) && !AI_FacesSquarely(ent, enemy)) {
            ent->ideal_yaw = G_YawBetween(ent, enemy);
            // Far off and standing, the character spends this call on a step and doesn't attack.
            // Nearer, or when not standing, it turns and goes on to the shot test in the same
            // call.
            if (Vec_Distance(ent->s.origin, enemy->s.origin) > SIDESTEP_RANGE && AI_IsStanding(ent)) {
                const int side = AI_ProbeSidestep(ent, 48.0f, 90.0f, 0);
                if (side > 0 && ent->move_rside_step) {
                    Play(ent, ent->move_rside_step);
                } else if (side < 0 && ent->move_lside_step) {
                    Play(ent, ent->move_lside_step);
                } else {
                    Play(ent, ent->move_avoid_walk);
                }
                return 0;
            }
            M_TurnToIdealYaw(ent);
        }
        if (AI_ClearShot(ent, enemy, 1) || LineAllowsShot(ent, enemy)) {
            // Replaces the marker from AI_ChooseEnemy with a real time now that a shot is
            // possible: none for melee, otherwise 2 seconds plus a random part from now.
            if (ent->attack_hold_time == HOLD_IN_COVER) {
                ent->attack_hold_time = IsMelee(ent) ? 0.0f : level.time + 2.0f + Com_RandomUnit() * 4.0f;
            }
            return 1;
        }
    }
    // An avoiding run is left to finish. The second test keeps a missing move_avoid_run from
    // matching a null current move.
    if (ent->currentmove != ent->move_avoid_run || !ent->move_avoid_run) {
        AI_EndMove(ent);
    }
    return 0;
}

// Passes a series of gates, then calls attack or long_attack and returns its result; each refusal
// returns 0. AI_SetEnemy reruns a move only if the hook left the current one unchanged.
int AI_CheckAttack(Edict* ent) {
    if ((ent->aiflags & AIFLAG_SCRIPTED_GOAL) && ent->goal_ent &&
        Vec_Distance(ent->s.origin, ent->goal_ent->s.origin) > GOAL_NEAR) {
        Play(ent, ent->move_run);
        return 0;
    }
    if (!ent->attack || !ent->long_attack || !ent->move_run) {
        return 0;
    }
    // Holds fire for one second beyond hold_until: a value of 20 blocks attacks until 21.
    if (level.time < ent->hold_until + 1.0f) {
        return 0;
    }
    if (ent->combat_goalent && (ent->aiflags & AIFLAG_GOING_TO_COVER) &&
        Vec_Distance(ent->s.origin, ent->combat_goalent->s.origin) > COVER_NEAR) {
        return 0;
    }
    Edict* enemy = ent->enemy;
    if (!enemy || !AI_LeaderAllowsEngage(ent, enemy)) {
        return 0;
    }
    if (!enemy->in_use || enemy->health <= 0) {
        ent->enemy = nullptr;
        return 0;
    }
    const float distance = Vec_Distance(ent->s.origin, enemy->s.origin);
    if (AI_ClearShot(ent, enemy, 1)) {
        // Melee needs the enemy within 96 and no more than 32 above or below, and then within
        // attack_range too, as it has no long attack to fall back on.
        if (IsMelee(ent) &&
            (std::fabs(enemy->s.origin[2] - ent->s.origin[2]) > MELEE_HEIGHT || distance > MELEE_REACH)) {
            return 0;
        }
        if (distance < ent->attack_range) {
            return ent->attack(ent);
        }
        if (!IsMelee(ent)) {
            return ent->long_attack(ent);
        }
        return 0;
    }
    NavHop hop{};
    // Only the existence of a route matters here; the hop itself isn't used.
    if (NAV_RouteToEntity(ent, -1, enemy, NAV_BOX_STEP, 0, &hop) != 0) {
        AI_StartMoveByHeight(ent);
    }
    return 0;
}

void AI_AlertToShot(Edict* shooter) {
    if (G_IsDeathmatch() || !shooter) {
        return;
    }
    // The clock and the shooter's origin are altered during the loop and put back at the end, so
    // the loop must not return early.
    const float kept_time = level.time;
    const Vector3 kept_origin = shooter->s.origin;
    shooter->s.origin[2] += 4.0f;
    const float reach = shooter->radius * 2.0f;
    for (int slot = 1; slot < level.num_characters && slot < MAX_CHARACTERS; ++slot) {
        Edict* ent = level.characters[slot];
        if (!ent || ent == shooter || ent->client || !Alive(ent)) {
            continue;
        }
        const float distance = Vec_Distance(ent->s.origin, shooter->s.origin);
        // A non-client shooter alerts only within twice its radius, so 100 gives 200. A client's
        // shot has no distance limit, just the sight tests below.
        if (!shooter->client && distance > reach) {
            continue;
        }
        // Someone on his way to cover is disturbed only if the shooter could hit the place he is
        // going to.
        if ((ent->aiflags & AIFLAG_GOING_TO_COVER) &&
            !(ent->combat_goalent && Combat_CanDamage(ent->combat_goalent, shooter))) {
            continue;
        }
        if (!g_engine.points_visible(ent->s.origin, shooter->s.origin)) {
            continue;
        }
        if (distance > NEAR_SHOT && !Combat_CanDamage(ent, shooter)) {
            continue;
        }
        ent->cover_reached_time = 0.0f;
        // Each reaction is stamped a little earlier than the last, down to 0.1.
        level.time = std::max(level.time - SHOT_STEP_BACK, SHOT_STEP_BACK);
        AI_TakeCoverFrom(ent, shooter, shooter->client ? 0 : 1);
        shooter->noise_time = level.time;
        if (!shooter->in_use) {
            break;
        }
    }
    level.time = kept_time;
    shooter->s.origin = kept_origin;
}

// Records the enemy's position while he can be shot at. Once that is lost, the character may look
// for cover from the last recorded position for half a second: last seen at 10.0, it tries until
// just before 10.5.
void AI_UpdateEnemySightings() {
    for (int slot = 1; slot < level.num_characters && slot < MAX_CHARACTERS; ++slot) {
        Edict* ent = level.characters[slot];
        if (!ent || ent->client || !ent->in_use) {
            continue;
        }
        Edict* enemy = ent->enemy;
        if (!Alive(enemy)) {
            continue;
        }
        if (AI_ClearShot(ent, enemy, 0)) {
            ent->enemy_seen_time = level.time;
            ent->enemy_seen_origin = enemy->s.origin;
            continue;
        }
        if ((ent->aiflags & AIFLAG_GOING_TO_COVER) || level.time - ent->enemy_seen_time >= SIGHT_LOST ||
            ent->moral > 6) {
            continue;
        }
        // An unarmed player isn't worth hiding from, nor is an unarmed melee character.
        const bool dangerous = AI_IsArmed(enemy) || (!enemy->client && !IsMelee(enemy));
        if (!dangerous) {
            continue;
        }
        // The search hides from where the enemy was last seen.
        const Vector3 kept = enemy->s.origin;
        enemy->s.origin = ent->enemy_seen_origin;
        const int found = AI_TakeCoverFrom(ent, enemy, 1);
        // Put back at once, since the enemy is shared and characters later in this loop test
        // against his true position.
        enemy->s.origin = kept;
        // Moral is 3 to 6 here, higher values having been skipped above, so the hold lasts from 6
        // to 12 seconds.
        if (found && ent->moral > 2) {
            ent->aiflags &= ~AIFLAG_SCARED;
            ent->cover_hold_time = level.time + 2.0f * static_cast<float>(ent->moral);
        }
    }
}
