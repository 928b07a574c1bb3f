// Captions: captions.txt, the cues a started sound schedules, the hold while
// a level loads, and the caption clock (scripted here, wrapping included).
#include <cmath>
#include <string>

#include "game/text/captions.h"
#include "game/text/text_testing.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"
#include "game/base/utils.h"
#include "game/level/main.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"

namespace {

namespace fs = std::filesystem;

uint32_t now_ms;
uint32_t ScriptedClock() {
    return now_ms;
}

const char* const SAMPLE =
    "[format]\n"
    "caption = [{NAME}] {text}\n"
    "player = Matón\n"
    "stranger =\n"
    "# a comment = ignored\n"
    "[default]\n"
    "EN: Get lost.\n"
    "ES: Piérdete.\n"
    "[female]\n"
    "EN: Hello, honey.\n"
    "ES: Hola, cariño.\n"
    "[sharky]\n"
    "EN: Hey pal.\n"
    "ES: Eh, colega.\n"
    "[cutscenes]\n"
    "SOUND: actors\\line1.wav\n"
    "TIME: 0\n"
    "EN: First.\n"
    "ES: Primero.\n"
    "TIME: 0:02,5\n"
    "NAME: Boss\n"
    "EN: Second.\n"
    "ES:\n"
    "TIME: 5\n"
    "EN: Third.\n"
    "ES: Tercero.\n"
    "TIME: -3\n"          // refused: the time stays 5
    "TIME: 90000\n"       // over a day: refused
    "EN: Fourth.\n"
    "ES: Cuarto.\n";

class CaptionsTest : public GameTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("captions");
        TextFixture_WriteFile(base / "main/captions.txt", SAMPLE);
        now_ms = 1000;
        Caption_SetClock(ScriptedClock);
        GameTest::SetUp();
        Start("1");
    }
    ~CaptionsTest() override {
        Caption_SetClock(nullptr);
        fs::remove_all(base);
    }
    void Start(const char* captions) {
        const std::string dir = base.string();
        Restart({{"basedir", dir.c_str()}, {"cl_captions", captions}});
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}));
        sound = g_engine.register_sound("sound/Actors/Line1.wav");
    }
    void Play() { g_engine.entity_sound(Ent(0), 0, sound, 1.0f, 1.0f, 0.0f); }
    // The player enters and level time moves past the half second after it.
    void Enter() {
        Begin();
        Frames(7);
    }
    // The player begins: the held lines are timed from now.
    void Begin() {
        char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003";
        ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
    }
    // Runs n frames; the caption lines printed.
    std::vector<std::string> Frames(int n) {
        Fake().dev_prints.clear();
        RunFrames(n);
        std::vector<std::string> lines;
        for (const std::string& s : Fake().dev_prints) {
            if (s.find("imero") != std::string::npos || s.find("econd") != std::string::npos ||
                s.find("ercero") != std::string::npos || s.find("uarto") != std::string::npos) {
                lines.push_back(s);
            }
        }
        return lines;
    }
    // Advances the clock and runs one frame.
    std::vector<std::string> Step(uint32_t ms) {
        now_ms += ms;
        return Frames(1);
    }
    using Lines = std::vector<std::string>;

    fs::path base;
    int sound = 0;
};

TEST_F(CaptionsTest, CuesPrintAtTheirTimes) {
    Enter();
    Play();
    EXPECT_EQ(Caption_ScheduledCount(), 4);
    EXPECT_EQ(Step(0), Lines({"Primero.\n"}));          // no speaker: the text alone
    EXPECT_EQ(Step(2400), Lines());
    EXPECT_EQ(Step(100), Lines({"[Boss] Second.\n"}));  // NAME: names it; empty second text shows English
    EXPECT_EQ(Step(2500), Lines({"Tercero.\n", "Cuarto.\n"}));
    Play();   // within largest time + 2 s of the first start: nothing new
    EXPECT_EQ(Caption_ScheduledCount(), 0);
    now_ms += 2000;
    Play();
    EXPECT_EQ(Caption_ScheduledCount(), 4);
}

