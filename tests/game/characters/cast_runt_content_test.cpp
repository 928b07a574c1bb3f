// The character test hall as the sample game ships it
// (content/maps/chartest.map): the runt carrying the flashlight walks north
// along the east wall to its goal on the level's own frames, casting the
// beam's spot ahead of it, and drops the flashlight when it dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "support/cm_world.h"
#include "support/game_fixture.h"

namespace {

class LightCarrierHallTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Restart({{"maxclients", "2"}, {"coop", "1"}});
        CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/chartest.bsp");
        CmWorld_ClearLinks();
        Spawn(CM_EntityText(), "chartest");
        RunFrames(2);
    }

    // The hall's runt that carries the flashlight.
    Edict* Carrier() {
        const ItemDef* light = Item_FindByClassname("item_flashlight");
        for (Edict* e = FindClass("cast_runt"); e; e = FindClass("cast_runt", e)) {
            if (light && e->item == light) {
                return e;
            }
        }
        return nullptr;
    }
};

TEST_F(LightCarrierHallTest, ItWalksToItsGoalWithTheBeamAndDropsTheLightWhenItDies) {
    Edict* runt = Carrier();
    ASSERT_NE(runt, nullptr) << "no runt carries the flashlight";
    const float start_y = runt->s.origin[1];
    int spots = 0;
    int ahead = 0;
    for (int frame = 0; frame < 600 && runt->s.origin[1] < start_y + 600.0f; ++frame) {
        RunFrames(1);
        for (Edict* s = FindClass("light_spot"); s; s = FindClass("light_spot", s)) {
            ++spots;
            // The beam goes out north from the runt, along the wall.
            ahead += std::abs(s->s.origin[0] - runt->s.origin[0]) < 64.0f && s->s.origin[1] > runt->s.origin[1];
        }
    }
    EXPECT_GT(runt->s.origin[1], start_y + 600.0f) << "it stopped at " << runt->s.origin[1];
    EXPECT_GT(spots, 20);
    EXPECT_GT(ahead * 2, spots) << "most spots lie ahead of it";

    Combat_Damage(runt, Ent(0), Ent(0), nullptr, runt->s.origin, nullptr, 1000, 0, 0, 0);
    RunFrames(2);
    EXPECT_NE(FindClass("item_flashlight"), nullptr) << "the flashlight lies where it fell";
}

}  // namespace
