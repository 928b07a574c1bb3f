# bv_make_model(<out.md2|out.mdx> <description.model> [LINE...])
#
# LINEs are description lines read before the file's own ("frames 64",
# "fit -8 -8 0 8 8 10").
# Writes a model with bvmodel at build time. A relative output path is taken
# under the current binary folder, a relative description under the current
# source folder. List <out> as a dependency of whatever uses it. The model
# also depends on the other descriptions in the description's folder (the
# ones it may include).
include_guard(GLOBAL)

function(bv_make_model out desc)
  if(NOT IS_ABSOLUTE "${out}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${out}")
  endif()
  if(NOT IS_ABSOLUTE "${desc}")
    set(desc "${CMAKE_CURRENT_SOURCE_DIR}/${desc}")
  endif()
  get_filename_component(outdir "${out}" DIRECTORY)
  # A description may include others from its folder: any of them changing
  # writes the model again.
  get_filename_component(descdir "${desc}" DIRECTORY)
  file(GLOB siblings CONFIGURE_DEPENDS "${descdir}/*.model")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
    COMMAND bvmodel "${desc}" "${out}" ${ARGN}
    DEPENDS bvmodel "${desc}" ${siblings}
    COMMENT "Writing model ${out}"
    VERBATIM)
endfunction()
