// The Tommygun, the flamethrower, the shotgun with its shell-by-shell
// reload, the heavy machine gun with its cooling, the grenade launcher and
// the bazooka.
#include <algorithm>

#include "game/combat/fire.h"
#include "game/base/game.h"
#include "game/player/player_local.h"
#include "game/player/weapon_local.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Frame lists end in 0, the mark the state machine's search stops at. On a fire frame the machine
// calls the gun's callback and does not step the frame, so the callback has to move it on; on a
// pause frame an idle gun lingers by chance.
constexpr int TOMMYGUN_PAUSE_FRAMES[] = {44, 0};
constexpr int TOMMYGUN_FIRE_FRAMES[] = {4, 5, 0};
constexpr int FLAME_PAUSE_FRAMES[] = {18, 24, 0};
constexpr int FLAME_FIRE_FRAMES[] = {6, 7, 8, 9, 10, 11, 12, 13, 0};
constexpr int SHOTGUN_FIRE_FRAMES[] = {6, 16, 0};
constexpr int HMG_FIRE_FRAMES[] = {5, 6, 7, 8, 9, 12, 19, 0};
constexpr int LAUNCHER_FIRE_FRAMES[] = {5, 16, 0};
constexpr int BAZOOKA_FIRE_FRAMES[] = {6, 13, 0};

// These must stay one above the last fire frame handed to Weapon_RunStateMachine (Tommygun 29 and
// 30, heavy machine gun 42 and 43). A firing gun sent here steps on to last fire + 2, where the
// machine makes it ready.
constexpr int TOMMYGUN_FIRST_IDLE = 30;
constexpr int FLAME_FIRST_IDLE = 14;
constexpr int SHOTGUN_FIRST_IDLE = 33;
constexpr int HMG_FIRST_IDLE = 43;
constexpr int LAUNCHER_FIRST_IDLE = 33;
constexpr int BAZOOKA_FIRST_IDLE = 30;

// The exclusive windows cover the idle frames: 29 and 41 admit 30 to 40. The start frame lies just
// past the last fire frame (6 after 5, 20 after 19, 17 after 16, 14 after 13), so a gun still in
// its firing state plays the reload through without meeting a fire frame.
constexpr ReloadRule TOMMYGUN_RELOAD = {29, 41, 6, WEAPON_RELOADING, "weapons/machinegun/machgcock.wav"};
constexpr ReloadRule HMG_RELOAD = {42, 54, 20, WEAPON_RELOADING, "weapons/hmg/hmgcock.wav"};
constexpr ReloadRule LAUNCHER_RELOAD = {32, 41, 17, WEAPON_RELOADING, "weapons/grenade_launcher/reload.wav"};
constexpr ReloadRule BAZOOKA_RELOAD = {29, 42, 14, WEAPON_RELOADING, "weapons/rocket_launcher/reload.wav"};

constexpr int SHOTGUN_CLIP = 8;

// The flame sound cycles through three sounds, counted for all players.
int flame_sound_counter;

float RandomAround(float size) {
    return Com_RandomSigned() * size;
}

Vector3 Muzzle(Edict* player, const Vector3& offset, const Vector3& angles, Vector3& forward) {
    Vector3 right;
    Weapon_AimVectors(angles, forward, right);
    return Weapon_ProjectSource(player->client, player->s.origin, offset, forward, right);
}

Vector3 EyeOffset(float x, float y, int below_eye, const Edict* player) {
    return {x, y, static_cast<float>(player->view_height - below_eye)};
}

// Both the clip and the ammunition are empty.
bool AllSpent(GameClient* client) {
    return Weapon_AmmoCount(client) == 0 && Weapon_Clip(client) == 0;
}

// Runs ahead of the state machine, which then sees the new frame in the same think. After the
// no-ammunition step there is nothing to load, so the reload rule is skipped.
void GunThink(Edict* player, const ReloadRule& reload) {
    if (!Weapon_CheckEmpty(player)) {
        Weapon_RunReloadRule(player, reload);
    }
}

// What a gun does once its shot is out, and what sets the guns apart there.
struct AfterShotRule {
    int first_idle;           // frame to go to when the gun is spent or must reload; -1: the gun sees to it
    bool reload_empty_clip;   // an empty clip with rounds left asks for a reload
    const char* casing;       // model of the thrown case; null for none
};

