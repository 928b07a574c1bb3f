// The engine as a client test needs it: zone, command buffer, variables, the
// key layer and the client's variables and commands, no sockets, no window,
// the console captured; plus builders for hand-made server messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/client/input/cl_input.h"
#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/cl_main.h"

namespace clenv {

inline std::string console;
inline void Record(const char* text) { console += text; }

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Client records back to their start-up state (each test is its own process,
// this is for tables of cases within one test).
inline void ResetClient() {
    memset(&cl, 0, sizeof(cl));
    memset(cl_entities, 0, sizeof(cl_entities));
    cls.state = CONN_DISCONNECTED;
    cls.key_dest = KEYDEST_GAME;
    cls.server_protocol = 32;
    cls.demo_waiting = 0;
    cls.demo_recording = 0;
    CL_ResetInput();
    NetAddress loopback{};
    loopback.kind = NETADR_LOOPBACK;
    Netchan_Open(NETSRC_CLIENT, &cls.channel, loopback, 0);
    Cbuf_Create();
    console.clear();
}

inline void Developer(bool on) {
    Cvar_SetForced("developer", on ? "1" : "0");
    Cvar_SetForced("verbose", on ? "1" : "0");
}

inline void Start() {
    static bool started = false;
    static KeyState pristine_keys;
    if (!started) {
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        Com_RegisterHostVariables();
        Cvar_FindOrCreate("noudp", "1", 0);
        Cvar_FindOrCreate("noipx", "1", 0);
        NET_Startup();
        Netchan_RegisterVariables();
        FS_AddSearchDir(BV_FIXTURE_DIR);
        Key_Setup();
        pristine_keys = keys;
        CL_RegisterVariables();
        started = true;
    } else {
        for (char*& binding : keys.bindings) {
            if (binding) Z_Free(binding);
            binding = nullptr;
        }
        keys = pristine_keys;
    }
    Com_Seams().con_add_text = Record;
    Developer(false);
    ResetClient();
}

// A hand-made server message.
struct Message {
    std::vector<uint8_t> bytes;
    Message& Byte(int v) {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Message& Short(int v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }
    Message& Long(int v) { return Short(v & 0xFFFF).Short((v >> 16) & 0xFFFF); }
    Message& String(const std::string& s) {
        for (char c : s) Byte(static_cast<uint8_t>(c));
        return Byte(0);
    }
    Message& Append(const SizeBuffer& buf) {
        bytes.insert(bytes.end(), buf.data, buf.data + buf.cur_size);
        return *this;
    }
};

// Parses the bytes as one server message.
inline void Parse(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> storage(bytes);
    storage.resize(MAX_MSGLEN > static_cast<int>(bytes.size()) ? MAX_MSGLEN : bytes.size());
    SizeBuffer msg;
    SZ_Setup(&msg, storage.data(), static_cast<int>(storage.size()));
    msg.cur_size = static_cast<int>(bytes.size());
    Msg_BeginReading(&msg);
    CL_ParseServerMessage(&msg);
}

// Runs Parse and gives the error text, or "" when none was raised.
inline std::string ParseError(const std::vector<uint8_t>& bytes, ERROR_LEVEL* level = nullptr) {
    try {
        Parse(bytes);
    } catch (const ComError& e) {
        if (level) *level = e.level;
        return e.what();
    }
    return "";
}

}  // namespace clenv
