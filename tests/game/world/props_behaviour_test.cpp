// Props after they spawn, with the clock driven frame by frame: breaking
// (pieces, effects' bytes, targets, blasts, bodies), crates bursting and
// fading, the ammunition crate, collapses, figures, emitters, the alarm and
// the rest of the display entities.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/services/world_services.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "support/game_fixture.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Nothing here is drawn or played: the engine behind these tests records multicasts, unicasts,
// sounds and model names, and the helpers below search those records. The records also hold what
// spawning produced, so a test that counts messages clears the list just before the step it
// measures.
class PropTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
    }

    // Builds a level of the world block, this one entity and any `extra` blocks, then looks the
    // entity up by its classname. The result is null when the spawn function removed the entity or
    // gave it another classname, which the blimp and alarm tests rely on. `keys` is taken by value
    // because an origin may be added to it.
    Edict* SpawnOne(const std::string& classname, Keys keys = {}, const std::string& extra = "") {
        bool has_origin = false;
        for (const auto& [k, v] : keys) {
            has_origin = has_origin || k == "origin";
        }
        if (!has_origin) {
            // Tests that name no origin can count on the prop standing at 0 0 0, as the expected
            // effect positions do.
            keys.emplace_back("origin", "0 0 0");
        }
        Spawn(WORLD_BLOCK + EntityBlock(classname, keys) + extra);
        return FindClass(classname.c_str());
    }

    std::string ModelName(int index) const {
        const auto& models = Fake().models;
        // Model indices start at 1 and 0 stands for no model, so index 1 is element 0 of the list.
        // An index outside the list gives an empty name instead of reading past the end.
        return index > 0 && index <= static_cast<int>(models.size()) ? models[static_cast<size_t>(index - 1)] : "";
    }

    // The multicasts whose first two writes are a temporary entity of `kind`.
    std::vector<FakeMulticast> TempEntities(int kind) const {
        // The matches are copied, in the order they were sent, so a test may clear the engine's
        // list afterwards and still read them.
        std::vector<FakeMulticast> found;
        for (const FakeMulticast& m : Fake().multicasts) {
            // Each write is recorded as text, a letter for its type and then the value, so a byte
            // of 6 reads "b 6". The size is tested first because a shorter message has no second
            // write to look at.
            if (m.writes.size() >= 2 && m.writes[0] == "b 4" && m.writes[1] == "b " + std::to_string(kind)) {
                found.push_back(m);
            }
        }
        return found;
    }

    int CountPieces(const char* model) {
        int n = 0;
        // Passing the previous entity back to FindClass goes on from there, so each piece is
        // visited once. The comparison adds 1 or 0.
        for (Edict* e = FindClass("debris"); e; e = FindClass("debris", e)) {
            n += ModelName(e->s.model_index) == model;
        }
        return n;
    }

    int SoundCount(const char* name) const {
        int n = 0;
        for (const FakeSound& s : Fake().sounds) {
            const auto& names = Fake().sound_names;
            // Sound indices are 1-based like model indices. The count covers the whole record, so
            // a test after new sounds only has to compare with an earlier count, as the alarm test
            // does.
            n += s.index > 0 && s.index <= static_cast<int>(names.size()) &&
                 names[static_cast<size_t>(s.index - 1)] == name;
        }
        return n;
    }

    // Freed (early in a level a freed slot may at once hold a piece of debris).
    static bool Gone(const Edict* e, const char* classname) {
        // The null test has to come before the string is built, since making a std::string from a
        // null pointer is undefined.
        return !e->in_use || !e->classname || std::string(e->classname) != classname;
    }

    void Shoot(Edict* target, int damage, Edict* attacker = nullptr) {
        // Without an attacker the damage comes from the world, entity 0, which has no client and
        // therefore no weapon. The ammunition crate test uses this for its last case.
        Edict* by = attacker ? attacker : g_edicts;
        Combat_Damage(target, by, by, nullptr, target->s.origin, nullptr, damage, 0, 0, MOD_PISTOL);
    }

    // A player in the first client slot holding the weapon named `weapon`.
    Edict* Player(const char* weapon) {
        // Entity 0 is the world, so entity 1 goes with client 0. Only the fields these tests need
        // are filled in; the player is not put through a real connect or spawn.
        Edict* p = Ent(1);
        p->in_use = 1;
        p->client = &game.clients[0];
        p->classname = "player";
        p->client->pers.weapon = Item_FindByName(weapon);
        return p;
    }
};

// --- breaking ------------------------------------------------------------------

TEST_F(PropTest, ShotApplianceSparksFiresItsTargetsAndBurstsIntoFourteenPieces) {
    Edict* fan = SpawnOne("props_fan", {{"target", "lamp"}, {"dmg", "100"}},
                          EntityBlock("light", {{"targetname", "lamp"}, {"origin", "0 0 64"}}));
    ASSERT_NE(fan, nullptr);
    Edict* lamp = FindClass("light");
    ASSERT_NE(lamp, nullptr);
    Fake().multicasts.clear();
    Shoot(fan, 1);
    // The damage mode is cleared within the hit itself, a frame before the fan is freed, so
    // further shots in between find nothing to damage.
    EXPECT_EQ(fan->damage_mode, 0);
    const auto sparks = TempEntities(TE_SPLASH);
    ASSERT_EQ(sparks.size(), 1u);
    // The splash sits 8 units above the fan's origin of 0 0 0.
    EXPECT_EQ(sparks[0].writes, (std::vector<std::string>{"b 4", "b 12", "b 25", "p 0 0 8", "d", "b 1"}));
    EXPECT_EQ(sparks[0].kind, MC_VISIBLE);
    RunFrames(1);
    EXPECT_FALSE(fan->in_use);
    // Ten pieces of the first metal model and one of each of the other four make the fourteen: 10
    // + 4 * 1.
    EXPECT_EQ(CountPieces("models/props/metal/metal1.md2"), 10);
    for (const char* m : {"models/props/metal/metal2.md2", "models/props/metal/metal3.md2",
                          "models/props/metal/metal4.md2", "models/props/metal/metal5.md2"}) {
        EXPECT_EQ(CountPieces(m), 1) << m;
    }
}

