// The layout interpreter: runs a HUD program (the status bar or the layout
// text from the server) token by token against the current status values.
//
// Programs come from whatever server we are connected to, so every argument
// is bounded: coordinates are clamped, status indices outside 0..31 make
// their token do nothing, client and picture numbers are checked both ways.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/screen/scr.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/screen/screen_testing.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/names.h"

namespace {

// Interprets a HUD program: words are read one by one, looked up in a keyword table, and the
// matching handler reads its own arguments from the same cursor and draws or moves the pen. The
// status bar and the server layout are both copied into terminated buffers and passed to the same
// run function, which builds a fresh run state each time. Handlers share that state, the current
// status values and the blink phase from client time. Patch hooks may take a token, move a fixed
// place or replace a drawing. Only the hide counter and the cached maxclients variable outlive a
// run, and both are cleared by the reset function.
constexpr int kArgumentLimit = 1 << 20;   // integer arguments are clamped to +-this
// Counted in program runs, not frames: a frame that runs both the status bar and the server layout
// uses up two.
constexpr int kHideRuns = 8;
constexpr int kMaxClients = 256;
constexpr int kNoClient = 999;           // "ds": a line without a name
constexpr int kDsNameWidth = 13;
constexpr int kMaxStatStringIndex = MAX_CONFIGSTRINGS - 1;

// One entry per character, counted from the left, so each table must be at least as long as the
// width passed with it: 3 for health and ammo, 4 for cash, 2 for the clip.
constexpr HudDigitOffset kHealthOffsets[] = {{0, 0}, {0, 3}, {0, 6}};
constexpr HudDigitOffset kCashOffsets[] = {{0, 0}, {0, 3}, {0, 6}, {0, 9}};
constexpr HudDigitOffset kAmmoOffsets[] = {{0, 0}, {0, -3}, {0, -6}};
constexpr HudDigitOffset kClipOffsets[] = {{0, 0}, {0, -3}};
// Passing this table instead of null draws the digits level but still marks the larger dirty area.
constexpr HudDigitOffset kZeroOffsets[HUD_NUMBER_MAX_WIDTH] = {};

// The armour figure's place and its numbers (virtual units).
constexpr int kFigureX = 8, kFigureY = 390;
constexpr int kArmourNumberX = 44;
constexpr int kPickupIconY = 400;
constexpr int kMoneyY = 6;
constexpr int kFireAnchorX = 542, kFireAnchorY = 70;
constexpr int kNotepadY = 368, kNotepadMargin = 8;

// heavy_scale applies to both the heavy and the light picture; the colour pictures are drawn at
// full scale.
struct ArmourPart {
    STAT_SLOT stat;
    float heavy_scale;
    const char* pics[6];   // heavy, light, green, yellow, red, red blink
};
constexpr ArmourPart kArmourParts[] = {
    {STAT_ARMOUR_LEGS, 0.75f,
     {"/pics/armor_hv_l.tga", "/pics/armor_lt_l.tga", "/pics/armor_lg.tga", "/pics/armor_ly.tga",
      "/pics/armor_lr.tga", "/pics/armor_lr2.tga"}},
    {STAT_ARMOUR_BODY, 1.0f,
     {"/pics/armor_hv_b.tga", "/pics/armor_lt_b.tga", "/pics/armor_bg.tga", "/pics/armor_by.tga",
      "/pics/armor_br.tga", "/pics/armor_br2.tga"}},
    {STAT_ARMOUR_HEAD, 1.0f,
     {"/pics/armor_hv_h.tga", "/pics/armor_lt_h.tga", "/pics/armor_hg.tga", "/pics/armor_hy.tga",
      "/pics/armor_hr.tga", "/pics/armor_hr2.tga"}},
};
// Added to an armour value to mark the heavy kind: 1104 means heavy with 80 left.
constexpr int kArmourHeavy = 1024;
// Indexed together with kArmourParts, so both must keep the same order.
constexpr int kArmourNumberY[] = {424, 408, 392};   // legs, body, head

// Entry n belongs to bit n of the key item status value, so the order must not change.
constexpr const char* kKeyItemPics[] = {
    "/pics/h_bat.tga",      "/pics/h_coil.tga",      "/pics/h_watch.tga",     "/pics/h_safedocs.tga",
    "/pics/h_fuse.tga",     "/pics/h_valve.tga",     "/pics/h_lizzyhead.tga", "/pics/h_bottle.tga",
    "/pics/h_oilcan.tga",   "/pics/h_ticket.tga",
};

constexpr const char* kMoodFamilies[] = {"/pics/head_pos", "/pics/head_negx", "/pics/head_neg", "/pics/head_posq"};
// Counts up and back down for a back-and-forth animation. TokenTalk takes its step modulo 6, the
// length of this table.
constexpr const char* kMoodSteps[] = {"", "1", "2", "3", "2", "1"};

// Between runs: the hide counter and the cached `maxclients`.
int g_hide_counter;
// Null until a run finds a local server; TokenTalk treats null as not single player.
ConsoleVariable* g_maxclients;

// One run of a program.
struct LayoutRun {
    // Becomes null once the text is used up, which is how the loops detect the end.
    const char* cursor;
    // The pen, in screen pixels. It stays where a token leaves it, and later tokens draw from
    // there.
    int x, y;
    int hud_level;
    int width, height;
    // Screen pixels per unit of a virtual 640 x 480 screen.
    float xs, ys;
    // Set by a handler to end the whole program early.
    bool done;
};

// Does no range check: an index that comes from the program must pass IsStatIndex first.
int Stat(int index) { return cl.frame.player_state.stats[index]; }
bool IsStatIndex(int index) { return index >= 0 && index < MAX_STATS; }

// Bit 0 of (client time / 255): the blink phase.
int BlinkPhase() { return (cl.time / 255) & 1; }
// Alternates between the red row and the one after it, so the blink row must directly follow red
// in the digit table.
int BlinkingRed() { return HUD_DIGIT_ROW_RED + BlinkPhase(); }

const char* NextToken(LayoutRun& r) { return Com_NextToken(&r.cursor); }

int NextInt(LayoutRun& r) {
    // The clamp keeps later sums such as r.width + n or 27 + n far from integer overflow.
    return std::clamp(Text_ToInt(NextToken(r)), -kArgumentLimit, kArgumentLimit);
}

// On a screen 1280 wide, 80 becomes 160. The fraction is cut off.
int VirtualX(const LayoutRun& r, float a) { return int(a * r.xs); }
int VirtualY(const LayoutRun& r, float b) { return int(b * r.ys); }

// A fixed place of the status display: the engine's own, or where the patch
// library moves it (it keeps counters at their distance from the edges).
float Place(PATCH_HUD_PLACE which, float engine_value) {
    const auto hook = engine_patch_record.screen.hud_place;
    return hook ? hook(which, engine_value) : engine_value;
}

// The x of the picture beside a right-aligned counter: the engine's column
// for the digit count, or the library's.
float ColumnX(int value, int column, float engine_value) {
    const auto hook = engine_patch_record.screen.hud_column;
    // The library gets the value itself and a column number; engine_value is used only without a
    // hook.
    return hook ? hook(value, column) : engine_value;
}

// Colour from three characters: (c - zero) x 0.1 each, held to 0..1; a
// character the token lacks counts as `zero`.
void ParseColour(const char* token, char zero, float colour[3]) {
    const size_t length = strlen(token);
    for (size_t i = 0; i < 3; ++i) {
        // With zero '0', the token "059" gives 0, 0.5 and 0.9. Characters below zero come out
        // negative and are held at 0 by the clamp.
        const int digit = i < length ? token[i] - zero : 0;
        colour[i] = std::clamp(float(digit) * 0.1f, 0.0f, 1.0f);
    }
}

// Client numbers name a player slot; any other is the abort-game error.
int CheckedClient(int n) {
    if (n < 0 || n >= kMaxClients) Com_RaiseError(ERROR_ABORT_GAME, "client >= MAX_CLIENTS");
    return n;
}

const HudClientInfo* ClientRecord(int n) {
    const HudClientInfo* info = Scr_HudHooks().client_info(n);
    // A record without a first part is replaced as a whole by the base record, name included. If
    // there is no base record, the original stays, so its name can still be shown.
    if (!info->parts[0]) {
        const HudClientInfo* base = Scr_HudHooks().base_client_info();
        if (base) info = base;
    }
    return info;
}

// The image name of a status value holding an image index; the abort-game
// error for an index outside the table.
const char* ImageOfStat(int stat_index) {
    // stat_index must already be checked. The name returned may be empty, which DrawPicSized
    // skips.
    const int image = Stat(stat_index);
    if (image < 0 || image >= MAX_IMAGES) Com_RaiseError(ERROR_ABORT_GAME, "Pic >= MAX_IMAGES");
    return cl.config_strings[CONFIG_IMAGES + image];
}

void DrawPicSized(int x, int y, const char* name, float size, float alpha) {
    if (!name[0]) return;
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, name);
    ref.DrawPicStretchedAlpha(x, y, int(float(w) * size), int(float(h) * size), name, alpha);
}

