// Teleporter pads: the pad and its trigger, a player put at the destination
// facing its way (whatever stood there is killed), and the touches that do
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/world/world_teleport.h"
#include "shared/entity_events.h"
#include "support/world_fixture.h"

namespace {

// Calls the touch function of a teleporter's trigger directly and checks where the toucher ends
// up, which way it faces and what dies at the far end. SpawnPads has to run first, as it loads the
// map and fills the pad and trigger pointers; Player then places a client on that pad. The refusal
// tests use the same calls and check that nothing moved.
class TeleportTest : public WorldTest {
protected:
    // The pad and its destination are joined only by the name "there". The function returns void
    // because ASSERT_TRUE can be used only in such functions.
    void SpawnPads(const std::string& extra = "") {
        LoadGameMap("mover_hall",
                    WORLD_BLOCK +
                        EntityBlock("misc_teleporter", {{"origin", "-200 0 24"}, {"target", "there"}}) +
                        EntityBlock("misc_teleporter_dest",
                                    {{"origin", "300 100 24"}, {"angles", "0 90 0"}, {"targetname", "there"}}) +
                        extra);
        pad = FindClass("misc_teleporter");
        trigger = FindClass("teleporter_trigger");
        ASSERT_TRUE(pad && trigger);
    }

    // A player in the first client slot, standing on the pad.
    Edict* Player() {
        Edict* player = Ent(1);
        player->in_use = 1;
        player->client = &game.clients[0];
        player->classname = "player";
        player->s.origin = {-200, 0, 24};
        player->mins = {-16, -16, -24};
        player->maxs = {16, 16, 32};
        player->solid = SOLID_BBOX;
        player->velocity = {100, 0, 0};
        // The body's yaw of 10 and the command's yaw of 30 differ on purpose, so the test can tell
        // which of them enters the turn.
        player->s.angles = {0, 10, 0};
        player->client->resp.cmd_angles = {0, 30, 0};
        player->client->ps.view_angles = {0, 10, 0};
        // Linking comes after the origin, bounds and solidity are set, because the engine works
        // out the entity's place in the world from them.
        g_engine.link_entity(player);
        return player;
    }

    Edict* pad = nullptr;
    Edict* trigger = nullptr;
};

TEST_F(TeleportTest, PadAndTrigger) {
    SpawnPads();
    EXPECT_EQ(pad->s.skin, 1);
    EXPECT_EQ(pad->s.effects, 0x20000);
    EXPECT_NE(pad->s.sound, 0);
    EXPECT_EQ(pad->solid, SOLID_BBOX);
    EXPECT_EQ(trigger->owner, pad);
    EXPECT_EQ(trigger->solid, SOLID_TRIGGER);
    EXPECT_STREQ(trigger->target, "there");
    EXPECT_EQ(trigger->s.origin, pad->s.origin);
    const Edict* dest = FindClass("misc_teleporter_dest");
    // The destination has the same kind of base but skin 0, where the pad has skin 1.
    EXPECT_EQ(dest->s.skin, 0);
    EXPECT_EQ(dest->maxs, (Vector3{32, 32, -16}));
}

TEST_F(TeleportTest, PlayerArrivesFacingTheDestinationAndKillsWhatStoodThere) {
    SpawnPads();
    Edict* player = Player();
    // Stands within the box the player will fill on arrival, which reaches from 10 to 66 in
    // height.
    Edict* victim = SpawnCharacter({300, 100, 40});
    victim->damage_mode = 1;
    trigger->touch(trigger, player, nullptr, nullptr);
    // The player is put 10 units above the destination's origin, while old_origin keeps the
    // destination's own height of 24.
    EXPECT_EQ(player->s.origin, (Vector3{300, 100, 34}));
    EXPECT_EQ(player->s.old_origin, (Vector3{300, 100, 24}));
    EXPECT_EQ(player->velocity, (Vector3{0, 0, 0}));
    EXPECT_EQ(player->s.event, EVENT_TELEPORT);
    EXPECT_EQ(pad->s.event, EVENT_TELEPORT);
    EXPECT_EQ(player->client->ps.move.move_timer, 20);
    EXPECT_NE(player->client->ps.move.move_flags & MOVE_TELEPORTED, 0);
    // Destination yaw 90 against the command's 30: 60 degrees of a turn.
    EXPECT_EQ(player->client->ps.move.angle_offsets[1], static_cast<int16_t>(60 * 65536 / 360));
    EXPECT_EQ(player->client->ps.move.angle_offsets[0], 0);
    // The angles are zeroed although the destination faces 90, because the turn is carried by the
    // offset above.
    EXPECT_EQ(player->s.angles, (Vector3{0, 0, 0}));
    EXPECT_EQ(player->client->ps.view_angles, (Vector3{0, 0, 0}));
    EXPECT_EQ(player->client->aim_angles, (Vector3{0, 0, 0}));
    EXPECT_LE(victim->health, 0);
    EXPECT_EQ(g_means_of_death, MOD_TELEFRAG);
}

TEST_F(TeleportTest, TouchesThatDoNothing) {
    SpawnPads();
    Edict* walker = SpawnCharacter({-200, 0, 24});
    trigger->touch(trigger, walker, nullptr, nullptr);
    EXPECT_EQ(walker->s.origin, (Vector3{-200, 0, 24})) << "characters are not teleported";

    Edict* player = Player();
    // Changed on the trigger alone: the touch looks up the trigger's target, not the pad's.
    trigger->target = "nowhere";
    trigger->touch(trigger, player, nullptr, nullptr);
    EXPECT_TRUE(Fake().Printed("Couldn't find destination\n"));
    EXPECT_EQ(player->s.origin, (Vector3{-200, 0, 24}));
}

TEST_F(TeleportTest, PadWithoutTargetIsRemoved) {
    // Loads the map directly because SpawnPads asserts that a pad and a trigger exist. Without a
    // target neither of them may remain.
    LoadGameMap("mover_hall", WORLD_BLOCK + EntityBlock("misc_teleporter", {{"origin", "0 0 24"}}));
    EXPECT_TRUE(Fake().Printed("teleporter without a target.\n"));
    EXPECT_EQ(CountClass("misc_teleporter"), 0);
    EXPECT_EQ(CountClass("teleporter_trigger"), 0);
}

}  // namespace
