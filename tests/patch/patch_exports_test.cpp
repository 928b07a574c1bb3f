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

namespace fs = std::filesystem;

namespace {

std::set<std::string> DefinedSymbols(const fs::path& library) {
    std::set<std::string> names;
    FILE* pipe = popen(("nm -D --defined-only '" + library.string() + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return names;
    std::array<char, 512> line;
    while (fgets(line.data(), line.size(), pipe)) {
        std::istringstream fields(line.data());
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        name = name.substr(0, name.find('@'));
        if (name.rfind("__odr_asan", 0) == 0) continue;   // the sanitizer's own markers
        names.insert(name);
    }
    pclose(pipe);
    return names;
}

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
