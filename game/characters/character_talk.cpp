// Characters standing around talk: to the player who walks up, to their
// leader and to each other. AI_FindTalkPartner picks whom to turn to;
// AI_TalkThink, the think of the stand and gesture moves, decides whether
// the character speaks now and which lines it speaks from.
#include <array>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"

namespace {
constexpr uint32_t SIGHT_FLAG_NO_CONVERSATION = 0x1000;

constexpr float PARTNER_RANGE = 500.0f;
constexpr float PLAYER_PARTNER_RANGE = 300.0f;
constexpr float PLAYER_SEEN_WITHIN = 3.0f;
constexpr float LEADER_QUIET_FOR = 4.0f;
constexpr float PARTNER_SEEN_WITHIN = 1.0f;
constexpr float SEARCH_INTERVAL = 2.0f;

constexpr float TALK_RANGE = 600.0f;
constexpr float LEADER_NEAR = 384.0f;
constexpr float PAUSE = 9.0f;                 // between a character's own lines
constexpr float FIRST_PLAYER_QUIET = 3.2f;
constexpr float TURN_GAP = 1.6f;              // the other's last line must be this old
constexpr float ANSWER_WINDOW = 2.4f;         // a direct answer follows within this
constexpr float TURF_TALK_HOLD = 3.0f;

enum SPEECH_MODE : int { SPEECH_PLAIN = 0, SPEECH_AFTER_WARNING = 2 };

struct Lines {
    VoiceLine* table;
    int count;
};

// The lines of each situation, female (0) and male (1).
struct TalkVoices {
    Lines greeting;          // a neutral greets the player
    Lines neutral_reply;     // a neutral in talk state with the player
    Lines warning;           // a gang member meets a player of another group (count 1: line 0 only)
    Lines insult[3];         // the answer to a polite, rude, insulting player
    Lines chat;              // one character to another
    Lines wounded;           // a hurt follower to its leader (none for women)
};

const std::array<TalkVoices, 2> TALK_VOICES = {{
    {{VOICE_FEMALE_GREETING, 16},
     {VOICE_FEMALE_INSULT_1, 5},
     {VOICE_FEMALE_PUT_AWAY, 4},
     {{VOICE_FEMALE_INSULT_1, 5}, {VOICE_FEMALE_INSULT_2, 4}, {VOICE_FEMALE_INSULT_3, 3}},
     {VOICE_FEMALE_CHAT, 16},
     {nullptr, 0}},
    {{VOICE_MALE_GREETING, 16},
     {VOICE_MALE_SHORT_REPLY, 2},
     {VOICE_MALE_TRESPASS, 1},
     {{VOICE_PLAYER_INSULT_MILD, 11}, {VOICE_PLAYER_INSULT_HARD, 17}, {VOICE_PLAYER_INSULT_WORST, 2}},
     {VOICE_MALE_CHAT, 20},
     {VOICE_MALE_WOUNDED, 2}},
}};

// Story characters who meet a stranger with their own turf line.
constexpr std::array<int, 7> OWN_TURF_LINE_NAMES = {35, 50, 51, 52, 67, 85, 86};

bool Living(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0;
}

float Distance(const Edict* a, const Edict* b) {
    return Vec_Distance(a->s.origin, b->s.origin);
}

bool SpokeWithin(const Edict* ent, float seconds) {
    return ent->last_talk_time > 0.0f && ent->last_talk_time > level.time - seconds;
}

void Say(Edict* speaker, Edict* listener, const Lines& lines) {
    if (!lines.table) {
        return;
    }
    if (lines.count > 1) {
        Voice_Random(speaker, listener, lines.table, lines.count);
    } else {
        Voice_Specific(speaker, listener, lines.table, 0);
    }
}

// The entity a memory record is of, when it is still in use.
Edict* RecordEntity(const SightingRecord* record) {
    const int n = record->entity_number;
    if (n <= 0 || n >= g_exports.num_edicts) {
        return nullptr;
    }
    Edict* e = &g_edicts[n];
    return e->in_use ? e : nullptr;
}

// The nearest in one memory list that looks at ent and may talk.
Edict* NearestListener(Edict* ent, const SightingRecord* list, float& best) {
    Edict* found = nullptr;
    for (const SightingRecord* r = list; r; r = r->next) {
        if (r->last_seen_time < 0.0f || r->last_seen_time < level.time - PARTNER_SEEN_WITHIN) {
            continue;
        }
        Edict* other = RecordEntity(r);
        if (!other || other == ent || !AI_FacesSquarely(other, ent) || !(other->aiflags & AIFLAG_MAY_TALK) ||
            (other->aiflags & AIFLAG_SILENT)) {
            continue;
        }
        const float d = Distance(ent, other);
        if (d < best) {
            best = d;
            found = other;
        }
    }
    return found;
}

bool SaysOwnTurfLine(const Edict* ent) {
    for (int name : OWN_TURF_LINE_NAMES) {
        if (ent->name_index == name) {
            return true;
        }
    }
    return false;
}

// The first-time warning has never been said on this level.
bool WarningUnsaid(const Lines& warning) {
    for (int i = 0; i < warning.count; ++i) {
        if (warning.table[i].last_played > 0.0f) {
            return false;
        }
    }
    return true;
}

// A gang member of another group than the player: warns while the warning
// was never said, then answers the player's rudeness (and fights the
// insulting).
void AnswerStranger(Edict* self, Edict* player, SightingRecord* record, const TalkVoices& voices) {
    if (EP_OnCharacterSpeech(self, player, SPEECH_AFTER_WARNING)) {
        return;
    }
    if (SaysOwnTurfLine(self)) {
        const NamedVoices* named = Voice_Named(self->name_index);
        if (named && named->own && named->own_count > VOICE_OWN_TURF_WARNING) {
            Voice_Specific(self, player, named->own, VOICE_OWN_TURF_WARNING);
        }
    } else if (WarningUnsaid(voices.warning)) {
        Say(self, player, voices.warning);
        record->flags |= SIGHT_FLAG_TALKED;
    } else {
        const int level_of_rudeness = player->profanity_level < 1 ? 1 : player->profanity_level > 3 ? 3
                                                                                                     : player->profanity_level;
        Say(self, player, voices.insult[level_of_rudeness - 1]);
        if (level_of_rudeness == 3) {
            AI_MakeEnemy(self, player, 0);
        }
    }
    Voice_SetLastConversationTime(level.time + TURF_TALK_HOLD);
}

}  // namespace

