// Spawning a level from entity text: the world first, the spawn filters,
// the classname table, malformed text, field parsing and the world's
// configstrings.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "game/level/callbacks.h"
#include "game/base/fields.h"
#include "game/combat/hit_boxes.h"
#include "game/items/items.h"
#include "game/level/spawn.h"
#include "game/base/spawn_table.h"
#include "game/level/level_testing.h"
#include "game/base/utils.h"
#include "support/game_fixture.h"

namespace {

// Adds nothing to GameTest, but names the suite and serves as base for the filter, malformed text
// and field fixtures below.
class SpawnTest : public GameTest {};

TEST_F(SpawnTest, WorldComesFirstThenCorpsesThenTheLevelThenHitBoxes) {
    Spawn(WORLD_BLOCK + EntityBlock("info_notnull", {{"origin", "10 20 30"}}));

    Edict* world = Ent(0);
    EXPECT_TRUE(world->in_use);
    EXPECT_STREQ(world->classname, "worldspawn");
    EXPECT_EQ(world->s.model_index, 1);
    EXPECT_EQ(world->solid, SOLID_BSP);
    EXPECT_EQ(world->movetype, MOVETYPE_PUSH);

    // The bodies start right behind the client slots. With maxclients 1 they would take slots 2 to
    // BODY_QUEUE_SIZE + 1, and FirstFreeSlot is where the level's own entities begin.
    for (int i = 1; i <= BODY_QUEUE_SIZE; ++i) {
        EXPECT_STREQ(Ent(game.maxclients + i)->classname, "bodyque") << i;
    }
    Edict* marker = Ent(FirstFreeSlot());
    EXPECT_STREQ(marker->classname, "info_notnull");
    EXPECT_EQ(marker->s.number, FirstFreeSlot());
    EXPECT_EQ(marker->s.origin, (Vector3{10, 20, 30}));

    EXPECT_EQ(CountClass("mdx_bbox"), MAX_HIT_BOXES);
    // num_edicts is a count, one above the highest slot used. The marker sits at FirstFreeSlot and
    // the hit boxes follow it directly, which gives the sum.
    EXPECT_EQ(exports->num_edicts, FirstFreeSlot() + 1 + MAX_HIT_BOXES);
    EXPECT_EQ(MDX_Box(0)->solid, SOLID_BBOX);
    EXPECT_TRUE(MDX_Box(0)->flags & FL_PART_BOX);
    EXPECT_TRUE(Fake().Printed("0 entities inhibited\n"));
}

// deathmatch and skill are cvar texts, set before the level loads. flags_after counts only for
// rows that spawn.
struct FilterCase {
    const char* deathmatch;
    const char* skill;
    int spawnflags;
    bool spawned;
    int flags_after;
};

class SpawnFilterTest : public SpawnTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(SpawnFilterTest, SkillAndDeathmatchBitsDecideAndAreCleared) {
    const FilterCase& c = GetParam();
    // The cvars have to be in place before Spawn, because the filter decides while the entity text
    // is being read.
    Restart({{"deathmatch", c.deathmatch}, {"skill", c.skill}});
    Spawn(WORLD_BLOCK + EntityBlock("info_notnull", {{"spawnflags", std::to_string(c.spawnflags)}}));

