// Props the player moves: crates, chairs and the trash can slide away when
// walked into and follow a player who holds the activate key on them, with a
// scrape while they move. Crates burst into wooden pieces (or crumple when
// made of cardboard), drop their item and fade; the ammunition crate opens to
// a crowbar or pipe and explodes for anything else.
#include <cstring>
#include <string_view>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/world_services.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// A touch whose plane carries this type makes PushTouch pull the prop toward the toucher; other
// touches, including those without a plane, push it away.
constexpr uint8_t ACTIVATE_PLANE = 123;
constexpr int CRATE_NOT_PUSHABLE = 0x2;
constexpr int CRATE_SECOND_SKIN = 0x8;
constexpr int CRATE_STILL = 0x10;
constexpr int CRATE_CARDBOARD = 0x20;
constexpr int DEFAULT_MASS = 400;
constexpr int DEFAULT_HEALTH = 10;
constexpr int CRATE_FADE_COUNT = 21;
constexpr int AMMO_FADE_COUNT = 26;
// Works out to 2.0, so a toucher of the same mass as the prop slides it 2 units per touch.
constexpr float STEP_SCALE = 20.0f * 0.1f;

// One row per crate size. half is half the edge of the cubic box, and last is the final frame of
// the burst animation, which Prop_CrateBurstThink plays before it starts fading. The still models
// are for an intact crate; crumpled and the burst models replace them in Prop_CrateDie.
struct CrateSize {
    std::string_view classname;
    float half;
    int last;
    const char* still;
    const char* still_card;
    const char* still_2;
    const char* still_1;
    const char* crumpled;
    const char* burst_2;
    const char* burst_1;
};

// clang-format off
constexpr CrateSize CRATES[] = {
    {"props_crate_bust_32", 16.0f, 18, "models/props/crate/stillcrate32.mdx", "models/props/crate/stillcard32.mdx",
     "models/props/crate/stillcrate32_2.mdx", "models/props/crate/stillcrate32_1.mdx", "models/props/crate/cardboard32.mdx",
     "models/props/crate/crate32_2.mdx", "models/props/crate/crate32_1.mdx"},
    {"props_crate_bust_48", 24.1f, 27, "models/props/crate/stillcrate48.mdx", "models/props/crate/stillcard48.mdx",
     "models/props/crate/stillcrate48_2.mdx", "models/props/crate/stillcrate48_1.mdx", "models/props/crate/cardboard48.mdx",
     "models/props/crate/crate48_2.mdx", "models/props/crate/crate48_1.mdx"},
    {"props_crate_bust_64", 32.0f, 38, "models/props/crate/stillcrate64.mdx", "models/props/crate/stillcard64.mdx",
     "models/props/crate/stillcrate64_2.mdx", "models/props/crate/stillcrate64_1.mdx", "models/props/crate/cardboard64.mdx",
     "models/props/crate/crate64_2.mdx", "models/props/crate/crate64_1.mdx"},
};
// clang-format on

const CrateSize* SizeOf(const Edict* ent) {
    // The classname is tested before the comparison because building a string_view from a null
    // pointer is undefined.
    for (const CrateSize& c : CRATES) {
        if (ent->classname && c.classname == ent->classname) {
            return &c;
        }
    }
    // Callers treat null as an unknown size: the spawn frees the entity, and Prop_CrateDie leaves
    // it as it is.
    return nullptr;
}

// Zero counts as unset, so a map cannot ask for a prop with zero mass or zero health; it gets 400
// and 10 instead. Other values, negative ones included, are kept.
void Defaults(Edict* ent) {
    if (!ent->mass) {
        ent->mass = DEFAULT_MASS;
    }
    if (!ent->health) {
        ent->health = DEFAULT_HEALTH;
    }
}

// Uses the entity's single think slot, so a think assigned within these 0.2 seconds, such as the
// scrape think after a push, takes the place of the drop.
void DropToFloorSoon(Edict* ent) {
    ent->think = Prop_DropToFloorThink;
    ent->next_think = level.time + 0.2f;
}

// Yaw of the line that leads from the first entity to the second, so swapping the arguments turns
// the result around by 180 degrees.
float YawFrom(const Edict* from, const Edict* to) {
    const Vector3 d = {to->s.origin[0] - from->s.origin[0], to->s.origin[1] - from->s.origin[1],
                       to->s.origin[2] - from->s.origin[2]};
    return G_VectorToYaw(d);
}

// Compares x and y only, exactly and without tolerance. A prop that merely rises or sinks counts
// as not having moved, so it starts no scrape.
bool SameSpot(const Vector3& a, const Vector3& b) {
    return a[0] == b[0] && a[1] == b[1];
}

