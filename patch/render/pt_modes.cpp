/*
 * Keeps the sorted list of video modes and turns the video variables into a window or a renderer
 * restart. Patch_Vid_ModesBind resets the state, Patch_Vid_StartModes builds the list and sets
 * `gl_mode`, and Patch_Vid_RendererStarted records what was asked of the renderer. From then on
 * Patch_Vid_CheckModeChange passes each change along one path: a pending client size becomes
 * `vid_size`, `vid_size` becomes a `gl_mode` index, and ApplyModeChange acts on the index. Mode
 * indexes refer to g_list, where the entry just past the count is a spare for one unlisted size.
 */
#include "patch/render/pt_modes.h"
#include "patch/render/render_testing.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "patch/client/pt_client.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"
#include "patch/render/pt_renderer.h"
#include "patch/screen/pt_crosshair.h"

namespace {

struct ModeList {
    std::array<VideoMode, PT_MODE_CAPACITY + 1> modes{};   // the last is the spare entry
    int count = 0;
    // Room for 30 modes, the spare and the closing null.
    std::array<const char*, PT_MODE_CAPACITY + 2> captions{};
    int default_index = 0;
    // 0 when the display gave no desktop size; ModeSize then keeps the mode's own size even in a
    // native full screen.
    int desktop_w = 0;
    int desktop_h = 0;
};

// What the renderer's window shows, so that a request for the same is no
// reason to restart it.
struct Shown {
    bool known = false;
    bool fullscreen = false;
    bool native = false;
    // The size asked for, not the one the window reported, so that repeating the same request
    // compares equal.
    int width = 0;
    int height = 0;
};

// The sizes a configuration written without the library names by its
// gl_mode index (the engine's own fixed modes).
constexpr int kEngineModes[PT_ENGINE_MODE_COUNT][2] = {
    {1280, 720}, {1366, 768}, {1920, 1080}, {640, 480},  {800, 600},
    {960, 720},  {1024, 768}, {1152, 864},  {1280, 960}, {1600, 1200},
};

ModeList g_list;
// While set, Patch_Vid_StartModes does nothing, so a renderer restart keeps the list and the
// player's `gl_mode`.
bool g_built = false;
// 1280x720 is held as 0x02D00500. A size with a side of 0 is refused on entry, so 0 is free to
// mean none.
uint32_t g_pending_size = 0;   // low 16 bits width, high 16 bits height; 0 none
bool g_title_changed = false;
Shown g_shown;

// The array has one entry more than the capacity, so index count exists even when the list is
// full. Width 0 marks the spare as unused.
bool SpareUsed() { return g_list.modes[size_t(g_list.count)].width > 0; }

// The captions point into the entries themselves, so this must run again whenever the count or the
// use of the spare changes; otherwise a menu would miss an entry or show a stale one.
void PointCaptions() {
    g_list.captions.fill(nullptr);
    for (int i = 0; i < g_list.count; ++i) g_list.captions[size_t(i)] = g_list.modes[size_t(i)].caption;
    if (SpareUsed()) g_list.captions[size_t(g_list.count)] = g_list.modes[size_t(g_list.count)].caption;
}

// Searches the listed entries only. A size held just in the spare is not found, and
// Patch_Vid_FindMode simply writes it there again.
int IndexOf(int width, int height) {
    for (int i = 0; i < g_list.count; ++i)
        if (g_list.modes[size_t(i)].width == width && g_list.modes[size_t(i)].height == height) return i;
    return -1;
}

int ParseSide(const char* text) {
    errno = 0;
    // strtol stops at the first character that is no digit, gives 0 without a number and saturates
    // on overflow; the clamp then makes the result fit an int.
    const long value = std::strtol(text, nullptr, 10);
    return int(std::clamp<long>(value, -1000000, 1000000));
}

const PatchServices* Services() { return Patch_Engine() ? &Patch_Engine()->services : nullptr; }

ConsoleVariable* Var(const char* name) {
    const PatchServices* s = Services();
    return s && s->Cvar_Find ? s->Cvar_Find(name) : nullptr;
}

// A missing variable reads as 0, so without `vid_fullscreen` the code behaves as for a window.
float Value(const char* name) {
    const ConsoleVariable* var = Var(name);
    return var ? var->value : 0.0f;
}

bool Modified(const char* name) {
    const ConsoleVariable* var = Var(name);
    return var && var->modified;
}

void ClearModified(const char* name) {
    if (ConsoleVariable* var = Var(name)) var->modified = 0;
}

void SetText(const char* name, const char* text) {
    const PatchServices* s = Services();
    if (s && s->Cvar_SetString) s->Cvar_SetString(name, text);
}

bool Driver3dfx() {
    const ConsoleVariable* driver = Var("gl_driver");
    return driver && driver->text && !strcasecmp(driver->text, "3dfxgl");
}

// This and HasWindow use the engine record without a test, so callers must have found
// Patch_Engine() non-null first.
void CurrentSize(int* width, int* height) {
    const PatchVideoSlots& v = Patch_Engine()->video;
    *width = v.video_width ? *v.video_width : 0;
    *height = v.video_height ? *v.video_height : 0;
}

bool HasWindow() {
    const PatchVideoSlots& v = Patch_Engine()->video;
    return v.Vid_HasWindow && v.Vid_HasWindow() != 0;
}

void Print(const char* text) {
    const PatchServices* s = Services();
    // Passed through "%s" so that a percent sign in the text is not taken as a format.
    if (s && s->Com_Print) s->Com_Print("%s", text);
}

// The size mode `index` stands for: the desktop for a native full screen.
bool ModeSize(int index, int* width, int* height) {
    // Index count is valid only while the spare holds a size; anything beyond it would leave the
    // array.
    if (index < 0 || index > g_list.count || (index == g_list.count && !SpareUsed())) return false;
    *width = g_list.modes[size_t(index)].width;
    *height = g_list.modes[size_t(index)].height;
    // The index must be valid even here, although its size is then replaced by the desktop's.
    if (Patch_Engine() && Value("vid_fullscreen") != 0 && Value("vid_nativefs") != 0 && !Driver3dfx() &&
        g_list.desktop_w > 0 && g_list.desktop_h > 0) {
        *width = g_list.desktop_w;
        *height = g_list.desktop_h;
    }
    return true;
}

// A size typed into `vid_size` while playing.
void CheckSizeText() {
    ConsoleVariable* size = Var("vid_size");
    if (!size || !size->modified) return;
    int width = 0, height = 0;
    // Text without an "x" parses as 0x0 and is therefore refused below as too small.
    Patch_Vid_ParseSize(size->text, &width, &height);
    int current_w = 0, current_h = 0;
    CurrentSize(&current_w, &current_h);
    const char* refused = nullptr;
    if (width < PT_MODE_MIN_WIDTH || height < PT_MODE_MIN_HEIGHT)
        refused = PT_MODE_TOO_SMALL;
    else if (width > PT_MODE_MAX_SIDE || height > PT_MODE_MAX_SIDE)
        refused = PT_MODE_TOO_LARGE;
    if (refused) {
        Print(refused);
        char text[32];
        // A refused text is replaced by the size in use, so the variable does not go on showing a
        // size that was never applied.
        std::snprintf(text, sizeof text, "%dx%d", current_w, current_h);
        SetText("vid_size", text);
    } else if (width != current_w || height != current_h) {
        // A size of its own means a window (or a real full screen) of it.
        if (Value("vid_nativefs") != 0 && Value("vid_fullscreen") != 0) SetText("vid_nativefs", "0");
        char text[16];
        // An unlisted size goes into the spare entry, and its index is written like any other.
        // Patch_Vid_CheckModeChange looks at `gl_mode` after this function, so the change can take
        // effect in the same frame.
        std::snprintf(text, sizeof text, "%d", Patch_Vid_FindMode(width, height));
        SetText("gl_mode", text);
    }
    // Cleared last, so that putting the old size back above does not count as a new request.
    size->modified = 0;
}

// gl_mode names no mode: the current size stays, and gl_mode says so.
void RefuseMode() {
    Print(PT_MODE_INVALID);
    int width = 0, height = 0;
    CurrentSize(&width, &height);
    char text[48];
    // Gives text such as "3 (1024x768)". The index comes first because `gl_mode` is read back as a
    // number wherever the mode is needed.
    std::snprintf(text, sizeof text, "%d (%dx%d)", Patch_Vid_FindMode(width, height), width, height);
    SetText("gl_mode", text);
    // `gl_mode` now names the size already in use, so there is nothing for the next frame to
    // apply.
    ClearModified("gl_mode");
}

void ApplyModeChange() {
    const int index = int(Value("gl_mode"));
    int width = 0, height = 0;
    // This is more than a query: it rewrites `vid_size` and `gl_mode` to agree with each other and
    // clears their modified flags.
    if (!Patch_Vid_GetModeInfo(&width, &height, index)) {
        RefuseMode();
        return;
    }
    int current_w = 0, current_h = 0;
    CurrentSize(&current_w, &current_h);
    // Must be read before the flags are cleared below. A switch between window and full screen
    // counts even when the size stays the same.
    const bool switched = Modified("vid_nativefs") || Modified("vid_fullscreen");
    if (width == current_w && height == current_h && !switched) return;

    const bool fullscreen = Value("vid_fullscreen") != 0;
    const bool native = Value("vid_nativefs") != 0;
    // After each start the renderer code marks `vid_nativefs` modified, so this function runs
    // again with nothing really changed. Without this comparison a real full screen would then ask
    // for another restart after every start.
    const bool same = g_shown.known && g_shown.fullscreen == fullscreen && g_shown.native == native &&
                      g_shown.width == width && g_shown.height == height;
    if (!HasWindow() || Driver3dfx() || (fullscreen && !native)) {
        // A real change of the display's mode (or no window to change)
        // needs a new renderer, unless it already shows this.
        if (!same)
            if (ConsoleVariable* ref = Var("vid_ref")) ref->modified = 1;
        ClearModified("vid_fullscreen");
        ClearModified("vid_nativefs");
        return;
    }
    const PatchVideoSlots& v = Patch_Engine()->video;
    // A full screen that gets here is a native one, as the other kind returned above. Without full
    // screen, `vid_nativefs` picks the resizable window over the framed one.
    const int kind = fullscreen ? PATCH_WINDOW_DESKTOP : native ? PATCH_WINDOW_RESIZABLE : PATCH_WINDOW_FRAMED;
    // Cleared before the window call, so a call that fails is not repeated every frame.
    ClearModified("vid_fullscreen");
    ClearModified("vid_nativefs");
    int shown_w = 0, shown_h = 0;
    if (!v.Vid_SetWindowMode ||
        !v.Vid_SetWindowMode(kind, width, height, int(Value("vid_xpos")), int(Value("vid_ypos")), &shown_w, &shown_h))
        return;
    g_shown = Shown{true, fullscreen, native, width, height};
    // The engine is told the size the window really got, which can differ from the one recorded in
    // g_shown.
    if (v.Vid_WindowResized && shown_w > 0 && shown_h > 0) v.Vid_WindowResized(shown_w, shown_h);
    // A listed mode shown in place is the size a later gl_mode that names
    // no mode comes back to (the spare entry is not kept).
    if (index < g_list.count) Patch_Vid_NoteValidMode(index);
    // The HUD and 2-D scale follow the new size from this frame on.
    Patch_Hud_ComputeScale();
}

}  // namespace

