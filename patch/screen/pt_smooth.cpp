// Entity smoothing and effects on the engine, main thread only. The records
// are pt_view's; this file reads them in the add pass, the view origin, the
// scene-entity add, the muzzle flashes, the beams and the light pass.
#include "patch/screen/pt_smooth.h"
#include "patch/screen/screen_testing.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "shared/client_state.h"
#include "shared/collision_records.h"
#include "shared/entity_effects.h"
#include "shared/stat_slots.h"
#include "shared/trace_masks.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/client/pt_demo_control.h"
#include "patch/render/pt_renderer.h"
#include "patch/screen/pt_view.h"
#include "shared/render_flags.h"

namespace {

constexpr int kViewWeaponRecord = 0;     // the view weapon blends in entity record 0
constexpr int kViewRecords = 7;
constexpr int kCloseSquared = 1024;      // 32 units: players nearer than this are seen through
constexpr int kMoveFlagSeeThrough = 0x80;
constexpr int kMoveTypeDriven = 7;

SmoothBeam g_beams[SMOOTH_BEAMS];
int g_next_beam = 0;
int g_code = SMOOTH_DEFAULT_CODE;
TimedValue g_view[kViewRecords];
bool g_teams = false;        // the status bar is a team game's
bool g_player = false;       // the entity being added is a player
int g_weapon_model = -1;     // the view weapon model the record 0 blends; -1 none yet
bool g_chase = false;        // this frame's view took the chase camera's path

// The leading fields of the entity being added that its carried money icon
// overwrites (model, angles, origin, frame, old origin, old frame), kept
// while the icon is built and put back after it was added.
struct MoneyWords {
    RefModel* model;
    Vector3 angles;
    Vector3 origin;
    int32_t frame;
    Vector3 old_origin;
    int32_t old_frame;
};
MoneyWords g_money{};
bool g_money_icon = false;   // the next scene entity is the money icon

PatchRecord* Record() { return Patch_Engine(); }

float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// Forward and right vectors of pitch/yaw/roll angles in degrees.
void AngleVectors(const Vector3& angles, Vector3& forward, Vector3& right) {
    constexpr double kRad = 3.14159265358979323846 / 180;
    const double sp = std::sin(angles[0] * kRad), cp = std::cos(angles[0] * kRad);
    const double sy = std::sin(angles[1] * kRad), cy = std::cos(angles[1] * kRad);
    const double sr = std::sin(angles[2] * kRad), cr = std::cos(angles[2] * kRad);
    forward = {float(cp * cy), float(cp * sy), float(-sp)};
    right = {float(-sr * sp * cy + cr * sy), float(-sr * sp * sy - cr * cy), float(-sr * cp)};
}

float VarValue(PATCH_VAR which, float fallback) {
    const ConsoleVariable* v = Patch_Var(which);
    return v && std::isfinite(v->value) ? v->value : fallback;
}

bool OwnEntityInFrame(const ClientLevelState& lv) {
    const int own = lv.player_number + 1;
    const PatchViewServices& sv = Record()->view.services;
    return own >= 1 && own < MAX_EDICTS && sv.entities &&
           sv.entities[own].server_frame_seen == lv.frame.server_frame;
}

// A player standing in the view (a chase view without the own entity, or a
// spectator that may pass through players) is drawn see-through, the more
// the closer: alpha = squared distance / 1024, at least 0.5.
void CloseToView(RefEntity* ent) {
    const PatchRecord* r = Record();
    const ClientLevelState& lv = *r->state.cl;
    const PlayerMoveState& move = lv.frame.player_state.move;
    const bool passing = (move.move_flags & kMoveFlagSeeThrough) && move.move_type < kMoveTypeDriven;
    if (OwnEntityInFrame(lv) && !passing) return;
    const RefPatchRecord* renderer = Patch_Vid_Renderer();
    const RefDefinition* view = r->view.services.view;
    if (!renderer || !view || !ent->model || renderer->screen.model_kind(ent->model) != REF_MODEL_MDX) return;
    float mins[3], maxs[3];
    if (!renderer->screen.model_frame_box(ent->model, ent->frame, mins, maxs)) return;
    const float dx = ent->origin[0] - view->view_origin[0], dy = ent->origin[1] - view->view_origin[1];
    const float across = dx * dx + dy * dy;
    if (!(across < kCloseSquared)) return;
    const float dz = ent->origin[2] + maxs[2] - 12 - view->view_origin[2];
    const float total = across + dz * dz;
    if (!(total < kCloseSquared)) return;
    ent->flags |= ERF_TRANSLUCENT;
    ent->alpha = std::max(total / kCloseSquared, 0.5f);
}

}  // namespace

