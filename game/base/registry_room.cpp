#include "game/base/registry_room.h"

#include "game/base/game.h"
#include "game/base/utils.h"
#include "shared/config_strings.h"

namespace {

// What one spawned class may take at most: its own entity and those it
// makes at once (a character's weapon, a door's trigger), and the models,
// sounds and pictures its spawn function registers.
constexpr int kSpawnEntityRoom = 32;
constexpr int kSpawnNameRoom = 16;

// The engine's originals.
int (*g_register_model)(const char*) = nullptr;
int (*g_register_sound)(const char*) = nullptr;
int (*g_register_image)(const char*) = nullptr;
void (*g_set_model)(Edict*, const char*) = nullptr;

// The highest index each table has handed out in this level. The engine
// fills its tables in order and never frees a row during a level, so the
// highest index is the number of rows taken.
int g_models_used = 0;
int g_sounds_used = 0;
int g_images_used = 0;

int Note(int* used, int index) {
    if (index > *used) *used = index;
    return index;
}

int CountModel(const char* name) { return Note(&g_models_used, g_register_model(name)); }
int CountSound(const char* name) { return Note(&g_sounds_used, g_register_sound(name)); }
int CountImage(const char* name) { return Note(&g_images_used, g_register_image(name)); }

void CountSetModel(Edict* ent, const char* name) {
    g_set_model(ent, name);
    if (ent) Note(&g_models_used, ent->s.model_index);
}

}  // namespace

void Registry_InstallCounting(EngineServices* services) {
    g_register_model = services->register_model;
    g_register_sound = services->register_sound;
    g_register_image = services->register_image;
    g_set_model = services->set_model;
    if (g_register_model) services->register_model = CountModel;
    if (g_register_sound) services->register_sound = CountSound;
    if (g_register_image) services->register_image = CountImage;
    if (g_set_model) services->set_model = CountSetModel;
}

void Registry_NewLevel() {
    g_models_used = 0;
    g_sounds_used = 0;
    g_images_used = 0;
}

bool Registry_RoomForEntities() {
    // Rows never used yet, and freed rows that may be taken again now.
    int room = game.maxentities - g_exports.num_edicts;
    for (int i = game.maxclients + 1; i < g_exports.num_edicts && room < kSpawnEntityRoom; ++i) {
        if (ED_RowReusable(&g_edicts[i])) ++room;
    }
    return room >= kSpawnEntityRoom;
}

bool Registry_RoomForNames() {
    return g_models_used + kSpawnNameRoom < MAX_MODELS && g_sounds_used + kSpawnNameRoom < MAX_SOUNDS &&
           g_images_used + kSpawnNameRoom < MAX_IMAGES;
}
