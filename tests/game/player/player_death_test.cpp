// Death, obituaries and respawn: the obituary line and score for each kind
// of death, the "kill" command, when the dead come back, and the corpse
// queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/combat/combat.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "support/game_fixture.h"

namespace {

// Kept at namespace scope because the engine hook is a plain function with no fixture object to
// write into. It outlives a single test, so Start clears it.
std::vector<std::string> command_text;
void RecordCommandText(const char* text) {
    command_text.emplace_back(text);
}

class PlayerDeathTest : public GameTest {
protected:
    // The hook goes in after Restart and before Spawn, so console text sent while the map spawns
    // is recorded too. The deathmatch spots lie 500 units apart, and the coop and single-player
    // starts have places of their own, so one map serves every mode.
    void Start(const CvarList& vars) {
        Restart(vars);
        g_engine.add_command_text = RecordCommandText;
        command_text.clear();
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "500 0 0"}}) +
              EntityBlock("info_player_coop", {{"origin", "0 100 0"}}));
    }

    // The slot counts from zero while entity 0 is the world, so slot 0 becomes entity 1. The
    // userinfo string is a run of backslash-separated keys and values. The connect result is
    // checked with EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    Edict* Join(int slot, const char* name, const char* skin = "male_thug/001 002 003") {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\%s\\skin\\%s\\ver\\120", name, skin);
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), info), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // client_command receives only the entity. The word itself travels through the fake engine's
    // argument list, which is replaced here, so nothing is left over from an earlier command.
    void Command(Edict* ent, const char* word) {
        Fake().args = {word};
        exports->client_command(ent);
    }

    // Sends one 100 ms user command, as long as one server frame in these tests. The button mask
    // is narrowed to eight bits, so 0x80 is the highest button that can be passed. The tests run a
    // frame afterwards before they look for a respawn.
    void Think(Edict* ent, int buttons) {
        UserCommand cmd{};
        cmd.msec = 100;
        cmd.buttons = static_cast<uint8_t>(buttons);
        exports->client_think(ent, &cmd);
    }

    // The attacker is passed twice, so no separate projectile or weapon entity is involved. 500
    // points is far above the 100 health of a fresh player, so one call is enough to kill. The
    // cause is passed on unchanged, including a DEATH_FRIENDLY_FIRE bit if the caller has set one.
    static void Kill(Edict* victim, Edict* attacker, int cause) {
        Combat_Damage(victim, attacker, attacker, nullptr, victim->s.origin, nullptr, 500, 0, 0, cause);
    }
};

// ---------------------------------------------------------------------------
// Obituaries.

enum Killer { WORLD, SELF, OTHER_PLAYER, THING };

// One row of the table: the setup, then what must follow from a single death. Both scores start at
// zero, so they are also the change that the death makes. killer_score is read from Bob in every
// row, even when the world, Alice herself or a bare entity does the killing; there it shows that
// Bob gains nothing.
struct ObituaryCase {
    const char* mode;     // "dm", "coop" or "sp"
    const char* skin;
    Killer killer;
    int cause;
    const char* line;
    int victim_score;
    int killer_score;
};

class ObituaryTest : public PlayerDeathTest, public ::testing::WithParamInterface<ObituaryCase> {};

