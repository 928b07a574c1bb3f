// Story lines that the levels' scripts play as plain sounds on the player,
// played by the real program and game library on a dedicated co-operative
// server with the captions on: the player walks into the spot that tells
// him something, hears the line and finds its caption on the server's
// console. Each case is a level of the sample game, a walk and the line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace {

constexpr int kConnectMs = 20000;
constexpr int kCaptionMs = 20000;
constexpr uint8_t kLight = 150;

struct Spot {
    float x;
    float y;
};

struct StoryLineCase {
    const char* name;
    const char* map;
    std::vector<Spot> walk;   // the way to the spot, in order
    const char* sound;        // a part of the line's file name
    const char* caption;      // the caption line as the console shows it
};

// A case shows by its name in the test list.
void PrintTo(const StoryLineCase& c, std::ostream* os) {
    *os << c.name;
}

const StoryLineCase kCases[] = {
    // Radiocity: across the initiation line (x 256..288) towards the tunnels,
    // Butch calls that shooting is out.
    {"InitiationLine", "rc1", {{400, 0}}, "butch/noshooting", "<Butch> In there, no shooting. Crowbar only."},
    // The trainyard: the blown fuse box by the ladder on the east wall.
    {"BlownFuse", "ty1", {{560, -64}, {690, -64}}, "scenaric/need_fuse", "<Thug> Blown fuse. I need a fuse to get this going."},
};

class StoryCaptionsProgram : public ::testing::TestWithParam<StoryLineCase> {};

TEST_P(StoryCaptionsProgram, TheLineShowsItsCaption) {
    const StoryLineCase& c = GetParam();
    ScratchBase base;
    ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, c.map));
    ServerProcess host(base.root, StoryServerArgs(c.map, {"+set", "cl_captions", "1"}));
    ASSERT_TRUE(host.Ready()) << host.Output();
    TestClient ann("ann");
    const UserCommand still = StillMove(kLight);
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", still, kConnectMs));

    for (const Spot& s : c.walk) {
        ASSERT_TRUE(WalkTo(ann, s.x, s.y, StoryWalk(&host, still)))
            << "at " << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << "\n" << host.Output();
    }
    const bool shown = ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(still);
            return HeardCount(ann, c.sound) > 0 && host.Output().find(c.caption) != std::string::npos;
        },
        kCaptionMs);
    EXPECT_EQ(HeardCount(ann, c.sound), 1) << "the line plays once";
    EXPECT_TRUE(shown) << "no caption \"" << c.caption << "\"\n" << host.Output();
}

INSTANTIATE_TEST_SUITE_P(Levels, StoryCaptionsProgram, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
