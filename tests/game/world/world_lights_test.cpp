// Light sources (who joins the list, its rows, the overflow), the three
// lights picked for a lit entity, switchable styles and light flares.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "game/world/world_testing.h"
#include "game/world/world_effects.h"
#include "support/game_fixture.h"

namespace {

// Source rows run from here for 512 entries, so 2591 is the last one. The bases are written as
// plain numbers, so moving a range makes these tests fail.
constexpr int SOURCE_ROW = 2080;
constexpr int FLARE_ROW = 1952;
// A style number is added to this base directly: style 32 uses row 1216.
constexpr int STYLE_ROW = 1184;

using Keys = std::vector<std::pair<std::string, std::string>>;

class LightTest : public GameTest {
protected:
    // Reading a missing index through operator[] inserts an empty string, after which HasRow would
    // report it as present. Test for absence with HasRow first.
    const std::string& Row(int index) { return Fake().configstrings[index]; }
    bool HasRow(int index) const { return Fake().configstrings.count(index) != 0; }

    // A source placed straight into the list (origin, intensity).
    static void AddSource(const Vector3& at, float intensity) {
        // Bypasses the spawn code, so no row is published and no flag is checked. The index given
        // here, in order of the calls, is what the picked lights report as their source.
        const int i = level.light_source_count++;
        level.light_origins[i] = at;
        level.light_intensities[i] = intensity;
        level.light_colours[i] = {1, 1, 1};
        level.light_styles[i] = 0;
    }

    // Carries neither the lit flag nor the character flag; a test either calls the pick itself or
    // sets both before running frames.
    Edict* LitEntity() {
        Edict* e = ED_Alloc();
        e->classname = "lit";
        e->s.origin = {0, 0, 0};
        return e;
    }
};

// When added is false the intensity is not looked at, and the 0 in the table is only a filler.
struct SourceCase {
    const char* classname;
    Keys keys;
    bool added;
    float intensity;
};

class SourceTest : public LightTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourceTest, JoinsTheListByLightAndFlags) {
    const SourceCase& c = GetParam();
    Spawn(WORLD_BLOCK + EntityBlock(c.classname, c.keys));
    ASSERT_EQ(level.light_source_count, c.added ? 1 : 0);
    Edict* light = FindClass(c.classname);
    ASSERT_NE(light, nullptr) << "a light entity stays in the level";
    if (c.added) {
        EXPECT_EQ(level.light_intensities[0], c.intensity);
        // Clients learn of the source from its config string, so the entity itself is not sent.
        EXPECT_TRUE(light->server_flags & SERVER_FLAG_NOT_SENT);
        EXPECT_TRUE(HasRow(SOURCE_ROW));
    } else {
        EXPECT_FALSE(HasRow(SOURCE_ROW));
    }
}

// The intensity is one and a half times the light key, but at least 192: 200 gives 300, while 101
// gives 192 and not 151.5. A missing key gives 450. A plain light needs spawnflag 8 and more than
// 100; adding flag 2, as in 10, keeps it off the list. A junior joins without flags, even at 20.
INSTANTIATE_TEST_SUITE_P(
    Lights, SourceTest,
    ::testing::Values(SourceCase{"light", {{"light", "100"}, {"spawnflags", "8"}}, false, 0},
                      SourceCase{"light", {{"light", "101"}, {"spawnflags", "8"}}, true, 192},
                      SourceCase{"light", {{"light", "200"}, {"spawnflags", "8"}}, true, 300},
                      SourceCase{"light", {{"spawnflags", "8"}}, true, 450},
                      SourceCase{"light", {{"light", "400"}}, false, 0},
                      SourceCase{"light", {{"light", "400"}, {"spawnflags", "10"}}, false, 0},
                      SourceCase{"lightflare", {{"light", "400"}, {"spawnflags", "8"}}, true, 600},
                      SourceCase{"junior", {}, true, 450},
                      SourceCase{"junior", {{"light", "20"}}, true, 192},
                      SourceCase{"light_bulb", {{"spawnflags", "8"}}, true, 450},
                      SourceCase{"light_bulb", {{"spawnflags", "10"}}, false, 0}));

