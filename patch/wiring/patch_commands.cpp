// The library's console commands: `minimize` puts the game window in the
// task bar; `redownload` removes an outdated map or pack this client fetched so that
// it is fetched again (pt_redownload.cpp).
#include "patch/wiring/patch_commands.h"

#include "patch/core/patch_engine.h"
#include "patch/net/pt_net.h"

namespace {

void MinimizeCommand() {
    PatchRecord* record = Patch_Engine();
    if (record && record->services.Vid_MinimizeWindow) record->services.Vid_MinimizeWindow();
}

void RedownloadCommand() { Patch_Redownload(); }

}  // namespace

void Patch_RegisterCommands() {
    PatchRecord* record = Patch_Engine();
    if (!record) return;
    record->services.Cmd_AddCommand("redownload", RedownloadCommand);
    record->services.Cmd_AddCommand("minimize", MinimizeCommand);
}
