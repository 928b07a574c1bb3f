// Every story line that a level's script plays as a plain sound on the
// player has its caption in both languages of the sample game: the scripts
// run on the compiled levels with the captions files as shipped
// (content/main and content/es), each line the player hears on his voice
// channel is followed by a caption line, and the Spanish one is translated.
// And what skidrow's characters say in a state of the story is captioned to
// fit it.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/combat/combat.h"
#include "game/base/noise_kinds.h"
#include "game/episodes/episode_poisonville.h"
#include "game/episodes/episode_radiocity.h"
#include "game/episodes/episode_skidrow.h"
#include "game/episodes/episode_steeltown.h"
#include "game/services/player_services.h"
#include "game/text/captions.h"
#include "story_level.h"

namespace {

class StoryCaptionsTest;
using Act = void (*)(StoryCaptionsTest&);

struct PlainLineCase {
    const char* name;
    const char* map;
    Act act;   // what the player does on the level
};

// A case shows by its name in the test list.
void PrintTo(const PlainLineCase& c, std::ostream* os) {
    *os << c.name;
}

// What a case's play heard on the player, and each line's captions.
struct Heard {
    std::vector<std::string> sounds;
    std::vector<std::string> captions;   // per sound, its caption lines
};

// The level loaded with the captions on in `language` (empty: the main
// game) and the player in it.
class CaptionedLevelTest : public StoryLevelTest {
public:
    void Enter(const char* map, const char* language) {
        Restart({{"maxclients", "1"}, {"developer", "1"}, {"cl_captions", "1"}, {"basedir", BV_CONTENT_DIR},
                 {"game", language}});
        CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/" + map + ".bsp");
        CmWorld_ClearLinks();
        Spawn(CM_EntityText(), map);
        RunFrames(3);
        char info[MAX_INFO_STRING] = "\\name\\Walker\\skin\\male_thug/001 002 003";
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        Pass(1.0f);   // past the pause after the player entered
        Fake().sounds.clear();
        Fake().dev_prints.clear();
    }
};

class StoryCaptionsTest : public CaptionedLevelTest, public ::testing::WithParamInterface<PlainLineCase> {
public:
    // Runs the case on its level in `language` and reads back the lines.
    Heard Play(const PlainLineCase& c, const char* language) {
        Enter(c.map, language);
        c.act(*this);

        Heard heard;
        for (const FakeSound& s : Fake().sounds) {
            if (s.ent == player && s.channel == CHAN_VOICE && s.index >= 1 &&
                s.index <= static_cast<int>(Fake().sound_names.size())) {
                heard.sounds.push_back(Fake().sound_names[static_cast<size_t>(s.index) - 1]);
            }
        }
        // Each line again on its own, as the script played it, from a fresh
        // load of the captions (other sounds of the play, a death cry, have
        // captions of their own): the lines its cues print.
        for (const std::string& sound : heard.sounds) {
            Caption_LoadFile();
            g_engine.entity_sound(player, CHAN_VOICE, g_engine.register_sound(sound.c_str()), 1.0f, 1.0f, 0.0f);
            Fake().dev_prints.clear();
            Caption_Frame();   // the lines of cues due now
            std::string lines;
            for (const std::string& line : Fake().dev_prints) {
                lines += line;
            }
            heard.captions.push_back(lines);
        }
        return heard;
    }

