// Patch record: the screen area (crosshair, scaled HUD and layouts, crosshair
// names, the sample graph, the server browser). Each hook is null and each
// limit holds the engine's own value until the library fills it; the engine
// fills the services before start-up.
#pragma once

#include <cstdint>

// The engine's sample ring is built for the library's size and used up to
// the limit read at use.
constexpr int PATCH_GRAPH_CAPACITY = 4096;
// Crosshair pictures ch1 .. chN that `crosshair` may choose.
constexpr int PATCH_CROSSHAIR_CAPACITY = 30;

// What the engine is drawing when it asks for a scaled screen.
enum PATCH_SCALED_KIND : int32_t {
    PATCH_SCALED_STATUS_BAR = 0,   // the status-bar program
    PATCH_SCALED_LAYOUT = 1,       // a server layout (its text is passed)
    PATCH_SCALED_CENTER = 2,       // the centre print
    PATCH_SCALED_INVENTORY = 3,    // the inventory list
};

// The HUD's small 3-D views.
enum PATCH_MODEL_VIEW_KIND : int32_t {
    PATCH_MODEL_VIEW_ICON = 0,       // a spinning model icon
    PATCH_MODEL_VIEW_PORTRAIT = 1,   // a player's animated portrait
};

// The fixed places of the engine's status display that the library moves
// (in the 640 x 480 layout space). The engine passes its own value; the hook
// returns the one to use.
enum PATCH_HUD_PLACE : int32_t {
    PATCH_HUD_RIGHT_NUMBER_X = 0,   // top-right 4-digit counters (engine 570)
    PATCH_HUD_TOP_Y1 = 1,           // first top-right counter (engine 6)
    PATCH_HUD_MONEY_PIC_Y = 2,      // the money picture beside it
    PATCH_HUD_TOP_Y3 = 3,           // second top-right counter (engine 32)
    PATCH_HUD_LEFT_X = 4,           // 3-digit counter bottom left (engine 80)
    PATCH_HUD_BOTTOM_Y1 = 5,        // its row (engine 448)
    PATCH_HUD_ARMOUR_X = 6,         // armour pictures
    PATCH_HUD_ARMOUR_Y = 7,         // their row (engine 390; its negative is the counters' offset)
    PATCH_HUD_RIGHT_X2 = 8,         // 3-digit counter bottom right (engine 556)
    PATCH_HUD_BOTTOM_Y3 = 9,        // its row (engine 448)
    PATCH_HUD_RIGHT_X3 = 10,        // three-quarter picture bottom right (engine 606)
    PATCH_HUD_BOTTOM_Y4 = 11,       // its row (engine 438)
    PATCH_HUD_RIGHT_X4 = 12,        // 2-digit counter bottom right (engine 598)
    PATCH_HUD_BOTTOM_Y5 = 13,       // its row (engine 408)
    PATCH_HUD_TEAM_SCORE_INSET = 14,   // team scores stand this far left of the right edge (screen pixels, engine 117)
    PATCH_HUD_ARMOUR_NUMBER_X = 15,    // the armour counters beside the pictures (engine 44)
    PATCH_HUD_PLACE_COUNT = 16,
};

struct HudDigitOffset;
struct NetAddress;
struct RefDefinition;

// One sample of the engine's graph ring.
struct PatchGraphSample {
    float value;
    int32_t colour;   // palette index
};

// The join menu's list of answering servers, as the browser keeps it.
constexpr int PATCH_BROWSER_LIST = 50;
constexpr int PATCH_BROWSER_TEXT = 80;
// Address-book entries the ping command goes through: 16, or 127 with the
// master's addresses.
constexpr int PATCH_PING_BOOK_CAPACITY = 127;

