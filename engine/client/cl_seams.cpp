// The client seam table and its defaults.
#include "engine/client/cl_players.h"
#include "engine/client/cl_seams.h"
#include "engine/client/cd_audio.h"

#include <cstring>

#include "engine/client/client.h"
#include "engine/client/vid.h"
#include "engine/foundation/common.h"

namespace {

void NoVoid() {}
void NoText(const char*) {}
void NoInt(int) {}
void NoIntText(int, const char*) {}
void NoState(const EntityState*) {}
void NoMessage(const SizeBuffer*) {}
void NoSound(const Vector3*, int, int, Sfx*, float, float, float) {}
Sfx* NoRegister(const char*) { return nullptr; }
void NoListener(const Vector3&, const Vector3&, const Vector3&, const Vector3&) {}
int Present(const char*) { return 1; }
int Zero() { return 0; }
int NoChunk() { return -2; }

// Payload of each temporary-entity kind: p position, d direction byte,
// a angle byte, b byte, s short. Kinds past the table are refused.
constexpr const char* kTempEntityPayload[] = {
    "pd",      "pd",     "pb",     "pd",     "ppd",     "pd",   "pdbb", "p",      // 0-7
    "p",       "p",      "pd",     "pd",     "bpdb",    "pp",   "pd",   "pd",     // 8-15
    "pd",      "bpdb",   "spp",    "p",      "p",       "spp",  "p",    "p",      // 16-23
    "p",       "pp",     "sppp",   "bpdb",   "pd",      "pd",   "p",    "bpdb",   // 24-31
    "pbb",     "pbb",    "pb",     "",       "",        "pssss", "psssss", "",    // 32-39
    "",        "",       "pd",     "bbbpaa", "p",       "pdb",  "pdb",  "pdbb",   // 40-47
    "pd",      "pdbb",   "pdbbbbb", "ppbbbb", "pd",     "psbbbb", "pp", "pdbbbb", // 48-55
    "pdb",     "",       "pbb",                                                  // 56-58
};
constexpr int kTempEntityKinds = sizeof(kTempEntityPayload) / sizeof(kTempEntityPayload[0]);
static_assert(kTempEntityKinds == 59);

void SkipBytes(SizeBuffer* msg, int count) {
    for (int i = 0; i < count && !Msg_ReadPastEnd(msg); ++i) Msg_ReadByte(msg);
}

ClientSeams MakeDefaults() {
    ClientSeams s{};
    s.con_startup = NoVoid;
    s.con_print = NoText;
    s.con_toggle = NoVoid;
    s.con_scroll = NoInt;
    s.con_scroll_home = NoVoid;
    s.con_scroll_end = NoVoid;
    s.con_chat_highlight = NoInt;

    s.scr_startup = NoVoid;
    s.scr_update_screen = NoVoid;
    s.scr_begin_loading_plaque = NoVoid;
    s.scr_end_loading_plaque = NoVoid;
    s.scr_center_print = NoText;
    s.scr_dirty_all = NoVoid;
    s.scr_add_netgraph = NoVoid;
    s.scr_run_console_slide = NoVoid;
    s.scr_step_hud = NoVoid;

    s.view_init = NoVoid;
    s.view_prepare_level = CL_PrepareLevelMinimal;
    s.fx_clear = NoVoid;
    s.fx_set_light_style = NoIntText;
    s.fx_run_dynamic_lights = NoVoid;
    s.fx_run_light_styles = NoVoid;
    s.fx_entity_event = NoState;
    s.fx_particle_burst = NoState;
    s.parse_muzzle_flash = CL_SkipMuzzleFlash;
    s.parse_temp_entity = CL_SkipTempEntity;
    s.parse_inventory = CL_ReadInventory;

    s.s_startup = NoVoid;
    s.s_shutdown = NoVoid;
    s.s_stop_all = NoVoid;
    s.s_activate = NoInt;
    s.s_begin_registration = NoVoid;
    s.s_register = NoRegister;
    s.s_end_registration = NoVoid;
    s.s_register_tent_sounds = NoVoid;
    s.s_start_sound = NoSound;
    s.s_start_local_sound = NoText;
    s.s_update_listener = NoListener;
    s.s_auto_reverb = NoVoid;

    s.dl_require_file = Present;
    s.dl_parse_download = CL_SkipDownload;
    s.dl_parse_chunk = CL_SkipChunk;
    s.dl_file_open = Zero;
    s.dl_close_file = NoVoid;
    s.dl_chunked_active = Zero;
    s.dl_next_chunk = NoChunk;
    s.dl_note_request = NoInt;
    s.dl_command = NoVoid;

    s.demo_write_message = NoMessage;
    s.demo_stop_recording = NoVoid;
    s.demo_record_command = NoVoid;
    s.demo_stop_command = NoVoid;

    s.check_system = NoVoid;
    s.parental_read_registry = NoVoid;
    s.parental_check_password = NoVoid;
    return s;
}

ClientSeams g_seams = MakeDefaults();

}  // namespace