// Both players join in every mode, so Bob's score can be read whoever the killer is. The skin is
// given only to Alice, since the pronoun in the line is the victim's.
TEST_P(ObituaryTest, LineAndScoreByCause) {
    const ObituaryCase& c = GetParam();
    const std::string mode = c.mode;
    Start({{"deathmatch", mode == "dm" ? "1" : "0"}, {"coop", mode == "coop" ? "1" : "0"}, {"maxclients", "2"}});
    Edict* alice = Join(0, "Alice", c.skin);
    Edict* bob = Join(1, "Bob");
    Edict* thing = ED_Alloc();
    // Entity 0 is the world. The last choice is a freshly allocated entity that is neither the
    // world nor a client, which stands for a killer without a name to print.
    Edict* attacker = c.killer == WORLD ? Ent(0) : c.killer == SELF ? alice : c.killer == OTHER_PLAYER ? bob : thing;
    // Drops whatever was broadcast during the joins, so that the count of exactly one below covers
    // the death alone.
    Fake().broadcasts.clear();

    Kill(alice, attacker, c.cause);
    // This has to be fatal, because the next line indexes the first broadcast and would read past
    // the end of an empty list.
    ASSERT_EQ(Fake().broadcasts.size(), 1u);
    EXPECT_EQ(Fake().broadcasts[0], c.line);
    EXPECT_EQ(alice->client->resp.score, c.victim_score);
    EXPECT_EQ(bob->client->resp.score, c.killer_score);
    EXPECT_EQ(alice->dead_state, DEAD_DEAD);
}

// The model name before the slash decides the pronoun. With cause 7 these three skins lead to
// "his", "her" and, for the robot, "its".
constexpr const char* MALE = "male_thug/001 002 003";
constexpr const char* FEMALE = "female_chick/001 002 003";
constexpr const char* NEUTER = "robot/001 002 003";

// The text depends on the cause and the killer together: cause 17 reads "sank like a rock" from
// the world but "killed himself" from the player's own hand. In deathmatch a death without a
// credited killer costs the victim a point, a credited kill gives Bob one, and a friendly-fire
// kill takes one from him. A cause with no line for that killer falls back to "died" and counts
// against the victim, as with cause 3 from Bob. The coop and single-player rows leave both scores
// at zero.
INSTANTIATE_TEST_SUITE_P(
    Causes, ObituaryTest,
    ::testing::Values(
        ObituaryCase{"sp", MALE, OTHER_PLAYER, 8, "Alice died.\n", 0, 0},
        ObituaryCase{"dm", MALE, WORLD, 17, "Alice sank like a rock.\n", -1, 0},
        ObituaryCase{"dm", MALE, WORLD, 19, "Alice does a back flip into the lava.\n", -1, 0},
        ObituaryCase{"dm", MALE, THING, 36, "Alice that's gotta hurt.\n", -1, 0},
        ObituaryCase{"dm", MALE, SELF, 17, "Alice killed himself.\n", -1, 0},
        ObituaryCase{"dm", MALE, SELF, 7, "Alice tripped on his own grenade.\n", -1, 0},
        ObituaryCase{"dm", FEMALE, SELF, 7, "Alice tripped on her own grenade.\n", -1, 0},
        ObituaryCase{"dm", NEUTER, SELF, 16, "Alice tripped on its own grenade.\n", -1, 0},
        ObituaryCase{"dm", FEMALE, SELF, 9, "Alice blew herself up.\n", -1, 0},
        ObituaryCase{"dm", FEMALE, SELF, 39, "Alice sucked into his own trap.\n", -1, 0},
        ObituaryCase{"dm", MALE, SELF, 24, "Alice tried to put the pin back in.\n", -1, 0},
        ObituaryCase{"dm", MALE, OTHER_PLAYER, 8, "Alice was minced by Bob's rocket\n", 0, 1},
        ObituaryCase{"dm", MALE, OTHER_PLAYER, 21, "Alice couldn't co-exist with Bob\n", 0, 1},
        ObituaryCase{"dm", MALE, OTHER_PLAYER, 47, "Alice was maimed by Bob's H.M.G.\n", 0, 1},
        ObituaryCase{"dm", MALE, OTHER_PLAYER, 46 | DEATH_FRIENDLY_FIRE, "Alice was busted by Bob's cap\n", 0, -1},
        ObituaryCase{"dm", MALE, OTHER_PLAYER, 3, "Alice died.\n", -1, 0},
        ObituaryCase{"dm", MALE, THING, 46, "Alice died.\n", -1, 0},
        ObituaryCase{"coop", MALE, OTHER_PLAYER, 41, "Alice was mashed by Bob\n", 0, 0},
        ObituaryCase{"coop", MALE, WORLD, 20, "Alice was squished.\n", 0, 0}));