TEST_F(PropTest, RadioHealth) {
    struct Case {
        const char* health;
        int expected;
        bool damageable;
    };
    // An empty string means the key is left out, which gives the default of 25. A health of 666
    // marks a radio that cannot be damaged: it gets neither a damage mode nor a death callback.
    for (const Case& c : {Case{"", 25, true}, Case{"666", 666, false}, Case{"40", 40, true}}) {
        // A fresh game for each case keeps the radio of the case before from being the one
        // FindClass returns.
        Restart({});
        Keys keys;
        if (c.health[0]) {
            keys.emplace_back("health", c.health);
        }
        Edict* radio = SpawnOne("props_radio", keys);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->health, c.expected);
        EXPECT_EQ(radio->damage_mode != 0, c.damageable) << c.health;
        EXPECT_EQ(radio->die != nullptr, c.damageable) << c.health;
        // 5000 is far more than 666, so the radio of that case survives because it takes no
        // damage, not because it has health to spare.
        Shoot(radio, 5000);
        RunFrames(2);
        EXPECT_EQ(radio->in_use != 0, !c.damageable) << c.health;
    }
}

TEST_F(PropTest, RoofVentIsLeftAsAWreckThatStaysSolid) {
    Edict* vent = SpawnOne("props_roof_vent");
    RunFrames(5);
    // The vent animates from its spawn on, without a use. This is checked first so that the frame
    // of 0 further down shows that the motion ended.
    EXPECT_GT(vent->s.frame, 0);
    Shoot(vent, 30);
    // The wreck is the same entity with another model, swapped in during the hit. It is not freed,
    // and with no think left nothing animates it any more.
    EXPECT_EQ(ModelName(vent->s.model_index), "models/props/ventbroke/tris.md2");
    RunFrames(5);
    EXPECT_TRUE(vent->in_use);
    EXPECT_EQ(vent->s.frame, 0);
    EXPECT_EQ(vent->solid, SOLID_BBOX);
    EXPECT_EQ(vent->think, nullptr);
}

TEST_F(PropTest, ExtinguisherExplodesAndSetsOffItsNeighbour) {
    Spawn(WORLD_BLOCK + EntityBlock("props_extinguisherA", {{"origin", "0 0 0"}}) +
          EntityBlock("props_extinguisherB", {{"origin", "50 0 0"}, {"fxdensity", "7"}}) +
          EntityBlock("props_extinguisherB", {{"origin", "400 0 0"}}));
    Edict* first = FindClass("props_extinguisherA");
    Edict* near = FindClass("props_extinguisherB");
    // Starting the search from `near` gives the second extinguisher of that class, the one 400
    // units away.
    Edict* far = FindClass("props_extinguisherB", near);
    ASSERT_TRUE(first && near && far);
    EXPECT_EQ(first->dmg, 25);
    EXPECT_EQ(first->s.render_flags & ERF_NO_SHADOW, ERF_NO_SHADOW);
    Fake().multicasts.clear();
    Shoot(first, 1);
    const auto blasts = TempEntities(TE_EXPLOSION);
    ASSERT_EQ(blasts.size(), 2u);   // the neighbour within 65 units went off as well
    // The fifth write equals half the damage with the fraction dropped: 25 gives 12 here, and 50
    // gives 25 at the ammunition crate. The last is the fxdensity key, 0 when the map sets none
    // and 7 for the neighbour. The one that was shot sends its blast first.
    EXPECT_EQ(blasts[0].writes, (std::vector<std::string>{"b 4", "b 6", "p 0 0 0", "d", "b 12", "b 0"}));
    EXPECT_EQ(blasts[1].writes, (std::vector<std::string>{"b 4", "b 6", "p 50 0 0", "d", "b 12", "b 7"}));
    // Still open to damage: at 400 units the third extinguisher is out of reach of both blasts.
    EXPECT_EQ(far->damage_mode, 1);
    EXPECT_EQ(SoundCount("world/explosion1.wav"), 2);
    RunFrames(1);
    EXPECT_TRUE(Gone(first, "props_extinguisherA"));
    EXPECT_TRUE(Gone(near, "props_extinguisherB"));
}

