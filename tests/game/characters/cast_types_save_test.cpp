// The seated thug, the seated bum and the dog saved in every one of their
// moves: the level comes back with each in the same move at the same frame,
// and every move's frames lie within the type's animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_bum_sit.h"
#include "game/characters/cast_dog.h"
#include "game/characters/cast_thug_sit.h"
#include "game/level/save.h"
#include "game/save/save_layout.h"
#include "game/services/cast_routines.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"

namespace {

// Pairs each class name with its move table and the last frame of its models, and runs two checks
// over all the rows. One walks the static tables and tests frame ranges and the move numbering in
// both directions. The other places one character of each type, then writes and reads the level
// once per move.
struct TypeRow {
    const char* classname;
    const CastMove* moves;
    int count;
    int last_frame;   // the highest frame of the type's models
};

constexpr TypeRow TYPES[] = {
    {"cast_thug_sit", CAST_THUG_SIT_MOVES, TS_MOVE_COUNT, 983},
    {"cast_bum_sit", CAST_BUM_SIT_MOVES, BUM_MOVE_COUNT, 237},
    {"cast_dog", CAST_DOG_MOVES, DOG_MOVE_COUNT, 164},
};

class CastTypesSaveTest : public WorldTest {
protected:
    void SetUp() override {
        // The folder is removed in the destructor, which gtest runs after TearDown, so it outlasts
        // the game's own shutdown.
        base = TextFixture_NewBase("cast_types_save");
        WorldTest::SetUp();
    }
    ~CastTypesSaveTest() override { std::filesystem::remove_all(base); }

    std::filesystem::path base;
};

TEST_F(CastTypesSaveTest, EveryMoveLiesInTheAnimationAndIsNumbered) {
    for (const TypeRow& t : TYPES) {
        for (int m = 0; m < t.count; ++m) {
            const CastMove& move = t.moves[m];
            // A move may play backwards with last_frame below first_frame, so the lower and higher
            // ends are sorted out before the range check.
            EXPECT_GE(std::min(move.first_frame, move.last_frame), 0) << t.classname << " move " << m;
            EXPECT_LE(std::max(move.first_frame, move.last_frame), t.last_frame) << t.classname << " move " << m;
            ASSERT_NE(move.frames, nullptr) << t.classname << " move " << m;
            const int number = Move_Number(&move);
            EXPECT_GT(number, 0) << t.classname << " move " << m;
            // The number has to lead back to the very same table entry, so two moves can't share
            // one.
            EXPECT_EQ(Move_ByNumber(number), &move) << t.classname << " move " << m;
        }
    }
}

TEST_F(CastTypesSaveTest, ALevelSavedInEachMoveResumesMoveAndFrame) {
    LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("cast_thug_sit", {{"origin", "-500 -100 24"}}) +
                                   EntityBlock("cast_bum_sit", {{"origin", "-300 300 24"}}) +
                                   EntityBlock("cast_dog", {{"origin", "600 -100 24"}}));
    RunFrames(3);
    const std::string path = (base / "types.sav").string();
    for (const TypeRow& t : TYPES) {
        const Edict* found = FindClass(t.classname);
        ASSERT_NE(found, nullptr) << t.classname;
        // The slot number is kept, not the pointer, and the entity is looked up again after each
        // load.
        const int slot = G_EntityNumber(found);
        for (int m = 0; m < t.count; ++m) {
            Edict* e = Ent(slot);
            const CastMove* move = &t.moves[m];
            // One frame in from the start, in playing direction, so a load that merely restarted
            // the move would be noticed. A move from 10 to 5 is saved at 9.
            const int frame = move->last_frame >= move->first_frame ? move->first_frame + 1 : move->first_frame - 1;
            e->currentmove = move;
            e->s.frame = frame;
            Save_WriteLevel(path.c_str());
            // Wiped between write and read, so the values checked below can only come from the
            // file.
            e->currentmove = nullptr;
            e->s.frame = 0;
            exports->read_level(path.c_str());
            e = Ent(slot);
            ASSERT_STREQ(e->classname, t.classname);
            EXPECT_EQ(e->currentmove, move) << t.classname << " move " << m;
            EXPECT_EQ(e->s.frame, frame) << t.classname << " move " << m;
        }
    }
}

}  // namespace