// ---- Rules ----

float Smooth_Value(const TimedValue& v, int client_time, int interval) {
    if (v.time == 0) return v.new_value;
    const float k = Clamp01(float(client_time + interval - v.time) * 0.01f);
    return v.old_value + (v.new_value - v.old_value) * k;
}

void Smooth_Update(TimedValue* v, float x, int server_time, bool reset) {
    if (v->time == 0 || reset) {
        *v = TimedValue{server_time, x, x};
        return;
    }
    if (x != v->new_value && server_time - v->time >= SMOOTH_UPDATE_GAP_MS) {
        v->old_value = v->new_value;
        v->new_value = x;
        v->time = server_time;
    }
}

void Smooth_UpdateKick(TimedValue* v, float x, int server_time, int client_time, int interval, bool reset) {
    if (v->time == 0 || reset || x == v->new_value || server_time - v->time >= SMOOTH_UPDATE_GAP_MS ||
        server_time == v->time) {
        Smooth_Update(v, x, server_time, reset);
        return;
    }
    // A kick that grows is felt at once; one that settles waits its turn.
    if (std::fabs(x) >= std::fabs(v->new_value) + 1) {
        v->old_value = Smooth_Value(*v, client_time, interval);
        v->new_value = x;
        v->time = server_time;
    }
}

void Smooth_AnimFrame(EntityLerpRecord* r, int entity_frame, int entity_old_frame, int client_time,
                      int server_time, int interval, int* frame, int* old_frame, float* back_lerp) {
    if (r->change_time == 0 || entity_frame != r->frame || client_time - r->change_time > SMOOTH_BLEND_MS) {
        r->old_frame = r->change_time == 0 ? entity_old_frame : r->frame;
        r->frame = entity_frame;
        r->change_time = server_time - interval;
        if (r->change_time == 0) r->change_time = -1;   // 0 means unused
    }
    *frame = r->frame;
    *old_frame = r->old_frame;
    *back_lerp = Clamp01(1 - float(client_time - r->change_time) * 0.01f);
}

bool Smooth_StepHeight(EntityLerpRecord* r, float height, int client_time, float* out) {
    if (r->step_time == 0) return false;
    const int elapsed = client_time - r->step_time;
    if (elapsed < 0 || elapsed >= SMOOTH_BLEND_MS) {
        r->step_time = 0;
        return false;
    }
    *out = height - float(SMOOTH_BLEND_MS - elapsed) * r->step_offset * 0.01f;
    return true;
}

void Smooth_CodeColour(int code, float* rgb) {
    if (code < 0 || code > 999) code = SMOOTH_DEFAULT_CODE;
    rgb[0] = float(code / 100) / 9;
    rgb[1] = float(code / 10 % 10) / 9;
    rgb[2] = float(code % 10) / 9;
}

float Smooth_BeamRadius(int age) {
    const float x = float(age) / 300;
    return x < 0.2f ? 80 : (1.225f - 1.125f * x) * 80;
}

// ---- State ----

int& Patch_PendingBeamCode() { return g_code; }
const SmoothBeam* Patch_Beams() { return g_beams; }

void Patch_SmoothReset() {
    for (SmoothBeam& b : g_beams) b = SmoothBeam{};
    for (TimedValue& v : g_view) v = TimedValue{};
    g_next_beam = 0;
    g_code = SMOOTH_DEFAULT_CODE;
    g_player = false;
    g_weapon_model = -1;
    g_chase = false;
    g_money_icon = false;
}

void Patch_SmoothFrameStart() {
    g_player = false;
    g_money_icon = false;
    g_chase = false;
    const ClientLevelState* lv = Record()->state.cl;
    // The layout text is server text: bounded by its row.
    const char* layout = lv->config_strings[CONFIG_STATUS_BAR];
    g_teams = memmem(layout, strnlen(layout, CONFIGSTRING_SIZE), "teams ", 6) != nullptr;
}

// ---- Hooks ----

