# bv_make_sounds(<source.txt> <outdir> <out-var>)
#
# Writes every sound that <source.txt> names under <outdir> with bvsnd at
# build time, and sets <out-var> to the list of written files (list them as
# dependencies of whatever uses them, e.g. a pack's DEPENDS). The names are
# read from the source when CMake runs; editing the source re-runs CMake.
# A relative source is taken under the current source folder, a relative
# outdir under the current binary folder.
include_guard(GLOBAL)

function(bv_make_sounds src outdir outvar)
  if(NOT IS_ABSOLUTE "${src}")
    set(src "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
  endif()
  if(NOT IS_ABSOLUTE "${outdir}")
    set(outdir "${CMAKE_CURRENT_BINARY_DIR}/${outdir}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${src}")
  file(STRINGS "${src}" lines)
  set(outputs "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
    else()
      string(REGEX MATCH "^[^ \t]+" name "${line}")
    endif()
    list(APPEND outputs "${outdir}/${name}")
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND bvsnd "${src}" "${outdir}"
    DEPENDS bvsnd "${src}"
    COMMENT "Writing sounds from ${src}"
    VERBATIM)
  set(${outvar} ${outputs} PARENT_SCOPE)
endfunction()
