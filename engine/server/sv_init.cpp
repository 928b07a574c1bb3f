// Server and level start: settling the game mode and player count, binding
// the game library, starting a level from a level string, the level's
// configstrings and entity baselines, and shutting the server down.
#include <cstdlib>
#include <cstring>

#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"
#include "engine/server/sv_query.h"
#include "shared/names.h"

namespace {

constexpr int kMaxClientsDeathmatch = MAX_CLIENT_SLOTS;
constexpr int kLevelStringSize = 256;
// "maps/" + name + ".bsp" must fit one configstring row.
constexpr int kMaxMapNameLength = CONFIGSTRING_SIZE - 1 - 9;
// Entities the engine needs besides the world and the players (corpse queue
// and a few more), so a level can spawn at all.
constexpr int kMinSpareEntities = 16;

bool EndsWith(const char* text, const char* ending) {
    const size_t n = strlen(text);
    const size_t m = strlen(ending);
    return n > 4 && n >= m && Str_ICompare(text + n - m, ending) == 0;
}

void SetRow(int index, const char* text) { Str_Copy(sv.config_strings[index], text, CONFIGSTRING_SIZE); }

void ForceServerVar(const char* name, const char* value) {
    Cvar_SetWithFlags(name, value, CVAR_SERVERINFO | CVAR_LATCHED);
}

// Player count by game mode, and an entity count the baselines can hold.
void SettleCounts() {
    int maxclients = static_cast<int>(sv_vars.maxclients->value);
    const int before = maxclients;
    if (sv_vars.deathmatch->value != 0) {
        if (maxclients <= 1) maxclients = 8;
        if (maxclients > kMaxClientsDeathmatch) maxclients = kMaxClientsDeathmatch;
    } else if (sv_vars.coop->value != 0) {
        if (maxclients < 2 || maxclients > 4) maxclients = 4;
    } else {
        maxclients = 1;
    }
    if (maxclients != before || sv_vars.maxclients->value != static_cast<float>(maxclients))
        Cvar_SetForced("maxclients", Com_Format("%i", maxclients));

    // The game sizes its entity array from maxentities; every entity number
    // must have a baseline slot.
    const int wanted = static_cast<int>(sv_vars.maxentities->value);
    int entities = wanted;
    if (entities > MAX_EDICTS) entities = MAX_EDICTS;
    if (entities < maxclients + 1 + kMinSpareEntities) entities = maxclients + 1 + kMinSpareEntities;
    if (entities != wanted || sv_vars.maxentities->value != static_cast<float>(entities)) {
        Com_Print("maxentities %s out of range, using %i\n", sv_vars.maxentities->text, entities);
        Cvar_SetForced("maxentities", Com_Format("%i", entities));
    }
}

void SendFinalMessage(const char* text, int reconnect) {
    uint8_t storage[MAX_MSGLEN];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    msg.allow_overflow = 1;
    Msg_WriteByte(&msg, svc_print);
    Msg_WriteByte(&msg, PRINT_HIGH);
    Msg_WriteString(&msg, text);
    Msg_WriteByte(&msg, reconnect ? svc_reconnect : svc_disconnect);
    // Twice, in case the first packet is lost.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < svs.max_clients; ++i) {
            ClientSlot* slot = &svs.clients[i];
            if (slot->state >= SLOT_CONNECTED) Netchan_Send(&slot->channel, msg.cur_size, msg.data);
        }
    }
}

void CloseFile(FILE*& file) {
    if (file) fclose(file);
    file = nullptr;
}

}  // namespace

bool SV_LevelNameSafe(const char* name) {
    static_assert(LEVEL_NAME_SIZE == name_detail::kLevelNameSize);
    return Name_IsLevel(name);
}