void Patch_EntitySmooth(RefEntity* ent, const EntityState* s) {
    const PatchRecord* r = Record();
    const ClientLevelState& lv = *r->state.cl;
    const PatchViewServices& sv = r->view.services;
    g_player = s->model_index == SEGMENTED_MODEL_INDEX || (s->number >= 1 && s->number <= Patch_MaxClients());
    g_money_icon = false;
    if (s->number < 1 || s->number >= MAX_EDICTS || !sv.entities) return;
    const ClientEntity& ce = sv.entities[s->number];

    // Only a beam keeps its two given origins; render flag 0x40 alone is
    // interpolated like any other entity.
    if ((s->render_flags & ERF_FRAMELERP) && !(s->render_flags & ERF_BEAM)) {
        const float lerp = sv.lerp_fraction ? Clamp01(*sv.lerp_fraction) : 1;
        for (int i = 0; i < 3; ++i)
            ent->origin[i] = ent->old_origin[i] =
                ce.previous.origin[i] + lerp * (ce.current.origin[i] - ce.previous.origin[i]);
    }

    const int interval = Patch_ViewFrameInterval();
    if (interval >= SMOOTH_BLEND_MS) return;
    EntityLerpRecord* rec = Patch_LerpRecord(s->number);
    Smooth_AnimFrame(rec, ent->frame, ent->old_frame, lv.time, lv.frame.server_time, interval, &ent->frame,
                     &ent->old_frame, &ent->back_lerp);
    float z = 0;
    if (!(s->render_flags & ERF_BEAM) && Smooth_StepHeight(rec, ce.current.origin[2], lv.time, &z))
        ent->origin[2] = ent->old_origin[2] = z;
}

void Patch_ViewValues(Vector3* view_offset, Vector3* kick, float* fov) {
    const ClientLevelState& lv = *Record()->state.cl;
    const PlayerState& ps = lv.frame.player_state;
    const bool reset = Patch_ViewReset(ps);
    const int interval = Patch_ViewFrameInterval();
    const int server_time = lv.frame.server_time;
    const bool own = OwnEntityInFrame(lv);
    for (int i = 0; i < 3; ++i) {
        TimedValue& v = g_view[i];
        if (!own) {
            v = TimedValue{};
            continue;
        }
        Smooth_Update(&v, ps.view_offset[i], server_time, reset);
        (*view_offset)[i] = Smooth_Value(v, lv.time, interval);
    }
    for (int i = 0; i < 3; ++i) {
        TimedValue& v = g_view[3 + i];
        Smooth_UpdateKick(&v, ps.kick_angles[i], server_time, lv.time, interval, reset);
        (*kick)[i] = Smooth_Value(v, lv.time, interval);
    }
    Smooth_Update(&g_view[6], ps.fov, server_time, reset);
    *fov = Smooth_Value(g_view[6], lv.time, interval);
}

namespace {

// The directional-lighting flag stays only where its lights are known: with
// the hybrid setting (2 and up) an entity without lights, or whose lights
// have no colour, loses it; the view weapon keeps it only while the own
// entity is in the latest frame and carries it (the weapon is lit as its
// holder is).
void DirectionalFlag(RefEntity* ent) {
    const float setting = VarValue(PATCH_VAR_R_DIRECTIONAL_LIGHTING, 0);
    if (setting == 0 || !(ent->light_flags & ELF_LIT)) return;
    bool clear = false;
    if (setting >= 2) {
        const EntityLightBlock& l = ent->light_refs;
        const int count = std::clamp(l.count, 0, MAX_ENTITY_LIGHTS);
        bool coloured = false;
        for (int i = 0; i < count; ++i)
            coloured = coloured || l.colour[i][0] != 0 || l.colour[i][1] != 0 || l.colour[i][2] != 0;
        clear = !coloured;
    }
    if (ent->flags & ERF_WEAPON_MODEL) {
        const PatchRecord* r = Record();
        const ClientLevelState& lv = *r->state.cl;
        const int own = lv.player_number + 1;
        clear = clear || !OwnEntityInFrame(lv) ||
                !(r->view.services.entities[own].current.light_flags & ELF_LIT);
    }
    if (clear) ent->light_flags &= ~ELF_LIT;
}

}  // namespace

