# Pictures of the sample game, written by bvpic into the pack's staging
# folder. content/CMakeLists.txt includes this before
# bv_build_pak: it uses `stage` and appends the pictures to `staged`.
set(pic_src ${CMAKE_SOURCE_DIR}/tools/pic/sample)
# The renderers' console font and the game palette.
bv_make_pic(${stage}/pics/confont.pcx font)
bv_make_pic(${stage}/pics/palette.pcx palette)
list(APPEND staged ${stage}/pics/confont.pcx ${stage}/pics/palette.pcx)
# Console background, loading plaque, border tile (names the screen and
# console use), and the crosshairs "ch1" .. "ch5".
foreach(pic conback.tga processing.tga backtile.tga ch1.pcx ch2.pcx ch3.pcx ch4.pcx ch5.pcx)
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

# The renderer's effect pictures (smoke, fire, glow, blood drop, mark, ripple).
file(GLOB fx_descs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pics/fx/*.pic)
foreach(desc ${fx_descs})
  get_filename_component(base ${desc} NAME_WE)
  bv_make_pic(${stage}/pics/fx/${base}.tga draw ${desc})
  list(APPEND staged ${stage}/pics/fx/${base}.tga)
endforeach()

# Wall textures (textures/<folder>/<name>.tga) and sky pictures (env/<name>.tga),
# each drawn from its description under content/.
foreach(folder textures env)
  file(GLOB_RECURSE descs CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${folder}
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.pic)
  foreach(rel ${descs})
    string(REGEX REPLACE "\\.pic$" ".tga" out ${rel})
    bv_make_pic(${stage}/${folder}/${out} draw ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${rel})
    list(APPEND staged ${stage}/${folder}/${out})
    # A sky is also written as its six faces (env/<sky><side>.tga), the
    # names a client checks for before a level starts.
    if(folder STREQUAL "env")
      string(REGEX REPLACE "\\.pic$" "" sky ${rel})
      foreach(side rt bk lf ft up dn)
        bv_make_pic(${stage}/env/${sky}${side}.tga draw ${CMAKE_CURRENT_SOURCE_DIR}/env/${rel})
        list(APPEND staged ${stage}/env/${sky}${side}.tga)
      endforeach()
    endif()
  endforeach()
endforeach()

# HUD pictures. Families of pictures come from one template each under
# content/pics/ (*.pic.in) with their values filled in at configure time.
set(hud_src ${CMAKE_CURRENT_SOURCE_DIR}/pics)
set(hud_desc ${CMAKE_CURRENT_BINARY_DIR}/hud_pics)
# bv_hud_pic(<picture path under the pack> <template> [NAME VALUE]...)
macro(bv_hud_pic out template)
  set(hud_args ${ARGN})
  while(hud_args)
    list(POP_FRONT hud_args hud_name hud_value)
    set(${hud_name} "${hud_value}")
  endwhile()
  string(REPLACE "/" "_" hud_file ${out})
  configure_file(${hud_src}/${template} ${hud_desc}/${hud_file}.pic @ONLY)
  bv_make_pic(${stage}/${out} draw ${hud_desc}/${hud_file}.pic)
  list(APPEND staged ${stage}/${out})
endmacro()

# The four digit rows: plain, green, red and dark red.
foreach(row "hud_;230;230;200" "ghud_;90;220;90" "rhud_;235;60;40" "rrhud_;140;20;20")
  list(GET row 0 prefix)
  list(GET row 1 R)
  list(GET row 2 G)
  list(GET row 3 B)
  foreach(CHAR 0 1 2 3 4 5 6 7 8 9 -)
    bv_hud_pic(pics/${prefix}${CHAR}.tga hud_digit.pic.in R ${R} G ${G} B ${B})
  endforeach()
endforeach()

# The armour figure and its 18 part pictures: per part (legs, body, head)
# heavy, light, green, yellow, red and the red blink.
foreach(part "l;14;48;20;30" "b;12;16;24;30" "h;18;2;12;12")
  list(GET part 0 p)
  list(GET part 1 X)
  list(GET part 2 Y)
  list(GET part 3 W)
  list(GET part 4 H)
  foreach(state "hv_${p};90;90;110;255" "lt_${p};160;160;180;255" "${p}g;60;200;60;160"
                "${p}y;220;200;40;160" "${p}r;220;40;30;160" "${p}r2;255;200;200;160")
    list(GET state 0 suffix)
    list(GET state 1 R)
    list(GET state 2 G)
    list(GET state 3 B)
    list(GET state 4 A)
    bv_hud_pic(pics/armor_${suffix}.tga armor_part.pic.in)
  endforeach()
endforeach()

# Followers: health in steps of ten and the two order marks.
foreach(level 100 90 80 70 60 50 40 30 20 10 00)
  math(EXPR FILL "${level} * 28 / 100")
  math(EXPR TOP "30 - ${FILL}")
  if(level GREATER_EQUAL 50)
    set(R 60)
    set(G 210)
    set(B 60)
  elseif(level GREATER_EQUAL 25)
    set(R 220)
    set(G 200)
    set(B 40)
  else()
    set(R 220)
    set(G 40)
    set(B 30)
  endif()
  bv_hud_pic(pics/h_man${level}.tga h_man.pic.in)
endforeach()
bv_hud_pic(pics/h_man_at.tga h_man_order.pic.in R 255 G 220 B 60 MARK "!")
bv_hud_pic(pics/h_man_hold.tga h_man_order.pic.in R 120 G 200 B 255 MARK "=")

# Conversation: the speaker's mood heads (four moods, four animation steps)
# and the listener's reactions.
foreach(mood "pos;200;170;120" "negx;220;90;70" "neg;200;130;100" "posq;170;190;140")
  list(GET mood 0 name)
  list(GET mood 1 R)
  list(GET mood 2 G)
  list(GET mood 3 B)
  foreach(step 0 1 2 3)
    math(EXPR OPEN "2 + ${step} * 2")
    math(EXPR MOUTH "32 - ${OPEN} / 2")
    set(suffix ${step})
    if(step EQUAL 0)
      set(suffix "")
    endif()
    bv_hud_pic(pics/head_${name}${suffix}.tga mood_head.pic.in)
  endforeach()
endforeach()
bv_hud_pic(pics/pos.tga reaction.pic.in R 60 G 170 B 60 MARK "+")
bv_hud_pic(pics/neg.tga reaction.pic.in R 190 G 50 B 40 MARK "-")
bv_hud_pic(pics/neutral.tga reaction.pic.in R 120 G 120 B 120 MARK "o")
bv_hud_pic(pics/head.tga mood_head.pic.in R 180 G 160 B 130 OPEN 2 MOUTH 31)

# Team icons of the team score panel.
bv_hud_pic(pics/team1_icon.tga team_icon.pic.in R 40 G 80 B 170 MARK "1")
bv_hud_pic(pics/team2_icon.tga team_icon.pic.in R 170 G 50 B 40 MARK "2")

# Single pictures: money, notepad, journal note, the end, fire.
foreach(pic h_money h_notepad3 note end armor net)
  bv_make_pic(${stage}/pics/${pic}.tga draw ${hud_src}/${pic}.pic)
  list(APPEND staged ${stage}/pics/${pic}.tga)
endforeach()
# The intro still ("map intro.pcx").
bv_make_pic(${stage}/pics/intro.pcx draw ${hud_src}/intro.pic)
list(APPEND staged ${stage}/pics/intro.pcx)
bv_make_pic(${stage}/sprites/fire.tga draw ${hud_src}/fire.pic)
list(APPEND staged ${stage}/sprites/fire.tga)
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
    male_torso/head_001:skin_head male_torso/legs_001:skin_legs
    # The team match's body and legs codes: team 1 in blue, team 2 in red.
    male_thug/body_056:skin_body_team1 male_thug/legs_057:skin_legs_team1
    male_thug/body_091:skin_body_team1 male_thug/legs_058:skin_legs_team1
    male_thug/body_031:skin_body_team2 male_thug/legs_031:skin_legs_team2
    male_thug/body_035:skin_body_team2 male_thug/legs_032:skin_legs_team2
    female_chick/body_057:skin_body_team1 female_chick/legs_056:skin_legs_team1
    female_chick/body_058:skin_body_team1
    female_chick/body_032:skin_body_team2 female_chick/legs_033:skin_legs_team2
    female_chick/body_031:skin_body_team2 female_chick/legs_031:skin_legs_team2)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 desc)
  bv_make_pic(${stage}/players/${name}.tga draw ${skin_src}/${desc}.pic)
  list(APPEND staged ${stage}/players/${name}.tga)
endforeach()

# The characters' skins (models/actors/<type>/<code>.tga: the renderer looks
# for a part's skin code in its model's folder).
bv_make_pic(${stage}/models/actors/thug/001.tga draw ${CMAKE_CURRENT_SOURCE_DIR}/pics/actors/thug_001.pic)
list(APPEND staged ${stage}/models/actors/thug/001.tga)
