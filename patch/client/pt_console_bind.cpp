// Line kinds on the engine's console. The print hooks run under the
// engine's print lock (worker threads print too), so the pending kind
// between a server print's level byte and its text needs no lock of its own.
#include "patch/client/pt_console_bind.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "shared/console_record.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/client/pt_console.h"

namespace {

// The kind a server print's level (or the library) asked for, until its
// text arrives; -1 none. Each thread's own: the kind goes with that thread's
// next print, taken inside the engine's print lock, never with a print
// another thread makes meanwhile.
thread_local int g_pending_kind = -1;

// The renderer's last printed text and when it came (a loading thread of
// the renderer may print too).
constexpr int kRendererRepeatMs = 100;
std::mutex g_renderer_text_lock;
char g_renderer_text[16384];
int g_renderer_text_time = 0;
bool g_renderer_text_time_set = false;

}  // namespace

int Patch_PrintLevel(int level) {
    int kind = -1, engine_level = level;
    Patch_Con_SplitPrintLevel(level, &kind, &engine_level);
    g_pending_kind = kind;
    return engine_level;
}

void Patch_ConsoleText(const char* text) {
    PatchRecord* r = Patch_Engine();
    Console* con = r ? r->state.console : nullptr;
    const int pending = g_pending_kind;
    g_pending_kind = -1;
    if (!con || !text) return;
    // The engine marks chat by the colour mask, or by a leading byte 1 or 2
    // (which Patch_Con_ClassifyText reads as chat itself).
    con->print_kind = pending >= 0 ? pending : Patch_Con_ClassifyText(text, con->colour_mask != 0);
}

void Patch_NextPrintKind(int kind) { g_pending_kind = kind; }

int Patch_RendererPrint(const char* text) {
    PatchRecord* r = Patch_Engine();
    if (!text || !r || !r->services.Sys_ElapsedMs) return 0;
    const int now = r->services.Sys_ElapsedMs();
    const std::lock_guard<std::mutex> hold(g_renderer_text_lock);
    // The same text again within 100 ms is dropped (its time refreshed).
    if (g_renderer_text_time_set && now - g_renderer_text_time <= kRendererRepeatMs &&
        strncmp(text, g_renderer_text, sizeof g_renderer_text) == 0) {
        g_renderer_text_time = now;
        return 1;
    }
    snprintf(g_renderer_text, sizeof g_renderer_text, "%s", text);
    g_renderer_text_time = now;
    g_renderer_text_time_set = true;
    return 0;
}

int Patch_LineColour(int kind, float* rgb) {
    if (kind <= CON_KIND_PLAIN || kind >= CON_KIND_COUNT) return 0;
    Patch_Con_KindColour(kind, rgb);
    return 1;
}

void Patch_AddConsoleEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_PRINT_LEVEL>(&Patch_PrintLevel));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_CONSOLE_TEXT>(&Patch_ConsoleText));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_LINE_COLOUR>(&Patch_LineColour));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_RENDERER_PRINT>(&Patch_RendererPrint));
}
