# bv_compile_map(<target> <source.map> <output.bsp> [extra bvmapc options...])
#
# Compiles a map source with the project's map compiler at build time. A
# relative output path is taken under the current binary folder. The custom
# target <target> builds the map; depend on it (add_dependencies) from the
# targets that need the file.
include_guard(GLOBAL)

function(bv_compile_map target src out)
  if(NOT IS_ABSOLUTE "${src}")
    set(src "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
  endif()
  if(NOT IS_ABSOLUTE "${out}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${out}")
  endif()
  get_filename_component(outdir "${out}" DIRECTORY)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
    COMMAND bvmapc ${ARGN} -o "${out}" "${src}"
    DEPENDS bvmapc "${src}"
    COMMENT "Compiling map ${src}"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${out}")
endfunction()
