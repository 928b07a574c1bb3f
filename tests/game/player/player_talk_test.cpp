// The talk keys: finding whom the player looks at, talk and insults, the hire
// dialogue, orders to followers, and taunts between players in deathmatch.
// The characters here are built by hand: a solid box with the character
// flag, a talk routine and its memory record of the player.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "game/services/character_services.h"
#include "game/base/voice_tables.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"
#include "game/base/utils.h"
#include "game/player/player_hud.h"
#include "game/player/player_talk.h"
#include "support/game_fixture.h"

namespace {

// A talk routine is a plain function pointer and cannot reach the fixture, so calls are counted in
// a global. Start sets it back to 0 once the player has joined.
int talk_calls = 0;
void CountTalk(Edict*) {
    ++talk_calls;
}

// Holds the arguments of the answer routine in the order they were received, so a test can check
// who was passed first. Start clears it.
std::vector<std::tuple<Edict*, Edict*, int>> responses;
void RecordResponse(Edict* self, Edict* other, int number) {
    responses.emplace_back(self, other, number);
}

// The place in ps.stats that shows which kind of talk key was taken last. The tests below read 1
// for friendly talk, 3 for an insult, 7 and 8 for hiring, and 9 for a key that led to no ordinary
// talk.
constexpr int TALK_DISPLAY = 22;

// The voice line whose recording is `sound`, or null.
const VoiceLine* LineWithSound(const std::string& sound) {
    // Lines without a recording have a null sound and must be skipped before the comparison, since
    // comparing a std::string with a null pointer is undefined. If two lines share a recording,
    // the first one found is returned.
    for (const VoiceTable& table : Voice_Tables()) {
        for (int i = 0; i < table.count; ++i) {
            if (table.lines[i].sound && sound == table.lines[i].sound) {
                return &table.lines[i];
            }
        }
    }
    return nullptr;
}

// Compares the text, so a line that stands in two tables is accepted for either. The caller gives
// the count, which lets a test check a slice, such as the two lines at price + pair * 2.
bool InTable(const std::string& line, const VoiceLine* table, int count) {
    for (int i = 0; i < count; ++i) {
        if (line == table[i].text) {
            return true;
        }
    }
    return false;
}

// A test starts a level, builds characters by hand, points the view with LookAt, and issues a key
// with Say, which returns the text printed to the player. Lines then reads the voice lines of that
// same command from the recorded sounds. Keys and conversations have their own waiting times, so
// Wait between two Say calls is often part of what is tested.
class TalkTest : public GameTest {
protected:
    // Restarts the whole game, so a test can call it once per table row without carrying over
    // clocks or characters. Both kinds of spot are in the level, so the player can enter with or
    // without deathmatch. The counters are cleared last, after the player has joined.
    Edict* Start(const CvarList& vars = {{"maxclients", "1"}}) {
        Restart(vars);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 0"}}));
        RunFrames(20);   // a little time on the clock
        player = Join(0, "ann", "male_thug/001 002 003");
        talk_calls = 0;
        responses.clear();
        return player;
    }

    // The skin's model name decides the player's gender in the taunt tests: male_thug or
    // female_chick. As elsewhere, slot 0 is entity 1.
    Edict* Join(int slot, const char* name, const char* skin) {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\%s\\skin\\%s", name, skin);
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), info), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // A character in front of the player whose record of the player has the relation.
    Edict* Character(int slot, int relation, int cast_group = 1, int gender = 1) {
        // The slot must be 1 or higher, because index 0 in the character tables is the player's.
        // The index and level.characters entry are set before the sighting is recorded, since the
        // record is stored in the matrix row of that index.
        Edict* c = ED_Alloc();
        c->classname = "cast_thug";
        c->s.origin = {100.0f, 0.0f, 0.0f};
        c->mins = {-16.0f, -16.0f, -24.0f};
        c->maxs = {16.0f, 16.0f, 48.0f};
        c->solid = SOLID_BBOX;
        c->server_flags |= SERVER_FLAG_CHARACTER;
        c->health = 100;
        c->gender = gender;
        c->cast_group = cast_group;
        c->talk = CountTalk;
        c->character_index = slot;
        level.characters[slot] = c;
        g_engine.link_entity(c);
        // The sighting creates the record, but its relation is not the test's choice. The record
        // is therefore taken off its list and linked again under the wanted relation; unlinking
        // first keeps it from being on two lists.
        AI_RecordSighting(c, player, 100.0f);
        SightingRecord* record = Record(c);
        // Row is the character that remembers, column the one remembered: slot 2 remembers the
        // player at 2 * MAX_CHARACTERS + 0.
        EXPECT_EQ(record, level.sighting_matrix[slot * MAX_CHARACTERS + 0]);
        AI_UnlinkMemory(c, record);
        AI_LinkMemory(c, record, relation);
        return c;
    }

    // Looked up afresh on each call, so it gives null once the character has been made to forget
    // the player.
    SightingRecord* Record(Edict* c) { return AI_GetSighting(c, player); }

    // The view ray stops on `target` (none: on nothing).
    void LookAt(Edict* target) {
        // Only the two talk rays can hit: 0x2000000 sees characters only, 0x6000003 also solids
        // and windows. All other traces run their full length, so movement and physics are not
        // disturbed by the faked view.
        Fake().trace = [target](const Vector3&, const Vector3*, const Vector3*, const Vector3& end, Edict*,
                                int mask) {
            TraceResult tr{};
            tr.end = end;
            tr.fraction = 1.0f;
            if (target && (mask == 0x2000000 || mask == 0x6000003)) {
                tr.fraction = 0.5f;
                tr.entity = target;
            }
            return tr;
        };
    }

