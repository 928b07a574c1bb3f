/*
 * Draws the crosshair with its size, alpha and colour, and works out the smaller virtual screen
 * and fixed places for the status display. The rules at the top work on plain numbers and text;
 * the functions below them read the engine's variables and pass them in. Patch_Hud_CheckScale
 * calls Patch_Hud_ComputeScale when the screen size or hudsize has changed, and the results stay
 * in g_scale and g_places for their getters. g_colour_set is shared by the draw, which updates it,
 * and Patch_Hud_GreyPicture, which answers from it when a picture is uploaded.
 */
#include "patch/screen/pt_crosshair.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/client_state.h"
#include "shared/stat_slots.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/render/pt_renderer.h"

namespace {

constexpr int kMenuCycleMs = 4000;
constexpr const char* kCrosshairPrefix = "pics/ch";

PtScreenScale g_scale{0, 0, 0, 0};
PtHudPlaces g_places{};
// The real screen size the scale was last computed for, not the virtual one in g_scale; -1 matches
// no screen, so the next check recomputes.
int g_scaled_for_width = -1, g_scaled_for_height = -1;
bool g_colour_set = false;   // crosshaircolor held a colour when the pictures last loaded

// std::clamp lets a NaN through, and turning one into an int is undefined, so variable values pass
// here first.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Three colour digits at text: false when any is not a digit.
bool ReadDigits(const char* text, int out[3]) {
    // Stops at the first character that is no digit, so a text that ends early is not read past
    // its terminator. On false, out may be partly filled.
    for (int k = 0; k < 3; ++k)
        if ((out[k] = Digit(text[k])) < 0) return false;
    return true;
}

const RefPatchScreen* Screen() {
    const RefPatchRecord* r = Patch_Vid_Renderer();
    return r ? &r->screen : nullptr;
}

ConsoleVariable* Var(PATCH_VAR which) { return Patch_Var(which); }

}  // namespace

// hudsize 0 means no scale and 10 shrinks the virtual height to 600, in even steps between. 1920 x
// 1080 at hudsize 5 gives h = 1080 - 5 * 480 * 0.1 = 840, a scale of 0.778 and a width of 1493.
PtScreenScale Patch_ComputeScale(int screen_width, int screen_height, float hudsize) {
    PtScreenScale s{0, 0, screen_width, screen_height};
    hudsize = std::clamp(Finite(hudsize, 0), 0.0f, 10.0f);
    if (screen_height > 600 && hudsize > 0 && screen_width > 0) {
        const int h = int(float(screen_height) - hudsize * float(screen_height - 600) * 0.1f);
        const float f = float(h) / float(screen_height);
        s.hud_scale = f;
        // The 2-D scale never makes the virtual width less than 1280: 1920 x 1080 at hudsize 10
        // has f = 0.556 but takes 1280 / 1920 = 0.667 here.
        s.scale_2d = screen_width <= 1280 ? 0 : std::max(1280.0f / float(screen_width), f);
        s.width = int(f * float(screen_width));
        s.height = h;
    }
    return s;
}

