/*
 * Draws the HUD on a virtual screen by temporarily overwriting the engine's video size, and adds
 * its own tokens to the engine's layout programs. A begin call saves the real size and writes the
 * scaled one, the drawing code then reads that size as if it were real, and the end call restores
 * it, so the two must be paired. Layout tokens share g_layout, which is reset at the start of each
 * program and steers the "dt" and "pic" tokens that follow. The net graph is fed and drawn
 * separately, through the engine's sample ring.
 */
#include "patch/screen/pt_hud.h"
#include "patch/screen/screen_testing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/client_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/screen/pt_crosshair.h"
#include "patch/client/pt_demo_control.h"
#include "patch/screen/pt_hud_screen.h"
#include "patch/screen/pt_names.h"
#include "patch/render/pt_renderer.h"

namespace {

constexpr int kGraphPing = 208;         // palette colour of the ping samples
constexpr int kGraphDropped = 0x40;     // the engine's colours of dropped and suppressed packets
constexpr int kGraphSuppressed = 0xDF;
// The division is done in whole numbers: 152 ms gives 10 units, not 10.13.
constexpr int kPingDivisor = 15;        // ms per graph unit of the ping sample
constexpr int kGraphFrameTime = 231;    // palette colour of the frame-time samples (debuggraph)
// A frame of 0.02 s gives a sample of 6.
constexpr float kFrameTimeScale = 300;  // graph units per second of frame time
constexpr int kPicFirstStat = 8, kPicLastStat = 31;
constexpr int kArgumentLimit = 100000;  // numbers of a layout are held to this

// Settings last until the next program begins: a "pica" applies to each later "pic" until another
// one changes it. With the starting step of 0, "dt" entries stay on the same row until a "yi" is
// read.
PtLayoutState g_layout{0, 1};

// The scaled drawing in force: 0 none.
float g_active_scale = 0;
// The engine's own video size, meaningful only while g_active_scale is above 0. It is kept because
// dividing the truncated virtual size by the scale could miss the original by a pixel.
int g_real_width = 0, g_real_height = 0;

const RefExports* Ref() { return Patch_Engine() ? Patch_Engine()->state.ref : nullptr; }

const RefPatchScreen* Screen() {
    const RefPatchRecord* r = Patch_Vid_Renderer();
    return r ? &r->screen : nullptr;
}

// A variable that is missing, infinite or not a number yields the fallback, so callers can do
// arithmetic on the result without checking it.
float VarValue(PATCH_VAR which, float fallback) {
    const ConsoleVariable* var = Patch_Var(which);
    return var && std::isfinite(var->value) ? var->value : fallback;
}

float EngineVar(const char* name, float fallback) {
    if (!Patch_Engine() || !Patch_Engine()->services.Cvar_Find) return fallback;
    const ConsoleVariable* var = Patch_Engine()->services.Cvar_Find(name);
    return var && std::isfinite(var->value) ? var->value : fallback;
}

// The layout's next token, read the way the engine's interpreter reads:
// blanks skipped, a quoted text whole. Empty at the end of the program.
void NextToken(const char** text, char* out, size_t size) {
    out[0] = 0;
    const char* p = *text;
    if (!p) return;
    while (*p && uint8_t(*p) <= ' ') ++p;
    size_t n = 0;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') {
            if (n + 1 < size) out[n++] = *p;
            ++p;
        }
        if (*p == '"') ++p;
    } else {
        while (*p && uint8_t(*p) > ' ') {
            if (n + 1 < size) out[n++] = *p;
            ++p;
        }
    }
    out[n] = 0;
    *text = p;
}

// A word that is no number, or the end of the program, reads as 0. The clamp keeps later
// coordinate sums far from overflow: "250000" becomes 100000.
int NextInt(const char** text) {
    char token[32];
    NextToken(text, token, sizeof token);
    const long v = std::strtol(token, nullptr, 10);
    return int(std::clamp(v, long(-kArgumentLimit), long(kArgumentLimit)));
}

void DrawEntry(int x, int y, const char* line, const float rgb[3]) {
    const RefExports* ref = Ref();
    if (!ref || !ref->DrawCharScaled) return;
    for (const char* c = line; *c; ++c, x += PT_HUD_ADVANCE) ref->DrawCharScaled(x, y, uint8_t(*c), rgb, 1, 1);
}