    // Runs the command as `who`; returns what it was told.
    std::string Say(const std::vector<std::string>& words, Edict* who = nullptr) {
        who = who ? who : player;
        // The command reads its words from the fake engine. Prints and sounds are emptied first,
        // so the returned text and a following Lines call belong to this command alone.
        Fake().args = words;
        Fake().client_prints.clear();
        Fake().dev_prints.clear();
        Fake().sounds.clear();
        exports->client_command(who);
        std::string told;
        for (const auto& [ent, text] : Fake().client_prints) {
            // Text sent to other clients is left out, so an empty result means only that `who` was
            // told nothing.
            if (ent == who) {
                told += text;
            }
        }
        return told;
    }

    // The voice lines said during the last command: the recordings played
    // on the voice channel, by the line each belongs to.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const FakeSound& s : Fake().sounds) {
            // The reliable flag is masked off, since it is merely added to the channel number.
            // Sound indices start at 1, so index 1 is sound_names[0]; indices outside the list are
            // skipped before that lookup.
            if ((s.channel & ~CHAN_RELIABLE) != CHAN_VOICE || s.index < 1 ||
                s.index > static_cast<int>(Fake().sound_names.size())) {
                continue;
            }
            if (const VoiceLine* line = LineWithSound(Fake().sound_names[static_cast<size_t>(s.index) - 1])) {
                lines.push_back(line->text);
            }
        }
        return lines;
    }

    // Ten frames make a second. Adding a half rounds to the nearest frame, so a float product
    // slightly below 39 for 3.9 seconds still runs 39 frames.
    void Wait(float seconds) { RunFrames(static_cast<int>(seconds * 10.0f + 0.5f)); }

    Edict* player = nullptr;
};

// ---------------------------------------------------------------------------
// Whom the player talks to.

TEST_F(TalkTest, AKeyWithNobodyInViewSetsThePlayersOrder) {
    // The order is set back to 0 before each key, so the value found afterwards must come from
    // that key. The one-second wait is needed because a key pressed sooner after the last one is
    // not taken.
    struct Case {
        const char* word;
        int order;
    };
    const Case cases[] = {{"key1", 3}, {"key2", 1}, {"key3", 2}};
    Start();
    LookAt(nullptr);
    for (const Case& c : cases) {
        player->order = 0;
        Wait(1.0f);
        EXPECT_EQ(Say({c.word}), "") << c.word;
        EXPECT_EQ(player->order, c.order) << c.word;
        EXPECT_FLOAT_EQ(player->order_timestamp, level.time);
    }
    // Other "key" words do nothing; "KEY1" is no talk key but chat.
    player->order = 0;
    // Without this wait the unknown words could seem to do nothing just because the keys are still
    // closed.
    Wait(1.0f);
    EXPECT_EQ(Say({"key4"}), "");
    EXPECT_EQ(Say({"keyboard"}), "");
    EXPECT_EQ(player->order, 0);
    // Key words are matched with regard to case. A word that is no command is said as chat, and
    // the words are joined with a space after each, hence the space before the newline.
    EXPECT_EQ(Say({"KEY1"}), "<ann> KEY1 \n");
    EXPECT_EQ(player->order, 0);
}

