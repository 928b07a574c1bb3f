// The typed entries of the library's list for the engine record: each
// room builds its own entries with these.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "shared/patch_record.h"

// What each slot holds, taken from the slot lists: the type of the record
// field the slot names and the kind of entry it accepts.
template <PATCH_SLOT S>
struct PatchSlotTraits;
#define PATCH_SLOT_TRAITS(name, kind_, field, lo, hi)                                      \
    template <>                                                                           \
    struct PatchSlotTraits<PATCH_SLOT_##name> {                                           \
        using Type = std::remove_cvref_t<decltype(std::declval<PatchRecord&>().field)>;  \
        static constexpr PATCH_KIND kind = PATCH_KIND_##kind_;                            \
    };
PATCH_ALL_SLOTS(PATCH_SLOT_TRAITS)
#undef PATCH_SLOT_TRAITS

template <PATCH_SLOT S>
using PatchSlotType = typename PatchSlotTraits<S>::Type;

// An entry that hooks `fn` into hook slot S. The parameter is the slot's own
// function type, so a function of any other type does not compile.
template <PATCH_SLOT S>
    requires(PatchSlotTraits<S>::kind == PATCH_KIND_HOOK)
PatchEntry Patch_Hook(PatchSlotType<S> fn) {
    return PatchEntry{S, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(fn)};
}

// An entry that replaces the engine operation of slot S by `fn`.
template <PATCH_SLOT S>
    requires(PatchSlotTraits<S>::kind == PATCH_KIND_OPERATION)
PatchEntry Patch_Operation(PatchSlotType<S> fn) {
    return PatchEntry{S, PATCH_KIND_OPERATION, reinterpret_cast<uintptr_t>(fn)};
}

// An entry that sets switch, archive or limit slot S to `value` (the set-up
// still checks the slot's range).
template <PATCH_SLOT S>
    requires(PatchSlotTraits<S>::kind == PATCH_KIND_FLAG || PatchSlotTraits<S>::kind == PATCH_KIND_ARCHIVE ||
             PatchSlotTraits<S>::kind == PATCH_KIND_LIMIT)
PatchEntry Patch_Value(int64_t value) {
    return PatchEntry{S, PatchSlotTraits<S>::kind, static_cast<uintptr_t>(value)};
}

// An entry that points text slot S at `text`.
template <PATCH_SLOT S>
    requires(PatchSlotTraits<S>::kind == PATCH_KIND_TEXT)
PatchEntry Patch_Text(const char* text) {
    return PatchEntry{S, PATCH_KIND_TEXT, reinterpret_cast<uintptr_t>(text)};
}
