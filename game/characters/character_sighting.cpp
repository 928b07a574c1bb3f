// Who notices whom: the per-frame sweep over the character table, the test
// whether an observer notices someone now, and what a sighting sets off
// (friends passing on their enemies, turf warnings and attacks, drawn-weapon
// warnings, backing up a homie, ducking from gunfire).
#include <cmath>
#include <cstdio>

#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/characters/memory_local.h"

namespace {

// The sweep's place between frames: the next observer and observed slots.
int g_sweep_observer = 0;
// Both indexes survive between calls, so a pass cut short by the budget goes on where it stopped.
// An index left past the end of a table that has since shrunk is harmless: the loops end at once
// and both return to 0.
int g_sweep_observed = 0;

// Compared with squared distances: 256 * 256 is 65536, just over this limit.
constexpr float NEAR_SQUARED = 65535.0f;       // beyond 256 units the observed must be in front
// Serves two rules: a slower player can come up behind an observer unnoticed, and a faster one
// with a drawn weapon makes standing characters turn to watch.
constexpr float SLOW_PLAYER_SPEED = 210.0f;
constexpr float FRONT_MEMORY = 10.0f;          // seen this recently: no need to be in front
constexpr float TRACE_MEMORY = 5.0f;           // seen this recently: no clear shot needed
constexpr int DARK_LIGHT = 5;
constexpr float GOAL_MEMORY = 10.0f;
constexpr float TURF_NEAR = 200.0f;
constexpr float TURF_WARN = 800.0f;
constexpr float WEAPON_WARN = 384.0f;
constexpr float WEAPON_WATCH = 800.0f;
constexpr float COVER_NEAR = 256.0f;

// Accepts null, so callers can pass a table slot or an enemy pointer unchecked.
bool Alive(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0 && ent->dead_state == 0;
}

bool DebugMemory() {
    return gv.ai_debug_memory && gv.ai_debug_memory->value != 0.0f;
}

// Leaves out vertical speed, so a player who is falling or jumping on the spot still counts as
// slow.
float HorizontalSpeed(const Edict* ent) {
    return std::sqrt(ent->velocity[0] * ent->velocity[0] + ent->velocity[1] * ent->velocity[1]);
}

bool Hostile(const SightingRecord* r) {
    return (r->flags & SIGHT_FLAG_HOSTILE) != 0;
}

// A noise_time still ahead of level.time also counts as recent. The kind must match too, so a
// later noise of another kind hides an earlier shot.
bool RecentGunshot(const Edict* ent, float within) {
    return ent->noise_time > level.time - within && ent->noise_kind == NOISE_KIND_GUNSHOT;
}

// Sets the wanted yaw only; the current move is left as it is.
void Face(Edict* self, const Edict* other) {
    self->ideal_yaw = G_YawBetween(self, other);
}

void TraceAttacking() {
    G_DeveloperPrint("AI_RecordSighting: Weapon not holstered, attacking!\n");
}

// The drawn-weapon or turf warning: a warning running out within the last
// 5 s makes the observer hostile; without a running warning it gives 4 s,
// saying so when it sees the other in front (a drawn weapon is warned about
// once). The clock starts whether or not it sees him in front, so a member
// walking, running or hiding, who does not turn round, still acts on it.
// True when it turned hostile.
bool WarningRule(Edict* self, Edict* other, SightingRecord* r, bool turf) {
    // With the 4 s warning and 5 s grace, a warning given at 100 has its deadline at 104. A
    // sighting at 102 changes nothing, one from 104 to 109 turns the observer hostile, and one at
    // 110 starts a new warning. A deadline of 0 means that no warning was given.
    const float deadline = r->warning_deadline;
    if (deadline != 0.0f && level.time >= deadline && level.time - deadline <= AI_WARNING_GRACE) {
        AI_MakeEnemy(self, other, 0);
        TraceAttacking();
        return true;
    }
    // The test above has already taken the deadlines that ran out within the grace, so only one
    // still ahead gets here.
    if (deadline != 0.0f && level.time - deadline <= AI_WARNING_GRACE) {
        return false;   // a warning is running
    }
    if (AI_InFront(self, other)) {
        // The flag stays set in the record, so a later drawn-weapon warning restarts the clock
        // silently, while a turf warning is spoken each time a new one starts.
        if (turf || !(r->flags & SIGHT_FLAG_WARNED)) {
            if (!turf) {
                r->flags |= SIGHT_FLAG_WARNED;
            }
            AI_SayWarning(self, other, turf);
        }
    }
    r->warning_deadline = level.time + AI_WARNING_SECONDS;
    G_DeveloperPrint("AI_RecordSighting: Weapon not holstered, you have %i seconds to comply\n",
                  static_cast<int>(AI_WARNING_SECONDS));
    if (AI_IsStanding(self)) {
        Face(self, other);
        if (turf && self->move_avoid_walk) {
            self->currentmove = self->move_avoid_walk;
        } else if (!turf && self->avoid) {
            self->avoid(self, other, 1);
        }
        // Must follow the avoid call, since it replaces whatever move that call may have chosen.
        if (!turf && self->moral < 4 && self->move_stand_evade) {
            self->currentmove = self->move_stand_evade;
            self->evade_time = level.time;
        }
    }
    return false;
}

// Turf: the other stands in a territory of the observer's group. True when
// the rule applied (the sighting ends).
bool TurfRule(Edict* self, Edict* other, SightingRecord* r, float distance) {
    // The territory counts only if it belongs to the observer's own group and its moral is above
    // 2. Otherwise the sighting goes on to the later rules.
    const Edict* turf = other->last_territory_touched;
    if (!turf || !turf->in_use || turf->cast_group != self->cast_group || turf->moral <= 2) {
        return false;
    }
    // The middle of the territory's bounding box: bounds of -100 and 300 on one axis give 100.
    Vector3 centre;
    for (int k = 0; k < 3; ++k) {
        centre[k] = (turf->abs_min[k] + turf->abs_max[k]) * 0.5f;
    }
    const bool drawn = AI_HasDrawnWeapon(other);
    // A shot in the last second provokes at any distance. Within 200 units a player provokes only
    // with a drawn weapon, so an unarmed player at 150 is warned while one with a drawn gun is
    // attacked; a character who is no player provokes either way.
    const bool provoked = RecentGunshot(other, 1.0f) || Vec_Distance(other->s.origin, centre) > turf->radius ||
                          (distance < TURF_NEAR && !Hostile(r) && (!other->client || drawn));
    if (provoked) {
        AI_MakeEnemy(self, other, 0);
        AI_SayTaunt(self, other, drawn);
        TraceAttacking();
    } else if (distance < TURF_WARN && !Hostile(r)) {
        // The result is not needed, because the turf rule ends the sighting whether or not the
        // warning turned into an attack.
        WarningRule(self, other, r, true);
        // Repeated here because WarningRule turns the observer only when it starts a warning. This
        // keeps a standing one facing the intruder while the clock runs.
        if (AI_IsStanding(self)) {
            Face(self, other);
        }
    }
    G_DeveloperPrint("AI_RecordSighting: Get the FUCK off my street!\n");
    // Also reached when the other is 800 units or more away and nothing was done: on the group's
    // turf the homie, gunfire and drawn-weapon rules are never consulted.
    return true;
}

// The other attacks a player this observer counts as a friend.
bool HomieRule(Edict* self, Edict* other) {
    // The attack must show in the other's own record of the victim; having the player as its enemy
    // is not enough. The observer must then hold that player as a friend, and one of group 1 must
    // also be hired by him.
    Edict* victim = other->enemy;
    if (!victim || !victim->client || !Alive(victim)) {
        return false;
    }
    const SightingRecord* theirs = AI_GetSighting(other, victim);
    if (!theirs || !(theirs->flags & SIGHT_FLAG_ATTACKED)) {
        return false;
    }
    const SightingRecord* mine = AI_GetSighting(self, victim);
    if (!mine || mine->relation != SIGHT_FRIEND || (self->cast_group == 1 && !(mine->flags & SIGHT_FLAG_HIRED))) {
        return false;
    }
    AI_MakeEnemy(self, other, 0);
    G_DeveloperPrint("AI_RecordSighting: Hey, leave our homie alone!\n");
    return true;
}

// Makes a bystander react to a shot of the last 3 s. Those with an enemy, a goal, a moral of 7 or
// more, or a leader they are not holding position for stay out of it, as does a group on its own
// territory.
bool GunfireRule(Edict* self, Edict* other) {
    if (self->enemy || (self->cast_group != 0 && self->cast_group == other->territory_group) ||
        self->moral >= 7 || !RecentGunshot(other, 3.0f) ||
        (self->leader && !(self->aiflags & AIFLAG_HOLD_POSITION)) || self->goal_ent) {
        return false;
    }
    // Already on the way to cover more than 256 units off: let it get there instead of choosing a
    // new place at every sighting.
    if ((self->aiflags & AIFLAG_GOING_TO_COVER) && self->combat_goalent &&
        Vec_Distance(self->s.origin, self->combat_goalent->s.origin) > COVER_NEAR) {
        return false;
    }
    // A shot aimed at the observer itself is left to AimedAtRule, which runs next and may answer
    // with a fight.
    if (AI_AnglesPointAt(other->noise_angles, other->s.origin, self->s.origin)) {
        return false;
    }
    if (AI_TakeCoverFrom(self, other, 1)) {
        return true;
    }
    if (AI_IsStanding(self)) {
        if (self->move_evade && self->currentmove != self->move_evade) {
            self->currentmove = self->move_evade;
        }
        self->avoid_ent = other;
        self->avoid_time = level.time;
        if (self->backoff) {
            self->backoff(self, other);
        }
    }
    return true;
}

// Turns the observer hostile only if it is standing, the shot is at most a second old and pointed
// at it, and the shooter is armed, no friend and has a clear shot.
bool AimedAtRule(Edict* self, Edict* other, const SightingRecord* r) {
    if (!RecentGunshot(other, 1.0f) || !AI_IsStanding(self) || !AI_IsArmed(other) || r->relation == SIGHT_FRIEND ||
        !AI_AnglesPointAt(other->noise_angles, other->s.origin, self->s.origin) || !AI_ClearShot(other, self, 0)) {
        return false;
    }
    AI_MakeEnemy(self, other, 0);
    return true;
}

// Works in distance bands: under 200 units it attacks, under 384 it warns, and under 800 a
// standing observer merely turns towards a player moving faster than 210. A player at 300 is
// therefore warned, and one walking at 500 is ignored.
void DrawnWeaponRule(Edict* self, Edict* other, SightingRecord* r, float distance) {
    if (!other->client || !AI_HasDrawnWeapon(other) || r->relation == SIGHT_FRIEND) {
        return;
    }
    if (distance < TURF_NEAR && !Hostile(r)) {
        AI_MakeEnemy(self, other, 0);
        TraceAttacking();
    } else if (distance < WEAPON_WARN) {
        WarningRule(self, other, r, false);
    } else if (distance < WEAPON_WATCH && HorizontalSpeed(other) > SLOW_PLAYER_SPEED && AI_IsStanding(self)) {
        Face(self, other);
    }
}

// Times from another run of the program (a saved game from later on) say
// nothing about this level: they count as never.
void ForgetFutureStamps(SightingRecord* r) {
    if (r->last_seen_time > level.time) {
        r->last_seen_time = -1.0f;
    }
    // A deadline set this very frame equals the limit exactly and is kept; only a later one is
    // impossible for this level.
    if (r->warning_deadline > level.time + AI_WARNING_SECONDS) {
        r->warning_deadline = 0.0f;
    }
    if (r->ignore_until > level.time + 3600.0f) {
        r->ignore_until = 0.0f;
    }
}

// Accepts a null record, which counts as never seen, just as a negative time does.
bool SeenWithin(const SightingRecord* r, float seconds) {
    return r && r->last_seen_time >= 0.0f && level.time - r->last_seen_time <= seconds;
}

}  // namespace

