// The Pipe and the Crowbar (melee swings), the Pistol and the silenced
// pistol (SPistol), whose silencer runs out after its shots.
#include <algorithm>

#include "game/combat/fire.h"
#include "game/base/game.h"
#include "game/player/player_local.h"
#include "game/player/weapon_local.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Drives two swung weapons and two pistols from a per-frame think. Each think function hands its
// frame limits, fire-frame list and frame function to Weapon_RunStateMachine, and the frame
// function swings, shoots or reloads according to the current animation frame. The frame number is
// the main shared state: jumping it is how a shot is shortened, a reload is passed over or the
// silenced pistol is given up. Both pistols go through PistolReloadFrame and PistolBullet, and
// differ mainly in their frame numbers, their noise and the silencer's shot count.
constexpr int MELEE_FIRE_FRAMES[] = {8, 11, 0};
constexpr int PISTOL_FIRE_FRAMES[] = {6, 10, 0};
constexpr int SPISTOL_FIRE_FRAMES[] = {21, 25, 44, 0};

// One past the 28 that Weapon_PistolThink passes to the state machine, as 50 is one past the
// silenced pistol's 49, so these numbers have to move together.
constexpr int PISTOL_FIRST_IDLE = 29;
constexpr int SPISTOL_FIRST_IDLE = 50;

// The third value is the frame on which the frame function calls PistolReloadFrame: 10 here, 25
// for the silenced pistol.
constexpr ReloadRule PISTOL_RELOAD = {27, 45, 10, WEAPON_RELOADING, nullptr};
constexpr ReloadRule SPISTOL_RELOAD = {49, 66, 25, WEAPON_SILENCER_RELOAD, nullptr};

bool HasMod(const GameClient* client, int mod) {
    return (client->pers.pistol_mods & mod) != 0;
}

// Counts a swing that hit: long runs of hits change the view's flags.
void CountMeleeHit(Edict* player) {
    PlayerState& ps = player->client->ps;
    ++ps.unsent2;
    // The count is raised first, so starting from 0, hits 11 to 20 give VRF_MELEE_1 and hit 21
    // swaps it for VRF_MELEE_2.
    if (ps.unsent2 > 20) {
        ps.render_flags = (ps.render_flags & ~VRF_MELEE_1) | VRF_MELEE_2;
    } else if (ps.unsent2 > 10) {
        ps.render_flags |= VRF_MELEE_1;
    }
}

void MeleeFire(Edict* player, bool crowbar) {
    const bool deathmatch = Weapon_IsDeathmatch();
    const Vector3 offset = {0.0f, 0.0f, static_cast<float>(player->view_height)};
    const int hit = crowbar ? Weapon_MeleeSwingLong(player, offset, deathmatch ? 50 : 12)
                            : Weapon_MeleeSwing(player, offset, deathmatch ? 10 : 8);
    // The frame moves on whether or not the swing hit.
    ++WeaponFrame(player);
    if (hit) {
        CountMeleeHit(player);
    }
    Weapon_MuzzleFlash(player, crowbar ? MZ_CROWBAR : MZ_PIPE);
}

void Weapon_PipeFire(Edict* player) {
    MeleeFire(player, false);
}

void Weapon_CrowbarFire(Edict* player) {
    MeleeFire(player, true);
}

void MeleeThink(Edict* player, WeaponFireFn fire) {
    // Clears the view flags but leaves ps.unsent2 alone: with 15 hits counted, the next hit sets
    // VRF_MELEE_1 again.
    if (WeaponFrame(player) < 5) {
        player->client->ps.render_flags &= ~(VRF_MELEE_1 | VRF_MELEE_2);
    }
    Weapon_RunStateMachine(player, 5, 13, 31, 36, nullptr, MELEE_FIRE_FRAMES, fire);
    Weapon_PartFlags(player, 2, 0);
}

// Gives 10, or 15 in deathmatch, and the magnum mod doubles these to 20 and 30.
int PistolDamage(const GameClient* client) {
    const int damage = Weapon_IsDeathmatch() ? 15 : 10;
    return HasMod(client, PISTOL_MOD_MAGNUM) ? damage * 2 : damage;
}

