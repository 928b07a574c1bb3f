// Server messages: the dispatch of every message kind, the level sign-on
// (serverdata, configstrings, baselines), positioned sounds and the precache
// sequence that checks every file the level needs before "begin".
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/client/sound/cd_audio.h"
#include "engine/client/cinematic/cin.h"
#include "engine/client/entities/cl_players.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/video/vid.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/screen/scr.h"
#include "engine/client/sound/snd.h"
#include "engine/client/view/view.h"
#include "engine/client/net/cl_demo.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/cm_local.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net_patch.h"
#include "platform/sys.h"
#include "shared/names.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/entities/cl_frame.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/net/cl_connect.h"
#include "engine/client/cl_main.h"

namespace {

// Bytes in the whole table, not in one row; CL_StoreConfigString takes a row's offset from it to
// find how far a long text may run.
constexpr int kTableBytes = MAX_CONFIGSTRINGS * CONFIGSTRING_SIZE;
// Limit for one skin code: codes must be shorter than this, and the buffers that hold one add room
// for the terminator and a two-letter suffix.
constexpr int kSkinCodeSize = 32;

// Reads as 0 while the variable does not exist yet, so tracing is simply off and no null pointer
// is followed.
float ShowNet() { return cl_vars.shownet ? cl_vars.shownet->value : 0; }

// Called just after the kind byte was read, so read_pos - 1 in the trace is the offset of that
// byte. Below level 2 nothing is printed.
void ShowNetName(const SizeBuffer* msg, int kind) {
    if (ShowNet() < 2) return;
    const char* name = Patch_ServerMessageName(kind);
    if (name)
        Com_Print("%3i:%s\n", msg->read_pos - 1, name);
    else
        Com_Print("%3i:BAD CMD %i\n", msg->read_pos - 1, kind);
}

// A message read past its end has nothing trustworthy left to act on.
void RequireIntact(const SizeBuffer* msg) {
    // Com_RaiseError does not return, so code after this check may use what was read. The parsers
    // here read into locals first, check, and then change client state.
    if (Msg_ReadPastEnd(msg)) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseServerMessage: Bad server message");
}

// Order matters: read, check, store, apply. CL_ApplyConfigString takes most rows from the table
// rather than from its text argument, so the row has to be stored first.
void ParseConfigString(SizeBuffer* msg) {
    const int index = Msg_ReadShort(msg);
    if (index < 0 || index >= MAX_CONFIGSTRINGS) Com_RaiseError(ERROR_ABORT_GAME, "configstring > MAX_CONFIGSTRINGS");
    char text[MSG_MAX_STRING];
    Str_Copy(text, Msg_ReadString(msg), sizeof(text));
    RequireIntact(msg);
    CL_StoreConfigString(index, text);
    // The message goes along because a skin-list row is followed by one more byte, which
    // ApplySkinList reads from the same position.
    CL_ApplyConfigString(text, index, msg);
}

// The whole table in one message: a 16-bit count of slots, then for each a
// 16-bit index and its text. Never sent by our server.
void ParseConfigStringTable(SizeBuffer* msg) {
    // Static keeps the full table off the stack. It therefore still holds the previous call's
    // rows, and the memset is what makes slots the message leaves out come out empty.
    static char table[MAX_CONFIGSTRINGS][CONFIGSTRING_SIZE];
    memset(table, 0, sizeof(table));
    const int count = Msg_ReadShort(msg);
    if (count < 0 || count > MAX_CONFIGSTRINGS)
        Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseServerMessage: bad configstring table");
    for (int i = 0; i < count; ++i) {
        const int index = Msg_ReadShort(msg);
        if (index < 0 || index >= MAX_CONFIGSTRINGS)
            Com_RaiseError(ERROR_ABORT_GAME, "configstring > MAX_CONFIGSTRINGS");
        // Unlike a single configstring, a text here is limited to its own row and does not run on
        // into the next ones. If an index comes twice, the later text replaces the earlier.
        Str_Copy(table[index], Msg_ReadString(msg), CONFIGSTRING_SIZE);
        RequireIntact(msg);
    }
    // The live table is replaced only once every entry has been read and checked; a bad message
    // raises an error before this and leaves the old rows in place. Applying is a separate pass,
    // so each handler sees the complete new table.
    memcpy(cl.config_strings, table, sizeof(table));
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i) {
        // The table carries no skin-list length bytes.
        if (cl.config_strings[i][0]) CL_ApplyConfigString(cl.config_strings[i], i, nullptr);
    }
}

// Reads an entity's starting state as a delta against an all-zero state, so the result depends on
// no earlier frame or baseline.
void ParseBaseline(SizeBuffer* msg) {
    uint32_t bits = 0;
    const int number = CL_ReadEntityBits(msg, &bits);
    if (number < 0) RequireIntact(msg);
    if (number >= MAX_EDICTS) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseBaseline: bad number:%i", number);
    static const EntityState kZero{};
    EntityState state;
    CL_ReadEntityDelta(msg, &kZero, &state, number, bits);
    // Checked before the assignment, so a message that was cut off does not overwrite the baseline
    // already held.
    RequireIntact(msg);
    cl_entities[number].baseline = state;
}