TEST_F(PropTest, BodyBurstsTwentyTimesAndDropsWhatItCarries) {
    Edict* body = SpawnOne("props2_deadguy", {{"item", "item_cashroll"}, {"origin", "100 200 10"}});
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->item, nullptr);
    Fake().multicasts.clear();
    Shoot(body, 60);
    // The body is freed inside the hit, with no frame run in between, unlike the fan and the
    // extinguishers. What it carried has to live on as an entity of its own.
    EXPECT_FALSE(body->in_use);
    const auto bursts = TempEntities(TE_GIB_BURST);
    const auto splashes = TempEntities(TE_SPLASH);
    ASSERT_EQ(bursts.size(), 20u);
    ASSERT_EQ(splashes.size(), 20u);
    for (size_t i = 0; i < bursts.size(); ++i) {
        // The offsets are not symmetric: x runs from -32 to 31 and y from -31 to 32, so with the
        // origin at 100 200 the bounds are 68 to 131 and 169 to 232. The height does not vary: 10
        // + 8 = 18.
        EXPECT_GE(bursts[i].origin[0], 100 - 32);
        EXPECT_LE(bursts[i].origin[0], 100 + 31);
        EXPECT_GE(bursts[i].origin[1], 200 - 31);
        EXPECT_LE(bursts[i].origin[1], 200 + 32);
        EXPECT_EQ(bursts[i].origin[2], 18);
        // Only the writes from the fifth on are compared; the place differs from burst to burst
        // and is checked through the origin above.
        EXPECT_EQ(std::vector<std::string>(bursts[i].writes.begin() + 4, bursts[i].writes.end()),
                  (std::vector<std::string>{"b 2", "b 0", "b 0", "b 10"}));
        EXPECT_EQ(splashes[i].writes[2], "b 4");
        EXPECT_EQ(splashes[i].writes.back(), "b 6");
    }
    EXPECT_NE(FindClass("item_cashroll"), nullptr);
}

// --- crates ----------------------------------------------------------------------

TEST_F(PropTest, WoodenCrateBurstsIntoTwentyTwoPiecesFadesAndIsFreed) {
    Edict* crate = SpawnOne("props_crate_bust_32", {{"dmg", "200"}});
    ASSERT_NE(crate, nullptr);
    Shoot(crate, 20);
    // The crate stops blocking in the hit itself, while the pieces are thrown by its next think,
    // so they are counted only after a frame has run.
    EXPECT_EQ(crate->solid, SOLID_NOT);
    EXPECT_EQ(ModelName(crate->s.parts[0].model_index), "models/props/crate/crate32_1.mdx");
    EXPECT_EQ(crate->s.part_count, 1);
    EXPECT_EQ(SoundCount("world/crate2.wav"), 1);
    Shoot(crate, 20);   // a second hit on a dying crate does nothing
    EXPECT_EQ(SoundCount("world/crate2.wav"), 1);
    RunFrames(1);
    EXPECT_EQ(CountPieces("models/props/stuff/piece1.md2") + CountPieces("models/props/stuff/piece2.md2") +
                  CountPieces("models/props/stuff/piece3.md2"),
              22);
    RunFrames(18);   // frames 1 .. 18 (the last)
    // One frame for the pieces and 18 more make 19 since the hit.
    EXPECT_EQ(crate->s.frame, 19);
    // Both ends of the fade are pinned here. The crate must still be in use before each of the 22
    // frames and be gone after the last: freed a think early it fails inside the loop, a think
    // late it fails the check below.
    for (int think = 1; think <= 22; ++think) {
        ASSERT_TRUE(crate->in_use) << think;
        RunFrames(1);
        if (think == 1) {
            EXPECT_EQ(crate->s.light_flags & ELF_ALPHA_CODE, ELF_ALPHA_CODE);
            EXPECT_EQ(crate->s.effects, 13);
        }
    }
    EXPECT_FALSE(crate->in_use);
}

TEST_F(PropTest, CrateWithAnItemDropsItAndThrowsNoPieces) {
    Edict* crate = SpawnOne("props_crate_bust_48", {{"item", "item_cashroll"}, {"spawnflags", "8"}});
    ASSERT_NE(crate->item, nullptr);
    Shoot(crate, 20);
    EXPECT_EQ(ModelName(crate->s.parts[0].model_index), "models/props/crate/crate48_2.mdx");
    RunFrames(1);
    // The item is handed over by the think after the hit, and the crate's own pointer is cleared
    // with it, so it cannot be dropped twice.
    EXPECT_EQ(crate->item, nullptr);
    EXPECT_NE(FindClass("item_cashroll"), nullptr);
    EXPECT_EQ(FindClass("debris"), nullptr);
}

TEST_F(PropTest, CardboardCrumplesAndStays) {
    Edict* crate = SpawnOne("props_crate_bust_64", {{"spawnflags", "32"}});
    EXPECT_EQ(crate->hitsurface, PROP_SURFACE_RUG);
    EXPECT_EQ(ModelName(crate->s.parts[0].model_index), "models/props/crate/stillcard64.mdx");
    Shoot(crate, 20);
    EXPECT_EQ(ModelName(crate->s.parts[0].model_index), "models/props/crate/cardboard64.mdx");
    EXPECT_EQ(SoundCount("weapons/melee/pipehitcboard.wav"), 1);
    // A wooden crate is gone 41 frames after the hit (1 + 18 + 22), so 100 frames show that the
    // cardboard one really stays and goes on blocking.
    RunFrames(100);
    EXPECT_TRUE(crate->in_use);
    EXPECT_EQ(crate->solid, SOLID_BBOX);
    EXPECT_EQ(crate->s.frame, 0);
}

TEST_F(PropTest, WhichCratesMoveAndBreak) {
    struct Case {
        const char* classname;
        const char* spawnflags;
        bool pushable;
        bool damageable;
    };
    // The rows cover a crate that moves but cannot be broken, two that break but stay put, and one
    // that does both.
    for (const Case& c : {Case{"props_crate_bust_32", "16", true, false}, Case{"props_crate_bust_64", "0", false, true},
                          Case{"props_crate_bust_48", "2", false, true}, Case{"props_crate_bust_32", "0", true, true}}) {
        SCOPED_TRACE(std::string(c.classname) + " " + c.spawnflags);
        Restart({});
        Edict* crate = SpawnOne(c.classname, {{"spawnflags", c.spawnflags}});
        EXPECT_EQ(crate->pushable != 0, c.pushable);
        // The fields belong together: a pushable crate has a touch callback, the step movetype, no
        // knockback and the tossland mark, and a crate that stays put has none of these. A change
        // to one of them in the spawn code has to keep the set whole.
        EXPECT_EQ(crate->touch != nullptr, c.pushable);
        EXPECT_EQ(crate->movetype, c.pushable ? MOVETYPE_STEP : MOVETYPE_NONE);
        EXPECT_EQ(crate->noknockback != 0, c.pushable);
        EXPECT_EQ(crate->tossland != 0, c.pushable);
        EXPECT_EQ(crate->damage_mode != 0, c.damageable);
    }
}