// The noise of the shot, the round used, a spent gun changed for the best
// one left (or an empty clip reloaded), the case thrown and the shot counted.
void AfterShot(Edict* player, const Vector3& start, const AfterShotRule& rule) {
    GameClient* client = player->client;
    Player_MakeNoise(player, start, NOISE_GUNSHOT);
    Weapon_UseRound(client);
    if (rule.first_idle >= 0) {
        if (AllSpent(client)) {
            Weapon_SelectBest(player);
            WeaponFrame(player) = rule.first_idle;
        } else if (rule.reload_empty_clip && Weapon_Clip(client) == 0) {
            // The refill itself waits for Weapon_RunReloadRule in a later think; the idle frame
            // set here puts the gun inside that rule's window.
            client->reload_requested = 1;
            WeaponFrame(player) = rule.first_idle;
        }
    }
    if (rule.casing) {
        Weapon_ThrowCasing(player, rule.casing);
    }
    client->weapon_fired = 1;
    Weapon_CountGunShot(client);
}

// --- Tommygun ---

void Weapon_TommygunFire(Edict* player) {
    if (Weapon_UnderWater(player, TOMMYGUN_FIRST_IDLE)) {
        return;
    }
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    if (!AttackHeld(client)) {
        frame = TOMMYGUN_FIRST_IDLE;
        return;
    }
    int damage = Weapon_IsDeathmatch() ? 14 : 8;
    if (gv.dm_realmode && gv.dm_realmode->value != 0.0f) {
        damage /= 2;
    }
    // Swapping between the two fire frames keeps the callback being called. AfterShot may still
    // replace the frame with the idle one when this round empties the clip.
    if (Weapon_AmmoCount(client) != 0 || Weapon_Clip(client) != 0) {
        frame = frame == 5 ? 4 : 5;
    }
    client->kick_angles[YAW] = RandomAround(0.6f);
    client->kick_angles[ROLL] = RandomAround(0.6f);
    for (float& k : client->kick_origin) {
        k = RandomAround(0.22f);
    }
    // The fresh kick is added before the aim vectors are built, so the bullet follows the shaken
    // view and the random kick doubles as spread.
    Vector3 angles;
    for (int i = 0; i < 3; ++i) {
        angles[i] = client->aim_angles[i] + client->kick_angles[i];
    }
    Vector3 forward;
    const Vector3 start = Muzzle(player, EyeOffset(0, 0, 1, player), angles, forward);
    Fire_Bullet(player, start, forward, damage, 2, 300, 500, CAUSE_TOMMYGUN);
    Weapon_MuzzleFlash(player, MZ_TOMMYGUN);
    AfterShot(player, start, {TOMMYGUN_FIRST_IDLE, true, "models/weapons/shell_md2/tris.md2"});
}

// --- FlameThrower ---

void Weapon_FlameThrowerFire(Edict* player) {
    if (Weapon_UnderWater(player, FLAME_FIRST_IDLE)) {
        return;
    }
    GameClient* client = player->client;
    const int damage = Weapon_IsDeathmatch() ? ((Com_Random15() & 1) ? 1 : 2) : 2;
    if (player->health <= 0) {
        return;
    }
    int& frame = WeaponFrame(player);
    if (!AttackHeld(client)) {
        // Letting go has to clear the stream flag, which otherwise stays set from the last burning
        // frame. The sound counter is shared, so this restarts the cycle for other players too.
        frame = FLAME_FIRST_IDLE;
        Weapon_PlaySound(player, CHAN_VOICE, "weapons/flame_thrower/flameend.wav");
        player->s.light_flags &= ~ELF_FLAME_STREAM;
        flame_sound_counter = 0;
        return;
    }
    // Loops over frames 6 to 13: 13 steps to 14, the first idle frame, and is put back to 6 so the
    // burn goes on.
    ++frame;
    if (frame == 14) {
        frame = 6;
    }
    int& gas = Weapon_AmmoCount(client);
    if (gas < 1) {
        frame = 6;
        Weapon_NoAmmo(player);
        player->s.light_flags &= ~ELF_FLAME_STREAM;
        return;
    }
    Vector3 angles;
    for (int i = 0; i < 3; ++i) {
        angles[i] = client->aim_angles[i] + client->kick_angles[i];
    }
    Vector3 forward, right;
    Weapon_AimVectors(angles, forward, right);
    Vector3 start = player->s.origin;
    Fire_Flame(player, start, forward, damage, 0, CAUSE_FLAMETHROWER);
    Player_MakeNoise(player, start, NOISE_GUNSHOT);
    player->s.light_flags |= ELF_FLAME_STREAM;
    static constexpr const char* FLAME_SOUNDS[] = {"weapons/flame_thrower/flame1.wav",
                                                   "weapons/flame_thrower/flame2.wav",
                                                   "weapons/flame_thrower/flame3.wav"};
    // Stepping before the lookup makes a reset counter start on the second sound: 0 gives flame2,
    // then flame3, then flame1.
    if (++flame_sound_counter >= 3) {
        flame_sound_counter = 0;
    }
    Weapon_PlaySound(player, CHAN_AUTO, FLAME_SOUNDS[flame_sound_counter]);
    if (!Weapon_InfiniteAmmo()) {
        // A burning think costs 2; a last single unit still burns once and the count stops at 0
        // instead of -1.
        gas = std::max(gas - 2, 0);
    }
    client->weapon_fired = 1;
    Weapon_CountGunShot(client);
}

