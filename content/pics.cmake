# Pictures of the sample game, written by bvpic into the pack's staging
# folder. content/CMakeLists.txt includes this before
# bv_build_pak: it uses `stage` and appends the pictures to `staged`.
set(pic_src ${CMAKE_SOURCE_DIR}/tools/pic/sample)
# The renderers' console font and the game palette.
bv_make_pic(${stage}/pics/confont.pcx font)
bv_make_pic(${stage}/pics/palette.pcx palette)
list(APPEND staged ${stage}/pics/confont.pcx ${stage}/pics/palette.pcx)
# Console background, loading plaque, border tile (names the screen and
# console use), and the crosshairs "ch1" .. "ch3".
foreach(pic conback.tga processing.tga backtile.tga ch1.pcx ch2.pcx ch3.pcx)
  get_filename_component(base ${pic} NAME_WE)
  bv_make_pic(${stage}/pics/${pic} draw ${pic_src}/${base}.pic)
  list(APPEND staged ${stage}/pics/${pic})
endforeach()