// Reads colour, player number and text in that order, before anything is drawn, so the cursor ends
// after the entry whatever the values are. A colour that is not three digits leaves the text
// white. A number out of range still draws a line, under the name "(unknown)". Afterwards y moves
// by the current step, while x stays with the caller.
void TokenDt(const char** text, int x, int* y) {
    char colour_token[16], text_token[PT_HUD_TEXT];
    NextToken(text, colour_token, sizeof colour_token);
    const int player = NextInt(text);
    NextToken(text, text_token, sizeof text_token);
    float rgb[3] = {1, 1, 1};
    Patch_HudDigitColour(colour_token, rgb);
    const ClientLevelState* level = Patch_Engine()->state.cl;
    char name[PT_HUD_NAME + 1];
    const bool known = player >= 0 && player < MAX_PLAYERSKINS;
    Patch_HudPlayerName(known ? level->config_strings[CONFIG_PLAYERSKINS + player] : "", CONFIGSTRING_SIZE, player, name,
                     sizeof name);
    char line[PT_HUD_NAME + PT_HUD_TEXT + 1];
    Patch_HudEntryLine(name, text_token, line, sizeof line);
    DrawEntry(x, *y, line, rgb);
    *y += g_layout.step;
}

// The stat number is consumed before any check, so a picture that can't be drawn still leaves the
// cursor on the next token. The stat's value is an index into the image config strings, and that
// string is the picture's name.
void TokenPic(const char** text, int x, int y) {
    const int stat = NextInt(text);
    if (stat < kPicFirstStat || stat > kPicLastStat) return;
    const ClientLevelState* level = Patch_Engine()->state.cl;
    const int image = level->frame.player_state.stats[stat];
    if (image < 0 || image >= MAX_IMAGES) return;
    const char* row = level->config_strings[CONFIG_IMAGES + image];
    char name[CONFIGSTRING_SIZE + 1];
    // A config string may fill its whole row without a terminator, so it is copied into a buffer
    // one byte longer and ended there.
    std::memcpy(name, row, CONFIGSTRING_SIZE);
    name[CONFIGSTRING_SIZE] = 0;
    const RefExports* ref = Ref();
    if (!name[0] || !ref) return;
    int w = 0, h = 0;
    ref->GetPicSize(&w, &h, name);
    ref->DrawPicStretchedAlpha(x, y, w, h, name, g_layout.alpha);
}

// The pickup picture centred across the screen (20 pixels further right
// beside a cash figure), never taller than the screen and kept on it; the
// cash as a 3-digit field 52 pixels left of it, centred on its height,
// fading with the picture.
int PickupPicture(int, int y, const char* name, float alpha, int cash, int digit_height) {
    const PatchRecord* record = Patch_Engine();
    if (!record) return 0;
    const RefExports* ref = Ref();
    const PatchScreenSlots& engine = record->screen;
    if (!ref || !name || !engine.video_width || !engine.video_height || !ref->GetPicSize ||
        !ref->DrawPicStretchedAlpha)
        return 0;
    const int screen_w = *engine.video_width, screen_h = *engine.video_height;
    int w = 0, h = 0;
    if (name[0]) {
        ref->GetPicSize(&w, &h, name);
        w = int(float(w) * 0.8f);
        h = int(float(h) * 0.8f);
        if (h > screen_h && screen_h > 0) {
            // The width is reduced first, while h still holds the old height; the other order
            // would lose the proportion. The 64-bit product can't overflow.
            w = int(int64_t(w) * screen_h / h);
            h = screen_h;
        }
    }
    y = std::clamp(y, 0, std::max(0, screen_h - h));
    const int left = (screen_w - w) / 2 + (cash != 0 ? 20 : 0);
    if (name[0] && w > 0 && h > 0) ref->DrawPicStretchedAlpha(left, y, w, h, name, alpha);
    if (cash != 0 && engine.Scr_DrawHudNumber) {
        const RefPatchScreen* screen = Screen();
        // The number drawer takes no alpha, so the fade is set as the renderer's picture colour
        // around the call and taken off again afterwards. Without that second call the tint would
        // stay set for later drawing.
        const bool faded = alpha < 1.0f && screen && screen->pic_colour;
        const float rgba[4] = {1, 1, 1, alpha};
        if (faded) screen->pic_colour(rgba);
        engine.Scr_DrawHudNumber(left - 52, y + (h - digit_height) / 2, 1, 3, cash, nullptr);
        if (faded) screen->pic_colour(nullptr);
    }
    return 1;
}

}  // namespace