TEST_F(PropTest, AmmunitionCrateOpensToACrowbarAndExplodesForAnythingElse) {
    struct Case {
        const char* weapon;   // null: no client
        bool opens;
    };
    for (const Case& c : {Case{"Crowbar", true}, Case{"Pipe", true}, Case{"Pistol", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.weapon ? c.weapon : "world");
        Restart({});
        Edict* crate = SpawnOne("props_ammocrate_bust", {{"item", "item_cashroll"}, {"origin", "100 100 0"}, {"dmg", "50"}});
        ASSERT_NE(crate->item, nullptr);
        Fake().multicasts.clear();
        // The player is set up after the restart and the spawn, so he is written into the game
        // that is now running. A null weapon passes no attacker, and the world does the damage.
        Shoot(crate, 20, c.weapon ? Player(c.weapon) : nullptr);
        EXPECT_EQ(crate->solid, SOLID_NOT);
        const auto blasts = TempEntities(TE_EXPLOSION);
        if (c.opens) {
            EXPECT_TRUE(blasts.empty());
            RunFrames(1);
            EXPECT_NE(FindClass("item_cashroll"), nullptr);
        } else {
            ASSERT_EQ(blasts.size(), 1u);
            // The blast is offset from the crate's origin of 100 100 0 by -32, -48 and 16, which
            // gives 68 52 16. The 25 is half the dmg key of 50.
            EXPECT_EQ(blasts[0].writes, (std::vector<std::string>{"b 4", "b 6", "p 68 52 16", "d", "b 25", "b 0"}));
            EXPECT_EQ(ModelName(crate->s.model_index), "models/props/crate/exp.md2");
            RunFrames(16);
            // An exploded crate loses its contents: 16 frames on, the item has still not appeared.
            EXPECT_EQ(FindClass("item_cashroll"), nullptr);
        }
        // Both ways end with the crate freed, by 41 frames after the hit when opened and by 56
        // when exploded.
        RunFrames(40);
        EXPECT_FALSE(crate->in_use);
    }
}

// --- collapses ----------------------------------------------------------------------

TEST_F(PropTest, ShotShelfFallsWithItsCompanions) {
    Edict* shelf = SpawnOne("props_shelfB_fall");
    // The shelf spawns two further entities and keeps them in its handles. They have to step in
    // time with it, which is why the frame numbers of all three are compared after the shot.
    ASSERT_TRUE(shelf->handle && shelf->handle2);
    EXPECT_EQ(shelf->handle2->s.part_count, 6);
    EXPECT_EQ(shelf->handle->s.part_count, 4);
    EXPECT_EQ(shelf->handle->solid, SOLID_NOT);
    EXPECT_EQ(shelf->handle->hitsurface, PROP_SURFACE_WOOD);
    Shoot(shelf, 1);
    EXPECT_EQ(shelf->damage_mode, 0);
    RunFrames(3);
    EXPECT_EQ(shelf->s.frame, 3);
    EXPECT_EQ(shelf->handle->s.frame, 3);
    EXPECT_EQ(shelf->handle2->s.frame, 3);
    EXPECT_EQ(shelf->solid, SOLID_BBOX);   // wood keeps blocking
    RunFrames(100);
    // The collapse ends on frame 75 and holds there; the shelf stays in the level as wreckage.
    EXPECT_EQ(shelf->s.frame, 75);
    EXPECT_EQ(shelf->handle->s.frame, 75);
    EXPECT_TRUE(shelf->in_use);
}

TEST_F(PropTest, MetalShelfStopsBlockingOnItsFirstCollapseThink) {
    Edict* shelf = SpawnOne("props2_shelf_metal_A_fall");
    Shoot(shelf, 1);
    // The hit alone does not change the solidity. The first think does, so the shelf still blocks
    // until a frame has run.
    EXPECT_EQ(shelf->solid, SOLID_BBOX);
    RunFrames(1);
    EXPECT_EQ(shelf->solid, SOLID_NOT);
}

TEST_F(PropTest, StacksShowOnTheirFirstFrameAndDropParts) {
    struct Case {
        const char* classname;
        int stop_frame;
        int a;
        int b;
        int last;
    };
    // `stop_frame` is the animation frame on which parts `a` and `b` vanish and `last` the one the
    // stack rests on. For the third stack both are 37.
    for (const Case& c : {Case{"props2_barrels_PV_A", 16, 1, 3, 37}, Case{"props2_barrels_PV_C", 23, 1, 3, 47},
                          Case{"props2_barrels_PV_F", 37, 0, 1, 37}}) {
        SCOPED_TRACE(c.classname);
        Restart({});
        Edict* stack = SpawnOne(c.classname, {{"targetname", "go"}});
        EXPECT_EQ(stack->server_flags & SERVER_FLAG_NOT_SENT, SERVER_FLAG_NOT_SENT);
        stack->use(stack, nullptr, nullptr);
        RunFrames(1);
        EXPECT_EQ(stack->server_flags & SERVER_FLAG_NOT_SENT, 0);
        // With the frame above this makes stop_frame - 1 frames, 15 for the first stack, so the
        // part must still be there. The single frame after the second use then reaches frame 16,
        // where it goes.
        RunFrames(c.stop_frame - 2);
        EXPECT_NE(stack->s.parts[c.a].model_index, 0);
        stack->use(stack, nullptr, nullptr);   // a second use only reschedules
        RunFrames(1);
        EXPECT_EQ(stack->s.frame, c.stop_frame);
        EXPECT_EQ(stack->s.parts[c.a].model_index, 0);
        EXPECT_EQ(stack->s.parts[c.b].model_index, 0);
        // At most 24 frames are left to play (47 - 23), so after 60 each stack has come to rest.
        RunFrames(60);
        EXPECT_EQ(stack->s.frame, c.last);
    }
}

TEST_F(PropTest, WallIsHiddenUntilUsedAndGoneFourPointOneSecondsLater) {
    Edict* wall = SpawnOne("props_wall_fall");
    // The flags are compared whole, not masked, so a stray extra flag would fail the test as well.
    EXPECT_EQ(wall->server_flags, SERVER_FLAG_PROP | SERVER_FLAG_NOT_SENT);
    wall->use(wall, nullptr, nullptr);
    EXPECT_EQ(SoundCount("world/brickfall.wav"), 1);
    RunFrames(1);
    EXPECT_EQ(wall->server_flags, SERVER_FLAG_PROP);
    // 1 + 39 frames bring the wall to frame 40 with the entity still there. The next one, the 41st
    // or 4.1 s after the use, frees it.
    RunFrames(39);
    ASSERT_TRUE(wall->in_use);
    EXPECT_EQ(wall->s.frame, 40);
    RunFrames(1);
    EXPECT_FALSE(wall->in_use);
}

TEST_F(PropTest, TruckLoadFallsOnceWithItsCompanion) {
    Edict* truck = SpawnOne("props2_truck_die", {{"angles", "0 10 0"}});
    ASSERT_NE(truck->handle2, nullptr);
    // The truck ends up facing 270 whatever the 10 degrees in its angles key ask for.
    EXPECT_FLOAT_EQ(truck->s.angles[YAW], 270.0f);
    EXPECT_EQ(truck->s.part_count, 7);
    EXPECT_EQ(truck->handle2->s.part_count, 3);
    EXPECT_EQ(truck->handle2->server_flags, SERVER_FLAG_PROP | SERVER_FLAG_NOT_SENT);
    truck->use(truck, nullptr, nullptr);
    // Clearing the callback is what makes the fall happen once: a later trigger finds nothing to
    // call.
    EXPECT_EQ(truck->use, nullptr);
    RunFrames(70);
    EXPECT_EQ(truck->s.frame, 59);
    EXPECT_EQ(truck->handle2->s.frame, 59);
    EXPECT_EQ(truck->handle2->server_flags, SERVER_FLAG_PROP);
}

// --- figures -------------------------------------------------------------------------

TEST_F(PropTest, CutSceneFiguresEndAsTheirRowSays) {
    struct Case {
        const char* classname;
        int last;
        bool freed;
        bool loops;
    };
    for (const Case& c : {Case{"props3_cut_B_animate", 514, true, false}, Case{"props2_car_animate", 85, false, false},
                          Case{"props3_cut_truck_driver", 20, false, true}}) {
        SCOPED_TRACE(c.classname);
        Restart({});
        Edict* fig = SpawnOne(c.classname);
        fig->use(fig, nullptr, nullptr);
        RunFrames(1);
        EXPECT_EQ(fig->s.frame, 1);
        EXPECT_EQ(fig->server_flags & SERVER_FLAG_NOT_SENT, 0);
        // Together with the frame above this runs `last` frames, so the figure shows its last one.
        // The frame after it decides the ending: the entity is freed, starts again at 0 or holds
        // its pose.
        RunFrames(c.last - 1);
        ASSERT_TRUE(fig->in_use);
        EXPECT_EQ(fig->s.frame, c.last);
        RunFrames(1);
        EXPECT_EQ(fig->in_use == 0, c.freed);
        if (!c.freed) {
            EXPECT_EQ(fig->s.frame, c.loops ? 0 : c.last);
        }
    }
}

TEST_F(PropTest, RunawayMotorcycleCountsItsLoops) {
    Edict* bike = SpawnOne("props_motorcycle_runaway");
    // The bike runs from its spawn without being used. Each loop takes 56 frames, after which the
    // frame is back at 0 and the count has gone up by one.
    RunFrames(56);
    EXPECT_EQ(bike->count, 1);   // 5.6 s: one loop done
    EXPECT_EQ(bike->s.frame, 0);
    RunFrames(56);
    EXPECT_EQ(bike->count, 2);
}

TEST_F(PropTest, RideAwayBikeLivesTwoSecondsAndAHundredTwelveThinks) {
    SpawnWorld();
    Edict* bike = ED_Alloc();
    bike->classname = "motorcycle";
    ASSERT_TRUE(Prop_MakeRideAwayBike(bike));
    EXPECT_EQ(bike->s.part_count, 5);
    // The test sets no origin, so the function itself puts the bike in its place.
    EXPECT_FLOAT_EQ(bike->s.origin[0], -2352.0f);
    // The first think falls on the 20th frame and shows frame 1, so after 130 frames the bike
    // shows 130 - 19 = 111. The next think, its 112th, frees it.
    RunFrames(19 + 111);   // the first think 2 s on, then frames 1 .. 111
    ASSERT_TRUE(bike->in_use);
    EXPECT_EQ(bike->s.frame, 111);
    RunFrames(1);
    EXPECT_FALSE(bike->in_use);

    Restart({{"deathmatch", "1"}});
    SpawnWorld();
    Edict* gone = ED_Alloc();
    EXPECT_FALSE(Prop_MakeRideAwayBike(gone));
    // In deathmatch the function refuses and also frees the entity it was given, so a caller must
    // not go on using it after a false result.
    EXPECT_FALSE(gone->in_use);
}

TEST_F(PropTest, BumsGestureWithTheGrunt) {
    Edict* bum = SpawnOne("cast_buma");
    int gestures = 0;
    bool was_gesturing = false;
    // Gestures start at random, so the bum gets 4000 frames (400 s) to make at least one.
    for (int i = 0; i < 4000; ++i) {
        RunFrames(1);
        const bool gesturing = bum->think == Prop_BumGestureThink;
        // A gesture lasts several frames. Counting only the change into the gesture think makes it
        // count once, which is what allows the comparison with the number of grunts.
        gestures += gesturing && !was_gesturing;
        was_gesturing = gesturing;
    }
    EXPECT_GT(gestures, 0);
    EXPECT_EQ(SoundCount("actors/bum/bum.wav"), gestures);
    Restart({});
    Edict* b = SpawnOne("cast_bumb");
    EXPECT_EQ(b->s.frame, 75);
    // This kind is already in its gesture think, on frame 75, when it spawns.
    EXPECT_EQ(b->think, Prop_BumGestureThink);
}

TEST_F(PropTest, CashCounterReplaysOnEveryUse) {
    Edict* counter = SpawnOne("props3_cash_counter_animate");
    EXPECT_EQ(counter->server_flags, SERVER_FLAG_PROP);
    counter->use(counter, nullptr, nullptr);
    RunFrames(50);
    EXPECT_EQ(counter->s.frame, 39);
    counter->use(counter, nullptr, nullptr);
    // The use itself rewinds the counter from its resting frame 39 to 0, before any think runs.
    EXPECT_EQ(counter->s.frame, 0);
    RunFrames(5);
    EXPECT_EQ(counter->s.frame, 5);
}

TEST_F(PropTest, LighthouseCarrierFollowsTheBeamAndTheYawStaysWrapped) {
    Edict* beam = SpawnOne("props2_lighthouse_beam", {{"angles", "0 350 0"}, {"origin", "0 0 100"}});
    Edict* carrier = beam->handle;
    ASSERT_NE(carrier, nullptr);
    EXPECT_FLOAT_EQ(beam->reactdelay, 40.0f);
    EXPECT_EQ(carrier->s.effects & 0x400000, 0x400000);
    RunFrames(5);   // 0.2 s, then three more thinks: 350 + 4 * 3 = 362 -> 2
    EXPECT_NEAR(beam->s.angles[YAW], 2.0f, 0.001f);
    // The carrier circles the beam's axis at the distance kept in reactdelay: at 2 degrees x is 40
    // * cos(2) = 39.98. It hangs 64 units below the beam, 100 - 64 = 36.
    EXPECT_NEAR(carrier->s.origin[0], 40.0f * std::cos(2.0f * 3.14159265f / 180.0f), 0.01f);
    EXPECT_NEAR(carrier->s.origin[2], 36.0f, 0.01f);
}

TEST_F(PropTest, BlimpWaitsHiddenForItsUse) {
    SpawnOne("props_blimp");
    // Without a target there is no path to follow, so the spawn function reports it and removes
    // the blimp.
    EXPECT_EQ(FindClass("props_blimp"), nullptr);
    EXPECT_TRUE(Fake().Printed("props_blimp without a target at (0 0 0)\n")) << Fake().DevText();
    Restart({});
    Edict* blimp = SpawnOne("props_blimp", {{"target", "c1"}},
                            EntityBlock("path_corner", {{"targetname", "c1"}, {"origin", "0 0 0"}, {"target", "c2"}}) +
                                EntityBlock("path_corner", {{"targetname", "c2"}, {"origin", "500 0 0"}}));
    ASSERT_NE(blimp, nullptr);
    EXPECT_FLOAT_EQ(blimp->mover.speed, 20.0f);
    EXPECT_EQ(blimp->server_flags & SERVER_FLAG_NOT_SENT, SERVER_FLAG_NOT_SENT);
    RunFrames(2);
    blimp->use(blimp, g_edicts, g_edicts);
    EXPECT_EQ(blimp->server_flags & SERVER_FLAG_NOT_SENT, 0);
    RunFrames(10);
    // The first corner lies at the blimp's own origin and the second 500 units along x, so any
    // progress on the path shows as a growing x.
    EXPECT_GT(blimp->s.origin[0], 0.0f);
}

// --- emitters -------------------------------------------------------------------------

TEST_F(PropTest, FireAndSmokeSendTheirBytesOnTime) {
    struct Case {
        const char* classname;
        const char* alpha;
        int kind;
        int firetype;
        int alpha_byte;
        int every;   // frames
    };
    // The alpha byte is the key with its fraction dropped and held between 0 and 10: 7.5 gives 7,
    // 40 gives 10 and -3 gives 0.
    for (const Case& c : {Case{"light_fire_med", "7.5", TE_SMOKE_PUFF, 24, 7, 1}, Case{"light_fire_esm", "40", TE_SMOKE_PUFF, 8, 10, 1},
                          Case{"smoke_lg", "-3", TE_DUST_PUFF, 30, 0, 5}}) {
        SCOPED_TRACE(c.classname);
        Restart({});
        SpawnOne(c.classname, {{"alphalevel", c.alpha}, {"origin", "1 2 3"}});
        Fake().multicasts.clear();
        // The first puff leaves on the first frame and the others `every` frames apart, so three
        // are due: for smoke_lg on frames 1, 6 and 11.
        RunFrames(1 + 2 * c.every);
        const auto sent = TempEntities(c.kind);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].writes, (std::vector<std::string>{"b 4", "b " + std::to_string(c.kind), "p 1 2 3",
                                                             "b " + std::to_string(c.firetype),
                                                             "b " + std::to_string(c.alpha_byte)}));
        EXPECT_EQ(sent[0].kind, MC_VISIBLE);
    }
}

