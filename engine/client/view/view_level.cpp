// Level preparation: everything a new level's configstrings name is
// registered with the renderer once, with progress lines on the console.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/client/sound/cd_audio.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/entities/cl_players.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/names.h"

namespace {

// Loads what a new level needs and reports progress on one console line that is overwritten in
// place. View_PrepareLevel does the work in a fixed order: map, HUD pictures, models with their
// clips, images, players, skins, sky. Only at the end does it set cl.refresh_prepared, which
// View_RenderFrame waits for. View_RegisterModel covers single models asked for by index and
// shares the cl.model_draw table and the skin registration with it. The names come from the
// configstrings, so those must have arrived first.
constexpr int kProgressWidth = 37;
// Both the step through a skin list and the size of the code buffers depend on this length.
constexpr int kSkinCodeLength = 3;
constexpr const char* kFirstWeaponModel = "w_tommygun.mdx";
constexpr const char* kBaseClientInfo = "unnamed\\male_thug/001 001 001";

// Model names are cut to the same width, so one blank line covers the longest of them; the
// carriage return lets the next text start over it.
void PrintBlankLine() { Com_Print("%*s\r", kProgressWidth, ""); }

void UpdateScreen() { view_upcalls.update_screen(); }

// Integer of a configstring; text that is not a number reads as 0 and
// out-of-range values are pinned.
int TextToInt(const char* text) { return Text_ToInt(text); }

// Only the leading number counts: "12 abc" gives 12, and text without a number gives 0.
float TextToFloat(const char* text) {
    float v = 0;
    if (sscanf(text, "%f", &v) != 1) return 0;
    return v;
}

Vector3 TextToAxis(const char* text) {
    Vector3 axis{0, 0, 0};
    if (sscanf(text, "%f %f %f", &axis[0], &axis[1], &axis[2]) != 3) {
        // Whatever was read before the text stopped making sense stays.
    }
    return axis;
}

void AddWeaponModel(const char* name) {
    // Names beyond the table's size are dropped without a message.
    if (cl_view.weapon_model_count >= VIEW_WEAPON_MODEL_MAX) return;
    Str_Copy(cl_view.weapon_models[cl_view.weapon_model_count++], name, VIEW_WEAPON_NAME_SIZE);
}

// The skins of model index i: every whole three-character code of its skin
// list, and each code with "p1" and "p2".
void RegisterSkins(int index, RefModel* model) {
    // Lets callers pass a model that failed to load or a '#' entry, which has no model.
    if (!model) return;
    const char* list = cl.config_strings[CONFIG_STRINGPOOLS + index];
    const size_t length = strnlen(list, CONFIGSTRING_SIZE);
    // A tail shorter than a whole code is ignored: "00100" registers 001, 001p1 and 001p2 and
    // skips the last two characters.
    for (size_t at = 0; at + kSkinCodeLength <= length; at += kSkinCodeLength) {
        // Three characters of code, two of suffix and the terminator.
        char code[kSkinCodeLength + 3];
        memcpy(code, list + at, kSkinCodeLength);
        code[kSkinCodeLength] = 0;
        ref.LoadModelSkin(model, code);
        for (const char* suffix : {"p1", "p2"}) {
            char with[sizeof(code)];
            Com_sprintf(with, sizeof(with), "%s%s", code, suffix);
            ref.LoadModelSkin(model, with);
        }
    }
}

// The map's name: configstring 33 without "maps/" and the extension.
void MapName(const char* world, char* out, size_t size) {
    const size_t length = strnlen(world, CONFIGSTRING_SIZE);
    // Five characters are cut from the front and four from the back without looking at them. For
    // "maps/abc.bsp" the length is 12, start is 5 and end is 8, which leaves "abc". A name shorter
    // than nine characters leaves an empty result.
    const size_t start = length < 5 ? length : 5;
    const size_t end = length >= start + 4 ? length - 4 : start;
    // Cut to size - 1 so the terminator fits; size must therefore be at least 1.
    const size_t n = end - start < size - 1 ? end - start : size - 1;
    memcpy(out, world + start, n);
    out[n] = 0;
}

}  // namespace

RefModel* View_RegisterModel(int index) {
    if (index < 1 || index >= MAX_MODELS) return nullptr;
    // A model already loaded is returned without registering its skins again. A load that gave
    // null is not remembered, so the next call tries once more.
    if (cl.model_draw[index]) return cl.model_draw[index];
    const char* name = cl.config_strings[CONFIG_MODELS + index];
    // '#' names are view-weapon names for the player models, not models.
    if (!name[0] || name[0] == '#') return nullptr;
    cl.model_draw[index] = ref.LoadModel(name);
    RegisterSkins(index, cl.model_draw[index]);
    return cl.model_draw[index];
}