// The message has no count: it is a fixed run of MAX_INVENTORY shorts, and all must be read or the
// next kind byte would be taken from the middle. Reading past the end is caught by the check at
// the top of the message loop.
void ParseInventory(SizeBuffer* msg) {
    for (int i = 0; i < MAX_INVENTORY; ++i) cl.inventory[i] = Msg_ReadShort(msg);
}

void ParsePrint(SizeBuffer* msg) {
    int level = Msg_ReadByte(msg);
    char text[MSG_MAX_STRING];
    Str_Copy(text, Msg_ReadString(msg), sizeof(text));
    RequireIntact(msg);
    // The patch library may turn the level into another one; the chat test below must use the
    // result, not the byte as sent.
    if (const auto split = engine_patch_record.client.print_level) level = split(level);
    if (level == 3) {
        S_StartLocalSound("misc/talk.wav");
        Con_SetChatHighlight(1);
    }
    // Printed through "%s" so that percent signs in the server's text are not taken as format
    // directives.
    Com_Print("%s", text);
    // Reset for every level, so the highlight set for one chat line does not carry over to later
    // console output.
    Con_SetChatHighlight(0);
}

// The text is read and checked even when it will not be run, because the loop needs the read
// position to stand at the next kind byte.
void ParseStuffText(SizeBuffer* msg) {
    char text[MSG_MAX_STRING];
    Str_Copy(text, Msg_ReadString(msg), sizeof(text));
    RequireIntact(msg);
    Com_DevPrint("stufftext: %s\n", text);
    // A demo rewind's replay runs no command text.
    if (const auto quiet = engine_patch_record.client.quiet; quiet && quiet()) return;
    // The text passes through the server command filter instead of going straight to the command
    // buffer; lines a server may not send are dropped there.
    CL_AddServerCommandText(text);
}

void ParseReconnect() {
    // With the patch library a demo the local server plays keeps playing:
    // a recorded reconnect belongs to the game that was recorded.
    const auto tell = engine_patch_record.services.SV_DemoTell;
    if (net_patch.flags.demo_ignores_reconnect && tell && tell(nullptr) >= 0) return;
    Com_Print("Server disconnected, reconnecting\n");
    CL_AbandonDownload();
    cls.state = CONN_CONNECTING;
    // A time far in the past, so that a wait counted from it is already over.
    cls.connect_time = -99999;
}

// Skin-list update: one more byte gives the length of the codes in the row;
// the newest code is the last whole one.
void ApplySkinList(int index, SizeBuffer* msg) {
    // Read ahead of the tests below, so the byte is consumed even when the row then gives no
    // update.
    const int length = Msg_ReadByte(msg);
    RequireIntact(msg);
    const char* row = cl.config_strings[index];
    // The count stops at one row's size because a text may run on into the following rows without
    // a terminator in this one.
    const int row_length = static_cast<int>(strnlen(row, CONFIGSTRING_SIZE - 1));
    // Zero would divide by zero below, a long code would overrun the buffer, and a length above
    // the row's would make start negative. Past this test the row holds at least one whole code.
    if (length <= 0 || length >= kSkinCodeSize || length > row_length) return;
    // Integer division drops an unfinished code at the end. With length 3 and the row "001002003",
    // 9 / 3 - 1 = 2 and start is 6, giving "003"; a tenth character would leave start at 6.
    const int start = (row_length / length - 1) * length;
    char code[kSkinCodeSize + 2];
    memcpy(code, row + start, static_cast<size_t>(length));
    code[length] = 0;
    // String pool rows and models run in parallel: row n of the pools lists the skins of model n.
    RefModel* model = cl.model_draw[index - CONFIG_STRINGPOOLS];
    ref.LoadModelSkin(model, code);
    char variant[kSkinCodeSize + 4];
    // Each code brings two further skins with it: "003" also loads "003p1" and "003p2".
    snprintf(variant, sizeof(variant), "%sp1", code);
    ref.LoadModelSkin(model, variant);
    snprintf(variant, sizeof(variant), "%sp2", code);
    ref.LoadModelSkin(model, variant);
}

// The row's offset within the flare range is its slot, so sending a row again replaces that flare.
void ApplyFlare(int index, const char* text) {
    const int slot = index - CONFIG_FLARES;
    int a = 0, b = 0;
    float f[4] = {0, 0, 0, 0};
    // Numbers missing from the text keep the zeros set above, so a short row still gives a fully
    // defined flare.
    sscanf(text, "%i %i %f %f %f %f", &a, &b, &f[0], &f[1], &f[2], &f[3]);
    LightFlare& flare = cl.flares[slot];
    flare.style = static_cast<uint8_t>(a);
    flare.kind = static_cast<uint8_t>(b);
    for (int i = 0; i < 4; ++i) flare.values[i] = f[i];
    // The count follows the row applied last. Rows applied in ascending order leave it one past
    // the highest slot: slot 4 makes it 5.
    cl.flare_count = slot + 1;
}