// ---- Cursor ---------------------------------------------------------------------------

void TokenXl(LayoutRun& r) { r.x = NextInt(r); }
// The argument is usually negative: on a 640 wide screen, -50 puts the pen at 590.
void TokenXr(LayoutRun& r) { r.x = r.width + NextInt(r); }
// Measures from the left edge of a 320 wide box centred on the screen: at width 800 the box starts
// at 240.
void TokenXv(LayoutRun& r) { r.x = r.width / 2 - 160 + NextInt(r); }
void TokenYt(LayoutRun& r) { r.y = NextInt(r); }
void TokenYb(LayoutRun& r) { r.y = r.height + NextInt(r); }
// The same for a box 240 high: at height 600 it starts at 180.
void TokenYv(LayoutRun& r) { r.y = r.height / 2 - 120 + NextInt(r); }
void TokenXm(LayoutRun& r) { r.x = r.width / 2 + NextInt(r); }
void TokenYm(LayoutRun& r) { r.y = r.height / 2 + NextInt(r); }
// Takes no argument from the program. A number after the word comes up as the next token, matches
// no keyword and is passed over.
void TokenPic(LayoutRun&) {}

// ---- Scoreboards --------------------------------------------------------------------

void TokenLeader(LayoutRun& r) {
    const HudClientInfo* info = ClientRecord(CheckedClient(NextInt(r)));
    Scr_DrawPlayerPortrait(0, 0, info, 2 * r.width / 3, r.height);
    static const float title_colour[3] = {0.4f, 0.4f, 0.2f};
    static const float name_colour[3] = {1, 1, 1};
    const char* title = "Current Bramvel";
    // Centres on the first quarter of the screen, counting 10 pixels per character: the title has
    // 15 characters, so it starts 70 pixels left of that point.
    Con_PutStringTinted(r.width / 4 - 10 * (int(strlen(title)) / 2), 30, title, title_colour);
    Con_PutStringTinted(r.width / 4 - 10 * (int(strlen(info->name)) / 2), r.height - 80, info->name, name_colour);
}

