// How a hurt character turns on whoever hurt it: a follower hurt by its own
// player first complains, then turns; everyone else makes the attacker an
// enemy.
#include "game/base/ai_flags.h"
#include "game/services/character_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"

namespace {
constexpr int FOLLOWER_GROUP = 1;

void Complain(Edict* target, Edict* attacker) {
    if (target->gender == 1) {
        Voice_Random(target, attacker, VOICE_MALE_COMPLAINT, 2);
    } else if (target->gender == 2) {
        Voice_Random(target, attacker, VOICE_FEMALE_COMPLAINT, 4);
    }
}

// Makes a and b enemies of each other in both memories.
void MutualEnemies(Edict* a, Edict* b) {
    // A direction without a record is skipped, and no hostile flag is set here; callers add that
    // through AI_MakeEnemy.
    for (const auto& [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
        if (SightingRecord* record = AI_GetSighting(self, other)) {
            AI_UnlinkMemory(self, record);
            AI_LinkMemory(self, record, SIGHT_ENEMY);
        }
    }
}

// A follower hurt by its own player. True when it turned on him.
bool FollowerHurtByLeader(Edict* target, Edict* attacker, float take) {
    // A single hit above 40 counts as a previous offence. With no enemy, a hit of 50 turns the
    // follower at once, while a hit of 10 brings a complaint and the next hit turns it.
    if (take > 40.0f) {
        target->missteam = 1;
    }
    const int hits_before = target->missteam;
    // Hits taken while it has an enemy are not counted, and only draw a complaint.
    if (!target->enemy) {
        target->missteam++;
    }
    if (target->enemy || hits_before <= 0 || !AI_GetSighting(target, attacker)) {
        Complain(target, attacker);
        return false;
    }
    // The player's other followers turn on the deserter, provided they have a record of it.
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        Edict* mate = &g_edicts[i];
        if (mate == target || !G_IsCharacter(mate) || mate->cast_group != FOLLOWER_GROUP || mate->leader != attacker ||
            !AI_GetSighting(mate, target)) {
            continue;
        }
        MutualEnemies(mate, target);
        AI_MakeEnemy(mate, target, 0);
        mate->enemy = target;
    }
    if (SightingRecord* record = AI_GetSighting(target, attacker)) {
        AI_UnlinkMemory(target, record);
        AI_LinkMemory(target, record, SIGHT_ENEMY);
    }
    // Leaving the group and the leader ends its standing as a follower, so later hits from the
    // player skip this function.
    target->cast_group = 0;
    target->leader = nullptr;
    AI_MakeEnemy(target, attacker, 0);
    target->enemy = attacker;
    return true;
}

}  // namespace

void AI_ReactToDamage(Edict* target, Edict* attacker, float take) {
    if (!target || !attacker || target->health <= 0 || !G_IsCharacterOrClient(target) ||
        !G_IsCharacterOrClient(attacker)) {
        return;
    }
    if (target->aiflags & AIFLAG_GOING_TO_COVER) {
        // At the cover spot, or without one, the run to cover ends and attack_hold_time is set two
        // seconds ahead. Hits farther away leave the run going.
        if (!target->combat_goalent || Vec_Distance(target->combat_goalent->s.origin, target->s.origin) < 48.0f) {
            target->aiflags &= ~AIFLAG_GOING_TO_COVER;
            target->combat_goalent = nullptr;
            target->attack_hold_time = level.time + 2.0f;
        }
    }
    if (attacker == target || attacker == target->enemy) {
        return;
    }
    // A follower that only complains stops here; one that turned goes on with cast_group 0.
    if (target->cast_group == FOLLOWER_GROUP && attacker->cast_group == FOLLOWER_GROUP && attacker->client &&
        !FollowerHurtByLeader(target, attacker, take)) {
        return;
    }
    if (!AI_GetSighting(target, attacker)) {
        AI_RecordSighting(target, attacker, Vec_Distance(target->s.origin, attacker->s.origin));
    }
    const SightingRecord* record = AI_GetSighting(target, attacker);
    // A friend's hit is let pass without a change of relation.
    if (record && record->relation == SIGHT_FRIEND) {
        return;
    }
    // Also reached without a record, when one of them holds no slot; AI_MakeEnemy then changes no
    // memory.
    if (!record || record->relation != SIGHT_ENEMY || !(record->flags & SIGHT_FLAG_HOSTILE)) {
        AI_MakeEnemy(target, attacker, 0);
    }
    if (attacker->client && attacker->cast_group != target->cast_group && target->enemy != attacker) {
        AI_SetEnemy(target, attacker);
    }
}
