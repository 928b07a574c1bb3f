// The characters' weapons: the framework's shot routines, and a muzzle flash
// for the clients that can see the muzzle.
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/combat/fire.h"
#include "game/services/character_services.h"

namespace {

// Fires the characters' bullets, pellets and rockets through the framework's shot routines, then
// sends the muzzle flash. The shot always comes first, and the flash message is multicast from the
// same start point, so clients that can see the muzzle get it.
constexpr int ROCKET_RADIUS_EXTRA = 20;

void MuzzleFlash(Edict* ent, const Vector3& start, int flash) {
    g_engine.write_byte(svc_muzzlflash2);
    g_engine.write_short(G_EntityNumber(ent));
    g_engine.write_byte(flash);
    g_engine.send_multicast(start, MC_VISIBLE);
}

}  // namespace

void Cast_FireBullet(Edict* ent, const Vector3& start, const Vector3& direction, int damage, int kick,
                     int horizontal_spread, int vertical_spread, int flash) {
    Fire_Bullet(ent, start, direction, damage, kick, horizontal_spread, vertical_spread, MOD_NONE);
    MuzzleFlash(ent, start, flash);
}

void Cast_FireShotgun(Edict* ent, const Vector3& start, const Vector3& direction, int damage, int kick,
                      int horizontal_spread, int vertical_spread, int count, int flash) {
    Fire_Pellets(ent, start, direction, damage, kick, horizontal_spread, vertical_spread, count, MOD_NONE);
    MuzzleFlash(ent, start, flash);
}

void Cast_FireRocket(Edict* ent, const Vector3& start, const Vector3& direction, int damage, int speed, int flash) {
    // The blast radius grows with the damage: 100 damage gives a radius of 120. The last argument
    // passes the same damage again for the blast itself.
    Fire_Rocket(ent, start, direction, damage, speed, static_cast<float>(damage + ROCKET_RADIUS_EXTRA), damage);
    MuzzleFlash(ent, start, flash);
}