// Records are appended in order of arrival, so unlike flares the row's index plays no part and is
// not passed in.
void ApplyLightSource(const char* text) {
    // A full table takes no more records this level.
    if (cl.light_source_count >= MAX_CLIENT_LIGHT_SOURCES) {
        Com_DevPrint("light source table full\n");
        return;
    }
    float f[6] = {0, 0, 0, 0, 0, 0};
    int value = 0, style = 0;
    // The seventh number is parsed as an integer and only then stored as a float. Numbers the text
    // lacks stay zero.
    sscanf(text, "%f %f %f %f %f %f %i %i", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &value, &style);
    LightSource& source = cl.light_sources[cl.light_source_count++];
    for (int i = 0; i < 6; ++i) source.values[i] = f[i];
    source.value = static_cast<float>(value);
    source.style = static_cast<uint8_t>(style);
}

// Precache step for one client slot's model files.
constexpr const char* kPlayerModelFiles[] = {
    "head.mdx",  "legs.mdx",   "body.mdx",   "w_bazooka.mdx",         "w_flamethrower.mdx",
    "w_grenade launcher.mdx", "w_heavy machinegun.mdx", "w_pipe.mdx", "w_pistol.mdx", "w_shotgun.mdx",
    "w_tommygun.mdx",
};
// RequirePlayerStep uses steps 0 to 10 as indexes into this list and starts the skins at 11.
// Adding or removing a file means changing those numbers and PRECACHE_PLAYER_STEPS as well.
static_assert(sizeof(kPlayerModelFiles) / sizeof(kPlayerModelFiles[0]) == 11);

// Model folder ("male_thug/") and skin code ("001 001 001") of a player
// configstring "name\male_thug/001 001 001".
bool SplitPlayerSkin(const char* text, char* folder, size_t folder_size, char* skin, size_t skin_size) {
    // Skips the player's name. A text without a backslash is taken as the model part from its
    // first character.
    const char* p = strchr(text, '\\');
    p = p ? p + 1 : text;
    const char* slash = strchr(p, '/');
    const char* back = strchr(p, '\\');
    // Either kind of slash may end the folder, and whichever comes first wins. For
    // "name\male_thug/001 001 001" the folder becomes "male_thug/" and the skin "001 001 001".
    if (!slash || (back && back < slash)) slash = back;
    if (!slash) {
        // Without a separator the whole rest is the folder and the skin is empty; SkinChar then
        // supplies zeros, so each part falls back to code 000.
        snprintf(folder, folder_size, "%s/", p);
        skin[0] = 0;
        return true;
    }
    const int folder_length = static_cast<int>(slash - p);
    snprintf(folder, folder_size, "%.*s/", folder_length, p);
    Str_Copy(skin, slash + 1, skin_size);
    return true;
}

// Positions past the end read as '0', so a short or empty skin still yields three characters for
// each part.
char SkinChar(const char* skin, int i) {
    const size_t length = strlen(skin);
    return static_cast<size_t>(i) < length ? skin[i] : '0';
}

// True when the step's file is present (or a download is under way, which
// the return value false reports).
bool RequirePlayerStep(int client, int step) {
    // Turns a step number into one file name: 0 to 10 are the model files, 11 the head skin, 12
    // the body skin and anything later the legs skin.
    const char* text = cl.config_strings[CONFIG_PLAYERSKINS + client];
    char folder[CONFIGSTRING_SIZE + 2];
    char skin[CONFIGSTRING_SIZE];
    SplitPlayerSkin(text, folder, sizeof(folder), skin, sizeof(skin));
    char name[MAX_OSPATH * 2];
    if (step <= 10) {
        snprintf(name, sizeof(name), "players/%s%s", folder, kPlayerModelFiles[step]);
    } else {
        // Each part's skins lie in the folder the model's skinfolder.txt names.
        char model_folder[MAX_OSPATH];
        snprintf(model_folder, sizeof(model_folder), "players/%s", folder);
        SkinFolders folders;
        CL_ReadSkinFolders(model_folder, &folders);
        // Codes are three digits and a space, so each part begins four characters after the last.
        // For step 12 and the skin "001 002 003", first is 4, the characters are "002", and the
        // file is "body_002.tga" in the body's folder.
        const int first = (step - 11) * 4;
        const char* part = step == 11 ? "head" : step == 12 ? "body" : "legs";
        const char* part_folder = step == 11 ? folders.head : step == 12 ? folders.body : folders.legs;
        snprintf(name, sizeof(name), "%s%s_%c%c%c.tga", part_folder, part, SkinChar(skin, first),
                 SkinChar(skin, first + 1), SkinChar(skin, first + 2));
    }
    return CL_RequireFileOnce(name) != 0;
}

