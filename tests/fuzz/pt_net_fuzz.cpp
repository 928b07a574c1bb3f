// Feeds arbitrary bytes to the patch library's parser of compressed blocks
// and windowed downloads, with a stand-in engine whose parser walks the inner
// messages the way the engine's would reach the library again (kinds 25 and
// 26 inside a block) and takes download pieces. The first input byte picks
// the kind (even: 25, odd: 26); the transfer id is fixed at 7 so that windowed
// transfers start, and their state carries over from input to input as it
// would within one connection. Refusals (the abort-game error) are expected;
// anything the sanitizers or libFuzzer report is a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "engine/foundation/msg.h"
#include "patch/net/pt_net.h"

namespace {

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool g_open = true;

void Parse(SizeBuffer* msg) {
    while (msg->read_pos < msg->cur_size) {
        const int kind = msg->data[msg->read_pos++];
        if (kind == PT_SVC_CPACKET || kind == PT_SVC_XDOWNLOAD) {
            Patch_ParseExtension(kind, msg);
        } else if (kind == PT_SVC_PUSHDOWNLOAD) {
            // A piece: its header and data must lie inside the message built.
            if (msg->cur_size - msg->read_pos < 14) __builtin_trap();
            const int length = int16_t(msg->data[msg->read_pos] | msg->data[msg->read_pos + 1] << 8);
            if (length < 0 || length > PT_PIECE || msg->read_pos + 14 + length != msg->cur_size) __builtin_trap();
            msg->read_pos = msg->cur_size;
        } else {
            msg->read_pos = msg->cur_size;
        }
    }
}

void Setup() {
    PatchNetServices s{};
    s.parse_nested = Parse;
    s.print = [](const char*) {};
    s.dev_print = [](const char*) {};
    s.now_ms = [] { return 1000; };
    s.download_tag = [] { return 7; };
    s.download_open = [] { return g_open ? 1 : 0; };
    s.cvar_value = [](const char*) { return 0.0f; };
    s.abort_game = [](const char* text) { throw Refused(text); };
    Patch_NetBind(s);
    Patch_NetReset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    if (size < 1) return 0;
    const int kind = (data[0] & 1) ? PT_SVC_XDOWNLOAD : PT_SVC_CPACKET;
    g_open = (data[0] & 2) == 0;
    static uint8_t copy[65536];
    const size_t n = size - 1 < sizeof(copy) ? size - 1 : sizeof(copy);
    memcpy(copy, data + 1, n);
    SizeBuffer msg{};
    msg.data = copy;
    msg.cur_size = msg.max_size = int(n);
    try {
        Patch_ParseExtension(kind, &msg);
        if (msg.read_pos > msg.cur_size) __builtin_trap();
        // Requests are written for whatever transfer the input left behind.
        uint8_t out[256];
        const int written = Patch_ChunkRequests(out, sizeof(out));
        if (written < 0 || written > int(sizeof(out))) __builtin_trap();
    } catch (const Refused&) {
    }
    return 0;
}
