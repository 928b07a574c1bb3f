// The shipyards story on a small level: the dock hand pushed into cowering
// or defiance, the old sailor's hints, Big Willie's, Sal's and Lefty's hire
// rules with the keys they give, the companion's delayed reaction to the
// dock hand's death, the story triggers, and missing people.
#include <gtest/gtest.h>

#include "game/combat/combat.h"
#include "game/episodes/episode_shipyards.h"
#include "pvsy_test_support.h"

namespace {

// Puts the shipyards' people on a small level and calls the episode's hooks directly, so each rule
// can be tried from a state set by hand without playing up to it.
class ShipyardsTest : public StoryTest {
protected:
    // One name can be left out to see the story without that person; the word marker leaves out
    // the hiding place. The default, an empty string, matches none of the names and keeps
    // everybody.
    void StartAll(const std::string& leave_out = "") {
        std::string text;
        auto add = [&](const char* name, const std::string& block) {
            if (leave_out != name) {
                text += block;
            }
        };
        add("Rocco", Cast("cast_thug", "Rocco", -200, -300));
        add("Zeke", Cast("cast_thug", "Zeke", -100, -300));
        add("Flint", Cast("cast_thug", "Flint", 0, -300));
        add("Mouse", Cast("cast_thug", "Mouse", -850, -300));
        add("BigWillie", Cast("cast_thug", "BigWillie", 200, 300));
        add("Sal", Cast("cast_thug", "Sal", 300, 300));
        add("Lefty", Cast("cast_thug", "Lefty", 400, 300));
        add("Blefty", Cast("cast_thug", "Blefty", 500, 300));
        add("Dogg", Cast("cast_thug", "Dogg", 600, 300));
        add("Bwillie", Cast("cast_thug", "Bwillie", 700, 300));
        // The marker stands at x 700 in the row of Rocco, Zeke and Flint, who are at -200, -100
        // and 0, so none of them starts out on it.
        add("marker", EntityBlock("misc_sy_afraid", {{"origin", "700 -300 24"}}));
        Start(EPISODE_SHIPYARDS, text);
    }

