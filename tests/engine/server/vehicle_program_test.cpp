// The driven car in the whole program: "+set g_vehicle_test 4" and the car
// test lot, with the null renderer. The player's commands run the car step
// on the server, which prints its values once per command: forward opens the
// throttle, gear_up and gear_down shift, a side move steers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The number after "key=" in a line (spaces allowed after the '=').
int ValueOf(const std::string& line, const std::string& key) {
    const size_t at = line.find(key);
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + key.size());
}

// The car step's lines: from "Thr=" to the line end.
std::vector<std::string> StepLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("Thr=");
        if (at != std::string::npos && Has(line, "Erpm=")) {
            lines.push_back(line.substr(at));
        }
    }
    return lines;
}

TEST(VehicleProgram, TheCarOnTheTestLotAcceleratesShiftsAndSteers) {
    ScratchBase base;
    const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
    fs::create_symlink(library, base.root / "playrules.so");
    // The map command holds the rest of the script until the level has
    // begun; the client's sign-on takes some frames more before it passes
    // commands to the server.
    base.Write("main/car.cfg",
               "alias w10 \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\n"
               "alias w50 \"w10;w10;w10;w10;w10\"\n"
               "map cartest\nw50\nw50\nw50\nw50\nw50\nw50\ngear_up\n+forward\nw50\nw50\n+moveright\nw50\nw50\nw50\n-moveright\n-forward\n"
               "gear_down\nw50\nw50\nquit\n");

    const ProgramResult r = RunProgram(
        base.root, {"+set", "vid_ref", "null", "+set", "developer", "1", "+set", "g_vehicle_test", "4", "+exec",
                    "car.cfg"},
        40);
    ASSERT_TRUE(Has(r.output, "Loading ref_null.so")) << "the program did not start its client:\n" << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "Unknown command")) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR:")) << r.output;

    const std::vector<std::string> steps = StepLines(r.output);
    ASSERT_GE(steps.size(), 5u) << r.output;
    // One yaw line per step.
    size_t yaw_lines = 0;
    for (size_t at = r.output.find("YawVel="); at != std::string::npos; at = r.output.find("YawVel=", at + 1)) {
        ++yaw_lines;
    }
    EXPECT_EQ(yaw_lines, steps.size()) << r.output;

    // In 1st the throttle opens, the wheels drive and the car gets going;
    // the side move steers (to the right: a negative angle); back in Neutral
    // the engine runs at the throttle's speed.
    int first_throttle = -1;
    int last_throttle = -1;
    int top_speed = 0;
    bool steered = false;
    bool back_in_neutral = false;
    for (const std::string& line : steps) {
        if (Has(line, "G=1st ")) {
            EXPECT_TRUE(Has(line, " Tw=") && Has(line, " TwM=") && Has(line, " Af=")) << line;
            const int throttle = ValueOf(line, "Thr=");
            if (first_throttle < 0) first_throttle = throttle;
            last_throttle = throttle;
            top_speed = std::max(top_speed, ValueOf(line, "Spd="));
            steered = steered || ValueOf(line, "Str=") < 0;
        } else if (first_throttle >= 0 && Has(line, "G=Neutral ")) {
            back_in_neutral = true;
            EXPECT_EQ(ValueOf(line, "Thr="), ValueOf(line, "Erpm=")) << line;
        }
    }
    ASSERT_GE(first_throttle, 0) << "gear_up never reached the car:\n" << r.output;
    EXPECT_GT(last_throttle, first_throttle) << r.output;
    EXPECT_GT(top_speed, 0) << r.output;
    EXPECT_TRUE(steered) << r.output;
    EXPECT_TRUE(back_in_neutral) << r.output;
}

}  // namespace