TEST_F(PropTest, SteamMachineKeepsItsNumbersInRange) {
    SpawnOne("props_steam_machine", {{"firetype", "150"}, {"deadticks", "-1"}, {"thudsurf", "3"}, {"thudsnd", "11"},
                                      {"alphalevel", "12"}, {"origin", "0 0 0"}});
    Fake().multicasts.clear();
    RunFrames(1);
    const auto sent = TempEntities(TE_STEAM);
    ASSERT_EQ(sent.size(), 1u);
    // The keys 150, -1, 11 and 12 do not go out as they were given; the bytes after the direction
    // are the values they are brought to.
    EXPECT_EQ(sent[0].writes, (std::vector<std::string>{"b 4", "b 50", "p 0 0 0", "d", "b 15", "b 2", "b 3", "b 5",
                                                        "b 10"}));
    RunFrames(5);
    // Six frames hold two sends, the first on frame 1.
    EXPECT_EQ(TempEntities(TE_STEAM).size(), 2u);
}

TEST_F(PropTest, CloudsGoOutOnceAndAgainToLateClients) {
    // The fake engine gives an inline model a 64-unit cube; a bigger one is set by hand.
    Fake().set_model = [](Edict* e, const char*) {
        // The box measures 258 by 130 by 66, two units more on each axis than the 256, 128 and 64
        // expected in the messages.
        e->mins = {100, 200, 300};
        e->maxs = {358, 330, 366};
    };
    // The model hook has to be in place before this, because the clouds take their size while they
    // spawn. The third cloud has no model and is refused with a message.
    Spawn(WORLD_BLOCK + EntityBlock("elements_raincloud", {{"model", "*1"}, {"firetype", "3"}}) +
          EntityBlock("elements_snowcloud", {{"model", "*2"}, {"fxdensity", "5000"}}) +
          EntityBlock("elements_raincloud", {}));
    EXPECT_TRUE(Fake().DevText().find("without a brush model") != std::string::npos) << Fake().DevText();
    // A player in the game when the clouds go out.
    Edict* player = Ent(1);
    player->in_use = 1;
    player->client = &game.clients[0];
    player->client->pers.connected = 1;
    Fake().unicasts.clear();
    // The clouds wait for the tenth frame, one second into the level; nothing may go out before
    // it.
    RunFrames(9);
    EXPECT_TRUE(Fake().unicasts.empty());
    RunFrames(1);
    ASSERT_EQ(Fake().unicasts.size(), 2u);
    const FakeUnicast rain = Fake().unicasts[0];
    const FakeUnicast snow = Fake().unicasts[1];
    // The position is the low corner plus half the reduced size: 100 + 128, 200 + 64 and 300 + 32.
    // The rain goes out with 400 where no fxdensity is set, and ends with its firetype of 3.
    EXPECT_EQ(rain.writes, (std::vector<std::string>{"b 4", "b 38", "p 228 264 332", "s 400", "s 256", "s 128",
                                                     "s 64", "s 3"}));
    EXPECT_EQ(rain.ent, player);
    EXPECT_EQ(rain.reliable, 1);
    // The fxdensity of 5000 is held to 1000, and snow has no firetype at the end.
    EXPECT_EQ(snow.writes, (std::vector<std::string>{"b 4", "b 37", "p 228 264 332", "s 1000", "s 256", "s 128",
                                                     "s 64"}));
    EXPECT_EQ(snow.ent, player);
    RunFrames(30);
    EXPECT_EQ(Fake().unicasts.size(), 2u);   // once only

    // A player who begins later gets the same bytes.
    Fake().unicasts.clear();
    Prop_SendCloudsTo(Ent(1));
    ASSERT_EQ(Fake().unicasts.size(), 2u);
    EXPECT_EQ(Fake().unicasts[0].writes, rain.writes);
    EXPECT_EQ(Fake().unicasts[1].writes, snow.writes);
}

