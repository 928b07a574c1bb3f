// The library's renderer binding against a stand-in renderer: the record
// check (every mismatch ends the program, nothing changed), the filling at
// every load, the GL extension lines and switches, the effects freeze on the
// particle call, and the same against the real null renderer and its log.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_beam.h"
#include "patch/render/pt_jpeg.h"
#include "patch/render/pt_modes.h"
#include "patch/render/pt_renderer.h"
#include "patch/render/render_testing.h"
#include "renderer/common/ref_patch.h"
#include "support/command_layers.h"

namespace fs = std::filesystem;

namespace {

struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stand-in renderer: its exports, its record (or any bytes in its place)
// and what was called.
struct FakeRenderer {
    RefExports ref{};
    RefPatchRecord record{};
    void* symbol = nullptr;   // what the symbol look-up answers
    int init_calls = 0;
    int init_result = 0;
    int effect_calls = 0;
    bool attached_at_init = false;
};
FakeRenderer* g_fake = nullptr;

int FakeInit(void*, WindowProc) {
    ++g_fake->init_calls;
    g_fake->attached_at_init = g_fake->record.attached != 0;
    return g_fake->init_result;
}
void FakeEffect(int, int, const Vector3&, const Vector3&, int, float, float, float, float, float, float, float,
                float) {
    ++g_fake->effect_calls;
}
void* FakeSymbol(const char* name) { return std::strcmp(name, REF_PATCH_SYMBOL) == 0 ? g_fake->symbol : nullptr; }
void FakeRaise(int level, const char* text) {
    throw Fatal(std::to_string(level) + ":" + (text ? text : ""));
}

// The renderer as its GetRefAPI leaves it.
void LoadFake(FakeRenderer& f, bool has_gl = false) {
    f.ref = RefExports{};
    f.ref.api_version = REF_API_VERSION;
    f.ref.Init = FakeInit;
    f.ref.SpawnParticleEffect = FakeEffect;
    RefPatch_Reset(&f.record, has_gl, nullptr);
    f.symbol = &f.record;
}

void Spawn(const RefExports& ref) {
    const Vector3 zero{};
    ref.SpawnParticleEffect(1, 0, zero, zero, 0, 1, 1, 0, 0, 4, 4, 4, 4);
}

class RendererBinding : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        g_fake = &fake_;
        engine_ = engine_patch_record;
        engine_.services.Com_RaiseError = FakeRaise;
        engine_.services.Vid_RendererSymbol = FakeSymbol;
        engine_.services.Vid_GetModeSize = Vid_GetModeSize;
        engine_.state.ref = &fake_.ref;
        Patch_UseEngine(&engine_);
        Patch_Vid_Bind();
        Patch_Draw_SetFreezeSource(&freeze_);
        LoadFake(fake_);
    }
    void TearDown() override {
        Patch_UseEngine(nullptr);
        Patch_Vid_Bind();
        Patch_Draw_SetFreezeSource(nullptr);
        g_fake = nullptr;
    }
    int Patch() { return Patch_Vid_PatchRenderer(nullptr, nullptr); }

    FakeRenderer fake_;
    PatchRecord engine_{};
    int freeze_ = 0;
};

