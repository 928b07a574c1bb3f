// The driven car on a flat lot with the shared player movement: the
// throttle, steering and grip rules, the engine speed, the yaw, the wheels,
// the gears, the pool of 64 cars and what a hostile or odd command does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// The shared movement is the engine's; the game tests link it directly so
// the game calls the very routine the server hands it.
#include "engine/foundation/pmove.cpp"

#include "game/base/utils.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/player/vehicle.h"
#include "support/world_fixture.h"
#include "engine/foundation/foundation_testing.h"

namespace {

constexpr const char* INFO = "\\name\\Driver\\skin\\male_thug/001 002 003\\ver\\120";
constexpr uint32_t FL_VEHICLE = 0x10000;

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

UserCommand Command(int forward, int side = 0, int msec = 100) {
    UserCommand cmd{};
    cmd.msec = static_cast<uint8_t>(msec);
    cmd.forward_move = static_cast<int16_t>(forward);
    cmd.side_move = static_cast<int16_t>(side);
    return cmd;
}

bool Finite(const Vector3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

class VehicleTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Pm_ResetSteering();
    }

    // The car lot with a player whose body is a car, settled on the floor.
    Edict* EnterLot(const CvarList& extra = {}) {
        // The car step's trace line is printed for a developer.
        CvarList vars = {{"g_vehicle_test", "4"}, {"developer", "1"}};
        vars.insert(vars.end(), extra.begin(), extra.end());
        Restart(vars);
        g_engine.player_move = Pm_PlayerMove;
        LoadGameMap("car_lot");
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        Edict* ent = Ent(1);
        EXPECT_TRUE(ent->flags & FL_VEHICLE);
        for (int i = 0; i < 5; ++i) {
            Step(ent, Command(0));
        }
        return ent;
    }

    void Step(Edict* ent, UserCommand cmd) {
        exports->client_think(ent, &cmd);
        RunFrames(1);
    }

    void Gear(Edict* ent, const char* command) {
        Fake().args = {command};
        exports->client_command(ent);
    }

    int WheelCount() { return CountClass(VEHICLE_WHEEL_CLASSNAME); }
};

