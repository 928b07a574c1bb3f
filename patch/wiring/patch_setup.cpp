// The one-time set-up. It finds the engine's record by name, binds only to a
// record of the layout this library was built for, honours the opt-out line
// of the user's autoexec.cfg, applies the entry list (all of it or nothing),
// and then registers what the library adds. Anything short of a full match
// leaves the library a plain socket pass-through: nothing in the engine
// changes.
#include "patch/core/core_testing.h"
#include "patch/wiring/patch_setup.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "shared/key_state.h"
#include "patch/wiring/patch_commands.h"
#include "patch/core/patch_entry.h"
#include "patch/wiring/patch_entries.h"
#include "patch/core/patch_variables.h"
#include "patch/net/pt_browser.h"
#include "patch/client/pt_client.h"
#include "patch/client/pt_console.h"
#include "patch/screen/pt_crosshair.h"
#include "patch/screen/pt_hud.h"
#include "patch/render/pt_imageload.h"
#include "patch/client/pt_input_bind.h"
#include "patch/client/pt_demo_control.h"
#include "patch/render/pt_modes.h"
#include "patch/net/pt_net.h"
#include "patch/render/pt_renderer.h"

namespace {

constexpr int kLineSize = 1024;
constexpr char kOptOut[] = "set nopatch ";

// Engine variables the library fixes and write-protects.
struct FixedVariable {
    const char* name;
    const char* text;
};
constexpr FixedVariable kFixed[] = {
    {"ver", PATCH_VERSION_TEXT}, {"gl_ext_palettedtexture", "0"}, {"s_khz", "22"},
    {"s_loadas8bit", "0"},       {"s_primary", "0"},
};

void FixVariables(const PatchServices& s) {
    for (const FixedVariable& f : kFixed) {
        const ConsoleVariable* var = s.Cvar_FindOrCreate(f.name, f.text, 0);
        const int flags = (var ? var->flags : 0) | CVAR_WRITE_PROTECTED;
        s.Cvar_SetWithFlags(f.name, f.text, flags);
    }
}

// The first run of a configuration that never stored `vid_size`.
void FirstRunDefaults(const PatchServices& s) {
    const ConsoleVariable* size = s.Cvar_Find("vid_size");
    if (size && size->text && size->text[0]) return;
    s.Cvar_SetString("gl_shadows", "1");
    s.Cvar_SetString("gl_swapinterval", "0");
    s.Cvar_SetString("s_mixahead", "0.12");
    s.Cvar_SetString("s_volume", "0.7");
}

// A game folder that has never had a configuration of its own.
void NoteUnsavedConfig(const PatchServices& s) {
    Patch_SetConfigUnsaved(false);
    const ConsoleVariable* game = s.Cvar_Find("game");
    if (!game || !game->text || !game->text[0] || !s.FS_GameDir) return;
    char path[512];
    if (std::snprintf(path, sizeof path, "%s/config.cfg", s.FS_GameDir()) >= static_cast<int>(sizeof path)) return;
    struct stat info{};
    Patch_SetConfigUnsaved(stat(path, &info) != 0);
}

bool EndsWithDemo(const char* arg) {
    const size_t length = std::strlen(arg);
    if (length <= 4) return false;
    const char* ext = arg + length - 4;
    return ext[0] == '.' && (ext[1] | 0x20) == 'r' && (ext[2] | 0x20) == 'c' && (ext[3] | 0x20) == 'd';
}

// A program started with one absolute demo path plays it: "+map" goes in
// front of the path. A full argument table refuses the insert (the command
// line is never cut), and says so.
void DemoOnCommandLine(const PatchServices& s) {
    if (s.Com_ArgCount() != 2) return;
    const char* arg = s.Com_Arg(1);
    if (arg[0] != '/' || !EndsWithDemo(arg)) return;
    if (!s.Com_InsertArg(1, "+map")) s.Com_Print("Command line full: the demo %s is not started.\n", arg);
}

}  // namespace

