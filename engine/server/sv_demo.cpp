// Server demos: recording every tick's world into a file ("serverrecord"),
// and playing one back to the clients as the level of an attract loop.
//
// File layout: blocks of a 32-bit little-endian length and that many bytes.
// The first block holds the configstrings, each later one a frame: svc_frame,
// the frame number, svc_packetentities with every entity as a delta from an
// all-zero state, a 16-bit 0, then what was multicast during the tick. A
// length of -1 marks the end.
#include <cstdio>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/files.h"
#include "engine/server/server.h"

namespace {

constexpr int kDemoBlockSize = 32768;
// Room kept free for one more entity delta and the tick's multicast data.
constexpr int kDemoReserve = 1024 + MAX_MSGLEN;
constexpr int kDemoEnd = -1;

void WriteBlock(FILE* file, const SizeBuffer& msg) {
    const uint32_t length = static_cast<uint32_t>(msg.cur_size);
    const uint8_t header[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    fwrite(header, 1, sizeof(header), file);
    fwrite(msg.data, 1, static_cast<size_t>(msg.cur_size), file);
}

// Reads exactly length bytes of the demo being played, never past its end.
bool ReadDemo(void* out, int length) {
    if (length > sv.demo_remaining) return false;
    if (length > 0 && fread(out, 1, static_cast<size_t>(length), sv.demo_file) != static_cast<size_t>(length))
        return false;
    sv.demo_remaining -= length;
    return true;
}

// A demo name becomes a file name in the demos folder: one plain name.
bool DemoNameSafe(const char* name) {
    return SV_LevelNameSafe(name) && !strchr(name, '/');
}

void SV_ServerRecord_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("serverrecord <demoname>\n");
        return;
    }
    if (svs.demo_file) {
        Com_Print("Already recording.\n");
        return;
    }
    if (sv.state != SERVER_GAME) {
        Com_Print("You must be in a level to record.\n");
        return;
    }
    const char* name = Cmd_Arg(1);
    if (!DemoNameSafe(name)) {
        Com_Print("Bad demo name: letters, digits and _-. only\n");
        return;
    }
    char path[MAX_OSPATH * 2];
    Com_sprintf(path, sizeof(path), "%s/demos/%s.rcd", FS_GameDir(), name);
    Com_Print("recording to %s.\n", path);
    FS_MakePath(path);
    svs.demo_file = fopen(path, "wb");
    if (!svs.demo_file) {
        Com_Print("ERROR: couldn't open.\n");
        return;
    }
    SZ_Setup(&svs.demo_multicast, svs.demo_multicast_buffer, MAX_MSGLEN);

    static uint8_t storage[kDemoBlockSize];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i) {
        const char* row = sv.config_strings[i];
        if (!row[0]) continue;
        if (msg.cur_size + 4 + static_cast<int>(strlen(row)) >= msg.max_size) break;
        Msg_WriteByte(&msg, svc_configstring);
        Msg_WriteShort(&msg, i);
        Msg_WriteString(&msg, row);
    }
    Com_DevPrint("signon message length: %i\n", msg.cur_size);
    WriteBlock(svs.demo_file, msg);
}

void SV_ServerStop_f() {
    if (!svs.demo_file) {
        Com_Print("Not doing a serverrecord.\n");
        return;
    }
    fclose(svs.demo_file);
    svs.demo_file = nullptr;
    Com_Print("Recording completed.\n");
}

}  // namespace

void SV_RecordDemoFrame() {
    if (!svs.demo_file) return;
    static const EntityState kZero{};
    static uint8_t storage[kDemoBlockSize];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));

    Msg_WriteByte(&msg, svc_frame);
    Msg_WriteLong(&msg, sv.frame_num);
    Msg_WriteByte(&msg, svc_packetentities);
    const int count = SV_EdictCount();
    for (int e = 1; e < count; ++e) {
        if (msg.cur_size > msg.max_size - kDemoReserve) {
            Com_DevPrint("SV_RecordDemoFrame: frame %i is full at entity %i\n", sv.frame_num, e);
            break;
        }
        const EdictHeader* h = SV_Head(SV_EdictNum(e));
        if (!h->in_use || !h->s.number || (h->server_flags & SERVER_FLAG_NOT_SENT)) continue;
        const bool shows = h->s.part_count || h->s.model_index || h->s.effects || h->s.sound || h->s.event;
        if (!h->client && !shows) continue;
        // A number the game left wrong is written as the entity's own.
        EntityState state = h->s;
        state.number = e;
        Msg_WriteDeltaEntity(&kZero, &state, &msg, false, true, false, DELTA_REVISION_BASELINE);
    }
    Msg_WriteShort(&msg, 0);
    SZ_Append(&msg, svs.demo_multicast.data, svs.demo_multicast.cur_size);
    SZ_Reset(&svs.demo_multicast);
    WriteBlock(svs.demo_file, msg);
}

void SV_DemoCompleted() {
    if (sv.demo_file) {
        fclose(sv.demo_file);
        sv.demo_file = nullptr;
    }
    sv.demo_remaining = 0;
    SV_AdvanceToNextServer();
}

int SV_ReadDemoBlock(uint8_t* block) {
    if (sv_vars.paused->value != 0) return 0;
    uint8_t header[4];
    if (!ReadDemo(header, sizeof(header))) {
        SV_DemoCompleted();
        return -1;
    }
    const int32_t length = static_cast<int32_t>(static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
                                                static_cast<uint32_t>(header[2]) << 16 |
                                                static_cast<uint32_t>(header[3]) << 24);
    if (length == kDemoEnd) {
        SV_DemoCompleted();
        return -1;
    }
    // The block becomes a packet's unreliable data: it must be one.
    if (length < 0) Com_RaiseError(ERROR_ABORT_GAME, "SV_SendClientMessages: bad demo block length %i", length);
    if (length > MAX_MSGLEN) Com_RaiseError(ERROR_ABORT_GAME, "SV_SendClientMessages: msglen > MAX_MSGLEN");
    if (!ReadDemo(block, length)) {
        SV_DemoCompleted();
        return -1;
    }
    return length;
}

void SV_RegisterDemoCommands() {
    Cmd_AddCommand("serverrecord", SV_ServerRecord_f);
    Cmd_AddCommand("serverstop", SV_ServerStop_f);
}
