// The layout texts the game sends a player: the deathmatch scoreboard, the
// team scoreboard with the spectator menu and the chase banner, and the
// journal screen; and the "score" and "help" commands that show them.
//
// Every text stays within LAYOUT_MAX - 1 characters: rows that do not fit end
// the list, and quoted texts never carry a '"' of their own.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/services/episode_services.h"
#include "game/base/game.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/world_services.h"
#include "shared/message_kinds.h"

namespace {

constexpr int NEW_REVISION = 114;
constexpr int TEAM_COUNT = 2;
constexpr int FRAMES_PER_MINUTE = 600;
constexpr int TOTAL_LINE_ROOM = 30;
constexpr int JOURNAL_TEXT = 512;

// The key is taken once, while collecting, so the order and the score column that prints it in
// realistic mode agree.
struct Ranked {
    Edict* ent;
    int key;
};

// Entity 0 is the world, so entity 1 is client slot 0.
int Slot(const Edict* e) {
    return G_EntityNumber(e) - 1;
}

// Newer clients get "ds" rows, which carry the slot instead of the name; older ones get the row
// spelled out as text.
bool NewerClient(const Edict* ent) {
    return ent->client->pers.version >= NEW_REVISION;
}

bool RealMode() {
    return Player_IsSet(gv.dm_realmode);
}

// The respawn record's counter: deaths in realistic deathmatch, cash
// deposited in team play.
int Deposited(const Edict* e) {
    return e->client->resp.deposited;
}

// The viewer's colour wins when the viewer is also the killer. A null killer matches no row.
const char* RowColour(const Edict* row, const Edict* viewer, const Edict* killer) {
    if (row == viewer) {
        return "990";
    }
    return row == killer ? "960" : "999";
}

// Players in use (team -1: all), best first; ties keep entity order.
int RankPlayers(Ranked* out, int team, int (*key)(const Edict*)) {
    int count = 0;
    for (int i = 1; i <= game.maxclients; ++i) {
        Edict* e = &g_edicts[i];
        if (!e->in_use || !e->client) {
            continue;
        }
        if (team >= 0 && e->client->pers.team != team) {
            continue;
        }
        // out must have room for game.maxclients entries; the callers here pass arrays of
        // MAX_GAME_CLIENTS.
        out[count++] = {e, key(e)};
    }
    std::stable_sort(out, out + count, [](const Ranked& a, const Ranked& b) { return a.key > b.key; });
    return count;
}

// Realistic mode ranks by score less deaths: a score of 10 with 4 deaths ranks as 6.
int ScoreKey(const Edict* e) {
    return RealMode() ? e->client->resp.score - Deposited(e) : e->client->resp.score;
}

// Hits and cash weigh the same: a score of 5 with 200 deposited ranks as 205.
int TeamKey(const Edict* e) {
    return e->client->resp.score + Deposited(e);
}

// The clamp keeps the number within the four columns of the text rows.
int Ping(const Edict* e) {
    return std::clamp(e->client->ping, 0, 9999);
}

// Only writes the message; a caller has to send it, as Hud_ShowScoreboard and Hud_JournalScreen
// do.
void WriteLayout(const LayoutText& text) {
    g_engine.write_byte(svc_layout);
    g_engine.write_string(text.text);
}

bool Chasing(const GameClient* client) {
    return client->chase_target != nullptr;
}

// The spectator's menu of the team scoreboard; returns the y below it.
void AddSpectatorMenu(GameClient* client, LayoutText& out) {
    static constexpr const char* LINES[] = {"You are a spectator!", "Press the corresponding number to join a team.",
                                            "Valid teams are:"};
    // The three lines take y -90, -60 and -30 and the teams 0 and 20, which keeps the menu above
    // the team tables that then start at 70.
    int y = -90;
    for (const char* line : LINES) {
        // Half the line at 10 units a character centres it: 20 characters start at -100.
        out.Add("xm %i yv %i dmstr 999 \"%s\" ", -5 * static_cast<int>(std::strlen(line)), y, line);
        y += 30;
    }
    for (int t = 1; t <= TEAM_COUNT; ++t) {
        Ranked members[MAX_GAME_CLIENTS];
        const int count = RankPlayers(members, t, TeamKey);
        char name[32];
        Hud_QuotedText(name, sizeof(name), TEAM_NAMES[t].data());
        out.Add("xm %i yv %i dmstr 999 \"%i - %-14s (%i plyrs)\" ", -150, y, t, name, count);
        y += 20;
    }
    if (!Chasing(client)) {
        static constexpr const char* CHASE = "[hit ACTIVATE to chase]";
        out.Add("xm %i yb -50 dmstr 773 \"%s\" ", -5 * static_cast<int>(std::strlen(CHASE)), CHASE);
    }
}

}  // namespace

