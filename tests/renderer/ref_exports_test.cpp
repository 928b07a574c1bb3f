// What the renderer libraries offer the loader: the entry, the patch record
// and one test hook each, nothing else.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/symbols.h"

namespace fs = std::filesystem;

namespace {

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
