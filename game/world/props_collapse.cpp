// Props that collapse as an animation of their own parts: shelves that
// topple when shot, stacks of barrels and a truck load that fall when used,
// and the brick wall that falls and fades.
#include <string_view>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Picks both halves of a row's behaviour. A SHOT prop spawns solid and visible and starts falling
// from its die callback; a USED prop spawns non-solid and unsent, starts from its use callback and
// is first sent when its frame reaches 1.
enum class Trigger { SHOT, USED };

// A part action of the barrel stacks: at `frame` the parts `a` and `b` stop
// being drawn.
struct PartStop {
    // Tested for equality right after the frame goes up, so it has to lie between 1 and the row's
    // `last` to take effect.
    int frame;
    // Slot numbers in the entity's own part array, not in a companion's. They match positions in
    // `parts` only while that list has no null before them, because nulls are skipped when the
    // slots are filled.
    int a;
    int b;
};

// One row describes a whole prop. The classname is the key at spawn and again on each think, so an
// entity must keep its classname for the fall to go on.
struct Collapsing {
    std::string_view classname;
    PropParts parts;
    // Parts beyond what one entity holds ride on companions: the first shelf has 7 parts here plus
    // 6 in `handle2`, 13 against a limit of eight. Each list is named after the entity field that
    // keeps its companion.
    PropParts handle2;
    PropParts handle;
    PropBox box;
    // Read for SHOT rows only; the USED rows leave it 0.
    int surface;
    Trigger trigger;
    // The frame the fall stops on, at one frame per 0.1 s: 84 means 8.4 seconds of stepping.
    int last;
    // When true, the shelf stops being solid on the first step of its fall; otherwise the think
    // leaves its solidity alone.
    bool metal;
    PartStop stop;
};

// Takes half extents and mirrors them around the origin: B(69, 33, 49) runs from -69 to 69 in x. A
// box that is uneven about the origin, like the metal shelves' -56 to 66 in z, has to be written
// out.
constexpr PropBox B(float x, float y, float z) {
    return {{-x, -y, -z}, {x, y, z}};
}
// Frames count upwards from 0, so -1 never matches and the two slot numbers are not used.
constexpr PartStop NO_STOP = {-1, 0, 0};

// The order matters: the rows built with this macro stop slots 1 and 3, which are barrel_v2 and
// top_barrel_v2. `dir` must be a string literal, since the paths are joined by literal
// concatenation.
#define PV(dir) "models/props/" dir "/top_barrel_v4.mdx", "models/props/" dir "/barrel_v2.mdx", \
                "models/props/" dir "/barrel_v4.mdx", "models/props/" dir "/top_barrel_v2.mdx"

