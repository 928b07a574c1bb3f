// The spawn pattern every prop shares, and the small routines several prop
// families use (item, loop, fade, metal pieces, sound carriers, effects).
#include "game/world/props_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "game/base/game.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/world_services.h"
#include "shared/sound_channels.h"
#include "shared/entity_effects.h"
#include "shared/render_flags.h"

namespace {

// Prop_FadeStep raises the level on counter values 20 down to 0, which is 21 steps of 12, or 252
// in total, capped at 255.
constexpr int FADE_START = 20;
constexpr int FADE_STEP = 12;
constexpr int FADE_GONE = 255;

// Needs `s.skin` set beforehand, as its low byte is copied to each skin byte of the part. The slot
// is not checked here; Prop_AddPart does that.
void SetPart(Edict* ent, int slot, const char* path) {
    ModelPart& part = ent->s.parts[slot];
    part.model_index = g_engine.register_model(path);
    std::memset(part.skins, ent->s.skin & 0xff, sizeof(part.skins));
    g_engine.get_object_bounds(path, &part);
}

struct LoopRow {
    std::string_view classname;
    // The last frame is shown too: 18 means frames 0 to 18, a loop of 19 frames or 1.9 seconds.
    int last;
};
constexpr LoopRow LOOPS[] = {
    {"props_aircon", 18},       {"props2_clothesline", 19}, {"props2_flag", 39},
    {"props2_sign", 40},        {"props2_buoy_animate", 49}, {"props_fan", 18},
    {"props_roof_vent", 11},    {"props2_deadguy_underwater", 39},
};

// A point within the box around the centre: centre + (r / 32767 - 0.5) * 2 * size per axis.
Vector3 RandomPoint(const Edict* self) {
    Vector3 p;
    for (int i = 0; i < 3; ++i) {
        // Gives 0 to 1 with both ends possible, since 15 bits reach exactly 32767.
        const float r = static_cast<float>(Com_Random15() & 0x7fff) / 32767.0f;
        // The offset runs from minus to plus the full `size`: for a size of 40, r = 0 gives -40, r
        // = 0.5 gives 0 and r = 1 gives +40.
        p[i] = self->s.origin[i] + (r - 0.5f) * 2.0f * self->size[i];
    }
    return p;
}

}  // namespace

// Callers must return at once on true, because `ent` has been freed.
bool Prop_RemovedInDeathmatch(Edict* ent) {
    if (!G_IsDeathmatch()) {
        return false;
    }
    ED_Free(ent);
    return true;
}

// The prop flag is added to the flags already there, while solid and movement type are
// overwritten.
void Prop_Begin(Edict* ent, int solid, int movetype) {
    ent->server_flags |= SERVER_FLAG_PROP;
    ent->solid = solid;
    ent->movetype = movetype;
}

void Prop_SetBox(Edict* ent, const PropBox& box, bool turns) {
    ent->mins = box.mins;
    ent->maxs = box.maxs;
    const float yaw = ent->s.angles[YAW];
    // An exact comparison, so a yaw of 89 or 450 leaves the box unturned. Swapping x and y matches
    // a real quarter turn only for a box symmetric about the origin in both axes: (-78, -20)
    // becomes (-20, -78).
    if (turns && (yaw == 90.0f || yaw == 270.0f)) {
        std::swap(ent->mins[0], ent->mins[1]);
        std::swap(ent->maxs[0], ent->maxs[1]);
    }
}

void Prop_SetModel(Edict* ent, const char* path) {
    ent->model = path;
    ent->s.model_index = g_engine.register_model(path);
}

// Replaces whatever parts were there. The skin is copied first because SetPart reads it from the
// entity state.
void Prop_SetParts(Edict* ent, std::initializer_list<const char*> paths) {
    ent->s.skin = ent->skin;
    std::memset(ent->s.parts, 0, sizeof(ent->s.parts));
    ent->s.part_count = 0;
    for (const char* path : paths) {
        Prop_AddPart(ent, path);
    }
}

// Null entries are skipped rather than kept as gaps, so a path after a null lands in a lower slot
// than its list position.
void Prop_SetPartList(Edict* ent, const PropParts& paths) {
    ent->s.skin = ent->skin;
    std::memset(ent->s.parts, 0, sizeof(ent->s.parts));
    ent->s.part_count = 0;
    for (const char* path : paths) {
        if (path) {
            Prop_AddPart(ent, path);
        }
    }
}

