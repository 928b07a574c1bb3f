// A bound engine for the screen tests: the real client record and variables,
// the library set up on it, and a stand-in renderer whose record and drawing
// calls are written down as text lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "support/command_layers.h"
#include "engine/client/cl_main.h"

namespace screen_fixture {

struct Calls {
    std::string log;
    RefExports ref{};
    RefPatchRecord record{};
    int pic_width = 16, pic_height = 16;
};
inline Calls* g_calls = nullptr;

inline void Add(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats one log line and ends it with a newline: Add("2d %d %d", 640, 480) appends "2d 640
// 480\n". Text past 511 characters is cut, but the newline still follows.
inline void Add(const char* fmt, ...) {
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    g_calls->log += line;
    g_calls->log += '\n';
}

inline int Init(void*, WindowProc) { return 0; }
inline void PicSize(int* w, int* h, const char*) {
    *w = g_calls->pic_width;
    *h = g_calls->pic_height;
}
inline void Stretched(int x, int y, int w, int h, const char* name) { Add("pic %d %d %d %d %s", x, y, w, h, name); }
inline void StretchedAlpha(int x, int y, int w, int h, const char* name, float a) {
    Add("pica %d %d %d %d %s %.2f", x, y, w, h, name, double(a));
}
// The last two floats are left out of the log, so a test can't tell calls apart by them. A null
// rgb gives the shorter line without colours.
inline void CharScaled(int x, int y, int c, const float* rgb, float, float) {
    if (rgb)
        Add("char %d %d %c %.2f %.2f %.2f", x, y, c, double(rgb[0]), double(rgb[1]), double(rgb[2]));
    else
        Add("char %d %d %c", x, y, c);
}
inline void Scaled(int x, int y, const char* name, float s) { Add("scaled %d %d %s %.2f", x, y, name, double(s)); }
// A 3-D view: its rectangle, fields of view, entity count and the first
// entity's alpha and flags.
inline void Scene(const RefDefinition* v) {
    // With no entities the line ends "alpha 0.00 flags 0", since %#x prints zero without the 0x
    // prefix.
    const RefEntity* e = v->entity_count > 0 ? &v->entities[0] : nullptr;
    Add("scene %d %d %d %d fov %.2f %.2f ents %d alpha %.2f flags %#x", v->x, v->y, v->width, v->height,
        double(v->fov_x), double(v->fov_y), v->entity_count, e ? double(e->alpha) : 0.0, e ? unsigned(e->flags) : 0u);
}
inline void Fill(int x, int y, int w, int h, int c) { Add("fill %d %d %d %d %d", x, y, w, h, c); }
inline void Set2d(int w, int h) { Add("2d %d %d", w, h); }
inline void Tint(const float* c) {
    if (c)
        Add("tint %.3f %.3f %.3f %.3f", double(c[0]), double(c[1]), double(c[2]), double(c[3]));
    else
        Add("tint none");
}
inline int Drop(const char* prefix) {
    Add("drop %s", prefix);
    return 0;
}
// Only the fourth component, c[3], is logged; c must not be null.
inline void FillRgba(int x, int y, int w, int h, const float* c) {
    Add("rgba %d %d %d %d %.3f", x, y, w, h, double(c[3]));
}
// The pointer refers to the record inside the fixture, so it is good only for the current test.
// Any other name gets null.
inline void* Symbol(const char* name) { return !std::strcmp(name, REF_PATCH_SYMBOL) ? &g_calls->record : nullptr; }

// The client record bound to the library (or left alone with bind false),
// a screen of the given size and the stand-in renderer started through the
// library.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        // Copied before the install below, so that TearDown can put back the record as it stood.
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        // The process id keeps test programs running at the same time out of each other's folders;
        // leftovers under a reused id are removed first.
        folder_ = std::filesystem::temp_directory_path() / ("bramvel_ptscreen_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "main");
        Cvar_SetForced("basedir", folder_.c_str());
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        g_calls = &calls_;
        calls_.ref.api_version = REF_API_VERSION;
        calls_.ref.Init = Init;
        calls_.ref.GetPicSize = PicSize;
        calls_.ref.DrawPicStretched = Stretched;
        calls_.ref.DrawPicStretchedAlpha = StretchedAlpha;
        calls_.ref.DrawCharScaled = CharScaled;
        calls_.ref.FillRect = Fill;
        calls_.ref.DrawPicScaled = Scaled;
        calls_.ref.RenderScene = Scene;
        calls_.record = RefPatchRecord{};
        calls_.record.size = sizeof(RefPatchRecord);
        calls_.record.magic = REF_PATCH_MAGIC;
        calls_.record.version = REF_PATCH_VERSION;
        calls_.record.fingerprint = RefPatch_LayoutHash();
        calls_.record.screen.set_2d_size = Set2d;
        calls_.record.screen.pic_colour = Tint;
        calls_.record.screen.drop_pics = Drop;
        calls_.record.screen.fill_rgba = FillRgba;
        // Saved here because Bind overwrites the screen size.
        saved_video_ = video;
        saved_cl_ = new ClientLevelState(cl);
        saved_key_dest_ = cls.key_dest;
    }
    void TearDown() override {
        Patch_SetupRecord(nullptr, 0);
        engine_patch_record = saved_;
        video = saved_video_;
        cl = *saved_cl_;
        delete saved_cl_;
        cls.key_dest = saved_key_dest_;
        // Leave the folder before deleting it, or the process would be left in a directory that no
        // longer exists.
        std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(folder_);
        g_calls = nullptr;
    }
    // Binds the library and starts the renderer on a screen of w x h.
    void Bind(int w, int h) {
        video.width = w;
        video.height = h;
        // A failed ASSERT returns from Bind only; the calling test carries on unless it checks for
        // fatal failures.
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        // The symbol lookup and function table must be in place before Vid_InitRenderer is called.
        engine_patch_record.services.Vid_RendererSymbol = Symbol;
        engine_patch_record.state.ref = &calls_.ref;
        ASSERT_EQ(engine_patch_record.operations.Vid_InitRenderer(nullptr, nullptr), 0);
        // Drops whatever start-up logged, so the first Take holds only the test's own calls.
        calls_.log.clear();
    }
    // Hands over the lines since the last Take and empties the log, so a second call with no
    // drawing between returns an empty string.
    std::string Take() {
        std::string s = calls_.log;
        calls_.log.clear();
        return s;
    }

    Calls calls_;
    PatchRecord saved_{};
    VideoRecord saved_video_{};
    // Owned by the fixture: allocated in SetUp, copied back and deleted in TearDown.
    ClientLevelState* saved_cl_ = nullptr;
    KEY_DEST saved_key_dest_{};
    std::filesystem::path folder_, old_cwd_;
};

}  // namespace screen_fixture