// clang-format off
constexpr Collapsing COLLAPSING[] = {
    {"props_shelf_fall",
     {"models/props/shelf/shelf.mdx", "models/props/shelf/tops.mdx", "models/props/shelf/barre0.mdx", "models/props/shelf/barre1.mdx",
      "models/props/shelf/barre2.mdx", "models/props/shelf/barre3.mdx", "models/props/shelf/barre4.mdx"},
     {"models/props/shelf/barre5.mdx", "models/props/shelf/barre6.mdx", "models/props/shelf/barre7.mdx", "models/props/shelf/barre8.mdx",
      "models/props/shelf/barre9.mdx", "models/props/shelf/barre10.mdx"},
     {}, {{-78, -20, -52}, {78, 20, 52}}, PROP_SURFACE_WOOD, Trigger::SHOT, 84, false, NO_STOP},
    {"props_shelfB_fall",
     {"models/props/shelftwo/shelf.mdx", "models/props/shelftwo/tanktops.mdx", "models/props/shelftwo/barre0.mdx",
      "models/props/shelftwo/barre1.mdx", "models/props/shelftwo/barre2.mdx", "models/props/shelftwo/barre3.mdx", "models/props/shelftwo/barre4.mdx"},
     {"models/props/shelftwo/barre6.mdx", "models/props/shelftwo/barre8.mdx", "models/props/shelftwo/tank_lg.mdx",
      "models/props/shelftwo/tank_lg3.mdx", "models/props/shelftwo/tank_lg1.mdx", "models/props/shelftwo/tank_lg2.mdx"},
     {"models/props/shelftwo/tank_sm.mdx", "models/props/shelftwo/tank_sm1.mdx", "models/props/shelftwo/tank_sm2.mdx",
      "models/props/shelftwo/barreltops.mdx"},
     {{-78, -20, -52}, {78, 20, 52}}, PROP_SURFACE_WOOD, Trigger::SHOT, 75, false, NO_STOP},
    {"props2_shelf_metal_A_fall",
     {"models/props/shelfmetal1/shelf1.mdx", "models/props/shelfmetal1/tanktops.mdx", "models/props/shelfmetal1/shelf2.mdx",
      "models/props/shelfmetal1/barre1.mdx", "models/props/shelfmetal1/barre2.mdx", "models/props/shelfmetal1/barre3.mdx",
      "models/props/shelfmetal1/barre4.mdx"},
     {"models/props/shelfmetal1/tank_lg3.mdx", "models/props/shelfmetal1/tank_lg1.mdx", "models/props/shelfmetal1/tank_lg2.mdx"},
     {"models/props/shelfmetal1/tank_sm.mdx", "models/props/shelfmetal1/tank_sm1.mdx", "models/props/shelfmetal1/tank_sm2.mdx",
      "models/props/shelfmetal1/barreltops.mdx"},
     {{-60, -20, -56}, {60, 20, 66}}, PROP_SURFACE_LIGHT_METAL, Trigger::SHOT, 62, true, NO_STOP},
    {"props2_shelf_metal_B_fall",
     {"models/props/shelfmetal2/shelf1.mdx", "models/props/shelfmetal2/tanktops.mdx", "models/props/shelfmetal2/shelf2.mdx",
      "models/props/shelfmetal2/barre1.mdx", "models/props/shelfmetal2/barre2.mdx", "models/props/shelfmetal2/barre3.mdx",
      "models/props/shelfmetal2/barre4.mdx"},
     {"models/props/shelfmetal2/cartboard1.mdx", "models/props/shelfmetal2/cartboard2.mdx", "models/props/shelfmetal2/tank_lg1.mdx",
      "models/props/shelfmetal2/tank_lg2.mdx"},
     {"models/props/shelfmetal2/tank_sm.mdx", "models/props/shelfmetal2/tank_sm1.mdx", "models/props/shelfmetal2/tank_sm2.mdx",
      "models/props/shelfmetal2/barreltops.mdx"},
     {{-60, -20, -56}, {60, 20, 66}}, PROP_SURFACE_LIGHT_METAL, Trigger::SHOT, 76, true, NO_STOP},
    {"props2_barrels_fallA", {"models/props/barl1/barrels.mdx", "models/props/barl1/tops.mdx"}, {}, {}, B(69, 33, 49), 0, Trigger::USED, 28, false, NO_STOP},
    {"props2_barrels_fallB", {"models/props/barl2/barrels2.mdx", "models/props/barl2/tops2.mdx"}, {}, {}, B(33, 81, 49), 0, Trigger::USED, 38, false, NO_STOP},
    {"props2_barrels_fall_ST", {"models/props/barl_steel/barrels.mdx", "models/props/barl_steel/door.mdx", "models/props/barl_steel/tops.mdx"}, {}, {}, B(89, 48, 56), 0, Trigger::USED, 37, false, NO_STOP},
    {"props3_barrels_fall_nikki_A", {"models/props/nikki1/barrel_v4.mdx", "models/props/nikki1/top_barrel_v4.mdx"}, {}, {}, B(44, 60, 49), 0, Trigger::USED, 85, false, NO_STOP},
    {"props3_barrels_fall_nikki_B", {"models/props/nikki2/barrel_v4.mdx", "models/props/nikki2/top_barrel_v4.mdx"}, {}, {}, B(24, 48, 24), 0, Trigger::USED, 90, false, NO_STOP},
    {"props2_barrels_PV_A", {PV("pv_barl1")}, {}, {}, B(90, 32, 48), 0, Trigger::USED, 37, false, {16, 1, 3}},
    {"props2_barrels_PV_B", {PV("pv_barl7")}, {}, {}, B(17, 77, 49), 0, Trigger::USED, 37, false, {13, 1, 3}},
    {"props2_barrels_PV_C", {PV("pv_barl3")}, {}, {}, B(68, 50, 48), 0, Trigger::USED, 47, false, {23, 1, 3}},
    {"props2_barrels_PV_D", {PV("pv_barl4")}, {}, {}, B(20, 52, 48), 0, Trigger::USED, 37, false, {17, 1, 3}},
    {"props2_barrels_PV_E", {PV("pv_barl5")}, {}, {}, B(24, 64, 48), 0, Trigger::USED, 37, false, {17, 1, 3}},
    {"props2_barrels_PV_F", {"models/props/pv_barl6/barrel_v2.mdx", "models/props/pv_barl6/top_barrel_v2.mdx"}, {}, {}, B(20, 32, 24), 0, Trigger::USED, 37, false, {37, 0, 1}},
};
// clang-format on
#undef PV

