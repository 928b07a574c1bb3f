// View and prediction on the engine. Everything runs on the main thread,
// inside the engine's add step, pitch clamp, position quantiser and client
// traces; every value the code swaps in the engine's state (player number,
// solids, clip mask) is put back by a guard, errors unwinding included.
#include "patch/screen/pt_view.h"
#include "patch/screen/screen_testing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shared/client_state.h"
#include "shared/collision_records.h"
#include "shared/render_flags.h"
#include "shared/trace_masks.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/client/pt_demo_control.h"
#include "patch/screen/pt_flame.h"
#include "patch/net/pt_net.h"
#include "patch/screen/pt_smooth.h"

namespace {

// Half of a full angle in degrees times kPi / 180 is the angle times kPi / 360, the form FovY uses
// both ways.
constexpr double kPi = 3.14159265358979323846;
constexpr int kBrushSolid = 31;
// The mask also covers the three bits below 0x40, so the test in RecordSteps holds only when bit
// 0x40 is set and those three are clear.
constexpr int kMoveFlagsRiding = 0x78;
constexpr int kRidingValue = 0x40;
constexpr int kMoveGrounded = 0x04;

EntityLerpRecord g_records[PATCH_LERP_RECORDS];
// A last_frame of -1 makes the first server frame count as new, so its steps get recorded.
PtViewState g_view{-1, 0, -1};

PatchRecord* Record() { return Patch_Engine(); }

ClientLevelState* Level() {
    PatchRecord* r = Record();
    return r ? r->state.cl : nullptr;
}

// Finds the distance to a view plane of the given width, then the angle that the height covers
// from there. 90 degrees over 640x480 gives a distance of 640 and about 73.74 degrees.
// View_AdjustedFov also calls it with other sizes to get a horizontal angle.
double FovY(double fov_x, double width, double height) {
    const double x = width / std::tan(fov_x / 360 * kPi);
    return std::atan(height / x) * 360 / kPi;
}

// The frame's entities lie one after another in a ring, and the mask wraps an index past its end.
// This works only for a ring size that is a power of two; a size out of range falls back to the
// full ring.
EntityState& FrameEntity(ClientLevelState& lv, const ClientFrame& frame, int index) {
    const int size = Record()->limits.parse_ring_size;
    const int mask = (size > 0 && size <= MAX_PARSE_ENTITIES ? size : MAX_PARSE_ENTITIES) - 1;
    return lv.parse_ring[(frame.first_entity + index) & mask];
}

int FrameCount(const ClientFrame& frame) {
    return frame.entity_count < 0 ? 0 : (frame.entity_count > MAX_PARSE_ENTITIES ? MAX_PARSE_ENTITIES : frame.entity_count);
}

// Solids taken away for the time of a pass-through trace, and the clip mask.
struct PassGuard {
    EntityState* passed[VIEW_PASS_LIMIT] = {};
    int solids[VIEW_PASS_LIMIT] = {};
    int count = 0;
    PatchViewSlots& slots;
    int saved_mask;
    // The entity clip takes no mask argument but reads this slot, so the mask has to be set here
    // for as long as the clip runs. Callers fill passed, solids and count themselves.
    explicit PassGuard(PatchViewSlots& s, int mask) : slots(s), saved_mask(s.clip_mask) { s.clip_mask = mask; }
    ~PassGuard() {
        // Going from last to first means that an entity entered twice would end with the solid
        // saved first, its real one.
        for (int i = count - 1; i >= 0; --i) passed[i]->solid = solids[i];
        slots.clip_mask = saved_mask;
    }
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;
};

// Searches the level's current frame, and gives null for a number of 0 or less as well as for an
// absent entity.
EntityState* FindFrameEntity(int number) {
    ClientLevelState* lv = Level();
    if (!lv || number <= 0) return nullptr;
    for (int i = 0; i < FrameCount(lv->frame); ++i) {
        EntityState& s = FrameEntity(*lv, lv->frame, i);
        if (s.number == number) return &s;
    }
    return nullptr;
}

// The entity carrying the view: the client's own when it was updated in
// this frame, else the first entity among the clients standing where the
// player-move origin is, not solid.
int FindCarrier(ClientLevelState& lv, const ClientFrame& frame, const ClientEntity* entities) {
    const int own = lv.player_number + 1;
    if (own >= 1 && own < MAX_EDICTS && entities && entities[own].server_frame_seen == frame.server_frame &&
        FindFrameEntity(own))
        return own;
    const int max_clients = Patch_MaxClients();
    const PlayerMoveState& move = frame.player_state.move;
    for (int i = 0; i < FrameCount(frame); ++i) {
        const EntityState& s = FrameEntity(lv, frame, i);
        // Relies on the frame's entities being in ascending number order: past the last client
        // number no further client can follow.
        if (s.number > max_clients) break;
        if (s.number < 1 || s.solid != 0) continue;
        // The move origin is stored in 1/8 units, so 804 means 100.5. The factor is exact in
        // binary, which allows the comparison by ==. Height is not compared.
        if (s.origin[0] == float(move.origin[0]) * 0.125f && s.origin[1] == float(move.origin[1]) * 0.125f)
            return s.number;
    }
    return -1;
}

// Tells the flame code whether the carrier streams fire. The state is copied only for a carrier
// found in the frame; otherwise the note is cleared and the old copy stays, so it has meaning only
// while the note is set.
void NoteCarrierFlame(const PatchViewServices& sv, int carrier) {
    if (!sv.flame_note) return;
    const EntityState* s = carrier > 0 ? FindFrameEntity(carrier) : nullptr;
    if (!s) {
        *sv.flame_note = false;
        return;
    }
    *sv.flame_note = (s->light_flags & ELF_FLAME_STREAM) || Patch_FlameStreamActive(carrier);
    if (sv.flame_state) *sv.flame_state = *s;
}

// Unpacks the box from the solid value: the low five bits are the half width and the next five the
// depth below the origin, both in steps of 8. 98 is 3 * 32 + 2, giving 16 to each side and 24
// down. The top stays at 0, since the box is only used to feel for ground.
void SolidBox(int solid, Vector3& mins, Vector3& maxs) {
    if (solid == 0) {
        mins = {-16, -16, -24};
        maxs = {16, 16, 0};
        return;
    }
    const float x = float(solid & 31) * 8;
    mins = {-x, -x, -float((solid >> 5) & 31) * 8};
    maxs = {x, x, 0};
}

// Finds entities that rose by a stair's height since their previous state and have unmoving ground
// below them, and records the rise for blending. Needs g_view.carrier already set for this frame.
void RecordSteps(ClientLevelState& lv, const ClientFrame& frame, const PatchViewServices& sv) {
    const PlayerMoveState& move = frame.player_state.move;
    int riding = 0;
    if (g_view.carrier > 0)
        riding = g_view.carrier;
    else if (move.move_timer != 0 && (move.move_flags & kMoveFlagsRiding) == kRidingValue)
        riding = move.move_timer;
    g_view.riding = riding;
    if (!sv.entities || !sv.trace_world) return;

    // The step is dated one interval before the frame's server time: 5000 with frames 50 ms apart
    // gives 4950.
    const int t = frame.server_time - Patch_ViewFrameInterval();
    for (int i = 0; i < FrameCount(frame); ++i) {
        const EntityState& s = FrameEntity(lv, frame, i);
        if (s.solid == kBrushSolid || s.number < 1 || s.number >= MAX_EDICTS) continue;
        const float previous_z = sv.entities[s.number].previous.origin[2];
        float rise = s.origin[2] - previous_z;
        // Written as a negated range so that a NaN height is skipped too. Rises of exactly 1 or 20
        // do not count.
        if (!(rise > 1 && rise < 20)) continue;
        if (s.number == riding) {
            // The ridden entity may be non-solid, so the grounded flag of the player's move stands
            // in for the solid test that others have to pass.
            if (!(move.move_flags & kMoveGrounded)) continue;
        } else if (s.solid == 0) {
            continue;
        }
        Vector3 mins, maxs;
        SolidBox(s.solid, mins, maxs);
        const Vector3 start = s.origin;
        // One unit down is enough to tell standing from jumping or flying.
        const Vector3 end{start[0], start[1], start[2] - 1};
        TraceResult tr = sv.trace_world(&start, &end, &mins, &maxs, MASK_DEAD_SOLID);
        if (tr.fraction >= 1 && !tr.start_solid && sv.clip_to_entities && sv.trace_entity) {
            // A support that moves itself (a lift, a vehicle) carries the
            // entity: that rise is no stair.
            PtPlayerSwap self(s.number - 1);
            PassGuard mask(Record()->view, MASK_DEAD_SOLID);
            sv.clip_to_entities(&start, &mins, &maxs, &end, &tr);
            const int hit = sv.trace_entity(&tr);
            if (hit > 0 && hit < MAX_EDICTS && sv.entities[hit].current.origin[2] != sv.entities[hit].previous.origin[2])
                continue;
        }
        // Nothing within a unit below in either trace means the entity is in the air. A trace that
        // starts in solid counts as supported.
        if (tr.fraction >= 1 && !tr.start_solid) continue;
        View_RecordStep(&g_records[s.number], t, rise);
    }
}

}  // namespace

