// The operator's commands: starting a map, changing level, kicking and
// banning players, the status table, masters, console chat, stopping the
// server and passing commands to the game library.
#include <climits>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/server/server.h"

NetAddress sv_masters[MAX_MASTERS];

namespace {

constexpr int HEARTBEAT_NOW = -9999999;   // last_heartbeat that makes the next tick send one
constexpr uint16_t MASTER_PORT = 27900;

// ---- Choosing a player --------------------------------------------------------------------

// The slot named by the first argument: a slot number when it starts with a
// digit, otherwise a player name. Sets sv_client and sv_player; false (with
// the reason printed) when there is no such player.
bool SV_SelectClient() {
    sv_client = nullptr;
    sv_player = nullptr;
    if (Cmd_ArgCount() < 2) return false;
    const char* arg = Cmd_Arg(1);

    if (arg[0] < '0' || arg[0] > '9') {
        for (int i = 0; i < svs.max_clients; ++i) {
            ClientSlot* slot = &svs.clients[i];
            if (slot->state != SLOT_FREE && strcmp(slot->name, arg) == 0) {
                sv_client = slot;
                sv_player = slot->edict;
                return true;
            }
        }
        Com_Print("Userid %s is not on the server\n", arg);
        return false;
    }

    // Digits only count; a long run stops at the largest int.
    int number = 0;
    for (const char* p = arg; *p >= '0' && *p <= '9'; ++p)
        number = number > (INT_MAX - (*p - '0')) / 10 ? INT_MAX : number * 10 + (*p - '0');
    if (number >= svs.max_clients) {
        Com_Print("Bad client slot: %i\n", number);
        return false;
    }
    ClientSlot* slot = &svs.clients[number];
    if (slot->state == SLOT_FREE) {
        Com_Print("Clinet %i is not active\n", number);
        return false;
    }
    sv_client = slot;
    sv_player = slot->edict;
    return true;
}

// Drops the selected player; its zombie lingers the full time.
void DropSelected() {
    SV_ClientPrint(sv_client, PRINT_HIGH, "You were kicked from the game\n");
    SV_DisconnectClient(sv_client);
    sv_client->last_message = svs.real_time;
}

// The address part of a dotted "ip" value ("a.b.c.d" with an optional
// ":port"); false for anything else, which never becomes command text.
bool DottedAddress(const char* ip, char* out, size_t size) {
    size_t length = 0;
    while ((ip[length] >= '0' && ip[length] <= '9') || ip[length] == '.') ++length;
    if (length == 0 || ip[0] == '.' || length >= size) return false;
    if (ip[length] == ':') {
        const char* port = ip + length + 1;
        if (!*port) return false;
        for (const char* p = port; *p; ++p)
            if (*p < '0' || *p > '9') return false;
    } else if (ip[length]) {
        return false;
    }
    memcpy(out, ip, length);
    out[length] = 0;
    return true;
}

void SV_Heartbeat_f() { svs.last_heartbeat = HEARTBEAT_NOW; }

void SV_Kick_f() {
    if (!svs.initialized) {
        Com_Print("No server running.\n");
        return;
    }
    if (Cmd_ArgCount() != 2) {
        Com_Print("Usage: kick <userid>\n");
        return;
    }
    if (!SV_SelectClient()) return;
    SV_BroadcastPrint(PRINT_HIGH, "%s was kicked\n", sv_client->name);
    DropSelected();
}

void SV_KickBan_f() {
    if (!svs.initialized) {
        Com_Print("No server running.\n");
        return;
    }
    if (Cmd_ArgCount() != 2) {
        Com_Print("Usage: kickban <userid>\n");
        return;
    }
    if (!SV_SelectClient()) return;
    char address[32];
    if (!DottedAddress(Info_GetValue(sv_client->userinfo, "ip"), address, sizeof(address))) {
        Com_Print("Unkown ip for %s, kicking instead\n", sv_client->name);
        SV_BroadcastPrint(PRINT_HIGH, "%s was kicked\n", sv_client->name);
        DropSelected();
        return;
    }
    SV_BroadcastPrint(PRINT_HIGH, "%s was kicked, and banned from returning\n", sv_client->name);
    DropSelected();
    char command[64];
    Com_sprintf(command, sizeof(command), "sv addip %s\n", address);
    Cbuf_AddText(command);
    Cbuf_AddText("sv writeip\n");
}

// Text followed by blanks up to width characters.
void PrintPadded(const char* text, int width) {
    Com_Print("%s", text);
    for (int n = static_cast<int>(strlen(text)); n < width; ++n) Com_Print(" ");
}

void SV_Status_f() {
    if (!svs.clients) {
        Com_Print("No server running.\n");
        return;
    }
    Com_Print("map              : %s\n", sv.name);
    Com_Print("num score ping name            lastmsg address               qport ver \n");
    Com_Print("--- ----- ---- --------------- ------- --------------------- ----- ----\n");
    for (int i = 0; i < svs.max_clients; ++i) {
        const ClientSlot* slot = &svs.clients[i];
        if (slot->state == SLOT_FREE) continue;
        int score = 0;
        if (slot->edict) {
            if (GameClient* client = SV_Head(slot->edict)->client) score = CLIENT_HEAD(client)->ps.stats[STAT_FRAGS];
        }
        Com_Print("%3i %5i ", i, score);
        if (slot->state == SLOT_CONNECTED) Com_Print("CNCT ");
        else if (slot->state == SLOT_ZOMBIE) Com_Print("ZMBI ");
        else Com_Print("%4i ", slot->ping < 9999 ? slot->ping : 9999);
        PrintPadded(slot->name, 16);
        Com_Print("%7i ", svs.real_time - slot->last_message);
        PrintPadded(NET_AddressText(slot->channel.remote), 22);
        Com_Print("%5i ", slot->channel.qport);
        Com_Print("%1.2f", slot->version / 100.0);
        Com_Print("\n");
    }
    Com_Print("\n");
}

void SV_ServerInfo_f() {
    Com_Print("Server info settings:\n");
    Info_PrintPairs(Cvar_ServerInfo());
}

void SV_DumpUser_f() {
    if (!svs.clients) {
        Com_Print("No server running.\n");
        return;
    }
    if (Cmd_ArgCount() != 2) {
        Com_Print("Usage: info <userid>\n");
        return;
    }
    if (!SV_SelectClient()) return;
    Com_Print("userinfo\n");
    Com_Print("--------\n");
    Info_PrintPairs(sv_client->userinfo);
}

void SV_SetMaster_f() {
    if (!Com_IsDedicated()) {
        Com_Print("Only dedicated servers use masters.\n");
        return;
    }
    Cvar_SetString("public", "1");
    // Entry 0 is the built-in master; the operator's list is 1 onwards.
    for (int i = 1; i < MAX_MASTERS; ++i) sv_masters[i] = NetAddress{};

    int next = 1;
    for (int arg = 1; arg < Cmd_ArgCount() && next < MAX_MASTERS; ++arg) {
        NetAddress address{};
        if (!NET_ParseAddress(Cmd_Arg(arg), &address)) {
            Com_Print("Bad address: %s\n", Cmd_Arg(arg));
            continue;
        }
        if (address.port == 0) {
            // Network byte order.
            const uint8_t port[2] = {MASTER_PORT >> 8, MASTER_PORT & 0xff};
            memcpy(&address.port, port, sizeof(port));
        }
        sv_masters[next++] = address;
        Com_Print("Master server at %s\n", NET_AddressText(address));
        Com_Print("Sending a ping.\n");
        Netchan_PrintConnectionless(NETSRC_SERVER, address, "ping");
    }
    svs.last_heartbeat = HEARTBEAT_NOW;
}

// Chat from the console to every player in the level.
void SV_ConsoleSay_f() {
    if (Cmd_ArgCount() < 2) return;
    char text[1024];
    const char* said = Cmd_ArgsText();
    size_t length = strlen(said);
    // Surrounding quotes go only when both ends have one.
    if (length >= 2 && said[0] == '"' && said[length - 1] == '"') {
        ++said;
        length -= 2;
    }
    Com_sprintf(text, sizeof(text), "console: %.*s", static_cast<int>(length), said);
    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        if (slot->state == SLOT_SPAWNED) SV_ClientPrint(slot, PRINT_CHAT, "%s\n", text);
    }
}

