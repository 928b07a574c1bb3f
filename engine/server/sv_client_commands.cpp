// The string commands a client sends that the engine answers itself: the
// rest of the sign-on ("new", "configstrings", "baselines", "begin"), level
// changes, leaving, and the downloads. Anything else goes to the game. The
// words come from the network: they are split without variable expansion and
// never become command text.
#include <cstdlib>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/seams.h"
#include "engine/server/server.h"
#include "shared/names.h"


namespace {

// The reliable buffer is filled up to this many bytes per sign-on request.
constexpr int kSignonFill = 700;
// Room kept for the command text that ends a sign-on reply.
constexpr int kSignonReserve = 64;

SizeBuffer& Reliable() { return sv_client->channel.message; }

int ArgNumber(unsigned index) { return Text_ToInt(Cmd_Arg(index)); }

// Console lines a client's commands cause are limited like those of any
// remote host.
bool Heard() { return SV_LogAllowed(sv_client->channel.remote); }

// A start index from the client; a negative one counts as 0.
int ArgStart(unsigned index) {
    const int start = ArgNumber(index);
    return start < 0 ? 0 : start;
}

// The slot has been sent everything it needs before "begin" on this level.
void MarkSignonSent() {
    sv_client->signon_sent = 1;
    sv_client->signon_spawn_count = svs.spawn_count;
}

// A demo recorded across a level change holds that change's lines as the
// recording client got them ("changing", "reconnect", the next level's
// sign-on up to its "precache"); played back, the client answers them as it
// would a live server, with "new", "configstrings", "baselines" and "begin"
// for the recorded level. The demo already plays to this slot and carries
// that level's data itself: those answers are passed over without a word,
// and the demo plays on.
bool DemoPlaysTo(const ClientSlot* slot) {
    return sv.state == SERVER_DEMO && slot->signon_sent && slot->signon_spawn_count == svs.spawn_count;
}

void SV_New_f() {
    Com_DevPrint("New() from %s\n", sv_client->name);
    if (DemoPlaysTo(sv_client)) return;
    if (sv_client->state != SLOT_CONNECTED) {
        if (Heard()) Com_Print("New not valid -- already spawned\n");
        return;
    }
    sv_client->signon_sent = 0;
    if (sv.state == SERVER_DEMO) {
        if (sv.demo_file) fclose(sv.demo_file);
        sv.demo_file = nullptr;
        char path[MAX_OSPATH];
        Com_sprintf(path, sizeof(path), "demos/%s", sv.name);
        FILE* file = nullptr;
        int length = -1;
        const auto absolute = engine_patch_record.game.demo_open_path;
        if (const char* remembered = absolute ? absolute(sv.name) : nullptr) {
            // A demo the map command was given by its absolute path.
            Str_Copy(path, remembered, sizeof(path));
            file = fopen(path, "rb");
            if (file && fseek(file, 0, SEEK_END) == 0) length = static_cast<int>(ftell(file));
            if (file && (length < 0 || fseek(file, 0, SEEK_SET) != 0)) length = -1;
            if (length < 0 && file) {
                fclose(file);
                file = nullptr;
            }
        } else {
            length = FindFile(path, &file, 1);
        }
        if (length < 0) Com_RaiseError(ERROR_ABORT_GAME, "Couldn't open %s\n", path);
        sv.demo_file = file;
        sv.demo_remaining = length;
        sv.demo_start = ftell(file);
        sv.demo_length = length;
        // The demo carries the sign-on data.
        MarkSignonSent();
        return;
    }

    SizeBuffer& msg = Reliable();
    const int slot_index = static_cast<int>(sv_client - svs.clients);
    Msg_WriteByte(&msg, svc_serverdata);
    Msg_WriteLong(&msg, PROTOCOL_VERSION);
    Msg_WriteLong(&msg, svs.spawn_count);
    Msg_WriteByte(&msg, sv.attract_loop);
    Msg_WriteString(&msg, Cvar_String("gamedir"));
    Msg_WriteShort(&msg, sv.state == SERVER_CINEMATIC || sv.state == SERVER_PICTURE ? -1 : slot_index);
    Msg_WriteString(&msg, sv.config_strings[CONFIG_LEVEL_NAME]);

    if (sv.state == SERVER_GAME) {
        sv_client->edict = SV_EdictNum(slot_index + 1);
        sv_player = sv_client->edict;
        sv_client->last_cmd = UserCommand{};
        Msg_WriteByte(&msg, svc_stufftext);
        Msg_WriteString(&msg, Com_Format("cmd configstrings %i 0\n", svs.spawn_count));
    }
}

// The first sign-on step: the level's configstrings, in pieces that leave
// room in the reliable buffer.
void SV_Configstrings_f() {
    Com_DevPrint("Configstrings() from %s\n", sv_client->name);
    if (sv_client->state != SLOT_CONNECTED) {
        if (Heard()) Com_Print("configstrings not valid -- already spawned\n");
        return;
    }
    if (ArgNumber(1) != svs.spawn_count) {
        if (DemoPlaysTo(sv_client)) return;
        if (Heard()) Com_Print("SV_Configstrings_f from different level\n");
        SV_New_f();
        return;
    }
    SizeBuffer& msg = Reliable();
    int start = ArgStart(2);
    while (msg.cur_size < kSignonFill && start < MAX_CONFIGSTRINGS) {
        const char* row = sv.config_strings[start];
        if (row[0]) {
            // A text that runs on over several rows must still fit; when it
            // does not fit beside what waits it goes in the next reply, and
            // one that cannot fit even alone is cut.
            const int room = msg.max_size - kSignonReserve - 4;
            int length = static_cast<int>(strlen(row));
            if (msg.cur_size + length > room) {
                if (msg.cur_size > 0) break;
                length = room;
            }
            Msg_WriteByte(&msg, svc_configstring);
            Msg_WriteShort(&msg, start);
            SZ_Append(&msg, row, length);
            Msg_WriteByte(&msg, 0);
        }
        ++start;
    }
    Msg_WriteByte(&msg, svc_stufftext);
    if (start == MAX_CONFIGSTRINGS) {
        Msg_WriteString(&msg, Com_Format("cmd baselines %i 0\n", svs.spawn_count));
    } else {
        Msg_WriteString(&msg, Com_Format("cmd configstrings %i %i\n", svs.spawn_count, start));
    }
}

void SV_Baselines_f() {
    Com_DevPrint("Baselines() from %s\n", sv_client->name);
    if (sv_client->state != SLOT_CONNECTED) {
        if (Heard()) Com_Print("baselines not valid -- already spawned\n");
        return;
    }
    if (ArgNumber(1) != svs.spawn_count) {
        if (DemoPlaysTo(sv_client)) return;
        if (Heard()) Com_Print("SV_Baselines_f from different level\n");
        SV_New_f();
        return;
    }
    static const EntityState kZero{};
    SizeBuffer& msg = Reliable();
    int start = ArgStart(2);
    while (msg.cur_size < kSignonFill && start < MAX_EDICTS) {
        const EntityState& base = sv.baselines[start];
        if (base.model_index || base.sound || base.effects) {
            Msg_WriteByte(&msg, svc_spawnbaseline);
            Msg_WriteDeltaEntity(&kZero, &base, &msg, true, true, false, DELTA_REVISION_BASELINE);
        }
        ++start;
    }
    Msg_WriteByte(&msg, svc_stufftext);
    if (start == MAX_EDICTS) {
        MarkSignonSent();
        Msg_WriteString(&msg, Com_Format("precache %i\n", svs.spawn_count));
    } else {
        Msg_WriteString(&msg, Com_Format("cmd baselines %i %i\n", svs.spawn_count, start));
    }
}

void SV_Begin_f() {
    Com_DevPrint("Begin() from %s\n", sv_client->name);
    if (ArgNumber(1) != svs.spawn_count) {
        if (sv.state == SERVER_DEMO) return;
        if (Heard()) Com_Print("SV_Begin_f from different level\n");
        SV_New_f();
        return;
    }
    // A player in the level would get a free respawn and everybody an
    // "entered the game"; one who skipped the sign-on has no level data.
    if (sv_client->state != SLOT_CONNECTED) {
        Com_DevPrint("begin not valid -- already spawned\n");
        return;
    }
    if (!sv_client->signon_sent || sv_client->signon_spawn_count != svs.spawn_count) {
        Com_DevPrint("begin not valid -- sign-on not finished\n");
        return;
    }
    sv_client->state = SLOT_SPAWNED;
    if (ge && sv_player) {
        SV_GameCallScope in_game;
        ge->client_begin(sv_player);
    }
    Cbuf_RestoreDeferred();
}

void SV_NextServer_f() {
    if (ArgNumber(1) != svs.spawn_count) return;   // left over from an earlier level
    Com_DevPrint("Nextserver() from %s\n", sv_client->name);
    SV_AdvanceToNextServer();
}

void SV_Disconnect_f() { SV_DisconnectClient(sv_client); }

void SV_ShowServerInfo_f() {
    if (Heard()) Info_PrintPairs(Cvar_ServerInfo());
}

struct ClientCommand {
    const char* name;
    void (*handler)();
};

// The first exact match runs.
constexpr ClientCommand kClientCommands[] = {
    {"new", SV_New_f},
    {"configstrings", SV_Configstrings_f},
    {"baselines", SV_Baselines_f},
    {"begin", SV_Begin_f},
    {"nextserver", SV_NextServer_f},
    {"disconnect", SV_Disconnect_f},
    {"info", SV_ShowServerInfo_f},
    {"download5", SV_ChunkedDownload_f},
    {"nextdl2", SV_NextChunk_f},
    {"download2", SV_OldDownloadRefused_f},
    {"download3", SV_OldDownloadRefused_f},
    {"download4", SV_OldDownloadRefused_f},
    {"download", SV_Download_f},
    {"nextdl", SV_NextDownload_f},
};

}  // namespace

void SV_RunClientCommand(const char* text) {
    Cmd_Tokenize(text, 0);
    const char* word = Cmd_Arg(0);
    for (const ClientCommand& command : kClientCommands) {
        if (strcmp(word, command.name) == 0) {
            command.handler();
            return;
        }
    }
    if (strcmp(word, "+activate") == 0) Com_Seams().cl_local_activate(1);
    if (strcmp(word, "-activate") == 0) {
        Com_Seams().cl_local_activate(0);
        return;
    }
    if (sv.state == SERVER_GAME && ge && sv_player) {
        SV_GameCallScope in_game;
        ge->client_command(sv_player);
    }
}

void SV_AdvanceToNextServer() {
    if (sv.state == SERVER_GAME || sv.state == SERVER_PICTURE) return;
    svs.spawn_count++;
    const char* next = Cvar_String("nextserver");
    if (!next[0]) {
        Cbuf_AddText("killserver\n");
    } else {
        Cbuf_AddText(next);
        Cbuf_AddText("\n");
    }
    Cvar_SetString("nextserver", "");
}
