// Conversation: whom a character turns to (AI_FindTalkPartner) and when it
// speaks and from which lines (AI_TalkThink). The characters are built by
// hand: a box with the character flag, a talk routine, may-talk set and its
// memory records of whom it talks with. What a character said is read from
// its last_voice_line and last_talk_time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/player/player_talk.h"
#include "game/services/character_services.h"
#include "support/game_fixture.h"

namespace {

constexpr int32_t MAY_TALK = 0x2000000;
// The value needs the sign bit, hence the cast from unsigned. A masked result is negative when the
// flag is set, so compare it with 0 for equality and not with `>`.
constexpr int32_t TALK_AT_ONCE = static_cast<int32_t>(0x80000000u);
constexpr int32_t SILENT = 0x4;

// Counts calls across all characters of a test. It lives outside the fixture because the talk
// routine is a plain function that receives only the entity; SetUp resets it.
int talk_calls = 0;
void CountTalk(Edict*) {
    ++talk_calls;
}

// An empty move used only for its address: finding it in `currentmove` proves that the turn was
// started.
constexpr CastMove TURN_MOVE = {};

// Tells by address whether a line belongs to a table, so a test need not know which of its lines
// was picked. A null line, meaning nothing was said, is in no table.
bool InTable(const VoiceLine* line, const VoiceLine* table, int count) {
    return line && line >= table && line < table + count;
}

class CharacterTalkTest : public GameTest {
protected:
    // Connects one player and puts him at a known spot. The 20 frames run first, so level.time is
    // well above 0 and a last_talk_time of 0 can stand for "never spoke".
    void SetUp() override {
        GameTest::SetUp();
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}));
        RunFrames(20);
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\ann\\skin\\male_thug/001 002 003");
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        // Set after client_begin, so that the distances and angles in the tests start from here
        // and not from the spawn point.
        player->s.origin = {0.0f, 0.0f, 0.0f};
        player->s.angles = {0.0f, 0.0f, 0.0f};   // looking along +x
        talk_calls = 0;
    }

    // A character at (x, y) looking along yaw.
    Edict* Character(float x, float y, float yaw, int cast_group = 0, int gender = 1) {
        Edict* c = ED_Alloc();
        c->classname = "cast_thug";
        c->s.origin = {x, y, 0.0f};
        c->s.angles = {0.0f, yaw, 0.0f};
        c->mins = {-16.0f, -16.0f, -24.0f};
        c->maxs = {16.0f, 16.0f, 48.0f};
        c->solid = SOLID_BBOX;
        c->server_flags |= SERVER_FLAG_CHARACTER;
        c->health = 100;
        c->health_max = 100;
        c->view_height = 40;
        c->gender = gender;
        c->cast_group = cast_group;
        c->aiflags = MAY_TALK;
        c->talk = CountTalk;
        // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_EQ(AI_RegisterCharacter(c), 1);
        g_engine.link_entity(c);
        return c;
    }

    // Keeps `who`'s record of `seen` fresh.
    void Sees(Edict* who, Edict* seen) { AI_RecordSighting(who, seen, Vec_Distance(who->s.origin, seen->s.origin)); }

    // Stamps only the two fields that tell whom the player addressed and when; no voice line is
    // played. Call it after RunFrames, so that the stamp is the current frame's time.
    void PlayerSays(Edict* to) {
        player->last_talk_time = level.time;
        player->talk_ent = to;
    }

    // No warning was said on this level yet.
    static void ForgetWarnings() {
        VOICE_MALE_TRESPASS[0].last_played = 0.0f;
        for (VoiceLine& line : VOICE_FEMALE_PUT_AWAY) {
            line.last_played = 0.0f;
        }
    }

    Edict* player = nullptr;
};

// --- choosing a partner ------------------------------------------------------