int Prop_PartCount(const PropParts& paths) {
    int n = 0;
    for (const char* path : paths) {
        n += path != nullptr;
    }
    return n;
}

bool Prop_AddPart(Edict* ent, const char* path) {
    // Guards the write into the fixed part array, also against a negative count. A refused part
    // changes nothing.
    if (ent->s.part_count < 0 || ent->s.part_count >= MAX_MODEL_PARTS) {
        return false;
    }
    SetPart(ent, ent->s.part_count, path);
    ent->s.part_count += 1;
    return true;
}

// The caller keeps the returned pointer if the companion is to be animated or hidden later;
// nothing here ties it back to the prop. Origin and angles are copied once, so the companion does
// not follow later moves.
Edict* Prop_AddCompanion(Edict* prop, const PropParts& paths, int solid, int extra_flags, int fade_level,
                         int surface) {
    Edict* c = ED_Alloc();
    c->classname = "prop_part";
    c->s.origin = prop->s.origin;
    c->s.angles = prop->s.angles;
    // Must precede Prop_SetPartList, which passes this skin on to the parts.
    c->skin = prop->skin;
    c->server_flags = SERVER_FLAG_PROP;
    c->solid = solid;
    c->movetype = MOVETYPE_NONE;
    Prop_SetPartList(c, paths);
    c->s.light_flags = extra_flags;
    c->s.effects = fade_level;
    c->hitsurface = surface;
    g_engine.link_entity(c);
    return c;
}

// A missing or empty key leaves `item` as it was. An unknown name leaves it null after the
// message, so Prop_DropItem then does nothing.
void Prop_TakeItem(Edict* ent) {
    const char* key = spawn_temp.item;
    if (!key || !key[0]) {
        return;
    }
    ent->item = Item_FindByClassname(key);
    if (!ent->item) {
        g_engine.debug_print("%s at %s has bad item: %s\n", ent->classname, G_VectorToString(ent->s.origin), key);
    }
}

void Prop_DropItem(Edict* ent) {
    if (ent->item) {
        Item_Drop(ent, ent->item);
        // Cleared so that a second call cannot drop the item again.
        ent->item = nullptr;
    }
}

void Prop_DropToFloorThink(Edict* self) {
    Cast_DropToFloor(self);
}

// Returns 0 for a null or unlisted classname, which makes Prop_LoopThink hold the prop on frame 0.
int Prop_LoopLastFrame(const char* classname) {
    for (const LoopRow& row : LOOPS) {
        if (classname && row.classname == classname) {
            return row.last;
        }
    }
    return 0;
}

void Prop_LoopThink(Edict* self) {
    self->s.frame = self->s.frame >= Prop_LoopLastFrame(self->classname) ? 0 : self->s.frame + 1;
    self->next_think = level.time + PROP_FRAME_TIME;
}

// Call once per think with `misstime` set beforehand. It books the next think itself, and on true
// the caller must not touch the entity again.
bool Prop_FadeStep(Edict* self) {
    // Takes the value before the decrement, so a counter of 1 still gets a step and the free comes
    // one think later.
    const int counter = self->misstime--;
    if (counter <= 0) {
        ED_Free(self);
        return true;
    }
    // Reached only when the countdown passes through exactly 20, so a starting counter must be at
    // least 21 for the alpha set-up to run. It resets the level before the first step is added
    // below.
    if (self->misstime == FADE_START) {
        self->s.light_flags |= ELF_ALPHA_CODE;
        self->s.effects = EF_ALPHA_OPAQUE;
    }
    if (self->misstime <= FADE_START) {
        self->s.effects = std::min(self->s.effects + FADE_STEP, FADE_GONE);
    }
    self->next_think = level.time + PROP_FRAME_TIME;
    return false;
}