// --- Shotgun ---

void StartShellReload(GameClient* client, int& frame) {
    client->reload_requested = 1;
    client->weapon_state = WEAPON_SHOTGUN_RELOAD;
    frame = 17;
}

// Steps the frame from 6 to 7 itself, because the machine does not advance after a callback;
// staying on 6 would fire again in the next think.
void Weapon_ShotgunFire(Edict* player) {
    GameClient* client = player->client;
    Vector3 forward;
    const Vector3 start = Muzzle(player, EyeOffset(0, 0, 2, player), client->aim_angles, forward);
    Fire_Pellets(player, start, forward, Weapon_IsDeathmatch() ? 16 : 8, 50, 500, 500, 6, CAUSE_SHOTGUN);
    Vec_Scale(forward, -2.0f, client->kick_origin);
    Weapon_MuzzleFlash(player, MZ_SHOTGUN);
    ++WeaponFrame(player);
    // The shell reload sees to an empty gun.
    AfterShot(player, start, {-1, false, "models/weapons/sshell_md2/tris.md2"});
}

// Frame 6 is the shot and frame 16 the decision after it. The machine lets a gun with an empty
// clip start firing if its ammunition count suffices, so frame 6 turns that case into a shell
// reload.
void Weapon_ShotgunFrame(Edict* player) {
    if (Weapon_UnderWater(player, SHOTGUN_FIRST_IDLE)) {
        return;
    }
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    const int clip = Weapon_Clip(client);
    if (frame == 6) {
        if (clip > 0) {
            Weapon_ShotgunFire(player);
        } else {
            StartShellReload(client, frame);
        }
    } else if (frame == 16) {
        if (clip > 0) {
            frame = SHOTGUN_FIRST_IDLE;
        } else if (Weapon_AmmoCount(client) > 0) {
            StartShellReload(client, frame);
        } else {
            Weapon_NoAmmo(player);
        }
    }
}

// Hands the last frames to the ordinary reload state: from 29 the machine counts to 32, then makes
// the gun ready at 33.
void EndShellReload(GameClient* client) {
    client->reload_requested = 0;
    client->weapon_state = WEAPON_RELOADING;
}

void ShellReload(Edict* player) {
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    int& clip = Weapon_Clip(client);
    int& shells = Weapon_AmmoCount(client);
    if (!client->reload_requested) {
        // An empty gun reloads unasked once no button at all is down. With no shells left either,
        // the reload just begun is undone again and another weapon asked for.
        if (clip == 0 && client->weapon_state != WEAPON_DROPPING && client->buttons == 0) {
            StartShellReload(client, frame);
            if (shells == 0) {
                Weapon_NoAmmo(player);
                client->reload_requested = 0;
                frame = SHOTGUN_FIRST_IDLE;
                client->weapon_state = WEAPON_READY;
            }
        }
        return;
    }
    // One loaded shell is enough for attack to break off the reload: the gun turns ready here, and
    // the machine, run next, starts firing at frame 6 in the same think. A request made during the
    // firing state is kept.
    if (AttackHeld(client) && clip >= 1 && client->weapon_state != WEAPON_FIRING) {
        client->reload_requested = 0;
        frame = SHOTGUN_FIRST_IDLE;
        client->weapon_state = WEAPON_READY;
    } else if (client->newweapon) {
        // The machine's shotgun reload state does not look at newweapon, so the change is handled
        // here; from 33 the dropping state jumps to frame 41.
        client->reload_requested = 0;
        frame = SHOTGUN_FIRST_IDLE;
        client->weapon_state = WEAPON_DROPPING;
    } else if (frame == 29) {
        // One shell moves per arrival at 29. With 6 loaded and 5 spare: 7 loaded and back to 21,
        // then 8 loaded and the end, 3 spare. If the spare shells run out first, the loop plays
        // once more and ends at the next 29.
        if (clip < SHOTGUN_CLIP && shells > 0) {
            ++clip;
            --shells;
            if (clip < SHOTGUN_CLIP) {
                frame = 21;
            } else {
                EndShellReload(client);
            }
        } else {
            EndShellReload(client);
        }
    } else if (frame >= 33 && frame <= 40 && clip < SHOTGUN_CLIP && shells > 0) {
        client->weapon_state = WEAPON_SHOTGUN_RELOAD;
        frame = 17;
    }
}

