/*
 * Keeps a running total of decoded pixel bytes awaiting upload and refuses further replacements
 * while it is at or over the budget.
 */
#include "patch/render/pt_hires_budget.h"
#include "patch/render/render_testing.h"

#include <atomic>

#include "patch/core/patch_engine.h"

namespace {

// Loads run on the image worker, uploads on the main thread.
std::atomic<size_t> g_held{0};
std::atomic<bool> g_told{false};
thread_local size_t t_decoded = 0;

}  // namespace

void Patch_HiresBudget_Decoded(size_t bytes) { t_decoded += bytes; }

size_t Patch_HiresBudget_TakeDecoded() {
    const size_t bytes = t_decoded;
    t_decoded = 0;
    return bytes;
}

void Patch_HiresBudget_Hold(size_t bytes) { g_held += bytes; }

void Patch_HiresBudget_Release(size_t bytes) {
    size_t held = g_held.load();
    // A failed exchange reloads held, so the subtraction is redone on the fresh total. Releasing
    // more than is held gives 0, where the unsigned count would wrap.
    while (!g_held.compare_exchange_weak(held, held >= bytes ? held - bytes : 0)) {
    }
}

size_t Patch_HiresBudget_Held() { return g_held.load(); }

bool Patch_HiresBudget_Allows(const char* name) {
    if (g_held.load() < PT_HIRES_BUDGET_BYTES) {
        g_told = false;
        return true;
    }
    const PatchRecord* r = Patch_Engine();
    // The exchange returns the earlier value, so only the first refusal prints until a call finds
    // room and clears the flag.
    if (!g_told.exchange(true) && r && r->services.Com_Print)
        r->services.Com_Print("Hi-res pictures waiting for upload fill their %zu MB: %s and those after it keep their originals\n",
                              PT_HIRES_BUDGET_BYTES >> 20, name ? name : "");
    return false;
}