void SV_StartServer() {
    if (svs.initialized) {
        SV_ShutdownServer("Server restarted\n", 1);
    } else {
        // The local client leaves any other server it is on or signing on
        // to (which frees its slot there), so that it joins this one.
        Com_Seams().cl_drop_to_console();
        com_loading_plaque = 1;
    }

    Cvar_ApplyLatched();
    svs.initialized = 1;

    if (sv_vars.coop->value != 0 && sv_vars.deathmatch->value != 0) {
        Com_Print("Deathmatch and Coop both set, disabling Coop\n");
        ForceServerVar("coop", "0");
    }
    if (Com_IsDedicated() && sv_vars.coop->value == 0) ForceServerVar("deathmatch", "1");
    SettleCounts();

    const int maxclients = static_cast<int>(sv_vars.maxclients->value);
    svs.spawn_count = std::rand();
    svs.max_clients = maxclients;
    svs.clients = static_cast<ClientSlot*>(Z_Malloc(static_cast<int>(sizeof(ClientSlot)) * maxclients, ZONE_TAG_ENGINE));
    svs.num_client_entities = maxclients * UPDATE_BACKUP * 64;
    svs.client_entities = static_cast<EntityState*>(
        Z_Malloc(static_cast<int>(sizeof(EntityState)) * svs.num_client_entities, ZONE_TAG_ENGINE));
    svs.next_client_entities = 0;

    NET_Enable(maxclients > 1 ? 1 : 0);
    if (maxclients > 1) {
        Cvar_FindOrCreate("ip", "localhost", CVAR_WRITE_PROTECTED);
        Cvar_FindOrCreate("port", "31510", CVAR_WRITE_PROTECTED);
        SV_StartMasters();
    }

    SV_LoadGameLibrary();

    for (int i = 0; i < maxclients; ++i) {
        Edict* ent = SV_EdictNum(i + 1);
        SV_Head(ent)->s.number = i + 1;
        svs.clients[i].edict = ent;
        svs.clients[i].last_cmd = UserCommand{};
    }
}

namespace {

// The parts of a level string: "[*]name[$spawn point][+next level]", split
// in place.
struct LevelParts {
    char* name;
    char* spawn_point;   // or null
    char* next;          // or null
};

LevelParts SplitLevelString(char* text) {
    LevelParts parts{};
    parts.next = strchr(text, '+');
    if (parts.next) *parts.next++ = 0;
    parts.spawn_point = strchr(text, '$');
    if (parts.spawn_point) *parts.spawn_point++ = 0;
    parts.name = text[0] == '*' ? text + 1 : text;
    return parts;
}

bool SpecialLevel(const char* name) {
    return EndsWith(name, ".cin") || EndsWith(name, ".rcd") || EndsWith(name, ".pcx") || EndsWith(name, ".tga");
}

}  // namespace

bool SV_LevelStringAccepted(const char* level) {
    // Everything in the string may become a path or command text.
    char text[kLevelStringSize];
    if (strlen(level) >= sizeof(text)) {
        Com_Print("Refused level string: longer than %i characters\n", kLevelStringSize - 1);
        return false;
    }
    Str_Copy(text, level, sizeof(text));
    const LevelParts parts = SplitLevelString(text);
    const bool name_ok =
        SV_LevelNameSafe(parts.name) && (SpecialLevel(parts.name) || strlen(parts.name) <= kMaxMapNameLength);
    if (!name_ok || (parts.next && !SV_LevelNameSafe(parts.next)) ||
        (parts.spawn_point && parts.spawn_point[0] && !SV_LevelNameSafe(parts.spawn_point))) {
        Com_Print("Refused level \"%s\": a level name uses letters, digits and _-./ only, no \"..\" or leading "
                  "\"/\", and at most %i characters\n",
                  level, kMaxMapNameLength);
        return false;
    }
    return true;
}

