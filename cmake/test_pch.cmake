# One precompiled header for the test programs: the test framework's header
# and the standard headers most tests include, parsed once per configuration
# instead of once per test file (the framework's header is most of what a
# test file's compile reads).
#
# bv_test_pch(<pch target> <like target>... [HEADERS <header>...]) makes a
# small program compiled exactly as the tests beside it are (the libraries
# of <like target> give it the same definitions and options), whose header
# the tests then reuse with bv_use_test_pch(<test target> <pch target>). A
# test whose flags differ still builds: the compiler then reads the headers
# as usual. The benchmarks have one of their own, with the benchmark
# library's header in place of the test framework's (HEADERS).
include_guard(GLOBAL)

option(BRAMVEL_TEST_PCH "Compile the tests and benchmarks with a shared precompiled header" ON)

set(BV_TEST_PCH_HEADERS <gtest/gtest.h> <string> <vector> <filesystem> <cstring> <cmath> <algorithm> <fstream>
  <cstdio> <sstream> <cstdlib> <cstdint>)

function(bv_test_pch name)
  if(NOT BRAMVEL_TEST_PCH)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS")
  if(NOT arg_HEADERS)
    set(arg_HEADERS ${BV_TEST_PCH_HEADERS})
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp "int main() { return 0; }\n")
  add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS})
  bv_strict(${name})
  target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
endfunction()

# A compiler cache caches a compile that uses a precompiled header only when
# told that the header's time stamps and the macros it was built with may be
# taken from the header itself; the tests read no build date or time.
function(bv_use_test_pch target pch)
  if(NOT BRAMVEL_TEST_PCH)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

