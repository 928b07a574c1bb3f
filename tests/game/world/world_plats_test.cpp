// Plats and buttons on a compiled hall: the plat's rates and trigger field
// from its keys, its rise, three-second top pause and the field holding it
// up, the characters that board it; the button's press, fire and return,
// the use-key rule, shooting, a target that takes the button away and the
// route node a player's press leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/nav_services.h"
#include "game/world/mover.h"
#include "game/world/world_rides.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"

namespace {

// Times at which RecordUse ran, in level time. It sits at file scope because a use callback is a
// plain function with no place for test data. It outlives each test, so SetUp empties it, and a
// test that loops over several cases has to empty it again for each one.
std::vector<float> fired_at;
void RecordUse(Edict* /*self*/, Edict* /*other*/, Edict* /*activator*/) {
    fired_at.push_back(level.time);
}
void FreeTheButton(Edict* /*self*/, Edict* /*other*/, Edict* activator) {
    // The button's activator is the button itself here (see the test).
    ED_Free(activator);
}

class PlatTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        fired_at.clear();
    }

    // The hall with one plat on model *1 (100 high) and the given keys.
    Edict* LoadPlat(const std::vector<std::pair<std::string, std::string>>& keys) {
        std::vector<std::pair<std::string, std::string>> all = {{"model", "*1"}};
        all.insert(all.end(), keys.begin(), keys.end());
        // Each call loads the map again, so a plat or field pointer from an earlier call must not
        // be used afterwards. The tests look both up anew after every load.
        LoadGameMap("rides", WORLD_BLOCK + EntityBlock("func_plat", all));
        return FindClass("func_plat");
    }

    // Something alive that touches the field by hand (it stands nowhere near
    // it, so the frames do not touch it again).
    Edict* Toucher() {
        Edict* e = SpawnBox({0, 200, 40}, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_NONE, SOLID_NOT);
        // The field only answers to a toucher with health left. The rise test later sets this to 0
        // to show that a dead one is refused.
        e->health = 100;
        return e;
    }

    Edict* Field(const Edict* plat) {
        // Passing the last hit back in resumes the search after it, so every plat_trigger is
        // looked at until one points back at this plat through its enemy link. The result is null
        // when the plat has no field, which callers either assert on or crash over.
        for (Edict* e = nullptr; (e = FindClass("plat_trigger", e)) != nullptr;) {
            if (e->enemy == plat) {
                return e;
            }
        }
        return nullptr;
    }

    // Absolute box of the field.
    static std::pair<Vector3, Vector3> Box(const Edict* field) {
        // Adding origin and extents gives the same box however the field splits its place between
        // the two, so the expected numbers don't depend on that split.
        Vector3 lo;
        Vector3 hi;
        for (int i = 0; i < 3; ++i) {
            lo[i] = field->s.origin[i] + field->mins[i];
            hi[i] = field->s.origin[i] + field->maxs[i];
        }
        return {lo, hi};
    }
};

TEST_F(PlatTest, RatesAndTravelFromKeys) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> keys;
        float speed, accel, decel, lowered_z;
    };
    // Rates given as keys are per second and are stored per tenth-second frame: speed 200 becomes
    // 20, accel 30 becomes 3, decel 10 becomes 1. The travel is the model's height less the lip,
    // so 102 - 8 = 94 and 102 - 20 = 82, while a height key replaces that sum outright and gives
    // 40.
    const Case cases[] = {
        {{}, 20, 5, 5, -94},                                   // per-frame defaults; lip 8 of 102
        {{{"speed", "200"}}, 20, 5, 5, -94},                   // a given speed is per second
        {{{"speed", "100"}, {"accel", "30"}, {"decel", "10"}}, 10, 3, 1, -94},
        {{{"lip", "20"}}, 20, 5, 5, -82},
        {{{"height", "40"}}, 20, 5, 5, -40},
        {{{"speed", "-5"}, {"accel", "nan"}}, 20, 5, 5, -94},  // nonsense falls back to the defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with " << c.keys.size() << " keys, lowered " << c.lowered_z);
        Edict* plat = LoadPlat(c.keys);
        ASSERT_NE(plat, nullptr);
        EXPECT_FLOAT_EQ(plat->mover.speed, c.speed);
        EXPECT_FLOAT_EQ(plat->mover.accel, c.accel);
        EXPECT_FLOAT_EQ(plat->mover.decel, c.decel);
        EXPECT_EQ(plat->dmg, 2);
        // For a plat end_origin is the lowered place; the raised one is where the map drew it, at
        // z 0. That is why the expected heights are negative.
        EXPECT_FLOAT_EQ(plat->mover.end_origin[2], c.lowered_z);
        EXPECT_FLOAT_EQ(plat->s.origin[2], c.lowered_z) << "an unnamed plat rests lowered";
        EXPECT_EQ(plat->mover.state, MOVER_AT_BOTTOM);
        EXPECT_EQ(plat->use, Mover_PlatUse);
    }
}

