// The level's light sources: the list built while spawning, its
// configstrings, the choice of the three lights that reach a lit entity,
// switchable light styles and the light entities themselves.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/base/game.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "game/world/world_effects.h"
#include "shared/config_strings.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

// Light entities pass through two steps as they spawn: a style in the switchable range gets a use
// callback and a starting configstring, then the entity becomes a flare or an entry in the level's
// source list. That list is a set of parallel arrays in level sharing one index and one count.
// Light_SendSources turns it into configstring rows, and Light_PickNearestForEntity reads it to
// fill an entity's own light block. Sources must therefore be added before either of them can take
// them into account.
constexpr int LIGHT_START_OFF = 0x1;
constexpr int LIGHT_FLARE = 0x2;
constexpr int LIGHT_SOURCE = 0x8;
constexpr int SCONCE_BLUE = 0x10;
constexpr int SCONCE_GREEN = 0x20;
constexpr int SCONCE_RED = 0x40;
constexpr int SCONCE_YELLOW = 0x80;
constexpr int FIRST_SWITCHABLE_STYLE = 32;
constexpr int LAST_SWITCHABLE_STYLE = 255;    // beyond it the row would not be a light style
constexpr int DEFAULT_LIGHT = 300;
constexpr int SOURCE_LIGHT_THRESHOLD = 100;   // weaker lights add no source
constexpr int MIN_SOURCE_LIGHT = 128;
constexpr uint32_t FLAG_FULL_BRIGHT = 0x8;
constexpr int TEXT_SIZE = 64;                  // a configstring row's text, terminator included

// Numbers that go into a fixed-width row are clamped so the text always
// fits its 63 characters.
constexpr float ROW_COORD_LIMIT = 999999.0f;
constexpr float ROW_COLOUR_LIMIT = 9999.0f;

// The finite test has to come first: clamp would hand a NaN straight back, and RowInt would then
// convert it to int, which is undefined.
float Finite(float v, float limit) {
    return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f;
}
int RowInt(float v) {
    return static_cast<int>(Finite(v, ROW_COORD_LIMIT));
}

struct SourceRow {
    char text[TEXT_SIZE];
};
SourceRow FormatSource(int i) {
    SourceRow row;
    const Vector3& o = level.light_origins[i];
    const Vector3& c = level.light_colours[i];
    // The widths in the format are minimums, so only the clamps bound the length. At worst the
    // three coordinates, three colours and the intensity take 7 characters each and the style 3;
    // with 7 spaces that makes 59.
    std::snprintf(row.text, sizeof(row.text), "%5i %5i %5i %1.1f %1.1f %1.1f %4i %3i", RowInt(o[0]), RowInt(o[1]),
                  RowInt(o[2]), static_cast<double>(Finite(c[0], ROW_COLOUR_LIMIT)),
                  static_cast<double>(Finite(c[1], ROW_COLOUR_LIMIT)),
                  static_cast<double>(Finite(c[2], ROW_COLOUR_LIMIT)), RowInt(level.light_intensities[i]),
                  static_cast<int>(level.light_styles[i]));
    return row;
}

// A light with a style of its own (32..255) is switched by its `use`.
void SetUpSwitchable(Edict* ent) {
    if (ent->style < FIRST_SWITCHABLE_STYLE) {
        return;
    }
    if (ent->style > LAST_SWITCHABLE_STYLE) {
        g_engine.debug_print("light at %s: style %i is above %i, not switchable\n",
                             G_VectorToString(ent->s.origin), ent->style, LAST_SWITCHABLE_STYLE);
        return;
    }
    ent->use = Light_Use;
    // In light style strings "a" is dark and "m" is normal brightness. Light_Use later switches
    // between the same two.
    g_engine.set_config_string(CONFIG_LIGHTSTYLES + ent->style, (ent->spawnflags & LIGHT_START_OFF) ? "a" : "m");
}

// The flare or the light source of a light entity.
void FlareOrSource(Edict* ent) {
    // A flare returns before the default below, so its light may stay zero, and SpawnFixture then
    // leaves it without full brightness.
    if (ent->spawnflags & LIGHT_FLARE) {
        Light_AddFlare(ent);
        return;
    }
    if (!ent->light) {
        ent->light = DEFAULT_LIGHT;
    }
    // Passing the threshold is not enough, as Light_AddSource also wants the LIGHT_SOURCE flag. A
    // light of exactly 100 adds nothing.
    if (ent->light > SOURCE_LIGHT_THRESHOLD) {
        Light_AddSource(ent);
    }
}