// --- Heavy machinegun ---

void Weapon_HeavyMachinegunFire(Edict* player) {
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    Vector3 forward;
    const Vector3 start = Muzzle(player, EyeOffset(0, 0, 1, player), client->aim_angles, forward);
    Vec_Scale(forward, -3.0f, client->kick_origin);
    client->kick_angles[PITCH] = -3.0f;
    Fire_Bullet(player, start, forward, Weapon_IsDeathmatch() ? 50 : 25, 50, 0, 0, CAUSE_HMG);
    Weapon_MuzzleFlash(player, frame == 5 ? MZ_HMG_FIRST : MZ_HMG);
    AfterShot(player, start, {HMG_FIRST_IDLE, true, "models/weapons/shell_md2/tris.md2"});
}

// A burst is three rounds, on frames 5, 7 and 9, with 6 and 8 merely stepped over. It runs on
// after attack is released, since no branch looks at the button.
void Weapon_HeavyMachinegunFrame(Edict* player) {
    if (Weapon_UnderWater(player, HMG_FIRST_IDLE)) {
        return;
    }
    GameClient* client = player->client;
    int& frame = WeaponFrame(player);
    const bool cooling = (client->pers.pistol_mods & PISTOL_MOD_COOLING) != 0;
    if (frame == 19) {
        frame = HMG_FIRST_IDLE;
        return;
    }
    if (frame == 12 && cooling) {
        // 44 is last fire + 2, so with cooling the machine makes the gun ready at once and frames
        // 13 to 19 are left out.
        frame = 44;
        return;
    }
    if (frame == 5 || frame == 7 || frame == 9) {
        Weapon_HeavyMachinegunFire(player);
        if (cooling) {
            client->pers.cooling_shots = std::max(client->pers.cooling_shots - 1, 0);
            if (client->pers.cooling_shots == 0) {
                // The cooling is spent: draw the plain gun again.
                client->pers.pistol_mods &= ~PISTOL_MOD_COOLING;
                client->newweapon = client->pers.weapon;
                if (AllSpent(client)) {
                    Weapon_SelectBest(player);
                } else {
                    Weapon_Change(player);
                }
            }
        }
    }
    ++frame;
}

// --- Grenade Launcher ---

void Weapon_GrenadeLauncherFire(Edict* player) {
    GameClient* client = player->client;
    Vector3 forward;
    const Vector3 start = Muzzle(player, EyeOffset(16, 8, 8, player), client->aim_angles, forward);
    Vec_Scale(forward, -2.0f, client->kick_origin);
    client->kick_angles[PITCH] = -1.0f;
    Fire_Grenade(player, start, forward, 240, 750, 2.0f, 360.0f);
    Weapon_MuzzleFlash(player, MZ_GRENADE_LAUNCHER);
    // Moved on before AfterShot, which may overwrite the frame with the idle one if the gun is
    // spent.
    ++WeaponFrame(player);
    // The frame after the shot reloads an empty clip.
    AfterShot(player, start, {LAUNCHER_FIRST_IDLE, false, "models/weapons/grenade_shell/tris.md2"});
}

// The frame after the shot: an empty clip with rounds left asks for a
// reload, and the gun goes to its idle frames.
void AfterShotFrame(Edict* player, int first_idle) {
    GameClient* client = player->client;
    if (Weapon_Clip(client) == 0 && Weapon_AmmoCount(client) > 0) {
        client->reload_requested = 1;
    }
    WeaponFrame(player) = first_idle;
}

void Weapon_GrenadeLauncherFrame(Edict* player) {
    if (Weapon_UnderWater(player, LAUNCHER_FIRST_IDLE)) {
        return;
    }
    const int frame = WeaponFrame(player);
    if (frame == 5) {
        Weapon_GrenadeLauncherFire(player);
    } else if (frame == 16) {
        AfterShotFrame(player, LAUNCHER_FIRST_IDLE);
    }
}

// --- Bazooka ---

