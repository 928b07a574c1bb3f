// What each prop classname is right after the level spawns it: box (turned
// at yaw 90/270 only), solidity, server flags, material, models or parts in
// order with their skins, companions, first think, and which classnames a
// deathmatch game removes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "support/game_fixture.h"

namespace {

class PropSpawnTest : public GameTest {
protected:
    // Spawns the world and one prop at the map's origin, with the caller's keys first. The result
    // is null when the spawn code removed the entity.
    Edict* SpawnOne(const std::string& classname, const std::vector<std::pair<std::string, std::string>>& keys = {}) {
        auto all = keys;
        all.emplace_back("origin", "0 0 0");
        Spawn(WORLD_BLOCK + EntityBlock(classname, all));
        return FindClass(classname.c_str());
    }

    std::string ModelName(int index) const {
        const auto& models = Fake().models;
        // Model indices count from 1, so index 1 is models[0]. Index 0, meaning no model, and
        // indices past the list give an empty string, which then shows up as a plain mismatch.
        return index > 0 && index <= static_cast<int>(models.size()) ? models[static_cast<size_t>(index - 1)] : "";
    }
};

// One row of expectations for a classname at one set of angles. The box is written as it must be
// after any turning, the surface is compared with hitsurface, and extra with the light flags.
struct SpawnCase {
    const char* classname;
    const char* angles;
    Vector3 mins;
    Vector3 maxs;
    int solid;
    int server_flags;
    int surface;
    int extra;
    std::vector<const char*> models;   // one .md2, or the parts in order
    float first_think;                 // 0: none
};

// Rows at yaw 90 or 270 have the x and y extents exchanged, and other angles keep them. The cola
// machine is 24 by 16 at yaw 90 but 16 by 24 at 180, and the couch at 45 keeps its unturned box,
// since a box can follow quarter turns only.
const std::vector<SpawnCase> SPAWN_CASES = {
    {"props_hydrant", "0 0 0", {-10, -10, -19}, {10, 10, 19}, SOLID_BBOX, 8, 0x800000, 0, {"models/props/hydrant/tris.md2"}, 0},
    {"props_cola_machine", "0 90 0", {-24, -16, -32}, {24, 16, 32}, SOLID_BBOX, 8, 0x800000, 0x2000, {"models/props/vending_mach/tris.md2"}, 0},
    {"props_cola_machine", "0 180 0", {-16, -24, -32}, {16, 24, 32}, SOLID_BBOX, 8, 0x800000, 0x2000, {"models/props/vending_mach/tris.md2"}, 0},
    {"props2_clubcouch", "0 270 0", {-64, -32, -24}, {64, 32, 24}, SOLID_BBOX, 8, 0x200000, 0, {"models/props/clubcouch/tris.md2"}, 0},
    {"props2_clubcouch", "0 45 0", {-32, -64, -24}, {32, 64, 24}, SOLID_BBOX, 8, 0x200000, 0, {"models/props/clubcouch/tris.md2"}, 0},
    {"props2_gargoyle", "0 90 0", {-47, -22, -50}, {47, 22, 50}, SOLID_BBOX, 8, 0x800000, 0x2000, {"models/props/gargoyle/tris.md2"}, 0},
    {"props_aircon", "0 0 0", {-16, -16, -24}, {16, 16, 24}, SOLID_BBOX, 8, 0x1000000, 0, {"models/props/aircon/tris.md2"}, 0.2f},
    {"props_chair", "0 0 0", {-11, -13, -26}, {11, 13, 26}, SOLID_NOT, 8, 0x8000000, 0x400, {"models/props/chair/chair.mdx"}, 0.2f},
    {"props_motorcycle", "0 0 0", {}, {}, SOLID_NOT, 8, 0x800000, 0x400, {"models/props/moto/moto.mdx", "models/props/moto/chrome.mdx"}, 0},
    {"props2_sign", "0 90 0", {-44, -4, -44}, {44, 4, 44}, SOLID_BBOX, 8, 0x1000000, 0x2400, {"models/props/sign/sign.mdx", "models/props/sign/bar.mdx"}, 0.2f},
    {"props_radio", "0 0 0", {-8, -12, -8}, {8, 12, 8}, SOLID_BBOX, 8, 0x1000000, 0, {"models/props/radio/tris.md2"}, 0},
    {"props2_deadguy", "0 90 0", {-27, -40, -9}, {27, 40, 9}, SOLID_BBOX, 10, 0x200000, 0x400, {"models/props/deadguy/body.mdx", "models/props/deadguy/head.mdx", "models/props/deadguy/legs.mdx"}, 0},
    {"props2_deadguy_underwater", "0 0 0", {-32, -64, 0}, {32, 64, 88}, SOLID_BBOX, 8, 0x200000, 0x2400, {"models/props/cementguy/body.mdx", "models/props/cementguy/head.mdx", "models/props/cementguy/legs.mdx"}, 0.3f},
    {"props_crate_bust_48", "0 0 0", {-24.1f, -24.1f, -24.1f}, {24.1f, 24.1f, 24.1f}, SOLID_BBOX, 8, 0x8000000, 0x400, {"models/props/crate/stillcrate48_1.mdx"}, 0.2f},
    {"props_ammocrate_bust", "0 270 0", {-16, -32, -8}, {16, 32, 8}, SOLID_BBOX, 8, 0x8000000, 0, {"models/props/crate/tris.md2"}, 0.2f},
    {"props_shelf_fall", "0 90 0", {-20, -78, -52}, {20, 78, 52}, SOLID_BBOX, 8, 0x8000000, 0x400,
     {"models/props/shelf/shelf.mdx", "models/props/shelf/tops.mdx", "models/props/shelf/barre0.mdx", "models/props/shelf/barre1.mdx",
      "models/props/shelf/barre2.mdx", "models/props/shelf/barre3.mdx", "models/props/shelf/barre4.mdx"}, 0},
    {"props2_barrels_fallA", "0 90 0", {-69, -33, -49}, {69, 33, 49}, SOLID_NOT, 9, 0, 0x2400, {"models/props/barl1/barrels.mdx", "models/props/barl1/tops.mdx"}, 0},
    {"props3_cut_truck_driver", "0 0 0", {-67, -16, -58}, {0, 17, 8}, SOLID_NOT, 9, 0, 0x2400,
     {"models/props/driver/body_driver.mdx", "models/props/driver/head_driver.mdx", "models/props/driver/legs_driver.mdx", "models/props/driver/wheel.mdx"}, 0},
    {"props2_pinball_machine", "0 90 0", {-18, -42, -38}, {18, 42, 38}, SOLID_BBOX, 8, 0x8000000, 0x400, {"models/props/pin1/pinball_m.mdx", "models/props/pinball/ball.mdx"}, 0},
    {"props_rat", "0 0 0", {-8, -8, 0}, {8, 8, 10}, SOLID_BBOX, 8, 0x200000, 0x400, {"models/actors/rat/rat.mdx"}, 0.2f},
};

TEST_F(PropSpawnTest, EachClassnameSpawnsAsItsRowSays) {
    for (const SpawnCase& c : SPAWN_CASES) {
        SCOPED_TRACE(std::string(c.classname) + " at " + c.angles);
        // Restarts the game for each row, so every classname is spawned into a new level and not
        // on top of the previous one.
        Restart({});
        Edict* e = SpawnOne(c.classname, {{"angles", c.angles}});
        ASSERT_NE(e, nullptr);
        // Compares one axis at a time, so a failure names the axis whose extents were exchanged or
        // left alone by mistake.
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(e->mins[i], c.mins[i]) << "axis " << i;
            EXPECT_FLOAT_EQ(e->maxs[i], c.maxs[i]) << "axis " << i;
        }
        EXPECT_EQ(e->solid, c.solid);
        EXPECT_EQ(e->server_flags, c.server_flags);
        EXPECT_EQ(e->hitsurface, c.surface);
        EXPECT_EQ(e->s.light_flags, c.extra);
        // A lone .md2 is drawn through the entity's own model index and has no parts. A lone .mdx,
        // such as the chair's, still takes the other branch, as a list with one part.
        if (c.models.size() == 1 && std::string(c.models[0]).ends_with(".md2")) {
            EXPECT_EQ(ModelName(e->s.model_index), c.models[0]);
            EXPECT_EQ(e->s.part_count, 0);
        } else {
            // Asserted before the loop, so that a wrong count ends the test here instead of
            // comparing part slots that were not filled.
            ASSERT_EQ(e->s.part_count, static_cast<int>(c.models.size()));
            for (size_t p = 0; p < c.models.size(); ++p) {
                EXPECT_EQ(ModelName(e->s.parts[p].model_index), c.models[p]) << "part " << p;
            }
        }
        if (c.first_think > 0.0f) {
            // The table holds a delay and next_think an absolute time, so level.time is taken off
            // before the two are compared.
            EXPECT_NEAR(e->next_think - level.time, c.first_think, 0.001f);
        } else {
            // Either condition is enough to keep a prop idle: no time has been set, or there is no
            // function to call when the time comes.
            EXPECT_TRUE(e->next_think == 0.0f || e->think == nullptr);
        }
        // The fake engine keeps a list of linked entities. The prop may stand anywhere in it,
        // because the world and companion entities are linked as well.
        bool linked = false;
        for (Edict* l : Fake().links) {
            linked = linked || l == e;
        }
        EXPECT_TRUE(linked);
    }
}

