// The mouse motion the engine reads each move command goes through here when
// the library is bound: averaged with the previous frame's motion when
// m_interpolate is set, and left in floating point, so a slow hand that moves
// the mouse less than a count a frame still turns the view.
#include "patch/client/pt_input_bind.h"

#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/client/pt_input.h"

namespace {

float g_previous[2] = {0, 0};

bool Interpolate() {
    PatchRecord* r = Patch_Engine();
    const ConsoleVariable* v = r && r->services.Cvar_Find ? r->services.Cvar_Find("m_interpolate") : nullptr;
    return v && v->value != 0;
}

void MouseMotion(float* dx, float* dy) {
    if (!dx || !dy) return;
    Input_FilterMotion(Interpolate(), dx, dy, g_previous);
}

}  // namespace

void Patch_AddInputEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_MOUSE_MOTION>(&MouseMotion));
}

void Patch_InputSetup() {
    g_previous[0] = 0;
    g_previous[1] = 0;
}
