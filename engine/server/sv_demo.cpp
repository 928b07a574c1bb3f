// Server demos: recording every tick's world into a file ("serverrecord"),
// and playing one back to the clients as the level of an attract loop.
//
// File layout: blocks of a 32-bit little-endian length and that many bytes.
// The first blocks hold the configstrings, each later one a frame: svc_frame,
// the frame number, svc_packetentities with every entity as a delta from an
// all-zero state, a 16-bit 0, then what was multicast during the tick (in a
// block of its own when it does not fit beside the frame). A length of -1
// marks the end.
//
// Playback sends one block per tick as a packet's unreliable data, so every
// block the recorder writes must fit one packet beside the channel's header;
// the sign-on is split into several blocks between whole messages, and a
// frame carries as many entities as fit.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/server/server.h"
#include "shared/bytes.h"

namespace {

// The largest block the recorder writes: a packet less the header the
// channel puts in front of it. Anything longer is either refused by the
// playing server (above MAX_MSGLEN) or silently left out of the packet.
constexpr int kDemoBlockLimit = MAX_MSGLEN - NETCHAN_HEADER;
// A configstring message around its text: kind, 16-bit index, terminator.
constexpr int kConfigStringOverhead = 4;
// The 16-bit 0 that closes a frame's entity list.
constexpr int kEntityListEnd = 2;
constexpr int kDemoEnd = -1;

void WriteLength(FILE* file, int32_t value) {
    const auto length = static_cast<uint32_t>(value);
    uint8_t header[4];
    Le_PutU32(header, static_cast<uint32_t>(length));
    fwrite(header, 1, sizeof(header), file);
}

void WriteBlock(FILE* file, const uint8_t* data, int length) {
    WriteLength(file, length);
    if (length > 0) fwrite(data, 1, static_cast<size_t>(length), file);
}

void WriteBlock(FILE* file, const SizeBuffer& msg) { WriteBlock(file, msg.data, msg.cur_size); }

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

void FlushSignonBlock(SizeBuffer* msg) {
    Com_DevPrint("signon message length: %i\n", msg->cur_size);
    WriteBlock(svs.demo_file, *msg);
    SZ_Reset(msg);
}

// Every non-empty configstring, in as many blocks as it takes; a block is
// closed before a message that would not fit in it, never inside one.
void WriteSignon() {
    uint8_t storage[kDemoBlockLimit];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i) {
        const char* row = sv.config_strings[i];
        if (!row[0]) continue;
        // A text may run on over the following rows, never past the table.
        const size_t room = static_cast<size_t>(MAX_CONFIGSTRINGS - i) * CONFIGSTRING_SIZE;
        int length = static_cast<int>(strnlen(row, room - 1));
        if (msg.cur_size + kConfigStringOverhead + length > msg.max_size) {
            if (msg.cur_size > 0) FlushSignonBlock(&msg);
            // One that cannot fit even alone is cut, as the live sign-on does.
            length = std::min(length, msg.max_size - kConfigStringOverhead);
        }
        Msg_WriteByte(&msg, svc_configstring);
        Msg_WriteShort(&msg, i);
        SZ_Append(&msg, row, length);
        Msg_WriteByte(&msg, 0);
    }
    if (msg.cur_size > 0) FlushSignonBlock(&msg);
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
    // A busy tick may multicast more than the buffer holds: the older data is
    // then dropped (the buffer starts over) rather than ending the engine.
    SZ_Setup(&svs.demo_multicast, svs.demo_multicast_buffer, MAX_MSGLEN);
    svs.demo_multicast.allow_overflow = 1;
    WriteSignon();
}

void SV_ServerStop_f() {
    if (!svs.demo_file) {
        Com_Print("Not doing a serverrecord.\n");
        return;
    }
    WriteLength(svs.demo_file, kDemoEnd);
    fclose(svs.demo_file);
    svs.demo_file = nullptr;
    Com_Print("Recording completed.\n");
}

}  // namespace

