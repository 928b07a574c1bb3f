// Steeltown's mill level (content/maps/steel3.map) played through on the
// real game code: the talkers' clues and bits, the waitress's key, David's
// three answers and his lock-pick job that lets the player into the gun
// room, Kroker giving in to open the safe and the player taking its cash,
// David's death counted once and only on this level, the scared kids, and
// the level with any one named entity missing.
#include <cstring>

#include "game/combat/combat.h"
#include "game/episodes/episode_steeltown.h"
#include "shared/trace_masks.h"
#include "story_level.h"

namespace {

using namespace steeltown;

class SteeltownTest : public StoryLevelTest {
protected:
    void SetUp() override {
        StoryLevelTest::SetUp();
        Load("steel3");
    }

    // What a line from `from` to `to` first meets of the level's walls and
    // doors (null: nothing).
    Edict* Between(const Vector3& from, const Vector3& to) {
        const TraceResult tr = g_engine.trace_box(from, nullptr, nullptr, to, player, MASK_WORLD);
        return tr.fraction < 1.0f ? tr.entity : nullptr;
    }

    // The player stands on `spot` facing `yaw` and presses the use key;
    // true once `door` stands open, and still does 10 s later (a story door
    // does not shut behind the player).
    bool UseKeyOpens(const Vector3& spot, float yaw, Edict* door) {
        player->s.origin = spot;
        player->client->aim_angles = {0.0f, yaw, 0.0f};
        g_engine.link_entity(player);
        Fake().args = {"+activate"};
        exports->client_command(player);
        for (int frame = 0; frame < 100 && door->mover.state != MOVER_AT_TOP; ++frame) {
            RunFrames(1);
        }
        if (door->mover.state != MOVER_AT_TOP) {
            return false;
        }
        RunFrames(100);
        return door->mover.state == MOVER_AT_TOP;
    }