TEST_F(LightTest, SourceRowsCarryTheirTexts) {
    Spawn(WORLD_BLOCK +
          EntityBlock("light", {{"origin", "100 -20 8"}, {"_color", "1 0.5 0"}, {"light", "300"},
                                {"spawnflags", "8"}, {"style", "33"}}) +
          EntityBlock("light", {{"origin", "-1024.7 2048.9 -7"}, {"_color", "0.25 0.75 1"}, {"light", "101"},
                                {"spawnflags", "8"}, {"style", "300"}}));
    // Columns are origin, colour, intensity and style, padded to fixed widths; light 300 appears
    // as 450.
    EXPECT_EQ(Row(SOURCE_ROW), "  100   -20     8 1.0 0.5 0.0  450  33");
    // Origins are cut towards zero, so -1024.7 becomes -1024. Colours are rounded to one decimal,
    // and the exact halves 0.25 and 0.75 go to 0.2 and 0.8. Style 300 keeps its low eight bits,
    // 300 - 256 = 44.
    EXPECT_EQ(Row(SOURCE_ROW + 1), "-1024  2048    -7 0.2 0.8 1.0  192  44");
    EXPECT_FALSE(HasRow(SOURCE_ROW + 2));
}

// The first entity is a source through flag 8, the second a flare through flag 2 within 6. Each
// puts numbers far beyond the column widths into its row, which must still fit in 63 characters.
TEST_F(LightTest, OutlandishValuesKeepTheRowsShort) {
    Spawn(WORLD_BLOCK +
          EntityBlock("light", {{"origin", "9e30 -9e30 1e9"}, {"_color", "1e30 -1e30 nan"}, {"light", "2000000000"},
                                {"spawnflags", "8"}}) +
          EntityBlock("light", {{"origin", "-9e30 9e30 -1e9"}, {"health", "2000000000"}, {"dmg", "4"},
                                {"style", "-1"}, {"spawnflags", "6"}}));
    ASSERT_TRUE(HasRow(SOURCE_ROW));
    ASSERT_TRUE(HasRow(FLARE_ROW));
    EXPECT_LE(Row(SOURCE_ROW).size(), 63u) << Row(SOURCE_ROW);
    EXPECT_LE(Row(FLARE_ROW).size(), 63u) << Row(FLARE_ROW);
    EXPECT_EQ(Row(SOURCE_ROW).find("nan"), std::string::npos);
}

TEST_F(LightTest, FullListWarnsAndPublishesNoMore) {
    std::string text = WORLD_BLOCK;
    for (int i = 0; i < 514; ++i) {
        // The x coordinate equals the entity's place in the text, so a row shows which light
        // filled it.
        text += EntityBlock("light", {{"origin", std::to_string(i) + " 0 0"}, {"spawnflags", "8"}});
    }
    Spawn(text);
    EXPECT_EQ(level.light_source_count, 512);
    // 514 lights against room for 512: each of the two left over prints its own warning.
    EXPECT_EQ(Fake().CountPrinted("Warning: MAX_LIGHT_SOURCES exceeded\n"), 2);
    EXPECT_TRUE(HasRow(2591));
    // The first five characters are the x column, so the last row belongs to the 512th light and
    // the later ones did not overwrite it.
    EXPECT_EQ(Row(2591).substr(0, 5), "  511");
    EXPECT_FALSE(HasRow(2592));
}

struct StyleCase {
    const char* style;
    const char* spawnflags;
    int row;
    const char* first;   // null: no row and no use
    const char* after_use;
};

