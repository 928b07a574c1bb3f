// The player's think for every user command (movement through the shared
// player movement, touching triggers, pushing props, buttons) and the
// player's part of the game frame before physics (respawning the dead, the
// jet pack).
#include <algorithm>

#include "game/services/character_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/player/player_chase.h"
#include "game/player/player_commands_local.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/player/vehicle.h"
#include "game/services/weapon_services.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

constexpr float INTERMISSION_HOLD = 11.0f;
constexpr float CAMERA_HOLD = 5.0f;
constexpr int JUMP_UP_MOVE = 10;
constexpr float PUSH_RADIUS = 48.0f;
constexpr float PUSH_NEAR = 64.0f;
constexpr float PUSH_SLOWDOWN = 0.125f;
constexpr uint8_t PUSH_PLANE_MARKER = 123;
constexpr float LAND_THROW_UP = 200.0f;
constexpr float CROUCHED_TOP = 24.0f;
constexpr float DEAD_VIEW_PITCH = -15.0f;
constexpr float DEAD_VIEW_ROLL = 40.0f;
constexpr int SIGHTING_BUDGET = 16;

constexpr float THRUST_KICK_PITCH = -20.0f;
constexpr float THRUST_HOLD = 4.0f;
constexpr uint32_t FL_NO_ROUTE_DROPS = FL_TEST_RIDES | FL_TEST_THRUSTER | FL_VEHICLE;
constexpr int ROUTE_BUSY_OPTIMISE = 50;
constexpr float ROUTE_LOAD_STEP = 0.05f;

constexpr float JETPACK_DRAIN = 0.1f;
constexpr float JETPACK_RECOVER = 0.05f;
constexpr float JETPACK_FULL = 15.0f;
constexpr float JETPACK_LOW = 5.0f;

// How busy the route builder is (0..1), shared by all players.
float route_load;

// The player whose command is running: the movement's trace ignores him.
Edict* move_player;
// The answer of a trace that hit no surface points here, never at null.
SurfaceInfo no_surface;

int PlayerMoveMask(const Edict* player) {
    if (player->health <= 0) {
        return MASK_DEAD_SOLID;
    }
    const ConsoleVariable* nav_dynamic = g_engine.cvar_get("nav_dynamic", "0", 0);
    return Player_IsSet(nav_dynamic) ? MASK_STEP : MASK_SHOT;
}

int move_mask;

TraceResult Player_MoveTrace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end) {
    TraceResult tr = g_engine.trace_box(start, &mins, &maxs, end, move_player, move_mask);
    if (!tr.surface) {
        tr.surface = &no_surface;
    }
    return tr;
}

int Player_MoveContents(const Vector3& point) {
    return g_engine.contents_at_point(point);
}

// Sets the movement type; true when the player's car moves him this time.
bool ChooseMoveType(Edict* ent, GameClient* client) {
    PlayerMoveState& state = client->ps.move;
    if (client->chase_target) {
        if (ent->solid == SOLID_NOT) {
            return false;   // a chasing spectator keeps his kind of move
        }
        client->chase_target = nullptr;
    }
    if (ent->flags & FL_CHASE_TOGGLE) {
        state.move_flags |= MOVE_CHASE_VIEW;
    } else {
        state.move_flags &= static_cast<uint8_t>(~MOVE_CHASE_VIEW);
    }

    if (ent->movetype == MOVETYPE_NOCLIP) {
        state.move_type = PMT_NOCLIP;
    } else if (ent->flags & FL_TEST_CAR) {
        ent->view_height = 0;
        state.move_type = PMT_TEST_CAR;
        ent->s.render_flags |= ERF_NO_SHADOW;
    } else if (ent->flags & FL_TEST_BIKE) {
        ent->view_height = 0;
        state.move_type = PMT_TEST_BIKE;
        ent->s.render_flags |= ERF_NO_SHADOW;
    } else if (ent->flags & FL_TEST_THRUSTER) {
        state.move_type = PMT_TEST_THRUSTER;
        ent->s.render_flags |= ERF_NO_SHADOW;
    } else if (ent->flags & FL_VEHICLE) {
        state.move_flags |= MOVE_NOT_PREDICTED;
        state.move_type = PMT_VEHICLE;
        ent->s.render_flags |= ERF_NO_SHADOW;
        return true;
    } else if (ent->s.model_index != SEGMENTED_MODEL_INDEX) {
        state.move_type = PMT_GIBBED;
    } else if (ent->dead_state != DEAD_NO) {
        state.move_type = PMT_CORPSE;
    } else if (ent->flags & FL_JETPACK) {
        state.move_type = PMT_JETPACK;
        g_engine.debug_print("SOUND TODO: Jet Pack firing\n");
        ent->s.sound = g_engine.register_sound("weapons/flame_thrower/flamepilot.wav");
    } else {
        state.move_type = PMT_WALK;
    }
    return false;
}

