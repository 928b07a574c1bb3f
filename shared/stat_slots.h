// The player state's status values: the slot of each, one name for each
// slot. The game fills them every frame, the server reads a few for its
// replies and saves, the client's HUD draws from them (some slots read by
// the game mode, as said beside them).
#pragma once

enum STAT_SLOT : int {
    STAT_CASH_PICKUP = 0,        // the last cash pickup's amount
    STAT_HEALTH = 1,
    STAT_AMMO_ICON = 2,
    STAT_AMMO = 3,
    STAT_ARMOUR_HEAD = 4,
    STAT_ARMOUR_BODY = 5,
    STAT_ARMOUR_LEGS = 6,
    STAT_PICKUP_IMAGE = 7,
    STAT_PICKUP_NAME = 8,
    STAT_END_FADE = 9,           // the HUD fades out at a game's end
    STAT_HELP_FLASH = 11,        // the HUD's notepad amount
    STAT_SELECTED_ITEM = 12,
    // Bit 1: the server's layout is shown (the client draws it, Escape
    // puts it away, the patch library's screenshots wait for it); bit 2: the
    // inventory is shown.
    STAT_LAYOUTS = 13,
    STAT_FRAGS = 14,             // the frag count (status replies)
    STAT_DAMAGE_FLASH = 15,
    STAT_CASH = 16,
    STAT_PICKUP_ALPHA = 17,
    STAT_CLIP = 18,
    STAT_KEY_ITEMS = 20,
    // The response hint of the last voice line heard (the speaker's mood on
    // the HUD); in teamplay the cash the player carries for the team.
    STAT_TALK_HINT = 21,
    // Single player: the talk display (friendly, insult, refuse, agree, key:
    // the listener's mood on the HUD); teamplay: the cash deposited;
    // realistic deathmatch: the deaths (status replies).
    STAT_DEPOSITED = 22,
    // The speaker's picture scale on the HUD (0-255). The patch library reads
    // this slot as a team-mate's cash only under a status-bar program that
    // says so itself (an "if 23" block drawing "CA$H"); the game's programs
    // never do.
    STAT_TALK_ALPHA = 23,
    STAT_TALK2_ALPHA = 24,       // the listener's picture scale on the HUD
    STAT_IN_SHOP = 25,           // the HUD drawn at its fullest
    // The followers' health and orders; in teamplay the two teams' scores
    // and states.
    STAT_FOLLOWER1_HEALTH = 26,
    STAT_FOLLOWER2_HEALTH = 27,
    STAT_FOLLOWER1_ORDER = 28,
    STAT_FOLLOWER2_ORDER = 29,
    STAT_CINEMATIC = 30,         // the HUD and the crosshair hidden
    // The game: 1 while a cut-scene camera runs (or the delayed notice runs)
    // and a notice is pending. Every reader takes it as "this view starts
    // afresh": the client does not blend from the previous frame's player
    // state, the patch library restarts its smoothed view values (and sets
    // bit 8 itself on its third-person view) and hides the name under the
    // crosshair.
    STAT_NOTICE = 31,
};
