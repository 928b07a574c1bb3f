// The per-frame view: falls, pain sounds, the rebreather's warning,
// drowning, damage feedback, blends and the animation table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/items/items.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/player/player_view_local.h"
#include "support/game_fixture.h"

namespace {

// Each fixture test connects one client through Start, sets entity and client fields by hand, then
// either runs whole frames with RunFrames or calls a single function such as Player_FallFeedback
// or Player_EndServerFrame. Results are read back from the entity state, the client's player state
// and what the fake engine recorded. The ViewTables tests call pure lookup and blend functions and
// need no level. Because setup leaves sounds and events behind, tests clear those they are about
// to check.
class ViewTest : public GameTest {
protected:
    // The cvars go in before the spawn, so the level starts under them. Both kinds of start point
    // are placed, which lets one map serve single player and deathmatch. The client is entity 1,
    // since entity 0 is the world.
    Edict* Start(const CvarList& vars) {
        Restart(vars);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 0"}}));
        char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003\\ver\\120";
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        return Ent(1);
    }

    std::vector<std::string> SoundsOf(const Edict* ent) {
        std::vector<std::string> names;
        for (const FakeSound& s : Fake().sounds) {
            // Sound indexes count from 1 while sound_names counts from 0. Index 0 and indexes past
            // the table are skipped, so the result may hold fewer names than the entity has
            // sounds.
            if (s.ent == ent && s.index > 0 && static_cast<size_t>(s.index) <= Fake().sound_names.size()) {
                names.push_back(Fake().sound_names[static_cast<size_t>(s.index) - 1]);
            }
        }
        return names;
    }
};

struct FallCase {
    float delta;
    int event;
    // Half of delta, capped at 40: 55 gives 27.5, but 200 gives 40 and not 100. Falls below 15
    // leave it at 0.
    float fall_value;
    // Half of delta with the fraction dropped, and without the cap of fall_value: 31 costs 15, 55
    // costs 27 and 200 costs the full 100.
    int damage;
};

class FallTest : public ViewTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FallTest, EventValueAndDamage) {
    const FallCase& c = GetParam();
    Edict* ent = Start({{"maxclients", "2"}, {"deathmatch", "1"}});   // no skill scaling
    ent->ground_footstep = FOOTSTEP_WOOD;
    ent->health = 100;
    // Cleared first, so the rows that expect 0 show that the call itself set nothing.
    ent->s.event = 0;
    ent->client->fall_value = 0.0f;
    Player_FallFeedback(ent, c.delta);
    EXPECT_EQ(ent->s.event, c.event);
    EXPECT_FLOAT_EQ(ent->client->fall_value, c.fall_value);
    EXPECT_EQ(100 - ent->health, c.damage);
}

// The rows sit on both sides of the limits: 14.9 is still a footstep and 15 a short fall, 30 still
// does no damage and 31 does. Wooden ground shows that footsteps and short falls add the surface
// to the event, while the two harder falls do not.
INSTANTIATE_TEST_SUITE_P(Falls, FallTest,
                         ::testing::Values(FallCase{0.9f, 0, 0.0f, 0},
                                           FallCase{14.9f, EVENT_FOOTSTEP + FOOTSTEP_WOOD, 0.0f, 0},
                                           FallCase{15.0f, EVENT_SHORT_FALL + FOOTSTEP_WOOD, 7.5f, 0},
                                           FallCase{30.0f, EVENT_SHORT_FALL + FOOTSTEP_WOOD, 15.0f, 0},
                                           FallCase{31.0f, EVENT_FALL, 15.5f, 15},
                                           FallCase{55.0f, EVENT_FAR_FALL, 27.5f, 27},
                                           FallCase{200.0f, EVENT_FAR_FALL, 40.0f, 100}));

