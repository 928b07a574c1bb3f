// Debris pieces and their fade, the breakable brush (piece counts by mass
// and material, damage, targets, explosion), explosions, the gib burst and
// the flying head, and the cosmetic spawns skipped near a full entity table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/services/world_services.h"
#include "game/world/world_effects.h"
#include "support/game_fixture.h"
#include "shared/shared_testing.h"

namespace {


// Tests start in an empty world and call the debris functions directly, or spawn a brush and call
// its die, use or touch. The helpers then read what came of it: entities by classname, models by
// registered name, and effects from the recorded multicasts.
class DebrisTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SpawnWorld();
    }

    std::string ModelName(const Edict* e) const {
        const int index = e->s.model_index;
        const auto& models = Fake().models;
        // Model indices count from 1. An entity without a model, or with an index past the list,
        // yields an empty name and so matches no model asked for.
        return index > 0 && index <= static_cast<int>(models.size()) ? models[static_cast<size_t>(index - 1)] : "";
    }

    int CountPieces(const char* model) {
        int n = 0;
        for (Edict* e = FindClass("debris"); e; e = FindClass("debris", e)) {
            n += ModelName(e) == model;
        }
        return n;
    }

    // The multicasts whose first two writes are a temporary entity of `kind`.
    std::vector<FakeMulticast> TempEntities(int kind) const {
        std::vector<FakeMulticast> found;
        for (const FakeMulticast& m : Fake().multicasts) {
            // The fake engine records each write as text, "b" for a byte. The first byte, 4,
            // announces a temporary entity and the second says which kind.
            if (m.writes.size() >= 2 && m.writes[0] == "b 4" && m.writes[1] == "b " + std::to_string(kind)) {
                found.push_back(m);
            }
        }
        return found;
    }

    // Spawning replaces the level, so the brush returned is the one just described. It is null
    // when the game refuses the brush.
    Edict* Brush(const std::vector<std::pair<std::string, std::string>>& keys) {
        auto all = keys;
        all.emplace_back("model", "*1");
        Spawn(WORLD_BLOCK + EntityBlock("func_explosive", all));
        return FindClass("func_explosive");
    }

    // Leaves exactly `free` slots that ED_Alloc may still hand out.
    void FillTable(int free) {
        // Room is measured here as the part of the table that num_edicts has not reached yet. If
        // there is already less room than asked for, nothing is added.
        while (game.maxentities - exports->num_edicts > free) {
            ED_Alloc()->classname = "filler";
        }
    }
};

TEST_F(DebrisTest, PieceFadesOverItsLastSixteenThinksAndGoesAfterTwentyOne) {
    const Vector3 at = {10, 20, 30};
    Misc_ThrowDebris(nullptr, "models/props/wood/wood1.md2", 1.0f, at);
    Edict* piece = FindClass("debris");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->movetype, MOVETYPE_BOUNCE);
    EXPECT_EQ(piece->solid, SOLID_NOT);
    EXPECT_TRUE(piece->damage_mode);
    EXPECT_TRUE(piece->s.light_flags & ELF_SHADOW);
    // The spin is a whole number from -8 to 7. The comparison below with its value cut to an int
    // fails for any fraction.
    EXPECT_GE(piece->angular_velocity[1], -8.0f);
    EXPECT_LE(piece->angular_velocity[1], 7.0f);
    EXPECT_EQ(piece->angular_velocity[1], static_cast<float>(static_cast<int>(piece->angular_velocity[1])));

    struct Step {
        int think;     // 1-based
        bool fading;
        int level;     // fade level after the think
    };
    // Fading starts at think 5 with 18 and adds 17 each time: think 18 gives 18 + 13 * 17 = 239.
    // Think 19 would give 256 and is held at 255, where it stays until think 21 frees the piece.
    const Step steps[] = {{1, false, 0}, {4, false, 0}, {5, true, 18}, {6, true, 35}, {18, true, 239}, {19, true, 255},
                          {20, true, 255}};
    int think = 0;
    for (const Step& s : steps) {
        // The think function is called by hand, so the steps don't depend on frame times.
        while (think < s.think) {
            piece->think(piece);
            ++think;
        }
        ASSERT_TRUE(piece->in_use) << "think " << s.think;
        EXPECT_EQ((piece->s.light_flags & ELF_ALPHA_CODE) != 0, s.fading) << "think " << s.think;
        // The effects field holds the fade level only while ELF_ALPHA_CODE is set, so it isn't
        // checked before fading starts.
        if (s.fading) {
            EXPECT_EQ(piece->s.effects, s.level) << "think " << s.think;
        }
    }
    piece->think(piece);
    EXPECT_FALSE(piece->in_use) << "a piece lives 21 thinks (2.1 s)";
}

