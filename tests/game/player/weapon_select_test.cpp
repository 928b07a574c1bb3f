// Weapon bookkeeping: the starting weapons, using, dropping and picking up
// weapons, clips, choosing the best weapon, changing the weapon in hand
// (first-person model and parts) and the holstered weapon coming up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/services/player_services.h"
#include "game/services/weapon_services.h"
#include "support/game_fixture.h"

namespace {

// Userinfo in the engine's backslash-separated key and value form; each doubled backslash in the
// source is a single one in the string. Every test that joins a player sends this same text.
constexpr const char* INFO = "\\name\\Gunner\\skin\\male_thug/001 002 003\\ver\\120";

// Fixture that puts one connected player into a tiny world and gives short access to the state the
// tests check. Many tests set inventory, clip or weapon fields by hand and then call a single
// Weapon_ function, so no frames have to run in between. Each call to Enter restarts the game, so
// a test that enters again takes the returned player and its client afresh.
class WeaponSelectTest : public GameTest {
protected:
    // Restarts the game with the given cvars, spawns the world, then connects and begins the
    // client in edict 1. The order matters: the cvars must be set before the map spawns, and begin
    // follows a successful connect. Both kinds of start point are placed at the same spot, so one
    // map serves single player and deathmatch.
    Edict* Enter(const CvarList& vars = {}) {
        CvarList all = vars;
        Restart(all);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
        char info[MAX_INFO_STRING];
        // The connect call takes a writable buffer, so the constant is copied first. strcpy checks
        // no bounds: INFO with its terminator has to fit in MAX_INFO_STRING.
        std::strcpy(info, INFO);
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        return Ent(1);
    }
    // Adds the caller's cvars after the two that make the game a four-player deathmatch, so a test
    // names only what differs, such as dmflags.
    Edict* EnterDeathmatch(const CvarList& more = {}) {
        CvarList vars = {{"deathmatch", "1"}, {"maxclients", "4"}};
        vars.insert(vars.end(), more.begin(), more.end());
        return Enter(vars);
    }
    // Returns a reference into the persistent inventory, so the same helper both reads a count and
    // sets it. The index is the item's position in g_items and is not checked.
    static int& Count(Edict* player, int index) { return player->client->pers.inventory[index]; }
    // Points into the shared item table. Comparing a weapon field with this result therefore
    // compares identity, not contents.
    static ItemDef* Item(int index) { return &g_items[index]; }
    // Gives an empty string when nothing was printed, which lets a test expect silence by
    // comparing with "". That holds only if client_prints was cleared after entering, since
    // joining may print too.
    std::string LastPrint() {
        return Fake().client_prints.empty() ? "" : Fake().client_prints.back().second;
    }
    // A weapon entity lying in the level.
    Edict* WeaponEntity(int index, int spawnflags = 0) {
        // Fills in only the class name, item and spawnflags and runs no spawn function. The tests
        // hand the result straight to Weapon_Pickup instead of letting the player touch it.
        Edict* e = ED_Alloc();
        e->classname = g_items[index].classname;
        e->item = &g_items[index];
        e->spawnflags = spawnflags;
        return e;
    }
};

TEST_F(WeaponSelectTest, DeathmatchStartsWithTheLoadedPistol) {
    Edict* player = EnterDeathmatch();
    GameClient* client = player->client;
    EXPECT_EQ(client->pers.weapon, Item(ITEM_PISTOL));
    EXPECT_EQ(Count(player, ITEM_PISTOL), 1);
    EXPECT_EQ(Count(player, ITEM_PIPE), 1);
    // Rounds in the clip are kept apart from the carried bullets: 10 loaded and 40 spare, 50 in
    // all.
    EXPECT_EQ(client->pers.clip[CLIP_PISTOL], 10);
    EXPECT_EQ(Count(player, ITEM_BULLETS), 40);
    EXPECT_EQ(client->ammo_index, ITEM_BULLETS);
    EXPECT_EQ(client->pers.selected_item, ITEM_PISTOL);
    // No weapon think has run since the player entered, so the pistol is still on its way up.
    EXPECT_EQ(client->weapon_state, WEAPON_ACTIVATING);
    EXPECT_EQ(client->clip_slot, CLIP_PISTOL);
    // The view model and its three extra parts.
    EXPECT_EQ(Fake().models.at(client->ps.weapon_model - 1), "models/weapons/v_colt/pistol.mdx");
    // Model indices start at 1, with 0 for no model, hence the - 1 at each lookup in the models
    // list. The 4 here is the gun in part 0 plus three more parts.
    EXPECT_EQ(client->ps.unsent, 4);
    EXPECT_EQ(Fake().models.at(client->ps.weapon_parts[3].model_index - 1), "models/weapons/v_colt/clip.mdx");
}

// A developer is told once when the gun in hand is up: the pistol drawn at
// the start, then resting in hand says nothing more. Others are told nothing.
TEST_F(WeaponSelectTest, ADeveloperIsToldWhenTheGunIsReady) {
    for (const char* developer : {"0", "1"}) {
        SCOPED_TRACE(std::string("developer ") + developer);
        Edict* player = EnterDeathmatch({{"developer", developer}});
        // Drops whatever was logged while entering, so only lines from the thinks below are
        // counted.
        Fake().dev_prints.clear();
        // Thirty thinks are more than the draw needs. The extra ones run with the pistol already
        // ready and would show a message that repeats.
        for (int i = 0; i < 30; ++i) Weapon_ThinkCurrent(player);
        EXPECT_EQ(player->client->weapon_state, WEAPON_READY);
        const std::string text = Fake().DevText();
        size_t told = 0;
        // Counts every occurrence in the joined text; searching on from at + 1 steps past the
        // match just found. A message printed twice gives 2 and fails, which a plain search would
        // miss.
        for (size_t at = text.find("Pistol ready\n"); at != std::string::npos; at = text.find("Pistol ready\n", at + 1))
            ++told;
        EXPECT_EQ(told, developer[0] == '1' ? 1u : 0u) << text;
    }
}

TEST_F(WeaponSelectTest, SinglePlayerStartsHolsteredAndAttackBringsThePipe) {
    Edict* player = Enter();
    GameClient* client = player->client;
    EXPECT_EQ(client->pers.weapon, nullptr);
    EXPECT_EQ(client->pers.holsteredweapon, Item(ITEM_PIPE));
    EXPECT_EQ(client->ps.weapon_model, 0);
    Weapon_ThinkCurrent(player);   // no attack: stays away
    EXPECT_EQ(client->pers.weapon, nullptr);
    // Sets the attack bit directly, as if the button had just been pressed. Together with the
    // think before it, this shows that the press, not the passing of a think, brings the pipe out.
    client->latched_buttons = 1;
    Weapon_ThinkCurrent(player);
    EXPECT_EQ(client->pers.weapon, Item(ITEM_PIPE));
    EXPECT_EQ(client->pers.holsteredweapon, nullptr);
    EXPECT_EQ(Fake().models.at(client->ps.weapon_model - 1), "models/weapons/blakjak/blakjak.mdx");
    // The Pipe has a hand as its part 2 and no part 1.
    EXPECT_EQ(client->ps.weapon_parts[1].model_index, 0);
    EXPECT_EQ(Fake().models.at(client->ps.weapon_parts[2].model_index - 1), "models/weapons/blakjak/hand.mdx");
    // Part 1 is empty, so the 2 stands for the parts in use, the pipe in part 0 and the hand in
    // part 2, and not for the highest part number.
    EXPECT_EQ(client->ps.unsent, 2);
}

// A bar puts away what the player walks in with; pressing attack there, on
// the player's own moves, neither brings it out nor fires it: the pipe every
// player starts with put away, or a loaded pistol he came in holding.
TEST_F(WeaponSelectTest, InABarAttackNeitherBringsOutNorFiresWhatIsPutAway) {
    for (bool pistol : {false, true}) {
        SCOPED_TRACE(pistol ? "pistol in hand" : "nothing in hand");
        // Enter is not used here for two reasons: the map needs its own name, "bar_test", and the
        // pistol case has to change the player between connect and begin.
        Restart({});
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}), "bar_test");
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
        Edict* player = Ent(1);
        GameClient* client = player->client;
        // Done after connect, which sets up the persistent data, and before begin, which puts the
        // weapon away. The holstered weapon is cleared so that only the pistol can end up there.
        if (pistol) {
            Count(player, ITEM_PISTOL) = 1;
            Count(player, ITEM_BULLETS) = 40;
            client->pers.clip[CLIP_PISTOL] = 10;
            client->pers.weapon = Item(ITEM_PISTOL);
            client->pers.holsteredweapon = nullptr;
        }
        exports->client_begin(player);
        // Without holstering in force the rest would prove nothing, so the test stops here instead
        // of going on.
        ASSERT_NE(level.weapons_holstered, 0);
        // Read after begin: the pistol has moved from the hand to the holstered slot, while the
        // pipe was there from the start.
        ItemDef* put_away = client->pers.holsteredweapon;
        ASSERT_EQ(put_away, Item(pistol ? ITEM_PISTOL : ITEM_PIPE));
        bool shown = false;
        // Forty commands of 50 ms make two seconds of play, with one server frame after each. Both
        // the player's own moves and the frame get a chance to draw or fire the weapon.
        for (int i = 0; i < 40; ++i) {
            UserCommand cmd{};
            cmd.msec = 50;
            cmd.light_level = 100;
            // i / 4 changes every four commands and its odd values press: released for 0 to 3,
            // pressed for 4 to 7, and so on, five presses in all. The releases matter because a
            // button held down would count as new only once.
            cmd.buttons = (i / 4) % 2 ? 1 : 0;   // press and release
            exports->client_think(player, &cmd);
            RunFrames(1);
            // Checked on every pass, so a weapon that shows for one frame and goes away again is
            // still caught.
            shown = shown || client->ps.weapon_model != 0;
        }
        EXPECT_FALSE(shown) << "it came out";
        EXPECT_EQ(client->pers.holsteredweapon, put_away);
        EXPECT_EQ(client->pers.clip[CLIP_PISTOL], pistol ? 10 : 0) << "a shot left the clip";
        // A gunshot would set noise_time to a moment ahead of the level time, so a value above
        // zero means something was heard.
        EXPECT_LE(player->noise_time, 0.0f) << "a shot was heard";
    }
}

