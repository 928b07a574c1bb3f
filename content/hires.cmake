# High-resolution replacements: hires/<path>.png beside the original
# <path>.tga in the pack, drawn by bvpic from content/hires/<path>.pic. The
# renderer draws a replacement at its original's size, so each needs an
# original among the pictures pics.cmake stages.
file(GLOB_RECURSE hires_descs CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/hires
     ${CMAKE_CURRENT_SOURCE_DIR}/hires/*.pic)
foreach(rel ${hires_descs})
  string(REGEX REPLACE "\\.pic$" ".png" out ${rel})
  bv_make_pic(${stage}/hires/${out} draw ${CMAKE_CURRENT_SOURCE_DIR}/hires/${rel})
  list(APPEND staged ${stage}/hires/${out})
endforeach()