// ---- The list ------------------------------------------------------------------

void Patch_Vid_FormatMode(VideoMode* entry, int width, int height) {
    entry->width = width;
    entry->height = height;
    const double ratio = height > 0 ? double(width) / double(height) : 0.0;
    int best = 1;
    double best_error = -1;
    // Tries denominators 1 to 10 with the nearest numerator, and keeps the first with the smallest
    // error. 1024x768 is exact at 3 and gives 4:3. 1366x768 has a ratio of about 1.7786; the best
    // is 9, where 16.008 is printed as 16, so the caption says 16:9.
    for (int e = 1; e <= 10; ++e) {
        const double error = std::fabs(std::floor(ratio * e + 0.5) / e - ratio);
        if (best_error < 0 || error < best_error) {
            best = e;
            best_error = error;
        }
        if (error == 0) break;
    }
    if (best == 5 && ratio * 5 == 8) best = 10;   // 16:10 rather than 8:5
    char text[PT_MODE_CAPTION_CHARS + 1];
    // Cut at 20 characters; with the closing zero that is 21 bytes, which fit the 24 of the
    // caption.
    std::snprintf(text, sizeof text, "%d x %d - %.0f:%d", width, height, ratio * best, best);
    std::memcpy(entry->caption, text, sizeof text);
}