// The speaker of a character's line: the character-name table's entry for
// its name index, else its name key as written.
TEST_F(CaptionsTest, ACharacterIsCaptionedByTheNameTablesSpelling) {
    Enter();
    const struct {
        const char* name;
        int name_index;
        const char* line;
    } cases[] = {
        {"dutch", 1, "[Dutch] Primero.\n"},
        {"somebody", NAME_INDEX_NONE, "[somebody] Primero.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Edict* speaker = ED_Alloc();
        speaker->name = c.name;
        speaker->name_index = c.name_index;
        now_ms += 20000;
        g_engine.entity_sound(speaker, 0, sound, 1.0f, 1.0f, 0.0f);
        EXPECT_EQ(Step(0), Lines({c.line}));
        Step(10000);   // the rest of the cue's lines
    }
}

TEST_F(CaptionsTest, HeldWhileLoadingThenTimedFromEntry) {
    Play();   // during loading
    EXPECT_EQ(Step(10000), Lines());
    EXPECT_EQ(Caption_ScheduledCount(), 4);
    Begin();   // the player enters: delays count from now
    // Prints start half a second after the entry itself.
    std::vector<int> first;
    for (int frame = 1; frame <= 7 && first.empty(); ++frame) {
        if (!Frames(1).empty()) {
            first.push_back(frame);
        }
    }
    EXPECT_EQ(first, std::vector<int>{5});
    EXPECT_EQ(Step(2500), Lines({"[Boss] Second.\n"}));
}

TEST_F(CaptionsTest, CaptionsOffDropsTheLines) {
    Start("0");
    Enter();
    Play();
    EXPECT_EQ(Step(6000), Lines());
    EXPECT_EQ(Caption_ScheduledCount(), 0);
}

TEST_F(CaptionsTest, ClockWrapsAround) {
    Enter();
    now_ms = 0xFFFFFFFFu - 1000;
    Play();
    EXPECT_EQ(Step(0), Lines({"Primero.\n"}));
    EXPECT_EQ(Step(2500), Lines({"[Boss] Second.\n"}));   // due tick past the wrap
    Play();   // running across the wrap: nothing new
    EXPECT_EQ(Caption_ScheduledCount(), 2);
    EXPECT_EQ(Step(2500).size(), 2u);
    now_ms += 2100;   // 7.1 s after the start
    Play();
    EXPECT_EQ(Caption_ScheduledCount(), 4);
}

TEST_F(CaptionsTest, TextsAndSpeakers) {
    const struct {
        const char* text;
        int kind;
        const char* expected;
    } cases[] = {
        {"Get lost.", CAPTION_KIND_DEFAULT, "Pi\xC3\xA9rdete."},   // no charmap: UTF-8 stays
        {"  Get lost. \n", CAPTION_KIND_DEFAULT, "Pi\xC3\xA9rdete."},
        {"Get lost. Now.", CAPTION_KIND_DEFAULT, "Get lost. Now."},
        {"Hello, honey.", CAPTION_KIND_DEFAULT, "Hola, cari\xC3\xB1o."},   // default falls back to female
        {"Get lost.", CAPTION_KIND_FEMALE, "Pi\xC3\xA9rdete."},           // and female to default
        {"Get lost.", CAPTION_KIND_SHARKY, "Get lost."},                   // sharky never falls back
        {"Hey pal.", CAPTION_KIND_SHARKY, "Eh, colega."},
        {"Hey pal.", CAPTION_KIND_DEFAULT, "Hey pal."},
        {"", CAPTION_KIND_DEFAULT, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(Caption_LookupText(c.text, c.kind), c.expected) << c.text;
    }
    EXPECT_STREQ(Caption_LookupText(nullptr, 0), "");
    EXPECT_STREQ(Caption_GetSpeakerName(0), "Mat\xC3\xB3n");
    EXPECT_STREQ(Caption_GetSpeakerName(1), "Sharky");
    EXPECT_STREQ(Caption_GetSpeakerName(2), "(Stranger)");   // empty values are ignored
    EXPECT_STREQ(Caption_GetSpeakerName(3), "");
}

TEST_F(CaptionsTest, PrintFormatsAndPassesTextAsText) {
    Enter();
    Fake().dev_prints.clear();
    Caption_Print("Ann", "100%s %n");
    Caption_Print(nullptr, "alone %d");
    ASSERT_EQ(Fake().dev_prints.size(), 2u);
    EXPECT_EQ(Fake().dev_prints[0], "[Ann] 100%s %n\n");
    EXPECT_EQ(Fake().dev_prints[1], "alone %d\n");
}

TEST(CaptionTime, Parse) {
    static const std::string nines(400, '9');
    const struct {
        const char* text;
        float seconds;
    } cases[] = {
        {"62.5", 62.5f}, {"1:02,5", 62.5f}, {"1:1:1", 3661.0f}, {"0", 0.0f}, {"24:00:00", 86400.0f},
        {"24:00:01", -1.0f}, {"-1", -1.0f}, {"nan", -1.0f}, {"inf", -1.0f}, {"", -1.0f}, {"1e3", -1.0f},
        {":5", -1.0f}, {"1.5:2", -1.0f}, {"1,2,3", -1.0f}, {nines.c_str(), -1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Caption_ParseTime(c.text), c.seconds) << c.text;
    }
}

}  // namespace

namespace {

// A player's "kill": the death sound is one of "*death1.wav" .. "*death4.wav",
// and its cue is printed once captions are on and the player has entered.
TEST(CaptionsKill, DeathSoundPrintsItsCue) {
    const fs::path base = TextFixture_NewBase("captions_kill");
    std::string cues = "[cutscenes]\n";
    for (int i = 1; i <= 4; ++i) {
        cues += "SOUND: *death" + std::to_string(i) + ".wav\nTIME: 0\nNAME: Ann\nEN: Death " + std::to_string(i) +
                "\nES: Muerte " + std::to_string(i) + "\n";
    }
    TextFixture_WriteFile(base / "main/captions.txt", cues);
    now_ms = 5000;
    Caption_SetClock(ScriptedClock);
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("basedir", base.c_str());
    Fake_SetCvar("cl_captions", "1");
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    exports->spawn_map_entities("testmap", (WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}})).c_str(),
                                "");
    char userinfo[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/018 016 010";
    ASSERT_TRUE(exports->client_connect(&g_edicts[1], userinfo));
    exports->client_begin(&g_edicts[1]);
    for (int i = 0; i < 60; ++i) exports->run_frame();   // past the kill command's guard
    Fake().dev_prints.clear();
    Fake().args = {"kill"};
    exports->client_command(&g_edicts[1]);
    for (int i = 0; i < 3; ++i) exports->run_frame();
    std::string printed;
    for (const std::string& s : Fake().dev_prints) {
        if (s.find("Muerte") != std::string::npos) printed += s;
    }
    EXPECT_TRUE(printed == "<Ann> Muerte 1\n" || printed == "<Ann> Muerte 2\n" || printed == "<Ann> Muerte 3\n" ||
                printed == "<Ann> Muerte 4\n")
        << printed;
    exports->shutdown_game();
    Caption_SetClock(nullptr);
    fs::remove_all(base);
}

}  // namespace
