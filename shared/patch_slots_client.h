// Patch record: the client area (frame pacing and demo control, console text
// and history, input and window). The slots below are the places those
// features fill; each hook is null (and each limit the engine's own value)
// until they do.
#pragma once

#include <cstdint>

struct PatchClientSlots {
    // Frame gate at the start of the client frame. acc holds the
    // milliseconds gathered since the last rendered frame; the gate may
    // clear it. Returns the threshold: the render half runs when *acc is at
    // least that (0: now; INT32_MAX: not this frame). The gate runs the
    // network half itself (PatchServices::CL_NetworkFrame).
    int (*frame_gate)(int* acc);
    // The main loop's wait between engine frames: returns the milliseconds
    // to hand to the next frame (at least 1).
    int (*loop_wait)();
    // Text printed to the console, before the engine's console adds it:
    // may set the console's print kind for the rows the text begins (the
    // engine clears it after the text).
    void (*console_text)(const char* text);
    // A key for the line being edited (the console's, or the chat's when
    // cls.key_dest says so), before the engine's line editor: 1 when the
    // library edited the line itself. down is always 1.
    int (*key_event)(int key, int down, unsigned time);
    // A window message before the engine's window procedure: 1 when handled
    // (the engine then leaves it alone).
    int (*window_message)(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
    // The game window became active (1) or inactive (0): 1 when the library
    // set the sound output itself (the engine then leaves it as it is).
    int (*activation)(int active);
    // A console line was entered: it is in the history slot before the edit line.
    void (*command_entered)();
    // The configuration file is about to be written: 1 when it is to be left
    // as it is (a game folder that never had one of its own).
    int (*config_write)();
    // Mouse buttons read: 3, or 5 with the fourth and fifth.
    int32_t mouse_buttons;

    // Demo playback by the local server. Before a block is read: 1 reads
    // it, 0 sends nothing this tick, -1 leaves it to the engine's rule.
    int (*demo_read_gate)();
    // A block was read: start is its offset in the demo, length its size
    // (0 counts as a block).
    void (*demo_block_read)(long start, int length);
    // The demo has run out: 1 holds it at its last frame instead of ending.
    int (*demo_end)();
    // 1 while the demo stands held at its last frame: it has ended, and keys
    // run what they are bound to as after a demo that ends the server.
    int (*demo_held)();
    // The line drawn low on the screen (demo speed or frame rate): 1 and
    // the text when there is one.
    int (*status_line)(char* out, int size);
    // 1 while a rewind replays blocks: no prints, sounds or command text.
    int (*quiet)();
    // A server print's level byte: returns the level the engine applies
    // (the rest may choose the kind of the text that follows).
    int (*print_level)(int level);
    // Colour of a console line of the given kind (bit 7, a continued line,
    // already removed): 1 and red, green, blue in 0..1; 0 for the engine's font.
    int (*line_colour)(int kind, float* rgb);
    // The view angles (pitch, yaw, roll) of the frame about to be drawn; a
    // demo watched with free look replaces them.
    void (*demo_view)(float* angles);
    // Factor on the sound volume (a demo played fast or paused is quieter).
    float (*volume_scale)();
    // Mouse motion taken since the last read, fraction and all: the hook
    // smooths it in place and the engine scales it without rounding.
    void (*mouse_motion)(float* dx, float* dy);
    // Colour of the status line's text after the given number of blanks.
    void (*status_colour)(int blanks_before, float* rgb);

    // ---- Console layout, drawing and editing; window sound ----
    // The engine's services for these hooks.
    void (*Snd_SetAudible)(int audible);   // 0 mutes the sound output, 1 plays it again
    // The clipboard's text, at most size - 1 characters: 0 when there is none.
    int (*Sys_ReadClipboard)(char* out, int size);
    // A chunked download in progress: 1 with its name, the chunks (1 KB)
    // received, their count and the percent done; 0 when none runs.
    int (*CL_DownloadProgress)(char* name, int size, int* received, int* count, int* percent);
    // The console's rows for a screen size: 1 and the row width and the
    // character size (pixels) when the library lays the console out.
    int (*console_layout)(int screen_width, int screen_height, int* row_width, int* char_size);
    // The dropped console (its height fraction): 1 when the library drew it.
    int (*console_panel)(float fraction);
    // The notify lines, chat lines and chat input over the game: 1 when the
    // library drew them.
    int (*console_notify)();
    // A text the renderer prints: 1 when it is dropped (the same text again
    // within 100 ms).
    int (*renderer_print)(const char* text);
    // A download of this game path is stored under the base folder "main"
    // (1) or the game folder (0).
    int (*download_to_base)(const char* name);
    // 1: a row's notify time is set only while the client is active, a
    // notify reset keeps the chat rows, and the toggle keeps them all.
    int32_t console_notify_rules;
    // 1: the console toggle works in every state and opens the console when
    // disconnected.
    int32_t console_toggle_anywhere;
    // The game folder is about to change (FS_ChangeGameDir, its name checked).
    void (*game_dir_leaving)();
    // 1: a change of game folder queues no vid_restart and snd_restart.
    int32_t game_dir_quiet;
    // The engine's configuration writer, and the release of every loaded
    // sound's data (sounds stopped first).
    void (*CL_SaveConfig)();
    void (*S_ReleaseSoundData)();
    // 1: level preparation and configstring changes register only image
    // names beginning "/"; any other name is registered as "".
    int32_t images_rooted_only;
    // The engine's three string drawers: style 0 plain, 1 highlighted, 2 in
    // colour at 10-pixel steps. 1 when the library drew the text.
    int (*draw_string)(int x, int y, const char* text, const float* colour, int style);
    // 1: condump writes every character without its colour bit, and the
    // plain disconnect is printed without the drop frame.
    int32_t console_plain_text;
    // 1: a player's own sound ("*name") is fetched as the male and the
    // female voice's file instead of being passed over.
    int32_t precache_player_sounds;
    // 1: printable keys no longer type into the console and chat lines: the
    // window's character messages do (keyboard layouts apply); key repeats
    // reach the console, chat and menus.
    int32_t typed_characters;
};

// clang-format off
#define PATCH_CLIENT_SLOTS(X)                                                       \
    X(CLIENT_FRAME_GATE, HOOK, client.frame_gate, 0, 0)                            \
    X(CLIENT_CONSOLE_TEXT, HOOK, client.console_text, 0, 0)                        \
    X(CLIENT_KEY_EVENT, HOOK, client.key_event, 0, 0)                              \
    X(CLIENT_LOOP_WAIT, HOOK, client.loop_wait, 0, 0)                              \
    X(CLIENT_WINDOW_MESSAGE, HOOK, client.window_message, 0, 0)                    \
    X(CLIENT_ACTIVATION, HOOK, client.activation, 0, 0)                            \
    X(CLIENT_COMMAND_ENTERED, HOOK, client.command_entered, 0, 0)                  \
    X(CLIENT_CONFIG_WRITE, HOOK, client.config_write, 0, 0)                        \
    X(CLIENT_MOUSE_BUTTONS, LIMIT, client.mouse_buttons, 3, 5)                     \
    X(CLIENT_DEMO_READ_GATE, HOOK, client.demo_read_gate, 0, 0)                    \
    X(CLIENT_DEMO_BLOCK_READ, HOOK, client.demo_block_read, 0, 0)                  \
    X(CLIENT_DEMO_END, HOOK, client.demo_end, 0, 0)                                \
    X(CLIENT_STATUS_LINE, HOOK, client.status_line, 0, 0)                          \
    X(CLIENT_QUIET, HOOK, client.quiet, 0, 0)                                      \
    X(CLIENT_PRINT_LEVEL, HOOK, client.print_level, 0, 0)                          \
    X(CLIENT_LINE_COLOUR, HOOK, client.line_colour, 0, 0)                          \
    X(CLIENT_DEMO_VIEW, HOOK, client.demo_view, 0, 0)                              \
    X(CLIENT_VOLUME_SCALE, HOOK, client.volume_scale, 0, 0)                        \
    X(CLIENT_MOUSE_MOTION, HOOK, client.mouse_motion, 0, 0)                        \
    X(CLIENT_STATUS_COLOUR, HOOK, client.status_colour, 0, 0)                          \
    X(CLIENT_CONSOLE_LAYOUT, HOOK, client.console_layout, 0, 0)                    \
    X(CLIENT_CONSOLE_PANEL, HOOK, client.console_panel, 0, 0)                      \
    X(CLIENT_CONSOLE_NOTIFY, HOOK, client.console_notify, 0, 0)                    \
    X(CLIENT_DOWNLOAD_TO_BASE, HOOK, client.download_to_base, 0, 0)                \
    X(CLIENT_RENDERER_PRINT, HOOK, client.renderer_print, 0, 0)                    \
    X(CLIENT_DRAW_STRING, HOOK, client.draw_string, 0, 0)                          \
    X(CLIENT_GAME_DIR_LEAVING, HOOK, client.game_dir_leaving, 0, 0)                \
    X(CLIENT_GAME_DIR_QUIET, LIMIT, client.game_dir_quiet, 0, 1)                   \
    X(CLIENT_IMAGES_ROOTED_ONLY, LIMIT, client.images_rooted_only, 0, 1)           \
    X(CLIENT_CONSOLE_NOTIFY_RULES, LIMIT, client.console_notify_rules, 0, 1)       \
    X(CLIENT_CONSOLE_TOGGLE_ANYWHERE, LIMIT, client.console_toggle_anywhere, 0, 1) \
    X(CLIENT_CONSOLE_PLAIN_TEXT, LIMIT, client.console_plain_text, 0, 1)           \
    X(CLIENT_PRECACHE_PLAYER_SOUNDS, LIMIT, client.precache_player_sounds, 0, 1)   \
    X(CLIENT_TYPED_CHARACTERS, LIMIT, client.typed_characters, 0, 1)               \
    X(CLIENT_DEMO_HELD, HOOK, client.demo_held, 0, 0)
// clang-format on