// "Bob\male/grunt" gives "Bob". The search stops at the row's size or its terminator, whichever
// comes first, so a row without a terminator is handled. The copy is held to 13 characters and to
// the room in out, which is always terminated unless its size is 0.
void Patch_HudPlayerName(const char* row, size_t row_size, int player, char* out, size_t out_size) {
    if (out_size == 0) return;
    const size_t length = row ? strnlen(row, row_size) : 0;
    const char* slash = row ? static_cast<const char*>(std::memchr(row, '\\', length)) : nullptr;
    if (player < 0 || player >= MAX_PLAYERSKINS || !slash) {
        std::snprintf(out, out_size, "%s", "(unknown)");
        return;
    }
    const size_t n = std::min({size_t(slash - row), size_t(PT_HUD_NAME), out_size - 1});
    std::memcpy(out, row, n);
    out[n] = 0;
}

// The precision cuts a longer name as well as padding a shorter one, so the texts of successive
// entries start in the same column: "(unknown)" is followed by four blanks.
void Patch_HudEntryLine(const char* name, const char* text, char* out, size_t out_size) {
    std::snprintf(out, out_size, "%-13.13s%.*s", name ? name : "", PT_HUD_TEXT - 1, text ? text : "");
}

// On false, rgb keeps what the caller put there, which is how TokenDt gets its white default.
// Digits are tenths, so the brightest channel is 0.9.
bool Patch_HudDigitColour(const char* token, float rgb[3]) {
    if (!token || strnlen(token, 4) != 3) return false;
    for (int k = 0; k < 3; ++k)
        if (token[k] < '0' || token[k] > '9') return false;
    for (int k = 0; k < 3; ++k) rgb[k] = float(token[k] - '0') / 10.0f;
    return true;
}

PtLayoutState Patch_LayoutStart() { return PtLayoutState{0, 1}; }

int Patch_GraphBarHeight(float value, float scale, float shift, int height) {
    if (height <= 0) return 0;
    const float v = value * scale + shift;
    // This check must come before the clamp and the cast: clamp lets a NaN through, and converting
    // one to int is undefined. An infinite value also draws nothing.
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(v, 0.0f, float(height)));
}

// With newest 5, width 640 and size 4096, column 639 gives 4, the sample written last, and column
// 0 gives -635, which wraps to 3461. Time therefore runs from left to right, with the latest
// sample at the right edge.
int Patch_GraphIndex(int column, int newest, int width, int size) {
    if (size <= 0) return 0;
    const long long i = (static_cast<long long>(column) + newest - width) % size;
    return int(i < 0 ? i + size : i);
}

// ---- Bound to the engine --------------------------------------------------------

void Patch_AddHudEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_UPDATE_SCREEN>(Patch_Hud_UpdateScreen));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_LAYOUT_TOKEN>(Patch_Hud_LayoutToken));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_LAYOUT_BEGIN>(Patch_Hud_LayoutBegin));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_PICKUP_PICTURE>(PickupPicture));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_HUD_PLACE>(Patch_Hud_Place));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_HUD_COLUMN>(Patch_Hud_Column));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_SCALED_BEGIN>(Patch_Scr_BeginScaledFor));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_SCALED_END>(Patch_Scr_EndScaled));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_FEED_NET_GRAPH>(Patch_Hud_FeedNetGraph));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_DRAW_GRAPH>(Patch_Hud_DrawGraph));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_STATUS_BAR_DRAWN>(Patch_Names_StatusBarDrawn));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_FRAME_PARSED>(Patch_Names_FrameParsed));
    Patch_AddHudScreenEntries(list);
    list->push_back(Patch_Value<PATCH_SLOT_SCREEN_VIEW_RECT_EXACT>(1));
    list->push_back(Patch_Value<PATCH_SLOT_SCREEN_SKINS_PRINT_ONLY>(1));
    list->push_back(Patch_Value<PATCH_SLOT_SCREEN_GRAPH_SAMPLES>(PATCH_GRAPH_CAPACITY));
}

// Clears the scale without writing the saved video size back, so it belongs outside a begin and
// end pair.
void Patch_Hud_Bind() {
    g_layout = Patch_LayoutStart();
    g_active_scale = 0;
    Patch_Names_Reset();
}

const PtLayoutState& Patch_Hud_Layout() { return g_layout; }

void Patch_Hud_LayoutBegin() { g_layout = Patch_LayoutStart(); }