// A partner is accepted only if both rays agree, except that the character with name_index 18 is
// also accepted when the second ray stops on the world. The table crosses this with deathmatch,
// where players count as partners too.
TEST_F(TalkTest, TheTalkPartnerIsTheCharacterTheRayStopsOn) {
    // First ray (characters only) and second ray (solid, windows, characters).
    struct Case {
        const char* name;
        bool deathmatch;
        int first;    // 0 nothing, 1 the character, 2 a player
        int name_index;
        int second;   // 0 nothing, 1 the character, 2 a player, 3 the world
        int expected;
    };
    const Case cases[] = {
        {"character in view", false, 1, 0, 1, 1},
        {"glass before an ordinary character", false, 1, 0, 3, 0},
        {"glass before the character seen through it", false, 1, 18, 3, 1},
        {"nothing", false, 0, 0, 0, 0},
        {"the world", false, 0, 0, 3, 0},
        {"a player in single player", false, 2, 0, 2, 0},
        {"a player in deathmatch", true, 2, 0, 2, 2},
        {"a character in deathmatch", true, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Start(c.deathmatch ? CvarList{{"maxclients", "4"}, {"deathmatch", "1"}} : CvarList{{"maxclients", "4"}});
        Edict* other = Join(1, "bob", "male_thug/001 002 003");
        Edict* guy = Character(1, SIGHT_NEUTRAL);
        guy->name_index = c.name_index;
        // Turns a table number into an entity of the current row; the captures are by reference,
        // so the lambda is only good within this iteration.
        const auto pick = [&](int what) -> Edict* {
            return what == 1 ? guy : what == 2 ? other : what == 3 ? Ent(0) : nullptr;
        };
        Edict* first = pick(c.first);
        Edict* second = pick(c.second);
        float range = 0.0f;
        Fake().trace = [&](const Vector3& start, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
            // Keeps the length of the latest trace, so the reach can be checked after the call:
            // 384 units normally and 4000 in deathmatch.
            range = Vec_Distance(start, end);
            TraceResult tr{};
            tr.end = end;
            Edict* hit = mask == 0x2000000 ? first : mask == 0x6000003 ? second : nullptr;
            tr.fraction = hit ? 0.5f : 1.0f;
            tr.entity = hit;
            return tr;
        };
        EXPECT_EQ(Player_FindTalkPartner(player), pick(c.expected)) << c.name;
        EXPECT_FLOAT_EQ(range, c.deathmatch ? 4000.0f : 384.0f) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Talk and insults.

TEST_F(TalkTest, FriendlyTalkGreetsAndTheCharacterAnswers) {
    Start();
    Edict* guy = Character(1, SIGHT_NEUTRAL);
    LookAt(guy);
    EXPECT_EQ(Say({"key1"}), "");
    // An ASSERT rather than an EXPECT, because the next line reads element 0 and must not run on
    // an empty list.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_PLAYER_GREETING, 5));
    EXPECT_EQ(player->client->ps.stats[TALK_DISPLAY], 1);
    EXPECT_FLOAT_EQ(player->client->talk2_time, level.time + 2.0f);
    EXPECT_EQ(guy->talk_ent, player);
    EXPECT_FLOAT_EQ(guy->last_talk_time, level.time);
    EXPECT_EQ(talk_calls, 1);

    // A second press within a second is not taken; within 1.6 s it is
    // taken but the conversation waits.
    Wait(0.5f);
    // Counted from the first key, the presses come at 0.5, 1.1 and 2.1 seconds. The first is not
    // taken and does not restart the one-second wait, or 1.1 would be too early. The second is
    // taken but stays silent, and does not restart the 1.6-second wait, or 2.1 would be too early
    // as well.
    Say({"key1"});
    EXPECT_TRUE(Lines().empty());
    Wait(0.6f);
    Say({"key1"});
    EXPECT_TRUE(Lines().empty());
    Wait(1.0f);
    Say({"key1"});
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(talk_calls, 2);

    // Without a talk routine there is no-one to talk to.
    guy->talk = nullptr;
    Wait(2.0f);
    EXPECT_EQ(Say({"key1"}), "No-one to talk to.\n");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(TalkTest, InsultsGrowHarderAndCalmDownAfterFourSeconds) {
    Start();
    // Cast group 2 is neither neutral (0) nor the player's own side, so the full range of insults
    // is open.
    Edict* guy = Character(1, SIGHT_NEUTRAL, 2);
    LookAt(guy);
    // The level before an insult picks the table: 0 mild, 1 hard, 2 worst. Each insult then raises
    // the level by one, so after the third it stands at 3.
    const std::pair<const VoiceLine*, int> tables[] = {
        {VOICE_PLAYER_INSULT_MILD, 11}, {VOICE_PLAYER_INSULT_HARD, 17}, {VOICE_PLAYER_INSULT_WORST, 2}};
    for (int i = 0; i < 3; ++i) {
        Wait(2.0f);
        EXPECT_EQ(Say({"key3"}), "");
        ASSERT_EQ(Lines().size(), 1u) << i;
        EXPECT_TRUE(InTable(Lines()[0], tables[i].first, tables[i].second)) << i << " " << Lines()[0];
        EXPECT_EQ(player->profanity_level, i + 1);
        EXPECT_EQ(player->client->ps.stats[TALK_DISPLAY], 3);
    }
    EXPECT_TRUE(Record(guy)->flags & SIGHT_FLAG_TALKED);
    EXPECT_EQ(guy->talk_ent, player);
    // Three insults share one timer, and each puts its end off. They come 2 seconds apart, so the
    // first one's four seconds would already be up at the third; the level is still 3 when 3.9
    // seconds have passed since the last, and 0 after 4.1.
    EXPECT_EQ(CountClass("profanity_timer"), 1);
    Wait(3.9f);
    EXPECT_EQ(player->profanity_level, 3);
    Wait(0.2f);
    EXPECT_EQ(player->profanity_level, 0);
    EXPECT_EQ(CountClass("profanity_timer"), 0);

    // A neutral character always hears the mild table; one of the player's
    // own side is no-one to abuse.
    player->profanity_level = 2;
    guy->cast_group = 0;
    Wait(2.0f);
    Say({"key3"});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_PLAYER_INSULT_MILD, 11));
    guy->cast_group = player->cast_group;
    Wait(2.0f);
    EXPECT_EQ(Say({"key3"}), "No-one to abuse.\n");
}

// The think routine is called directly on timers made by hand, so no insults or waiting are
// needed. In both cases the timer frees itself, whether or not its owner is still there.
TEST_F(TalkTest, TheInsultTimerOnlyCalmsItsOwnPlayer) {
    Start();
    Edict* timer = ED_Alloc();
    timer->owner = player;
    Player_ResetProfanityThink(timer);   // the player is there
    EXPECT_FALSE(timer->in_use);
    // Given a level of its own, the player would show it if the stray timer calmed the wrong one.
    player->profanity_level = 3;
    Edict* stray = ED_Alloc();
    Edict* other = ED_Alloc();
    other->profanity_level = 3;
    stray->owner = other;
    // The flag is cleared by hand instead of freeing the entity, so that its profanity_level keeps
    // its value and can be checked afterwards.
    other->in_use = 0;
    Player_ResetProfanityThink(stray);   // its player left
    EXPECT_EQ(other->profanity_level, 3);
    EXPECT_EQ(player->profanity_level, 3);
    EXPECT_FALSE(stray->in_use);
}

TEST_F(TalkTest, InsultingTheStoryCharacterCountsTalkOnlyWithTheEpisodesBit) {
    struct Case {
        int episode;
        int flags;        // the player's progress word
        int copy;         // the entity's copy of it, which the count reads
        int count_before;
        int count_after;
    };
    // Episodes 1 and 2 need bit 0x40, episode 3 needs 0x100, and episodes 4 and 6 need 0x4.
    // Episode 5 counts nothing even with 0xffff, and episode 1 with only 0x100 has the wrong bit,
    // so its count stays 0.
    const Case cases[] = {
        {1, 0x40, 0x40, 0, 1},     {2, 0x40, 0x40, 2, 3},     {3, 0x100, 0x100, 0, 1}, {4, 0x4, 0x4, 0, 1},
        {6, 0x4, 0x4, 0, 1},       {1, 0x100, 0x100, 0, 0},   {5, 0xffff, 0xffff, 0, 0},
        {1, 0x40, 0x40, 3, 3},     // three talks: the story is over
        {1, 0x40, 0, 1, 1},        // the warning lapsed in the copy: no count
        {4, 0, 0x4, 0, 1},         // warned in the copy alone: counted
    };
    for (const Case& c : cases) {
        Start();
        level.episode = c.episode;
        player->client->pers.episode_flags = c.flags;
        player->episode_flags = c.copy;
        Edict* guy = Character(1, SIGHT_NEUTRAL, 2);
        // Name index 18 marks the story character; the insult itself is the same as for others.
        guy->name_index = 18;
        Record(guy)->talk_count = static_cast<uint8_t>(c.count_before);
        // The story flag is set beforehand so its removal can be seen. It is cleared whenever
        // fewer than three talks were counted, even if this insult adds none, and it stays once
        // the count is 3.
        Record(guy)->flags |= SIGHT_FLAG_STORY;
        LookAt(guy);
        Say({"key3"});
        EXPECT_EQ(Record(guy)->talk_count, c.count_after) << c.episode << " " << c.flags << " " << c.copy;
        EXPECT_EQ((Record(guy)->flags & SIGHT_FLAG_STORY) != 0, c.count_before >= 3) << c.episode;
    }
    // The one-byte count wraps after 255.
    Start();
    level.episode = 1;
    player->episode_flags = 0x40;
    // The routine gets a zeroed record of its own, so no character is needed. The count is an
    // unsigned byte: 255 + 1 is stored as 0.
    SightingRecord record{};
    record.talk_count = 255;
    EP_OnPlayerTalk(player, &record);
    EXPECT_EQ(record.talk_count, 0);
}

TEST_F(TalkTest, ARecordWithItsOwnQuestionIsAnsweredYesOrNo) {
    Start();
    Edict* guy = Character(1, SIGHT_NEUTRAL);
    // A response routine on the record takes over from ordinary talk: key1 sends 0 for yes and
    // key3 sends 1 for no.
    Record(guy)->response = RecordResponse;
    LookAt(guy);
    const std::pair<const char*, int> keys[] = {{"key1", 0}, {"key3", 1}};
    for (const auto& [word, number] : keys) {
        Wait(1.0f);
        Say({word});
        ASSERT_FALSE(responses.empty());
        // The answer routine gets the one who answers first.
        EXPECT_EQ(responses.back(), std::make_tuple(player, guy, number)) << word;
        EXPECT_EQ(player->client->ps.stats[TALK_DISPLAY], 9);
    }
    Wait(1.0f);
    // key2 is no answer to a question, so the two earlier responses remain the only ones. The
    // character's talk routine was not called by any of the three keys.
    Say({"key2"});
    EXPECT_EQ(responses.size(), 2u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(talk_calls, 0);
}

// Two values are compared over time: the status value, which is only for display, and the one from
// Player_LastTalkKey, which changes with the next key that is taken. Code that needs the last key
// must use the latter.
TEST_F(TalkTest, TheLastTalkKeyOutlivesTheFrameUntilTheNextKey) {
    // The HUD's frame update takes status value 22 back; the scripts read
    // the kept value instead, seconds later.
    Start();
    EXPECT_EQ(Player_LastTalkKey(player), TALK_NONE);
    Edict* guy = Character(1, SIGHT_NEUTRAL);
    LookAt(guy);
    Say({"key1"});
    EXPECT_EQ(player->client->ps.stats[TALK_DISPLAY], TALK_FRIENDLY);
    Wait(3.0f);
    EXPECT_NE(player->client->ps.stats[TALK_DISPLAY], TALK_FRIENDLY);
    EXPECT_EQ(Player_LastTalkKey(player), TALK_FRIENDLY);
    Say({"key3"});
    EXPECT_EQ(Player_LastTalkKey(player), TALK_INSULT);
    // With a question pending, the same key1 is reported as TALK_KEY instead of TALK_FRIENDLY, as
    // it was an answer and not a greeting.
    Record(guy)->response = RecordResponse;
    Wait(2.0f);
    Say({"key1"});
    EXPECT_EQ(Player_LastTalkKey(player), TALK_KEY);
    // Null and an entity that is no player both give TALK_NONE, so callers need not check first.
    EXPECT_EQ(Player_LastTalkKey(nullptr), TALK_NONE);
    EXPECT_EQ(Player_LastTalkKey(guy), TALK_NONE);
}

TEST_F(TalkTest, ACharacterWithoutARecordOfThePlayerIgnoresTheKey) {
    Start();
    Edict* guy = Character(1, SIGHT_NEUTRAL);
    // The character stays in view with its talk routine intact; only its memory of the player is
    // gone.
    AI_ForgetCharacter(guy);
    ASSERT_EQ(Record(guy), nullptr);
    LookAt(guy);
    Say({"key1"});
    EXPECT_EQ(player->client->ps.stats[TALK_DISPLAY], 9);
    EXPECT_TRUE(Lines().empty());
    // The key stays open: the next press is taken at once.
    AI_RecordSighting(guy, player, 100.0f);
    // No Wait comes before this press. It is in the same frame as the one that was ignored, so it
    // succeeds only if that one did not start the one-second delay.
    Say({"key1"});
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(TalkTest, SpeechAndOrdersAreRefusedInDeathmatch) {
    Start({{"maxclients", "4"}, {"deathmatch", "1"}});
    Edict* guy = Character(1, SIGHT_FRIEND);
    EXPECT_EQ(Say({"key1"}), "");
    Fake().client_prints.clear();
    // Both routines are called directly, because a key press in deathmatch takes the taunt path.
    // They must refuse on their own, even for a friend who could otherwise be hired.
    Player_TalkTo(player, guy, "key1");
    Player_OrderOrHire(player, guy, "key1");
    ASSERT_EQ(Fake().client_prints.size(), 2u);
    EXPECT_EQ(Fake().client_prints[0].second, "No speech in deathmatch\n");
    EXPECT_EQ(Fake().client_prints[1].second, "No orders in deathmatch\n");
    EXPECT_EQ(Record(guy)->flags & SIGHT_FLAG_HIRE_ASKED, 0u);
}

// ---------------------------------------------------------------------------
// Hiring.

TEST_F(TalkTest, TheAskedPriceNamesItsLinePair) {
    struct Case {
        int cash;
        int gender;
        int pair;
    };
    // The sign of the cash does not matter: 60 and -60 both lead to pair 2. Prices too high for
    // the table use the last pair. INT_MIN is included because its positive counterpart does not
    // fit in an int, so a plain negation would overflow.
    const Case cases[] = {
        {0, 1, 0}, {60, 1, 2}, {-60, 2, 2}, {10000, 1, VOICE_PRICE_PAIRS - 1}, {INT_MIN, 2, VOICE_PRICE_PAIRS - 1},
    };
    for (const Case& c : cases) {
        Start();
        Edict* guy = Character(1, SIGHT_FRIEND, 1, c.gender);
        guy->currentcash = c.cash;
        LookAt(guy);
        Say({"key1"});
        const VoiceLine* price = (c.gender == 2 ? VOICE_HIRE_FEMALE : VOICE_HIRE_MALE).price;
        ASSERT_EQ(Lines().size(), 1u) << c.cash;
        // Prices are stored as pairs of lines, so pair 2 is at indices 4 and 5, and either of them
        // may be said.
        EXPECT_TRUE(InTable(Lines()[0], price + c.pair * 2, 2)) << c.cash << " " << Lines()[0];
        EXPECT_TRUE(Record(guy)->flags & SIGHT_FLAG_HIRE_ASKED);
        // Friendly key1 shows 8 when hiring is the subject; the loop below uses key3 and gets 7.
        // Either key makes the character name its price.
        EXPECT_EQ(player->client->ps.stats[TALK_DISPLAY], 8);
        EXPECT_EQ(talk_calls, 1);
    }
    // Asked again (a second character at the same price): the other line of the pair.
    Start();
    std::vector<std::string> said;
    // Both characters ask for 60, so both use pair 2. The first says index 4 and the second index
    // 5, so two neighbours do not repeat each other.
    for (int slot = 1; slot <= 2; ++slot) {
        Edict* guy = Character(slot, SIGHT_FRIEND);
        guy->currentcash = 60;
        LookAt(guy);
        Wait(1.0f);
        Say({"key3"});
        ASSERT_EQ(Lines().size(), 1u);
        said.push_back(Lines()[0]);
        EXPECT_EQ(player->client->ps.stats[TALK_DISPLAY], 7);
    }
    EXPECT_EQ(said[0], VOICE_HIRE_MALE.price[4].text);
    EXPECT_EQ(said[1], VOICE_HIRE_MALE.price[5].text);
}

// Hiring moves through flags on the record: asked once the price is named, offered once the player
// agrees and has the money, hired once he confirms and pays. Each step takes a new key press, and
// a press that fails leaves the step where it was.
TEST_F(TalkTest, HiringTakesAPriceAnOfferAndThePayment) {
    Start();
    Edict* guy = Character(1, SIGHT_FRIEND);
    guy->currentcash = -60;
    guy->aiflags = 0x80000 | 0x1000;
    // A waiting character's targetname and spawn flag 2 are both dropped as soon as he names his
    // price, before any agreement.
    guy->targetname = "waiting_guy";
    guy->spawnflags = 2;
    // The price is the amount without its sign, 60, so 50 is not enough. The price is still named;
    // the money is checked only when the player accepts.
    player->client->pers.cash = 50;
    LookAt(guy);
    Say({"key1"});   // the price
    EXPECT_EQ(guy->targetname, nullptr);
    EXPECT_EQ(guy->spawnflags & 2, 0);
    // Pressed again within a second: answered only once.
    Wait(0.5f);
    Say({"key1"});
    EXPECT_TRUE(Lines().empty());

    Wait(0.5f);
    Say({"key1"});   // too poor
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_HIRE_MALE.no_money, VOICE_NO_MONEY_COUNT));
    EXPECT_EQ(Record(guy)->flags & SIGHT_FLAG_HIRE_OFFERED, 0u);

    player->client->pers.cash = 100;
    Wait(1.0f);
    Say({"key2"});   // no answer to a price
    EXPECT_TRUE(Lines().empty());
    Wait(1.0f);
    Say({"key1"});   // agreed
    ASSERT_EQ(Lines().size(), 1u);
    // The agree table is shared: its first VOICE_MALE_NEW_HIRE_FIRST lines answer the offer, and
    // the three after them are said on being hired.
    EXPECT_TRUE(InTable(Lines()[0], VOICE_HIRE_MALE.agree, VOICE_MALE_NEW_HIRE_FIRST));
    EXPECT_TRUE(Record(guy)->flags & SIGHT_FLAG_HIRE_OFFERED);

    Wait(1.0f);
    Say({"key1"});   // hired
    EXPECT_TRUE(Record(guy)->flags & SIGHT_FLAG_HIRED);
    // 100 - 60 = 40. The price is taken once, on this last step, and the character's own
    // currentcash goes to 0 so that nothing is owed any more.
    EXPECT_EQ(player->client->pers.cash, 40);
    EXPECT_EQ(player->client->pers.hired, 1);
    EXPECT_EQ(guy->currentcash, 0);
    EXPECT_EQ(guy->leader, player);
    EXPECT_EQ(guy->aiflags, 0);   // follows: no longer standing, taking cover or scared
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_HIRE_MALE.agree + VOICE_MALE_NEW_HIRE_FIRST, 3)) << Lines()[0];
    // Hiring also gives the follow order, the same value 3 that key1 sets with nobody in view.
    EXPECT_EQ(player->order, 3);
}