// The name part of a "ds" line: the player's configstring name, 13 wide.
void DsName(int client, char (&out)[kDsNameWidth + 1]) {
    out[0] = 0;
    // Leaves the name empty rather than padded, so the numbers then begin at the left edge of the
    // line.
    if (client == kNoClient || client < 0 || client >= MAX_PLAYERSKINS) return;
    const char* row = cl.config_strings[CONFIG_PLAYERSKINS + client];
    // The length is bounded because a configstring that fills its row may have no terminator
    // within it.
    const std::string_view info(row, strnlen(row, CONFIGSTRING_SIZE));
    const size_t backslash = info.find('\\');
    const std::string_view name = backslash == std::string_view::npos ? "(unknown)" : info.substr(0, backslash);
    // Pads short names and cuts long ones to exactly 13 characters, so the numbers line up from
    // one line to the next.
    snprintf(out, sizeof(out), "%-13.13s", std::string(name).c_str());
}

void TokenDs(LayoutRun& r) {
    float colour[3];
    ParseColour(NextToken(r), '0', colour);
    const int client = NextInt(r);
    // Separate initialisers are evaluated left to right. Moved into one call's argument list, the
    // three reads could happen in any order.
    const int a = NextInt(r), b = NextInt(r), c = NextInt(r);
    char name[kDsNameWidth + 1];
    DsName(client, name);
    char numbers[64];
    snprintf(numbers, sizeof(numbers), "%4i %4i %5i", a, b, c);
    char line[sizeof(name) + sizeof(numbers)];
    snprintf(line, sizeof(line), "%s%s", name, numbers);
    Con_PutStringTinted(r.x, r.y, line, colour);
}

void TokenDmstr(LayoutRun& r) {
    float colour[3];
    // Colours count from '1' here, not from '0' as in "ds", so "1" means none of that colour.
    ParseColour(NextToken(r), '1', colour);
    Con_PutStringTinted(r.x, r.y, NextToken(r), colour);
}

void TokenTeampic(LayoutRun& r) {
    const int team = NextInt(r);
    char name[64];
    snprintf(name, sizeof(name), "/pics/team%i_icon.tga", team);
    // Team 1 is stretched to 256 x 512, any other number to 256 x 256.
    ref.DrawPicStretchedAlpha(r.x, r.y + 20, 256, team == 1 ? 512 : 256, name, 0.2f);
}

// A team number's row by its state; -1 draws nothing this phase.
int TeamPanelRow(int state) {
    switch (state) {
        case 0: return HUD_DIGIT_ROW_GREEN;
        case 1: return BlinkPhase() ? HUD_DIGIT_ROW_GREEN : -1;
        case 2: return BlinkingRed();
        // An unlisted state is used directly as the row. Negative ones are skipped by the caller,
        // and those past the table by Scr_DrawHudNumber.
        default: return state;
    }
}

void TokenTeams(LayoutRun& r) {
    // Moves down by a further quarter of the height beyond 480: at height 960, 520 + 120 = 640.
    const float ty = float(int(260 * r.ys)) + float(r.height - 480) * 0.25f;
    // The inset is in plain pixels. Five characters of 16 make 80, so with 117 the number ends at
    // width - 37, just where the icon begins.
    const int right = r.width - 37, numbers = r.width - int(Place(PATCH_HUD_TEAM_SCORE_INSET, 117));
    ref.DrawPicScaled(right, int(ty), "/pics/team1_icon.tga", 0.75f);
    const int row1 = TeamPanelRow(Stat(STAT_FOLLOWER1_ORDER));
    if (row1 >= 0) Scr_DrawHudNumber(numbers, int(ty + 36), row1, 5, Stat(STAT_FOLLOWER1_HEALTH), nullptr);
    ref.DrawPicScaled(right, int(ty + 68), "/pics/team2_icon.tga", 0.75f);
    const int row2 = TeamPanelRow(Stat(STAT_FOLLOWER2_ORDER));
    if (row2 >= 0) Scr_DrawHudNumber(numbers, int(ty + 80), row2, 5, Stat(STAT_FOLLOWER2_HEALTH), nullptr);
}

void TokenTscore(LayoutRun& r) {
    const int team = NextInt(r);
    // Each team has two status values, the score at 25 + team and its state at 27 + team; both
    // must be in range before either is read.
    if (!IsStatIndex(27 + team) || !IsStatIndex(25 + team)) return;
    const int state = Stat(27 + team);
    // State 0 uses row 1, state 2 blinks between rows 2 and 3, and any other state is its own row.
    const int row = state == 0 ? state + 1 : state == 2 ? state + BlinkPhase() : state;
    Scr_DrawHudNumber(r.x, r.y, row, 5, Stat(25 + team), nullptr);
}