    // The player steps onto the spot and picks up what lies there.
    void StepOn(const Vector3& at) {
        player->s.origin = at;
        g_engine.link_entity(player);
        G_TouchOverlappingTriggers(player);
    }
};

TEST_F(SteeltownTest, TheLevelHoldsEveryStoryCharacterAndEntity) {
    EXPECT_EQ(level.episode, EPISODE_STEELTOWN);
    for (int index : {18, 70, 71, 72, 80, 81, 82, 83, 84}) {
        EXPECT_NE(EP_FindCharacterByIndex(index), nullptr) << index;
    }
    for (const char* name : {"safe_door", "david_door", "bardoor_st", "trigger_david", "trigger_kroker"}) {
        EXPECT_NE(Targeted(name), nullptr) << name;
    }
    EXPECT_EQ(Targeted("safe_door")->key, -1);
    EXPECT_EQ(Targeted("david_door")->key, -1);
    EXPECT_EQ(Named(71)->episode_flags, 8) << "kid_1 runs at once";
    EXPECT_GE(CountClass("misc_steeltown_afraid"), 3);
    EXPECT_EQ(CountClass("misc_kroker_afraid"), 1);
    EXPECT_EQ(Named(ST_DAVID)->s.parts[3].flags, 3) << "David's weapons start holstered";
    for (const std::string& p : Fake().dev_prints) {
        EXPECT_EQ(p.find("Un-matched"), std::string::npos) << p;
    }
}

TEST_F(SteeltownTest, TheTownsTalkersGiveTheirCluesAndBits) {
    Edict* mathew = Named(ST_MATHEW);
    Edict* brittany = Named(ST_BRITTANY);
    Edict* waitress = Named(ST_WAITRESS);
    Edict* kid = Named(72);
    // Mathew: the waitress, the mill, small talk, and round again.
    EXPECT_EQ(Talk(mathew), 1);
    EXPECT_EQ(OnlyPlayed(), "actors/male/mathew/waitress.wav");
    EXPECT_EQ(Flags() & (MATHEW_SENT | SEE_WAITRESS), MATHEW_SENT | SEE_WAITRESS);
    Talk(mathew);
    EXPECT_EQ(OnlyPlayed(), "actors/male/mathew/mill.wav");
    EXPECT_TRUE(Flags() & MATHEW_MILL);
    Talk(mathew);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/mathew/amb", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(Kept() & (MATHEW_SENT | MATHEW_MILL), 0u) << "his two lines come again";
    EXPECT_EQ(Flags() & (MATHEW_SENT | MATHEW_MILL), 0u);
    EXPECT_TRUE(Kept() & SEE_WAITRESS) << "the journal bit stays";
    Talk(mathew);
    EXPECT_EQ(OnlyPlayed(), "actors/male/mathew/waitress.wav");

    // The waitress tells of David once, then hurries the player.
    Meet(waitress);
    Talk(waitress);
    EXPECT_EQ(OnlyPlayed(), "actors/female/waitress/clue.wav");
    EXPECT_TRUE(Flags() & TOLD_OF_DAVID);
    Talk(waitress, 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/waitress/hurry", 0), 0u) << OnlyPlayed();

    // Brittany: her clue, small talk, her clue again; the journal bit stays.
    Talk(brittany);
    EXPECT_EQ(OnlyPlayed(), "actors/female/brittany/clue1.wav");
    EXPECT_EQ(Flags() & (BRITTANY_CLUE | BRITTANY_TOLD), BRITTANY_CLUE | BRITTANY_TOLD);
    Talk(brittany);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/brittany/amb", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(Kept() & (BRITTANY_CLUE | BRITTANY_TOLD), BRITTANY_CLUE);

    // A kid: the new guns, David's lock picks, then any of David's clues.
    Meet(kid);
    Talk(kid);
    EXPECT_EQ(OnlyPlayed(), "actors/male/steelkids/hmg_clue3.wav");
    Talk(kid);
    EXPECT_EQ(OnlyPlayed(), "actors/male/steelkids/david_clue4.wav");
    EXPECT_EQ(Flags() & (KID_GUNS | KID_LOCKPICK), KID_GUNS | KID_LOCKPICK);
    Talk(kid);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/steelkids/david_clue", 0), 0u) << OnlyPlayed();

    // Pete: small talk, curses after a warning, and he never reacts to others.
    Talk(Named(ST_PETE));
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/pete/rand", 0), 0u) << OnlyPlayed();
    Talk(Named(ST_PETE), 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/pete/curse", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(EP_OnSighting(Named(ST_PETE), kid, Meet(kid)), 1);
    // Nobody answers the look-ahead of a running speaker.
    EXPECT_EQ(Talk(mathew, 3), 0);
    EXPECT_TRUE(Played().empty());
}

TEST_F(SteeltownTest, AWarnedWaitressCursesUntilTheFriendlyKey) {
    Edict* waitress = Named(ST_WAITRESS);
    SightingRecord* record = Meet(waitress);
    ASSERT_NE(record, nullptr);
    SetFlags(DAVID_ASKED1);
    record->flags |= SIGHT_FLAG_TALKED;
    Key(waitress, "key3");
    Talk(waitress, 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/waitress/curse", 0), 0u) << OnlyPlayed();
    EXPECT_TRUE(record->flags & SIGHT_FLAG_TALKED);
    // Talk a little later still reads the last key (the HUD's value is long gone).
    Pass(2.0f);
    Talk(waitress, 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/waitress/curse", 0), 0u) << OnlyPlayed();
    Key(waitress, "key1");
    Pass(2.0f);
    record->flags |= SIGHT_FLAG_TALKED;
    Talk(waitress, 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/waitress/getgoing", 0), 0u) << OnlyPlayed();
    EXPECT_FALSE(record->flags & SIGHT_FLAG_TALKED);
    // Scolded for the set-elsewhere bit.
    SetFlags(KID_SCOLD);
    record->flags |= SIGHT_FLAG_TALKED;
    Talk(waitress, 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/waitress/scold", 0), 0u) << OnlyPlayed();
}

TEST_F(SteeltownTest, DavidAnswersThreeTimesJoinsOnTheFourthAndPicksTheLock) {
    Edict* david = Named(ST_DAVID);
    Meet(david);
    const char* answers[] = {"actors/male/david/david1.wav", "actors/male/david/david2.wav",
                             "actors/male/david/david3.wav"};
    const uint32_t bits[] = {DAVID_ASKED1, DAVID_ASKED2, DAVID_ASKED3};
    for (int i = 0; i < 3; ++i) {
        Fake().sounds.clear();
        EXPECT_EQ(EP_OnHireRequest(player, david), 0) << i;
        EXPECT_EQ(OnlyPlayed(), answers[i]);
        EXPECT_TRUE(Flags() & bits[i]) << i;
        EXPECT_FALSE(Flags() & DAVID_JOINED);
    }
    EXPECT_EQ(EP_OnHireRequest(player, david), 1);
    EXPECT_TRUE(Flags() & DAVID_JOINED);
    EXPECT_EQ(david->leader, player);
    EXPECT_EQ(david->order, 3);
    EXPECT_EQ(player->client->pers.hired, 1);
    EXPECT_EQ(david->s.parts[3].flags, 0) << "weapons drawn";
    EXPECT_EQ(EP_OnHireRequest(player, david), 1);
    EXPECT_EQ(player->client->pers.hired, 1) << "joins once";
    EXPECT_EQ(EP_OnHireRequest(player, Named(ST_MATHEW)), 1) << "anyone else: the common hire";

    // The waitress gives the office key for her rescued brother.
    Edict* waitress = Named(ST_WAITRESS);
    Meet(waitress);
    Talk(waitress);
    EXPECT_EQ(OnlyPlayed(), "actors/female/waitress/success.wav");
    EXPECT_EQ(Count("Office_Key"), 1);
    EXPECT_TRUE(Flags() & GOT_OFFICE_KEY);
    Talk(waitress);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/waitress/getgoing", 0), 0u);
    EXPECT_EQ(Count("Office_Key"), 1) << "one key";

    // The special order: pointing at the gun room's door sends him to pick it.
    EXPECT_EQ(EP_IsSpecialFollower(player, david), 1);
    Edict* door = Targeted("david_door");
    EP_OnSpecialOrder(player, door);
    EXPECT_TRUE(DevPrinted("there is no one to open the safe")) << "not under the order yet";
    player->aiflags |= 0x4000;
    david->aiflags |= 0x4000;
    david->s.origin = {880.0f, -300.0f, 24.0f};
    g_engine.link_entity(david);
    // In a fight with a goal of his own he is busy: the order waits.
    david->enemy = waitress;
    david->goal_ent = waitress;
    EP_OnSpecialOrder(player, door);
    EXPECT_EQ(david->goal_ent, waitress);
    EXPECT_EQ(david->aiflags & 0x4000, 0x4000);
    // An enemy alone does not keep him.
    david->goal_ent = nullptr;
    EP_OnSpecialOrder(player, door);
    david->enemy = nullptr;
    ASSERT_NE(david->goal_ent, nullptr);
    EXPECT_STREQ(david->goal_ent->targetname, "david_spot");
    EXPECT_EQ(david->aiflags & 0x4000, 0);
    EXPECT_EQ(player->aiflags & 0x4000, 0);
    ASSERT_NE(david->currentmove, nullptr);
    EXPECT_EQ(david->currentmove->end, EP_SpecialMoveThink) << "his walk to the lock";

    // At the lock he works and the lock gives; then he runs on. The new
    // guns lie in the gun room behind the door.
    const Vector3 spot = david->goal_ent->s.origin;
    Edict* guns = FindClass("weapon_heavymachinegun");
    ASSERT_NE(guns, nullptr);
    EXPECT_EQ(Between(spot, guns->s.origin), door) << "the guns lie outside the gun room";
    EP_SpecialMoveThink(david);
    EXPECT_NE(david->goal_ent, nullptr) << "not there yet";
    EXPECT_EQ(door->key, -1);
    david->s.origin = spot;
    EP_SpecialMoveThink(david);
    EXPECT_EQ(david->goal_ent, nullptr);
    EXPECT_EQ(david->currentmove->end, EP_SpecialMoveEnd) << "his work on the lock";
    EXPECT_EQ(door->key, 0) << "the lock held";
    EP_SpecialMoveEnd(david);
    EXPECT_EQ(david->currentmove, david->move_run);
    // The player's use key opens the door on the gun room.
    david->s.origin = {700.0f, -300.0f, 24.0f};
    g_engine.link_entity(david);
    EXPECT_TRUE(UseKeyOpens(spot, 270.0f, door)) << "David's door stays shut or shuts again";
    EXPECT_EQ(Between(spot, guns->s.origin), nullptr) << "no way in to the guns";

    // Pointing at nothing with a name withdraws the order.
    player->aiflags |= 0x4000;
    david->aiflags |= 0x4000;
    EP_OnSpecialOrder(player, Ent(0));
    EXPECT_EQ(player->aiflags & 0x4000, 0);
    EXPECT_EQ(david->aiflags & 0x4000, 0);
}

TEST_F(SteeltownTest, KrokerWarnsTurnsAndGivesInToOpenTheSafe) {
    Edict* kroker = Named(ST_KROKER);
    SightingRecord* record = Meet(kroker);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Talk(kroker), 1);
    EXPECT_EQ(OnlyPlayed(), "actors/male/kroker/getout.wav");
    EXPECT_TRUE(Flags() & KROKER_GETOUT);
    EXPECT_EQ(Talk(kroker), 1);
    EXPECT_TRUE(record->flags & SIGHT_FLAG_HOSTILE) << "he turns on the player";
    // Seeing the player again, unhurt, he gives in.
    ASSERT_EQ(kroker->health, kroker->health_max);
    EXPECT_EQ(EP_OnSighting(kroker, player, record), 1);
    EXPECT_EQ(record->relation, SIGHT_NEUTRAL);
    EXPECT_FALSE(record->flags & SIGHT_FLAG_HOSTILE);
    EXPECT_TRUE(record->flags & SIGHT_FLAG_TALKED);
    EXPECT_EQ(Talk(kroker), 1) << "his line is all he says";
    EXPECT_EQ(OnlyPlayed(), "actors/male/kroker/opensafe.wav");
    ASSERT_NE(kroker->goal_ent, nullptr);
    EXPECT_STREQ(kroker->goal_ent->targetname, "safe_spot");
    EXPECT_EQ(kroker->s.parts[3].flags, 3);
    EXPECT_EQ(kroker->currentmove->end, EP_SpecialMoveThink);

    // The cash lies in the strongroom behind the shut safe door.
    Edict* safe = Targeted("safe_door");
    const Vector3 spot = kroker->goal_ent->s.origin;
    Edict* cash = FindClass("item_cashroll");
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(Between(spot, cash->s.origin), safe) << "the cash lies outside the safe";
    kroker->s.origin = spot;
    EP_SpecialMoveThink(kroker);
    EXPECT_EQ(kroker->currentmove->end, EP_SpecialMoveEnd) << "he opens the safe";
    EXPECT_EQ(safe->key, -1);
    EP_SpecialMoveEnd(kroker);
    EXPECT_EQ(safe->key, 0) << "his work left the safe locked";
    EXPECT_EQ(kroker->currentmove, kroker->move_run);
    ASSERT_NE(kroker->goal_ent, nullptr);
    EXPECT_STREQ(kroker->goal_ent->classname, "misc_kroker_afraid");
    EXPECT_TRUE(kroker->goal_ent->aiflags & 0x8);
    EXPECT_EQ(kroker->aiflags & 0x10000200, 0x10000200);
    EXPECT_TRUE(Flags() & KROKER_RAN);
    // The player's use key opens the safe; he takes the cash.
    kroker->s.origin = kroker->goal_ent->s.origin;
    g_engine.link_entity(kroker);
    EXPECT_TRUE(UseKeyOpens(spot, 0.0f, safe)) << "the safe door stays shut or shuts again";
    EXPECT_EQ(Between(spot, cash->s.origin), nullptr) << "no way in to the cash";
    const int cash_before = player->client->pers.cash;
    StepOn(cash->s.origin);
    EXPECT_EQ(player->client->pers.cash, cash_before + 100);
    // Having run, he sees the player as anyone does, and turns hostile at the next talk.
    record->relation = SIGHT_NEUTRAL;
    record->flags = SIGHT_FLAG_TALKED;
    EXPECT_EQ(EP_OnSighting(kroker, player, record), 0);
    EXPECT_EQ(Talk(kroker), 0);
    EXPECT_TRUE(record->flags & SIGHT_FLAG_HOSTILE);
}

TEST_F(SteeltownTest, KrokerGivenInWithTheSafeAlreadyOpenTurnsHostile) {
    Edict* kroker = Named(ST_KROKER);
    SightingRecord* record = Meet(kroker);
    record->flags |= SIGHT_FLAG_TALKED;
    Targeted("safe_door")->key = 0;
    EXPECT_EQ(Talk(kroker), 1) << "he said his line";
    EXPECT_TRUE(record->flags & SIGHT_FLAG_HOSTILE);
    EXPECT_EQ(kroker->goal_ent, nullptr);
}

TEST_F(SteeltownTest, ScaredKidsRunToTheFarthestMarker) {
    Edict* bold = Named(72);
    Edict* runner = Named(71);   // runs at once: episode_flags 8
    for (Edict* kid : {bold, runner}) {
        Meet(kid);
    }
    // kid_1 runs without a word, to the farthest marker beyond 384.
    ASSERT_NE(runner->groundentity, nullptr);
    EXPECT_EQ(Talk(runner), 1);
    ASSERT_NE(runner->goal_ent, nullptr);
    EXPECT_STREQ(runner->goal_ent->classname, "misc_steeltown_afraid");
    float farthest = 0.0f;
    for (Edict* m = nullptr; (m = FindClass("misc_steeltown_afraid", m));) {
        farthest = std::max(farthest, Vec_Distance(m->s.origin, runner->s.origin));
    }
    EXPECT_FLOAT_EQ(Vec_Distance(runner->goal_ent->s.origin, runner->s.origin), farthest);
    EXPECT_TRUE(runner->goal_ent->aiflags & 0x8);
    EXPECT_EQ(runner->aiflags & 0x10000200, 0x10000200);
    EXPECT_EQ(runner->currentmove, runner->move_run);
    EXPECT_EQ(OnlyPlayed(), "actors/skidrow/magicj/beback.wav") << "the first run to a marker";
    EXPECT_FALSE(WasPlayed("actors/male/steelkids/afraid1.wav"));

    // A warned kid says he is afraid first.
    AI_GetSighting(bold, player)->flags |= SIGHT_FLAG_TALKED;
    Talk(bold, 2);
    ASSERT_FALSE(Played().empty());
    EXPECT_EQ(Played()[0].rfind("actors/male/steelkids/afraid", 0), 0u) << Played()[0];
    EXPECT_NE(bold->goal_ent, nullptr);

    // Without a weapon away, the kid's record is marked scared; holstered, not.
    SightingRecord* record = AI_GetSighting(bold, player);
    player->client->pers.holsteredweapon = nullptr;
    EP_OnSighting(bold, player, record);
    EXPECT_TRUE(record->flags & 0x40);
    player->client->pers.holsteredweapon = Item_FindByName("Pipe") ? Item_FindByName("Pipe") : &g_items[7];
    EP_OnSighting(bold, player, record);
    EXPECT_FALSE(record->flags & 0x40);
}

TEST_F(SteeltownTest, MokersEmptyOfficeIsToldOnce) {
    Edict* office = FindClass("ai_moker_notinoffice");
    ASSERT_NE(office, nullptr);
    StepInto(office);
    EXPECT_TRUE(Flags() & MOKER_AWAY);
    EXPECT_TRUE(WasPlayed("scenaric/mokersnothere.wav"));
    StepInto(office);
    EXPECT_FALSE(WasPlayed("scenaric/mokersnothere.wav"));
}

// David's death counts once per death: hits on his corpse add nothing.
TEST_F(SteeltownTest, DavidsDeathIsToldOnce) {
    SetFlags(TOLD_OF_DAVID);
    Edict* david = Named(ST_DAVID);
    int dead_lines = 0;
    for (int hit = 0; hit < 4; ++hit) {
        Fake().sounds.clear();
        Combat_Damage(david, player, player, nullptr, david->s.origin, nullptr, 500, 0, 0, 0);
        dead_lines += WasPlayed("scenaric/daviddead.wav") ? 1 : 0;
    }
    EXPECT_EQ(dead_lines, 1);
    EXPECT_EQ(Flags() & (DAVID_KILLED | DAVID_DEAD_KNOWN | DAVID_DEAD_STRANGER), DAVID_KILLED | DAVID_DEAD_KNOWN);
    // The waitress learns it and still gives the key.
    Edict* waitress = Named(ST_WAITRESS);
    Meet(waitress);
    Talk(waitress);
    EXPECT_EQ(OnlyPlayed(), "actors/female/waitress/failure.wav");
    EXPECT_EQ(Count("Office_Key"), 1);
}

TEST_F(SteeltownTest, DavidKilledBeforeThePlayerKnewHim) {
    Edict* david = Named(ST_DAVID);
    Combat_Damage(david, player, player, nullptr, david->s.origin, nullptr, 500, 0, 0, 0);
    EXPECT_EQ(Flags() & (DAVID_KILLED | DAVID_DEAD_KNOWN | DAVID_DEAD_STRANGER), DAVID_KILLED | DAVID_DEAD_STRANGER);
}

// The bar door man of this level: welcome, price, payment, the door opens.
TEST_F(SteeltownTest, TheDoorManLetsAPayingPlayerIntoTheBar) {
    Edict* momo = Named(18);
    ASSERT_NE(momo, nullptr);
    EXPECT_TRUE(momo->aiflags & 0x8000) << "passive";
    EXPECT_EQ(momo->s.parts[3].flags, 3) << "weapons holstered";
    SightingRecord* record = Meet(momo);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Talk(momo), 1);
    EXPECT_EQ(OnlyPlayed(), "actors/male/momo/welcome_boilerroom.wav");
    EXPECT_EQ(Flags() & 0x7, 0x2u) << "greeted";
    Talk(momo);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/momo/cover", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(Flags() & 0x7, 0x6u) << "warned";
    player->client->pers.cash = 10;
    Answer(momo, 0);
    Talk(momo);
    EXPECT_EQ(OnlyPlayed(), "actors/male/momo/goin.wav");
    EXPECT_EQ(Flags() & 0x7, 0x7u) << "paid";
    EXPECT_EQ(player->client->pers.cash, 0);
    EXPECT_EQ(momo->currentcash, 10);
    EXPECT_EQ(Targeted("bardoor_st"), nullptr) << "the door lost its name";
    // The door man's one-byte count of talks while warned wraps after 255.
    SetFlags(0x4);
    record->talk_count = 254;
    for (int i = 0; i < 3; ++i) {
        EP_OnPlayerTalk(player, record);
    }
    EXPECT_EQ(record->talk_count, 1);
}

class SteeltownElsewhereTest : public StoryLevelTest {};

TEST_F(SteeltownElsewhereTest, DavidKilledOnAnotherLevelSetsNoBit) {
    CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/steel3.bsp");
    const std::string text = CM_EntityText();
    Load("steel3", &text, "steel2");
    Edict* david = Named(ST_DAVID);
    ASSERT_NE(david, nullptr);
    Combat_Damage(david, player, player, nullptr, david->s.origin, nullptr, 500, 0, 0, 0);
    EXPECT_LE(david->health, 0);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_FALSE(WasPlayed("scenaric/daviddead.wav"));
}

// The first level of each later episode starts the flashing help at the
// player start; the mill, deeper in Steeltown, does not.
TEST_F(SteeltownElsewhereTest, TheEpisodesFirstLevelsStartTheHelp) {
    const std::pair<const char*, bool> levels[] = {{"steel3", false}, {"steel1", true}, {"ty1", true}, {"rc1", true}};
    for (const auto& [map, helps] : levels) {
        Load(map);
        EXPECT_EQ(EP_HelpIndicator(), helps ? 255 : 0) << map;
        EXPECT_EQ(CountClass("showhelp"), helps ? 1 : 0) << map;
    }
}

// Every named entity of the level may be missing: the scripts stop where
// they need it, without a crash.
struct Missing {
    const char* key;
    const char* value;
    const char* note;   // the developer note the scripts give, or null
};

class SteeltownMissingTest : public StoryLevelTest, public ::testing::WithParamInterface<Missing> {};

TEST_P(SteeltownMissingTest, TheScriptsRunWithoutIt) {
    CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/steel3.bsp");
    const std::string text = Without(CM_EntityText(), GetParam().key, GetParam().value);
    ASSERT_NE(text, std::string(CM_EntityText())) << "the entity is in the level";
    Load("steel3", &text);
    // Everyone talks, is asked, ordered, moved and killed; Kroker first given in.
    if (Edict* kroker = EP_FindCharacterByIndex(ST_KROKER)) {
        Meet(kroker)->flags |= SIGHT_FLAG_TALKED;
        Talk(kroker);
        if (kroker->goal_ent) {
            kroker->s.origin = kroker->goal_ent->s.origin;
        }
        EP_SpecialMoveThink(kroker);
        EP_SpecialMoveEnd(kroker);
    }
    SetFlags(DAVID_ASKED3);
    player->aiflags |= 0x4000;
    for (int i = 1; i < exports->num_edicts; ++i) {
        Edict* c = Ent(i);
        if (!c->in_use || !(c->server_flags & SERVER_FLAG_CHARACTER) || c->client) {
            continue;
        }
        Meet(c);
        for (int mode : {0, 2, 3}) {
            Talk(c, mode);
        }
        EP_OnHireRequest(player, c);
        c->aiflags |= 0x4000;
        for (Edict* door : {Targeted("david_door"), Targeted("safe_door"), Ent(0)}) {
            EP_OnSpecialOrder(player, door);
        }
        EP_SpecialMoveThink(c);
        EP_SpecialMoveEnd(c);
    }
    for (int i = 1; i < exports->num_edicts; ++i) {
        Edict* c = Ent(i);
        if (c->in_use && (c->server_flags & SERVER_FLAG_CHARACTER) && !c->client) {
            Combat_Damage(c, player, player, nullptr, c->s.origin, nullptr, 500, 0, 0, 0);
        }
    }
    if (Edict* office = FindClass("ai_moker_notinoffice")) {
        StepInto(office);
    }
    RunFrames(5);
    if (GetParam().note) {
        EXPECT_TRUE(DevPrinted(GetParam().note)) << GetParam().note;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachNamedEntity, SteeltownMissingTest,
    ::testing::Values(Missing{"name", "Momo", nullptr}, Missing{"name", "Kroker", nullptr},
                      Missing{"name", "kid_1", nullptr}, Missing{"name", "kid_2", nullptr},
                      Missing{"name", "David", nullptr}, Missing{"name", "Marge", nullptr},
                      Missing{"name", "Brittany", nullptr}, Missing{"name", "Mathew", nullptr},
                      Missing{"name", "Pete", nullptr},
                      Missing{"targetname", "safe_door", "FIXME: failed to find safe_door"},
                      Missing{"targetname", "safe_spot", nullptr}, Missing{"targetname", "david_door", nullptr},
                      Missing{"targetname", "david_spot", nullptr}, Missing{"targetname", "trigger_david", nullptr},
                      Missing{"targetname", "trigger_kroker", nullptr},
                      Missing{"targetname", "bardoor_st", nullptr},
                      Missing{"classname", "misc_steeltown_afraid", nullptr},
                      Missing{"classname", "misc_kroker_afraid", "didn't find misc_kroker_afraid"},
                      Missing{"classname", "ai_moker_notinoffice", nullptr}),
    [](const ::testing::TestParamInfo<Missing>& param_info) {
        std::string name = std::string(param_info.param.key) + "_" + param_info.param.value;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

}  // namespace
