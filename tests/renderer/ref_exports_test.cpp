// What the renderer libraries offer the loader: the entry, the patch record
// and one test hook each, nothing else.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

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

TEST(RendererExports, TheEntryThePatchRecordAndOneTestHook) {
    const struct {
        const char* file;
        std::set<std::string> names;
    } cases[] = {
        {"ref_gl.so", {"GetRefAPI", "RefGl_TestReadPixels", "ref_patch_record"}},
        {"ref_null.so", {"GetRefAPI", "RefNull_TestLog", "ref_patch_record"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path library = fs::path(BV_OUT_DIR) / c.file;
        ASSERT_TRUE(fs::exists(library)) << "the renderer is not built";
        EXPECT_EQ(DefinedSymbols(library), c.names);
    }
}

}  // namespace