void SV_StartLevel(int attract_loop, const char* level, int load_game) {
    if (!level || !SV_LevelStringAccepted(level)) return;
    char text[kLevelStringSize];
    Str_Copy(text, level, sizeof(text));
    const LevelParts parts = SplitLevelString(text);
    char* name = parts.name;
    char* next = parts.next;
    char* spawn_point = parts.spawn_point;

    sv.attract_loop = attract_loop;
    sv.load_game = load_game;
    bool restart = sv.state == SERVER_DEAD && !load_game;
    if (const auto without_game = engine_patch_record.game.level_runs_without_game) {
        // A cinematic, demo or picture runs without the game library and a
        // game level needs it: a game level on a server without the library
        // starts afresh. A loaded library stays through a cinematic, demo or
        // picture (they run no game code), so connected players get the
        // ordinary map change instead of a server restart.
        const bool keep = without_game(name, load_game) != 0;
        restart = restart || (!keep && !SV_GameLibraryLoaded());
    }
    if (restart) SV_StartServer();

    if (next) {
        Cvar_SetString("nextserver", Com_Format("gamemap \"%s\"", next));
    } else {
        Cvar_SetString("nextserver", "");
    }

    const char* spot = spawn_point ? spawn_point : "";
    com_loading_plaque = 1;
    SV_BroadcastStuffText("changing\n");
    if (EndsWith(name, ".cin")) {
        SV_SpawnServer(name, spot, SERVER_CINEMATIC, attract_loop, load_game);
    } else if (EndsWith(name, ".rcd")) {
        SV_SpawnServer(name, spot, SERVER_DEMO, attract_loop, load_game);
    } else if (EndsWith(name, ".pcx") || EndsWith(name, ".tga")) {
        SV_SpawnServer(name, spot, SERVER_PICTURE, attract_loop, load_game);
    } else {
        SV_SendClientMessages();
        SV_SpawnServer(name, spot, SERVER_GAME, attract_loop, load_game);
        // The rest of the command text waits until the local player is in
        // the level. A dedicated server has no local player to wait for: its
        // level is loaded by now and the text runs on (else `+load x +quit`
        // would never quit).
        if (!Com_IsDedicated()) Cbuf_SaveDeferred();
    }
    SV_BroadcastStuffText("reconnect\n");
}

void SV_SpawnServer(const char* name, const char* spawn_point, ServerState state, int attract_loop, int load_game) {
    if (attract_loop) Cvar_SetString("paused", "0");
    Com_Print("------- Server Initialization -------\n");
    Com_DevPrint("SpawnServer: %s\n", name);

    CloseFile(sv.demo_file);
    svs.spawn_count += 1;
    Com_WriteServerState(SERVER_DEAD);
    // The name may live in the level record that is about to be cleared.
    char level_name[LEVEL_NAME_SIZE];
    Str_Copy(level_name, name, sizeof(level_name));
    memset(&sv, 0, sizeof(sv));
    sv.state = SERVER_DEAD;
    SV_ShiftHeartbeatClock(svs.real_time);
    svs.real_time = 0;
    sv.attract_loop = attract_loop;
    sv.load_game = load_game;
    Str_Copy(sv.name, level_name, sizeof(sv.name));
    SetRow(CONFIG_LEVEL_NAME, level_name);
    SZ_Setup(&sv.multicast, sv.multicast_buffer, MAX_MSGLEN);

    for (int i = 0; i < svs.max_clients; ++i) {
        if (svs.clients[i].state == SLOT_SPAWNED) svs.clients[i].state = SLOT_CONNECTED;
        svs.clients[i].last_frame = -1;
        // Every player signs on to the new level; one who has been in the
        // game since he connected keeps "played", so a newcomer never takes
        // the slot of a player still loading this level.
        svs.clients[i].signon_time = 0;
    }
    sv.time = LEVEL_START_TIME;

    unsigned checksum = 0;
    if (state == SERVER_GAME) {
        Com_sprintf(sv.config_strings[CONFIG_MODELS + 1], CONFIGSTRING_SIZE, "maps/%s.bsp", level_name);
        sv.models[1] = CMod_LoadBrushModel(sv.config_strings[CONFIG_MODELS + 1], 0, &checksum);
    } else {
        sv.models[1] = CMod_LoadBrushModel("", 0, &checksum);
    }
    SetRow(CONFIG_MAP_CHECKSUM, Com_Format("%i", static_cast<int>(checksum)));
    SetRow(CONFIG_VERSION, "121");

    SV_ClearAreaTree();

    // Model indexes stop at 255: a map with more inline models cannot be named.
    const int inline_count = CM_InlineModelCount();
    if (inline_count > MAX_MODELS - 1)
        Com_RaiseError(ERROR_ABORT_GAME, "SpawnServer: map has %i models, at most %i", inline_count, MAX_MODELS - 1);
    for (int i = 1; i < inline_count; ++i) {
        char model_name[16];
        Com_sprintf(model_name, sizeof(model_name), "*%i", i);
        SetRow(CONFIG_MODELS + 1 + i, model_name);
        sv.models[i + 1] = CM_InlineModel(model_name);
    }

    // The game's entities, then two frames so they settle.
    sv.state = SERVER_LOADING;
    const char* entity_text = CM_EntityText();
    if (ge) {
        SV_GameCallScope in_game;
        ge->spawn_map_entities(sv.name, entity_text ? entity_text : "", spawn_point ? spawn_point : "");
        ge->run_frame();
        ge->run_frame();
    }

    sv.state = state;
    Com_WriteServerState(state);
    SV_StoreBaselines();
    SV_ReloadSavedLevel();

    Cvar_SetWithFlags("mapname", sv.name, CVAR_SERVERINFO | CVAR_WRITE_PROTECTED);
    Query_StateChanged();
    Com_Print("-------------------------------------\n");
}