TEST_F(PlatTest, TriggerFieldSpansTheTravelAboveThePlat) {
    struct Case {
        const char* model;
        const char* spawnflags;
        Vector3 lo, hi;
    };
    // In the first case the top is 101 + 8 = 109, and going down by travel plus lip, 94 + 8 = 102,
    // gives the bottom at 7. The low trigger keeps that bottom and ends at 7 + 8 = 15. An inset of
    // 25 on both sides would take 50 from a width of 42, so the narrow plat gets the slab instead
    // of an inverted box.
    const Case cases[] = {
        // Inset 25 on the sides, 8 above the raised top, down by travel + lip.
        {"*1", "0", {-424, -40, 7}, {-344, 40, 109}},
        // Low trigger: only the lowest 8 units of that.
        {"*1", "1", {-424, -40, 7}, {-344, 40, 15}},
        // 42 wide: a one-unit slab at the centre on x.
        {"*2", "0", {-230, -40, 7}, {-229, 40, 73}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " flags " << c.spawnflags);
        // Written out instead of going through LoadPlat, which fixes the model to *1, while here
        // the model changes from case to case.
        LoadGameMap("rides", WORLD_BLOCK + EntityBlock("func_plat", {{"model", c.model}, {"spawnflags", c.spawnflags}}));
        Edict* plat = FindClass("func_plat");
        ASSERT_NE(plat, nullptr);
        Edict* field = Field(plat);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->solid, SOLID_TRIGGER);
        EXPECT_EQ(field->touch, Mover_PlatTriggerTouch);
        const auto [lo, hi] = Box(field);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
}

TEST_F(PlatTest, RisesFromItsFieldAndSinksThreeSecondsAfterTheTop) {
    Edict* plat = LoadPlat({});
    Edict* field = Field(plat);
    Edict* rider = Toucher();
    // The touch is called directly, so the test decides exactly when the plat is stepped on. The
    // two null arguments show that the field needs no contact plane or surface.
    field->touch(field, rider, nullptr, nullptr);
    EXPECT_EQ(plat->mover.state, MOVER_GOING_UP);

    float top_at = 0;
    // The cap of 100 frames, ten seconds, turns a plat that never arrives into a failed assertion
    // below instead of an endless loop. After the loop top_at holds the time of the frame in which
    // the top was reached.
    for (int i = 0; i < 100 && plat->mover.state != MOVER_AT_TOP; ++i) {
        Frame();
        top_at = level.time;
    }
    ASSERT_EQ(plat->mover.state, MOVER_AT_TOP);
    EXPECT_NEAR(plat->s.origin[2], 0.0f, 0.25f);   // steps land on the network's 1/8 grid
    EXPECT_EQ(plat->think, Mover_PlatGoDown);
    EXPECT_NEAR(plat->next_think, top_at + 3.0f, 1e-4f);

    // Standing in the field at the top keeps putting the descent off.
    RunFrames(25);
    field->touch(field, rider, nullptr, nullptr);
    // 25 frames are 2.5 of the 3 seconds, so without the touch the descent would be half a second
    // away. The touch moves it to a full second from now, which tells a renewed wait from one left
    // alone.
    EXPECT_NEAR(plat->next_think, level.time + 1.0f, 1e-4f);
    const float touched = level.time;
    while (plat->mover.state == MOVER_AT_TOP && level.time < touched + 5.0f) {
        Frame();
    }
    EXPECT_EQ(plat->mover.state, MOVER_GOING_DOWN);
    // The tolerance is half a frame, so starting down even one frame early or late fails.
    EXPECT_NEAR(level.time, touched + 1.0f, 0.05f);

    // Touches while it moves do nothing; a dead toucher neither.
    field->touch(field, rider, nullptr, nullptr);
    EXPECT_EQ(plat->mover.state, MOVER_GOING_DOWN);
    for (int i = 0; i < 100 && plat->mover.state != MOVER_AT_BOTTOM; ++i) {
        Frame();
    }
    ASSERT_EQ(plat->mover.state, MOVER_AT_BOTTOM);
    EXPECT_NEAR(plat->s.origin[2], -94.0f, 0.25f);
    // The plat is at the bottom again, where a live toucher would send it up. Health is therefore
    // the only thing left that can explain why it stays.
    rider->health = 0;
    field->touch(field, rider, nullptr, nullptr);
    EXPECT_EQ(plat->mover.state, MOVER_AT_BOTTOM);
}

