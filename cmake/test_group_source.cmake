# Writes the source of one grouped unit test program (test_groups.cmake):
#   cmake -DOUT=<file> -DSOURCES=<file;file...> -P test_group_source.cmake
# Every header the files include first, outside any namespace (a header
# included again inside a namespace is then skipped by its guard), then each
# file inside a namespace of its own. The file is rewritten only when its
# text changes.
set(head "")
set(body "")
foreach(src ${SOURCES})
  get_filename_component(dir ${src} DIRECTORY)
  file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    # A header named beside the file is found beside it.
    set(beside "")
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(beside ${dir}/${CMAKE_MATCH_1})
    endif()
    if(beside AND EXISTS ${beside})
      string(APPEND head "#include \"${beside}\"\n")
    else()
      string(APPEND head "${line}\n")
    endif()
  endforeach()
  get_filename_component(base ${src} NAME_WE)
  string(MAKE_C_IDENTIFIER "${base}" ns)
  string(APPEND body "namespace bv_group_${ns} {\n#include \"${src}\"\n}  // namespace bv_group_${ns}\n")
endforeach()
set(text "// Written by cmake/test_group_source.cmake.\n${head}\n${body}")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