void PlayJumpSound(Edict* ent) {
    const int r = Com_Random15() % 100;
    const char* name = r >= 67 ? "*jump1.wav" : r >= 34 ? "*jump2.wav" : "*jump3.wav";
    g_engine.entity_sound(ent, CHAN_VOICE, g_engine.register_sound(name), 1.0f, ATTN_NORM, 0.0f);
    // The characters hear the jump.
    Player_MakeNoise(ent, ent->s.origin, NOISE_JUMP);
}

void LandOnCharacter(Edict* ent, Edict* under) {
    ent->velocity = {static_cast<float>(Com_Random15() % 400 - 200), static_cast<float>(Com_Random15() % 400 - 200),
                     LAND_THROW_UP};
    if (under->maxs[2] == under->stand_height && under->move_crouch_down) {
        under->currentmove = under->move_crouch_down;
        under->maxs[2] = CROUCHED_TOP;
    }
    if (under->avoid) {
        under->avoid(under, ent, 0);
    }
}

void TouchEntities(Edict* ent, const PlayerMove& pm) {
    if (ent->movetype != MOVETYPE_NOCLIP) {
        G_TouchOverlappingTriggers(ent);
    }
    const int count = std::min(pm.touch_count, PM_MAX_TOUCH);
    for (int i = 0; i < count; ++i) {
        Edict* other = pm.touched[i];
        bool seen = false;
        for (int j = 0; j < i; ++j) {
            if (pm.touched[j] == other) {
                seen = true;
                break;
            }
        }
        if (seen || !other || !other->in_use || !other->touch) {
            continue;
        }
        other->touch(other, ent, nullptr, nullptr);
    }
}

void PushNearbyProp(Edict* ent) {
    Edict* chosen = nullptr;
    float chosen_range = 0.0f;
    for (Edict* e = G_FindInRadius(nullptr, ent->s.origin, PUSH_RADIUS); e;
         e = G_FindInRadius(e, ent->s.origin, PUSH_RADIUS)) {
        if (!e->pushable || e == ent) {
            continue;
        }
        const float range = Vec_Distance(e->s.origin, ent->s.origin);
        if (!chosen || range < chosen_range || range < PUSH_NEAR) {
            chosen = e;
            chosen_range = range;
        }
    }
    if (!chosen || !chosen->touch) {
        return;
    }
    MapPlane plane{};
    plane.type = PUSH_PLANE_MARKER;
    chosen->touch(chosen, ent, &plane, nullptr);
    ent->velocity[0] *= PUSH_SLOWDOWN;
    ent->velocity[1] *= PUSH_SLOWDOWN;
}

