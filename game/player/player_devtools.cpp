// Developer tools a player runs from the console: the route-node debugging
// commands and the light-paint file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <sys/stat.h>

#include "game/base/temp_entity.h"
#include "game/services/character_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/player/player_commands_local.h"
#include "game/player/player_testing.h"
#include "game/player/player_local.h"
#include "game/services/nav_services.h"
#include "game/services/player_services.h"
#include "shared/temp_entity_kinds.h"
#include "shared/trace_masks.h"

namespace {

constexpr int MARKER_MODEL = 255;
constexpr const char* MARKER_CLASS = "nav_debug_dest";
constexpr int RECORD_SIZE = 18;
constexpr float PAINT_REACH = 4000.0f;
constexpr Vector3 NO_PAINT_YET = {-9999.0f, -9999.0f, -9999.0f};

struct LightPaint {
    Vector3 origin;
    int16_t size;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t intensity;
};

LightPaint paints[MAX_LIGHT_PAINT];
int paint_count = 0;
// Where the last stroke left paint; the next needs half a brush of distance.
Vector3 last_paint = NO_PAINT_YET;

float Value(const ConsoleVariable* v) {
    return v ? v->value : 0.0f;
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

Edict* Marker() {
    return G_FindByField(nullptr, &Edict::classname, MARKER_CLASS);
}

void PlaceMarker(Edict* ent) {
    Edict* marker = Marker();
    if (!marker) {
        marker = ED_Alloc();
        marker->classname = MARKER_CLASS;
        marker->s.model_index = MARKER_MODEL;
    }
    marker->s.origin = ent->s.origin;
    g_engine.link_entity(marker);
}

// Route debugging (nav_showpath) is on.
bool route_debug = false;

void RouteDebugOff() {
    route_debug = false;
    if (Edict* marker = Marker()) {
        ED_Free(marker);
    }
}

void PutLittle(uint8_t* out, const void* value, size_t size) {
    std::memcpy(out, value, size);   // the build is little-endian (x86-64)
}

}  // namespace

void Player_NavDebugDest(Edict* ent) {
    if (!Player_SinglePlayerOnly(ent)) {
        return;
    }
    PlaceMarker(ent);
}

void Player_NavShowPath(Edict* ent) {
    if (!Player_SinglePlayerOnly(ent)) {
        return;
    }
    // A switch: on marks the destination where the player stands and each
    // frame start then draws the route to it; off frees the marker.
    if (Player_RouteDebugOn()) {
        RouteDebugOff();
        return;
    }
    if (!level.node_set || level.node_set->count <= 0) {
        g_engine.client_print(ent, PRINT_HIGH, "No route nodes on this level.\n");
        return;
    }
    PlaceMarker(ent);
    route_debug = true;
}

bool Player_RouteDebugOn() {
    // The marker goes with its level: a new level starts with the switch off.
    if (route_debug && !Marker()) {
        route_debug = false;
    }
    return route_debug;
}

void Player_RouteDebugDraw(Edict* ent) {
    if (!Player_RouteDebugOn()) {
        return;
    }
    // A marker no route reaches (the route printed why): the display goes
    // off and leaves no marker behind.
    if (NAV_Debug_DrawPath(ent, Marker()) < 0) {
        RouteDebugOff();
    }
}

void Player_NavSave(Edict* ent) {
    if (!Player_CheatRuleOutsideSinglePlayer(ent)) {
        return;
    }
    if (!NAV_SaveNodes(level.node_set, level.mapname)) {
        g_engine.client_print(ent, PRINT_HIGH, "Couldn't save the route nodes of %s.\n", level.mapname);
    }
}

void Player_NavClear(Edict* ent) {
    if (!Player_SinglePlayerOnly(ent)) {
        return;
    }
    if (!NAV_ClearLevelNodes()) {
        g_engine.client_print(ent, PRINT_HIGH, "Couldn't save the route nodes of %s.\n", level.mapname);
    }
    g_engine.add_command_text("echo \necho Cleared Navigational Data, closing down server.\necho \ndisconnect\n");
}

void Player_NavRebuild(Edict* ent) {
    if (!Player_CheatRuleOutsideSinglePlayer(ent)) {
        return;
    }
    NAV_RebuildRoutes(level.node_set);
}

void Player_AddLightPaint(const Vector3& origin) {
    if (paint_count >= MAX_LIGHT_PAINT) {
        return;
    }
    LightPaint& p = paints[paint_count++];
    p.origin = origin;
    p.size = static_cast<int16_t>(std::clamp(Value(gv.burn_size), -32768.0f, 32767.0f));
    p.red = Byte(Value(gv.burn_r) * 255.0f);
    p.green = Byte(Value(gv.burn_g) * 255.0f);
    p.blue = Byte(Value(gv.burn_b) * 255.0f);
    p.intensity = Byte(Value(gv.burn_intensity) * 127.0f + 127.0f);
}

void Player_LightPaintThink(Edict* ent) {
    if (game.maxclients != 1 || !Player_IsSet(gv.burn_enabled)) {
        return;
    }
    if (!(ent->client->buttons & BUTTON_ATTACK)) {
        last_paint = NO_PAINT_YET;
        return;
    }
    if (paint_count >= MAX_LIGHT_PAINT) {
        g_engine.debug_print("LightPaint buffers are full, you must save to continue painting.\n");
        return;
    }
    Vector3 eye = ent->s.origin;
    eye[2] += static_cast<float>(ent->view_height);
    Vector3 forward;
    Ang_ToVectors(ent->client->ps.view_angles, &forward, nullptr, nullptr);
    Vector3 end;
    Vec_MultiplyAdd(eye, PAINT_REACH, forward, end);
    const TraceResult tr = g_engine.trace_box(eye, nullptr, nullptr, end, ent, MASK_OPAQUE);
    if (tr.fraction >= 1.0f || Vec_Distance(tr.end, last_paint) <= Value(gv.burn_size) * 0.5f) {
        return;
    }
    Vector3 spot;
    Vec_MultiplyAdd(tr.end, 1.0f, tr.plane.normal, spot);
    last_paint = spot;
    Player_AddLightPaint(spot);
    const LightPaint& p = paints[paint_count - 1];
    TE_Write(TE_COLOURED_MARK, {spot, p.size, p.red, p.green, p.blue, p.intensity});
    g_engine.send_multicast(spot, MC_ALL);
}

int Player_LightPaintCount() {
    return paint_count;
}

void Player_ClearLightPaint() {
    paint_count = 0;
}

void Player_BurnSave(Edict* ent) {
    if (!Player_SinglePlayerOnly(ent)) {
        return;
    }
    const ConsoleVariable* base = g_engine.cvar_get("basedir", ".", CVAR_WRITE_PROTECTED);
    const ConsoleVariable* dir = g_engine.cvar_get("game", "", CVAR_SERVERINFO | CVAR_LATCHED);
    const char* base_text = base && base->text ? base->text : ".";
    const char* dir_text = dir && dir->text && dir->text[0] ? dir->text : "main";
    char path[256];
    const int length = std::snprintf(path, sizeof(path), "%s/%s/maps/%s.pnt", base_text, dir_text, level.mapname);
    const bool fits = length > 0 && length < static_cast<int>(sizeof(path));
    if (fits) {
        // The maps folder of the game folder is made on the first save (the
        // maps themselves usually live in a pack).
        char folder[sizeof(path)];
        std::snprintf(folder, sizeof(folder), "%s/%s/maps", base_text, dir_text);
        mkdir(folder, 0755);
    }
    // The file grows by the new records: the old ones and the new are written
    // to a temporary file renamed over it only when all of it was written,
    // so a full disk never leaves half a record behind.
    char temporary[sizeof(path) + 4];
    std::snprintf(temporary, sizeof(temporary), "%s.tmp", path);
    FILE* f = fits ? std::fopen(temporary, "wb") : nullptr;
    if (!f) {
        g_engine.client_print(ent, PRINT_HIGH, "Couldn't open %s for writing.\n", path);
        return;
    }
    bool ok = true;
    if (FILE* old = std::fopen(path, "rb")) {
        uint8_t block[4096];
        size_t got = 0;
        while (ok && (got = std::fread(block, 1, sizeof(block), old)) > 0) {
            ok = std::fwrite(block, 1, got, f) == got;
        }
        ok = ok && !std::ferror(old);
        std::fclose(old);
    }
    for (int i = 0; i < paint_count && ok; ++i) {
        const LightPaint& p = paints[i];
        uint8_t record[RECORD_SIZE];
        PutLittle(record, &p.origin[0], 4);
        PutLittle(record + 4, &p.origin[1], 4);
        PutLittle(record + 8, &p.origin[2], 4);
        PutLittle(record + 12, &p.size, 2);
        record[14] = p.red;
        record[15] = p.green;
        record[16] = p.blue;
        record[17] = p.intensity;
        ok = std::fwrite(record, 1, sizeof(record), f) == sizeof(record);
    }
    ok = std::fflush(f) == 0 && ok;
    const int why = ok ? 0 : errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary, path) != 0) {
        // The old file stays as it was, the records stay for another try.
        std::remove(temporary);
        g_engine.client_print(ent, PRINT_HIGH, "Couldn't write %s (%s).\n", path, std::strerror(why ? why : errno));
        return;
    }
    paint_count = 0;
    g_engine.client_print(ent, PRINT_HIGH, "Saved LightPaint to %s.\n", path);
}
