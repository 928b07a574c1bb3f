// Movement prediction against the shared movement code: the client's result
// over the unacknowledged commands equals Pm_PlayerMove run on the same
// commands; a server that runs the same commands leaves no error to decay;
// misses, teleports, the command backup limit, step smoothing and solid
// entities of the frame.
#include <gtest/gtest.h>

#include "tests/engine/client/cl_test_env.h"
#include "engine/foundation/pmove.h"
#include "engine/foundation/foundation_testing.h"
#include "support/pm_fixture.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/net/cl_parse.h"

namespace {

using clenv::Has;

class ClPredict : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        std::string error;
        ASSERT_TRUE(PmFixture_LoadMap("box_room", &error)) << error;
        Pm_ResetSteering();
        cls.state = CONN_ACTIVE;
        cls.channel.incoming_acknowledged = 10;
        cls.channel.outgoing_sequence = 11;
        cl.frame.valid = 1;
        cl.frame.player_state.move = PmFixture_StateAt(-64, 0, 24);
        cl.player_number = 0;
    }
    // Queues a command as the move sender does: into the ring slot of the
    // outgoing sequence, then the sequence moves on.
    void Queue(const UserCommand& cmd) {
        cl.cmds[cls.channel.outgoing_sequence & CMD_MASK] = cmd;
        cls.channel.outgoing_sequence++;
    }
    void AddSolidEntity(int number, const Vector3& origin, int solid) {
        EntityState& e = cl.parse_ring[(cl.frame.first_entity + cl.frame.entity_count) & CL_ParseRingMask()];
        e = EntityState{};
        e.number = number;
        e.origin = origin;
        e.solid = solid;
        cl.frame.entity_count++;
    }
};

// Packed box of a 32 x 32 x 56 character: x = 16, down 24, up 32.
constexpr int kBoxSolid = 2 | (3 << 5) | (8 << 10);

TEST_F(ClPredict, SolidCodesUnpackToBoxes) {
    Vector3 mins{}, maxs{};
    CL_SolidBox(kBoxSolid, mins, maxs);
    EXPECT_EQ(mins, (Vector3{-16, -16, -24}));
    EXPECT_EQ(maxs, (Vector3{16, 16, 32}));
}

TEST_F(ClPredict, ResultEqualsTheSharedMovementOverTheSameCommands) {
    std::vector<UserCommand> cmds;
    for (int i = 0; i < 12; ++i) cmds.push_back(PmFixture_Command(50, 200, i % 3 == 0 ? 100 : 0, i == 4 ? 200 : 0,
                                                                  0, static_cast<float>(i * 10)));
    for (const UserCommand& c : cmds) Queue(c);
    CL_PredictPlayerMove();

    PlayerMoveState state = cl.frame.player_state.move;
    PlayerMove pm{};
    Pm_ResetSteering();
    for (const UserCommand& c : cmds) {
        pm = PmFixture_Record(state, c);
        Pm_PlayerMove(&pm);
        state = pm.state;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cl.predicted_origin[i], static_cast<float>(state.origin[i]) * 0.125f);
    EXPECT_EQ(cl.predicted_angles, pm.view_angles);
    // Each command's result is kept for the miss measure.
    const int last = (cls.channel.outgoing_sequence - 1) & CMD_MASK;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cl.predicted_origins[last][i], state.origin[i]);
}

TEST_F(ClPredict, NoPacketLossLeavesNoCorrection) {
    Cvar_SetForced("cl_showmiss", "1");
    PlayerMoveState server = cl.frame.player_state.move;
    int server_ran = cls.channel.incoming_acknowledged;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        Queue(PmFixture_Command(25, frame < 20 ? 300 : -200, frame % 7 == 0 ? 150 : 0, frame == 12 ? 300 : 0, 0,
                                static_cast<float>(frame * 4)));
        CL_PredictPlayerMove();
        // The server is two commands behind: it runs what arrived and sends a frame.
        while (server_ran < cls.channel.outgoing_sequence - 3) {
            ++server_ran;
            PlayerMove pm = PmFixture_Record(server, cl.cmds[server_ran & CMD_MASK]);
            Pm_PlayerMove(&pm);
            server = pm.state;
        }
        cl.frame.player_state.move = server;
        cls.channel.incoming_acknowledged = server_ran;
        CL_MeasurePredictionMiss();
        EXPECT_EQ(cl.prediction_error, (Vector3{0, 0, 0}));
    }
    EXPECT_FALSE(Has(clenv::console, "prediction miss"));
}

