// Kick votes: one vote at a time; a passed vote kicks the player and bans an
// address that was kicked before.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/player/player_chat.h"
#include "game/player/player_testing.h"
#include "game/player/player_commands_local.h"
#include "game/player/player_local.h"
#include "shared/shared.h"

namespace {

// Times are in seconds of level.time. A vote's timer is due after 15 seconds, sooner than the 20
// that must pass before another vote may start.
constexpr float VOTE_LENGTH = 15.0f;
constexpr float VOTE_EACH_PLAYER = 60.0f;
constexpr float VOTE_ANY = 20.0f;
constexpr int ADDRESS_SIZE = 64;

// The one vote there is. target and starter point at entities whose player can change, so
// Vote_Answer and Vote_EndThink read the target's address again and compare it with the copy taken
// at the start.
struct VoteState {
    Edict* target;
    char address[ADDRESS_SIZE];
    Edict* starter;
    int yes;
    // Ties the timer and the voters to this vote: Vote_Start copies it into the timer's count and
    // into the starter's last_vote. After a level reset it is 0 and the first vote gets 1, so a
    // cleared voter has not voted yet.
    uint8_t number;
    float start_time;
    Edict* timer;
};
VoteState vote;
// Holds a single address, that of the latest passed vote. It outlasts Vote_ResetLevel, so a second
// kick on a later level can still lead to the ban.
char last_kicked_address[ADDRESS_SIZE];

struct VoterState {
    // Number of the vote this player last started or answered; equal to vote.number means the
    // voice is used up.
    uint8_t last_vote;
    float started;
};
VoterState voters[MAX_GAME_CLIENTS];

// Client entities start at 1, so entity 1 uses slot 0. The world entity gives -1 and, like any
// entity past the client range, gets null.
VoterState* VoterOf(const Edict* ent) {
    const int slot = G_EntityNumber(ent) - 1;
    return slot >= 0 && slot < MAX_GAME_CLIENTS ? &voters[slot] : nullptr;
}

void AddressOf(const Edict* ent, char (&address)[ADDRESS_SIZE]) {
    Str_Copy(address, Info_GetValue(ent->client->pers.userinfo, "ip"), sizeof(address));
}

bool Connected(const Edict* ent) {
    return ent && ent->in_use && ent->client && ent->client->pers.connected;
}

// The timer entity of the running vote; its level may have ended.
bool Running() {
    // The timer's entity can be freed and reused for something else, so the pointer alone proves
    // nothing: class name and vote number must match too.
    return vote.timer && vote.timer->in_use && vote.timer->classname &&
           std::strcmp(vote.timer->classname, "vote_timer") == 0 && vote.timer->count == vote.number;
}

// Leaves number, address and start_time alone: Vote_Start counts the number on from here, and the
// 20-second pause still runs from the start of the ended vote.
void EndVote() {
    vote.target = nullptr;
    vote.starter = nullptr;
    vote.yes = 0;
    // Must come before the pointer is cleared, and frees the entity only while it is still this
    // vote's timer.
    if (Running()) {
        ED_Free(vote.timer);
    }
    vote.timer = nullptr;
}

// The target must have a client. In team play a target on team 0 is open to voters of every team;
// otherwise voter and target must share one.
bool MayVote(const Edict* voter, const Edict* target) {
    return !Player_IsTeamplay() || target->client->pers.team == 0 ||
           voter->client->pers.team == target->client->pers.team;
}

// Half of the connected players who may vote, rounded down, but at least 3. The target counts as
// well. With 4 players 4 / 2 = 2 is raised to 3; with 11 the result is 5.
int VotesRequired() {
    int count = 0;
    for (int i = 0; i < game.maxclients; ++i) {
        const Edict* ent = &g_edicts[i + 1];
        if (Connected(ent) && vote.target && vote.target->client && MayVote(ent, vote.target)) {
            ++count;
        }
    }
    return count / 2 < 3 ? 3 : count / 2;
}

// A time still ahead of now belongs to an earlier level: it is forgotten.
bool Within(float& since, float seconds) {
    // Zero means no start time is recorded. The reference lets the reset stick in the caller's
    // record. With a 60-second limit, a start at 100 still blocks at 159 and no longer at 160.
    if (since > level.time) {
        since = 0.0f;
    }
    return since != 0.0f && level.time - since < seconds;
}

// Returns a connected player or null; on null the caller has already been told why and shown the
// player list, so Vote_Start just returns.
Edict* FindTarget(Edict* ent, const char* name) {
    char* end = nullptr;
    const long id = std::strtol(name, &end, 10);
    // The whole text must be a number within the client range to count as an id. With 16 clients
    // "4" means entity 4, even if someone is named "4", while "4x" and "99" are looked up as
    // names.
    if (end != name && *end == 0 && id >= 1 && id <= game.maxclients) {
        Edict* target = &g_edicts[id];
        if (!Connected(target)) {
            g_engine.client_print(ent, PRINT_HIGH,
                                  "\nUnable to match id '%i' with a current player.\n\nValid player id's are:\n\n",
                                  static_cast<int>(id));
            Player_ListPlayers(ent);
            return nullptr;
        }
        return target;
    }
    // Case is ignored, and of several players with the same name the lowest slot wins.
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* other = &g_edicts[i + 1];
        if (Connected(other) && strcasecmp(other->client->pers.netname, name) == 0) {
            return other;
        }
    }
    g_engine.client_print(ent, PRINT_HIGH,
                          "\nUnable to match '%.63s' with a current player.\n\nTry using a player id from the following "
                          "list (eg. 'vote ban 4'):\n\n",
                          name);
    Player_ListPlayers(ent);
    return nullptr;
}

}  // namespace

