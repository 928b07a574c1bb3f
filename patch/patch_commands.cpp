// The library's console commands: `minimize` puts the game window in the
// task bar; `redownload` removes what this client fetched so that it is
// fetched again.
#include "patch/patch_commands.h"

#include "patch/patch_setup.h"

namespace {

void MinimizeCommand() {
    PatchRecord* record = Patch_Engine();
    if (record && record->services.Vid_MinimizeWindow) record->services.Vid_MinimizeWindow();
}

void RedownloadCommand() {
    PatchRecord* record = Patch_Engine();
    if (record) record->services.Com_Print("Nothing fetched by this client to download again.\n");
}

}  // namespace

void Patch_RegisterCommands() {
    PatchRecord* record = Patch_Engine();
    if (!record) return;
    record->services.Cmd_AddCommand("redownload", RedownloadCommand);
    record->services.Cmd_AddCommand("minimize", MinimizeCommand);
}