void SV_StoreBaselines() {
    const int count = SV_EdictCount();
    for (int n = 1; n < count; ++n) {
        EdictHeader* h = SV_Head(SV_EdictNum(n));
        if (!h->in_use) continue;
        if (!h->s.model_index && !h->s.sound && !h->s.effects) continue;
        h->s.number = n;
        h->s.old_origin = h->s.origin;
        sv.baselines[n] = h->s;
    }
}

// A level visited before in this game continues from its saved state; on a
// return (not a saved-game load) it then runs on for ten seconds.
void SV_ReloadSavedLevel() {
    if (!ge || sv_vars.noreload->value != 0 || sv_vars.deathmatch->value != 0) return;
    char path[MAX_OSPATH * 2];
    Com_sprintf(path, sizeof(path), "%s/save/current/%s.sav", FS_GameDir(), sv.name);
    FILE* f = fopen(path, "rb");
    if (!f) return;
    fclose(f);
    SV_ClearAreaTree();
    if (!SV_ReadLevelFile()) {
        // A saved game whose level cannot be read is refused whole rather
        // than started afresh in its place.
        if (sv.load_game) Com_RaiseError(ERROR_ABORT_GAME, "The saved game's level %s could not be read", sv.name);
        return;
    }
    if (!sv.load_game) {
        SV_GameCallScope in_game;
        for (int i = 0; i < 100; ++i) ge->run_frame();
    }
}

void SV_ShutdownServer(const char* final_message, int reconnect) {
    Query_Shutdown();
    // Command text held back for the local player's entry into the level
    // runs now: that level is gone (it failed to start or was left), and the
    // player never enters it.
    Cbuf_RestoreDeferred();
    SV_ForgetReturningPlayers();
    if (svs.clients && reconnect) SV_RememberReturningPlayers();
    if (svs.clients) SendFinalMessage(final_message ? final_message : "", reconnect);
    SV_SendMasterShutdown();

    SV_ShutdownGameLibrary();

    CloseFile(sv.demo_file);
    memset(&sv, 0, sizeof(sv));
    Com_WriteServerState(SERVER_DEAD);

    if (svs.clients) Z_Free(svs.clients);
    if (svs.client_entities) Z_Free(svs.client_entities);
    CloseFile(svs.demo_file);
    memset(&svs, 0, sizeof(svs));
}