    Edict* e = FindClass("info_notnull");
    EXPECT_EQ(e != nullptr, c.spawned);
    if (c.spawned) {
        EXPECT_EQ(e->spawnflags, c.flags_after);
        EXPECT_TRUE(Fake().Printed("0 entities inhibited\n"));
    } else {
        EXPECT_TRUE(Fake().Printed("1 entities inhibited\n"));
    }
}

// Outside deathmatch 0x100 drops an entity at skill 0, 0x200 at skill 1 and 0x400 at skills 2 and
// 4. In deathmatch the skill bits do not count, so 0x0700 spawns, while 0x0900 is dropped for its
// 0x0800 bit. A spawned entity loses the filter bits and keeps the rest: 0x1001 becomes 1. Skill
// 2.7 acts as 2, so 0x200 spawns and 0x400 does not.
INSTANTIATE_TEST_SUITE_P(
    Filters, SpawnFilterTest,
    ::testing::Values(FilterCase{"0", "0", 0x100, false, 0}, FilterCase{"0", "1", 0x100, true, 0},
                      FilterCase{"0", "1", 0x200, false, 0}, FilterCase{"0", "2", 0x400, false, 0},
                      FilterCase{"0", "4", 0x400, false, 0}, FilterCase{"0", "2", 0x200, true, 0},
                      FilterCase{"0", "1", 0x0900, true, 0}, FilterCase{"1", "1", 0x0900, false, 0},
                      FilterCase{"1", "0", 0x0700, true, 0}, FilterCase{"0", "1", 0x1001, true, 1},
                      FilterCase{"0", "2.7", 0x200, true, 0}, FilterCase{"0", "2.7", 0x400, false, 0}));

// The six decimals show that the level load wrote the cvar anew: 2.7 becomes 2, 9 becomes 4 and -3
// becomes 0. The last case keeps its short text "1" because no write took place.
TEST_F(SpawnTest, SkillIsFlooredAndClampedAndWrittenBack) {
    Restart({{"skill", "2.7"}});
    SpawnWorld();
    EXPECT_STREQ(Fake_Cvar("skill")->text, "2.000000");

    Restart({{"skill", "9"}});
    SpawnWorld();
    EXPECT_STREQ(Fake_Cvar("skill")->text, "4.000000");

    Restart({{"skill", "-3"}});
    SpawnWorld();
    EXPECT_STREQ(Fake_Cvar("skill")->text, "0.000000");

    Restart({{"skill", "1"}});
    SpawnWorld();
    EXPECT_STREQ(Fake_Cvar("skill")->text, "1");   // untouched when already whole and in range
}

TEST_F(SpawnTest, UnknownClassnameIsReportedAndFreed) {
    // An unknown name costs a message and its own entity, not the level: the block after it still
    // spawns.
    Spawn(WORLD_BLOCK + EntityBlock("no_such_thing") + EntityBlock("info_notnull"));
    EXPECT_TRUE(Fake().Printed("no_such_thing doesn't have a spawn function\n"));
    EXPECT_EQ(CountClass("no_such_thing"), 0);
    // Freed at level start, its slot is taken again at once.
    EXPECT_STREQ(Ent(FirstFreeSlot())->classname, "info_notnull");
}

// Unlike field keys, where "HEALTH" sets health, a classname in the wrong case finds no entry.
TEST_F(SpawnTest, ClassnamesMatchExactly) {
    Spawn(WORLD_BLOCK + EntityBlock("INFO_NOTNULL"));
    EXPECT_TRUE(Fake().Printed("INFO_NOTNULL doesn't have a spawn function\n"));
}

TEST_F(SpawnTest, EmptyBlockLeavesAClearedUnusedEntity) {
    Spawn(WORLD_BLOCK + "{ }\n" + EntityBlock("info_notnull"));
    EXPECT_TRUE(Fake().Printed("ED_CallSpawn: NULL classname\n"));
    // The cleared slot is not in use, so the next entity takes it.
    EXPECT_STREQ(Ent(FirstFreeSlot())->classname, "info_notnull");
    // The same count as if the empty block were not in the text at all.
    EXPECT_EQ(exports->num_edicts, FirstFreeSlot() + 1 + MAX_HIT_BOXES);
}

TEST_F(SpawnTest, OldMachineGunNameIsRenamed) {
    Spawn(WORLD_BLOCK + EntityBlock("weapon_barmachinegun"));
    EXPECT_TRUE(Fake().Printed("Hacking old BAR machine gun to grenade launcher for BVDM1-cash.bsp\n"));
    // and spawns as the grenade launcher item.
    const Edict* gun = FindClass("weapon_grenadelauncher");
    // Asserted, since the next line reads through the pointer. The item record is compared as
    // well, because a new classname alone would not prove that the entity became that item.
    ASSERT_NE(gun, nullptr);
    EXPECT_STREQ(gun->item->pickup_name, "Grenade Launcher");
}

// A text that must fail to load, with the exact message of the error it raises.
struct MalformedCase {
    const char* text;
    const char* error;
};

class MalformedTextTest : public SpawnTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTextTest, GivesTheGameErrorAndTheNextLevelLoads) {
    const MalformedCase& c = GetParam();
    // A try block is used in place of EXPECT_THROW because the message is checked too. FAIL leaves
    // the test if Spawn returns normally.
    try {
        Spawn(c.text);
        FAIL() << "no error for: " << c.text;
    } catch (const GameErrorRaised& e) {
        EXPECT_STREQ(e.what(), c.error);
    }
    // Nothing was left half-built: a good level loads next.
    Spawn(WORLD_BLOCK + EntityBlock("info_notnull"));
    EXPECT_STREQ(Ent(0)->classname, "worldspawn");
    EXPECT_STREQ(Ent(FirstFreeSlot())->classname, "info_notnull");
}

