// A player's connection to the level: admitting him, beginning (the body
// enters the world), putting the body at a spawn point, leaving, and the
// persistent and respawn parts of the client record that outlive a level or
// a death.
#include <cstring>

#include "game/base/ai_flags.h"
#include "shared/config_strings.h"
#include "game/combat/combat.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/base/server_commands.h"
#include "game/base/utils.h"
#include "game/player/player_intermission.h"
#include "game/player/player_local.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/services/player_services.h"
#include "game/services/weapon_services.h"
#include "game/services/world_services.h"
#include "game/text/captions.h"

namespace {

// Takes a player through his stay in a level. Player_Connect checks the user info and ties the
// entity to its GameClient, Player_Begin then places a body through Player_PutInServer (in
// deathmatch by way of Player_BeginDeathmatch), and Player_Disconnect empties the slot again.
// Player_PutInServer wipes the client record, so what must survive a spawn has to sit in pers or,
// in deathmatch, in resp. Health and some flags live on the body during play:
// Player_SaveClientData copies them into pers and Player_RestoreClientData puts them back on the
// next body.
constexpr int STARTING_HEALTH = 100;
constexpr int STARTING_BULLETS = 50;   // deathmatch
constexpr int SHORT_START_HEALTH = 68;   // the story's opening maps begin hurt
constexpr int PLAYER_MASS = 200;
constexpr int PLAYER_VIEW_HEIGHT = 40;
constexpr float PLAYER_STAND_HEIGHT = 48.0f;
constexpr float AIR_SECONDS = 12.0f;
constexpr int DAMAGE_MODE_AIM = 2;
// Mask of the entity flags that outlive the body. Player_SaveClientData keeps just these bits, so
// a flag outside the mask is not carried over in pers.
constexpr int FL_SAVED = 0x1030;
constexpr int AMMO_MAXIMA[8] = {200, 100, 25, 12, 200, 90, 50, 5};
constexpr int OLD_CLIENT_VERSION = 120;
constexpr const char* OLD_VERSION_NOTICE =
    "You are using an old version\nof Bramvel.\n\nGet the upgrade at:\n\nhttps://www.example.org/bramvel/";

// Episode progress flags set on entering bars and offices.
constexpr EpisodeFlags EP_FLAG_BAR_EPISODE1 = 0x1000;
constexpr EpisodeFlags EP_FLAG_BAR_EPISODE2 = 0x2000;
constexpr EpisodeFlags EP_FLAG_OFFICE_EPISODE2 = 0x4000;

// Entity n uses client record n - 1. An entity outside the player slots is left as it is, so a
// caller that goes on to read ent->client must have checked Player_Slot first.
void BindClient(Edict* ent) {
    const int slot = Player_Slot(ent);
    if (slot >= 0) {
        ent->client = &game.clients[slot];
    }
}

void StartVehicleTestModel(Edict* ent, int mode) {
    // Entry 0 only fills the place for mode 0, so that the mode can serve as the index. The range
    // test below keeps a mode such as 7 or -1 from reading outside the table; such a mode still
    // gets the car model, but no flag.
    static constexpr uint32_t MODE_FLAGS[] = {0, 0x4000, 0x2000, 0x8000, 0x10000};
    g_engine.set_model(ent, mode == 3 ? "models/props/moto/moto.mdx" : "models/vehicles/cars/viper/tris_test.md2");
    ent->s.skin = 0;
    ent->s.frame = 0;
    if (mode >= 1 && mode <= 4) {
        ent->flags |= MODE_FLAGS[mode];
    }
}

// The skin's model name, safe as a folder name ("male_thug" otherwise).
void SkinModel(const char* userinfo, char* model, size_t size) {
    // Copies the text up to the first slash or space: "male_thug/012 015" gives "male_thug". The
    // test n + 1 < size keeps one byte for the terminator, so a 64 byte buffer takes at most 63
    // characters.
    const char* skin = Info_GetValue(userinfo, "skin");
    size_t n = 0;
    while (skin[n] && skin[n] != '/' && skin[n] != ' ' && n + 1 < size) {
        const char c = skin[n];
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-';
        if (!safe) {
            // One character outside the set throws away the whole name, not just that character:
            // "ab.c/1" ends as "male_thug", not as "ab". The name becomes part of a file path in
            // SetLocatedParts, so dots and backslashes must not get through.
            n = 0;
            break;
        }
        model[n] = c;
        ++n;
    }
    model[n] = 0;
    if (n == 0) {
        Str_Copy(model, "male_thug", size);
    }
}

void SetLocatedParts(Edict* ent) {
    static constexpr const char* PART_FILES[3] = {"head.mdx", "legs.mdx", "body.mdx"};
    char model[64];
    SkinModel(ent->client->pers.userinfo, model, sizeof(model));
    // The parts are cleared before the bounds are asked for, because a zero in object_bounds[0] is
    // read below as a part that was not found. Bounds left from an earlier skin could pass for a
    // hit.
    std::memset(static_cast<void*>(ent->s.parts), 0, sizeof(ent->s.parts));
    ent->s.part_count = 0;
    for (int p = 0; p < 3; ++p) {
        ModelPart& part = ent->s.parts[p];
        part.model_index = SEGMENTED_MODEL_INDEX;
        char path[128];
        Com_sprintf(path, sizeof(path), "players/%s/%s", model, PART_FILES[p]);
        g_engine.get_object_bounds(path, &part);
        // Each part falls back by itself: a skin folder with a head but no legs file keeps its own
        // head and takes the legs of male_thug.
        if (part.object_bounds[0] == 0) {
            Com_sprintf(path, sizeof(path), "players/male_thug/%s", PART_FILES[p]);
            g_engine.get_object_bounds(path, &part);
        }
    }
    ent->s.parts[PLAYER_MODEL_PART].model_index = SEGMENTED_MODEL_INDEX;
    ent->s.part_count = 4;
}

void SetModelParts(Edict* ent) {
    // The vehicle test wins over locational damage, and both win over the plain single model. The
    // test path returns before the parts are touched.
    const int vehicle_test = G_IntegerOf(gv.g_vehicle_test);
    if (vehicle_test) {
        StartVehicleTestModel(ent, vehicle_test);
        return;
    }
    if (Player_IsSet(gv.dm_locational_damage)) {
        SetLocatedParts(ent);
        return;
    }
    std::memset(static_cast<void*>(ent->s.parts), 0, sizeof(ent->s.parts));
    ent->s.parts[PLAYER_MODEL_PART].model_index = SEGMENTED_MODEL_INDEX;
    ent->s.part_count = 4;
}

bool MapNameHas(const char* text) {
    return std::strstr(level.mapname, text) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Admission.

int Player_Connect(Edict* ent, char* userinfo) {
    // Returns 1 to admit the player and 0 to refuse him. The refusals come before BindClient and
    // before any write to the client record, so a refused player leaves the slot's record as it
    // was.
    if (Player_Slot(ent) < 0 || !userinfo) {
        return 0;
    }
    // The terminator must be found within MAX_INFO_STRING before the text is searched for keys, so
    // the order of these two tests matters: Info_GetValue would otherwise run on past the buffer.
    if (!std::memchr(userinfo, 0, MAX_INFO_STRING) || G_AddressFiltered(Info_GetValue(userinfo, "ip"))) {
        return 0;
    }
    // Both empty counts as equal; the password never stays in the user info.
    const char* password = gv.password && gv.password->text ? gv.password->text : "";
    if (std::strcmp(Info_GetValue(userinfo, "password"), password) != 0) {
        return 0;
    }
    Player_InfoDeleteAll(userinfo, "password");

    // Outside deathmatch a player is a character the others see and fight:
    // with the level's character table full he cannot come in. Nothing of
    // his slot or of the players already in has been touched yet.
    if (!G_IsDeathmatch() && !ent->in_use && !AI_RegisterCharacter(ent)) {
        char name[16];
        Str_Copy(name, Info_GetValue(userinfo, "name"), sizeof(name));
        g_engine.debug_print("%s refused: the level's character table is full\n", name);
        return 0;
    }
    BindClient(ent);
    GameClient* client = ent->client;

    // An entity already in use comes from a loaded game and keeps its record. For a free slot the
    // respawn data is made anew, while the persistent part is kept only if the game was autosaved
    // and the record holds a weapon.
    if (!ent->in_use) {
        Player_InitRespawnData(client);
        if (!(game.autosaved && client->pers.weapon)) {
            Player_InitPersistent(client);
        }
        if ((std::strcmp(level.mapname, "sr1") == 0 || std::strcmp(level.mapname, "bvcut1") == 0) &&
            game.maxclients == 1) {
            // Both copies are set: Player_PutInServer later takes the body's health from pers, so
            // a value on the entity alone would be lost.
            client->pers.health = SHORT_START_HEALTH;
            ent->health = SHORT_START_HEALTH;
        }
    }

    // Must follow Player_InitPersistent, which empties pers and with it the stored name and user
    // info. The connect message below already reads the name.
    Player_UserinfoChanged(ent, userinfo);

    if (game.maxclients > 1) {
        g_engine.debug_print("%s connected\n", client->pers.netname);
    }
    client->pers.connected = 1;
    if (Player_IsTeamplay()) {
        // A newcomer to teamplay has no team yet. Player_BeginDeathmatch reads this 0 and either
        // assigns a team or shows the team menu.
        client->pers.team = 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Beginning.

void Player_Begin(Edict* ent) {
    if (Player_Slot(ent) < 0) {
        return;
    }
    g_game_begun = 1;
    Caption_Resume();
    BindClient(ent);
    GameClient* client = ent->client;

    if (G_IsDeathmatch()) {
        Player_BeginDeathmatch(ent);
        return;
    }

    ent->cast_group = 1;
    // The body is given the episode flags kept in the persistent record, so progress made on
    // earlier maps is known here before the bar and office branches add theirs.
    ent->episode_flags = client->pers.episode_flags;
    level.notice_time = 0;

    if (ent->in_use) {
        // A loaded game: the body is there, only the view needs its offsets.
        for (int i = 0; i < 3; ++i) {
            client->ps.move.angle_offsets[i] = Player_AngleToShort(client->ps.view_angles[i]);
        }
    } else {
        ED_Init(ent);
        ent->classname = "player";
        Player_InitRespawnData(client);
        Player_PutInServer(ent);
    }

    // The first matching case wins: intermission, then camera, then freeze or pawn shop, then bar,
    // then office. The login effect and the "entered the game" message belong to the last case, so
    // a coop player who begins in a bar is not announced.
    if (level.intermission_time != 0.0f) {
        Player_MoveToIntermission(ent);
    } else if (level.camera_active != 0.0f) {
        Player_AttachToCamera(ent);
    } else if (level.freeze_time != 0.0f || MapNameHas("pawn_")) {
        // A pawn shop map counts as frozen even if nothing has set the time yet. Player_Command
        // tests the same field to send the player's words to the shop.
        level.freeze_time = 1.0f;
        Player_FreezeAtCamera(ent);
    } else if (MapNameHas("bar_")) {
        // A loaded game keeps what the rule has already put away.
        if (!level.weapons_holstered) {
            level.weapons_holstered = WEAPONS_HOLSTERED_RULE;
        }
        // Works only on a body in use and reads level.weapons_holstered, so it has to come after
        // Player_PutInServer and after the rule has been set above.
        Player_ApplyHolster(ent);
        if (level.episode == 1) {
            EP_SetEpisodeFlag(ent, EP_FLAG_BAR_EPISODE1);
        } else if (level.episode == 2) {
            EP_SetEpisodeFlag(ent, EP_FLAG_BAR_EPISODE2);
        }
    } else if (MapNameHas("office_")) {
        if (!level.weapons_holstered) {
            level.weapons_holstered = WEAPONS_HOLSTERED_RULE;
        }
        Player_ApplyHolster(ent);
        if (level.episode == 2) {
            EP_SetEpisodeFlag(ent, EP_FLAG_OFFICE_EPISODE2);
        }
    } else if (game.maxclients > 1) {
        Player_SendMuzzleFlash(ent, MZ_LOGIN);
        g_engine.broadcast_print(PRINT_HIGH, "%s entered the game\n", client->pers.netname);
    }

    if (follower_carry_count > 0) {
        Player_BringFollowers(ent);
    }
    Player_EndServerFrame(ent);
    Prop_SendCloudsTo(ent);   // rain and snow that went out before this player came

    // Done last, so that the saved game holds the player as placed, with his followers. Clearing
    // the flag keeps the begin of a second coop player from saving again.
    if (level_change_pending) {
        // The first begin after a level change keeps the game in save0.
        g_engine.auto_save();
        level_change_pending = 0;
    }
}

void Player_BeginDeathmatch(Edict* ent) {
    GameClient* client = ent->client;
    ED_Init(ent);
    Player_InitRespawnData(client);
    // Rebuilds pers, but in teamplay Player_InitPersistent carries the team number over, so the
    // team tests below still see the choice made before the spawn.
    Player_PutInServer(ent);
    Player_SendMuzzleFlash(ent, MZ_LOGIN);

    if (!Player_IsTeamplay()) {
        g_engine.broadcast_print(PRINT_HIGH, "%s entered the game\n", client->pers.netname);
    } else if (client->pers.team == 1 || client->pers.team == 2) {
        // The fresh body is taken out of collision and linked again before the team code gets it.
        // If the team does not take him, his number goes back to 0.
        ent->solid = SOLID_NOT;
        g_engine.link_entity(ent);
        if (!Team_JoinTeam(ent, client->pers.team)) {
            client->pers.team = 0;
        }
    } else if (Player_DmFlags() & DF_AUTO_TEAM) {
        Team_AutoJoin(ent);
    } else {
        // A spectator until he picks a team from the team menu.
        ent->server_flags |= SERVER_FLAG_NOT_SENT;
        // With a null weapon, no solid body and noclip movement he can only look around. Cmd_Use
        // treats a player with team 0 as still choosing and turns the words "pipe" and "pistol"
        // into a team.
        ent->movetype = MOVETYPE_NOCLIP;
        ent->solid = SOLID_NOT;
        client->pers.weapon = nullptr;
        client->ps.weapon_model = 0;
        client->show_scores = 1;   // the team menu
    }

    Player_EndServerFrame(ent);

    // A client of version 119 gets the notice, one of version 120 does not.
    if (client->pers.version < OLD_CLIENT_VERSION) {
        g_engine.center_print(ent, "%s", OLD_VERSION_NOTICE);
    }
}

// ---------------------------------------------------------------------------
// Leaving.

void Player_Disconnect(Edict* ent) {
    if (!ent || !ent->client || Player_Slot(ent) < 0) {
        return;
    }
    // Player entities are 1 to maxclients; entity 0 is the world. Viewers who chase the leaver are
    // released first, since their chase_target would otherwise go on pointing at an emptied slot,
    // and clearing the flag lets their clients predict movement again.
    for (int i = 1; i <= game.maxclients; ++i) {
        GameClient* other = g_edicts[i].client;
        if (other && other->chase_target == ent) {
            other->chase_target = nullptr;
            other->ps.move.move_flags &= static_cast<uint8_t>(~MOVE_NOT_PREDICTED);
        }
    }

    if (Com_Random15() & 1) {
        g_engine.broadcast_print(PRINT_HIGH, "%s fled the scene\n", ent->client->pers.netname);
    } else {
        g_engine.broadcast_print(PRINT_HIGH, "%s checked out\n", ent->client->pers.netname);
    }
    // Sent while the entity is still linked and in use; the lines below take the body out of the
    // world.
    Player_SendMuzzleFlash(ent, MZ_LOGOUT);

    g_engine.unlink_entity(ent);
    ent->s.model_index = 0;
    ent->s.part_count = 0;
    ent->solid = SOLID_NOT;
    // From here the slot counts as free: Player_Connect will register a character and build a new
    // record for whoever takes it next.
    ent->in_use = 0;
    ent->classname = "disconnected";
    ent->client->pers.connected = 0;
    g_engine.set_config_string(CONFIG_PLAYERSKINS + Player_Slot(ent), "");
}

// ---------------------------------------------------------------------------
// The body at a spawn point.

void Player_PutInServer(Edict* ent) {
    GameClient* client = ent->client;
    Vector3 spawn_origin;
    Vector3 spawn_angles;
    Player_SelectSpawnPoint(ent, spawn_origin, spawn_angles);

    // Stays empty outside deathmatch, so there the respawn part starts from zero and the coop
    // score comes back through Player_RestoreClientData. In deathmatch the old part, with the
    // score, is carried across the wipe.
    ClientRespawn resp{};
    if (!G_IsDeathmatch()) {
        AI_RegisterCharacter(ent);
    } else {
        resp = client->resp;
        char userinfo[MAX_INFO_STRING];
        // A local copy is needed because Player_InitPersistent clears pers, the user info
        // included. Player_UserinfoChanged then fills in the name and settings again from the
        // copy.
        std::memcpy(userinfo, client->pers.userinfo, sizeof(userinfo));
        Player_InitPersistent(client);
        Player_UserinfoChanged(ent, userinfo);
    }

    ent->name_index = -1;
    // Saves the lasting part, zeroes the whole record and puts the part back. A field added to
    // GameClient outside pers and resp therefore starts at zero on each spawn.
    const ClientPersistent saved = client->pers;
    std::memset(static_cast<void*>(client), 0, sizeof(*client));
    client->pers = saved;
    // Someone who died with his record at 0 health would come back dead, so he gets a new starting
    // record with 100 health.
    if (client->pers.health < 1) {
        Player_InitPersistent(client);
    }
    client->resp = resp;
    // Needs pers and resp in place, as it copies health and flags from the one and may write the
    // score into the other. It comes before FL_DIED is cleared below, so a restored flag cannot
    // bring that bit back.
    Player_RestoreClientData(ent);

    // The body.
    ent->groundentity = nullptr;
    ent->client = client;
    ent->movetype = MOVETYPE_WALK;
    ent->damage_mode = DAMAGE_MODE_AIM;
    ent->view_height = PLAYER_VIEW_HEIGHT;
    ent->in_use = 1;
    ent->classname = "player";
    ent->mass = PLAYER_MASS;
    ent->solid = SOLID_BBOX;
    ent->dead_state = DEAD_NO;
    ent->flags &= ~FL_DIED;
    ent->server_flags &= ~(SERVER_FLAG_NOT_SENT | SERVER_FLAG_DEAD_CHARACTER);
    ent->aiflags |= AIFLAG_GOAL_MARKER;
    // Air for 12 seconds from now: a spawn at level time 30 gives 42.
    ent->air_until = level.time + AIR_SECONDS;
    ent->mins = PLAYER_MINS;
    ent->maxs = PLAYER_MAXS;
    ent->clip_mask = MASK_SHOT;
    ent->pain = Player_Pain;
    ent->die = Player_Die;
    ent->water_level = 0;
    ent->water_type = 0;
    ent->s.light_flags = 0;
    ent->onfire_frames = 0;
    ent->velocity = {0.0f, 0.0f, 0.0f};
    ent->stand_height = PLAYER_STAND_HEIGHT;
    ent->scale = 1.0f;
    ent->s.scale = 0.0f;

    // The player state.
    client->ps = PlayerState{};
    for (int i = 0; i < 3; ++i) {
        client->ps.move.origin[i] = Player_ToEighths(spawn_origin[i]);
    }
    client->ps.fov = Player_FieldOfView(client->pers.userinfo);
    // The view weapon comes with the weapon code; nothing is held yet.

    // The entity state.
    ent->s.effects = 0;
    ent->s.origin = spawn_origin;
    // The entity starts one unit above the spawn point. old_origin is copied after the lift, so
    // the body does not seem to slide in from where it was before.
    ent->s.origin[2] += 1.0f;
    ent->s.old_origin = ent->s.origin;
    // The skin number is the player's slot: entity 1 has skin 0, which matches the
    // CONFIG_PLAYERSKINS entry of that slot.
    ent->s.skin = G_EntityNumber(ent) - 1;
    ent->s.model_index = SEGMENTED_MODEL_INDEX;
    ent->s.frame = 0;
    ent->biketime = 0.0f;
    ent->bikestate = 0;
    SetModelParts(ent);

    for (int i = 0; i < 3; ++i) {
        // The client adds this offset to the angles of its own commands. With a spawn yaw of 90
        // and a last command yaw of 30 the offset is 60, and 30 + 60 gives the wanted 90. This
        // needs resp already restored.
        client->ps.move.angle_offsets[i] = Player_AngleToShort(spawn_angles[i] - client->resp.cmd_angles[i]);
    }
    ent->s.angles = {0.0f, spawn_angles[YAW], 0.0f};
    client->ps.view_angles = ent->s.angles;
    client->aim_angles = ent->s.angles;

    // Clears the spot of whoever stands there before the new body is linked into it; the other way
    // round two solid bodies would overlap.
    G_TelefragBox(ent);
    g_engine.link_entity(ent);
    // The change goes through newweapon, as in play. Outside deathmatch a new record has a null
    // weapon, so the player begins with empty hands.
    client->newweapon = client->pers.weapon;
    Weapon_Change(ent);
}

// ---------------------------------------------------------------------------
// The client record's lasting parts.

void Player_InitPersistent(GameClient* client) {
    // Read before the record is cleared. Outside team deathmatch the number is dropped and the
    // team falls back to the default of a new record.
    const int team = client->pers.team;
    client->pers = ClientPersistent{};
    if (G_IsDeathmatch() && Player_IsTeamplay()) {
        client->pers.team = team;
    }
    ItemDef* pipe = Item_FindByName("Pipe");
    client->pers.selected_item = Item_Index(pipe);
    client->pers.inventory[Item_Index(pipe)] = 1;
    if (G_IsDeathmatch()) {
        // Deathmatch starts with the pistol drawn and its clip full.
        ItemDef* pistol = Item_FindByName("Pistol");
        ItemDef* bullets = Item_FindByName(pistol->ammo_name);
        client->pers.inventory[Item_Index(pistol)] = 1;
        client->pers.selected_item = Item_Index(pistol);
        client->ammo_index = Item_Index(bullets);
        client->pers.inventory[Item_Index(bullets)] = STARTING_BULLETS;
        client->pers.weapon = pistol;
        Weapon_RefillClip(client, pistol, bullets);
    } else {
        // Single player and coop start with the weapon put away.
        client->pers.holsteredweapon = pipe;
        client->pers.weapon = nullptr;
    }
    client->pers.health = STARTING_HEALTH;
    client->pers.health_max = STARTING_HEALTH;
    for (int i = 0; i < 8; ++i) {
        client->pers.ammo_max[i] = AMMO_MAXIMA[i];
    }
    // The new record has cleared this mark, and the player list skips a client without it.
    client->pers.connected = 1;
}

void Player_InitRespawnData(GameClient* client) {
    client->resp = ClientRespawn{};
    client->resp.enterframe = level.framenum;
    // A snapshot of pers as it stands at the call; later changes to pers do not reach it.
    client->resp.coop_respawn = client->pers;
}

// Copies what lives on the bodies into the lasting records. Client i belongs to entity i + 1, and
// slots not in use keep what their record already holds. Before the tables exist there is nothing
// to do.
void Player_SaveClientData() {
    if (!g_edicts || !game.clients) {
        return;
    }
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* ent = &g_edicts[i + 1];
        if (!ent->in_use) {
            continue;
        }
        GameClient* client = &game.clients[i];
        client->pers.health = ent->health;
        client->pers.health_max = ent->health_max;
        client->pers.saved_flags = static_cast<int32_t>(ent->flags & FL_SAVED);
        if (Player_IsCoop()) {
            client->pers.saved_score = client->resp.score;
        }
    }
}

void Player_RestoreClientData(Edict* ent) {
    GameClient* client = ent->client;
    ent->health = client->pers.health;
    ent->health_max = client->pers.health_max;
    // The saved bits are added to those the body has and clear none, so a flag that must be off
    // after a spawn has to be cleared after this call.
    ent->flags |= static_cast<uint32_t>(client->pers.saved_flags);
    if (Player_IsCoop()) {
        client->resp.score = client->pers.saved_score;
    }
}

void Player_Pain(Edict* /*self*/, Edict* /*other*/, float /*knockback*/, int /*damage*/, int /*part*/,
                 int /*object*/) {
    // The pain feedback is built from the frame's damage in the view code.
}