// Selects the scrape sound and the way a prop with no health left is broken at the end of
// PushTouch.
enum class Pushed { CRATE, CHAIR, TRASHCAN };

// The shared slide of crates, chairs and the trash can. True when it moved.
void PushTouch(Edict* self, Edict* other, const MapPlane* plane, Pushed kind) {
    // Something in the air, or standing on the prop itself, does not slide it. Without the last
    // test, a player on top of a crate would push it along under his own feet.
    if (!other || !other->groundentity || other->groundentity == self) {
        return;
    }
    self->activatepush = 0;
    // A negative mass passes through Defaults, so it is caught again here; the division below
    // needs a positive value.
    const float mass = static_cast<float>(self->mass > 0 ? self->mass : DEFAULT_MASS);
    // The slide grows with the toucher's mass and shrinks with the prop's. A toucher of mass 200
    // against a prop of mass 400 gives 200 / 400 * 2 = 1 unit per touch.
    const float distance = static_cast<float>(other->mass) / mass * STEP_SCALE;
    bool moved = false;
    if (plane && plane->type == ACTIVATE_PLANE) {
        // A held prop follows only while the holder's x or y differs from old_origin, so holding
        // the key while standing still does not draw it in. Adding 180 turns the direction back
        // toward the holder: a prop due east of the player lies at yaw 0 and walks at 180, to the
        // west.
        if (!SameSpot(other->s.origin, other->s.old_origin)) {
            self->activatepush = 1;
            M_WalkInDirection(self, YawFrom(other, self) + 180.0f, distance);
            moved = true;
        }
    } else {
        // The walk may be blocked by a wall, so the position is compared before and after; a crate
        // jammed in a corner then stays silent.
        const Vector3 before = self->s.origin;
        M_WalkInDirection(self, YawFrom(other, self), distance);
        moved = !SameSpot(self->s.origin, before);
    }
    if (moved) {
        // The looping sound is set only when none is playing. Prop_ScrapeSoundThink puts it back
        // to 0, which lets the next slide start it again.
        if (!self->s.sound) {
            self->s.sound = g_engine.register_sound(kind == Pushed::TRASHCAN ? "world/trash1.wav" : "world/crate1.wav");
        }
        // The position is stored after the step. Each further slide stores a new one and puts the
        // think off by another 0.11 seconds, so the check is reached only once the pushing pauses.
        self->scrapeorigin = self->s.origin;
        self->think = Prop_ScrapeSoundThink;
        self->next_think = level.time + 0.11f;
    }
    // What follows is for props with no health left, which break at the touch. Intact ones are
    // done here.
    if (self->health > 0) {
        return;
    }
    switch (kind) {
    case Pushed::CRATE:
        // Still crates get no die handler at spawn, so they must not be broken by way of a touch
        // either.
        if (!(self->spawnflags & CRATE_STILL)) {
            Prop_CrateDie(self, other, other, 0, self->s.origin, 0, 0);
        }
        break;
    case Pushed::CHAIR:
        Prop_FurnitureDie(self, other, other, 0, self->s.origin, 0, 0);
        break;
    case Pushed::TRASHCAN:
        Prop_FurnitureBreak(self);
        break;
    }
}

// breaks decides whether the spawn gives the chair a die handler and makes it damageable. The box
// differs per model: the first one lies wholly below its origin, the other two are centred on it.
struct Chair {
    std::string_view classname;
    const char* model;
    PropBox box;
    int surface;
    bool breaks;
};
constexpr Chair CHAIRS[] = {
    {"props2_chair_push", "models/props/chair/chair.mdx", {{-16, -16, -26}, {16, 16, 0}}, PROP_SURFACE_HEAVY_METAL, true},
    {"props2_clubchair", "models/props/clubchair/tris.md2", {{-32, -32, -24}, {32, 32, 24}}, PROP_SURFACE_RUG, false},
    {"props2_chair_conf", "models/props/confchair/tris.md2", {{-24, -24, -32}, {24, 24, 32}}, PROP_SURFACE_RUG, false},
};
// Chairs take 25 health when the map sets none, which is why their spawn fills in health and mass
// itself instead of calling Defaults with its 10.
constexpr int CHAIR_HEALTH = 25;

}  // namespace

