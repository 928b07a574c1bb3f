// The worker's ThreadSanitizer build links the loader and its budget alone:
// no engine is bound there, so the budget's line has nobody to print it.
#include "patch/core/patch_engine.h"

PatchRecord* Patch_Engine() { return nullptr; }
