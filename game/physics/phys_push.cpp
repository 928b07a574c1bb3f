// Movers (movement types push and stop): a team of pushers moves and turns
// together, carrying what stands on it and pushing what is in its way. When
// anything cannot go along, every entity moved so far this frame is put back
// and the blocked member's `blocked` callback decides what happens.
#include <algorithm>
#include <array>
#include <cmath>

#include "game/base/game_hooks.h"
#include "game/base/ai_flags.h"
#include "game/physics/physics_local.h"
#include "game/base/utils.h"

namespace {

// One entity moved by the current push: where it was before.
struct PushedEntry {
    Edict* ent;
    Vector3 origin;
    Vector3 angles;
    int16_t yaw_offset;     // a player's yaw delta angle (65536 per turn)
};

// Every entity the pushers of one team moved this frame, the pushers first
// in each push. A blocked push restores them all.
std::array<PushedEntry, MAX_EDICTS> pushed;
int pushed_count;


int PushedCapacity() {
    return game.maxentities > 0 && game.maxentities < MAX_EDICTS ? game.maxentities : MAX_EDICTS;
}

void RecordPushed(Edict* ent) {
    if (pushed_count >= PushedCapacity()) {
        G_Error("pushed_p > &pushed[MAX_EDICTS], memory corrupted");
    }
    PushedEntry& p = pushed[static_cast<size_t>(pushed_count++)];
    p.ent = ent;
    p.origin = ent->s.origin;
    p.angles = ent->s.angles;
    p.yaw_offset = ent->client ? ent->client->ps.move.angle_offsets[YAW] : int16_t{0};
}

// Puts every recorded entity back, last first.
void RestorePushed() {
    for (int i = pushed_count - 1; i >= 0; --i) {
        const PushedEntry& p = pushed[static_cast<size_t>(i)];
        p.ent->s.origin = p.origin;
        p.ent->s.angles = p.angles;
        if (p.ent->client) {
            p.ent->client->ps.move.angle_offsets[YAW] = p.yaw_offset;
        }
        g_engine.link_entity(p.ent);
    }
    pushed_count = 0;
}

int16_t AngleToShort(float degrees) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int>(degrees * 65536.0f / 360.0f) & 0xFFFF));
}

// Halves away from zero: the mover's position stays on the 1/8 unit grid
// the network sends.
float SnapToEighth(float v) {
    float t = v * 8.0f;
    t += t > 0.0f ? 0.5f : -0.5f;
    return 0.125f * static_cast<float>(static_cast<int>(t));
}

bool IsDead(const Edict* ent) {
    return ent->dead_state != DEAD_NO || ent->health <= 0 || (ent->server_flags & SERVER_FLAG_DEAD_CHARACTER);
}

bool SkipsPushing(const Edict* check) {
    if (!check->in_use) {
        return true;
    }
    switch (check->movetype) {
    case MOVETYPE_NONE:
    case MOVETYPE_NOCLIP:
    case MOVETYPE_PUSH:
    case MOVETYPE_STOP:
        return true;
    default:
        break;
    }
    if (!check->area_link.prev) {
        return true;   // not linked anywhere
    }
    if (G_HasCharacterFlag(check) && !check->client && IsDead(check)) {
        return true;
    }
    if (check->client && (IsDead(check) || check->solid == SOLID_NOT)) {
        return true;
    }
    return false;
}

bool OutsideBox(const Edict* check, const Vector3& mins, const Vector3& maxs) {
    for (int i = 0; i < 3; ++i) {
        if (check->abs_min[i] >= maxs[i] || check->abs_max[i] <= mins[i]) {
            return true;
        }
    }
    return false;
}

void TouchPushedTriggers(int first) {
    for (int i = pushed_count - 1; i >= first; --i) {
        Edict* ent = pushed[static_cast<size_t>(i)].ent;
        if (ent->in_use) {
            G_TouchOverlappingTriggers(ent);
        }
    }
}

}  // namespace