void TokenBagcash(LayoutRun& r) {
    // The same status value that TokenTalk reads as the mood.
    const int v = Stat(STAT_TALK_HINT);
    const int y = VirtualY(r, Place(PATCH_HUD_TOP_Y3, 32));
    Scr_DrawHudNumber(VirtualX(r, Place(PATCH_HUD_RIGHT_NUMBER_X, 570)), y, HUD_DIGIT_ROW_GREEN, 4, v, nullptr);
    // The icon moves 15 units left for each further digit to stay clear of the number: 42 puts it
    // at 570. Negative values use the one-digit place.
    const int icon_x = v <= 9 ? 585 : v <= 99 ? 570 : v <= 999 ? 555 : 540;
    Scr_DrawModelIcon(VirtualX(r, ColumnX(v, 40, float(icon_x))), y, "models/pu_icon/money/money_lg.md2", 32, 32);
}

// "client" and "ctf": the panel's corner, its dirty marks and the client.
struct PanelHead {
    int x0, y0;
    const HudClientInfo* info;
    int client;
};
PanelHead ReadPanelHead(LayoutRun& r) {
    // The corner goes into the panel, not into the run, so these tokens leave the pen where it
    // was. The reading order x, y, client is the program's argument order.
    PanelHead p{};
    p.x0 = r.width / 2 - 160 + NextInt(r);
    p.y0 = r.height / 2 - 120 + NextInt(r);
    Scr_MarkDirtyPoint(p.x0, p.y0);
    // The marks are inclusive corners, covering 160 x 32 pixels.
    Scr_MarkDirtyPoint(p.x0 + 159, p.y0 + 31);
    p.client = CheckedClient(NextInt(r));
    p.info = ClientRecord(p.client);
    return p;
}

void TokenClient(LayoutRun& r) {
    const PanelHead p = ReadPanelHead(r);
    // All three are read before any drawing, in the order the program gives them.
    const int score = NextInt(r), ping = NextInt(r), time = NextInt(r);
    char text[64];
    Con_PutStringHigh(p.x0 + 32, p.y0, p.info->name);
    Con_PutString(p.x0 + 32, p.y0 + 8, "Score: ");
    snprintf(text, sizeof(text), "%i", score);
    Con_PutStringHigh(p.x0 + 88, p.y0 + 8, text);
    snprintf(text, sizeof(text), "Ping:  %i", ping);
    Con_PutString(p.x0 + 32, p.y0 + 16, text);
    snprintf(text, sizeof(text), "Time:  %i", time);
    Con_PutString(p.x0 + 32, p.y0 + 24, text);
}

void TokenCtf(LayoutRun& r) {
    const PanelHead p = ReadPanelHead(r);
    const int score = NextInt(r);
    // Capped to three digits so that the name column stays in line.
    const int ping = std::min(NextInt(r), 999);
    char line[64];
    snprintf(line, sizeof(line), "%3d %3d %-12.12s", score, ping, p.info->name);
    // The local player's own row is drawn with the other text routine so that it stands out.
    if (p.client == cl.player_number) Con_PutStringHigh(p.x0, p.y0, line);
    else Con_PutString(p.x0, p.y0, line);
}

// ---- Pictures and notes -------------------------------------------------------------

void TokenPicn(LayoutRun& r) {
    Scr_MarkDirtyPoint(r.x, r.y);
    Scr_MarkDirtyPoint(r.x + 23, r.y + 23);
    ref.DrawPicScaled(r.x, r.y, NextToken(r), 0.75f);
}

void TokenPicnote(LayoutRun& r) {
    // Moves the pen to the note's corner and leaves it there. At 640 x 480 that is 205, 140.
    r.x = VirtualX(r, 325) - 120;
    r.y = VirtualY(r, 300) - 160;
    ref.DrawPicScaled(r.x, r.y, "/pics/note.tga", 0.5f);
    Scr_DrawTextBlockLarge(NextToken(r), r.x + 16, r.y + 27, 0, 0x80);
    // The heading must be read first; the body follows it in the program and is read with the
    // long-token reader.
    Scr_DrawTextBlockLarge(Com_NextLongToken(&r.cursor), r.x + 16, r.y + 75, 0, 0x80);
}

// ---- Player numbers -----------------------------------------------------------------

void TokenNum(LayoutRun& r) {
    const int width = NextInt(r);
    const int index = NextInt(r);
    // Both arguments are read before this test, so a bad index still leaves the cursor at the next
    // keyword.
    if (!IsStatIndex(index)) return;
    Scr_DrawHudNumber(r.x, r.y, HUD_DIGIT_ROW_PLAIN, width, Stat(index), nullptr);
}

// The colour picture of what is left of an armour value.
const char* ArmourColourPic(const ArmourPart& part, int value) {
    // Lower bounds are inclusive: 75 is still green, 74 yellow, 24 blinks between the two red
    // pictures. At 0 or below there is no colour picture.
    if (value >= 75) return part.pics[2];
    if (value >= 50) return part.pics[3];
    if (value >= 25) return part.pics[4];
    if (value >= 1) return BlinkPhase() ? part.pics[5] : part.pics[4];
    return nullptr;
}

