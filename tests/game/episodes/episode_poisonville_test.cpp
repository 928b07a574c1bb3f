// The poisonville story on a small level: Louie's talk and his papers, the
// hire rules of the two specialists, Yolanda's paid distraction and the
// guards she draws off, the safe job, the specialists' deaths, the fuse
// boxes, and what happens when anything named is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/combat/combat.h"
#include "game/episodes/episode_poisonville.h"
#include "game/level/save.h"
#include "game/player/player_talk.h"
#include "pvsy_test_support.h"
#include "support/text_fixture.h"

namespace {

// Slim and Moose are spawned with this cast_group, and the turf test puts the same number in the
// player's territory_group to place him on their ground.
constexpr int GROUP_GUARDS = 5;

// Shared stage for the story tests. StartAll builds the full cast, and tests then call the episode
// hooks directly, in the order a playthrough would, instead of waiting for the game to do so.
// Results are read from three places: the story bits (Bits, with KeptBits as the second stored
// copy), the last voice line, and the entities' goals.
class PoisonvilleTest : public StoryTest {
protected:
    // leave_out is compared with the label given to add, not with anything inside the block, so
    // "marker" drops the misc_pv_afraid entity. developer is passed on to Start; tests that give
    // "0" check messages that must print without it.
    void StartAll(const std::string& leave_out = "", const char* developer = "1") {
        std::string text;
        // Each block is built whether or not it is wanted; only the appending is skipped, so the
        // others keep their order in the level text.
        auto add = [&](const char* name, const std::string& block) {
            if (leave_out != name) {
                text += block;
            }
        };
        add("Louie", Cast("cast_thug", "Louie", -200, -300));
        add("Fingers", Cast("cast_thug", "Fingers", -100, -300));
        add("Buster", Cast("cast_thug", "Buster", 0, -300));
        add("Yolanda", Cast("cast_bitch", "Yolanda", 100, -300));
        add("Slim", Cast("cast_thug", "Slim", 300, -300, {{"cast_group", std::to_string(GROUP_GUARDS)}}));
        add("Moose", Cast("cast_thug", "Moose", 400, -300, {{"cast_group", std::to_string(GROUP_GUARDS)}}));
        add("Tex", Cast("cast_thug", "Tex", 500, 300));
        // Yolanda starts at x 100 on the same y, so the marker is 600 units from her and she is
        // not at her spot when a test begins.
        add("marker", EntityBlock("misc_pv_afraid", {{"origin", "700 -300 24"}}));
        Start(EPISODE_POISONVILLE, text, "testmap", developer);
    }

    // Returns the address of the line, so tests compare pointers into the voice tables. That makes
    // range checks possible where one of several lines may be chosen.
    const VoiceLine* Said(const Edict* who) { return who ? who->last_voice_line : nullptr; }