// After a load a saved player's entity is in use while nobody holds his
// slot: the clouds are not sent to it, and reach him when he begins.
TEST_F(PropTest, CloudsSkipASavedPlayerNobodyHolds) {
    Spawn(WORLD_BLOCK + EntityBlock("elements_raincloud", {{"model", "*1"}}));
    Edict* player = Ent(1);
    player->in_use = 1;
    player->client = &game.clients[0];
    player->client->pers.connected = 0;
    Fake().unicasts.clear();
    // Well past the tenth frame, on which the clouds go out to connected players.
    RunFrames(40);
    EXPECT_TRUE(Fake().unicasts.empty());
    player->client->pers.connected = 1;
    Prop_SendCloudsTo(player);
    ASSERT_EQ(Fake().unicasts.size(), 1u);
    EXPECT_EQ(Fake().unicasts[0].ent, player);
}

TEST_F(PropTest, ThinCloudIsRefused) {
    Fake().set_model = [](Edict* e, const char*) {
        // With two units taken off each axis, as for the clouds above, the 2 units along y leave a
        // thickness of 0.
        e->mins = {0, 0, 0};
        e->maxs = {100, 2, 100};
    };
    Spawn(WORLD_BLOCK + EntityBlock("elements_snowcloud", {{"model", "*1"}}));
    EXPECT_EQ(FindClass("elements_snowcloud"), nullptr);
    EXPECT_TRUE(Fake().DevText().find("too thin") != std::string::npos) << Fake().DevText();
}

