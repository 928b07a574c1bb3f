# bv_build_pak(<target> <out.pak> <srcdir> [FILES <file>...] [DEPENDS <file-or-target>...])
#
# Packs every file under <srcdir> into <out.pak> with bvpak at build time; with
# FILES, only those (absolute paths under <srcdir>, or relative to it), so a
# file an earlier build left in a staging folder never reaches the pack. The
# FILES are dependencies too.
# The files found under <srcdir> when CMake runs are dependencies (the glob is
# re-checked on every build); list generated inputs, or the targets that make
# them, after DEPENDS. Relative paths are taken under the current source
# (srcdir) and binary (out.pak) folders. The custom target <target> is part
# of "all".
include_guard(GLOBAL)

function(bv_build_pak target out srcdir)
  cmake_parse_arguments(PARSE_ARGV 3 BV_PAK "" "" "FILES;DEPENDS")
  if(NOT IS_ABSOLUTE "${srcdir}")
    set(srcdir "${CMAKE_CURRENT_SOURCE_DIR}/${srcdir}")
  endif()
  if(NOT IS_ABSOLUTE "${out}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${out}")
  endif()
  set(inputs "")
  set(listed "")
  if(BV_PAK_FILES)
    # The list is rewritten only when it changes, so an unchanged list does
    # not repack.
    set(names "")
    foreach(file IN LISTS BV_PAK_FILES)
      if(IS_ABSOLUTE "${file}")
        file(RELATIVE_PATH file "${srcdir}" "${file}")
      endif()
      string(APPEND names "${file}\n")
      list(APPEND inputs "${srcdir}/${file}")
    endforeach()
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}.files")
    file(WRITE "${list_file}.new" "${names}")
    file(COPY_FILE "${list_file}.new" "${list_file}" ONLY_IF_DIFFERENT)
    set(listed "@${list_file}")
    list(APPEND inputs "${list_file}")
  elseif(IS_DIRECTORY "${srcdir}")
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${srcdir}/*")
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND bvpak "${out}" "${srcdir}" ${listed}
    DEPENDS bvpak ${inputs} ${BV_PAK_DEPENDS}
    COMMENT "Packing ${srcdir} into ${out}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${out}")
endfunction()