TEST_F(VehicleTest, ForwardDrivesInAGearSteeringTurnsAndTheWheelsFollow) {
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(ent->vehicle_index, 1);
    EXPECT_EQ(car->gear, VEHICLE_GEAR_NEUTRAL);
    EXPECT_EQ(WheelCount(), 4);
    EXPECT_NEAR(ent->s.origin[2], 24.125f, 0.01f);
    // The movement is the server's alone, and the client does not turn the view.
    EXPECT_TRUE(ent->client->ps.move.move_flags & MOVE_NOT_PREDICTED);
    EXPECT_EQ(ent->client->ps.move.move_type, PMT_FROZEN);

    // Neutral: the engine races, the car stands.
    const Vector3 start = ent->s.origin;
    for (int i = 0; i < 5; ++i) {
        Step(ent, Command(400));
    }
    EXPECT_EQ(ent->s.origin, start);
    EXPECT_FLOAT_EQ(car->engine_rpm, 8000.0f);

    for (int i = 0; i < 5; ++i) {
        Step(ent, Command(0));   // back to idle
    }
    Gear(ent, "gear_up");
    EXPECT_EQ(car->gear, 2);   // 1st
    Fake().dev_prints.clear();
    for (int i = 0; i < 10; ++i) {
        Step(ent, Command(400));
    }
    // A slow start: the rear wheels spin and catch again.
    EXPECT_GT(ent->s.origin[0], start[0] + 20.0f);
    EXPECT_GT(car->velocity[0], 30.0f);
    EXPECT_NEAR(ent->s.origin[1], start[1], 0.2f);
    EXPECT_EQ(ent->s.origin, car->origin);
    const std::string text = Fake().DevText();
    EXPECT_EQ(Count(text, "Thr="), 10) << text;
    EXPECT_EQ(Count(text, "G=1st Tw="), 10) << text;
    EXPECT_EQ(Count(text, "Erpm="), 10) << text;
    EXPECT_EQ(Count(text, "YawVel="), 10) << text;

    // Full side move to the right turns the car right (its yaw falls).
    for (int i = 0; i < 10; ++i) {
        Step(ent, Command(400, 400));
    }
    EXPECT_LT(car->steer, 0.0f);
    EXPECT_LT(car->angular_velocity[YAW], 0.0f);
    EXPECT_LT(car->angles[YAW], -1.0f);
    EXPECT_LT(car->velocity[1], -5.0f);   // the motion follows the heading
    EXPECT_TRUE(Fake().DevText().find("YawAdjust=") != std::string::npos);
    EXPECT_EQ(ent->client->ps.view_angles, car->angles);

    // The wheels sit at the body's corners, the front ones turned by the steering.
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(car->angles, &forward, &right, &up);
    const float signs[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    const int wheel_model = g_engine.register_model("models/vehicles/cars/misc/wheel.md2");
    for (int k = 0; k < 4; ++k) {
        const Edict* wheel = car->wheels[static_cast<size_t>(k)];
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(wheel->s.model_index, wheel_model);
        for (int i = 0; i < 3; ++i) {
            const float expected = car->origin[i] + forward[i] * signs[k][0] * 250.0f / 8.0f +
                                   right[i] * signs[k][1] * 150.0f / 8.0f + up[i] * (29.0f * 0.25f - 24.0f);
            EXPECT_NEAR(wheel->s.origin[i], expected, 0.01f) << k << " " << i;
        }
        EXPECT_NEAR(wheel->s.angles[YAW], car->angles[YAW] + (k < 2 ? car->steer : 0.0f), 0.001f) << k;
    }
}

TEST_F(VehicleTest, TheBlockStopsTheCar) {
    Edict* ent = EnterLot();
    Gear(ent, "gear_up");
    for (int i = 0; i < 80; ++i) {
        Step(ent, Command(400));
    }
    // The block's west face is at x 600; the body is 16 wide.
    EXPECT_LE(ent->s.origin[0], 584.5f);
    EXPECT_GT(ent->s.origin[0], 500.0f);
}

// A car driven into the block, steered along it, then shifted into Reverse
// backs away from it: in Reverse the throttle drives the car backward. Its
// yaw rate follows the steering the other way round while it backs up and
// never runs away, whatever the wall does to its motion.
TEST_F(VehicleTest, AfterTheBlockReverseBacksAwayAndTheYawStaysBounded) {
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    Gear(ent, "gear_up");
    struct Leg {
        const char* shift;
        int forward;
        int side;
        int steps;
    };
    // Into the block, along it with the wheel turned, then two shifts down
    // to Reverse and the throttle open, steering one way and the other.
    const Leg legs[] = {{nullptr, 400, 0, 80},      {nullptr, 400, -400, 40}, {"gear_down", 0, 0, 1},
                        {"gear_down", 400, 0, 30}, {nullptr, 400, 400, 30},   {nullptr, 400, -400, 30}};
    // The fastest the wanted rate can be at these speeds: speed / (length / 4)
    // times the full steering angle.
    constexpr float RATE_BOUND = 4096.0f / (250.0f * 0.25f) * 40.0f;
    Vector3 at_block{};
    bool shifted = false;
    for (const Leg& leg : legs) {
        if (leg.shift) {
            Gear(ent, leg.shift);
        }
        if (car->gear == 0 && !shifted) {
            shifted = true;
            at_block = ent->s.origin;
        }
        for (int i = 0; i < leg.steps; ++i) {
            Step(ent, Command(leg.forward, leg.side));
            ASSERT_TRUE(Finite(car->origin) && Finite(car->velocity) && Finite(car->angles) &&
                        Finite(car->angular_velocity))
                << "gear " << car->gear << " step " << i;
            ASSERT_LE(std::fabs(car->angular_velocity[YAW]), RATE_BOUND) << "gear " << car->gear << " step " << i;
        }
    }
    ASSERT_EQ(car->gear, 0);
    // The block's face is at x 600: the car stood against it, then backed
    // well away from it.
    EXPECT_GT(at_block[0], 400.0f);
    EXPECT_GT(std::hypot(ent->s.origin[0] - at_block[0], ent->s.origin[1] - at_block[1]), 64.0f);
    EXPECT_LT(ent->s.origin[0], at_block[0]);
}

// Backing up with the wheel turned left swings the nose the other way from
// driving forward with it.
TEST_F(VehicleTest, BackingUpTurnsTheOtherWay) {
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    Gear(ent, "gear_down");   // Reverse
    ASSERT_EQ(car->gear, 0);
    for (int i = 0; i < 30; ++i) {
        Step(ent, Command(400));
    }
    ASSERT_LT(car->velocity[0], -10.0f) << "the car does not back up";
    const float yaw = car->angles[YAW];
    for (int i = 0; i < 10; ++i) {
        Step(ent, Command(400, -400));   // wheel to the left
    }
    EXPECT_GT(car->steer, 0.0f);
    EXPECT_LT(car->angular_velocity[YAW], 0.0f);
    EXPECT_LT(car->angles[YAW], yaw);
}

// In Neutral the car neither accelerates nor brakes, and the engine runs
// at the throttle's speed.
struct NeutralCase {
    int forward;
    float rpm;
};
void PrintTo(const NeutralCase& c, std::ostream* os) { *os << "forward " << c.forward; }

class VehicleNeutralTest : public VehicleTest, public ::testing::WithParamInterface<NeutralCase> {};

TEST_P(VehicleNeutralTest, EngineFollowsTheThrottleAndTheCarKeepsItsSpeed) {
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    car->velocity = {120.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i) {
        Step(ent, Command(GetParam().forward));
        EXPECT_NEAR(car->velocity[0], 120.0f, 0.001f) << i;
    }
    EXPECT_FLOAT_EQ(car->throttle_rpm, GetParam().rpm);
    EXPECT_FLOAT_EQ(car->engine_rpm, GetParam().rpm);
}

INSTANTIATE_TEST_SUITE_P(Throttle, VehicleNeutralTest,
                         ::testing::Values(NeutralCase{0, 1000.0f}, NeutralCase{400, 8000.0f},
                                           NeutralCase{200, 4500.0f}, NeutralCase{-58, 0.0f},
                                           NeutralCase{-400, 0.0f}),
                         [](const ::testing::TestParamInfo<NeutralCase>& param_info) {
                             const int f = param_info.param.forward;
                             return (f < 0 ? "Back" : "Forward") + std::to_string(f < 0 ? -f : f);
                         });

// One 100 ms step from a set throttle and steering angle: the throttle moves
// at most 2000, the steering 7.5 degrees (15 back to the centre or across).
struct RateCase {
    const char* label;
    float throttle;
    int forward;
    float steer;
    int side;
    float speed;
    float throttle_after;
    float steer_after;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.label; }

class VehicleRateTest : public VehicleTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(VehicleRateTest, ThrottleAndSteeringMoveAtTheirRates) {
    const RateCase& c = GetParam();
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    car->throttle_rpm = c.throttle;
    car->steer = c.steer;
    car->velocity = {c.speed, 0.0f, 0.0f};
    Step(ent, Command(c.forward, c.side));
    EXPECT_FLOAT_EQ(car->throttle_rpm, c.throttle_after);
    EXPECT_NEAR(car->steer, c.steer_after, 0.0001f);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, VehicleRateTest,
    ::testing::Values(RateCase{"TowardATarget", 0, 400, 0, 400, 0, 2000, -7.5f},
                      RateCase{"BackToTheCentre", 8000, 0, -7.5f, 0, 0, 6000, 0},
                      RateCase{"CentringFromTheLeft", 1000, 0, 30, 0, 0, 1000, 15},     // 150 a second
                      RateCase{"CentringFromTheRightCountsAsAcross", 1000, 0, -30, 0, 0, 1000, 0},
                      RateCase{"AcrossToTheLeft", 1000, 0, -30, -400, 0, 1000, -15},   // twice 75
                      RateCase{"AcrossToTheRight", 1000, 0, 10, 400, 0, 1000, -5},
                      RateCase{"FullRightAtRest", 1000, 0, -38, 400, 0, 1000, -40},
                      RateCase{"FullLeftAtRest", 1000, 0, 38, -400, 0, 1000, 40},
                      RateCase{"HalfTheLimitAt1500", 1000, 0, -19, 400, 1500, 1000, -20}),
    [](const ::testing::TestParamInfo<RateCase>& param_info) { return std::string(param_info.param.label); });

TEST_F(VehicleTest, GripAndEngineSpeedStayInTheirBoundsOnAHardDrive) {
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    struct Leg {
        const char* shift;   // before the leg, or none
        int forward;
        int side;
        int steps;
    };
    const Leg legs[] = {{"gear_up", 400, 0, 12}, {"gear_up", 400, 200, 6}, {"gear_up", 400, -400, 6},
                        {nullptr, 0, 0, 6},      {"gear_down", 400, 0, 4}, {"gear_down", 0, 0, 6},
                        {"gear_down", 400, 0, 6}, {"gear_down", 400, 400, 10}};
    bool slipped = false;
    for (const Leg& leg : legs) {
        if (leg.shift) {
            Gear(ent, leg.shift);
        }
        for (int i = 0; i < leg.steps; ++i) {
            const VehicleState before = *car;
            Step(ent, Command(leg.forward, leg.side));
            ASSERT_GE(car->rear_grip, 0.1f);
            ASSERT_LE(car->rear_grip, 1.0f);
            if (car->gear == VEHICLE_GEAR_NEUTRAL) {
                continue;
            }
            Vector3 forward;
            Ang_ToVectors(before.angles, &forward, nullptr, nullptr);
            Vector3 direction;
            const float speed = Vec_NormalizeTo({before.velocity[0], before.velocity[1], 0.0f}, direction);
            const float road = speed > 0.0f ? speed * (std::fabs(Vec_Dot(direction, forward)) + 1.0f) * 0.5f : 0.0f;
            const float wheel_rpm = std::min(8000.0f, Vehicle_SpeedToRpm(*car, road));
            if (car->rear_grip >= 1.0f) {
                EXPECT_LE(car->engine_rpm, 8000.0f);
                EXPECT_FLOAT_EQ(car->engine_rpm, wheel_rpm);
            } else {
                slipped = true;
                EXPECT_GE(car->engine_rpm, std::min(wheel_rpm, car->throttle_rpm) - 0.01f);
                EXPECT_LE(car->engine_rpm, std::max(wheel_rpm, car->throttle_rpm) + 0.01f);
            }
        }
    }
    EXPECT_TRUE(slipped) << "the drive never lost grip";
}

TEST_F(VehicleTest, AStandingCarStopsTurningAtOnce) {
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->velocity[0], 0.0f);
    ASSERT_EQ(car->velocity[1], 0.0f);
    car->angular_velocity[YAW] = 90.0f;
    const float yaw = car->angles[YAW];
    Step(ent, Command(0, 400));
    EXPECT_EQ(car->angular_velocity[YAW], 0.0f);
    EXPECT_EQ(car->angles[YAW], yaw);
}

