// Client demos: "record" writes a sign-on that recreates the level (server
// data, configstrings, baselines, "precache") and then every server message
// the client receives; "stop" ends the file. The server plays such a file
// back as a demo level, one block per packet, so no block is longer than a
// packet less the channel's header.
//
// File layout: blocks of a 32-bit little-endian length and that many bytes of
// one server message; a length of -1 ends the file.
#include "engine/client/net/cl_demo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/entities/cl_frame.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net_patch.h"
#include "engine/foundation/netchan.h"
#include "shared/bytes.h"
#include "shared/message_kinds.h"

namespace {

// A configstring message around its text: kind, 16-bit index, terminator.
constexpr int kConfigStringOverhead = 4;
constexpr int kDemoEnd = -1;
constexpr int kServerCountMark = 0x10000;   // a demo's server count is never a live one

// The sign-on's block rule: a block is written out before a configstring
// whose text, the block so far and 32 bytes would pass 1400, and before a
// baseline when the block and 64 bytes would.
constexpr int kSignonBlockSize = 1400;
constexpr int kConfigStringMargin = 32;
constexpr int kBaselineMargin = 64;

// The longest demo name taken (folders included).
constexpr size_t kDemoNameLimit = 63;

// The demo being recorded and the temporary file it is written to until
// "stop" renames it into place: a recording that fails never replaces a
// good demo of the same name.
char g_path[1024];
char g_temp_path[1024 + 8];

bool WriteLength(int32_t value) {
    uint8_t header[4];
    Le_PutU32(header, static_cast<uint32_t>(value));
    return fwrite(header, 1, sizeof(header), cls.demo_file) == sizeof(header);
}

bool WriteBlock(const uint8_t* data, int length) {
    if (!WriteLength(length)) return false;
    return length <= 0 || fwrite(data, 1, static_cast<size_t>(length), cls.demo_file) == static_cast<size_t>(length);
}

// Ends a recording whose file could not be written: nothing claims a demo
// that is not on disk, the partial file goes and an older demo of the name
// stays as it was. `why` is the system's reason.
void Abandon(int why) {
    if (cls.demo_file) fclose(cls.demo_file);
    cls.demo_file = nullptr;
    cls.demo_recording = 0;
    cls.demo_waiting = 0;
    remove(g_temp_path);
    Com_Print("ERROR: couldn't write %s (%s); recording stopped.\n", g_path, strerror(why ? why : EIO));
}

struct SignonWriter {
    uint8_t storage[DEMO_BLOCK_LIMIT];
    SizeBuffer msg;
    bool ok = true;
    int why = 0;
    SignonWriter() { SZ_Setup(&msg, storage, sizeof(storage)); }
    void Flush() {
        if (msg.cur_size > 0 && ok) {
            ok = WriteBlock(msg.data, msg.cur_size);
            if (!ok) why = errno;
        }
        SZ_Reset(&msg);
    }
    // Starts a new block when `length` more bytes would not fit, or when
    // the block rule asks for one (`wanted` bytes beside those there).
    void Room(int length, int wanted) {
        if (msg.cur_size + wanted > kSignonBlockSize || msg.cur_size + length > msg.max_size) Flush();
    }
};

constexpr int kDefaultFrameInterval = 100;   // ms

// A baseline arrived for the entity (the parse numbers it) or it holds
// something a frame could build on.
bool HasBaseline(const EntityState& base) {
    return base.number != 0 || base.model_index != 0 || base.sound != 0 || base.effects != 0 ||
           base.render_flags != 0 || base.event != 0;
}

void WriteSignon() {
    SignonWriter w;
    SizeBuffer& msg = w.msg;
    Msg_WriteByte(&msg, svc_serverdata);
    Msg_WriteLong(&msg, PROTOCOL_VERSION);
    Msg_WriteLong(&msg, cl.server_count + kServerCountMark);
    Msg_WriteByte(&msg, 1);   // attract loop
    Msg_WriteString(&msg, cl.game_dir);
    Msg_WriteShort(&msg, cl.player_number);
    Msg_WriteString(&msg, cl.config_strings[CONFIG_LEVEL_NAME]);

    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i) {
        const char* row = cl.config_strings[i];
        if (!row[0]) continue;
        // A text may run on over the following rows, never past the table;
        // one too long for any block is cut, as the live sign-on does.
        const size_t room = static_cast<size_t>(MAX_CONFIGSTRINGS - i) * CONFIGSTRING_SIZE;
        int length = static_cast<int>(strnlen(row, room - 1));
        w.Room(kConfigStringOverhead + length, length + kConfigStringMargin);
        length = std::min(length, msg.max_size - kConfigStringOverhead);
        Msg_WriteByte(&msg, svc_configstring);
        Msg_WriteShort(&msg, i);
        SZ_Append(&msg, row, length);
        Msg_WriteByte(&msg, 0);
    }