// The extra parts a player's extras code asks for (the patch library's);
// false while one is fetched.
bool RequirePlayerExtras(int client) {
    // Without the hook there is nothing more to wait for, so the step counts as done.
    const auto extras = net_patch.hooks.precache_player;
    if (!extras) return true;
    char folder[CONFIGSTRING_SIZE + 2];
    char skin[CONFIGSTRING_SIZE];
    SplitPlayerSkin(cl.config_strings[CONFIG_PLAYERSKINS + client], folder, sizeof(folder), skin, sizeof(skin));
    // Three codes with a space after each take 12 characters, so whatever follows starts at 12:
    // "001 002 003 5" passes "5". A skin that ends after the third code has 11 characters and
    // passes "0".
    return extras(folder, strlen(skin) >= 12 ? skin + 12 : "0") != 0;
}

}  // namespace

// ---- Helpers -----------------------------------------------------------------------

void CL_StoreConfigString(int index, const char* text) {
    if (index < 0 || index >= MAX_CONFIGSTRINGS || !text) return;
    // A long text runs on into the following rows (the status-bar program
    // does), but never past the end of the table.
    char* start = cl.config_strings[index];
    // Bytes from this row to the end of the table. Row 0 may use all of it, the last row just
    // CONFIGSTRING_SIZE.
    const size_t room = static_cast<size_t>(kTableBytes - index * CONFIGSTRING_SIZE);
    Str_Copy(start, text, room);
}

// ---- The message loop ------------------------------------------------------------------

void CL_ParseServerMessage(SizeBuffer* msg) {
    // Level 1 prints only the message size; level 2 and up draws a rule and then names each
    // message as it is parsed.
    if (ShowNet() == 1)
        Com_Print("%i ", msg->cur_size);
    else if (ShowNet() >= 2)
        Com_Print("------------------\n");

    // Messages follow one another with no length field, so each handler must consume exactly its
    // own body. One byte too many or too few makes the next kind byte wrong.
    for (;;) {
        // Also catches handlers that do not check for themselves, such as the inventory and layout
        // cases, one pass after they ran past the end.
        if (Msg_ReadPastEnd(msg)) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseServerMessage: Bad server message");
        const int kind = Msg_ReadByte(msg);
        // The normal end: no byte is left to read as a kind.
        if (kind == -1) {
            if (ShowNet() >= 2) Com_Print("%3i:%s\n", msg->read_pos - 1, "END OF MESSAGE");
            break;
        }
        ShowNetName(msg, kind);
        // A late packet carries download data only; anything else in it is
        // stale and is not run again.
        if (CL_ParsingLate() && kind != svc_pushdownload && kind != PATCH_SVC_XDOWNLOAD) break;

        switch (kind) {
            case svc_muzzleflash:
                CL_ParseMuzzleFlash(msg);
                break;
            case svc_muzzlflash2:
                CL_ParseMuzzleFlash2(msg);
                break;
            case svc_muzzlflash3:
                CL_ParseMuzzleFlash3(msg);
                break;
            case svc_temp_entity:
                CL_ParseTEnt(msg);
                break;
            case svc_layout:
                Str_Copy(cl.layout, Msg_ReadString(msg), sizeof(cl.layout));
                break;
            case svc_inventory:
                ParseInventory(msg);
                break;
            case svc_hud:
                Scr_StepHud();
                break;
            case svc_nop:
                break;
            case svc_disconnect:
                // No break is needed, since raising the error does not return.
                Com_RaiseError(ERROR_DISCONNECT, "Server disconnected\n");
            case svc_reconnect:
                ParseReconnect();
                break;
            case svc_sound:
                CL_ParseStartSoundPacket(msg);
                break;
            case svc_print:
                ParsePrint(msg);
                break;
            case svc_stufftext:
                ParseStuffText(msg);
                break;
            case svc_serverdata:
                // Commands already queued were meant for the old level, so they run before
                // CL_ParseServerData clears its state.
                Cbuf_ExecuteAll();
                CL_ParseServerData(msg);
                break;
            case svc_configstring:
                ParseConfigString(msg);
                break;
            case svc_spawnbaseline:
                ParseBaseline(msg);
                break;
            case svc_centerprint: {
                char text[MSG_MAX_STRING];
                Str_Copy(text, Msg_ReadString(msg), sizeof(text));
                RequireIntact(msg);
                Scr_SetCenterText(text);
                break;
            }
            case svc_download:
                CL_ParseDownload(msg);
                break;
            // Players and entity lists are not accepted as messages of their own; one met here
            // means the stream is out of step.
            case svc_playerinfo:
            case svc_packetentities:
            case svc_deltapacketentities:
                Com_RaiseError(ERROR_ABORT_GAME, "Out of place frame data");
            case svc_frame:
                CL_ParseFrame(msg);
                break;
            case svc_configstring_pointer:
                ParseConfigStringTable(msg);
                break;
            case svc_pushdownload:
                CL_ParseChunkedDownload(msg);
                break;
            case PATCH_SVC_CPACKET:
            case PATCH_SVC_XDOWNLOAD:
                // The patch library's compressed blocks and windowed downloads.
                if (!net_patch.hooks.parse_extension)
                    Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseServerMessage: Illegible server message\n");
                // The hook may call back into this function through CL_ParseNestedMessage with a
                // message it has built, so the loop has to stand being entered again.
                net_patch.hooks.parse_extension(kind, msg);
                break;
            // An unknown kind cannot be skipped, because nothing in the stream tells how long its
            // body is.
            default:
                Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseServerMessage: Illegible server message\n");
        }
    }

    // Messages the library built, and late packets, are parts of a packet
    // already counted and recorded (or not to be recorded again).
    if (CL_ParsingNested() || CL_ParsingLate()) return;
    Scr_FeedNetGraph();
    // Recorded after parsing, so a message that raised an error part way through does not reach
    // the demo.
    if (cls.demo_recording && !cls.demo_waiting) CL_RecordNetMessage(msg);
}