TEST_F(PlatTest, CallingThePlatBoardsNearbyCharactersAndSkipsFreedSlots) {
    Edict* plat = LoadPlat({});
    Edict* field = Field(plat);
    Edict* caller = SpawnCharacter({-384, 0, 40});
    Edict* near = SpawnCharacter({-200, 0, 40});
    Edict* far = SpawnCharacter({400, 200, 40});
    Edict* gone = SpawnCharacter({-300, 100, 40});
    Edict* player = SpawnCharacter({-350, 0, 40});
    // A client pointer is what marks an entity as a player. The first client slot is borrowed for
    // it and let go at the end of the test.
    player->client = game.clients;
    // The list is rebuilt by hand so that it holds exactly these entities, followed by one null
    // slot, whatever SpawnCharacter entered in it.
    level.num_characters = 0;
    for (Edict* c : {caller, near, far, gone, player}) {
        level.characters[level.num_characters++] = c;
    }
    level.characters[level.num_characters++] = nullptr;   // an emptied slot
    // Freed only after it was listed, so its slot still points at a dead entity. It stood closer
    // to the plat than the character called near, about 131 units against 184 from the centre, so
    // distance can't be what keeps it from boarding.
    ED_Free(gone);

    field->touch(field, caller, nullptr, nullptr);
    EXPECT_EQ(caller->target_ent, plat);
    EXPECT_EQ(near->target_ent, plat);
    EXPECT_EQ(far->target_ent, nullptr);
    EXPECT_EQ(gone->target_ent, nullptr);
    EXPECT_EQ(player->target_ent, nullptr) << "players are not told to ride";
    player->client = nullptr;
}

TEST_F(PlatTest, NamedPlatWaitsRaisedForItsFirstUse) {
    Edict* plat = LoadPlat({{"targetname", "lifter"}});
    EXPECT_FLOAT_EQ(plat->s.origin[2], 0.0f);
    // The plat stands still, yet its state says it is going up. That state keeps the field from
    // working it, since touches count only at the bottom or at the top.
    EXPECT_EQ(plat->mover.state, MOVER_GOING_UP);
    Edict* field = Field(plat);
    Edict* caller = Toucher();
    field->touch(field, caller, nullptr, nullptr);
    EXPECT_EQ(plat->mover.state, MOVER_GOING_UP) << "the field does not work it before the use";

    plat->use(plat, nullptr, nullptr);
    EXPECT_EQ(plat->mover.state, MOVER_GOING_DOWN);
    // Six seconds are far more than 94 units need at up to 20 a frame, so the plat has settled by
    // then.
    RunFrames(60);
    EXPECT_EQ(plat->mover.state, MOVER_AT_BOTTOM);
    plat->use(plat, nullptr, nullptr);
    EXPECT_EQ(plat->mover.state, MOVER_AT_BOTTOM) << "after the first use only the field works it";
}

class ButtonTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        fired_at.clear();
    }

    Edict* LoadButton(const std::vector<std::pair<std::string, std::string>>& keys) {
        std::vector<std::pair<std::string, std::string>> all = {{"model", "*3"}, {"angle", "0"}, {"target", "pressed"}};
        all.insert(all.end(), keys.begin(), keys.end());
        LoadGameMap("rides", WORLD_BLOCK + EntityBlock("func_button", all) +
                                 EntityBlock("info_notnull", {{"targetname", "pressed"}}));
        Edict* target = FindTarget("pressed");
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. The null check below then keeps a missing target from crashing the test.
        EXPECT_NE(target, nullptr);
        if (target) {
            // Replaced after the load, when the target exists, so each firing of the button leaves
            // a time in fired_at. A test that needs another effect overwrites this once more.
            target->use = RecordUse;
        }
        return FindClass("func_button");
    }

    // The state is checked before each frame, so no frame runs if it already holds. The assertion
    // at the end leaves only this helper: the calling test carries on after a failure.
    void RunUntilState(Edict* ent, int state, int limit = 100) {
        for (int i = 0; i < limit && ent->mover.state != state; ++i) {
            Frame();
        }
        ASSERT_EQ(ent->mover.state, state);
    }
};