// ---- Rules ----

float View_AdjustedFov(float* fov_x, float width, float height, bool adjust) {
    const float nan = std::nanf("");
    if (!(*fov_x >= 1 && *fov_x <= 179) || !(width >= 1) || !(height >= 1)) return nan;
    // A 4:3 view needs no widening, and *fov_x is left as it was.
    if (!adjust || width * 0.75f == height) return float(FovY(*fov_x, width, height));
    // With the sizes in this order FovY gives the widened horizontal angle: the tangent of the
    // half angle grows by width * 0.75 / height. 90 at 1920x1080 becomes about 106.26, and the
    // vertical angle below is then 73.74, the same as at 640x480.
    double wide = FovY(*fov_x, height, double(width) * 0.75);
    if (wide > VIEW_FOV_CAP) wide = VIEW_FOV_CAP;
    *fov_x = float(wide);
    return float(FovY(wide, width, height));
}

float View_ClampedPitch(float view_pitch, float delta_pitch) {
    float p = delta_pitch + view_pitch;
    if (p < -180) p += 360;
    if (p > 180) p -= 360;
    if (p > 89) p = 89;
    if (p < -89) p = -89;
    // The limit applies to the sum, but the caller stores only the view part, so delta is taken
    // off again. A view pitch of 80 with a delta of 20 sums to 100, is cut to 89 and returns 69.
    return p - delta_pitch;
}