// Changes one player through every row without restarting. Each change must therefore also clear
// what the last weapon left: the Tommygun fills part 5, and the Bazooka after it must have nothing
// above part 4.
TEST_F(WeaponSelectTest, ViewPartsOfEveryWeapon) {
    struct Case {
        int weapon;
        // Written to pers.pistol_mods before the change, because the model is picked from it. The
        // cooling bit for the HMG lives in the same field as the magnum bit for the pistols.
        int mods;
        const char* gun;
        // Expected value of ps.unsent, the parts in use. It can be smaller than filled_part
        // suggests when there are gaps: the Tommygun has 3 parts in use, yet the highest is part
        // 5.
        int part_count;
        int filled_part;   // the highest part with a model
    };
    const Case cases[] = {
        {ITEM_TOMMYGUN, 0, "models/weapons/v_tomgun/tomgun.mdx", 3, 5},
        {ITEM_BAZOOKA, 0, "models/weapons/v_rocket_launcher/rlaunch.mdx", 4, 4},
        {ITEM_SPISTOL, PISTOL_MOD_MAGNUM, "models/weapons/silencer_mdx/magnum.mdx", 4, 3},
        {ITEM_PISTOL, PISTOL_MOD_MAGNUM, "models/weapons/v_colt/magnum.mdx", 4, 3},
        {ITEM_HMG, PISTOL_MOD_COOLING, "models/weapons/v_hmgcool/hmgcool.mdx", 3, 2},
        {ITEM_HMG, 0, "models/weapons/v_hmg/hmg.mdx", 3, 2},
        {ITEM_FLAMETHROWER, 0, "models/weapons/v_flamegun/flamegun.mdx", 2, 2},
        {ITEM_SHOTGUN, 0, "models/weapons/shotgun/shotgun.mdx", 2, 1},
        {ITEM_CROWBAR, 0, "models/weapons/crowbar/crowbar.mdx", 2, 2},
        {ITEM_GRENADE_LAUNCHER, 0, "models/weapons/v_grenade_launcher/grenade_launcher.mdx", 3, 2},
    };
    Edict* player = EnterDeathmatch();
    GameClient* client = player->client;
    for (const Case& c : cases) {
        client->pers.pistol_mods = c.mods;
        client->newweapon = Item(c.weapon);
        Weapon_Change(player);
        EXPECT_EQ(Fake().models.at(client->ps.weapon_model - 1), c.gun) << c.weapon;
        EXPECT_EQ(client->ps.weapon_parts[0].model_index, client->ps.weapon_model);
        EXPECT_EQ(client->ps.unsent, c.part_count) << c.weapon;
        EXPECT_NE(client->ps.weapon_parts[c.filled_part].model_index, 0) << c.weapon;
        for (int p = c.filled_part + 1; p < MAX_MODEL_PARTS; ++p) {
            EXPECT_EQ(client->ps.weapon_parts[p].model_index, 0) << c.weapon << " part " << p;
        }
        // The player's skin carries the clip slot in its second byte.
        EXPECT_EQ(player->s.skin >> 8, Weapon_ClipSlot(Item(c.weapon)) + 1);
        EXPECT_EQ(client->weapon_state, WEAPON_ACTIVATING);
        EXPECT_EQ(client->ps.weapon_frame, 0);
    }
    EXPECT_EQ(client->ps.weapon_parts[3].skins[0], 0);
    // The last row left pistol_mods at 0, so this is the plain silenced pistol. Part 3 is its
    // clip, and it takes skin 3 where the weapon before it had skin 0.
    client->newweapon = Item(ITEM_SPISTOL);
    Weapon_Change(player);
    EXPECT_EQ(client->ps.weapon_parts[3].skins[0], 3);   // the silencer's clip
    // A null newweapon is a valid request: the change empties the hand and clears the view model,
    // the ammo index and the slot byte of the skin.
    client->newweapon = nullptr;
    Weapon_Change(player);
    EXPECT_EQ(client->ps.weapon_model, 0);
    EXPECT_EQ(client->ammo_index, 0);
    EXPECT_EQ(player->s.skin >> 8, 0);
}