TEST_F(ViewTest, WaterSoftensFallsAndDeepWaterStopsThem) {
    Edict* ent = Start({{"maxclients", "1"}});
    ent->water_level = 1;
    Player_FallFeedback(ent, 31.0f);   // halved: 15.5
    EXPECT_EQ(ent->s.event, EVENT_SHORT_FALL + ent->ground_footstep);
    // The first call left its short-fall event here; without the reset the last check would see
    // that one.
    ent->s.event = 0;
    ent->water_level = 3;
    Player_FallFeedback(ent, 200.0f);
    EXPECT_EQ(ent->s.event, 0);
}

// The flag takes away the damage but not the event. By the half rule of the table above, a fall of
// 60 would otherwise cost 30 health.
TEST_F(ViewTest, FallingDamageIsOffWithTheDeathmatchFlag) {
    Edict* ent = Start({{"maxclients", "2"}, {"deathmatch", "1"}, {"dmflags", "8"}});
    const int health = ent->health;
    Player_FallFeedback(ent, 60.0f);
    EXPECT_EQ(ent->health, health);
    EXPECT_EQ(ent->s.event, EVENT_FAR_FALL);
}

// Each level is the upper end of a quarter, and a health on the border belongs to the next one: 24
// gives 25, 25 gives 50. From 75 up the level stays at 100, even for health above 100.
TEST(ViewTables, PainLevels) {
    const std::pair<int, int> cases[] = {{1, 25}, {24, 25}, {25, 50}, {49, 50}, {50, 75}, {74, 75}, {75, 100}, {200, 100}};
    for (const auto& [health, level_expected] : cases) {
        EXPECT_EQ(Player_PainLevel(health), level_expected) << health;
    }
}

TEST_F(ViewTest, DamageGivesAPainSoundBlendAndKick) {
    Edict* ent = Start({{"maxclients", "1"}});
    GameClient* c = ent->client;
    // The highest health of the 75 level, hence the pain75 names below. Either of the two variants
    // may play, so both are accepted.
    ent->health = 74;
    c->damage_blood = 20;
    c->damage_knockback = 30;
    // With a yaw of 0 the player looks along +x, so a point 100 units further along x lies
    // straight ahead.
    c->damage_from = {ent->s.origin[0] + 100.0f, ent->s.origin[1], ent->s.origin[2]};
    c->aim_angles = {0.0f, 0.0f, 0.0f};
    Fake().sounds.clear();
    RunFrames(1);
    const auto sounds = SoundsOf(ent);
    ASSERT_FALSE(sounds.empty());
    EXPECT_TRUE(sounds[0] == "*pain75_1.wav" || sounds[0] == "*pain75_2.wav") << sounds[0];
    EXPECT_EQ(c->ps.stats[STAT_DAMAGE_FLASH], 1);
    EXPECT_GT(c->ps.blend[3], 0.0f);
    EXPECT_FLOAT_EQ(c->ps.blend[0], 1.0f);
    EXPECT_LT(c->kick_pitch, 0.0f);   // hit from the front: the view tips back
    // The frame end uses up the collected damage; left in place, it would give the same feedback
    // again on the next frame.
    EXPECT_EQ(c->damage_blood, 0);
}

TEST_F(ViewTest, TheKickNeverDividesByAHealthBelowOne) {
    Edict* ent = Start({{"maxclients", "1"}});
    GameClient* c = ent->client;
    ent->health = 0;
    ent->dead_state = DEAD_NO;
    c->damage_blood = 5;
    // Large on purpose: if a kick were worked out at all, it would show clearly in kick_pitch.
    c->damage_knockback = 1000;
    RunFrames(1);   // no sanitizer report, no kick while dead
    EXPECT_FLOAT_EQ(c->kick_pitch, 0.0f);
}

TEST_F(ViewTest, TheRebreatherWarnsOnceAtThirtyFramesLeft) {
    Edict* ent = Start({{"maxclients", "1"}});
    GameClient* c = ent->client;
    // The timer holds the frame number at which the air ends, not a count of frames left. Starting
    // 33 ahead, six frames bring the rest down to 27, so it passes 30 exactly once.
    c->powerup_timer = static_cast<float>(level.framenum + 33);
    Fake().sounds.clear();
    RunFrames(6);
    int warnings = 0;
    for (const std::string& s : SoundsOf(ent)) {
        warnings += s == "items/airout.wav";
    }
    EXPECT_EQ(warnings, 1);
}