TEST_F(CharacterTalkTest, APlayerLookingAtACharacterNearbyBecomesItsPartner) {
    Edict* c = Character(100, 0, 180);
    Sees(c, player);
    EXPECT_EQ(AI_FindTalkPartner(c), 1);
    EXPECT_EQ(c->talk_ent, player);
    EXPECT_EQ(talk_calls, 1) << "facing him squarely: the talk gesture";

    // Looking away, too far, or not seen for 3 s: no partner.
    struct Case {
        float player_yaw;
        float distance;
        float seen_ago;
    };
    // Each case breaks one condition: the player looks away, stands 320 units off, or was last
    // seen 3.5 s ago. The other two values stay as in the accepted case above.
    static constexpr Case NOT_CHOSEN[] = {{180.0f, 100.0f, 0.0f}, {0.0f, 320.0f, 0.0f}, {0.0f, 100.0f, 3.5f}};
    for (const Case& k : NOT_CHOSEN) {
        Edict* d = Character(k.distance, 200, 180);
        player->s.angles[1] = k.player_yaw;
        player->s.origin = {0.0f, 200.0f, 0.0f};
        Sees(d, player);
        // Sees has just made a fresh record, so the age is set afterwards by moving its time back.
        AI_GetSighting(d, player)->last_seen_time = level.time - k.seen_ago;
        // Putting off the list search means a result of 0 speaks for the check of the player
        // alone.
        d->talk_search_time = level.time + 5.0f;   // no list search
        EXPECT_EQ(AI_FindTalkPartner(d), 0) << k.player_yaw << " " << k.distance << " " << k.seen_ago;
        player->s.angles[1] = 0.0f;
    }
}

TEST_F(CharacterTalkTest, ACharacterTurnsToAPartnerItDoesNotFaceUnlessToldToTakeItAtOnce) {
    // The player lies at yaw 180 as seen from here and the character looks along 90, so it is a
    // quarter turn off and has to turn before the talk gesture.
    Edict* c = Character(100, 0, 90);   // looking north, the player is west
    c->move_avoid_walk = &TURN_MOVE;
    Sees(c, player);
    EXPECT_EQ(AI_FindTalkPartner(c), 1);
    EXPECT_EQ(talk_calls, 0);
    EXPECT_EQ(c->currentmove, &TURN_MOVE);
    EXPECT_NEAR(c->ideal_yaw, 180.0f, 0.5f);

    // The same position and yaw as before; only the flag differs. `currentmove` is still null on
    // the new entity, so any turn would show.
    Edict* d = Character(100, 0, 90);
    d->move_avoid_walk = &TURN_MOVE;
    d->aiflags |= TALK_AT_ONCE;
    Sees(d, player);
    EXPECT_EQ(AI_FindTalkPartner(d), 1);
    EXPECT_EQ(d->talk_ent, player);
    EXPECT_EQ(d->currentmove, nullptr) << "no turn";
    EXPECT_EQ(talk_calls, 0);
    EXPECT_EQ(d->aiflags & TALK_AT_ONCE, 0) << "the flag is used up";

    // Facing the partner, it talks: the flag is kept for a turn it spares.
    Edict* e = Character(100, 0, 180);
    e->move_avoid_walk = &TURN_MOVE;
    e->aiflags |= TALK_AT_ONCE;
    Sees(e, player);
    EXPECT_EQ(AI_FindTalkPartner(e), 1);
    EXPECT_EQ(talk_calls, 1);
    EXPECT_NE(e->aiflags & TALK_AT_ONCE, 0);
}

TEST_F(CharacterTalkTest, BusyOrForgetfulCharactersChooseNobody) {
    // Placed as in the accepted case of the first test, so only the enemy, and then the goal, can
    // be the reason for the refusal. Each is cleared before the next is tried.
    Edict* c = Character(100, 0, 180);
    Sees(c, player);
    c->enemy = player;
    EXPECT_EQ(AI_FindTalkPartner(c), 0);
    c->enemy = nullptr;
    // The world entity serves merely as a goal that isn't null.
    c->goal_ent = Ent(0);
    EXPECT_EQ(AI_FindTalkPartner(c), 0);
    c->goal_ent = nullptr;

    // A remembered partner it holds no record of is dropped.
    Edict* d = Character(100, 50, 180);
    Edict* stranger = Character(300, 300, 0);
    d->talk_ent = stranger;
    EXPECT_EQ(AI_FindTalkPartner(d), 0);
    EXPECT_EQ(d->talk_ent, nullptr);
}

