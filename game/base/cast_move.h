// The static records that drive every character's animation: one frame of
// a move, and a move (a run of model frames with an end function).
#pragma once

#include <cstdint>

#include "game/base/callback_types.h"

// AI routine of an animation frame: (entity, distance scaled by `scale`).
using CastFrameAiFn = void (*)(Edict* self, float distance);

struct CastFrame {
    CastFrameAiFn ai;       // may be null
    float distance;
    SelfFn think;           // frame think, may be null
};

struct CastMove {
    int32_t first_frame;
    int32_t last_frame;     // below first_frame: the move plays backwards
    const CastFrame* frames;
    SelfFn end;             // may be null
};