TEST_F(WeaponSelectTest, ClipSlots) {
    const std::pair<int, int> cases[] = {
        {ITEM_PIPE, CLIP_NONE},        {ITEM_CROWBAR, CLIP_NONE},          {ITEM_PISTOL, CLIP_PISTOL},
        {ITEM_SPISTOL, CLIP_PISTOL},   {ITEM_SHOTGUN, CLIP_SHOTGUN},       {ITEM_TOMMYGUN, CLIP_TOMMYGUN},
        {ITEM_HMG, CLIP_HMG},          {ITEM_GRENADE_LAUNCHER, CLIP_GRENADE_LAUNCHER},
        {ITEM_BAZOOKA, CLIP_BAZOOKA},  {ITEM_FLAMETHROWER, CLIP_FLAMETHROWER}, {ITEM_BULLETS, CLIP_NONE},
    };
    for (const auto& [item, slot] : cases) {
        EXPECT_EQ(Weapon_ClipSlot(Item(item)), slot) << item;
    }
    // Null is accepted and counts as having no clip, so callers may pass an empty hand.
    EXPECT_EQ(Weapon_ClipSlot(nullptr), CLIP_NONE);
    // A name outside the map leaves the slot of the hand alone.
    Edict* player = EnterDeathmatch();
    // Bullets are an item but not a weapon. Weapon_ClipSlot answers CLIP_NONE for them, whereas
    // Weapon_SetClipSlot leaves the client's slot as it was, here that of the starting pistol.
    player->client->pers.weapon = Item(ITEM_BULLETS);
    Weapon_SetClipSlot(player);
    EXPECT_EQ(player->client->clip_slot, CLIP_PISTOL);
}