TEST_F(CharacterTalkTest, TheListsGiveTheNearestWillingListenerAtMostEveryTwoSeconds) {
    // Moved far off, so the player can't be chosen and the choice falls to the lists.
    player->s.origin = {-2000.0f, 0.0f, 0.0f};
    Edict* c = Character(0, 0, 0);
    // The nearest of the four, but its flag rules it out. The choice then falls to the one at 200,
    // ahead of the one at 300.
    Edict* near_silent = Character(100, 0, 180);
    near_silent->aiflags |= SILENT;
    Edict* middle = Character(200, 0, 180);
    Edict* far = Character(300, 0, 180);
    Edict* too_far = Character(520, 0, 180);
    for (Edict* other : {near_silent, middle, far, too_far}) {
        Sees(c, other);
    }
    EXPECT_EQ(AI_FindTalkPartner(c), 1);
    EXPECT_EQ(c->talk_ent, middle);

    // Nobody seen lately: nothing, and the next search waits two seconds.
    Edict* d = Character(0, 300, 0);
    // Finding nobody still starts the two-second wait, which is why the listener added next isn't
    // noticed at first.
    EXPECT_EQ(AI_FindTalkPartner(d), 0);
    Edict* late = Character(150, 300, 180);
    Sees(d, late);
    EXPECT_EQ(AI_FindTalkPartner(d), 0) << "searched within the last 2 s";
    // A frame lasts 0.1 s, so 21 frames are 2.1 s, just past the wait. The sighting is then
    // renewed before the search.
    RunFrames(21);
    Sees(d, late);
    EXPECT_EQ(AI_FindTalkPartner(d), 1);
    EXPECT_EQ(d->talk_ent, late);
}

// --- speaking ----------------------------------------------------------------

TEST_F(CharacterTalkTest, NobodyTalksWhileACutSceneHoldsTheView) {
    // The camera's step time lies in the past for characters that think
    // after it in the frame: the view is still held.
    for (float held_until : {1.0f, 0.0f}) {
        Edict* c = Character(100, held_until ? 0.0f : 1000.0f, 180);
        player->s.origin = {0.0f, held_until ? 0.0f : 1000.0f, 0.0f};
        Sees(c, player);
        c->talk_ent = player;
        // Half a frame in the past, yet not 0: the hold is told by the value being set, not by its
        // lying ahead of the clock. In the second round 0 means no scene.
        level.camera_active = held_until ? level.time - 0.05f : 0.0f;
        AI_TalkThink(c, 1);
        EXPECT_EQ(c->last_voice_line != nullptr, held_until == 0.0f) << held_until;
    }
    level.camera_active = 0.0f;
}

TEST_F(CharacterTalkTest, ANeutralGreetsAndLaterRepliesByGender) {
    struct Case {
        int gender;
        bool talked;
        const VoiceLine* table;
        int count;
    };
    // Whether the record carries the talked flag decides between greeting and reply, and the
    // gender decides whose table is used.
    const Case CASES[] = {
        {1, false, VOICE_MALE_GREETING, 16},
        {0, false, VOICE_FEMALE_GREETING, 16},
        {1, true, VOICE_MALE_SHORT_REPLY, 2},
        {0, true, VOICE_FEMALE_INSULT_1, 5},
    };
    float y = 0.0f;
    for (const Case& k : CASES) {
        player->s.origin = {0.0f, y, 0.0f};
        Edict* c = Character(100, y, 180, 0, k.gender);
        // Each case is played 1000 units from the last, and the player moves along, so earlier
        // characters are out of the conversation.
        y += 1000.0f;
        Sees(c, player);
        if (k.talked) {
            // The flag sits in the character's record of the player, which exists only because
            // Sees came first.
            AI_GetSighting(c, player)->flags |= SIGHT_FLAG_TALKED;
        }
        // Set directly, so the test exercises AI_TalkThink alone, without the partner search.
        c->talk_ent = player;
        AI_TalkThink(c, k.gender);
        EXPECT_TRUE(InTable(c->last_voice_line, k.table, k.count)) << k.gender << " " << k.talked;
        EXPECT_FLOAT_EQ(c->last_talk_time, level.time);
    }
}

