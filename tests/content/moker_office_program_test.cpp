// Moker's empty office in the mill (content/maps/steel3.map), played by the
// real program and game library on a dedicated co-operative server. The
// player walks the hall along its north wall up to the office's east wall
// and back and learns nothing; with the office key he opens the office door
// and steps in, and only then thinks that Moker is not in his office.
#include <gtest/gtest.h>

#include <string>

#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace {

constexpr int kConnectMs = 20000;
constexpr uint8_t kMillLight = 150;
// Server frames (10 a second) the player stands in the office: the line
// comes as he steps in.
constexpr int kInOfficeFrames = 30;

// Places in the mill. The office fills x -400..-80, y 480..640 in the
// hall's north-west, its door in its south wall (x -200..-120).
constexpr float kNorthWallEast[2] = {400, 600};
constexpr float kBesideOffice[2] = {-40, 600};
constexpr float kBeforeOfficeDoor[2] = {-160, 420};
constexpr float kOfficeDoor[2] = {-160, 472};
constexpr float kInOffice[2] = {-160, 560};

constexpr const char* kLine = "scenaric/mokersnothere";

UserCommand Still() { return StillMove(kMillLight); }

TEST(MokerOfficeProgram, TheLineComesOnEnteringTheOfficeNotInTheHall) {
    ScratchBase base;
    ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "steel3"));
    ServerProcess host(base.root, StoryServerArgs("steel3"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    const Walk walk = StoryWalk(&host, Still());
    const auto where = [&] {
        const Vector3 o = PlayerOrigin(ann);
        return "player at " + std::to_string(o[0]) + " " + std::to_string(o[1]) + "; heard:" + LinesSince(ann) +
               "\n" + host.Output();
    };

    // Along the hall's north wall to the office's east wall and back.
    for (const auto* to : {kNorthWallEast, kBesideOffice, kNorthWallEast}) {
        ASSERT_TRUE(WalkTo(ann, to[0], to[1], walk)) << where();
    }
    EXPECT_EQ(HeardCount(ann, kLine), 0) << "the line comes in the hall; " << where();

    // The office key opens the office door; the player steps in.
    ann.SendString("give Office_Key");
    ASSERT_TRUE(WalkTo(ann, kBeforeOfficeDoor[0], kBeforeOfficeDoor[1], walk)) << where();
    float shut_height = 0;
    ASSERT_NE(UseUntilADoorRises(host, ann, Still(), kOfficeDoor[0], kOfficeDoor[1], &shut_height), 0)
        << "the office door opens; " << where();
    const size_t at_door = ann.Sounds().size();
    ASSERT_TRUE(WalkTo(ann, kInOffice[0], kInOffice[1], walk)) << where();
    const int in_office = ann.LastFrame().number;
    ASSERT_TRUE(StandUntil(host, ann, Still(),
                           [&] { return ann.LastFrame().number >= in_office + kInOfficeFrames; },
                           3 * kInOfficeFrames * 100 + 10000));
    EXPECT_EQ(HeardCount(ann, kLine, at_door), 1) << "the line on entering the office; " << where();
}

}  // namespace