// The car step's trace is a developer's: without `developer` the car
// drives the same and prints nothing.
TEST_F(VehicleTest, TheStepTraceIsPrintedOnlyForADeveloper) {
    Edict* ent = EnterLot({{"developer", "0"}});
    Gear(ent, "gear_up");
    Fake().dev_prints.clear();
    const Vector3 start = ent->s.origin;
    for (int i = 0; i < 10; ++i) {
        Step(ent, Command(400));
    }
    EXPECT_GT(ent->s.origin[0], start[0] + 20.0f);
    EXPECT_EQ(Count(Fake().DevText(), "Thr="), 0) << Fake().DevText();
}

TEST_F(VehicleTest, ACommandOfNoDurationChangesNothing) {
    Restart({{"g_vehicle_test", "4"}});
    g_engine.player_move = Pm_PlayerMove;
    LoadGameMap("car_lot");
    char info[MAX_INFO_STRING];
    std::strcpy(info, INFO);
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Edict* ent = Ent(1);
    Fake().dev_prints.clear();
    Step(ent, Command(400, 400, 0));
    EXPECT_EQ(ent->vehicle_index, 0);   // no car taken yet
    EXPECT_EQ(Count(Fake().DevText(), "Thr="), 0);

    Step(ent, Command(0));
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    Gear(ent, "gear_up");
    Step(ent, Command(400));
    const VehicleState before = *car;
    Step(ent, Command(400, 400, 0));
    EXPECT_EQ(std::memcmp(&before, car, sizeof(before)), 0);
}