int Patch_SceneEntity(RefEntity* ent) {
    DirectionalFlag(ent);
    // The money icon is never bright, whatever its carrier is.
    if (g_money_icon) {
        ent->flags &= ~SMOOTH_ICON_CLEARED;
        return 1;
    }
    if (ent->flags & ERF_WEAPON_MODEL) {
        if (Patch_Demo().free_look) return 0;
        const float alpha = VarValue(PATCH_VAR_CL_GUNALPHA, 1);
        if (alpha <= 0) return 0;
        if (alpha < 1) {
            ent->alpha = alpha;
            ent->flags |= ERF_TRANSLUCENT;
        }
        return 1;
    }
    if (g_player) CloseToView(ent);
    if (g_player && g_teams) {
        const float bright = VarValue(PATCH_VAR_R_BRIGHTTEAM, 0);
        if (bright != 0) ent->flags |= ERF_FULL_BRIGHT | (bright >= 2 ? ERF_BRIGHT_SKIN : 0);
    }
    return 1;
}

void Patch_MuzzleFlash3(int entity, int kind) {
    // Entity numbers reach 2046; only 0..999 make a colour code.
    if (kind == 2 && entity - 1 >= 0 && entity - 1 <= 999) g_code = entity - 1;
}

void Patch_Beam(const Vector3* start, const Vector3* end, const Vector3* direction) {
    const ClientLevelState& lv = *Record()->state.cl;
    // A beam kind without a direction of its own points from start to end.
    Vector3 dir = *direction;
    float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (!(length > 0)) {
        for (int i = 0; i < 3; ++i) dir[i] = (*end)[i] - (*start)[i];
        length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    }
    Vector3 back = *end;
    if (length > 0)
        for (int i = 0; i < 3; ++i) back[i] -= dir[i] / length;
    const TraceResult tr = Patch_TracePassEntities(*end, back, nullptr, nullptr, MASK_WORLD);
    SmoothBeam& b = g_beams[g_next_beam];
    g_next_beam = (g_next_beam + 1) % SMOOTH_BEAMS;
    b.start_time = lv.time != 0 ? lv.time : 1;
    Smooth_CodeColour(g_code, b.colour);
    b.start = *start;
    b.end = *end;
    b.normal = tr.plane.normal;
}

void Patch_LightsDone() {
    const PatchRecord* r = Record();
    const int now = r->state.cl->time;
    for (const SmoothBeam& b : g_beams) {
        if (b.start_time == 0) continue;
        const int age = now - b.start_time;
        if (age < 0 || age >= SMOOTH_BEAM_LIGHT_MS) continue;
        if (b.colour[0] == 0 && b.colour[1] == 0 && b.colour[2] == 0) continue;
        if (r->view.services.add_light)
            r->view.services.add_light(&b.end, Smooth_BeamRadius(age), b.colour[0], b.colour[1], b.colour[2]);
    }
    g_code = SMOOTH_DEFAULT_CODE;
}

void Patch_FlashLight(int entity, Vector3* origin, Vector3* colour) {
    const PatchViewServices& sv = Record()->view.services;
    Smooth_CodeColour(g_code, &(*colour)[0]);
    if (entity < 1 || entity >= MAX_EDICTS || !sv.entities || !sv.trace_world) return;
    const EntityState& s = sv.entities[entity].current;
    Vector3 forward, right;
    AngleVectors(s.angles, forward, right);
    Vector3 at = s.origin;
    at[2] += 12;
    for (int i = 0; i < 3; ++i) at[i] += 4 * forward[i];
    Vector3 side;
    for (int i = 0; i < 3; ++i) side[i] = at[i] + 18 * right[i];
    const TraceResult tr = sv.trace_world(&at, &side, nullptr, nullptr, CONTENTS_SOLID);
    *origin = tr.end;
}

void Patch_Puff(const Vector3* origin, float* n) {
    const PatchViewServices& sv = Record()->view.services;
    if (!sv.point_contents || !(sv.point_contents(origin) & CONTENTS_LIQUID)) return;
    n[0] *= 0.05f;
    n[5] = n[4];
    n[7] = n[4];
}

// The engine clears its temporary entities at a level's start and after a
// demo rewind: the smoothing records start over with them.
void Patch_ResetTempEntities() {
    Patch_SmoothReset();
    Patch_ResetLerpRecords();
}