ClientSeams& CL_Seams() { return g_seams; }

void CL_ResetSeams() { g_seams = MakeDefaults(); }

// ---- Default payload readers ------------------------------------------------------

void CL_SkipMuzzleFlash(SizeBuffer* msg, int) {
    // Entity number and the flash byte.
    Msg_ReadShort(msg);
    Msg_ReadByte(msg);
}

void CL_SkipTempEntity(SizeBuffer* msg) {
    const int kind = Msg_ReadByte(msg);
    if (kind < 0) return;   // the message ended; the parser reports it
    if (kind >= kTempEntityKinds) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseTEnt: bad type");
    for (const char* p = kTempEntityPayload[kind]; *p; ++p) {
        switch (*p) {
            case 'p': SkipBytes(msg, 6); break;
            case 's': SkipBytes(msg, 2); break;
            default: SkipBytes(msg, 1); break;
        }
    }
}

void CL_ReadInventory(SizeBuffer* msg) {
    for (int i = 0; i < MAX_INVENTORY; ++i) cl.inventory[i] = Msg_ReadShort(msg);
}

void CL_SkipDownload(SizeBuffer* msg) {
    const int size = Msg_ReadShort(msg);
    Msg_ReadByte(msg);   // percent
    if (size > 0) SkipBytes(msg, size);
}

void CL_SkipChunk(SizeBuffer* msg) {
    const int length = Msg_ReadShort(msg);
    if (length == 0) {
        Msg_ReadLong(msg);
        return;
    }
    if (length < 0) {
        Msg_ReadByte(msg);
        return;
    }
    Msg_ReadLong(msg);   // file size
    Msg_ReadLong(msg);   // request tag
    Msg_ReadLong(msg);   // chunk number
    SkipBytes(msg, length);
}

// ---- Default level preparation -------------------------------------------------------

void CL_PrepareLevelMinimal() {
    const char* world = cl.config_strings[CONFIG_MODELS + 1];
    if (!world[0]) return;

    // "maps/<name>.bsp" gives <name>.
    char map_name[CONFIGSTRING_SIZE];
    Str_Copy(map_name, strncmp(world, "maps/", 5) == 0 ? world + 5 : world, sizeof(map_name));
    const size_t length = strlen(map_name);
    if (length > 4 && strcmp(map_name + length - 4, ".bsp") == 0) map_name[length - 4] = 0;
    ref.BeginLevelLoad(map_name);

    for (int i = 1; i < MAX_MODELS; ++i) {
        const char* name = cl.config_strings[CONFIG_MODELS + i];
        if (!name[0]) break;
        if (name[0] == '#') continue;
        cl.model_draw[i] = ref.LoadModel(name);
        cl.model_clip[i] = name[0] == '*' ? CM_InlineModel(name) : nullptr;
    }
    for (int i = 1; i < MAX_IMAGES; ++i) {
        const char* name = cl.config_strings[CONFIG_IMAGES + i];
        if (!name[0]) break;
        cl.image_precache[i] = ref.LoadPic(name);
    }
    for (int i = 0; i < MAX_PLAYERSKINS; ++i) {
        CL_ParsePlayerConfig(i);
    }
    ref.EndLevelLoad();
    cl.refresh_prepared = 1;
    cl.force_view = 1;
    CDAudio_Play(CL_TextToInt(cl.config_strings[CONFIG_CD_TRACK]), 1);
}
