// The entry list for the engine record: every slot the library fills, with
// the value it writes. The set-up applies it whole or not at all.
#include "patch/wiring/patch_entries.h"

#include <utility>
#include <vector>

#include "patch/core/patch_game.h"
#include "patch/net/pt_browser.h"
#include "patch/client/pt_client.h"
#include "patch/client/pt_console_bind.h"
#include "patch/client/pt_console_edit.h"
#include "patch/screen/pt_console_screen.h"
#include "patch/screen/pt_crosshair.h"
#include "patch/screen/pt_hud.h"
#include "patch/render/pt_modes.h"
#include "patch/client/pt_demo_control.h"
#include "patch/client/pt_input_bind.h"
#include "patch/render/pt_hires.h"
#include "patch/net/pt_net.h"
#include "patch/render/pt_renderer.h"
#include "patch/screen/pt_menu.h"
#include "patch/sound/pt_sound.h"
#include "patch/screen/pt_view.h"

namespace {

// Every registration of the archive table loses its archive flag.
template <size_t... I>
void AddArchiveOff(std::vector<PatchEntry>* list, std::index_sequence<I...>) {
    (list->push_back(Patch_Value<static_cast<PATCH_SLOT>(PATCH_SLOT_ARCHIVE_GL_MAXTEXSIZE + I)>(1)), ...);
}

std::vector<PatchEntry> Build() {
    std::vector<PatchEntry> list;
    // The frame pacing owns the frame time: `fixedtime` and the engine's
    // 1 ms floor and rest between frames give way to it.
    list.push_back(Patch_Value<PATCH_SLOT_FLAG_FRAME_IGNORE_FIXEDTIME>(1));
    list.push_back(Patch_Value<PATCH_SLOT_FLAG_FRAME_NO_MIN_WAIT>(1));
    list.push_back(Patch_Value<PATCH_SLOT_FLAG_FILES_SKIP_LINKS>(1));
    list.push_back(Patch_Value<PATCH_SLOT_FLAG_SORTED_CVAR_LIST>(1));
    list.push_back(Patch_Value<PATCH_SLOT_FLAG_STARTUP_SPLIT_PLUS>(1));
    // The registrations that no longer write the configuration file.
    AddArchiveOff(&list, std::make_index_sequence<PATCH_ARCHIVE_COUNT>{});
    list.push_back(Patch_Text<PATCH_SLOT_DEFAULT_RATE>("25000"));
    list.push_back(Patch_Text<PATCH_SLOT_DEFAULT_MSG>("0"));
    list.push_back(Patch_Text<PATCH_SLOT_DEFAULT_WIN_ALLOWALTTAB>("1"));
    list.push_back(Patch_Value<PATCH_SLOT_LIMIT_PARSE_RING_SIZE>(2048));
    list.push_back(Patch_Value<PATCH_SLOT_LIMIT_PARSE_TOO_OLD>(1920));
    list.push_back(Patch_Value<PATCH_SLOT_LIMIT_CON_TEXT_SIZE>(131072));
    list.push_back(Patch_Value<PATCH_SLOT_LIMIT_DL_RETRY_MS>(1000));
    list.push_back(Patch_Value<PATCH_SLOT_LIMIT_FRAME_BYTES>(1392));
    list.push_back(Patch_Text<PATCH_SLOT_SVC_NAME_25>("svc_cpacket"));
    list.push_back(Patch_Text<PATCH_SLOT_SVC_NAME_26>("svc_xdownload"));
    Patch_AddGameEntries(&list);
    Patch_AddClientEntries(&list);
    Patch_AddInputEntries(&list);
    Patch_AddDemoEntries(&list);
    Patch_AddConsoleEntries(&list);
    Patch_AddConsoleScreenEntries(&list);
    Patch_AddConsoleEditEntries(&list);
    Patch_AddFilesEntries(&list);
    Patch_AddNetEntries(&list);
    Patch_AddRendererEntries(&list);
    Patch_AddCrosshairEntries(&list);
    Patch_AddHudEntries(&list);
    Patch_AddBrowserEntries(&list);
    Patch_AddViewEntries(&list);
    Patch_AddVideoEntries(&list);
    Patch_AddGameDirEntries(&list);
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
