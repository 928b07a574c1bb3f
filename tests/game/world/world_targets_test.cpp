// Point targets spawned from entity text: the effect kinds a map may send,
// speakers, secrets and goals, explosions, the level exit and its follower
// carry-over, splashes, spawners, blasters, cross-level bits, light ramps
// and earthquakes; the carried followers in the game file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/level/save.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"
#include "game/world/world_targets.h"
#include "support/game_fixture.h"

namespace {

// Spawns target entities from map text under a fake engine, fires them through their use callbacks
// and reads the outcome from the recorded multicasts, sounds, configstrings and prints, or from
// the game's globals. TargetTest supplies the spawning, the player and the firing, and
// LightRampTest adds the collecting of a light style's letters. What a target fires in turn is
// seen through an entity named t, whose use callback appends the activator to this list. The list
// and the carry globals outlive a single test, so SetUp resets them before each one.
std::vector<Edict*> use_activators;
// Keeps the activator rather than a bare count, so a test can check both how often t was fired and
// who was credited. A null activator is recorded too.
void CountUse(Edict* /*self*/, Edict* /*other*/, Edict* activator) {
    use_activators.push_back(activator);
}

class TargetTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        use_activators.clear();
        // These two belong to the game, not to the fixture: a level exit fired in one test would
        // otherwise show up as carried followers in the next.
        follower_carry_count = 0;
        level_change_pending = 0;
    }

    // Puts a world, a player start and t ahead of the entities under test. The hook on t has to be
    // set after every spawn, because a spawn builds the entities anew from the text. Tests that
    // count info_notnull must allow for this extra one.
    void SpawnWith(const std::string& entities, const char* map = "testmap") {
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
                  EntityBlock("info_notnull", {{"targetname", "t"}}) + entities,
              map);
        if (Edict* t = G_FindByField(nullptr, &Edict::targetname, "t")) {
            t->use = CountUse;
        }
    }

    Edict* Player(int slot = 0) {
        // Entity 0 is the world, so client slot 0 is entity 1. The connect and begin calls run
        // only while the slot is free, which lets a test ask for the same player again on one map
        // without joining twice.
        Edict* p = Ent(slot + 1);
        if (!p->in_use) {
            char info[MAX_INFO_STRING] = "\\name\\Rex\\skin\\male_thug/001 002 003\\ver\\120";
            EXPECT_EQ(exports->client_connect(p, info), 1);
            exports->client_begin(p);
        }
        return p;
    }

    // Passes the activator as the other entity as well. The entity must exist and have a use
    // callback, as neither is checked here.
    static void Use(Edict* e, Edict* activator = nullptr) { e->use(e, activator, activator); }

    // Gives a multicast as a list of texts, a letter for the kind of write and then its value, as
    // in "b 4". The at() call throws when no such multicast was sent, so the test fails instead of
    // reading past the end.
    std::vector<std::string> WritesOf(size_t i) const { return Fake().multicasts.at(i).writes; }
};

TEST_F(TargetTest, TempEntitySendsOnlyOnePositionKinds) {
    Restart({{"developer", "1"}});
    const std::vector<int> safe = {7, 8, 9, 19, 20, 22, 23, 24, 30, 44};
    // Besides the kinds that need more than a position, the list holds 200 and -1, so numbers
    // outside the known kinds must be refused as well.
    const std::vector<int> refused = {0, 3, 35, 36, 39, 47, 57, 58, 59, 200, -1};
    std::string text;
    for (int kind : safe) {
        text += EntityBlock("target_temp_entity", {{"style", std::to_string(kind)}, {"origin", "8 0 0"}});
    }
    // The refused kinds stand at 9 0 0 and the accepted ones at 8 0 0, so the printed origin shows
    // that the message is about the right entity.
    for (int kind : refused) {
        text += EntityBlock("target_temp_entity", {{"style", std::to_string(kind)}, {"origin", "9 0 0"}});
    }
    SpawnWith(text);
    // Refused entities must be gone after the spawn. This has to be an ASSERT, since the loop
    // below indexes the accepted kinds by entity and a surplus one would run past their end.
    ASSERT_EQ(CountClass("target_temp_entity"), static_cast<int>(safe.size()));
    for (int kind : refused) {
        EXPECT_TRUE(Fake().Printed("target_temp_entity at (9 0 0): kind " + std::to_string(kind) +
                                   " is not a one-position effect\n"));
    }
    size_t i = 0;
    // The search goes on from the entity given, in spawn order, so the i-th entity found pairs
    // with the i-th accepted kind.
    for (Edict* e = FindClass("target_temp_entity"); e; e = FindClass("target_temp_entity", e), ++i) {
        Fake().multicasts.clear();
        Use(e);
        ASSERT_EQ(Fake().multicasts.size(), 1u);
        // For kind 7 the whole message is "b 4", "b 7", "p 8 0 0": nothing may follow the
        // position.
        const std::vector<std::string> expected = {"b 4", "b " + std::to_string(safe[i]), "p 8 0 0"};
        EXPECT_EQ(WritesOf(0), expected);
        EXPECT_EQ(Fake().multicasts[0].kind, MC_VISIBLE);
    }
}