// Throws 14 pieces: two at random points, one from each of the four bottom corners of the bounds,
// then eight more at random points. Their strength scales with `dmg`: at 200 the three groups get
// 1.5, 1.75 and 2.
void Prop_ThrowMetalPieces(Edict* self) {
    const float dmg = static_cast<float>(self->dmg);
    const Vector3& lo = self->abs_min;
    const Vector3& sz = self->size;
    for (int i = 0; i < 2; ++i) {
        Misc_ThrowDebris(self, "models/props/metal/metal1.md2", 1.5f * dmg / 200.0f, RandomPoint(self));
    }
    const float mid = 1.75f * dmg / 200.0f;
    Misc_ThrowDebris(self, "models/props/metal/metal2.md2", mid, lo);
    Misc_ThrowDebris(self, "models/props/metal/metal3.md2", mid, {lo[0] + sz[0], lo[1], lo[2]});
    Misc_ThrowDebris(self, "models/props/metal/metal4.md2", mid, {lo[0], lo[1] + sz[1], lo[2]});
    Misc_ThrowDebris(self, "models/props/metal/metal5.md2", mid, {lo[0] + sz[0], lo[1] + sz[1], lo[2]});
    // The division is done in integers before the cast, so the value moves in whole steps: 99
    // gives 0, 150 gives 1 and 200 gives 2.
    const float small = static_cast<float>((2 * self->dmg) / 200);
    for (int i = 0; i < 8; ++i) {
        Misc_ThrowDebris(self, "models/props/metal/metal1.md2", small, RandomPoint(self));
    }
}

// Runs as a chain of thinks on a temporary entity: wait for `delay`, play, wait for `life`, free.
// Nothing is returned, so the caller has nothing to clean up, nor any sign that the sound was
// skipped.
void Prop_SoundCarrier(const Vector3& at, const char* sound, float delay, float life) {
    if (!World_RoomForCosmetic()) {
        return;
    }
    Edict* carrier = ED_Alloc();
    carrier->classname = "prop_sound";
    carrier->s.origin = at;
    carrier->noise_sound = g_engine.register_sound(sound);
    carrier->wait = life;
    g_engine.link_entity(carrier);
    // With no delay the sound plays within this call, and only the freeing is left to a later
    // think.
    if (delay > 0.0f) {
        carrier->think = Prop_SoundCarrierThink;
        carrier->next_think = level.time + delay;
    } else {
        Prop_SoundCarrierThink(carrier);
    }
}

void Prop_SoundCarrierThink(Edict* self) {
    g_engine.entity_sound(self, CHAN_VOICE, self->noise_sound, 1.0f, 1.0f, 0.0f);
    self->think = Prop_SoundCarrierFree;
    // `wait` holds the `life` given at creation, so it counts from the moment of playing, not from
    // the spawn.
    self->next_think = level.time + self->wait;
}

void Prop_SoundCarrierFree(Edict* self) {
    ED_Free(self);
}

void Prop_SendSplash(const Vector3& at, int count, const Vector3& dir, int kind) {
    TE_Write(TE_SPLASH, {count, at, dir, kind});
    g_engine.send_multicast(at, MC_VISIBLE);
}

void Prop_SendExplosion(const Vector3& at, int dmg, int density) {
    const Vector3 up = {0.0f, 0.0f, 1.0f};
    // Half the damage is sent, limited to a byte: 300 goes out as 150, 600 as 255, and a negative
    // result as 0.
    TE_Write(TE_EXPLOSION, {at, up, Prop_MapNumber(dmg / 2, 0, 255, 0), Prop_MapNumber(density, 0, 255, 0)});
    g_engine.send_multicast(at, MC_VISIBLE);
}

void Prop_SendBloodBurst(const Vector3& at, int amount) {
    const Vector3 zero = {0.0f, 0.0f, 0.0f};
    TE_Write(TE_GIB_BURST, {at, zero, amount, 0, 0, 10});
    g_engine.send_multicast(at, MC_VISIBLE);
}

// A value below `min` becomes `fallback`, which need not equal `min`; with (-5, 0, 255, 10) the
// result is 10, while 300 gives 255.
int Prop_MapNumber(int value, int min, int max, int fallback) {
    if (value < min) {
        return fallback;
    }
    return std::min(value, max);
}

float Prop_WrapAngle(float angle) {
    // fmod keeps the sign of its input, so -450 becomes -90 here and 270 after the addition below.
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f) {
        angle += 360.0f;
    }
    // A tiny negative angle plus 360 can round to exactly 360 in float; returning 0 then keeps the
    // upper end out of the range.
    return angle >= 360.0f ? 0.0f : angle;
}
