// The team cash match with players of both teams: deposits and thefts with
// their announcements, the pickup rules of notes and bags, the loitering
// deaths on a safe, the guard meter, the spawners' limit, the spawn rules of
// safes and banners, auto-join, and a saved level that keeps its banks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "game/base/utils.h"
#include "game/player/player_local.h"
#include "game/services/world_services.h"
#include "game/world/world_cashmatch.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"

namespace {

// Four client slots are what the auto-join test needs at most. The spawn delay of 1 lets a spawner
// deliver within the few seconds the tests run. The spawner limit test passes its own list with a
// shorter delay.
const CvarList CASH_MATCH = {{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "4"}, {"g_cashspawndelay", "1"}};

// Each test builds a small two-safe level with Start, seats players with Join and then calls the
// touch handlers directly. No player has to walk to a safe or an item, so distances matter only in
// the guard meter test, which writes the origins itself. Results are read from the global
// team_cash, from the players' client data and from the broadcasts that the fake engine records.
class CashMatchTest : public GameTest {
protected:
    // The restart comes before the spawn because the spawn functions read these variables: without
    // teamplay, for example, no safe stays in the level. Safe 1 stands at x -400 and safe 2 at x
    // 400. Entities in extra go in after them.
    void Start(const std::string& extra = "", const CvarList& vars = CASH_MATCH) {
        Restart(vars);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "600 0 24"}}) +
              EntityBlock("dm_safebag", {{"style", "1"}, {"origin", "-400 0 16"}}) +
              EntityBlock("dm_safebag", {{"style", "2"}, {"origin", "400 0 16"}}) + extra,
              "cashmatch");
        Fake().broadcasts.clear();
    }

    // Slots count from 0, but client entities start at 1 because entity 0 is the world, so slot 0
    // is Ent(1). Connecting must succeed before client_begin puts the player in the game. Team 0
    // skips the join and leaves the player for Team_AutoJoin to place.
    Edict* Join(int slot, const char* name, int team) {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\%s\\skin\\male_thug/001 002 003\\ver\\120", name);
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), info), 1);
        exports->client_begin(Ent(slot + 1));
        Edict* ent = Ent(slot + 1);
        if (team) {
            Team_JoinTeam(ent, team);
        }
        return ent;
    }

    // The style key is the owning team. The result is null when no such safe was spawned, so the
    // name and the style in a test's level must match.
    Edict* Safe(int team) {
        for (Edict* e = FindClass("dm_safebag"); e; e = FindClass("dm_safebag", e)) {
            if (e->style == team) return e;
        }
        return nullptr;
    }

    // The whole text must match, including the newline at its end. Any position in the list will
    // do, since joins and other events may add broadcasts around it.
    static bool Announced(const std::string& text) {
        for (const std::string& b : Fake().broadcasts) {
            if (b == text) return true;
        }
        return false;
    }
};