// The shared movement moves the player: its results become the body's and
// the view's, then what the player touches is touched. False when that
// removed the player.
bool MoveAndTouch(Edict* ent, const UserCommand* cmd, PlayerMove& pm) {
    GameClient* client = ent->client;
    Edict* ground_before = ent->groundentity;
    const Vector3 velocity_before = ent->velocity;
    g_engine.player_move(&pm);
    client->ps.move = pm.state;
    client->old_move_state = pm.state;
    ent->ground_footstep = pm.footstep_kind;
    for (int i = 0; i < 3; ++i) {
        ent->s.origin[i] = static_cast<float>(pm.state.origin[i]) * 0.125f;
        ent->velocity[i] = static_cast<float>(pm.state.velocity[i]) * 0.125f;
        client->resp.cmd_angles[i] = Player_ShortToAngle(cmd->angles[i]);
    }
    ent->mins = pm.box_min;
    ent->maxs = pm.box_max;

    if (!(ent->flags & FL_TEST_RIDES) && ground_before && !pm.ground && cmd->up_move >= JUMP_UP_MOVE &&
        pm.water_depth == 0) {
        PlayJumpSound(ent);
    }
    if (ent->flags & (FL_TEST_THRUSTER | FL_TEST_RIDES)) {
        Player_RideSounds(ent, *cmd, velocity_before, pm.steep_hit);
    }

    ent->view_height = static_cast<int>(pm.view_height);
    ent->water_level = pm.water_depth;
    ent->water_type = pm.water_kind;
    ent->groundentity = pm.ground;
    if (pm.ground) {
        ent->groundentity_linkcount = pm.ground->link_count;
        if (pm.ground->server_flags & SERVER_FLAG_CHARACTER) {
            LandOnCharacter(ent, pm.ground);
        }
    }

    if (ent->dead_state != DEAD_NO) {
        client->ps.view_angles = {DEAD_VIEW_PITCH, client->killer_yaw, DEAD_VIEW_ROLL};
    } else {
        client->aim_angles = pm.view_angles;
        client->ps.view_angles = pm.view_angles;
    }

    g_engine.link_entity(ent);
    TouchEntities(ent, pm);
    return ent->in_use != 0;
}

// The route builder follows the player: nodes dropped behind him, and one
// step of tidying the level's set, whose load shows with nav_debug.
void FeedRouteNodes(Edict* ent) {
    NAV_DropNodes(ent);
    if (NAV_OptimizeStep(level.node_set) > ROUTE_BUSY_OPTIMISE) {
        route_load = std::min(route_load + ROUTE_LOAD_STEP, 1.0f);
    } else if (route_load > 0.0f) {
        route_load = std::max(route_load - ROUTE_LOAD_STEP, 0.0f);
    }
    if (Player_IsSet(g_engine.cvar_get("nav_debug", "0", 0))) {
        ent->client->route_load = route_load;
    }
}

// The player's route state for the builder, made on the first frame that
// needs one.
void StartRouteTrack(Edict* ent) {
    if (G_IsDeathmatch() || ent->nav_route ||
        !Player_IsSet(g_engine.cvar_get("nav_dynamic", "0", 0))) {
        return;
    }
    ent->nav_route = NAV_StartPlayerTrack(ent);
}

}  // namespace