// The first two rows have a word where a block should open. The next four end early: after a full
// pair, after a key, after the brace and inside a quoted string. A brace straight after a key has
// its own message. The last row fails in its second block, when the world's block has already been
// read, so the following good load must cope with a level that was begun.
INSTANTIATE_TEST_SUITE_P(
    Errors, MalformedTextTest,
    ::testing::Values(
        MalformedCase{"\"classname\" \"worldspawn\" }", "ED_LoadFromFile: found classname when expecting {"},
        MalformedCase{"{ \"classname\" \"worldspawn\" } stray", "ED_LoadFromFile: found stray when expecting {"},
        MalformedCase{"{ \"classname\" \"worldspawn\"", "ED_ParseEntity: EOF without closing brace"},
        MalformedCase{"{ \"classname\"", "ED_ParseEntity: EOF without closing brace"},
        MalformedCase{"{", "ED_ParseEntity: EOF without closing brace"},
        MalformedCase{"{ \"classname\" \"worlds", "ED_ParseEntity: EOF without closing brace"},
        MalformedCase{"{ \"classname\" }", "ED_ParseEntity: closing brace without data"},
        MalformedCase{"{ \"classname\" \"worldspawn\" } { \"origin\" \"1 2 3\"",
                      "ED_ParseEntity: EOF without closing brace"}));

// No text is not an error: the load finishes with slot 0 unused and still prints its count.
TEST_F(SpawnTest, EmptyTextSpawnsNothing) {
    Spawn("");
    EXPECT_FALSE(Ent(0)->in_use);
    EXPECT_TRUE(Fake().Printed("0 entities inhibited\n"));
}

// ---------------------------------------------------------------------------
// Fields.

class FieldTest : public SpawnTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, as it prepares the game that SpawnWorld loads a level
        // into.
        SpawnTest::SetUp();
        SpawnWorld();
    }
    // The block is given without its opening brace, because ED_ParseEntity starts behind it, and
    // the closing one is added here. The text is destroyed on return, so string fields that a test
    // reads afterwards must be copies. Repeated calls write to the same entity, and values from
    // earlier calls stay unless they are overwritten.
    void Parse(const std::string& block) {
        const std::string text = block + " }";
        ED_ParseEntity(text.c_str(), ent);
    }
    // Starts zeroed and lies outside the level's entity array, so a field that was not parsed
    // reads as 0 or null and the loaded level is not disturbed.
    Edict scratch{};
    Edict* ent = &scratch;
};

// The single number of "angle" lands in the middle component, the yaw: 90 gives 0 90 0.
TEST_F(FieldTest, EachTypeIsReadFromItsText) {
    Parse("\"health\" \"42\" \"speed\" \"2.5\" \"target\" \"door1\" \"move_origin\" \"1 2 3\" \"angle\" \"90\"");
    EXPECT_EQ(ent->health, 42);
    EXPECT_FLOAT_EQ(ent->speed, 2.5f);
    EXPECT_STREQ(ent->target, "door1");
    EXPECT_EQ(ent->move_origin, (Vector3{1, 2, 3}));
    EXPECT_EQ(ent->s.angles, (Vector3{0, 90, 0}));
}

TEST_F(FieldTest, AngleAndAnglesGiveTheSameAngles) {
    Parse("\"angle\" \"90\"");
    // Taken by value, since the second Parse writes to the same entity.
    const Vector3 from_angle = ent->s.angles;
    Parse("\"angles\" \"0 90 0\"");
    EXPECT_EQ(ent->s.angles, from_angle);
}

TEST_F(FieldTest, RadiusSoundsAndCountKeepTheirOwnKeys) {
    Parse("\"sounds\" \"3\" \"count\" \"4\" \"radius\" \"256\"");
    EXPECT_FLOAT_EQ(ent->radius, 256.0f);
    EXPECT_EQ(ent->sounds, 3);
    EXPECT_EQ(ent->count, 4);
}

// Two keys share one field, so an entity cannot hold an episode and a count of its own.
TEST_F(FieldTest, EpisodeAndCountWriteTheSameField) {
    Parse("\"episode\" \"3\"");
    EXPECT_EQ(ent->count, 3);
    Parse("\"count\" \"5\"");
    EXPECT_EQ(ent->count, 5);
}

// "rotate" has no storage of its own. It writes to _color, so the two keys overwrite each other on
// one entity.
TEST_F(FieldTest, RotateWritesTheColourVector) {
    Parse("\"rotate\" \"0 45 0\"");
    EXPECT_EQ(ent->_color, (Vector3{0, 45, 0}));
}