// ---- Server data -------------------------------------------------------------------------

void CL_ParseServerData(SizeBuffer* msg) {
    Com_DevPrint("Serverdata packet received.\n");
    if (net_patch.hooks.server_data) net_patch.hooks.server_data();
    // Has to come before any assignment to cl below, or the new level's values would be wiped
    // along with the old ones.
    CL_ClearLevelState();
    cls.state = CONN_CONNECTED;

    // The fields are read in the order they were sent and held in locals until the message is
    // known to be complete and the protocol and folder are accepted.
    const int protocol = Msg_ReadLong(msg);
    const int server_count = Msg_ReadLong(msg);
    const int attract_loop = Msg_ReadByte(msg);
    char game_dir[64];
    Str_Copy(game_dir, Msg_ReadString(msg), sizeof(game_dir));
    const int player_number = Msg_ReadShort(msg);
    char level[MSG_MAX_STRING];
    Str_Copy(level, Msg_ReadString(msg), sizeof(level));
    RequireIntact(msg);

    cls.server_protocol = protocol;
    // The version test is skipped while the local server is running; any other server must match
    // exactly.
    if (!CL_LocalServerRunning() && protocol != PROTOCOL_VERSION)
        Com_RaiseError(ERROR_ABORT_GAME, "Server returned version %i, not %i", protocol, PROTOCOL_VERSION);
    // The folder becomes part of every path the file system builds.
    if (!CL_GameFolderSafe(game_dir)) Com_RaiseError(ERROR_ABORT_GAME, "Server named a bad game folder");

    cl.server_count = server_count;
    cl.attract_loop = attract_loop;
    // A demo carries the server count it was recorded with: the same demo
    // played again brings the count the loading plaque began with, and the
    // plaque, which waits for another level's first frame, would stay up.
    // This sign-on is the new level's.
    if (attract_loop && cls.disable_screen != 0 && cls.disable_server_count == server_count)
        cls.disable_server_count = server_count + 1;
    Str_Copy(cl.game_dir, game_dir, sizeof(cl.game_dir));

    const char* current = Cvar_String("game");
    if (game_dir[0]) {
        // Set only when the name differs, so signing on in the folder already in use leaves the
        // variable alone. An empty name clears it.
        if (!current[0] || strcmp(game_dir, current) != 0) Cvar_SetString("game", game_dir);
    } else {
        Cvar_SetString("game", "");
    }

    cl.player_number = player_number;
    // Player number -1 marks a cinematic instead of a level: the last string is then the name to
    // play, and neither the level banner nor the reset of refresh_prepared follows.
    if (player_number == -1) {
        Cin_Play(level);
        return;
    }
    // The banner takes 41 characters, 2 + 1 + 35 + 1 + 2, and a terminator, which fits the 48
    // bytes. A longer bar needs a larger buffer.
    char line[48];
    size_t n = 0;
    line[n++] = '\n';
    line[n++] = '\n';
    line[n++] = '\x1D';
    for (int i = 0; i < 35; ++i) line[n++] = '\x1E';
    line[n++] = '\x1F';
    line[n++] = '\n';
    line[n++] = '\n';
    line[n] = 0;
    Com_Print("%s", line);
    Com_Print("%c%s\n", 2, level);
    // From here on, models, sounds, images, skins and the CD track are only stored as their rows
    // arrive, because CL_ApplyConfigString loads them at once only when this is set.
    cl.refresh_prepared = 0;
}

// ---- Configstrings -------------------------------------------------------------------------