    // Death goes through the ordinary damage code rather than a direct call to
    // EP_OnCharacterKilled, so these tests also cover the path from damage to the story's death
    // hook. It can be used on a body as well.
    void Kill(Edict* who) {
        Combat_Damage(who, player, player, nullptr, who->s.origin, nullptr, 1000, 0, 0, 0);
    }
};

TEST_F(PoisonvilleTest, LouieTellsHisStoryOnceTakesThePapersAndGivesTheKey) {
    StartAll();
    Edict* louie = Named(PV_LOUIE);
    ASSERT_NE(louie, nullptr);
    // One talk with Louie: the index of the line he must say and the story bit that must be set by
    // the time he has said it.
    struct Step {
        int line;
        uint32_t bit;
    };
    // The order of the rows is the order of his story. Each speech call must move on by exactly
    // one row.
    const Step steps[] = {
        {PV_LOUIE_DIDNTKILL, PV_LOUIE_MET},         {PV_LOUIE_LINE_SAFE, PV_LOUIE_SAFE},
        {PV_LOUIE_LINE_MUSCLE, PV_LOUIE_MUSCLE},    {PV_LOUIE_LINE_FAVOR, PV_LOUIE_FAVOR},
        {PV_LOUIE_LINE_PAYBACK, PV_LOUIE_PAYBACK},  {PV_LOUIE_LINE_BUSTER, PV_LOUIE_BUSTER},
        {PV_LOUIE_LINE_ENTRANCE, PV_LOUIE_ENTRANCE}, {PV_LOUIE_LINE_QUESTIONS, PV_LOUIE_QUESTIONS},
    };
    for (const Step& s : steps) {
        Later(2.0f);
        EXPECT_EQ(EP_OnCharacterSpeech(louie, player, 0), 1);
        EXPECT_EQ(Said(louie), &PV_LOUIE_STEPS[s.line]) << s.line;
        EXPECT_TRUE(Bits() & s.bit) << std::hex << s.bit;
        // The bit must be in both copies of the story flags, not just in the one the hooks consult
        // during the level.
        EXPECT_TRUE(KeptBits() & s.bit) << std::hex << s.bit;
    }
    // "Any questions?" waits for an answer: no makes him explain again.
    SightingRecord* record = Record(louie);
    // The question leaves its handler in the sighting record. Tests answer by calling that
    // pointer, with 0 for yes and 1 for no.
    ASSERT_EQ(record->response, EP_Poisonville_LouieAnswer);
    record->response(player, louie, 1);
    EXPECT_EQ(record->response, nullptr);
    // Both copies are joined before the test, so a bit left behind in either one fails. Clearing
    // these two bits is what sends Louie back to the Buster line on the next talk.
    EXPECT_FALSE((Bits() | KeptBits()) & (PV_LOUIE_BUSTER | PV_LOUIE_QUESTIONS));
    EXPECT_EQ(player->response_ent, louie);
    EXPECT_EQ(player->last_response, 1);
    Later(2.0f);
    EP_OnCharacterSpeech(louie, player, 0);
    EXPECT_EQ(Said(louie), &PV_LOUIE_STEPS[PV_LOUIE_LINE_BUSTER]);
    // Two more talks after the Buster line bring him round to the question again, which shows as
    // the handler being set anew.
    Later(2.0f);
    EP_OnCharacterSpeech(louie, player, 0);
    Later(2.0f);
    EP_OnCharacterSpeech(louie, player, 0);
    EXPECT_EQ(record->response, EP_Poisonville_LouieAnswer);
    record->response(louie, player, 0);   // either argument order is taken
    EXPECT_TRUE(Bits() & PV_LOUIE_QUESTIONS);
    Later(2.0f);
    EP_OnCharacterSpeech(louie, player, 0);
    // Any of the first five lines passes, since which one he picks is not fixed.
    EXPECT_GE(Said(louie), &PV_LOUIE_GETGOING[0]);
    EXPECT_LT(Said(louie), &PV_LOUIE_GETGOING[5]);

    // The papers picked up: he takes them, then hands over the key once.
    Edict* docs = ED_Alloc();
    docs->classname = "item_safedocs";
    // The papers go into the player's stock first, because the hook is called directly here and
    // Louie's next talk must find something to take away.
    Give("Safe docs", 1);
    EP_OnItemPickup(docs, player);
    // Comparing with the full mask demands both bits; a plain truth test would pass with one.
    // Having the papers also counts as the safe being open.
    EXPECT_EQ(Bits() & (PV_DOCS_TAKEN | PV_SAFE_OPEN), PV_DOCS_TAKEN | PV_SAFE_OPEN);
    Later(2.0f);
    EP_OnCharacterSpeech(louie, player, 0);
    EXPECT_EQ(Said(louie), &PV_LOUIE_STEPS[PV_LOUIE_MADEIT]);
    EXPECT_EQ(Stock("Safe docs"), 0);
    EXPECT_TRUE(Bits() & PV_DOCS_HANDED);
    Later(2.0f);
    EP_OnCharacterSpeech(louie, player, 0);
    EXPECT_EQ(Said(louie), &PV_LOUIE_STEPS[PV_LOUIE_GOODLUCK]);
    // The key line and the good luck line are both spoken in one call, and last_voice_line holds
    // just the later one. The play time in the table is the evidence that the key line was spoken
    // too.
    EXPECT_TRUE(PV_LOUIE_STEPS[PV_LOUIE_KEY].last_played > 0.0f) << "the key line came first";
    EXPECT_EQ(Stock("Chem_Plant_Key"), 1);
    EXPECT_TRUE(KeptBits() & PV_KEY_GIVEN);
    EXPECT_GT(player->client->pickup_msg_time, level.time);
    // The stock is emptied by hand so that a second handover would show as 1 instead of being
    // hidden by the key already there.
    Give("Chem_Plant_Key", 0);
    Later(2.0f);
    EP_OnCharacterSpeech(louie, player, 0);
    EXPECT_EQ(Said(louie), &PV_LOUIE_STEPS[PV_LOUIE_GOODLUCK]);
    EXPECT_EQ(Stock("Chem_Plant_Key"), 0) << "the key is given once";
}

// A map author's misspelt name is told on the console without developer;
// the character is simply nobody in the story.
TEST_F(PoisonvilleTest, AMisspeltNameIsToldWithoutDeveloper) {
    // The name is one letter off "Fingers", so it matches no story character and looking up
    // PV_FINGERS finds nobody.
    Start(EPISODE_POISONVILLE, Cast("cast_thug", "Fingerz", -100, -300), "testmap", "0");
    EXPECT_TRUE(Fake().Printed("EP_SetNameIndex: Un-matched \"name\" (Fingerz)\n")) << Fake().DevText();
    EXPECT_EQ(Named(PV_FINGERS), nullptr);
}

TEST_F(PoisonvilleTest, LouieAfterAWarningSendsThePlayerOffByHisLastKey) {
    StartAll();
    Edict* louie = Named(PV_LOUIE);
    ASSERT_NE(louie, nullptr);
    SightingRecord* record = Record(louie);
    // Sets the state Louie is in after a warning. The two talks below differ only in the last key
    // pressed: 3 is an insult and leaves the flag, 1 calms him and clears it.
    record->flags |= SIGHT_FLAG_TALKED;
    PressedKey(3);
    EXPECT_EQ(EP_OnCharacterSpeech(louie, player, 2), 1);
    EXPECT_GE(Said(louie), &PV_LOUIE_GETOUT[0]);
    EXPECT_NE(record->flags & SIGHT_FLAG_TALKED, 0u) << "an insult keeps him angry";
    Later(2.0f);
    PressedKey(1);
    EP_OnCharacterSpeech(louie, player, 2);
    EXPECT_GE(Said(louie), &PV_LOUIE_GETGOING[0]);
    // After a warning his choice is narrower than in the usual talk: only the first three of the
    // send-off lines are accepted here.
    EXPECT_LT(Said(louie), &PV_LOUIE_GETGOING[3]);
    EXPECT_EQ(record->flags & SIGHT_FLAG_TALKED, 0u);
}

TEST_F(PoisonvilleTest, HireRequestsFollowLouiesWord) {
    StartAll();
    Edict* fingers = Named(PV_FINGERS);
    Edict* buster = Named(PV_BUSTER);
    // Tex is found by an offset from the second guard's index, so renumbering the names would make
    // this lookup return someone else or nobody.
    Edict* tex = Named(PV_GUARD_SECOND - 2);   // an ordinary man, "Tex" (37)
    ASSERT_TRUE(fingers && buster && tex);

    // Before Louie agreed, nobody works for the player.
    EXPECT_EQ(EP_OnHireRequest(player, fingers), 0);
    // The plain refusals fill the front of PV_HIRE_MALE, below PV_SORRY_COUNT; the specialists'
    // own lines are checked by exact index further down.
    EXPECT_LT(Said(fingers), &PV_HIRE_MALE[PV_SORRY_COUNT]);
    EXPECT_EQ(EP_OnHireRequest(player, tex), 0);
    EXPECT_TRUE(Bits() & PV_HIRE_REFUSED);

    // Louie met: each specialist introduces himself first, then hires on.
    SetBits(PV_LOUIE_MET);
    Later(2.0f);
    EXPECT_EQ(EP_OnHireRequest(player, fingers), 0);
    EXPECT_EQ(Said(fingers), &PV_HIRE_MALE[PV_FINGERS_INTRO]);
    // The same request straight after the introduction is accepted, so the introduction costs one
    // refused request and is not repeated.
    EXPECT_EQ(EP_OnHireRequest(player, fingers), 1);
    // EP_OnHireRequest only answers yes or no. The test marks the record as hired itself and then
    // reports the hire, and EP_OnHired turns that into PV_SPECIALIST_HIRED.
    Record(fingers)->flags |= SIGHT_FLAG_HIRED;
    EP_OnHired(player, fingers);
    EXPECT_TRUE(Bits() & PV_SPECIALIST_HIRED);

    // With Fingers hired Buster works alone.
    Later(2.0f);
    EXPECT_EQ(EP_OnHireRequest(player, buster), 0);
    EXPECT_EQ(Said(buster), &PV_HIRE_MALE[PV_WORKALONE]);
    EXPECT_EQ(Record(buster)->flags & SIGHT_FLAG_HIRED, 0u);

    // Papers handed: ordinary men hire, an unhired specialist declines, each
    // time with the one "louiesorry".
    SetBits(PV_DOCS_HANDED);
    EXPECT_EQ(EP_OnHireRequest(player, tex), 1);
    // Six tries, because a line picked at random from several could match once by luck. This goes
    // through Player_OrderOrHire, so it also shows that the refusal reaches the caller and Buster
    // gets no leader.
    for (int i = 0; i < 6; ++i) {
        Later(2.0f);
        Player_OrderOrHire(player, buster, "key1");
        EXPECT_EQ(Said(buster), &PV_HIRE_MALE[PV_LOUIESORRY]);
        EXPECT_EQ(buster->leader, nullptr);
    }
    EXPECT_EQ(EP_OnHireRequest(player, fingers), 1) << "the hired one still takes orders";

    EXPECT_EQ(EP_IsSpecialFollower(player, fingers), 1);
    // Buster was never hired, yet he counts: the answer depends on who he is, not on whether he
    // works for the player.
    EXPECT_EQ(EP_IsSpecialFollower(player, buster), 1);
    EXPECT_EQ(EP_IsSpecialFollower(player, tex), 0);
}

TEST_F(PoisonvilleTest, YolandaOffersHerDistractionAndTakesTenDollars) {
    StartAll();
    Edict* yolanda = Named(PV_YOLANDA);
    ASSERT_NE(yolanda, nullptr);
    Edict* marker = FindClass("misc_pv_afraid");
    ASSERT_NE(marker, nullptr);

    // No specialist hired yet: she only sends the player on.
    EXPECT_EQ(EP_OnCharacterSpeech(yolanda, player, 0), 1);
    EXPECT_LT(Said(yolanda), &PV_YOLANDA_BACKTHERE[5]);
    EXPECT_FALSE(Bits() & PV_YOLANDA_OFFERED);

    // This bit alone changes her talk from sending the player on to making the offer; no
    // specialist has to be at his side.
    SetBits(PV_SPECIALIST_HIRED);
    Later(2.0f);
    EP_OnCharacterSpeech(yolanda, player, 0);
    EXPECT_EQ(Said(yolanda), &PV_YOLANDA_DISTRACT[PV_DISTRACT_OFFER]);
    SightingRecord* record = Record(yolanda);
    ASSERT_EQ(record->response, EP_Poisonville_YolandaPay);

    // Nine dollars are not enough.
    player->client->pers.cash = 9;
    record->response(player, yolanda, 0);
    EXPECT_EQ(player->client->pers.cash, 9);
    EXPECT_FALSE(Bits() & PV_YOLANDA_PAID);
    EXPECT_EQ(player->last_response, 1) << "the answer became no";
    EXPECT_EQ(player->response_ent, yolanda);
    EXPECT_EQ(player->last_voice_line, &PV_PLAYER_NO_DOLLAR[0]);
    // The player's answers are the recordings the bar door answers use.
    EXPECT_TRUE(Played(player, "actors/player/male/nomoney1.wav") || Played(player, "actors/player/male/nomoney2.wav"));
    EXPECT_TRUE(Played(player, "actors/player/male/p_nodollar.wav"));

    // Later she asks again, and ten dollars pay.
    Later(2.0f);
    EP_OnCharacterSpeech(yolanda, player, 0);
    // The second asking uses the lines from PV_DISTRACT_LATER on instead of the first offer, and
    // sets the answer handler again, so a player who was short of money can still pay.
    EXPECT_GE(Said(yolanda), &PV_YOLANDA_DISTRACT[PV_DISTRACT_LATER]);
    EXPECT_EQ(record->response, EP_Poisonville_YolandaPay);
    // Exactly the price: the player goes from 10 to 0 and Yolanda holds the 10.
    player->client->pers.cash = 10;
    // Forgets the sounds of the failed payment, so the checks below can only be met by this one.
    Fake().sounds.clear();
    record->response(player, yolanda, 0);
    EXPECT_TRUE(Played(player, "actors/player/male/money1.wav") || Played(player, "actors/player/male/money2.wav"));
    EXPECT_EQ(player->client->pers.cash, 0);
    EXPECT_EQ(yolanda->currentcash, 10);
    EXPECT_TRUE(Bits() & PV_YOLANDA_PAID);
    EXPECT_EQ(Said(yolanda), &PV_YOLANDA_DISTRACT[PV_DISTRACT_HEREGO]);
    // Payment starts the distraction: she gets the marker as her goal, the marker is flagged as a
    // goal, and from then on the marker's own think watches for her arrival.
    EXPECT_EQ(yolanda->goal_ent, marker);
    EXPECT_NE(marker->aiflags & AIFLAG_GOAL_MARKER, 0);
    EXPECT_EQ(record->response, nullptr);
    EXPECT_EQ(marker->think, EP_Poisonville_MarkerThink);

    // Once paid another answer does nothing.
    player->client->pers.cash = 50;
    // The handler is called directly because the record no longer holds it. PV_YOLANDA_PAID is
    // already set, so the 50 dollars must stay untouched.
    EP_Poisonville_YolandaPay(player, yolanda, 0);
    EXPECT_EQ(player->client->pers.cash, 50);
}

TEST_F(PoisonvilleTest, YolandaWithoutAMarkerSaysSoAndStaysPut) {
    StartAll("marker", "0");   // the level note needs no developer
    Edict* yolanda = Named(PV_YOLANDA);
    ASSERT_NE(yolanda, nullptr);
    player->client->pers.cash = 20;
    EP_Poisonville_YolandaPay(player, yolanda, 0);
    EXPECT_TRUE(Fake().Printed("yolanda missing misc_pv_afraid marker\n"));
    // The payment is recorded even though she has nowhere to go, so she does not ask for the money
    // again.
    EXPECT_TRUE(Bits() & PV_YOLANDA_PAID);
    EXPECT_EQ(yolanda->goal_ent, nullptr);
}

// Says when the first guard dies, if at all. The two moments matter because the guards are sent
// one after the other, by separate calls of the marker's think.
struct DanceCase {
    const char* name;
    bool first_guard_dead_before;   // gone when she arrives
    bool first_guard_dead_after;    // gone before the second guard is sent
};

class PoisonvilleDanceTest : public PoisonvilleTest, public ::testing::WithParamInterface<DanceCase> {};

// Runs the marker's think by hand, one call for each stage: she is still far off, she has arrived,
// and the second guard is sent. No frames run between them, so each result belongs to one call.
TEST_P(PoisonvilleDanceTest, TheGuardsFollowHerAsTheyStillLive) {
    const DanceCase& c = GetParam();
    StartAll();
    Edict* yolanda = Named(PV_YOLANDA);
    Edict* first = Named(PV_GUARD_FIRST);
    Edict* second = Named(PV_GUARD_SECOND);
    Edict* marker = FindClass("misc_pv_afraid");
    ASSERT_TRUE(yolanda && first && second && marker);
    player->client->pers.cash = 10;
    EP_Poisonville_YolandaPay(player, yolanda, 0);

    // Far from the spot she keeps walking; the think looks again soon.
    EP_Poisonville_MarkerThink(marker);
    EXPECT_NEAR(marker->next_think, level.time + 0.1f, 0.01f);
    EXPECT_EQ(first->goal_ent, nullptr);

    if (c.first_guard_dead_before) {
        Kill(first);
    }
    // Puts her straight on the spot in place of the walk, which the spot test below covers with
    // real frames.
    yolanda->s.origin = marker->s.origin;
    EP_Poisonville_MarkerThink(marker);
    if (c.first_guard_dead_before) {
        // With the first guard dead at her arrival the chain never starts, and the second guard is
        // not sent in his place.
        EXPECT_EQ(second->goal_ent, nullptr);
        return;
    }
    EXPECT_EQ(first->goal_ent, marker);
    EXPECT_EQ(first->aiflags & 0x2000000, 0);
    // At her spot her job move's think has the first guard give his cue.
    yolanda->goal_ent = marker;
    player->s.origin = first->s.origin;   // within hearing
    Fake().sounds.clear();
    EP_SpecialMoveThink(yolanda);
    EXPECT_TRUE(Played(first, "actors/skidrow/leroy/conv7.wav"));
    if (c.first_guard_dead_after) {
        Kill(first);
    }
    EP_Poisonville_MarkerThink(marker);
    // The second guard follows the first, not the marker. If the first has died in the meantime he
    // goes to Yolanda instead.
    EXPECT_EQ(second->goal_ent, c.first_guard_dead_after ? yolanda : first);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PoisonvilleDanceTest,
                         ::testing::Values(DanceCase{"BothGuards", false, false},
                                           DanceCase{"FirstGoneAtArrival", true, false},
                                           DanceCase{"FirstGoneLater", false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Paid, Yolanda walks to her spot on the level's own frames; the first
// guard's cue comes from her walk's think once she stands on it. Her run lets
// go of the spot within its reach, which from one start is outside the
// marker's arrival distance (she then turned for home); from the other the
// marker sees her arrive first.
struct SpotCase {
    const char* name;
    // Distance along x from the marker at 700, so 600 starts her at x 100 and 610 at x 90. Those
    // ten units decide which of the two checks ends her walk.
    float start_distance;
};

class PoisonvilleSpotTest : public PoisonvilleTest, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(PoisonvilleSpotTest, SheReachesHerSpotAndTheFirstGuardGivesHisCue) {
    constexpr float MARKER_X = 700.0f;
    // The level is written out here because her starting place depends on the case. She and the
    // marker share y 100, which gives a straight walk, with the guards 500 units to the side.
    Start(EPISODE_POISONVILLE,
          Cast("cast_bitch", "Yolanda", MARKER_X - GetParam().start_distance, 100) +
              Cast("cast_thug", "Slim", 600, -400, {{"cast_group", std::to_string(GROUP_GUARDS)}}) +
              Cast("cast_thug", "Moose", 800, -400, {{"cast_group", std::to_string(GROUP_GUARDS)}}) +
              EntityBlock("misc_pv_afraid", {{"origin", std::to_string(MARKER_X) + " 100 24"}}));
    Edict* yolanda = Named(PV_YOLANDA);
    Edict* first = Named(PV_GUARD_FIRST);
    Edict* marker = FindClass("misc_pv_afraid");
    ASSERT_TRUE(yolanda && first && marker);
    player->s.origin = {700, -250, 24};   // within hearing, off the guards' way
    // The origin was changed by hand, so the player must be linked again for the engine to know
    // his new place.
    g_engine.link_entity(player);
    player->client->pers.cash = 10;
    EP_Poisonville_YolandaPay(player, yolanda, 0);
    ASSERT_EQ(yolanda->goal_ent, marker);
    Fake().sounds.clear();
    bool cue = false;
    // The limit of 900 frames keeps a missing cue from looping for ever. The loop stops on the
    // frame of the cue, so the distance checked below is where she stood at that moment.
    for (int frame = 0; frame < 900 && !cue; ++frame) {
        RunFrames(1);
        cue = Played(first, "actors/skidrow/leroy/conv7.wav");
    }
    EXPECT_TRUE(cue) << "Yolanda stopped " << Vec_Distance(yolanda->s.origin, marker->s.origin) << " from her spot";
    EXPECT_LE(Vec_Distance(yolanda->s.origin, marker->s.origin), 32.0f);
    EXPECT_NE(yolanda->aiflags & 0x2000000, 0) << "she talks again";
}

INSTANTIATE_TEST_SUITE_P(Cases, PoisonvilleSpotTest,
                         ::testing::Values(SpotCase{"HerRunLetsGoShortOfTheArrival", 600.0f},
                                           SpotCase{"SheArrivesBeforeHerRunLetsGo", 610.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PoisonvilleTest, YolandaMarkerStopsWhenSheIsGone) {
    StartAll();
    Edict* yolanda = Named(PV_YOLANDA);
    Edict* marker = FindClass("misc_pv_afraid");
    ASSERT_TRUE(yolanda && marker);
    player->client->pers.cash = 10;
    EP_Poisonville_YolandaPay(player, yolanda, 0);
    Kill(yolanda);
    const float before = marker->next_think;
    EP_Poisonville_MarkerThink(marker);
    // An unchanged next_think means the think did not set itself to run again, which ends the
    // watch for good.
    EXPECT_EQ(marker->next_think, before);
    EXPECT_EQ(Named(PV_GUARD_FIRST)->goal_ent, nullptr);
}

TEST_F(PoisonvilleTest, BothSpecialistsDeadBeforeTheSafeFireTheIdiotTriggerOnce) {
    StartAll();
    uses = 0;
    Usable("trigger_idiot");
    // These bits have nothing to do with the deaths. They are set so that the check for 0 below
    // shows the whole story being wiped, not just the death bits.
    SetBits(PV_LOUIE_MET | PV_SPECIALIST_HIRED);
    Edict* fingers = Named(PV_FINGERS);
    Edict* buster = Named(PV_BUSTER);
    ASSERT_TRUE(fingers && buster);
    Kill(fingers);
    EXPECT_TRUE(Bits() & PV_FINGERS_DEAD);
    // One death is only noted, since the other specialist could still open the safe.
    EXPECT_EQ(uses, 0);
    Kill(buster);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(Bits(), 0u);
    EXPECT_EQ(KeptBits(), 0u);
    // Shots into the bodies do not replay the death.
    Kill(buster);
    Kill(fingers);
    EXPECT_EQ(uses, 1);
    // The wiped flags no longer say that anyone is dead, so a death counted twice would show here
    // as a bit coming back.
    EXPECT_EQ(Bits(), 0u);
}

TEST_F(PoisonvilleTest, SpecialistDeathsAfterTheSafeOrWithoutTheTrigger) {
    StartAll();
    // Once the safe is open the specialists are no longer needed, so losing both neither fires the
    // trigger nor resets the story.
    SetBits(PV_SAFE_OPEN);
    uses = 0;
    Usable("trigger_idiot");
    Kill(Named(PV_FINGERS));
    Kill(Named(PV_BUSTER));
    EXPECT_EQ(uses, 0) << "the safe was open already";
    EXPECT_TRUE(Bits() & PV_SAFE_OPEN);

    // A fresh level without trigger_idiot. The missing trigger is reported, and the story flags
    // are wiped all the same.
    StartAll("", "0");   // the level note needs no developer
    Kill(Named(PV_FINGERS));
    Kill(Named(PV_BUSTER));
    EXPECT_TRUE(Fake().Printed("error you are an idiot\n"));
    EXPECT_EQ(Bits(), 0u);
}

// Adds the safe to the cast. Build must run first in each test, as it starts the level and fills
// in door and spot.
class PoisonvilleSafeTest : public PoisonvilleTest {
protected:
    // The safe door with its spot 100 units from the specialists.
    void Build(const char* door_target = "safe_spot") {
        StartAll();
        door = ED_Alloc();
        door->classname = "func_door";
        door->targetname = "safe_door";
        door->target = door_target;
        // -1 stands for a locked door here. The test of failed orders sets 0 to make the same door
        // count as open.
        door->key = -1;
        spot = ED_Alloc();
        spot->classname = "info_notnull";
        spot->targetname = "safe_spot";
        // Midway between Fingers at x -100 and Buster at x 0, so both start equally far from it
        // and either one has to walk.
        spot->s.origin = {-50.0f, -200.0f, 24.0f};
        g_engine.link_entity(spot);
        uses = 0;
        // Both triggers add to the same counter, so a count of 1 means that one of them fired, and
        // only once.
        Usable("trigger_fingers");
        Usable("trigger_buster");
    }
    Edict* door = nullptr;
    Edict* spot = nullptr;
};

TEST_F(PoisonvilleSafeTest, FingersOpensTheSafeOnTheSpecialOrder) {
    Build();
    Edict* fingers = Named(PV_FINGERS);
    ASSERT_NE(fingers, nullptr);
    // This flag marks the special order as given, on the player and on the man who is to carry it
    // out. Tests set it by hand; the hook clears it on both once the job is handed out.
    player->aiflags |= 0x4000;
    fingers->aiflags |= 0x4000;
    fingers->goal_ent = nullptr;
    EP_OnSpecialOrder(player, door);
    ASSERT_EQ(fingers->goal_ent, spot);
    EXPECT_EQ(player->aiflags & 0x4000, 0);
    EXPECT_EQ(fingers->aiflags & 0x4000, 0);
    ASSERT_NE(fingers->currentmove, nullptr);
    // The move is recognised by its end function: EP_SpecialMoveThink while he walks to the job,
    // EP_SpecialMoveEnd while he works at it.
    EXPECT_EQ(fingers->currentmove->end, EP_SpecialMoveThink) << "the job walk";
    // The same value the bar map test expects for a holstered weapon; by the end of the job part 4
    // must be back at 0.
    EXPECT_EQ(fingers->s.parts[3].flags, 3);

    // Far from the safe the walk goes on; at it he works the lock.
    EP_SpecialMoveThink(fingers);
    EXPECT_EQ(uses, 0);
    fingers->s.origin = spot->s.origin;
    // The same call that did nothing from afar now fires the trigger, drops the goal and changes
    // to the working move. The safe counts as open only after that move has ended.
    EP_SpecialMoveThink(fingers);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(fingers->goal_ent, nullptr);
    EXPECT_EQ(fingers->currentmove->end, EP_SpecialMoveEnd);
    EP_SpecialMoveEnd(fingers);
    EXPECT_TRUE(Bits() & PV_SAFE_OPEN);
    EXPECT_EQ(Said(fingers), &PV_HIRE_MALE[PV_FINGERS_DONE]);
    EXPECT_EQ(fingers->s.parts[4].flags, 0);
}

TEST_F(PoisonvilleSafeTest, BusterBlowsTheSafe) {
    Build();
    Edict* buster = Named(PV_BUSTER);
    ASSERT_NE(buster, nullptr);
    player->aiflags |= 0x4000;
    buster->aiflags |= 0x4000;
    EP_OnSpecialOrder(player, door);
    ASSERT_EQ(buster->goal_ent, spot);
    buster->s.origin = spot->s.origin;
    EP_SpecialMoveThink(buster);
    EXPECT_EQ(buster->currentmove->end, EP_SpecialMoveEnd) << "planting";
    // Counted after he starts planting, so the one extra grenade must come from the end of the
    // move.
    const int before = CountClass("grenade");
    EP_SpecialMoveEnd(buster);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(CountClass("grenade"), before + 1) << "a stick of dynamite";
    EXPECT_TRUE(Bits() & PV_SAFE_OPEN);
    EXPECT_EQ(Said(buster), &PV_HIRE_MALE[PV_BUSTER_DONE]);
}

TEST_F(PoisonvilleSafeTest, OrdersThatFindNobodyOrNothing) {
    Build("no_such_spot");
    Fake_SetCvar("developer", "0");   // the level note needs no developer
    Edict* fingers = Named(PV_FINGERS);
    player->aiflags |= 0x4000;
    fingers->aiflags |= 0x4000;
    EP_OnSpecialOrder(player, door);
    EXPECT_EQ(fingers->goal_ent, nullptr) << "the safe's target is missing";

    // Pointing at nothing named withdraws the order.
    EP_OnSpecialOrder(player, nullptr);
    // The order is taken back from both sides. That is also why the next order, though its target
    // now exists, finds no one to open the safe.
    EXPECT_EQ(player->aiflags & 0x4000, 0);
    EXPECT_EQ(fingers->aiflags & 0x4000, 0);

    door->target = "safe_spot";
    EP_OnSpecialOrder(player, door);
    EXPECT_TRUE(Fake().Printed("there is no one to open the safe\n"));

    // An open safe door is no job.
    fingers->aiflags |= 0x4000;
    door->key = 0;
    EP_OnSpecialOrder(player, door);
    EXPECT_EQ(fingers->goal_ent, nullptr);
}

// With the special order given, the player's activate key pointed at the
// floor or at the far wall calls it off for him and his specialists.
TEST_F(PoisonvilleSafeTest, ActivatePointedAtTheFloorOrAWallCallsTheOrderOff) {
    // Pitch 90 looks straight down and pitch 0 looks level; with yaw 180 the level view runs west.
    // Build starts a new level for each pass, so pointers are fetched again every time.
    for (const float pitch : {90.0f, 0.0f}) {
        SCOPED_TRACE(pitch);
        Build();
        Edict* fingers = Named(PV_FINGERS);
        ASSERT_NE(fingers, nullptr);
        player->client->pers.hired = 1;
        player->aiflags |= 0x4000;
        fingers->aiflags |= 0x4000;
        player->client->aim_angles = {pitch, 180.0f, 0.0f};   // down, or west along the hall
        Vector3 eye = player->s.origin;
        eye[2] += static_cast<float>(player->view_height);
        Vector3 forward;
        Ang_ToVectors(player->client->aim_angles, &forward, nullptr, nullptr);
        Vector3 end;
        Vec_MultiplyAdd(eye, 2048.0f, forward, end);
        // Checks the setup before the key is pressed: the view must end on entity 0, the world. If
        // it met a person or the safe door, the key press would test something else.
        const TraceResult ray = g_engine.trace_box(eye, nullptr, nullptr, end, player, 0x6000003);
        ASSERT_LT(ray.fraction, 1.0f);
        ASSERT_EQ(ray.entity, Ent(0)) << "the ray meets the level itself";
        // The command goes in through the exported entry point, as it would from the engine, so
        // the view trace and the withdrawal are tested together.
        Fake().args = {"+activate"};
        exports->client_command(player);
        EXPECT_EQ(player->aiflags & 0x4000, 0);
        EXPECT_EQ(fingers->aiflags & 0x4000, 0);
        EXPECT_EQ(fingers->goal_ent, nullptr);
    }
}

TEST_F(PoisonvilleTest, FuseBoxesAndTheDeadLouieTrigger) {
    StartAll();
    // One touch of a fuse box: the flags and fuses the player brings, the flags he must have
    // afterwards, and the recording he must hear. A null sound means silence.
    struct Case {
        const char* name;
        int box;
        uint32_t before;
        int fuses;
        uint32_t after;
        const char* sound;
    };
    // The recording depends on how many boxes have been seen, not on which one: the first found
    // plays fuse1, the other fuse2, in either order. A box seen before stays silent but still sets
    // PV_FUSE_NEEDED, and a player carrying a fuse changes nothing.
    const Case cases[] = {
        {"first box", 1, 0, 0, PV_FUSE_NEEDED | PV_FUSE_FIRST_SEEN, "scenaric/fuse1.wav"},
        {"second after first", 2, PV_FUSE_FIRST_SEEN, 0, PV_FUSE_NEEDED | PV_FUSE_FIRST_SEEN | PV_FUSE_SECOND_SEEN,
         "scenaric/fuse2.wav"},
        {"first after second", 1, PV_FUSE_SECOND_SEEN, 0, PV_FUSE_NEEDED | PV_FUSE_FIRST_SEEN | PV_FUSE_SECOND_SEEN,
         "scenaric/fuse2.wav"},
        {"seen already", 1, PV_FUSE_FIRST_SEEN, 0, PV_FUSE_NEEDED | PV_FUSE_FIRST_SEEN, nullptr},
        {"fuse in stock", 2, 0, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Both copies of the flags are overwritten, so nothing from the row before carries over.
        player->episode_flags = static_cast<int32_t>(c.before);
        player->client->pers.episode_flags = static_cast<int32_t>(c.before);
        Give("Fuse", c.fuses);
        Fake().sounds.clear();
        // A new box for each row, because a touch by the player clears the box's touch function,
        // even when nothing is said.
        Edict* box = ED_Alloc();
        box->count = c.box;
        box->touch = EP_Poisonville_FuseTouch;
        box->touch(box, player, nullptr, nullptr);
        EXPECT_EQ(Bits(), c.after) << c.name;
        EXPECT_EQ(box->touch, nullptr) << c.name;
        // For a silent row both sides are false, and the inner check keeps a null name from
        // reaching Played. The next lines then demand that no sound at all was made.
        EXPECT_EQ(c.sound != nullptr, c.sound && Played(player, c.sound)) << c.name;
        if (!c.sound) {
            EXPECT_TRUE(Fake().sounds.empty()) << c.name;
        }
    }
    Edict* dead = ED_Alloc();
    dead->touch = EP_Poisonville_DeadLouieTouch;
    // Louie's touch must leave the trigger armed, as the player's touch right after it uses the
    // same function pointer.
    dead->touch(dead, Named(PV_LOUIE), nullptr, nullptr);
    EXPECT_FALSE(Bits() & PV_LOUIE_DEAD_SEEN) << "characters do not count";
    dead->touch(dead, player, nullptr, nullptr);
    EXPECT_TRUE(Bits() & PV_LOUIE_DEAD_SEEN);
    EXPECT_EQ(dead->touch, nullptr);
}

TEST_F(PoisonvilleTest, GuardsWatchTheirTurf) {
    StartAll();
    Edict* guard = Named(PV_GUARD_FIRST);
    ASSERT_NE(guard, nullptr);
    SightingRecord* record = Record(guard);
    guard->enemy = nullptr;
    // Group 0 is not the guards' group 5, so a return of 1 tells the caller to leave the player
    // alone.
    player->territory_group = 0;
    EXPECT_EQ(EP_OnSighting(guard, player, record), 1) << "off their turf: no generic reaction";
    player->territory_group = GROUP_GUARDS;
    player->s.origin = guard->s.origin;
    // The player now stands 150 units from the guard and on his turf: the hook returns 0 and makes
    // him the enemy.
    player->s.origin[0] -= 150.0f;
    EXPECT_EQ(EP_OnSighting(guard, player, record), 0);
    EXPECT_EQ(guard->enemy, player);
    // The guard himself serves as the goal, simply to have something there that is not null.
    guard->goal_ent = guard;
    EXPECT_EQ(EP_OnSighting(guard, player, record), 0);
    EXPECT_EQ(guard->goal_ent, nullptr) << "with an enemy the goal is dropped";

    // Yolanda forgets her offer 8 s after she last saw the player, unless paid.
    Edict* yolanda = Named(PV_YOLANDA);
    SightingRecord* hers = Record(yolanda);
    SetBits(PV_YOLANDA_OFFERED);
    hers->last_seen_time = level.time - 9.0f;
    EXPECT_EQ(EP_OnSighting(yolanda, player, hers), 0);
    EXPECT_FALSE(Bits() & PV_YOLANDA_OFFERED);
    EXPECT_TRUE(KeptBits() & PV_YOLANDA_OFFERED) << "only the copy forgets";
}

TEST_F(PoisonvilleTest, BarMapHolstersEveryonesWeapons) {
    Restart({{"maxclients", "1"}});
    LoadGameMap("cast_ground", "{ \"classname\" \"worldspawn\" \"episode\" \"2\" }\n" +
                                   Cast("cast_thug", "Tex", 0, -300) + Cast("cast_bitch", "Rosa", 100, -300));
    // The map name is the level's: the hall compiles as "cast_ground".
    std::strcpy(level.mapname, "bar_pv");
    Edict* c = ED_Alloc();
    c->gender = 1;
    EP_OnCharacterSpawn(c);
    EXPECT_EQ(c->s.parts[3].flags, 3);
    EXPECT_EQ(c->s.parts[4].flags, 3);
    // The counterpart on another map: outside the bar the weapon part keeps its 0.
    std::strcpy(level.mapname, "pv_h");
    Edict* d = ED_Alloc();
    d->gender = 2;
    EP_OnCharacterSpawn(d);
    EXPECT_EQ(d->s.parts[3].flags, 0);
}

TEST_F(PoisonvilleTest, EveryHookStopsQuietlyWhenItsPeopleAreMissing) {
    Start(EPISODE_POISONVILLE, "");
    Edict* stranger = ED_Alloc();
    stranger->classname = "cast_thug";
    for (int index : {PV_LOUIE, PV_BUSTER, PV_FINGERS, PV_YOLANDA, PV_GUARD_FIRST, PV_GUARD_SECOND}) {
        // The stranger borrows each story name in turn, so every hook takes him for that person
        // while the partner, the marker and the safe are all absent.
        stranger->name_index = index;
        EP_OnSpecialOrder(player, stranger);
        EP_SpecialMoveThink(stranger);
        EP_SpecialMoveEnd(stranger);
        EP_OnCharacterKilled(stranger);
        EP_OnHireRequest(player, stranger);
        EP_OnHired(player, stranger);
        EP_OnSighting(stranger, player, nullptr);
    }
    EP_OnSpecialOrder(nullptr, nullptr);
    EP_OnItemPickup(nullptr, player);
    EP_OnHireRequest(nullptr, nullptr);
    EP_Poisonville_YolandaPay(player, nullptr, 0);
    EP_Poisonville_LouieAnswer(nullptr, nullptr, 1);
    Edict* marker = ED_Alloc();
    EP_Poisonville_MarkerThink(marker);
    // There is no result to compare; the test passes if all the calls above return.
    SUCCEED();
}

// The pending answer is a function pointer held in the sighting record. It has to come back as the
// same handler after the game has been restarted and read from files.
TEST_F(PoisonvilleTest, APendingAnswerToYolandaSurvivesASave) {
    StartAll();
    const std::filesystem::path base = TextFixture_NewBase("poisonville_save");
    Edict* yolanda = Named(PV_YOLANDA);
    ASSERT_NE(yolanda, nullptr);
    SetBits(PV_SPECIALIST_HIRED);
    EP_OnCharacterSpeech(yolanda, player, 0);
    ASSERT_EQ(Record(yolanda)->response, EP_Poisonville_YolandaPay);
    player->client->pers.cash = 15;
    const std::string game_file = (base / "game.ssv").string();
    const std::string level_file = (base / "level.sav").string();
    Save_WriteGame(game_file.c_str(), 0);
    Save_WriteLevel(level_file.c_str());

    Restart({{"maxclients", "1"}, {"developer", "1"}});
    // Clears the world's links from the old level before the saved entities are read in.
    CmWorld_ClearLinks();
    Save_ReadGame(game_file.c_str());
    exports->read_level(level_file.c_str());
    // Pointers from before the restart must not be used again, so the player and Yolanda are both
    // looked up anew. With one client the player is entity 1.
    player = Ent(1);
    yolanda = Named(PV_YOLANDA);
    ASSERT_NE(yolanda, nullptr);
    EXPECT_EQ(level.episode, EPISODE_POISONVILLE);
    SightingRecord* record = AI_GetSighting(yolanda, player);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->response, EP_Poisonville_YolandaPay);
    record->response(player, yolanda, 0);
    // The saved 15 dollars less the price of 10. This shows that the restored handler works and
    // that the cash was saved along with it.
    EXPECT_EQ(player->client->pers.cash, 5);
    EXPECT_TRUE(Bits() & PV_YOLANDA_PAID);
    std::filesystem::remove_all(base);
}

}  // namespace