int AI_FindTalkPartner(Edict* ent) {
    if (!Living(ent) || !ent->talk || ent->goal_ent || ent->enemy) {
        return 0;
    }
    float best = PARTNER_RANGE;
    Edict* candidate = nullptr;

    if (Edict* remembered = ent->talk_ent) {
        if (!remembered->in_use || !AI_GetSighting(ent, remembered)) {
            ent->talk_ent = nullptr;
            return 0;
        }
        const SightingRecord* record = AI_GetSighting(ent, remembered);
        if (record->last_seen_time >= 0.0f && record->last_seen_time >= level.time - PARTNER_SEEN_WITHIN &&
            AI_FacesSquarely(remembered, ent) && Distance(ent, remembered) < best) {
            candidate = remembered;
        }
    }

    const int max_clients = game.maxclients;
    for (int i = 1; i <= max_clients; ++i) {
        Edict* player = &g_edicts[i];
        if (!Living(player) || !player->client) {
            continue;
        }
        const SightingRecord* record = AI_GetSighting(ent, player);
        if (!record || record->distance >= PLAYER_PARTNER_RANGE || record->last_seen_time < 0.0f ||
            record->last_seen_time < level.time - PLAYER_SEEN_WITHIN) {
            continue;
        }
        const bool quiet_leader = ent->leader == player && !SpokeWithin(player, LEADER_QUIET_FOR);
        if (!quiet_leader && !AI_FacesSquarely(player, ent)) {
            continue;
        }
        if (candidate && candidate->client && candidate->last_talk_time > player->last_talk_time) {
            continue;
        }
        candidate = player;
    }

    if (!candidate) {
        if (ent->talk_search_time > level.time) {
            return 0;
        }
        ent->talk_search_time = level.time + SEARCH_INTERVAL;
        for (const SightingRecord* list : {ent->friend_memory, ent->neutral_memory, ent->enemy_memory}) {
            candidate = NearestListener(ent, list, best);
            if (candidate) {
                break;
            }
        }
        if (!candidate) {
            return 0;
        }
    }

    ent->talk_ent = candidate;
    // The talk-at-once flag only spares the turn to a partner not faced.
    if (AI_FacesSquarely(ent, candidate) || !ent->move_avoid_walk) {
        ent->talk(ent);
    } else if (ent->aiflags & AIFLAG_TALK_AT_ONCE) {
        ent->aiflags &= ~AIFLAG_TALK_AT_ONCE;
    } else {
        ent->ideal_yaw = G_YawBetween(ent, candidate);
        ent->currentmove = ent->move_avoid_walk;
        ent->aiflags |= AIFLAG_MAY_TALK;
    }
    return 1;
}