// --- display entities ---------------------------------------------------------------------

TEST_F(PropTest, AlarmRingsThreeTimesForTenSecondsAndASecondUseStopsIt) {
    Edict* alarm = SpawnOne("misc_alarm", {{"count", "10"}, {"targetname", "a"}});
    ASSERT_EQ(alarm, nullptr);   // it goes by the button's classname
    alarm = FindClass("func_button");
    ASSERT_NE(alarm, nullptr);
    // Only the classname changes; the entity keeps its own name in `name`, which still tells it
    // apart from a real button.
    EXPECT_STREQ(alarm->name, "misc_alarm");
    EXPECT_FLOAT_EQ(alarm->speed, 3.0f);
    alarm->use(alarm, g_edicts, g_edicts);
    std::vector<int> rings;
    // A fourth ring would fall on frame 174, so 200 frames are enough to show that it does not
    // come.
    for (int frame = 1; frame <= 200; ++frame) {
        const int before = SoundCount("world/alarm.wav");
        RunFrames(1);
        if (SoundCount("world/alarm.wav") > before) {
            rings.push_back(frame);
        }
    }
    // The first ring comes after the 3 seconds held in `speed` and the others 48 frames (4.8 s)
    // apart. The third is 9.6 s after the first, within the count of 10; a fourth would be 14.4 s
    // after it.
    EXPECT_EQ(rings, (std::vector<int>{30, 78, 126}));

    alarm->use(alarm, g_edicts, g_edicts);   // off: rings again from its next use
    alarm->use(alarm, g_edicts, g_edicts);   // on again
    alarm->use(alarm, g_edicts, g_edicts);   // and off before the first ring
    const int before = SoundCount("world/alarm.wav");
    // Six seconds, twice the delay before a first ring, so a ring left pending by the uses above
    // would be heard.
    RunFrames(60);
    EXPECT_EQ(SoundCount("world/alarm.wav"), before);
}

