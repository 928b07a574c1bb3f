// The main of a unit test program built from several test files
// (cmake/test_groups.cmake). --bv_source=<file> runs only the tests defined
// in that file (a path relative to tests/), so that each file stays a test
// of its own; a file of which the program holds no test fails, rather than
// passing empty. A --gtest_filter given as well runs over the whole program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool EndsWithPath(const std::string& path, const std::string& tail) {
  return path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
         path[path.size() - tail.size() - 1] == '/';
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string source;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--bv_source=", 12) == 0) {
      source = argv[i] + 12;
    } else {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
      return 2;
    }
  }
  if (!source.empty() && GTEST_FLAG_GET(filter) == "*") {
    std::string filter;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *unit.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& info = *suite.GetTestInfo(t);
        if (EndsWithPath(info.file(), source)) {
          filter += filter.empty() ? "" : ":";
          filter += std::string(info.test_suite_name()) + "." + info.name();
        }
      }
    }
    if (filter.empty()) {
      std::fprintf(stderr, "%s: no test of %s in this program\n", argv[0], source.c_str());
      return 1;
    }
    GTEST_FLAG_SET(filter, filter);
  }
  return RUN_ALL_TESTS();
}