void Spawn_props_crate(Edict* ent) {
    const CrateSize* size = SizeOf(ent);
    if (!size) {
        ED_Free(ent);
        return;
    }
    // A true result ends the spawn at once, before anything is set on the entity. The other spawns
    // here keep to the same rule.
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    const bool big = size->classname == "props_crate_bust_64";
    // The 64 unit crate is fixed whatever its flags say; the smaller ones can be pushed unless the
    // map sets the not-pushable flag. The move type must agree with this, since a pushable crate
    // is moved by walking it.
    const bool pushable = !big && !(ent->spawnflags & CRATE_NOT_PUSHABLE);
    Prop_Begin(ent, SOLID_BBOX, pushable ? MOVETYPE_STEP : MOVETYPE_NONE);
    Prop_SetBox(ent, {{-size->half, -size->half, -size->half}, {size->half, size->half, size->half}}, false);
    const char* model = size->still_1;
    ent->hitsurface = PROP_SURFACE_WOOD;
    // The flags are tried in a fixed order: still beats cardboard, and cardboard beats the second
    // skin. With both 0x20 and 0x8 set the crate is cardboard, and Prop_CrateDie tests them in the
    // same order, so the broken model matches the intact one.
    if (ent->spawnflags & CRATE_STILL) {
        model = size->still;
    } else if (ent->spawnflags & CRATE_CARDBOARD) {
        model = size->still_card;
        ent->hitsurface = PROP_SURFACE_RUG;
    } else if (ent->spawnflags & CRATE_SECOND_SKIN) {
        model = size->still_2;
    }
    Prop_SetParts(ent, {model});
    if (pushable) {
        ent->pushable = 1;
        ent->noknockback = 1;
        ent->tossland = 1;
        ent->touch = Prop_CrateTouch;
    }
    Defaults(ent);
    // A still crate takes no damage and has no die handler, yet it can be pushed like the others
    // if its size and flags allow.
    if (!(ent->spawnflags & CRATE_STILL)) {
        ent->die = Prop_CrateDie;
        ent->damage_mode = 1;
    }
    if (!big) {
        ent->aiflags = AIFLAG_NO_STEP_UP;
    }
    ent->s.light_flags |= ELF_LIT;
    ent->misstime = CRATE_FADE_COUNT;
    DropToFloorSoon(ent);
    Prop_TakeItem(ent);
    g_engine.link_entity(ent);
}

void Spawn_props_ammocrate_bust(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_BBOX, MOVETYPE_NONE);
    Prop_SetModel(ent, "models/props/crate/tris.md2");
    Prop_SetBox(ent, {{-32, -16, -8}, {32, 16, 8}}, true);
    // Runs before the item is taken and the entity is linked, and fills in only what the map left
    // at zero.
    Defaults(ent);
    ent->die = Prop_AmmoCrateDie;
    ent->damage_mode = 1;
    DropToFloorSoon(ent);
    ent->misstime = AMMO_FADE_COUNT;
    Prop_TakeItem(ent);
    ent->hitsurface = PROP_SURFACE_WOOD;
    g_engine.link_entity(ent);
}

void Spawn_props_trashcanA(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_RegisterMetalPieces();
    // The map's angles are dropped, so the can stands upright and unturned however it was placed.
    ent->s.angles = {0.0f, 0.0f, 0.0f};
    Prop_Begin(ent, SOLID_BBOX, MOVETYPE_STEP);
    Prop_SetModel(ent, "models/props/t_can/tris.md2");
    Prop_SetBox(ent, {{-16, -16, -21}, {16, 16, 21}}, false);
    ent->tossland = 1;
    ent->pushable = 1;
    ent->noknockback = 1;
    Defaults(ent);
    ent->die = Prop_FurnitureDie;
    ent->damage_mode = 1;
    ent->aiflags = AIFLAG_NO_STEP_UP;
    ent->touch = Prop_TrashcanPushTouch;
    DropToFloorSoon(ent);
    Prop_TakeItem(ent);
    ent->hitsurface = PROP_SURFACE_LIGHT_METAL;
    g_engine.link_entity(ent);
}

void Spawn_props_chair_push(Edict* ent) {
    const Chair* chair = nullptr;
    // The classname picks the row, which supplies model, box, surface and whether the chair
    // breaks. One spawn function thus serves all three chairs, and a name outside the table frees
    // the entity.
    for (const Chair& c : CHAIRS) {
        if (ent->classname && c.classname == ent->classname) {
            chair = &c;
        }
    }
    if (!chair) {
        ED_Free(ent);
        return;
    }
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_BBOX, MOVETYPE_STEP);
    Prop_SetBox(ent, chair->box, false);
    // The file extension decides the loading path: .mdx models are set as parts, while .md2 models
    // go in as a single model.
    if (std::strstr(chair->model, ".mdx")) {
        Prop_SetParts(ent, {chair->model});
    } else {
        Prop_SetModel(ent, chair->model);
    }
    if (!ent->health) {
        ent->health = CHAIR_HEALTH;
    }
    if (!ent->mass) {
        ent->mass = DEFAULT_MASS;
    }
    ent->pushable = 1;
    ent->noknockback = 1;
    ent->touch = Prop_ChairTouch;
    ent->aiflags = AIFLAG_NO_STEP_UP;
    ent->hitsurface = chair->surface;
    // Only a breaking chair needs the metal pieces registered and may be damaged; the other two
    // can be moved but have no die handler.
    if (chair->breaks) {
        Prop_RegisterMetalPieces();
        ent->die = Prop_FurnitureDie;
        ent->damage_mode = 1;
    }
    DropToFloorSoon(ent);
    g_engine.link_entity(ent);
}

