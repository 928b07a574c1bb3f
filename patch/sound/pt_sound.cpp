/*
 * Gives a player sound a name under the model's own folder, moves an entity's sound to the point
 * it should be heard from, and lists the hooks that bind these functions, the loader and the
 * reverb to the engine. A name is looked up in a table first; on a miss the files are probed and
 * the answer, fallback included, is remembered. The reset hook empties that table when a
 * registration starts, so files added later are noticed only after it. The table has no lock.
 */
#include "patch/sound/pt_sound.h"
#include "patch/sound/sound_testing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/sound/pt_reverb.h"
#include "patch/core/pt_zone.h"

namespace {

struct ModelSound {
    char key[PT_SOUND_NAME];        // "players/<model>/<sound>"
    char resolved[PT_SOUND_NAME];   // the name registered for it
};

// Grows by doubling up to the cap; emptied (not freed) at each registration.
ModelSound* g_table = nullptr;
// Entries below this index are valid; what lies above is stale or unwritten.
int g_count = 0;
int g_capacity = 0;

// Refusing dots and slashes keeps the key inside "players/" and leaves the sound name as the only
// place a dot can occur.
bool PlainFolder(const char* model) {
    if (!model[0]) return false;
    for (const char* c = model; *c; ++c) {
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                        *c == '_' || *c == '-';
        if (!ok) return false;
    }
    return true;
}

bool Exists(const char* path) {
    const PatchRecord* r = Patch_Engine();
    return r && r->sound.services.file_exists && r->sound.services.file_exists(path);
}

// Makes room for one more entry: 16, 32 and so on up to 1024. If realloc fails, the old table and
// its capacity stay in use.
bool Grow() {
    if (g_count < g_capacity) return true;
    if (g_capacity >= PT_MODEL_SOUND_CAP) return false;
    const int capacity = g_capacity ? g_capacity * 2 : 16;
    auto* grown = static_cast<ModelSound*>(realloc(g_table, sizeof(ModelSound) * size_t(capacity)));
    if (!grown) return false;
    g_table = grown;
    g_capacity = capacity;
    return true;
}

// False means the text was cut to fit, though out has still been written.
bool Copy(char* out, int size, const char* text) {
    const int n = snprintf(out, size_t(size), "%s", text);
    return n >= 0 && n < size;
}

}  // namespace

int Patch_ModelSound(const char* model, const char* sound, char* out, int size) {
    const ConsoleVariable* models = Patch_Var(PATCH_VAR_S_MODELS);
    if (!model || !sound || !out || size <= 0 || (models && models->value == 0)) return 0;
    // "*pain25_1.wav" and "pain25_1.wav" therefore share one key.
    if (sound[0] == '*') ++sound;
    if (!sound[0] || !PlainFolder(model) || strchr(sound, '/') || strstr(sound, "..")) return 0;
    char key[PT_SOUND_NAME];
    const int n = snprintf(key, sizeof key, "players/%s/%s", model, sound);
    if (n < 0 || n >= PT_SOUND_NAME) return 0;
    for (int i = 0; i < g_count; ++i)
        if (strcmp(g_table[i].key, key) == 0) return Copy(out, size, g_table[i].resolved) ? 1 : 0;

    // One byte longer than a name: a 63-character key plus "#" fits uncut, so the length test
    // below sees 64 and turns it down.
    char resolved[PT_SOUND_NAME + 1];
    snprintf(resolved, sizeof resolved, "#%s", key);
    bool found = Exists(key);
    if (!found) {
        // "pain25_2.wav" falls back to "pain25_1.wav" of the same folder.
        char variant[PT_SOUND_NAME];
        memcpy(variant, key, sizeof variant);
        char* dot = strrchr(variant, '.');
        // Only the digit right before the extension counts, and a name already ending in 1 has no
        // other variant to try.
        if (dot && dot > variant && dot[-1] >= '2' && dot[-1] <= '9') {
            dot[-1] = '1';
            if (Exists(variant)) {
                snprintf(resolved, sizeof resolved, "#%s", variant);
                found = true;
            }
        }
    }
    // The "#" form must fit a sound name; otherwise the engine's own.
    if (!found || strlen(resolved) >= PT_SOUND_NAME)
        snprintf(resolved, sizeof resolved, "actors/player/%s/%s", strstr(model, "female") ? "female" : "male",
                 sound);
    // A cut fallback is 64 characters long, so it is refused here too and never stored.
    if (strlen(resolved) >= PT_SOUND_NAME) return 0;
    // With the table full or memory short the answer is still returned, only probed again next
    // time.
    if (Grow()) {
        ModelSound& e = g_table[g_count++];
        memcpy(e.key, key, sizeof e.key);
        memcpy(e.resolved, resolved, PT_SOUND_NAME);
        e.resolved[PT_SOUND_NAME - 1] = 0;
    }
    return Copy(out, size, resolved) ? 1 : 0;
}