void Weapon_BazookaFire(Edict* player) {
    GameClient* client = player->client;
    // The scale is negative, so the random part adds: 0.5 gives -10 and a damage of 110. The cast
    // drops the fraction toward zero.
    const int damage = 100 - static_cast<int>(Com_RandomUnit() * -20.0f);
    Vector3 forward;
    const Vector3 start = Muzzle(player, EyeOffset(8, 8, 8, player), client->aim_angles, forward);
    Vec_Scale(forward, -2.0f, client->kick_origin);
    client->kick_angles[PITCH] = -4.0f;
    Fire_Rocket(player, start, forward, damage, 900, 180.0f, 120);
    Weapon_MuzzleFlash(player, MZ_BAZOOKA);
    ++WeaponFrame(player);
    AfterShot(player, start, {BAZOOKA_FIRST_IDLE, false, nullptr});
}

void Weapon_BazookaFrame(Edict* player) {
    if (Weapon_UnderWater(player, BAZOOKA_FIRST_IDLE)) {
        return;
    }
    const int frame = WeaponFrame(player);
    if (frame == 6) {
        Weapon_BazookaFire(player);
    } else if (frame == 13) {
        AfterShotFrame(player, BAZOOKA_FIRST_IDLE);
    }
}

}  // namespace

// The four numbers are the last frames of the ranges: drawing up to 3, firing and reloading 4 to
// 29, idle 30 to 40, putting away 41 to 46.
void Weapon_TommygunThink(Edict* player) {
    GunThink(player, TOMMYGUN_RELOAD);
    Weapon_RunStateMachine(player, 3, 29, 40, 46, TOMMYGUN_PAUSE_FRAMES, TOMMYGUN_FIRE_FRAMES,
                           Weapon_TommygunFire);
}

// No GunThink here: the gas is burned without a clip, and the fire callback notices an empty tank
// itself.
void Weapon_FlameThrowerThink(Edict* player) {
    Weapon_RunStateMachine(player, 5, 13, 25, 31, FLAME_PAUSE_FRAMES, FLAME_FIRE_FRAMES, Weapon_FlameThrowerFire);
}

void Weapon_ShotgunThink(Edict* player) {
    GameClient* client = player->client;
    const int frame = WeaponFrame(player);
    // Recoil pitch by frame, easing off after the shot: frame 6 gives -12, frame 7 gives -9, frame
    // 9 gives -4. The frame is read before the machine steps it, so -12 falls in the think that
    // fires.
    static constexpr float KICK[] = {-12.0f, -9.0f, -6.0f, -4.0f};   // frames 6..9
    if (frame >= 6 && frame <= 9) {
        client->kick_angles[PITCH] = KICK[frame - 6];
    }
    if (frame == 7) {
        client->ps.render_flags |= VRF_WEAPON_LIT;
    } else {
        client->ps.render_flags &= ~VRF_WEAPON_LIT;
    }
    ShellReload(player);
    // Must lie between ShellReload and the machine: ShellReload sends the loop back to 21, and the
    // machine steps on to 22 in this same think, so a later test would miss it.
    if (WeaponFrame(player) == 21) {
        Weapon_PlaySound(player, CHAN_VOICE, "weapons/shotgun/shotgload.wav");
    }
    Weapon_RunStateMachine(player, 5, 32, 40, 45, nullptr, SHOTGUN_FIRE_FRAMES, Weapon_ShotgunFrame);
}

void Weapon_HeavyMachinegunThink(Edict* player) {
    GunThink(player, HMG_RELOAD);
    Weapon_RunStateMachine(player, 4, 42, 53, 59, nullptr, HMG_FIRE_FRAMES, Weapon_HeavyMachinegunFrame);
}

void Weapon_GrenadeLauncherThink(Edict* player) {
    GunThink(player, LAUNCHER_RELOAD);
    Weapon_RunStateMachine(player, 4, 32, 40, 45, nullptr, LAUNCHER_FIRE_FRAMES, Weapon_GrenadeLauncherFrame);
    // Read after the machine, so flags and light match the frame this think leaves. Part 3 has
    // flag byte 0 during the reload frames 17 to 32 and 3 on the others.
    const int frame = WeaponFrame(player);
    Weapon_PartFlags(player, 3, frame < 17 || frame > 32 ? 3 : 0);
    if (frame >= 9 && frame <= 16) {
        player->client->ps.render_flags |= VRF_WEAPON_LIT;
    } else {
        player->client->ps.render_flags &= ~VRF_WEAPON_LIT;
    }
}

void Weapon_BazookaThink(Edict* player) {
    GunThink(player, BAZOOKA_RELOAD);
    Weapon_RunStateMachine(player, 5, 29, 41, 47, nullptr, BAZOOKA_FIRE_FRAMES, Weapon_BazookaFrame);
}