void View_PrepareLevel() {
    const char* world = cl.config_strings[CONFIG_MODELS + 1];
    if (!world[0]) return;   // the client frame retries later
    const bool developer = View_Vars().developer->value != 0;

    view_upcalls.mark_all_dirty();
    char map_name[CONFIGSTRING_SIZE];
    MapName(world, map_name, sizeof(map_name));
    Com_Print("Map: %s\r", map_name);
    UpdateScreen();
    ref.BeginLevelLoad(map_name);

    PrintBlankLine();
    Com_Print("pics\r");
    UpdateScreen();
    view_upcalls.register_hud_pics();
    PrintBlankLine();
    CL_RegisterTEntModels();
    CL_ForgetDriveModels();

    // The list is rebuilt from scratch, with the fixed name in slot 0 and the '#' names after it
    // in configstring order.
    cl_view.weapon_model_count = 0;
    AddWeaponModel(kFirstWeaponModel);

    // The clips are taken under the collision world loaded now.
    cl.clip_world = CM_WorldSerial();
    for (int i = 1; i < MAX_MODELS; ++i) {
        const char* name = cl.config_strings[CONFIG_MODELS + i];
        // The first empty name ends the list, so model names must be stored without gaps; the
        // image loop below follows the same rule.
        if (!name[0]) break;
        if (name[0] != '*') Com_Print("%.*s\r", kProgressWidth, name);
        if (developer) UpdateScreen();
        // Loading can take long, so the system's messages are handled between items.
        Sys_PumpMessages();
        if (name[0] == '#') {
            // The name is stored without its '#'. Both table entries are cleared so that nothing
            // from an earlier level stays at this index.
            AddWeaponModel(name + 1);
            cl.model_draw[i] = nullptr;
            cl.model_clip[i] = nullptr;
        } else {
            cl.model_draw[i] = ref.LoadModel(name);
            // Names with '*' are parts of the collision world and get a clip from it; for other
            // models the clip is null.
            cl.model_clip[i] = name[0] == '*' ? CM_InlineModel(name) : nullptr;
        }
        if (developer && name[0] != '*') PrintBlankLine();
    }

    Com_Print("images\r");
    UpdateScreen();
    for (int i = 1; i < MAX_IMAGES; ++i) {
        const char* name = cl.config_strings[CONFIG_IMAGES + i];
        if (!name[0]) break;
        cl.image_precache[i] = ref.LoadPic(CL_ImageName(name));
        Sys_PumpMessages();
    }
    PrintBlankLine();

    // Handles of the last level's players are gone with its registration.
    CL_ClearClientInfos();
    for (int i = 0; i < MAX_PLAYERSKINS; ++i) {
        // Player slots may have gaps, so an empty one is skipped and does not end the loop.
        if (!cl.config_strings[CONFIG_PLAYERSKINS + i][0]) continue;
        Com_Print("client %i\r", i);
        UpdateScreen();
        Sys_PumpMessages();
        CL_ParsePlayerConfig(i);
        PrintBlankLine();
    }

    // A second pass over the models registers skins for those that have a skin list, once the
    // player slots are done. A model still without a handle gets one more load attempt first.
    for (int i = 1; i < MAX_MODELS; ++i) {
        const char* name = cl.config_strings[CONFIG_MODELS + i];
        if (!name[0]) break;
        if (!cl.config_strings[CONFIG_STRINGPOOLS + i][0]) continue;
        if (!cl.model_draw[i] && name[0] != '#') cl.model_draw[i] = ref.LoadModel(name);
        RegisterSkins(i, cl.model_draw[i]);
    }

    CL_LoadClientInfo(CL_BaseClientInfo(), kBaseClientInfo);

    Com_Print("sky\r");
    UpdateScreen();
    ref.SetSkyName(cl.config_strings[CONFIG_SKY]);
    PrintBlankLine();
    const Vector3 axis1 = TextToAxis(cl.config_strings[CONFIG_SKY_AXIS]);
    const Vector3 axis2 = TextToAxis(cl.config_strings[CONFIG_SKY_AXIS2]);
    const float rotate1 = TextToFloat(cl.config_strings[CONFIG_SKY_MOTION]);
    const float rotate2 = TextToFloat(cl.config_strings[CONFIG_SKY_MOTION2]);
    // Both axes and both rates are handed over together; a missing or unreadable text has already
    // become zeros by then.
    ref.SetSkyMotion(rotate1, axis1, rotate2, axis2);
    PrintBlankLine();

    ref.EndLevelLoad();
    view_upcalls.reset_notify_times();
    UpdateScreen();
    // From here on View_RenderFrame draws the level, so this has to follow EndLevelLoad.
    cl.refresh_prepared = 1;
    // Makes the first view build its scene even when the game is paused; otherwise there would be
    // no earlier scene of this level to show.
    cl.force_view = 1;
    CDAudio_Play(TextToInt(cl.config_strings[CONFIG_CD_TRACK]), 1);
}

const char* CL_ImageName(const char* name) {
    // Without images_rooted_only a name passes through unchanged; with it, only names that begin
    // with a slash do.
    if (!engine_patch_record.client.images_rooted_only || name[0] == '/') return name;
    return "";
}