void DrawArmourFigure(const LayoutRun& r) {
    const float figure_y = Place(PATCH_HUD_ARMOUR_Y, kFigureY);
    // The figure and its three parts share one position, so the part pictures are layered over the
    // base picture.
    const int fx = VirtualX(r, Place(PATCH_HUD_ARMOUR_X, kFigureX)), fy = VirtualY(r, figure_y);
    const int number_x = VirtualX(r, Place(PATCH_HUD_ARMOUR_NUMBER_X, kArmourNumberX));
    ref.DrawPicScaled(fx, fy, "/pics/armor.tga", 0.75f);
    for (size_t i = 0; i < std::size(kArmourParts); ++i) {
        const ArmourPart& part = kArmourParts[i];
        int value = Stat(part.stat);
        if (value > kArmourHeavy) {
            ref.DrawPicScaled(fx, fy, part.pics[0], part.heavy_scale);
            // Takes the mark off so that colour and counter use what is left: 1104 shows the heavy
            // picture, green, and the number 80.
            value -= kArmourHeavy;
        } else if (value != 0) {
            ref.DrawPicScaled(fx, fy, part.pics[1], part.heavy_scale);
        }
        if (const char* colour = ArmourColourPic(part, value)) ref.DrawPicScaled(fx, fy, colour, 1.0f);
        // The counters keep their offsets from the figure's row.
        const float number_y = float(kArmourNumberY[i]) - float(kFigureY) + figure_y;
        Scr_DrawHudNumberStretched(number_x, VirtualY(r, number_y), HUD_DIGIT_ROW_PLAIN, 3, value, 0.5f);
    }
}

void TokenHnum(LayoutRun& r) {
    const int fade = Stat(STAT_END_FADE);
    if (fade != 0) {
        // A fade of 5 gives alpha 0.5 and 10 gives 1; the value 100 is a special case that is
        // fully transparent.
        const float alpha = fade == 100 ? 0.0f : float(fade) * 0.1f;
        ref.DrawPicStretchedAlpha(0, 0, r.width, r.height, "/pics/end.tga", alpha);
        // Nothing after this token is drawn while the fade value is set.
        r.done = true;
        return;
    }
    const int health = Stat(STAT_HEALTH);
    // The number turns to blinking red at 25 and below. Each digit sits 3 pixels lower than the
    // one before.
    Scr_DrawHudNumber(VirtualX(r, Place(PATCH_HUD_LEFT_X, 80)), VirtualY(r, Place(PATCH_HUD_BOTTOM_Y1, 448)),
                      health > 25 ? HUD_DIGIT_ROW_PLAIN : BlinkingRed(), 3, health, kHealthOffsets);
    DrawArmourFigure(r);
}

void DrawCashNumber(const LayoutRun& r, int value, int row) {
    Scr_DrawHudNumber(VirtualX(r, Place(PATCH_HUD_RIGHT_NUMBER_X, 570)), VirtualY(r, Place(PATCH_HUD_TOP_Y1, 6)), row,
                      4, value, kCashOffsets);
}

void TokenFrags(LayoutRun& r) {
    // Reads the same cash value as DrawCash, but also accepts negative amounts, which blink red.
    const int frags = Stat(STAT_CASH);
    DrawCashNumber(r, frags, frags < 0 ? BlinkingRed() : HUD_DIGIT_ROW_GREEN);
}

void DrawNotepad(const LayoutRun& r) {
    const int amount = Stat(STAT_HELP_FLASH);
    if (amount == 0) return;
    // The status value sets the size: 100 draws the picture at a quarter, 400 at full size.
    const float scale = float(amount) * 0.0025f;
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, "/pics/h_notepad3.tga");
    // Subtracting the scaled width keeps the right edge fixed while the picture grows.
    const int x = r.width - int(float(w) * scale) - VirtualX(r, kNotepadMargin);
    ref.DrawPicScaled(x, VirtualY(r, kNotepadY), "/pics/h_notepad3.tga", scale);
}

void DrawCash(const LayoutRun& r) {
    const int cash = Stat(STAT_CASH);
    // Only amounts that fit the four-character field get a number. Others show the large money
    // picture with flames.
    if (cash >= 0 && cash <= 9999) {
        DrawCashNumber(r, cash, HUD_DIGIT_ROW_GREEN);
        // Keeps the picture left of the number, 15 units per digit: 250 uses 549.
        const int money_x = cash <= 9 ? 579 : cash <= 99 ? 564 : cash <= 999 ? 549 : 534;
        ref.DrawPicScaled(VirtualX(r, ColumnX(cash, 48, float(money_x))),
                          VirtualY(r, Place(PATCH_HUD_MONEY_PIC_Y, kMoneyY)), "/pics/h_money.tga", 0.25f);
        return;
    }
    ref.DrawPicScaled(VirtualX(r, 534), VirtualY(r, kMoneyY), "/pics/h_money.tga", 1.0f);
    for (int i = 0; i < 2; ++i) {
        // For random values of zero or more, jx runs from -4 to 3 and jy from -64 to -49. Both are
        // drawn anew in each run, which makes the flames flicker.
        const int jx = Com_Random15() % 8 - 4;
        const int jy = Com_Random15() % 16 - 64;
        ref.DrawPicScaled(VirtualX(r, float(kFireAnchorX + jx)), VirtualY(r, float(kFireAnchorY + jy)),
                          "/sprites/fire.tga", 0.5f);
    }
}