struct PatchScreenSlots {
    // ---- Engine services (filled by the engine) ----
    // The engine's HUD number drawer in its own form.
    void (*Scr_DrawHudNumber)(int x, int y, int row, int width, int value, const HudDigitOffset* offsets);
    // Stores one graph sample in the engine's ring (without the hook below).
    void (*Scr_AddGraphSample)(float value, int colour);
    // The engine's ring (PATCH_GRAPH_CAPACITY samples of value and palette
    // colour) and its write counter (the next sample goes to counter mod size).
    const PatchGraphSample* graph_ring;
    const uint32_t* graph_counter;
    // Current real screen size; the library's scaled drawing replaces it
    // between scaled_begin and scaled_end through this.
    int* video_width;
    int* video_height;
    // Presents the frame drawn so far (the browser's "Please wait").
    void (*Vid_PresentNow)();
    // Sends one connectionless text (an "info" request) to an address.
    void (*Net_SendText)(const NetAddress* to, const char* text);
    // The address as "a.b.c.d:port" (valid until the next call).
    const char* (*Net_AddressText)(const NetAddress* address);
    // Puts count entries (addresses and texts) into the join menu's list of
    // found servers in this order, replacing it; count may be 0.
    void (*Menu_SetFoundServers)(const NetAddress* addresses, const char (*texts)[PATCH_BROWSER_TEXT], int count);
    // Draws the game frame again into the back buffer for a screenshot: the
    // view with its crosshair, the HUD and server layout when hud is set, the
    // console and its notify lines when messages is set.
    void (*Scr_DrawCaptureFrame)(int hud, int messages);

    // ---- Hooks ----
    // Scr_UpdateScreen, before the frame is drawn: scale checks.
    void (*update_screen)();
    // View_DrawCrosshair: draws the crosshair picture whose top-left corner
    // is (x, y) instead of the engine's plain draw.
    void (*draw_crosshair)(int x, int y, const char* name);
    // Scr_RunLayoutProgram, before the engine reads a token: 1 when the
    // library handled it (it moves *text past its arguments), 0 to leave it
    // to the engine. *y is the interpreter's current position.
    int (*layout_token)(const char* token, const char** text, int* x, int* y);
    // Start of a layout program (its per-program state resets).
    void (*layout_begin)();
    // The pickup picture of "stat_string" at the engine's place (x, y) with
    // its alpha, and the cash of status value 0 in digits digit_height
    // pixels high: 1 when the library drew both.
    int (*pickup_picture)(int x, int y, const char* name, float alpha, int cash, int digit_height);
    // A fixed place of the status display: the engine's value in, the one
    // to use out.
    float (*hud_place)(int place, float engine_value);
    // The x of a right-aligned counter's picture (value, column offset).
    float (*hud_column)(int value, int column);
    // Scaled drawing around the status bar, a server layout or the centre
    // print: 1 when a scale was set (scaled_end must follow).
    int (*scaled_begin)(int kind, const char* text);
    void (*scaled_end)();
    // After the status bar (inside its scale): the crosshair name.
    void (*status_bar_drawn)();
    // After a server frame was parsed.
    void (*frame_parsed)();
    // A centre print arrives: 1 when the library keeps it off the console
    // (no echo between rule lines, the notify lines kept).
    int (*center_set)(const char* text);
    // The centre print's draw: 1 when the library drew the text.
    int (*center_draw)(const char* text);
    // One line of the inventory list at (x, y) of the current screen: 1
    // when the library drew it.
    int (*inventory_line)(int x, int y, const char* text);
    // A HUD model view about to be rendered (kind PATCH_MODEL_VIEW_KIND):
    // 1 when the library rendered it.
    int (*model_view)(RefDefinition* view, int kind);
    // A menu's items are about to be drawn over its background.
    void (*menu_backdrop)();
    // The host-speeds line with its times in ms: 1 when the library printed
    // it (or left it out).
    int (*host_speeds)(int all, int sv, int gm, int cl, int rf);
    // The renderer-speeds line after a scene was rendered (the view it drew,
    // the entities of the latest frame): 1 when the library printed it.
    int (*render_speeds)(const RefDefinition* view, int frame_entities);
    // Scr_FeedNetGraph: 1 when the library fed the graph itself.
    int (*feed_net_graph)();
    // Scr_DrawGraph: 1 when the library drew the graph.
    int (*draw_graph)();

    // Server browser. The ping command starts (pending pings forgotten).
    void (*ping_start)();
    // The ping command is about to send text to an address: 1 when the
    // library took it over (sent or skipped).
    int (*ping_send)(const NetAddress* to, const char* text);
    // An "info" answer from a server: 1 when the library took it.
    int (*status_reply)(const NetAddress* from, const char* info);
    // The join menu opens or its refresh entry is chosen: 1 when the
    // library refreshed (the engine's search is left out).
    int (*join_refresh)();
    // Each draw of the join menu, before its items.
    void (*join_draw)();
    // The status line under the join menu's server row (0 on): the text
    // shown, or none for an empty line.
    const char* (*join_status)(int row);
    // The join menu's place for a list of count servers on a screen of
    // width x height (menu units): the point its items are laid out from
    // and the character its cursor shows.
    void (*join_place)(int width, int height, int count, int* x, int* y, int* cursor);

