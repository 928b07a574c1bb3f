# bv_game_world: the fake engine plus a real collision world (the engine's
# collision model with small stubs) for the game library's tests and
# benchmarks, and the maps compiled for them (bv_game_fixture_maps, into
# ${CMAKE_BINARY_DIR}/fixtures/game_maps). Included by tests/game and
# bench/game; the first include defines the targets.
include_guard(GLOBAL)

set(BV_GAME_WORLD_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB BV_GAME_WORLD_CM_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/foundation/cm_*.cpp)
add_library(bv_game_world STATIC
  ${BV_GAME_WORLD_DIR}/fake_engine.cpp
  ${BV_GAME_WORLD_DIR}/cm_world.cpp
  ${BV_GAME_WORLD_DIR}/cm_stubs.cpp
  ${BV_GAME_WORLD_DIR}/engine_record.cpp
  ${BV_GAME_WORLD_CM_SRC}
  ${CMAKE_SOURCE_DIR}/engine/foundation/md4.cpp)
target_include_directories(bv_game_world PUBLIC ${CMAKE_SOURCE_DIR} ${BV_GAME_WORLD_DIR}/..)
# The collision model uses the game's copy of the shared routines.
target_link_libraries(bv_game_world PUBLIC bv_game)
target_compile_definitions(bv_game_world PRIVATE BV_FIXTURE_DIR="${CMAKE_BINARY_DIR}/fixtures")
bv_strict(bv_game_world)

add_custom_target(bv_game_fixture_maps)
file(GLOB BV_GAME_MAP_SRC CONFIGURE_DEPENDS ${BV_GAME_WORLD_DIR}/maps/*.map)
foreach(src ${BV_GAME_MAP_SRC})
  get_filename_component(name ${src} NAME_WE)
  bv_compile_map(bv_game_fixture_map_${name} ${src} ${CMAKE_BINARY_DIR}/fixtures/game_maps/${name}.bsp)
  add_dependencies(bv_game_fixture_maps bv_game_fixture_map_${name})
endforeach()
add_dependencies(bv_game_fixture_maps bv_fixture_maps)