TEST_F(CharacterTalkTest, AGangMemberWarnsAStrangerThenAnswersHisRudeness) {
    struct Case {
        int gender;
        int rudeness;
        const VoiceLine* table;
        int count;
        bool fights;
    };
    // Rudeness 1 to 3 selects an ever harsher table, and only level 3 also makes the member
    // hostile.
    const Case CASES[] = {
        {1, 1, VOICE_PLAYER_INSULT_MILD, 11, false}, {1, 2, VOICE_PLAYER_INSULT_HARD, 17, false},
        {1, 3, VOICE_PLAYER_INSULT_WORST, 2, true},  {0, 1, VOICE_FEMALE_INSULT_1, 5, false},
        {0, 2, VOICE_FEMALE_INSULT_2, 4, false},     {0, 3, VOICE_FEMALE_INSULT_3, 3, true},
    };
    float y = 0.0f;
    for (const Case& k : CASES) {
        // Needed for each case: once a warning has been played, the next member would answer with
        // an insult straight away.
        ForgetWarnings();
        player->s.origin = {0.0f, y, 0.0f};
        Edict* c = Character(100, y, 180, 2, k.gender);
        y += 1000.0f;
        Sees(c, player);
        c->talk_ent = player;
        AI_TalkThink(c, k.gender);
        const VoiceLine* warning = k.gender ? VOICE_MALE_TRESPASS : VOICE_FEMALE_PUT_AWAY;
        EXPECT_TRUE(InTable(c->last_voice_line, warning, k.gender ? 1 : 4)) << "first meeting: the warning";
        // The warning moves the shared conversation time 3 s ahead of the clock.
        EXPECT_FLOAT_EQ(Voice_LastConversationTime(), level.time + 3.0f);

        // The player answers rudely; the member answers him 1.6 s later.
        RunFrames(10);
        player->profanity_level = k.rudeness;
        PlayerSays(c);
        // At most 25 frames, or 2.5 s, which leaves room for an answer due after 1.6 s. The
        // sighting is refreshed each frame before the member thinks.
        for (int i = 0; i < 25 && c->last_talk_time < player->last_talk_time; ++i) {
            RunFrames(1);
            Sees(c, player);
            AI_TalkThink(c, k.gender);
        }
        EXPECT_TRUE(InTable(c->last_voice_line, k.table, k.count)) << k.gender << " " << k.rudeness;
        // Thinking happens once per 0.1 s frame, so the answer may fall one frame off; the extra
        // 0.01 covers rounding.
        EXPECT_NEAR(c->last_talk_time - player->last_talk_time, 1.6f, 0.11f);
        const SightingRecord* record = AI_GetSighting(c, player);
        ASSERT_NE(record, nullptr);
        // Hostility is read from the member's record of the player, so it concerns this player and
        // not everyone.
        EXPECT_EQ((record->flags & SIGHT_FLAG_HOSTILE) != 0, k.fights) << k.gender << " " << k.rudeness;
    }
}