// --- touches -----------------------------------------------------------------

void Prop_CrateTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo*) {
    PushTouch(self, other, plane, Pushed::CRATE);
}

void Prop_ChairTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo*) {
    PushTouch(self, other, plane, Pushed::CHAIR);
}

void Prop_TrashcanPushTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo*) {
    PushTouch(self, other, plane, Pushed::TRASHCAN);
}

// Runs 0.11 seconds after the last slide. If the prop is still where that slide left it, or has
// lost the ground, the scrape stops. It does not reschedule itself; the next slide in PushTouch
// does that.
void Prop_ScrapeSoundThink(Edict* self) {
    if (SameSpot(self->s.origin, self->scrapeorigin) || !self->groundentity) {
        self->s.sound = 0;
    }
}

// --- crates breaking -----------------------------------------------------------

void Prop_CrateDie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    // damage_mode doubles as the mark for an unbroken crate. It is cleared below, so later calls,
    // for instance from touches on a crumpled carton with no health left, return here and do not
    // replay the sound.
    if (!self->damage_mode) {
        return;
    }
    const CrateSize* size = SizeOf(self);
    if (!size) {
        return;
    }
    self->s.sound = 0;
    self->think = Prop_CrateBurstThink;
    self->next_think = level.time + 0.1f;
    const char* part = nullptr;
    // Cardboard only swaps its model. It keeps its solidity and touch handler, so the crumpled box
    // still blocks and can still be pushed, and clearing the think set above keeps it from
    // bursting and fading.
    if (self->spawnflags & CRATE_CARDBOARD) {
        part = size->crumpled;
        self->damage_mode = 0;
        self->think = nullptr;
        self->next_think = 0.0f;
        g_engine.entity_sound(self, CHAN_AUTO, g_engine.register_sound("weapons/melee/pipehitcboard.wav"), 1.0f, 1.0f, 0.0f);
    } else {
        part = (self->spawnflags & CRATE_SECOND_SKIN) ? size->burst_2 : size->burst_1;
        self->damage_mode = 0;
        self->s.light_flags |= ELF_SHADOW;
        // A burst wooden crate stops blocking at once, while its animation is still playing.
        // Dropping the touch handler also keeps PushTouch from overwriting the burst think.
        self->solid = SOLID_NOT;
        self->touch = nullptr;
        g_engine.entity_sound(self, CHAN_AUTO, g_engine.register_sound("world/crate2.wav"), 1.0f, 1.0f, 0.0f);
    }
    Prop_SetParts(self, {part});
    // Linking again makes the world take up the changed solidity.
    g_engine.link_entity(self);
}

void Prop_CrateBurstThink(Edict* self) {
    const CrateSize* size = SizeOf(self);
    const int last = size ? size->last : 0;
    // Steps one frame each 0.1 seconds, up to and including last, then hands over to the fade. The
    // 32 unit crate has last = 18: nineteen steps from frame 0 leave it on frame 19, and the think
    // after that begins fading.
    if (self->s.frame <= last) {
        // Dropping an item takes the place of throwing pieces. A crate that still holds one on
        // frame 0 drops it, and since the frame then moves on, Prop_CrateBreak is not reached for
        // it.
        if (self->item) {
            Prop_DropItem(self);
        } else if (self->s.frame == 0) {
            Prop_CrateBreak(self);
        }
        self->s.frame += 1;
        self->next_think = level.time + 0.1f;
        return;
    }
    Prop_FadeStep(self);
}

