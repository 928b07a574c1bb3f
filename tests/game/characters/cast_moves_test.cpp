// The move-frame driver and the character think: frame stepping in both
// directions, jumps, ends that change, clear or stop the move, the scale of
// frame distances, the cut-scene freeze and the missing-person watch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "support/game_fixture.h"

namespace {

// What the frame routines saw, in order.
std::vector<float> ai_distances;
// Each entry is the value of s.frame at the moment the think ran, which lets a test show that the
// new frame was stored before the think was called.
std::vector<int> thinks_at_frame;
std::vector<Edict*> ends;
// Selects what RecordEnd does to the body, so one end routine can cover each way a move may
// finish: carry on, switch, clear, free or mark dead.
enum EndAction { END_NOTHING, END_SWITCH, END_CLEAR, END_FREE, END_DEAD };
EndAction end_action = END_NOTHING;
// When set, RecordAi nulls currentmove in the middle of a step, after the driver has already
// picked the frame to play.
bool ai_clears_move = false;

void RecordAi(Edict* self, float distance) {
    ai_distances.push_back(distance);
    if (ai_clears_move) {
        self->currentmove = nullptr;
    }
}
void RecordThink(Edict* self) {
    thinks_at_frame.push_back(self->s.frame);
}

// Frame distances are the index in the move, so the routine's distance tells
// which element was played.
constexpr CastFrame FRAMES[4] = {
    {RecordAi, 0.0f, RecordThink}, {RecordAi, 1.0f, RecordThink},
    {RecordAi, 2.0f, RecordThink}, {RecordAi, 3.0f, RecordThink}};
// Distances start at 20 so they cannot be mistaken for the 0 to 3 of FRAMES; a recorded 20 proves
// that the first element of this table was played.
constexpr CastFrame OTHER_FRAMES[3] = {
    {RecordAi, 20.0f, nullptr}, {RecordAi, 21.0f, nullptr}, {RecordAi, 22.0f, nullptr}};
const CastMove OTHER_MOVE = {20, 22, OTHER_FRAMES, nullptr};

// The call is recorded before the action is carried out, so it is counted even when the action
// frees the entity.
void RecordEnd(Edict* self) {
    ends.push_back(self);
    switch (end_action) {
    case END_SWITCH:
        self->currentmove = &OTHER_MOVE;
        break;
    case END_CLEAR:
        self->currentmove = nullptr;
        break;
    case END_FREE:
        ED_Free(self);
        break;
    case END_DEAD:
        self->server_flags |= SERVER_FLAG_DEAD_CHARACTER;
        break;
    case END_NOTHING:
        break;
    }
}

// The two numbers are the first and last frame, both inclusive, so 10 to 13 needs exactly the four
// elements in FRAMES. Changing the range means resizing the table.
const CastMove FORWARD = {10, 13, FRAMES, RecordEnd};
// A first frame above the last makes the move run downwards. Elements still count from the first
// frame: frame 13 plays element 0 and frame 10 plays element 3.
const CastMove BACKWARD = {13, 10, FRAMES, RecordEnd};
const CastMove FORWARD_NO_END = {10, 13, FRAMES, nullptr};

// Gives each test a spawned world and one live character. The recorders are file-level globals
// shared by all the tests here, so SetUp has to empty them and restore the default switches, or
// results would leak from one test to the next.
class CastMovesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SpawnWorld();
        ai_distances.clear();
        thinks_at_frame.clear();
        ends.clear();
        end_action = END_NOTHING;
        ai_clears_move = false;
        // Cleared after the world has spawned, so that a later Printed check sees messages from
        // the test itself and not from the spawning.
        Fake().dev_prints.clear();
        ent = ED_Alloc();
        ent->classname = "cast_thug";
        // A scale of one leaves frame distances unchanged, which is what lets the tests read a
        // distance as an element index.
        ent->scale = 1.0f;
        ent->server_flags |= SERVER_FLAG_CHARACTER;
    }

    Edict* ent = nullptr;
};

struct FrameCase {
    const char* name;
    const CastMove* move;
    int frame;
    int nextframe;
    int frame_after;
    int nextframe_after;
    float element;        // element played (its distance)
    size_t end_calls;
};

class MoveFrameTest : public CastMovesTest, public ::testing::WithParamInterface<FrameCase> {};

// Runs a single step from a given frame and pending nextframe. Exactly one element must be played,
// and its think must already see the new frame.
TEST_P(MoveFrameTest, StepsWrapsAndJumps) {
    const FrameCase& c = GetParam();
    ent->currentmove = c.move;
    ent->s.frame = c.frame;
    ent->move_nextframe = c.nextframe;
    M_MoveFrame(ent);
    EXPECT_EQ(ent->s.frame, c.frame_after);
    EXPECT_EQ(ent->move_nextframe, c.nextframe_after);
    ASSERT_EQ(ai_distances.size(), 1u);
    EXPECT_EQ(ai_distances[0], c.element);
    ASSERT_EQ(thinks_at_frame.size(), 1u);
    EXPECT_EQ(thinks_at_frame[0], c.frame_after);
    EXPECT_EQ(ends.size(), c.end_calls);
    EXPECT_NEAR(ent->next_think, level.time + 0.1f, 1e-4f);
}

