# bv_make_pic(<out> font)
# bv_make_pic(<out> palette)
# bv_make_pic(<out> draw <description.pic>)
#
# Writes a picture with bvpic at build time; the format follows the output's
# extension (.pcx or .tga). A relative output path is taken under the current
# binary folder, a relative description under the current source folder.
# List <out> as a dependency of whatever uses it (a pack's DEPENDS).
include_guard(GLOBAL)

function(bv_make_pic out kind)
  if(NOT IS_ABSOLUTE "${out}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${out}")
  endif()
  get_filename_component(outdir "${out}" DIRECTORY)
  set(args ${kind})
  set(deps bvpic)
  if(kind STREQUAL "draw")
    set(desc "${ARGV2}")
    if(NOT IS_ABSOLUTE "${desc}")
      set(desc "${CMAKE_CURRENT_SOURCE_DIR}/${desc}")
    endif()
    list(APPEND args "${desc}")
    list(APPEND deps "${desc}")
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
    COMMAND bvpic ${args} "${out}"
    DEPENDS ${deps}
    COMMENT "Writing picture ${out}"
    VERBATIM)
endfunction()