// Returns 1 when the token was one of these four, with its arguments consumed, and 0 with the
// cursor and position untouched. Whole words are compared, so "pica" is not taken for "pic". Only
// "dt" changes y, and none of them changes x.
int Patch_Hud_LayoutToken(const char* token, const char** text, int* x, int* y) {
    if (!Patch_Engine() || !token || !text || !x || !y) return 0;
    if (!std::strcmp(token, "dt")) {
        TokenDt(text, *x, y);
        return 1;
    }
    if (!std::strcmp(token, "yi")) {
        g_layout.step = NextInt(text);
        return 1;
    }
    if (!std::strcmp(token, "pica")) {
        // The argument is a percentage: 50 gives 0.5, and 150 is held to 1.
        g_layout.alpha = std::clamp(float(NextInt(text)) / 100.0f, 0.0f, 1.0f);
        return 1;
    }
    if (!std::strcmp(token, "pic")) {
        TokenPic(text, *x, *y);
        return 1;
    }
    return 0;
}

// Keeps the engine's own value while no scaled size has been worked out or when the place has no
// entry in the table.
float Patch_Hud_Place(int place, float engine_value) {
    const PtScreenScale& s = Patch_Hud_Scale();
    if (place < 0 || place >= PATCH_HUD_PLACE_COUNT || s.width < 1 || s.height < 1) return engine_value;
    return Patch_Hud_Places().at[place];
}

float Patch_Hud_Column(int value, int column) {
    const PtScreenScale& s = Patch_Hud_Scale();
    if (s.width < 1) return 0;
    // The drawing runs inside the scaled screen: its width is the virtual one.
    const PatchRecord* r = Patch_Engine();
    const int width = r && r->screen.video_width ? *r->screen.video_width : s.width;
    return Patch_ColumnOffset(value, column, width, Patch_Hud_Places().at[PATCH_HUD_RIGHT_NUMBER_X]);
}

// A second begin while one is in force does nothing; otherwise the virtual size would be saved as
// the real one and the end call would restore the wrong size. At scale 0.5, 1920x1080 becomes
// 960x540. The negated test also turns away a scale that is NaN.
void Patch_Scr_BeginScaled(float scale) {
    if (!Patch_Engine() || !(scale > 0) || g_active_scale > 0) return;
    int* w = Patch_Engine()->screen.video_width;
    int* h = Patch_Engine()->screen.video_height;
    if (!w || !h || *w < 1 || *h < 1) return;
    g_real_width = *w;
    g_real_height = *h;
    *w = std::max(1, int(float(*w) * scale));
    *h = std::max(1, int(float(*h) * scale));
    g_active_scale = scale;
    if (const RefPatchScreen* screen = Screen()) screen->set_2d_size(*w, *h);
}

// Picks the scale by what is about to be drawn. A layout whose text begins with "hud " is sized
// like the status bar, other layouts like the centre print. The inventory scale is worked out from
// the current video size: 1600x1200 gives 0.5, so a virtual 800x600. A kind without a scale
// returns 0 and leaves the video size alone.
int Patch_Scr_BeginScaledFor(int kind, const char* text) {
    const PtScreenScale& s = Patch_Hud_Scale();
    float scale = 0;
    if (kind == PATCH_SCALED_STATUS_BAR) scale = s.hud_scale;
    else if (kind == PATCH_SCALED_LAYOUT) scale = text && !std::strncmp(text, "hud ", 4) ? s.hud_scale : s.scale_2d;
    else if (kind == PATCH_SCALED_CENTER) scale = s.scale_2d;
    else if (const PatchRecord* r = Patch_Engine();
             kind == PATCH_SCALED_INVENTORY && r && r->screen.video_width && r->screen.video_height)
        scale = Patch_InventoryScale(*r->screen.video_width, *r->screen.video_height);
    if (!(scale > 0)) return 0;
    Patch_Scr_BeginScaled(scale);
    return g_active_scale > 0 ? 1 : 0;
}

float Patch_Scr_ActiveScale() { return g_active_scale; }

// Without a begin in force this returns at once, so the saved size is not written back when it
// holds nothing current. The 0 by 0 size ends the renderer's virtual projection.
void Patch_Scr_EndScaled() {
    if (!Patch_Engine() || !(g_active_scale > 0)) return;
    *Patch_Engine()->screen.video_width = g_real_width;
    *Patch_Engine()->screen.video_height = g_real_height;
    g_active_scale = 0;
    if (const RefPatchScreen* screen = Screen()) screen->set_2d_size(0, 0);
}

