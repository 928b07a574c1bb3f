// Cover and evasion: characters that are outgunned, hurt or shot at head for
// a hiding spot (a marker entity that thinks for its owner) or fall back to
// a gang member; timid ones back off with an evade move.
#include <cmath>

#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/characters/memory_local.h"
#include "game/services/cast_routines.h"

namespace {

// Written to attack_hold_time as a game time. AI_SeekCover refuses until level.time reaches it, so
// in effect the character stops looking for cover until the field is set again.
constexpr float HOLD_IN_COVER = 99999.0f;
constexpr float MARKER_THINK = 1.0f;
constexpr float MARKER_WAIT = 0.2f;
constexpr float IN_COVER = 128.0f;
constexpr float MARKER_BLOCK_CHECK = 256.0f;
constexpr float MELEE_THREAT_NEAR = 128.0f;
constexpr float REGROUP_FAR = 384.0f;
constexpr float REGROUP_RANGE = 2048.0f;
constexpr float REGROUP_ROUTE = 1000.0f;
constexpr float EVADE_REPEAT = 4.0f;
constexpr float THREAT_RANGE = 2000.0f;
constexpr float MARKER_NEAR = 384.0f;
constexpr float MARKER_MOVE = 96.0f;
constexpr float FALLBACK_REST = 2.0f;
constexpr float THREAT_ROUTE = 256.0f;
constexpr float EVADE_NEAR = 200.0f;
constexpr float EVADE_ATTACK = 400.0f;
constexpr float STEP_BACK = 64.0f;
constexpr float THREAT_MEMORY = 4.0f;

bool Alive(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0 && ent->dead_state == 0;
}

bool IsMelee(const Edict* ent) {
    return (ent->aiflags & AIFLAG_MELEE) != 0;
}

// A type without the move keeps its current one. Only the move pointer changes here; the frame
// number is left alone.
void Play(Edict* ent, const CastMove* move) {
    if (move) {
        ent->currentmove = move;
    }
}

// combat_goalent can hold other kinds of goal, so the owner and the think function are checked
// before it is treated as a cover marker.
bool IsCoverMarker(const Edict* marker, const Edict* owner) {
    return marker && marker->in_use && marker->owner == owner && marker->think == AI_CoverSpotThink;
}

// The character's cover marker at `spot`: its own marker moves there, else a
// new one is made. One marker per character.
Edict* PlaceMarker(Edict* ent, const Vector3& spot, int32_t marker_flags) {
    Edict* marker = ent->combat_goalent;
    if (!IsCoverMarker(marker, ent)) {
        marker = ED_Alloc();
        marker->classname = "cover_spot";
        marker->solid = SOLID_NOT;
        marker->movetype = MOVETYPE_NONE;
        marker->server_flags |= SERVER_FLAG_NOT_SENT;
        marker->owner = ent;
        marker->think = AI_CoverSpotThink;
    }
    marker->s.origin = spot;
    // Overwritten rather than added to, so a reused marker keeps no flags from its last spot.
    marker->aiflags = marker_flags;
    marker->next_think = level.time + MARKER_THINK;
    g_engine.link_entity(marker);
    // The think function frees a marker that is not its owner's combat_goalent, and drops it when
    // the owner lacks AIFLAG_GOING_TO_COVER, so both must be set here.
    ent->combat_goalent = marker;
    ent->aiflags |= AIFLAG_FAST_RUN | AIFLAG_GOING_TO_COVER;
    return marker;
}

// Frees a marker; as its owner's spot, going to cover ends.
void DropMarker(Edict* marker) {
    Edict* owner = marker->owner;
    // An owner that has already taken another goal keeps that goal and its flags; only the marker
    // goes.
    if (owner && owner->combat_goalent == marker) {
        owner->combat_goalent = nullptr;
        owner->aiflags &= ~AIFLAG_GOING_TO_COVER;
    }
    ED_Free(marker);
}

bool RecentGunshot(const Edict* ent, float within) {
    return ent->noise_time > level.time - within && ent->noise_kind == NOISE_KIND_GUNSHOT;
}

// Sweeps the whole box 64 units straight back. Pitch is left out, so looking up or down does not
// tilt the path: at yaw 0 the test runs 64 units along negative x.
bool StepBackFree(Edict* ent) {
    Vector3 forward;
    Ang_ToVectors({0.0f, ent->s.angles[1], 0.0f}, &forward, nullptr, nullptr);
    Vector3 back;
    Vec_MultiplyAdd(ent->s.origin, -STEP_BACK, forward, back);
    const TraceResult tr = g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, back, ent, MASK_STEP);
    return tr.fraction == 1.0f && !tr.all_solid && !tr.start_solid;
}

