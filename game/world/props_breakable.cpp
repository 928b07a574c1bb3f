// Props that are shot to pieces: appliances that spark and burst, vases and
// plants, the spinning roof vent left as a wreck, extinguishers that explode,
// the trash can that tips over, and bodies that burst and drop what they carry.
#include <string_view>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/services/character_services.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Decides in Prop_SpawnBreakable which die and think callbacks a prop gets.
enum class Kind { APPLIANCE, FAN, ROOF_VENT, POTTED, EXTINGUISHER, BODY, UNDERWATER_BODY };

// One table row per classname, holding what Prop_SpawnBreakable puts on the entity. A new prop
// that behaves like an existing kind needs only another row.
struct Breakable {
    std::string_view classname;
    // A single entry is set as a plain model, several as a part list.
    PropParts parts;
    PropBox box;
    bool turns;
    // Used only when the map gives the entity no health; a zero here leaves it at zero.
    int health;
    int surface;
    Kind kind;
    // Bits added to the entity's light_flags.
    int extra;
    int server;   // extra server flags
};

// Box centred on the origin, given by its half sizes: B(8, 12, 8) runs from -8 -12 -8 to 8 12 8. A
// box that is not centred is written out in its row.
constexpr PropBox B(float x, float y, float z) {
    return {{-x, -y, -z}, {x, y, z}};
}

constexpr int RUG = PROP_SURFACE_RUG;
constexpr int LIGHT = PROP_SURFACE_LIGHT_METAL;
constexpr int HEAVY = PROP_SURFACE_HEAVY_METAL;
constexpr int MARBLE = PROP_SURFACE_MARBLE;
constexpr int DEAD = SERVER_FLAG_DEAD_CHARACTER;

// clang-format off
constexpr Breakable BREAKABLES[] = {
    {"props_radio", {"models/props/radio/tris.md2"}, B(8, 12, 8), false, 25, LIGHT, Kind::APPLIANCE, 0, 0},
    {"props_fan", {"models/props/fan/tris.md2"}, B(8, 12, 16), false, 0, LIGHT, Kind::FAN, 0, 0},
    {"props_phone", {"models/props/phone/tris.md2"}, B(8, 8, 6), false, 0, LIGHT, Kind::APPLIANCE, 0, 0},
    {"props_roof_vent", {"models/props/roof_vent/tris.md2"}, B(32, 36, 48), false, 25, LIGHT, Kind::ROOF_VENT, 0x2000, 0},
    {"props2_vaseA", {"models/props/vase1/tris.md2"}, B(16, 16, 24), false, 25, MARBLE, Kind::POTTED, 0, 0},
    {"props2_vaseB", {"models/props/vase2/tris.md2"}, B(16, 16, 24), false, 25, MARBLE, Kind::POTTED, 0, 0},
    {"props2_plant_XL", {"models/props/plants/plant_xl.md2"}, B(50, 46, 53), false, 25, RUG, Kind::POTTED, 0, 0},
    {"props2_plant_SM", {"models/props/plants/plant_sm.md2"}, B(12, 9, 20), false, 25, RUG, Kind::POTTED, 0, 0},
    {"props2_plant_bush", {"models/props/bush/tris.md2"}, B(9, 11, 32), false, 25, RUG, Kind::POTTED, 0, 0},
    {"props2_plant_fern", {"models/props/fern/tris.md2"}, B(50, 46, 40), false, 25, RUG, Kind::POTTED, 0, 0},
    {"props_extinguisherA", {"models/pu_icon/exting/ext1.md2"}, B(16, 16, 16), false, 0, HEAVY, Kind::EXTINGUISHER, 0, 0},
    {"props_extinguisherB", {"models/pu_icon/exting/ext2.md2"}, B(16, 16, 16), false, 0, HEAVY, Kind::EXTINGUISHER, 0, 0},
    {"props2_deadguy", {"models/props/deadguy/body.mdx", "models/props/deadguy/head.mdx", "models/props/deadguy/legs.mdx"}, B(40, 27, 9), true, 50, RUG, Kind::BODY, 0x400, DEAD},
    {"props2_deadguy_underwater", {"models/props/cementguy/body.mdx", "models/props/cementguy/head.mdx", "models/props/cementguy/legs.mdx"}, {{-32, -64, 0}, {32, 64, 88}}, true, 50, RUG, Kind::UNDERWATER_BODY, 0x2400, 0},
    {"props2_deadgal_headless", {"models/props/dead_fem/body.mdx", "models/props/dead_fem/legs.mdx"}, B(32, 26, 7), true, 50, RUG, Kind::BODY, 0x400, DEAD},
    {"props3_dead_louie", {"models/props/louie/body.mdx", "models/props/louie/head.mdx", "models/props/louie/legs.mdx"}, B(40, 48, 14), false, 50, RUG, Kind::BODY, 0x400, DEAD},
};
// clang-format on