TEST_F(ViewTest, DrowningGrowsByTwoUpToFifteen) {
    Edict* ent = Start({{"maxclients", "2"}, {"deathmatch", "1"}});   // no skill scaling
    // The nine seconds cost 86 health in total; the large reserve keeps the player well clear of
    // dying.
    ent->health = 1000;
    ent->health_max = 1000;
    ent->water_level = 3;
    ent->water_type = CONTENTS_WATER;
    // Already in the past, so the damage starts in the first second instead of after a full
    // breath.
    ent->air_until = level.time - 1.0f;
    std::vector<int> steps;
    for (int second = 0; second < 9; ++second) {
        const int before = ent->health;
        // Ten frames of 0.1 s make one second, which holds one drowning hit.
        RunFrames(10);
        ent->water_level = 3;   // nothing moves the player here
        steps.push_back(before - ent->health);
    }
    // The eighth hit would be 16 but is held at 15, and stays there.
    EXPECT_EQ(steps, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 15, 15}));
    // Coming up for air.
    ent->water_level = 0;
    Fake().sounds.clear();
    RunFrames(1);
    const auto sounds = SoundsOf(ent);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "*gasp1.wav"), sounds.end());
    // Surfacing puts the damage back to its first step, so the next drowning starts at 2 again.
    EXPECT_EQ(ent->dmg, 2);
}

// A first above last means the range runs backward: fwd -1 with kind 2 gives 124 to 115, the
// forward range 115 to 124 reversed. The default for turning lets the plain rows leave it out.
struct AnimCase {
    bool in_air, crouched, attack;
    int fwd, side, kind;
    int first, last;
    bool turning = false;
};

TEST(ViewTables, AnimationRanges) {
    const AnimCase cases[] = {
        {true, false, false, 0, 0, 2, 215, 221},   {false, false, false, 0, 0, 0, 0, 31},
        {false, false, false, 0, 0, 1, 171, 189},  {false, false, false, 0, 0, 3, 78, 100},
        {false, false, true, 0, 0, 0, 32, 36},     {false, false, true, 0, 0, 3, 101, 104},
        {false, true, false, 0, 0, 2, 307, 333},   {false, true, false, 0, 0, 0, 345, 362},
        {false, true, true, 0, 0, 2, 334, 339},    {false, true, true, 0, 0, 1, 363, 367},
        {false, false, false, 0, -1, 0, 137, 142}, {false, false, false, 0, 1, 3, 159, 164},
        {false, false, false, 1, 0, 0, 105, 114},  {false, false, false, 1, 0, 2, 115, 124},
        {false, false, false, 2, 0, 0, 209, 214},  {false, false, false, 2, 0, 3, 153, 158},
        {false, false, false, -1, 0, 2, 124, 115}, {false, false, true, 1, 0, 1, 203, 208},
        {false, true, false, 1, 0, 0, 340, 344},   {false, true, false, -1, 0, 3, 373, 368},
        // Strafing turned from the other side.
        {false, false, false, 0, 1, 0, 125, 126, true}, {false, false, false, 0, -1, 2, 125, 126, true},
        {false, false, false, 0, -1, 3, 153, 154, true},
    };
    for (const AnimCase& c : cases) {
        const AnimRange r = Player_AnimationRange(c.in_air, c.crouched, c.attack, c.fwd, c.side, c.kind, c.turning);
        EXPECT_EQ(r.first, c.first) << c.fwd << " " << c.side << " " << c.kind;
        EXPECT_EQ(r.last, c.last) << c.fwd << " " << c.side << " " << c.kind;
    }
}