    void Touch(const char* classname, float dx = 0.0f) {
        Edict* brush = FindClass(classname);
        ASSERT_NE(brush, nullptr) << classname;
        player->s.origin = {(brush->abs_min[0] + brush->abs_max[0]) * 0.5f + dx,
                            (brush->abs_min[1] + brush->abs_max[1]) * 0.5f, 24.0f};
        g_engine.link_entity(player);
        G_TouchOverlappingTriggers(player);
    }
    void PickUp(const char* classname) {
        Edict* item = FindClass(classname);
        ASSERT_NE(item, nullptr) << classname;
        player->s.origin = item->s.origin;
        g_engine.link_entity(player);
        G_TouchOverlappingTriggers(player);
    }
    void Kill(int name_index) {
        Edict* who = Named(name_index);
        ASSERT_NE(who, nullptr) << EP_CharacterName(name_index);
        Combat_Damage(who, player, player, nullptr, who->s.origin, nullptr, 1000, 0, 0, 0);
    }
    // A shot heard past the initiation line by the gang's observer.
    void Shoot() {
        Pass(0.1f);
        Player_MakeNoise(player, player->s.origin, NOISE_GUNSHOT);
        Edict* observer = FindClass("rc_initiation_observer");
        ASSERT_NE(observer, nullptr);
        EP_Radiocity_ObserverThink(observer);
    }
};

// The text of a caption line after its speaker.
std::string Text(const std::string& line) {
    const size_t at = line.find("> ");
    return at == std::string::npos ? line : line.substr(at + 2);
}

const PlainLineCase kCases[] = {
    {"SkidrowBikeWithoutBattery", "sr1", [](StoryCaptionsTest& t) { t.Touch("trigger_motorcycle"); }},
    {"PoisonvilleFuseBoxes", "pv_h",
     [](StoryCaptionsTest& t) {
         t.Touch("ai_pv_fuseblown1");
         t.Touch("ai_pv_fuseblown2");
     }},
    {"ShipyardsLizzysHead", "sy_h", [](StoryCaptionsTest& t) { t.PickUp("item_lizzyhead"); }},
    {"SteeltownOfficeAndDavid", "steel3",
     [](StoryCaptionsTest& t) {
         t.Touch("ai_moker_notinoffice");
         t.Kill(ST_DAVID);
     }},
    {"TrainyardFuseAndValve", "ty1",
     [](StoryCaptionsTest& t) {
         t.Touch("ai_ty_fuseblown");
         t.Touch("ai_ty_valvehandle");
     }},
    {"RadiocityButchAtTheLine", "rc1",
     [](StoryCaptionsTest& t) {
         t.Touch("rc_initiation_brush", 24.0f);
         t.Shoot();
     }},
    {"RadiocityPatrickAtTheLine", "rc1",
     [](StoryCaptionsTest& t) {
         t.Kill(RC_BUTCH);
         t.Touch("rc_initiation_brush", 24.0f);
         t.Shoot();
     }},
};

TEST_P(StoryCaptionsTest, EachLineOnThePlayerIsCaptionedInBothLanguages) {
    const PlainLineCase& c = GetParam();
    const Heard english = Play(c, "");
    ASSERT_FALSE(english.sounds.empty()) << "the script played nothing on the player";
    const Heard spanish = Play(c, "es");
    ASSERT_EQ(spanish.sounds, english.sounds);
    for (size_t i = 0; i < english.sounds.size(); ++i) {
        SCOPED_TRACE(english.sounds[i]);
        const std::string& en = english.captions[i];
        const std::string& es = spanish.captions[i];
        EXPECT_EQ(std::count(en.begin(), en.end(), '\n'), 1) << "captioned \"" << en << "\"";
        EXPECT_EQ(std::count(es.begin(), es.end(), '\n'), 1) << "captioned in Spanish \"" << es << "\"";
        EXPECT_NE(Text(es), Text(en)) << "not translated";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, StoryCaptionsTest, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

namespace {

// What a skidrow character says to the player in a state of the story must
// fit that state: Magicj's small talk comes before the sale too, and Lenny
// waits on the street, not in the bar.
struct SaidCase {
    const char* name;
    int speaker;
    uint32_t flags;      // the player's progress bits
    const char* never;   // no caption of the speaker holds it
};

void PrintTo(const SaidCase& c, std::ostream* os) {
    *os << c.name;
}

const SaidCase kSaid[] = {
    {"MagicjBeforeTheSale", SR_MAGICJ, SR_CROWBAR_OFFERED, "Enjoy the crowbar"},
    {"MagicjBeforeTheSaleOfADollar", SR_MAGICJ, SR_CROWBAR_OFFERED, "dollar you ever spent"},
    {"MagicjBeforeAnyBusiness", SR_MAGICJ, SR_CROWBAR_OFFERED, "Pleasure doing business"},
    {"MonaSendsToLenny", SR_MONA, 0, "Lenny in the bar"},
    {"MonaAfterTheBar", SR_MONA, SR_BAR_TALK, "inside the bar"},
};

class SaidCaptionsTest : public CaptionedLevelTest, public ::testing::WithParamInterface<SaidCase> {};

TEST_P(SaidCaptionsTest, TheCaptionsFitTheStory) {
    const SaidCase& c = GetParam();
    for (const char* language : {"", "es"}) {
        SCOPED_TRACE(std::string("language \"") + language + "\"");
        Enter("sr1", language);
        Edict* speaker = Named(c.speaker);
        ASSERT_NE(speaker, nullptr);
        SetFlags(c.flags);
        player->s.origin = {speaker->s.origin[0] + 64.0f, speaker->s.origin[1], speaker->s.origin[2]};
        g_engine.link_entity(player);
        Meet(speaker);
        // Talked to again and again, each of the speaker's lines for the
        // state comes round.
        std::vector<std::string> said;
        for (int talk = 0; talk < 40; ++talk) {
            Pass(4.0f);
            Fake().dev_prints.clear();
            Talk(speaker);
            for (const std::string& line : Fake().dev_prints) {
                if (line.rfind(std::string("<") + EP_CharacterName(c.speaker) + ">", 0) == 0) {
                    said.push_back(line);
                }
            }
        }
        ASSERT_FALSE(said.empty()) << "no caption of " << EP_CharacterName(c.speaker);
        for (const std::string& line : said) {
            EXPECT_EQ(line.find(c.never), std::string::npos) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Skidrow, SaidCaptionsTest, ::testing::ValuesIn(kSaid),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

namespace {

// Sounds a script plays on a character rather than on the player: Yolanda's
// song as her dance starts shows its caption, named for her, in both
// languages, the Spanish one translated.
class CharacterSoundCaptionsTest : public CaptionedLevelTest {
public:
    std::string CaptionOf(const char* language, int speaker, const char* sound) {
        Enter("pv_h", language);
        Edict* who = Named(speaker);
        EXPECT_NE(who, nullptr);
        if (!who) return "";
        g_engine.entity_sound(who, CHAN_VOICE, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
        Fake().dev_prints.clear();
        Caption_Frame();
        std::string lines;
        for (const std::string& line : Fake().dev_prints) lines += line;
        return lines;
    }
};

TEST_F(CharacterSoundCaptionsTest, YolandasSongIsCaptionedInBothLanguages) {
    const char* song = "actors/female/yolanda/shakin.wav";
    const std::string en = CaptionOf("", PV_YOLANDA, song);
    const std::string es = CaptionOf("es", PV_YOLANDA, song);
    EXPECT_EQ(en.rfind("<Yolanda> ", 0), 0u) << en;
    EXPECT_EQ(es.rfind("<Yolanda> ", 0), 0u) << es;
    EXPECT_EQ(std::count(en.begin(), en.end(), '\n'), 1) << en;
    EXPECT_EQ(std::count(es.begin(), es.end(), '\n'), 1) << es;
    EXPECT_NE(Text(es), Text(en)) << "not translated";
}

}  // namespace
