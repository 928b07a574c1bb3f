# bv_build_pak(<target> <out.pak> <srcdir> [DEPENDS <file-or-target>...])
#
# Packs every file under <srcdir> into <out.pak> with bvpak at build time.
# The files found under <srcdir> when CMake runs are dependencies (the glob is
# re-checked on every build); list generated inputs, or the targets that make
# them, after DEPENDS. Relative paths are taken under the current source
# (srcdir) and binary (out.pak) folders. The custom target <target> is part
# of "all".
include_guard(GLOBAL)

function(bv_build_pak target out srcdir)
  cmake_parse_arguments(PARSE_ARGV 3 BV_PAK "" "" "DEPENDS")
  if(NOT IS_ABSOLUTE "${srcdir}")
    set(srcdir "${CMAKE_CURRENT_SOURCE_DIR}/${srcdir}")
  endif()
  if(NOT IS_ABSOLUTE "${out}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${out}")
  endif()
  set(inputs "")
  if(IS_DIRECTORY "${srcdir}")
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${srcdir}/*")
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND bvpak "${out}" "${srcdir}"
    DEPENDS bvpak ${inputs} ${BV_PAK_DEPENDS}
    COMMENT "Packing ${srcdir} into ${out}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${out}")
endfunction()