constexpr int WALL_LAST = 45;
// Sets the wall's lifetime through Prop_FadeStep. Counting down from 40, it starts fading on the
// 20th think and is freed on the 41st, about 4 seconds after use.
constexpr int WALL_FADE_COUNT = 40;
constexpr int TRUCK_LAST = 59;

// Exact, case-sensitive search. The null test comes first because comparing a string_view with a
// null pointer is undefined. The result points into the constant table, so it stays valid and is
// not to be freed.
const Collapsing* Find(const char* classname) {
    for (const Collapsing& row : COLLAPSING) {
        if (classname && row.classname == classname) {
            return &row;
        }
    }
    return nullptr;
}

// Accepts null, which is what a row without that companion list leaves in the field, and skips a
// companion that has been freed.
void StepCompanion(Edict* c) {
    if (c && c->in_use) {
        c->s.frame += 1;
    }
}

}  // namespace

void Prop_SpawnCollapsing(Edict* ent) {
    const Collapsing* row = Find(ent->classname);
    if (!row) {
        ED_Free(ent);
        return;
    }
    // On true the entity is already freed, so nothing may touch it afterwards.
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    if (row->trigger == Trigger::SHOT) {
        Prop_Begin(ent, SOLID_BBOX, MOVETYPE_NONE);
        // A shelf blocks movement, so its box follows the yaw: at 90 the x and y extents of 78 and
        // 20 change places. The non-solid stacks below pass false.
        Prop_SetBox(ent, row->box, true);
        Prop_SetPartList(ent, row->parts);
        ent->s.light_flags |= ELF_LIT;
        ent->hitsurface = row->surface;
        // Only the first entry is tested, so a companion list must be filled from the front; a
        // null there means no companion at all.
        if (row->handle2[0]) {
            ent->handle2 = Prop_AddCompanion(ent, row->handle2, SOLID_NOT, ELF_LIT, 0, row->surface);
        }
        if (row->handle[0]) {
            ent->handle = Prop_AddCompanion(ent, row->handle, SOLID_NOT, ELF_LIT, 0, row->surface);
        }
        // Prop_ShelfFallDie sets this back to 0 when the fall begins.
        ent->damage_mode = 1;
        ent->die = Prop_ShelfFallDie;
    } else {
        Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
        // Keeps the stack from clients until Prop_CollapseThink clears the flag on the first step.
        ent->server_flags |= SERVER_FLAG_NOT_SENT;
        Prop_SetBox(ent, row->box, false);
        Prop_SetPartList(ent, row->parts);
        ent->s.light_flags |= (ELF_LIT | ELF_SHADOW);
        ent->use = Prop_CollapseUse;
    }
    g_engine.link_entity(ent);
}

// Only schedules the fall; the first frame change comes 0.1 s later in Prop_CollapseThink. The
// attacker, damage and hit point play no part.
void Prop_ShelfFallDie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    self->damage_mode = 0;
    self->think = Prop_CollapseThink;
    self->next_think = level.time + 0.1f;
}

// `use` stays set. Another use during the fall does not rewind the frame, it only moves the next
// step to 0.1 s from then; after the last frame the think returns at once.
void Prop_CollapseUse(Edict* self, Edict*, Edict*) {
    self->think = Prop_CollapseThink;
    self->next_think = level.time + 0.1f;
}

