// Feeds arbitrary bytes to the collision map loader, and when a map loads,
// asks it the questions the server and client ask. Refusals (abort-game
// errors) are the expected outcome for most inputs; anything the sanitizers
// or libFuzzer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/cm.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/common.h"

namespace {

void AskQuestions() {
    const Vector3 zero{0, 0, 0};
    const Vector3 player_mins{-16, -16, -24};
    const Vector3 player_maxs{16, 16, 32};
    const Vector3 points[] = {{0, 0, 0}, {-128, 0, 24}, {300, -200, 64}, {-1000, 1000, -50}, {17, 33, 500}};
    const int models = CM_InlineModelCount() < 4 ? CM_InlineModelCount() : 4;
    for (const Vector3& a : points) {
        CM_ContentsAtPoint(a, 0);
        const int leaf = CM_LeafAtPoint(a);
        CM_LeafArea(leaf);
        for (const Vector3& b : points) {
            CM_TraceBox(a, b, zero, zero, 0, -1);
            CM_TraceBox(a, b, player_mins, player_maxs, 0, CONTENTS_SOLID | CONTENTS_MONSTER);
            for (int m = 1; m < models; m++) {
                const InlineModel* model = CM_InlineModel(("*" + std::to_string(m)).c_str());
                CM_TraceBoxRotated(a, b, player_mins, player_maxs, model->head_node, -1, model->origin, {10, 90, 5});
                CM_ContentsAtPointRotated(b, model->head_node, model->origin, {0, 45, 0});
            }
        }
        CM_TraceBox(a, a, player_mins, player_maxs, 0, -1);
    }
    const int box = CM_SetBoxTree(player_mins, player_maxs);
    CM_TraceBox({-50, 3, 1}, {50, -3, 2}, zero, zero, box, -1);

    int leaves[256];
    int top;
    CM_BoxLeafs({-4096, -4096, -4096}, {4096, 4096, 4096}, leaves, 256, &top);

    const int clusters = CM_ClusterCount() < 64 ? CM_ClusterCount() : 64;
    for (int c = -1; c < clusters; c++) {
        CM_NodeVisible(0, CM_ClusterVisibleSet(c));
        CM_ClusterHearableSet(c);
    }

    uint8_t mask[MAX_MAP_AREA_BYTES];
    for (int p = 0; p < 8; p++) {
        try {
            CM_SetAreaPortalOpen(p, 1);
        } catch (const ComError&) {
        }
    }
    const int areas = CM_AreaCount() < 16 ? CM_AreaCount() : 16;
    for (int a = 0; a < areas; a++) {
        CM_BuildAreaMask(mask, a);
        for (int b = 0; b < areas; b++) CM_AreasLinked(a, b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    unsigned checksum;
    try {
        CMod_LoadFromBuffer("maps/fuzz.bsp", data, static_cast<int>(size), &checksum);
    } catch (const ComError& e) {
        if (e.level != ERROR_ABORT_GAME) __builtin_trap();   // a bad map must never be fatal
        return 0;
    }
    try {
        AskQuestions();
    } catch (const ComError&) {
        // A query refusing a number is fine; a crash is not.
    }
    return 0;
}