TEST_F(PropTest, ElpsSurvivesAndSpinsWithinAFullTurn) {
    Edict* elps = SpawnOne("elps", {{"angles", "0 359 0"}});
    ASSERT_NE(elps, nullptr);
    Shoot(elps, 999);
    EXPECT_TRUE(elps->in_use);
    RunFrames(1);
    // The 999 points are less than its 1000 health, and the next think has filled it up again.
    EXPECT_EQ(elps->health, 1000);
    // One think turns it by 3 degrees: 359 + 3 = 362, kept as 2.
    EXPECT_NEAR(elps->s.angles[YAW], 2.0f, 0.001f);
    Shoot(elps, 5000);   // no death callback: nothing breaks
    EXPECT_TRUE(elps->in_use);
}

TEST_F(PropTest, Amb4PlaysEveryTwoPointSevenSeconds) {
    SpawnOne("misc_amb4");
    RunFrames(10);
    EXPECT_EQ(SoundCount("world/amb4.wav"), 1);
    RunFrames(27);
    // The first sound falls within the first ten frames, so 27 more bring exactly one repeat.
    EXPECT_EQ(SoundCount("world/amb4.wav"), 2);
    ASSERT_FALSE(Fake().sounds.empty());
    EXPECT_FLOAT_EQ(Fake().sounds.back().attenuation, 0.0f);
}

TEST_F(PropTest, WindowCharacterPlaysItsDeathOnce) {
    Edict* punk = SpawnOne("cast_punk_window");
    Shoot(punk, 5);
    // The death sequence starts inside the hit at frame 322 and rests on 336, 14 frames later. The
    // 30 frames run here would show it starting over.
    EXPECT_EQ(punk->s.frame, 322);
    RunFrames(30);
    EXPECT_EQ(punk->s.frame, 336);
    EXPECT_TRUE(punk->in_use);
}

TEST_F(PropTest, BeaconBeamEndsWhereItsTraceStops) {
    // The hook is set before the spawn, so it answers each trace the beacon makes and checks the
    // mask every time. It stops the trace a quarter of the way along.
    Fake().trace = [](const Vector3& start, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
        TraceResult tr{};
        EXPECT_EQ(mask, 0x6000001);
        tr.fraction = 0.25f;
        for (int i = 0; i < 3; ++i) {
            tr.end[i] = start[i] + 0.25f * (end[i] - start[i]);
        }
        return tr;
    };
    Edict* beacon = SpawnOne("sfx_beacon", {{"origin", "0 0 0"}});
    // The skin carries a packed 32-bit value with its top bit set, so it is compared as unsigned;
    // as a signed number it would be negative.
    EXPECT_EQ(static_cast<uint32_t>(beacon->s.skin), 0xf2f2f0f0u);
    RunFrames(1);
    const float yaw = beacon->s.angles[YAW] * 3.14159265f / 180.0f;
    // The beam runs from the beacon's origin to old_origin. A quarter of its full 2048 units is
    // 512, laid out along the yaw the beacon has after the frame.
    EXPECT_NEAR(beacon->s.old_origin[0], 512.0f * std::cos(yaw), 0.1f);
    EXPECT_NEAR(beacon->s.old_origin[1], 512.0f * std::sin(yaw), 0.1f);
}

}  // namespace