TEST_F(DebrisTest, PieceLivesTwoSecondsInTheRunningLevel) {
    Misc_ThrowDebris(nullptr, "models/props/glass/glass1.md2", 1.0f, Vector3{0, 0, 0});
    Edict* piece = FindClass("debris");
    ASSERT_NE(piece, nullptr);
    const float born = level.time;
    // The 5 s bound ends the loop if the piece never goes away. Reading in_use after the piece is
    // freed is fine, since the slot stays in the entity table.
    while (piece->in_use && level.time - born < 5.0f) {
        RunFrames(1);
    }
    EXPECT_FALSE(piece->in_use);
    // Half a frame of tolerance, as frames are 0.1 s long.
    EXPECT_NEAR(level.time - born, 2.1f, 0.051f);
}

TEST_F(DebrisTest, ShotPieceIsFreedAtOnce) {
    Misc_ThrowDebris(nullptr, "models/props/glass/glass2.md2", 2.0f, Vector3{0, 0, 0});
    Edict* piece = FindClass("debris");
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(piece->die, nullptr);
    piece->die(piece, Ent(0), Ent(0), 5, piece->s.origin, 0, 0);
    EXPECT_FALSE(piece->in_use);
}

TEST_F(DebrisTest, CratePieceLivesTwiceAsLongAndIsLit) {
    Misc_ThrowCrateDebris(nullptr, "models/props/wood/wood2.md2", 1.0f, Vector3{0, 0, 0});
    Edict* piece = FindClass("debris");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->lightit, 30);
    int thinks = 0;
    while (piece->in_use && thinks < 100) {
        piece->think(piece);
        ++thinks;
    }
    // An ordinary piece has 20 thinks and is freed on the 21st; a crate piece has 40 and is freed
    // on the 41st.
    EXPECT_EQ(thinks, 41);
}

TEST_F(DebrisTest, DamageScalesTheThrowBelowAndFromFifty) {
    struct Case {
        int damage;
        float scale;
    };
    // 49 and 50 lie on the two sides of the step. The throw is up to 300 sideways and 200 to 600
    // upwards before scaling, so 49 gives at most 210 sideways and 140 to 420 up, and 50 gives 360
    // and 240 to 720. The values are random, hence the 200 draws.
    for (const Case c : {Case{49, 0.7f}, Case{50, 1.2f}, Case{0, 0.7f}, Case{500, 1.2f}}) {
        for (int i = 0; i < 200; ++i) {
            const Vector3 v = Misc_VelocityForDamage(c.damage);
            EXPECT_LE(std::abs(v[0]), 300.0f * c.scale + 0.01f) << c.damage;
            EXPECT_LE(std::abs(v[1]), 300.0f * c.scale + 0.01f) << c.damage;
            EXPECT_GE(v[2], 200.0f * c.scale - 0.01f) << c.damage;
            EXPECT_LE(v[2], 600.0f * c.scale + 0.01f) << c.damage;
        }
    }
    // The same draws give 1.2 / 0.7 of the throw.
    Com_SeedRandom(7);
    const Vector3 low = Misc_VelocityForDamage(49);
    // Starting the random numbers from the same seed repeats the draws, so the two vectors differ
    // by their scale alone.
    Com_SeedRandom(7);
    const Vector3 high = Misc_VelocityForDamage(50);
    for (int i = 0; i < 3; ++i) {
        // Both sides equal the unscaled throw times 0.7 * 1.2, which compares the scales without
        // dividing by a component near 0.
        EXPECT_NEAR(high[i] * 0.7f, low[i] * 1.2f, 0.01f);
    }
}

// One breakable brush and what must be left of it. Mass and type are strings because they go into
// the level text as keys.
struct BreakCase {
    const char* mass;
    const char* type;   // null: no key
    int big;
    int small;
    const char* big_model;
    const char* small_model;
};