    // ---- Limits ----
    int32_t graph_samples;        // the sample ring's size: 1024, or 4096 with the library
    int32_t crosshair_pictures;   // highest `crosshair` number: 3, or 30 with the library
    int32_t ping_book_entries;    // "adr%d" entries the ping command reads: 16, or 127
    int32_t found_servers;        // entries of the join menu's server list: 8, or 50
    int32_t view_rect_exact;      // 1: the view rectangle is not snapped to 8 x 2 pixels
    int32_t skins_print_only;     // 1: `skins` only lists the clients' texts
};

// clang-format off
#define PATCH_SCREEN_SLOTS(X)                                                         \
    X(SCREEN_UPDATE_SCREEN, HOOK, screen.update_screen, 0, 0)                        \
    X(SCREEN_DRAW_CROSSHAIR, HOOK, screen.draw_crosshair, 0, 0)                      \
    X(SCREEN_LAYOUT_TOKEN, HOOK, screen.layout_token, 0, 0)                          \
    X(SCREEN_LAYOUT_BEGIN, HOOK, screen.layout_begin, 0, 0)                          \
    X(SCREEN_PICKUP_PICTURE, HOOK, screen.pickup_picture, 0, 0)                      \
    X(SCREEN_HUD_PLACE, HOOK, screen.hud_place, 0, 0)                                \
    X(SCREEN_HUD_COLUMN, HOOK, screen.hud_column, 0, 0)                              \
    X(SCREEN_SCALED_BEGIN, HOOK, screen.scaled_begin, 0, 0)                          \
    X(SCREEN_SCALED_END, HOOK, screen.scaled_end, 0, 0)                              \
    X(SCREEN_STATUS_BAR_DRAWN, HOOK, screen.status_bar_drawn, 0, 0)                  \
    X(SCREEN_FRAME_PARSED, HOOK, screen.frame_parsed, 0, 0)                          \
    X(SCREEN_FEED_NET_GRAPH, HOOK, screen.feed_net_graph, 0, 0)                      \
    X(SCREEN_DRAW_GRAPH, HOOK, screen.draw_graph, 0, 0)                              \
    X(SCREEN_CENTER_SET, HOOK, screen.center_set, 0, 0)                              \
    X(SCREEN_CENTER_DRAW, HOOK, screen.center_draw, 0, 0)                            \
    X(SCREEN_INVENTORY_LINE, HOOK, screen.inventory_line, 0, 0)                      \
    X(SCREEN_MODEL_VIEW, HOOK, screen.model_view, 0, 0)                              \
    X(SCREEN_MENU_BACKDROP, HOOK, screen.menu_backdrop, 0, 0)                        \
    X(SCREEN_HOST_SPEEDS, HOOK, screen.host_speeds, 0, 0)                            \
    X(SCREEN_RENDER_SPEEDS, HOOK, screen.render_speeds, 0, 0)                        \
    X(SCREEN_PING_START, HOOK, screen.ping_start, 0, 0)                              \
    X(SCREEN_PING_SEND, HOOK, screen.ping_send, 0, 0)                                \
    X(SCREEN_STATUS_REPLY, HOOK, screen.status_reply, 0, 0)                          \
    X(SCREEN_JOIN_REFRESH, HOOK, screen.join_refresh, 0, 0)                          \
    X(SCREEN_JOIN_DRAW, HOOK, screen.join_draw, 0, 0)                                \
    X(SCREEN_JOIN_STATUS, HOOK, screen.join_status, 0, 0)                            \
    X(SCREEN_JOIN_PLACE, HOOK, screen.join_place, 0, 0)                              \
    X(SCREEN_GRAPH_SAMPLES, LIMIT, screen.graph_samples, 1024, PATCH_GRAPH_CAPACITY) \
    X(SCREEN_CROSSHAIR_PICTURES, LIMIT, screen.crosshair_pictures, 3, PATCH_CROSSHAIR_CAPACITY) \
    X(SCREEN_PING_BOOK_ENTRIES, LIMIT, screen.ping_book_entries, 16, PATCH_PING_BOOK_CAPACITY) \
    X(SCREEN_FOUND_SERVERS, LIMIT, screen.found_servers, 8, PATCH_BROWSER_LIST)     \
    X(SCREEN_VIEW_RECT_EXACT, LIMIT, screen.view_rect_exact, 0, 1)                  \
    X(SCREEN_SKINS_PRINT_ONLY, LIMIT, screen.skins_print_only, 0, 1)
// clang-format on