// The element is the distance of the new frame from the move's first frame: forward 11 to 12 gives
// 12 - 10 = 2, backward 11 to 10 gives 13 - 10 = 3. A nextframe inside the range is used once and
// reset to 0, and it skips the end call even on the last frame. One outside, such as 40, is left
// set while the step goes on normally.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveFrameTest,
    ::testing::Values(
        FrameCase{"forward_step", &FORWARD, 11, 0, 12, 0, 2.0f, 0},
        FrameCase{"forward_last_calls_end_then_wraps", &FORWARD, 13, 0, 10, 0, 0.0f, 1},
        FrameCase{"forward_last_without_end_wraps", &FORWARD_NO_END, 13, 0, 10, 0, 0.0f, 0},
        FrameCase{"backward_step", &BACKWARD, 13, 0, 12, 0, 1.0f, 0},
        FrameCase{"backward_element_counts_from_first", &BACKWARD, 11, 0, 10, 0, 3.0f, 0},
        FrameCase{"backward_last_calls_end_then_wraps", &BACKWARD, 10, 0, 13, 0, 0.0f, 1},
        FrameCase{"outside_restarts_without_end", &FORWARD, 50, 0, 10, 0, 0.0f, 0},
        FrameCase{"below_restarts_without_end", &BACKWARD, 3, 0, 13, 0, 0.0f, 0},
        FrameCase{"nextframe_inside_jumps", &FORWARD, 10, 13, 13, 0, 3.0f, 0},
        FrameCase{"nextframe_wins_over_end", &FORWARD, 13, 11, 11, 0, 1.0f, 0},
        FrameCase{"nextframe_outside_stays_set", &FORWARD, 10, 40, 11, 40, 1.0f, 0},
        FrameCase{"nextframe_inside_backward_move", &BACKWARD, 13, 10, 10, 0, 3.0f, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// The body stands on 13, outside the new move's 20 to 22, so the driver must look at currentmove
// again after the end call. Using the old move would wrap to frame 10 and record distance 0.
TEST_F(CastMovesTest, AnEndThatSwitchesMovesPlaysTheNewMoveFromItsFirstFrame) {
    end_action = END_SWITCH;
    ent->currentmove = &FORWARD;
    ent->s.frame = 13;
    M_MoveFrame(ent);
    EXPECT_EQ(ent->currentmove, &OTHER_MOVE);
    EXPECT_EQ(ent->s.frame, 20);
    ASSERT_EQ(ai_distances.size(), 1u);
    EXPECT_EQ(ai_distances[0], 20.0f);
}

struct StopCase {
    const char* name;
    EndAction action;
    bool in_use_after;
};

class MoveEndStopTest : public CastMovesTest, public ::testing::WithParamInterface<StopCase> {};

// Starts on the last frame so the end routine runs, then checks that the step goes no further once
// the move is cleared, the entity freed or the body marked dead.
TEST_P(MoveEndStopTest, AnEndThatStopsTheBodyEndsTheStep) {
    const StopCase& c = GetParam();
    end_action = c.action;
    ent->currentmove = &FORWARD;
    ent->s.frame = 13;
    M_MoveFrame(ent);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ai_distances.empty()) << "no frame is played after the end stopped the move";
    EXPECT_TRUE(thinks_at_frame.empty());
    // This reads the entity after ED_Free in the freed case, so it relies on the slot staying
    // readable with in_use at zero.
    EXPECT_EQ(ent->in_use != 0, c.in_use_after);
    if (c.in_use_after) {
        EXPECT_EQ(ent->s.frame, 13) << "the body stays on its last frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveEndStopTest,
                         ::testing::Values(StopCase{"clears_move", END_CLEAR, true},
                                           StopCase{"frees_entity", END_FREE, false},
                                           StopCase{"marks_dead", END_DEAD, true}),
                         [](const auto& row) { return std::string(row.param.name); });

struct NullMoveCase {
    const char* classname;
    bool message;
};

class NullMoveTest : public CastMovesTest, public ::testing::WithParamInterface<NullMoveCase> {};

// The routine nulls currentmove during the step, and the driver must put back the move it was
// playing. A message is expected for cast_thug, while cast_bum_sit is restored silently.
TEST_P(NullMoveTest, ARoutineThatClearsTheMoveGetsItBack) {
    ent->classname = GetParam().classname;
    ai_clears_move = true;
    ent->currentmove = &FORWARD;
    ent->s.frame = 10;
    M_MoveFrame(ent);
    EXPECT_EQ(ent->currentmove, &FORWARD);
    EXPECT_EQ(Fake().Printed("M_MoveFrame: NULL currentmove\n"), GetParam().message);
    // The frame's think still runs for the frame that was chosen.
    ASSERT_EQ(thinks_at_frame.size(), 1u);
    // The step began on 10, so 11 was chosen before the routine cleared the move.
    EXPECT_EQ(thinks_at_frame[0], 11);
}

INSTANTIATE_TEST_SUITE_P(Cases, NullMoveTest,
                         ::testing::Values(NullMoveCase{"cast_thug", true}, NullMoveCase{"cast_bum_sit", false}),
                         [](const auto& row) { return std::string(row.param.classname); });

struct ScaleCase {
    const char* name;
    float scale;
    float distance;
};

class ScaleTest : public CastMovesTest, public ::testing::WithParamInterface<ScaleCase> {};

// The move has one frame, so element 0 with distance 5 is what gets played, and only the scale can
// change the recorded value.
TEST_P(ScaleTest, FrameDistancesFollowTheScale) {
    static constexpr CastFrame FIVE[1] = {{RecordAi, 5.0f, nullptr}};
    // Static storage keeps the move valid after the test body returns, since the entity still
    // points at it during teardown.
    static const CastMove MOVE = {0, 0, FIVE, nullptr};
    ent->scale = GetParam().scale;
    ent->currentmove = &MOVE;
    M_MoveFrame(ent);
    ASSERT_EQ(ai_distances.size(), 1u);
    EXPECT_FLOAT_EQ(ai_distances[0], GetParam().distance);
}

// Usable scales multiply the distance: 5 * 1.5 = 7.5 and 5 * 0.5 = 2.5. Zero, negative, NaN and
// infinite scales count as one, leaving 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleTest,
    ::testing::Values(ScaleCase{"larger", 1.5f, 7.5f}, ScaleCase{"smaller", 0.5f, 2.5f},
                      ScaleCase{"zero_is_one", 0.0f, 5.0f}, ScaleCase{"negative_is_one", -2.0f, 5.0f},
                      ScaleCase{"nan_is_one", std::numeric_limits<float>::quiet_NaN(), 5.0f},
                      ScaleCase{"infinite_is_one", std::numeric_limits<float>::infinity(), 5.0f}),
    [](const auto& row) { return std::string(row.param.name); });

struct FreezeCase {
    const char* name;
    int group;
    float camera;
    bool frozen;
};

class CutSceneTest : public CastMovesTest, public ::testing::WithParamInterface<FreezeCase> {};

// A frozen body keeps frame 10 and thinks again after 0.3 seconds; otherwise it steps to 11 and
// thinks after 0.1. Freezing takes both group 1 and a nonzero camera_active.
TEST_P(CutSceneTest, FriendsFreezeWhileACameraRuns) {
    const FreezeCase& c = GetParam();
    ent->cast_group = c.group;
    level.camera_active = c.camera;
    ent->currentmove = &FORWARD_NO_END;
    ent->s.frame = 10;
    // Set beforehand so that the last check can tell a cleared flag from one that was never there.
    ent->s.light_flags = 0x800;
    Cast_Think(ent);
    EXPECT_EQ(ent->s.frame, c.frozen ? 10 : 11);
    EXPECT_NEAR(ent->next_think, level.time + (c.frozen ? 0.3f : 0.1f), 1e-4f);
    EXPECT_EQ(ent->s.light_flags & 0x800, 0) << "the flame flag clears either way";
}

INSTANTIATE_TEST_SUITE_P(Cases, CutSceneTest,
                         ::testing::Values(FreezeCase{"friend_during_camera", 1, 5.0f, true},
                                           FreezeCase{"hostile_during_camera", 2, 5.0f, false},
                                           FreezeCase{"neutral_during_camera", 0, 5.0f, false},
                                           FreezeCase{"friend_without_camera", 1, 0.0f, false}),
                         [](const auto& row) { return std::string(row.param.name); });

struct WatchCase {
    const char* name;
    int misstime;
    float ticks;
    int found;
    bool visible;
    float ticks_after;
    int found_after;
    int goal;   // 0 none, 1 the watched entity, 2 the enemy
};

class MissingWatchTest : public CastMovesTest, public ::testing::WithParamInterface<WatchCase> {};

// Runs one think with a watched entity and an enemy, then checks the unseen counter, the found
// mark and which of the two became the goal.
TEST_P(MissingWatchTest, WatchCountsUnseenThinks) {
    const WatchCase& c = GetParam();
    Edict* watched = ED_Alloc();
    watched->s.origin = {300, 0, 0};
    Edict* enemy = ED_Alloc();
    // The enemy needs health, because the think drops an enemy with none and the chase case would
    // then have no goal.
    enemy->health = 100;
    ent->enemy = enemy;
    ent->currentmove = &FORWARD_NO_END;
    ent->s.frame = 10;
    ent->misstime = c.misstime;
    ent->missent = watched;
    ent->missing_ticks = c.ticks;
    ent->missing_found = c.found;
    const bool visible = c.visible;
    // Stands in for the world trace. Traces with a box always run clear to their end, so movement
    // is not blocked; traces without mins stop halfway when the watched entity is hidden. The flag
    // is captured by value, so the callback does not depend on this function's locals.
    Fake().trace = [visible](const Vector3&, const Vector3* mins, const Vector3*, const Vector3& end, Edict*,
                             int) {
        TraceResult tr{};
        tr.fraction = 1.0f;
        tr.end = end;
        // Eye-to-eye lines (points) meet a wall when the watched one is hidden.
        if (!mins && !visible) {
            tr.fraction = 0.5f;
        }
        return tr;
    };
    Cast_Think(ent);
    EXPECT_FLOAT_EQ(ent->missing_ticks, c.ticks_after);
    EXPECT_EQ(ent->missing_found, c.found_after);
    const Edict* goals[3] = {nullptr, watched, enemy};
    EXPECT_EQ(ent->goal_ent, goals[c.goal]);
}

// Within the limit, a sighting resets the count and a miss adds one. With a limit of 2, a count
// going from 2 to 3 sends the body after the watched entity. Once past the limit, as with 5
// against 3, a sighting marks it found and the count still rises to 6. When already found, the
// count stays put and the enemy becomes the goal.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingWatchTest,
    ::testing::Values(WatchCase{"seen_resets", 3, 2.0f, 0, true, 0.0f, 0, 0},
                      WatchCase{"unseen_counts", 3, 1.0f, 0, false, 2.0f, 0, 0},
                      WatchCase{"unseen_too_long_goes_looking", 2, 2.0f, 0, false, 3.0f, 0, 1},
                      WatchCase{"seen_after_too_long_is_found", 3, 5.0f, 0, true, 6.0f, 1, 0},
                      WatchCase{"found_chases_the_enemy", 3, 0.0f, 1, false, 0.0f, 1, 2}),
    [](const auto& row) { return std::string(row.param.name); });