void DrawKeyItems(LayoutRun& r) {
    const int items = Stat(STAT_KEY_ITEMS);
    r.x = VirtualX(r, 600);
    // Kept as a float so that cut-off fractions do not add up down the column.
    float y = 10 * r.ys;
    r.y = int(y);
    for (size_t bit = 0; bit < std::size(kKeyItemPics); ++bit) {
        // Missing items take no space: the first one held is at 45 virtual units, the next at 80,
        // whichever bits they are.
        if (!(items & (1 << bit))) continue;
        y += 35 * r.ys;
        r.y = int(y);
        DrawPicSized(r.x, r.y, kKeyItemPics[bit], 0.6f, 0.75f);
    }
}

void TokenCnum(LayoutRun& r) {
    // Scr_RunLayoutProgram raises the level to 2 in the shop, so these always show there.
    if (r.hud_level < 2) return;
    DrawNotepad(r);
    DrawCash(r);
    DrawKeyItems(r);
}

// ---- Followers and talk -----------------------------------------------------------------

void DrawFollower(const LayoutRun& r, int vx, int health, int order) {
    const int x = VirtualX(r, float(vx)), y = VirtualY(r, 414);
    char name[32];
    // Only exactly 100 gets the full picture; anything above falls into the 90 case. In between,
    // health is rounded down to tens, so 57 uses the 50 picture, and below 10 the 00 picture.
    if (health == 100) snprintf(name, sizeof(name), "/pics/h_man100.tga");
    else if (health >= 90) snprintf(name, sizeof(name), "/pics/h_man90.tga");
    else if (health >= 10) snprintf(name, sizeof(name), "/pics/h_man%d.tga", health / 10 * 10);
    else snprintf(name, sizeof(name), "/pics/h_man00.tga");
    ref.DrawPicScaled(x, y, name, 0.8f);
    // Changes every two server frames, so order 3 flashes the picture that order 1 shows steadily.
    const bool frame_bit = (cl.frame.server_frame & 2) != 0;
    if (order == 1 || (order == 3 && frame_bit)) ref.DrawPicScaled(x, y, "/pics/h_man_at.tga", 0.8f);
    else if (order == 2) ref.DrawPicScaled(x, y, "/pics/h_man_hold.tga", 0.8f);
}

void TokenHire(LayoutRun& r) {
    // Returns before the pen is moved, so with the variable at 0 later tokens draw from the old
    // position.
    if (Cvar_Value("hudguys") == 0) return;
    if (Stat(STAT_FOLLOWER1_HEALTH) != 0) DrawFollower(r, 482, Stat(STAT_FOLLOWER1_HEALTH), Stat(STAT_FOLLOWER1_ORDER));
    if (Stat(STAT_FOLLOWER2_HEALTH) != 0) DrawFollower(r, 514, Stat(STAT_FOLLOWER2_HEALTH), Stat(STAT_FOLLOWER2_ORDER));
    // The pen moves here even when neither follower was drawn.
    r.x = VirtualX(r, 514);
    r.y = VirtualY(r, 417);
}

void TokenTalk(LayoutRun& r) {
    if (Cvar_Value("hudtalk") == 0) return;
    // With a local server running, this draws only if maxclients is exactly 1. Without one, the
    // test does not apply.
    if (CL_LocalServerRunning() && !(g_maxclients && g_maxclients->value == 1)) return;
    const int mood = Stat(STAT_TALK_HINT);
    if (mood >= 1 && mood <= 4) {
        // The second modulo keeps the index within 0..5 even for a negative frame number. Frame 14
        // gives step 1.
        const int step = ((cl.frame.server_frame / 2) % 6 + 6) % 6;
        char name[64];
        snprintf(name, sizeof(name), "%s%s.tga", kMoodFamilies[mood - 1], kMoodSteps[step]);
        // The last argument is a scale, so this status value sets the size of the picture, not its
        // transparency: 255 gives 0.6.
        ref.DrawPicScaled(VirtualX(r, 168), VirtualY(r, 438), name, float(Stat(STAT_TALK_ALPHA)) / 255 * 0.6f);
    }
    const float s = float(Stat(STAT_TALK2_ALPHA)) / 255;
    const int x = VirtualX(r, 118), y = VirtualY(r, 438);
    bool head = false;
    switch (Stat(STAT_DEPOSITED)) {
        case 1:
        case 8: ref.DrawPicScaled(x, y, "/pics/pos.tga", s); head = true; break;
        case 3:
        case 7: ref.DrawPicScaled(x, VirtualY(r, 436), "/pics/neg.tga", s); head = true; break;
        case 5: ref.DrawPicScaled(x, y, "/pics/neutral.tga", s); head = true; break;
        // Shows the head alone, without a mood picture behind it.
        case 9: head = true; break;
        default: break;
    }
    // Drawn last so that it lies over the mood picture, at half its scale.
    if (head) ref.DrawPicScaled(x, y, "/pics/head.tga", s / 2);
    r.x = x;
    r.y = y;
}

