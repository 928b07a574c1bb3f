// Radiocity's level (content/maps/rc1.map) played through on the real game
// code: the Jokers' initiation with and without a shot heard, the plain
// Jokers' hire rules, the scalper's ticket (also across a saved game with
// the question open), Lola's clue, and the level with any one named entity
// missing.
#include <cctype>
#include <filesystem>

#include "game/combat/combat.h"
#include "game/episodes/episode_radiocity.h"
#include "game/level/save.h"
#include "game/services/player_services.h"
#include "story_level.h"
#include "support/text_fixture.h"

namespace {

using namespace radiocity;

// Loads a fresh rc1 level for every test, so story bits, cash and hired counts from one test
// cannot reach the next. The helpers drive the hire side of the story: Ask makes one request and
// leaves just that request's output recorded, KillFreaks meets the leaders' condition, and Joker
// and Woman find cast members that the tests do not look up through Named.
class RadiocityTest : public StoryLevelTest {
protected:
    void SetUp() override {
        StoryLevelTest::SetUp();
        Load("rc1");
    }

    // Deals 500 damage to each index from RC_FREAK_FIRST to RC_FREAK_LAST, with the player as the
    // one who deals it, so the deaths run through the real combat code and the episode can set the
    // player's FREAK bits. A failed ASSERT here leaves this helper alone; the calling test goes
    // on.
    void KillFreaks() {
        for (int index = RC_FREAK_FIRST; index <= RC_FREAK_LAST; ++index) {
            Edict* freak = Named(index);
            ASSERT_NE(freak, nullptr) << index;
            Combat_Damage(freak, player, player, nullptr, freak->s.origin, nullptr, 500, 0, 0, 0);
        }
    }

    // Returns the first live non-player character with name_index 98, or null. The scan starts at
    // 1 because entity 0 is the world. Gender is not part of the match, so the level test checks
    // it separately.
    Edict* Joker() {
        for (int i = 1; i < exports->num_edicts; ++i) {
            Edict* e = Ent(i);
            if (e->in_use && (e->server_flags & SERVER_FLAG_CHARACTER) && !e->client && e->name_index == 98) {
                return e;
            }
        }
        return nullptr;
    }
    // Same scan as Joker, but for a character with a negative name_index and gender 2, so a woman
    // who has a name index, such as one found through Named, is not returned.
    Edict* Woman() {
        for (int i = 1; i < exports->num_edicts; ++i) {
            Edict* e = Ent(i);
            if (e->in_use && (e->server_flags & SERVER_FLAG_CHARACTER) && !e->client && e->name_index < 0 &&
                e->gender == 2) {
                return e;
            }
        }
        return nullptr;
    }

    // What the player's gun code counts of a shot.
    void FireAGun() { ++player->client->gun_shots; }

    // Sounds and developer prints are cleared before the request, so a check made after Ask cannot
    // be met by output from an earlier step. The result is the hook's own: the tests expect 0 for
    // a refusal and 1 for a hire or a request passed on.
    int Ask(Edict* c) {
        Fake().sounds.clear();
        Fake().dev_prints.clear();
        return EP_OnHireRequest(player, c);
    }
};

// Checks the cast and props the other tests rely on, so a change to the map shows up here first
// and not as a puzzling failure in a story test.
TEST_F(RadiocityTest, TheLevelHoldsTheGangTheFreaksAndTheCash) {
    EXPECT_EQ(level.episode, EPISODE_RADIOCITY);
    for (int index : {18, 87, 88, 89, 90, 91, 93, 96}) {
        EXPECT_NE(EP_FindCharacterByIndex(index), nullptr) << index;
    }
    EXPECT_NE(Joker(), nullptr) << "a male Joker";
    EXPECT_EQ(Joker()->gender, 1);
    EXPECT_EQ(Joker()->cast_group, 1);
    EXPECT_NE(Woman(), nullptr) << "a woman";
    EXPECT_NE(Targeted("bardoor_rc"), nullptr);
    EXPECT_EQ(Targeted("bardoor_rc")->key, -1);
    const Edict* cash = FindClass("item_cashroll");
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->currentcash, 600);
    EXPECT_EQ(CountClass("rc_initiation_brush"), 1);
    EXPECT_EQ(CountClass("rc_initiation_observer"), 1);
}