TEST_F(FieldTest, MissingVectorComponentsAreZero) {
    Parse("\"origin\" \"5 6\"");
    EXPECT_EQ(ent->s.origin, (Vector3{5, 6, 0}));
}

TEST_F(FieldTest, ALaterValueOfTheSameKeyWins) {
    // Keys match without regard to case, so both pairs mean health and the order in the text
    // decides: 10 is replaced by 20.
    Parse("\"health\" \"10\" \"HEALTH\" \"20\"");
    EXPECT_EQ(ent->health, 20);
}

TEST_F(FieldTest, UnderscoreKeysAreIgnoredExceptColour) {
    // A leading underscore normally silences the complaint about an unknown key. "_color" is a
    // real field and must be found despite its underscore.
    Parse("\"_color\" \"1 0.5 0\" \"_editor_note\" \"x\" \"nonsense\" \"1\"");
    EXPECT_EQ(ent->_color, (Vector3{1, 0.5f, 0}));
    EXPECT_FALSE(Fake().Printed("_editor_note is not a field\n"));
    EXPECT_TRUE(Fake().Printed("nonsense is not a field\n"));
}

// These names refer to pointers of the running game. A number from the map text must not end up in
// them, so they are refused like unknown keys.
TEST_F(FieldTest, SaveOnlyNamesAreNotKeys) {
    Parse("\"think\" \"1\" \"enemy\" \"1\"");
    EXPECT_EQ(ent->think, nullptr);
    EXPECT_TRUE(Fake().Printed("think is not a field\n"));
    EXPECT_TRUE(Fake().Printed("enemy is not a field\n"));
}

// These keys are recognised, hence no message, but their text is not turned into a pointer and the
// fields stay null.
TEST_F(FieldTest, EntityKeysAreAcceptedButNotRead) {
    Parse("\"leader\" \"12\" \"goal_ent\" \"3\"");
    EXPECT_EQ(ent->leader, nullptr);
    EXPECT_EQ(ent->goal_ent, nullptr);
    EXPECT_FALSE(Fake().Printed("leader is not a field\n"));
}

// The digits exceed what an int can hold, so the value stops at the nearest limit, INT_MAX or
// INT_MIN. Text without digits reads as 0.
TEST_F(FieldTest, HugeNumbersAreClampedNotOverflowed) {
    Parse("\"spawnflags\" \"99999999999999\" \"health\" \"-99999999999999\" \"dmg\" \"junk\"");
    EXPECT_EQ(ent->spawnflags, INT_MAX);
    EXPECT_EQ(ent->health, INT_MIN);
    EXPECT_EQ(ent->dmg, 0);
}

// "item" here is plain text kept in spawn_temp. The entity has a pointer of the same name, which
// parsing must leave null.
TEST_F(FieldTest, SpawnOnlyKeysGoToTheSpawnRecord) {
    Parse("\"lip\" \"8\" \"item\" \"weapon_pistol\" \"pausetime\" \"2\"");
    EXPECT_EQ(spawn_temp.lip, 8);
    EXPECT_STREQ(spawn_temp.item, "weapon_pistol");
    EXPECT_FLOAT_EQ(spawn_temp.pausetime, 2.0f);
    EXPECT_EQ(ent->item, nullptr);
}

// in is the text as it stands in a map, out the string the game keeps. Both are written with C++
// escapes, so each doubled backslash stands for one character.
struct EscapeCase {
    const char* in;
    const char* out;
};

class NewStringTest : public FieldTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(NewStringTest, BackslashEscapes) {
    EXPECT_STREQ(ED_NewString(GetParam().in), GetParam().out);
}

// A backslash with n becomes a newline. With any other character the pair shrinks to a single
// backslash and that character is lost: the four characters of the third row come out as a,
// backslash, b. A backslash at the very end has no partner and is kept.
INSTANTIATE_TEST_SUITE_P(Escapes, NewStringTest,
                         ::testing::Values(EscapeCase{"plain", "plain"}, EscapeCase{"a\\nb", "a\nb"},
                                           EscapeCase{"a\\tb", "a\\b"}, EscapeCase{"\\\\", "\\"},
                                           EscapeCase{"end\\", "end\\"}, EscapeCase{"\\", "\\"},
                                           EscapeCase{"", ""}));

// ---------------------------------------------------------------------------
// After the spawn function.