TEST_F(ClPredict, MissesAreMeasuredAndTeleportsForgotten) {
    Cvar_SetForced("cl_showmiss", "1");
    cl.frame.server_frame = 77;
    const int slot = cls.channel.incoming_acknowledged & CMD_MASK;
    struct Case {
        int dx, dz;
        Vector3 error;
    };
    const Case cases[] = {
        {16, 8, {2, 0, 1}},     // a small miss decays from here
        {640, 0, {80, 0, 0}},   // exactly 80 units is still a miss
        {648, 0, {0, 0, 0}},    // beyond 80 units: a teleport
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        clenv::console.clear();
        const PlayerMoveState& m = cl.frame.player_state.move;
        cl.predicted_origins[slot][0] = static_cast<int16_t>(m.origin[0] - c.dx);
        cl.predicted_origins[slot][1] = m.origin[1];
        cl.predicted_origins[slot][2] = static_cast<int16_t>(m.origin[2] - c.dz);
        CL_MeasurePredictionMiss();
        EXPECT_EQ(cl.prediction_error, c.error);
        EXPECT_EQ(Has(clenv::console, "prediction miss on 77: " + std::to_string(c.dx + c.dz)), c.dx <= 640);
    }
}

TEST_F(ClPredict, TooManyUnacknowledgedCommandsStopPrediction) {
    Cvar_SetForced("cl_showmiss", "1");
    cl.predicted_origin = {1, 2, 3};
    // 62 commands sent since the acknowledged one (the sequence is 63 ahead) still predict.
    for (int i = 0; i < 62; ++i) Queue(PmFixture_Command(10, 100, 0, 0));
    CL_PredictPlayerMove();
    EXPECT_NE(cl.predicted_origin, (Vector3{1, 2, 3}));

    cl.predicted_origin = {1, 2, 3};
    Queue(PmFixture_Command(10, 100, 0, 0));
    CL_PredictPlayerMove();
    EXPECT_EQ(cl.predicted_origin, (Vector3{1, 2, 3}));
    EXPECT_TRUE(Has(clenv::console, "exceeded CMD_BACKUP\n"));
}

TEST_F(ClPredict, StairStepsAreSmoothed) {
    struct Case {
        int step;
        bool smoothed;
    };
    const Case cases[] = {{64, true}, {100, true}, {159, true}, {160, false}, {63, false}};
    cls.real_time = 10000;
    cls.frame_time = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        cl.predicted_step = 0;
        // No command to run: the result is the frame's own state.
        cls.channel.outgoing_sequence = cls.channel.incoming_acknowledged + 1;
        cl.frame.player_state.move.move_flags = MOVE_GROUNDED;
        const int z = cl.frame.player_state.move.origin[2];
        cl.predicted_origins[(cls.channel.outgoing_sequence - 2) & CMD_MASK][2] = static_cast<int16_t>(z - c.step);
        CL_PredictPlayerMove();
        EXPECT_EQ(cl.predicted_step, c.smoothed ? static_cast<float>(c.step) * 0.125f : 0.0f);
        if (c.smoothed) {
            EXPECT_EQ(cl.predicted_step_time, 10000 - 50);
        }
    }
}

TEST_F(ClPredict, SolidEntitiesOfTheFrameBlockButNotThePlayersOwn) {
    auto run = [&]() {
        cls.channel.incoming_acknowledged = 10;
        cls.channel.outgoing_sequence = 11;
        for (int i = 0; i < 20; ++i) Queue(PmFixture_Command(50, 400, 0, 0));
        CL_PredictPlayerMove();
        return cl.predicted_origin[0];
    };
    const float open = run();
    EXPECT_GT(open, 40.0f);

    AddSolidEntity(1, {40, 0, 24}, kBoxSolid);   // the player's own entity (player 0)
    EXPECT_EQ(run(), open);

    AddSolidEntity(7, {40, 0, 24}, kBoxSolid);
    const float blocked = run();
    EXPECT_LE(blocked, 40.0f - 16.0f - 16.0f + 0.125f);

    // The trace names the entity it hit (starting clear of the floor).
    const TraceResult tr = CL_PredictTrace({-64, 0, 32}, {-16, -16, -24}, {16, 16, 32}, {64, 0, 32});
    EXPECT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.entity, CL_TraceMarker(7));
    cl_trace_entities = 0;
    EXPECT_EQ(CL_PredictTrace({-64, 0, 32}, {-16, -16, -24}, {16, 16, 32}, {64, 0, 32}).fraction, 1.0f);
    cl_trace_entities = 1;
}