void CL_ApplyConfigString(const char* text, int index, SizeBuffer* msg) {
    if (index < 0 || index >= MAX_CONFIGSTRINGS) return;
    // Handlers for media read this stored row, so a caller must have stored the text already; only
    // flares and light sources use the argument.
    const char* stored = cl.config_strings[index];

    if (index == CONFIG_CD_TRACK) {
        if (cl.refresh_prepared) CDAudio_Play(Text_ToInt(stored), 1);
    } else if (index >= CONFIG_MODELS && index < CONFIG_MODELS + MAX_MODELS) {
        if (cl.refresh_prepared) {
            const int i = index - CONFIG_MODELS;
            cl.model_draw[i] = ref.LoadModel(stored);
            // A late row of a level whose world is already gone gets no clip.
            cl.model_clip[i] = stored[0] == '*' && CL_ClipWorldCurrent() ? CM_InlineModel(stored) : nullptr;
        }
    } else if (index >= CONFIG_SOUNDS && index < CONFIG_SOUNDS + MAX_SOUNDS) {
        if (cl.refresh_prepared) cl.sound_precache[index - CONFIG_SOUNDS] = S_RegisterSfx(stored);
    } else if (index >= CONFIG_IMAGES && index < CONFIG_IMAGES + MAX_IMAGES) {
        if (cl.refresh_prepared) cl.image_precache[index - CONFIG_IMAGES] = ref.LoadPic(CL_ImageName(stored));
    } else if (index >= CONFIG_STRINGPOOLS && index < CONFIG_STRINGPOOLS + MAX_STRINGPOOLS) {
        // With no message there is no length byte to read, so rows that came with the whole table
        // do not load a skin here.
        if (cl.refresh_prepared && msg) ApplySkinList(index, msg);
    } else if (index >= CONFIG_LIGHTSTYLES && index < CONFIG_LIGHTSTYLES + MAX_LIGHTSTYLES) {
        // Light styles, flares and light sources need no loaded media, so they take effect even
        // before the refresh is prepared.
        CL_SetLightStyle(index - CONFIG_LIGHTSTYLES);
    } else if (index >= CONFIG_PLAYERSKINS && index < CONFIG_PLAYERSKINS + MAX_PLAYERSKINS) {
        if (cl.refresh_prepared) CL_ParsePlayerConfig(index - CONFIG_PLAYERSKINS);
    } else if (index >= CONFIG_FLARES && index < CONFIG_FLARES + MAX_FLARES) {
        ApplyFlare(index, text);
    } else if (index >= CONFIG_LIGHTSOURCES && index < CONFIG_LIGHTSOURCES + MAX_LIGHTSOURCES) {
        ApplyLightSource(text);
    }
}

// ---- Sounds ---------------------------------------------------------------------------------

void CL_ParseStartSoundPacket(SizeBuffer* msg) {
    // The flag bits tell which optional fields follow. They always come in the order volume,
    // attenuation, time offset, entity and channel, position, so the reads below must not be
    // rearranged.
    const int flags = Msg_ReadByte(msg);
    const int sound = Msg_ReadByte(msg);
    // A byte scaled to 0 to 1: 255 is full volume, 51 is 0.2. Without the field the volume is
    // full.
    const float volume = (flags & 0x01) ? static_cast<float>(Msg_ReadByte(msg)) / 255.0f : 1.0f;
    // Steps of 1/64, so 64 gives 1.0 and 128 gives 2.0.
    const float attenuation = (flags & 0x02) ? static_cast<float>(Msg_ReadByte(msg)) / 64.0f : 1.0f;
    float offset = 0;
    // One byte, two scales: bit 0x10 means a delay in thousandths, so 250 is 0.25, and bit 0x20 a
    // negative offset in 1/64 steps, so 32 is -0.5. If both are set, 0x10 wins and one byte is
    // read.
    if (flags & 0x10)
        offset = static_cast<float>(Msg_ReadByte(msg)) / 1000.0f;
    else if (flags & 0x20)
        offset = -(static_cast<float>(Msg_ReadByte(msg)) / 64.0f);
    int entity = 0;
    int channel = 0;
    if (flags & 0x08) {
        // Entity and channel share 16 bits, the channel in the low three: 802 is entity 100,
        // channel 2. The mask drops the sign, so large entity numbers do not turn negative.
        const int value = Msg_ReadShort(msg) & 0xFFFF;
        entity = value >> 3;
        channel = value & 7;
        if (entity >= MAX_EDICTS) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseStartSoundPacket: ent = %i", entity);
    }
    Vector3 position{};
    const bool positioned = (flags & 0x04) != 0;
    if (positioned) Msg_ReadPos(msg, position);
    RequireIntact(msg);

    // Tested only after the whole body has been read, so a silenced sound still leaves the loop at
    // the next message.
    if (const auto quiet = engine_patch_record.client.quiet; quiet && quiet()) return;
    if (sound < 0 || sound >= MAX_SOUNDS) return;
    // Empty until the level's sounds are registered or when the server names an unused slot; the
    // sound is then dropped.
    Sfx* sfx = cl.sound_precache[sound];
    if (!sfx) return;
    S_QueueSound(positioned ? &position : nullptr, entity, channel, sfx, volume, attenuation, offset);
}