// A team-match player killed with a bag of cash drops it: the bag can be
// taken at once, and it is gone 120 s later.
TEST_F(PlayerDeathTest, ADroppedCashBagIsTakeableAtOnceAndGoneAfterTwoMinutes) {
    // The teams are set directly on the clients after joining, and they differ, so the kill is
    // between opponents. The bag's amount comes from bagcash, which is filled in just before the
    // death.
    Start({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "4"}});
    Edict* alice = Join(0, "Alice");
    Edict* bob = Join(1, "Bob");
    alice->client->pers.team = 1;
    bob->client->pers.team = 2;
    alice->client->pers.bagcash = 50;
    Kill(alice, bob, 8);
    Edict* bag = FindClass("item_cashbagsmall");
    ASSERT_NE(bag, nullptr);
    // The bag carries the 50 as a negative amount, so code that reads currentcash must expect the
    // sign.
    EXPECT_EQ(bag->currentcash, -50);
    EXPECT_NE(bag->touch, nullptr) << "takeable at once";
    EXPECT_EQ(bag->solid, SOLID_TRIGGER);
    const float dropped = level.time;
    // Frames last a tenth of a second, so each pass advances one second. The loop stops at about
    // 119 s, just inside the bag's life, and the 20 frames after it carry the clock to about 121
    // s, past the end.
    while (level.time < dropped + 119.0f) {
        RunFrames(10);
    }
    EXPECT_EQ(FindClass("item_cashbagsmall"), bag) << "still there before two minutes";
    RunFrames(20);
    EXPECT_EQ(FindClass("item_cashbagsmall"), nullptr) << "gone after two minutes";
}

// A killer taunts the dead player in about one kill of six, and never when
// it talked in the last four seconds.
TEST_F(PlayerDeathTest, TheKillerTauntsNowAndThenWhenItHasBeenQuiet) {
    Start({{"deathmatch", "1"}, {"maxclients", "2"}});
    Edict* alice = Join(0, "Alice");
    Edict* bob = Join(1, "Bob");
    // At one taunt in six, 120 kills give about 20. The limits below are 10 and 40, wide enough
    // for chance but narrow enough to notice taunts that have become constant or have stopped.
    constexpr int KILLS = 120;
    for (const float talked_ago : {100.0f, 1.0f}) {
        SCOPED_TRACE(talked_ago);
        int taunts = 0;
        for (int i = 0; i < KILLS; ++i) {
            // Alice is revived by hand, since damage to a player who is already dead does not
            // count as another death. No frame runs inside the loop, so level.time stands still
            // and the kills all happen at the same moment.
            alice->health = 100;
            alice->dead_state = 0;
            bob->last_talk_time = level.time - talked_ago;
            Kill(alice, bob, 8);
            // A taunt is recognised by its side effect: it stamps the killer's last_talk_time with
            // the current time. The value set above lies 100 s or 1 s in the past, so the two can
            // be equal only if he spoke during this kill.
            taunts += bob->last_talk_time == level.time ? 1 : 0;
        }
        if (talked_ago > 4.0f) {
            EXPECT_GE(taunts, KILLS / 12);
            EXPECT_LE(taunts, KILLS / 3);
        } else {
            EXPECT_EQ(taunts, 0);
        }
    }
}

TEST_F(PlayerDeathTest, CoopKillByATeamMateIsFriendlyFire) {
    Start({{"coop", "1"}, {"maxclients", "2"}});
    Edict* alice = Join(0, "Alice");
    Edict* bob = Join(1, "Bob");
    // The cause goes in without the friendly-fire bit. The damage code has to add it on finding
    // that both are coop players, and the global cause then holds both parts.
    Kill(alice, bob, 41);
    EXPECT_EQ(g_means_of_death, 41 | DEATH_FRIENDLY_FIRE);
}