// The reload frame of both pistols: a loaded clip skips to the idle frames;
// an empty one is refilled (at most 10 rounds).
void PistolReloadFrame(Edict* player, int first_idle) {
    GameClient* client = player->client;
    int& clip = Weapon_Clip(client);
    int& frame = WeaponFrame(player);
    // The frames after a shot lead here as well, so this jump is what ends an ordinary shot
    // without the reload animation.
    if (clip > 0) {
        frame = first_idle;
        return;
    }
    int& ammo = Weapon_AmmoCount(client);
    // The clamp turns a negative reserve into an empty load. With a clip size of 10, a reserve of
    // 25 becomes 10 loaded and 15 left, while a reserve of 7 is loaded whole.
    const int take = std::clamp(ammo, 0, CLIP_SIZES[CLIP_PISTOL]);
    clip = take;
    ammo -= take;
    ++frame;
    if (!HasMod(client, PISTOL_MOD_RELOAD)) {
        Weapon_PlaySound(player, CHAN_VOICE, "weapons/pistol/clip_out.wav");
    }
    if (clip == 0) {
        Weapon_NoAmmo(player);
    }
}

void Weapon_PistolFrame(Edict* player) {
    if (Weapon_UnderWater(player, PISTOL_FIRST_IDLE)) {
        return;
    }
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    if (frame == 6) {
        // The rate mod passes over frame 7, so the cycle gets to the check at frame 10 one frame
        // sooner.
        frame = HasMod(client, PISTOL_MOD_RATE) ? 8 : 7;
        const Vector3 offset = {0.0f, 0.0f, static_cast<float>(player->view_height)};
        Weapon_PistolShot(player, offset, PistolDamage(client));
        Weapon_ThrowCasing(player, "models/weapons/shell_md2/tris.md2");
    } else if (frame == 10) {
        PistolReloadFrame(player, PISTOL_FIRST_IDLE);
    }
}

void Weapon_SPistolFrame(Edict* player) {
    if (Weapon_UnderWater(player, SPISTOL_FIRST_IDLE)) {
        return;
    }
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    if (frame == 21) {
        frame = HasMod(client, PISTOL_MOD_RATE) ? 23 : 22;
        const Vector3 offset = {0.0f, 0.0f, static_cast<float>(player->view_height)};
        Weapon_SPistolShot(player, offset, PistolDamage(client));
        Weapon_ThrowCasing(player, "models/weapons/shell_md2/tris.md2");
        // Counted after the shot and held at 0. The last silenced shot replaces the frame set
        // above with 43, which passes over the reload check at 25 and leads into the check at 44.
        client->pers.silencer_shots = std::max(client->pers.silencer_shots - 1, 0);
        if (client->pers.silencer_shots == 0) {
            frame = 43;
        }
    } else if (frame == 25) {
        PistolReloadFrame(player, SPISTOL_FIRST_IDLE);
    } else if (frame == 44) {
        // A reload begun at 25 comes through here too. With silencer shots left it goes to the
        // idle frames and so keeps clear of frame 49, where Weapon_SPistolThink gives the weapon
        // up; with none left it steps on towards that frame.
        if (client->pers.silencer_shots == 0) {
            ++frame;
        } else {
            frame = SPISTOL_FIRST_IDLE;
        }
    }
}

// One pistol bullet along the view with its kick; `cause` and `flash` tell
// the two pistols apart.
void PistolBullet(Edict* player, const Vector3& offset, int damage, int cause, int flash) {
    GameClient* client = player->client;
    Vector3 forward, right;
    Weapon_AimVectors(client->aim_angles, forward, right);
    const Vector3 start = Weapon_ProjectSource(client, player->s.origin, offset, forward, right);
    // The view kicks back along the aim. The result goes to kick_origin, because Fire_Bullet still
    // needs forward unscaled.
    Vec_Scale(forward, -2.0f, client->kick_origin);
    client->kick_angles[PITCH] = -4.0f;
    Fire_Bullet(player, start, forward, damage, 2, 300, 500, cause);
    Weapon_MuzzleFlash(player, flash);
    Weapon_UseRound(client);
    Weapon_CountGunShot(client);
}

}  // namespace

// Passes on the result of Fire_MeleeSwing, which MeleeFire takes as a hit when it is nonzero.
int Weapon_MeleeSwing(Edict* player, const Vector3& offset, int damage) {
    Vector3 forward, right;
    Weapon_AimVectors(player->client->aim_angles, forward, right);
    const Vector3 start = Weapon_ProjectSource(player->client, player->s.origin, offset, forward, right);
    return Fire_MeleeSwing(player, start, forward, damage, 2, CAUSE_PIPE);
}

int Weapon_MeleeSwingLong(Edict* player, const Vector3& offset, int damage) {
    Vector3 forward, right;
    Weapon_AimVectors(player->client->aim_angles, forward, right);
    const Vector3 start = Weapon_ProjectSource(player->client, player->s.origin, offset, forward, right);
    return Fire_MeleeSwingLong(player, start, forward, damage, 2, CAUSE_CROWBAR);
}

