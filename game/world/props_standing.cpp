// Props that only stand in the world: one table row per classname (box,
// solidity, material, models or parts, flags, loop), spawned by one routine.
#include <array>
#include <cstring>
#include <string_view>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "shared/render_flags.h"

namespace {

// Sized by the longest row: props_shelf fills all five slots. Shorter rows leave the remaining
// pointers null, and the spawn routine skips those.
constexpr int MAX_ROW_PARTS = 5;

// Chooses the think that the spawn routine schedules: AIRCON gets Prop_AirconSpin and FRAMES gets
// Prop_LoopThink. NONE schedules no loop, which leaves think free for a one-off job such as the
// chair's drop to the floor.
enum class Loop { NONE, AIRCON, FRAMES };

// The rows fill these fields by position, so a field added or moved here means editing each row to
// match. Several neighbours are plain ints (solid, surface, extra, render), and swapping two of
// them in a row still compiles.
struct StandingProp {
    std::string_view classname;
    // The ending of the first path decides how the whole row is drawn. With .mdx the non-null
    // entries are added as parts in order; otherwise just the first path is used as the model.
    std::array<const char*, MAX_ROW_PARTS> parts;   // .md2: one model; .mdx: parts in order
    PropBox box;
    // When false, Prop_SetBox is not called and the value in box is never read.
    bool has_box;
    // Handed to Prop_SetBox along with the box, so it has no effect in a row whose has_box is
    // false.
    bool turns;
    int solid;
    // Becomes the entity's hitsurface and is also handed to the glass companion. Rows without a
    // named surface, such as the shelf and the trash, hold 0.
    int surface;
    // These bits go into light_flags, while those in render go into render_flags, so the two
    // columns cannot be exchanged. A row may combine bits: 0x2400 is 0x2000 and 0x400 together.
    int extra;
    int render;
    Loop loop;
};

// Builds a box centred on the entity's origin from half sizes. B(10, 10, 19) spans -10 to 10 in x
// and y and -19 to 19 in z, so it is 20 by 20 by 38 units.
constexpr PropBox B(float x, float y, float z) {
    return {{-x, -y, -z}, {x, y, z}};
}
// Fills the box column where has_box is false. It is a zero-sized box, so has_box must stay false
// beside it or the prop would be given that empty box.
constexpr PropBox NO_BOX = {};

constexpr int RUG = PROP_SURFACE_RUG;
constexpr int HEAVY = PROP_SURFACE_HEAVY_METAL;
constexpr int LIGHT = PROP_SURFACE_LIGHT_METAL;
constexpr int MARBLE = PROP_SURFACE_MARBLE;
constexpr int WOOD = PROP_SURFACE_WOOD;

// clang-format off
constexpr StandingProp STANDING[] = {
    {"props_hydrant", {"models/props/hydrant/tris.md2"}, B(10, 10, 19), true, false, SOLID_BBOX, HEAVY, 0, 0, Loop::NONE},
    {"props_antenna1a", {"models/props/antenna/antenna.mdx"}, B(28, 22, 22), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_antenna2a", {"models/props/ant2a/antenna.mdx"}, B(26, 30, 22), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_antenna3a", {"models/props/ant3a/antenna.mdx"}, B(14, 2, 22), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_antenna1b", {"models/props/ant1b/antenna.mdx"}, B(41, 33, 32), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_antenna2b", {"models/props/ant2b/antenna.mdx"}, B(38, 45, 32), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_antenna3b", {"models/props/ant3b/antenna.mdx"}, B(21, 3, 33), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_antenna1c", {"models/props/ant1c/antenna.mdx"}, B(55, 44, 43), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_antenna2c", {"models/props/ant2c/antenna.mdx"}, B(50, 60, 43), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_antenna3c", {"models/props/ant3c/antenna.mdx"}, B(28, 3, 44), true, false, SOLID_BBOX, LIGHT, 0x400, 0, Loop::NONE},
    {"props_aircon", {"models/props/aircon/tris.md2"}, B(16, 16, 24), true, false, SOLID_BBOX, LIGHT, 0, 0, Loop::AIRCON},
    {"props_tablesetA", {"models/props/tablesets/set.mdx"}, B(26, 27, 6), true, false, SOLID_NOT, RUG, 0x2400, 0, Loop::NONE},
    {"props_chair", {"models/props/chair/chair.mdx"}, B(11, 13, 26), true, false, SOLID_NOT, WOOD, 0x400, 0, Loop::NONE},
    {"props_motorcycle", {"models/props/moto/moto.mdx", "models/props/moto/chrome.mdx"}, NO_BOX, false, false, SOLID_NOT, HEAVY, 0x400, ERF_NO_SHADOW, Loop::NONE},
    {"props_shelf", {"models/props/shelf/flametank.mdx", "models/props/shelf/pistol.mdx", "models/props/shelf/shotgun.mdx", "models/props/shelf/sshell.mdx", "models/props/shelf/tomgun.mdx"}, NO_BOX, false, false, SOLID_NOT, 0, 0x400, 0, Loop::NONE},
    {"props_mattressA", {"models/props/mattress/matt.md2"}, B(36, 28, 38), true, false, SOLID_BBOX, RUG, 0x2400, 0, Loop::NONE},
    {"props_mattressB", {"models/props/mattress/matt2.md2"}, B(8, 34, 38), true, false, SOLID_BBOX, RUG, 0x2400, 0, Loop::NONE},
    {"props_mattressC", {"models/props/mattress/matt3.md2"}, B(34, 38, 8), true, false, SOLID_BBOX, RUG, 0x2400, 0, Loop::NONE},
    {"props_tv", {"models/props/tv/tv.md2"}, B(8, 16, 22), true, false, SOLID_BBOX, HEAVY, 0x2000, 0, Loop::NONE},
    {"props_trash", {"models/props/trash/tris.md2"}, B(64, 64, 4), true, false, SOLID_NOT, 0, 0x2000, 0, Loop::NONE},
    {"props_trashbottle", {"models/props/trashbottle/tris.md2"}, NO_BOX, false, false, SOLID_NOT, 0, 0x2000, 0, Loop::NONE},
    {"props_trashpaper", {"models/props/trashpaper/tris.md2"}, NO_BOX, false, false, SOLID_NOT, 0, 0x2000, 0, Loop::NONE},
    {"props_trashwall", {"models/props/trashwall/tris.md2"}, NO_BOX, false, false, SOLID_NOT, 0, 0x2000, 0, Loop::NONE},
    {"props_trashcorner", {"models/props/trashcorner/tris.md2"}, NO_BOX, false, false, SOLID_NOT, 0, 0x2000, 0, Loop::NONE},
    {"props_trashbottle_vert", {"models/props/trashbottle_vert/tris.md2"}, NO_BOX, false, false, SOLID_NOT, 0, 0x2000, 0, Loop::NONE},
    {"props_cola_machine", {"models/props/vending_mach/tris.md2"}, B(16, 24, 32), true, true, SOLID_BBOX, HEAVY, 0x2000, 0, Loop::NONE},
    {"props_cig_machine", {"models/props/cigmachine/tris.md2"}, B(16, 24, 32), true, true, SOLID_BBOX, LIGHT, 0x2000, 0, Loop::NONE},
    {"props2_clubcouch", {"models/props/clubcouch/tris.md2"}, B(32, 64, 24), true, true, SOLID_BBOX, RUG, 0, 0, Loop::NONE},
    {"props2_wall_fish", {"models/props/fish/tris.md2"}, B(2, 40, 12), true, true, SOLID_BBOX, WOOD, 0x2000, 0, Loop::NONE},
    {"props2_gargoyle", {"models/props/gargoyle/tris.md2"}, B(47, 22, 50), true, false, SOLID_BBOX, HEAVY, 0x2000, 0, Loop::NONE},
    {"props2_clothesline", {"models/props/clothes/tris.md2"}, B(4, 85, 25), true, false, SOLID_BBOX, RUG, 0, 0, Loop::FRAMES},
    {"props2_lunch", {"models/props/lunch_set/tris.md2"}, B(10, 7, 5), true, false, SOLID_BBOX, HEAVY, 0, 0, Loop::NONE},
    {"props2_ashtray", {"models/props/ashtray_set/tris.md2"}, B(12, 18, 4), true, false, SOLID_NOT, MARBLE, 0, 0, Loop::NONE},
    {"props2_boatphone", {"models/props/boatphone/tris.md2"}, B(5, 9, 12), true, false, SOLID_BBOX, LIGHT, 0, 0, Loop::NONE},
    {"props2_car_topup", {"models/props/car/car_up.md2"}, B(50, 102, 35), true, true, SOLID_BBOX, HEAVY, 0, 0, Loop::NONE},
    {"props2_car_topdown", {"models/props/car/car_td.md2"}, B(50, 102, 33), true, true, SOLID_BBOX, HEAVY, 0, 0, Loop::NONE},
    {"props2_flag", {"models/props/flag/flag3.md2"}, B(47, 6, 100), true, true, SOLID_BBOX, LIGHT, 0x2000, 0, Loop::FRAMES},
    {"props2_sign", {"models/props/sign/sign.mdx", "models/props/sign/bar.mdx"}, B(4, 44, 44), true, true, SOLID_BBOX, LIGHT, 0x2400, 0, Loop::FRAMES},
    {"props2_buoy", {"models/props/buoy/buoy.mdx", "models/props/buoy/light.mdx"}, B(41, 41, 75), true, false, SOLID_BBOX, HEAVY, 0x2400, 0, Loop::NONE},
    {"props2_buoy_side", {"models/props/buoyside/buoy.mdx", "models/props/buoyside/light.mdx"}, B(81, 55, 64), true, false, SOLID_BBOX, HEAVY, 0x2400, 0, Loop::NONE},
    {"props2_buoy_animate", {"models/props/buoya/buoy.mdx", "models/props/buoya/light.mdx"}, B(41, 41, 75), true, false, SOLID_BBOX, HEAVY, 0x2400, 0, Loop::FRAMES},
    {"props2_boat", {"models/props/boat/boat.mdx"}, B(80, 160, 38), true, true, SOLID_BBOX, HEAVY, 0x2400, 0, Loop::NONE},
    {"props3_deco_fixture", {"models/props/deco_fixture/deco_fixture.mdx"}, B(32, 8, 58), true, false, SOLID_BBOX, MARBLE, 0x2000, 0, Loop::NONE},
    {"props3_decanter", {"models/props/decanter/solid.mdx"}, B(3, 5, 6), true, false, SOLID_NOT, HEAVY, 0x2400, 0, Loop::NONE},
    {"props3_whiskey_glass", {"models/props/whiskeyglass/solid.mdx"}, B(2, 2, 2), true, false, SOLID_NOT, HEAVY, 0x2400, 0, Loop::NONE},
    {"props3_cash", {"models/props/cash/cashstack.mdx"}, B(12, 11, 5), true, false, SOLID_BBOX, RUG, 0x400, 0, Loop::NONE},
};
// clang-format on

// Glass companions: the prop's other model drawn with a fixed fade level.
struct Companion {
    // Must equal a classname in STANDING exactly. An entry that matches no row is never reached,
    // because the spawn routine compares it with the row it has already found.
    std::string_view classname;
    const char* part;
    int fade;
};
constexpr Companion COMPANIONS[] = {
    {"props2_boat", "models/props/boat/glass.mdx", 64},
    {"props3_decanter", "models/props/decanter/glass.mdx", 100},
    {"props3_whiskey_glass", "models/props/whiskeyglass/glass.mdx", 128},
};

// Spawnflag bits that pick another flag model. They are tested one after the other, so this one
// wins when a map sets both.
constexpr int FLAG_SPAWNFLAG_FIRST = 4;
constexpr int FLAG_SPAWNFLAG_SECOND = 8;
// Seconds between the spawn and the first think, shared by the looping props and the chair's drop.
constexpr float FIRST_THINK = 0.2f;

// Tells a model built from parts (.mdx) from a single model by its last four characters, with
// letter case counting. The length test comes first because path + n - 4 would point before the
// start of a shorter string; it also rejects a bare ".mdx".
bool Segmented(const char* path) {
    const size_t n = std::strlen(path);
    return n > 4 && std::strcmp(path + n - 4, ".mdx") == 0;
}

// Walks the table and returns the first row whose classname matches exactly, or null if there is
// none. Were a classname listed twice, the later row would never be used.
const StandingProp* Find(const char* classname) {
    for (const StandingProp& row : STANDING) {
        // The null test must come first: comparing a string_view with a null pointer would read
        // through it.
        if (classname && row.classname == classname) {
            return &row;
        }
    }
    return nullptr;
}

// Chooses by spawnflags: 4 gives flag1, 8 gives flag2, 12 gives flag1 because the first bit is
// tested first, and neither bit gives flag3, the model already named in the table row.
const char* FlagModel(int spawnflags) {
    if (spawnflags & FLAG_SPAWNFLAG_FIRST) {
        return "models/props/flag/flag1.md2";
    }
    if (spawnflags & FLAG_SPAWNFLAG_SECOND) {
        return "models/props/flag/flag2.md2";
    }
    return "models/props/flag/flag3.md2";
}

}  // namespace