// Walks the refusals of the same dialogue with a woman, who asks 25 and uses the female tables.
TEST_F(TalkTest, AnOfferCanBeDeclinedAndWithdrawn) {
    Start();
    Edict* guy = Character(1, SIGHT_FRIEND, 1, 2);
    guy->currentcash = 25;
    player->client->pers.cash = 100;
    LookAt(guy);
    Say({"key1"});
    Wait(1.0f);
    // Declining the price does not end the dialogue: the next key1 goes straight to the offer
    // without the price being named again.
    Say({"key3"});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_HIRE_FEMALE.decline, VOICE_DECLINE_COUNT));
    Wait(1.0f);
    Say({"key1"});
    EXPECT_TRUE(Record(guy)->flags & SIGHT_FLAG_HIRE_OFFERED);
    Wait(1.0f);
    // Once offered, the same key3 withdraws instead of declining. It clears the offered flag and
    // uses a different table.
    Say({"key3"});
    EXPECT_EQ(Record(guy)->flags & SIGHT_FLAG_HIRE_OFFERED, 0u);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_HIRE_FEMALE.withdraw, VOICE_WITHDRAW_COUNT));
    // Offered again, then too poor when it comes to paying.
    Wait(1.0f);
    Say({"key1"});
    // The money is checked again at payment. With 10 against a price of 25 she refuses, and
    // neither the cash nor the hired flag changes.
    player->client->pers.cash = 10;
    Wait(1.0f);
    Say({"key1"});
    EXPECT_EQ(Record(guy)->flags & SIGHT_FLAG_HIRED, 0u);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_HIRE_FEMALE.refuse, VOICE_REFUSE_COUNT));
    EXPECT_EQ(player->client->pers.cash, 10);
}

