// The bound engine record and the configuration note of the set-up.
#include "patch/core/patch_engine.h"

namespace {

PatchRecord* bound = nullptr;
bool unsaved_config = false;

}  // namespace

PatchRecord* Patch_Engine() {
    return bound;
}

void Patch_UseEngine(PatchRecord* record) {
    bound = record;
}

bool Patch_UnsavedConfig() {
    return unsaved_config;
}

void Patch_SetConfigUnsaved(bool unsaved) {
    unsaved_config = unsaved;
}