// Goes through each item's on_use handler, which only requests a weapon by setting newweapon; the
// weapon in hand is not changed here. Using the pistol or the pipe again moves to its partner, the
// silenced pistol or the crowbar, when that is owned.
TEST_F(WeaponSelectTest, UsingWeapons) {
    struct Case {
        const char* label;
        int in_hand;
        int used;
        // Given on top of the deathmatch start, which already holds the pistol and the pipe.
        std::vector<int> owned;
        int shells, shotgun_clip;
        int expected_new;   // 0: no change
        const char* print;
    };
    const Case cases[] = {
        {"pistol again without a silencer", ITEM_PISTOL, ITEM_PISTOL, {}, 0, 0, 0, ""},
        {"pistol again with a silencer", ITEM_PISTOL, ITEM_PISTOL, {ITEM_SPISTOL}, 0, 0, ITEM_SPISTOL, ""},
        {"pipe while holding the crowbar", ITEM_CROWBAR, ITEM_PIPE, {ITEM_CROWBAR}, 0, 0, ITEM_PIPE, ""},
        {"pipe picks the crowbar when owned", ITEM_PISTOL, ITEM_PIPE, {ITEM_CROWBAR}, 0, 0, ITEM_CROWBAR, ""},
        {"pipe without a crowbar", ITEM_PISTOL, ITEM_PIPE, {}, 0, 0, ITEM_PIPE, ""},
        {"shotgun with shells only in the clip", ITEM_PISTOL, ITEM_SHOTGUN, {ITEM_SHOTGUN}, 0, 3, ITEM_SHOTGUN, ""},
        {"shotgun with no shells at all", ITEM_PISTOL, ITEM_SHOTGUN, {ITEM_SHOTGUN}, 0, 0, 0,
         "No Shells for Shotgun.\n"},
        {"shotgun already in hand", ITEM_SHOTGUN, ITEM_SHOTGUN, {ITEM_SHOTGUN}, 5, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Edict* player = EnterDeathmatch();
        GameClient* client = player->client;
        // Clears the prints made while joining; otherwise the rows that expect no message could
        // see an old one.
        Fake().client_prints.clear();
        for (int item : c.owned) {
            Count(player, item) = 1;
        }
        Count(player, ITEM_SHELLS) = c.shells;
        client->pers.clip[CLIP_SHOTGUN] = c.shotgun_clip;
        client->pers.weapon = Item(c.in_hand);
        // Makes sure that a weapon found here afterwards was requested by this use.
        client->newweapon = nullptr;
        Item(c.used)->on_use(player, Item(c.used));
        EXPECT_EQ(client->newweapon, c.expected_new ? Item(c.expected_new) : nullptr) << c.label;
        EXPECT_EQ(LastPrint(), c.print) << c.label;
    }
    // g_select_empty lets the empty shotgun be chosen.
    Edict* player = EnterDeathmatch({{"g_select_empty", "1"}});
    Count(player, ITEM_SHOTGUN) = 1;
    // The same empty shotgun is refused in the table above; with the cvar on, it is requested
    // although no shells were given.
    Weapon_UseWithAmmo(player, Item(ITEM_SHOTGUN));
    EXPECT_EQ(player->client->newweapon, Item(ITEM_SHOTGUN));
}

// Each row overrides counts on top of the deathmatch start and names the first weapon that
// qualifies. Owning a gun is not enough: without grenades the launcher is passed over and the HMG
// is chosen.
TEST_F(WeaponSelectTest, SelectBestOrder) {
    struct Case {
        std::vector<std::pair<int, int>> counts;
        int expected;
    };
    const Case cases[] = {
        {{{ITEM_GRENADE_LAUNCHER, 1}, {ITEM_GRENADES, 1}, {ITEM_HMG, 1}, {ITEM_308CAL, 5}}, ITEM_GRENADE_LAUNCHER},
        {{{ITEM_GRENADE_LAUNCHER, 1}, {ITEM_HMG, 1}, {ITEM_308CAL, 5}}, ITEM_HMG},
        {{{ITEM_FLAMETHROWER, 1}, {ITEM_GAS, 1}, {ITEM_BAZOOKA, 1}, {ITEM_ROCKETS, 1}}, ITEM_FLAMETHROWER},
        {{{ITEM_BAZOOKA, 1}, {ITEM_ROCKETS, 1}, {ITEM_TOMMYGUN, 1}}, ITEM_BAZOOKA},
        {{{ITEM_TOMMYGUN, 1}, {ITEM_SHOTGUN, 1}, {ITEM_SHELLS, 2}}, ITEM_TOMMYGUN},   // bullets from the start
        {{{ITEM_SHOTGUN, 1}, {ITEM_SHELLS, 2}, {ITEM_BULLETS, 0}}, ITEM_SHOTGUN},
        {{{ITEM_BULLETS, 0}, {ITEM_CROWBAR, 1}}, ITEM_CROWBAR},
        {{{ITEM_BULLETS, 0}}, ITEM_PIPE},
        {{}, ITEM_PISTOL},   // the starting pistol with its bullets
    };
    for (const Case& c : cases) {
        Edict* player = EnterDeathmatch();
        // The start gives 40 bullets, so rows that must get past the Tommygun and the pistol set
        // bullets to 0. The pistol's clip still holds 10 then, yet the pipe is expected: the
        // choice goes by carried bullets, not by loaded ones.
        for (const auto& [item, count] : c.counts) {
            Count(player, item) = count;
        }
        Weapon_SelectBest(player);
        EXPECT_EQ(player->client->newweapon, Item(c.expected)) << Item(c.expected)->pickup_name;
    }
}

TEST_F(WeaponSelectTest, Dropping) {
    Edict* player = EnterDeathmatch();
    GameClient* client = player->client;
    // With a single pistol, and that one in hand, the drop is refused with a message and the count
    // stays at 1.
    Weapon_Drop(player, Item(ITEM_PISTOL));
    EXPECT_EQ(LastPrint(), "Can't drop current weapon\n");
    EXPECT_EQ(Count(player, ITEM_PISTOL), 1);

    Count(player, ITEM_SHOTGUN) = 1;
    // Taken before the drop, so the test checks the change and not a total.
    const int before = CountClass("weapon_shotgun");
    Weapon_Drop(player, Item(ITEM_SHOTGUN));
    EXPECT_EQ(Count(player, ITEM_SHOTGUN), 0);
    EXPECT_EQ(CountClass("weapon_shotgun"), before + 1);
    Weapon_Drop(player, Item(ITEM_SHOTGUN));   // none left: nothing, never below 0
    EXPECT_EQ(Count(player, ITEM_SHOTGUN), 0);
    EXPECT_EQ(CountClass("weapon_shotgun"), before + 1);

    // Weapons stay: nothing is dropped.
    player = EnterDeathmatch({{"dmflags", "4"}});
    Count(player, ITEM_SHOTGUN) = 1;
    Weapon_Drop(player, Item(ITEM_SHOTGUN));
    EXPECT_EQ(Count(player, ITEM_SHOTGUN), 1);
    (void)client;
}

TEST_F(WeaponSelectTest, PickingUpWeapons) {
    // A new Shotgun with 95 shells of 100: the count is capped, then the clip takes 8.
    Edict* player = Enter();
    GameClient* client = player->client;
    Count(player, ITEM_SHELLS) = 95;
    EXPECT_EQ(Weapon_Pickup(WeaponEntity(ITEM_SHOTGUN), player), 1);
    EXPECT_EQ(client->pers.clip[CLIP_SHOTGUN], 8);
    // 95 plus the shells that come with the gun is cut to 100, and the 8 loaded from there leave
    // 92. The cap applies before loading, so clip and inventory together hold 100.
    EXPECT_EQ(Count(player, ITEM_SHELLS), 92);
    EXPECT_EQ(client->newweapon, Item(ITEM_SHOTGUN));   // single player: new weapons come up

    // A new Tommygun with 20 bullets: 40, all into the clip.
    Count(player, ITEM_BULLETS) = 20;
    EXPECT_EQ(Weapon_Pickup(WeaponEntity(ITEM_TOMMYGUN), player), 1);
    EXPECT_EQ(client->pers.clip[CLIP_TOMMYGUN], 40);
    EXPECT_EQ(Count(player, ITEM_BULLETS), 0);
}

// Tells the fate of the picked-up entity by its state: a think of Item_Respawn means it will come
// back, and FL_ITEM_KEPT without that think means it stays for others. Weapon_Pickup returns 1
// when taken and 0 when refused.
TEST_F(WeaponSelectTest, PickupInDeathmatch) {
    struct Case {
        const char* label;
        const char* dmflags;
        bool owned;
        int spawnflags;
        int expected;
        bool respawns;   // hidden and thinking
        bool kept;       // flagged to stay
    };
    const Case cases[] = {
        {"new map weapon respawns", "0", false, 0, 1, true, false},
        {"weapons stay: a map weapon stays", "4", false, 0, 1, false, true},
        {"weapons stay: an owned map weapon is refused", "4", true, 0, 0, false, false},
        {"weapons stay: an owned dropped weapon is taken", "4", true, ITEM_DROPPED, 1, false, false},
        {"a player's dropped weapon never respawns", "0", false, ITEM_DROPPED_PLAYER, 1, false, false},
    };
    for (const Case& c : cases) {
        Edict* player = EnterDeathmatch({{"dmflags", c.dmflags}});
        GameClient* client = player->client;
        Count(player, ITEM_SHOTGUN) = c.owned ? 1 : 0;
        // The spawnflags separate a weapon placed by the map (0) from a dropped one. Under
        // weapons-stay, an owner may take only the dropped kind.
        Edict* gun = WeaponEntity(ITEM_SHOTGUN, c.spawnflags);
        EXPECT_EQ(Weapon_Pickup(gun, player), c.expected) << c.label;
        EXPECT_EQ(gun->think == Item_Respawn, c.respawns) << c.label;
        // The flag alone is not enough; the think is tested as well so that a weapon waiting to
        // respawn is not counted as kept.
        EXPECT_EQ((gun->flags & FL_ITEM_KEPT) != 0 && gun->think != Item_Respawn, c.kept) << c.label;
        if (c.expected && !c.owned) {
            // Deathmatch takes a new weapon up only from the pistol or the pipe.
            EXPECT_EQ(client->newweapon, Item(ITEM_SHOTGUN)) << c.label;
        }
    }
    // Unlimited ammunition gives 1000 rounds, capped at the maximum.
    Edict* player = EnterDeathmatch({{"dmflags", "8192"}});
    EXPECT_EQ(Weapon_Pickup(WeaponEntity(ITEM_SHOTGUN), player), 1);
    // The sum is checked because the pickup also loads the clip: with 8 in the clip, 92 remain in
    // the inventory.
    EXPECT_EQ(Count(player, ITEM_SHELLS) + player->client->pers.clip[CLIP_SHOTGUN], 100);

    // Holding the Tommygun, a new Shotgun is not drawn in deathmatch.
    player = EnterDeathmatch();
    // Set by hand so that the weapon held is neither the pistol nor the pipe. The pickup still
    // happens, but no change is requested.
    player->client->pers.weapon = Item(ITEM_TOMMYGUN);
    Weapon_Pickup(WeaponEntity(ITEM_SHOTGUN), player);
    EXPECT_EQ(player->client->newweapon, nullptr);
}

// Only an empty clip is filled: 50 bullets give 10 and leave 40, and 7 give 7 and leave none. A
// clip with 3 rounds is not topped up, and a count of -5 loads nothing and stays as it is.
TEST_F(WeaponSelectTest, RefillClipNeverGoesNegative) {
    Edict* player = EnterDeathmatch();
    GameClient* client = player->client;
    struct Case {
        int ammo, clip, expected_clip, expected_ammo;
    };
    const Case cases[] = {{50, 0, 10, 40}, {7, 0, 7, 0}, {50, 3, 3, 50}, {-5, 0, 0, -5}};
    for (const Case& c : cases) {
        Count(player, ITEM_BULLETS) = c.ammo;
        client->pers.clip[CLIP_PISTOL] = c.clip;
        Weapon_RefillClip(client, Item(ITEM_PISTOL), Item(ITEM_BULLETS));
        EXPECT_EQ(client->pers.clip[CLIP_PISTOL], c.expected_clip) << c.ammo;
        EXPECT_EQ(Count(player, ITEM_BULLETS), c.expected_ammo) << c.ammo;
    }
    client->pers.clip[CLIP_NONE] = 0;
    Weapon_RefillClip(client, Item(ITEM_PIPE), Item(ITEM_BULLETS));
    EXPECT_EQ(client->pers.clip[CLIP_NONE], 0);
}

// The offset is forward, side and up. Forward adds 8 to x, giving 108, and up adds 16 to z. The
// side part follows the hand: 8 times right (0, -1, 0) is -8 in y for hand 0, is negated to 8 for
// hand 1, and is dropped for hand 2.
TEST_F(WeaponSelectTest, ProjectSourceFollowsTheHand) {
    Edict* player = EnterDeathmatch();
    GameClient* client = player->client;
    const Vector3 origin = {100, 0, 0};
    const Vector3 forward = {1, 0, 0};
    const Vector3 right = {0, -1, 0};
    const Vector3 offset = {8, 8, 16};
    const float expected_y[] = {-8.0f, 8.0f, 0.0f};   // right, left, centre
    for (int hand = 0; hand < 3; ++hand) {
        client->pers.hand = hand;
        const Vector3 p = Weapon_ProjectSource(client, origin, offset, forward, right);
        EXPECT_FLOAT_EQ(p[0], 108.0f);
        EXPECT_FLOAT_EQ(p[1], expected_y[hand]) << hand;
        EXPECT_FLOAT_EQ(p[2], 16.0f);
    }
}

TEST_F(WeaponSelectTest, NoiseIsRecordedAtThePlayer) {
    Edict* player = Enter();
    player->s.origin = {1, 2, 3};
    // The position passed in differs from the player's on purpose: the recorded origin must be the
    // player's own. The noise stays valid for two seconds of level time.
    Player_MakeNoise(player, {50, 50, 50}, 0);
    EXPECT_EQ(player->noise_origin, (Vector3{1, 2, 3}));
    EXPECT_EQ(player->noise_kind, 0);
    EXPECT_FLOAT_EQ(player->noise_time, level.time + 2.0f);

    // A fresh game, so noise_time starts at 0 and still being 0 after the first call shows that
    // the noise was ignored.
    player = EnterDeathmatch();
    Player_MakeNoise(player, {}, 0);   // deathmatch: only gunshots
    EXPECT_FLOAT_EQ(player->noise_time, 0.0f);
    Player_MakeNoise(player, {}, NOISE_GUNSHOT);
    EXPECT_EQ(player->noise_kind, NOISE_GUNSHOT);
}

TEST_F(WeaponSelectTest, OneFlashlightSpotPerPlayer) {
    Edict* player = Enter();
    player->client->flashlight = 1;
    // Every command places the spot; many commands in one frame (0 ms
    // commands cost no time) move the same spot.
    for (int i = 0; i < 50; ++i) {
        Player_FlashlightThink(player);
    }
    int spots = 0;
    for (int i = 0; i < exports->num_edicts; ++i) {
        // The spot is recognised by its think function. in_use is tested too, because a freed slot
        // is not a live entity whatever its fields still hold.
        spots += g_edicts[i].in_use && g_edicts[i].think == Player_FlashlightSpotThink;
    }
    EXPECT_EQ(spots, 1);
    RunFrames(3);
    // With the light off, the test places no more spots, and three frames must be enough for the
    // old one to be gone.
    player->client->flashlight = 0;
    RunFrames(3);
    spots = 0;
    for (int i = 0; i < exports->num_edicts; ++i) {
        spots += g_edicts[i].in_use && g_edicts[i].think == Player_FlashlightSpotThink;
    }
    EXPECT_EQ(spots, 0);
}

}  // namespace