TEST_F(TalkTest, AThirdHireIsRefusedAndARepeatedAnswerIsNotSaidTwice) {
    Start();
    // Two hired followers are the limit, so the character refuses at once and the price step is
    // never reached.
    player->client->pers.hired = 2;
    Edict* guy = Character(1, SIGHT_FRIEND);
    LookAt(guy);
    Say({"key1"});
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_HIRE_MALE.refuse, VOICE_REFUSE_COUNT));
    EXPECT_EQ(Record(guy)->flags & SIGHT_FLAG_HIRE_ASKED, 0u);
    // The same refusal within 2 s is not said again; the talk routine still runs.
    Wait(1.0f);
    Say({"key1"});
    // The key was taken, since a full second had passed; only the repeated line is held back. Two
    // seconds after it was first said, it is heard again.
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(talk_calls, 2);
    Wait(1.0f);
    Say({"key1"});
    EXPECT_EQ(Lines().size(), 1u);
}

// ---------------------------------------------------------------------------
// Orders to followers.

TEST_F(TalkTest, FollowersMoveOutHoldAndFollow) {
    Start();
    Edict* guy = Character(1, SIGHT_FRIEND);
    // The flag makes the character a follower without going through the hire dialogue, so the keys
    // become orders: key2 move out, key3 hold, key1 follow.
    Record(guy)->flags |= SIGHT_FLAG_HIRED;
    guy->currentcash = 30;
    LookAt(guy);

    Say({"key2"});
    // The whole word is compared, so the order must leave no other flag behind. The move-out bit
    // 0x20 is also put on the player, and the 30 still owed is cleared.
    EXPECT_EQ(guy->aiflags, 0x20);
    EXPECT_TRUE(player->aiflags & 0x20);
    EXPECT_EQ(guy->leader, player);
    EXPECT_EQ(guy->currentcash, 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_PLAYER_MOVE_OUT, 5));

    Wait(1.0f);
    Say({"key3"});
    // Holding replaces 0x20 with 0x40001 and makes a marker entity at the character's place. The
    // pointer is kept here because holdpos_ent is null after the next order, and the test must
    // still see that the marker was freed.
    EXPECT_EQ(guy->aiflags, 0x40001);
    Edict* marker = guy->holdpos_ent;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->s.origin, guy->s.origin);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_PLAYER_HOLD, 5));

    // Two more flags are added so that following is shown to clear them together with the hold
    // bits.
    guy->aiflags |= 0x80000 | 0x1000;
    Wait(1.0f);
    Say({"key1"});
    EXPECT_EQ(guy->aiflags, 0);
    EXPECT_EQ(guy->holdpos_ent, nullptr);
    EXPECT_FALSE(marker->in_use);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(InTable(Lines()[0], VOICE_PLAYER_FOLLOW, 5));

    // On a level without weapons nobody moves out.
    level.weapons_holstered = 1;
    Wait(1.0f);
    Say({"key2"});
    EXPECT_EQ(guy->aiflags, 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(TalkTest, OrderLinesAreSpacedHalfASecond) {
    Start();
    Edict* a = Character(1, SIGHT_FRIEND);
    Edict* b = Character(2, SIGHT_FRIEND);
    Record(a)->flags |= SIGHT_FLAG_HIRED;
    Record(b)->flags |= SIGHT_FLAG_HIRED;
    // Called directly, because the key's own one-second wait would hide the shorter one between
    // order lines.
    Player_OrderOrHire(player, a, "key3");
    // A direct call does not empty the recorded sounds as Say does, so the first character's line
    // has to be removed by hand.
    Fake().sounds.clear();
    Player_OrderOrHire(player, b, "key3");   // the same frame: held, but no line
    EXPECT_EQ(b->aiflags, 0x40001);
    EXPECT_TRUE(Lines().empty());
    Wait(0.6f);
    // The silent order did not lose its effect, and 0.6 seconds later a line is allowed again,
    // even though the order is a different one.
    Player_OrderOrHire(player, b, "key1");
    EXPECT_EQ(Lines().size(), 1u);
}

// ---------------------------------------------------------------------------
// A new level.

TEST_F(TalkTest, ANewLevelForgetsTheTimesAndTheInsultTimer) {
    Start();
    Edict* guy = Character(1, SIGHT_NEUTRAL, 2);
    LookAt(guy);
    // Brings the old clock to about 18 seconds by the last insult: 2 from Start, 10 here and 6 in
    // the loop. If those times were kept, a new level starting near 0 would keep the keys closed
    // for a long while.
    Wait(10.0f);
    for (int i = 0; i < 3; ++i) {
        Wait(2.0f);
        Say({"key3"});
    }
    ASSERT_EQ(CountClass("profanity_timer"), 1);
    // The next level starts its clock again.
    Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}), "testmap2");
    RunFrames(2);
    exports->client_begin(player);
    EXPECT_EQ(CountClass("profanity_timer"), 0);
    Edict* other = Character(1, SIGHT_NEUTRAL, 2);
    LookAt(other);
    Say({"key1"});
    EXPECT_EQ(Lines().size(), 1u);   // neither the key nor the conversation waits for the old clock
}

