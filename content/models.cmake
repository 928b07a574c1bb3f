# Models of the sample game, written by bvmodel into the pack's staging
# folder from the box descriptions in models/. content/CMakeLists.txt
# includes this inside its pack block, before bv_build_pak: it uses `stage`
# and appends the models to `staged`.
if(COMMAND bv_make_model)
  set(model_src ${CMAKE_CURRENT_SOURCE_DIR}/models)
  function(bv_content_models desc)
    foreach(path IN LISTS ARGN)
      bv_make_model("${stage}/${path}" "${model_src}/${desc}")
      list(APPEND staged "${stage}/${path}")
    endforeach()
    set(staged ${staged} PARENT_SCOPE)
  endfunction()

  # Items lying in the world, each kind its own shape and skin
  # (items/<description>.model: pack paths).
  set(item_models
    items/helmet_light:models/pu_icon/armor_head/armor_head.md2
    items/helmet_heavy:models/pu_icon/armor_head/armor_head_hd.md2
    items/jacket_light:models/pu_icon/armor/tris.md2
    items/jacket_heavy:models/pu_icon/armor/armorhdtop.md2
    items/legs_light:models/pu_icon/armor_lo/armor_lo.md2
    items/legs_heavy:models/pu_icon/armor_lo/armor_lo_hd.md2
    weapons/g_crowbar:models/weapons/g_crowbar/tris.md2
    weapons/g_pistol:models/weapons/g_pistol/tris.md2
    weapons/g_shotgun:models/weapons/g_shotgun/tris.md2
    weapons/g_tommygun:models/weapons/g_tomgun/tris.md2
    weapons/g_hmg:models/weapons/g_hmg/tris.md2
    weapons/g_launcher:models/weapons/g_grenade_launcher/tris.md2
    weapons/g_bazooka:models/weapons/g_rocket_launcher/tris.md2
    weapons/g_flamegun:models/pu_icon/flame_shell/tris.md2
    weapons/rocket:models/weapons/shella/tris.md2
    weapons/grenade:models/weapons/grenade/tris.md2
    items/grenades:models/pu_icon/grenade/tris.md2
    items/shells:models/pu_icon/shotgun_shell/tris.md2
    items/bullets:models/pu_icon/pclip/tris.md2
    items/rockets:models/pu_icon/rocket/tris.md2
    items/hmgclip:models/pu_icon/hmgclip/tris.md2
    items/drum:models/pu_icon/tgclip/tris.md2
    items/flametank:models/pu_icon/flametank/tris.md2
    items/cash:models/pu_icon/cash/tris.md2
    items/cash_bag:models/pu_icon/money/money_lg.md2
    items/cash:models/pu_icon/money/money_sm.md2
    items/health_small:models/pu_icon/health_s/tris.md2
    items/health_large:models/pu_icon/health/tris.md2
    items/key_a:models/pu_icon/key/key_a.md2
    items/key_b:models/pu_icon/key/key_b.md2
    items/key_c:models/pu_icon/key/key_c.md2)
  foreach(pair IN LISTS item_models)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 desc)
    list(GET parts 1 path)
    bv_content_models(${desc}.model ${path})
  endforeach()
  # The rest of the things a player picks up: a crate on a small base.
  bv_content_models(pickup.model
    models/pu_icon/coil/tris.md2 models/pu_icon/head/head.mdx
    models/pu_icon/battery/tris.md2 models/items/misc/jetpack/jetpack.mdx
    models/pu_icon/f_light/tris.md2 models/pu_icon/watch/tris.md2
    models/pu_icon/whiskey/tris.md2 models/pu_icon/backpack/tris.md2 models/pu_icon/adrenaline/tris.md2
    models/pu_icon/fuse/tris.md2 models/pu_icon/folder/tris.md2 models/pu_icon/valve/tris.md2
    models/pu_icon/oilcan/tris.md2 models/props/glass/glass2.md2
    models/pu_icon/ro_fire_mod/tris.md2 models/pu_icon/reload_mod/tris.md2 models/pu_icon/magmod/tris.md2
    models/pu_icon/coolmod/tris.md2)
  # The skins of the items' and weapons' own models (items/<name>_skin.pic
  # and weapons/<name>_skin.pic).
  foreach(pair items:pu_icon weapons:weapons)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 folder)
    list(GET parts 1 under)
    file(GLOB skin_descs CONFIGURE_DEPENDS ${model_src}/${folder}/*_skin.pic)
    foreach(desc IN LISTS skin_descs)
      get_filename_component(base ${desc} NAME_WE)
      string(REGEX REPLACE "_skin$" "" base ${base})
      bv_make_pic(${stage}/models/${under}/skins/${base}.tga draw ${desc})
      list(APPEND staged ${stage}/models/${under}/skins/${base}.tga)
    endforeach()
  endforeach()

  # What characters drop when they die: the guns as lying in the world.
  foreach(pair pistol:pistol shotgun:shotgun hmg:hmg bazooka:rocket_launcher flamegun:flamegun
               launcher:grenade_launcher tommygun:tomgun)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 desc)
    list(GET parts 1 folder)
    bv_content_models(weapons/g_${desc}.model models/weapons/e_${folder}/tris.md2)
  endforeach()
  # The health kits of the other pickup kinds, the hats a shot knocks off a
  # head, and the bolt and the bundle of dynamite some characters throw.
  bv_content_models(items/health_small.model models/items/healing/stimpack/tris.md2)
  bv_content_models(items/health_large.model models/items/healing/medium/tris.md2
    models/items/healing/large/tris.md2 models/items/mega_h/tris.md2)
  bv_content_models(props/hat.model models/props/fedora/fedora.mdx models/props/stetson/stetson.mdx
    models/props/cap/cap.mdx)
  bv_content_models(weapons/bolt.model models/objects/laser/tris.md2)
  bv_content_models(weapons/dynamite.model models/props/dynomite/tris.md2)

  # The grenade in flight wears a skin of its own beside its model.
  bv_make_pic(${stage}/models/weapons/grenade/grenade.tga draw ${model_src}/weapons/grenade.pic)
  list(APPEND staged ${stage}/models/weapons/grenade/grenade.tga)

  # Spent casings.
  bv_content_models(casing.model
    models/weapons/shell_md2/tris.md2 models/weapons/sshell_md2/tris.md2 models/weapons/grenade_shell/tris.md2)

  # The spinning alarm light of the world devices.
  bv_content_models(alarm_light.model models/objects/light/tris.md2)

  # First-person guns, each its own shape and skin, with their hands,
  # clips and shells.
  set(view_models
    weapons/v_pipe:models/weapons/blakjak/blakjak.mdx
    weapons/v_crowbar:models/weapons/crowbar/crowbar.mdx
    weapons/v_pistol:models/weapons/v_colt/pistol.mdx
    weapons/v_magnum:models/weapons/v_colt/magnum.mdx
    weapons/v_silencer:models/weapons/silencer_mdx/pistol.mdx
    weapons/v_silencer_magnum:models/weapons/silencer_mdx/magnum.mdx
    weapons/v_shotgun:models/weapons/shotgun/shotgun.mdx
    weapons/v_tommygun:models/weapons/v_tomgun/tomgun.mdx
    weapons/v_hmg:models/weapons/v_hmg/hmg.mdx
    weapons/v_hmgcool:models/weapons/v_hmgcool/hmgcool.mdx
    weapons/v_launcher:models/weapons/v_grenade_launcher/grenade_launcher.mdx
    weapons/v_bazooka:models/weapons/v_rocket_launcher/rlaunch.mdx
    weapons/v_flamegun:models/weapons/v_flamegun/flamegun.mdx)
  foreach(pair IN LISTS view_models)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 desc)
    list(GET parts 1 path)
    bv_content_models(${desc}.model ${path})
  endforeach()
  bv_content_models(weapons/view_part.model
    models/weapons/shotgun/hand.mdx models/weapons/shotgun/shell.mdx models/weapons/blakjak/hand.mdx models/weapons/crowbar/hand.mdx
    models/weapons/v_flamegun/hand.mdx models/weapons/v_rocket_launcher/shell_a.mdx
    models/weapons/v_rocket_launcher/hand.mdx models/weapons/v_rocket_launcher/clip.mdx
    models/weapons/silencer_mdx/handr.mdx models/weapons/silencer_mdx/handl.mdx
    models/weapons/silencer_mdx/clip.mdx models/weapons/v_colt/handr.mdx models/weapons/v_colt/handl.mdx
    models/weapons/v_colt/clip.mdx models/weapons/v_tomgun/rhand.mdx models/weapons/v_tomgun/lhand.mdx
    models/weapons/v_hmg/lhand.mdx models/weapons/v_hmg/clip.mdx models/weapons/v_grenade_launcher/lhand.mdx
    models/weapons/v_grenade_launcher/clip.mdx)

  # The player model's three parts, with object bounds for every frame.
  bv_make_model(${stage}/players/male_thug/head.mdx ${model_src}/thug_head.model)
  bv_make_model(${stage}/players/male_thug/body.mdx ${model_src}/thug_body.model)
  bv_make_model(${stage}/players/male_thug/legs.mdx ${model_src}/thug_legs.model)
  list(APPEND staged ${stage}/players/male_thug/head.mdx ${stage}/players/male_thug/body.mdx
       ${stage}/players/male_thug/legs.mdx)
  # The characters' thug: the player's boxes over the 725 frames of the
  # characters' moves.
  bv_content_models(thug_cast_head.model models/actors/thug/head.mdx)
  bv_content_models(thug_cast_body.model models/actors/thug/body.mdx)
  bv_content_models(thug_cast_legs.model models/actors/thug/legs.mdx)
  # The other player folders share the thug's parts: female_chick whole,
  # male_tailor (skins from male_thug's folder) whole, male_torso without a
  # body (a folder the fallbacks must step over). male_thug also has an
  # alternative head for the 5xx heads, the gun (a pistol in the hand, drawn
  # for a weapon the folder lacks), the shotgun the players
  # carry and the models its extras.txt names.
  bv_content_models(thug_head.model players/female_chick/head.mdx players/male_tailor/head.mdx
    players/male_torso/head.mdx players/male_thug/head1.mdx)
  bv_content_models(thug_body.model players/female_chick/body.mdx players/male_tailor/body.mdx)
  bv_content_models(thug_legs.model players/female_chick/legs.mdx players/male_tailor/legs.mdx
    players/male_torso/legs.mdx)
  bv_content_models(held/pistol.model players/male_thug/gun.mdx players/female_chick/gun.mdx)
  # The weapon each player model holds, one per weapon of the game (the
  # names the client fetches for every player it sees), each its own shape
  # in the player's hand over the player's frames (held/<description>).
  set(held_models pipe:pipe pistol:pistol shotgun:shotgun tommygun:tommygun "heavy machinegun:hmg"
    "grenade launcher:launcher" bazooka:bazooka flamethrower:flamegun)
  foreach(folder male_thug female_chick male_tailor)
    foreach(pair IN LISTS held_models)
      string(REPLACE ":" ";" parts "${pair}")
      list(GET parts 0 weapon)
      list(GET parts 1 desc)
      bv_content_models(held/${desc}.model "players/${folder}/w_${weapon}.mdx")
    endforeach()
  endforeach()
  bv_content_models(pickup.model players/male_thug/hat.mdx players/male_thug/bag.mdx)

  # The driven car's body and its wheels.
  bv_content_models(car.model models/vehicles/cars/viper/tris_test.md2)
  bv_content_models(wheel.model models/vehicles/cars/misc/wheel.md2)
  # The driver's view: bonnet and dashboard, the gauges' dials and needles.
  bv_content_models(cockpit.model models/vehicles/cars/viper/cockpit.md2)
  bv_content_models(cockpit_dials.model models/vehicles/cars/viper/dials.md2)
  bv_content_models(cockpit_needles.model models/vehicles/cars/viper/needles.md2)
  # The gibs that fly from a body blown apart, and their skin.
  foreach(n 1 2 3 4 5)
    bv_content_models(gib${n}.model models/props/gibs/gib${n}.mdx)
  endforeach()
  bv_make_pic(${stage}/models/props/gibs/gib.tga draw ${model_src}/gib_skin.pic)
  list(APPEND staged ${stage}/models/props/gibs/gib.tga)
  # The skins the gun, hand and item models name.
  foreach(pair weapons/gun_skin:gun_skin weapons/hand_skin:hand_skin pu_icon/item_skin:item_skin)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 path)
    list(GET parts 1 desc)
    bv_make_pic(${stage}/models/${path}.tga draw ${model_src}/${desc}.pic)
    list(APPEND staged ${stage}/models/${path}.tga)
  endforeach()
  # Pieces of broken brushes, placed body parts, lamp fixtures and the
  # teleporter pad (its two skins: at rest, at work).
  bv_content_models(piece_big.model models/props/glass/glass1.md2 models/props/wood/wood1.md2
    models/props/metal/metal1.md2)
  bv_content_models(piece_small.model models/props/wood/wood2.md2 models/props/metal/metal2.md2)
  bv_content_models(body_gib.model models/objects/gibs/arm/tris.md2 models/objects/gibs/leg/tris.md2
    models/objects/gibs/head/tris.md2)
  bv_content_models(light_fixture.model models/props/sconce/light.md2 models/props/sconce/lightb.md2
    models/props/sconce/lightg.md2 models/props/sconce/lightr.md2 models/props/sconce/lighty.md2
    models/props/light/tris.md2 models/props/decosconce/tris.md2)
  bv_content_models(hanging_light.model models/props/chandelier/tris.md2 models/props/pendant/tris.md2)
  bv_content_models(mine_light.model models/objects/minelite/light1/tris.md2
    models/objects/minelite/light2/tris.md2)
  bv_content_models(spot_pad.model models/objects/dmspot/tris.md2)
  # The model viewer's banner.
  bv_content_models(banner.model models/objects/banner/tris.md2)
  # The cash match's team flags (the same pole and cloth).
  foreach(pair props/debris/piece:piece_skin props/fixtures/fixture:fixture_skin objects/dmspot/idle:spot_idle
               objects/dmspot/active:spot_active weapons/skins/casing:casing_skin
               vehicles/cars/viper/body:car_skin vehicles/cars/misc/wheel:wheel_skin
               vehicles/cars/viper/dial:dial_skin vehicles/cars/viper/needle:needle_skin)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 path)
    list(GET parts 1 desc)
    bv_make_pic(${stage}/models/${path}.tga draw ${model_src}/${desc}.pic)
    list(APPEND staged ${stage}/models/${path}.tga)
  endforeach()

  # The nine character types (models/actors/<type>/): head variants, legs,
  # body, the weapons each type can carry, cigar and hats, each with the
  # type's own frame count and poses (actors/<type>_*.model).
  set(actor_weapons_bitch pipe.mdx gun.mdx r_pstl.mdx)
  set(actor_weapons_runt pipe.mdx r_pstl.mdx l_pstl.mdx r_bram_pstl.mdx l_bram_pstl.mdx)
  set(actor_weapons_thug_sit pipe.mdx r_pstl.mdx l_pstl.mdx)
  set(actor_guns tommygun.mdx shotgun.mdx hmg.mdx rocket_lnch.mdx flamethrower.mdx grenade_lnch.mdx)
  set(actor_weapons_punk ${actor_guns})
  set(actor_weapons_shorty ${actor_guns})
  set(actor_weapons_whore ${actor_guns})
  set(actor_heads_bitch head.mdx bald_head.mdx pony_head.mdx)
  set(actor_heads_whore head.mdx bald_head.mdx pony_head.mdx)
  set(actor_heads_bum_sit head.mdx)
  set(actor_heads_runt head.mdx)
  set(actor_heads_punk head.mdx bald_head.mdx ski_head.mdx weld_head.mdx)
  set(actor_heads_shorty ${actor_heads_punk})
  set(actor_heads_thug_sit ${actor_heads_punk})
  foreach(type bitch bum_sit punk runt shorty thug_sit whore)
    set(paths)
    foreach(file IN LISTS actor_heads_${type})
      list(APPEND paths models/actors/${type}/${file})
    endforeach()
    bv_content_models(actors/${type}_head.model ${paths})
    bv_content_models(actors/${type}_body.model models/actors/${type}/body.mdx)
    bv_content_models(actors/${type}_legs.model models/actors/${type}/legs.mdx)
    set(paths)
    foreach(file IN LISTS actor_weapons_${type})
      list(APPEND paths models/actors/${type}/${file})
    endforeach()
    if(paths)
      bv_content_models(actors/${type}_weapon.model ${paths})
    endif()
  endforeach()
  foreach(type bum_sit punk runt thug thug_sit)
    bv_content_models(actors/${type}_extra.model models/actors/${type}/cigar.mdx models/actors/${type}/fedora.mdx
      models/actors/${type}/stetson.mdx models/actors/${type}/cap.mdx)
  endforeach()
  bv_content_models(thug_cast_head.model models/actors/thug/bald_head.mdx models/actors/thug/ski_head.mdx
    models/actors/thug/weld_head.mdx)
  bv_content_models(actors/thug_weapon.model models/actors/thug/pipe.mdx models/actors/thug/r_pstl.mdx
    models/actors/thug/l_pstl.mdx)
  bv_content_models(actors/dog.model models/actors/enemy_dog/enemy_dog.mdx)
  # Their skins: code 001 and its two hurt forms (models/actors/<type>/001p1.tga).
  foreach(pair bitch:bitch bum_sit:bum_sit punk:punk runt:runt shorty:shorty thug_sit:thug_sit whore:whore
               thug:thug enemy_dog:dog)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 folder)
    list(GET parts 1 desc)
    foreach(suffix "" p1 p2)
      if(NOT (desc STREQUAL "thug" AND suffix STREQUAL ""))
        bv_make_pic(${stage}/models/actors/${folder}/001${suffix}.tga draw
          ${CMAKE_CURRENT_SOURCE_DIR}/pics/actors/${desc}_001${suffix}.pic)
        list(APPEND staged ${stage}/models/actors/${folder}/001${suffix}.tga)
      endif()
    endforeach()
  endforeach()
endif()

# The pawn shop machine: 17 parts drawn over each other (models/menu/).
if(COMMAND bv_make_model)
  foreach(part select selections light2 frame menu light number1 number2 number3
               slot1 slot2 slot3 slot4 slot5 slot6 slot7 slot8)
    bv_content_models(menu/${part}.model models/props/menu_mdx/${part}.mdx)
  endforeach()
  foreach(skin lit panel text frame)
    bv_make_pic(${stage}/models/props/menu_mdx/${skin}.tga draw ${model_src}/menu/${skin}.pic)
    list(APPEND staged ${stage}/models/props/menu_mdx/${skin}.tga)
  endforeach()
endif()

# The drawing level's models: a runner with run and stand sequences (mdx), a
# crate of 4 frames (md2) and the runner cut short.
if(COMMAND bv_make_model)
  bv_content_models(drawing/runner.model models/drawing/runner.mdx)
  bv_content_models(drawing/crate4.model models/drawing/crate4.md2)
  bv_content_models(drawing/short.model models/drawing/short.mdx)
endif()
