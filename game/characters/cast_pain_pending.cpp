// Stand-in for the shared body-fall sounds (see cast_pain_pending.h).
#include "game/characters/cast_pain_pending.h"

#include <cstdio>

#include "game/base/game.h"
#include "game/base/utils.h"

namespace {

struct SurfaceWord {
    int bit;
    const char* word;
};
constexpr SurfaceWord SURFACE_WORDS[] = {
    {0x200000, "rug"},  {0x400000, "gravel"}, {0x800000, "metalh"}, {0x1000000, "metall"},
    {0x2000000, "tin"}, {0x4000000, "marble"}, {0x8000000, "wood"},
};
constexpr int CHAN_BODY_FALL = 18;

const char* WordOf(int flags) {
    for (const SurfaceWord& s : SURFACE_WORDS) {
        if (flags & s.bit) {
            return s.word;
        }
    }
    return "pavement";
}

}  // namespace

void Cast_BodyFall(Edict* body, int surface_flags, int which, float delay) {
    Edict* ent = ED_Alloc();
    ent->classname = "body_fall";
    ent->s.origin = body->s.origin;
    ent->thudsurf = surface_flags;
    ent->thudsnd = which;
    ent->think = Cast_Thug_BodyFallThink;
    ent->next_think = level.time + delay;
    g_engine.link_entity(ent);
}

void Cast_Thug_BodyFallThink(Edict* ent) {
    if (ent->thudsnd == 0) {
        ED_Free(ent);
        return;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "actors/player/bodyfalls/%s%s", WordOf(ent->thudsurf),
                  ent->thudsnd == 1 ? "d1.wav" : "d2.wav");
    g_engine.sound_at_origin(&ent->s.origin, ent, CHAN_BODY_FALL, g_engine.register_sound(name), 1.0f, 1.0f, 0.0f);
    ent->thudsnd = 0;
    ent->next_think = level.time + 2.0f;
}