// Goes by the AI routine of the move's first frame, not by the move itself, so every move that
// begins with the stand routine counts as standing.
bool AI_IsStanding(const Edict* ent) {
    const CastMove* move = ent->currentmove;
    return move && move->frames && move->frames[0].ai == Cast_StandRoutine();
}

// Runs the plain comparisons first and the line-of-sight checks last, and returns at the first
// failure. Whether the observer is alive is not tested here; the sweep does that before calling.
void AI_CheckSighting(Edict* observer, Edict* observed) {
    if (!observer || !observed || observer == observed || !Alive(observed) || observed->solid == SOLID_NOT ||
        (observed->flags & FL_NOTARGET)) {
        return;
    }
    const float distance = Vec_Distance(observer->s.origin, observed->s.origin);
    // A noise that is still sounding is noticed at once if there is a free line to its origin.
    // This comes before the light, range, ignore and facing tests, so none of them can hide
    // someone who makes a noise.
    if (observed->noise_time > level.time && g_engine.points_visible(observer->s.origin, observed->noise_origin)) {
        AI_RecordSighting(observer, observed, distance);
        return;
    }
    if (observed->client && observed->light < DARK_LIGHT) {
        return;
    }
    const float squared = distance * distance;
    if (squared > observer->sight_range * observer->sight_range) {
        return;
    }
    // Null when the observer has no memory of the other yet; the tests below then treat him as
    // never seen.
    SightingRecord* r = AI_GetSighting(observer, observed);
    if (r) {
        ForgetFutureStamps(r);
    }
    const bool ignored = r && r->ignore_until > level.time;
    if (ignored) {
        return;
    }
    // A player 100 units behind the observer goes unnoticed at speed 150 but is noticed at 250.
    // Characters who are not players need no facing test within 256 units.
    const bool far_or_slow =
        squared > NEAR_SQUARED || (observed->client && HorizontalSpeed(observed) < SLOW_PLAYER_SPEED);
    if (far_or_slow && !SeenWithin(r, FRONT_MEMORY) && !AI_InFront(observer, observed)) {
        return;
    }
    if (!g_engine.points_visible(Cast_EyePoint(observer), Cast_EyePoint(observed))) {
        return;
    }
    if (!SeenWithin(r, TRACE_MEMORY) && !AI_ClearShot(observer, observed, 0)) {
        return;
    }
    AI_RecordSighting(observer, observed, distance);
}

