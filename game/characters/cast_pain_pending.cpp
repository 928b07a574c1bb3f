// Stand-in for the shared body-fall sound think of the character types
// until the shared pain and death scheme is merged.
#include <cstdio>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_thug_sit.h"

namespace {

constexpr int CHAN_BODY_FALL = 18;
constexpr float BODY_FALL_LINGER = 2.0f;

// The floor's surface word of the body-fall sounds.
const char* FloorWord(int surface_flags) {
    static constexpr struct {
        int bit;
        const char* word;
    } WORDS[] = {{0x200000, "rug"},    {0x400000, "gravel"}, {0x800000, "metalh"}, {0x1000000, "metall"},
                 {0x2000000, "tin"},   {0x4000000, "marble"}, {0x8000000, "wood"}};
    for (const auto& w : WORDS) {
        if (surface_flags & w.bit) {
            return w.word;
        }
    }
    return "pavement";
}

}  // namespace

void Cast_ThugSit_BodyFallThink(Edict* self) {
    if (self->thudsnd == 0) {
        ED_Free(self);
        return;
    }
    char sound[64];
    std::snprintf(sound, sizeof(sound), "actors/player/bodyfalls/%s%s.wav", FloorWord(self->thudsurf),
                  self->thudsnd == 1 ? "d1" : "d2");
    g_engine.sound_at_origin(&self->s.origin, self, CHAN_BODY_FALL, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
    self->thudsnd = 0;
    self->next_think = level.time + BODY_FALL_LINGER;
}
