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

# HUD icons of the items.
set(icon_src ${CMAKE_CURRENT_SOURCE_DIR}/pics)
foreach(pair
    armour:h_helmet_lt armour:h_chest_lt armour:h_pants_lt armour:h_helmet_hvy armour:h_chest_hvy
    armour:h_pants_hvy weapon:h_cbar weapon:h_pistol weapon:h_silencer weapon:h_shotgun weapon:h_tgun
    weapon:h_hmg weapon:h_grenade_l weapon:h_bazooka weapon:h_flamethrower ammo:h_grenade ammo:h_shots
    ammo:h_bullet ammo:h_missle ammo:h_hmg_clip ammo:h_tclip ammo:h_ftank thing:h_coil thing:h_lizzyhead
    thing:hh_money thing:h_bat thing:h_jetpack thing:h_smed thing:h_lmed thing:h_flashl thing:h_watch
    thing:h_bottle thing:h_backpack thing:h_fuse thing:h_safedocs thing:h_valve thing:h_oilcan thing:h_key
    thing:h_ticket weapon:h_pistol_rof weapon:h_pistol_rl weapon:h_pistol_mag
    weapon:h_heavymachinegun_cooling)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 kind)
  list(GET parts 1 name)
  bv_make_pic(${stage}/pics/${name}.tga draw ${icon_src}/icon_${kind}.pic)
  list(APPEND staged ${stage}/pics/${name}.tga)
endforeach()
# The Pipe's icon is named without folder or extension.
bv_make_pic(${stage}/pics/h_pipe.pcx draw ${icon_src}/icon_weapon.pic)
list(APPEND staged ${stage}/pics/h_pipe.pcx)

# Wall textures (textures/<folder>/<name>.tga) and sky pictures (env/<name>.tga),
# each drawn from its description under content/.
foreach(folder textures env)
  file(GLOB_RECURSE descs CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${folder}
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.pic)
  foreach(rel ${descs})
    string(REGEX REPLACE "\\.pic$" ".tga" out ${rel})
    bv_make_pic(${stage}/${folder}/${out} draw ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${rel})
    list(APPEND staged ${stage}/${folder}/${out})
  endforeach()
endforeach()

# Menu pictures: the main menu's backdrop, panel, logo and item titles (each
# plain and in two glow steps), the credits backdrop and the quit question.
file(GLOB menu_pics CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pics/menu/*.pic)
foreach(desc ${menu_pics})
  get_filename_component(base ${desc} NAME_WE)
  bv_make_pic(${stage}/pics/${base}.tga draw ${desc})
  list(APPEND staged ${stage}/pics/${base}.tga)
endforeach()

# Player skins (players/<model>/<part>_<code>.tga). male_tailor keeps no
# skins of its own: its skinfolder.txt names male_thug's folder.
set(skin_src ${CMAKE_CURRENT_SOURCE_DIR}/pics/players)
foreach(pair
    male_thug/head_001:skin_head male_thug/body_001:skin_body male_thug/legs_001:skin_legs
    male_thug/head_018:skin_head_dark male_thug/body_016:skin_body_alt male_thug/legs_010:skin_legs_alt
    male_thug/head_501:skin_head_dark male_thug/body_001p1:skin_body
    female_chick/head_001:skin_head female_chick/body_001:skin_body_alt female_chick/legs_001:skin_legs_alt
    female_chick/head_018:skin_head_dark female_chick/body_016:skin_body female_chick/legs_010:skin_legs
    male_torso/head_001:skin_head male_torso/legs_001:skin_legs)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 desc)
  bv_make_pic(${stage}/players/${name}.tga draw ${skin_src}/${desc}.pic)
  list(APPEND staged ${stage}/players/${name}.tga)
endforeach()