// ---------------------------------------------------------------------------
// Taunts.

class TauntTest : public TalkTest {
protected:
    // The extra variables are added to the deathmatch ones. Four clients leave room for a taunting
    // player and a target besides the one from Start.
    void StartMatch(const CvarList& extra = {}) {
        CvarList vars = {{"maxclients", "4"}, {"deathmatch", "1"}};
        vars.insert(vars.end(), extra.begin(), extra.end());
        Start(vars);
    }
};

TEST_F(TauntTest, TauntsByTeamGenderAndKey) {
    struct Case {
        const char* name;
        bool teamplay;
        const char* skin;          // the taunting player's
        const char* target_skin;
        const char* word;
        const VoiceLine* table;
        int count;
    };
    // Without teams key1 insults and key2 and key3 both give a short taunt. Within a team key1
    // greets, key2 says follow and key3 hold. The speaker's gender chooses the table, and a man's
    // greeting to a woman has one of its own.
    const Case cases[] = {
        {"insult", false, "male_thug/001 002 003", "male_thug/001 002 003", "key1", VOICE_PLAYER_INSULT_HARD, 17},
        {"her insult", false, "female_chick/001 002 003", "male_thug/001 002 003", "key1", VOICE_TAUNT_FEMALE_INSULT,
         4},
        {"short", false, "male_thug/001 002 003", "male_thug/001 002 003", "key3", VOICE_TAUNT_MALE_SHORT, 2},
        {"her short", false, "female_chick/001 002 003", "male_thug/001 002 003", "key2", VOICE_TAUNT_FEMALE_SHORT, 3},
        {"hold", true, "male_thug/001 002 003", "male_thug/001 002 003", "key3", VOICE_PLAYER_HOLD, 5},
        {"her hold", true, "female_chick/001 002 003", "male_thug/001 002 003", "key3", VOICE_TAUNT_FEMALE_HOLD, 5},
        {"follow", true, "male_thug/001 002 003", "male_thug/001 002 003", "key2", VOICE_PLAYER_FOLLOW, 5},
        {"her follow", true, "female_chick/001 002 003", "male_thug/001 002 003", "key2", VOICE_TAUNT_FEMALE_FOLLOW,
         7},
        {"greeting", true, "male_thug/001 002 003", "male_thug/001 002 003", "key1", VOICE_TAUNT_MALE_GREETING, 10},
        {"to her", true, "male_thug/001 002 003", "female_chick/001 002 003", "key1", VOICE_TAUNT_MALE_TO_FEMALE, 3},
        {"her greeting", true, "female_chick/001 002 003", "female_chick/001 002 003", "key1",
         VOICE_TAUNT_FEMALE_GREETING, 16},
    };
    for (const Case& c : cases) {
        StartMatch(c.teamplay ? CvarList{{"teamplay", "1"}} : CvarList{});
        Edict* me = Join(1, "cat", c.skin);
        Edict* them = Join(2, "dan", c.target_skin);
        if (c.teamplay) {
            // Both are put on the same team by hand, since the orders and greetings are for
            // teammates.
            me->client->pers.team = 1;
            them->client->pers.team = 1;
        }
        // A player who is not solid cannot taunt, so this makes sure the row fails only because of
        // its table.
        me->solid = SOLID_BBOX;
        LookAt(them);
        EXPECT_EQ(Say({c.word}, me), "") << c.name;
        ASSERT_EQ(Lines().size(), 1u) << c.name;
        EXPECT_TRUE(InTable(Lines()[0], c.table, c.count)) << c.name << ": " << Lines()[0];
    }
}

