// The library's variables: registered once at set-up, read by the features.
#include "patch/core/patch_variables.h"

#include "patch/core/patch_engine.h"

// Rows and PATCH_VAR ids expand from the same list, so an id is also its row's index.
const PatchVariableRow PATCH_VARIABLE_ROWS[PATCH_VAR_COUNT] = {
#define PATCH_VAR_ROW(id, name, text, flags) {name, text, flags},
    PATCH_VARIABLES(PATCH_VAR_ROW)
#undef PATCH_VAR_ROW
};

namespace {

// Indexed by PATCH_VAR; static storage starts it as nulls, which Patch_Var hands out until
// registration.
ConsoleVariable* registered[PATCH_VAR_COUNT];

}  // namespace

void Patch_RegisterVariables() {
    PatchRecord* record = Patch_Engine();
    if (!record) return;
    for (int i = 0; i < PATCH_VAR_COUNT; ++i) {
        const PatchVariableRow& row = PATCH_VARIABLE_ROWS[i];
        registered[i] = record->services.Cvar_FindOrCreate(row.name, row.default_text, row.flags);
    }
}

ConsoleVariable* Patch_Var(PATCH_VAR which) {
    // PATCH_VAR_COUNT is a valid enumerator but no row, so it gives null like any other value
    // outside the table.
    return which >= 0 && which < PATCH_VAR_COUNT ? registered[which] : nullptr;
}

void Patch_ForgetVariables() {
    for (ConsoleVariable*& var : registered) var = nullptr;
}