TEST_F(TargetTest, SpeakerNamesItsSoundAndTogglesItsLoop) {
    Restart({{"developer", "1"}});
    SpawnWith(EntityBlock("target_speaker", {{"noise", "world/hum"}, {"spawnflags", "1"}}) +
              EntityBlock("target_speaker", {{"noise", "world/bell.wav"}, {"spawnflags", "4"}, {"attenuation", "-1"}}) +
              EntityBlock("target_speaker", {{"noise", "world/drip.wav"}, {"volume", "0.5"}}) +
              EntityBlock("target_speaker", {{"origin", "1 2 3"}}));
    // The speaker without a noise is dropped at spawn, which is why the search further down ends
    // after three.
    EXPECT_TRUE(Fake().Printed("target_speaker with no noise set at (1 2 3)\n"));
    Edict* hum = FindClass("target_speaker");
    Edict* bell = FindClass("target_speaker", hum);
    Edict* drip = FindClass("target_speaker", bell);
    EXPECT_EQ(FindClass("target_speaker", drip), nullptr);
    // Sound indexes start at 1, with 0 meaning no sound, hence the minus one. The first speaker's
    // noise came without an extension and gains ".wav", while the second already had one and must
    // not get another.
    EXPECT_EQ(Fake().sound_names.at(hum->noise_sound - 1), "world/hum.wav");
    EXPECT_EQ(Fake().sound_names.at(bell->noise_sound - 1), "world/bell.wav");
    EXPECT_STREQ(hum->message, "world/hum.wav");

    EXPECT_EQ(hum->s.sound, hum->noise_sound) << "looped, starts on";
    // A looped speaker works through the sound field of its entity state: each use switches it
    // between 0 and the sound index.
    Use(hum);
    EXPECT_EQ(hum->s.sound, 0);
    Use(hum);
    EXPECT_EQ(hum->s.sound, hum->noise_sound);

    Fake().sounds.clear();
    Use(bell);
    Use(drip);
    ASSERT_EQ(Fake().sounds.size(), 2u);
    // Spawnflags 4 moves the sound from CHAN_VOICE to channel 18. An attenuation of -1 in the map
    // goes out as 0, while a speaker that names no attenuation gets 1.
    EXPECT_EQ(Fake().sounds[0].channel, 18);
    EXPECT_EQ(Fake().sounds[0].attenuation, 0.0f);
    EXPECT_EQ(Fake().sounds[1].channel, CHAN_VOICE);
    EXPECT_EQ(Fake().sounds[1].volume, 0.5f);
    EXPECT_EQ(Fake().sounds[1].attenuation, 1.0f);
}