// The size is read alone first: a record of another size, magic, version or
// layout ends the program with the one message, and nothing of the renderer
// or its record is touched or started.
TEST_F(RendererBinding, AnyMismatchOfTheRecordIsFatalAndChangesNothing) {
    struct Case {
        const char* what;
        void (*spoil)(RefPatchRecord*);
    };
    const Case cases[] = {
        {"shorter", [](RefPatchRecord* r) { r->size -= 8; }},
        {"longer", [](RefPatchRecord* r) { r->size += 8; }},
        {"other magic", [](RefPatchRecord* r) { r->magic ^= 1; }},
        {"other version", [](RefPatchRecord* r) { r->version += 1; }},
        {"other layout", [](RefPatchRecord* r) { r->fingerprint ^= 0x10; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFake(fake_);
        c.spoil(&fake_.record);
        const RefPatchRecord before = fake_.record;
        const RefExports ref_before = fake_.ref;
        try {
            Patch();
            ADD_FAILURE() << "the renderer was accepted";
        } catch (const Fatal& e) {
            EXPECT_STREQ(e.what(), "0:Unrecognised REF_GL.DLL version\n");
        }
        EXPECT_EQ(std::memcmp(&fake_.record, &before, sizeof before), 0);
        EXPECT_EQ(std::memcmp(&fake_.ref, &ref_before, sizeof ref_before), 0);
        EXPECT_EQ(fake_.init_calls, 0);
    }
    // No record at all, and a stale record of four bytes (read no further).
    static uint32_t tiny = 8;
    for (void* symbol : {static_cast<void*>(nullptr), static_cast<void*>(&tiny)}) {
        LoadFake(fake_);
        fake_.symbol = symbol;
        EXPECT_THROW(Patch(), Fatal);
        EXPECT_EQ(fake_.init_calls, 0);
        EXPECT_EQ(fake_.ref.SpawnParticleEffect, FakeEffect);
    }
    EXPECT_FALSE(Patch_Vid_RecogniseRenderer(nullptr));
}

// Every load rebuilds the renderer's state; each one is filled again before
// its Init runs.
TEST_F(RendererBinding, EveryLoadIsFilledBeforeInit) {
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        LoadFake(fake_);
        fake_.init_calls = 0;
        ASSERT_EQ(Patch(), 0);
        EXPECT_EQ(fake_.init_calls, 1);
        EXPECT_TRUE(fake_.attached_at_init);
        EXPECT_EQ(fake_.record.slots.jpeg_compress, Patch_Shot_CompressJpeg);
        EXPECT_EQ(fake_.record.hooks.effect_age, Patch_Draw_SkipWhileRewinding);
        EXPECT_EQ(fake_.ref.SpawnParticleEffect, Patch_Draw_GuardedRefCall);
        EXPECT_EQ(Patch_Vid_Renderer(), &fake_.record);
        // Without GL: no extension lines, no GL switches.
        EXPECT_EQ(CapturedText().find("..."), std::string::npos) << CapturedText();
        EXPECT_EQ(fake_.record.switches.world_chains, 0);
        // The model and entity drawing need no extension: always on.
        EXPECT_EQ(fake_.record.switches.model_fixes, 1);
        EXPECT_EQ(fake_.record.switches.entity_drawing, 1);
        // The laser beams come from the library's table.
        EXPECT_EQ(fake_.record.switches.laser_beams, 1);
        EXPECT_EQ(fake_.record.slots.beam_list, Patch_Fx_BeamList);
    }
    // A failing Init is passed on, and the guard keeps no stale renderer call.
    LoadFake(fake_);
    fake_.init_result = -1;
    EXPECT_EQ(Patch(), -1);
    EXPECT_EQ(Patch_Vid_Renderer(), nullptr);
    const int before = fake_.effect_calls;
    Spawn(fake_.ref);   // the guard, left in the table of the failed load
    EXPECT_EQ(fake_.effect_calls, before);
}

TEST_F(RendererBinding, TheFreezeHoldsParticleCallsAndEffectAges) {
    ASSERT_EQ(Patch(), 0);
    struct Case {
        int freeze;
        bool called;
    };
    for (const Case& c : {Case{0, true}, Case{-1, true}, Case{1, false}}) {
        SCOPED_TRACE(c.freeze);
        freeze_ = c.freeze;
        const int before = fake_.effect_calls;
        Spawn(fake_.ref);
        EXPECT_EQ(fake_.effect_calls - before, c.called ? 1 : 0);
        EXPECT_FLOAT_EQ(fake_.record.hooks.effect_age(2.5f), c.called ? 2.5f : 0.0f);
    }
    // Unbound (no renderer loaded): the guard calls the harmless stand-in.
    freeze_ = 0;
    Patch_UseEngine(nullptr);
    Patch_Vid_Bind();
    const int before = fake_.effect_calls;
    RefExports unloaded{};
    unloaded.SpawnParticleEffect = Patch_Draw_GuardedRefCall;
    Spawn(unloaded);
    EXPECT_EQ(fake_.effect_calls, before);
    Patch_Draw_ResetEffects();   // nothing patched: nothing to reset, no crash
}

// With GL: the extension lines, gl_pow2, the swap rule and the switches the
// drawing reads follow what the driver offers.
TEST_F(RendererBinding, GlExtensionsDecideTheLinesAndSwitches) {
    struct Case {
        const char* what;
        const char* extensions;
        const char* pow2;          // null: not set beforehand
        const char* driver;
        const char* opened;        // the driver the renderer says it opened (null: not said)
        int multitexture, stencil, adaptive;
        const char* lines;
        uint8_t bright, npot, chains, stencil_pass, driver_3dfx;
        const char* swap_after;    // gl_swapinterval, set to -1 before
    };
    constexpr const char* kNeither = "...GL_ARB_texture_env_combine not found\n...GL_ARB_texture_non_power_of_two not found\n";
    const Case cases[] = {
        {"both present", "GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_texture_non_power_of_two",
         nullptr, "opengl32", nullptr, 1, 8, 0,
         "...using GL_ARB_texture_env_combine\n...using GL_ARB_texture_non_power_of_two\n", 1, 1, 1, 1, 0, "1"},
        {"pow2 asked for", "GL_ARB_texture_env_combine GL_ARB_texture_non_power_of_two", "1", "opengl32", nullptr, 1, 0,
         1, "...using GL_ARB_texture_env_combine\n...ignoring GL_ARB_texture_non_power_of_two\n", 1, 0, 1, 0, 0, "-1"},
        {"only longer names", "GL_ARB_texture_env_combine4 XGL_ARB_texture_non_power_of_two", nullptr, "3dfxgl",
         nullptr, 1, 0, 0, kNeither, 0, 0, 0, 0, 1, "1"},
        {"no string", nullptr, nullptr, "opengl32", nullptr, 0, 0, 0, kNeither, 0, 0, 0, 0, 0, "1"},
        // After a failed start the engine names the 3dfx driver; the
        // renderer that opened the system's OpenGL draws with the chains.
        {"the fall-back name, the system's driver opened", "GL_ARB_multitexture", nullptr, "3dfxgl", "opengl32", 1, 8,
         0, kNeither, 0, 0, 1, 1, 0, "1"},
        {"the 3dfx driver opened", "GL_ARB_multitexture", nullptr, "opengl32", "3DfxGL", 1, 0, 0, kNeither, 0, 0, 0,
         0, 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cvar_SetForced("gl_pow2", c.pow2 ? c.pow2 : "0");
        Cvar_SetForced("gl_driver", c.driver);
        Cvar_SetForced("gl_swapinterval", "-1");
        LoadFake(fake_, true);
        fake_.record.gl = RefPatchGlInfo{c.extensions, c.multitexture, c.stencil, c.adaptive, c.opened};
        TakeCaptured();
        ASSERT_EQ(Patch(), 0);
        EXPECT_EQ(TakeCaptured(), c.lines);
        const RefPatchSwitches& s = fake_.record.switches;
        EXPECT_EQ(s.bright_skins, c.bright);
        EXPECT_EQ(s.keep_npot, c.npot);
        EXPECT_EQ(s.world_chains, c.chains);
        EXPECT_EQ(s.stencil_pass, c.stencil_pass);
        EXPECT_EQ(s.driver_3dfx, c.driver_3dfx);
        EXPECT_STREQ(Cvar_Find("gl_swapinterval")->text, c.swap_after);
    }
}

// After Init: the next frame re-applies the video variables, crosshaircolor
// is remembered, and the last valid mode follows gl_mode unless the screen
// is a native full screen. The renderer falls back to the last valid mode of
// the loads before (its own mode 3 at the first).
TEST_F(RendererBinding, StartStateAfterInit) {
    const char* marked[] = {"vid_nativefs", "gl_anisotropy", "r_hires", "r_dewobble", "gl_driver", "gl_swapinterval"};
    for (const char* name : marked) Cvar_FindOrCreate(name, "0", 0)->modified = 0;
    Cvar_SetForced("crosshaircolor", "red");
    struct Case {
        const char* mode;
        const char* fullscreen;
        const char* nativefs;
        int last_valid;
        int fallback;   // the renderer's at this load
    };
    const Case cases[] = {
        {"2", "0", "1", 2, 3},    // a window
        {"4", "1", "0", 4, 2},    // a full screen at a mode's size
        {"6", "1", "1", 4, 4},    // native full screen: unchanged
        {"99", "0", "0", 4, 4},   // past the table: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Cvar_SetForced("gl_mode", c.mode);
        Cvar_SetForced("vid_fullscreen", c.fullscreen);
        Cvar_SetForced("vid_nativefs", c.nativefs);
        Cvar_Find("crosshaircolor")->modified = 1;
        LoadFake(fake_);
        ASSERT_EQ(Patch(), 0);
        EXPECT_EQ(Patch_Vid_LastValidMode(), c.last_valid);
        EXPECT_EQ(fake_.record.rules.fallback_mode, c.fallback);
        for (const char* name : marked) EXPECT_TRUE(Cvar_Find(name)->modified) << name;
        EXPECT_TRUE(Patch_Vid_CrosshairColoured());
        EXPECT_FALSE(Cvar_Find("crosshaircolor")->modified);
    }
}

// A first start that fails (no display yet) is followed by the engine's
// fall-back start with gl_driver "3dfxgl". The start that succeeds is bound
// as any other: its mode list asks the display (the failed start's list,
// built without it, is not kept) and the renderer that opened the system's
// OpenGL gets the world chains.
int g_display_calls = 0;
int DisplayOnlyAfterTheFirstLook(int* widths, int* heights, int capacity, int* desktop_w, int* desktop_h) {
    if (g_display_calls++ == 0 || capacity < 1) return 0;
    *desktop_w = 1600;
    *desktop_h = 900;
    widths[0] = 1600;
    heights[0] = 900;
    return 1;
}

TEST_F(RendererBinding, TheStartAfterAFailedFirstStartIsBoundInFull) {
    g_display_calls = 0;
    engine_.video.Vid_DisplayModes = DisplayOnlyAfterTheFirstLook;
    Patch_UseEngine(&engine_);
    Patch_Vid_ModesBind();
    Cvar_SetForced("gl_driver", "opengl32");
    LoadFake(fake_, true);
    fake_.init_result = -1;
    EXPECT_EQ(Patch(), -1);
    EXPECT_EQ(Patch_Vid_Renderer(), nullptr);

    // The engine's fall-back, then the renderer loaded again.
    Cvar_SetForced("gl_driver", "3dfxgl");
    LoadFake(fake_, true);
    fake_.record.gl = RefPatchGlInfo{"GL_ARB_multitexture", 1, 8, 0, "opengl32"};
    fake_.init_result = 0;
    ASSERT_EQ(Patch(), 0);
    EXPECT_EQ(Patch_Vid_Renderer(), &fake_.record);
    EXPECT_EQ(fake_.record.switches.world_chains, 1);
    EXPECT_EQ(fake_.record.switches.stencil_pass, 1);
    EXPECT_EQ(fake_.record.switches.driver_3dfx, 0);
    int count = 0;
    const VideoMode* modes = Patch_Vid_Modes(&count);
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || (modes[i].width == 1600 && modes[i].height == 900);
    EXPECT_TRUE(listed) << "the display's modes are listed";
    EXPECT_EQ(g_display_calls, 2);

    // A later start keeps the list it has.
    LoadFake(fake_, true);
    ASSERT_EQ(Patch(), 0);
    EXPECT_EQ(g_display_calls, 2);
    Patch_UseEngine(nullptr);
    Patch_Vid_ModesBind();
}

// ---- The real null renderer --------------------------------------------------------

ConsoleVariable* GetVariable(const char* name, const char* text, int flags) {
    return Cvar_FindOrCreate(name, text, flags);
}
void NoResize(int, int) {}
void* g_library = nullptr;
void* LibrarySymbol(const char* name) { return dlsym(g_library, name); }

// The null renderer loaded, patched, frozen and reloaded; its call log shows
// what reached it.
TEST_F(RendererBinding, TheNullRendererIsPatchedAtEveryLoadAndFrozenByTheRewind) {
    const fs::path file = fs::path(BV_OUT_DIR) / "ref_null.so";
    ASSERT_TRUE(fs::exists(file)) << "the null renderer is not built";
    setenv("REF_NULL_LOG", "1", 1);
    engine_.services.Vid_RendererSymbol = LibrarySymbol;
    RefExports ref{};
    engine_.state.ref = &ref;
    RefImports imports{};
    imports.GetVariable = GetVariable;
    imports.GetModeSize = Vid_GetModeSize;
    imports.WindowResized = NoResize;
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        g_library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(g_library, nullptr) << dlerror();
        auto entry = reinterpret_cast<GetRefApiFn>(dlsym(g_library, REF_API_ENTRY));
        auto log = reinterpret_cast<const char* (*)(int)>(dlsym(g_library, "RefNull_TestLog"));
        ASSERT_TRUE(entry && log);
        ref = entry(imports);
        ASSERT_EQ(Patch(), 0);
        const Vector3 zero{};
        freeze_ = 1;
        ref.SpawnParticleEffect(7, 0, zero, zero, 0, 1, 1, 0, 0, 4, 4, 4, 4);
        Patch_Draw_ResetEffects();
        freeze_ = 0;
        ref.SpawnParticleEffect(8, 0, zero, zero, 0, 1, 1, 0, 0, 4, 4, 4, 4);
        const std::string text = log(1);
        EXPECT_EQ(text.rfind("Init patched\nResetEffects\nSpawnParticleEffect 8 ", 0), 0u) << text;
        EXPECT_EQ(text.find("SpawnParticleEffect 7 "), std::string::npos) << text;
        ref.Shutdown();
        Patch_UseEngine(&engine_);
        Patch_Vid_Bind();   // the engine forgets the unloaded renderer's table
        dlclose(g_library);
        g_library = nullptr;
    }
    // A null renderer claiming another record version ends the program.
    setenv("REF_NULL_PATCH_VERSION", "99", 1);
    g_library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(g_library, nullptr);
    ref = reinterpret_cast<GetRefApiFn>(dlsym(g_library, REF_API_ENTRY))(imports);
    EXPECT_THROW(Patch(), Fatal);
    unsetenv("REF_NULL_PATCH_VERSION");
    unsetenv("REF_NULL_LOG");
    dlclose(g_library);
    g_library = nullptr;
}

}  // namespace
