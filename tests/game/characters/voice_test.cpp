// Voice lines: the choice of a fresh line or an answer, who hears it (the
// 1024 rule), the talk stamps, captions, the radio-city copies, and the
// tables themselves (answers, copies, registry numbers).
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/player_stats.h"
#include "game/base/voice_tables.h"
#include "game/base/base_testing.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/text/captions.h"
#include "support/game_fixture.h"

namespace {

// Plays voice lines on a tiny level with one player and hand-made characters, then reads the
// outcome from the speaker's last line and talk time, the line's own stamp, the player's stats and
// the recorded sounds and prints. Many tests build short tables with this helper, so that the
// choice hangs on stamps they control. Others use the registered tables, whose stamps outlive a
// test, which is why the fixture resets them each time it starts a level. Between lines the tests
// move the clock by hand instead of running frames. The last test starts no game of its own and
// checks the registered tables against each other.
VoiceLine Line(const char* text, const char* sound, VoiceLine* answers = nullptr,
               std::initializer_list<int> responses = {}) {
    VoiceLine line{answers, text, text, sound, 0, {}, 0.0f, 0, 1, 0, 0};
    for (int r : responses) {
        line.responses[line.response_count++] = r;
    }
    return line;
}

// A test may call Start several times, once for each case. Each call builds a new level and sets
// the player again, so characters made before it must not be used after it.
class VoiceTest : public GameTest {
protected:
    void Start(const CvarList& vars = {{"maxclients", "1"}}) {
        Restart(vars);
        // Both kinds of player start are put in, so the same little level serves the single-player
        // and the deathmatch cases.
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 0"}}));
        RunFrames(20);
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\ann\\skin\\male_thug/001 002 003");
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        RunFrames(10);   // captions print from half a second after the player entered
        // Comes last, so that nothing said while the level settled or the player entered leaves a
        // stamp that would sway the first choice of a test.
        Voice_ResetTables();
    }

    // Sets by hand the fields the voice code goes by. The player starts at the origin, so x stands
    // for the distance from him. Gender is 1 for a man and 2 for a woman, and a name index of -1
    // means a character without a name from the table.
    Edict* Character(float x, int gender = 1, int cast_group = 0) {
        Edict* c = ED_Alloc();
        c->classname = "cast_thug";
        c->s.origin = {x, 0.0f, 0.0f};
        c->server_flags |= SERVER_FLAG_CHARACTER;
        c->health = 100;
        c->gender = gender;
        c->cast_group = cast_group;
        c->name_index = -1;
        return c;
    }

    // Moves the clock alone. No frame runs, so nobody thinks or walks between two lines and only
    // the time stamps make a difference.
    void Later(float seconds) { level.time += seconds; }

    // The voice sounds played since the last clear.
    std::vector<FakeSound> VoiceSounds() const {
        std::vector<FakeSound> out;
        for (const FakeSound& s : Fake().sounds) {
            // Other channels are left out, so sounds of the level or of the player's arrival
            // cannot be taken for a spoken line.
            if (s.channel == CHAN_VOICE_RELIABLE) {
                out.push_back(s);
            }
        }
        return out;
    }

