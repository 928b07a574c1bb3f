// A stand-in engine for the library's network code: it records what the code
// prints, queues and feeds to the parser, and answers the services from
// fields the test sets.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/msg.h"
#include "patch/net/pt_net.h"

struct FakePiece {
    int length;
    int file_size;
    int id;
    int number;
    std::vector<uint8_t> data;
};

struct FakeEngine {
    std::string printed;
    std::string dev_printed;
    std::string commands;
    std::vector<std::vector<uint8_t>> nested;   // every message run through the parser
    std::vector<FakePiece> pieces;              // kind 24 messages among them
    std::vector<int> download_sizes;            // size fields of kind 18 messages
    int now = 1000;
    int tag = 77;
    bool file_open = true;
    std::map<std::string, float> cvars;
    std::vector<uint8_t> engine_received;
    std::vector<int> engine_times;
    std::string game_dir = "main";
    bool disconnected = true;
    int reconnects = 0;
    PatchNetSlots slots{};
};

inline FakeEngine* g_fake = nullptr;

struct FakeAbort : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline int FakeLong(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

inline void FakeParse(SizeBuffer* msg) {
    FakeEngine& e = *g_fake;
    e.nested.emplace_back(msg->data, msg->data + msg->cur_size);
    // Enough of the engine's dispatch for what the library feeds it.
    while (msg->read_pos < msg->cur_size) {
        const int kind = msg->data[msg->read_pos++];
        const uint8_t* p = msg->data + msg->read_pos;
        if (kind == PT_SVC_CPACKET || kind == PT_SVC_XDOWNLOAD) {
            Patch_ParseExtension(kind, msg);
        } else if (kind == PT_SVC_PUSHDOWNLOAD) {
            FakePiece piece{int16_t(p[0] | p[1] << 8), FakeLong(p + 2), FakeLong(p + 6), FakeLong(p + 10), {}};
            piece.data.assign(p + 14, p + 14 + piece.length);
            e.pieces.push_back(piece);
            msg->read_pos = msg->cur_size;
        } else if (kind == PT_SVC_DOWNLOAD) {
            e.download_sizes.push_back(int16_t(p[0] | p[1] << 8));
            msg->read_pos = msg->cur_size;
        } else {
            msg->read_pos = msg->cur_size;   // ordinary messages: recorded whole above
        }
    }
}

// Binds the library to the stand-in and points its hook slots at the library
// the way the set-up does: through the library's own entry list.
inline void FakeAttach(FakeEngine& e) {
    std::vector<PatchEntry> list;
    Patch_AddNetEntries(&list);
    auto record = std::make_unique<PatchRecord>();
    record->net = e.slots;
    const char* reason = nullptr;
    if (Patch_ApplyList(record.get(), list.data(), int(list.size()), nullptr, &reason) < 0)
        throw std::runtime_error(reason);
    e.slots = record->net;
    Patch_NetBind(e.slots.services);
    Patch_NetReset();
}

inline void FakeInstall(FakeEngine& e) {
    g_fake = &e;
    PatchNetServices& s = e.slots.services;
    s.parse_nested = FakeParse;
    s.print = [](const char* t) { g_fake->printed += t; };
    s.dev_print = [](const char* t) { g_fake->dev_printed += t; };
    s.now_ms = [] { return g_fake->now; };
    s.download_tag = [] { return g_fake->tag; };
    s.download_open = [] { return g_fake->file_open ? 1 : 0; };
    s.chunk_tables = [] {
        FakeEngine& f = *g_fake;
        return PatchChunkTables{int(f.engine_received.size()), f.engine_received.data(), f.engine_times.data()};
    };
    s.add_command_text = [](const char* t) { g_fake->commands += t; };
    s.cvar_value = [](const char* name) {
        auto it = g_fake->cvars.find(name);
        return it == g_fake->cvars.end() ? 0.0f : it->second;
    };
    s.local_server = [] { return 0; };
    s.abort_game = [](const char* t) { throw FakeAbort(t); };
    s.game_dir = [] { return g_fake->game_dir.c_str(); };
    s.disconnected = [] { return g_fake->disconnected ? 1 : 0; };
    s.reconnect = [] { ++g_fake->reconnects; };
    FakeAttach(e);
}

// A message under construction, little-endian as on the wire.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(int v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& i16(int v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    Bytes& i32(int v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Bytes& text(const char* s) {
        b.insert(b.end(), s, s + strlen(s) + 1);
        return *this;
    }
};

// Runs one message of our kinds (the kind byte already read, as the engine's
// dispatcher leaves it) and returns the read position after it.
inline int RunExtension(int kind, std::vector<uint8_t>& bytes) {
    SizeBuffer msg{};
    msg.data = bytes.data();
    msg.max_size = int(bytes.size());
    msg.cur_size = int(bytes.size());
    Patch_ParseExtension(kind, &msg);
    return msg.read_pos;
}

inline std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& in, int level = 9) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())) + 16);
    z.next_in = const_cast<uint8_t*>(in.data());
    z.avail_in = unsigned(in.size());
    z.next_out = out.data();
    z.avail_out = unsigned(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Bytes that compress, but not to nothing.
inline std::vector<uint8_t> FileBytes(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = uint8_t((seed >> 16) % 16 + 'a');
    }
    return v;
}