TEST_F(SpawnTest, LightKeysAdjustTheLightFlags) {
    Spawn(WORLD_BLOCK + EntityBlock("info_notnull", {{"lightit", "5"}}) +
          EntityBlock("info_notnull", {{"lightit", "40"}}) + EntityBlock("info_notnull", {{"noshadow", "1"}}));
    // The three blocks take consecutive slots in text order. A "lightit" of 5 is stored together
    // with ELF_NOT_BURNING, 40 is not taken over and leaves the flags at 0, and "noshadow" clears
    // the shadow bit.
    const int first = FirstFreeSlot();
    EXPECT_EQ(Ent(first)->s.light_flags, 5 | ELF_NOT_BURNING);
    EXPECT_EQ(Ent(first + 1)->s.light_flags, 0);
    EXPECT_EQ(Ent(first + 2)->s.light_flags & ELF_SHADOW, 0);
}

TEST_F(SpawnTest, OptionalEntitiesHideWhenPropsAreOff) {
    // Set before the load, as the entities are hidden while the level spawns.
    Fake_SetCvar("props", "0");
    Spawn(WORLD_BLOCK + EntityBlock("func_wall", {{"model", "*1"}, {"option", "1"}}) +
          EntityBlock("func_wall", {{"model", "*2"}}));
    Edict* hidden = Ent(FirstFreeSlot());
    Edict* shown = Ent(FirstFreeSlot() + 1);
    // Hiding overwrites solid, so the former value is kept beside it. The second wall has no
    // "option" key and shows that ordinary entities are left alone.
    EXPECT_EQ(hidden->solid_before_hide, SOLID_BSP);
    EXPECT_EQ(hidden->solid, SOLID_NOT);
    EXPECT_TRUE(hidden->server_flags & SERVER_FLAG_NOT_SENT);
    EXPECT_EQ(shown->solid, SOLID_BSP);
    EXPECT_FALSE(shown->server_flags & SERVER_FLAG_NOT_SENT);
}

TEST_F(SpawnTest, EveryClassnameOfTheTableKeepsItsEntity) {
    std::string text = WORLD_BLOCK;
    // The AI's trigger brushes are freed without a brush model.
    const auto brush = [](std::string_view name) {
        return name == "ai_boundary" || name == "ai_event_hostile" || name == "ai_event_follow" ||
               name == "ai_territory" || name == "ai_trigger_character" || name == "ai_locked_door" ||
               name == "misc_skidrow_ai_reset" ||
               // the story's trigger brushes
               name == "ep_skidrow_flag" || name == "ai_moker_notinoffice" || name == "ai_ty_fuseblown" ||
               name == "ai_ty_mo_boundry" || name == "ai_ty_valvehandle" || name == "rc_initiation_brush" ||
               name == "ai_sy_dykes_boundry" || name == "ai_sy_oilcan" || name == "ai_sy_blefty" ||
               name == "ai_pv_fuseblown1" || name == "ai_pv_fuseblown2" || name == "ai_pv_deadlouie" ||
               // weather clouds
               name == "elements_raincloud" || name == "elements_snowcloud";
    };
    // Builds one level that holds each classname of the table once. The world is skipped because
    // WORLD_BLOCK already stands at the front, where it has to be.
    for (const SpawnEntry& e : Spawn_Table()) {
        if (e.name == "worldspawn") {
            continue;
        }
        // The keys differ by class because some spawn functions free an entity that lacks what it
        // needs, and that would look here like a lost classname. A new class with such a demand
        // needs a branch of its own.
        if (brush(e.name)) {
            text += EntityBlock(std::string(e.name), {{"model", "*1"}, {"cast_group", "2"}, {"moral", "3"}});
        } else if (e.name == "path_corner" || e.name == "path_corner_cast") {
            // Corners without a name are dropped.
            text += EntityBlock(std::string(e.name), {{"origin", "0 0 0"}, {"targetname", "corner"}});
        } else if (e.name == "trigger_gravity" || e.name == "trigger_unlock" || e.name == "target_temp_entity" ||
                   e.name == "target_speaker" || e.name == "target_changelevel" || e.name == "target_spawner" ||
                   e.name == "target_lightramp") {
            // Triggers and targets that go away without the keys they need.
            text += EntityBlock(std::string(e.name), {{"origin", "0 0 0"}, {"gravity", "1"}, {"style", "7"},
                                                      {"noise", "world/bell"}, {"map", "next"}, {"message", "az"},
                                                      {"target", "info_notnull"}});
        } else if (e.name == "props_rat_trigger" || e.name == "props2_fish_trigger") {
            // Trigger critters without a name are dropped.
            text += EntityBlock(std::string(e.name), {{"origin", "0 0 0"}, {"targetname", "critter"}});
        } else if (e.name == "func_clock" || e.name == "misc_teleporter" || e.name == "props_blimp") {
            // As are clocks and teleporters that point nowhere.
            text += EntityBlock(std::string(e.name), {{"origin", "0 0 0"}, {"target", "nowhere"}});
        } else {
            text += EntityBlock(std::string(e.name), {{"origin", "0 0 0"}});
        }
    }
    Spawn(text);
    // Classnames whose entity lives on under another name: a water brush
    // and a secret door move as sliding doors, a character's corner is a
    // corner, the repair object goes by "object_repair", the alarm by
    // "func_button".
    const auto renamed = [](std::string_view name) -> std::string_view {
        if (name == "func_water" || name == "func_door_secret") return "func_door";
        if (name == "path_corner_cast") return "path_corner";
        if (name == "func_object_repair") return "object_repair";
        if (name == "misc_alarm") return "func_button";
        return name;
    };
    // Works out how many entities should carry each name and compares that with the level. The
    // start value is 0 for classes that do not stay in a single player game and 1 for the others.
    for (const SpawnEntry& e : Spawn_Table()) {
        // Deathmatch spots exist only in deathmatch; markers and groups
        // exist only for the map compiler and are freed at once; team safes
        // and banners exist only in team play.
        int expected = e.name == "info_player_deathmatch" || e.name == "info_null" || e.name == "func_group" ||
                               e.name == "dm_safebag" || e.name == "dm_props_banner"
                           ? 0
                           : 1;
        if (e.name == "pawn_o_matic") expected = 17;   // the shop machine's parts carry its name
        // Adds the classes that end up under this name. func_door gets 1 for itself and 1 each for
        // func_water and func_door_secret, so 3 are expected.
        for (const SpawnEntry& other : Spawn_Table()) {
            if (other.name != e.name && renamed(other.name) == e.name) ++expected;
        }
        // A class that changes its name is counted under the new one, so it has no count of its
        // own to check.
        if (renamed(e.name) != e.name) {
            continue;
        }
        EXPECT_EQ(CountClass(std::string(e.name).c_str()), expected) << e.name;
    }
    // The loop skips func_object_repair as a renamed class, so its new name is checked by hand.
    EXPECT_EQ(CountClass("object_repair"), 1);
    // "spawn function" is part of the message for unknown classnames, so not finding it means that
    // each name was recognised.
    EXPECT_EQ(Fake().DevText().find("spawn function"), std::string::npos);
}

