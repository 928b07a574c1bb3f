// What the effects tests share: the command layers and the client's records
// started, the effects installed, the sound system started over the sample
// sounds (what the effects start waits there),
// renderer effect calls recorded (or the null renderer library loaded with
// its call log), and small builders for server messages.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/client/entities/cl_ents.h"
#include "engine/client/entities/entities_testing.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/view/view_testing.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/msg.h"
#include "support/command_layers.h"
#include "tests/engine/client/sound/snd_watch.h"
#include "engine/client/cl_main.h"

namespace fxenv {

// A sound start as the sound system holds it, waiting to play.
using SoundCall = sndwatch::Queued;

struct EffectCall {
    int kind, flags;
    Vector3 origin, dir;
    float life, alpha_start, alpha_end, growth, w0, w1, h0, h1;
};

inline std::vector<EffectCall> effects;
inline std::vector<std::pair<Vector3, float>> world_effects;

inline void Spawn(int kind, int flags, const Vector3& o, const Vector3& d, int, float life, float a0, float a1,
                  float g, float w0, float w1, float h0, float h1) {
    effects.push_back({kind, flags, o, d, life, a0, a1, g, w0, w1, h0, h1});
}
inline void PlaceWorld(const Vector3& o, float v) { world_effects.emplace_back(o, v); }

// The sounds waiting in the sound system, in the order they will play.
inline std::vector<SoundCall> Sounds() { return sndwatch::Waiting(); }

// Names of the waiting sounds joined by ';'.
inline std::string SoundNames() {
    std::string out;
    for (const SoundCall& c : Sounds()) out += (out.empty() ? "" : ";") + c.name;
    return out;
}
// Effect kinds of the recorded effects joined by ' '.
inline std::string EffectKinds() {
    std::string out;
    for (const EffectCall& c : effects) out += (out.empty() ? "" : " ") + std::to_string(c.kind);
    return out;
}

inline void ClearRecords() {
    sndwatch::Clear();
    effects.clear();
    world_effects.clear();
}

// Starts the layers, installs the effects with recording sound seams and a
// recording renderer, and gives the client an active level at time 1000.
inline void Start() {
    StartCommandLayers();
    CL_RegisterVariables();
    View_Init();
    View_ResetHooks();
    CL_ResetEntityView();
    memset(&cl, 0, sizeof(cl));
    memset(cl_entities, 0, sizeof(cl_entities));
    View_ClearScene();
    CL_ClearAllEffects();
    if (!sndwatch::Start()) ADD_FAILURE() << "the sound system did not start";
    ref = RefExports{};
    ref.SpawnParticleEffect = Spawn;
    ref.PlaceWorldEffect = PlaceWorld;
    ref.LoadModel = [](const char*) -> RefModel* { return nullptr; };
    CL_RegisterTEntSounds();
    cls.state = CONN_ACTIVE;
    cl.time = 1000;
    cl.frame.server_frame = 10;
    cl.frame.server_time = 1000;
    cl.frame.valid = 1;
    CL_ClearEffects();
    CL_ResetTempEntities();
    ClearRecords();
}

// The null renderer library with its call log in memory; its table becomes
// the engine's `ref`. Returns the log reader, or nullptr when the library
// is missing (the caller fails).
using LogFn = const char* (*)(int);
inline LogFn LoadNullRenderer() {
    setenv("REF_NULL_LOG", "1", 1);
    static void* lib = dlopen(BV_OUT_DIR "/ref_null.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto get = reinterpret_cast<GetRefApiFn>(dlsym(lib, REF_API_ENTRY));
    auto log = reinterpret_cast<LogFn>(dlsym(lib, "RefNull_TestLog"));
    if (!get || !log) return nullptr;
    ref = get(Vid_BuildImports());
    log(1);
    return log;
}

// A message builder over fixed storage.
struct Message {
    uint8_t storage[MAX_MSGLEN];
    SizeBuffer buf;
    Message() { SZ_Setup(&buf, storage, sizeof(storage)); }
    Message& Byte(int v) {
        Msg_WriteByte(&buf, v);
        return *this;
    }
    Message& Short(int v) {
        Msg_WriteShort(&buf, v);
        return *this;
    }
    Message& Pos(float x, float y, float z) {
        Msg_WritePos(&buf, Vector3{x, y, z});
        return *this;
    }
    SizeBuffer* Read() {
        Msg_BeginReading(&buf);
        return &buf;
    }
};

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace fxenv