// The skin key is one number, but each part stores a skin in several bytes. With skin 3, all bytes
// of all used parts must be 3, or some of the model would show a different skin.
TEST_F(PropSpawnTest, SegmentedPartsCarryTheSkinOnEveryByte) {
    Edict* e = SpawnOne("props2_buoy", {{"skin", "3"}});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->s.skin, 3);
    for (int p = 0; p < e->s.part_count; ++p) {
        for (uint8_t b : e->s.parts[p].skins) {
            EXPECT_EQ(b, 3);
        }
    }
    // Slots past the part count must have no model, so nothing left over can be taken for another
    // part.
    for (int p = e->s.part_count; p < MAX_MODEL_PARTS; ++p) {
        EXPECT_EQ(e->s.parts[p].model_index, 0);
    }
}

TEST_F(PropSpawnTest, FlagModelBySpawnflags) {
    struct Case {
        const char* spawnflags;
        const char* model;
    };
    // The three values are chosen by bits: 12 is 8 + 4 and gives flag1, 8 alone gives flag2, and 0
    // gives flag3. The 12 row also shows that the case with both bits is not taken for the one
    // with 8 alone.
    for (const Case& c : {Case{"12", "models/props/flag/flag1.md2"}, Case{"8", "models/props/flag/flag2.md2"},
                          Case{"0", "models/props/flag/flag3.md2"}}) {
        Restart({});
        Edict* e = SpawnOne("props2_flag", {{"spawnflags", c.spawnflags}});
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ModelName(e->s.model_index), c.model) << c.spawnflags;
    }
}

