// A server may set `fixedtime` and `timescale` on its clients. Whatever the
// number it sends, the client's clock goes on: the sign-on continues (the
// level's missing map is fetched) and the player's quit still quits, with
// and without the patch library, and the sanitizers see no overflow.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/net_test_server.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

// Each pair is sent as one server line, such as "fixedtime 3e9", by an in-process test server
// while the real client program signs on to it. A case runs twice, once per patch mode, and is
// judged by the client's exit status, its output and the map file it fetched.
struct StuffedTime {
    const char* variable;
    const char* value;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows "timescale nan" instead
// of raw bytes.
void PrintTo(const StuffedTime& c, std::ostream* out) { *out << c.variable << " " << c.value; }

std::string Name(const StuffedTime& c) {
    std::string name = std::string(c.variable) + "_";
    // Test names may hold only letters, digits and underscores: "-100000" gives
    // "fixedtime__100000". The cast is needed because isalnum is undefined for negative char
    // values.
    for (const char* p = c.value; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

std::vector<uint8_t> MapBytes() {
    // A missing file gives an empty vector, not an error, so the caller has to check the size.
    std::ifstream f(fs::path(BV_FIXTURE_DIR) / "maps" / "liquids.bsp", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Returns void because ASSERT_ macros leave the function with a plain return.
void SignOnWithTime(const StuffedTime& c, PatchMode mode) {
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    ScratchBase base;
    PlaceProgram(base.root, mode);
    NetTestServerOptions o;
    o.file = map;
    o.server_lines = {std::string(c.variable) + " " + c.value};
    NetTestServer server(std::move(o));
    ASSERT_GT(server.Port(), 0);
    // The script types quit only after the fetched map holds its BVMP mark, so a stalled download
    // is noticed before the client leaves.
    const KeyRun r = RunWithKeys(base, "until main/maps/netfetch.bsp BVMP\nframes 30\ntype quit\npress Return\n",
                                 {"+set", "clientport", "-1", "+connect", "127.0.0.1:" + std::to_string(server.Port())},
                                 120);
    const std::string& out = r.result.output;
    EXPECT_EQ(r.result.status, 0) << out;
    EXPECT_EQ(out.find("gave up waiting"), std::string::npos) << out;
    // UBSan prints "runtime error" and by default lets the program run on, so a zero exit status
    // alone would not reveal an overflow.
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(base.root / "main" / "maps" / "netfetch.bsp")) << server.Log();
}

class ServerTimeProgram : public ::testing::TestWithParam<StuffedTime> {};

TEST_P(ServerTimeProgram, TheClockGoesOnWithTheLibrary) { SignOnWithTime(GetParam(), PatchMode::With); }

TEST_P(ServerTimeProgram, TheClockGoesOnWithoutTheLibrary) { SignOnWithTime(GetParam(), PatchMode::Without); }

// 3e9 lies just above the signed 32-bit limit of 2147483647 and 1e30 is beyond 64 bits too, while
// 99999999 fits an int but is still huge. Every comparison with nan except != is false, so a plain
// range check can let it through.
const StuffedTime kBadTimes[] = {
    {"fixedtime", "3e9"},      {"fixedtime", "1e30"}, {"fixedtime", "-100000"}, {"fixedtime", "nan"},
    {"fixedtime", "inf"},      {"fixedtime", "99999999"},
    {"timescale", "3e9"},      {"timescale", "1e30"}, {"timescale", "-100000"}, {"timescale", "nan"},
    {"timescale", "inf"},      {"timescale", "99999999"},
};

INSTANTIATE_TEST_SUITE_P(BadValues, ServerTimeProgram, ::testing::ValuesIn(kBadTimes),
                         [](const ::testing::TestParamInfo<StuffedTime>& param) { return Name(param.param); });

}  // namespace