class StyleTest : public LightTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleTest, SwitchableLightsToggleTheirStyle) {
    const StyleCase& c = GetParam();
    SpawnWorld();
    // A copy, not a reference, because the restart that follows replaces the strings. Comparing
    // whole maps later finds a stray row at any index.
    const auto without_light = Fake().configstrings;
    Restart({});
    Spawn(WORLD_BLOCK + EntityBlock("light", {{"style", c.style}, {"spawnflags", c.spawnflags}}));
    Edict* light = FindClass("light");
    ASSERT_NE(light, nullptr);
    if (!c.first) {
        EXPECT_EQ(light->use, nullptr);
        EXPECT_EQ(Fake().configstrings, without_light) << "no row is written";
        return;
    }
    EXPECT_EQ(Row(c.row), c.first);
    ASSERT_EQ(light->use, Light_Use);
    // The first use switches to the other pattern and the second must bring back the starting one.
    light->use(light, Ent(0), Ent(0));
    EXPECT_EQ(Row(c.row), c.after_use);
    light->use(light, Ent(0), Ent(0));
    EXPECT_EQ(Row(c.row), c.first);
}

// Styles 32 to 255 can be switched; 31 and 256 are the nearest refused values. Spawnflag 1 starts
// the light dark with "a", otherwise it starts lit with "m".
INSTANTIATE_TEST_SUITE_P(Styles, StyleTest,
                         ::testing::Values(StyleCase{"32", "0", STYLE_ROW + 32, "m", "a"},
                                           StyleCase{"40", "1", STYLE_ROW + 40, "a", "m"},
                                           StyleCase{"255", "1", STYLE_ROW + 255, "a", "m"},
                                           StyleCase{"31", "1", 0, nullptr, nullptr},
                                           StyleCase{"256", "1", 0, nullptr, nullptr},
                                           StyleCase{"100000", "0", 0, nullptr, nullptr}));

