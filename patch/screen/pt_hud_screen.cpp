/*
 * Places and draws the centre print, inventory lines, small 3-D views and menu veil, and prints
 * the speed lines. The functions in the first half only calculate, from their arguments alone; the
 * hooks after them fetch the engine record, check the entries they need, call those calculations
 * and pass the results to the renderer or console. No state is kept between calls. Sizes are read
 * from the engine's video size at the time of the call, which is the virtual one while a scaled
 * drawing is in force; the 3-D views have to convert back from it.
 */
#include "patch/screen/pt_hud_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/render_flags.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/screen/pt_hud.h"
#include "patch/render/pt_renderer.h"

namespace {

constexpr float kPortraitFovY = 45;
constexpr size_t kCenterTextSize = 1024;   // the engine's centre-print buffer, terminator included
constexpr float kPi = 3.14159265358979f;
// The narrow letters of the inventory: 8 pixels apart, 13 pixels high (the
// engine's glyph is 8).
constexpr int kNarrowAdvance = 8;
// 22 x 0.59090906 is 13, and 13 / 8 is 1.625. The same factor is used across and down, so letters
// 13 pixels wide stand only 8 apart and their cells overlap.
constexpr float kNarrowScale = 22 * 0.59090906f / 8;
constexpr float kSelectedColour[3] = {0.775f, 0.7f, 0.625f};
constexpr float kPlainColour[3] = {0.9f, 0.9f, 0.9f};

const RefExports* Ref(const PatchRecord* r) { return r ? r->state.ref : nullptr; }

// False for an unbound record or a side below 1, so callers that go on can divide by either side.
bool ScreenSize(const PatchRecord* r, int* w, int* h) {
    if (!r || !r->screen.video_width || !r->screen.video_height) return false;
    *w = *r->screen.video_width;
    *h = *r->screen.video_height;
    return *w >= 1 && *h >= 1;
}

// Goes through the tangent of the half angle, since angles themselves don't grow in proportion to
// the sides: 45 degrees down on a 640x480 view gives about 57.8 across, not 60. The height must
// not be 0.
float FovX(float fov_y, int width, int height) {
    const float half = std::tan(fov_y * kPi / 360.0f) * float(width) / float(height);
    return std::atan(half) * 360.0f / kPi;
}

}  // namespace

// Works in two passes, because the top row depends on how many lines there are. Three lines on
// 640x480 start at 160 - 54 = 106, then 124 and 142; a line of 12 characters starts at x 260. An
// empty text, or one ending in a newline, yields a line of length 0 that still takes up a row.
// Lines past max are dropped.
int Patch_CenterLines(const char* text, size_t size, int width, int height, PtCenterLine* out, int max) {
    if (!text || !out || max <= 0) return 0;
    const int length = int(strnlen(text, size));
    int count = 0;
    for (int at = 0; count < max;) {
        int n = 0;
        while (n < PT_CENTER_COLUMNS && at + n < length && text[at + n] != '\n') ++n;
        out[count++] = PtCenterLine{at, n, 0, 0};
        // The line runs on to its newline; the rest past 40 is not shown.
        const char* newline = static_cast<const char*>(std::memchr(text + at, '\n', size_t(length - at)));
        if (!newline) break;
        at = int(newline - text) + 1;
    }
    const int top = std::max(0, height / 3 - PT_CENTER_STEP * count);
    for (int i = 0; i < count; ++i) {
        out[i].x = (width - PT_CENTER_ADVANCE * out[i].length) / 2;
        out[i].y = top + PT_CENTER_STEP * i;
    }
    return count;
}

// A side of exactly 600 returns 0, which Patch_Scr_BeginScaledFor takes as no scaling, so smaller
// screens keep their real size.
float Patch_InventoryScale(int width, int height) {
    const int side = std::min(width, height);
    return side > PT_INVENTORY_SIDE ? float(PT_INVENTORY_SIDE) / float(side) : 0.0f;
}

int Patch_InventoryRow(int y) { return int(float(y) * 1.5f) - 40; }

PtViewRect Patch_PortraitRect(int x, int y, int screen_width, int screen_height) {
    PtViewRect r{x, y, 0, 0, 0, kPortraitFovY};
    // An empty screen returns a rectangle of no size, which also keeps the height of 0 out of the
    // division in FovX.
    if (screen_width < 1 || screen_height < 1) return r;
    // 640x480 gives 320 + 40 + 76.8, cut to 436, and a horizontal field of view of about 41.2
    // degrees.
    r.width = int(float(screen_width) * 0.5f + 40 + float(screen_height) * 0.16f);
    r.height = screen_height;
    r.fov_x = FovX(kPortraitFovY, r.width, r.height);
    return r;
}