TEST(ViewTables, BlendsMix) {
    float blend[4] = {0, 0, 0, 0};
    Player_AddBlend(1.0f, 0.0f, 0.0f, 0.5f, blend);
    // The new alpha covers half of what was still open: 0.5 + 0.5 * 0.5 = 0.75. The old colour
    // keeps 0.5 / 0.75 = 2/3 of the mix and the new one gets the remaining 1/3.
    Player_AddBlend(0.0f, 0.0f, 1.0f, 0.5f, blend);
    EXPECT_FLOAT_EQ(blend[3], 0.75f);
    EXPECT_NEAR(blend[0], 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(blend[2], 1.0f / 3.0f, 1e-6);
    Player_AddBlend(1.0f, 1.0f, 1.0f, 0.0f, blend);   // no alpha: nothing
    EXPECT_FLOAT_EQ(blend[3], 0.75f);
}

TEST_F(ViewTest, ACutSceneFadeDarkensTheScreenAndHidesTheHud) {
    Edict* ent = Start({{"maxclients", "1"}});
    GameClient* c = ent->client;
    RunFrames(1);
    // fade[0] is the time at which the fade ends and fade[1] its length, so the alpha is 1.0 / 2.0
    // = 0.5.
    level.fade[0] = level.time + 1.1f;   // after the next frame's step: 1 s of 2 left
    level.fade[1] = 2.0f;
    RunFrames(1);
    EXPECT_NEAR(c->ps.blend[3], 0.5f, 0.01f);
    EXPECT_EQ(c->ps.stats[STAT_CINEMATIC], 1);
    // Fading out turns the fraction round: with 0.9 s of 2 left the alpha is 1 - 0.45 = 0.55,
    // where fading in would give 0.45.
    level.fade_out = 1;
    RunFrames(1);
    EXPECT_NEAR(c->ps.blend[3], 0.55f, 0.01f);
    // Fifteen frames go 0.6 s past the end. The screen stays black, but the cinematic stat drops
    // back to 0.
    RunFrames(15);
    EXPECT_FLOAT_EQ(c->ps.blend[3], 1.0f);   // black after its end while fading out
    EXPECT_EQ(c->ps.stats[STAT_CINEMATIC], 0);
}

TEST_F(ViewTest, LavaBurnsAndFriesAndANewJournalEntryRaisesTheMark) {
    Edict* ent = Start({{"maxclients", "2"}, {"deathmatch", "1"}});
    ent->health = 100;
    ent->water_level = 1;
    ent->water_type = CONTENTS_LAVA;
    RunFrames(1);
    EXPECT_EQ(ent->health, 97);
    // Must stop the test on failure: an index of 0 would make the lookup below read before the
    // start of the table.
    ASSERT_GT(ent->s.sound, 0);
    EXPECT_EQ(Fake().sound_names[static_cast<size_t>(ent->s.sound) - 1], "actors/player/male/fry.wav");
    ent->water_level = 0;
    RunFrames(1);
    EXPECT_EQ(ent->s.sound, 0);

    ++game.helpchanged;
    RunFrames(1);
    EXPECT_EQ(ent->client->ps.stats[STAT_HELP_FLASH], 255);
}

// The model's frames as the frame end picks them, one per frame.
std::vector<int> ModelFrames(Edict* ent, int count) {
    std::vector<int> frames;
    for (int i = 0; i < count; ++i) {
        // No physics runs in this loop, so the ground is set again for each frame; without ground
        // the airborne frames could be picked.
        ent->groundentity = &g_edicts[0];
        Player_EndServerFrame(ent);
        frames.push_back(ent->s.frame);
        // Calling the frame end directly does not move the clock, and the weapon pose is timed by
        // it.
        level.time += 0.1f;
    }
    return frames;
}

TEST_F(ViewTest, StrafingTheOtherWayTurnsFirstThenStrafes) {
    Edict* ent = Start({{"maxclients", "1"}});
    ent->client->aim_angles = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* weapon;   // nullptr: empty hands
        int turn_first, strafe_left_first;
    };
    for (const Case c : {Case{nullptr, 125, 137}, Case{"Pistol", 153, 165}}) {
        ent->client->pers.weapon = c.weapon ? Item_FindByName(c.weapon) : nullptr;
        ent->velocity = {0.0f, -150.0f, 0.0f};   // to the right
        // Settles the model into strafing right. It also undoes the first case, which ends moving
        // left, so the second case has a real change of direction too.
        ModelFrames(ent, 3);
        if (c.weapon) {
            Player_MakeNoise(ent, ent->s.origin, NOISE_GUNSHOT);   // a shot: the pistol pose
        }
        ent->velocity = {0.0f, 150.0f, 0.0f};    // now to the left
        const std::vector<int> frames = ModelFrames(ent, 3);
        // Two turning frames come first, then the strafe range starts at its first frame: 125,
        // 126, 137 with empty hands and 153, 154, 165 with the pistol.
        EXPECT_EQ(frames, (std::vector<int>{c.turn_first, c.turn_first + 1, c.strafe_left_first}))
            << (c.weapon ? c.weapon : "hands");
    }
}