void View_SnapAxis(float origin, bool round_nearest, int* stored, int* direction) {
    // NaN has to be caught before the conversion to int, which is undefined for it; the limits
    // below do the same for values too large.
    if (std::isnan(origin)) {
        *stored = 0;
        *direction = 0;
        return;
    }
    float v = origin * 8.0f;
    // The conversion drops the fraction towards zero, so half a step away from zero turns it into
    // rounding. 10.35 is 82.8 steps: truncated it stores 82 (10.25) with direction 1, rounded it
    // stores 83 (10.375) with direction -1.
    if (round_nearest) v += origin >= 0 ? 0.5f : -0.5f;
    if (v > 32767.0f) v = 32767.0f;
    if (v < -32768.0f) v = -32768.0f;
    *stored = int(v);
    const float back = float(*stored) * 0.125f;
    *direction = origin > back ? 1 : (origin < back ? -1 : 0);
}

void View_RecordStep(EntityLerpRecord* record, int t, float rise) {
    if (record->step_time != 0) {
        // As an unsigned value a negative difference becomes huge, so a record dated after t, as
        // when time runs backwards, adds nothing.
        const uint32_t since = uint32_t(t - record->step_time);
        // A step of 8 at time 1000 followed by one of 8 at 1040 still has 60 of its 100 ms left:
        // 60 * 8 * 0.01 = 4.8 is added, and 12.8 is stored.
        if (since < 100) rise += float(100 - int(since)) * record->step_offset * 0.01f;
    }
    record->step_time = t;
    record->step_offset = rise;
}

// ---- State ----

PtViewState& Patch_ViewState() { return g_view; }
EntityLerpRecord* Patch_LerpRecords() { return g_records; }

void Patch_ResetLerpRecords() {
    for (EntityLerpRecord& r : g_records) r = EntityLerpRecord{};
    // Forgetting the last frame as well lets a server frame with the same number be recorded again
    // after the reset.
    g_view = PtViewState{-1, 0, -1};
}

EntityLerpRecord* Patch_LerpRecord(int number) {
    return number >= 0 && number < PATCH_LERP_RECORDS ? &g_records[number] : nullptr;
}

int Patch_MaxClients() {
    const ClientLevelState* lv = Level();
    if (!lv) return 1;
    // Server text: only a plain number within 1..256 counts.
    const char* text = lv->config_strings[CONFIG_MAX_CLIENTS];
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Text that does not start with a number leaves end at its beginning. Larger numbers are cut
    // to 256 rather than refused.
    if (end == text || n < 1) return 1;
    return n > 256 ? 256 : int(n);
}

int Patch_ViewFrameInterval() {
    const int interval = Patch_FrameInterval();
    // The fallback of 100 also switches off step recording, which Patch_PrepareEntities does only
    // for intervals below 100.
    return interval >= 1 ? interval : 100;
}

// ---- Hooks ----

float Patch_AdjustFov(float* fov_x, float width, float height) {
    const ConsoleVariable* adjust = Patch_Var(PATCH_VAR_CL_ADJUSTFOV);
    const float fov_y = View_AdjustedFov(fov_x, width, height, adjust && adjust->value != 0);
    // View_AdjustedFov refuses before it writes, so *fov_x still holds the bad value for the
    // message.
    if (std::isnan(fov_y)) {
        char text[64];
        std::snprintf(text, sizeof text, "Bad fov: %f", double(*fov_x));
        Record()->services.Com_RaiseError(1, text);   // abort-game
    }
    return fov_y;
}