void CL_RegisterLevelSounds() {
    S_OpenRegistration();
    CL_RegisterTEntSounds();
    // Slot 0 is not used, and the first empty name ends the list, so names after a gap are not
    // registered.
    for (int i = 1; i < MAX_SOUNDS; ++i) {
        const char* name = cl.config_strings[CONFIG_SOUNDS + i];
        if (!name[0]) break;
        cl.sound_precache[i] = S_RegisterSfx(name);
        // Loading many sounds takes a while; handling window messages between them keeps the
        // program responsive to the system.
        Sys_PumpMessages();
    }
    S_CloseRegistration();
}

// ---- The precache sequence ---------------------------------------------------------------

void CL_LoadLevelWorld() {
    // The collision map keeps a world of the same name as it is.
    unsigned checksum = 0;
    // The first row after CONFIG_MODELS names the map. The checksum is ignored here;
    // CL_RequestNextDownload is where it is compared with the server's.
    CMod_LoadBrushModel(cl.config_strings[CONFIG_MODELS + 1], 1, &checksum);
}

void CL_PrecacheCommand() {
    // Without a spawn count the level is loaded at once: no file checks, no downloads and no
    // "begin" sent.
    if (Cmd_ArgCount() < 2) {
        CL_LoadLevelWorld();
        CL_RegisterLevelSounds();
        View_PrepareLevel();
        return;
    }
    // Puts the sequence back to its first stage and keeps the count for the final "begin". These
    // must be set before CL_RequestNextDownload, which reads all of them.
    cl.precache_check = PRECACHE_MAP;
    CL_ForgetAskedDownloads();
    cl.precache_spawn_count = Text_ToInt(Cmd_Arg(1));
    cl.precache_texture = 0;
    CL_RequestNextDownload();
}

namespace {

// Both voices' file of a player's sound: false while one is being fetched.
bool PlayerSoundPresent(const char* name, char* file, size_t size) {
    for (const char* voice : {"male", "female"}) {
        const int n = snprintf(file, size, "sound/actors/player/%s/%s", voice, name);
        // A name too long for the buffer counts as present, so the sequence does not wait for a
        // file it cannot name.
        if (n <= 0 || size_t(n) >= size) return true;
        if (!CL_RequireFileOnce(file)) return false;
    }
    return true;
}

}  // namespace

