// The street level as the sample game ships it (content/maps/street.map):
// its people and every AI map entity spawn without a complaint, and a
// player who walks from the middle of the street into the west gang's turf
// and back is told where he stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/base/utils.h"
#include "support/cm_world.h"
#include "support/game_fixture.h"

namespace {

// Loads the compiled street map into the collision world, spawns its entity text in a cooperative
// game with two client slots, and checks the level as it stands then. One test counts what was
// spawned, searches the developer prints for complaints and, after a few frames, follows the links
// of the locked-door trigger. The other connects a client and carries it through the level's
// triggers by hand, reading the player's territory fields after each leg. Both rest on the
// fixture's set-up, which must load the map before its entity text can be read.
constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";

class StreetContentTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Restart({{"maxclients", "2"}, {"coop", "1"}});
        CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/street.bsp");
        CmWorld_ClearLinks();
        Spawn(CM_EntityText(), "street");
    }

    // Starts at 1 to leave out the world entity. Free slots are never handed to the test, so a
    // test may read an entity's fields without asking whether it is in use.
    int CountWhere(bool (*test)(const Edict*)) {
        int n = 0;
        for (int i = 1; i < exports->num_edicts; ++i) {
            n += Ent(i)->in_use && test(Ent(i));
        }
        return n;
    }
};

TEST_F(StreetContentTest, EveryAiEntityAndBothGangsAreThereWithoutComplaint) {
    for (const char* classname : {"ai_boundary", "ai_event_hostile", "ai_event_follow", "ai_guard", "ai_territory",
                                  "ai_trigger_character", "ai_locked_door", "ai_safespot", "misc_skidrow_ai_reset",
                                  "ai_combat_spot"}) {
        EXPECT_GE(CountClass(classname), 1) << classname;
    }
    EXPECT_EQ(CountClass("ai_territory"), 2);
    for (const std::string& p : Fake().dev_prints) {
        // The search is by substring and minds upper and lower case, hence both spellings of the
        // warning. Any print that happens to hold one of these words fails the test.
        for (const char* complaint : {"Warning", "WARNING", "invalid", "without", "can't find"}) {
            EXPECT_EQ(p.find(complaint), std::string::npos) << p;
        }
    }
    auto member_of = [](int group) {
        int n = 0;
        // Both limits are needed: the count of characters may go past the array's size, and empty
        // slots inside it are skipped by the null check below.
        for (int i = 1; i < level.num_characters && i < MAX_CHARACTERS; ++i) {
            const Edict* c = level.characters[i];
            n += c && !c->client && c->cast_group == group;
        }
        return n;
    };
    EXPECT_GE(member_of(2), 6) << "the west gang";
    EXPECT_GE(member_of(3), 6) << "the east gang";
    EXPECT_GE(member_of(0), 3) << "neutral people";
    EXPECT_GE(CountWhere([](const Edict* e) { return e->cast_group == 1 && e->name && e->name[0]; }), 2)
        << "the player's named friends";
    // A missing classname becomes an empty string because strncmp must not be given null.
    EXPECT_GE(CountWhere([](const Edict* e) { return std::strncmp(e->classname ? e->classname : "", "cast_", 5) == 0 &&
                                                     (e->spawnflags & 2) != 0; }),
              2)
        << "hidden characters";

    // The locked-door trigger finds its door and its corner.
    RunFrames(3);
    const Edict* locked = FindClass("ai_locked_door");
    ASSERT_NE(locked, nullptr);
    ASSERT_NE(locked->goal_ent, nullptr);
    EXPECT_STREQ(locked->goal_ent->targetname, "shop_door");
    ASSERT_NE(locked->target_ent, nullptr);
    EXPECT_STREQ(locked->target_ent->targetname, "door_corner");
    EXPECT_STREQ(locked->target_ent->classname, "path_corner") << "a character's corner is a path corner";
}

TEST_F(StreetContentTest, WalkingIntoTheWestTurfAndBackOut) {
    // The info string is copied into an array of the full size because client_connect takes a
    // buffer it may write to.
    char info[MAX_INFO_STRING];
    std::strcpy(info, INFO);
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Edict* player = Ent(1);
    const Edict* west = nullptr;
    for (Edict* t = nullptr; (t = FindClass("ai_territory", t));) {
        if (t->cast_group == 2) west = t;
    }
    ASSERT_NE(west, nullptr);

    // West along y -400 in 16-unit steps, touching what he stands in.
    auto walk = [&](float from, float to) {
        // The sign of the step picks the end test. From 0 to -700 the last point is -688, as -704
        // would be past the end; from -700 back to 0 it is -12.
        const float step = from < to ? 16.0f : -16.0f;
        for (float x = from; (step > 0 ? x <= to : x >= to); x += step) {
            player->s.origin = {x, -400.0f, 24.0f};
            // The player is put down at each point rather than moved by the game, so he is linked
            // there before the triggers around him are looked up.
            g_engine.link_entity(player);
            G_TouchOverlappingTriggers(player);
        }
    };
    walk(0, -700);
    EXPECT_EQ(player->last_territory_touched, west);
    EXPECT_EQ(player->territory_group, 2);
    walk(-700, 0);
    // No frame runs between the two walks, so the territory is forgotten during the walk back
    // itself and not by some later think.
    EXPECT_EQ(player->last_territory_touched, nullptr);
}

}  // namespace