// Places are in units of a 640 x 480 screen, so a pixel distance is multiplied by 640 / w or 480 /
// h. At w = 1280 the right number column is (1280 - 84) * 640 / 1280 = 598, which is pixel 1196,
// 84 from the edge. The bare constants are the same sum done beforehand: 19200 is 30 pixels * 640.
PtHudPlaces Patch_HudPlaces(int width, int height) {
    PtHudPlaces p{};
    // A screen of less than 1 x 1 has no places: the engine's stay.
    if (width < 1 || height < 1) return p;
    const float w = float(width), h = float(height);
    p.at[PATCH_HUD_RIGHT_NUMBER_X] = (w - 84) * 640 / w;
    p.at[PATCH_HUD_TOP_Y1] = 6720 / h;
    p.at[PATCH_HUD_MONEY_PIC_Y] = 4800 / h;
    p.at[PATCH_HUD_TOP_Y3] = 24000 / h;
    p.at[PATCH_HUD_LEFT_X] = 57600 / w;
    p.at[PATCH_HUD_BOTTOM_Y1] = (h - 60) * 480 / h;
    p.at[PATCH_HUD_ARMOUR_X] = 19200 / w;
    // The armour counters keep the engine's 36 pixels from the pictures, so
    // they stay left of the health counter's 90 pixels on any screen.
    p.at[PATCH_HUD_ARMOUR_NUMBER_X] = 42240 / w;
    p.at[PATCH_HUD_ARMOUR_Y] = (h - 96) * 480 / h;
    p.at[PATCH_HUD_RIGHT_X2] = (w - 100) * 640 / w;
    p.at[PATCH_HUD_BOTTOM_Y3] = (h - 40) * 480 / h;
    p.at[PATCH_HUD_RIGHT_X3] = (w - 45) * 640 / w;
    p.at[PATCH_HUD_BOTTOM_Y4] = (h - 50) * 480 / h;
    p.at[PATCH_HUD_RIGHT_X4] = (w - 52) * 640 / w;
    p.at[PATCH_HUD_BOTTOM_Y5] = (h - 85) * 480 / h;
    p.at[PATCH_HUD_TEAM_SCORE_INSET] = 120;
    return p;
}

float Patch_ColumnOffset(int value, int column, int screen_width, float right_column) {
    int digits = 1;
    for (long v = std::labs(long(value)); v >= 10; v /= 10) ++digits;
    if (value < 0) ++digits;   // the minus sign takes a place too
    // Each digit short of five moves the picture 16 pixels right: 75 has two digits, so n = 3 and
    // it moves 48. Five or more digits do not move it.
    const int n = std::max(5 - digits, 0);
    if (screen_width < 1) return right_column;
    return float(n * 16 - column) * 640.0f / float(screen_width) + right_column;
}

// Takes "abc" for a fixed colour or "abc-def" for a blend, each digit 0 to 9 being one channel's
// strength. When it returns false rgba is not set and must not be used.
bool Patch_CrosshairColour(const char* text, int level, float alpha, float rgba[4]) {
    alpha = std::clamp(Finite(alpha, 1), 0.0f, 1.0f);
    // Looking at 8 characters is enough to tell a text of 7 from a longer one, which matches no
    // form.
    const size_t length = text ? strnlen(text, 8) : 0;
    int first[3], second[3];
    if (length == 7 && text[3] == '-' && ReadDigits(text, first) && ReadDigits(text + 4, second)) {
        level = std::clamp(level, 0, 100);
        // The first colour is at full weight from level 50 up, the second from 50 down, and they
        // add up in between. "090-900" is green at 100, half red with full green at 75, yellow at
        // 50 and red at 0; the sum is capped at 1.
        const float m = float(std::min(100 - level, 50)) * 0.02f;
        const float o = float(std::min(level, 50)) * 0.02f;
        for (int k = 0; k < 3; ++k)
            rgba[k] = std::min((m * float(second[k]) + o * float(first[k])) / 9.0f, 1.0f);
        rgba[3] = alpha;
        return true;
    }
    if (length == 3 && ReadDigits(text, first)) {
        for (int k = 0; k < 3; ++k) rgba[k] = float(first[k]) / 9.0f;
        rgba[3] = alpha;
        return true;
    }
    // Without a colour, white carries the alpha; at full alpha there is nothing to apply.
    if (length == 0 && alpha < 1) {
        rgba[0] = rgba[1] = rgba[2] = 1;
        rgba[3] = alpha;
        return true;
    }
    return false;
}

int Patch_CrosshairLevel(bool in_menu, int tick_ms, int health) {
    if (in_menu) {
        // The second modulo keeps the phase in 0..3999 for a negative tick too: -1 becomes 3999.
        // The level falls from 100 at phase 0 through 50 at 2000 to 1, then starts over.
        const int phase = ((tick_ms % kMenuCycleMs) + kMenuCycleMs) % kMenuCycleMs;
        return 100 - phase / 40;
    }
    return std::clamp(health, 0, 100);
}