// Does nothing in deathmatch or while a camera scene runs. Otherwise it first checks the players
// against the gangs, then carries the budgeted pass on from its saved place and ends at the latest
// with the end of the table.
void AI_SightingSweep(int budget) {
    if (G_IsDeathmatch() || level.camera_active != 0.0f) {
        return;
    }
    // Every player is checked by every gang member, outside the budget.
    for (int p = 0; p < level.num_characters && p < MAX_CHARACTERS; ++p) {
        Edict* player = level.characters[p];
        if (!player || !player->client || !player->in_use || (player->flags & FL_NOTARGET)) {
            continue;
        }
        for (int i = 1; i < level.num_characters && i < MAX_CHARACTERS; ++i) {
            Edict* ent = level.characters[i];
            if (ent && !ent->client && Alive(ent) && ent->cast_group >= 2) {
                AI_CheckSighting(ent, player);
            }
        }
    }
    int checks = 0;
    for (; g_sweep_observer < level.num_characters && g_sweep_observer < MAX_CHARACTERS; ++g_sweep_observer) {
        Edict* observer = level.characters[g_sweep_observer];
        if (observer && !observer->client && Alive(observer)) {
            for (; g_sweep_observed < level.num_characters && g_sweep_observed < MAX_CHARACTERS;
                 ++g_sweep_observed) {
                Edict* observed = level.characters[g_sweep_observed];
                // Players seen by groups 2 and up were already checked in the loop above, so they
                // are skipped here and cost no budget. Groups 0 and 1 notice players only through
                // this pass.
                if (!observed || !observed->in_use || observed == observer ||
                    (observed->client && observer->cast_group >= 2)) {
                    continue;
                }
                // Returns before the index moves on, so the pair not yet checked is the first one
                // of the next call.
                if (checks > budget) {
                    return;
                }
                AI_CheckSighting(observer, observed);
                ++checks;
                // The check may have freed or added characters.
                observer = level.characters[g_sweep_observer];
                if (!observer) {
                    break;
                }
            }
        }
        // Each new observer starts from slot 0; only a return on the budget keeps the place within
        // the row.
        g_sweep_observed = 0;
    }
    g_sweep_observer = 0;
    g_sweep_observed = 0;
}