    const VoiceLine* Said(const Edict* who) { return who ? who->last_voice_line : nullptr; }
    // For lines where one of several may be picked: the pointer must fall in the half-open range
    // of `count` entries from `first`. With a count of 4, entries 0 to 3 pass and entry 4 does
    // not.
    bool SaidFrom(const Edict* who, const VoiceLine* first, int count) {
        return Said(who) >= first && Said(who) < first + count;
    }
    void Kill(Edict* who) { Combat_Damage(who, player, player, nullptr, who->s.origin, nullptr, 1000, 0, 0, 0); }
    // One-sided: it asks how `who` sees `to`, not the reverse. No record at all counts as not
    // hostile.
    bool Hostile(Edict* who, Edict* to) {
        SightingRecord* r = AI_GetSighting(who, to);
        return r && r->relation == SIGHT_ENEMY;
    }
};

// Follows the cowering branch to its end: greeting, three answers, the run and the arrival, after
// which he has nothing left to say.
TEST_F(ShipyardsTest, TheDockHandCowersUnderPressureThenRunsAndHides) {
    StartAll();
    Edict* dock = Named(SY_DOCKHAND);
    Edict* marker = FindClass("misc_sy_afraid");
    ASSERT_TRUE(dock && marker);

    EXPECT_EQ(EP_OnCharacterSpeech(dock, player, 0), 1);
    EXPECT_EQ(Said(dock), &SY_VOICE_DOCKHAND[SY_DOCK_GREET]);
    EXPECT_TRUE(Bits() & SY_DOCK_GREETED);
    // Two steps of defiance are planted so that the check after the loop can see the first
    // cowering answer wipe them out.
    SetBits(SY_DEFY_1 | SY_DEFY_2);

    // Each insult after a warning (talk key 3) gets the next cowering answer.
    PressedKey(3);
    const uint32_t steps[] = {SY_COWER_1, SY_COWER_2, SY_COWER_3};
    // The index ties line and bit together: round 0 expects the entry at SY_DOCK_COWER and
    // SY_COWER_1, round 2 the entry two further on and SY_COWER_3.
    for (int i = 0; i < 3; ++i) {
        Later(3.0f);
        EXPECT_EQ(EP_OnCharacterSpeech(dock, player, 2), 1);
        EXPECT_EQ(Said(dock), &SY_VOICE_DOCKHAND[SY_DOCK_COWER + i]) << i;
        EXPECT_TRUE(Bits() & steps[i]) << i;
        // Each answer puts the conversation time two seconds ahead of the clock, and the three
        // seconds at the top of the loop carry the next round past it.
        EXPECT_FLOAT_EQ(Voice_LastConversationTime(), level.time + 2.0f) << i;
    }
    EXPECT_TRUE(Bits() & SY_DOCK_COWERED);
    // The bits live in two places, current and kept; a bit left in either one would fail here.
    EXPECT_FALSE((Bits() | KeptBits()) & (SY_DEFY_1 | SY_DEFY_2)) << "the first cower forgets the defiance";

    // The fourth sends him to his hiding place.
    Later(3.0f);
    EP_OnCharacterSpeech(dock, player, 2);
    EXPECT_TRUE(Bits() & SY_DOCK_RAN);
    ASSERT_EQ(dock->goal_ent, marker);
    // The marker itself does the watching through its think function, which is called by hand
    // below to keep the timing in the test's control.
    EXPECT_EQ(marker->think, EP_Shipyards_HideThink);
    EP_Shipyards_HideThink(marker);
    // While he is still on his way the think sets itself again a tenth of a second ahead and
    // changes nothing else the test looks at.
    EXPECT_NEAR(marker->next_think, level.time + 0.1f, 0.01f) << "he is not there yet";
    EXPECT_FALSE(Hostile(dock, Named(SY_DOCKMATE_1)));
    // Moving him onto the marker takes the place of the walk, so the next think finds him arrived.
    dock->s.origin = marker->s.origin;
    EP_Shipyards_HideThink(marker);
    EXPECT_TRUE(Hostile(dock, Named(SY_DOCKMATE_1)));
    EXPECT_TRUE(Hostile(dock, Named(SY_DOCKMATE_2)));
    EXPECT_NE(dock->aiflags & 0x2000000, 0);

    // Once he ran, his routine says nothing more.
    Later(3.0f);
    // The line is noted before the fifth insult, so that silence shows as an unchanged pointer.
    const VoiceLine* last = Said(dock);
    EP_OnCharacterSpeech(dock, player, 2);
    EXPECT_EQ(Said(dock), last);
}

// The opposite branch: with talk key 1 and mode 0 he grows bolder by steps, and the fourth answer
// sets him and both mates on the player.
TEST_F(ShipyardsTest, TheDockHandDefiesAFriendlyPlayerAndSetsHisCrewOnHim) {
    StartAll();
    Edict* dock = Named(SY_DOCKHAND);
    ASSERT_NE(dock, nullptr);
    EP_OnCharacterSpeech(dock, player, 0);   // greeting
    // Planted for the same reason as the defiance bits in the cowering test: the first defiant
    // answer must clear it.
    SetBits(SY_COWER_1);
    PressedKey(1);
    const uint32_t steps[] = {SY_DEFY_1, SY_DEFY_2, SY_DEFY_3};
    for (uint32_t bit : steps) {
        Later(3.0f);
        EP_OnCharacterSpeech(dock, player, 0);
        // Any of the four defiant lines will do, while the bits must still come in their fixed
        // order.
        EXPECT_TRUE(SaidFrom(dock, &SY_VOICE_DOCKHAND[SY_DOCK_DEFY], 4));
        EXPECT_TRUE(Bits() & bit);
    }
    EXPECT_FALSE((Bits() | KeptBits()) & SY_COWER_1);
    Later(3.0f);
    EP_OnCharacterSpeech(dock, player, 0);
    EXPECT_EQ(Said(dock), &SY_VOICE_DOCKHAND[SY_DOCK_KILLHIM]);
    EXPECT_TRUE(Hostile(dock, player));
    EXPECT_TRUE(Hostile(Named(SY_DOCKMATE_1), player));
    EXPECT_TRUE(Hostile(Named(SY_DOCKMATE_2), player));
}

TEST_F(ShipyardsTest, TheDockHandForgetsHisGreetingAfterEightSeconds) {
    StartAll();
    Edict* dock = Named(SY_DOCKHAND);
    SightingRecord* record = Record(dock);
    SetBits(SY_DOCK_GREETED);
    // The limit is tried from both sides: a gap of five seconds leaves the greeting standing, one
    // of nine has it forgotten.
    record->last_seen_time = level.time - 5.0f;
    EXPECT_EQ(EP_OnSighting(dock, player, record), 0);
    EXPECT_TRUE(Bits() & SY_DOCK_GREETED);
    record->last_seen_time = level.time - 9.0f;
    EP_OnSighting(dock, player, record);
    EXPECT_FALSE(Bits() & SY_DOCK_GREETED);
    // The greeting goes from the current bits while the kept copy stays, unlike the defiance and
    // cowering bits, which are cleared from both.
    EXPECT_TRUE(KeptBits() & SY_DOCK_GREETED);

    // Without 0x20 on his record and no friendly key he says nothing.
    PressedKey(0);
    record->flags &= ~0x20u;
    // The greeting is put back so that his silence comes from the missing flag and key and not
    // from his being ungreeted.
    SetBits(SY_DOCK_GREETED);
    const VoiceLine* before = Said(dock);
    // The hook still returns 1 although no line is spoken, so the return value does not tell
    // whether he said something.
    EXPECT_EQ(EP_OnCharacterSpeech(dock, player, 0), 1);
    EXPECT_EQ(Said(dock), before);
}

// Walks the sailor through his whole sequence at close range, then tries distance and tone of
// voice.
TEST_F(ShipyardsTest, TheOldSailorHintsAndThenTalksAboutTheFind) {
    StartAll();
    Edict* sailor = Named(SY_SAILOR);
    ASSERT_NE(sailor, nullptr);
    // He is put on the sailor's own spot and moved 50 units off, near enough for conversation.
    player->s.origin = sailor->s.origin;
    player->s.origin[1] -= 50.0f;
    // One round of talk: bits to set first, the range of lines allowed, and the bit that must be
    // set afterwards, 0 meaning no check.
    struct Step {
        uint32_t set_before;
        const VoiceLine* first;
        int count;
        uint32_t bit;
    };
    const Step steps[] = {
        {0, &SY_VOICE_SAILOR[SY_SAILOR_LINE_FIRST], 1, SY_SAILOR_FIRST},
        {0, &SY_VOICE_SAILOR[SY_SAILOR_LINE_SECOND], 1, SY_SAILOR_SECOND},
        {0, &SY_VOICE_SAILOR[SY_SAILOR_BARHINT], 1, SY_BAR_HINT},
        {0, &SY_VOICE_SAILOR[SY_SAILOR_BEFORE], 6, 0},
        {SY_PROOF, &SY_VOICE_SAILOR[SY_SAILOR_LINE_FOUND], 1, SY_SAILOR_FOUND},
        {0, &SY_VOICE_SAILOR[SY_SAILOR_AFTER], 7, 0},
    };
    // The rows depend on their order, since the bits of one round choose the line of the next.
    // After the three hints he falls back on general lines until the proof in the fifth row opens
    // a new subject.
    for (const Step& s : steps) {
        SetBits(s.set_before);
        Later(3.0f);
        EXPECT_EQ(EP_OnCharacterSpeech(sailor, player, 0), 1);
        EXPECT_TRUE(SaidFrom(sailor, s.first, s.count)) << s.first->text;
        if (s.bit) {
            EXPECT_TRUE(Bits() & s.bit) << s.first->text;
        }
    }
    // Far off he only whistles; after a warning an insult gets a hostile line.
    player->s.origin[1] -= 300.0f;
    Later(3.0f);
    EP_OnCharacterSpeech(sailor, player, 0);
    EXPECT_EQ(Said(sailor), &SY_VOICE_SAILOR[SY_SAILOR_WHISTLE]);
    PressedKey(3);
    Later(3.0f);
    EP_OnCharacterSpeech(sailor, player, 2);
    EXPECT_TRUE(SaidFrom(sailor, &SY_VOICE_SAILOR[SY_SAILOR_HOSTILE], 3));
    // Still 350 units away, the same mode 2 after key 1 brings an ordinary line: the warning is
    // what makes the hostile one.
    PressedKey(1);
    Later(3.0f);
    EP_OnCharacterSpeech(sailor, player, 2);
    EXPECT_TRUE(SaidFrom(sailor, &SY_VOICE_SAILOR[SY_SAILOR_AFTER], 7));
}

TEST_F(ShipyardsTest, TheSailorKeepsTheBarHintFromAPlayerWithFollowers) {
    StartAll();
    Edict* sailor = Named(SY_SAILOR);
    player->s.origin = sailor->s.origin;
    // Both earlier hints are marked as given, so the bar hint would be next if the player were
    // alone.
    SetBits(SY_SAILOR_FIRST | SY_SAILOR_SECOND);
    player->client->pers.hired = 1;
    EP_OnCharacterSpeech(sailor, player, 0);
    EXPECT_TRUE(SaidFrom(sailor, &SY_VOICE_SAILOR[SY_SAILOR_BEFORE], 6));
    EXPECT_FALSE(Bits() & SY_BAR_HINT);
}

// The hire hook returns 1 to let the plain hire go on and 0 when the story has answered in its
// place; the tests on hiring below read it the same way.
TEST_F(ShipyardsTest, BigWillieHearsOfLizzyThenGivesTheKeyAndBringsLefty) {
    StartAll();
    Edict* willie = Named(SY_BIGWILLIE);
    Edict* lefty = Named(SY_LEFTY);
    ASSERT_TRUE(willie && lefty);
    EXPECT_EQ(EP_OnHireRequest(player, willie), 1) << "no proof: the plain hire";

    // Item and bit are given separately because no pickup is run here; the head must be in stock
    // for its removal to be seen.
    Give("Lizzy Head", 1);
    SetBits(SY_PROOF);
    EXPECT_EQ(EP_OnHireRequest(player, willie), 0);
    EXPECT_EQ(Said(willie), &SY_VOICE_WILLY[SY_WILLY_LIZZY]);
    EXPECT_TRUE(Bits() & SY_WILLY_TOLD);

    EXPECT_EQ(EP_OnHireRequest(player, willie), 1);
    EXPECT_TRUE(Bits() & SY_WILLY_KEY);
    EXPECT_EQ(Stock("Lizzy Head"), 0);
    EXPECT_EQ(Stock("Shipyard_Key"), 1);
    // Willie and Lefty both join on the one request, which takes the count from 0 to 2.
    EXPECT_EQ(player->client->pers.hired, 2);
    EXPECT_NE(Record(willie)->flags & SIGHT_FLAG_HIRED, 0u);
    EXPECT_NE(Record(lefty)->flags & SIGHT_FLAG_HIRED, 0u);
    EXPECT_EQ(lefty->leader, player);
    EXPECT_EQ(lefty->order, 3);
    EXPECT_TRUE(Bits() & SY_LEFTY_JOINED);
    EXPECT_EQ(EP_OnHireRequest(player, willie), 1) << "afterwards the plain hire";
}

TEST_F(ShipyardsTest, BigWillieWithTwoFollowersReportsTheLevelProblem) {
    StartAll();
    Fake_SetCvar("developer", "0");   // the level note needs no developer
    Edict* willie = Named(SY_BIGWILLIE);
    // With SY_WILLY_TOLD already set, the first request goes straight to the key.
    SetBits(SY_PROOF | SY_WILLY_TOLD);
    player->client->pers.hired = 2;
    // Two followers are the most he will join: the key is given and the count stays at 2.
    EXPECT_EQ(EP_OnHireRequest(player, willie), 1);
    EXPECT_TRUE(Fake().Printed("FIXME: level problem with Bigwillie\n"));
    EXPECT_EQ(Stock("Shipyard_Key"), 1) << "the gate's key all the same";
    EXPECT_EQ(player->client->pers.hired, 2) << "he stays behind";

    // One follower already: Willie joins, Lefty stays.
    StartAll();
    willie = Named(SY_BIGWILLIE);
    SetBits(SY_PROOF | SY_WILLY_TOLD);
    player->client->pers.hired = 1;
    EXPECT_EQ(EP_OnHireRequest(player, willie), 1);
    // There was room for one more, so 1 becomes 2 and none is left for Lefty.
    EXPECT_EQ(player->client->pers.hired, 2);
    EXPECT_FALSE(Bits() & SY_LEFTY_JOINED);
    EXPECT_EQ(Stock("Shipyard_Key"), 1);
}

// Sal has two parts to his story, and a full party holds him back even after both are told.
TEST_F(ShipyardsTest, SalTellsHisStoryThenJoinsWithTheWarehouseKey) {
    StartAll();
    Edict* sal = Named(SY_SAL);
    ASSERT_NE(sal, nullptr);
    EXPECT_EQ(EP_OnHireRequest(player, sal), 0);
    EXPECT_EQ(Said(sal), &SY_VOICE_SAL[SY_SAL_LINE_KIDNAPPED]);
    Later(3.0f);
    EXPECT_EQ(EP_OnHireRequest(player, sal), 0);
    EXPECT_EQ(Said(sal), &SY_VOICE_SAL[SY_SAL_LINE_GETHERBACK]);
    player->client->pers.hired = 2;
    Later(3.0f);
    EXPECT_EQ(EP_OnHireRequest(player, sal), 0);
    EXPECT_TRUE(SaidFrom(sal, &SY_VOICE_SAL[SY_SAL_TOOMANY], 2));
    player->client->pers.hired = 0;
    // The refusal set nothing that blocks him: as soon as there is room the next request succeeds,
    // with no waiting in between.
    EXPECT_EQ(EP_OnHireRequest(player, sal), 1);
    EXPECT_TRUE(Bits() & SY_SAL_JOINED);
    EXPECT_EQ(Stock("Warehouse_Key"), 1);
    EXPECT_EQ(player->client->pers.hired, 1);
    EXPECT_EQ(sal->leader, player);
    // Asking again still returns 1, but the count must not go up a second time.
    EXPECT_EQ(EP_OnHireRequest(player, sal), 1);
    EXPECT_EQ(player->client->pers.hired, 1) << "joined once";
}

// Takes Lefty and Blefty through their refusals, each opened by one more bit, up to the death that
// lets Lefty join.
TEST_F(ShipyardsTest, LeftyJoinsWithoutProofOnlyAfterWillieOrSalDied) {
    StartAll();
    Edict* lefty = Named(SY_LEFTY);
    Edict* blefty = Named(SY_BLEFTY);
    ASSERT_TRUE(lefty && blefty);
    EXPECT_EQ(EP_OnHireRequest(player, lefty), 0);
    EXPECT_EQ(Said(lefty), &SY_VOICE_LEFTY[SY_LEFTY_NOHIRE]);
    EXPECT_TRUE(Bits() & SY_LEFTY_REFUSED);
    Later(3.0f);
    // Blefty answers from the same voice table as Lefty but from other entries.
    EXPECT_EQ(EP_OnHireRequest(player, blefty), 0);
    EXPECT_TRUE(SaidFrom(blefty, &SY_VOICE_LEFTY[SY_LEFTY_LINES], 3));
    SetBits(SY_PROOF);
    Later(3.0f);
    EXPECT_EQ(EP_OnHireRequest(player, blefty), 0);
    EXPECT_TRUE(SaidFrom(blefty, &SY_VOICE_LEFTY[SY_LEFTY_REFUSE], 2));

    // Willie's key given but nobody dead: Lefty declines.
    SetBits(SY_WILLY_KEY);
    // The key bit moves Lefty on to a different refusal; it does not win him by itself.
    Later(3.0f);
    EXPECT_EQ(EP_OnHireRequest(player, lefty), 0);
    EXPECT_TRUE(SaidFrom(lefty, &SY_VOICE_LEFTY[SY_LEFTY_FULL], 2));
    Kill(Named(SY_BIGWILLIE));
    // The death is noted in the kept bits, and the very next request is granted because of it.
    EXPECT_TRUE(KeptBits() & SY_WILLY_DEAD);
    EXPECT_EQ(EP_OnHireRequest(player, lefty), 1);
    EXPECT_TRUE(Bits() & SY_LEFTY_JOINED);
    EXPECT_EQ(lefty->leader, player);
    EXPECT_EQ(EP_OnHireRequest(player, lefty), 1);
    EXPECT_EQ(EP_OnHireRequest(player, Named(SY_DOGG)), 1) << "anyone else: the plain hire";
}

TEST_F(ShipyardsTest, TheDockHandsDeathMakesHisMateReactOnceAfterAMoment) {
    StartAll();
    Edict* dock = Named(SY_DOCKHAND);
    Edict* mate = Named(SY_DOCKMATE_1);
    ASSERT_TRUE(dock && mate);
    // Counted beforehand, so the check below measures what the deaths added.
    const int before = CountClass("sy_dockmate_react");
    Kill(dock);
    Kill(dock);   // a shot into the body
    Kill(dock);
    // Three blows, one helper: the later two strike a body and must not add another.
    EXPECT_EQ(CountClass("sy_dockmate_react"), before + 1);
    Edict* helper = FindClass("sy_dockmate_react");
    ASSERT_NE(helper, nullptr);
    EXPECT_NEAR(helper->next_think, level.time + 1.5f, 0.01f);
    mate->aiflags &= ~0x4;
    // Called by hand instead of waiting out the second and a half; afterwards the helper has freed
    // itself.
    EP_Shipyards_ReactThink(helper);
    EXPECT_EQ(Said(mate), &SY_VOICE_DOCKHAND[SY_DOCKMATE_REACT]);
    EXPECT_FALSE(helper->in_use);

    // The mate dead before the helper thinks: nothing is said.
    StartAll();
    dock = Named(SY_DOCKHAND);
    mate = Named(SY_DOCKMATE_1);
    Kill(dock);
    helper = FindClass("sy_dockmate_react");
    ASSERT_NE(helper, nullptr);
    Kill(mate);
    // Read after the mate's death, so that a line spoken in dying is not mistaken for the
    // reaction.
    const VoiceLine* last = Said(mate);
    EP_Shipyards_ReactThink(helper);
    EXPECT_EQ(Said(mate), last);
    EXPECT_FALSE(helper->in_use);

    // The mate gone before the death: no helper at all.
    StartAll("Zeke");
    Kill(Named(SY_DOCKHAND));
    EXPECT_EQ(FindClass("sy_dockmate_react"), nullptr);
    Kill(Named(SY_SAL));
    EXPECT_TRUE(Bits() & SY_SAL_DEAD);
}

// Bare entities carry the touch functions, called directly, so no map brushes are needed.
TEST_F(ShipyardsTest, StoryTriggers) {
    StartAll();
    Edict* boundary = ED_Alloc();
    boundary->touch = EP_Shipyards_BoundaryTouch;
    boundary->touch(boundary, Named(SY_SAL), nullptr, nullptr);
    EXPECT_FALSE(Hostile(Named(SY_DOCKMATE_1), Named(SY_SAL))) << "only players";
    boundary->touch(boundary, player, nullptr, nullptr);
    EXPECT_TRUE(Hostile(Named(SY_DOCKMATE_1), player));
    EXPECT_TRUE(Hostile(Named(SY_DOCKMATE_2), player));

    Edict* oil = ED_Alloc();
    oil->touch = EP_Shipyards_OilcanTouch;
    oil->touch(oil, player, nullptr, nullptr);
    EXPECT_TRUE(Bits() & SY_OILCAN);
    // The touch function clears itself after use, so the trigger fires once.
    EXPECT_EQ(oil->touch, nullptr);

    Edict* blefty = Named(SY_BLEFTY);
    ASSERT_NE(blefty, nullptr);
    Edict* gone = ED_Alloc();
    gone->touch = EP_Shipyards_BleftyTouch;
    gone->touch(gone, player, nullptr, nullptr);
    EXPECT_EQ(Named(SY_BLEFTY), blefty) << "without the proof he stays";
    // A visit without the proof leaves the trigger armed; otherwise the player could never come
    // back with it.
    EXPECT_NE(gone->touch, nullptr);
    SetBits(SY_PROOF);
    Fake().unlinks.clear();
    gone->touch(gone, player, nullptr, nullptr);
    EXPECT_EQ(Named(SY_BLEFTY), nullptr);
    // He is taken out of play without being freed: not solid, not sent to clients and with no
    // think, so the pointer held here can still be read.
    EXPECT_EQ(blefty->solid, SOLID_NOT);
    EXPECT_NE(blefty->server_flags & SERVER_FLAG_NOT_SENT, 0);
    EXPECT_EQ(blefty->think, nullptr);
    EXPECT_EQ(gone->touch, nullptr);
    // A few frames show that nothing gives him a think again.
    RunFrames(3);
    EXPECT_EQ(blefty->think, nullptr) << "he stays out of play";
}

// With the dock hand dead there is nobody to defend, and crossing the boundary leaves both mates
// as they were.
TEST_F(ShipyardsTest, TheBoundaryDoesNothingOnceTheDockHandDied) {
    StartAll();
    Kill(Named(SY_DOCKHAND));
    Edict* boundary = ED_Alloc();
    boundary->touch = EP_Shipyards_BoundaryTouch;
    boundary->touch(boundary, player, nullptr, nullptr);
    EXPECT_FALSE(Hostile(Named(SY_DOCKMATE_1), player));
    EXPECT_FALSE(Hostile(Named(SY_DOCKMATE_2), player));
}

TEST_F(ShipyardsTest, LizzysHeadIsTheProofOnce) {
    StartAll();
    Edict* head = ED_Alloc();
    // The pickup hook knows the item by its class name, so an entity with nothing else set is
    // enough.
    head->classname = "item_lizzyhead";
    Fake().sounds.clear();
    EP_OnItemPickup(head, player);
    EXPECT_TRUE(Bits() & SY_PROOF);
    EXPECT_TRUE(Played(player, "scenaric/tellwilly.wav"));
    Fake().sounds.clear();
    // The proof bit is already set, so a second head brings no sound.
    EP_OnItemPickup(head, player);
    EXPECT_TRUE(Fake().sounds.empty());
}

TEST_F(ShipyardsTest, TheDockHandWithoutAHidingPlaceStaysAndSaysSo) {
    StartAll("marker");
    Fake_SetCvar("developer", "0");   // the level note needs no developer
    Edict* dock = Named(SY_DOCKHAND);
    ASSERT_NE(dock, nullptr);
    // The state just before the run is set by hand, so a single insult reaches the step that needs
    // the marker.
    SetBits(SY_DOCK_GREETED | SY_COWER_1 | SY_COWER_2 | SY_COWER_3);
    PressedKey(3);
    EP_OnCharacterSpeech(dock, player, 2);
    EXPECT_TRUE(Fake().Printed("dock hand missing misc_sy_afraid marker\n"));
    EXPECT_EQ(dock->goal_ent, nullptr);
}

// Calls the hooks with an empty cast. One stranger takes on each name in turn, so a hook gets past
// its own check of who is asked and then looks for partners who are not there.
TEST_F(ShipyardsTest, EveryHookStopsQuietlyWhenItsPeopleAreMissing) {
    Start(EPISODE_SHIPYARDS, "");
    Edict* stranger = ED_Alloc();
    stranger->classname = "cast_thug";
    for (int index : {SY_DOCKHAND, SY_SAILOR, SY_BIGWILLIE, SY_SAL, SY_LEFTY, SY_BLEFTY, SY_DOGG, SY_BWILLIE}) {
        stranger->name_index = index;
        EP_OnHireRequest(player, stranger);
        EP_OnCharacterKilled(stranger);
        // A null record is passed on purpose, as nobody here has seen the player.
        EP_OnSighting(stranger, player, nullptr);
    }
    Edict* marker = ED_Alloc();
    EP_Shipyards_HideThink(marker);
    Edict* helper = ED_Alloc();
    EP_Shipyards_ReactThink(helper);
    for (TouchFn touch : {EP_Shipyards_BoundaryTouch, EP_Shipyards_OilcanTouch, EP_Shipyards_BleftyTouch}) {
        Edict* t = ED_Alloc();
        t->touch = touch;
        // Each function is tried with the player first and then with nobody touching at all.
        touch(t, player, nullptr, nullptr);
        touch(t, nullptr, nullptr, nullptr);
    }
    SUCCEED();
}

}  // namespace