// Inserting shifts the entries behind the new one, so an index obtained earlier may name another
// size afterwards.
void Patch_Vid_AddMode(int width, int height) {
    if (g_list.count >= PT_MODE_CAPACITY || IndexOf(width, height) >= 0) return;
    int at = 0;
    // Finds the first entry that sorts after the new size. With 1280x720 and 1280x1024 listed,
    // 1280x960 stops at the second and goes between them.
    while (at < g_list.count) {
        const VideoMode& m = g_list.modes[size_t(at)];
        if (m.width > width || (m.width == width && m.height > height)) break;
        ++at;
    }
    // Runs from the top down so that each entry is copied before it is overwritten. The first copy
    // lands on the old spare, whose size is lost.
    for (int i = g_list.count; i > at; --i) g_list.modes[size_t(i)] = g_list.modes[size_t(i - 1)];
    Patch_Vid_FormatMode(&g_list.modes[size_t(at)], width, height);
    ++g_list.count;
    g_list.modes[size_t(g_list.count)] = VideoMode{};   // the spare entry moved up
    PointCaptions();
}

int Patch_Vid_FindMode(int width, int height) {
    const int index = IndexOf(width, height);
    if (index >= 0) return index;
    // There is one spare, so the next unlisted size replaces this one under the same index.
    // Finding a listed size leaves the spare alone.
    Patch_Vid_FormatMode(&g_list.modes[size_t(g_list.count)], width, height);
    PointCaptions();
    return g_list.count;
}