// Adds a piece whole or not at all, so a layout never ends in half a command. On failure text and
// length stay as they were.
bool LayoutText::Add(const char* fmt, ...) {
    char piece[LAYOUT_MAX];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(piece, sizeof(piece), fmt, args);
    va_end(args);
    // vsnprintf returns the length the full piece needs, so n at or above the buffer size means it
    // was cut; a negative n is a formatting error.
    if (n < 0 || n >= static_cast<int>(sizeof(piece)) || !Fits(n)) {
        return false;
    }
    // Copies the ending zero too, but length leaves it out, so the next piece writes over it.
    std::memcpy(text + length, piece, static_cast<size_t>(n) + 1);
    length += n;
    return true;
}

// Copies up to the first '"' rather than dropping just that character: ab"cd becomes ab. A null
// text gives an empty one. With a positive size the result always ends in a zero; otherwise dest
// is not touched.
void Hud_QuotedText(char* dest, int size, const char* text) {
    if (size <= 0) {
        return;
    }
    int n = 0;
    for (; text && text[n] && text[n] != '"' && n < size - 1; ++n) {
        dest[n] = text[n];
    }
    dest[n] = 0;
}

void Hud_BuildDeathmatchScoreboard(Edict* ent, Edict* killer, LayoutText& out) {
    Ranked ranked[MAX_GAME_CLIENTS];
    const int total = RankPlayers(ranked, -1, ScoreKey);
    const bool newer = NewerClient(ent);
    const bool realmode = RealMode();
    const int max_rows = std::min(total, newer ? 14 : 7);

    if (max_rows > 0) {
        out.Add("leader %i ", Slot(ranked[0].ent));
    }
    const char* title = newer ? (realmode ? "NAME         ping hits score" : "NAME         ping time  hits")
                              : (realmode ? "            NAME   ping  hits  score" : "            NAME   ping  time   hits");
    out.Add("xr %i yv %i dmstr 442 \"%s\" ", -370, -88, title);

    int rows = 0;
    for (; rows < max_rows; ++rows) {
        const Edict* e = ranked[rows].ent;
        const GameClient* cl = e->client;
        // Minutes are rounded down: 1500 frames since entering give 2.
        const int first = realmode ? cl->resp.score : (level.framenum - cl->resp.enterframe) / FRAMES_PER_MINUTE;
        const int second = realmode ? ranked[rows].key : cl->resp.score;
        const int y = -60 + 16 * rows;
        const char* colour = RowColour(e, ent, killer);
        bool added;
        if (newer) {
            added = out.Add("yv %i ds %s %i %i %i %i ", y, colour, Slot(e), Ping(e), first, second);
        } else {
            char name[sizeof(cl->pers.netname)];
            Hud_QuotedText(name, sizeof(name), cl->pers.netname);
            added = out.Add("yv %i dmstr %s \"%16s   %4i   %3i   %4i\" ", y, colour, name, Ping(e), first, second);
        }
        if (!added) {
            break;
        }
    }
    // rows counts the rows really written, so this also covers a list cut short by a full layout,
    // and the line lands right below the last row.
    if (rows < total && out.Fits(TOTAL_LINE_ROOM)) {
        out.Add("yv %i dmstr 999 \" ( %i total players )\" ", 16 * rows - 60, total);
    }
}

// The banner and the menu are added before team 1 and team 2, so when room runs out the later
// parts are lost. The first table piece that does not fit ends the build.
void Hud_BuildTeamScoreboard(Edict* ent, Edict* killer, LayoutText& out) {
    GameClient* client = ent->client;
    if (Chasing(client) && client->chase_target->client) {
        char name[sizeof(client->pers.netname)];
        Hud_QuotedText(name, sizeof(name), client->chase_target->client->pers.netname);
        out.Add("xm -80 yb -68 dmstr 773 \"Chasing %s\" xm -230 yb -40 dmstr 552 "
                "\".. use [ and ] to cycle, ACTIVATE to disable ..\" ",
                name);
    }
    const bool spectator = client->pers.team == 0;
    const bool menu = client->show_scores && spectator;
    if (menu) {
        AddSpectatorMenu(client, out);
    }

    const bool newer = NewerClient(ent);
    const int max_rows = spectator ? (newer ? 7 : 3) : (newer ? 10 : 5);
    // Only the open menu moves the tables down, while the row limit is lower for any spectator.
    const int top = menu ? 70 : -60;
    for (int t = 1; t <= TEAM_COUNT; ++t) {
        const int x = t == 1 ? -300 : 20;
        char team_name[32];
        Hud_QuotedText(team_name, sizeof(team_name), TEAM_NAMES[t].data());
        if (!out.Add("xm %i yv %i tscore %i xm %i dmstr 677 \"%s\" teampic %i ", x, top, t, x + 90, team_name, t) ||
            !out.Add("yv %i dmstr 663 \"%s\" ", top + 30, "NAME         ping hits depst")) {
            return;
        }
        Ranked members[MAX_GAME_CLIENTS];
        const int count = RankPlayers(members, t, TeamKey);
        int rows = 0;
        for (; rows < std::min(count, max_rows); ++rows) {
            const Edict* e = members[rows].ent;
            const GameClient* cl = e->client;
            // 46 clears the team line at top and the column titles at top + 30: with top at -60
            // the rows start at -14.
            const int y = top + 46 + 16 * rows;
            const char* colour = RowColour(e, ent, killer);
            bool added;
            if (newer) {
                added = out.Add("yv %i ds %s %i %i %i %i ", y, colour, Slot(e), Ping(e), cl->resp.score, Deposited(e));
            } else {
                char name[sizeof(cl->pers.netname)];
                Hud_QuotedText(name, sizeof(name), cl->pers.netname);
                added = out.Add("yv %i dmstr %s \"%-12s %4i %4i %5i \" ", y, colour, name, Ping(e), cl->resp.score,
                                Deposited(e));
            }
            if (!added) {
                return;
            }
        }
        // With 12 members, 10 rows shown and top at -60, the count stands at -60 + 46 + 160 = 146.
        if (rows < count && !out.Add("yv %i dmstr 777 \"(%i players)\" ", top + 46 + 16 * rows, count)) {
            return;
        }
    }
}