// The view weapon's frames blend over 100 ms like any entity's. A new weapon
// model starts from its current frame; frame 0 (the weapon going away) and
// a reset leave the engine's frames and clear the record's time.
void Patch_ViewWeapon(RefEntity* gun, const PlayerState* ps) {
    const int interval = Patch_ViewFrameInterval();
    if (interval >= SMOOTH_BLEND_MS) return;
    const ClientLevelState& lv = *Record()->state.cl;
    EntityLerpRecord* rec = Patch_LerpRecord(kViewWeaponRecord);
    const int server_time = lv.frame.server_time;
    if (ps->weapon_model != g_weapon_model) {
        g_weapon_model = ps->weapon_model;
        rec->frame = rec->old_frame = ps->weapon_frame;
        rec->change_time = server_time - interval != 0 ? server_time - interval : -1;
    }
    if (ps->weapon_frame == 0 || Patch_ViewReset(*ps)) {
        rec->change_time = 0;
        return;
    }
    Smooth_AnimFrame(rec, ps->weapon_frame, gun->old_frame, lv.time, server_time, interval, &gun->frame,
                     &gun->old_frame, &gun->back_lerp);
}

// The chase camera looks from elsewhere each frame: its view values start
// over rather than blend from the first-person ones. The mark stays here:
// written into the frame's player state it would also stop the engine
// interpolating the chase camera between server frames.
void Patch_ChaseView(const PlayerState*) { g_chase = true; }

bool Patch_ViewReset(const PlayerState& ps) { return ps.stats[STAT_NOTICE] != 0 || g_chase; }

// A smoke-trailing entity that moved into solid is raised a little so its
// trail starts in the open; read into a frame (not a baseline) it also
// counts as seen in the previous frame so its trail continues from where it
// was.
void Patch_EntityDelta(const EntityState* from, EntityState* to, int number) {
    if (!(to->effects & EF_SMOKE_PUFF)) return;
    if (to->origin[0] == from->origin[0] && to->origin[1] == from->origin[1] && to->origin[2] == from->origin[2])
        return;
    const PatchRecord* r = Record();
    const PatchViewServices& sv = r->view.services;
    if (!sv.point_contents || !(sv.point_contents(&to->origin) & CONTENTS_SOLID)) return;
    to->origin[2] += SMOOTH_PUFF_RAISE;
    ClientLevelState& lv = *r->state.cl;
    const bool in_frame = !std::less<const EntityState*>()(to, &lv.parse_ring[0]) &&
                          std::less<const EntityState*>()(to, &lv.parse_ring[MAX_PARSE_ENTITIES]);
    if (!in_frame || number < 1 || number >= MAX_EDICTS || !sv.entities) return;
    sv.entities[number].server_frame_seen = lv.frame.server_frame - 1;
}

void Patch_MoneyIcon(RefEntity* ent, int stage) {
    if (!ent) return;
    if (stage == 0) {
        g_money = MoneyWords{ent->model, ent->angles, ent->origin, ent->frame, ent->old_origin, ent->old_frame};
        g_money_icon = true;
        return;
    }
    if (!g_money_icon) return;
    g_money_icon = false;
    ent->model = g_money.model;
    ent->angles = g_money.angles;
    ent->origin = g_money.origin;
    ent->frame = g_money.frame;
    ent->old_origin = g_money.old_origin;
    ent->old_frame = g_money.old_frame;
}

// A flash light is drawn at full size only for a game of one's own: a
// server of several clients counts as remote even when it runs here.
int Patch_FlashLocal(int server_running) { return server_running && Patch_MaxClients() <= 1 ? 1 : 0; }

void Patch_AddSmoothEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_ENTITY_SMOOTH>(&Patch_EntitySmooth));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_VIEW_VALUES>(&Patch_ViewValues));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_SCENE_ENTITY>(&Patch_SceneEntity));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_MUZZLE_FLASH3>(&Patch_MuzzleFlash3));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_BEAM>(&Patch_Beam));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_FLASH_LIGHT>(&Patch_FlashLight));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_PUFF>(&Patch_Puff));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_LIGHTS_DONE>(&Patch_LightsDone));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_RESET_TEMP_ENTITIES>(&Patch_ResetTempEntities));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_WEAPON>(&Patch_ViewWeapon));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_CHASE_VIEW>(&Patch_ChaseView));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_ENTITY_DELTA>(&Patch_EntityDelta));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_FLASH_LOCAL>(&Patch_FlashLocal));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_MONEY_ICON>(&Patch_MoneyIcon));
    list->push_back(Patch_Value<PATCH_SLOT_VIEW_FLASH_DELAY_MS>(SMOOTH_FLASH_DELAY_MS));
}
