// The entry list for the engine record: every slot the library fills, with
// the value it writes. The set-up applies it whole or not at all.
#include "patch/patch_entries.h"

#include <vector>

#include "patch/patch_game.h"
#include "patch/pt_browser.h"
#include "patch/pt_client.h"
#include "patch/pt_console_bind.h"
#include "patch/pt_console_screen.h"
#include "patch/pt_crosshair.h"
#include "patch/pt_hud.h"
#include "patch/pt_modes.h"
#include "patch/pt_demo_control.h"
#include "patch/pt_input_bind.h"
#include "patch/pt_hires.h"
#include "patch/pt_net.h"
#include "patch/pt_renderer.h"
#include "patch/pt_menu.h"
#include "patch/pt_sound.h"
#include "patch/pt_view.h"

namespace {

PatchEntry Number(PATCH_SLOT slot, PATCH_KIND kind, int64_t value) {
    return PatchEntry{slot, kind, static_cast<uintptr_t>(value)};
}

PatchEntry Text(PATCH_SLOT slot, const char* text) {
    return PatchEntry{slot, PATCH_KIND_TEXT, reinterpret_cast<uintptr_t>(text)};
}

std::vector<PatchEntry> Build() {
    std::vector<PatchEntry> list;
    // The frame pacing owns the frame time: `fixedtime` and the engine's
    // 1 ms floor and rest between frames give way to it.
    for (PATCH_SLOT flag : {PATCH_SLOT_FLAG_FRAME_IGNORE_FIXEDTIME, PATCH_SLOT_FLAG_FRAME_NO_MIN_WAIT,
                            PATCH_SLOT_FLAG_FILES_SKIP_LINKS, PATCH_SLOT_FLAG_SORTED_CVAR_LIST,
                            PATCH_SLOT_FLAG_STARTUP_SPLIT_PLUS})
        list.push_back(Number(flag, PATCH_KIND_FLAG, 1));
    // The registrations that no longer write the configuration file.
    for (int i = 0; i < PATCH_ARCHIVE_COUNT; ++i)
        list.push_back(Number(static_cast<PATCH_SLOT>(PATCH_SLOT_ARCHIVE_GL_MAXTEXSIZE + i), PATCH_KIND_ARCHIVE, 1));
    list.push_back(Text(PATCH_SLOT_DEFAULT_RATE, "25000"));
    list.push_back(Text(PATCH_SLOT_DEFAULT_MSG, "0"));
    list.push_back(Text(PATCH_SLOT_DEFAULT_WIN_ALLOWALTTAB, "1"));
    list.push_back(Number(PATCH_SLOT_LIMIT_PARSE_RING_SIZE, PATCH_KIND_LIMIT, 2048));
    list.push_back(Number(PATCH_SLOT_LIMIT_PARSE_TOO_OLD, PATCH_KIND_LIMIT, 1920));
    list.push_back(Number(PATCH_SLOT_LIMIT_CON_TEXT_SIZE, PATCH_KIND_LIMIT, 131072));
    list.push_back(Number(PATCH_SLOT_LIMIT_FRAME_BYTES, PATCH_KIND_LIMIT, 1392));
    list.push_back(Text(PATCH_SLOT_SVC_NAME_25, "svc_cpacket"));
    list.push_back(Text(PATCH_SLOT_SVC_NAME_26, "svc_xdownload"));
    Patch_AddGameEntries(&list);
    Patch_AddClientEntries(&list);
    Patch_AddInputEntries(&list);
    Patch_AddDemoEntries(&list);
    Patch_AddConsoleEntries(&list);
    Patch_AddConsoleScreenEntries(&list);
    Patch_AddConsoleEditEntries(&list);
    Pt_AddFilesEntries(&list);
    Pt_AddNetEntries(&list);
    Patch_AddRendererEntries(&list);
    Patch_AddCrosshairEntries(&list);
    Patch_AddHudEntries(&list);
    Patch_AddBrowserEntries(&list);
    Patch_AddViewEntries(&list);
    Patch_AddVideoEntries(&list);
    Pt_AddGameDirEntries(&list);
    Patch_AddSoundEntries(&list);
    Patch_AddMenuEntries(&list);
    return list;
}

}  // namespace

const PatchEntry* Patch_EngineEntries(int* count) {
    static const std::vector<PatchEntry> list = Build();
    *count = static_cast<int>(list.size());
    return list.data();
}