void Prop_CrateBreak(Edict* self) {
    const char* const piece1 = "models/props/stuff/piece1.md2";
    const char* const piece2 = "models/props/stuff/piece2.md2";
    const char* const piece3 = "models/props/stuff/piece3.md2";
    // Moves the origin to the middle of the world box, because the random points below are laid
    // out around it.
    for (int i = 0; i < 3; ++i) {
        self->s.origin[i] = self->abs_min[i] + 0.5f * self->size[i];
    }
    const auto random_point = [self] {
        Vector3 p;
        for (int i = 0; i < 3; ++i) {
            // r runs from 0 to 1, so the offset runs from minus to plus one full box size per
            // axis. With a size of 32, r = 0.75 gives +16 and r = 1 gives +32.
            const float r = static_cast<float>(Com_Random15() & 0x7fff) / 32767.0f;
            p[i] = self->s.origin[i] + (r - 0.5f) * 2.0f * self->size[i];
        }
        return p;
    };
    // The value handed to each throw scales with dmg. A dmg of 100 gives 3.5 for the first two
    // pieces, 3 for the corner pieces and 5 for the last sixteen.
    const float dmg = static_cast<float>(self->dmg);
    for (int i = 0; i < 2; ++i) {
        Misc_ThrowCrateDebris(self, piece1, 7.0f * dmg / 200.0f, random_point());
    }
    const Vector3& lo = self->abs_min;
    const Vector3& sz = self->size;
    const float mid = 6.0f * dmg / 200.0f;
    // One piece starts at each of the four lower corners of the box; the others start at random
    // points.
    Misc_ThrowCrateDebris(self, piece3, mid, lo);
    Misc_ThrowCrateDebris(self, piece3, mid, {lo[0] + sz[0], lo[1], lo[2]});
    Misc_ThrowCrateDebris(self, piece1, mid, {lo[0], lo[1] + sz[1], lo[2]});
    Misc_ThrowCrateDebris(self, piece2, mid, {lo[0] + sz[0], lo[1] + sz[1], lo[2]});
    const char* const order[] = {piece1, piece3, piece3, piece1, piece3, piece3, piece1, piece2,
                                 piece1, piece3, piece3, piece1, piece3, piece3, piece1, piece2};
    const float small = static_cast<float>((10 * self->dmg) / 200);
    for (const char* piece : order) {
        Misc_ThrowCrateDebris(self, piece, small, random_point());
    }
}

// --- the ammunition crate --------------------------------------------------------

void Prop_AmmoCrateDie(Edict* self, Edict*, Edict* attacker, int, const Vector3&, int, int) {
    // An attacker that is missing, is no player or holds no weapon leaves the name null, and the
    // crate explodes.
    const ItemDef* weapon = attacker && attacker->client ? attacker->client->pers.weapon : nullptr;
    const char* name = weapon ? weapon->pickup_name : nullptr;
    // The weapon is recognised by its pickup name, so renaming either item would make the crate
    // explode for it too.
    if (name && (std::strcmp(name, "Crowbar") == 0 || std::strcmp(name, "Pipe") == 0)) {
        self->think = Prop_AmmoCrateOpenThink;
        self->next_think = level.time + 0.1f;
    } else {
        Prop_SetModel(self, "models/props/crate/exp.md2");
        self->think = Prop_AmmoCrateExplodedThink;
        self->next_think = level.time + 0.1f;
        Prop_SoundCarrier(self->s.origin, "world/explosion1.wav", 0.0f, 5.0f);
        const Vector3 p = {self->s.origin[0] - 32.0f, self->s.origin[1] - 48.0f, self->s.origin[2] + 16.0f};
        Prop_SendExplosion(p, self->dmg, self->fxdensity);
    }
    // Common to both outcomes: no more damage, no blocking and no touches while the chosen think
    // plays its frames.
    self->damage_mode = 0;
    self->s.light_flags |= ELF_SHADOW;
    self->solid = SOLID_NOT;
    self->touch = nullptr;
    g_engine.entity_sound(self, CHAN_AUTO, g_engine.register_sound("world/crate2.wav"), 1.0f, 1.0f, 0.0f);
    g_engine.link_entity(self);
}

// Plays frames 0 to 7 on the crate's own model, since only the exploding branch swaps it, and
// calls Prop_DropItem at each of the seven steps before fading.
void Prop_AmmoCrateOpenThink(Edict* self) {
    if (self->s.frame < 7) {
        Prop_DropItem(self);
        self->s.frame += 1;
        self->next_think = level.time + 0.1f;
        return;
    }
    Prop_FadeStep(self);
}

// Fifteen steps of 0.1 seconds, so about 1.5 seconds of animation before the fade. This path drops
// no item.
void Prop_AmmoCrateExplodedThink(Edict* self) {
    if (self->s.frame < 15) {
        self->s.frame += 1;
        self->next_think = level.time + 0.1f;
        return;
    }
    Prop_FadeStep(self);
}