// Joins the debris helpers to a value parameter, so each row of the table below runs as a test of
// its own with a new level.
class BreakTest : public DebrisTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakTest, PiecesFollowMassAndMaterial) {
    const BreakCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> keys = {{"mass", c.mass}};
    if (c.type) {
        keys.emplace_back("type", c.type);
    }
    Edict* brush = Brush(keys);
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->die, Misc_ExplosiveDie);
    brush->die(brush, Ent(0), Ent(0), 200, brush->s.origin, 0, 0);
    EXPECT_EQ(CountPieces(c.big_model), c.big);
    EXPECT_EQ(CountPieces(c.small_model), c.small);
    // The total rules out pieces of a third model, which the two counts above would miss.
    EXPECT_EQ(CountClass("debris"), c.big + c.small);
    EXPECT_FALSE(brush->in_use);
}

// The rows fit one large piece per 100 of mass, at most 8, and one small piece per 25, at most 16,
// both rounded down: 250 gives 2 and 10, 99 gives 0 and 3, 24 gives none. A mass of 0 still throws
// 3 small pieces, while a negative mass throws none. A brush without a type breaks as glass, but
// an unknown type throws nothing.
INSTANTIATE_TEST_SUITE_P(
    Masses, BreakTest,
    ::testing::Values(
        BreakCase{"0", nullptr, 0, 3, "models/props/glass/glass1.md2", "models/props/glass/glass2.md2"},
        BreakCase{"0", "wood", 0, 3, "models/props/wood/wood1.md2", "models/props/wood/wood2.md2"},
        BreakCase{"99", "metal", 0, 3, "models/props/metal/metal1.md2", "models/props/metal/metal2.md2"},
        BreakCase{"250", "glass", 2, 10, "models/props/glass/glass1.md2", "models/props/glass/glass2.md2"},
        BreakCase{"5000", "metal", 8, 16, "models/props/metal/metal1.md2", "models/props/metal/metal2.md2"},
        BreakCase{"24", "wood", 0, 0, "models/props/wood/wood1.md2", "models/props/wood/wood2.md2"},
        BreakCase{"-300", "wood", 0, 0, "models/props/wood/wood1.md2", "models/props/wood/wood2.md2"},
        BreakCase{"5000", "stone", 0, 0, "models/props/glass/glass1.md2", "models/props/glass/glass2.md2"}));

TEST_F(DebrisTest, UnknownMaterialStillFiresItsTargetsAndExplodes) {
    Spawn(WORLD_BLOCK +
          EntityBlock("func_explosive", {{"model", "*1"}, {"type", "stone"}, {"dmg", "40"}, {"target", "after"}}) +
          EntityBlock("light", {{"targetname", "after"}, {"style", "40"}, {"spawnflags", "1"}}));
    Edict* brush = FindClass("func_explosive");
    ASSERT_NE(brush, nullptr);
    // The light has style 40 and starts off, which shows as "a" in its style's configstring. The
    // break must turn it on through the brush's target, and the string becomes "m".
    ASSERT_EQ(Fake().configstrings[1184 + 40], "a");
    brush->die(brush, Ent(0), Ent(0), 200, brush->s.origin, 0, 0);
    EXPECT_EQ(CountClass("debris"), 0);
    EXPECT_EQ(Fake().configstrings[1184 + 40], "m") << "the targets fired";
    // One explosion comes from the dmg key alone, whatever the material.
    EXPECT_EQ(TempEntities(6).size(), 1u);
    EXPECT_FALSE(brush->in_use);
}

TEST_F(DebrisTest, ExplosionCarriesClampedBytesAndASoundThatLastsFiveSeconds) {
    struct Case {
        int dmg;
        int fxdensity;
        const char* dmg_byte;
        const char* density_byte;
    };
    // Damage is sent halved and density as it is, both held to what a byte can carry: 40 becomes
    // 20, 1000 becomes 500 and is cut to 255, and negative values become 0.
    for (const Case c : {Case{40, 7, "b 20", "b 7"}, Case{1000, 300, "b 255", "b 255"}, Case{-9, -5, "b 0", "b 0"}}) {
        // Multicasts pile up over the cases, and the check below expects exactly one.
        Fake().multicasts.clear();
        Edict* e = ED_Alloc();
        e->classname = "barrel";
        e->s.origin = {64, 32, 16};
        e->dmg = c.dmg;
        e->fxdensity = c.fxdensity;
        Misc_Explode(e);
        EXPECT_FALSE(e->in_use);
        const auto te = TempEntities(6);
        ASSERT_EQ(te.size(), 1u);
        EXPECT_EQ(te[0].kind, MC_VISIBLE);
        const std::vector<std::string> want = {"b 4", "b 6", "p 64 32 16", "d", c.dmg_byte, c.density_byte};
        EXPECT_EQ(te[0].writes, want) << c.dmg;
    }
    // One carrier per case. All three are still there because no frame has run to let them expire.
    EXPECT_EQ(CountClass("explosion_sound"), 3);
    ASSERT_FALSE(Fake().sounds.empty());
    // The exploding entity is freed at once, so its sound plays from a separate entity that stays
    // for the 5 s.
    Edict* carrier = Fake().sounds.back().ent;
    ASSERT_NE(carrier, nullptr);
    EXPECT_STREQ(carrier->classname, "explosion_sound");
    EXPECT_EQ(Fake().sounds.back().channel, CHAN_VOICE);
    EXPECT_EQ(Fake().sound_names[static_cast<size_t>(Fake().sounds.back().index - 1)], "world/explosion1.wav");
    EXPECT_NEAR(carrier->next_think - level.time, 5.0f, 0.001f);
}