TEST_F(SpawnTest, EveryCallbackStoredInALevelIsRegistered) {
    std::string text = WORLD_BLOCK;
    for (const SpawnEntry& e : Spawn_Table()) {
        if (e.name != "worldspawn") {
            // The shared name and target make the entities refer to each other, and the delay
            // makes a fired relay put off its use.
            text += EntityBlock(std::string(e.name), {{"delay", "0.5"}, {"target", "x"}, {"targetname", "x"}});
        }
    }
    Spawn(text);
    G_FireTargets(FindClass("trigger_relay"), nullptr);   // leaves a delayed-use entity
    // One frame lets think functions run, so callbacks they store are examined along with those
    // set at spawn.
    exports->run_frame();
    int slots = 0;
    for (int i = 0; i < exports->num_edicts; ++i) {
        Edict* e = Ent(i);
        if (!e->in_use) {
            continue;
        }
        for (const FieldDef& f : Fields_Entity()) {
            if (f.type != FIELD_FUNCTION) {
                continue;
            }
            // The offset is in bytes, so the entity is addressed as bytes to reach the field. The
            // lookup works on the stored pointer and gives its registration number.
            const int number = Callback_NumberOfSlot(reinterpret_cast<const uint8_t*>(e) + f.offset);
            EXPECT_NE(number, CALLBACK_UNREGISTERED) << e->classname << " " << f.name;
            // Adds 1 for a field that holds a registered callback and 0 when the number is
            // negative.
            slots += number >= 0;
        }
    }
    // Without this the test would also pass if no callback had been found to check.
    EXPECT_GT(slots, 0);
}

TEST_F(SpawnTest, DeveloperTraceListsSpawnedEntities) {
    Restart({{"developer", "1"}});
    Spawn(WORLD_BLOCK + EntityBlock("info_notnull") + EntityBlock("light"));
    EXPECT_TRUE(Fake().Printed("spawned 0 worldspawn\n"));
    // The number in each line is the entity's slot: 0 for the world, then FirstFreeSlot and the
    // one after it.
    EXPECT_TRUE(Fake().Printed("spawned " + std::to_string(FirstFreeSlot()) + " info_notnull\n"));
    EXPECT_TRUE(Fake().Printed("spawned " + std::to_string(FirstFreeSlot() + 1) + " light\n"));
}