// ---- Weapon and pickups -------------------------------------------------------------

void TokenAnum(LayoutRun& r) {
    const int ammo = Stat(STAT_AMMO);
    // Leaves before the argument is read. That number then comes up as a token of its own and
    // matches no keyword.
    if (ammo < 0) return;
    const int index = NextInt(r);
    if (!IsStatIndex(index)) return;
    // Unlike TokenWanum, this moves the pen to the ammo number and leaves it there.
    r.x = VirtualX(r, Place(PATCH_HUD_RIGHT_X2, 556));
    r.y = VirtualY(r, Place(PATCH_HUD_BOTTOM_Y3, 448));
    Scr_DrawHudNumber(r.x, r.y, ammo > 5 ? HUD_DIGIT_ROW_PLAIN : BlinkingRed(), 3, ammo, kAmmoOffsets);
    DrawPicSized(VirtualX(r, Place(PATCH_HUD_RIGHT_X3, 606)), VirtualY(r, Place(PATCH_HUD_BOTTOM_Y4, 438)),
                 ImageOfStat(index), 0.75f, 0.75f);
}

// Takes no argument. A negative clip draws nothing, and 1 or 0 blinks red.
void TokenWanum(LayoutRun& r) {
    const int clip = Stat(STAT_CLIP);
    if (clip < 0) return;
    Scr_DrawHudNumber(VirtualX(r, Place(PATCH_HUD_RIGHT_X4, 598)), VirtualY(r, Place(PATCH_HUD_BOTTOM_Y5, 408)), clip > 1 ? HUD_DIGIT_ROW_PLAIN : BlinkingRed(), 2, clip,
                      kClipOffsets);
}

void TokenStatString(LayoutRun& r) {
    const int index = NextInt(r);
    const int image_index = NextInt(r);
    // An index outside the configstring range aborts the game; one inside it but past the status
    // values is only ignored by the next test.
    if (index < 0 || index > kMaxStatStringIndex) Com_RaiseError(ERROR_ABORT_GAME, "Bad stat_string index");
    if (!IsStatIndex(index) || !IsStatIndex(image_index)) return;
    // The status value itself must also be a valid configstring index, or the game is aborted.
    if (Stat(index) < 0 || Stat(index) > kMaxStatStringIndex)
        Com_RaiseError(ERROR_ABORT_GAME, "Bad stat_string index");
    const float alpha = float(Stat(STAT_PICKUP_ALPHA)) / 255;
    const char* name = ImageOfStat(image_index);
    // With the patch library the picture is centred and the cash stands beside it.
    if (const auto pickup = engine_patch_record.screen.pickup_picture;
        pickup && pickup(VirtualX(r, 302), VirtualY(r, kPickupIconY), name, alpha, Stat(STAT_CASH_PICKUP),
                         Scr_HudDigitHeight(HUD_DIGIT_ROW_GREEN)))
        return;
    // Used when there is no pickup hook or the hook returns false; a true result means it has
    // drawn everything, the cash included.
    DrawPicSized(VirtualX(r, 302), VirtualY(r, kPickupIconY), name, 0.8f, alpha);
    if (Stat(STAT_CASH_PICKUP) != 0)
        Scr_DrawHudNumber(VirtualX(r, 360), VirtualY(r, 448), HUD_DIGIT_ROW_GREEN, 3, Stat(STAT_CASH_PICKUP),
                          kZeroOffsets);
}

// ---- Text ---------------------------------------------------------------------------

void TokenCstring(LayoutRun& r) { Scr_DrawTextBlock(NextToken(r), r.x, r.y, 320, 0); }
void TokenString(LayoutRun& r) { Con_PutString(r.x, r.y, NextToken(r)); }
void TokenCstring2(LayoutRun& r) { Scr_DrawTextBlock(NextToken(r), r.x, r.y, 320, 0x80); }
void TokenString2(LayoutRun& r) { Con_PutStringHigh(r.x, r.y, NextToken(r)); }

// ---- Conditions ---------------------------------------------------------------------

void TokenIf(LayoutRun& r) {
    const int index = NextInt(r);
    // A nonzero value lets the block run as ordinary tokens. So does an index out of range,
    // because the condition is then ignored.
    if (!IsStatIndex(index) || Stat(index) != 0) return;
    // Conditions do not nest: the first "endif" ends the skip.
    for (;;) {
        const char* token = NextToken(r);
        // Without an "endif" the skip reaches the end of the text and the whole program stops.
        if (!r.cursor) {
            r.done = true;
            return;
        }
        if (strcmp(token, "endif") == 0) return;
    }
}

// Reached only when the block was not skipped, so there is nothing left to do.
void TokenEndif(LayoutRun&) {}

