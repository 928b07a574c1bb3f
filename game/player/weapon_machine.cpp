// The shared weapon state machine over the first-person model's frames, and
// what every gun shares: muzzle flashes, the no-ammunition step, the
// automatic reload, spent casings and the flashlight spot.
#include <algorithm>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/player/player_local.h"
#include "game/player/weapon_local.h"
#include "shared/trace_masks.h"
#include "shared/sound_channels.h"
#include "shared/entity_effects.h"
#include "shared/render_flags.h"

namespace {

bool InList(const int* frames, int frame) {
    for (; frames && *frames; ++frames) {
        if (*frames == frame) {
            return true;
        }
    }
    return false;
}

// Latched buttons count as well, so a press already released by the time of the think still fires.
bool Attacking(const GameClient* client) {
    return ((client->buttons | client->latched_buttons) & BUTTON_ATTACK) != 0;
}

}  // namespace

bool Weapon_IsDeathmatch() {
    return G_IsDeathmatch();
}

bool Weapon_InfiniteAmmo() {
    return Weapon_IsDeathmatch() && (Player_DmFlags() & DF_INFINITE_AMMO);
}

// Returns a reference into the inventory, so callers spend and refill rounds through it. The clamp
// keeps a bad index within the array.
int& Weapon_AmmoCount(GameClient* client) {
    return client->pers.inventory[std::clamp(client->ammo_index, 0, MAX_INVENTORY - 1)];
}

int& Weapon_Clip(GameClient* client) {
    return client->pers.clip[std::clamp(client->clip_slot, 0, CLIP_SLOT_COUNT - 1)];
}

void Weapon_MuzzleFlash(Edict* player, int kind) {
    // The three writes build one message and must keep this order, as the client reads them back
    // in it; the multicast then sends it off.
    g_engine.write_byte(svc_muzzleflash);
    g_engine.write_short(G_EntityNumber(player));
    g_engine.write_byte(kind);
    g_engine.send_multicast(player->s.origin, MC_VISIBLE);
}

void Weapon_PlaySound(Edict* player, int channel, const char* name) {
    g_engine.entity_sound(player, channel, g_engine.register_sound(name), 1.0f, ATTN_NORMAL, 0.0f);
}

// The sound limit borrows pain_debounce_until, so whatever else pushes that time ahead mutes the
// sound too; the search for another weapon is made in every call.
void Weapon_NoAmmo(Edict* player) {
    if (player->pain_debounce_until <= level.time) {
        Weapon_PlaySound(player, CHAN_VOICE, "weapons/noammo.wav");
        player->pain_debounce_until = level.time + 1.0f;
    }
    Weapon_SelectBest(player);
}

void Weapon_AimVectors(const Vector3& angles, Vector3& forward, Vector3& right) {
    Vector3 up;
    Ang_ToVectors(angles, &forward, &right, &up);
}

bool Weapon_UnderWater(Edict* player, int first_idle) {
    if (player->water_level < 2) {
        return false;
    }
    GameClient* client = player->client;
    if (client->weapon_state == WEAPON_FIRING) {
        client->weapon_state = WEAPON_READY;
        WeaponFrame(player) = first_idle;
    }
    return true;
}

void Weapon_UseRound(GameClient* client) {
    if (!Weapon_InfiniteAmmo()) {
        int& clip = Weapon_Clip(client);
        clip = std::max(clip - 1, 0);
    }
}

bool Weapon_OwnedByName(GameClient* client, const char* pickup_name) {
    const ItemDef* item = Item_FindByName(pickup_name);
    return item && client->pers.inventory[Item_Index(item)] != 0;
}

bool Weapon_CheckEmpty(Edict* player) {
    GameClient* client = player->client;
    // A weapon on its way down is left out, or the empty gun would ask for a replacement again in
    // each think of the change.
    if (Weapon_AmmoCount(client) == 0 && Weapon_Clip(client) == 0 && client->weapon_state != WEAPON_DROPPING) {
        Weapon_NoAmmo(player);
        return true;
    }
    return false;
}

void Weapon_RunReloadRule(Edict* player, const ReloadRule& rule) {
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    // Outside the window a request stays pending and is met once the gun reaches its idle frames.
    if (frame <= rule.window_low || frame >= rule.window_high) {
        return;
    }
    int& ammo = Weapon_AmmoCount(client);
    int& clip = Weapon_Clip(client);
    const int size = CLIP_SIZES[std::clamp(client->clip_slot, 0, CLIP_SLOT_COUNT - 1)];
    auto refill = [&] {
        const int take = std::clamp(std::min(ammo, size - clip), 0, size);
        clip += take;
        ammo -= take;
        frame = rule.start_frame;
        if (rule.sound) {
            Weapon_PlaySound(player, CHAN_VOICE, rule.sound);
        }
    };
    if (!client->reload_requested) {
        if (clip == 0 && ammo > 0) {
            client->weapon_state = rule.state;
            refill();
        }
        return;
    }
    if (clip < size) {
        // A partly used clip goes back to the store before the refill, so no round is lost or
        // doubled: clip 5 and store 20 at size 12 become store 25, then clip 12 and store 13.
        ammo += clip;
        clip = 0;
        refill();
    }
    client->reload_requested = 0;
}