// Adds this frame's samples, the ping last so that it is the newest in the ring. With "debuggraph"
// set, a single frame-time sample replaces them; with "timegraph" set, nothing is added, but the
// call still reports itself done.
int Patch_Hud_FeedNetGraph() {
    if (!Patch_Engine() || !Patch_Engine()->screen.Scr_AddGraphSample) return 0;
    const ClientLevelState* level = Patch_Engine()->state.cl;
    const ClientSession* session = Patch_Engine()->state.cls;
    if (!level || !session) return 0;
    const auto add = Patch_Engine()->screen.Scr_AddGraphSample;
    if (EngineVar("debuggraph", 0) != 0) {
        // The frame's time instead of the network's samples.
        add(session->frame_time * kFrameTimeScale, kGraphFrameTime);
        return 1;
    }
    if (EngineVar("timegraph", 0) != 0) return 1;
    // Past a whole ring the older copies would all be overwritten.
    const int dropped = std::clamp(session->channel.dropped, 0, PATCH_GRAPH_CAPACITY);
    const int suppressed = std::clamp(level->suppress_count, 0, PATCH_GRAPH_CAPACITY);
    for (int i = 0; i < dropped; ++i) add(PT_GRAPH_DROPPED, kGraphDropped);
    for (int i = 0; i < suppressed; ++i) add(PT_GRAPH_DROPPED, kGraphSuppressed);

    // The ping is measured only on a local server, with PATCH_VAR_NET_NOIDLE set or while the
    // newest command moves the player; otherwise a 0 is added, so the graph still advances by one
    // column.
    const UserCommand& newest = level->cmds[session->channel.outgoing_sequence & CMD_MASK];
    const bool moving = newest.forward_move || newest.side_move || newest.up_move;
    const auto local = Patch_Engine()->net.services.local_server;
    float ping = 0;
    // A demo played by the local server has no latency to show.
    if (!Patch_ServerDemo() && ((local && local()) || VarValue(PATCH_VAR_NET_NOIDLE, 0) != 0 || moving)) {
        // Time since the last acknowledged command was sent. Command times sit in a ring, so the
        // sequence number is masked to find its slot, and a negative difference counts as 0.
        const int sent = level->cmd_time[session->channel.incoming_acknowledged & CMD_MASK];
        ping = float(std::max(session->real_time - sent, 0) / kPingDivisor);
    }
    add(ping, kGraphPing);
    return 1;
}

// The backdrop is drawn first because the bars go over it. Each screen column is one sample, drawn
// upwards from the bottom edge; a screen wider than the ring repeats samples.
int Patch_Hud_DrawGraph() {
    const RefExports* ref = Ref();
    const PatchRecord* r = Patch_Engine();
    if (!r || !ref || !r->screen.video_width || !r->screen.video_height) return 0;
    const int width = *r->screen.video_width, bottom = *r->screen.video_height;
    if (width < 1 || bottom < 1) return 1;
    // The clamp comes before the cast, so an extreme setting can't overflow the int, and the
    // height is at least 1.
    const int height = int(std::clamp(EngineVar("graphheight", 32), 1.0f, 65536.0f));
    const float alpha = VarValue(PATCH_VAR_GRAPHALPHA, 0);
    if (alpha > 0) {
        const float black[4] = {0, 0, 0, std::min(alpha, 1.0f)};
        if (const RefPatchScreen* screen = Screen()) screen->fill_rgba(0, bottom - height, width, height, black);
    }
    const float scale = EngineVar("graphscale", 1), shift = EngineVar("graphshift", 0);
    // The counter of the engine's ring names the next sample to write.
    const PatchGraphSample* ring = Patch_Engine()->screen.graph_ring;
    const uint32_t counter = Patch_Engine()->screen.graph_counter ? *Patch_Engine()->screen.graph_counter : 0;
    if (!ring) return 1;
    // At least 1, because the counter is divided by it just below, and at most the ring's
    // capacity.
    const int size = std::clamp(int(Patch_Engine()->screen.graph_samples), 1, PATCH_GRAPH_CAPACITY);
    // The remainder is taken while the counter is still unsigned, so one beyond the range of int
    // still gives a valid index.
    const int newest = int(counter % uint32_t(size));
    for (int x = 0; x < width; ++x) {
        const PatchGraphSample& s = ring[Patch_GraphIndex(x, newest, width, size)];
        const int h = Patch_GraphBarHeight(s.value, scale, shift, height);
        if (h > 0) ref->FillRect(x, bottom - h, 1, h, s.colour);
    }
    return 1;
}

void Patch_Hud_UpdateScreen() { Patch_Hud_CheckScale(); }