// A coop player's unit items (flag 0x10) survive his death: they are put
// aside in the respawn record and handed back with the new body; anything
// else he carried is lost, and his team mate keeps everything.
TEST_F(PlayerDeathTest, CoopRespawnGivesBackTheUnitItems) {
    Start({{"coop", "1"}, {"maxclients", "2"}});
    Edict* alice = Join(0, "Alice");
    Edict* bob = Join(1, "Bob");
    int keepsake = -1;
    // Takes the first item that carries the flag instead of naming one, so the test does not
    // depend on the item table's order. The loop ends as soon as keepsake is no longer negative.
    for (int i = 0; i < GAME_ITEM_COUNT && keepsake < 0; ++i) {
        if (g_items[i].flags & ITEM_UNIT_LOST) {
            keepsake = i;
        }
    }
    ASSERT_GE(keepsake, 0);
    const int jetpack = Item_Index(Item_FindByName("Jet Pack"));
    // The jet pack is the counterexample, so it must not carry the flag; otherwise the check that
    // it is lost would test nothing.
    ASSERT_FALSE(g_items[jetpack].flags & ITEM_UNIT_LOST);
    for (Edict* ent : {alice, bob}) {
        ent->client->pers.inventory[keepsake] = 2;
        ent->client->pers.inventory[jetpack] = 1;
    }
    RunFrames(50);

    // One full death and return. Right after the death the keepsake is already gone from the
    // inventory, because it sits in the respawn record. Eleven frames are 1.1 s, just past the
    // one-second wait, and then the attack button brings him back in the next frame. A failed
    // ASSERT leaves only the lambda, not the test.
    const auto die_and_respawn = [&] {
        Kill(bob, Ent(0), 20);
        ASSERT_EQ(bob->dead_state, DEAD_DEAD);
        EXPECT_EQ(bob->client->pers.inventory[keepsake], 0);
        RunFrames(11);
        Think(bob, 1);
        RunFrames(1);
        ASSERT_EQ(bob->dead_state, DEAD_NO);
    };
    die_and_respawn();
    EXPECT_EQ(bob->client->pers.inventory[keepsake], 2);
    EXPECT_EQ(bob->client->pers.inventory[jetpack], 0);
    EXPECT_EQ(alice->client->pers.inventory[keepsake], 2);
    EXPECT_EQ(alice->client->pers.inventory[jetpack], 1);

    // What he holds at the next death is what comes back: given away, gone.
    bob->client->pers.inventory[keepsake] = 0;
    die_and_respawn();
    EXPECT_EQ(bob->client->pers.inventory[keepsake], 0);
}

// ---------------------------------------------------------------------------
// The body at death.

