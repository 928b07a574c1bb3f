// The client seam table and its defaults.
#include "engine/client/cl_seams.h"

#include "engine/foundation/common.h"

namespace {

// MISSING_PARTS stays last because it sizes both arrays below; a new part goes before it, with its
// name added at the same position.
enum MissingPart : int { MISSING_CD, MISSING_CINEMATICS, MISSING_PARTS };
constexpr const char* kMissingName[MISSING_PARTS] = {"CD audio", "cinematics"};
bool g_missing_said[MISSING_PARTS];

// Each missing part says so once, at developer level.
void Missing(MissingPart part) {
    if (g_missing_said[part]) return;
    g_missing_said[part] = true;
    Com_DevPrint("%s: not in this client, ignored.\n", kMissingName[part]);
}

// The CD defaults share one flag, so after cd_init has spoken, cd_play stays silent.
void NoCd() { Missing(MISSING_CD); }
void NoCdPlay(int, int) { Missing(MISSING_CD); }
void NoCdActivate(int) { Missing(MISSING_CD); }
void NoCdMessage(uintptr_t, intptr_t) { Missing(MISSING_CD); }

void NoCinematicPlay(const char*) { Missing(MISSING_CINEMATICS); }
void NoCinematic() { Missing(MISSING_CINEMATICS); }
void NoCinematicFrame() {}   // every frame, whether or not one was asked for

ClientSeams MakeDefaults() {
    // Starts with every slot null, so a slot added to the struct must also be assigned here or
    // calling it would crash.
    ClientSeams s{};
    s.cd_init = NoCd;
    s.cd_shutdown = NoCd;
    s.cd_update = NoCd;
    s.cd_play = NoCdPlay;
    s.cd_activate = NoCdActivate;
    s.cd_message = NoCdMessage;

    s.cin_play = NoCinematicPlay;
    s.cin_run_frame = NoCinematicFrame;
    s.cin_stop = NoCinematic;
    s.cin_finish = NoCinematic;
    return s;
}

ClientSeams g_seams = MakeDefaults();

}  // namespace

// Hands out the live table: assigning to a slot through this reference replaces its default.
ClientSeams& CL_Seams() { return g_seams; }

void CL_ResetSeams() {
    g_seams = MakeDefaults();
    // With the flags cleared, each part can report itself once more.
    for (bool& said : g_missing_said) said = false;
}