void Patch_Vid_ClearModes() {
    // Also drops the captions, the default index and the desktop size, so Patch_Vid_StartModes has
    // to build them again.
    g_list = ModeList{};
    g_built = false;
}

void Patch_Vid_BuildModes(const int* widths, const int* heights, int count, int desktop_w, int desktop_h) {
    Patch_Vid_ClearModes();
    // The fixed sizes and the desktop go in first, because AddMode drops whatever comes after the
    // list is full.
    Patch_Vid_AddMode(PT_MODE_MIN_WIDTH, PT_MODE_MIN_HEIGHT);
    Patch_Vid_AddMode(PT_MODE_DEFAULT_WIDTH, PT_MODE_DEFAULT_HEIGHT);
    if (desktop_w >= PT_MODE_MIN_WIDTH && desktop_h >= PT_MODE_MIN_HEIGHT && desktop_w <= PT_MODE_MAX_SIDE &&
        desktop_h <= PT_MODE_MAX_SIDE)
        Patch_Vid_AddMode(desktop_w, desktop_h);
    for (int i = 0; i < count; ++i) {
        // A driver's odd answers (no width, absurd sizes) are no modes.
        if (heights[i] < PT_MODE_MIN_HEIGHT || widths[i] < 1) continue;
        if (widths[i] > PT_MODE_MAX_SIDE || heights[i] > PT_MODE_MAX_SIDE) continue;
        Patch_Vid_AddMode(widths[i], heights[i]);
    }
    // Looked up only after all insertions, since they move it: with just 640x480 before it the
    // default is index 1, and an 800x600 from the display makes it 2.
    g_list.default_index = IndexOf(PT_MODE_DEFAULT_WIDTH, PT_MODE_DEFAULT_HEIGHT);
    g_list.desktop_w = desktop_w > 0 ? desktop_w : 0;
    g_list.desktop_h = desktop_h > 0 ? desktop_h : 0;
    g_built = true;
}

const VideoMode* Patch_Vid_Modes(int* count) {
    // The count leaves out the spare, even when it is in use.
    if (count) *count = g_list.count;
    return g_list.modes.data();
}

const char* const* Patch_Vid_ModeCaptions() { return g_list.captions.data(); }

int Patch_Vid_DefaultMode() { return g_list.default_index; }

// ---- Sizes as text -------------------------------------------------------------

void Patch_Vid_ParseSize(const char* text, int* width, int* height) {
    *width = *height = 0;
    if (!text) return;
    // Only a lower-case "x" separates the sides; "1024X768" gives 0x0.
    const char* x = std::strchr(text, 'x');
    if (!x) return;
    *width = ParseSide(text);
    *height = ParseSide(x + 1);
}