// FlareOrSource must run before the test of ent->light, because it supplies the default of 300
// that makes an unset light count as lit.
void SpawnFixture(Edict* ent, const char* model, bool lit) {
    ent->server_flags |= SERVER_FLAG_PROP;
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    SetUpSwitchable(ent);
    FlareOrSource(ent);
    g_engine.set_model(ent, model);
    ent->s.light_flags |= ELF_SHADOW;
    if (ent->light && lit) {
        ent->s.render_flags |= ERF_FULL_BRIGHT;
        ent->flags |= FLAG_FULL_BRIGHT;
    }
    g_engine.link_entity(ent);
}

// Only a solid model in a 16-unit box: light, style and spawnflags are not looked at, so it adds
// no source or flare and cannot be switched.
void SpawnMineLight(Edict* ent, const char* model) {
    g_engine.set_model(ent, model);
    ent->solid = SOLID_BBOX;
    ent->movetype = MOVETYPE_NONE;
    ent->mins = {-8.0f, -8.0f, -8.0f};
    ent->maxs = {8.0f, 8.0f, 8.0f};
    g_engine.link_entity(ent);
}

// Debug view, run when showlights is set: draws a laser line from the entity to each light just
// chosen, so block.source must already be filled for count slots.
void ShowPick(Edict* ent, int count) {
    for (int slot = 0; slot < count; ++slot) {
        TE_Write(TE_LASER, {ent->s.origin, level.light_origins[ent->s.lights.source[slot]]});
        g_engine.send_multicast(ent->s.origin, MC_ALL);
    }
    g_engine.debug_print("num lights %d\n", count);
}

}  // namespace

