/*
 * Decides when a deathmatch level ends, which map follows, and what is reset on the way out.
 * G_RunFrame calls the rules check at the end of a normal frame; a limit that is reached picks a
 * target entity and starts the intermission. Once level.exit_intermission is set, a later frame
 * calls G_ExitLevel instead, which queues the map command and clears the level's leftover state.
 * The two halves share the global level record, above all intermission_time and changemap.
 */
#include "game/level/level_rules.h"

#include <cstdio>
#include <cstring>

#include "game/services/character_services.h"
#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/player/player_intermission.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "shared/message_kinds.h"
#include "shared/shared.h"
#include "shared/dm_flags.h"

namespace {


// A limit variable's value; at or below 0 the limit is off.
float LimitValue(const ConsoleVariable* var) {
    // A missing variable and a negative value both come out as 0, so callers have one value to
    // test for "off".
    return var && var->value > 0.0f ? var->value : 0.0f;
}

bool ReachedFragLimit(float limit) {
    for (int i = 0; i < game.maxclients; ++i) {
        // Slot 0 of the entity array is the world; players hold slots 1 to maxclients.
        const Edict* ent = &g_edicts[i + 1];
        if (ent->in_use && ent->client && static_cast<float>(ent->client->resp.score) >= limit) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool G_IsLevelName(const char* name) {
    if (!name || !name[0]) {
        return false;
    }
    int length = 0;
    for (const char* p = name; *p; ++p, ++length) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // The length counts the characters before this one, so the 63rd passes with 62 and a 64th
        // fails with 63. The loop stops at the terminator, so c is never 0 here; strchr would
        // accept a 0 as part of its set.
        if (length >= 63 || (!letter_or_digit && !std::strchr("_-./*$+", c))) {
            return false;
        }
    }
    return true;
}

// The level-change entity that ends a deathmatch level: a new one for the
// chosen map, or the level's own first one when nothing else names a map.
static Edict* ChangeLevelTarget() {
    const int dmflags = gv.dmflags ? static_cast<int>(gv.dmflags->value) : 0;
    const char* name = level.mapname;
    if (!(dmflags & DF_SAME_LEVEL)) {
        // The sources are tried in order: the cycle file, the level's nextmap, then a
        // target_changelevel placed in the map. With DF_SAME_LEVEL set, or with none of the three,
        // the current map's name is kept.
        if (const char* cycled = G_NextMapFromCycle(level.mapname)) {
            name = cycled;
        } else if (level.nextmap[0]) {
            name = level.nextmap;
        } else if (Edict* own = G_FindByField(nullptr, &Edict::classname, "target_changelevel")) {
            return own;
        }
    }
    Edict* target = ED_Alloc();
    target->classname = "target_changelevel";
    target->map = G_CopyString(name);
    return target;
}

void G_EndDeathmatchLevel() {
    Edict* target = ChangeLevelTarget();
    // The level's own entity may have no map set, hence the test before printing.
    if (target->map) {
        g_engine.debug_print("DM changelevel: %s (time: %i secs)\n", target->map, static_cast<int>(level.time));
    }

    char text[64];
    // The remainder is 0 to 3, so the sound is one of vandrel2.wav to vandrel5.wav.
    std::snprintf(text, sizeof(text), "play world/vandrel%i.wav", Com_Random15() % 4 + 2);
    // The kind byte and the string form one message, which the multicast then sends; nothing else
    // may be written in between.
    g_engine.write_byte(svc_stufftext);
    g_engine.write_string(text);
    g_engine.send_multicast(Vector3{}, MC_ALL);

    Player_BeginIntermission(target);
}

void G_CheckDeathmatchRules() {
    // A set intermission_time means the level has already ended; without this test a limit that
    // stays exceeded would end it again on each frame.
    if (level.intermission_time != 0.0f || !G_IsDeathmatch()) {
        return;
    }
    const float timelimit = LimitValue(gv.timelimit);
    // The limit is in minutes and level.time in seconds: a timelimit of 20 ends the level at 1200.
    // Returning after a hit keeps a second limit from starting another intermission in the same
    // frame.
    if (timelimit != 0.0f && level.time >= timelimit * 60.0f) {
        g_engine.broadcast_print(2, "Timelimit hit.\n");
        G_EndDeathmatchLevel();
        return;
    }
    const float fraglimit = LimitValue(gv.fraglimit);
    if (fraglimit != 0.0f && ReachedFragLimit(fraglimit)) {
        g_engine.broadcast_print(2, "Fraglimit hit.\n");
        G_EndDeathmatchLevel();
        return;
    }
    const float cashlimit = LimitValue(gv.cashlimit);
    // Either team's bank is enough; the two are not added together.
    if (cashlimit != 0.0f &&
        (static_cast<float>(team_cash.bank[1]) >= cashlimit || static_cast<float>(team_cash.bank[2]) >= cashlimit)) {
        g_engine.broadcast_print(2, "Cashlimit hit.\n");
        G_EndDeathmatchLevel();
    }
}

void G_ExitLevel() {
    // Only a plain level name becomes command text; anything else (a quote or
    // ";" would add commands) plays the current map again.
    const char* map = level.changemap;
    if (!G_IsLevelName(map)) {
        g_engine.debug_print("Bad level name \"%.63s\": the level starts again\n", map ? map : "");
        map = level.mapname;
    }
    // The current map's name has to pass the same test before it is quoted into a command. If it
    // fails too, no command is queued, but the clean-up below still runs.
    if (G_IsLevelName(map)) {
        char command[256];
        std::snprintf(command, sizeof(command), "gamemap \"%s\"\n", map);
        g_engine.add_command_text(command);
    }
    // Reset before G_EndClientFrames, so the players' frame ends already see the intermission as
    // over. Clearing exit_intermission keeps the next frame from exiting again.
    level.intermission_time = 0.0f;
    level.changemap = nullptr;
    level.exit_intermission = 0;
    G_EndClientFrames();

    level.camera_active = 0.0f;
    level.notice_countdown = 0;
    level.notice_time = 0.0f;
    level.unit_flags = 0;
    level.fade[0] = 0.0f;
    level.fade[1] = 0.0f;

    if (level.weapons_holstered) {
        // The first player gets back the weapon the level had holstered; one
        // he came in with put away stays put away.
        const bool taken = level.weapons_holstered == WEAPONS_HOLSTERED_TAKEN;
        level.weapons_holstered = 0;
        if (taken && g_edicts[1].in_use && g_edicts[1].client) {
            Player_ApplyHolster(&g_edicts[1]);
        }
    }
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* ent = &g_edicts[i + 1];
        // Health above the maximum does not carry over: a player at 150 with a maximum of 100
        // leaves with 100.
        if (ent->in_use && ent->client && ent->health > ent->client->pers.health_max) {
            ent->health = ent->client->pers.health_max;
        }
    }
    NAV_FreeNodeSet(level.node_set);
    // ShutdownGame frees level.node_set as well, so a stale pointer here would be freed twice.
    level.node_set = nullptr;
}