constexpr int RADIO_INDESTRUCTIBLE = 666;
// Blast damage when the map sets none. It also sets the reach, which is the damage plus 40, so 65
// here.
constexpr int EXTINGUISHER_DMG = 25;
constexpr int TRASHCAN_LAST_FRAME = 14;
constexpr int TRASHCAN_DEFAULT = 10;
constexpr int DEFAULT_MASS = 400;
constexpr float CRASH_LIFE = 2.0f;
constexpr float EXPLOSION_LIFE = 5.0f;

const char* const METAL_PIECES[] = {"models/props/metal/metal1.md2", "models/props/metal/metal2.md2",
                                    "models/props/metal/metal3.md2", "models/props/metal/metal4.md2",
                                    "models/props/metal/metal5.md2"};

// Compares the text, not the pointer. The null test has to come first, since a string_view cannot
// be compared with a null pointer.
const Breakable* Find(const char* classname) {
    for (const Breakable& row : BREAKABLES) {
        if (classname && row.classname == classname) {
            return &row;
        }
    }
    return nullptr;
}

// Runs `fn` with the origin moved to the box centre, then puts it back.
template <typename Fn>
void AtCentre(Edict* self, Fn fn) {
    // The origin is written back after `fn`, so `fn` must not free the entity; the break thinks
    // free it only once this has returned.
    const Vector3 saved = self->s.origin;
    for (int i = 0; i < 3; ++i) {
        // With abs_min at 100 and a size of 32 the centre lies at 116.
        self->s.origin[i] = self->abs_min[i] + 0.5f * self->size[i];
    }
    fn();
    self->s.origin = saved;
}

}  // namespace

void Prop_RegisterMetalPieces() {
    for (const char* path : METAL_PIECES) {
        g_engine.register_model(path);
    }
}

// Sets up the common part from the table row, then the callbacks by kind. An entity without a row
// is freed; one that Prop_RemovedInDeathmatch reports as removed is not touched again.
void Prop_SpawnBreakable(Edict* ent) {
    const Breakable* row = Find(ent->classname);
    if (!row || Prop_RemovedInDeathmatch(ent)) {
        if (row == nullptr) {
            ED_Free(ent);
        }
        return;
    }
    Prop_Begin(ent, SOLID_BBOX, MOVETYPE_NONE);
    ent->server_flags |= row->server;
    Prop_SetBox(ent, row->box, row->turns);
    if (Prop_PartCount(row->parts) > 1) {
        Prop_SetPartList(ent, row->parts);
    } else {
        Prop_SetModel(ent, row->parts[0]);
    }
    ent->s.light_flags |= row->extra;
    ent->hitsurface = row->surface;
    // Health from the map wins over the table, which is also how a radio gets the value tested
    // below.
    if (!ent->health) {
        ent->health = row->health;
    }
    ent->damage_mode = 1;
    switch (row->kind) {
    case Kind::APPLIANCE:
        // Such a radio takes no damage and gets no die callback.
        if (row->classname == "props_radio" && ent->health == RADIO_INDESTRUCTIBLE) {
            ent->damage_mode = 0;
        } else {
            ent->die = Prop_ApplianceDie;
        }
        break;
    case Kind::FAN:
        ent->die = Prop_ApplianceDie;
        ent->think = Prop_FanSpin;
        ent->next_think = level.time + 0.2f;
        break;
    case Kind::ROOF_VENT:
        ent->die = Prop_RoofVentDie;
        ent->think = Prop_RoofVentSpin;
        ent->next_think = level.time + 0.2f;
        break;
    case Kind::POTTED:
        ent->die = Prop_PottedDie;
        break;
    case Kind::EXTINGUISHER:
        ent->die = Prop_ExtinguisherDie;
        ent->s.render_flags |= ERF_NO_SHADOW;
        // A value set in the map is kept; Prop_ExtinguisherDie uses it for the damage and the
        // reach of the blast.
        if (!ent->dmg) {
            ent->dmg = EXTINGUISHER_DMG;
        }
        break;
    case Kind::UNDERWATER_BODY:
        ent->think = Prop_UnderwaterBodyThink;
        ent->next_think = level.time + 0.3f;
        // The underwater body differs only by its looping think; dying and the carried item are
        // the same as for other bodies.
        [[fallthrough]];
    case Kind::BODY:
        ent->die = Prop_BodyDie;
        Prop_TakeItem(ent);
        break;
    }
    // Linked last, because linking works from the box and solidity set above.
    g_engine.link_entity(ent);
}

