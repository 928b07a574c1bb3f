# bv_make_demo(<out.rcd> <listing.txt>)
#
# Writes a demo with bvdemo at build time. List <out> as a dependency of
# whatever uses it (a pack's DEPENDS).
include_guard(GLOBAL)

function(bv_make_demo out listing)
  get_filename_component(outdir "${out}" DIRECTORY)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
    COMMAND bvdemo "${listing}" "${out}"
    DEPENDS bvdemo "${listing}"
    COMMENT "Writing demo ${out}"
    VERBATIM)
endfunction()