TEST_F(TargetTest, SecretsAndGoalsCountAndTheLastGoalStopsTheMusic) {
    SpawnWith(EntityBlock("target_secret", {{"target", "t"}}) + EntityBlock("target_goal", {}) +
              EntityBlock("target_goal", {{"noise", "misc/goal.wav"}}));
    EXPECT_EQ(level.total_secrets, 1);
    EXPECT_EQ(level.total_goals, 2);
    Edict* p = Player();
    Edict* secret = FindClass("target_secret");
    Use(secret, p);
    EXPECT_EQ(level.found_secrets, 1);
    // The secret passes its own activator on to its target, so t sees the player.
    EXPECT_EQ(use_activators, std::vector<Edict*>{p});
    EXPECT_FALSE(secret->in_use);
    // Erasing configstring 1 first makes a later write visible: the first of the two goals must
    // leave it absent, and only the second, which completes the total, sets it to "0".
    Fake().configstrings.erase(1);
    Use(FindClass("target_goal"), p);
    EXPECT_EQ(Fake().configstrings.count(1), 0u);
    Use(FindClass("target_goal"), p);
    EXPECT_EQ(Fake().configstrings.at(1), "0");

    // In deathmatch both classes are removed at spawn and must not add to the level's totals,
    // which start again from 0 with the new level.
    Restart({{"deathmatch", "1"}});
    SpawnWith(EntityBlock("target_secret", {}) + EntityBlock("target_goal", {}));
    EXPECT_EQ(CountClass("target_secret") + CountClass("target_goal"), 0);
    EXPECT_EQ(level.total_secrets, 0);
}

TEST_F(TargetTest, ExplosionSendsKind47AfterItsDelayThenFires) {
    SpawnWith(EntityBlock("target_explosion",
                          {{"dmg", "61"}, {"fxdensity", "9"}, {"delay", "0.5"}, {"target", "t"}, {"origin", "0 0 8"}}));
    Edict* boom = FindClass("target_explosion");
    Edict* p = Player();
    Fake().multicasts.clear();
    Use(boom, p);
    EXPECT_TRUE(Fake().multicasts.empty());
    // A frame lasts a tenth of a second, so the delay of 0.5 is over after five frames and the
    // sixth is a margin.
    RunFrames(6);
    ASSERT_FALSE(Fake().multicasts.empty());
    // The damage goes out halved and cut to a whole number, 61 to 30, followed by the fxdensity of
    // 9 as it stands.
    const std::vector<std::string> expected = {"b 4", "b 47", "p 0 0 8", "d", "b 30", "b 9"};
    EXPECT_EQ(WritesOf(0), expected);
    EXPECT_EQ(use_activators, std::vector<Edict*>{p}) << "fired at once, not after a second delay";
    // The map's delay must still be in place after the firing, so that another use waits just as
    // long.
    EXPECT_EQ(boom->delay, 0.5f);
    // The carrier is a separate entity with a limited life: present after the explosion and gone
    // 51 frames, or 5.1 seconds, later.
    EXPECT_NE(FindClass("target_sound_carrier"), nullptr);
    RunFrames(51);
    EXPECT_EQ(FindClass("target_sound_carrier"), nullptr);
}

