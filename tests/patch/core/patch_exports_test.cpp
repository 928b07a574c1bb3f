// What the patch library offers the loader: the socket names of the
// pass-through and its patch level, nothing else; its forwarders reach the
// stand-ins in sys/ from beside the program.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "sys/winsock_api.h"
#include "support/symbols.h"

namespace fs = std::filesystem;

namespace {

TEST(PatchExports, TheSocketNamesOfThePassThroughAndThePatchLevel) {
    const fs::path library = fs::path(BV_OUT_DIR) / "libwsock32.so";
    ASSERT_TRUE(fs::exists(library)) << "the patch library is not built";
    std::set<std::string> expected = DefinedSymbols(fs::path(BV_OUT_DIR) / "sys" / "libwsock32.so");
    ASSERT_EQ(expected.size(), 28u);
    expected.insert("patch");
    EXPECT_EQ(DefinedSymbols(library), expected);

    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto* level = static_cast<const char*>(dlsym(handle, "patch"));
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level, "12");

    // No engine record in this process: a plain pass-through.
    const auto startup = reinterpret_cast<decltype(&WSAStartup)>(dlsym(handle, "WSAStartup"));
    const auto to_net = reinterpret_cast<decltype(&WS_htons)>(dlsym(handle, "WS_htons"));
    ASSERT_TRUE(startup && to_net);
    WSADATA data;
    EXPECT_EQ(startup(WS_VERSION_1_1, &data), 0);
    EXPECT_EQ(startup(WS_VERSION_1_1, &data), 0);   // the second call only passes through
    EXPECT_EQ(to_net(0x1234), 0x3412);
}

}  // namespace
