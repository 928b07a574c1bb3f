// The weapon a dying character lets fall: characters carry their own
// variants of the player weapons, which drop as the player weapon with the
// character's world model and lie like placed items.
#include <cstring>

#include "game/combat/combat.h"
#include "game/base/game.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/base/utils.h"

namespace {

// Swaps a character's weapon classname for the matching player weapon's through a fixed table,
// drops that item from the entity, then puts the character's world model on what was dropped. The
// model is set last because it needs the entity that the drop returns.
struct CharacterWeapon {
    const char* classname;
    const char* weapon;
    const char* model;
};

constexpr CharacterWeapon CHARACTER_WEAPONS[] = {
    {"weapon_pistol_e", "weapon_pistol", "models/weapons/e_pistol/tris.md2"},
    {"weapon_shotgun_e", "weapon_shotgun", "models/weapons/e_shotgun/tris.md2"},
    {"weapon_heavymachinegun_e", "weapon_heavymachinegun", "models/weapons/e_hmg/tris.md2"},
    {"weapon_bazooka_e", "weapon_bazooka", "models/weapons/e_rocket_launcher/tris.md2"},
    {"weapon_flamethrower_e", "weapon_flamethrower", "models/weapons/e_flamegun/tris.md2"},
    {"weapon_grenadelauncher_e", "weapon_grenadelauncher", "models/weapons/e_grenade_launcher/tris.md2"},
    {"weapon_tommygun_e", "weapon_tommygun", "models/weapons/e_tomgun/tris.md2"},
};

}  // namespace

Edict* Item_DropCharacterWeapon(Edict* ent, const char* classname) {
    if (!ent || !classname) {
        return nullptr;
    }
    const char* model = nullptr;
    // A classname with no row passes through unchanged and model stays null, so the item keeps the
    // model the drop gave it. "weapon_tommygun_e", for instance, is looked up as "weapon_tommygun"
    // and shown with the e_tomgun model.
    for (const CharacterWeapon& w : CHARACTER_WEAPONS) {
        if (std::strcmp(classname, w.classname) == 0) {
            classname = w.weapon;
            model = w.model;
            break;
        }
    }
    ItemDef* item = Item_FindByClassname(classname);
    if (!item) {
        return nullptr;
    }
    Edict* dropped = Item_Drop(ent, item);
    if (!dropped) {
        return nullptr;
    }
    if (model) {
        g_engine.set_model(dropped, model);
    }
    // Clears this one bit only; other spawn flags stay as the drop left them.
    dropped->spawnflags &= ~ITEM_DROPPED;
    return dropped;
}