TEST_F(PlayerDeathTest, DeathTurnsTheViewToTheKillerAndPlaysTheAnimation) {
    Start({{"deathmatch", "1"}, {"maxclients", "2"}});
    Edict* alice = Join(0, "Alice");
    Edict* bob = Join(1, "Bob");
    alice->s.origin = {0, 0, 0};
    bob->s.origin = {0, 100, 0};
    Fake().sounds.clear();
    Kill(alice, bob, 8);

    // Bob stands 100 units along +y from Alice, and that direction is a yaw of 90 degrees.
    EXPECT_FLOAT_EQ(alice->client->killer_yaw, 90.0f);
    EXPECT_EQ(alice->client->ps.move.move_type, PMT_CORPSE);
    EXPECT_FLOAT_EQ(alice->client->respawn_time, level.time + 1.0f);
    EXPECT_EQ(alice->movetype, MOVETYPE_TOSS);
    // The top of the box drops below the entity's origin, so a body on the ground no longer blocks
    // like a standing player.
    EXPECT_EQ(alice->maxs[2], -8.0f);
    EXPECT_TRUE(alice->server_flags & SERVER_FLAG_DEAD_CHARACTER);
    EXPECT_EQ(alice->s.parts[3].model_index, 0);
    // One of the four standing death animations, run to its end frame.
    const std::vector<std::pair<int, int>> animations = {{230, 249}, {249, 265}, {265, 293}, {293, 306}};
    // Start and end frame are compared as a pair, so a start from one animation with the end of
    // another fails. No frame has run since the death, so s.frame still holds the first frame.
    EXPECT_NE(std::find(animations.begin(), animations.end(), std::make_pair(alice->s.frame, alice->client->anim_end)),
              animations.end());
    EXPECT_EQ(alice->client->anim_priority, 6);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_EQ(Fake().sounds[0].channel, 2);
    // Sound indices start at one while the list of names starts at zero, hence the subtraction.
    const std::string sound = Fake().sound_names[static_cast<size_t>(Fake().sounds[0].index - 1)];
    // Which death sound is chosen may vary, so only its shape is checked: six characters of
    // "*death" and five more, as in a one-digit number followed by ".wav".
    EXPECT_TRUE(sound.size() == 11 && sound.rfind("*death", 0) == 0) << sound;

    // Hits on the corpse do not die again.
    Fake().broadcasts.clear();
    Kill(alice, bob, 8);
    EXPECT_TRUE(Fake().broadcasts.empty());
    EXPECT_EQ(bob->client->resp.score, 1);

    RunFrames(1);
    // Checked only after a frame has run, because the view is written when the frame is processed
    // and not at the moment of death. The middle angle is the killer_yaw of 90 found above; the
    // others tilt the view of the fallen player.
    EXPECT_EQ(alice->client->ps.view_angles, (Vector3{-15.0f, 90.0f, 40.0f}));
}

// ---------------------------------------------------------------------------
// "kill" and respawning.

TEST_F(PlayerDeathTest, KillNeedsFiveSecondsSinceTheLastRespawn) {
    Start({{"deathmatch", "1"}});
    Edict* alice = Join(0, "Alice");
    // 49 frames are 4.9 s, so the command is refused one frame before the limit. The next frame
    // completes the 5 s, and the upper-case word shows that case does not matter.
    RunFrames(49);
    Command(alice, "kill");
    EXPECT_EQ(alice->dead_state, DEAD_NO);
    RunFrames(1);
    Command(alice, "KILL");
    EXPECT_EQ(alice->dead_state, DEAD_DEAD);
    EXPECT_EQ(alice->health, 0);
    EXPECT_EQ(Fake().broadcasts.back(), "Alice killed himself.\n");
    EXPECT_EQ(alice->client->resp.score, -1);

    // Back in the game: no new death for 5 s.
    RunFrames(11);
    Think(alice, 1);
    RunFrames(1);
    ASSERT_EQ(alice->dead_state, DEAD_NO);
    // 4.5 s after the respawn the command is refused again. More than ten seconds have passed
    // since Alice joined, so the wait must be counted from the latest respawn, not from the first
    // entry into the game.
    RunFrames(45);
    Command(alice, "kill");
    EXPECT_EQ(alice->dead_state, DEAD_NO);
}