// Takes one step per think. The last_ arguments cut the frames into consecutive ranges: drawing,
// firing (with the reload), idle, putting away. The reloading, dropping and activating states
// return from inside the switch, so in them the machine does not look at a new weapon or the
// attack button.
void Weapon_RunStateMachine(Edict* player, int last_activate, int last_fire, int last_idle, int last_drop,
                            const int* pause_frames, const int* fire_frames, WeaponFireFn fire) {
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    const bool deathmatch = Weapon_IsDeathmatch();

    switch (client->weapon_state) {
        case WEAPON_SILENCER_RELOAD:
            if (frame == 43) {
                client->weapon_state = WEAPON_READY;
                frame = last_fire + 1;
            } else {
                ++frame;
            }
            return;
        case WEAPON_RELOADING:
            if (frame == last_fire) {
                client->weapon_state = WEAPON_READY;
                frame = last_fire + 1;
            } else {
                ++frame;
            }
            return;
        case WEAPON_SHOTGUN_RELOAD:
            // No end is tested here: ShellReload, run before the machine, changes the state when
            // loading is done.
            ++frame;
            return;
        case WEAPON_DROPPING: {
            // This pistol has two endings, frame 70 while silencer shots remain and last_drop. It
            // also skips the jump to the first frame after idle that the other weapons make.
            const bool spistol = client->pers.weapon == &g_items[ITEM_SPISTOL];
            if (spistol) {
                if ((frame == 70 && client->pers.silencer_shots != 0) || frame == last_drop) {
                    Weapon_Change(player);
                    return;
                }
            } else {
                if (frame == last_drop) {
                    Weapon_Change(player);
                    return;
                }
                if (frame < last_idle + 1) {
                    frame = last_idle + 1;
                    return;
                }
            }
            ++frame;
            // Deathmatch moves two frames a think, but the second step must not pass last_drop,
            // which is tested for equality: with 46, frame 44 goes to 46, and 45 goes to 46 as
            // well.
            if (deathmatch && frame < last_drop) {
                ++frame;
            }
            return;
        }
        case WEAPON_ACTIVATING:
            if (frame == last_activate) {
                client->weapon_state = WEAPON_READY;
                frame = last_fire + 1;
                return;
            }
            ++frame;
            if (deathmatch && frame < last_activate) {
                ++frame;
            }
            return;
        default:
            break;
    }

    if (client->newweapon) {
        client->weapon_state = WEAPON_DROPPING;
        frame = last_idle + 1;
        return;
    }

    if (client->weapon_state == WEAPON_READY) {
        if (!Attacking(client)) {
            if (frame == last_idle) {
                frame = last_fire + 1;
            } else if (InList(pause_frames, frame)) {
                // A pause frame is left with a chance of 1 in 16 per think, which makes idle
                // movements start irregularly.
                if ((Com_Random15() & 15) == 0) {
                    ++frame;
                }
            } else {
                ++frame;
            }
            return;
        }
        // The latched press is used up here, so one tap starts one round of firing.
        client->latched_buttons &= ~BUTTON_ATTACK;
        const int slot = client->clip_slot;
        // Only slots 1 to 6 count as clips here. A loaded clip, a weapon without ammunition type,
        // or enough in store: one of the three is enough to fire.
        const bool clip_loaded = slot >= 1 && slot <= 6 && client->pers.clip[slot] > 0;
        const ItemDef* weapon = client->pers.weapon;
        if (clip_loaded || client->ammo_index == 0 || Weapon_AmmoCount(client) >= weapon->quantity) {
            // The return below leaves the shot itself to a later think, when the firing branch
            // meets a fire frame.
            frame = last_activate + 1;
            client->weapon_state = WEAPON_FIRING;
        } else {
            Weapon_NoAmmo(player);
        }
        return;
    }

    if (client->weapon_state == WEAPON_FIRING) {
        if (InList(fire_frames, frame)) {
            // The callback owns the frame: if it leaves it unchanged, it is called again in the
            // next think.
            fire(player);
        } else {
            ++frame;
        }
        if (frame == 9 && !AttackHeld(client) &&
            (client->pers.weapon == &g_items[ITEM_PIPE] || client->pers.weapon == &g_items[ITEM_CROWBAR])) {
            client->weapon_state = WEAPON_READY;
            frame = last_fire + 2;
        }
        if (frame == last_fire + 2) {
            client->weapon_state = WEAPON_READY;
        }
    }
}