void Patch_ClampPitch(float* view_pitch, float delta_pitch) {
    if (Patch_Demo().free_look) return;
    *view_pitch = View_ClampedPitch(*view_pitch, delta_pitch);
}

void Patch_SnapPosition(const float* origin, int* stored, int* direction) {
    const bool round_nearest = Patch_Connection().snap != 0;
    for (int i = 0; i < 3; ++i) View_SnapAxis(origin[i], round_nearest, &stored[i], &direction[i]);
}

// A time of 0 marks both parts of the record as unused, so an entity that newly appears under this
// number does not blend from what the number showed before.
void Patch_EntityEntered(int number) {
    if (EntityLerpRecord* r = Patch_LerpRecord(number)) {
        r->change_time = 0;
        r->step_time = 0;
    }
}

PtPlayerSwap::PtPlayerSwap(int player_number) : saved(0), active(false) {
    if (ClientLevelState* lv = Level()) {
        saved = lv->player_number;
        lv->player_number = player_number;
        // Set only when there was a level to change, so the destructor writes nothing back
        // otherwise.
        active = true;
    }
}

PtPlayerSwap::~PtPlayerSwap() {
    if (active) Level()->player_number = saved;
}

void Patch_PrepareEntities(const ClientFrame* frame) {
    ClientLevelState* lv = Level();
    const PatchViewServices& sv = Record()->view.services;
    Patch_SmoothFrameStart();
    g_view.carrier = -1;
    // Swaps the number for itself, which changes nothing now but makes the guard restore it after
    // the carrier's number is written below. The carrier's number stays in force until the
    // entities have been added.
    PtPlayerSwap keep(lv->player_number);
    if (frame->player_state.weapon_model) {
        g_view.carrier = FindCarrier(*lv, *frame, sv.entities);
        if (g_view.carrier > 0) lv->player_number = g_view.carrier - 1;
        NoteCarrierFlame(sv, g_view.carrier);
    } else if (sv.flame_note) {
        *sv.flame_note = false;
    }
    // Several drawn frames can show the same server frame; recording it again would add the
    // unsmoothed rest of a step to itself.
    if (Patch_ViewFrameInterval() < 100 && frame->server_frame != g_view.last_frame) {
        g_view.last_frame = frame->server_frame;
        RecordSteps(*lv, *frame, sv);
    }
    sv.compute_view_origin();
    sv.add_frame_entities(frame);
}

TraceResult Patch_TracePassEntities(const Vector3& start, const Vector3& end, const Vector3* mins,
                                 const Vector3* maxs, int mask) {
    PatchRecord* r = Record();
    const PatchViewServices& sv = r->view.services;
    // The world does not change between passes, so it is traced once and each pass starts from a
    // fresh copy of this result.
    const TraceResult world = sv.trace_world(&start, &end, mins, maxs, mask);
    PassGuard guard(r->view, mask);
    TraceResult result = world;
    for (;;) {
        result = world;
        sv.clip_to_entities(&start, mins, maxs, &end, &result);
        const int hit = sv.trace_entity(&result);
        if (hit <= 0) break;
        EntityState* s = FindFrameEntity(hit);
        // An item is treated as passable by adding the content bit. The bit stays in the result if
        // the loop ends on this entity.
        if (s && (s->render_flags & ERF_ITEM)) result.contents |= CONTENTS_SHOOT_THROUGH;
        // The hit is final if it is not passable, if the mask asks for such contents, if eight
        // entities have already been passed, or if the entity is not in the frame and so has no
        // solid to clear. A ninth marked entity is therefore returned as an ordinary hit.
        if (!(result.contents & CONTENTS_SHOOT_THROUGH) || (mask & CONTENTS_SHOOT_THROUGH) || guard.count >= VIEW_PASS_LIMIT ||
            !s)
            break;
        // The entity and its solid go into the guard before the solid is cleared, so that an error
        // raised in the next clip still puts it back.
        guard.passed[guard.count] = s;
        guard.solids[guard.count] = s->solid;
        ++guard.count;
        s->solid = 0;
    }
    return result;
}

void Patch_AddViewEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_ADJUST_FOV>(&Patch_AdjustFov));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_CLAMP_PITCH>(&Patch_ClampPitch));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_SNAP_POSITION>(&Patch_SnapPosition));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_PREPARE_ENTITIES>(&Patch_PrepareEntities));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_ENTITY_ENTERED>(&Patch_EntityEntered));
    list->push_back(Patch_Value<PATCH_SLOT_VIEW_MAX_ENTITIES>(PATCH_VIEW_ENTITY_CAPACITY));
    // The smoothing and flame hooks are appended here too, so one call registers all three groups.
    Patch_AddSmoothEntries(list);
    Patch_AddFlameEntries(list);
}
