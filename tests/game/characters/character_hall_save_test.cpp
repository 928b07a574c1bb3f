// A saved level of the character test hall, taken while every character is
// in the middle of a move, comes back with each character in the same move on
// the same frame, and plays on from there as the level would have.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/ai_local.h"
#include "game/level/save.h"
#include "game/save/save_layout.h"
#include "game/services/cast_routines.h"
#include "support/cm_world.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"
#include "shared/shared_testing.h"

namespace {

struct Pose {
    int slot;
    int move;
    int frame;
    bool operator==(const Pose&) const = default;
};

class CharacterHallSaveTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        base = TextFixture_NewBase("character_hall_save");
        Restart({{"skill", "0"}});
        CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/chartest.bsp");
        CmWorld_ClearLinks();
        Spawn(CM_EntityText(), "chartest");
        RunFrames(3);
    }
    ~CharacterHallSaveTest() override { std::filesystem::remove_all(base); }

    std::vector<Pose> Take() {
        std::vector<Pose> out;
        for (int i = 1; i < exports->num_edicts; ++i) {
            const Edict* e = Ent(i);
            if (e->in_use && (e->server_flags & SERVER_FLAG_CHARACTER) && !e->client) {
                out.push_back({i, Move_Number(e->currentmove), e->s.frame});
            }
        }
        return out;
    }

    std::filesystem::path base;
};

TEST_F(CharacterHallSaveTest, EveryCharacterResumesItsMoveAndFrame) {
    // Each character in another of its moves, a few frames in.
    int n = 0;
    for (int i = 1; i < exports->num_edicts; ++i) {
        Edict* e = Ent(i);
        if (!e->in_use || !(e->server_flags & SERVER_FLAG_CHARACTER) || e->client) {
            continue;
        }
        const CastMove* const choices[] = {e->move_run,         e->move_avoid_walk, e->move_crouch_down,
                                           e->move_evade,       e->move_lside_step, e->move_stand_evade,
                                           e->move_avoid_reverse_walk};
        const CastMove* move = choices[n++ % std::size(choices)];
        AI_SetMove(e, move ? move : e->move_stand, true);
    }
    RunFrames(2);
    const std::vector<Pose> saved = Take();
    ASSERT_GE(saved.size(), 30u);
    for (const Pose& p : saved) {
        EXPECT_GT(p.move, 0) << Ent(p.slot)->classname << ": every move is registered";
    }
    const std::string path = (base / "chartest.sav").string();
    Save_WriteLevel(path.c_str());
    Com_SeedRandom(5);
    RunFrames(6);
    const std::vector<Pose> straight_on = Take();

    // A level is read into a cleared world, as the server loads it.
    CmWorld_ClearLinks();
    exports->read_level(path.c_str());
    EXPECT_EQ(Take(), saved);
    Com_SeedRandom(5);
    RunFrames(6);
    EXPECT_EQ(Take(), straight_on);
}

}  // namespace