TEST_F(VehicleTest, HostileMovesAndShortCommandsKeepEveryValueFinite) {
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    const int moves[][3] = {{32767, -32768, 1}, {-32768, 32767, 255}, {32767, 32767, 1}, {0, 0, 255}};
    for (int i = 0; i < 120; ++i) {
        if (i % 17 == 0) {
            Gear(ent, i % 2 ? "gear_down" : "gear_up");
        }
        const int* m = moves[i % 4];
        Step(ent, Command(m[0], m[1], m[2]));
        ASSERT_TRUE(Finite(car->origin) && Finite(car->velocity) && Finite(car->angles) &&
                    Finite(car->angular_velocity))
            << i;
        ASSERT_TRUE(std::isfinite(car->engine_rpm) && std::isfinite(car->throttle_rpm) && std::isfinite(car->steer))
            << i;
        ASSERT_GE(car->rear_grip, 0.1f);
        ASSERT_LE(car->rear_grip, 1.0f);
        // Positions and speeds stay what the movement's 16-bit eighths hold.
        for (int k = 0; k < 3; ++k) {
            ASSERT_LE(std::fabs(car->velocity[k]), 4096.0f);
            ASSERT_LE(std::fabs(car->origin[k]), 4096.0f);
        }
    }
}

// gear_up stops at the top gear; gear_down below Reverse wraps to the top.
struct GearCase {
    int from;
    const char* command;
    int to;
};