void TakeAsEnemy(Edict* ent, Edict* threat) {
    AI_SetEnemy(ent, threat);
    if (ent->sight) {
        ent->sight(ent, threat);
    }
}

// A gang member to fall back to: a player member at once, else the nearest
// within range (a gun fighter passes over melee members); the nearest must
// be reachable by route within 1000 unless the seeker fights hand to hand.
Edict* FindGangMember(Edict* ent) {
    Edict* best = nullptr;
    float best_distance = REGROUP_RANGE;
    // The second bound keeps the loop inside the array whatever the count says.
    for (int slot = 0; slot < level.num_characters && slot < MAX_CHARACTERS; ++slot) {
        Edict* member = level.characters[slot];
        if (!member || member == ent || !Alive(member) || member->cast_group != ent->cast_group) {
            continue;
        }
        const float distance = Vec_Distance(ent->s.origin, member->s.origin);
        // A member closer than 384 who has an enemy of his own is passed over, players included,
        // because this test comes before the one for clients.
        if (distance < REGROUP_FAR && member->enemy) {
            continue;
        }
        if (member->client) {
            // Returned without the range limit or the route check that other members must pass.
            return member;
        }
        if (!IsMelee(ent) && IsMelee(member)) {
            continue;
        }
        if (distance < best_distance) {
            best = member;
            best_distance = distance;
        }
    }
    if (best && !IsMelee(ent)) {
        NavHop hop{};
        // A result of 0 is taken as no route. Failing here gives no member at all; the next
        // nearest is not tried.
        if (NAV_RouteToEntity(ent, -1, best, NAV_BOX_STEP, 0, &hop) == 0 ||
            static_cast<float>(hop.distance) > REGROUP_ROUTE) {
            return nullptr;
        }
    }
    return best;
}

}  // namespace

// The health a character must exceed to hold its ground in the cover routines. The more directly
// the threat faces it, the higher the bar; higher moral lowers it. With moral 2 the values are 40
// when not faced, 65 when in front and 90 when faced squarely. No threat gives the lowest one.
int AI_CourageThreshold(const Edict* ent, const Edict* threat) {
    const int m = ent->moral;
    if (!threat || !AI_InFront(threat, ent)) {
        return 56 - 8 * m;
    }
    if (!AI_FacesSquarely(threat, ent)) {
        return 91 - 13 * m;
    }
    return 126 - 18 * m;
}

// Sends a character into hiding from any source, not only its enemy, and without weighing courage.
// Returns 1 once a marker is placed, 0 when cover is barred or not found. Clients and characters
// are searched with mode -1, other sources with 0.
int AI_TakeCoverFrom(Edict* ent, Edict* source, int scared) {
    if (!ent || !source || (ent->aiflags & AIFLAG_NEVER_COVER)) {
        return 0;
    }
    const bool character = source->client || (source->server_flags & SERVER_FLAG_CHARACTER);
    Vector3 spot;
    if (!NAV_FindCoverSpot(ent, source, character ? -1 : 0, spot)) {
        return 0;
    }
    PlaceMarker(ent, spot, AIFLAG_FAST_RUN | AIFLAG_GOAL_MARKER);
    if (scared) {
        // While this flag is set, AI_CoverSpotThink skips the courage test that could end the
        // stay.
        ent->aiflags |= AIFLAG_SCARED;
    }
    if (AI_IsStanding(ent)) {
        Play(ent, ent->move_run);
    }
    return 1;
}