// Sets up a can that stands until touched. Prop_TrashcanTip then takes over the think and lets it
// fall, while shooting it leads through Prop_FurnitureDie to the break.
void Prop_SpawnTrashcanFall(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_RegisterMetalPieces();
    ent->s.angles = {0.0f, 0.0f, 0.0f};
    Prop_Begin(ent, SOLID_BBOX, MOVETYPE_NONE);
    Prop_SetModel(ent, "models/props/t_can2/tris.md2");
    Prop_SetBox(ent, {{-16, -16, -21}, {16, 16, 21}}, false);
    if (!ent->mass) {
        ent->mass = DEFAULT_MASS;
    }
    if (!ent->health) {
        ent->health = TRASHCAN_DEFAULT;
    }
    ent->die = Prop_FurnitureDie;
    ent->damage_mode = 1;
    ent->touch = Prop_TrashcanTip;
    ent->think = Prop_DropToFloorThink;
    ent->next_think = level.time + 0.2f;
    Prop_TakeItem(ent);
    ent->hitsurface = PROP_SURFACE_LIGHT_METAL;
    g_engine.link_entity(ent);
}

// --- die callbacks ---------------------------------------------------------

void Prop_ApplianceDie(Edict* self, Edict* inflictor, Edict* attacker, int, const Vector3&, int, int) {
    // Damage is switched off at once because the prop stays in the world until its break think
    // runs 0.1 s later.
    self->damage_mode = 0;
    self->think = Prop_ApplianceBreak;
    self->next_think = level.time + 0.1f;
    self->activator = attacker;
    // Taken before the targets fire, since they may free this entity and its slot may be handed to
    // another; in either case nothing more is done with it.
    const uint32_t spawn_count = ED_SpawnCount(self);
    G_FireTargets(self, inflictor);
    if (!self->in_use || ED_SpawnCount(self) != spawn_count) {
        return;
    }
    Prop_SendSplash({self->s.origin[0], self->s.origin[1], self->s.origin[2] + 8.0f}, 25, self->move_dir, 1);
}

// Replaces whatever think was running, so a trash can shot while falling stops its fall and breaks
// 0.2 s later.
void Prop_FurnitureDie(Edict* self, Edict*, Edict* attacker, int, const Vector3&, int, int) {
    self->damage_mode = 0;
    self->think = Prop_FurnitureBreak;
    self->next_think = level.time + 0.2f;
    self->activator = attacker;
}

void Prop_PottedDie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    self->damage_mode = 0;
    self->think = Prop_PottedBreak;
    self->next_think = level.time + 0.1f;
}

// The spinning think gives way to the break, and the model changes to the wreck that stays behind.
// The frame goes back to 0 because the old count belongs to the spinning model.
void Prop_RoofVentDie(Edict* self, Edict*, Edict* attacker, int, const Vector3&, int, int) {
    self->s.frame = 0;
    self->damage_mode = 0;
    self->think = Prop_RoofVentBreak;
    self->next_think = level.time + 0.1f;
    self->activator = attacker;
    Prop_SetModel(self, "models/props/ventbroke/tris.md2");
}

// Damage is switched off before the blast goes out, so an extinguisher caught in a chain is not
// set off again by its neighbour. The attacker is kept as activator and passed on with the blast.
// With damage 25 the blast reaches 65 units.
void Prop_ExtinguisherDie(Edict* self, Edict*, Edict* attacker, int, const Vector3&, int, int) {
    self->damage_mode = 0;
    self->think = Prop_FurnitureBreak;
    self->next_think = level.time + 0.1f;
    self->activator = attacker;
    Prop_SoundCarrier(self->s.origin, "world/explosion1.wav", 0.0f, EXPLOSION_LIFE);
    Prop_SendExplosion(self->s.origin, self->dmg, self->fxdensity);
    // A blast that reaches another extinguisher sets it off in turn.
    Combat_RadiusDamage(self, self->activator, static_cast<float>(self->dmg), nullptr,
                        static_cast<float>(self->dmg) + 40.0f, MOD_EXPLOSION);
}

