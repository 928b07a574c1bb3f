// The memory decoded replacement pictures may hold at once. A PNG of a few
// kilobytes can decode to 64 MB, and the image worker keeps up to fifteen
// decoded pictures waiting for their upload on the main thread: past the
// budget the lookup names no replacement, so the original is loaded, and
// says so in one line.
#pragma once

#include <cstddef>

constexpr size_t PT_HIRES_BUDGET_BYTES = size_t(256) << 20;

// The PNG reader decoded `bytes` of pixels on this thread.
void Patch_HiresBudget_Decoded(size_t bytes);
// What this thread decoded since the last call (the image worker asks after
// each load it runs).
size_t Patch_HiresBudget_TakeDecoded();
// Decoded pixels held until their upload / uploaded and let go.
void Patch_HiresBudget_Hold(size_t bytes);
void Patch_HiresBudget_Release(size_t bytes);
// True while another replacement may be decoded. When the budget is spent,
// one line names the first picture that keeps its original (once until
// room is made again).
bool Patch_HiresBudget_Allows(const char* name);