int Patch_Vid_SelectMode(const char* vid_size) {
    int width = 0, height = 0;
    Patch_Vid_ParseSize(vid_size, &width, &height);
    // Only a side of exactly 0 selects the default. A negative side goes on to the clamp, so
    // "-5x600" becomes 640x600.
    if (width == 0 || height == 0) return g_list.default_index;
    // A hand-edited configuration cannot ask for a window too small to use
    // or too large to allocate.
    width = std::clamp(width, PT_MODE_MIN_WIDTH, PT_MODE_MAX_SIDE);
    height = std::clamp(height, PT_MODE_MIN_HEIGHT, PT_MODE_MAX_SIDE);
    return Patch_Vid_FindMode(width, height);
}

int Patch_Vid_EngineModeSize(const char* gl_mode, int* width, int* height) {
    // Exactly one digit is accepted, which keeps the index inside the ten rows. Text this library
    // wrote, such as "3 (1024x768)", is longer and so is not mistaken for an engine index.
    if (!gl_mode || gl_mode[0] < '0' || gl_mode[0] > '9' || gl_mode[1]) return 0;
    const int index = gl_mode[0] - '0';
    *width = kEngineModes[index][0];
    *height = kEngineModes[index][1];
    return 1;
}

int Patch_Vid_SelectStartMode(const char* vid_size, const char* gl_mode) {
    int width = 0, height = 0;
    // With an empty `vid_size`, a `gl_mode` of "4" means the engine's 800x600 and is translated to
    // that size's index here, which may be a different number.
    if ((!vid_size || !vid_size[0]) && Patch_Vid_EngineModeSize(gl_mode, &width, &height))
        return Patch_Vid_FindMode(width, height);
    return Patch_Vid_SelectMode(vid_size);
}

// ---- Engine binding --------------------------------------------------------------

void Patch_Vid_ModesBind() {
    Patch_Vid_ClearModes();
    g_pending_size = 0;
    g_title_changed = false;
    g_shown = Shown{};
}

void Patch_AddVideoEntries(std::vector<PatchEntry>* list) {
    // The change check runs the per-frame work; the other three answer for a mode's size, the
    // archived `vid_size` and the menu's captions.
    list->push_back(Patch_Hook<PATCH_SLOT_VIDEO_CHECK_CHANGES>(Patch_Vid_CheckModeChange));
    list->push_back(Patch_Hook<PATCH_SLOT_VIDEO_MODE_SIZE>(Patch_Vid_GetModeInfo));
    list->push_back(Patch_Hook<PATCH_SLOT_VIDEO_ARCHIVED_TEXT>(Patch_Vid_WriteModeSize));
    list->push_back(Patch_Hook<PATCH_SLOT_VIDEO_MODE_CAPTIONS>(Patch_Vid_ModeCaptions));
}

void Patch_Vid_StartModes() {
    if (!Patch_Engine() || g_built) return;
    std::array<int, PATCH_DISPLAY_MODE_CAPACITY> widths{}, heights{};
    int desktop_w = 0, desktop_h = 0, count = 0;
    if (Patch_Engine()->video.Vid_DisplayModes)
        count = Patch_Engine()->video.Vid_DisplayModes(widths.data(), heights.data(), PATCH_DISPLAY_MODE_CAPACITY,
                                                 &desktop_w, &desktop_h);
    // The answer is bounded to the arrays' length, since BuildModes reads that many entries from
    // both.
    count = std::clamp(count, 0, PATCH_DISPLAY_MODE_CAPACITY);
    Patch_Vid_BuildModes(widths.data(), heights.data(), count, desktop_w, desktop_h);
    const ConsoleVariable* size = Var("vid_size");
    const ConsoleVariable* mode = Var("gl_mode");
    char text[16];
    // The list must be built by now: on an empty one every size would end up in the spare. Missing
    // variables count as empty text, which selects the default.
    std::snprintf(text, sizeof text, "%d",
                  Patch_Vid_SelectStartMode(size ? size->text : "", mode ? mode->text : ""));
    SetText("gl_mode", text);
}