// ---- Levels and the game library --------------------------------------------------------------

// The map part of a level string: before any '$' or '+', without a leading '*'.
void MapPart(const char* level, char (&out)[LEVEL_NAME_SIZE]) {
    const char* start = level[0] == '*' ? level + 1 : level;
    size_t length = strcspn(start, "$+");
    if (length >= sizeof(out)) length = sizeof(out) - 1;
    memcpy(out, start, length);
    out[length] = 0;
}

// True when the level's map is there or need not be (a cinematic, a
// picture or a demo). A map named in another letter case than its loose
// file ("SAMPLE" for maps/sample.bsp) takes the file's own spelling, so the
// server and its clients load the same name.
bool FindLevelMap(char (&level)[sizeof(svs.map_command)]) {
    char map[LEVEL_NAME_SIZE];
    MapPart(level, map);
    if (strchr(map, '.')) return true;
    char path[MAX_OSPATH];
    Com_sprintf(path, sizeof(path), "maps/%s.bsp", map);
    if (FS_ReadWhole(path, nullptr) >= 0) return true;
    char found[MAX_OSPATH];
    if (!FS_FindLooseIgnoringCase(path, found, sizeof(found)) || strlen(found) != strlen(path)) return false;
    char* start = level[0] == '*' ? level + 1 : level;
    memcpy(start, found + strlen("maps/"), strlen(map));
    return true;
}

