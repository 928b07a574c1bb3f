# Sounds of the sample game, written by bvsnd from sounds.txt into sound/ of
# the pack's staging folder. content/CMakeLists.txt includes this inside its
# pack block, before bv_build_pak: it uses `stage` and appends to `staged`.
if(COMMAND bv_make_sounds)
  bv_make_sounds(${CMAKE_CURRENT_SOURCE_DIR}/sounds.txt ${stage}/sound sound_files)
  list(APPEND staged ${sound_files})
  bv_make_sounds(${CMAKE_CURRENT_SOURCE_DIR}/sounds_movers.txt ${stage}/sound mover_sound_files)
  list(APPEND staged ${mover_sound_files})
  bv_make_sounds(${CMAKE_CURRENT_SOURCE_DIR}/voices.txt ${stage}/sound voice_sound_files)
  list(APPEND staged ${voice_sound_files})
  # Per-model player sounds, beside the models in players/.
  bv_make_sounds(${CMAKE_CURRENT_SOURCE_DIR}/sounds_players.txt ${stage}/players player_sound_files)
  list(APPEND staged ${player_sound_files})
endif()
