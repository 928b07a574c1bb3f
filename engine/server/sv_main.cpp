// The server frame: fixed 100 ms ticks whatever rate the common frame calls
// us at, the server's console variables, and the seam the common layer calls.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/net_patch.h"
#include "engine/foundation/seams.h"
#include "engine/server/server.h"
#include "engine/server/sv_query.h"
#include "platform/sys.h"
#include "shared/cvar_rows.h"

ServerGlobals svs;
ServerLevel sv;
ServerVars sv_vars;
GameExports* ge = nullptr;
SizeBuffer sv_incoming;

namespace {

uint8_t g_incoming_buffer[MAX_MSGLEN];

// Clock readings around the last game run-frame, for the host_speeds line.
int g_game_frame_before = 0;
int g_game_frame_after = 0;

bool Timing() { return sv_vars.host_speeds && sv_vars.host_speeds->value != 0; }

// Drops slots that went quiet and frees zombies that lingered long enough.
void SV_ExpireClients() {
    const int drop_point = svs.real_time - static_cast<int>(sv_vars.timeout->value * 1000.0f);
    const int zombie_point = svs.real_time - static_cast<int>(sv_vars.zombietime->value * 1000.0f);
    // Between a second (a connect's first packet may be that late) and an hour.
    const float silence = std::clamp(sv_vars.connect_silence->value, 1.0f, 3600.0f);
    const int silence_point = svs.real_time - static_cast<int>(silence * 1000.0f);
    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        // A level start resets real_time; keep the slot from timing out at once.
        if (slot->last_message > svs.real_time) slot->last_message = svs.real_time;
        if (slot->signon_time > svs.real_time) slot->signon_time = svs.real_time;
        if (slot->state == SLOT_ZOMBIE && slot->last_message < zombie_point) {
            slot->state = SLOT_FREE;
            continue;
        }
        // A slot taken by a connect that was never followed by a packet on
        // its channel holds a place nobody plays in.
        if (slot->state == SLOT_CONNECTED && !slot->channel_heard &&
            slot->last_message < silence_point) {
            Com_Print("%s sent nothing after connecting, slot freed\n", NET_AddressText(slot->channel.remote));
            SV_DisconnectClient(slot);
            slot->state = SLOT_FREE;
            continue;
        }
        // A slot that never finishes its sign-on (no move by now) holds a
        // place nobody plays in; a download in progress is a sign-on still
        // under way. The local machine's own client is not held to it.
        if ((slot->state == SLOT_CONNECTED || slot->state == SLOT_SPAWNED) && !slot->played && !slot->download &&
            slot->signon_time < drop_point && !NET_IsLoopback(slot->channel.remote)) {
            Com_Print("%s did not finish signing on, slot freed\n", NET_AddressText(slot->channel.remote));
            SV_DisconnectClient(slot);
            slot->state = SLOT_FREE;
            continue;
        }
        if ((slot->state == SLOT_CONNECTED || slot->state == SLOT_SPAWNED) && slot->last_message < drop_point) {
            SV_BroadcastPrint(PRINT_HIGH, "%s timed out\n", slot->name);
            SV_DisconnectClient(slot);
            slot->state = SLOT_FREE;
        }
    }
}

void SV_UpdatePings() {
    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        if (slot->state != SLOT_SPAWNED) continue;
        int total = 0;
        int count = 0;
        for (int latency : slot->frame_latency) {
            if (latency > 0) {
                total += latency;
                ++count;
            }
        }
        slot->ping = count ? total / count : 0;
        if (slot->edict) {
            GameClient* client = SV_Head(slot->edict)->client;
            if (client) CLIENT_HEAD(client)->ping = slot->ping;
        }
    }
}

void SV_RefillCommandTime() {
    if (sv.frame_num % 16 != 0) return;
    for (int i = 0; i < svs.max_clients; ++i)
        if (svs.clients[i].state != SLOT_FREE) svs.clients[i].command_msec = COMMAND_MSEC_BUDGET;
}