void AI_TalkThink(Edict* self, int gender) {
    if (!Living(self) || level.camera_active != 0.0f || !(self->aiflags & AIFLAG_MAY_TALK) || self->enemy) {
        return;
    }
    Edict* partner = self->talk_ent;
    if (!partner) {
        return;
    }
    if (!partner->in_use || Distance(self, partner) > TALK_RANGE || !AI_FacesSquarely(partner, self)) {
        self->talk_ent = nullptr;
        return;
    }
    if (partner == &g_edicts[1] && !SpokeWithin(partner, FIRST_PLAYER_QUIET) && SpokeWithin(self, PAUSE)) {
        return;
    }
    const TalkVoices& voices = TALK_VOICES[gender == 1 ? 1 : 0];

    if (Edict* leader = self->leader; leader && leader->in_use && Distance(self, leader) < LEADER_NEAR) {
        if (gender == 1 && self->health < self->health_max / 2 && !SpokeWithin(self, PAUSE)) {
            Say(self, leader, voices.wounded);
        }
        return;
    }

    if (partner->health <= 0 || !AI_CanSee(self, partner)) {
        self->talk_ent = nullptr;
        return;
    }
    SightingRecord* record = AI_GetSighting(self, partner);
    if (!record || (record->flags & SIGHT_FLAG_NO_CONVERSATION)) {
        return;
    }

    // Turns: never over the other's last line; a fresh line after the
    // pause, or a direct answer to the other's line to us.
    if (SpokeWithin(partner, TURN_GAP)) {
        return;
    }
    // The talk keys stamp the listener's talk time in the very frame the
    // player speaks (it marks the listener as in a conversation): that
    // stamp is no line of ours, so the answer still comes 1.6 to 2.4 s
    // later instead of after the whole pause. Two characters who spoke in
    // the same frame do not answer each other.
    const float theirs = partner->last_talk_time;
    const bool after_ours = theirs > self->last_talk_time || (partner->client && theirs == self->last_talk_time);
    // A player's last line was said to us also when it answered our question,
    // though someone else has spoken to him since (which turns his talk_ent).
    const bool to_us = partner->talk_ent == self ||
                       (partner->client && partner->response_ent == self && partner->last_response_time == theirs);
    const bool answers = (partner->client || theirs > 0.0f) && to_us &&
                         theirs > 0.0f && theirs >= level.time - ANSWER_WINDOW && theirs <= level.time - TURN_GAP &&
                         after_ours && !SpokeWithin(self, TURN_GAP);
    if (SpokeWithin(self, PAUSE) && !answers) {
        return;
    }

    // A story character's line may send it off on a job move of its own;
    // then it goes, rather than turning back to the one it spoke to.
    const CastMove* move_before = self->currentmove;
    if (partner->client) {
        if (self->cast_group == 0) {
            const bool talked = (record->flags & SIGHT_FLAG_TALKED) != 0;
            if (!EP_OnCharacterSpeech(self, partner, talked ? SPEECH_AFTER_WARNING : SPEECH_PLAIN)) {
                Say(self, partner, talked ? voices.neutral_reply : voices.greeting);
            }
        } else if (self->cast_group != partner->cast_group) {
            AnswerStranger(self, partner, record, voices);
        } else {
            return;
        }
    } else if (!EP_OnCharacterSpeech(self, partner, SPEECH_PLAIN)) {
        Say(self, partner, voices.chat);
    }

    if (self->last_talk_time == level.time && self->talk_ent == partner && self->currentmove == move_before) {
        if (AI_FacesSquarely(self, partner)) {
            if (self->currentmove && self->currentmove == self->move_stand && self->talk) {
                self->talk(self);
            }
        } else if (self->avoid) {
            self->avoid(self, partner, 1);
        }
    }
}