TEST_F(CharacterTalkTest, OnceTheWarningWasSaidOtherMembersAnswerRudenessAtOnce) {
    ForgetWarnings();
    Edict* first = Character(100, 0, 180, 2, 1);
    Sees(first, player);
    first->talk_ent = player;
    // This first member uses up the warning for the level, since the play time is kept in the
    // shared voice table.
    AI_TalkThink(first, 1);
    ASSERT_TRUE(InTable(first->last_voice_line, VOICE_MALE_TRESPASS, 1));
    player->profanity_level = 2;
    // Away from the first member, so the second reacts for itself. It has never met the player,
    // yet its very first line must come from the insult table.
    player->s.origin = {0.0f, 1000.0f, 0.0f};
    Edict* second = Character(100, 1000, 180, 2, 1);
    Sees(second, player);
    second->talk_ent = player;
    AI_TalkThink(second, 1);
    EXPECT_TRUE(InTable(second->last_voice_line, VOICE_PLAYER_INSULT_HARD, 17));
}

TEST_F(CharacterTalkTest, AGangMemberSaysNothingToItsOwnGroup) {
    // Group 1 here, against the 2 of the members that give warnings. Nothing in the test sets the
    // player's group, so it depends on the one he has after SetUp.
    Edict* c = Character(100, 0, 180, 1);
    Sees(c, player);
    c->talk_ent = player;
    AI_TalkThink(c, 1);
    EXPECT_EQ(c->last_voice_line, nullptr);
}

TEST_F(CharacterTalkTest, ACharacterAnswersAPlayerAtOnceButOtherwiseKeepsItsPause) {
    // The player speaks every 3 s: to the character it is answered 1.6 to
    // 2.4 s after each line; to someone else only the 9 s pause lets the
    // character speak up.
    for (bool to_it : {true, false}) {
        Edict* c = Character(100, to_it ? 0.0f : 1000.0f, 180);
        // Somebody else for the player to address in the second round. Both characters are in
        // place in both rounds, so only the target of his lines changes.
        Edict* elsewhere = Character(-100, to_it ? 0.0f : 1000.0f, 0);
        player->s.origin = {0.0f, to_it ? 0.0f : 1000.0f, 0.0f};
        Sees(c, player);
        c->talk_ent = player;
        AI_TalkThink(c, 1);   // its opening line
        // Starts with the opening line, so `lines.back()` is always valid and a changed talk time
        // marks a new line.
        std::vector<float> lines = {c->last_talk_time};
        std::vector<float> said;
        for (int frame = 1; frame <= 300; ++frame) {
            RunFrames(1);
            // The player speaks on frames 5, 35 and so on up to 275, ten times in 30 s. After the
            // last one 25 frames, or 2.5 s, remain, enough for an answer that may take 2.4 s.
            if (frame % 30 == 5) {
                PlayerSays(to_it ? c : elsewhere);
                said.push_back(level.time);
            }
            Sees(c, player);
            // Set again each frame, so a partner let go by AI_TalkThink doesn't end the
            // conversation.
            c->talk_ent = player;
            AI_TalkThink(c, 1);
            if (c->last_talk_time != lines.back()) {
                lines.push_back(c->last_talk_time);
            }
        }
        ASSERT_GE(lines.size(), 2u) << to_it;
        for (size_t i = 1; i < lines.size(); ++i) {
            const float gap = lines[i] - lines[i - 1];
            if (!to_it) {
                EXPECT_GE(gap, 9.0f - 0.01f) << "line " << i;
                continue;
            }
            float since_player = 1e9f;
            for (float t : said) {
                // The times in `said` ascend, so the last match is the player's latest line before
                // this one. With no match the value stays at 1e9 and the upper limit below fails.
                if (t <= lines[i]) since_player = lines[i] - t;
            }
            EXPECT_GE(since_player, 1.6f - 0.01f) << "line " << i;
            EXPECT_LE(since_player, 2.4f + 0.01f) << "line " << i;
        }
        if (to_it) {
            EXPECT_GE(lines.size(), said.size()) << "every line of the player's was answered";
        }
    }
}