TEST_F(DebrisTest, BrushWithoutDamageVanishesWithoutExplosion) {
    Edict* brush = Brush({{"mass", "100"}});
    brush->die(brush, Ent(0), Ent(0), 200, brush->s.origin, 0, 0);
    EXPECT_FALSE(brush->in_use);
    EXPECT_TRUE(TempEntities(6).empty());
    EXPECT_EQ(CountClass("explosion_sound"), 0);
    // A mass of 100 gives 1 large and 4 small pieces, and without a type they are glass.
    EXPECT_EQ(CountClass("debris"), 5);
}

TEST_F(DebrisTest, BrushWithNoAttackerAttacksItself) {
    Edict* brush = Brush({{"dmg", "100"}});
    Edict* victim = ED_Alloc();
    victim->classname = "victim";
    victim->damage_mode = 1;
    victim->health = 1000;
    victim->s.origin = brush->s.origin;
    victim->mins = {-16, -16, -16};
    victim->maxs = {16, 16, 16};
    victim->solid = SOLID_BBOX;
    g_engine.link_entity(victim);
    // Each box search gets the victim, whatever box it asks for, so a search for entities near the
    // blast finds one that can take damage.
    Fake().entities_in_box = [victim](const Vector3&, const Vector3&, Edict** list, int max, int) {
        if (max > 0) {
            list[0] = victim;
        }
        return 1;
    };
    // Both the inflictor and the attacker are null. The break must still run to its end: the brush
    // is gone and one explosion has been sent.
    brush->die(brush, nullptr, nullptr, 100, brush->s.origin, 0, 0);
    EXPECT_FALSE(brush->in_use);
    EXPECT_EQ(TempEntities(6).size(), 1u);
}

TEST_F(DebrisTest, TargetsThatRemoveTheBrushEndTheBreak) {
    // The brush removes its own name while firing its targets.
    Spawn(WORLD_BLOCK + EntityBlock("func_explosive", {{"model", "*1"}, {"targetname", "glass"}, {"dmg", "30"},
                                                       {"killtarget", "glass"}}));
    Edict* brush = FindClass("func_explosive");
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->use, Explosive_Use);
    EXPECT_FALSE(brush->damage_mode) << "a brush broken by use takes no damage";
    // Firing the targets frees the brush in the middle of its own break. The code that follows
    // must see this and stop, or it would explode an entity that no longer exists.
    brush->use(brush, Ent(0), nullptr);
    EXPECT_FALSE(brush->in_use);
    EXPECT_TRUE(TempEntities(6).empty()) << "a removed brush does not explode afterwards";
    EXPECT_EQ(CountClass("explosion_sound"), 0);
}

TEST_F(DebrisTest, HiddenBrushAppearsOnUse) {
    Edict* brush = Brush({{"spawnflags", "1"}, {"targetname", "wall"}});
    EXPECT_TRUE(brush->server_flags & SERVER_FLAG_NOT_SENT);
    EXPECT_EQ(brush->solid, SOLID_NOT);
    // This brush has a targetname as well, but being hidden it gets the use that shows it and not
    // the one that breaks it. It therefore takes damage, unlike the named brush in the test above.
    ASSERT_EQ(brush->use, Explosive_Appear);
    EXPECT_EQ(brush->health, 100);
    EXPECT_TRUE(brush->damage_mode);
    brush->use(brush, Ent(0), Ent(0));
    EXPECT_FALSE(brush->server_flags & SERVER_FLAG_NOT_SENT);
    EXPECT_EQ(brush->solid, SOLID_BSP);
    // Appearing clears the use, so a second trigger does nothing.
    EXPECT_EQ(brush->use, nullptr);
}

