// The HUD's 3-D pictures: a spinning model icon and a player's animated
// portrait, each in its own small view; and where the HUD finds the players'
// client information.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/screen/screen_testing.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/ref_api.h"
#include "shared/render_flags.h"

namespace {

// Renders small 3-D views for the HUD: a model icon that turns with real time, and a player
// portrait assembled from several models. Both build a view without the world, add entities with
// fixed lights and pass it to the patch library's hook or, if that declines, to the renderer. One
// animation state is shared by all portraits and advances by the clock, not by the number of
// calls. Client records come through replaceable hooks, whose defaults supply only a name taken
// from the player configstring.
constexpr float kIconFov = 40;
constexpr int kIconEntityFlags = ERF_PREVIEW | ERF_DEPTH_HACK;
// A full turn takes 16 seconds.
constexpr float kIconTurnPerSecond = 22.5f;
constexpr Vector3 kIconOrigin{61, 10, 5};
constexpr Vector3 kPortraitOrigin{120, 8, -10};
constexpr float kPortraitYaw = 200;
constexpr int kPortraitStepMs = 200;
constexpr int kBaseFirst = 0, kBaseLast = 31;
// First and last frame of each sequence, both inclusive.
constexpr int kSequences[3][2] = {{37, 46}, {47, 62}, {63, 77}};
constexpr int kSequenceChance = 20;        // out of 100, at the end of each base loop

// ---- Client information -------------------------------------------------------------

HudClientInfo g_name_records[MAX_PLAYERSKINS];

// The name a player configstring carries (the text before its backslash).
const HudClientInfo* NameOnlyRecord(int client) {
    // An unknown client falls back to slot 0, so the result is never null.
    if (client < 0 || client >= MAX_PLAYERSKINS) client = 0;
    HudClientInfo& r = g_name_records[client];
    // Clearing leaves all parts null, which makes ClientRecord ask for a base record, and zeroes
    // the name so that the copy below is always terminated.
    r = HudClientInfo{};
    const char* row = cl.config_strings[CONFIG_PLAYERSKINS + client];
    // Bounded because a full row may have no terminator.
    const size_t length = strnlen(row, CONFIGSTRING_SIZE);
    const char* backslash = static_cast<const char*>(memchr(row, '\\', length));
    const size_t name = backslash ? size_t(backslash - row) : length;
    memcpy(r.name, row, std::min(name, sizeof(r.name) - 1));
    return &r;
}

// Without a base record, ClientRecord keeps the name-only one and the portrait has no models to
// add.
const HudClientInfo* NoBaseRecord() { return nullptr; }

HudHooks MakeDefaultHooks() { return HudHooks{NameOnlyRecord, NoBaseRecord}; }
HudHooks g_hooks = MakeDefaultHooks();

// ---- Views ---------------------------------------------------------------------------

// An even set of three lights around a model at `origin`.
EntityLightBlock FixedLights(const Vector3& origin) {
    constexpr Vector3 directions[3] = {{0.6f, 0.0f, 0.8f}, {-0.6f, 0.6f, 0.5f}, {-0.3f, -0.8f, 0.5f}};
    EntityLightBlock lights{};
    lights.count = 3;
    for (int i = 0; i < 3; ++i) {
        lights.source[i] = -1;
        lights.direction[i] = directions[i];
        lights.colour[i] = {1, 1, 1};
        lights.strength[i] = 200;
        // Places each light 100 units along its direction. For the icon the first one is at 61 +
        // 60, 10 + 0, 5 + 80.
        for (int k = 0; k < 3; ++k) lights.origin[i][k] = origin[k] + directions[i][k] * 100;
    }
    return lights;
}

RefDefinition SmallView(int x, int y, int w, int h) {
    RefDefinition def{};
    def.x = x;
    def.y = y;
    def.width = w;
    def.height = h;
    def.fov_x = kIconFov;
    // Derived from the shape of the view, so the model is not distorted when width and height
    // differ.
    def.fov_y = View_ComputeFovY(kIconFov, float(w), float(h));
    def.time = float(cls.real_time) * 0.001f;
    def.render_flags = VIEW_NO_WORLD_MODEL;
    return def;
}

// The portrait's shared animation: the base loop and the sequences played once.
struct PortraitAnimation {
    bool started;
    int first, last;
    int frame, old_frame;
    int step_time;   // real time of the current frame's start
};
PortraitAnimation g_portrait;

// Leaves old_frame alone, so the last frame of one loop blends into the first frame of the next.
void StartLoop(int first, int last) {
    g_portrait.first = first;
    g_portrait.last = last;
    g_portrait.frame = first;
}

void StepPortrait() {
    // Must come before any change of frame, since the blend runs from old_frame to frame.
    g_portrait.old_frame = g_portrait.frame;
    if (g_portrait.frame < g_portrait.last) {
        ++g_portrait.frame;
        return;
    }
    // Only a finished base loop can lead to a sequence. After a sequence, first is not 0, so the
    // base loop always returns.
    if (g_portrait.first == kBaseFirst && Com_Random15() % 100 < kSequenceChance) {
        const int* s = kSequences[Com_Random15() % 3];
        StartLoop(s[0], s[1]);
    } else {
        StartLoop(kBaseFirst, kBaseLast);
    }
}

// Advances the animation to the real time; returns back_lerp.
float RunPortraitAnimation() {
    const int now = cls.real_time;
    if (!g_portrait.started) {
        g_portrait = PortraitAnimation{true, kBaseFirst, kBaseLast, kBaseFirst, kBaseFirst, now};
    }
    // After a long pause the animation picks up where it was.
    if (now - g_portrait.step_time > kPortraitStepMs * 2 || now < g_portrait.step_time)
        g_portrait.step_time = now - kPortraitStepMs;
    // Takes two steps at most, because a gap of more than 400 ms was cut down above.
    while (now - g_portrait.step_time >= kPortraitStepMs) {
        g_portrait.step_time += kPortraitStepMs;
        StepPortrait();
    }
    // Runs from 1 just after a step down towards 0. With 250 ms passed, one step is taken, 50 ms
    // remain and the result is 0.75.
    return 1.0f - float(now - g_portrait.step_time) / float(kPortraitStepMs);
}

// The patch library renders the HUD's views itself (in its scaled screen).
void RenderView(RefDefinition* def, PATCH_MODEL_VIEW_KIND kind) {
    const auto hook = engine_patch_record.screen.model_view;
    // A true result means the hook has drawn the view; otherwise the renderer does.
    if (hook && hook(def, kind)) return;
    ref.RenderScene(def);
}

}  // namespace