TEST_F(CharacterTalkTest, APlayersAnswerToAQuestionIsAnsweredThoughAnotherSpokeToHimSince) {
    // The character asks, the player answers it, and a passer-by then speaks
    // to the player (turning the player's talk partner): the answer to the
    // character still comes 1.6 to 2.4 s after the player's line, not after
    // the character's whole pause.
    Edict* c = Character(100, 0, 180);
    // Stands north of the player and faces south, towards him.
    Edict* passer = Character(0, 100, 270);
    Sees(c, player);
    c->talk_ent = player;
    AI_TalkThink(c, 1);   // the question
    const float asked = c->last_talk_time;
    // A time of 0 would mean that the character never asked, and the loop below would have nothing
    // to compare with.
    ASSERT_GT(asked, 0.0f);
    RunFrames(10);
    PlayerSays(c);
    // Whom the player answered, and when, is kept apart from `talk_ent`. That is what lets the
    // answer outlive the change of partner below.
    player->response_ent = c;
    player->last_response_time = level.time;
    const float answered = level.time;
    // Only 0.5 s, less than the shortest answer time of 1.6 s, so the passer-by cuts in while the
    // answer is still due.
    RunFrames(5);
    player->talk_ent = passer;   // the passer-by's line to the player
    float next = asked;
    // Forty frames are 4 s: longer than the 2.4 s an answer may take, but well short of the 9 s
    // pause, so a character that merely waited out its pause fails.
    for (int frame = 0; frame < 40 && next == asked; ++frame) {
        RunFrames(1);
        Sees(c, player);
        c->talk_ent = player;
        AI_TalkThink(c, 1);
        next = c->last_talk_time;
    }
    ASSERT_NE(next, asked) << "no answer within 4 s of the player's";
    EXPECT_GE(next - answered, 1.6f - 0.01f);
    EXPECT_LE(next - answered, 2.4f + 0.01f);
}

TEST_F(CharacterTalkTest, TheTalkKeyIsAnsweredWithinTheAnswerWindowEvenWhenPressedEveryTwoSeconds) {
    // The key path itself: the player's line and the listener's talk stamp
    // land in one frame; the answer still follows 1.6 to 2.4 s later, for
    // a single press and for presses every 2 s.
    for (int period : {0, 20}) {
        const float y = period ? 1000.0f : 0.0f;
        Edict* c = Character(100, y, 180);
        player->s.origin = {0.0f, y, 0.0f};
        Sees(c, player);
        std::vector<float> keys;
        std::vector<float> answers;
        for (int frame = 1; frame <= 100; ++frame) {   // short of its own next line after a pause
            RunFrames(1);
            // With a period of 20 the key is pressed on frames 5, 25, 45, 65 and 85.
            if (frame == 5 || (period && frame > 5 && (frame - 5) % period == 0)) {
                Player_TalkTo(player, c, "key1");
                ASSERT_EQ(player->last_talk_time, level.time) << "the key was taken";
                keys.push_back(level.time);
            }
            Sees(c, player);
            AI_TalkThink(c, 1);
            // The line's own play time is used, because the key press also stamps the listener's
            // talk time, which therefore doesn't prove that it spoke.
            if (c->last_voice_line && c->last_voice_line->last_played == level.time) {
                answers.push_back(level.time);
            }
        }
        ASSERT_FALSE(answers.empty()) << period;
        for (float a : answers) {
            float since_key = 1e9f;
            for (float k : keys) {
                if (k <= a) since_key = a - k;
            }
            EXPECT_GE(since_key, 1.6f - 0.01f) << period << " answer at " << a;
            EXPECT_LE(since_key, 2.4f + 0.01f) << period << " answer at " << a;
        }
        if (period) {
            // The press on frame 85 leaves 15 frames, or 1.5 s, less than the 1.6 s an answer
            // needs at least, so one press may go unanswered.
            EXPECT_GE(answers.size() + 1, keys.size()) << "every press but perhaps the last is answered";
        }
    }
}