TEST_F(ClPredict, ALevelsClipsAreNotAskedOfTheNextLevelsWorld) {
    // The level registers its door ("*1", model slot 2) under the world it
    // loaded; the door stands in the doorway ahead of the player.
    clenv::Developer(true);
    unsigned checksum = 0;
    CMod_LoadBrushModel("maps/door_rooms.bsp", 1, &checksum);
    cl.clip_world = CM_WorldSerial();
    cl.model_clip[2] = CM_InlineModel("*1");
    snprintf(cl.config_strings[CONFIG_MODELS + 2], CONFIGSTRING_SIZE, "*1");
    AddSolidEntity(5, {0, 0, 0}, 31);
    cl.parse_ring[(cl.frame.first_entity + cl.frame.entity_count - 1) & CL_ParseRingMask()].model_index = 2;
    auto walk = [&]() {
        cls.channel.incoming_acknowledged = 10;
        cls.channel.outgoing_sequence = 11;
        for (int i = 0; i < 20; ++i) Queue(PmFixture_Command(50, 400, 0, 0));
        CL_PredictPlayerMove();
        return cl.predicted_origin[0];
    };
    EXPECT_LE(walk(), -8.0f - 16.0f + 0.125f) << "the door stops the player";
    // The client's own load of the same map keeps the world and its clips.
    CMod_LoadBrushModel("maps/door_rooms.bsp", 1, &checksum);
    EXPECT_TRUE(CL_ClipWorldCurrent());
    EXPECT_LE(walk(), -8.0f - 16.0f + 0.125f);

    // A local server loads its next map: until this client registers a
    // level again, nothing of this one is asked of the new world.
    CMod_LoadBrushModel("maps/box_room.bsp", 0, &checksum);
    EXPECT_FALSE(CL_ClipWorldCurrent());
    cl.predicted_origin = {1, 2, 3};
    EXPECT_NO_THROW(walk());
    EXPECT_EQ(cl.predicted_origin, (Vector3{1, 2, 3}));
    EXPECT_EQ(CL_PredictContents({0, 0, 48}), 0);
    const TraceResult tr = CL_PredictTrace({-64, 0, 32}, {-16, -16, -24}, {16, 16, 32}, {64, 0, 32});
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.end, (Vector3{64, 0, 32}));
    ASSERT_NE(tr.surface, nullptr);
    // A late row of the old level names a model the new world lacks.
    ref.LoadModel = [](const char*) -> RefModel* { return nullptr; };
    cl.refresh_prepared = 1;
    EXPECT_NO_THROW(CL_ApplyConfigString("*1", CONFIG_MODELS + 2, nullptr));
    EXPECT_EQ(cl.model_clip[2], nullptr);
    EXPECT_FALSE(Has(clenv::console, "bad node")) << clenv::console;
}

TEST_F(ClPredict, WithoutPredictionTheViewFollowsTheServersAngles) {
    Cvar_SetForced("cl_predict", "0");
    cl.view_angles = {10, 20, 0};
    cl.frame.player_state.move.angle_offsets[YAW] = 16384;   // 90 degrees
    cl.predicted_origin = {5, 5, 5};
    Queue(PmFixture_Command(50, 400, 0, 0));
    CL_PredictPlayerMove();
    EXPECT_EQ(cl.predicted_angles, (Vector3{10, 110, 0}));
    EXPECT_EQ(cl.predicted_origin, (Vector3{5, 5, 5}));
    Cvar_SetForced("cl_predict", "1");

    // Nothing runs while paused or before the connection is active.
    Cvar_SetForced("paused", "1");
    CL_PredictPlayerMove();
    EXPECT_EQ(cl.predicted_origin, (Vector3{5, 5, 5}));
    Cvar_SetForced("paused", "0");
}

}  // namespace
