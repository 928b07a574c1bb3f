# Shorter builds: a faster linker and a compiler cache, each used only when
# the machine has it and the person building has not chosen otherwise.
#
# The test configuration links a few hundred test programs against the big
# static engine libraries with the sanitizers' instrumentation; with the
# system's default linker those links are a large share of the build. lld
# (or else gold) links the same objects in a fraction of the time. A linker
# named on the command line (-fuse-ld=... in CMAKE_*_LINKER_FLAGS) wins.
include_guard(GLOBAL)
include(CheckLinkerFlag)

set(BRAMVEL_LINKER "auto" CACHE STRING "Linker: auto (lld, else gold, else the compiler's default), lld, gold or default")
set_property(CACHE BRAMVEL_LINKER PROPERTY STRINGS auto lld gold default)

set(bv_linker_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_MODULE_LINKER_FLAGS}")
if(NOT bv_linker_flags MATCHES "-fuse-ld=" AND NOT BRAMVEL_LINKER STREQUAL "default")
  if(BRAMVEL_LINKER STREQUAL "auto")
    set(bv_linker_candidates lld gold)
  else()
    set(bv_linker_candidates ${BRAMVEL_LINKER})
  endif()
  set(bv_linker "")
  foreach(candidate ${bv_linker_candidates})
    check_linker_flag(CXX "-fuse-ld=${candidate}" BV_LINKER_${candidate}_WORKS)
    if(BV_LINKER_${candidate}_WORKS)
      set(bv_linker ${candidate})
      break()
    endif()
  endforeach()
  if(bv_linker)
    add_link_options(-fuse-ld=${bv_linker})
    message(STATUS "Linking with ${bv_linker}")
  elseif(NOT BRAMVEL_LINKER STREQUAL "auto")
    message(FATAL_ERROR "BRAMVEL_LINKER=${BRAMVEL_LINKER}: the compiler cannot link with it")
  endif()
endif()

# A compiler cache where one is installed: a second build of the same sources
# (another folder, another clone, CI's next run on the same machine) takes its
# objects from the cache. A launcher given on the command line wins.
option(BRAMVEL_CCACHE "Compile through ccache when it is installed" ON)
if(BRAMVEL_CCACHE)
  find_program(BV_CCACHE ccache)
  if(BV_CCACHE)
    foreach(lang C CXX)
      if(NOT DEFINED CMAKE_${lang}_COMPILER_LAUNCHER AND NOT DEFINED ENV{CMAKE_${lang}_COMPILER_LAUNCHER})
        set(CMAKE_${lang}_COMPILER_LAUNCHER ${BV_CCACHE})
      endif()
    endforeach()
  endif()
endif()