TEST_F(TauntTest, ATauntGesturesAndWaitsTwoSeconds) {
    StartMatch();
    Edict* them = Join(1, "dan", "male_thug/001 002 003");
    player->solid = SOLID_BBOX;
    LookAt(them);
    // The gesture plays at priority 2, so the running animation must be below that for it to take
    // over.
    player->client->anim_priority = 1;
    Say({"key1"});
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(player->client->anim_priority, 2);
    const std::pair<int, int> gesture = {player->s.frame, player->client->anim_end};
    // One of three gestures is chosen at random; the pairs are the current frame and the end frame
    // of each.
    EXPECT_TRUE(gesture == std::make_pair(36, 46) || gesture == std::make_pair(46, 62) ||
                gesture == std::make_pair(62, 77))
        << gesture.first;
    // The key opens again after a second; the taunt after two.
    Wait(1.0f);
    // The press after one second is taken but silent. It does not restart the two-second wait, or
    // the press a second later would be silent too.
    Say({"key1"});
    EXPECT_TRUE(Lines().empty());
    Wait(1.0f);
    // An animation of higher priority is left alone, frame and priority both, while the line
    // itself is still said.
    player->client->anim_priority = 3;   // jumping: no gesture
    player->s.frame = 5;
    Say({"key1"});
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(player->s.frame, 5);
    EXPECT_EQ(player->client->anim_priority, 3);
}