// With the patch library a demo file named by its absolute path plays: the
// library checks and remembers the path, and the level goes on under the
// file's name alone. Anything else stays as typed for the level rule.
void AbsoluteDemo(const char* typed, char (&level)[sizeof(svs.map_command)]) {
    const auto hook = engine_patch_record.game.absolute_demo;
    char name[sizeof(svs.map_command)];
    if (hook && hook(typed, name, static_cast<int>(sizeof(name)))) Str_Copy(level, name, sizeof(level));
}

void GameMap(const char* requested) {
    char level[sizeof(svs.map_command)];
    Str_Copy(level, requested, sizeof(level));
    Com_DevPrint("SV_GameMap(%s)\n", level);
    if (!SV_LevelStringAccepted(level)) return;
    FindLevelMap(level);
    SV_CreateCurrentFolder();
    if (level[0] == '*') {
        // A new unit of levels: nothing of the levels before comes back.
        SV_WipeSaveGame("current");
    } else if (sv.state == SERVER_GAME && ge) {
        // The level being left keeps its state for a return.
        SV_WriteLevelWithoutPlayers();
    }
    SV_StartLevel(0, level, 0);
    Str_Copy(svs.map_command, level, sizeof(svs.map_command));
    if (!Com_IsDedicated() && ge && ge->write_game && sv.state == SERVER_GAME) {
        if (SV_WriteServerFile(1)) SV_CopySaveGame("current", "save0");
    }
}

void SV_GameMap_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("USAGE: gamemap <map>\n");
        return;
    }
    GameMap(Cmd_Arg(1));
}

void SV_Map_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("USAGE: map <map>\n");
        return;
    }
    char level[sizeof(svs.map_command)];
    Str_Copy(level, Cmd_Arg(1), sizeof(level));
    AbsoluteDemo(Cmd_Arg(1), level);
    // Checked before anything changes: a refused name leaves the running
    // level and the latched variables as they are.
    if (!SV_LevelStringAccepted(level)) return;
    if (!FindLevelMap(level)) {
        char map[LEVEL_NAME_SIZE];
        MapPart(level, map);
        Com_Print("Can't find maps/%s.bsp\n", map);
        return;
    }
    // A fresh start: the level being left is not kept.
    sv.state = SERVER_DEAD;
    Com_WriteServerState(SERVER_DEAD);
    SV_WipeSaveGame("current");
    GameMap(level);
}

void SV_DemoMap_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("USAGE: demomap <demoname.rcd>\n");
        return;
    }
    char level[sizeof(svs.map_command)];
    Str_Copy(level, Cmd_Arg(1), sizeof(level));
    AbsoluteDemo(Cmd_Arg(1), level);
    SV_StartLevel(1, level, 0);
}

void SV_KillServer_f() {
    if (!svs.initialized) return;
    SV_ShutdownServer("Server was killed.\n", 0);
    NET_Enable(0);
}

void SV_ServerCommand_f() {
    if (!ge) {
        Com_Print("No game loaded.\n");
        return;
    }
    SV_GameCallScope in_game;
    ge->server_command();
}

}  // namespace

void SV_RegisterOperatorCommands() {
    Cmd_AddCommand("heartbeat", SV_Heartbeat_f);
    Cmd_AddCommand("kick", SV_Kick_f);
    Cmd_AddCommand("kickban", SV_KickBan_f);
    Cmd_AddCommand("status", SV_Status_f);
    Cmd_AddCommand("serverinfo", SV_ServerInfo_f);
    Cmd_AddCommand("dumpuser", SV_DumpUser_f);
    Cmd_AddCommand("map", SV_Map_f);
    Cmd_AddCommand("demomap", SV_DemoMap_f);
    Cmd_AddCommand("gamemap", SV_GameMap_f);
    Cmd_AddCommand("setmaster", SV_SetMaster_f);
    if (Com_IsDedicated()) Cmd_AddCommand("say", SV_ConsoleSay_f);
    SV_RegisterDemoCommands();
    SV_RegisterSaveCommands();
    Cmd_AddCommand("killserver", SV_KillServer_f);
    Cmd_AddCommand("sv", SV_ServerCommand_f);
}