void SV_RecordDemoFrame() {
    if (!svs.demo_file) return;
    static const EntityState kZero{};
    uint8_t storage[kDemoBlockLimit];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    // Each delta is measured on its own first, so the list stops at the last
    // entity that fits with the list's end.
    uint8_t one_storage[MAX_MSGLEN];
    SizeBuffer one;
    SZ_Setup(&one, one_storage, sizeof(one_storage));
    one.allow_overflow = 1;

    Msg_WriteByte(&msg, svc_frame);
    Msg_WriteLong(&msg, sv.frame_num);
    Msg_WriteByte(&msg, svc_packetentities);
    const int count = SV_EdictCount();
    for (int e = 1; e < count; ++e) {
        const EdictHeader* h = SV_Head(SV_EdictNum(e));
        if (!h->in_use || !h->s.number || (h->server_flags & SERVER_FLAG_NOT_SENT)) continue;
        const bool shows = h->s.part_count || h->s.model_index || h->s.effects || h->s.sound || h->s.event;
        if (!h->client && !shows) continue;
        // A number the game left wrong is written as the entity's own.
        EntityState state = h->s;
        state.number = e;
        SZ_Reset(&one);
        Msg_WriteDeltaEntity(&kZero, &state, &one, false, true, false, DELTA_REVISION_BASELINE);
        if (one.overflowed || msg.cur_size + one.cur_size + kEntityListEnd > msg.max_size) {
            Com_DevPrint("SV_RecordDemoFrame: frame %i is full at entity %i\n", sv.frame_num, e);
            break;
        }
        SZ_Append(&msg, one.data, one.cur_size);
    }
    Msg_WriteShort(&msg, 0);

    // The tick's multicast data rides with the frame when it fits, else it
    // follows as a block of its own (played back one tick later). Data too
    // long for any block could not reach a client in a packet either.
    SizeBuffer& multicast = svs.demo_multicast;
    if (multicast.overflowed) Com_DevPrint("SV_RecordDemoFrame: multicast data of frame %i overflowed\n", sv.frame_num);
    if (msg.cur_size + multicast.cur_size <= msg.max_size) {
        SZ_Append(&msg, multicast.data, multicast.cur_size);
        WriteBlock(svs.demo_file, msg);
    } else {
        WriteBlock(svs.demo_file, msg);
        if (multicast.cur_size <= kDemoBlockLimit) {
            WriteBlock(svs.demo_file, multicast);
        } else {
            Com_DevPrint("SV_RecordDemoFrame: %i bytes of multicast data left out of frame %i\n",
                         multicast.cur_size, sv.frame_num);
        }
    }
    SZ_Reset(&multicast);
}

void SV_DemoCompleted() {
    if (sv.demo_file) {
        fclose(sv.demo_file);
        sv.demo_file = nullptr;
    }
    sv.demo_remaining = 0;
    SV_AdvanceToNextServer();
}

namespace {

// The end of the demo: it ends the server, unless the patch library holds
// it at its last frame.
int DemoRanOut() {
    if (const auto hold = engine_patch_record.client.demo_end) {
        if (hold()) return -1;
    }
    SV_DemoCompleted();
    return -1;
}

}  // namespace

long SV_DemoTell(long* length) {
    if (!sv.demo_file || sv.state != SERVER_DEMO) return -1;
    if (length) *length = sv.demo_length;
    return sv.demo_length - sv.demo_remaining;
}

int SV_DemoSeek(long offset) {
    if (!sv.demo_file || sv.state != SERVER_DEMO || offset < 0 || offset > sv.demo_length) return 0;
    if (fseek(sv.demo_file, sv.demo_start + offset, SEEK_SET) != 0) return 0;
    sv.demo_remaining = sv.demo_length - static_cast<int>(offset);
    return 1;
}

int SV_ReadDemoBlock(uint8_t* block) {
    const auto gate = engine_patch_record.client.demo_read_gate;
    const int read = gate ? gate() : -1;
    if (read == 0 || (read < 0 && sv_vars.paused->value != 0)) return 0;
    const long start = sv.demo_length - sv.demo_remaining;
    uint8_t header[4];
    if (!ReadDemo(header, sizeof(header))) return DemoRanOut();
    const int32_t length = Le_I32(header);
    if (length == kDemoEnd) {
        // Read again at the next try: a held demo stays at its end.
        SV_DemoSeek(start);
        return DemoRanOut();
    }
    // The block becomes a packet's unreliable data: it must be one.
    if (length < 0) Com_RaiseError(ERROR_ABORT_GAME, "SV_SendClientMessages: bad demo block length %i", length);
    if (length > MAX_MSGLEN) Com_RaiseError(ERROR_ABORT_GAME, "SV_SendClientMessages: msglen > MAX_MSGLEN");
    if (!ReadDemo(block, length)) {
        SV_DemoSeek(start);
        return DemoRanOut();
    }
    if (const auto counted = engine_patch_record.client.demo_block_read) counted(start, length);
    return length;
}

void SV_RegisterDemoCommands() {
    Cmd_AddCommand("serverrecord", SV_ServerRecord_f);
    Cmd_AddCommand("serverstop", SV_ServerStop_f);
}