int AI_SeekCover(Edict* ent) {
    Edict* enemy = ent->enemy;
    // Refused while cover is barred or held off, within a second of cover_reached_time, without an
    // enemy, or when another combat goal is set. Followers are refused too, unless they hold
    // position and are not in group 1.
    if ((ent->aiflags & AIFLAG_NEVER_COVER) || level.time < ent->attack_hold_time ||
        (ent->leader && !(ent->aiflags & AIFLAG_HOLD_POSITION)) || ent->combat_goalent ||
        level.time - ent->cover_reached_time < 1.0f || !enemy || (ent->cast_group == 1 && ent->leader)) {
        return 0;
    }
    Vector3 spot;
    bool found = false;
    // The search comes last, so it runs only when a gun fighter faces an armed enemy who has him
    // in front and in clear shot. In this case courage is not weighed.
    const bool stand_and_hide = !IsMelee(ent) && !IsMelee(enemy) && (!enemy->client || AI_IsArmed(enemy)) &&
                                AI_InFront(enemy, ent) && AI_ClearShot(enemy, ent, 0) &&
                                NAV_FindCoverSpot(ent, enemy, 0, spot);
    if (stand_and_hide) {
        found = true;
    } else {
        const float distance = Vec_Distance(ent->s.origin, enemy->s.origin);
        // A hand-to-hand fighter against an armed enemy skips the courage test. Anyone else stays
        // and fights while health is above the threshold: with moral 2 and a squarely facing
        // enemy, 91 stays and 90 goes on to look for cover.
        if (IsMelee(ent) && AI_IsArmed(enemy)) {
            if (Com_Random15() % 10 < 3 || distance > MELEE_THREAT_NEAR) {
                found = NAV_FindCoverSpot(ent, enemy, -1, spot);
            }
        } else if (ent->health > AI_CourageThreshold(ent, enemy)) {
            return 0;
        }
        if (!found && ent->cast_group == 0) {
            found = NAV_FindCoverSpot(ent, enemy, -1, spot);
        } else if (!found) {
            if (Edict* member = FindGangMember(ent)) {
                // No cover search ran on this path, so the threat is recorded by hand;
                // AI_CoverSpotThink drops a marker whose owner has no cover_ent. The spot is where
                // the member stands now and does not follow him.
                ent->cover_ent = enemy;
                ent->cover_time = level.time;
                ent->cover_reached_time = level.time;
                spot = member->s.origin;
                found = true;
            } else {
                found = NAV_FindCoverSpot(ent, enemy, -1, spot);
            }
        }
    }
    if (found) {
        PlaceMarker(ent, spot, AIFLAG_GOAL_MARKER);
        ent->wait = -1.0f;   // no route wait holds it back on the way
    }
    // Evading is for those who did not simply hide; one that evades still
    // heads for the spot it found afterwards.
    if (!stand_and_hide && level.time - ent->evade_time >= EVADE_REPEAT && (found || Com_Random15() % 10 < 3) &&
        ent->moral < 3 && ent->move_evade && AI_IsStanding(ent) && AI_FacesSquarely(enemy, ent) &&
        AI_ClearShot(ent, enemy, 0) && ent->health > ent->health_max / 2) {
        // Starting the timer here allows one evade in four seconds. If a marker was placed, its
        // think turns the evade into a run.
        ent->evade_time = level.time;
        Play(ent, ent->move_evade);
        if (ent->backoff) {
            ent->backoff(ent, enemy);
        }
    }
    return found ? 1 : 0;
}