// A server in the same process as its client stamps frames at the client's
// frame interval (a demo recorded at another update rate replays at it);
// 100 ms otherwise.
int FrameMsec() {
    const auto interval = net_patch.hooks.frame_interval;
    if (!interval || Com_IsDedicated()) return SERVER_FRAME_MSEC;
    const int ms = interval();
    return ms >= 1 && ms <= 1000 ? ms : SERVER_FRAME_MSEC;
}

void SV_AdvanceGameFrame() {
    if (Timing()) g_game_frame_before = Sys_ElapsedMs();

    // Frame numbers sent to clients advance even while the game is paused.
    sv.frame_num += 1;
    sv.time = static_cast<uint32_t>(sv.frame_num) * static_cast<uint32_t>(FrameMsec());

    const bool single_player_pause = sv_vars.paused->value != 0 && sv_vars.maxclients->value <= 1;
    if (!single_player_pause && ge) {
        {
            SV_GameCallScope in_game;
            ge->run_frame();
        }
        // Real time is never more than one tick ahead of game time.
        if (sv.time < static_cast<uint32_t>(svs.real_time)) {
            if (sv_vars.showclamp->value != 0) Com_Print("sv highclamp\n");
            svs.real_time = static_cast<int>(sv.time);
        }
    }

    if (Timing()) g_game_frame_after = Sys_ElapsedMs();
}

// One-frame events reach clients in exactly one frame.
void SV_ClearEntityEvents() {
    if (!ge) return;
    const int count = SV_EdictCount();
    for (int i = 0; i < count; ++i) SV_Head(SV_EdictNum(i))->s.event = 0;
}

void SeamInitVars() { SV_InitServerVars(); }
void SeamFrame(int msec) { SV_ServerFrame(msec); }
void SeamShutdown(const char* final_message, int reconnect) { SV_ShutdownWhenOutOfGame(final_message, reconnect); }

}  // namespace

int SV_GameFrameMs() { return g_game_frame_after - g_game_frame_before; }

void SV_WaitForTick(int msec) {
    if (!Com_IsDedicated()) return;
    if (NET_SocketPort(NETSRC_SERVER) != 0) {
        NET_WaitForPacket(msec);
    } else if (msec > 0) {
        // No socket to wait on (the network could not be opened): still give
        // the processor back until the next tick is due.
        Sys_Sleep(msec);
    }
}