void Patch_Vid_RendererStarted() {
    if (!Patch_Engine()) return;
    // What the renderer was asked for (a renderer of a fixed size may show
    // another size: asking again would restart it for ever).
    int width = 0, height = 0;
    // An index that names no mode falls back to the size in use.
    if (!ModeSize(int(Value("gl_mode")), &width, &height)) CurrentSize(&width, &height);
    g_shown = Shown{true, Value("vid_fullscreen") != 0, Value("vid_nativefs") != 0, width, height};
    // The renderer took the sample count it could; asking again is for a
    // later change.
    ClearModified("gl_multisample");
}

void Patch_Vid_NoteTitle() { g_title_changed = true; }

void Patch_Vid_NoteClientSize(int width, int height) {
    // Each side has to fit its 16 bits. Of several sizes in one frame only the last is kept.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;
    g_pending_size = uint32_t(width) | uint32_t(height) << 16;
}

// ---- The hooks ---------------------------------------------------------------------

int Patch_Vid_GetModeInfo(int* width, int* height, int mode) {
    int w = 0, h = 0;
    // An invalid index changes neither the outputs nor the variables.
    if (!ModeSize(mode, &w, &h)) return 0;
    if (width) *width = w;
    if (height) *height = h;
    if (Patch_Engine()) {
        char size[32], mode_text[64];
        // In a native full screen this is the desktop's size, so `vid_size` then shows that and
        // not the size of the listed mode.
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        std::snprintf(mode_text, sizeof mode_text, "%d (%s)", mode, size);
        SetText("vid_size", size);
        SetText("gl_mode", mode_text);
        // Cleared after the writes, so that they are not taken for requests by the player.
        ClearModified("vid_size");
        ClearModified("gl_mode");
    }
    return 1;
}

void Patch_Vid_CheckModeChange() {
    if (!Patch_Engine()) return;
    ConsoleVariable* ref = Var("vid_ref");
    const bool driver_3dfx = Driver3dfx();
    // With a restart already asked for, both flags are left alone.
    if (!driver_3dfx && ref && !ref->modified && Modified("gl_multisample")) {
        ref->modified = 1;   // a new sample count needs a new window
        ClearModified("gl_multisample");
    } else if (!driver_3dfx && ref && !ref->modified && Modified("gl_anisotropy")) {
        Patch_Hires_ApplyAnisotropy();
    }
    Patch_ClearWindowFrameFlags();
    // The flag stays set until there is a window to give the title to.
    if (g_title_changed && HasWindow() && Patch_Engine()->services.Vid_SetTitle) {
        Patch_Engine()->services.Vid_SetTitle("Bramvel");
        g_title_changed = false;
    }
    if (g_pending_size) {
        // A client size reported in full screen is dropped, not kept for the next window.
        if (Value("vid_fullscreen") == 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%dx%d", int(g_pending_size & 0xFFFF), int(g_pending_size >> 16));
            SetText("vid_size", text);
        }
        g_pending_size = 0;
    }
    // Has to come before the test of `gl_mode` below, which it may write.
    CheckSizeText();
    if (driver_3dfx) ClearModified("vid_nativefs");
    // A new renderer is due, so nothing more is applied to the present one; the flags not yet
    // handled stay set.
    if (ref && ref->modified) return;
    Patch_Hires_CheckChange();
    if (Modified("gl_mode") || Modified("vid_fullscreen") || Modified("vid_nativefs")) ApplyModeChange();
    if (Modified("r_dewobble")) {
        ClearModified("r_dewobble");
        Patch_Hires_ReloadModels();
    }
    // A new HUD size rescales the HUD and the 2-D drawing at once (the
    // recompute clears the flag).
    if (Modified("hudsize")) Patch_Hud_ComputeScale();
}

int Patch_Vid_WriteModeSize(const char* name, const char* text, char* out, int size) {
    (void)text;
    if (!name || std::strcmp(name, "vid_size") != 0 || !out || size <= 0) return 0;
    const int mode = int(Value("gl_mode"));
    if (mode < 0 || mode > g_list.count || (mode == g_list.count && !SpareUsed())) return 0;
    // Takes the size from the entry, not from `vid_size`, so a native full screen saves the chosen
    // mode and not the desktop's size.
    const VideoMode& m = g_list.modes[size_t(mode)];
    const int n = std::snprintf(out, size_t(size), "%dx%d", m.width, m.height);
    // A result of `size` or more means the text was cut. "1024x768" needs a buffer of at least 9.
    return n > 0 && n < size ? 1 : 0;
}