void Hud_DeathmatchScoreboard(Edict* ent, Edict* killer) {
    if (!ent->client) {
        return;
    }
    if (Player_IsTeamplay()) {
        Hud_TeamScoreboard(ent, killer);
        return;
    }
    LayoutText text;
    Hud_BuildDeathmatchScoreboard(ent, killer, text);
    WriteLayout(text);
}

void Hud_TeamScoreboard(Edict* ent, Edict* killer) {
    if (!ent->client) {
        return;
    }
    LayoutText text;
    Hud_BuildTeamScoreboard(ent, killer, text);
    WriteLayout(text);
}

void Hud_ShowScoreboard(Edict* ent) {
    if (!ent->client) {
        return;
    }
    Hud_DeathmatchScoreboard(ent, ent->enemy);
    g_engine.send_unicast(ent, 0);
}

// Needs ent->client. The inventory and help screens are closed in every mode, but the scores
// toggle only in deathmatch and coop.
void Hud_ScoreCommand(Edict* ent) {
    GameClient* client = ent->client;
    client->show_inventory = 0;
    client->show_help = 0;
    if (!G_IsDeathmatch() && !Player_IsCoop()) {
        return;
    }
    if (client->show_scores) {
        client->show_scores = 0;
        // The chase banner is part of the team scoreboard, so a chasing client gets the layout
        // again even with the scores switched off.
        if (!Chasing(client)) {
            return;
        }
    } else {
        client->show_scores = 1;
    }
    Hud_ShowScoreboard(ent);
}

void Hud_HelpCommand(Edict* ent, int step) {
    GameClient* client = ent->client;
    if (G_IsDeathmatch()) {
        Hud_ScoreCommand(ent);
        return;
    }
    client->show_inventory = 0;
    client->show_scores = 0;
    // Step 0 works as a toggle, but a non-zero flash value keeps the journal open and redraws it.
    // Any other step shows it.
    if (step == 0 && client->show_help && client->ps.stats[STAT_HELP_FLASH] == 0) {
        client->show_help = 0;
        return;
    }
    client->show_help = 1;
    Hud_JournalScreen(ent, step);
}

void Hud_JournalScreen(Edict* ent, int step) {
    GameClient* client = ent->client;
    if (!client) {
        return;
    }
    EP_BuildJournalPage(ent, step);
    EP_MarkNewEntryText(game.helpmessage1, JOURNAL_TEXT);
    // With the flash value at zero, the next help command with step 0 can close the screen.
    client->ps.stats[STAT_HELP_FLASH] = 0;
    EP_ClearHelpIndicator();

    // Both texts of up to 511 characters would overrun the layout: the title
    // keeps what fits and the body the rest.
    static constexpr char HEAD[] = "picnote \"";
    static constexpr char MIDDLE[] = "\"  \"";
    static constexpr char TAIL[] = "\" ";
    // The fixed characters without their ending zeros: 9 + 4 + 2 = 15.
    constexpr int FRAME = sizeof(HEAD) - 1 + sizeof(MIDDLE) - 1 + sizeof(TAIL) - 1;
    char title[JOURNAL_TEXT];
    char body[JOURNAL_TEXT];
    Hud_QuotedText(title, sizeof(title), game.helpmessage1);
    // The size includes the ending zero, so frame, title and body come to LAYOUT_MAX - 1 at most:
    // a title of 100 leaves the body LAYOUT_MAX - 116 characters, or 511 if that is less.
    Hud_QuotedText(body, std::min<int>(sizeof(body), LAYOUT_MAX - FRAME - static_cast<int>(std::strlen(title))),
                   game.helpmessage2);
    LayoutText text;
    text.Add("%s%s%s%s%s", HEAD, title, MIDDLE, body, TAIL);
    WriteLayout(text);
    g_engine.send_unicast(ent, 1);
}