void PrintTo(const GearCase& c, std::ostream* os) { *os << c.command << " from " << c.from; }

class VehicleGearTest : public VehicleTest, public ::testing::WithParamInterface<GearCase> {};

TEST_P(VehicleGearTest, ShiftsWithinTheGearTable) {
    Edict* ent = EnterLot();
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    car->gear = GetParam().from;
    Fake().client_prints.clear();
    Gear(ent, GetParam().command);
    EXPECT_EQ(car->gear, GetParam().to);
    EXPECT_TRUE(Fake().client_prints.empty());
}

INSTANTIATE_TEST_SUITE_P(Gears, VehicleGearTest,
                         ::testing::Values(GearCase{1, "gear_up", 2}, GearCase{5, "gear_up", 6},
                                           GearCase{6, "gear_up", 6}, GearCase{3, "gear_down", 2},
                                           GearCase{0, "gear_down", 6}),
                         [](const ::testing::TestParamInfo<GearCase>& param_info) {
                             return std::string(param_info.param.command) + "_from_" + std::to_string(param_info.param.from);
                         });

TEST_F(VehicleTest, GearsWithoutACarAnswerSo) {
    Edict* ent = EnterLot();
    for (const int index : {0, -3, 65, 999}) {
        ent->vehicle_index = index;
        for (const char* command : {"gear_up", "gear_down"}) {
            Fake().client_prints.clear();
            Gear(ent, command);
            ASSERT_EQ(Fake().client_prints.size(), 1u) << index;
            EXPECT_EQ(Fake().client_prints[0].second, "You aren't in a vehicle, can't change gears.\n");
        }
    }
}

// ---------------------------------------------------------------------------
// The pool: 64 cars for 65 drivers, slots of drivers that left, indexes that
// name nothing or somebody else's car, and a new level.

// The body stays where it stands: only the results a move always gives.
void StillMove(PlayerMove* move) {
    move->box_min = {-16.0f, -16.0f, -24.0f};
    move->box_max = {16.0f, 16.0f, 48.0f};
    move->view_height = 36.0f;
    move->ground = g_edicts;
}

class VehiclePoolTest : public VehicleTest {
protected:
    static constexpr int DRIVERS = MAX_VEHICLES + 1;

    void StartDrivers() {
        Restart({{"maxclients", "65"}, {"g_vehicle_test", "4"}});
        g_engine.player_move = StillMove;
        SpawnWorld();
        for (int i = 1; i <= DRIVERS; ++i) {
            Edict* e = Ent(i);
            e->in_use = 1;
            e->flags |= FL_VEHICLE;
            e->movetype = MOVETYPE_WALK;
            e->s.origin = {static_cast<float>(i * 10), 0.0f, 24.0f};
        }
    }

    void Drive(Edict* e) {
        UserCommand cmd = Command(0);
        exports->client_think(e, &cmd);
    }
};

