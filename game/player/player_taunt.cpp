// Deathmatch taunts: the talk keys aimed at another player say a line to it
// (insults to enemies, hold / follow / greetings to team mates) and play a
// gesture.
#include <cstring>

#include "game/services/character_services.h"
#include "game/base/voice_tables.h"
#include "game/base/game.h"
#include "game/base/limits.h"
#include "game/player/player_local.h"
#include "game/player/player_talk.h"

namespace {

constexpr float TAUNT_SPACING = 2.0f;
constexpr int GESTURE_PRIORITY = 2;
constexpr int GESTURE_ALLOWED_BELOW = 3;
constexpr int GENDER_FEMALE = 2;

struct Gesture {
    int first;
    int last;
};
constexpr Gesture GESTURES[] = {{36, 46}, {46, 62}, {62, 77}};

struct VoiceChoice {
    VoiceLine* table;
    int count;
};

constexpr float NEVER = -1.0e9f;
float taunt_times[MAX_GAME_CLIENTS];

float* TauntTimeOf(const Edict* player) {
    const int slot = G_EntityNumber(player) - 1;
    if (slot < 0 || slot >= MAX_GAME_CLIENTS) {
        return nullptr;
    }
    // A time ahead of now belongs to an earlier level.
    if (taunt_times[slot] > level.time) {
        taunt_times[slot] = NEVER;
    }
    return &taunt_times[slot];
}

bool Contains(const char* word, const char* part) {
    return word && std::strstr(word, part) != nullptr;
}

VoiceChoice TauntFor(const Edict* player, const Edict* target, const char* word) {
    const bool female = player->gender == GENDER_FEMALE;
    const bool enemy = !Player_IsTeamplay() || player->client->pers.team != target->client->pers.team;
    if (enemy) {
        if (Contains(word, "key1")) {
            return female ? VoiceChoice{VOICE_TAUNT_FEMALE_INSULT, 4} : VoiceChoice{VOICE_PLAYER_INSULT_HARD, 17};
        }
        return female ? VoiceChoice{VOICE_TAUNT_FEMALE_SHORT, 3} : VoiceChoice{VOICE_TAUNT_MALE_SHORT, 2};
    }
    if (Contains(word, "key3")) {
        return female ? VoiceChoice{VOICE_TAUNT_FEMALE_HOLD, 5} : VoiceChoice{VOICE_PLAYER_HOLD, 5};
    }
    if (Contains(word, "key2")) {
        return female ? VoiceChoice{VOICE_TAUNT_FEMALE_FOLLOW, 7} : VoiceChoice{VOICE_PLAYER_FOLLOW, 5};
    }
    if (female) {
        return {VOICE_TAUNT_FEMALE_GREETING, 16};
    }
    return target->gender == GENDER_FEMALE ? VoiceChoice{VOICE_TAUNT_MALE_TO_FEMALE, 3}
                                           : VoiceChoice{VOICE_TAUNT_MALE_GREETING, 10};
}

}  // namespace

void Taunt_ResetLevel() {
    for (float& t : taunt_times) {
        t = NEVER;
    }
}

void Player_Taunt(Edict* player, Edict* target) {
    if (!player || !player->client || !target || !target->client) {
        return;
    }
    GameClient* client = player->client;
    if (player->solid == SOLID_NOT || (client->ps.move.move_flags & MOVE_CROUCHED)) {
        return;
    }
    float* last = TauntTimeOf(player);
    if (!last || level.time - *last < TAUNT_SPACING) {
        return;
    }
    *last = level.time;
    const VoiceChoice choice = TauntFor(player, target, g_engine.arg_value(0));
    Voice_Random(player, target, choice.table, choice.count);

    if (client->anim_priority < GESTURE_ALLOWED_BELOW) {
        const Gesture& g = GESTURES[Com_Random15() % 3];
        client->anim_priority = GESTURE_PRIORITY;
        client->anim_reverse = 0;
        player->s.frame = g.first;
        client->anim_end = g.last;
    }
}