void SV_InitServerVars() {
    SV_RegisterOperatorCommands();

    const std::string query_refill = std::to_string(QUERY_REPLIES_REFILL_MS);
    const std::string rcon_refill = std::to_string(RCON_FAILURES_REFILL_MS);
    const CvarRow variables[] = {
        {"rcon_password", "", 0, &sv_vars.rcon_password},
        {"skill", "1", 0, &sv_vars.skill},
        {"deathmatch", "0", CVAR_LATCHED, &sv_vars.deathmatch},
        {"coop", "0", CVAR_LATCHED, &sv_vars.coop},
        {"dmflags", "784", CVAR_ARCHIVE | CVAR_SERVERINFO, &sv_vars.dmflags},
        {"fraglimit", "0", CVAR_SERVERINFO, &sv_vars.fraglimit},
        {"timelimit", "0", CVAR_SERVERINFO, &sv_vars.timelimit},
        {"cashlimit", "0", CVAR_SERVERINFO, &sv_vars.cashlimit},
        {"cheats", "0", CVAR_SERVERINFO | CVAR_LATCHED, &sv_vars.cheats},
        {"protocol", "32", CVAR_SERVERINFO | CVAR_WRITE_PROTECTED, &sv_vars.protocol},
        {"maxclients", "1", CVAR_SERVERINFO | CVAR_LATCHED, &sv_vars.maxclients},
        {"hostname", "noname", CVAR_ARCHIVE | CVAR_SERVERINFO, &sv_vars.hostname},
        {"timeout", "125", 0, &sv_vars.timeout},
        {"zombietime", "2", 0, &sv_vars.zombietime},
        {"showclamp", "0", 0, &sv_vars.showclamp},
        {"paused", "0", 0, &sv_vars.paused},
        {"timedemo", "0", 0, &sv_vars.timedemo},
        {"sv_enforcetime", "0", 0, &sv_vars.enforcetime},
        {"allow_download", "1", 0, &sv_vars.allow_download},
        {"allow_download_players", "1", CVAR_ARCHIVE, &sv_vars.allow_download_players},
        {"allow_download_models", "1", 0, &sv_vars.allow_download_models},
        {"allow_download_sounds", "1", 0, &sv_vars.allow_download_sounds},
        {"allow_download_maps", "1", 0, &sv_vars.allow_download_maps},
        {"g_vehicle_test", "0", 0, &sv_vars.vehicle_test},
        {"net_origin_offset", "1", 0, &sv_vars.net_origin_offset},
        {"voice_test", "1.0", 0, &sv_vars.voice_test},
        {"sv_noreload", "0", 0, &sv_vars.noreload},
        {"public", Com_IsDedicated() ? "1" : "0", 0, &sv_vars.public_server},
        {"sv_reconnect_limit", "3", CVAR_ARCHIVE, &sv_vars.reconnect_limit},
        // Read by the frame and the level start; registered elsewhere first when present.
        {"host_speeds", "0", 0, &sv_vars.host_speeds},
        {"maxentities", "2048", CVAR_LATCHED, &sv_vars.maxentities},
        {"sv_clients_per_address", "4", CVAR_ARCHIVE, &sv_vars.clients_per_address},
        {"sv_signon_grace", "5", CVAR_ARCHIVE, &sv_vars.signon_grace},
        {"sv_connect_silence", CONNECT_SILENCE_DEFAULT, 0, &sv_vars.connect_silence},
        {"sv_query_refill_ms", query_refill.c_str(), 0, &sv_vars.query_refill},
        {"sv_rcon_refill_ms", rcon_refill.c_str(), 0, &sv_vars.rcon_refill},
    };
    Cvar_RegisterRows(variables, Cvar_FindOrCreate);

    SZ_Setup(&sv_incoming, g_incoming_buffer, MAX_MSGLEN);
}

void SV_ServerFrame(int msec) {
    g_game_frame_before = 0;
    g_game_frame_after = 0;

    Sys_ReleaseUnloadedGame();
    if (!svs.initialized) return;

    svs.real_time += msec;

    // Keeps the platform generator moving with real time.
    (void)std::rand();

    SV_ExpireClients();
    SV_ReadPackets();

    if (sv_vars.timedemo->value == 0) {
        if (static_cast<uint32_t>(svs.real_time) < sv.time) {
            const int frame_msec = FrameMsec();
            if (sv.time - static_cast<uint32_t>(svs.real_time) > static_cast<uint32_t>(frame_msec)) {
                if (sv_vars.showclamp->value != 0) Com_Print("sv lowclamp\n");
                svs.real_time = static_cast<int>(sv.time) - frame_msec;
            }
            SV_WaitForTick(static_cast<int>(sv.time - static_cast<uint32_t>(svs.real_time)));
            return;
        }
    }

    SV_UpdatePings();
    SV_RefillCommandTime();
    SV_AdvanceGameFrame();
    Query_Process();
    SV_SendClientMessages();
    SV_RecordDemoFrame();
    SV_SendMasterHeartbeat();
    SV_ClearEntityEvents();
}

void SV_InstallSeams() {
    EngineSeams& seams = Com_Seams();
    seams.sv_init_vars = SeamInitVars;
    seams.sv_frame = SeamFrame;
    seams.sv_shutdown = SeamShutdown;
    seams.game_frame_ms = SV_GameFrameMs;
}