// Run by the marker, not the character. It first makes sure the owner still wants this spot, then
// judges the spot once the owner stands near it, and last looks for a better one. Each path either
// frees the marker or sets its next think, so leaving without one of these would stop the checks.
void AI_CoverSpotThink(Edict* marker) {
    Edict* owner = marker->owner;
    // A dead owner, or one that took another spot (or whose entity now
    // holds someone else), leaves the marker to nobody.
    if (!owner || !owner->in_use || owner->health <= 0 || owner->combat_goalent != marker) {
        ED_Free(marker);
        return;
    }
    Edict* threat = owner->cover_ent;
    // The threat must be the current enemy or have made a noise within the last five seconds;
    // otherwise hiding has no purpose and the marker goes.
    if (!(owner->aiflags & AIFLAG_GOING_TO_COVER) || !threat || !threat->in_use ||
        (threat != owner->enemy && !(threat->noise_time > level.time - 5.0f))) {
        DropMarker(marker);
        return;
    }
    // An evade begun together with the search for cover is cut short here, and the rest waits for
    // the next think a second later.
    if (owner->move_evade && owner->currentmove == owner->move_evade) {
        Play(owner, owner->move_run);
        marker->next_think = level.time + MARKER_THINK;
        return;
    }
    const float to_marker = Vec_Distance(owner->s.origin, marker->s.origin);
    if (to_marker < MARKER_BLOCK_CHECK) {
        const Vector3 maxs = {16.0f, 16.0f, 4.0f};
        // Tests the spot with the owner's box cut to 4 units above the origin. It is done only
        // within 256 units, and a blocked spot is given up.
        if (!AI_TraceClear(marker->s.origin, owner->mins, maxs, owner, MASK_STEP)) {
            DropMarker(marker);
            return;
        }
    }
    // The middle line of AI_CourageThreshold, whichever way the threat looks: 52 for moral 3.
    const int healthy_line = 91 - 13 * owner->moral;
    bool look = true;
    if (AI_IsStanding(owner) && to_marker < IN_COVER) {
        owner->ideal_yaw = G_YawBetween(owner, threat);
        AI_RecordSighting(owner, threat, Vec_Distance(owner->s.origin, threat->s.origin));
        // Recording a sighting can change the owner, so it is checked again before use. A marker
        // that has been replaced is freed here.
        if (!owner->in_use || owner->combat_goalent != marker) {
            if (marker->in_use && marker->owner == owner && owner->combat_goalent != marker) {
                ED_Free(marker);
            }
            return;
        }
        if (AI_ClearShot(threat, owner, 0)) {
            // Found out: the spot is no good.
            owner->aiflags &= ~(AIFLAG_GOING_TO_COVER | AIFLAG_SCARED);
            if (!IsMelee(owner)) {
                // Having been found, a gun fighter is kept from seeking cover again at once; a
                // hand-to-hand fighter may try again.
                owner->attack_hold_time = HOLD_IN_COVER;
            }
            DropMarker(marker);
            return;
        }
        if (!(owner->aiflags & AIFLAG_SCARED)) {
            const bool threat_faces = AI_InFront(threat, owner) != 0;
            bool seek = false;
            if (IsMelee(owner)) {
                NavHop hop{};
                // A hand-to-hand fighter has reason to stay hidden when an armed threat faces him,
                // or when the threat is over 256 away and has no route or one longer than that.
                seek = (AI_IsArmed(threat) && threat_faces) ||
                       (Vec_Distance(owner->s.origin, threat->s.origin) > THREAT_ROUTE &&
                        (NAV_RouteToEntity(owner, -1, threat, NAV_BOX_STEP, 0, &hop) == 0 ||
                         static_cast<float>(hop.distance) > THREAT_ROUTE));
            }
            // A brawler with no reason to move on weighs his courage as
            // anyone else does.
            if (!seek && owner->cast_group == 0 && threat_faces) {
                seek = true;
            } else if (!seek && owner->health > AI_CourageThreshold(owner, threat)) {
                // Enough health for this threat: the owner gives up the spot and is held off from
                // seeking another.
                owner->attack_hold_time = HOLD_IN_COVER;
                DropMarker(marker);
                return;
            }
            look = look || seek;
        }
    }
    marker->next_think = level.time + MARKER_WAIT;
    // No better spot is sought when the threat is beyond 2000, the owner is still over 384 from
    // the marker, or cover_reached_time is under two seconds old.
    if (!look || Vec_Distance(owner->s.origin, threat->s.origin) > THREAT_RANGE || to_marker > MARKER_NEAR ||
        level.time - owner->cover_reached_time < FALLBACK_REST) {
        return;
    }
    int mode;
    // With moral 3 the line is 52: health 51 searches with mode -1, 52 waits and 53 searches with
    // mode 1. Below moral 3 anyone at or above the line waits, while hand-to-hand fighters use -1
    // at any health.
    if (IsMelee(owner) || owner->health < healthy_line) {
        mode = -1;
    } else if (owner->moral < 3 || owner->health <= healthy_line) {
        return;   // waits where it is
    } else {
        mode = 1;
    }
    Vector3 spot;
    if (!NAV_FindCoverSpot(owner, threat, mode, spot)) {
        return;
    }
    // A new spot within 96 units is ignored, which spares the owner from shuffling between
    // near-equal places.
    if (Vec_Distance(spot, marker->s.origin) > MARKER_MOVE) {
        marker->s.origin = spot;
        g_engine.link_entity(marker);
        owner->combat_goalent = marker;
        owner->aiflags |= AIFLAG_GOING_TO_COVER | AIFLAG_FAST_RUN;
        Play(owner, owner->move_run);
        owner->wait = -1.0f;
        marker->next_think = level.time + MARKER_THINK;
    } else {
        // Close enough: the marker only checks on its owner from now on.
        marker->next_think = level.time + MARKER_THINK;
    }
}

