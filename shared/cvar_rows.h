// Tables of console variables: one row per variable with its default text,
// its flags and, where the code keeps it, the slot for its record. The engine
// registers a table with Cvar_FindOrCreate, the game library with the
// engine's cvar_get; both walk it the same way, in the table's order.
#pragma once

#include <cstddef>

#include "shared/cvar_record.h"

struct CvarRow {
    const char* name;
    const char* default_text;
    int flags;
    ConsoleVariable** slot = nullptr;   // where the record is kept; null: nowhere
};

using CvarCreateFn = ConsoleVariable* (*)(const char* name, const char* default_text, int flags);

// Registers every row through `create` and stores each record in its slot.
template <size_t N>
void Cvar_RegisterRows(const CvarRow (&rows)[N], CvarCreateFn create) {
    for (const CvarRow& row : rows) {
        ConsoleVariable* v = create(row.name, row.default_text, row.flags);
        if (row.slot) *row.slot = v;
    }
}