TEST_F(RadiocityTest, ThreeFreaksWithoutAShotAndBothLeadersJoinForFree) {
    Edict* butch = Named(RC_BUTCH);
    Edict* patrick = Named(RC_PATRICK);
    Meet(butch);
    // The order matters, as each request moves the story bits on: tunnel1 and tunnel2 set their
    // bits, special1 clears both, and the fifth request starts again at tunnel1. That is why
    // TUNNEL1 alone is left below.
    const char* lines[] = {"badass", "tunnel1", "tunnel2", "special1", "tunnel1"};
    for (const char* line : lines) {
        EXPECT_EQ(Ask(butch), 0) << line;
        EXPECT_NE(OnlyPlayed().find(std::string("rc/actors/male/butch/") + line), std::string::npos)
            << line << ": " << OnlyPlayed();
    }
    EXPECT_TRUE(Flags() & SENT_AWAY);
    EXPECT_EQ(Flags() & (TUNNEL1 | TUNNEL2), TUNNEL1) << "special1 cleared both, tunnel1 came again";

    KillFreaks();
    EXPECT_EQ(Flags() & (FREAK_89 | FREAK_90 | FREAK_91), FREAK_89 | FREAK_90 | FREAK_91);
    // Taken before the request that succeeds, so the later comparison proves that joining without
    // a shot costs nothing.
    const int cash = player->client->pers.cash;
    EXPECT_EQ(Ask(butch), 1);
    // rfind with position 0 looks at the start of the string alone, so this is a "begins with"
    // test. It accepts any numbered variant of the line, where a full comparison would depend on
    // which one was picked.
    EXPECT_EQ(OnlyPlayed().rfind("rc/actors/male/butch/nice", 0), 0u) << OnlyPlayed();
    EXPECT_TRUE(Flags() & JOINED);
    EXPECT_EQ(player->client->pers.cash, cash);
    // Butch alone was asked, yet the count rises to 2 because Patrick follows along with him.
    EXPECT_EQ(player->client->pers.hired, 2);
    EXPECT_EQ(patrick->leader, player);
    EXPECT_EQ(patrick->order, 3);
    for (Edict* leader : {butch, patrick}) {
        const SightingRecord* record = AI_GetSighting(leader, player);
        ASSERT_NE(record, nullptr) << "made by a sighting when missing";
        // The mask covers three bits, 0x200, 0x400 and 0x800, and comparing with the whole mask
        // demands all three; a plain truth test would pass with one.
        EXPECT_EQ(record->flags & 0xe00, 0xe00u);
    }
    EXPECT_EQ(Ask(patrick), 1) << "joined: the common hire and orders";
}

