// The game-library, variable, command and server hooks.
#include "patch/patch_game.h"

void Patch_AddGameEntries(std::vector<PatchEntry>* list) {
    (void)list;
}