int Patch_LoadConsoleHistory(PatchRecord* record, const char* path) {
    KeyState* ring = record ? record->state.keys : nullptr;
    if (!ring) return 0;
    const int filled = Patch_Con_HistoryLoad(ConHistory{ring->lines, &ring->edit_line}, path);
    if (filled < 0) return 0;
    if (record->services.Cvar_SetString) record->services.Cvar_SetString("con_history", "1");
    return filled;
}

bool Patch_Recognise(const PatchRecord* record, uint64_t fingerprint) {
    // The size is compared before anything past the header is read.
    return record && record->magic == PATCH_RECORD_MAGIC && record->version == PATCH_RECORD_VERSION &&
           record->size == sizeof(PatchRecord) && record->fingerprint == fingerprint;
}

bool Patch_OptedOut(const PatchRecord& record) {
    const PatchServices& s = record.services;
    const ConsoleVariable* basedir = s.Cvar_Find("basedir");
    char path[512];
    const int n = std::snprintf(path, sizeof path, "%s/%s/autoexec.cfg", basedir && basedir->text ? basedir->text : ".",
                                "main");
    if (n > 0 && n < static_cast<int>(sizeof path)) {
        if (FILE* file = std::fopen(path, "r")) {
            char line[kLineSize];
            while (std::fgets(line, sizeof line, file)) {
                if (std::strncmp(line, kOptOut, sizeof kOptOut - 1) != 0) continue;
                line[std::strcspn(line, "\r\n")] = 0;
                s.Cmd_ExecuteLine(line);
            }
            std::fclose(file);
        }
    }
    const ConsoleVariable* nopatch = s.Cvar_Find("nopatch");
    return nopatch && nopatch->value != 0;
}

PATCH_BINDING Patch_SetupRecord(PatchRecord* record, uint64_t fingerprint) {
    Patch_UseEngine(nullptr);
    Patch_Vid_Bind();
    Patch_Vid_ModesBind();
    Patch_Crosshair_Bind();
    Patch_Hud_Bind();
    Patch_Browser_Bind();
    Patch_ForgetVariables();
    if (!record) return PATCH_BINDING_NONE;
    if (!Patch_Recognise(record, fingerprint)) return PATCH_BINDING_MISMATCH;
    if (Patch_OptedOut(*record)) return PATCH_BINDING_OPTED_OUT;

    const PatchServices& s = record->services;
    int count = 0;
    const PatchEntry* entries = Patch_EngineEntries(&count);
    int bad = -1;
    const char* reason = nullptr;
    if (Patch_ApplyList(record, entries, count, &bad, &reason) < 0) {
        s.Com_Print("Patch library: entry %d refused (%s); the engine is left unchanged.\n", bad, reason);
        return PATCH_BINDING_MISMATCH;
    }
    Patch_UseEngine(record);
    record->attached = 1;
    Patch_NetBind(record->net.services);
    Patch_Vid_Bind();
    Patch_Vid_ModesBind();
    // The renderer's effect calls stop while a demo rewind holds the effects.
    Patch_Draw_SetFreezeSource(&Patch_Demo().effects_freeze);
    Patch_NetReset();
    // Wall textures and skins decode on this thread while levels register.
    Patch_ImageLoad_Start();

    // Listings come out sorted from here on: the list once now, each new
    // variable at its place afterwards.
    s.Cvar_SortList();
    Patch_RegisterCommands();
    FixVariables(s);
    Patch_RegisterVariables();
    FirstRunDefaults(s);
    NoteUnsavedConfig(s);
    DemoOnCommandLine(s);
    Patch_ClientSetup(record);
    Patch_InputSetup();
    Patch_Crosshair_Bind();
    Patch_Hud_Bind();
    Patch_Browser_Bind();
    Patch_LoadConsoleHistory(record, "conhist.txt");
    return PATCH_BINDING_BOUND;
}

void Patch_Setup(uint64_t fingerprint) {
    auto* record = static_cast<PatchRecord*>(dlsym(RTLD_DEFAULT, PATCH_RECORD_SYMBOL));
    Patch_SetupRecord(record, fingerprint);
}