// A sequence that can stop and resume: cl.precache_check holds the position, and a file that must
// be fetched makes the function return. The next call goes on from the stored position, and only a
// call that gets through all stages reaches the "begin" at the end.
void CL_RequestNextDownload() {
    if (cls.state != CONN_CONNECTED) return;

    const auto extra = net_patch.hooks.precache_step;
    if (cl.precache_check == PRECACHE_MAP) {
        // The position has not moved yet, so when the hook asks to wait, the next call asks it
        // again. The other stage hooks work the same way.
        if (extra && !extra(PATCH_PRECACHE_PACKS)) return;
        cl.precache_check = PRECACHE_MODELS;
        if (cl.config_strings[CONFIG_MODELS + 1][0] && !CL_RequireFileOnce(cl.config_strings[CONFIG_MODELS + 1]))
            return;
    }
    // In this stage and the next the position is also the configstring index, which is why a stage
    // ends at the index of the following range.
    while (cl.precache_check >= PRECACHE_MODELS && cl.precache_check < CONFIG_SOUNDS) {
        const int index = cl.precache_check;
        const char* name = cl.config_strings[index];
        if (!name[0]) {
            cl.precache_check = CONFIG_SOUNDS;
            break;
        }
        // Moved on before the file is asked for, so after a return for a download the next call
        // continues with the following row.
        cl.precache_check = index + 1;
        // Inline models, marked '*', are part of the map, and names with '#' are passed over too;
        // neither is checked as a file.
        if (name[0] == '*' || name[0] == '#') continue;
        if (!CL_RequireFileOnce(name)) return;
        if (const auto skins = net_patch.hooks.precache_model; skins && !skins(name)) {
            // Asked again after the skin's fetch; the model is known by then.
            cl.precache_check = index;
            return;
        }
    }
    // Sounds, then images, share one walk: stop each at its first empty slot.
    while (cl.precache_check >= CONFIG_SOUNDS && cl.precache_check < CONFIG_STRINGPOOLS) {
        const int index = cl.precache_check;
        // One loop serves both ranges: an empty sound slot jumps to CONFIG_IMAGES, and an empty
        // image slot to CONFIG_STRINGPOOLS, which ends the loop.
        const int range_end = index < CONFIG_IMAGES ? CONFIG_IMAGES : CONFIG_STRINGPOOLS;
        const int range_start = index < CONFIG_IMAGES ? CONFIG_SOUNDS : CONFIG_IMAGES;
        if (index == CONFIG_SOUNDS && extra && !extra(PATCH_PRECACHE_FIXED)) return;
        // Row 0 of each range is never given out.
        if (index == range_start) {
            cl.precache_check = index + 1;
            continue;
        }
        const char* name = cl.config_strings[index];
        if (!name[0]) {
            cl.precache_check = range_end;
            continue;
        }
        cl.precache_check = index + 1;
        // The file the entry stands for, never the bare name.
        char file[MAX_OSPATH];
        if (index < CONFIG_IMAGES && name[0] == '*' && engine_patch_record.client.precache_player_sounds) {
            // With the library a player's own sound is fetched for both
            // voices; the step is taken again until both are there.
            if (!PlayerSoundPresent(name + 1, file, sizeof(file))) {
                cl.precache_check = index;
                return;
            }
            continue;
        }
        // The helper writes the real file name and tells whether it needs fetching at all; when it
        // says no, file is not used.
        const bool fetch = index < CONFIG_IMAGES ? CL_PrecacheSoundFile(name, file, sizeof(file))
                                                 : CL_PrecachePictureFile(name, file, sizeof(file));
        if (fetch && !CL_RequireFileOnce(file)) return;
    }
    // The rows from here to the player stage name no files to check, so they are stepped over in
    // one go.
    if (cl.precache_check >= CONFIG_STRINGPOOLS && cl.precache_check < PRECACHE_PLAYERS)
        cl.precache_check = PRECACHE_PLAYERS;

    while (cl.precache_check >= PRECACHE_PLAYERS && cl.precache_check < PRECACHE_MAP_CHECK) {
        // The position packs client and step as client * steps + step. With 14 steps, for
        // instance, position 30 would be client 2, step 2.
        const int position = cl.precache_check - PRECACHE_PLAYERS;
        const int client = position / PRECACHE_PLAYER_STEPS;
        const int step = position % PRECACHE_PLAYER_STEPS;
        // An empty slot has no files: go straight to step 0 of the next client.
        if (!cl.config_strings[CONFIG_PLAYERSKINS + client][0]) {
            cl.precache_check = PRECACHE_PLAYERS + (client + 1) * PRECACHE_PLAYER_STEPS;
            continue;
        }
        cl.precache_check++;
        if (!RequirePlayerStep(client, step)) return;
        if (step == PRECACHE_PLAYER_STEPS - 1 && !RequirePlayerExtras(client)) {
            // Takes back the advance made above, so the next call repeats the last step and asks
            // for the extras again.
            cl.precache_check--;
            return;
        }
    }

    if (cl.precache_check == PRECACHE_MAP_CHECK && extra && !extra(PATCH_PRECACHE_SKY)) return;
    if (cl.precache_check == PRECACHE_MAP_CHECK) {
        // Advanced first, so a return during the texture stage does not load and compare the map a
        // second time.
        cl.precache_check = PRECACHE_TEXTURES;
        cl.precache_texture = 0;
        unsigned checksum = 0;
        CMod_LoadBrushModel(cl.config_strings[CONFIG_MODELS + 1], 1, &checksum);
        // The server sends the checksum as decimal text that is read as a signed int, so the local
        // value is cast to the same type before comparing.
        if (static_cast<int>(checksum) != Text_ToInt(cl.config_strings[CONFIG_MAP_CHECKSUM])) {
            // If the hook reports that it has dealt with the mismatch, the client disconnects with
            // an empty message; otherwise the error names both checksums.
            const auto told = net_patch.hooks.map_version_error;
            if (told && told(cl.config_strings[CONFIG_MODELS + 1], static_cast<int>(checksum),
                             cl.config_strings[CONFIG_MAP_CHECKSUM]))
                Com_RaiseError(ERROR_DISCONNECT, "%s", "");
            Com_RaiseError(ERROR_ABORT_GAME, "Local map version differs from server: %i != '%s'\n",
                           static_cast<int>(checksum), cl.config_strings[CONFIG_MAP_CHECKSUM]);
        }
    }
    if (cl.precache_check == PRECACHE_TEXTURES) {
        // The surfaces come from the map loaded in the stage above. The index is kept in cl, and
        // moves on before each request, so the walk resumes at the next texture.
        while (cl.precache_texture < cm_map.surface_count) {
            const CollisionSurface& surface = cm_map.surfaces[static_cast<size_t>(cl.precache_texture++)];
            // The full name is preferred; the short one is used only when the full one is empty.
            // "brick/wall1" becomes "textures/brick/wall1.tga".
            const char* texture = surface.full_name[0] ? surface.full_name : surface.c.name;
            char name[MAX_OSPATH];
            snprintf(name, sizeof(name), "textures/%.*s.tga", static_cast<int>(sizeof(surface.full_name)), texture);
            if (!CL_RequireFileOnce(name)) return;
        }
        cl.precache_check = PRECACHE_DONE;
    }

    // Reached with no file left to wait for. Sounds and view are prepared before "begin" goes out,
    // so the client has its media by the time it tells the server it is ready.
    CL_RegisterLevelSounds();
    View_PrepareLevel();
    char begin[64];
    // Sends back the count that came with "precache", which ties the reply to that sign-on.
    snprintf(begin, sizeof(begin), "begin %i\n", cl.precache_spawn_count);
    CL_WriteStringCommand(begin);
}