// ---- Bound to the engine --------------------------------------------------------

void Patch_AddCrosshairEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_DRAW_CROSSHAIR>(Patch_Hud_DrawCrosshair));
    list->push_back(Patch_Value<PATCH_SLOT_SCREEN_CROSSHAIR_PICTURES>(PATCH_CROSSHAIR_CAPACITY));
}

void Patch_Crosshair_Bind() {
    g_scale = PtScreenScale{0, 0, 0, 0};
    g_places = PtHudPlaces{};
    g_scaled_for_width = g_scaled_for_height = -1;
    const ConsoleVariable* colour = Patch_Engine() ? Var(PATCH_VAR_CROSSHAIRCOLOR) : nullptr;
    g_colour_set = colour && colour->text && colour->text[0];
}

void Patch_Hud_ComputeScale() {
    if (!Patch_Engine()) return;
    const PatchScreenSlots& slots = Patch_Engine()->screen;
    const PatchServices& s = Patch_Engine()->services;
    const int width = slots.video_width ? *slots.video_width : 0;
    const int height = slots.video_height ? *slots.video_height : 0;
    float hudsize = 0;
    if (ConsoleVariable* var = Var(PATCH_VAR_HUDSIZE)) {
        if (var->modified) {
            const float v = Finite(var->value, 0);
            // The last test catches NaN and infinity, which Finite has replaced by 0. The variable
            // is then rewritten with the value in use, so 12 becomes "10".
            if (v < 0 || v > 10 || v != var->value) {
                char text[16];
                std::snprintf(text, sizeof text, "%g", double(std::clamp(v, 0.0f, 10.0f)));
                s.Cvar_SetString("hudsize", text);
            }
            // Cleared after the write-back, so that a flag raised by it does not cause another
            // recompute.
            var->modified = 0;
        }
        hudsize = std::clamp(Finite(var->value, 0), 0.0f, 10.0f);
    }
    g_scale = Patch_ComputeScale(width, height, hudsize);
    // The places are measured on the virtual screen, so this must follow the new g_scale.
    g_places = Patch_HudPlaces(g_scale.width, g_scale.height);
    g_scaled_for_width = width;
    g_scaled_for_height = height;

    char text[32] = "";
    if (g_scale.scale_2d > 0) std::snprintf(text, sizeof text, "%.3f", double(g_scale.scale_2d));
    // Set only when it changes: a new user-info text goes to the server.
    const ConsoleVariable* old = s.Cvar_Find ? s.Cvar_Find("scale") : nullptr;
    // Flags the variable already has are kept, and the comparison below includes them, so a
    // missing flag is also put right.
    const int flags = (old ? old->flags : 0) | CVAR_USERINFO | CVAR_WRITE_PROTECTED;
    if (!old || !old->text || std::strcmp(old->text, text) != 0 || old->flags != flags)
        s.Cvar_SetWithFlags("scale", text, flags);
    if (ConsoleVariable* var = s.Cvar_Find("hudsize")) var->modified = 0;
}

// Computes without comparing sizes, because a new renderer may start at the same size as the last.
void Patch_Hud_RendererStarted() {
    g_colour_set = Patch_Vid_CrosshairColoured();
    Patch_Hud_ComputeScale();
}

const PtScreenScale& Patch_Hud_Scale() { return g_scale; }
const PtHudPlaces& Patch_Hud_Places() { return g_places; }

void Patch_Hud_CheckScale() {
    if (!Patch_Engine()) return;
    const PatchScreenSlots& slots = Patch_Engine()->screen;
    const int width = slots.video_width ? *slots.video_width : 0;
    const int height = slots.video_height ? *slots.video_height : 0;
    // A new `vid_size` reaches the screen size the engine reports, which is
    // what is compared here.
    const ConsoleVariable* hudsize = Var(PATCH_VAR_HUDSIZE);
    if (width != g_scaled_for_width || height != g_scaled_for_height || (hudsize && hudsize->modified))
        Patch_Hud_ComputeScale();
}

