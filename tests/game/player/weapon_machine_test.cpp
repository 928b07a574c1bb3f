// The weapon state machine, weapon by weapon: golden runs of (state, frame,
// clip, ammunition) per command in single player and deathmatch, muzzle
// flashes, reloads, the silencer running out, the machine gun's cooling,
// the shotgun's shell loop, water, and putting weapons away.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/items/items.h"
#include "game/services/weapon_services.h"
#include "support/game_fixture.h"

namespace {

constexpr const char* INFO = "\\name\\Gunner\\skin\\male_thug/001 002 003\\ver\\120";

// Drives the weapon code directly rather than through whole client commands. Enter starts a level
// and a player, Draw puts a weapon in his hands with chosen counts, and Run feeds a script through
// Think, one command per character, recording a Step after each. Plays and Flashes then read what
// the fake engine logged. Enter has to come first, since the other helpers use the pointers it
// sets.
class WeaponMachineTest : public GameTest {
protected:
    // Null until Enter runs. Each Enter restarts the game and fetches both pointers again, so a
    // test holding several runs must not keep old copies across it.
    Edict* player = nullptr;
    GameClient* client = nullptr;

    // The entries of `more` go in after the common ones. Both kinds of start stand at the same
    // spot, so single player and deathmatch runs begin from the same place.
    void Enter(bool deathmatch, const CvarList& more = {}) {
        CvarList vars = {{"maxclients", "4"}};
        if (deathmatch) {
            vars.push_back({"deathmatch", "1"});
        }
        vars.insert(vars.end(), more.begin(), more.end());
        Restart(vars);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
        // client_connect is handed a writable buffer, so the constant is copied first. INFO must
        // stay shorter than MAX_INFO_STRING, because strcpy checks nothing.
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        client = player->client;
    }
    // Draws the weapon with this much in its clip and in the inventory.
    void Draw(int weapon, int clip, int ammo) {
        client->pers.inventory[weapon] = 1;
        client->newweapon = &g_items[weapon];
        // The change comes before the counts are written: clip_slot and ammo_index are read as the
        // new weapon's, so setting the clip earlier would fill the slot of the weapon held before.
        Weapon_Change(player);
        client->pers.clip[client->clip_slot] = clip;
        // Index 0 means the weapon draws on no ammunition, as Step also assumes. Without the test
        // the count would be written to inventory entry 0.
        if (client->ammo_index) {
            client->pers.inventory[client->ammo_index] = ammo;
        }
        // Clearing both logs here makes later counts start at the draw, so the first multicast a
        // test sees can be the first shot's.
        Fake().multicasts.clear();   // the deathmatch login flash
        Fake().sounds.clear();
    }
    // One command: attack held or not, then the weapon runs.
    void Think(bool attack) {
        // The latched bit is set only on the command where attack goes from released to held, so
        // it must be worked out before buttons is overwritten. The held state carries over between
        // calls of Run: an 'a' that follows an earlier script ending in 'a' is a button still
        // held, not a new press.
        client->latched_buttons = attack && !(client->buttons & 1) ? 1 : 0;
        client->buttons = attack ? 1 : 0;
        Weapon_ThinkCurrent(player);
        // The clock moves after the weapon has run, by a tenth of a second, so ten script
        // characters make one second of level time.
        level.time += 0.1f;
    }
    // Reads the slots of whichever weapon is current, so the last two numbers change their meaning
    // when the weapon does. The pistol's "3:7:1:3" is firing, frame 7, one round in the clip and
    // three in the inventory; a heavy machinegun run in deathmatch ends on "1:0:10:40", which is
    // already the pistol coming up.
    std::string Step() const {
        const int ammo = client->ammo_index ? client->pers.inventory[client->ammo_index] : 0;
        return std::to_string(client->weapon_state) + ":" + std::to_string(client->ps.weapon_frame) + ":" +
               std::to_string(client->pers.clip[client->clip_slot]) + ":" + std::to_string(ammo);
    }
    // Runs the script ('a' attack held, '.' released) and returns the steps.
    std::string Run(const std::string& script) {
        std::string out;
        for (const char c : script) {
            Think(c == 'a');
            // The space goes before every step but the first, so there is none at the end and the
            // result can be compared whole with the joined literals of the table.
            if (!out.empty()) {
                out += ' ';
            }
            out += Step();
        }
        return out;
    }
    int Plays(const std::string& sound) const {
        int plays = 0;
        for (const FakeSound& s : Fake().sounds) {
            // Sound indexes count from 1 while the list of names counts from 0. An index of 0
            // would wrap to a huge value and make at() throw instead of reading a wrong name.
            plays += Fake().sound_names.at(static_cast<size_t>(s.index - 1)) == sound;
        }
        return plays;
    }
    std::vector<int> Flashes() const {
        std::vector<int> kinds;
        for (const FakeMulticast& m : Fake().multicasts) {
            // Other effects are multicast too, so only messages of exactly three writes that start
            // with "b 1" count. The kind is the number after the two-character prefix of the third
            // write: "b 19" gives 19.
            if (m.writes.size() == 3 && m.writes[0] == "b 1") {
                kinds.push_back(std::stoi(m.writes[2].substr(2)));
            }
        }
        return kinds;
    }
};

// One run of the table. Clip and ammo are the counts given to Draw, and expected must hold one
// step for each character of the script. The label only names the row when it fails.
struct Golden {
    const char* label;
    int weapon;
    bool deathmatch;
    int clip, ammo;
    const char* script;
    const char* expected;
};

// Scripts start with the weapon drawn at frame 0 (ACTIVATING). Steps are
// state:frame:clip:ammunition after each command; states 0 ready,
// 1 activating, 2 putting away, 3 firing, 4 reloading, 5 shell reload,
// 6 silencer reload.
const Golden GOLDEN[] = {
    {"Pipe single player", ITEM_PIPE, false, 0, 0, "......aaa.......aaaaaaaaaaa",
      "1:1:0:0 1:2:0:0 1:3:0:0 1:4:0:0 1:5:0:0 0:14:0:0 3:6:0:0 3:7:0:0 3:8:0:0 0:15:0:0 "
      "0:16:0:0 0:17:0:0 0:18:0:0 0:19:0:0 0:20:0:0 0:21:0:0 3:6:0:0 3:7:0:0 3:8:0:0 3:9:0:0 "
      "3:10:0:0 3:11:0:0 3:12:0:0 3:13:0:0 3:14:0:0 0:15:0:0 3:6:0:0"},
    {"Crowbar single player", ITEM_CROWBAR, false, 0, 0, "......aaaaaaaaaaa......",
      "1:1:0:0 1:2:0:0 1:3:0:0 1:4:0:0 1:5:0:0 0:14:0:0 3:6:0:0 3:7:0:0 3:8:0:0 3:9:0:0 "
      "3:10:0:0 3:11:0:0 3:12:0:0 3:13:0:0 3:14:0:0 0:15:0:0 3:6:0:0 3:7:0:0 3:8:0:0 0:15:0:0 "
      "0:16:0:0 0:17:0:0 0:18:0:0"},
    {"Pistol single player", ITEM_PISTOL, false, 2, 3, "......aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.....",
      "1:1:2:3 1:2:2:3 1:3:2:3 1:4:2:3 1:5:2:3 0:29:2:3 3:6:2:3 3:7:1:3 3:8:1:3 3:9:1:3 "
      "3:10:1:3 3:29:1:3 0:30:1:3 3:6:1:3 3:7:0:3 3:8:0:3 3:9:0:3 3:10:0:3 3:11:3:0 3:12:3:0 "
      "3:13:3:0 3:14:3:0 3:15:3:0 3:16:3:0 3:17:3:0 3:18:3:0 3:19:3:0 3:20:3:0 3:21:3:0 3:22:3:0 "
      "3:23:3:0 3:24:3:0 3:25:3:0 3:26:3:0 3:27:3:0 3:28:3:0 3:29:3:0 0:30:3:0 0:31:3:0 0:32:3:0 "
      "0:33:3:0"},
    {"SPistol single player", ITEM_SPISTOL, false, 2, 3, "....................aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "1:1:2:3 1:2:2:3 1:3:2:3 1:4:2:3 1:5:2:3 1:6:2:3 1:7:2:3 1:8:2:3 1:9:2:3 1:10:2:3 "
      "1:11:2:3 1:12:2:3 1:13:2:3 1:14:2:3 1:15:2:3 1:16:2:3 1:17:2:3 1:18:2:3 1:19:2:3 1:20:2:3 "
      "0:50:2:3 3:21:2:3 3:22:1:3 3:23:1:3 3:24:1:3 3:25:1:3 3:50:1:3 0:51:1:3 3:21:1:3 3:43:0:3 "
      "3:44:0:3 3:45:0:3 3:46:0:3 3:47:0:3 3:48:0:3 3:49:0:3 2:72:0:3 2:73:0:3 2:74:0:3 2:75:0:3 "
      "1:0:0:3 1:1:0:3 1:2:0:3 1:3:0:3 1:4:0:3 1:5:0:3 0:29:0:3 4:11:3:0 4:12:3:0 4:13:3:0 "
      "4:14:3:0 4:15:3:0 4:16:3:0 4:17:3:0 4:18:3:0 4:19:3:0 4:20:3:0 4:21:3:0 4:22:3:0 4:23:3:0"},
    {"Tommygun single player", ITEM_TOMMYGUN, false, 3, 2, "....aaaaaaaaaaaa................",
      "1:1:3:2 1:2:3:2 1:3:3:2 0:30:3:2 3:4:3:2 3:5:2:2 3:4:1:2 3:30:0:2 3:7:2:0 3:8:2:0 "
      "3:9:2:0 3:10:2:0 3:11:2:0 3:12:2:0 3:13:2:0 3:14:2:0 3:15:2:0 3:16:2:0 3:17:2:0 3:18:2:0 "
      "3:19:2:0 3:20:2:0 3:21:2:0 3:22:2:0 3:23:2:0 3:24:2:0 3:25:2:0 3:26:2:0 3:27:2:0 3:28:2:0 "
      "3:29:2:0 3:30:2:0"},
    {"Shotgun single player", ITEM_SHOTGUN, false, 1, 2, "......aaaaaaaaaaaa....................aaaaaaaa",
      "1:1:1:2 1:2:1:2 1:3:1:2 1:4:1:2 1:5:1:2 0:33:1:2 3:6:1:2 3:7:0:2 3:8:0:2 3:9:0:2 "
      "3:10:0:2 3:11:0:2 3:12:0:2 3:13:0:2 3:14:0:2 3:15:0:2 3:16:0:2 5:17:0:2 5:18:0:2 5:19:0:2 "
      "5:20:0:2 5:21:0:2 5:22:0:2 5:23:0:2 5:24:0:2 5:25:0:2 5:26:0:2 5:27:0:2 5:28:0:2 5:29:0:2 "
      "5:22:1:1 5:23:1:1 5:24:1:1 5:25:1:1 5:26:1:1 5:27:1:1 5:28:1:1 5:29:1:1 3:6:1:1 3:7:0:1 "
      "3:8:0:1 3:9:0:1 3:10:0:1 3:11:0:1 3:12:0:1 3:13:0:1"},
    {"Heavy machinegun single player", ITEM_HMG, false, 4, 3, ".....aaaaaaaaaaaaaaaaaaaa..........",
      "1:1:4:3 1:2:4:3 1:3:4:3 1:4:4:3 0:43:4:3 3:5:4:3 3:6:3:3 3:7:3:3 3:8:2:3 3:9:2:3 "
      "3:10:1:3 3:11:1:3 3:12:1:3 3:13:1:3 3:14:1:3 3:15:1:3 3:16:1:3 3:17:1:3 3:18:1:3 3:19:1:3 "
      "3:43:1:3 0:44:1:3 3:5:1:3 0:44:0:3 3:5:3:0 3:6:2:0 3:7:2:0 3:8:1:0 3:9:1:0 0:44:0:0 "
      "2:54:0:0 2:55:0:0 2:56:0:0 2:57:0:0 2:58:0:0"},
    {"Grenade Launcher single player", ITEM_GRENADE_LAUNCHER, false, 1, 1, ".....aaaaaaaaaaaaaa..............",
      "1:1:1:1 1:2:1:1 1:3:1:1 1:4:1:1 0:33:1:1 3:5:1:1 3:6:0:1 3:7:0:1 3:8:0:1 3:9:0:1 "
      "3:10:0:1 3:11:0:1 3:12:0:1 3:13:0:1 3:14:0:1 3:15:0:1 3:16:0:1 3:33:0:1 3:18:1:0 3:19:1:0 "
      "3:20:1:0 3:21:1:0 3:22:1:0 3:23:1:0 3:24:1:0 3:25:1:0 3:26:1:0 3:27:1:0 3:28:1:0 3:29:1:0 "
      "3:30:1:0 3:31:1:0 3:32:1:0"},
    {"Bazooka single player", ITEM_BAZOOKA, false, 1, 1, "......aaaaaaaaaaaa................",
      "1:1:1:1 1:2:1:1 1:3:1:1 1:4:1:1 1:5:1:1 0:30:1:1 3:6:1:1 3:7:0:1 3:8:0:1 3:9:0:1 "
      "3:10:0:1 3:11:0:1 3:12:0:1 3:13:0:1 3:30:0:1 3:15:1:0 3:16:1:0 3:17:1:0 3:18:1:0 3:19:1:0 "
      "3:20:1:0 3:21:1:0 3:22:1:0 3:23:1:0 3:24:1:0 3:25:1:0 3:26:1:0 3:27:1:0 3:28:1:0 3:29:1:0 "
      "3:30:1:0 0:31:1:0 0:32:1:0 0:33:1:0"},
    {"FlameThrower single player", ITEM_FLAMETHROWER, false, 0, 5, "......aaaaaa....",
      "1:1:0:5 1:2:0:5 1:3:0:5 1:4:0:5 1:5:0:5 0:14:0:5 3:6:0:5 3:7:0:3 3:8:0:1 3:9:0:0 "
      "3:6:0:0 2:26:0:0 2:27:0:0 2:28:0:0 2:29:0:0 2:30:0:0"},
    {"Pipe deathmatch", ITEM_PIPE, true, 0, 0, "......aaa.......aaaaaaaaaaa",
      "1:2:0:0 1:4:0:0 1:5:0:0 0:14:0:0 0:15:0:0 0:16:0:0 3:6:0:0 3:7:0:0 3:8:0:0 0:15:0:0 "
      "0:16:0:0 0:17:0:0 0:18:0:0 0:19:0:0 0:20:0:0 0:21:0:0 3:6:0:0 3:7:0:0 3:8:0:0 3:9:0:0 "
      "3:10:0:0 3:11:0:0 3:12:0:0 3:13:0:0 3:14:0:0 0:15:0:0 3:6:0:0"},
    {"Crowbar deathmatch", ITEM_CROWBAR, true, 0, 0, "......aaaaaaaaaaa......",
      "1:2:0:0 1:4:0:0 1:5:0:0 0:14:0:0 0:15:0:0 0:16:0:0 3:6:0:0 3:7:0:0 3:8:0:0 3:9:0:0 "
      "3:10:0:0 3:11:0:0 3:12:0:0 3:13:0:0 3:14:0:0 0:15:0:0 3:6:0:0 3:7:0:0 3:8:0:0 0:15:0:0 "
      "0:16:0:0 0:17:0:0 0:18:0:0"},
    {"Pistol deathmatch", ITEM_PISTOL, true, 2, 3, "......aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.....",
      "1:2:2:3 1:4:2:3 1:5:2:3 0:29:2:3 0:30:2:3 0:31:2:3 3:6:2:3 3:7:1:3 3:8:1:3 3:9:1:3 "
      "3:10:1:3 3:29:1:3 0:30:1:3 3:6:1:3 3:7:0:3 3:8:0:3 3:9:0:3 3:10:0:3 3:11:3:0 3:12:3:0 "
      "3:13:3:0 3:14:3:0 3:15:3:0 3:16:3:0 3:17:3:0 3:18:3:0 3:19:3:0 3:20:3:0 3:21:3:0 3:22:3:0 "
      "3:23:3:0 3:24:3:0 3:25:3:0 3:26:3:0 3:27:3:0 3:28:3:0 3:29:3:0 0:30:3:0 0:31:3:0 0:32:3:0 "
      "0:33:3:0"},
    {"SPistol deathmatch", ITEM_SPISTOL, true, 2, 3, "....................aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "1:2:2:3 1:4:2:3 1:6:2:3 1:8:2:3 1:10:2:3 1:12:2:3 1:14:2:3 1:16:2:3 1:18:2:3 1:20:2:3 "
      "0:50:2:3 0:51:2:3 0:52:2:3 0:53:2:3 0:54:2:3 0:55:2:3 0:56:2:3 0:57:2:3 0:58:2:3 0:59:2:3 "
      "3:21:2:3 3:22:1:3 3:23:1:3 3:24:1:3 3:25:1:3 3:50:1:3 0:51:1:3 3:21:1:3 3:43:0:3 3:44:0:3 "
      "3:45:0:3 3:46:0:3 3:47:0:3 3:48:0:3 3:49:0:3 2:73:0:3 2:75:0:3 1:0:0:3 1:2:0:3 1:4:0:3 "
      "1:5:0:3 0:29:0:3 4:11:3:0 4:12:3:0 4:13:3:0 4:14:3:0 4:15:3:0 4:16:3:0 4:17:3:0 4:18:3:0 "
      "4:19:3:0 4:20:3:0 4:21:3:0 4:22:3:0 4:23:3:0 4:24:3:0 4:25:3:0 4:26:3:0 4:27:3:0 4:28:3:0"},
    {"Tommygun deathmatch", ITEM_TOMMYGUN, true, 3, 2, "....aaaaaaaaaaaa................",
      "1:2:3:2 1:3:3:2 0:30:3:2 0:31:3:2 3:4:3:2 3:5:2:2 3:4:1:2 3:30:0:2 3:7:2:0 3:8:2:0 "
      "3:9:2:0 3:10:2:0 3:11:2:0 3:12:2:0 3:13:2:0 3:14:2:0 3:15:2:0 3:16:2:0 3:17:2:0 3:18:2:0 "
      "3:19:2:0 3:20:2:0 3:21:2:0 3:22:2:0 3:23:2:0 3:24:2:0 3:25:2:0 3:26:2:0 3:27:2:0 3:28:2:0 "
      "3:29:2:0 3:30:2:0"},
    {"Shotgun deathmatch", ITEM_SHOTGUN, true, 1, 2, "......aaaaaaaaaaaa....................aaaaaaaa",
      "1:2:1:2 1:4:1:2 1:5:1:2 0:33:1:2 0:34:1:2 0:35:1:2 3:6:1:2 3:7:0:2 3:8:0:2 3:9:0:2 "
      "3:10:0:2 3:11:0:2 3:12:0:2 3:13:0:2 3:14:0:2 3:15:0:2 3:16:0:2 5:17:0:2 5:18:0:2 5:19:0:2 "
      "5:20:0:2 5:21:0:2 5:22:0:2 5:23:0:2 5:24:0:2 5:25:0:2 5:26:0:2 5:27:0:2 5:28:0:2 5:29:0:2 "
      "5:22:1:1 5:23:1:1 5:24:1:1 5:25:1:1 5:26:1:1 5:27:1:1 5:28:1:1 5:29:1:1 3:6:1:1 3:7:0:1 "
      "3:8:0:1 3:9:0:1 3:10:0:1 3:11:0:1 3:12:0:1 3:13:0:1"},
    {"Heavy machinegun deathmatch", ITEM_HMG, true, 4, 3, ".....aaaaaaaaaaaaaaaaaaaa..........",
      "1:2:4:3 1:4:4:3 0:43:4:3 0:44:4:3 0:45:4:3 3:5:4:3 3:6:3:3 3:7:3:3 3:8:2:3 3:9:2:3 "
      "3:10:1:3 3:11:1:3 3:12:1:3 3:13:1:3 3:14:1:3 3:15:1:3 3:16:1:3 3:17:1:3 3:18:1:3 3:19:1:3 "
      "3:43:1:3 0:44:1:3 3:5:1:3 0:44:0:3 3:5:3:0 3:6:2:0 3:7:2:0 3:8:1:0 3:9:1:0 0:44:0:0 "
      "2:54:0:0 2:56:0:0 2:58:0:0 2:59:0:0 1:0:10:40"},
    {"Grenade Launcher deathmatch", ITEM_GRENADE_LAUNCHER, true, 1, 1, ".....aaaaaaaaaaaaaa..............",
      "1:2:1:1 1:4:1:1 0:33:1:1 0:34:1:1 0:35:1:1 3:5:1:1 3:6:0:1 3:7:0:1 3:8:0:1 3:9:0:1 "
      "3:10:0:1 3:11:0:1 3:12:0:1 3:13:0:1 3:14:0:1 3:15:0:1 3:16:0:1 3:33:0:1 3:18:1:0 3:19:1:0 "
      "3:20:1:0 3:21:1:0 3:22:1:0 3:23:1:0 3:24:1:0 3:25:1:0 3:26:1:0 3:27:1:0 3:28:1:0 3:29:1:0 "
      "3:30:1:0 3:31:1:0 3:32:1:0"},
    {"Bazooka deathmatch", ITEM_BAZOOKA, true, 1, 1, "......aaaaaaaaaaaa................",
      "1:2:1:1 1:4:1:1 1:5:1:1 0:30:1:1 0:31:1:1 0:32:1:1 3:6:1:1 3:7:0:1 3:8:0:1 3:9:0:1 "
      "3:10:0:1 3:11:0:1 3:12:0:1 3:13:0:1 3:30:0:1 3:15:1:0 3:16:1:0 3:17:1:0 3:18:1:0 3:19:1:0 "
      "3:20:1:0 3:21:1:0 3:22:1:0 3:23:1:0 3:24:1:0 3:25:1:0 3:26:1:0 3:27:1:0 3:28:1:0 3:29:1:0 "
      "3:30:1:0 0:31:1:0 0:32:1:0 0:33:1:0"},
    {"FlameThrower deathmatch", ITEM_FLAMETHROWER, true, 0, 5, "......aaaaaa....",
      "1:2:0:5 1:4:0:5 1:5:0:5 0:14:0:5 0:15:0:5 0:16:0:5 3:6:0:5 3:7:0:3 3:8:0:1 3:9:0:0 "
      "3:6:0:0 2:26:0:0 2:28:0:0 2:30:0:0 2:31:0:0 1:0:10:40"},
};

// Every row starts from a fresh Enter, so no weapon state leaks from one to the next, and a
// mismatch is reported without stopping the rows after it.
TEST_F(WeaponMachineTest, GoldenRuns) {
    for (const Golden& g : GOLDEN) {
        Enter(g.deathmatch);
        // A weapon that runs dry needs another to change to. The flamethrower's deathmatch run
        // shows it: after putting-away frames 26 to 31 comes "1:0:10:40", the pistol being raised.
        client->pers.inventory[ITEM_PISTOL] = 1;
        if (g.weapon == ITEM_SPISTOL) {
            // Two silenced shots, matching the two rounds in the clip. After the second the run
            // goes through frames 43 to 49 and 72 to 75, and then the plain pistol comes up at
            // frame 0 and reloads in state 4.
            client->pers.silencer_shots = 2;
        }
        Draw(g.weapon, g.clip, g.ammo);
        const std::string actual = Run(g.script);
        EXPECT_EQ(actual, g.expected) << g.label;
    }
}

// Deathmatch is used because weapons come up faster there, about two frames a command: the
// silenced pistol is ready on the 11th command instead of the 21st, so twelve idle commands are
// enough for every weapon in the list.
TEST_F(WeaponMachineTest, MuzzleFlashKinds) {
    struct Case {
        int weapon;
        int mods;
        int flash;
    };
    const Case cases[] = {
        {ITEM_PIPE, 0, 20},      {ITEM_CROWBAR, 0, 24},          {ITEM_PISTOL, 0, 19},
        {ITEM_PISTOL, PISTOL_MOD_MAGNUM, 23}, {ITEM_SPISTOL, 0, 22}, {ITEM_TOMMYGUN, 0, 1},
        {ITEM_SHOTGUN, 0, 2},    {ITEM_HMG, 0, 26},              {ITEM_GRENADE_LAUNCHER, 0, 8},
        {ITEM_BAZOOKA, 0, 7},
    };
    for (const Case& c : cases) {
        Enter(true);
        client->pers.pistol_mods = c.mods;
        // Plenty of silencer shots, so the silenced pistol cannot run out during the four attack
        // commands.
        client->pers.silencer_shots = 20;
        Draw(c.weapon, 5, 5);
        Run("............aaaa");   // the SPistol comes up slowest
        const std::vector<int> kinds = Flashes();
        // This must stop the test, because front() on an empty vector is undefined. The checks
        // below also read the first multicast of all, so they require that nothing else was sent
        // before the flash.
        ASSERT_FALSE(kinds.empty()) << c.weapon;
        EXPECT_EQ(kinds.front(), c.flash) << c.weapon;
        EXPECT_EQ(Fake().multicasts.front().writes[1], "s 1");   // the player's entity number
        EXPECT_EQ(Fake().multicasts.front().kind, MC_VISIBLE);
    }
    Enter(true);
    // The flamethrower burns straight from the inventory, two units a command in the golden run
    // (5, 3, 1, 0). With 50 it is still burning at the end, so the missing flash does not come
    // from an empty tank.
    Draw(ITEM_FLAMETHROWER, 0, 50);
    Run("......aaaa");
    EXPECT_TRUE(Flashes().empty());   // the flamethrower sends none
}

// The trigger still starts the firing state at frame 6. On dry land the next command would give
// frame 7 with a round gone; here it returns to the ready frame 29 with the clip still at 5. The
// script is split in two so that this last command is compared alone.
TEST_F(WeaponMachineTest, UnderWaterNothingFires) {
    Enter(false);
    Draw(ITEM_PISTOL, 5, 5);
    player->water_level = 2;
    EXPECT_EQ(Run("......a"), "1:1:5:5 1:2:5:5 1:3:5:5 1:4:5:5 1:5:5:5 0:29:5:5 3:6:5:5");
    EXPECT_EQ(Run("a"), "0:29:5:5");
    EXPECT_TRUE(Flashes().empty());
}

TEST_F(WeaponMachineTest, PistolModifications) {
    // Rate of fire: frame 6 jumps to 8.
    Enter(false);
    client->pers.pistol_mods = PISTOL_MOD_RATE;
    Draw(ITEM_PISTOL, 5, 5);
    Run("......a");
    // The unmodified pistol would show "3:7:4:5" here. The clip still drops from 5 to 4, so the
    // jump skips a frame and not the shot.
    EXPECT_EQ(Run("a"), "3:8:4:5");
    // Fast reload: the reload frames 21..25 are skipped and frame 10 plays no
    // clip-out sound.
    Enter(false);
    client->pers.pistol_mods = PISTOL_MOD_RELOAD;
    // One round in the clip, so the first shot empties it and the held trigger leads into the
    // reload. The first script ends at frame 9.
    Draw(ITEM_PISTOL, 1, 5);
    Run("......aaaa");
    // Twelve commands carry on from frame 9: eleven for frames 10 to 20, and the twelfth lands on
    // 26 where it would otherwise be 21. The clip and inventory never reach 21 or 26 here, so the
    // searches can only match the frame.
    std::string steps = Run("aaaaaaaaaaaa");
    EXPECT_EQ(steps.find(":21:"), std::string::npos) << steps;
    EXPECT_NE(steps.find(":26:"), std::string::npos) << steps;
    // Only frame 11's clip-out sound plays, not frame 10's.
    EXPECT_EQ(Plays("weapons/pistol/clip_out.wav"), 1);
    // The same reload without the modification, for comparison: both clip-out sounds are heard.
    // Draw cleared the sound log, so the earlier one is not counted again.
    Enter(false);
    Draw(ITEM_PISTOL, 1, 5);
    Run("......aaaaaaaaaaaaaaaa");
    EXPECT_EQ(Plays("weapons/pistol/clip_out.wav"), 2);
}

TEST_F(WeaponMachineTest, CoolingEndsTheBurstEarly) {
    Enter(false);
    client->pers.pistol_mods = PISTOL_MOD_COOLING;
    client->pers.cooling_shots = 30;
    Draw(ITEM_HMG, 30, 30);
    // Shots on frames 5, 7 and 9; frame 12 ends the burst.
    const std::string steps = Run("....." + std::string(9, 'a'));
    // Three shots take the clip from 30 to 27. An uncooled burst would go on through frames 13 to
    // 19 before it is ready again. The clip stays at 27 or above, so ":13:" can only be a frame.
    EXPECT_NE(steps.find("3:12:27:30 0:44:27:30"), std::string::npos) << steps;
    EXPECT_EQ(steps.find(":13:"), std::string::npos) << steps;
    // Each shot uses up one cooling shot, 30 down to 27.
    EXPECT_EQ(client->pers.cooling_shots, 27);
}

// The first attack command reaches frame 5 and the second fires, spending the only cooling shot.
// That clears the flag, which lives in pistol_mods although it serves the machine gun, and the
// weapon is back at the first step of a draw, state 1 and frame 1.
TEST_F(WeaponMachineTest, CoolingRunsOutAndTheGunIsDrawnAgain) {
    Enter(false);
    client->pers.pistol_mods = PISTOL_MOD_COOLING;
    client->pers.cooling_shots = 1;
    Draw(ITEM_HMG, 30, 30);
    Run(".....aa");
    EXPECT_EQ(client->pers.pistol_mods & PISTOL_MOD_COOLING, 0);
    EXPECT_EQ(client->weapon_state, WEAPON_ACTIVATING);
    EXPECT_EQ(client->ps.weapon_frame, 1);
    // Model indexes count from 1, like the sound indexes.
    EXPECT_EQ(Fake().models.at(client->ps.weapon_model - 1), "models/weapons/v_hmg/hmg.mdx");
}

TEST_F(WeaponMachineTest, CasingsOnlyInSinglePlayer) {
    for (bool deathmatch : {false, true}) {
        // The restart also has to clear away the casings of the single player pass, or the
        // deathmatch pass would count them.
        Enter(deathmatch);
        Draw(ITEM_TOMMYGUN, 10, 10);
        Run("...." + std::string(6, 'a'));
        EXPECT_EQ(CountClass("casing") > 0, !deathmatch) << deathmatch;
    }
}

TEST_F(WeaponMachineTest, UnlimitedAmmunitionKeepsTheClip) {
    Enter(true, {{"dmflags", "8192"}});
    Draw(ITEM_TOMMYGUN, 10, 10);
    Run("...." + std::string(10, 'a'));
    EXPECT_EQ(client->pers.clip[CLIP_TOMMYGUN], 10);
    // Without this the test would also pass for a gun that never fired, since its clip would be
    // full as well.
    EXPECT_GT(Flashes().size(), 3u);
}

// No attack is pressed: an empty clip and inventory are enough to play the sound and choose
// another weapon. The four commands span 0.4 seconds, so a second sound would break the limit.
TEST_F(WeaponMachineTest, NoAmmunitionSoundOncePerSecond) {
    Enter(false);
    Draw(ITEM_TOMMYGUN, 0, 0);
    client->pers.inventory[ITEM_PIPE] = 1;
    Run("....");
    EXPECT_EQ(Plays("weapons/noammo.wav"), 1);
    // The pipe is only waiting in newweapon at this point; the tommygun has not been put away yet.
    EXPECT_EQ(client->newweapon, &g_items[ITEM_PIPE]);
}

TEST_F(WeaponMachineTest, NewWeaponWinsOverFiring) {
    Enter(false);
    Draw(ITEM_TOMMYGUN, 10, 10);
    Run("....aa");
    client->newweapon = &g_items[ITEM_PIPE];
    // Attack is still held and there are rounds left, yet the gun goes to putting away at frame 41
    // and the clip stays at 9, the count after the single shot before.
    EXPECT_EQ(Run("a"), "2:41:9:10");
    // Single player steps one frame per command while putting it away.
    EXPECT_EQ(Run("....."), "2:42:9:10 2:43:9:10 2:44:9:10 2:45:9:10 2:46:9:10");
    // Frame 46 is the last one shown for the tommygun; the command after it completes the change.
    Run(".");
    EXPECT_EQ(client->pers.weapon, &g_items[ITEM_PIPE]);
}

}  // namespace
