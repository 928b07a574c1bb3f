// The operator's level commands: starting a map, changing level, stopping the
// server and passing commands to the game library.
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/server/server.h"

namespace {

// The map part of a level string: before any '$' or '+', without a leading '*'.
void MapPart(const char* level, char (&out)[LEVEL_NAME_SIZE]) {
    const char* start = level[0] == '*' ? level + 1 : level;
    size_t length = strcspn(start, "$+");
    if (length >= sizeof(out)) length = sizeof(out) - 1;
    memcpy(out, start, length);
    out[length] = 0;
}

void SV_GameMap_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("USAGE: gamemap <map>\n");
        return;
    }
    const char* level = Cmd_Arg(1);
    if (!SV_LevelStringAccepted(level)) return;
    Str_Copy(svs.map_command, Cmd_ArgsText(), sizeof(svs.map_command));
    SV_StartLevel(0, level, 0);
}

void SV_Map_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("USAGE: map <map>\n");
        return;
    }
    const char* level = Cmd_Arg(1);
    // Checked before anything changes: a refused name leaves the running
    // level and the latched variables as they are.
    if (!SV_LevelStringAccepted(level)) return;
    char map[LEVEL_NAME_SIZE];
    MapPart(level, map);
    if (!strchr(map, '.')) {
        char path[MAX_OSPATH];
        Com_sprintf(path, sizeof(path), "maps/%s.bsp", map);
        if (FS_ReadWhole(path, nullptr) < 0) {
            Com_Print("Can't find %s\n", path);
            return;
        }
    }
    // A fresh start: the level being left is not kept.
    sv.state = SERVER_DEAD;
    Com_WriteServerState(SERVER_DEAD);
    SV_GameMap_f();
}

void SV_DemoMap_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("USAGE: demomap <demoname.rcd>\n");
        return;
    }
    SV_StartLevel(1, Cmd_Arg(1), 0);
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
    if (Cmd_ArgCount() < 2) {
        Com_Print("usage: sv <game command> [arguments]\n");
        return;
    }
    ge->server_command();
}

}  // namespace

void SV_RegisterOperatorCommands() {
    Cmd_AddCommand("map", SV_Map_f);
    Cmd_AddCommand("demomap", SV_DemoMap_f);
    Cmd_AddCommand("gamemap", SV_GameMap_f);
    Cmd_AddCommand("killserver", SV_KillServer_f);
    SV_RegisterDemoCommands();
    Cmd_AddCommand("sv", SV_ServerCommand_f);
}