// Forwards to Prop_LoopThink, so an aircon loops just as a FRAMES prop does; its own function
// leaves room to change the aircon alone.
void Prop_AirconSpin(Edict* self) {
    Prop_LoopThink(self);
}

// Looks the entity up by classname and then applies the row in a fixed order: start, box, model or
// parts, glass companion, flags, think, link. Special cases are keyed on the row's classname, so
// renaming a row means changing those comparisons and the COMPANIONS entry too.
void Prop_SpawnStanding(Edict* ent) {
    const StandingProp* row = Find(ent->classname);
    if (!row) {
        g_engine.debug_print("%s at %s is not a standing prop\n", ent->classname ? ent->classname : "(none)",
                             G_VectorToString(ent->s.origin));
        // The entity is given up here, so the routine must return without touching it again.
        ED_Free(ent);
        return;
    }
    // A true result means this prop is not wanted in the current game, so none of the setup below
    // may run on the entity.
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, row->solid, MOVETYPE_NONE);
    if (row->has_box) {
        Prop_SetBox(ent, row->box, row->turns);
    }
    const char* first = row->parts[0];
    // The flag is the one prop whose model depends on the map's spawnflags, so the path in its row
    // is replaced.
    if (row->classname == "props2_flag") {
        first = FlagModel(ent->spawnflags);
    }
    // The loop below reads row->parts rather than first. That works for the flag because FlagModel
    // returns .md2 paths, which take the other branch.
    if (Segmented(first)) {
        ent->s.skin = ent->skin;
        // Clears the part list and its count so that the parts added next are the only ones the
        // entity carries.
        std::memset(ent->s.parts, 0, sizeof(ent->s.parts));
        ent->s.part_count = 0;
        // Table order is the order in which parts are added: props2_sign adds sign.mdx and then
        // bar.mdx, and its three null slots are passed over.
        for (const char* path : row->parts) {
            if (path) {
                Prop_AddPart(ent, path);
            }
        }
    } else {
        Prop_SetModel(ent, first);
    }
    // There is no break after a match, so two entries with the same classname would add two
    // companions. The companion takes the prop's own solid and surface: the boat's glass is
    // SOLID_BBOX like its hull, the decanter's SOLID_NOT.
    for (const Companion& c : COMPANIONS) {
        if (c.classname == row->classname) {
            // The glass is its own entity; nothing moves it later, so the
            // prop keeps no reference to it.
            Prop_AddCompanion(ent, PropParts{c.part}, row->solid, (ELF_ALPHA_CODE | ELF_LIT | ELF_SHADOW), c.fade, row->surface);
        }
    }
    // Both flag words are OR-ed, not assigned, so bits set earlier in the spawn survive.
    ent->s.render_flags |= row->render;
    ent->s.light_flags |= row->extra;
    ent->hitsurface = row->surface;
    // An entity holds one think at a time. The chair's row must keep Loop::NONE, since a loop
    // would overwrite this think below and the chair would not drop.
    if (row->classname == "props_chair") {
        ent->think = Prop_DropToFloorThink;
        ent->next_think = level.time + FIRST_THINK;
    } else if (row->classname == "props_trash") {
        Prop_TakeItem(ent);
    }
    if (row->loop == Loop::AIRCON) {
        ent->think = Prop_AirconSpin;
        ent->next_think = level.time + FIRST_THINK;
    } else if (row->loop == Loop::FRAMES) {
        ent->think = Prop_LoopThink;
        ent->next_think = level.time + FIRST_THINK;
    }
    // Linking comes last so that the engine receives the entity with its solidity, box and model
    // already settled.
    g_engine.link_entity(ent);
}