// Advances one frame per call and books its own next call. Leaving without setting `next_think` is
// what ends the animation, and the prop stays on its last frame.
void Prop_CollapseThink(Edict* self) {
    const Collapsing* row = Find(self->classname);
    // Tested before the increment, so the frame never passes `last`: with 28, the 28th think shows
    // frame 28 and the 29th returns here.
    if (!row || self->s.frame >= row->last) {
        return;   // fallen: the think stops
    }
    if (row->metal) {
        self->solid = SOLID_NOT;
    }
    self->s.frame += 1;
    // Companions are stepped in the same think as the main entity, otherwise the parts of one
    // shelf would drift apart. USED rows have none.
    if (row->trigger == Trigger::SHOT) {
        StepCompanion(self->handle);
        StepCompanion(self->handle2);
    } else if (self->s.frame == 1) {
        self->server_flags &= ~SERVER_FLAG_NOT_SENT;
    }
    // With {16, 1, 3}, slots 1 and 3 are emptied on frame 16. The part count is left alone, so the
    // other parts keep their slots.
    if (self->s.frame == row->stop.frame) {
        self->s.parts[row->stop.a].model_index = 0;
        self->s.parts[row->stop.b].model_index = 0;
    }
    // Relinks after the solidity, flag and part changes made above.
    g_engine.link_entity(self);
    self->next_think = level.time + 0.1f;
}

// --- the wall -----------------------------------------------------------------

void Spawn_props_wall_fall(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    Prop_SetBox(ent, {{-64, -26, -48}, {64, 26, 48}}, false);
    Prop_SetParts(ent, {"models/props/wall/wall.mdx"});
    ent->s.light_flags |= (ELF_LIT | ELF_SHADOW);
    // Prop_FadeStep uses this field as its countdown, so it must be set before the first think.
    ent->misstime = WALL_FADE_COUNT;
    ent->use = Prop_WallFallUse;
    g_engine.link_entity(ent);
}

// The sound starts at once, while the wall's first frame follows 0.1 s later.
void Prop_WallFallUse(Edict* self, Edict*, Edict*) {
    self->think = Prop_WallFallThink;
    self->next_think = level.time + 0.1f;
    g_engine.entity_sound(self, CHAN_AUTO, g_engine.register_sound("world/brickfall.wav"), 1.0f, 1.0f, 0.0f);
}

void Prop_WallFallThink(Edict* self) {
    if (self->s.frame < WALL_LAST) {
        self->s.frame += 1;
        if (self->s.frame == 1) {
            self->server_flags &= ~SERVER_FLAG_NOT_SENT;
        }
    }
    // Has to come last: it either books the next think or frees the wall, after which `self` must
    // not be used.
    Prop_FadeStep(self);
}

// --- the truck load ---------------------------------------------------------------

void Spawn_props2_truck_die(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    // Overrides the map's yaw, and does so before the companion is made, because Prop_AddCompanion
    // copies the angles at that moment.
    ent->s.angles[YAW] = 270.0f;
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    Prop_SetParts(ent, {"models/props/truck/box.mdx", "models/props/truck/c4.mdx", "models/props/truck/m26y.mdx",
                        "models/props/truck/mn3.mdx", "models/props/truck/mp1a.mdx", "models/props/truck/tires.mdx",
                        "models/props/truck/v1a.mdx"});
    ent->s.light_flags |= (ELF_LIT | ELF_SHADOW);
    // The load has 7 + 3 = 10 parts, more than one entity's eight, so the last three go on a
    // companion.
    constexpr PropParts LOAD = {"models/props/truck/v1b.mdx", "models/props/truck/v1c.mdx",
                                "models/props/truck/wood.mdx"};
    Edict* load = Prop_AddCompanion(ent, LOAD, SOLID_NOT, (ELF_LIT | ELF_SHADOW), 0, 0);
    // Prop_AddCompanion has already linked the load without this flag, hence the second link.
    // Without the flag these three parts would show before the truck is used.
    load->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(load);
    ent->handle2 = load;
    ent->use = Prop_TruckFallUse;
    g_engine.link_entity(ent);
}

// Clearing `use` makes this a one-time trigger, so later uses cannot disturb the fall.
void Prop_TruckFallUse(Edict* self, Edict*, Edict*) {
    self->use = nullptr;
    self->think = Prop_TruckFallThink;
    self->next_think = level.time + 0.1f;
}

// Moves both entities from frame 0 to 59 in step, then lets the think lapse with the load lying
// there. The first call also makes them visible.
void Prop_TruckFallThink(Edict* self) {
    if (self->s.frame >= TRUCK_LAST) {
        return;
    }
    self->server_flags &= ~SERVER_FLAG_NOT_SENT;
    self->s.frame += 1;
    // The truck goes on falling even if its companion has been freed.
    if (Edict* load = self->handle2; load && load->in_use) {
        load->server_flags &= ~SERVER_FLAG_NOT_SENT;
        load->s.frame += 1;
    }
    self->next_think = level.time + 0.1f;
}