TEST_F(SpawnTest, BrushEntitiesStandWithTheirModel) {
    Spawn(WORLD_BLOCK + EntityBlock("func_door", {{"model", "*3"}}) +
          EntityBlock("trigger_once", {{"model", "*4"}}));
    Edict* door = Ent(FirstFreeSlot());
    Edict* trigger = Ent(FirstFreeSlot() + 1);
    EXPECT_EQ(door->solid, SOLID_BSP);
    EXPECT_NE(door->s.model_index, 0);
    // A count above 0 shows that the door was linked into the world, not merely given a solid
    // type.
    EXPECT_GT(door->link_count, 0);
    EXPECT_EQ(trigger->solid, SOLID_TRIGGER);
    EXPECT_TRUE(trigger->server_flags & SERVER_FLAG_NOT_SENT);
}

// ---------------------------------------------------------------------------
// Teams and special maps.

TEST_F(SpawnTest, TeamsChainTheirMembers) {
    Spawn(WORLD_BLOCK + EntityBlock("func_door", {{"team", "a"}}) + EntityBlock("func_door", {{"team", "b"}}) +
          EntityBlock("func_door", {{"team", "a"}}) + EntityBlock("func_door", {{"team", "A"}}));
    // Members join in text order and the first becomes master: a1 leads a2, and a2 alone carries
    // the slave flag. b1 and big_a have no partner and are their own masters, yet each counts as a
    // team, which makes 3 teams with 4 entities.
    Edict* a1 = Ent(FirstFreeSlot());
    Edict* b1 = Ent(FirstFreeSlot() + 1);
    Edict* a2 = Ent(FirstFreeSlot() + 2);
    Edict* big_a = Ent(FirstFreeSlot() + 3);
    EXPECT_EQ(a1->teammaster, a1);
    EXPECT_EQ(a1->teamchain, a2);
    EXPECT_EQ(a2->teammaster, a1);
    EXPECT_TRUE(a2->flags & FL_TEAMSLAVE);
    EXPECT_FALSE(a1->flags & FL_TEAMSLAVE);
    EXPECT_EQ(b1->teammaster, b1);
    EXPECT_EQ(big_a->teammaster, big_a);   // team names compare exactly
    EXPECT_TRUE(Fake().Printed("3 teams with 4 entities\n"));
}

TEST_F(SpawnTest, MissTeamWaitersWatchTheFirstUnwaitingMember) {
    Spawn(WORLD_BLOCK + EntityBlock("info_notnull", {{"missteam", "1"}, {"misstime", "5"}}) +
          EntityBlock("info_notnull", {{"missteam", "2"}}) +
          EntityBlock("info_notnull", {{"missteam", "1"}, {"misstime", "3"}}));
    // The waiters have a "misstime" and the watched entity has none. One waiter stands before it
    // and one after it, so the link cannot depend on the order of spawning. The "missteam" values
    // differ, 1 against 2, and the link is made all the same.
    Edict* waiter1 = Ent(FirstFreeSlot());
    Edict* watched = Ent(FirstFreeSlot() + 1);
    Edict* waiter2 = Ent(FirstFreeSlot() + 2);
    EXPECT_EQ(waiter1->missent, watched);
    EXPECT_EQ(waiter2->missent, watched);
    EXPECT_EQ(watched->missent, nullptr);
    EXPECT_TRUE(Fake().Printed("2 special teams\n"));
}

TEST_F(SpawnTest, TeamTowersGetsSevenMoreDeathmatchSpots) {
    Restart({{"deathmatch", "1"}});
    Spawn(WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "552 -1704 216"}}), "team_towers");
    // The one spot in the text plus the seven that are added for this map name. Deathmatch has to
    // be on, as these spots do not stay in other modes.
    EXPECT_EQ(CountClass("info_player_deathmatch"), 8);
    EXPECT_EQ(Ent(FirstFreeSlot())->style, 2);
}

TEST_F(SpawnTest, PawnSpawnPointNeedsAPawnMapBehind) {
    // The third argument is the spawn point asked for. "pawn_exit" is emptied on this load, while
    // another name is kept as given.
    Spawn(WORLD_BLOCK, "testmap", "pawn_exit");
    EXPECT_STREQ(game.spawnpoint, "");
    Spawn(WORLD_BLOCK, "testmap", "bar_exit");
    EXPECT_STREQ(game.spawnpoint, "bar_exit");
}