// Appends one light to the list. An entity without the flag is ignored silently, and a full list
// drops the light with a warning. Note that the entity's own radius and light may be raised here.
void Light_AddSource(Edict* ent) {
    if (!(ent->spawnflags & LIGHT_SOURCE)) {
        return;
    }
    if (level.light_source_count >= MAX_LIGHT_SOURCES) {
        g_engine.debug_print("Warning: MAX_LIGHT_SOURCES exceeded\n");
        return;
    }
    if (ent->radius <= 0.0f) {
        ent->radius = 1.0f;
    }
    if (ent->light < MIN_SOURCE_LIGHT) {
        ent->light = MIN_SOURCE_LIGHT;
    }
    const int i = level.light_source_count;
    level.light_origins[i] = ent->s.origin;
    level.light_colours[i] = ent->_color;
    // The stored intensity is also the light's reach in units when lights are picked: a light of
    // 200 reaches 300, and the minimum of 128 reaches 192.
    level.light_intensities[i] = static_cast<float>(ent->light) * 1.5f;
    level.light_styles[i] = static_cast<uint8_t>(ent->style & 0xff);
    level.light_source_count = i + 1;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

// Rewrites the rows from the first to the last source, so it can be called again after a late
// addition, as a ground fire does.
void Light_SendSources() {
    const int count = std::clamp(level.light_source_count, 0, MAX_LIGHT_SOURCES);
    for (int i = 0; i < count; ++i) {
        g_engine.set_config_string(CONFIG_LIGHTSOURCES + i, FormatSource(i).text);
    }
}

// Scores each source by how far the entity is inside its reach and keeps up to MAX_ENTITY_LIGHTS.
// The block is filled anew on each call, but slots from count upwards keep old values and must not
// be read.
void Light_PickNearestForEntity(Edict* ent) {
    EntityLightBlock& block = ent->s.lights;
    float held_score[MAX_ENTITY_LIGHTS] = {};
    int chosen = 0;
    const Vector3 eye = {ent->s.origin[0], ent->s.origin[1], ent->s.origin[2] + static_cast<float>(ent->view_height)};
    const int count = std::clamp(level.light_source_count, 0, MAX_LIGHT_SOURCES);
    for (int j = 0; j < count; ++j) {
        const Vector3& at = level.light_origins[j];
        const float intensity = level.light_intensities[j];
        const float d = Vec_Distance(ent->s.origin, at);
        if (d > intensity) {
            continue;
        }
        if (!g_engine.points_visible(ent->s.origin, at)) {
            continue;
        }
        // Distance and direction use the origin, but this trace starts at view height and ignores
        // the entity itself. Anything opaque before the light rules it out.
        const TraceResult tr = g_engine.trace_box(eye, nullptr, nullptr, at, ent, MASK_OPAQUE);
        if (tr.fraction != 1.0f) {
            continue;
        }
        const float score = intensity - d;
        int slot = chosen;
        // With the block full, the new light takes the first slot that holds a lower score.
        // Against 50, 70 and 90, a score of 60 replaces the 50 and a score of 40 is dropped; equal
        // scores change nothing.
        if (chosen == MAX_ENTITY_LIGHTS) {
            slot = -1;
            for (int k = 0; k < MAX_ENTITY_LIGHTS; ++k) {
                if (held_score[k] < score) {
                    slot = k;
                    break;
                }
            }
            if (slot < 0) {
                continue;
            }
        }
        Vector3 dir = {at[0] - ent->s.origin[0], at[1] - ent->s.origin[1], at[2] - ent->s.origin[2]};
        Vec_Normalize(dir);
        block.source[slot] = j;
        block.strength[slot] = intensity;
        block.colour[slot] = level.light_colours[j];
        block.origin[slot] = at;
        block.direction[slot] = dir;
        block.style[slot] = level.light_styles[j];
        held_score[slot] = score;
        if (chosen < MAX_ENTITY_LIGHTS) {
            ++chosen;
        }
    }
    block.count = chosen;
    if (gv.showlights && gv.showlights->value != 0.0f) {
        ShowPick(ent, chosen);
    }
}

// LIGHT_START_OFF doubles as the current state: set means dark now, so it is flipped along with
// the string. The string belongs to the style, so lights sharing a style change together.
void Light_Use(Edict* self, Edict*, Edict*) {
    if (self->style < FIRST_SWITCHABLE_STYLE || self->style > LAST_SWITCHABLE_STYLE) {
        return;
    }
    const bool turn_on = (self->spawnflags & LIGHT_START_OFF) != 0;
    g_engine.set_config_string(CONFIG_LIGHTSTYLES + self->style, turn_on ? "m" : "a");
    if (turn_on) {
        self->spawnflags &= ~LIGHT_START_OFF;
    } else {
        self->spawnflags |= LIGHT_START_OFF;
    }
}

void Spawn_light(Edict* ent) {
    SetUpSwitchable(ent);
    FlareOrSource(ent);
}

// Forces the source flag and skips the threshold and the flare choice of FlareOrSource. A light of
// 50 is thus still added, raised to 128.
void Spawn_junior(Edict* ent) {
    ent->spawnflags |= LIGHT_SOURCE;
    if (!ent->light) {
        ent->light = DEFAULT_LIGHT;
    }
    SetUpSwitchable(ent);
    Light_AddSource(ent);
}

// With several colour flags the first in the order blue, green, red, yellow wins. The blue sconce
// is the one fixture that is not made full bright.
void Spawn_light_sconce(Edict* ent) {
    const char* model = "models/props/sconce/light.md2";
    if (ent->spawnflags & SCONCE_BLUE) {
        model = "models/props/sconce/lightb.md2";
    } else if (ent->spawnflags & SCONCE_GREEN) {
        model = "models/props/sconce/lightg.md2";
    } else if (ent->spawnflags & SCONCE_RED) {
        model = "models/props/sconce/lightr.md2";
    } else if (ent->spawnflags & SCONCE_YELLOW) {
        model = "models/props/sconce/lighty.md2";
    }
    SpawnFixture(ent, model, !(ent->spawnflags & SCONCE_BLUE));
}

void Spawn_light_bulb(Edict* ent) {
    SpawnFixture(ent, "models/props/light/tris.md2", true);
}

void Spawn_light_deco_sconce(Edict* ent) {
    SpawnFixture(ent, "models/props/decosconce/tris.md2", true);
}

void Spawn_light_chandelier(Edict* ent) {
    SpawnFixture(ent, "models/props/chandelier/tris.md2", true);
}

void Spawn_light_pendant(Edict* ent) {
    SpawnFixture(ent, "models/props/pendant/tris.md2", true);
}

void Spawn_light_mine1(Edict* ent) {
    SpawnMineLight(ent, "models/objects/minelite/light1/tris.md2");
}

void Spawn_light_mine2(Edict* ent) {
    SpawnMineLight(ent, "models/objects/minelite/light2/tris.md2");
}