// Each row spoils one condition and keeps the others good, so a silent row points to that
// condition alone. The last shows that a character can be a talk partner in deathmatch but is not
// taunted.
TEST_F(TauntTest, NoTauntWhenCrouchedNotSolidOrAtACharacter) {
    struct Case {
        const char* name;
        bool crouched;
        bool solid;
        bool at_character;
    };
    const Case cases[] = {
        {"crouched", true, true, false},
        {"not solid", false, false, false},
        {"a character", false, true, true},
    };
    for (const Case& c : cases) {
        StartMatch();
        Edict* them = Join(1, "dan", "male_thug/001 002 003");
        player->solid = c.solid ? SOLID_BBOX : SOLID_NOT;
        if (c.crouched) {
            player->client->ps.move.move_flags |= MOVE_CROUCHED;
        }
        LookAt(c.at_character ? Character(1, SIGHT_NEUTRAL) : them);
        Say({"key1"});
        EXPECT_TRUE(Lines().empty()) << c.name;
    }
}

// ---------------------------------------------------------------------------
// What the player hears.

TEST_F(TalkTest, ALineToAPlayerShowsItsMoodForTwoSeconds) {
    Start({{"maxclients", "2"}});
    // One hand-made line with a mood of 4, so the hint value to expect is known without relying on
    // the game's tables.
    static VoiceLine recorded[] = {{nullptr, "Hello there.", "Hello there.", "voices/hello.wav", 0, {}, 0.0f, 0, 4, 0, 0}};
    Edict* guy = Character(1, SIGHT_NEUTRAL);
    Edict* pal = Character(2, SIGHT_NEUTRAL);
    Fake().sounds.clear();
    // Index 0 picks the only line in the array. Because the listener is a player, the mood goes
    // into his status values with an end time two seconds ahead, and the line plays at full
    // volume; the same line to another character plays at 0.2.
    Voice_Specific(guy, player, recorded, 0);
    EXPECT_EQ(player->client->ps.stats[STAT_TALK_HINT], 4);
    EXPECT_FLOAT_EQ(player->client->talk_hint_time, level.time + 2.0f);
    Voice_Specific(guy, pal, recorded, 0);   // between characters: quieter
    ASSERT_EQ(Fake().sounds.size(), 2u);
    EXPECT_FLOAT_EQ(Fake().sounds[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(Fake().sounds[1].volume, 0.2f);
}

}  // namespace