struct Keyword {
    std::string_view name;
    void (*run)(LayoutRun& r);
};
// Names are compared as whole words, so the order does not matter. A new token needs its handler
// and a row here.
constexpr Keyword kKeywords[] = {
    {"xl", TokenXl},           {"xr", TokenXr},
    {"xv", TokenXv},           {"yt", TokenYt},
    {"yb", TokenYb},           {"yv", TokenYv},
    {"xm", TokenXm},           {"ym", TokenYm},
    {"pic", TokenPic},         {"leader", TokenLeader},
    {"ds", TokenDs},           {"dmstr", TokenDmstr},
    {"teampic", TokenTeampic}, {"teams", TokenTeams},
    {"tscore", TokenTscore},   {"bagcash", TokenBagcash},
    {"client", TokenClient},   {"ctf", TokenCtf},
    {"picn", TokenPicn},       {"picnote", TokenPicnote},
    {"num", TokenNum},         {"hnum", TokenHnum},
    {"frags", TokenFrags},     {"cnum", TokenCnum},
    {"hire", TokenHire},       {"talk", TokenTalk},
    {"anum", TokenAnum},       {"wanum", TokenWanum},
    {"stat_string", TokenStatString},
    {"cstring", TokenCstring}, {"string", TokenString},
    {"cstring2", TokenCstring2}, {"string2", TokenString2},
    {"if", TokenIf},           {"endif", TokenEndif},
};

// Whether this frame's HUD is hidden; counts the hidden runs down.
bool HudHidden() {
    if (Stat(STAT_CINEMATIC) != 0 && Stat(STAT_END_FADE) == 0) {
        // Set again in every cinematic run, so the HUD stays hidden for eight more runs after the
        // last one. An end fade overrides the cinematic, because TokenHnum has to draw it.
        g_hide_counter = kHideRuns;
        return true;
    }
    if (g_hide_counter > 0) {
        --g_hide_counter;
        return true;
    }
    return false;
}

// `scr_hud` as a whole number (a value no number counts as 0).
int HudLevel() {
    const float v = scr_vars.hud ? scr_vars.hud->value : 0;
    // NaN is the one value that differs from itself. It and very large values must be caught
    // before the conversion to int, which is undefined for them.
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1000.0f, 1000.0f));
}

}  // namespace

void Scr_ResetLayoutState() {
    g_hide_counter = 0;
    // Makes the next run with a local server look the variable up again.
    g_maxclients = nullptr;
    Scr_ResetPortraitAnimation();
}

void Scr_RunLayoutProgram(const char* text, int hud_level) {
    // Status values are read only after this test, when the connection is active and the refresh
    // prepared.
    if (cls.state != CONN_ACTIVE || !cl.refresh_prepared || !text || !text[0]) return;
    if (!g_maxclients && CL_LocalServerRunning()) g_maxclients = Cvar_FindOrCreate("maxclients", "0", 0);
    if (HudHidden()) return;
    // Affects only this run; the console variable is left alone.
    if (Stat(STAT_IN_SHOP) != 0) hud_level = 2;

    LayoutRun r{};
    r.cursor = text;
    r.hud_level = hud_level;
    r.width = video.width;
    r.height = video.height;
    r.xs = float(video.width) / 640;
    r.ys = float(video.height) / 480;
    const PatchScreenSlots& patch = engine_patch_record.screen;
    if (patch.layout_begin) patch.layout_begin();
    while (!r.done) {
        const char* token = NextToken(r);
        // The token is tested only after the cursor, since a null cursor means there was nothing
        // more to read.
        if (!r.cursor) break;
        // The patch library reads its own tokens (and their arguments) first.
        if (patch.layout_token && patch.layout_token(token, &r.cursor, &r.x, &r.y)) {
            // The hook moves the cursor past its own arguments and may reach the end of the text.
            if (!r.cursor) break;
            continue;
        }
        const std::string_view word(token);
        for (const Keyword& k : kKeywords) {
            if (k.name != word) continue;
            k.run(r);
            // Leaving at once matters: the handler may have read further tokens, so word must not
            // be compared again.
            break;
        }
    }
}

void Scr_DrawStatusBarLayout() {
    const int level = HudLevel();
    // Level 0 turns off the status bar only; Scr_DrawServerLayout passes the level on without this
    // test.
    if (level == 0) return;
    // The program runs on from row 7 over the rows that follow it.
    constexpr size_t kSize = size_t(CONFIG_STATUS_BAR_ROWS) * CONFIGSTRING_SIZE;
    static char program[kSize + 1];
    // Copies the rows as one block, because a long program fills a row without a terminator and
    // continues in the next.
    memcpy(program, reinterpret_cast<const char*>(cl.config_strings) + size_t(CONFIG_STATUS_BAR) * CONFIGSTRING_SIZE,
           kSize);
    // The extra byte guarantees an end even when every row is full.
    program[kSize] = 0;
    Scr_RunLayoutProgram(program, level);
}

void Scr_DrawServerLayout() {
    // Status value 13 switches the server layout: zero draws nothing.
    if (Stat(13) == 0) return;
    static char layout[MAX_LAYOUT];
    memcpy(layout, cl.layout, sizeof(layout));
    // Ends the copy even if the received text fills the whole buffer, at the cost of its last
    // character.
    layout[MAX_LAYOUT - 1] = 0;
    const PatchScreenSlots& patch = engine_patch_record.screen;
    const bool scaled = patch.scaled_begin && patch.scaled_begin(PATCH_SCALED_LAYOUT, layout);
    Scr_RunLayoutProgram(layout, HudLevel());
    // Called only if the begin hook accepted, so the two stay paired even when the run returned
    // early.
    if (scaled && patch.scaled_end) patch.scaled_end();
}