TEST_F(CashMatchTest, DepositsAndTheftsMoveTheBanksAndAreAnnounced) {
    struct Case {
        const char* name;
        int safe_team;
        int bank_before, cash, bag;
        int bank_after, cash_after, bag_after;
        const char* announced;   // null: nothing happens
    };
    // A player's own safe takes cash and bag together: 100 + 200 gives a bank of 300 and empties
    // both. The other team's safe fills the bag up to 200 and leaves the cash alone: with 20
    // bagged there is room for 180, so a bank of 500 drops to 320 and the 30 in cash stays. A null
    // message marks a touch that must change nothing and announce nothing.
    const Case cases[] = {
        {"deposit 100 and 200 bagged", 1, 0, 100, 200, 300, 0, 0, "ann deposited $300\n"},
        {"deposit onto a bank", 1, 40, 10, 0, 50, 0, 0, "ann deposited $10\n"},
        {"nothing to deposit", 1, 40, 0, 0, 40, 0, 0, nullptr},
        {"steal 50 from a bank of 50", 2, 50, 0, 120, 0, 0, 170, "ann stole $50 from Zorod'u Rude's safe!\n"},
        {"steal up to 200 bagged", 2, 500, 30, 20, 320, 30, 200, "ann stole $180 from Zorod'u Rude's safe!\n"},
        {"already 200 bagged", 2, 50, 0, 200, 50, 0, 200, nullptr},
        {"an empty bank", 2, 0, 0, 0, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New safes and a newly joined player for each case, so the pause between two transactions
        // can't carry over from the case before.
        Start();
        Edict* ann = Join(0, "ann", 1);
        RunFrames(3);
        // Joining a team is itself broadcast, and the cases where nothing happens demand an empty
        // list.
        Fake().broadcasts.clear();
        // No frame runs between this write and the touch, so the safe has had no chance to take
        // the new bank up by itself. The amounts must come from team_cash.bank, and the safe's
        // currentcash must be brought level by the touch.
        team_cash.bank[c.safe_team] = c.bank_before;
        ann->client->pers.cash = c.cash;
        ann->client->pers.bagcash = c.bag;
        Edict* safe = Safe(c.safe_team);
        ASSERT_NE(safe, nullptr);
        Safe_Touch(safe, ann, nullptr, nullptr);
        EXPECT_EQ(team_cash.bank[c.safe_team], c.bank_after);
        EXPECT_EQ(ann->client->pers.cash, c.cash_after);
        EXPECT_EQ(ann->client->pers.bagcash, c.bag_after);
        if (c.announced) {
            EXPECT_EQ(safe->currentcash, c.bank_after) << "the safe keeps its bank";
            EXPECT_TRUE(Announced(c.announced)) << (Fake().broadcasts.empty() ? "" : Fake().broadcasts.back());
            // Deposits and thefts have separate clocks, both indexed by the team that owns the
            // safe. When ann of team 1 steals from safe 2, it is last_theft_time[2] that takes the
            // current time.
            const float* clock = c.safe_team == 1 ? team_cash.last_deposit_time : team_cash.last_theft_time;
            EXPECT_EQ(clock[c.safe_team], level.time);
        } else {
            EXPECT_TRUE(Fake().broadcasts.empty());
        }
    }
}

TEST_F(CashMatchTest, OneTransactionPerSafePerSecond) {
    Start();
    Edict* ann = Join(0, "ann", 1);
    RunFrames(3);
    ann->client->pers.cash = 20;
    Safe_Touch(Safe(1), ann, nullptr, nullptr);
    ann->client->pers.cash = 20;
    RunFrames(5);
    Safe_Touch(Safe(1), ann, nullptr, nullptr);
    EXPECT_EQ(team_cash.bank[1], 20) << "half a second later: nothing";
    // Ten frames after the first deposit the safe works again, so the refused touch in between did
    // not restart the wait. That touch also left the 20 in ann's hands, since they are not given
    // again before this deposit.
    RunFrames(5);
    Safe_Touch(Safe(1), ann, nullptr, nullptr);
    EXPECT_EQ(team_cash.bank[1], 40);
    // The player's own total adds up over both deposits, 20 + 20, and the refused touch adds
    // nothing to it.
    EXPECT_EQ(ann->client->resp.deposited, 40);
}

TEST_F(CashMatchTest, LoiteringOnASafeKillsNearFiveAndSevenAndAHalfSeconds) {
    struct Case {
        const char* name;
        int safe_team;
        int touches_survived;   // frames 0.1 s apart
    };
    for (const Case& c : {Case{"enemy safe", 2, SAFE_LOITER_ENEMY}, Case{"own safe", 1, SAFE_LOITER_OWN}}) {
        SCOPED_TRACE(c.name);
        Start();
        Edict* ann = Join(0, "ann", 1);
        RunFrames(3);
        Edict* safe = Safe(c.safe_team);
        // Every pass ends with a frame, so the touch after the loop falls in a new frame and is
        // counted. The doubled touch shows that the limit measures time and not the number of
        // calls, which a player pressed against the safe could run up quickly.
        for (int i = 0; i < c.touches_survived; ++i) {
            Safe_Touch(safe, ann, nullptr, nullptr);
            Safe_Touch(safe, ann, nullptr, nullptr);   // a second touch in one frame is not counted
            RunFrames(1);
        }
        EXPECT_GT(ann->health, 0);
        Safe_Touch(safe, ann, nullptr, nullptr);
        EXPECT_LE(ann->health, 0) << "killed on the next counted touch";
    }
}

TEST_F(CashMatchTest, SteppingOffForMoreThanTwoSecondsForgetsTheLoitering) {
    Start();
    Edict* ann = Join(0, "ann", 1);
    Edict* bob = Join(1, "bob", 2);
    RunFrames(3);
    Edict* safe = Safe(2);
    // One touch and then one frame, so the touches lie 0.1 s apart and each of them counts.
    const auto stand = [&](Edict* who, int frames) {
        for (int i = 0; i < frames; ++i) {
            Safe_Touch(safe, who, nullptr, nullptr);
            RunFrames(1);
        }
    };
    stand(ann, 40);
    // 21 frames are 2.1 s, just past the two seconds after which the count is dropped.
    RunFrames(21);
    // Without the reset this would bring the count to 80, well past the limit for an enemy safe.
    stand(ann, 40);
    EXPECT_GT(ann->health, 0) << "the count started anew";
    stand(bob, 1);
    stand(ann, 40);
    EXPECT_GT(ann->health, 0) << "another player's touch resets the count";
    // These 11 touches follow straight on the last 40, so the count reaches 51, about five seconds
    // on the safe without a break.
    stand(ann, 11);
    EXPECT_LE(ann->health, 0);
}

TEST_F(CashMatchTest, NotesAndBagsArePickedUpByTheRules) {
    struct Case {
        const char* name;
        const char* type;   // spawner type
        bool resting;
        bool crouched;
        int cash;
        int cash_after;     // == cash: not taken
    };
    // A note adds 10 and a bag 25, with a ceiling of 150: 140 + 25 is cut to 150. A note at rest
    // needs a crouching player, while a moving note or a bag is taken on foot. At 150 nothing more
    // is taken, and the item stays.
    const Case cases[] = {
        {"note at rest, walking", "cashroll", true, false, 100, 100},
        {"note at rest, crouching", "cashroll", true, true, 100, 110},
        {"note still moving", "cashroll", false, false, 100, 110},
        {"bag at rest, walking", "bag", true, false, 100, 125},
        {"bag near the cap", "bag", true, false, 140, 150},
        {"carrying 150", "bag", false, true, 150, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(EntityBlock("dm_cashspawn", {{"type", c.type}, {"origin", "0 200 64"}}));
        Edict* ann = Join(0, "ann", 1);
        const char* classname = std::string(c.type) == "cashroll" ? "item_cashroll" : "item_cashbagsmall";
        // The spawner works on its own delay, so the test waits for the first item, up to 40
        // frames or 4 s. It stops at once when one appears, which keeps the count of loose items
        // at 1 for the check below.
        for (int i = 0; i < 40 && !FindClass(classname); ++i) {
            RunFrames(1);
        }
        Edict* item = FindClass(classname);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(team_cash.loose_cash, 1);
        EXPECT_EQ(team_cash.mode, 3);
        // The item may still be falling, so its state is set by hand: MOVETYPE_NONE stands for
        // lying still, MOVETYPE_BOUNCE for moving.
        item->movetype = c.resting ? MOVETYPE_NONE : MOVETYPE_BOUNCE;
        ann->client->pers.cash = c.cash;
        ann->client->ps.move.move_flags = c.crouched ? MOVE_CROUCHED : 0;
        Cash_Touch(item, ann, nullptr, nullptr);
        EXPECT_EQ(ann->client->pers.cash, c.cash_after);
        // A taken item is freed and leaves the loose count. A refused one must do neither, or the
        // spawners' limit would drift away from what really lies about.
        EXPECT_EQ(item->in_use, c.cash_after == c.cash);
        EXPECT_EQ(team_cash.loose_cash, c.cash_after == c.cash ? 1 : 0);
    }
}

TEST_F(CashMatchTest, SpawnersKeepAtMostElevenItemsAbout) {
    Start(EntityBlock("dm_cashspawn", {{"type", "cashroll"}, {"origin", "0 200 64"}}) +
              EntityBlock("dm_cashspawn", {{"type", "bag"}, {"origin", "0 -200 64"}}),
          {{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "4"}, {"g_cashspawndelay", "0.1"}});
    // 200 frames are 20 s at a delay of 0.1, far more than two spawners need to reach the limit.
    // The limit covers both kinds of item together, and the counter must agree with the entities
    // found.
    RunFrames(200);
    EXPECT_EQ(CountClass("item_cashroll") + CountClass("item_cashbagsmall"), CASH_MAX_LOOSE);
    EXPECT_EQ(team_cash.loose_cash, CASH_MAX_LOOSE);
    Team_ResetScores();
    EXPECT_EQ(team_cash.mode, 3) << "the carrying caps outlive the level";
}

TEST_F(CashMatchTest, SafesAndBannersRefuseBadStylesAndNeedTeamplay) {
    struct Case {
        const char* name;
        const char* teamplay;
        const char* classname;
        const char* style;
        bool kept;
        const char* message;
    };
    // A bad style is refused with a message that names the place. Without teamplay the entity goes
    // too, but a null message here means that no text is checked.
    const Case cases[] = {
        {"safe of team 2", "1", "dm_safebag", "2", true, nullptr},
        {"safe of team 3", "1", "dm_safebag", "3",
         false, "dm_safebag has invalid \"style\" at (0 0 0), should be 1 or 2.\n"},
        {"safe without teamplay", "0", "dm_safebag", "1", false, nullptr},
        {"banner of team 2", "1", "dm_props_banner", "2", true, nullptr},
        {"banner of no team", "1", "dm_props_banner", "0",
         false, "dm_props_banner has invalid style (should be 1 or 2) at (0 0 0)\n"},
        {"banner without teamplay", "0", "dm_props_banner", "1", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart({{"deathmatch", "1"}, {"teamplay", c.teamplay}});
        Spawn(WORLD_BLOCK + EntityBlock(c.classname, {{"style", c.style}, {"origin", "0 0 0"}}));
        EXPECT_EQ(FindClass(c.classname) != nullptr, c.kept);
        if (c.message) {
            EXPECT_TRUE(Fake().Printed(c.message)) << Fake().DevText();
        }
    }
    // The last case refuses its banner, so the level starts this part without one.
    Edict* banner = FindClass("dm_props_banner");
    EXPECT_EQ(banner, nullptr);
    Restart({{"deathmatch", "1"}, {"teamplay", "1"}});
    Spawn(WORLD_BLOCK + EntityBlock("dm_props_banner", {{"style", "2"}, {"scale", "1.5"}}));
    banner = FindClass("dm_props_banner");
    ASSERT_NE(banner, nullptr);
    // The scale key of 1.5 ends up as two different values: 0.5 in the entity state and 0.45 in
    // the entity's own field. The two fields are not interchangeable.
    EXPECT_FLOAT_EQ(banner->s.scale, 0.5f);
    EXPECT_FLOAT_EQ(banner->scale, 0.45f);
    // Model indices count from 1, with 0 for no model, so the list of registered names is read at
    // index - 1.
    EXPECT_EQ(Fake().models[static_cast<size_t>(banner->s.model_index - 1)], "models/props/flag/flag1.md2");
}

TEST_F(CashMatchTest, GuardMeterFillsBesideTheSafeAndDropsWhenAnEnemyIsNear) {
    Start();
    Edict* ann = Join(0, "ann", 1);
    Edict* bob = Join(1, "bob", 2);
    RunFrames(3);
    // Writing the origins places the players without movement: ann 50 units from her safe, bob
    // thousands of units away.
    ann->s.origin = Safe(1)->s.origin;
    ann->s.origin[0] += 50.0f;
    bob->s.origin = {2000, 2000, 24};
    RunFrames(25);   // the safe watches from 2 s on, filling 1 a second
    EXPECT_NEAR(ann->client->pers.safebag_time, 1.0f, 0.01f);
    EXPECT_EQ(ann->client->pers.at_safebag, 0);
    // Another 7.5 s fill the meter to its top, where it stops. at_safebag turns to 1 with a full
    // meter and was still 0 at a reading near 1.
    RunFrames(75);
    EXPECT_FLOAT_EQ(ann->client->pers.safebag_time, SAFE_GUARD_FULL);
    EXPECT_EQ(ann->client->pers.at_safebag, 1);
    // Bob now stands 200 units from the safe and 150 from ann. Three frames are enough for the
    // guard state to drop.
    bob->s.origin = Safe(1)->s.origin;
    bob->s.origin[0] += 200.0f;
    RunFrames(3);
    EXPECT_EQ(ann->client->pers.at_safebag, 0) << "an enemy in sight";
}

TEST_F(CashMatchTest, AutoJoinFillsTheSmallerTeam) {
    Start();
    Edict* a = Join(0, "a", 1);
    Edict* b = Join(1, "b", 0);
    // Going in, the teams stand at 1 to 0, so b goes to team 2. At 1 to 1 the tie sends c to team
    // 1, and at 2 to 1 player d goes to team 2.
    Team_AutoJoin(b);
    EXPECT_EQ(b->client->pers.team, 2);
    EXPECT_TRUE(Announced("b joined Zorod'u Rude\n"));
    Edict* c = Join(2, "c", 0);
    Team_AutoJoin(c);
    EXPECT_EQ(c->client->pers.team, 1) << "equal teams: the first";
    Edict* d = Join(3, "d", 0);
    Team_AutoJoin(d);
    EXPECT_EQ(d->client->pers.team, 2);
    EXPECT_EQ(a->client->pers.team, 1);
}

TEST_F(CashMatchTest, SavedLevelKeepsTheBanksClocksAndLooseCash) {
    Start(EntityBlock("dm_cashspawn", {{"type", "cashroll"}, {"origin", "0 200 64"}}));
    Edict* ann = Join(0, "ann", 1);
    // 2.5 s give the spawner time for at least one note, so that the save has loose cash to keep.
    RunFrames(25);
    ann->client->pers.cash = 70;
    Safe_Touch(Safe(1), ann, nullptr, nullptr);
    team_cash.bank[2] = 90;
    RunFrames(3);   // the safes take up a bank changed elsewhere
    const TeamCash before = team_cash;
    // With no loose cash the later comparison would be 0 against 0 and prove nothing. Stopping
    // here also leaves no directory behind, since it is made further down.
    ASSERT_GT(before.loose_cash, 0);
    const std::filesystem::path base = TextFixture_NewBase("cash_save");
    const std::string path = (base / "cash.sav").string();
    exports->write_level(path.c_str());
    // Wiping the globals makes sure that the values compared below come out of the file and are
    // not simply left over in memory.
    team_cash = TeamCash{};
    exports->read_level(path.c_str());
    EXPECT_EQ(team_cash.bank[1], 70);
    EXPECT_EQ(team_cash.bank[2], 90);
    EXPECT_EQ(team_cash.loose_cash, before.loose_cash);
    EXPECT_EQ(team_cash.last_deposit_time[1], before.last_deposit_time[1]);
    EXPECT_EQ(team_cash.mode, 3);
    std::filesystem::remove_all(base);
}

}  // namespace