TEST_F(TargetTest, ChangeLevelWaitsForALivingSinglePlayerButNotInCoop) {
    struct Case {
        const char* what;
        CvarList vars;
        bool starts;
    };
    const Case cases[] = {
        {"single player, dead", {}, false},
        {"coop, first client dead", {{"coop", "1"}, {"maxclients", "2"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.vars);
        SpawnWith(EntityBlock("target_changelevel", {{"map", "next"}}));
        RunFrames(1);
        Edict* p = Player();
        // Both cases use the exit with a dead player and differ only in their cvars, so the game
        // mode alone decides whether the intermission starts.
        p->health = 0;
        Use(FindClass("target_changelevel"), p);
        EXPECT_EQ(level.intermission_time != 0.0f, c.starts);
        EXPECT_EQ(level_change_pending != 0, c.starts);
    }
}

TEST_F(TargetTest, ChangeLevelCarriesUpToThreeNearFollowersExceptToPawnMaps) {
    struct Case {
        const char* map;
        int carried;
    };
    // Two pawn maps with different endings and different case show that neither an exact name nor
    // a case-sensitive comparison would do.
    for (const Case& c : {Case{"next", 3}, Case{"pawn_shop", 0}, Case{"PAWNBROKER", 0}}) {
        SCOPED_TRACE(c.map);
        Restart({});
        SpawnWith(EntityBlock("target_changelevel", {{"map", c.map}}));
        Edict* p = Player();
        std::vector<Edict*> near;
        // Each follower gets its own health and head, so the records show who was carried. They
        // stand 100 units apart, which puts number 4 at 400 units and still in reach.
        for (int i = 0; i < 6; ++i) {
            Edict* f = ED_Alloc();
            f->classname = "cast_punk";
            f->server_flags |= SERVER_FLAG_CHARACTER;
            f->health = 50 + i;
            f->health_max = 80;
            f->leader = p;
            f->head = 300 + i;
            f->s.origin = {p->s.origin[0] + 100.0f * static_cast<float>(i), p->s.origin[1], p->s.origin[2]};
            AI_RegisterCharacter(f);
            near.push_back(f);
        }
        near[1]->health = 0;                 // dead
        near[2]->leader = nullptr;           // nobody's
        // Moved from 500 to 600 units. With 1 dead and 2 without a leader, exactly 0, 3 and 4
        // remain, which just fills the limit of three.
        near[5]->s.origin[0] = p->s.origin[0] + 600.0f;   // too far
        Use(FindClass("target_changelevel"), p);
        ASSERT_EQ(follower_carry_count, c.carried);
        // No records exist to compare for a pawn map, and the limit test further down is needed
        // only once.
        if (c.carried == 0) {
            continue;
        }
        EXPECT_STREQ(follower_carry[0].classname, "cast_punk");
        EXPECT_EQ(follower_carry[0].health, 50);
        // The records are packed without gaps: follower 3, with health 53, lands in slot 1 and
        // follower 4 in slot 2.
        EXPECT_EQ(follower_carry[1].health, 53);
        EXPECT_EQ(follower_carry[2].health, 54);
        // A head of 304 does not fit in a byte; cut to eight bits it would come back as 48.
        EXPECT_EQ(follower_carry[2].head, 304) << "the head is kept whole";
        // The exit also flags the entities it has recorded, and those left behind must stay
        // unflagged.
        for (int i : {0, 3, 4}) {
            EXPECT_NE(near[i]->flags & FL_TRANSIENT_CHARACTER, 0u);
        }
        for (int i : {1, 2, 5}) {
            EXPECT_EQ(near[i]->flags & FL_TRANSIENT_CHARACTER, 0u);
        }
        // A fourth within reach is neither flagged nor recorded.
        Restart({});
        SpawnWith(EntityBlock("target_changelevel", {{"map", "next"}}));
        p = Player();
        std::vector<Edict*> four;
        // All four are alive, led by the player and standing on the same spot, so nothing but the
        // limit can leave the last one out.
        for (int i = 0; i < 4; ++i) {
            Edict* f = ED_Alloc();
            f->classname = "cast_punk";
            f->server_flags |= SERVER_FLAG_CHARACTER;
            f->health = 10;
            f->leader = p;
            f->s.origin = p->s.origin;
            AI_RegisterCharacter(f);
            four.push_back(f);
        }
        Use(FindClass("target_changelevel"), p);
        EXPECT_EQ(follower_carry_count, 3);
        EXPECT_EQ(four[3]->flags & FL_TRANSIENT_CHARACTER, 0u);
    }
}

TEST_F(TargetTest, DeathmatchExitRulesAndANewUnitClearsTheBits) {
    Restart({{"deathmatch", "1"}, {"maxclients", "4"}});
    SpawnWith(EntityBlock("target_changelevel", {{"map", "next"}}));
    RunFrames(1);
    Edict* exit = FindClass("target_changelevel");
    Edict* p = Player();
    p->health = 100;
    p->health_max = 100;
    Use(exit, p);
    EXPECT_LE(p->health, 0) << "without dmflags 0x1000 the exit kills";
    EXPECT_EQ(g_means_of_death, MOD_EXIT);
    EXPECT_EQ(level.intermission_time, 0.0f);

    // The value 4096 is the 0x1000 named above: with it set the same exit ends the level instead
    // of killing.
    Restart({{"deathmatch", "1"}, {"maxclients", "4"}, {"dmflags", "4096"}});
    SpawnWith(EntityBlock("target_changelevel", {{"map", "next"}}) +
              EntityBlock("func_timer", {{"target", "exit"}}));
    RunFrames(1);
    // The restart replaced the entities, so the exit has to be looked up again.
    exit = FindClass("target_changelevel");
    // Fired by a timer: no player to name, nothing printed about nobody.
    exit->use(exit, FindClass("func_timer"), FindClass("func_timer"));
    // The check for an empty list comes first because back() must not be called on an empty
    // vector.
    EXPECT_TRUE(Fake().broadcasts.empty() ||
                Fake().broadcasts.back().find("exited the level") == std::string::npos);
    EXPECT_NE(level.intermission_time, 0.0f);
    EXPECT_EQ(follower_carry_count, 0);
    EXPECT_EQ(level_change_pending, 0) << "deathmatch does not carry";

    Restart({{"deathmatch", "1"}, {"maxclients", "4"}, {"dmflags", "4096"}});
    SpawnWith(EntityBlock("target_changelevel", {{"map", "next"}}));
    p = Player();
    Use(FindClass("target_changelevel"), p);
    ASSERT_FALSE(Fake().broadcasts.empty());
    // The name comes from the userinfo with which Player connects.
    EXPECT_EQ(Fake().broadcasts.back(), "Rex exited the level.\n");
    EXPECT_STREQ(World_PreviousMapName(), "testmap");

    Restart({});
    // The star in the map name marks a new unit. Of the bits 0x1ff the low eight are cleared and
    // 0x100 is kept.
    SpawnWith(EntityBlock("target_changelevel", {{"map", "unit2*start"}}));
    game.serverflags = 0x1ff;
    Use(FindClass("target_changelevel"), Player());
    EXPECT_EQ(game.serverflags, 0x100);
}

TEST_F(TargetTest, SplashKindsClampTheirParameters) {
    SpawnWith(EntityBlock("target_splash", {{"sounds", "8"}, {"firetype", "99"}, {"count", "0"}}) +
              EntityBlock("target_splash", {{"sounds", "7"}, {"count", "5"}, {"fxdensity", "3"}}) +
              EntityBlock("target_splash", {{"sounds", "2"}, {"angle", "-1"}}));
    Edict* burst = FindClass("target_splash");
    Edict* debris = FindClass("target_splash", burst);
    Edict* splash = FindClass("target_splash", debris);
    Fake().multicasts.clear();
    Use(burst);
    // A count of 0 is replaced by the default of 32, and the number of messages then stops at 10.
    ASSERT_EQ(Fake().multicasts.size(), 10u) << "the default count 32, at most 10";
    const std::vector<std::string> w = WritesOf(0);
    // The size is asserted first because the lines below index into the writes.
    ASSERT_EQ(w.size(), 8u);
    EXPECT_EQ(w[1], "b 51");
    EXPECT_EQ(w[4], "b 32") << "firetype clamped to 32";
    EXPECT_EQ(w[5], "b 6");
    EXPECT_EQ(w[6], "b 24");
    Fake().multicasts.clear();
    Use(debris);
    // Values within range go out as given, the count of 5 and then the fxdensity of 3.
    EXPECT_EQ(WritesOf(0), (std::vector<std::string>{"b 4", "b 49", "p 0 0 0", "d", "b 5", "b 3"}));
    Fake().multicasts.clear();
    Use(splash);
    // The missing count shows up here as the default 32 inside the message, ahead of the position,
    // and the sounds value of 2 comes last.
    EXPECT_EQ(WritesOf(0), (std::vector<std::string>{"b 4", "b 12", "b 32", "p 0 0 0", "d", "b 2"}));
}

TEST_F(TargetTest, BlasterBoltsCountAsBlasted) {
    SpawnWith(EntityBlock("target_blaster", {{"angle", "0"}, {"origin", "0 0 64"}}));
    Edict* blaster = FindClass("target_blaster");
    EXPECT_EQ(blaster->dmg, 15);
    Use(blaster);
    Edict* bolt = FindClass("bolt");
    ASSERT_NE(bolt, nullptr);
    // Angle 0 points along the x axis, so the whole speed lies in the first component.
    EXPECT_NEAR(bolt->velocity[0], 1000.0f, 1e-2f);
    // A bare entity with health and damage_mode set by hand is enough, since the bolt's touch is
    // called directly and no flight or collision takes place. The default damage of 15 leaves 85.
    Edict* victim = ED_Alloc();
    victim->health = 100;
    victim->damage_mode = 1;
    bolt->touch(bolt, victim, nullptr, nullptr);
    EXPECT_EQ(victim->health, 85);
    EXPECT_EQ(g_means_of_death, 33);
}

TEST_F(TargetTest, SpawnerPlacesANewEntityAndRefusesUnknownClassnames) {
    Restart({{"developer", "1"}});
    SpawnWith(EntityBlock("target_spawner", {{"target", "info_notnull"}, {"origin", "5 6 7"}, {"speed", "10"},
                                             {"angle", "90"}}) +
              EntityBlock("target_spawner", {{"target", "no_such_thing"}, {"origin", "1 1 1"}}));
    // The unknown classname is refused when the map spawns, not when the spawner is first used.
    EXPECT_EQ(CountClass("target_spawner"), 1);
    EXPECT_TRUE(Fake().Printed("target_spawner at (1 1 1): nothing known to spawn (no_such_thing)\n"));
    // The fixture's own t is an info_notnull too, so the count is compared with its value before
    // the use.
    const int before = CountClass("info_notnull");
    Use(FindClass("target_spawner"));
    EXPECT_EQ(CountClass("info_notnull"), before + 1);
    Edict* made = nullptr;
    // Stops at the last match, which is the new entity, because t was spawned earlier and comes
    // first in the search.
    for (Edict* e = FindClass("info_notnull"); e; e = FindClass("info_notnull", e)) {
        made = e;
    }
    EXPECT_EQ(made->s.origin, (Vector3{5, 6, 7}));
    // Angle 90 points along the y axis, so the speed of 10 appears in the second component.
    EXPECT_NEAR(made->velocity[1], 10.0f, 1e-3f);
}

TEST_F(TargetTest, CrossLevelTargetFiresOnlyWithEveryBitSet) {
    struct Case {
        int bits;
        bool fires;
    };
    // The target asks for bits 0x3. With 0x1 or 0x2 one is missing, while 0x7 has both and the
    // extra bit does no harm.
    for (const Case& c : {Case{0x1, false}, Case{0x2, false}, Case{0x3, true}, Case{0x7, true}}) {
        SCOPED_TRACE(c.bits);
        Restart({});
        // SetUp runs once for the whole test, so each case has to empty the list and the bits
        // itself.
        use_activators.clear();
        game.serverflags = 0;
        SpawnWith(EntityBlock("target_crosslevel_trigger", {{"spawnflags", std::to_string(c.bits)}}) +
                  EntityBlock("target_crosslevel_target", {{"spawnflags", "3"}, {"target", "t"}}));
        Use(FindClass("target_crosslevel_trigger"));
        EXPECT_EQ(game.serverflags, c.bits);
        EXPECT_EQ(CountClass("target_crosslevel_trigger"), 0);
        // Checked a second after the spawn; the firing honours the delay again.
        RunFrames(25);
        EXPECT_EQ(use_activators.size(), c.fires ? 1u : 0u);
        // A target that has fired removes itself, and one whose bits are incomplete stays in the
        // map.
        EXPECT_EQ(CountClass("target_crosslevel_target"), c.fires ? 0 : 1);
    }
}

// The letters a ramp publishes for its light's style, frame by frame.
class LightRampTest : public TargetTest {
protected:
    // Starts the game afresh on each call, so a ramp from an earlier call must not be used again.
    // Returns null when the spawn refused the ramp, which the bad-ramp test relies on.
    Edict* Ramp(const char* message, const char* speed, int spawnflags = 0) {
        Restart({{"developer", "1"}});
        SpawnWith(EntityBlock("light", {{"targetname", "lamp"}, {"style", "33"}}) +
                  EntityBlock("target_lightramp", {{"message", message}, {"speed", speed}, {"target", "lamp"},
                                                   {"spawnflags", std::to_string(spawnflags)}}));
        return FindClass("target_lightramp");
    }

    // The first letter is read right after the use, before a frame has run, so the result is one
    // longer than the number of frames. The index is 1184 plus the style of the lamp, 33.
    std::string Letters(Edict* ramp, int frames) {
        std::string seen;
        Use(ramp);
        seen += Fake().configstrings[1184 + 33];
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            seen += Fake().configstrings[1184 + 33];
        }
        return seen;
    }
};

TEST_F(LightRampTest, StepsBetweenItsLettersAndNeverPassesThem) {
    struct Case {
        const char* message;
        const char* speed;
        int frames;
        const char* letters;
    };
    const Case cases[] = {
        {"az", "2.5", 27, "abcdefghijklmnopqrstuvwxyzzz"},
        {"ae", "0.25", 4, "abdee"},   // not a whole number of frames: ends on e, never past it
        {"ma", "0", 2, "aaa"},        // no time: jumps to the end
        {"am", "-3", 1, "mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " over " + c.speed);
        Edict* ramp = Ramp(c.message, c.speed);
        ASSERT_NE(ramp, nullptr);
        EXPECT_EQ(Letters(ramp, c.frames), c.letters);
    }
}

TEST_F(LightRampTest, ToggleRampsBackAndBadRampsAreRefused) {
    // Spawnflags 1 lets the ramp be used again. Three letters over three frames reach d, and the
    // next use starts from d and runs back to a.
    Edict* ramp = Ramp("ad", "0.3", 1);
    EXPECT_EQ(Letters(ramp, 4), "abcdd");
    EXPECT_EQ(Letters(ramp, 4), "dcbaa");

    // In turn: two equal letters, too few, one that is not lower case, and too many.
    const std::vector<std::pair<const char*, const char*>> bad = {{"aa", "bad ramp (aa)"}, {"a", "bad ramp (a)"},
                                                                  {"aZ", "bad ramp (aZ)"}, {"abc", "bad ramp (abc)"}};
    for (const auto& [message, text] : bad) {
        EXPECT_EQ(Ramp(message, "1"), nullptr);
        EXPECT_NE(Fake().DevText().find(text), std::string::npos) << message;
    }
    Restart({{"developer", "1"}});
    // The ramp is well formed, so it spawns. Only the use finds that the entity named lamp is no
    // light and that no other one is left, after which the ramp frees itself.
    SpawnWith(EntityBlock("info_notnull", {{"targetname", "lamp"}}) +
              EntityBlock("target_lightramp", {{"message", "az"}, {"target", "lamp"}, {"speed", "1"}}));
    Edict* lost = FindClass("target_lightramp");
    Use(lost);
    EXPECT_FALSE(lost->in_use);
    EXPECT_NE(Fake().DevText().find("is not a light"), std::string::npos);
    EXPECT_NE(Fake().DevText().find("target_lightramp target lamp not found"), std::string::npos);
}

TEST_F(LightRampTest, ARampSavedMidwayGoesOnAlikeAfterTheLoad) {
    Edict* ramp = Ramp("az", "2.5");
    Use(ramp);
    // Seven frames after the a the style stands at h, so the next letter must be i.
    RunFrames(7);
    const std::string path = ::testing::TempDir() + "/lightramp_mid.sav";
    Save_WriteLevel(path.c_str());
    std::string after_save;
    for (int i = 0; i < 8; ++i) {
        RunFrames(1);
        after_save += Fake().configstrings[1184 + 33];
    }
    // The load comes eight frames after the save, with the style at p. It has to take the ramp
    // back to the saved moment, or the letters would go on from q.
    exports->read_level(path.c_str());
    std::string after_load;
    for (int i = 0; i < 8; ++i) {
        RunFrames(1);
        after_load += Fake().configstrings[1184 + 33];
    }
    EXPECT_EQ(after_save, "ijklmnop");
    EXPECT_EQ(after_load, after_save);
    std::remove(path.c_str());
}

TEST_F(TargetTest, EarthquakeShakesGroundedPlayersUntilItsEnd) {
    SpawnWith(EntityBlock("target_earthquake", {{"targetname", "q"}, {"count", "1"}, {"speed", "400"}}));
    Edict* shaker = FindClass("target_earthquake");
    Edict* p = Player();
    p->mass = 200;
    Use(shaker, p);
    int lifts = 0;
    // Twenty frames are two seconds, twice the length given by count 1, so the end of the shaking
    // falls within the loop.
    for (int i = 0; i < 20; ++i) {
        // The player is put back on the ground and stopped before each frame, because a shake
        // lifts him off and only players on the ground are shaken. A cleared ground entity with an
        // upward speed of exactly 200 then means a shake in this very frame.
        p->groundentity = g_edicts;
        p->velocity = {};
        RunFrames(1);
        if (p->groundentity == nullptr && p->velocity[2] == 200.0f) {
            ++lifts;
            EXPECT_LE(std::abs(p->velocity[0]), 150.0f);
        }
    }
    EXPECT_GE(lifts, 9);
    EXPECT_LE(lifts, 11) << "about one second of shaking";
}

// --- the carried followers in the game file ---

TEST_F(TargetTest, CarriedFollowersSurviveTheGameFileAndBadRecordsAreRefused) {
    follower_carry_count = 2;
    level_change_pending = 1;
    std::memset(follower_carry, 0, sizeof(follower_carry));
    std::strcpy(follower_carry[0].classname, "cast_punk");
    std::strcpy(follower_carry[0].name, "Lefty");
    follower_carry[0].health = 40;
    follower_carry[0].head = 3;
    follower_carry[0].scale = 1.1f;
    follower_carry[0].skin_offsets[2][1] = -4;
    std::strcpy(follower_carry[1].classname, "cast_runt");
    follower_carry[1].health = 20;
    uint8_t bytes[FOLLOWER_CARRY_SAVE_BYTES];
    FollowerCarry_Write(bytes);
    // The block has a fixed size whatever the count: 8 bytes and room for three records, 1424 in
    // all, though only two are filled here.
    ASSERT_EQ(sizeof(bytes), 8u + 3u * 472u);

    // Wiping the globals first makes sure that what is checked below came out of the bytes.
    follower_carry_count = 0;
    level_change_pending = 0;
    std::memset(follower_carry, 0, sizeof(follower_carry));
    const char* why = nullptr;
    ASSERT_TRUE(FollowerCarry_Read(bytes, true, &why)) << why;
    EXPECT_EQ(follower_carry_count, 2);
    EXPECT_EQ(level_change_pending, 1);
    EXPECT_STREQ(follower_carry[0].name, "Lefty");
    EXPECT_EQ(follower_carry[0].skin_offsets[2][1], -4);
    EXPECT_EQ(follower_carry[0].scale, 1.1f);
    EXPECT_STREQ(follower_carry[1].classname, "cast_runt");

    // Each fault overwrites the good block from byte "at" on with the bytes in "put". The first
    // record begins at byte 8, so 8 + 64 is its name and 8 + 192 its health.
    struct Fault {
        const char* what;
        size_t at;
        std::vector<uint8_t> put;
        const char* reason;
    };
    // Numbers are stored low byte first: four 0xff are -1, and 0, 4, 0, 0 is 1024. The scale's
    // bytes form a NaN, which compares false with every bound, so a check that only looks for too
    // small or too large would let it through.
    const Fault faults[] = {
        {"count 4", 0, {4, 0, 0, 0}, "a follower count out of range"},
        {"negative count", 0, {0xff, 0xff, 0xff, 0xff}, "a follower count out of range"},
        {"classname unterminated", 8, std::vector<uint8_t>(64, 'a'), "a follower text without its terminating zero"},
        {"name unterminated", 8 + 64, std::vector<uint8_t>(64, 'b'), "a follower text without its terminating zero"},
        {"not a character", 8, {'l', 'i', 'g', 'h', 't', 0}, "a follower that is not a character"},
        {"an unknown character", 8, {'c', 'a', 's', 't', '_', 'x', 0}, "a follower that is not a character"},
        {"dead", 8 + 192, {0, 0, 0, 0}, "a follower's health out of range"},
        {"a skin far off", 8 + 200, {0, 4, 0, 0}, "a follower's skin out of range"},
        {"a huge head", 8 + 456, {0, 1, 0, 0}, "a follower's head or scale out of range"},
        {"a scale that is no number", 8 + 460, {0, 0, 0xc0, 0x7f}, "a follower's head or scale out of range"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        uint8_t bad[FOLLOWER_CARRY_SAVE_BYTES];
        // Every case starts from a fresh copy, so it holds exactly one fault.
        std::memcpy(bad, bytes, sizeof(bad));
        std::memcpy(bad + f.at, f.put.data(), f.put.size());
        // The good block says 2, so a reader that stored the count before it met the fault would
        // be caught by the check at the end.
        follower_carry_count = 1;
        why = nullptr;
        EXPECT_FALSE(FollowerCarry_Read(bad, true, &why));
        EXPECT_STREQ(why, f.reason);
        EXPECT_EQ(follower_carry_count, 1) << "nothing is changed";
    }
}

}  // namespace