TEST_F(CharacterTalkTest, AHurtFollowerComplainsToItsLeaderAtMostEveryNineSeconds) {
    Edict* c = Character(100, 0, 180, 1, 1);
    Edict* chatter = Character(200, 0, 180, 1, 1);
    c->leader = player;
    // 40 of 100 health lies below the half at which a follower starts to complain.
    c->health = 40;
    Sees(c, chatter);
    c->talk_ent = chatter;   // someone else to talk to: ignored near the leader
    std::vector<float> lines;
    // 250 frames are 25 s, room for more than one complaint at a pause of 9 s. Sightings aren't
    // refreshed here: the complaint goes to the leader, not to `talk_ent`.
    for (int frame = 0; frame < 250; ++frame) {
        AI_TalkThink(c, 1);
        if (c->last_talk_time > 0.0f && (lines.empty() || lines.back() != c->last_talk_time)) {
            lines.push_back(c->last_talk_time);
            EXPECT_TRUE(InTable(c->last_voice_line, VOICE_MALE_WOUNDED, 2));
        }
        RunFrames(1);
    }
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GE(lines[i] - lines[i - 1], 9.0f - 0.01f);
    }

    // A woman, or a man above half health, says nothing to the leader.
    for (auto [gender, health] : {std::pair{0, 40}, std::pair{1, 60}}) {
        Edict* d = Character(100, 50, 180, 1, gender);
        d->leader = player;
        d->health = health;
        d->talk_ent = chatter;
        Sees(d, chatter);
        AI_TalkThink(d, gender);
        EXPECT_EQ(d->last_voice_line, nullptr) << gender << " " << health;
    }
}

TEST_F(CharacterTalkTest, TwoCharactersFacingEachOtherTakeTurns) {
    // Keeps the player out of the conversation, so the two have only each other.
    player->s.origin = {-3000.0f, 0.0f, 0.0f};
    Edict* a = Character(0, 0, 0, 0, 1);
    Edict* b = Character(200, 0, 180, 0, 0);
    struct Line {
        Edict* who;
        float time;
    };
    std::vector<Line> lines;
    for (int frame = 0; frame < 600; ++frame) {
        RunFrames(1);
        // Both think in every frame, `a` first. A line said by `a` is therefore already known when
        // `b` thinks in that same frame.
        for (auto [self, other, gender] : {std::tuple{a, b, 1}, std::tuple{b, a, 0}}) {
            Sees(self, other);
            self->talk_ent = other;
            // AI_TalkThink reports nothing to the test, so a changed talk time is the sign that a
            // line was said.
            const float before = self->last_talk_time;
            AI_TalkThink(self, gender);
            if (self->last_talk_time != before) {
                lines.push_back({self, self->last_talk_time});
                const VoiceLine* table = gender ? VOICE_MALE_CHAT : VOICE_FEMALE_CHAT;
                EXPECT_TRUE(InTable(self->last_voice_line, table, gender ? 20 : 16));
            }
        }
    }
    ASSERT_GE(lines.size(), 4u);
    int a_lines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        a_lines += lines[i].who == a;
        // The pause is checked only where the speaker changes; two lines in a row from the same
        // one aren't compared.
        if (i > 0 && lines[i].who != lines[i - 1].who) {
            EXPECT_GE(lines[i].time - lines[i - 1].time, 1.6f - 0.01f) << "line " << i;
        }
    }
    EXPECT_GT(a_lines, 0);
    EXPECT_LT(a_lines, static_cast<int>(lines.size())) << "both speak";

    // Turned away or more than 600 apart, the partner is let go.
    b->s.angles[1] = 0.0f;
    AI_TalkThink(a, 1);
    EXPECT_EQ(a->talk_ent, nullptr);
    // Facing is restored first, so that the distance of 700 is the only reason left. `talk_ent`
    // has to be set again because the call before cleared it.
    b->s.angles[1] = 180.0f;
    b->s.origin[0] = 700.0f;
    a->talk_ent = b;
    AI_TalkThink(a, 1);
    EXPECT_EQ(a->talk_ent, nullptr);
}

}  // namespace