TEST_F(DebrisTest, BurningCharacterBreaksTheBrushByTouch) {
    Edict* brush = Brush({{"type", "wood"}, {"mass", "50"}});
    Edict* walker = ED_Alloc();
    walker->classname = "walker";
    walker->server_flags |= SERVER_FLAG_CHARACTER;
    brush->touch(brush, walker, nullptr, nullptr);
    EXPECT_TRUE(brush->in_use) << "a character that is not burning";
    // The same touch as before, now with burning frames left on the walker. At a mass of 50 the
    // brush leaves 2 small pieces and no large one.
    walker->onfire_frames = 10;
    brush->touch(brush, walker, nullptr, nullptr);
    EXPECT_FALSE(brush->in_use);
    EXPECT_EQ(CountClass("debris"), 2);
}

TEST_F(DebrisTest, DeathmatchHasNoBreakableBrushes) {
    // The mode must be set before the spawn, since it is while spawning that the brush is refused.
    Restart({{"deathmatch", "1"}});
    Spawn(WORLD_BLOCK + EntityBlock("func_explosive", {{"model", "*1"}}));
    EXPECT_EQ(CountClass("func_explosive"), 0);
}

TEST_F(DebrisTest, CosmeticSpawnsAreSkippedNearAFullTable) {
    // Exactly the reserve still counts as room, and one slot less does not. The two fills test
    // both sides of that limit.
    FillTable(COSMETIC_SPAWN_RESERVE);
    Misc_ThrowDebris(nullptr, "models/props/glass/glass1.md2", 1.0f, Vector3{0, 0, 0});
    EXPECT_EQ(CountClass("debris"), 1) << "64 free slots still take a piece";

    FillTable(COSMETIC_SPAWN_RESERVE - 1);
    const int before = exports->num_edicts;
    Misc_ThrowDebris(nullptr, "models/props/glass/glass1.md2", 1.0f, Vector3{0, 0, 0});
    Misc_ThrowCrateDebris(nullptr, "models/props/wood/wood1.md2", 1.0f, Vector3{0, 0, 0});
    // Neither kind of piece may take a slot, so the table's size must stay the same and the single
    // piece from before remains the only one.
    EXPECT_EQ(exports->num_edicts, before);
    EXPECT_EQ(CountClass("debris"), 1);

    // A filler is used as the barrel because the test wants no further slot taken. The explosion's
    // message needs no entity and is sent all the same; only the sound carrier is left out.
    Edict* barrel = FindClass("filler");
    barrel->dmg = 50;
    Misc_Explode(barrel);
    EXPECT_FALSE(barrel->in_use) << "the exploding entity is freed without its sound";
    EXPECT_EQ(CountClass("explosion_sound"), 0);
    EXPECT_EQ(TempEntities(6).size(), 1u);
}

TEST_F(DebrisTest, FreedSlotsCountAsRoom) {
    FillTable(0);
    EXPECT_FALSE(World_RoomForCosmetic());
    int freed = 0;
    // The fillers freed are the first ones found, not those at the end of the table, so the room
    // check has to look at freed slots as well as at the unused end.
    for (Edict* e = FindClass("filler"); e && freed < COSMETIC_SPAWN_RESERVE; e = FindClass("filler", e)) {
        ED_Free(e);
        ++freed;
    }
    EXPECT_TRUE(World_RoomForCosmetic()) << "slots freed at the level start are handed out again at once";
}