// Chooses what follows an evade: run on to cover, step back again, fight, or forget the threat and
// stand. The enemy is considered before avoid_ent. Some close-range paths return without changing
// the move, so the caller cannot count on a new one.
void AI_EndEvade(Edict* ent) {
    Edict* threat = ent->enemy ? ent->enemy : ent->avoid_ent;
    if (ent->aiflags & AIFLAG_GOING_TO_COVER) {
        if (threat && ((threat->client && AI_HasDrawnWeapon(threat)) || RecentGunshot(threat, 2.0f))) {
            Play(ent, ent->move_run);
            return;
        }
    }
    const SightingRecord* r = threat ? AI_GetSighting(ent, threat) : nullptr;
    // A negative time means no sighting, so it must be ruled out before the age is compared with
    // four seconds.
    const bool recent = r && r->last_seen_time >= 0.0f && level.time - r->last_seen_time <= THREAT_MEMORY;
    const bool unhurt = level.time - ent->pain_debounce_until > 3.0f;
    // An avoided threat counts even just after pain; an enemy counts only once the pain timer is
    // more than three seconds past.
    if (threat && (threat == ent->avoid_ent || unhurt) && Alive(threat) && recent) {
        if (!threat->client) {
            // An avoided character who is not the enemy falls through and is forgotten below.
            if (threat == ent->enemy) {
                Play(ent, ent->move_run);
                return;
            }
        } else if (AI_HasDrawnWeapon(threat)) {
            ent->ideal_yaw = G_YawBetween(ent, threat);
            const float distance = Vec_Distance(ent->s.origin, threat->s.origin);
            if (distance < EVADE_NEAR) {
                // A timid character whom the player is not squarely facing gives ground only
                // within 64 units and with room behind; otherwise it does nothing yet. Bolder or
                // squarely faced ones turn on him.
                if (ent->moral <= 2 && !AI_FacesSquarely(threat, ent)) {
                    if (distance < STEP_BACK && StepBackFree(ent)) {
                        Play(ent, ent->move_evade);
                    }
                    return;
                }
                TakeAsEnemy(ent, threat);
                return;
            }
            if (AI_FacesSquarely(threat, ent) && AI_IsArmed(threat)) {
                // Cover comes first, then a step back, and a fight only within 400 units. If none
                // applies, the current move goes on.
                if (AI_SeekCover(ent)) {
                    Play(ent, ent->move_run);
                } else if (StepBackFree(ent)) {
                    Play(ent, ent->move_evade);
                } else if (distance < EVADE_ATTACK) {
                    TakeAsEnemy(ent, threat);
                }
                return;
            }
        }
    }
    if (threat) {
        // The hostile mark is lifted only from a sighting that is empty or over four seconds old;
        // a fresher one keeps it even though the threat is let go below.
        if (SightingRecord* mine = AI_GetSighting(ent, threat);
            mine && (mine->last_seen_time < 0.0f || level.time - mine->last_seen_time > THREAT_MEMORY)) {
            mine->flags &= ~SIGHT_FLAG_HOSTILE;
        }
    }
    // Both fields are compared, since one entity may be enemy and avoid_ent at once. With no
    // threat both are already null and nothing changes.
    if (ent->enemy == threat) {
        ent->enemy = nullptr;
    }
    if (ent->avoid_ent == threat) {
        ent->avoid_ent = nullptr;
    }
    Play(ent, ent->move_stand);
}