// The fields of view are kept as they are, because both sides grow by the same factor. At scale
// 0.5 an x of 10 becomes 20.
PtViewRect Patch_RealRect(const PtViewRect& r, float scale) {
    if (!(scale > 0)) return r;
    PtViewRect real = r;
    real.x = int(std::lround(float(r.x) / scale));
    real.y = int(std::lround(float(r.y) / scale));
    real.width = int(std::lround(float(r.width) / scale));
    real.height = int(std::lround(float(r.height) / scale));
    return real;
}

void Patch_HostSpeedsLine(int all, int sv, int gm, int client, int rf, char* out, size_t size) {
    if (size == 0) return;
    // Emptied first, so a total of 0 or less leaves an empty line, which Patch_Hud_HostSpeeds then
    // doesn't print.
    out[0] = 0;
    if (all > 0) std::snprintf(out, size, "all:%3i sv:%3i gm:%3i cl:%3i rf:%3i\n", all, sv, gm, client, rf);
}

void Patch_RenderSpeedsLine(const PtRenderCounts& c, char* out, size_t size) {
    if (size == 0) return;
    std::snprintf(out, size, "ent:%i  lt:%i  part:%i  sprt:%i  fent:%i\n", c.entities, c.lights, c.particles,
                  c.effects, c.frame_entities);
}

PtRenderCounts Patch_RenderCounts(const RefDefinition& view, const RefPatchRecord* renderer, int frame_entities) {
    PtRenderCounts c{};
    c.frame_entities = std::max(frame_entities, 0);
    // The renderer's counters are used only once it has counted a scene; until then they would
    // hide the view's own numbers. The frame's entity count comes from the caller in both cases.
    if (renderer && renderer->counters.scenes > 0) {
        const RefPatchCounters& n = renderer->counters;
        c.entities = n.entities;
        c.lights = n.lights;
        c.particles = n.particles;
        c.effects = n.effects;
        return c;
    }
    c.entities = std::max(view.entity_count, 0);
    c.lights = std::max(view.light_count, 0);
    // The view keeps weather in a list of its own, so both are added; each is held to 0 first so
    // that a negative count can't lower the other.
    c.particles = std::max(view.particle_count, 0) + std::max(view.weather_count, 0);
    return c;
}

// ---- Bound to the engine --------------------------------------------------------

void Patch_AddHudScreenEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_CENTER_SET>(Patch_Hud_CenterSet));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_CENTER_DRAW>(Patch_Hud_CenterDraw));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_INVENTORY_LINE>(Patch_Hud_InventoryLine));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_MODEL_VIEW>(Patch_Hud_ModelView));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_MENU_BACKDROP>(Patch_Hud_MenuBackdrop));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_HOST_SPEEDS>(Patch_Hud_HostSpeeds));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_RENDER_SPEEDS>(Patch_Hud_RenderSpeeds));
}

// The text is neither stored nor printed here; Patch_Hud_CenterDraw is handed its text again when
// it draws.
int Patch_Hud_CenterSet(const char*) { return Patch_Engine() ? 1 : 0; }

int Patch_Hud_CenterDraw(const char* text) {
    const PatchRecord* r = Patch_Engine();
    const RefExports* ref = Ref(r);
    int w = 0, h = 0;
    if (!text || !ref || !ref->DrawCharScaled || !ScreenSize(r, &w, &h)) return 0;
    PtCenterLine lines[PT_CENTER_LINES];
    // The lines hold offsets into text, not copies, so the same text has to be read again below to
    // get the characters.
    const int count = Patch_CenterLines(text, kCenterTextSize, w, h, lines, PT_CENTER_LINES);
    for (int i = 0; i < count; ++i) {
        int x = lines[i].x;
        for (int k = 0; k < lines[i].length; ++k, x += PT_CENTER_ADVANCE)
            ref->DrawCharScaled(x, lines[i].y, uint8_t(text[lines[i].start + k]), nullptr, 1, 1);
    }
    return 1;
}