// Moves one pusher; its moves and those of what it carries are appended to
// the pushed list, which Phys_Pusher empties for each team. On a block the
// whole list is restored; after a move the triggers are touched by everything
// this push moved, the last first.
int Phys_PushMove(Edict* pusher, const Vector3& move_in, const Vector3& angular_move, Edict** obstacle) {
    Vector3 move;
    for (int i = 0; i < 3; ++i) {
        move[i] = SnapToEighth(move_in[i]);
    }
    Vector3 mins;
    Vector3 maxs;
    for (int i = 0; i < 3; ++i) {
        mins[i] = pusher->abs_min[i] + move[i];
        maxs[i] = pusher->abs_max[i] + move[i];
    }
    const bool turning = angular_move[0] != 0.0f || angular_move[1] != 0.0f || angular_move[2] != 0.0f;
    const Vector3 back_turn = {-angular_move[0], -angular_move[1], -angular_move[2]};
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(back_turn, &forward, &right, &up);

    const int first = pushed_count;
    RecordPushed(pusher);
    for (int i = 0; i < 3; ++i) {
        pusher->s.origin[i] += move[i];
        pusher->s.angles[i] += angular_move[i];
    }
    g_engine.link_entity(pusher);

    const auto blocked_by = [&](Edict* check) {
        if (obstacle) {
            *obstacle = check;
        }
        RestorePushed();
        return 0;
    };

    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* check = &g_edicts[e];
        if (SkipsPushing(check)) {
            continue;
        }
        const bool rides = check->groundentity == pusher;
        if (!rides && (OutsideBox(check, mins, maxs) || !Phys_TestPosition(check))) {
            continue;
        }

        // A closed-style door does not push anything but characters: it
        // stops, and its blocked callback deals with the obstacle.
        if (pusher->blocked == g_game_hooks.door_blocked.fn && pusher->style == 0 && !G_HasCharacterFlag(check)) {
            return blocked_by(check);
        }
        // A stop mover only carries its riders; anything else blocks it.
        if (pusher->movetype != MOVETYPE_PUSH && !rides) {
            return blocked_by(check);
        }

        if (G_HasCharacterFlag(check) && !check->client) {
            g_game_hooks.shoved_by_mover(check);
        }

        RecordPushed(check);
        for (int i = 0; i < 3; ++i) {
            check->s.origin[i] += move[i];
        }
        if (check->client) {
            int16_t& yaw = check->client->ps.move.angle_offsets[YAW];
            yaw = static_cast<int16_t>(yaw + AngleToShort(angular_move[YAW]));
            if (pusher->touch) {
                pusher->touch(pusher, check, nullptr, nullptr);
                if (!pusher->in_use) {
                    pushed_count = 0;
                    return 1;   // the mover went away: nothing is left to carry
                }
                if (!check->in_use) {
                    --pushed_count;
                    continue;
                }
            }
        }

        // Turn the entity about the pusher's origin.
        if (turning) {
            Vector3 offset;
            for (int i = 0; i < 3; ++i) {
                offset[i] = check->s.origin[i] - pusher->s.origin[i];
            }
            const Vector3 turned = {Vec_Dot(offset, forward), -Vec_Dot(offset, right), Vec_Dot(offset, up)};
            for (int i = 0; i < 3; ++i) {
                check->s.origin[i] += turned[i] - offset[i];
            }
        }

        if (!rides) {
            check->groundentity = nullptr;
        }

        if (!Phys_TestPosition(check)) {
            g_engine.link_entity(check);
            continue;
        }
        // In solid where it was taken: leaving it where it stood will do
        // when that place is free now.
        for (int i = 0; i < 3; ++i) {
            check->s.origin[i] -= move[i];
        }
        if (Phys_TestPosition(check)) {
            return blocked_by(check);
        }
        g_engine.link_entity(check);
        --pushed_count;
    }
    TouchPushedTriggers(first);
    return 1;
}

namespace {

bool IsMoving(const Edict* ent) {
    return ent->velocity[0] != 0.0f || ent->velocity[1] != 0.0f || ent->velocity[2] != 0.0f ||
           ent->angular_velocity[0] != 0.0f || ent->angular_velocity[1] != 0.0f ||
           ent->angular_velocity[2] != 0.0f;
}

}  // namespace

void Phys_Pusher(Edict* ent) {
    if (ent->flags & FL_TEAMSLAVE) {
        return;   // the team master moves the whole team
    }

    pushed_count = 0;
    Edict* blocked_part = nullptr;
    Edict* obstacle = nullptr;
    int members = 0;
    for (Edict* part = ent; part && members < MAX_EDICTS; part = part->teamchain, ++members) {
        if (!IsMoving(part)) {
            continue;
        }
        Vector3 move;
        Vector3 angular_move;
        Vec_Scale(part->velocity, FRAME_TIME, move);
        Vec_Scale(part->angular_velocity, FRAME_TIME, angular_move);
        if (!Phys_PushMove(part, move, angular_move, &obstacle)) {
            blocked_part = part;
            break;
        }
    }
    pushed_count = 0;

    if (blocked_part) {
        // Nobody moved: the team's timed moves wait one frame.
        members = 0;
        for (Edict* part = ent; part && members < MAX_EDICTS; part = part->teamchain, ++members) {
            if (part->next_think > 0.0f) {
                part->next_think += FRAME_TIME;
            }
        }
        if (blocked_part->blocked) {
            blocked_part->blocked(blocked_part, obstacle);
        }
    } else {
        members = 0;
        for (Edict* part = ent; part && members < MAX_EDICTS; part = part->teamchain, ++members) {
            Phys_RunThink(part);
        }
    }

    if (ent->in_use) {
        g_game_hooks.lift_carry_buttons(ent);
    }
}
