// The world entity's spawn function: level-wide configstrings, the status
// bar, gravity, precaches and light styles.
#include <cstdio>
#include <cstring>

#include "shared/config_strings.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/text/captions.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/level/spawn.h"
#include "game/text/text_files.h"
#include "game/level/translate.h"
#include "game/player/player_chat.h"
#include "game/services/player_services.h"
#include "game/player/player_talk.h"
#include "game/services/world_services.h"

namespace {

// Configstring rows the world writes that have no name of their own.
constexpr int CONFIG_MAXCLIENTS = 30;

// The adjacent literals join into one string, so each piece ends in a space to keep the words on
// either side of the seam apart.
constexpr const char* STATUS_BAR_SINGLE =
    "yb\t-24 xv\t0 hnum xv\t50 pic 0 if 2 \txv\t100 \tanum 2 \txv\t150 \tpic 2 endif if 2 \txv\t160 \twanum "
    "endif xv\t350 cnum xv\t400 pic 0 talk hire if 4 \txv\t200 \trnum \txv\t250 \tpic 4 endif if 6 \txv\t296 "
    "\tpic 6 endif yb\t-50 if 17 \txv\t0 \tpic 7 \txv\t26 \tyb\t-42 \tstat_string 8 7 \tyb\t-50 endif if 9 "
    "\txv\t262 \tnum\t2\t10 \txv\t296 \tpic\t9 endif if 11 \txv\t148 \tpic\t11 endif ";

// Differs from the single player bar in one place: `frags` at 350 replaces `cnum` and the picture
// at 400.
constexpr const char* STATUS_BAR_DEATHMATCH =
    "yb\t-24 xv\t0 hnum xv\t50 pic 0 if 2 \txv\t100 \tanum 2 \txv\t150 \tpic 2 endif if 2 \txv\t160 \twanum "
    "endif xv 350 frags talk hire if 4 \txv\t200 \trnum \txv\t250 \tpic 4 endif if 6 \txv\t296 "
    "\tpic 6 endif yb\t-50 if 17 \txv\t0 \tpic 7 \txv\t26 \tyb\t-42 \tstat_string 8 7 \tyb\t-50 endif if 9 "
    "\txv\t262 \tnum\t2\t10 \txv\t296 \tpic\t9 endif if 11 \txv\t148 \tpic\t11 endif ";

// Keeps `cnum` and the picture at 400 but leaves out `talk hire`, and ends with the `bagcash` and
// `teams` entries. The team names contain quotes because they are part of the layout text.
constexpr const char* STATUS_BAR_TEAMS =
    "yb\t-24 xv\t0 hnum xv\t50 pic 0 if 2 \txv\t100 \tanum 2 \txv\t150 \tpic 2 endif if 2 \txv\t160 \twanum "
    "endif xv\t350 cnum xv\t400 pic 0  if 4 \txv\t200 \trnum \txv\t250 \tpic 4 endif if 6 \txv\t296 "
    "\tpic 6 endif yb\t-50 if 17 \txv\t0 \tpic 7 \txv\t26 \tyb\t-42 \tstat_string 8 7 \tyb\t-50 endif if 9 "
    "\txv\t262 \tnum\t2\t10 \txv\t296 \tpic\t9 endif if 11 \txv\t148 \tpic\t11 endif "
    "bagcash teams \"Zavodoz\" \"Zorod'u Rude\" ";

constexpr const char* PRECACHE_SOUNDS[] = {
    "actors/player/male/fry.wav",
    "*death1.wav", "*death2.wav", "*death3.wav", "*death4.wav",
    "*gurp1.wav", "*gurp2.wav",
    "*jump1.wav", "*jump2.wav", "*jump3.wav",
    "*pain25_1.wav", "*pain25_2.wav", "*pain50_1.wav", "*pain50_2.wav",
    "*pain75_1.wav", "*pain75_2.wav", "*pain100_1.wav", "*pain100_2.wav",
    "actors/player/male/gasp1.wav", "actors/player/male/gasp2.wav",
    "world/trash1.wav", "world/trash2.wav", "world/trash3.wav",
    "world/crate1.wav", "world/crate2.wav", "world/crate3.wav",
    "weapons/bullethit_tin.wav", "weapons/bullethit_tin2.wav", "weapons/bullethit_tin3.wav",
    "weapons/ric1.wav", "weapons/ric2.wav", "weapons/ric3.wav",
};

constexpr const char* PRECACHE_VIEW_MODELS[] = {
    "#w_pipe.mdx", "#w_pistol.mdx", "#w_shotgun.mdx", "#w_tommygun.mdx",
    "#w_heavy machinegun.mdx", "#w_grenade launcher.mdx", "#w_bazooka.mdx", "#w_flamethrower.mdx",
};

// Each letter of a pattern is one brightness step, from 'a' for dark through 'm' for normal to 'z'
// for brightest. Style 9, for instance, is dark for eight steps and then bright for eight. The
// number is stored with the pattern because the list jumps from 20 to 63.
struct LightStyle {
    int style;
    const char* pattern;
};
constexpr LightStyle LIGHT_STYLES[] = {
    {0, "m"},
    {1, "mmnmmommommnonmmonqnmmo"},
    {2, "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba"},
    {3, "mmmmmaaaaammmmmaaaaaabcdefgabcdefg"},
    {4, "mamamamamama"},
    {5, "jklmnopqrstuvwxyzyxwvutsrqponmlkj"},
    {6, "nmonqnmomnmomomno"},
    {7, "mmmaaaabcdefgmmmmaaaammmaamm"},
    {8, "mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa"},
    {9, "aaaaaaaazzzzzzzz"},
    {10, "mmamammmmammamamaaamammma"},
    {11, "abcdefghijklmnopqrrqponmlkjihgfedcba"},
    {12, "mmnommomhkmmomnonmmonqnmmo"},
    {13, "kmamaamakmmmaakmamakmakmmmma"},
    {14, "kmmmakakmmaaamammamkmamakmmmma"},
    {15, "mmnnoonnmmmmmmmmmnmmmmnonmmmmmmm"},
    {16, "mmmmnonmmmmnmmmmmnonmmmmmnmmmmmmm"},
    {17, "zzzzzzzzaaaaaaaa"},
    {18, "zzzzzzzzaaaaaaaaaaaaaaaa"},
    {19, "aaaaaaaazzzzzzzzaaaaaaaa"},
    {20, "aaaaaaaaaaaaaaaazzzzzzzz"},
    {63, "a"},
};

}  // namespace