int seated_deaths = 0;
int seated_death_damage = 0;
// Leaves health alone, so the zero checked later must come from the think and not from this
// callback.
void RecordDeath(Edict* self, Edict*, Edict*, int damage, const Vector3&, int, int) {
    ++seated_deaths;
    seated_death_damage = damage;
    self->dead_state = DEAD_DEAD;
}

// With no currentmove, a cast_bum_sit is killed through its die callback with damage 10 and its
// health set to 0, while another class just has its name printed.
TEST_F(CastMovesTest, WithoutAMoveASeatedBumDiesAndOthersAreNamed) {
    ent->classname = "cast_bum_sit";
    ent->health = 50;
    ent->die = RecordDeath;
    Cast_Think(ent);
    EXPECT_EQ(seated_deaths, 1);
    EXPECT_EQ(seated_death_damage, 10);
    EXPECT_EQ(ent->health, 0);

    // Neither a die callback nor a move: nothing breaks.
    Edict* other = ED_Alloc();
    other->classname = "cast_bum_sit";
    other->health = 10;
    Cast_Think(other);
    EXPECT_EQ(other->health, 0);

    Edict* thug = ED_Alloc();
    thug->classname = "cast_thug";
    Cast_Think(thug);
    EXPECT_TRUE(Fake().Printed("classname:cast_thug\n"));
}

// One think must drop an enemy whose health is 0 and strip the per-frame effect bits. The extra
// bits 0x1 and 0x20 are set to show that unrelated flags survive.
TEST_F(CastMovesTest, ThinkDropsDeadEnemiesAndClearsFrameEffects) {
    Edict* enemy = ED_Alloc();
    enemy->health = 0;
    ent->enemy = enemy;
    ent->currentmove = &FORWARD_NO_END;
    ent->maxs = {16, 16, 48};
    ent->s.effects = 0x100 | 0x200 | 0x1;
    ent->s.render_flags = 0x400 | 0x800 | 0x1000 | 0x20;
    Cast_Think(ent);
    EXPECT_EQ(ent->enemy, nullptr);
    EXPECT_EQ(ent->s.effects, 0x1);
    EXPECT_EQ(ent->s.render_flags, 0x20);
    // The view height follows the top of the box: 48 - 4 = 44.
    EXPECT_EQ(ent->view_height, 44);
}

}  // namespace