    // Every baseline the server gave goes in, also those of entities without
    // a model (a looping sound, an effect): the frames that follow are deltas
    // from them, and a player that started from nothing would show the wrong
    // state. Entity 0 (the world) has none to send; each delta is measured
    // before it is appended.
    static const EntityState kZero{};
    uint8_t one_storage[MAX_MSGLEN];
    SizeBuffer one;
    SZ_Setup(&one, one_storage, sizeof(one_storage));
    for (int e = 1; e < MAX_EDICTS; ++e) {
        const EntityState& base = cl_entities[e].baseline;
        if (!HasBaseline(base)) continue;
        EntityState state = base;
        state.number = e;
        SZ_Reset(&one);
        Msg_WriteByte(&one, svc_spawnbaseline);
        Msg_WriteDeltaEntity(&kZero, &state, &one, true, true, false, DELTA_REVISION_BASELINE);
        w.Room(one.cur_size, kBaselineMargin);
        SZ_Append(&msg, one.data, one.cur_size);
    }
    w.Room(1 + static_cast<int>(sizeof("precache\n")), 0);
    Msg_WriteByte(&msg, svc_stufftext);
    Msg_WriteString(&msg, "precache\n");
    w.Flush();

    // A recording made at another update rate than the default says so and
    // has its player use the same frame interval.
    const int interval = CL_FrameInterval();
    if (interval != kDefaultFrameInterval && interval > 0) {
        const int rate = 1000 / interval;
        char text[64];
        snprintf(text, sizeof(text), "%d FPS recording\n", rate);
        Msg_WriteByte(&msg, svc_print);
        Msg_WriteByte(&msg, 0);
        Msg_WriteString(&msg, text);
        snprintf(text, sizeof(text), "\x7Fp upd %d 1\n", rate);
        Msg_WriteByte(&msg, svc_stufftext);
        Msg_WriteString(&msg, text);
        w.Flush();
    }
    if (!w.ok) Abandon(w.why);
}

}  // namespace

bool CL_DemoNameSafe(const char* name) {
    if (!name || !name[0] || strlen(name) > kDemoNameLimit) return false;
    // Folders below "demos" are fine; a way out of it, a name the system
    // reads as another drive or folder separator, and an empty folder or
    // file name are not.
    if (name[0] == '/' || strstr(name, "..") || strstr(name, "//") || name[strlen(name) - 1] == '/') return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == '\\' || c == ':') return false;
    }
    return true;
}

void CL_Record_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("record <demoname>\n");
        return;
    }
    if (cls.demo_recording) {
        Com_Print("Already recording.\n");
        return;
    }
    if (cls.state != CONN_ACTIVE) {
        Com_Print("You must be in a level to record.\n");
        return;
    }
    const char* name = Cmd_Arg(1);
    if (!CL_DemoNameSafe(name)) {
        Com_Print("Bad demo name: no \"..\", leading \"/\", \"\\\", \":\" or control characters, at most 63 characters\n");
        return;
    }
    snprintf(g_path, sizeof(g_path), "%s/demos/%s.rcd", FS_GameDir(), name);
    snprintf(g_temp_path, sizeof(g_temp_path), "%s.tmp", g_path);
    Com_Print("recording to %s.\n", g_path);
    FS_MakePath(g_path);
    cls.demo_file = fopen(g_temp_path, "wb");
    if (!cls.demo_file) {
        Com_Print("ERROR: couldn't open.\n");
        return;
    }
    cls.demo_recording = 1;
    // Nothing is recorded until a frame that is not delta-coded arrives.
    cls.demo_waiting = 1;
    WriteSignon();
}