// Runs the costly path in order: the warning at the brush, the shot noticed by the observer, the
// freaks killed, then the price. The observer's think is called directly, so the test decides
// exactly what has happened between two looks.
TEST_F(RadiocityTest, AShotHeardAtTheInitiationCostsFiveHundred) {
    Edict* brush = FindClass("rc_initiation_brush");
    Edict* observer = FindClass("rc_initiation_observer");
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(observer, nullptr);
    // The front side (east, the tunnels): told once that shooting is out.
    StepInto(brush, 24.0f);
    EXPECT_EQ(Flags() & (BRUSH_FRONT | BRUSH_BACK), BRUSH_FRONT);
    EXPECT_TRUE(WasPlayed("rc/actors/male/butch/noshooting.wav"));
    EXPECT_FLOAT_EQ(player->territory_time, level.time);
    StepInto(brush, 24.0f);
    // BRUSH_FRONT is still set from the first step, so entering from the same side again stays
    // silent.
    EXPECT_FALSE(WasPlayed("rc/actors/male/butch/noshooting.wav"));
    // The back side, then the front again.
    StepInto(brush, -24.0f);
    EXPECT_EQ(Flags() & (BRUSH_FRONT | BRUSH_BACK), BRUSH_BACK);
    // Stepping in from the back must drop the front bit from the kept copy as well as from the
    // live one, or the old side would come back from the kept bits.
    EXPECT_EQ(Kept() & BRUSH_FRONT, 0u);
    StepInto(brush, 24.0f);

    // No shot since the last look: nothing; nor a pipe's blow, whose noise
    // the characters take for a gunshot. A shot: heard, and the next look is
    // 15 s on.
    Pass(0.1f);
    EP_Radiocity_ObserverThink(observer);
    EXPECT_FALSE(Flags() & HEARD_SHOT);
    Pass(0.1f);
    // Makes a gunshot noise without touching gun_shots. HEARD_SHOT must stay clear, which shows
    // that the observer goes by the shot count and not by the noise.
    Player_MakeNoise(player, player->s.origin, NOISE_GUNSHOT);
    EP_Radiocity_ObserverThink(observer);
    EXPECT_FALSE(Flags() & HEARD_SHOT);
    Pass(0.1f);
    Fake().sounds.clear();
    FireAGun();
    EP_Radiocity_ObserverThink(observer);
    EXPECT_TRUE(DevPrinted("Hey! We heard that"));
    EXPECT_TRUE(Flags() & HEARD_SHOT);
    EXPECT_TRUE(WasPlayed("rc/actors/male/butch/hearshooting.wav"));
    EXPECT_NEAR(observer->next_think, level.time + 15.0f, 0.01f);

    KillFreaks();
    Edict* butch = Named(RC_BUTCH);
    Meet(butch);
    // The first request gets a gun line, and the price comes with the second. Killing the freaks
    // does not waive it once HEARD_SHOT is set.
    EXPECT_EQ(Ask(butch), 0);
    EXPECT_EQ(OnlyPlayed().rfind("rc/actors/male/butch/gun", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(Ask(butch), 0);
    EXPECT_EQ(OnlyPlayed(), "rc/actors/male/butch/special2.wav");
    EXPECT_TRUE(Flags() & PRICE_NAMED);
    // One below the price of 500: the price line is repeated, no cash is taken and JOINED stays
    // clear. With exactly 500 the request succeeds and leaves 0.
    player->client->pers.cash = 499;
    EXPECT_EQ(Ask(butch), 0);
    EXPECT_EQ(OnlyPlayed(), "rc/actors/male/butch/special2.wav");
    EXPECT_EQ(player->client->pers.cash, 499);
    EXPECT_FALSE(Flags() & JOINED);
    player->client->pers.cash = 500;
    EXPECT_EQ(Ask(butch), 1);
    EXPECT_EQ(player->client->pers.cash, 0);
    EXPECT_TRUE(Flags() & JOINED);
    EXPECT_EQ(player->client->pers.hired, 2);
}

// Butch has to die before the brush is entered, since the speaker is chosen when the line is
// played. Both the warning and the reaction to the shot must then come from Patrick's sounds.
TEST_F(RadiocityTest, WithButchDeadPatrickTellsAndHears) {
    Edict* butch = Named(RC_BUTCH);
    Combat_Damage(butch, player, player, nullptr, butch->s.origin, nullptr, 500, 0, 0, 0);
    StepInto(FindClass("rc_initiation_brush"), 24.0f);
    EXPECT_TRUE(WasPlayed("rc/actors/male/patrick/noshooting.wav"));
    Pass(0.1f);
    Fake().sounds.clear();
    FireAGun();
    EP_Radiocity_ObserverThink(FindClass("rc_initiation_observer"));
    EXPECT_TRUE(WasPlayed("rc/actors/male/patrick/hearshooting.wav"));
}

TEST_F(RadiocityTest, PlainJokersAndWomenBeforeAndAfterJoining) {
    Edict* joker = Joker();
    Edict* woman = Woman();
    Meet(joker);
    Meet(woman);
    EXPECT_EQ(Ask(woman), 0);
    EXPECT_TRUE(DevPrinted("ERROR no female jokers"));
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(Ask(joker), 0);
    EXPECT_EQ(OnlyPlayed().rfind("rc/actors/male/joker/refuse", 0), 0u) << OnlyPlayed();
    // This bit separates the two refusals: the first request plays a refuse line and sets it, and
    // the next one plays a nohire line.
    EXPECT_TRUE(Flags() & JOKER_REFUSED);
    EXPECT_EQ(Ask(joker), 0);
    EXPECT_EQ(OnlyPlayed().rfind("rc/actors/male/joker/nohire", 0), 0u) << OnlyPlayed();

    // JOINED is set by hand, without the leaders' scene, so nobody follows yet and hiring the
    // Joker brings the count to 1. Going through Butch would already have made it 2.
    SetFlags(Flags() | JOINED);
    EXPECT_EQ(Ask(joker), 1);
    EXPECT_EQ(OnlyPlayed().rfind("rc/actors/male/joker/hire", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(AI_GetSighting(joker, player)->flags & 0xe00, 0xe00u);
    EXPECT_EQ(player->client->pers.hired, 1);
    EXPECT_EQ(Ask(joker), 1) << "already hired: orders";
    EXPECT_TRUE(Played().empty());
    // Two followers are enough for anyone else.
    player->client->pers.hired = 2;
    Edict* scalper = Named(RC_SCALPER);
    Meet(scalper);
    EXPECT_EQ(Ask(scalper), 0);
    EXPECT_EQ(OnlyPlayed(), "actors/male/hiredguy/louiesorry.wav");
}

// Follows one offer through its states: met, offered, answered without enough cash, withdrawn,
// offered again, paid and handed over. The steps depend on one another, because each talk reads
// the bits and the response callback left by the one before.
TEST_F(RadiocityTest, TheScalperSellsTheTicketForFifty) {
    Edict* scalper = Named(RC_SCALPER);
    SightingRecord* record = Meet(scalper);
    ASSERT_NE(record, nullptr);
    Talk(scalper);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/scalper/buyticket", 0), 0u) << OnlyPlayed();
    EXPECT_TRUE(Flags() & SCALPER_MET);
    // The first talk only introduces him. The callback is set by the second talk, together with
    // OFFER_MADE, so there is nothing to answer before that.
    EXPECT_EQ(record->response, nullptr);
    Talk(scalper);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/scalper/buyticket", 0), 0u) << OnlyPlayed();
    EXPECT_TRUE(Flags() & OFFER_MADE);
    ASSERT_NE(record->response, nullptr) << "the offer waits for an answer";

    // 49 cash: the player cannot, and the offer stays open.
    player->client->pers.cash = 49;
    Answer(scalper, 0);
    EXPECT_EQ(OnlyPlayed(), "actors/player/male/no50.wav");
    EXPECT_EQ(player->response_ent, scalper);
    // The answer given was 0, but with too little cash last_response reads 1 afterwards, and
    // response_ent still points at the scalper.
    EXPECT_EQ(player->last_response, 1);
    EXPECT_EQ(scalper->talk_ent, player);
    Talk(scalper);   // no scalper's bit yet: the offer again, now open
    EXPECT_TRUE(Flags() & OFFER_OPEN);
    Answer(scalper, 0);
    Talk(scalper);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/scalper/no", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(record->response, nullptr);
    EXPECT_EQ(player->client->pers.cash, 49);
    EXPECT_FALSE(Flags() & TICKET);

    // Without a fresh answer, a quiet pause brings the offer back.
    Pass(5.0f);
    Talk(scalper);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/scalper/buyticket", 0), 0u) << OnlyPlayed();
    EXPECT_NE(record->response, nullptr);
    // Talked to again at once: small talk, the sky-tram line first.
    Talk(scalper);
    EXPECT_EQ(OnlyPlayed(), "actors/male/scalper/amb1.wav");
    EXPECT_TRUE(Flags() & SKY_TRAM);

    // 50 cash: yes pays, the scalper hands the ticket over.
    player->client->pers.cash = 50;
    Answer(scalper, 0);
    EXPECT_EQ(OnlyPlayed(), "actors/player/male/yes50.wav");
    EXPECT_EQ(player->client->pers.cash, 0);
    // Paying marks the scalper, not the player. The ticket and the player's own TICKET bit arrive
    // with the next talk, so cash and item change in two separate steps.
    EXPECT_TRUE(scalper->episode_flags & TICKET);
    Talk(scalper);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/scalper/yes", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(Count("Ticket"), 1);
    EXPECT_EQ(Flags() & (TICKET | SKY_TRAM), TICKET | SKY_TRAM);
    // Afterwards small talk and "yes2" alternate; a second yes pays nothing.
    Talk(scalper);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/scalper/amb", 0), 0u) << OnlyPlayed();
    Talk(scalper);
    EXPECT_EQ(OnlyPlayed(), "actors/male/scalper/yes2.wav");
    player->client->pers.cash = 100;
    // Calls the answer callback directly, past the talk code, to show that the callback itself
    // refuses a second sale: 100 cash stays 100 and the ticket count stays 1.
    EP_Radiocity_TicketAnswer(player, scalper, 0);
    EXPECT_EQ(player->client->pers.cash, 100);
    EXPECT_EQ(Count("Ticket"), 1);

    // Seeing the player clears the open offer in the copy and the talk mark.
    SetFlags(Flags() | OFFER_OPEN);
    record->flags |= SIGHT_FLAG_TALKED;
    EXPECT_EQ(EP_OnSighting(scalper, player, record), 1);
    EXPECT_FALSE(Flags() & OFFER_OPEN);
    EXPECT_FALSE(record->flags & SIGHT_FLAG_TALKED);
}

TEST_F(RadiocityTest, LolaAlternatesHerClueAndSmallTalk) {
    Edict* lola = Named(RC_LOLA);
    SightingRecord* record = Meet(lola);
    Talk(lola);
    EXPECT_EQ(OnlyPlayed(), "actors/female/lola/clue.wav");
    // Both bits come with the clue. The small talk that follows clears LOLA_TOLD and keeps
    // LOLA_CLUE, so the first drives the alternation and the second remembers that the clue was
    // given.
    EXPECT_EQ(Flags() & (LOLA_TOLD | LOLA_CLUE), LOLA_TOLD | LOLA_CLUE);
    Talk(lola);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/lola/amb", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(Kept() & (LOLA_TOLD | LOLA_CLUE), LOLA_CLUE);
    record->flags |= SIGHT_FLAG_TALKED;
    // The next two talks use the same mode, 2, and differ in the key set beforehand: key3 draws a
    // curse, key1 the clue again.
    Key(lola, "key3");
    Pass(2.0f);
    Talk(lola, 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/female/lola/curse", 0), 0u) << OnlyPlayed();
    Key(lola, "key1");
    Pass(2.0f);
    Talk(lola, 2);
    EXPECT_EQ(OnlyPlayed(), "actors/female/lola/clue.wav");
    EXPECT_FALSE(record->flags & SIGHT_FLAG_TALKED);
    // A hostile Lola calms down for an unarmed player only.
    AI_MakeEnemy(lola, player, 0);
    player->client->pers.weapon = Item_FindByName("Pistol");
    // With a pistol in hand the sighting returns 0 and she stays hostile. The same call with no
    // weapon clears the hostile flag and sets the relation back to neutral.
    EXPECT_EQ(EP_OnSighting(lola, player, record), 0);
    EXPECT_TRUE(record->flags & SIGHT_FLAG_HOSTILE);
    player->client->pers.weapon = nullptr;
    EP_OnSighting(lola, player, record);
    EXPECT_FALSE(record->flags & SIGHT_FLAG_HOSTILE);
    EXPECT_EQ(record->relation, SIGHT_NEUTRAL);
}

// A saved game taken while the scalper waits for the answer: after the load
// the answer still reaches him and pays.
TEST_F(RadiocityTest, TheOpenTicketQuestionSurvivesASavedGame) {
    Edict* scalper = Named(RC_SCALPER);
    Meet(scalper);
    Talk(scalper);
    Talk(scalper);
    ASSERT_NE(AI_GetSighting(scalper, player)->response, nullptr);
    // More than the price, so the payment after the load shows as a remainder: 80 less 50 leaves
    // 30.
    player->client->pers.cash = 80;
    const std::filesystem::path base = TextFixture_NewBase("radiocity_save");
    const std::string game_file = (base / "game.ssv").string();
    const std::string level_file = (base / "rc1.sav").string();
    Save_WriteGame(game_file.c_str(), 0);
    Save_WriteLevel(level_file.c_str());

    Load("rc1");   // the level afresh, then the saved one over it
    Save_ReadGame(game_file.c_str());
    // Clears the world links left by the fresh load before read_level puts the saved entities in
    // place.
    CmWorld_ClearLinks();
    exports->read_level(level_file.c_str());
    // The player, the scalper and the sighting record are all looked up again after the load,
    // since pointers taken before it need not refer to the restored objects.
    player = Ent(1);
    ASSERT_NE(player->client, nullptr);
    EXPECT_EQ(level.episode, EPISODE_RADIOCITY);
    EXPECT_EQ(Kept() & (SCALPER_MET | OFFER_MADE), SCALPER_MET | OFFER_MADE);
    scalper = Named(RC_SCALPER);
    ASSERT_NE(scalper, nullptr);
    SightingRecord* record = AI_GetSighting(scalper, player);
    ASSERT_NE(record, nullptr);
    // The callback is a function pointer, so the save has to restore it to this very function in
    // the running program; a record with just its flags restored could not take the answer.
    EXPECT_EQ(record->response, EP_Radiocity_TicketAnswer);
    Answer(scalper, 0);
    EXPECT_EQ(player->client->pers.cash, 30);
    Talk(scalper);
    EXPECT_EQ(Count("Ticket"), 1);
    std::filesystem::remove_all(base);
}

// The bar door man of this level: welcome, price, payment, the door opens.
TEST_F(RadiocityTest, TheDoorManLetsAPayingPlayerIntoTheBar) {
    Edict* momo = Named(18);
    ASSERT_NE(momo, nullptr);
    EXPECT_TRUE(momo->aiflags & 0x8000) << "passive";
    EXPECT_EQ(momo->s.parts[3].flags, 3) << "weapons holstered";
    SightingRecord* record = Meet(momo);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Talk(momo), 1);
    EXPECT_EQ(OnlyPlayed(), "actors/male/momo/welcome_typhoon.wav");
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
    // The lookup goes by targetname, so null here means that the name was cleared, not that the
    // door entity is gone.
    EXPECT_EQ(Targeted("bardoor_rc"), nullptr) << "the door lost its name";
    // The door man's one-byte count of talks while warned wraps after 255.
    SetFlags(0x4);
    // Three talks take the count from 254 to 255, then 0, then 1. The warned bit is set alone
    // first, because that is the state in which the talks are counted.
    record->talk_count = 254;
    for (int i = 0; i < 3; ++i) {
        EP_OnPlayerTalk(player, record);
    }
    EXPECT_EQ(record->talk_count, 1);
}

// The parameter is a key and value pair from the map's entity text, naming the entity to leave
// out.
class RadiocityMissingTest : public StoryLevelTest,
                             public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

// Checks no story results: the test passes if hiring, talking, answering and dying all run to the
// end with one entity absent. Every lookup that could hit the absent one is therefore guarded and
// not asserted.
TEST_P(RadiocityMissingTest, TheScriptsRunWithoutIt) {
    // The map is loaded once just to get its entity text, which is then edited and handed to Load.
    CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/rc1.bsp");
    const std::string text = Without(CM_EntityText(), GetParam().first, GetParam().second);
    // Guards the parameter itself. If a name no longer matched anything in the map, the text would
    // be unchanged and the test would pass on the complete level.
    ASSERT_NE(text, std::string(CM_EntityText()));
    Load("rc1", &text);
    if (Edict* brush = FindClass("rc_initiation_brush")) {
        StepInto(brush, 24.0f);
    }
    ++player->client->gun_shots;   // a gun fired
    RunFrames(3);
    player->client->pers.cash = 1000;
    for (int round = 0; round < 6; ++round) {
        // num_edicts is read again on each pass, so characters added while the scripts run are
        // visited too.
        for (int i = 1; i < exports->num_edicts; ++i) {
            Edict* c = Ent(i);
            if (!c->in_use || !(c->server_flags & SERVER_FLAG_CHARACTER) || c->client) {
                continue;
            }
            if (SightingRecord* record = Meet(c)) {
                if (record->response) {
                    // Even rounds answer 0 and odd rounds answer 1, so an offer that stays open or
                    // returns meets both answers.
                    record->response(player, c, round % 2);
                }
            }
            for (int mode : {0, 2, 3}) {
                Talk(c, mode);
            }
            EP_OnHireRequest(player, c);
        }
        // The freaks die at the end of the third round, which gives three rounds of talk and hire
        // requests before their deaths and three after.
        if (round == 2) {
            for (int index = RC_FREAK_FIRST; index <= RC_FREAK_LAST; ++index) {
                if (Edict* freak = EP_FindCharacterByIndex(index)) {
                    Combat_Damage(freak, player, player, nullptr, freak->s.origin, nullptr, 500, 0, 0, 0);
                }
            }
        }
    }
    // Kills whoever is left, so the death code also runs without the missing entity. The frames
    // that follow let pending thinks run with the cast dead.
    for (int i = 1; i < exports->num_edicts; ++i) {
        Edict* c = Ent(i);
        if (c->in_use && (c->server_flags & SERVER_FLAG_CHARACTER) && !c->client) {
            Combat_Damage(c, player, player, nullptr, c->s.origin, nullptr, 500, 0, 0, 0);
        }
    }
    RunFrames(5);
}

INSTANTIATE_TEST_SUITE_P(EachNamedEntity, RadiocityMissingTest,
                         ::testing::Values(std::pair{"name", "Momo"}, std::pair{"name", "Butch"},
                                           std::pair{"name", "Patrick"}, std::pair{"name", "Vic"},
                                           std::pair{"name", "Hank"}, std::pair{"name", "Duke"},
                                           std::pair{"name", "Scalper"}, std::pair{"name", "Lola"},
                                           std::pair{"targetname", "bardoor_rc"},
                                           std::pair{"classname", "rc_initiation_brush"},
                                           std::pair{"classname", "rc_initiation_observer"},
                                           std::pair{"classname", "item_cashroll"}),
                         [](const auto& param_info) {
                             // Builds a readable test name from the pair, for example "name_Momo"
                             // or "targetname_bardoor_rc". GoogleTest needs parameter names to be
                             // unique and made of letters, digits and underscores, hence the
                             // replacement below.
                             std::string name = std::string(param_info.param.first) + "_" + param_info.param.second;
                             for (char& c : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