// Unlike the props that break by a think, a body is gone as soon as this returns, so the caller
// must not rely on it afterwards.
void Prop_BodyDie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    for (int i = 0; i < 20; ++i) {
        const int r1 = Com_Random15();
        const int r2 = Com_Random15();
        // Masking with 63 gives 0 to 63, so the bursts spread from -32 to 31 along x and from -31
        // to 32 along y, 8 units above the origin.
        const Vector3 p = {self->s.origin[0] + static_cast<float>((r1 & 63) - 32),
                           self->s.origin[1] + static_cast<float>((r2 & 63) - 31), self->s.origin[2] + 8.0f};
        Prop_SendBloodBurst(p, 2);
        Prop_SendSplash(p, 4, self->move_dir, 6);
    }
    // Must come before the free, which ends the entity that carries the item.
    Prop_DropItem(self);
    ED_Free(self);
}

// --- break thinks ----------------------------------------------------------

void Prop_ApplianceBreak(Edict* self) {
    AtCentre(self, [&] { Prop_ThrowMetalPieces(self); });
    ED_Free(self);
}

// Used for trash cans and extinguishers. The item drops while the origin is at the box centre, so
// it appears there along with the pieces and the crash sound.
void Prop_FurnitureBreak(Edict* self) {
    AtCentre(self, [&] {
        Prop_ThrowMetalPieces(self);
        Prop_DropItem(self);
        Prop_SoundCarrier(self->s.origin, "world/trash3.wav", 0.1f, CRASH_LIFE);
    });
    ED_Free(self);
}

// Same as Prop_FurnitureBreak but without an item to drop.
void Prop_PottedBreak(Edict* self) {
    AtCentre(self, [&] {
        Prop_ThrowMetalPieces(self);
        Prop_SoundCarrier(self->s.origin, "world/trash3.wav", 0.1f, CRASH_LIFE);
    });
    ED_Free(self);
}

// The entity is not freed: the wreck model set by Prop_RoofVentDie stays in place, and clearing
// the think leaves it at rest.
void Prop_RoofVentBreak(Edict* self) {
    AtCentre(self, [&] { Prop_ThrowMetalPieces(self); });
    self->think = nullptr;
    self->next_think = 0.0f;
}

void Prop_CrashSoundThink(Edict* self) {
    Prop_SoundCarrierThink(self);
}

// --- loops -----------------------------------------------------------------

void Prop_FanSpin(Edict* self) {
    // Turns until Prop_ApplianceDie puts the break into the think.
    Prop_LoopThink(self);
}

void Prop_RoofVentSpin(Edict* self) {
    Prop_LoopThink(self);
}

void Prop_UnderwaterBodyThink(Edict* self) {
    Prop_LoopThink(self);
}

// --- the trash can that tips over -------------------------------------------

void Prop_TrashcanTip(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!other) {
        return;
    }
    // Random fraction from 0 to 1, both ends included.
    const float r = static_cast<float>(Com_Random15() & 0x7fff) / 32767.0f;
    // The fall direction lies 0 to 180 degrees on from the yaw of whoever touched the can: a yaw
    // of 30 with r at 0.5 gives 120.
    self->s.angles[YAW] = Prop_WrapAngle(other->s.angles[YAW] + 90.0f + r * 180.0f - 90.0f);
    // A can tips only once; further touches must not restart the fall or change its direction.
    self->touch = nullptr;
    self->think = Prop_TrashcanFallThink;
    self->next_think = level.time + 0.1f;
    g_engine.entity_sound(self, CHAN_AUTO, g_engine.register_sound("world/trash2.wav"), 1.0f, 1.0f, 0.0f);
}

// Advances the fall by one frame every 0.1 s up to the last frame. After that it keeps thinking
// without moving as long as the can has health left.
void Prop_TrashcanFallThink(Edict* self) {
    if (self->s.frame < TRASHCAN_LAST_FRAME) {
        Prop_DropItem(self);
        self->s.frame += 1;
        // Only the middle of the fall slides the can along. At mass 400 each step is 500 / 400 *
        // 20 * 0.1 = 2.5 units, so frames 3 to 11 move it up to 22.5 units; a heavier can slides
        // less.
        if (self->s.frame >= 3 && self->s.frame <= 11) {
            // A mass of zero or below would divide by zero or push the can backward.
            const float mass = static_cast<float>(self->mass > 0 ? self->mass : DEFAULT_MASS);
            M_WalkInDirection(self, self->s.angles[YAW], (500.0f / mass) * 20.0f * 0.1f);
        }
    }
    if (self->health > 0) {
        self->next_think = level.time + 0.1f;
        return;
    }
    // Frees the entity, so nothing may follow this call.
    Prop_FurnitureBreak(self);
}