// Works in a fixed order: refuse an unsuitable map, clear what the last level left, load the text
// files, then publish configstrings and register sounds and models. The values come from the
// world's own fields and from `spawn_temp`, so both must be filled in before the call.
void Spawn_worldspawn(Edict* ent) {
    // `count` is also the episode number stored further down, so only maps with episode 0 can be
    // played in deathmatch.
    if (G_IsDeathmatch() && ent->count != 0) {
        G_Error("\nCannot play this map in DEATHMATCH mode.\n");
    }
    if (!G_IsDeathmatch()) {
        // Forced at every world spawn outside deathmatch, so flags set for an earlier deathmatch
        // game do not carry over.
        g_engine.cvar_force_set("dmflags", "784");
    }

    NAV_NextLevelSerial();
    Caption_Reset();
    Talk_ResetLevel();

    ent->movetype = MOVETYPE_PUSH;
    ent->solid = SOLID_BSP;
    ent->in_use = 1;
    ent->s.model_index = 1;

    // Both blocks are cleared only if they exist. The records are wiped as raw bytes, so all zeros
    // has to remain a valid empty state for SightingRecord.
    if (g_sighting_pool) {
        std::memset(static_cast<void*>(g_sighting_pool), 0, sizeof(SightingRecord) * SIGHTING_POOL_SIZE);
    }
    if (level_spare_block) {
        std::memset(level_spare_block, 0, LEVEL_SPARE_BLOCK_SIZE);
    }
    Light_ResetFlares();
    level.light_source_count = 0;
    level.episode = ent->count;
    Team_ResetScores();
    Player_ClearLightPaint();
    Chat_ResetLevel();
    Vote_ResetLevel();

    Player_InitBodyQueue();
    // The character map is loaded ahead of the text files, and Trans_LoadMessages passes its file
    // through Text_ConvertCharset, so keep this order. Until Trans_LoadMessages runs, prints are
    // still looked up in the pairs of the previous load.
    Text_LoadCharmap();
    Item_RegisterNames();
    Caption_LoadFile();
    EP_LoadJournal();
    Trans_LoadMessages();

    // Without the key, `level.nextmap` keeps the value it already has.
    if (spawn_temp.nextmap) {
        Str_Copy(level.nextmap, spawn_temp.nextmap, sizeof(level.nextmap));
    }
    // A titled map sets both the configstring and the stored name. Without a title only the stored
    // name is filled, from the map name, and the configstring is not written here.
    if (ent->message && ent->message[0]) {
        g_engine.set_config_string(CONFIG_LEVEL_NAME, ent->message);
        Str_Copy(level.level_name, ent->message, sizeof(level.level_name));
    } else {
        Str_Copy(level.level_name, level.mapname, sizeof(level.level_name));
    }

    // The fog settings travel in rows named for the sky: density in CONFIG_SKY_MOTION, the three
    // fogval components in CONFIG_SKY_AXIS, and the second set in the rows ending in 2. A density
    // of 0.5 is sent as "0.500000". The rows are written for every map, so old fog does not
    // linger.
    char text[MAX_FORMAT_CHARS];
    Com_sprintf(text, sizeof(text), "%f", spawn_temp.fogdensity);
    g_engine.set_config_string(CONFIG_SKY_MOTION, text);
    Com_sprintf(text, sizeof(text), "%f %f %f", spawn_temp.fogval[0], spawn_temp.fogval[1], spawn_temp.fogval[2]);
    g_engine.set_config_string(CONFIG_SKY_AXIS, text);
    Com_sprintf(text, sizeof(text), "%f", spawn_temp.fogdensity2);
    g_engine.set_config_string(CONFIG_SKY_MOTION2, text);
    Com_sprintf(text, sizeof(text), "%f %f %f", spawn_temp.fogval2[0], spawn_temp.fogval2[1],
                spawn_temp.fogval2[2]);
    g_engine.set_config_string(CONFIG_SKY_AXIS2, text);
    // The whole `&&` test is the condition of the choice, so a missing and an empty sky name both
    // give "sr".
    g_engine.set_config_string(CONFIG_SKY, spawn_temp.sky && spawn_temp.sky[0] ? spawn_temp.sky : "sr");
    Com_sprintf(text, sizeof(text), "%i", ent->sounds);
    g_engine.set_config_string(CONFIG_CD_TRACK, text);
    // The cvar holds a float, so it is cast to suit "%i"; 8.0 is sent as "8".
    Com_sprintf(text, sizeof(text), "%i", static_cast<int>(gv.maxclients->value));
    g_engine.set_config_string(CONFIG_MAXCLIENTS, text);

    const char* status_bar = STATUS_BAR_SINGLE;
    // The teamplay setting counts only within deathmatch; in other games the single player bar
    // stays whatever its value.
    if (G_IsDeathmatch()) {
        status_bar = gv.teamplay->value != 0.0f ? STATUS_BAR_TEAMS : STATUS_BAR_DEATHMATCH;
    }
    g_engine.set_config_string(CONFIG_STATUS_BAR, status_bar);

    // The cvar outlives the level, so a map without its own gravity must set 800 again or it would
    // inherit the previous map's value.
    g_engine.cvar_set("sv_gravity", spawn_temp.gravity && spawn_temp.gravity[0] ? spawn_temp.gravity : "800");

    for (const char* sound : PRECACHE_SOUNDS) {
        g_engine.register_sound(sound);
    }
    for (const char* model : PRECACHE_VIEW_MODELS) {
        g_engine.register_model(model);
    }
    // The style number is an offset from the first light style row, so 63 lands 63 rows after it
    // and rows 21 to 62 are not written here.
    for (const LightStyle& style : LIGHT_STYLES) {
        g_engine.set_config_string(CONFIG_LIGHTSTYLES + style.style, style.pattern);
    }
}