TEST_F(LightTest, FlaresAreRefusedOnBadColoursAndAtTheLimit) {
    struct Case {
        Keys keys;
        const char* text;   // null: refused
    };
    // A row holds style, colour from dmg, origin and size from health, with 24 as the default
    // size. Flag 4 turns style 0 into 2, and style 258 wraps to 2. With style 0 the origin becomes
    // a unit direction: 0 30 40 has length 50, giving 0, 0.6, 0.8. Colours 6 and -1 lie just
    // outside the valid range.
    const std::vector<Case> cases = {
        {{{"spawnflags", "2"}, {"origin", "10 20 30"}, {"dmg", "0"}, {"style", "3"}}, "  3 0 10.0 20.0 30.0  24"},
        {{{"spawnflags", "6"}, {"origin", "10 20 30"}, {"dmg", "2"}, {"health", "40"}}, "  2 2 10.0 20.0 30.0  40"},
        {{{"spawnflags", "2"}, {"origin", "0 30 40"}, {"dmg", "1"}}, "  0 1  0.0  0.6  0.8  24"},
        {{{"spawnflags", "2"}, {"origin", "0 0 0"}, {"dmg", "6"}}, nullptr},
        {{{"spawnflags", "10"}, {"origin", "0 0 0"}, {"dmg", "-1"}}, nullptr},
        {{{"spawnflags", "2"}, {"origin", "0 0 0"}, {"dmg", "5"}, {"style", "258"}}, "  2 5  0.0  0.0  0.0  24"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh game, or a row left by the case before would hide a refusal.
        Restart({});
        Spawn(WORLD_BLOCK + EntityBlock("light", c.keys));
        if (c.text) {
            EXPECT_EQ(Row(FLARE_ROW), c.text);
            EXPECT_EQ(Light_FlareCount(), 1);
        } else {
            EXPECT_FALSE(HasRow(FLARE_ROW));
            EXPECT_TRUE(Fake().Printed("Not a valid flare color 0,1,2,3,4,5 only\n"));
            EXPECT_EQ(Light_FlareCount(), 0);
        }
        EXPECT_EQ(level.light_source_count, 0) << "a flare never adds a source";
    }

    Restart({});
    std::string text = WORLD_BLOCK;
    for (int i = 0; i < 128; ++i) {
        text += EntityBlock("light", {{"origin", std::to_string(i) + " 0 0"}, {"spawnflags", "2"}});
    }
    Spawn(text);
    // The list stops one short of 128, so the last used row is the base plus 126 and the 128th
    // flare prints the single warning.
    EXPECT_EQ(Light_FlareCount(), 127);
    EXPECT_TRUE(HasRow(FLARE_ROW + 126));
    EXPECT_FALSE(HasRow(FLARE_ROW + 127));
    EXPECT_EQ(Fake().CountPrinted("Too many light flares, num_flares == MAX_LIGHTFLARES\n"), 1);
}

TEST_F(LightTest, FlareCountStartsAgainWithEveryLevel) {
    Spawn(WORLD_BLOCK + EntityBlock("light", {{"spawnflags", "2"}}));
    EXPECT_EQ(Light_FlareCount(), 1);
    // No restart comes between the two levels, so a count that loading did not reset would read 2
    // here.
    Spawn(WORLD_BLOCK + EntityBlock("light", {{"spawnflags", "2"}}), "other");
    EXPECT_EQ(Light_FlareCount(), 1);
}

TEST_F(LightTest, FixturesCarryModelAndFlareOrSource) {
    struct Case {
        const char* classname;
        const char* spawnflags;
        const char* model;
        bool full_bright;
        int sources;
        int flares;
    };
    // Where two colour bits of a sconce are set, the lower one decides the model: 96 is 32 + 64
    // and gives lightg, 192 is 64 + 128 and gives lightr. In 130, flag 2 adds a flare beside the
    // 128 that picks lighty. The mine light ignores flag 8 and adds no source.
    const Case cases[] = {
        {"light_sconce", "8", "models/props/sconce/light.md2", true, 1, 0},
        {"light_sconce", "16", "models/props/sconce/lightb.md2", false, 0, 0},
        {"light_sconce", "96", "models/props/sconce/lightg.md2", true, 0, 0},
        {"light_sconce", "192", "models/props/sconce/lightr.md2", true, 0, 0},
        {"light_sconce", "130", "models/props/sconce/lighty.md2", false, 0, 1},
        {"light_chandelier", "2", "models/props/chandelier/tris.md2", false, 0, 1},
        {"light_pendant", "8", "models/props/pendant/tris.md2", true, 1, 0},
        {"light_deco_sconce", "0", "models/props/decosconce/tris.md2", true, 0, 0},
        {"light_mine1", "8", "models/objects/minelite/light1/tris.md2", false, 0, 0},
    };
    for (const Case& c : cases) {
        Restart({});
        Spawn(WORLD_BLOCK + EntityBlock(c.classname, {{"spawnflags", c.spawnflags}}));
        Edict* e = FindClass(c.classname);
        ASSERT_NE(e, nullptr) << c.classname;
        const auto& models = Fake().models;
        // Model indices start at 1, so index 1 is models[0]. Zero means no model, and this check
        // keeps the subtraction below from wrapping.
        ASSERT_GT(e->s.model_index, 0) << c.classname;
        EXPECT_EQ(models[static_cast<size_t>(e->s.model_index - 1)], c.model) << c.classname;
        EXPECT_EQ((e->s.render_flags & 0x8) != 0, c.full_bright) << c.classname << " " << c.spawnflags;
        EXPECT_EQ(level.light_source_count, c.sources) << c.classname << " " << c.spawnflags;
        EXPECT_EQ(Light_FlareCount(), c.flares) << c.classname << " " << c.spawnflags;
    }
}

TEST_F(LightTest, PickHoldsThreeLightsAndReplacesTheWeakest) {
    SpawnWorld();
    // Scores (intensity - distance): 100, 50, 150 fill the slots in order.
    AddSource({100, 0, 0}, 200);    // 0: 100
    AddSource({0, 150, 0}, 200);    // 1: 50
    AddSource({0, 0, 50}, 200);     // 2: 150
    AddSource({0, -50, 0}, 130);    // 3: 80, beats slot 1 only
    AddSource({-60, 0, 0}, 140);    // 4: 80, scores exactly as the weakest held: skipped
    // Intensity 499 at distance 500 scores -1, so the light does not reach the entity at all.
    AddSource({500, 0, 0}, 499);    // 5: out of reach
    Edict* e = LitEntity();
    Light_PickNearestForEntity(e);
    const EntityLightBlock& b = e->s.lights;
    ASSERT_EQ(b.count, 3);
    EXPECT_EQ(b.source[0], 0);
    // The stronger light takes over the slot of the one it beats; the others keep their places, so
    // the result is not sorted by score.
    EXPECT_EQ(b.source[1], 3);
    EXPECT_EQ(b.source[2], 2);
    // The strength is the source's full intensity of 130, not its score of 80.
    EXPECT_EQ(b.strength[1], 130.0f);
    EXPECT_EQ(b.origin[1], (Vector3{0, -50, 0}));
    // Directions are unit vectors from the entity towards the light, here straight along negative
    // y.
    EXPECT_NEAR(b.direction[1][1], -1.0f, 1e-6f);
    EXPECT_NEAR(b.direction[2][2], 1.0f, 1e-6f);
}

TEST_F(LightTest, PickSkipsHiddenAndBlockedSources) {
    SpawnWorld();
    AddSource({100, 0, 0}, 300);    // not in the visible set
    AddSource({0, 100, 0}, 300);    // a wall between
    AddSource({0, 0, 100}, 300);    // reached
    // The second point is the light's position, so only the source at x 100 is reported hidden.
    Fake().points_visible = [](const Vector3&, const Vector3& b) { return b[0] == 100.0f ? 0 : 1; };
    std::vector<Vector3> starts;
    Fake().trace = [&](const Vector3& start, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
        starts.push_back(start);
        EXPECT_EQ(mask, 0x19);
        TraceResult tr{};
        // A trace that gets 99 percent of the way still counts as blocked; only a full 1.0 reaches
        // the light.
        tr.fraction = end[1] == 100.0f ? 0.99f : 1.0f;
        tr.end = end;
        return tr;
    };
    Edict* e = LitEntity();
    e->view_height = 24;
    // A leftover count from an earlier pick; the new one must replace it and not add to it.
    e->s.lights.count = 3;
    Light_PickNearestForEntity(e);
    EXPECT_EQ(e->s.lights.count, 1);
    // The surviving light moves into slot 0 but keeps its list index of 2.
    EXPECT_EQ(e->s.lights.source[0], 2);
    ASSERT_EQ(starts.size(), 2u) << "a source outside the visible set is never traced";
    EXPECT_EQ(starts[0], (Vector3{0, 0, 24})) << "traced from the eye";
}

TEST_F(LightTest, PickWithShowLightsReportsTheCount) {
    Restart({{"showlights", "1"}});
    SpawnWorld();
    AddSource({10, 0, 0}, 300);
    AddSource({0, 10, 0}, 300);
    Light_PickNearestForEntity(LitEntity());
    EXPECT_TRUE(Fake().Printed("num lights 2\n"));
}

TEST_F(LightTest, LitCharactersGetTheirLightsInTheRunningLevel) {
    Restart({{"deathmatch", "1"}});
    Spawn(WORLD_BLOCK + EntityBlock("light", {{"origin", "0 0 64"}, {"spawnflags", "8"}}) +
          EntityBlock("light", {{"origin", "0 64 0"}, {"spawnflags", "8"}}));
    Edict* e = LitEntity();
    e->s.origin = {1, 1, 1};
    // With both flags set, the running frame does the pick; the test never calls it directly. Both
    // lights have the default intensity of 450 and lie about 63 units away, well in reach.
    e->s.light_flags |= ELF_LIT;
    e->server_flags |= SERVER_FLAG_CHARACTER;
    // A stale light position far from the entity, which must not keep the frame from finding both
    // lights.
    e->s.lights.origin[0] = {4096, 4096, 4096};
    RunFrames(1);
    EXPECT_EQ(e->s.lights.count, 2);
}

}  // namespace