void Weapon_PistolShot(Edict* player, const Vector3& offset, int damage) {
    GameClient* client = player->client;
    // The magnum mod only picks the flash here; its extra damage is already in the value that
    // PistolDamage gave the caller.
    PistolBullet(player, offset, damage, CAUSE_PISTOL, HasMod(client, PISTOL_MOD_MAGNUM) ? MZ_MAGNUM : MZ_PISTOL);
    Player_MakeNoise(player, player->s.origin, NOISE_GUNSHOT);
    client->weapon_fired = 1;
}

void Weapon_SPistolShot(Edict* player, const Vector3& offset, int damage) {
    PistolBullet(player, offset, damage, CAUSE_SPISTOL, MZ_SPISTOL);
    player->client->weapon_fired = 0;   // silenced: nobody hears it
}

void Weapon_PipeThink(Edict* player) {
    MeleeThink(player, Weapon_PipeFire);
}

void Weapon_CrowbarThink(Edict* player) {
    MeleeThink(player, Weapon_CrowbarFire);
}

void Weapon_PistolThink(Edict* player) {
    GameClient* client = player->client;
    Weapon_RunReloadRule(player, PISTOL_RELOAD);
    if (HasMod(client, PISTOL_MOD_MAGNUM)) {
        // Repeated on each think, so a magnum mod gained with the pistol in hand shows without
        // waiting for Weapon_Change.
        client->ps.weapon_model = g_engine.register_model("models/weapons/v_colt/magnum.mdx");
    }
    Weapon_RunStateMachine(player, 5, 28, 44, 49, nullptr, PISTOL_FIRE_FRAMES, Weapon_PistolFrame);
    int& frame = WeaponFrame(player);
    // The reload mod cuts frames 22 to 25. The jump comes before the part flags are set so that
    // they match the new frame.
    if (HasMod(client, PISTOL_MOD_RELOAD) && frame == 21) {
        frame = 26;
    }
    Weapon_PartFlags(player, 2, frame >= 10 && frame <= 28 ? 0 : 3);
    Weapon_PartFlags(player, 3, frame >= 10 && frame <= 24 ? 0 : 3);
    if (frame == 1) {
        Weapon_PlaySound(player, CHAN_VOICE, "weapons/pistol/holster.wav");
    } else if (frame == 11) {
        Weapon_PlaySound(player, CHAN_VOICE, "weapons/pistol/clip_out.wav");
    } else if (frame == 18) {
        Weapon_PlaySound(player, CHAN_VOICE, "weapons/pistol/clip_in.wav");
    }
}

void Weapon_SPistolThink(Edict* player) {
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    if (frame < 22) {
        Weapon_PartFlags(player, 2, 0);
    } else if (client->weapon_state == WEAPON_SILENCER_RELOAD && frame < 40) {
        Weapon_PartFlags(player, 2, 0);
        Weapon_PartFlags(player, 3, frame < 39 ? 0 : 3);
    } else {
        Weapon_PartFlags(player, 2, 3);
        Weapon_PartFlags(player, 3, 3);
    }
    if (frame == 49) {
        // The silencer is used up: back to the plain pistol when there is
        // one to shoot, and the silenced one is gone.
        if (Weapon_OwnedByName(client, "bullets") && Weapon_OwnedByName(client, "pistol")) {
            // Both pistols use the CLIP_PISTOL slot, so the plain one takes over the rounds still
            // in the clip.
            client->newweapon = &g_items[ITEM_PISTOL];
        } else {
            Weapon_SelectBest(player);
        }
        // Frame 71 lies between the 65 and 75 passed to the state machine below, which then runs
        // in this same think with the dropping state already set.
        frame = 71;
        client->weapon_state = WEAPON_DROPPING;
        client->pers.inventory[ITEM_SPISTOL] = 0;
    } else {
        Weapon_RunReloadRule(player, SPISTOL_RELOAD);
    }
    if (HasMod(client, PISTOL_MOD_MAGNUM)) {
        client->ps.weapon_model = g_engine.register_model("models/weapons/silencer_mdx/magnum.mdx");
    }
    Weapon_RunStateMachine(player, 20, 49, 65, 75, nullptr, SPISTOL_FIRE_FRAMES, Weapon_SPistolFrame);
    if (frame == 1) {
        Weapon_PlaySound(player, CHAN_VOICE, "weapons/pistol/silencerattatch.wav");
    }
}