// True for a player whose address is that of the last kicked one; Vote_Answer refuses such a
// player's vote. False while nobody has been kicked.
bool Vote_IsMutedAddress(const Edict* ent) {
    if (!last_kicked_address[0] || !ent->client) {
        return false;
    }
    char address[ADDRESS_SIZE];
    AddressOf(ent, address);
    return std::strcmp(address, last_kicked_address) == 0;
}

void Vote_ResetLevel() {
    // The timer entity went with the old level's entities.
    vote = VoteState{};
    // Cleared together with vote.number: the numbering begins again, and an old last_vote could
    // otherwise equal a new vote's number.
    for (VoterState& v : voters) {
        v = VoterState{};
    }
}

void Vote_Reset() {
    Vote_ResetLevel();
    last_kicked_address[0] = 0;
}

void Vote_Command(Edict* ent) {
    if (std::strcmp(g_engine.arg_value(1), "ban") != 0) {
        g_engine.client_print(ent, PRINT_HIGH, "Unknown voting command.\n");
        return;
    }
    const char* name = g_engine.arg_value(2);
    if (!name[0]) {
        g_engine.client_print(ent, PRINT_HIGH, "You must supply a name\n");
        return;
    }
    Vote_Start(ent, name);
}

// Every check comes before the first change, so a refused attempt neither disturbs a running vote
// nor uses up the starter's 60 seconds.
void Vote_Start(Edict* ent, const char* name) {
    VoterState* starter = VoterOf(ent);
    if (!starter) {
        return;
    }
    if (Within(starter->started, VOTE_EACH_PLAYER)) {
        g_engine.client_print(ent, PRINT_HIGH, "You can only VOTE once per 60 seconds\n");
        return;
    }
    if (Within(vote.start_time, VOTE_ANY)) {
        g_engine.client_print(ent, PRINT_HIGH, "Only one VOTE per 20 seconds allowed\n");
        return;
    }
    Edict* target = FindTarget(ent, name);
    if (!target) {
        return;
    }
    if (Player_IsTeamplay() && target->client->pers.team != ent->client->pers.team) {
        g_engine.client_print(ent, PRINT_HIGH, "You cannot kick a member of the other team.\n");
        return;
    }
    char address[ADDRESS_SIZE];
    AddressOf(target, address);
    // Without an address the vote could not recognise its target later, so it is refused here.
    if (!address[0]) {
        g_engine.client_print(ent, PRINT_HIGH, "%s has an unknown IP address\n", target->client->pers.netname);
        return;
    }
    if (std::strstr(address, "loopback")) {
        g_engine.client_print(ent, PRINT_HIGH, "%s is running the server, cannot BAN host\n",
                              target->client->pers.netname);
        return;
    }

    // Clears what is left of the previous vote, including its timer, before the new number is
    // given out.
    EndVote();
    vote.target = target;
    Str_Copy(vote.address, address, sizeof(vote.address));
    vote.starter = ent;
    vote.number++;
    // The starter counts as the first yes, and last_vote below keeps the same player from
    // answering again.
    vote.yes = 1;
    vote.start_time = level.time;
    starter->last_vote = vote.number;
    starter->started = level.time;
    g_engine.client_print(ent, PRINT_HIGH, "You have voted to kick/ban %s.\nAwaiting responses from other players.\n",
                          target->client->pers.netname);
    g_engine.client_print(nullptr, PRINT_HIGH, "%s formed a vote to kick/ban %s.\n", ent->client->pers.netname,
                          target->client->pers.netname);

    Edict* timer = ED_Alloc();
    timer->classname = "vote_timer";
    timer->owner = target;
    // Running compares this with vote.number, so a timer left from another vote is not taken for
    // this one.
    timer->count = vote.number;
    timer->think = Vote_EndThink;
    timer->next_think = level.time + VOTE_LENGTH;
    vote.timer = timer;

    // Needs vote.target, set above; without it the count would be 0 and the result the bare
    // minimum of 3.
    const int required = VotesRequired();
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* other = &g_edicts[i + 1];
        if (other == ent || !Connected(other) || !MayVote(other, target)) {
            continue;
        }
        g_engine.client_print(other, PRINT_CHAT,
                              ">> %s has voted to BAN %s. Type 'yes' in the consol if you agree, 'no' if you "
                              "disagree. %i votes required.",
                              ent->client->pers.netname, target->client->pers.netname, required);
    }
}

// The requirement is worked out anew on each call, so players joining or leaving during the vote
// can change it.
bool Vote_Passed() {
    return vote.yes >= VotesRequired();
}

