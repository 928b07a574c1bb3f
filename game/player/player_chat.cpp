/*
 * Builds a player's chat line, checks it against flood limits and prints it to those who may hear
 * it. A line passes the mute check, gets its name prefix, is cut to length and must then get
 * through the flood check before it is remembered and sent. The flood memory is an array with one
 * record per client slot, holding recent chat times, a lock time and the last text. These times
 * are level times, so they are reset for a new level, and stale ones are also dropped whenever a
 * record is fetched.
 */
#include "game/player/player_chat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/base/game.h"
#include "game/base/limits.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "shared/shared.h"
#include "shared/dm_flags.h"

namespace {

constexpr int FLOOD_RING = 10;
constexpr int MAX_CHAT_TEXT = 150;

// What the chat remembers of one client slot.
struct ChatState {
    // Used as a ring; 0 marks an entry not yet used.
    float when[FLOOD_RING];        // the last chat times
    // Index of the newest entry, not of the next free one.
    int head;
    float locked_until;
    // Room for 150 characters, the newline and the terminator.
    char last_text[MAX_CHAT_TEXT + 2];
};
ChatState chat_states[MAX_GAME_CLIENTS];

ChatState* StateOf(const Edict* ent) {
    const int slot = G_EntityNumber(ent) - 1;
    if (slot < 0 || slot >= MAX_GAME_CLIENTS) {
        return nullptr;
    }
    ChatState* state = &chat_states[slot];
    // Level time starts again with every level: times still ahead of now
    // belong to an earlier level.
    for (float& t : state->when) {
        if (t > level.time) {
            t = 0.0f;
        }
    }
    // A lock is set at most flood_waitdelay seconds ahead, so one beyond that is stale. With a
    // delay of 10 at time 5, a lock until 300 is dropped, while one until 12 stands.
    if (state->locked_until > level.time + static_cast<float>(G_IntegerOf(gv.flood_waitdelay))) {
        state->locked_until = 0.0f;
    }
    return state;
}

// Flood protection; true when the text may be said.
bool FloodAllows(Edict* ent, ChatState* state, const char* text) {
    const int flood_msgs = G_IntegerOf(gv.flood_msgs);
    if (flood_msgs == 0) {
        return true;
    }
    if (level.time < state->locked_until) {
        g_engine.client_print(ent, PRINT_HIGH, "You can't talk for %d more seconds\n",
                              static_cast<int>(state->locked_until - level.time));
        return false;
    }
    // The ring holds 10 entries: the setting counts within 1..10.
    const int counted = std::clamp(flood_msgs, 1, FLOOD_RING);
    // Finds the entry `counted` messages back, the newest included. With head 2 and 4 messages
    // counted this gives -1, which wraps to 9.
    int i = state->head - counted + 1;
    if (i < 0) {
        i += FLOOD_RING;
    }
    const float per_second = gv.flood_persecond ? gv.flood_persecond->value : 4.0f;
    const float newest = state->when[state->head];
    // With 4 messages per 4 seconds, a fifth is refused when the first of the last four is less
    // than 4 seconds old.
    const bool too_fast = state->when[i] != 0.0f && level.time - state->when[i] < per_second;
    // The texts compared include the name prefix, so the same words said to the team and then to
    // all do not count as a repeat.
    const bool repeated = newest != 0.0f && level.time - newest < 1.0f && std::strcmp(text, state->last_text) == 0;
    if (too_fast || repeated) {
        const int wait = G_IntegerOf(gv.flood_waitdelay);
        // A refused text is not entered in the ring, and further attempts during the lock do not
        // lengthen it.
        state->locked_until = level.time + static_cast<float>(wait);
        g_engine.client_print(ent, PRINT_CHAT, "Flood protection:  You can't talk for %d seconds.\n", wait);
        return false;
    }
    state->head = (state->head + 1) % FLOOD_RING;
    state->when[state->head] = level.time;
    return true;
}

bool TeamChatHears(const Edict* sender, const Edict* other) {
    if (Player_IsTeamplay() && sender->client->pers.team == 0) {
        return other->client->pers.team == 0;   // spectators talk to spectators
    }
    return Player_AreTeammates(sender, other);
}

}  // namespace

void Chat_ResetLevel() {
    for (ChatState& state : chat_states) {
        state = ChatState{};
    }
}

void Player_Say(Edict* ent, bool team, bool whole_line) {
    if (!ent || !ent->client) {
        return;
    }
    if (g_engine.arg_count() < 2 && !whole_line) {
        return;
    }
    if (Vote_IsMutedAddress(ent)) {
        g_engine.client_print(ent, PRINT_HIGH, "You cannot talk.\n");
        return;
    }
    // Without teams a team message is turned into a public one and not dropped.
    if (!Player_IsTeamplay() && !(Player_DmFlags() & DF_SKIN_TEAMS)) {
        team = false;
    }

    char text[MAX_FORMAT_CHARS];
    std::snprintf(text, sizeof(text), team ? "<(%s)> " : "<%s> ", ent->client->pers.netname);
    const size_t prefix = std::strlen(text);
    if (whole_line) {
        // Here the command word itself is the first word said, so it is put back in front of its
        // arguments.
        std::snprintf(text + prefix, sizeof(text) - prefix, "%s %s", g_engine.arg_value(0),
                    g_engine.arg_string());
    } else {
        const char* said = g_engine.arg_string();
        const size_t length = std::strlen(said);
        if (said[0] == '"') {
            // One pair of surrounding quotes comes off; a lone quote leaves nothing.
            const size_t inner = length >= 2 && said[length - 1] == '"' ? length - 2 : length - 1;
            std::snprintf(text + prefix, sizeof(text) - prefix, "%.*s", static_cast<int>(inner),
                        said + 1);
        } else {
            std::snprintf(text + prefix, sizeof(text) - prefix, "%s", said);
        }
    }
    // The limit of 150 includes the name prefix. The newline goes on after the cut, so even the
    // longest line ends with one and still fits last_text. MAX_FORMAT_CHARS must be at least 152
    // for this.
    text[MAX_CHAT_TEXT] = 0;
    std::strcat(text, "\n");

    ChatState* state = StateOf(ent);
    if (!state || !FloodAllows(ent, state, text)) {
        return;
    }
    // Stored only once the text is accepted, since FloodAllows has to compare against the previous
    // one.
    Str_Copy(state->last_text, text, sizeof(state->last_text));

    if (Player_IsSet(gv.dedicated)) {
        // The text is passed as an argument and not as the format, so a percent sign typed by a
        // player is printed as it is.
        g_engine.client_print(nullptr, PRINT_CHAT, "%s", text);
    }
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* other = &g_edicts[i + 1];
        if (!other->in_use || !other->client) {
            continue;
        }
        if (team && !TeamChatHears(ent, other)) {
            continue;
        }
        g_engine.client_print(other, PRINT_CHAT, "%s", text);
    }
}