// Returns the live hooks by reference, so a caller can replace them. Scr_ResetHudHooks puts the
// defaults back.
HudHooks& Scr_HudHooks() { return g_hooks; }

void Scr_ResetHudHooks() { g_hooks = MakeDefaultHooks(); }

void Scr_ResetPortraitAnimation() { g_portrait = PortraitAnimation{}; }

void Scr_DrawModelIcon(int x, int y, const char* model_name, int w, int h) {
    if (w <= 0 || h <= 0 || !model_name) return;
    RefDefinition def = SmallView(x, y, w, h);
    RefEntity ent{};
    ent.model = ref.LoadModel(model_name);
    ent.origin = kIconOrigin;
    // Equal to origin, so the model is not blended between two positions.
    ent.old_origin = kIconOrigin;
    // The remainder keeps the angle below a full turn however long the clock has run.
    ent.angles[1] = std::fmod(float(cls.real_time) * 0.001f * kIconTurnPerSecond, 360.0f);
    ent.flags = kIconEntityFlags;
    ent.light_refs = FixedLights(kIconOrigin);
    def.entity_count = 1;
    // The view points at a local entity, so it is valid only until this function returns.
    def.entities = &ent;
    RenderView(&def, PATCH_MODEL_VIEW_ICON);
}

void Scr_DrawPlayerPortrait(int x, int y, const HudClientInfo* info, int w, int h) {
    if (w <= 0 || h <= 0 || !info) return;
    // A second portrait at the same clock time takes no further step and shows the same pose.
    const float back_lerp = RunPortraitAnimation();
    RefDefinition def = SmallView(x, y, w, h);
    // Room for every part plus the weapon, the most that can be added below.
    RefEntity ents[HUD_MODEL_PARTS + 1] = {};
    int count = 0;
    auto add = [&](RefModel* model, RefImage* skin) {
        RefEntity& e = ents[count++];
        e.model = model;
        e.skin = skin;
        e.origin = kPortraitOrigin;
        e.old_origin = kPortraitOrigin;
        e.angles[1] = kPortraitYaw;
        // All parts use the same frame pair and blend, which keeps the separate models joined.
        e.frame = g_portrait.frame;
        e.old_frame = g_portrait.old_frame;
        e.back_lerp = back_lerp;
        e.light_refs = FixedLights(kPortraitOrigin);
    };
    for (int i = 0; i < HUD_MODEL_PARTS; ++i)
        if (info->parts[i]) add(info->parts[i], info->skins[i]);
    // The weapon is added without a skin of its own.
    if (info->weapon) add(info->weapon, nullptr);
    // May be 0 for a name-only record; the view is still rendered, just without models.
    def.entity_count = count;
    def.entities = ents;
    RenderView(&def, PATCH_MODEL_VIEW_PORTRAIT);
}