TEST_F(VehiclePoolTest, SixtyFourCarsAndTheNextDriverGetsNone) {
    StartDrivers();
    for (int i = 1; i <= DRIVERS; ++i) {
        Drive(Ent(i));
    }
    for (int i = 1; i <= MAX_VEHICLES; ++i) {
        ASSERT_EQ(Ent(i)->vehicle_index, i);
        ASSERT_NE(Vehicle_Of(Ent(i)), nullptr);
    }
    Edict* last = Ent(DRIVERS);
    EXPECT_EQ(last->vehicle_index, 0);
    EXPECT_EQ(Vehicle_Of(last), nullptr);
    EXPECT_EQ(WheelCount(), 4 * MAX_VEHICLES);

    // A driver who left frees his slot; its wheels go with it.
    Ent(3)->in_use = 0;
    Drive(last);
    EXPECT_EQ(last->vehicle_index, 3);
    ASSERT_NE(Vehicle_Of(last), nullptr);
    EXPECT_EQ(Vehicle_Of(last)->origin, last->s.origin);
    EXPECT_EQ(WheelCount(), 4 * MAX_VEHICLES);

    // So does a driver that is no player any more; the one who came back
    // finds his old slot taken and gets that one.
    Ent(7)->client = nullptr;
    Ent(3)->in_use = 1;
    Drive(Ent(3));
    EXPECT_EQ(Ent(3)->vehicle_index, 7);
    EXPECT_EQ(Ent(DRIVERS)->vehicle_index, 3);
    EXPECT_EQ(WheelCount(), 4 * MAX_VEHICLES);
}

TEST_F(VehiclePoolTest, AnIndexNamingNothingOrAnotherCarTakesAFreshSlot) {
    StartDrivers();
    Drive(Ent(1));
    Drive(Ent(2));
    VehicleState* first = Vehicle_Of(Ent(1));
    ASSERT_NE(first, nullptr);
    first->gear = 4;

    for (const int index : {1, 0, -5, 65, 9999}) {
        Edict* e = Ent(5);
        e->vehicle_index = index;
        Drive(e);
        EXPECT_EQ(e->vehicle_index, 3) << index;   // the first free slot, the same each time
        EXPECT_EQ(Vehicle_Of(Ent(1)), first) << index;
        EXPECT_EQ(first->gear, 4) << index;
    }
    EXPECT_EQ(WheelCount(), 12);
}

TEST_F(VehiclePoolTest, ANewLevelFreesEverySlot) {
    StartDrivers();
    Drive(Ent(1));
    Drive(Ent(2));
    SpawnWorld();   // a new level: the entities, wheels included, are gone
    for (int i = 1; i <= 2; ++i) {
        Edict* e = Ent(i);
        e->in_use = 1;
        e->flags |= FL_VEHICLE;
        EXPECT_EQ(Vehicle_Of(e), nullptr);
    }
    Drive(Ent(2));
    EXPECT_EQ(Ent(2)->vehicle_index, 1);
    EXPECT_EQ(WheelCount(), 4);
}

TEST_F(VehicleTest, ACarReadBackFromASavedLevelDrivesOnWithItsWheels) {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("bv_vehicle_" + std::to_string(::getpid()));
    fs::create_directories(base);
    const std::string level_path = (base / "car_lot.sav").string();

    Edict* ent = EnterLot();
    Gear(ent, "gear_up");
    for (int i = 0; i < 6; ++i) {
        Step(ent, Command(400));
    }
    const Vector3 saved = ent->s.origin;
    exports->write_level(level_path.c_str());
    for (int i = 0; i < 6; ++i) {
        Step(ent, Command(400));
    }
    exports->read_level(level_path.c_str());
    fs::remove_all(base);

    // The index came back with the entity; the car it named did not.
    ent = Ent(1);
    EXPECT_EQ(ent->vehicle_index, 1);
    EXPECT_EQ(Vehicle_Of(ent), nullptr);
    EXPECT_EQ(WheelCount(), 4);
    Step(ent, Command(0));
    VehicleState* car = Vehicle_Of(ent);
    ASSERT_NE(car, nullptr);
    EXPECT_NEAR(car->origin[0], saved[0], 1.0f);
    EXPECT_EQ(car->gear, VEHICLE_GEAR_NEUTRAL);
    EXPECT_EQ(WheelCount(), 4);   // the saved wheels, not four more
}

}  // namespace