// Updates the observer's memory, then tries the reactions in a fixed order: friend, scripted hook,
// known enemy, leader's order, turf, homie, gunfire, aimed shot, drawn weapon. The first that
// applies ends the sighting, so moving one changes which reaction wins.
void AI_RecordSighting(Edict* self, Edict* other, float distance) {
    if (!self || !other || self == other) {
        return;
    }
    if (DebugMemory()) {
        NAV_DebugLine(self->s.origin, other->s.origin);
    }
    SightingRecord* r = AI_GetSighting(self, other);
    if (!r) {
        r = AI_NewMemory(self, other);
        if (!r) {
            return;   // one of them holds no slot
        }
    }
    ForgetFutureStamps(r);
    // Must come before last_seen_time is renewed below, since it asks whether the previous
    // sighting is more than 10 s old. Afterwards the enemy would always look freshly seen and the
    // goal would never be taken.
    if (r->relation == SIGHT_ENEMY && self->sight_target && !self->goal_ent && !SeenWithin(r, GOAL_MEMORY)) {
        if (Edict* goal = G_PickTarget(self->sight_target)) {
            self->goal_ent = goal;
            self->aiflags |= AIFLAG_SCRIPTED_GOAL;
            G_DeveloperPrint("AI: Going for sight_target\n");
        }
    }
    // The result is held back rather than acted on at once: the memory is still updated and
    // friends still share enemies, and only the reactions after that are dropped.
    const int handled = EP_OnSighting(self, other, r);
    // The hook may have forgotten either of them.
    r = AI_GetSighting(self, other);
    if (!r) {
        return;
    }
    r->last_seen_origin = other->s.origin;
    r->last_seen_time = level.time;
    r->distance = distance;
    r->nav_node = other->nav_node;

    // An observer of group 1 takes this path only for a hired friend or for a character who has a
    // leader. With any other friend it goes on to the rules below.
    if (r->relation == SIGHT_FRIEND &&
        (self->cast_group != 1 || (!other->client && other->leader) || (r->flags & SIGHT_FLAG_HIRED))) {
        AI_ShareEnemies(self, other);
        return;
    }
    if (handled) {
        return;
    }
    if (Hostile(r)) {
        // It was hiding from someone else; cover chosen against that one is given up now that a
        // different enemy is in sight.
        if ((self->aiflags & AIFLAG_GOING_TO_COVER) && self->cover_ent != other) {
            self->aiflags &= ~(AIFLAG_GOING_TO_COVER | AIFLAG_SCARED);
        }
        // Both flags must be set, hence the comparison with the whole mask. Such a character takes
        // cover unless it is already on its way there.
        const int32_t holding = AIFLAG_HOLD_POSITION | AIFLAG_MELEE;
        if ((self->aiflags & holding) == holding && !(self->aiflags & AIFLAG_GOING_TO_COVER)) {
            AI_TakeCoverFrom(self, other, 1);
        }
        return;
    }
    // The leader's move-out order names one target, and only the sight of that target triggers the
    // attack, ahead of any turf or weapon warning.
    if ((self->aiflags & AIFLAG_ORDER_ATTACK) && self->leader && self->leader->order == AI_ORDER_MOVE_OUT &&
        self->leader->moveout_ent == other && Alive(other)) {
        AI_MakeEnemy(self, other, 0);
        self->enemy = other;
        return;
    }
    if (TurfRule(self, other, r, distance)) {
        return;
    }
    if (HomieRule(self, other) || GunfireRule(self, other) || AimedAtRule(self, other, r)) {
        return;
    }
    DrawnWeaponRule(self, other, r, distance);
}