TEST_F(ViewTest, AShotHoldsTheWeaponPoseHalfASecond) {
    Edict* ent = Start({{"maxclients", "1"}});
    ent->client->aim_angles = {0.0f, 0.0f, 0.0f};
    ent->client->pers.weapon = Item_FindByName("Pistol");
    ent->velocity = {0.0f, 0.0f, 0.0f};
    ModelFrames(ent, 2);
    Player_MakeNoise(ent, ent->s.origin, NOISE_GUNSHOT);
    // Frame i is picked i * 0.1 s after the shot: 0 to 4 fall inside the half second, 6 and 7
    // after it.
    const std::vector<int> frames = ModelFrames(ent, 8);
    // Standing with the pistol (78-100) for the half second, then plain standing.
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i == 5) {
            continue;   // half a second on the clock: either side of it
        }
        const bool pose = frames[i] >= 78 && frames[i] <= 100;
        EXPECT_EQ(pose, i < 5) << "frame " << i << ": " << frames[i];
    }
}

TEST_F(ViewTest, ClimbingALadderStepsItsFramesAndSounds) {
    Edict* ent = Start({{"maxclients", "1"}});
    // Only a trace with exactly the ladder mask hits, at once and at its start; any other trace
    // runs free. The player therefore finds a ladder wherever it looks, without any map geometry.
    Fake().trace = [](const Vector3& start, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
        TraceResult tr{};
        tr.fraction = 1.0f;
        tr.end = end;
        if (mask == CONTENTS_LADDER) {
            tr.fraction = 0.0f;
            tr.end = start;
            tr.contents = CONTENTS_LADDER;
        }
        return tr;
    };
    ent->groundentity = nullptr;
    ent->client->aim_angles = {0.0f, 0.0f, 0.0f};
    std::vector<int> frames;
    int steps = 0;
    for (int i = 0; i < 10; ++i) {
        // The climb itself: the model steps because the height changes between frames.
        ent->s.origin[2] += 8.0f;
        ent->groundentity = nullptr;
        // Cleared on each pass, so one step event is not counted twice.
        ent->s.event = 0;
        Player_EndServerFrame(ent);
        frames.push_back(ent->s.frame);
        steps += ent->s.event == EVENT_LADDER_STEP;
        level.time += 0.1f;
    }
    // The range 222 to 229 has eight frames, so the ninth pass wraps to 222.
    EXPECT_EQ(frames, (std::vector<int>{222, 223, 224, 225, 226, 227, 228, 229, 222, 223}));
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 5);   // at most every 0.2 s
}

TEST_F(ViewTest, TheScoreboardIsResentEvery32Frames) {
    Edict* ent = Start({{"maxclients", "2"}, {"deathmatch", "1"}});
    ent->client->show_scores = 1;
    Fake().unicasts.clear();
    // Any 64 frames in a row hold two multiples of 32, so the count does not depend on the frame
    // number at the start.
    RunFrames(64);
    int boards = 0;
    for (const FakeUnicast& u : Fake().unicasts) {
        boards += !u.writes.empty() && u.writes[0] == "b 5";
    }
    EXPECT_EQ(boards, 2);
}

}  // namespace
