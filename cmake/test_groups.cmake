# The unit tests of a folder built as a few programs instead of one program
# per file. A test program's compile is mostly the test framework's and the
# standard library's templates, made again in every file; several files
# compiled as one unit make them once, and one link replaces several. Each
# file stays a test of its own: the program runs only that file's tests when
# given --bv_source=<file> (tests/group_main.cpp).
#
# The group's source (written at build time by test_group_source.cmake)
# includes each file inside a namespace of its own, so that the files'
# local names (helpers, constants, fixtures) cannot clash; the headers the
# files include are included once before, outside any namespace.
#
# A file is grouped only when nothing in it reaches past its own names: it
# includes no source file of the program and declares nothing extern (a
# sanitizer option, a definition the program's code links against). Tests
# with settings of their own (sources, definitions, dependencies named per
# test) are left out by the caller and build alone as before.
include_guard(GLOBAL)

option(BRAMVEL_TEST_GROUPS "Build the unit tests of a folder as a few programs" ON)
# Files per program: more shares more of the compile, fewer keeps a change
# to one file cheap and the build's steps many enough to spread over cores.
set(BRAMVEL_TEST_GROUP_SIZE 10 CACHE STRING "Test files per grouped unit test program")

# bv_test_groupable(<src> <out>): whether <src> may share a program.
function(bv_test_groupable src out)
  set(${out} OFF PARENT_SCOPE)
  if(NOT BRAMVEL_TEST_GROUPS)
    return()
  endif()
  file(READ ${src} text)
  if(text MATCHES "#[ \t]*include[ \t]*[<\"][^\">]*\\.(cpp|cc|c)[\">]" OR text MATCHES "(^|\n)[ \t]*extern[ \t]"
     OR text MATCHES "#[ \t]*(define|if)")
    return()
  endif()
  set(${out} ON PARENT_SCOPE)
endfunction()

# bv_test_groups(<groups out> <alone out> <base dir> <src>...): the files of
# each folder (relative to <base dir>) in programs of up to
# BRAMVEL_TEST_GROUP_SIZE files, named <folder>_unit<n>; each file is
# registered as the unit test <folder>_<file> it was alone. Sets
# BV_TEST_TARGET_<test name> to its program. A folder with a single file
# gives it back in <alone out>.
function(bv_test_groups groups_out alone_out base)
  set(dirs "")
  foreach(src ${ARGN})
    get_filename_component(dir ${src} DIRECTORY)
    file(RELATIVE_PATH rel_dir ${base} ${dir})
    string(MAKE_C_IDENTIFIER "${rel_dir}" key)
    list(APPEND dirs ${key})
    list(APPEND bv_dir_${key} ${src})
    set(bv_dir_name_${key} ${rel_dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(groups "")
  set(alone "")
  foreach(key ${dirs})
    set(srcs ${bv_dir_${key}})
    list(SORT srcs)
    list(LENGTH srcs count)
    if(count LESS 2)
      list(APPEND alone ${srcs})
      continue()
    endif()
    # Even shares: 23 files at 10 a program make programs of 8, 8 and 7.
    math(EXPR programs "(${count} + ${BRAMVEL_TEST_GROUP_SIZE} - 1) / ${BRAMVEL_TEST_GROUP_SIZE}")
    math(EXPR per "(${count} + ${programs} - 1) / ${programs}")
    string(REPLACE "/" "_" prefix "${bv_dir_name_${key}}")
    set(n 0)
    while(srcs)
      math(EXPR n "${n} + 1")
      set(group ${prefix}_unit${n})
      set(members "")
      foreach(i RANGE 1 ${per})
        if(NOT srcs)
          break()
        endif()
        list(POP_FRONT srcs src)
        list(APPEND members ${src})
      endforeach()
      set(unity ${CMAKE_CURRENT_BINARY_DIR}/groups/${group}.cpp)
      add_custom_command(OUTPUT ${unity}
        COMMAND ${CMAKE_COMMAND} "-DOUT=${unity}" "-DSOURCES=${members}"
                -P ${CMAKE_SOURCE_DIR}/cmake/test_group_source.cmake
        DEPENDS ${members} ${CMAKE_SOURCE_DIR}/cmake/test_group_source.cmake
        COMMENT "Writing the test program source ${group}.cpp"
        VERBATIM)
      add_executable(${group} ${unity})
      # A fixture in an unnamed namespace of a file included once is no
      # fault: the warning is for headers, and the files are included here.
      target_compile_options(${group} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      list(APPEND groups ${group})
      foreach(src ${members})
        file(RELATIVE_PATH rel ${base} ${src})
        string(REPLACE "/" "_" name ${rel})
        string(REPLACE ".cpp" "" name ${name})
        add_test(NAME ${name} COMMAND ${group} --bv_source=${rel} --gtest_brief=1)
        set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS unit)
        set(BV_TEST_TARGET_${name} ${group} PARENT_SCOPE)
      endforeach()
    endwhile()
  endforeach()
  set(${groups_out} ${groups} PARENT_SCOPE)
  set(${alone_out} ${alone} PARENT_SCOPE)
endfunction()