TEST_F(DebrisTest, GibBurstSprayMarksAndHead) {
    Edict* body = ED_Alloc();
    body->classname = "thug";
    body->s.origin = {0, 0, 0};
    body->damage_mode = 1;
    body->onfire_frames = 5;
    // Think, burning frames, part count and skin all start with values other than the ones
    // expected afterwards, so each check below shows a real change.
    body->think = Debris_FreeThink;
    body->s.part_count = 3;
    body->s.skin = 4;
    Edict* shooter = ED_Alloc();
    shooter->s.origin = {-100, 0, 0};
    // Every trace reaches a wall half way.
    int traces = 0;
    Fake().trace = [&traces](const Vector3& start, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
        traces += mask == 3;   // the marks' own traces ask for other contents
        TraceResult tr{};
        tr.fraction = 0.5f;
        for (int i = 0; i < 3; ++i) {
            tr.end[i] = (start[i] + end[i]) * 0.5f;
        }
        // The surface hit faces straight up, and the entity hit is the world, entity 0. No sky
        // surface is given, so the first try of each pass can leave its mark.
        tr.plane.normal = {0, 0, 1};
        tr.entity = g_edicts;
        return tr;
    };
    Misc_GibBurst(body, shooter, 200);

    const auto burst = TempEntities(55);
    ASSERT_EQ(burst.size(), 1u);
    const std::vector<std::string> tail = {"b 16", "b 128", "b 16", "b 100"};
    ASSERT_EQ(burst[0].writes.size(), 8u);
    // The first four writes are left out of the comparison. Of the bytes after them the second
    // follows the damage: 128 for the 200 here, and 40 for the 20 in the next test.
    EXPECT_EQ(std::vector<std::string>(burst[0].writes.begin() + 4, burst[0].writes.end()), tail);
    EXPECT_EQ(traces, 6) << "one mark per pass when the first try hits";
    EXPECT_EQ(body->onfire_frames, 0);
    EXPECT_FALSE(body->damage_mode);
    // The body flies off as a head.
    EXPECT_EQ(ModelName(body), "models/props/gibs/gib3.mdx");
    EXPECT_EQ(body->movetype, MOVETYPE_BOUNCE);
    EXPECT_EQ(body->solid, SOLID_NOT);
    EXPECT_EQ(body->mins, (Vector3{-16, -16, 0}));
    EXPECT_EQ(body->maxs, (Vector3{16, 16, 16}));
    // The body started at height 0 and is lifted by 32 as it turns into the flying head.
    EXPECT_EQ(body->s.origin[2], 32.0f);
    // The old think has to go. Debris_FreeThink was set above, and the head must not keep running
    // whatever its body was doing.
    EXPECT_EQ(body->think, nullptr);
    EXPECT_EQ(body->s.part_count, 0);
    EXPECT_EQ(body->s.skin, 0);
    EXPECT_TRUE(body->flags & FL_DIED);
    // 200 * 1.2 = 240 is the smallest upward speed that Misc_VelocityForDamage gives from 50
    // damage on.
    EXPECT_GE(body->velocity[2], 240.0f);
}

TEST_F(DebrisTest, GibBurstMarksNothingOnTheSkyAndSmallDamageKeepsSmallBytes) {
    SurfaceInfo sky{};
    sky.flags = SURF_SKY;
    int traces = 0;
    Fake().trace = [&](const Vector3&, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
        traces += mask == 3;
        TraceResult tr{};
        tr.fraction = 0.5f;
        tr.end = end;
        tr.surface = &sky;
        tr.entity = g_edicts;
        return tr;
    };
    Edict* body = ED_Alloc();
    body->classname = "thug";
    Misc_GibBurst(body, nullptr, 20);
    // Six passes with four tries each. A hit on the sky doesn't count as a success, so every pass
    // uses up its tries, where the test above needed one each.
    EXPECT_EQ(traces, 24) << "every try of every pass";
    const auto burst = TempEntities(55);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_EQ(burst[0].writes[5], "b 40");
    // Kind 43 is the mark on a surface, and none may be sent when all the traces end on the sky.
    EXPECT_TRUE(TempEntities(43).empty()) << "no mark on the sky";
}

TEST_F(DebrisTest, PlacedGibsLastThirtySeconds) {
    Spawn(WORLD_BLOCK + EntityBlock("misc_gib_arm", {{"origin", "0 0 16"}}) +
          EntityBlock("misc_gib_head", {{"origin", "32 0 16"}}));
    Edict* arm = FindClass("misc_gib_arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(ModelName(arm), "models/objects/gibs/arm/tris.md2");
    EXPECT_EQ(arm->movetype, MOVETYPE_TOSS);
    EXPECT_EQ(arm->dead_state, DEAD_DEAD);
    EXPECT_TRUE(arm->server_flags & SERVER_FLAG_CHARACTER);
    // A placed gib gets its think 30 s after spawning, far longer than the 2.1 s of a debris
    // piece.
    EXPECT_NEAR(arm->next_think - level.time, 30.0f, 0.001f);
    Edict* head = FindClass("misc_gib_head");
    // Shooting a placed head removes it at once, without waiting for its time to run out.
    head->die(head, Ent(0), Ent(0), 10, head->s.origin, 0, 0);
    EXPECT_FALSE(head->in_use);
}

}  // namespace