TEST_F(ButtonTest, PressSoundsByNumber) {
    // Number 1 is the silent choice and gives null. Numbers outside the list, such as 9 and -3,
    // fall back to the sound of number 0.
    const std::pair<int, const char*> cases[] = {
        {0, "world/switches/butn2.wav"},  {1, nullptr},
        {2, "world/switches/butn2.wav"},  {3, "world/switches/valve.wav"},
        {4, "world/switches/wheel.wav"},  {5, "world/switches/console switch.wav"},
        {6, "world/switches/pushbutton.wav"}, {7, "world/switches/thunk switch.wav"},
        {8, "world/switches/wall.wav"},   {9, "world/switches/butn2.wav"},
        {-3, "world/switches/butn2.wav"},
    };
    for (const auto& [sounds, name] : cases) {
        SCOPED_TRACE(sounds);
        const char* got = Mover_ButtonSoundName(sounds);
        if (!name) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, name);
        }
    }
    Edict* silent = LoadButton({{"sounds", "1"}});
    EXPECT_EQ(silent->mover.sound_start, 0);
}

TEST_F(ButtonTest, PressFiresOnceInAndReturnsAfterWait) {
    Edict* button = LoadButton({});
    // 10 deep compiled, lip 4: 6 units in at 40 a second.
    EXPECT_FLOAT_EQ(button->mover.end_origin[0], 6.0f);
    EXPECT_FLOAT_EQ(button->mover.wait, 3.0f);
    // The 0x400 effect goes with the resting button and 0x800 with the pressed one. The checks
    // below follow the swap at the top and back, along with frame 1 for pressed and 0 for resting.
    EXPECT_TRUE(button->s.effects & 0x400);
    Edict* character = SpawnCharacter({64, 0, 40});
    const float pressed = level.time;
    button->use(button, character, character);
    EXPECT_EQ(button->mover.state, MOVER_GOING_UP);
    EXPECT_FLOAT_EQ(button->mark_time, pressed);
    button->use(button, character, character);   // pressing again while it moves: nothing
    RunUntilState(button, MOVER_AT_TOP);
    ASSERT_EQ(fired_at.size(), 1u);
    // At 40 a second a frame covers 4 units, so the 6 units take one frame to begin, one for 4 and
    // one for 2: three frames, 0.3 s. The target fires on arrival, not at the press.
    EXPECT_NEAR(fired_at[0] - pressed, 0.3f, 1e-4f) << "a frame to begin, 4 units, the last 2";
    EXPECT_EQ(button->s.frame, 1);
    EXPECT_TRUE(button->s.effects & 0x800);
    EXPECT_FALSE(button->s.effects & 0x400);
    EXPECT_FLOAT_EQ(button->s.origin[0], 6.0f);

    RunUntilState(button, MOVER_AT_BOTTOM);
    // The wait of 3 s plus two frames for 4 and 2 units make 3.2 s. Unlike the press, the way back
    // spends no extra frame on starting.
    EXPECT_NEAR(level.time - fired_at[0], 3.2f, 1e-3f) << "the return starts in the button's own frame";
    EXPECT_FLOAT_EQ(button->s.origin[0], 0.0f);
    EXPECT_EQ(button->s.frame, 0);
    EXPECT_TRUE(button->s.effects & 0x400);
    EXPECT_EQ(fired_at.size(), 1u);
}

TEST_F(ButtonTest, NegativeWaitStaysPressedForGood) {
    Edict* button = LoadButton({{"wait", "-1"}});
    Edict* character = SpawnCharacter({64, 0, 40});
    button->use(button, character, character);
    // Eight seconds, well past the 3.2 that a button with the default wait takes to come back.
    RunFrames(80);
    EXPECT_EQ(button->mover.state, MOVER_AT_TOP);
    button->use(button, character, character);
    RunFrames(5);
    EXPECT_EQ(fired_at.size(), 1u);
}

TEST_F(ButtonTest, PlayersNeedTheUseKeyUnlessTheFlagSaysOtherwise) {
    struct Case {
        const char* spawnflags;
        bool use_key;
        bool fires;
    };
    const Case cases[] = {
        {"0", false, false},   // walked into it
        {"0", true, true},
        {"1", false, true},    // works without the use key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.spawnflags << " use key " << c.use_key);
        // SetUp runs once for the whole test, so firings from the case before would otherwise be
        // counted here.
        fired_at.clear();
        Edict* button = LoadButton({{"spawnflags", c.spawnflags}});
        Edict* player = SpawnCharacter({64, 0, 40});
        player->client = game.clients;
        if (c.use_key) {
            // Set by hand in place of a real key press: this bit is how the button tells a use
            // from being walked into.
            button->activate_flags |= 0x2;
        }
        button->use(button, player, player);
        // Three frames are just the 0.3 s from a press to its firing, so an accepted press has
        // fired by now.
        RunFrames(3);
        EXPECT_EQ(fired_at.size(), c.fires ? 1u : 0u);
        player->client = nullptr;
    }
}

