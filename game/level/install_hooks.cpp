/*
 * Stores the addresses of character, episode, player, world and spawn functions in g_game_hooks,
 * so that code below those modules can call them without including their headers. GetGameAPI runs
 * this before it copies the engine's services, so nothing reached from here may count on g_engine
 * being filled. Running it again just assigns the same hooks once more.
 */
#include "game/level/install_hooks.h"

#include "game/base/game_hooks.h"
#include "game/level/spawn.h"
#include "game/base/spawn_table.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"
#include "game/services/weapon_services.h"
#include "game/services/world_services.h"

void Game_InstallHooks() {
    GameHooks& h = g_game_hooks;
    h.release_character_slot = AI_ReleaseSlot;
    h.get_sighting = AI_GetSighting;
    h.share_enemies = AI_ShareEnemies;
    h.follow_combat_target = AI_FollowCombatTarget;
    h.forget_character = AI_ForgetCharacter;
    h.death_drop = Cast_DeathDrop;
    h.react_to_damage = AI_ReactToDamage;
    h.alert_to_shot = AI_AlertToShot;
    h.say_line = Voice_Specific;
    h.check_ground = Cast_CheckGround;
    h.check_footing = M_CheckFooting;
    h.align_to_slope = M_AlignToSlope;
    h.shoved_by_mover = AI_ShovedByMover;
    h.node_origin = NAV_NodeOrigin;

    h.character_killed = EP_OnCharacterKilled;
    h.item_picked_up = EP_OnItemPickup;
    h.character_name = EP_CharacterName;
    h.story_voice_tables = Voice_StoryTables;

    h.are_teammates = Player_AreTeammates;
    h.make_noise = Player_MakeNoise;
    h.check_selected_item = Player_CheckSelectedItem;
    h.change_weapon = Weapon_Change;

    h.door_blocked = Mover_DoorBlocked;
    h.lift_carry_buttons = World_LiftCarryButtons;

    h.call_spawn = ED_CallSpawn;
    h.find_spawn = Spawn_Find;
    h.needs_brush_model = Spawn_NeedsBrushModel;

    // Binds the weapons' item records in the same start-up step, well before InitGame calls
    // Item_SetCount.
    Weapon_BindItems();
}
