// Small pieces the story scripts of the later episodes are built from.
#include "game/episodes/episode_scripting.h"

#include <span>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/cast_routines.h"
#include "game/services/episode_services.h"
#include "game/services/gun_carrier_moves.h"

namespace {

// The move tables that carry the special-job moves.
std::span<const CastMove> MoveTableOf(const Edict* character) {
    const std::span<const CastMove> tables[] = {
        std::span<const CastMove>(CAST_THUG_MOVES),
        std::span<const CastMove>(CAST_RUNT_MOVES),
        std::span<const CastMove>(CAST_BITCH_MOVES),
        std::span<const CastMove>(CAST_PUNK_MOVES),
    };
    // The standing move tells which table the character uses, so no class name is compared here.
    const CastMove* stand = character ? character->move_stand : nullptr;
    for (const auto& table : tables) {
        // The range is half open: a pointer to the first move matches, one just past the last does
        // not.
        if (stand && stand >= table.data() && stand < table.data() + table.size()) {
            return table;
        }
    }
    // An empty span makes the loop in MoveEndingIn run zero times, so the caller gets null.
    return {};
}

const CastMove* MoveEndingIn(const Edict* character, SelfFn end) {
    for (const CastMove& move : MoveTableOf(character)) {
        if (move.end == end) {
            return &move;
        }
    }
    return nullptr;
}

}  // namespace

void EP_PlayOnPlayer(Edict* player, const char* sound) {
    // A freed player slot or a null sound is skipped before anything is registered.
    if (player && player->in_use && sound) {
        g_engine.entity_sound(player, CHAN_VOICE, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
    }
}

void EP_SetWeaponParts(Edict* character, uint8_t flags) {
    character->s.parts[3].flags = flags;
    character->s.parts[4].flags = flags;
}

const CastMove* EP_SpecialWalk(const Edict* character) {
    return MoveEndingIn(character, EP_SpecialMoveThink);
}

const CastMove* EP_SpecialWork(const Edict* character) {
    return MoveEndingIn(character, EP_SpecialMoveEnd);
}

void EP_StartMove(Edict* character, const CastMove* move) {
    if (character && move) {
        // Move and frame change together, so the character never shows a frame of the old move
        // under the new one. The null check lets a result of EP_SpecialWalk or EP_SpecialWork be
        // passed straight in.
        character->currentmove = move;
        character->s.frame = move->first_frame;
    }
}
