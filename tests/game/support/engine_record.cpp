// The engine's patch record for the game library's tests and benchmarks that
// build the engine's player movement beside the game: no library is bound, so every
// hook stays empty and movement runs as the engine's own.
#include "shared/patch_record.h"

extern "C" {
PatchRecord engine_patch_record{};
}
