# The patch library's network, download and file code as a static library:
# linked into the patch library and into its unit tests. It reaches the
# engine only through the services of shared/patch_slots_net.h.
add_library(bv_patch_net STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pt_net.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pt_packets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pt_download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pt_extlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pt_files.cpp)
target_include_directories(bv_patch_net PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(bv_patch_net PRIVATE -fvisibility=hidden)
target_link_libraries(bv_patch_net PUBLIC ZLIB::ZLIB)
bv_strict(bv_patch_net)