// The high bit of a character marks it as selected and the lower seven give its shape, so one line
// can mix both colours. Blanks are skipped without drawing, but the loop still moves x, which
// keeps the columns aligned.
int Patch_Hud_InventoryLine(int x, int y, const char* text) {
    const RefExports* ref = Ref(Patch_Engine());
    if (!text || !ref || !ref->DrawCharScaled) return 0;
    const int row = Patch_InventoryRow(y);
    for (const char* c = text; *c; ++c, x += kNarrowAdvance) {
        const uint8_t code = uint8_t(*c);
        const bool selected = code & 0x80;
        const uint8_t shown = uint8_t(code & 0x7F);
        if (shown == ' ') continue;
        ref->DrawCharScaled(x, row, shown, selected ? kSelectedColour : kPlainColour, kNarrowScale, kNarrowScale);
    }
    return 1;
}

// Draws a changed copy, so the caller's view and entities stay as they were. The portrait gets a
// rectangle of its own, other kinds keep theirs, and either is converted to real pixels. With a
// virtual 800x600 at scale 0.5, the portrait is 536x600 and becomes 1072x1200.
int Patch_Hud_ModelView(RefDefinition* view, int kind) {
    const PatchRecord* r = Patch_Engine();
    const RefExports* ref = Ref(r);
    int w = 0, h = 0;
    if (!view || !ref || !ref->RenderScene || !ScreenSize(r, &w, &h)) return 0;
    PtViewRect rect{view->x, view->y, view->width, view->height, view->fov_x, view->fov_y};
    if (kind == PATCH_MODEL_VIEW_PORTRAIT) rect = Patch_PortraitRect(view->x, view->y, w, h);
    const float scale = Patch_Scr_ActiveScale();
    const PtViewRect real = Patch_RealRect(rect, scale);

    RefDefinition def = *view;
    def.x = real.x;
    def.y = real.y;
    def.width = real.width;
    def.height = real.height;
    def.fov_x = real.fov_x;
    def.fov_y = real.fov_y;
    RefEntity entities[PT_MODEL_VIEW_ENTITIES];
    // Entities past the 16th are not drawn, and a negative count draws none.
    const int count = std::clamp(int(view->entity_count), 0, PT_MODEL_VIEW_ENTITIES);
    for (int i = 0; i < count; ++i) {
        entities[i] = view->entities[i];
        entities[i].alpha = PT_MODEL_VIEW_ALPHA;
        entities[i].flags = (entities[i].flags | ERF_TRANSLUCENT) & ~PT_MODEL_VIEW_CLEARED;
    }
    def.entity_count = count;
    // Points into this function's stack, so it is valid only for the RenderScene call below.
    def.entities = entities;

    // The 3-D view is placed in real pixels: the scaled 2-D projection
    // steps aside while it is drawn.
    const RefPatchRecord* renderer = Patch_Vid_Renderer();
    const bool suspend = scale > 0 && renderer && renderer->screen.set_2d_size;
    if (suspend) renderer->screen.set_2d_size(0, 0);
    ref->RenderScene(&def);
    // w and h were read while the scaled drawing was in force, so they are the virtual size and
    // bring back the projection that was suspended.
    if (suspend) renderer->screen.set_2d_size(w, h);
    return 1;
}

void Patch_Hud_MenuBackdrop() {
    const PatchRecord* r = Patch_Engine();
    const RefPatchRecord* renderer = Patch_Vid_Renderer();
    int w = 0, h = 0;
    if (!renderer || !renderer->screen.fill_rgba || !ScreenSize(r, &w, &h)) return;
    const float veil[4] = {0, 0, 0, PT_MENU_VEIL};
    renderer->screen.fill_rgba(0, 0, w, h, veil);
}

// Returns 1 even when the line is empty and nothing is printed; 0 means that there was no console
// to print to.
int Patch_Hud_HostSpeeds(int all, int sv, int gm, int client, int rf) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !r->services.Com_Print) return 0;
    char line[128];
    Patch_HostSpeedsLine(all, sv, gm, client, rf, line, sizeof line);
    if (line[0]) r->services.Com_Print("%s", line);
    return 1;
}

int Patch_Hud_RenderSpeeds(const RefDefinition* view, int frame_entities) {
    const PatchRecord* r = Patch_Engine();
    if (!view || !r || !r->services.Com_Print) return 0;
    char line[160];
    Patch_RenderSpeedsLine(Patch_RenderCounts(*view, Patch_Vid_Renderer(), frame_entities), line, sizeof line);
    r->services.Com_Print("%s", line);
    return 1;
}
