// A weapon's whole life in a fresh game, for the tests that check what the
// weapons register: drawn, fired through a clip, reloaded, fired until
// empty, pressed again on the empty gun, and so on. What was registered is
// read from the fake engine afterwards (models, sounds).
#pragma once

#include <cstring>
#include <string>

#include "game/items/items.h"
#include "game/services/weapon_services.h"
#include "support/game_fixture.h"

class WeaponRunTest : public GameTest {
protected:
    // Runs `weapon` with the pistol modification bits `mods`.
    void RunWeapon(int weapon, bool deathmatch, int mods = 0) {
        CvarList vars = {{"maxclients", "4"}};
        if (deathmatch) {
            vars.push_back({"deathmatch", "1"});
        }
        Restart(vars);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
        char info[MAX_INFO_STRING];
        std::strcpy(info, "\\name\\Gunner\\skin\\male_thug/001 002 003\\ver\\120");
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        Edict* player = Ent(1);
        GameClient* client = player->client;
        client->pers.inventory[ITEM_PISTOL] = 1;
        client->pers.inventory[weapon] = 1;
        client->pers.silencer_shots = 2;
        client->pers.pistol_mods = mods;
        client->newweapon = &g_items[weapon];
        Weapon_Change(player);
        client->pers.clip[client->clip_slot] = 2;
        if (client->ammo_index) {
            // The flame thrower burns 2 gas a shot: enough for all its sounds.
            client->pers.inventory[client->ammo_index] = weapon == ITEM_FLAMETHROWER ? 12 : 3;
        }
        // Attack held long enough for every weapon to empty itself, then
        // released, then pressed again on an empty gun.
        const std::string script = "......" + std::string(90, 'a') + std::string(20, '.') + "a.........";
        for (const char c : script) {
            const bool attack = c == 'a';
            client->latched_buttons = attack && !(client->buttons & 1) ? 1 : 0;
            client->buttons = attack ? 1 : 0;
            Weapon_ThinkCurrent(player);
            level.time += 0.1f;
        }
    }
};
