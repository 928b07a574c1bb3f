// The console: the ring of printed text, the dropped console with its
// scroll-back and input line, the notify lines and the fading chat area over
// the game, the chat prompt, and the commands that move the keys between the
// game, the console and the chat line.
#pragma once

#include <array>
#include <cstdint>

#include "engine/foundation/engine_patch_record.h"
#include "shared/console_record.h"

// The ring is built at its largest and used up to the size the patch record
// gives (32 KB, 128 KB with the library), read whenever the rows are laid out.
constexpr int CON_TEXT_SIZE = PATCH_CON_TEXT_CAPACITY;
inline int Con_TextLimit() { return engine_patch_record.limits.con_text_size; }
constexpr int CON_NARROW_WIDTH = 38;        // row width before the video is up
// Screens wider than 8208 pixels keep to this many columns, so the ring
// always holds at least 32 rows and a row fits every line buffer.
constexpr int CON_MAX_ROW_WIDTH = 1024;
constexpr int CON_NOTIFY_LINES = 4;         // classic notify lines over the game
constexpr int CON_CHAT_LINES = 8;           // display lines of the chat area
constexpr int CON_DUMP_PATH = 128;
constexpr float CON_VERSION = 1.21f;

extern Console con_state;

// What a download in progress shows in the console's bar.
struct ConsoleDownload {
    char name[128];
    int percent;
    int received_kb;
    int total_kb;
};

// ---- Start-up and text ------------------------------------------------------------
void Con_Startup();
void Con_FitToScreen();
void Con_AddText(const char* text);
void Con_NewLine();
void Con_ResetNotifyTimes();
void Con_ResetInputLine();
void Con_ClearText();
// Ring row of a line number.
int Con_RowOf(int line);
const uint8_t* Con_RowText(int line);

// Scroll-back: negative lines go back; never past the newest line, nor back
// past the oldest line the ring still holds.
void Con_Scroll(int lines);
void Con_ScrollHome();
void Con_ScrollEnd();
// Chat prints are stored highlighted while this is on.
void Con_SetChatHighlight(int on);

// ---- Drawing -----------------------------------------------------------------------
void Con_DrawPanel(float fraction);
void Con_DrawInputLine();
void Con_DrawNotifyLines();
// Text helpers of the HUD: 8-pixel console font; the same with each
// character's bit 7 flipped; tinted at 10-pixel steps.
// One ring row of count characters from (x, y), in its kind's colour when
// the patch library gives one.
void Con_DrawRow(const uint8_t* text, int count, int x, int y, uint8_t kind);
void Con_PutString(int x, int y, const char* text);
void Con_PutStringHigh(int x, int y, const char* text);
void Con_PutStringTinted(int x, int y, const char* text, const float* colour);

// ---- Commands ------------------------------------------------------------------------
void Con_Toggle();
void Con_ChatToggle();
void Con_ChatSay();
void Con_ChatTeamSay();
void Con_DumpToFile();
// True for a name "condump" may write: letters, digits, '_', '-' and single
// dots inside, at most 64 characters; never a path.
bool Con_DumpNameSafe(const char* name);

// Puts the console's text routine into the common layer's print seam and its
// notify reset into the view's hooks.
void Con_InstallSeams();

// What the console asks of the rooms above it, set by the main frame's file:
// the state of the download its bar shows (1 while a download file is open).
struct ConsoleUpcalls {
    int (*download_status)(ConsoleDownload* out);
};
extern ConsoleUpcalls con_upcalls;