TEST_F(PlayerDeathTest, DeathmatchRespawnWaitsASecondThenTakesAttack) {
    Start({{"deathmatch", "1"}, {"maxclients", "2"}});
    Edict* alice = Join(0, "Alice");
    Join(1, "Bob");
    RunFrames(50);
    // A place away from the spawn spots, so the corpse's position further down can only come from
    // where she died.
    alice->s.origin = {40, 50, 60};
    Command(alice, "kill");
    const float died = level.time;

    Think(alice, 1);   // too early: forgotten at the frame start
    RunFrames(1);
    EXPECT_EQ(alice->dead_state, DEAD_DEAD);
    RunFrames(10);
    EXPECT_EQ(alice->dead_state, DEAD_DEAD);   // no button, no respawn
    Think(alice, 4);                           // not the attack button
    RunFrames(1);
    EXPECT_EQ(alice->dead_state, DEAD_DEAD);
    // A command without buttons comes first, so the attack that follows is a new press and not a
    // button held down from before.
    Think(alice, 0);
    Think(alice, 1);
    RunFrames(1);
    ASSERT_EQ(alice->dead_state, DEAD_NO);
    EXPECT_GT(level.time, died + 1.0f);
    EXPECT_EQ(alice->health, 100);
    EXPECT_EQ(alice->solid, SOLID_BBOX);
    // Undoes the lowered box of the corpse, whose top had been at -8.
    EXPECT_EQ(alice->maxs[2], 48.0f);
    EXPECT_EQ(alice->client->resp.score, -1);   // the score survives the respawn
    EXPECT_TRUE(alice->client->ps.move.move_flags & MOVE_TELEPORTED);
    EXPECT_EQ(alice->client->ps.move.move_timer, 14);

    // The corpse stays where she died.
    Edict* body = Ent(game.maxclients + 1);
    EXPECT_STREQ(body->classname, "bodyque");
    EXPECT_EQ(body->s.origin[0], 40.0f);
    EXPECT_EQ(body->s.origin[1], 50.0f);
    EXPECT_EQ(body->movetype, MOVETYPE_TOSS);   // and falls to the floor
    // The body takes over much of Alice's state, but the entity number must be its own, or the
    // body would be sent under her number.
    EXPECT_EQ(body->s.number, G_EntityNumber(body));
    EXPECT_EQ(body->die, Player_BodyDie);
    EXPECT_EQ(body->maxs, (Vector3{64, 64, -4}));
    // The index now points at the second slot, where the next corpse will go.
    EXPECT_EQ(level.body_queue, 1);
}

TEST_F(PlayerDeathTest, ForcedRespawnNeedsNoButton) {
    Start({{"deathmatch", "1"}, {"dmflags", "1024"}});
    Edict* alice = Join(0, "Alice");
    RunFrames(50);
    Command(alice, "kill");
    // Ten frames bring the clock to one second after the death, and she is still dead: the wait
    // must be exceeded, not just reached. The eleventh frame respawns her without a user command.
    RunFrames(10);
    EXPECT_EQ(alice->dead_state, DEAD_DEAD);
    RunFrames(1);
    EXPECT_EQ(alice->dead_state, DEAD_NO);
}

TEST_F(PlayerDeathTest, SinglePlayerDeathOffersTheLoadMenu) {
    Start({});
    Edict* alice = Join(0, "Alice");
    RunFrames(50);
    Command(alice, "kill");
    EXPECT_EQ(Fake().broadcasts.back(), "Alice died.\n");
    RunFrames(11);
    EXPECT_TRUE(command_text.empty());
    // Waiting alone sends nothing; a button is needed. It leads to a console command instead of a
    // respawn, so she stays dead.
    Think(alice, 0x80);
    RunFrames(1);
    EXPECT_EQ(command_text, std::vector<std::string>{"menu_loadgame\n"});
    EXPECT_EQ(alice->dead_state, DEAD_DEAD);
    EXPECT_STREQ(Ent(game.maxclients + 1)->classname, "bodyque");
    // The queue entity exists from the start of the map, but no corpse was copied into it because
    // no respawn took place. Its die callback is therefore still unset.
    EXPECT_EQ(Ent(game.maxclients + 1)->die, nullptr);
}

// ---------------------------------------------------------------------------
// The corpse queue.