void Player_Think(Edict* ent, UserCommand* cmd) {
    if (!ent || !cmd || !ent->client || !ent->in_use) {
        return;
    }
    GameClient* client = ent->client;
    level.current_entity = ent;
    if (level.notice_countdown > 0 && --level.notice_countdown == 0) {
        level.notice_active = 0;
    }

    if (level.intermission_time != 0.0f) {
        client->ps.move.move_type = PMT_FROZEN;
        if (level.time > level.intermission_time + INTERMISSION_HOLD && (cmd->buttons & BUTTON_ANY)) {
            level.exit_intermission = 1;
        }
        return;
    }
    if (level.camera_active != 0.0f) {
        client->ps.move.move_type = PMT_FROZEN;
        if (level.time > level.camera_active + CAMERA_HOLD && (cmd->buttons & BUTTON_ANY)) {
            level.camera_active = 0.0f;
        }
        return;
    }
    if (level.freeze_time != 0.0f) {
        client->ps.move.move_type = PMT_FROZEN;
        return;
    }

    move_player = ent;
    move_mask = PlayerMoveMask(ent);
    PlayerMove pm{};
    const bool driven = ChooseMoveType(ent, client);

    const bool thruster = (ent->flags & FL_TEST_THRUSTER) != 0;
    if (thruster && (client->latched_buttons & BUTTON_USE) && level.time > ent->duration) {
        ent->velocity[0] *= 2.0f;
        ent->velocity[1] *= 2.0f;
        ent->velocity[2] *= 2.0f;
        ent->duration = level.time + THRUST_HOLD;
        client->thrust_kick_pitch = THRUST_KICK_PITCH;
        g_engine.client_print(ent, PRINT_HIGH, "Sound Todo: Thruster\n");
    }

    // The move.
    client->ps.move.gravity = static_cast<int16_t>(G_IntegerOf(gv.sv_gravity));
    pm.state = client->ps.move;
    for (int i = 0; i < 3; ++i) {
        pm.state.origin[i] = Player_ToEighths(ent->s.origin[i]);
        pm.state.velocity[i] = Player_ToEighths(ent->velocity[i]);
    }
    if (!(pm.state == client->old_move_state)) {
        pm.snap_on_entry = 1;
    }
    pm.command = *cmd;
    pm.trace_fn = Player_MoveTrace;
    pm.contents_fn = Player_MoveContents;
    if (driven) {
        Vehicle_Think(ent, cmd, &pm);
    } else if (!MoveAndTouch(ent, cmd, pm)) {
        return;
    }


    if ((cmd->buttons | client->latched_buttons) & BUTTON_USE) {
        PushNearbyProp(ent);
    }

    client->oldbuttons = client->buttons;
    client->buttons = cmd->buttons;
    client->latched_buttons |= client->buttons & ~client->oldbuttons;
    ent->light = cmd->light_level;
    if ((client->latched_buttons & BUTTON_ATTACK) && !client->weapon_thunk) {
        // The weapon runs at most once a frame.
        client->weapon_thunk = 1;
        Weapon_ThinkCurrent(ent);
    }
    Player_FlashlightThink(ent);

    if (!G_IsDeathmatch() && Player_IsSet(g_engine.cvar_get("nav_dynamic", "0", 0)) &&
        !(ent->flags & FL_NO_ROUTE_DROPS)) {
        FeedRouteNodes(ent);
    }
    if (game.maxclients == 1) {
        AI_SightingSweep(SIGHTING_BUDGET);
    }
    Player_LightPaintThink(ent);
    Player_UpdateChasers(ent);
}

void Player_BeginServerFrame(Edict* ent) {
    GameClient* client = ent->client;
    if (!client) {
        return;
    }
    if (ent->moveout_ent && ent->moveout_ent->health <= 0) {
        ent->moveout_ent = nullptr;
    }
    if (level.intermission_time != 0.0f || level.camera_active != 0.0f || level.freeze_time != 0.0f) {
        return;
    }

    client->pers.episode_flags |= ent->episode_flags;
    ent->episode_flags = client->pers.episode_flags;

    if (client->weapon_thunk) {
        client->weapon_thunk = 0;
    } else {
        Weapon_ThinkCurrent(ent);
    }
    Player_FlashlightThink(ent);

    if (ent->dead_state != DEAD_NO) {
        if (level.time > client->respawn_time) {
            const bool respawn = G_IsDeathmatch()
                                     ? ((client->latched_buttons & BUTTON_ATTACK) ||
                                        (Player_DmFlags() & DF_FORCE_RESPAWN))
                                     : client->latched_buttons != 0;
            if (respawn) {
                Player_Respawn(ent);
            }
        }
        client->latched_buttons = 0;
        return;
    }

    StartRouteTrack(ent);
    Player_RouteDebugDraw(ent);
    client->latched_buttons = 0;

    if (ent->flags & FL_JETPACK) {
        client->jetpack_power -= JETPACK_DRAIN;
        if (client->jetpack_power <= 0.0f) {
            // Out of power: the pack's own use switches it off, with its sound.
            ItemDef* pack = Item_FindByName("Jet Pack");
            if (pack && pack->on_use) {
                pack->on_use(ent, pack);
            } else {
                ent->flags &= ~FL_JETPACK;
            }
        } else if (client->jetpack_power < JETPACK_LOW && !client->jetpack_warned) {
            client->jetpack_warned = 1;
            g_engine.client_print(ent, PRINT_HIGH, "SOUND TODO: WARNING: Jet Pack power is LOW\n");
        }
    } else {
        client->jetpack_warned = 0;
        client->jetpack_power = std::min(client->jetpack_power + JETPACK_RECOVER, JETPACK_FULL);
    }
}