void Patch_Hud_DrawCrosshair(int x, int y, const char* name) {
    if (!Patch_Engine() || !name || !name[0]) return;
    const auto* ref = Patch_Engine()->state.ref;
    const ClientLevelState* level = Patch_Engine()->state.cl;
    const ClientSession* session = Patch_Engine()->state.cls;
    if (!ref || !level || !session) return;
    const RefPatchScreen* screen = Screen();

    // A colour set or cleared reloads the pictures (greyed when coloured).
    if (ConsoleVariable* colour = Var(PATCH_VAR_CROSSHAIRCOLOR); colour && colour->modified) {
        const bool set = colour->text && colour->text[0];
        // Only going between no colour and some colour needs other pictures; a change from one
        // colour to another is just a new tint. The flag is updated before GetPicSize below asks
        // for the picture again.
        if (set != g_colour_set && screen) screen->drop_pics(kCrosshairPrefix);
        g_colour_set = set;
        colour->modified = 0;
    }

    const bool in_menu = session->key_dest == KEYDEST_MENU;
    // Outside a menu nothing is drawn without a weapon model. This comes after the colour check,
    // so a change made meanwhile is still taken up.
    if (!in_menu && level->frame.player_state.weapon_model == 0) return;

    const ConsoleVariable* colour = Var(PATCH_VAR_CROSSHAIRCOLOR);
    const ConsoleVariable* alpha = Var(PATCH_VAR_CROSSHAIRALPHA);
    const ConsoleVariable* size = Var(PATCH_VAR_CROSSHAIRSIZE);
    const int tick = Patch_Engine()->services.Sys_ElapsedMs ? Patch_Engine()->services.Sys_ElapsedMs() : 0;
    const int health = Patch_CrosshairLevel(in_menu, tick, level->frame.player_state.stats[STAT_HEALTH]);
    float rgba[4];
    const bool tinted = Patch_CrosshairColour(colour ? colour->text : "", health, alpha ? alpha->value : 1, rgba) &&
                        screen;

    int w = 0, h = 0;
    ref->GetPicSize(&w, &h, name);
    const float s = std::clamp(Finite(size ? size->value : 1, 1), 0.0f, 16.0f);
    const int sw = int(float(w) * s), sh = int(float(h) * s);
    // Moves the corner by half the growth, so the picture stays centred: 32 pixels at size 2
    // become 64 and start 16 further left, while at size 0.5 they start 8 further right.
    const int dx = int((s - 1) * float(w >> 1)), dy = int((s - 1) * float(h >> 1));
    if (tinted) screen->pic_colour(rgba);
    ref->DrawPicStretched(x - dx, y - dy, sw, sh, name);
    // The colour is set for this one picture, so it is taken back before anything else is drawn.
    if (tinted) screen->pic_colour(nullptr);
}

int Patch_Hud_GreyPicture(const char* name) {
    if (!g_colour_set || !name) return 0;
    const PatchRecord* r = Patch_Engine();
    const ConsoleVariable* number = r && r->services.Cvar_Find ? r->services.Cvar_Find("crosshair") : nullptr;
    // Written as a negated range so that NaN is refused too, before the cast to int.
    if (!number || !(number->value >= 1 && number->value <= 1000)) return 0;
    char own[16], path[32];
    std::snprintf(own, sizeof own, "ch%i", int(number->value));
    if (std::strcmp(name, own) == 0) return 1;
    for (const char* ext : {"pcx", "tga"}) {
        // A picture may be named bare or by path, with or without the leading slash that path + 1
        // skips: for crosshair 3, "ch3", "/pics/ch3.pcx" and "pics/ch3.pcx" all match.
        std::snprintf(path, sizeof path, "/pics/%s.%s", own, ext);
        if (std::strcmp(name, path) == 0 || std::strcmp(name, path + 1) == 0) return 1;
    }
    return 0;
}