void CL_RecordNetMessage(const SizeBuffer* msg) {
    if (!cls.demo_recording || !cls.demo_file) return;
    int length = msg->cur_size - NETCHAN_HEADER;
    if (length <= 0) return;
    if (length > DEMO_BLOCK_LIMIT) {
        Com_DevPrint("CL_RecordNetMessage: a %i-byte message is left out of the demo\n", length);
        return;
    }
    const uint8_t* data = msg->data + NETCHAN_HEADER;
    uint8_t kept[DEMO_BLOCK_LIMIT];
    if (net_patch.flags.demo_record_filter) {
        length = CL_FilterDemoBlock(data, length, kept);
        if (length <= 0) return;
        data = kept;
    }
    if (!WriteBlock(data, length)) Abandon(errno);
}

namespace {

// Length of the string at `at` with its terminator, or -1 when it runs off
// the block.
int StringLength(const uint8_t* data, int length, int at) {
    const void* end = at < length ? memchr(data + at, 0, static_cast<size_t>(length - at)) : nullptr;
    return end ? static_cast<int>(static_cast<const uint8_t*>(end) - (data + at)) + 1 : -1;
}

}  // namespace

int CL_FilterDemoBlock(const uint8_t* data, int length, uint8_t* out) {
    if (length <= 0) return 0;
    // A download is the recording client's own business.
    const int first = data[0];
    if (first == svc_download || first == svc_pushdownload || first == PATCH_SVC_XDOWNLOAD) return 0;
    // Commands the server sent back through this client ("cmd ...") would
    // reach the demo's own server when it is played: they go. The scan
    // reads only messages it can walk for certain and copies the rest as it
    // stands.
    int at = 0, written = 0;
    while (at < length) {
        const int kind = data[at];
        int size = -1;   // the whole message's bytes; -1: stop the scan here
        bool drop = false;
        if (kind == svc_print) {
            const int text = at + 2 <= length ? StringLength(data, length, at + 2) : -1;
            size = text < 0 ? -1 : 2 + text;
        } else if (kind == svc_centerprint || kind == svc_layout || kind == svc_stufftext) {
            const int text = StringLength(data, length, at + 1);
            size = text < 0 ? -1 : 1 + text;
            drop = size > 0 && kind == svc_stufftext && text > 4 && memcmp(data + at + 1, "cmd ", 4) == 0;
        } else if (kind == svc_configstring && at + 3 <= length) {
            const int index = static_cast<int16_t>(Le_U16(data + at + 1));
            // A skin-list row may carry one more byte: the scan ends there.
            const bool may_carry_more = index >= CONFIG_STRINGPOOLS && index < CONFIG_STRINGPOOLS + MAX_STRINGPOOLS;
            const int text = may_carry_more ? -1 : StringLength(data, length, at + 3);
            size = text < 0 ? -1 : 3 + text;
        }
        if (size < 0) break;
        if (!drop) {
            memcpy(out + written, data + at, static_cast<size_t>(size));
            written += size;
        }
        at += size;
    }
    memcpy(out + written, data + at, static_cast<size_t>(length - at));
    return written + (length - at);
}

void CL_StopRecording() {
    if (!cls.demo_recording) return;
    bool ok = cls.demo_file && WriteLength(kDemoEnd) && fflush(cls.demo_file) == 0;
    int why = ok ? 0 : errno;
    if (cls.demo_file && fclose(cls.demo_file) != 0 && ok) {
        ok = false;
        why = errno;
    }
    cls.demo_file = nullptr;
    cls.demo_recording = 0;
    cls.demo_waiting = 0;
    // Only a whole demo takes the name.
    if (ok && rename(g_temp_path, g_path) != 0) {
        ok = false;
        why = errno;
    }
    if (ok) {
        Com_Print("Stopped demo.\n");
        return;
    }
    remove(g_temp_path);
    Com_Print("ERROR: couldn't write %s (%s); the demo is lost.\n", g_path, strerror(why ? why : EIO));
}

void CL_Stop_f() {
    if (!cls.demo_recording) {
        Com_Print("Not recording a demo.\n");
        return;
    }
    CL_StopRecording();
}