// Props with glass spawn a second entity of class prop_part for it, which copies the skin and
// angles of its prop but has a solidity and fade level of its own.
TEST_F(PropSpawnTest, GlassCompanionsHaveTheirFadeLevel) {
    struct Case {
        const char* classname;
        const char* glass;
        int fade;
        int solid;
    };
    for (const Case& c : {Case{"props2_boat", "models/props/boat/glass.mdx", 64, SOLID_BBOX},
                          Case{"props3_decanter", "models/props/decanter/glass.mdx", 100, SOLID_NOT},
                          Case{"props3_whiskey_glass", "models/props/whiskeyglass/glass.mdx", 128, SOLID_NOT}}) {
        Restart({});
        // Skin 2 and yaw 90 differ from the defaults, so finding them on the glass proves that
        // they were copied from the prop.
        Edict* prop = SpawnOne(c.classname, {{"skin", "2"}, {"angles", "0 90 0"}});
        ASSERT_NE(prop, nullptr);
        // The glass is found by its class, because the prop keeps no reference to it: its handle
        // is null, as checked below.
        Edict* glass = FindClass("prop_part");
        ASSERT_NE(glass, nullptr) << c.classname;
        EXPECT_EQ(prop->handle, nullptr);
        EXPECT_EQ(ModelName(glass->s.parts[0].model_index), c.glass);
        EXPECT_EQ(glass->s.light_flags, 0x3400);
        // The fade level travels in the effects field, so for the glass this is a plain number
        // such as 64 or 100.
        EXPECT_EQ(glass->s.effects, c.fade);
        // The boat's glass blocks movement like the boat itself, while the glass of the two small
        // props does not.
        EXPECT_EQ(glass->solid, c.solid);
        EXPECT_EQ(glass->server_flags, 8);
        EXPECT_EQ(glass->s.parts[0].skins[0], 2);
        EXPECT_FLOAT_EQ(glass->s.angles[YAW], 90.0f);
        EXPECT_EQ(glass->hitsurface, PROP_SURFACE_HEAVY_METAL);
    }
}