TEST_F(ButtonTest, ShotButtonRestoresHealthAndTakesShotsOnlyAfterReturning) {
    Edict* button = LoadButton({{"health", "10"}});
    EXPECT_EQ(button->damage_mode, 1);
    EXPECT_EQ(button->touch, nullptr);
    Edict* shooter = SpawnCharacter({64, 0, 40});
    // What a hit of 15 leaves of 10 health. The die callback is then called as the damage code
    // would, and has to put the 10 back itself.
    button->health = -5;
    button->die(button, shooter, shooter, 15, button->s.origin, 0, 0);
    EXPECT_EQ(button->health, 10);
    EXPECT_EQ(button->damage_mode, 0);
    EXPECT_EQ(button->activator, shooter);
    RunUntilState(button, MOVER_AT_TOP);
    EXPECT_EQ(button->damage_mode, 0);
    RunUntilState(button, MOVER_GOING_DOWN);
    // Shots count again as soon as the button starts back, not only once it has reached its
    // resting place.
    EXPECT_EQ(button->damage_mode, 1);
}

TEST_F(ButtonTest, TargetThatFreesTheButtonEndsThePress) {
    Edict* button = LoadButton({});
    FindTarget("pressed")->use = FreeTheButton;
    // A freed slot can be given to another entity, so in_use alone doesn't prove that the button
    // is gone. A changed spawn count shows that the slot now holds something else.
    const uint32_t count = ED_SpawnCount(button);
    // The button is passed as its own activator because the target's use callback frees whatever
    // activator it is handed.
    button->use(button, button, button);
    // Four seconds cover the firing at 0.3 s and also the moment the return would have begun, so a
    // think left behind on the freed button would get its chance to run.
    RunFrames(40);
    EXPECT_TRUE(!button->in_use || ED_SpawnCount(button) != count);
}

TEST_F(ButtonTest, PlayersPressLeavesOneButtonNode) {
    struct Case {
        bool track;
        float box_top;
        int flags;   // of the node made; 0: none
    };
    const Case cases[] = {
        {true, 32, NAV_NODE_BUTTON},
        {true, 4, NAV_NODE_BUTTON | NAV_NODE_DUCKING},
        {false, 32, 0},   // a player without a track: skipped
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "track " << c.track << " top " << c.box_top);
        // A folder of its own: the changed node set is written there when the
        // level goes, never beside the program.
        const std::filesystem::path base = TextFixture_NewBase(("button_nodes" + std::to_string(run++)).c_str());
        // Has to come before the load, so that the map and its node set are read by a game that
        // already has this folder and nav_dynamic on.
        Restart({{"basedir", base.c_str()}, {"nav_dynamic", "1"}});
        Edict* button = LoadButton({{"spawnflags", "1"}});
        ASSERT_EQ(button->dead_state, 0);
        ASSERT_NE(level.node_set, nullptr);
        const int before = level.node_set->count;
        Edict* player = SpawnCharacter({64, 0, 40});
        player->client = game.clients;
        // The height of the player's box decides the ducking flag: a top of 4 counts as ducking,
        // 32 as standing.
        player->maxs[2] = c.box_top;
        NavTrack track{};
        // No node reached yet, so the route has nothing behind it when the press makes its node.
        track.current = -1;
        player->nav_route = c.track ? &track : nullptr;
        button->use(button, player, player);
        EXPECT_EQ(button->mover.state, MOVER_GOING_UP);
        if (c.flags) {
            ASSERT_EQ(level.node_set->count, before + 1);
            // The new node is the last in the set, so its index is the count less one.
            NavNode* node = NAV_Node(level.node_set->count - 1);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->flags, c.flags);
            EXPECT_EQ(button->dead_state, 1);
            // The button, the player's track and the node all have to agree: button and track hold
            // the node's index, and the node points back at the button. dead_state at 1 marks the
            // button as already tied, which is what stops a second node.
            EXPECT_EQ(button->nav_node, track.current);
            EXPECT_EQ(NAV_Node(track.current)->linked, button);
        } else {
            EXPECT_EQ(level.node_set->count, before);
            EXPECT_EQ(button->dead_state, 0);
        }
        // A second press after the return ties nothing new.
        RunUntilState(button, MOVER_AT_BOTTOM);
        const int after = level.node_set->count;
        button->use(button, player, player);
        EXPECT_EQ(level.node_set->count, after);
        // The track is a local of this loop pass. Left attached, the player would point at memory
        // that is gone once the pass ends.
        player->nav_route = nullptr;
        player->client = nullptr;
    }
}

}  // namespace