// ---------------------------------------------------------------------------
// The world.

TEST_F(SpawnTest, DeathmatchRefusesAnEpisodeMap) {
    Restart({{"deathmatch", "1"}});
    // The error comes up while the world itself spawns. The second load, still in deathmatch but
    // without an episode, shows that the key is the cause and that the game can go on.
    try {
        Spawn("{ \"classname\" \"worldspawn\" \"episode\" \"2\" }");
        FAIL();
    } catch (const GameErrorRaised& e) {
        EXPECT_STREQ(e.what(), "\nCannot play this map in DEATHMATCH mode.\n");
    }
    Spawn("{ \"classname\" \"worldspawn\" }");
    EXPECT_TRUE(Ent(0)->in_use);
}

TEST_F(SpawnTest, SinglePlayerWorldSetsTheLevelUp) {
    Spawn("{ \"classname\" \"worldspawn\" \"message\" \"The Docks\" \"sounds\" \"7\" \"episode\" \"3\" "
          "\"gravity\" \"400\" \"nextmap\" \"sr2\" \"fogval\" \"1 2 3\" }");
    // Indexing with [] yields an empty string for an entry that was not set, so a missing one
    // shows up below as a failed comparison.
    auto& cs = Fake().configstrings;
    EXPECT_EQ(cs[0], "The Docks");
    EXPECT_STREQ(level.level_name, "The Docks");
    EXPECT_STREQ(level.nextmap, "sr2");
    EXPECT_EQ(level.episode, 3);
    EXPECT_EQ(cs[1], "7");
    EXPECT_EQ(cs[3], "1.000000 2.000000 3.000000");
    EXPECT_EQ(cs[6], "sr");
    EXPECT_EQ(cs[30], "1");
    EXPECT_EQ(cs[1184], "m");
    EXPECT_EQ(cs[1184 + 63], "a");
    EXPECT_EQ(cs[1184 + 2], "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba");
    // The "gravity" key goes into the cvar as the text it was given. A world without the key gets
    // "800", as the next test shows.
    EXPECT_STREQ(Fake_Cvar("sv_gravity")->text, "400");
    EXPECT_STREQ(Fake_Cvar("dmflags")->text, "784");
    EXPECT_NE(cs[7].find("talk hire"), std::string::npos);
    // Checks the order as well as the name: this sound has to be the first one registered.
    EXPECT_EQ(Fake().sound_names.front(), "actors/player/male/fry.wav");
}

TEST_F(SpawnTest, WorldWithoutTitleUsesTheMapName) {
    Spawn(WORLD_BLOCK, "sr1");
    EXPECT_STREQ(level.level_name, "sr1");
    // count is used because [] would create the entry and could not tell an unset string from an
    // empty one.
    EXPECT_EQ(Fake().configstrings.count(0), 0u);
    EXPECT_STREQ(Fake_Cvar("sv_gravity")->text, "800");
}

TEST_F(SpawnTest, StatusBarFollowsTheGameMode) {
    SpawnWorld();
    // Copied at once, since Restart and the next load put another mode's layout in the same place.
    const std::string single = Fake().configstrings[7];

    Restart({{"deathmatch", "1"}});
    SpawnWorld();
    const std::string deathmatch = Fake().configstrings[7];

    Restart({{"deathmatch", "1"}, {"teamplay", "1"}});
    SpawnWorld();
    const std::string teams = Fake().configstrings[7];

    std::string expect_dm = single;
    const std::string cash = "xv\t350 cnum xv\t400 pic 0 talk hire";
    // The deathmatch bar is the single player bar with the cash display exchanged for the frag
    // count. If the cash text is not found, replace throws and the test fails.
    expect_dm.replace(expect_dm.find(cash), cash.size(), "xv 350 frags talk hire");
    EXPECT_EQ(deathmatch, expect_dm);

    std::string expect_teams = single;
    // The 9 is the length of "talk hire", which team play drops before the team part is added at
    // the end.
    expect_teams.replace(expect_teams.find("talk hire"), 9, "");
    expect_teams += "bagcash teams \"Zavodoz\" \"Zorod'u Rude\" ";
    EXPECT_EQ(teams, expect_teams);
    // The layout must stay below 22 times 64, or 1408, characters. Text added to the bar counts
    // against that limit.
    EXPECT_LT(single.size(), 22u * 64u);
}

}  // namespace