TEST_F(PlayerDeathTest, NinthCorpseReusesTheFirstSlot) {
    // The x coordinate records which copy filled a slot. Copies 0 to 7 fill the eight slots after
    // the clients, and copy 8 wraps round and overwrites copy 0. The first slot then reads 8, the
    // second still 1, and the index stands at 1 again.
    Start({{"deathmatch", "1"}});
    Edict* alice = Join(0, "Alice");
    for (int i = 0; i < 9; ++i) {
        alice->s.origin = {static_cast<float>(i), 0, 0};
        Player_CopyToBodyQueue(alice);
    }
    EXPECT_EQ(level.body_queue, 1);
    EXPECT_EQ(Ent(game.maxclients + 1)->s.origin[0], 8.0f);
    EXPECT_EQ(Ent(game.maxclients + 2)->s.origin[0], 1.0f);
    EXPECT_EQ(Ent(game.maxclients + 8)->s.origin[0], 7.0f);
}

TEST_F(PlayerDeathTest, CorpseSinksAfterFiveSecondsThenVanishes) {
    Start({{"deathmatch", "1"}});
    Edict* alice = Join(0, "Alice");
    alice->s.origin = {0, 0, 100};
    alice->movetype = MOVETYPE_NONE;   // resting on a floor
    // Three frames short of the end of the animation, so that the corpse has something left to
    // play after the copy.
    alice->s.frame = 230;
    alice->client->anim_end = 233;
    Player_CopyToBodyQueue(alice);
    Edict* body = Ent(game.maxclients + 1);
    RunFrames(10);
    EXPECT_EQ(body->s.frame, 233);   // the animation ran to its end
    // Together with the ten frames above this makes 50, or 5 s, and the body has not moved yet.
    RunFrames(40);
    EXPECT_EQ(body->s.origin[2], 100.0f);
    RunFrames(20);
    EXPECT_LT(body->s.origin[2], 100.0f);
    // The sinking is slow: within two seconds of its start the body may have dropped by no more
    // than 5 units.
    EXPECT_GE(body->s.origin[2], 100.0f - 0.5f * 10);
    EXPECT_FALSE(body->server_flags & SERVER_FLAG_NOT_SENT);
    // By now 190 frames, or 19 s, have passed. The body has sunk more than 24 units, is no longer
    // sent to clients, and has no think function left, so it stays idle until the queue uses the
    // slot again.
    RunFrames(120);
    EXPECT_TRUE(body->server_flags & SERVER_FLAG_NOT_SENT);
    EXPECT_LT(body->s.origin[2], 76.0f);
    EXPECT_EQ(body->think, nullptr);
}

TEST_F(PlayerDeathTest, CorpseBurstsOnlyFromAHeavyHit) {
    Start({{"deathmatch", "1"}});
    Edict* alice = Join(0, "Alice");
    alice->s.origin = {0, 0, 100};
    Player_CopyToBodyQueue(alice);
    Edict* body = Ent(game.maxclients + 1);
    Fake().multicasts.clear();
    // 50 points is the largest hit that the corpse withstands, and 51 bursts it. The two calls pin
    // both sides of the limit.
    Player_BodyDie(body, nullptr, nullptr, 50, body->s.origin, 0, 0);
    EXPECT_TRUE(Fake().multicasts.empty());
    Player_BodyDie(body, nullptr, nullptr, 51, body->s.origin, 0, 0);
    ASSERT_EQ(Fake().multicasts.size(), 1u);
    // The recorded position is the corpse's origin at the time of the message, z 100, so the
    // effect is sent before the body is moved. The height checked below follows as 100 - 48 + 32 =
    // 84.
    const std::vector<std::string> burst = {"b 4", "b 55", "p 0 0 100", "d", "b 20", "b 0", "b 16", "b 200"};
    EXPECT_EQ(Fake().multicasts[0].writes, burst);
    // Dropped 48 by the burst, then raised 32 as the tossed head.
    EXPECT_EQ(body->s.origin[2], 84.0f);
    EXPECT_EQ(body->damage_mode, 0);
}

}  // namespace