// The command word itself is the answer: "no" in any case lowers the tally, any other word that
// reaches this function raises it.
void Vote_Answer(Edict* ent) {
    const char* word = g_engine.arg_value(0);
    VoterState* voter = VoterOf(ent);
    if (!Running() || !vote.target || !voter) {
        g_engine.client_print(ent, PRINT_HIGH, "Nothing to \"%.16s\" with.\n", word);
        return;
    }
    if (ent == vote.target) {
        return;
    }
    if (voter->last_vote == vote.number) {
        g_engine.client_print(ent, PRINT_HIGH, "You've already voted once.\n");
        return;
    }
    // Has to precede the team and address checks, which read the target's client.
    if (!Connected(vote.target)) {
        g_engine.client_print(ent, PRINT_HIGH, "The player has already left.\n");
        EndVote();
        return;
    }
    if (Player_IsTeamplay() && vote.target->client->pers.team != ent->client->pers.team) {
        g_engine.client_print(ent, PRINT_HIGH, "You cannot vote, %s is not on your team.\n",
                              vote.target->client->pers.netname);
        return;
    }
    if (Vote_IsMutedAddress(ent)) {
        g_engine.client_print(ent, PRINT_HIGH, "You cannot vote.\n");
        return;
    }
    char address[ADDRESS_SIZE];
    AddressOf(vote.target, address);
    if (!address[0]) {
        g_engine.client_print(ent, PRINT_HIGH, "%s has an unknown IP address\n", vote.target->client->pers.netname);
        EndVote();
        return;
    }
    // The same entity can hold a different player by now; a changed address ends the vote rather
    // than turning it on the newcomer.
    if (std::strcmp(address, vote.address) != 0) {
        g_engine.client_print(ent, PRINT_HIGH, "The player has left or been replaced with another player\n");
        EndVote();
        return;
    }
    // Set only after all checks, so a refused answer does not use up the player's vote.
    voter->last_vote = vote.number;
    if (strcasecmp(word, "no") == 0) {
        if (Connected(vote.starter)) {
            g_engine.client_print(vote.starter, PRINT_HIGH, "The vote did not succeed.\n");
        }
        g_engine.client_print(ent, PRINT_HIGH, "Objection noted.\n");
        // A no cancels a yes and the vote runs on: with 3 required and yes at 2, it drops to 1 and
        // two more are needed.
        vote.yes--;
        return;
    }
    vote.yes++;
    if (Vote_Passed()) {
        // Ends the vote at once instead of waiting for the timer. The call frees the timer entity
        // and clears the vote, so neither may be used afterwards.
        Vote_EndThink(vote.timer);
        return;
    }
    g_engine.client_print(ent, PRINT_HIGH, "Vote recorded, awaiting votes from other players.\n");
}

// Only an address of digits, dots and ":" becomes a filter command.
static bool IsAddressText(const char* text) {
    if (!text[0]) {
        return false;
    }
    for (const char* p = text; *p; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == ':')) {
            return false;
        }
    }
    return true;
}

// Reached from the timer after 15 seconds or directly from Vote_Answer once enough have agreed.
void Vote_EndThink(Edict* timer) {
    if (timer != vote.timer || !Running()) {
        ED_Free(timer);   // the timer of an older vote
        return;
    }
    Edict* target = vote.target;
    bool valid = Connected(target);
    if (valid) {
        char address[ADDRESS_SIZE];
        AddressOf(target, address);
        // An address that has become empty still counts as the same player here; only a different
        // one makes the result void.
        valid = !address[0] || std::strcmp(address, vote.address) == 0;
    }
    if (valid && Vote_Passed()) {
        g_engine.broadcast_print(PRINT_HIGH, "%s was kicked by unanimous vote (next time they will be banned).\n",
                                 target->client->pers.netname);
        // Compared before the address is stored below, so a first passed vote only kicks. Another
        // passed vote against the same address also blocks it, unless someone else was kicked in
        // between.
        if (std::strcmp(vote.address, last_kicked_address) == 0 && IsAddressText(vote.address)) {
            g_engine.broadcast_print(PRINT_HIGH, "Blocking %s from returning to game.\n", vote.address);
            // The fixed text takes 10 characters, the address at most 63 and the end mark 1: 74 of
            // the 80 bytes.
            char command[ADDRESS_SIZE + 16];
            std::snprintf(command, sizeof(command), "sv addip %s\n", vote.address);
            g_engine.add_command_text(command);
        }
        char command[32];
        // The kick command takes the client slot, counted from 0: entity 4 is "kick 3".
        std::snprintf(command, sizeof(command), "kick %i\n", G_EntityNumber(target) - 1);
        g_engine.add_command_text(command);
        Str_Copy(last_kicked_address, vote.address, sizeof(last_kicked_address));
    } else if (valid && Connected(vote.starter)) {
        g_engine.client_print(vote.starter, PRINT_HIGH, "Vote did not succeed.\n");
    }
    // Comes last because Vote_Passed and the messages above still need the target, the starter and
    // the tally; it also frees the timer.
    EndVote();
}