void Patch_ModelSoundsReset() { g_count = 0; }
int Patch_ModelSoundCount() { return g_count; }
int Patch_ModelSoundCapacity() { return g_capacity; }

// Clamps each axis on its own: between 0 and 64, 100 gives 64 and 30 stays 30, so a point inside
// the box is returned unchanged.
void Patch_NearestBoxPoint(const float* lo, const float* hi, const float* to, float* out) {
    for (int i = 0; i < 3; ++i) {
        float v = to[i];
        if (v < lo[i]) v = lo[i];
        if (v > hi[i]) v = hi[i];
        out[i] = v;
    }
}

// Kind 0 leaves the caller's origin alone, 2 takes the box point nearest the listener, 3 the
// listener's own position. Other kinds, or 2 and 3 without a listener, use the entity's place.
void Patch_SoundEntityOrigin(int entity, float* origin) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !r->sound.services.entity_place) return;
    const PatchSoundServices& s = r->sound.services;
    float at[3] = {origin[0], origin[1], origin[2]}, mins[3] = {}, maxs[3] = {};
    const int kind = s.entity_place(entity, at, mins, maxs);
    if (kind == 3 && s.listener_origin) {
        for (int i = 0; i < 3; ++i) origin[i] = s.listener_origin[i];
    } else if (kind == 2 && s.listener_origin) {
        // The bounds are relative to the entity, so its place is added before comparing with the
        // listener.
        const float lo[3] = {at[0] + mins[0], at[1] + mins[1], at[2] + mins[2]};
        const float hi[3] = {at[0] + maxs[0], at[1] + maxs[1], at[2] + maxs[2]};
        Patch_NearestBoxPoint(lo, hi, s.listener_origin, origin);
    } else if (kind != 0) {
        for (int i = 0; i < 3; ++i) origin[i] = at[i];
    }
}

int Patch_SoundFollowEntity(int entity) {
    const PatchRecord* r = Patch_Engine();
    // Numbers outside 1 to 2047 are answered with 0 without asking the engine.
    if (entity < 1 || entity > 2047 || !r || !r->sound.services.entity_is_brush) return 0;
    return r->sound.services.entity_is_brush(entity) ? 1 : 0;
}

void Patch_AddSoundEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_PLAYER_SOUND>(&Patch_ModelSound));
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_REGISTRATION_START>(&Patch_ModelSoundsReset));
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_QUEUE_LOAD>(&Patch_SoundQueueLoad));
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_START_LOADED>(&Patch_SoundStartLoaded));
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_WAIT_LOADS>(&Patch_SoundWaitLoads));
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_ENTITY_ORIGIN>(&Patch_SoundEntityOrigin));
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_FOLLOW_ENTITY>(&Patch_SoundFollowEntity));
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_REVERB_UPDATE>(&Patch_ReverbUpdate));
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_APPLY_REVERB>(&Patch_ReverbApply));
    list->push_back(Patch_Value<PATCH_SLOT_SOUND_PAINT8_EXACT>(1));
    list->push_back(Patch_Value<PATCH_SLOT_SOUND_OWN_PLAYER_LOCAL>(1));
    Patch_AddZoneEntries(list);
}