    Edict* player = nullptr;
};

// ---------------------------------------------------------------------------
// Choosing.

TEST_F(VoiceTest, FreshLinesGoRoundBeforeAnyRepeatsAndSkipDisabledOnes) {
    Start();
    Edict* guy = Character(100.0f);
    VoiceLine table[4] = {Line("one", nullptr), Line("two", nullptr), Line("three", nullptr), Line("off", nullptr)};
    // This line keeps a stamp of 0 all through and would look like the one unsaid for longest, so
    // only the flag can keep it from being chosen.
    table[3].disabled = 1;
    const VoiceLine* previous = nullptr;
    std::vector<const VoiceLine*> said;
    for (int round = 0; round < 12; ++round) {
        // The step gives each line a stamp of its own. With equal stamps there would be no
        // longest-ago line to expect.
        Later(1.0f);
        Voice_Random(guy, nullptr, table, 4);
        ASSERT_NE(guy->last_voice_line, previous) << "round " << round;
        ASSERT_NE(guy->last_voice_line, &table[3]) << "a disabled line was chosen";
        previous = guy->last_voice_line;
        said.push_back(previous);
    }
    // Every three calls say each line once: the one said longest ago wins.
    for (size_t i = 3; i < said.size(); ++i) {
        EXPECT_EQ(said[i], said[i - 3]) << i;
    }
    EXPECT_EQ(std::set<const VoiceLine*>(said.begin(), said.begin() + 3).size(), 3u);
}

TEST_F(VoiceTest, CountBelowOneTakesAnyLineOfTheTableAndATableWithoutLinesIsSilent) {
    Start();
    Edict* guy = Character(100.0f);
    // A registered table: every line of it comes up, none outside it.
    for (int count : {0, -5}) {
        // With a count below one the length has to come from the registry. VOICE_BUM's lines are
        // taken as 0 to 5, and the pointer checks fail on anything outside them. More than three
        // different lines must turn up, so a fixed choice would not pass.
        std::set<const VoiceLine*> said;
        for (int round = 0; round < 60; ++round) {
            Later(1.0f);
            Voice_Random(guy, nullptr, VOICE_BUM, count);
            ASSERT_GE(guy->last_voice_line, &VOICE_BUM[0]) << count;
            ASSERT_LT(guy->last_voice_line, &VOICE_BUM[6]) << count;
            said.insert(guy->last_voice_line);
        }
        EXPECT_GT(said.size(), 3u) << count;
    }
    // A table the registry does not hold has no lines to count: silence.
    VoiceLine unknown[1] = {Line("unknown", nullptr)};
    // The speaker still holds a VOICE_BUM line from the loop above. Silence therefore shows as
    // that pointer staying the same, together with the unknown line's stamp staying 0.
    const VoiceLine* before = guy->last_voice_line;
    Later(1.0f);
    Voice_Random(guy, nullptr, unknown, 0);
    EXPECT_EQ(guy->last_voice_line, before);
    EXPECT_EQ(unknown[0].last_played, 0.0f);
}

TEST_F(VoiceTest, AListenerIsAnsweredFromItsLinesResponsesNeverPlayedFirst) {
    Start();
    VoiceLine answers[5] = {Line("a0", nullptr), Line("a1", nullptr), Line("a2", nullptr), Line("a3", nullptr),
                            Line("a4", nullptr)};
    VoiceLine asked[2] = {Line("question", nullptr, answers, {3, 0, 1}),
                          Line("bad question", nullptr, answers, {7, -1, 2})};
    Edict* asker = Character(100.0f);
    Edict* answerer = Character(150.0f);

    std::set<const VoiceLine*> heard;
    for (int round = 0; round < 3; ++round) {
        // Each answer comes 1 s after its question, well inside the 5 s in which it counts as one.
        // Lines a2 and a4 are unsaid as well, so a plain fresh choice could take them; the set
        // below shows that the answer kept to the question's list.
        Later(10.0f);
        Voice_Specific(asker, answerer, asked, 0);
        Later(1.0f);
        Voice_Random(answerer, asker, answers, 5);
        heard.insert(answerer->last_voice_line);
    }
    // Each of 3, 0 and 1 once: an answer never played is taken first.
    EXPECT_EQ(heard, (std::set<const VoiceLine*>{&answers[3], &answers[0], &answers[1]}));

    // Answers outside the table are never said; 2 is the only good one.
    Later(10.0f);
    Voice_Specific(asker, answerer, asked, 1);
    // The clock does not move between question and answer here: a gap of 0 s counts as an answer
    // too.
    Voice_Random(answerer, asker, answers, 5);
    EXPECT_EQ(answerer->last_voice_line, &answers[2]);

    // More than 5 s after the question: a plain fresh line (a4, never said).
    Later(10.0f);
    Voice_Specific(asker, answerer, asked, 0);
    // By now a0 to a3 have all been said and a4 alone has a stamp of 0. An answer could only be 3,
    // 0 or 1, so getting a4 proves that the question was forgotten.
    Later(5.5f);
    answers[2].last_played = level.time;
    Voice_Random(answerer, asker, answers, 5);
    EXPECT_EQ(answerer->last_voice_line, &answers[4]);
}

TEST_F(VoiceTest, LinesPlayedAfterNowCountAsNeverPlayed) {
    Start();
    Edict* guy = Character(100.0f);
    VoiceLine table[2] = {Line("recent", nullptr), Line("from a later time", nullptr)};
    table[0].last_played = level.time - 0.5f;
    table[1].last_played = level.time + 300.0f;   // stamped before a load
    // Read as an ordinary time, the stamp 300 s ahead would be the newest and the line would lose
    // to the one said half a second ago. Saying it replaces the stamp with the present time, which
    // the last check confirms.
    Voice_Random(guy, nullptr, table, 2);
    EXPECT_EQ(guy->last_voice_line, &table[1]);
    EXPECT_FLOAT_EQ(table[1].last_played, level.time);
}

TEST_F(VoiceTest, ThePlayerNeverGivesAWomanThatGreeting) {
    Start();
    for (int gender : {1, 2}) {
        Edict* listener = Character(100.0f, gender);
        // These stamps go straight into the registered table, which other tests share. The reset
        // at the next Start clears them.
        for (VoiceLine& line : VOICE_PLAYER_GREETING) {
            line.last_played = level.time - 1.0f;   // all fresh but line 4
        }
        // A stamp of 0 makes this line the sure choice. The man has to get it, which shows that
        // the woman is spared by the rule and not by luck.
        VOICE_PLAYER_GREETING[VOICE_PLAYER_GREETING_NOT_TO_WOMEN].last_played = 0.0f;
        // The man's round leaves this very line as the player's last one, so it is cleared before
        // the woman's round is judged.
        player->last_voice_line = nullptr;
        Later(1.0f);
        Voice_Random(player, listener, VOICE_PLAYER_GREETING, 5);
        const bool said_it = player->last_voice_line == &VOICE_PLAYER_GREETING[VOICE_PLAYER_GREETING_NOT_TO_WOMEN];
        EXPECT_EQ(said_it, gender == 1) << "gender " << gender;
    }
}

TEST_F(VoiceTest, TheTaunterSaysHisOwnLinesForTheMensFightGruntAndWeaponLines) {
    Start();
    Edict* mouse = Character(100.0f);
    mouse->name_index = VOICE_TAUNTER_NAME_INDEX;
    const NamedVoices* own = Voice_Named(VOICE_TAUNTER_NAME_INDEX);
    ASSERT_NE(own, nullptr);
    struct Case {
        VoiceLine* table;
        int count;
        bool replaced;
    };
    // The greeting table is the counter-case: the swap goes by the table asked for, and the
    // taunter's other talk stays as it is.
    const Case cases[] = {{VOICE_MALE_FIGHT, 10, true},   {VOICE_MALE_GRUNT, 5, true},
                          {VOICE_MALE_DROP_WEAPON, 3, true}, {VOICE_MALE_GREETING, 16, false}};
    for (const Case& c : cases) {
        Later(5.0f);
        Voice_Random(mouse, nullptr, c.table, c.count);
        const VoiceLine* said = mouse->last_voice_line;
        // The taunter's lines are one run inside his own table. Its end is one past the last of
        // them, hence the strict comparison there.
        const bool own_line = said >= &own->own[VOICE_TAUNTER_FIRST] &&
                              said < &own->own[VOICE_TAUNTER_FIRST + VOICE_TAUNTER_COUNT];
        EXPECT_EQ(own_line, c.replaced) << c.table[0].text;
    }
}

// ---------------------------------------------------------------------------
// Saying.

TEST_F(VoiceTest, WhoHearsALineAndHowLoud) {
    struct Case {
        const char* name;
        bool deathmatch;
        float distance;        // of the speaker from the first player
        bool player_listens;
        bool specific;
        float volume;          // 0: not heard
    };
    // The distance is the speaker's from the first player. At 1020 there are about 90 units left
    // for a difference in height before 1024 is passed. Deathmatch lifts the limit for a random
    // line but not for a specific one, which is why the last two cases differ.
    const Case cases[] = {
        {"near, between characters", false, 500.0f, false, false, 0.2f},
        {"near, to the player", false, 500.0f, true, false, 1.0f},
        {"just inside 1024", false, 1020.0f, false, false, 0.2f},
        {"far, between characters", false, 1500.0f, false, false, 0.0f},
        {"far, specific", false, 1500.0f, false, true, 0.0f},
        {"far in deathmatch", true, 1500.0f, false, false, 0.2f},
        {"far in deathmatch, specific", true, 1500.0f, false, true, 0.0f},
    };
    for (const Case& c : cases) {
        if (c.deathmatch) {
            Start({{"maxclients", "2"}, {"deathmatch", "1"}});
        } else {
            Start();
        }
        VoiceLine table[1] = {Line("Heard?", "voices/heard.wav")};
        Edict* speaker = Character(c.distance);
        // A character listener stands 50 units beyond the speaker, so being heard cannot depend on
        // the player taking part in the talk.
        Edict* listener = c.player_listens ? player : Character(c.distance + 50.0f);
        // Cleared only after Start and the spawning, so that the count below covers this one line.
        Fake().sounds.clear();
        if (c.specific) {
            Voice_Specific(speaker, listener, table, 0);
        } else {
            Voice_Random(speaker, listener, table, 1);
        }
        const std::vector<FakeSound> heard = VoiceSounds();
        if (c.volume == 0.0f) {
            EXPECT_TRUE(heard.empty()) << c.name;
        } else {
            ASSERT_EQ(heard.size(), 1u) << c.name;
            EXPECT_FLOAT_EQ(heard[0].volume, c.volume) << c.name;
            EXPECT_FLOAT_EQ(heard[0].attenuation, 1.0f) << c.name;
            EXPECT_EQ(heard[0].ent, speaker) << c.name;
        }
        // Heard or not, the line counts as said.
        EXPECT_EQ(speaker->last_voice_line, &table[0]) << c.name;
        EXPECT_FLOAT_EQ(speaker->last_talk_time, level.time) << c.name;
        EXPECT_FLOAT_EQ(table[0].last_played, level.time) << c.name;
    }
}

TEST_F(VoiceTest, ALineWithoutRecordingLeavesANoteAndStillCounts) {
    Start();
    Edict* guy = Character(100.0f);
    // A null sound means the line has words but no recording. The two ways of speaking leave
    // different notes, so the prints show which one ran.
    VoiceLine table[1] = {Line("Unrecorded words.", nullptr)};
    Fake().dev_prints.clear();
    Voice_Random(guy, nullptr, table, 1);
    EXPECT_TRUE(Fake().Printed("VOICE TODO: Unrecorded words.\n"));
    EXPECT_EQ(guy->last_voice_line, &table[0]);
    // Without this step the talk time of the first call would satisfy the last check, and the
    // second call could fail to stamp it unnoticed.
    Later(1.0f);
    Voice_Specific(guy, nullptr, table, 0);
    EXPECT_TRUE(Fake().Printed("VOICE: Unrecorded words.\n"));
    EXPECT_FLOAT_EQ(guy->last_talk_time, level.time);
}

TEST_F(VoiceTest, SilentDeadAndMissingSpeakersSayNothing) {
    Start();
    VoiceLine table[1] = {Line("Anyone?", "voices/anyone.wav")};
    Edict* silent = Character(100.0f);
    // Bit 0x4 of the flags keeps a character quiet. The loop below tries it with the random and
    // the specific form, as each has to respect it.
    silent->aiflags |= 0x4;
    Edict* dead = Character(100.0f);
    dead->health = 0;
    Fake().sounds.clear();
    for (Edict* speaker : {silent, dead}) {
        Voice_Random(speaker, player, table, 1);
        Voice_Specific(speaker, player, table, 0);
        EXPECT_EQ(speaker->last_voice_line, nullptr);
    }
    // A missing speaker must be put up with, not only a mute one. The two calls after it use a
    // registered table because Voice_Specific is given no count: the registry is where the length
    // of the table can be found.
    Voice_Random(nullptr, player, table, 1);
    Voice_Specific(Character(100.0f), player, VOICE_MALE_DEATH, 2);   // past the table's end
    Voice_Specific(Character(100.0f), player, VOICE_MALE_DEATH, -1);
    EXPECT_TRUE(VoiceSounds().empty());
    // The player was the listener in these calls, so a hint of 0 shows that a refused line leaves
    // no mark on him either.
    EXPECT_EQ(player->client->ps.stats[STAT_TALK_HINT], 0);
}

TEST_F(VoiceTest, TalkingWithAPlayerStampsPartnersHintAndConversationTime) {
    Start();
    Edict* guy = Character(100.0f);
    VoiceLine table[1] = {Line("Hello there.", "voices/hello.wav")};
    // The line's kind is what ends up in the player's talk hint, where it stays for two seconds.
    // The value 4 differs from the stat's resting 0, so the check sees it arrive.
    table[0].kind = 4;
    Voice_Random(guy, player, table, 1);
    EXPECT_EQ(player->talk_ent, guy);
    EXPECT_EQ(guy->talk_ent, player);
    EXPECT_EQ(player->client->ps.stats[STAT_TALK_HINT], 4);
    EXPECT_FLOAT_EQ(player->client->talk_hint_time, level.time + 2.0f);
    EXPECT_FLOAT_EQ(Voice_LastConversationTime(), level.time);

    // The specific form leaves the speaker's partner alone.
    Edict* other = Character(120.0f);
    Later(1.0f);
    Voice_Specific(other, player, table, 0);
    EXPECT_EQ(player->talk_ent, other);
    EXPECT_EQ(other->talk_ent, nullptr);

    // Between characters: no partners, no conversation stamp.
    Later(1.0f);
    Voice_Random(guy, other, table, 1);
    EXPECT_EQ(other->talk_ent, nullptr);
    // One second back is the time of the specific line before this one. The check thus shows two
    // things: that line did stamp the conversation, and the talk between characters did not.
    EXPECT_FLOAT_EQ(Voice_LastConversationTime(), level.time - 1.0f);

    // A talk without a line: only the living mark it.
    Voice_MarkTalk(player, 8);
    EXPECT_EQ(player->client->ps.stats[STAT_TALK_HINT], 8);
    EXPECT_FLOAT_EQ(Voice_LastConversationTime(), level.time);
    Edict* dead = Character(100.0f);
    dead->health = -5;
    Voice_MarkTalk(dead, 3);
    // A new entity's talk time is 0, so any stamp made for the dead character would show here.
    EXPECT_EQ(dead->last_talk_time, 0.0f);

    // A new level forgets the stamp.
    Start();
    EXPECT_EQ(Voice_LastConversationTime(), 0.0f);
}

TEST_F(VoiceTest, WithTheSoundRowsNearlyFullANewLinePlaysSilently) {
    Start();
    Edict* guy = Character(100.0f);
    VoiceLine table[2] = {Line("Known.", "voices/known.wav"), Line("New.", "voices/new.wav")};
    Voice_Specific(guy, player, table, 0);   // registered while there is room
    char name[32];
    // Fills the sound rows up to 370. The limit of 400 tries ends the loop even if the count
    // should stop rising.
    for (int i = 0; Caption_SoundRowsUsed() < 370 && i < 400; ++i) {
        std::snprintf(name, sizeof(name), "filler/%d.wav", i);
        g_engine.register_sound(name);
    }
    Fake().sounds.clear();
    Later(1.0f);
    Voice_Specific(guy, player, table, 1);
    EXPECT_TRUE(VoiceSounds().empty());
    EXPECT_EQ(guy->last_voice_line, &table[1]);   // said all the same
    Later(1.0f);
    // The first line's sound got its row before the filling and needs no new one, so it is still
    // heard while the second line stays silent.
    Voice_Specific(guy, player, table, 0);
    EXPECT_EQ(VoiceSounds().size(), 1u);
}

TEST_F(VoiceTest, CaptionsNameTheSpeakerWhenAPlayerListensOrTheTalkIsNear) {
    struct Case {
        const char* name;
        int speaker_name_index;
        const char* speaker_name_key;
        bool player_listens;
        float listener_distance;   // a character listener's distance from the player
        const char* shown;         // null: no caption
    };
    // Index 18 has a name for captions although Voice_Named knows no lines for it; the two are
    // looked up apart. A character listener at 200 brings a caption and one at 300 does not. A
    // nameless speaker is shown as a stranger to the player only; between characters he gets no
    // caption.
    const Case cases[] = {
        {"named by the table", 18, nullptr, true, 0.0f, "Momo"},
        {"named by its key", -1, "Gravel", true, 0.0f, "Gravel"},
        {"nameless to the player", -1, nullptr, true, 0.0f, "(Stranger)"},
        {"two characters near", 18, nullptr, false, 200.0f, "Momo"},
        {"two characters far", 18, nullptr, false, 300.0f, nullptr},
        {"a nameless character talks", -1, nullptr, false, 200.0f, nullptr},
    };
    for (const Case& c : cases) {
        Start({{"maxclients", "1"}, {"cl_captions", "1"}});
        Edict* speaker = Character(100.0f);
        speaker->name_index = c.speaker_name_index;
        speaker->name = c.speaker_name_key;
        Edict* listener = player;
        if (!c.player_listens) {
            listener = Character(c.listener_distance);
            // The listener has a name in all the character cases, so in the last one it is the
            // speaker's missing name that keeps the caption away.
            listener->name_index = 2;
        }
        // The line has a recording, so no note about a missing one puts its words into the prints.
        // If they are found there, they come from the caption.
        VoiceLine table[1] = {Line("Evening, friend.", "voices/evening.wav")};
        Fake().dev_prints.clear();
        Voice_Random(speaker, listener, table, 1);
        const bool shown = Fake().DevText().find("Evening, friend.") != std::string::npos;
        EXPECT_EQ(shown, c.shown != nullptr) << c.name << ": " << Fake().DevText();
        if (c.shown) {
            EXPECT_NE(Fake().DevText().find(c.shown), std::string::npos) << c.name << ": " << Fake().DevText();
        }
    }
}

// ---------------------------------------------------------------------------
// The radio-city episode.

TEST_F(VoiceTest, RadioCitySpeakersUseTheirGendersCopyLineForLine) {
    int male = -1;
    const int greeting = Voice_Locate(VOICE_MALE_GREETING, nullptr);
    ASSERT_GE(greeting, 0);
    // The copies are numbers in the same list that Voice_Locate's answer points into, and a
    // negative number means there is none. The line pointers taken from them below are used across
    // several Starts, so the tables must stay where they are in memory over a restart.
    male = Voice_Tables()[static_cast<size_t>(greeting)].male_copy;
    const int female = Voice_Tables()[static_cast<size_t>(greeting)].female_copy;
    ASSERT_GE(male, 0);
    ASSERT_GE(female, 0);
    VoiceLine* male_copy = Voice_Tables()[static_cast<size_t>(male)].lines;
    VoiceLine* female_copy = Voice_Tables()[static_cast<size_t>(female)].lines;

    struct Case {
        const char* name;
        int episode;
        int gender;
        int cast_group;
        int name_index;
        const VoiceLine* said;
    };
    // A copy says the same words as its original, so only the address of the line tells which
    // table was used. The line number stays 3 throughout, as the swap changes the table and not
    // the place in it.
    const Case cases[] = {
        {"another episode", 5, 1, 2, -1, &VOICE_MALE_GREETING[3]},
        {"a man", 6, 1, 2, -1, &male_copy[3]},
        {"a woman", 6, 2, 0, -1, &female_copy[3]},
        {"a friendly man keeps it", 6, 1, 1, -1, &VOICE_MALE_GREETING[3]},
        {"the antagonist keeps it", 6, 1, 2, 50, &VOICE_MALE_GREETING[3]},
        {"the woman who keeps it", 6, 2, 2, 96, &VOICE_MALE_GREETING[3]},
        {"no gender", 6, 0, 2, -1, &VOICE_MALE_GREETING[3]},
    };
    for (const Case& c : cases) {
        Start();
        // Set after Start, so that building the level cannot overwrite the episode under test.
        level.episode = c.episode;
        Edict* speaker = Character(100.0f, c.gender, c.cast_group);
        speaker->name_index = c.name_index;
        Voice_Specific(speaker, player, VOICE_MALE_GREETING, 3);
        EXPECT_EQ(speaker->last_voice_line, c.said) << c.name;
    }

    // A man already speaking from the copy keeps it; a table with no copy says
    // nothing and tells so.
    Start();
    level.episode = 6;
    Edict* man = Character(100.0f, 1, 2);
    Voice_Specific(man, player, male_copy, 5);
    EXPECT_EQ(man->last_voice_line, &male_copy[5]);
    Edict* named = Character(100.0f, 1, 2);
    named->name_index = 35;
    Fake().dev_prints.clear();
    // This character's own table has no copy. There is no falling back to the original: the
    // speaker stays silent, his last line stays null, and each form of speaking prints its own
    // error.
    Voice_Random(named, player, Voice_Named(35)->own, 10);
    EXPECT_EQ(named->last_voice_line, nullptr);
    EXPECT_TRUE(Fake().Printed(std::string("ERROR: Random missing conversion for male ") + Voice_Named(35)->own[0].text +
                               "\n"));
    Voice_Specific(named, player, Voice_Named(35)->own, 10);
    EXPECT_EQ(named->last_voice_line, nullptr);
    EXPECT_NE(Fake().DevText().find("ERROR: Specific missing voice table conversion for "), std::string::npos);
}

// ---------------------------------------------------------------------------
// The tables.

TEST(VoiceTables, EveryAnswerCopyAndNamedTableStaysInsideItsTable) {
    const auto tables = Voice_Tables();
    std::set<std::string> names;
    std::map<std::string, std::string> sounds;
    for (size_t t = 0; t < tables.size(); ++t) {
        const VoiceTable& table = tables[t];
        EXPECT_TRUE(names.insert(table.name).second) << table.name << " twice";
        ASSERT_GT(table.count, 0) << table.name;
        for (int i = 0; i < table.count; ++i) {
            const VoiceLine& line = table.lines[i];
            const std::string at = std::string(table.name) + "[" + std::to_string(i) + "]";
            ASSERT_TRUE(line.text && line.text[0] && line.censored && line.censored[0]) << at;
            ASSERT_NE(line.sound, nullptr) << at;
            // A story character may repeat a line another table holds, but
            // one recording always says the same words.
            const auto [said, first] = sounds.emplace(line.sound, line.text);
            // emplace leaves an existing entry alone. When a recording comes up again, first is
            // false and said points at the words it was met with earlier, which must be the same.
            EXPECT_TRUE(first || said->second == line.text)
                << at << " shares " << line.sound << " with other words: \"" << said->second << "\"";
            // The pack keeps names of at most 55 characters, "sound/" included.
            EXPECT_LE(std::string("sound/").size() + std::string(line.sound).size(), 55u) << at << " " << line.sound;
            ASSERT_GE(line.response_count, 0) << at;
            ASSERT_LE(line.response_count, VOICE_MAX_RESPONSES) << at;
            if (line.response_count == 0) {
                continue;
            }
            int start = 0;
            const int answers = Voice_Locate(line.response_table, &start);
            ASSERT_GE(answers, 0) << at << " answers from a table the registry lacks";
            for (int r = 0; r < line.response_count; ++r) {
                EXPECT_GE(line.responses[r], 0) << at;
                EXPECT_LT(start + line.responses[r], tables[static_cast<size_t>(answers)].count) << at;
            }
            int index = -1;
            // Looking a line up by its own address must lead back to this very table and place.
            // The answering code depends on that to tell where a line belongs.
            EXPECT_EQ(Voice_Locate(&line, &index), static_cast<int>(t)) << at;
            EXPECT_EQ(index, i) << at;
        }
        // A copy has the table's length, says the same words, and is its own
        // copy for its voice.
        for (const int copy : {table.male_copy, table.female_copy}) {
            if (copy < 0) {
                continue;
            }
            ASSERT_LT(copy, static_cast<int>(tables.size())) << table.name;
            const VoiceTable& other = tables[static_cast<size_t>(copy)];
            ASSERT_EQ(other.count, table.count) << table.name << " / " << other.name;
            for (int i = 0; i < table.count; ++i) {
                EXPECT_STREQ(other.lines[i].text, table.lines[i].text) << other.name << "[" << i << "]";
            }
        }
        if (table.male_copy == static_cast<int>(t) || table.female_copy == static_cast<int>(t)) {
            // A table that is its own copy for one voice must name another, or none, for the other
            // voice. Otherwise a woman would be given the man's recording, or the other way round.
            EXPECT_NE(table.male_copy, table.female_copy) << table.name;
        }
    }
    // This line lies on the stack and in no table, so the lookup has to answer -1. It also must
    // accept a null index pointer.
    const VoiceLine stray{};
    EXPECT_EQ(Voice_Locate(&stray, nullptr), -1);

    // The named characters' lines the speaking code addresses exist.
    for (int index : {35, 50, 51, 52, 57, 67, 85, 86}) {
        const NamedVoices* named = Voice_Named(index);
        ASSERT_NE(named, nullptr) << index;
        // The constant is used as a place in the table, so the count has to be greater than it and
        // not merely equal.
        EXPECT_GT(named->own_count, VOICE_OWN_TURF_WARNING) << index;
        EXPECT_LE(named->fight_count, named->own_count) << index;
        EXPECT_TRUE(named->pain && named->pain_count >= 3) << index;
    }
    for (int index : {52, 86}) {
        EXPECT_GT(Voice_Named(index)->own_count, VOICE_OWN_WEAPON_WARNING) << index;
    }
    for (int index : {35, 50}) {
        EXPECT_EQ(Voice_Named(index)->weapon_count, 10) << index;
    }
    // Here equality is enough: first plus count is one past the last of the taunter's lines.
    EXPECT_GE(Voice_Named(VOICE_TAUNTER_NAME_INDEX)->own_count, VOICE_TAUNTER_FIRST + VOICE_TAUNTER_COUNT);
    EXPECT_EQ(Voice_Named(18), nullptr);
}

}  // namespace
