// Feeds arbitrary bytes to the client as one server message, with the
// effects installed and a level running, then lets a few rendered frames
// run the particles, emitters, gibs, beams, lasers, marks, lights and light
// styles the message started. Refusals (abort-game errors) are the expected
// outcome for most inputs; anything the sanitizers or libFuzzer report is a
// fault. The input's first byte selects the message start: 0 means the bytes
// are a whole message; otherwise the rest is wrapped as one temporary entity
// (odd) or muzzle flash (even) so the fuzzer reaches deep payloads quickly.
//
// Each input starts from the same client: its channel open and its command
// buffer empty, so one input's stuffed text never runs in the next.
//
// BV_FUZZ_MAP names a compiled map to trace against (box_room of the
// compiler's fixtures, for example); without it traces hit nothing.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cm.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/netchan.h"
#include "engine/foundation/zone.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/cl_main.h"

namespace {

void NoEffect(int, int, const Vector3&, const Vector3&, int, float, float, float, float, float, float, float, float) {}
void NoWorldEffect(const Vector3&, float) {}
RefModel* NoModel(const char*) { return nullptr; }
void NoScene(const RefDefinition*) {}

void Setup() {
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Com_RegisterHostVariables();
    CL_RegisterVariables();
    View_Init();
    CL_ClearAllEffects();
    ref = RefExports{};
    ref.SpawnParticleEffect = NoEffect;
    ref.PlaceWorldEffect = NoWorldEffect;
    ref.LoadModel = NoModel;
    ref.RenderScene = NoScene;
    CL_RegisterTEntSounds();
    CL_RegisterTEntModels();
    if (const char* path = getenv("BV_FUZZ_MAP")) {
        static uint8_t file[1 << 20];
        FILE* f = fopen(path, "rb");
        if (f) {
            const size_t length = fread(file, 1, sizeof(file), f);
            fclose(f);
            unsigned checksum = 0;
            try {
                CMod_LoadFromBuffer("maps/fuzz.bsp", file, int(length), &checksum);
            } catch (const ComError&) {
            }
        }
    }
}

void RunFrames() {
    for (int i = 0; i < 4; ++i) {
        cl.time += 16 + i * 40;
        cls.frame_time = 0.016f;
        View_ClearScene();
        CL_AddTempEntities();
        CL_AddParticles();
        CL_AddWeatherParticles();
        CL_AddDynamicLights();
        CL_RunDynamicLights();
        CL_RunLightStyles();
        CL_AddLightStyles();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    if (size < 1 || size > MAX_MSGLEN - 2) return 0;
    // Each input meets a client as a real one is in a level: its channel
    // open (what stuffed commands write to the server goes there), and no
    // command text left over from the input before.
    Cbuf_Create();
    Netchan_Open(NETSRC_CLIENT, &cls.channel, NetAddress{}, 0);
    cls.state = CONN_ACTIVE;
    cls.server_protocol = 32;
    cl.time = 1000;
    cl.frame.server_time = 1000;
    cl.frame.server_frame = 10;
    cl_view.def.view_origin = {0, 0, 40};
    CL_ClearAllEffects();

    uint8_t storage[MAX_MSGLEN];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    const uint8_t mode = data[0];
    if (mode != 0) Msg_WriteByte(&msg, (mode & 1) ? svc_temp_entity : svc_muzzleflash + (mode >> 1) % 3);
    SZ_Append(&msg, data + 1, int(size - 1));
    Msg_BeginReading(&msg);
    try {
        CL_ParseServerMessage(&msg);
    } catch (const ComError&) {
    }
    RunFrames();
    return 0;
}