// Checks both ends of each loop: the frame after the last must be 0, and the last frame itself
// must still be shown.
TEST_F(PropSpawnTest, LoopsWrapAtTheirLastFrame) {
    struct Case {
        const char* classname;
        int last;
        int first;   // frame of the first think
    };
    for (const Case& c : {Case{"props_aircon", 18, 2}, Case{"props2_clothesline", 19, 2}, Case{"props2_flag", 39, 2},
                          Case{"props2_sign", 40, 2}, Case{"props2_buoy_animate", 49, 2}, Case{"props_fan", 18, 2},
                          Case{"props_roof_vent", 11, 2}, Case{"props2_deadguy_underwater", 39, 3}}) {
        Restart({});
        Edict* e = SpawnOne(c.classname);
        ASSERT_NE(e, nullptr);
        // For the aircon, 2 - 1 + 19 = 20 frames. The first think falls on the second frame, so 19
        // thinks have run: 18 bring it from frame 0 to 18, and one more wraps it to 0.
        RunFrames(c.first - 1 + (c.last + 1));   // up to the first think, then one loop
        EXPECT_EQ(e->s.frame, 0) << c.classname;
        // Starting from frame 0, as many thinks as the last frame's number end exactly on it. A
        // loop that wrapped one frame early would already show 0.
        RunFrames(c.last);
        EXPECT_EQ(e->s.frame, c.last) << c.classname;
    }
}

// A mistyped item key must not cost the level its prop. The body spawns all the same with no item,
// and the message names the class, the place and the key for the mapper.
TEST_F(PropSpawnTest, BadItemKeyIsReportedAndLeavesNoItem) {
    Edict* e = SpawnOne("props2_deadguy", {{"item", "item_no_such_thing"}});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->item, nullptr);
    EXPECT_TRUE(Fake().Printed("props2_deadguy at (0 0 0) has bad item: item_no_such_thing\n")) << Fake().DevText();
}

TEST_F(PropSpawnTest, DeathmatchKeepsOnlyTheEmitters) {
    Restart({{"deathmatch", "1"}});
    // Takes classnames from many kinds of prop, among them plain, breakable, falling, cut-scene
    // and spawner ones, since each spawn function has to see to its own removal.
    const std::vector<std::string> removed = {
        "props_hydrant",   "props2_boat",        "props_radio",        "props_crate_bust_32", "props_ammocrate_bust",
        "props_shelf_fall", "props_wall_fall",   "props2_truck_die",   "props3_cut_B_animate", "cast_buma",
        "props_rat",       "props_rat_spawner",  "props2_fish_spawner_node", "props2_lighthouse_beam",
        "props_motorcycle_runaway", "props_trashcan_fall", "props2_chair_push"};
    // The emitters go into the same level as the removed props, which shows that the removal goes
    // by classname and not by the whole map.
    const std::vector<std::string> kept = {"light_fire_sm", "smoke_lg", "props_steam_machine"};
    std::string text = WORLD_BLOCK;
    for (const auto& name : removed) {
        text += EntityBlock(name, {{"origin", "0 0 0"}, {"target", "t"}});
    }
    for (const auto& name : kept) {
        text += EntityBlock(name, {{"origin", "0 0 0"}});
    }
    // All the blocks go into one map, so a single spawn decides about every name and the two loops
    // below only look up the results.
    Spawn(text);
    for (const auto& name : removed) {
        EXPECT_EQ(FindClass(name.c_str()), nullptr) << name;
    }
    for (const auto& name : kept) {
        EXPECT_NE(FindClass(name.c_str()), nullptr) << name;
    }
}

}  // namespace