// --- spent casings ---------------------------------------------------------

void Weapon_CasingThink(Edict* casing) {
    // Started at 40 and run every tenth of a second, the count gives the casing about 4 seconds.
    // From 20 down the alpha code is on, rising by 12 a think and capped at 255.
    --casing->count;
    if (casing->count <= 0) {
        ED_Free(casing);
        return;
    }
    if (casing->count == 20) {
        casing->s.light_flags |= ELF_ALPHA_CODE;
        casing->s.effects = EF_ALPHA_OPAQUE;
    }
    if (casing->count < 21) {
        casing->s.effects = std::min(casing->s.effects + 12, 255);
    }
    casing->s.angles[YAW] += casing->angular_velocity[YAW];
    casing->next_think = level.time + 0.1f;
}

void Weapon_ThrowCasing(Edict* player, const char* model) {
    if (Weapon_IsDeathmatch()) {
        return;
    }
    GameClient* client = player->client;
    Vector3 forward, right;
    Weapon_AimVectors(client->aim_angles, forward, right);
    Edict* casing = ED_Alloc();
    casing->classname = "casing";
    casing->mins = {-4, -4, -2};
    casing->maxs = {4, 4, 4};
    casing->movetype = MOVETYPE_BOUNCE;
    casing->solid = SOLID_NOT;
    const Vector3 offset = {0.0f, 16.0f, static_cast<float>(player->view_height - 2)};
    casing->s.origin = Weapon_ProjectSource(client, player->s.origin, offset, forward, right);
    casing->s.angles = {0.0f, client->aim_angles[YAW], 0.0f};
    // The ranges are -3 to 12 along the aim and 50 to 81 to the right; the vertical speed is then
    // replaced by 150 to 181, whatever the view pitch.
    const float along = static_cast<float>((Com_Random15() & 15) - 3);
    const float side = static_cast<float>((Com_Random15() & 31) + 50);
    for (int i = 0; i < 3; ++i) {
        casing->velocity[i] = forward[i] * along + right[i] * side;
    }
    casing->velocity[2] = static_cast<float>((Com_Random15() & 31) + 150);
    casing->angular_velocity = {0.0f, static_cast<float>((Com_Random15() & 15) - 8),
                                static_cast<float>((Com_Random15() & 7) - 4)};
    casing->s.light_flags = ELF_SHADOW;
    casing->count = 40;
    casing->think = Weapon_CasingThink;
    casing->next_think = level.time + 0.1f;
    g_engine.set_model(casing, model);
    g_engine.link_entity(casing);
}

// --- the flashlight --------------------------------------------------------

void Player_FlashlightSpotThink(Edict* spot) {
    ED_Free(spot);
}

void Player_FlashlightThink(Edict* player) {
    GameClient* client = player->client;
    // Returning is enough to put the light out: the spot is no longer refreshed and frees itself
    // when its think comes.
    if (!client || !client->flashlight || player->health <= 0) {
        return;
    }
    Vector3 forward, right;
    Weapon_AimVectors(client->aim_angles, forward, right);
    const Vector3 mins = {-8, -8, -8};
    const Vector3 maxs = {8, 8, 8};
    Vector3 end;
    Vec_MultiplyAdd(player->s.origin, 8194.0f, forward, end);
    TraceResult tr = g_engine.trace_box(player->s.origin, &mins, &maxs, end, player, MASK_CORPSE);
    // One see-through hit is passed by tracing again from 8 units further on to the same end. A
    // second one behind it stops the light.
    if ((tr.entity && (tr.entity->s.light_flags & ELF_SEE_THROUGH)) || (tr.contents & CONTENTS_SHOOT_THROUGH)) {
        Vector3 past;
        Vec_MultiplyAdd(tr.end, 8.0f, forward, past);
        tr = g_engine.trace_box(past, &mins, &maxs, end, player, MASK_CORPSE);
    }

    // One spot per player, moved each command: a spot per command would fill
    // the entity table.
    Edict* spot = nullptr;
    for (int i = game.maxclients + 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        // Owner and think function together mark the player's spot; the search skips the clients
        // by starting past maxclients.
        if (e->in_use && e->owner == player && e->think == Player_FlashlightSpotThink) {
            spot = e;
            break;
        }
    }
    if (!spot) {
        spot = ED_Alloc();
        spot->classname = "flashlight";
        spot->owner = player;
        spot->think = Player_FlashlightSpotThink;
        spot->s.render_flags = RF_BEAM;
        spot->s.effects = EF_LIGHT_SPOT;
    }
    spot->s.origin = tr.end;
    // Pushes the removal 0.1 seconds ahead with each refresh, so the spot stays for as long as the
    // refreshes keep coming.
    spot->next_think = level.time + 0.1f;
    g_engine.link_entity(spot);
}
