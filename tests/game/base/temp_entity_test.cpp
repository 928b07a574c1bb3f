// The game's temporary-entity writer: each kind's values go out in the order
// of the shared payload table, and values that do not fit the kind's row
// write nothing at all (the client would read the rest of the frame out of
// step).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/base/temp_entity.h"
#include "support/game_fixture.h"

namespace {

using Writes = std::vector<std::string>;

// Each test calls the writer directly and reads back what the fake engine queued: one short text
// per value, with a letter for its type and then the value. Both the queue and the developer
// messages are emptied after the game starts, so a test sees only its own output.
class TempEntityTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Fake().dev_prints.clear();
        Fake().pending_writes.clear();
    }
    // Empties the queue as it reads it, so each case is compared with its own writes alone.
    Writes Take() {
        Writes w = Fake().pending_writes;
        Fake().pending_writes.clear();
        return w;
    }
};

const Vector3 AT = {10, 20, 30};
const Vector3 UP = {0, 0, 1};

TEST_F(TempEntityTest, TheValuesGoOutInTheOrderOfTheKindsRow) {
    struct Case {
        const char* name;
        // Held as a function so that the write happens inside the loop, just before its queue is
        // taken.
        std::function<bool()> write;
        Writes writes;
    };
    // Every list opens with byte 4 and the kind's number, and the row's values follow. A null
    // direction is accepted and still written, keeping the later values in step.
    const Case cases[] = {
        {"gunshot", [] { return TE_Write(TE_GUNSHOT, {AT, UP}); }, {"b 4", "b 0", "p 10 20 30", "d"}},
        {"splash", [] { return TE_Write(TE_SPLASH, {8, AT, UP, 3}); },
         {"b 4", "b 12", "b 8", "p 10 20 30", "d", "b 3"}},
        {"null direction", [] { return TE_Write(TE_GIB_BURST, {AT, static_cast<const Vector3*>(nullptr), 20, 0, 16, 200}); },
         {"b 4", "b 55", "p 10 20 30", "d", "b 20", "b 0", "b 16", "b 200"}},
        {"shorts", [] { return TE_Write(TE_SNOW, {AT, 300, 1, 2, 3}); },
         {"b 4", "b 37", "p 10 20 30", "s 300", "s 1", "s 2", "s 3"}},
        {"angles", [] { return TE_Write(TE_SURFACE_MARK, {1, 2, 3, AT, TentAngle{90}, TentAngle{180}}); },
         {"b 4", "b 43", "b 1", "b 2", "b 3", "p 10 20 30", "a 90", "a 180"}},
        {"no payload", [] { return TE_Write(TE_EMPTY_FIRST, {}); }, {"b 4", "b 40"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.write()) << c.name;
        EXPECT_EQ(Take(), c.writes) << c.name;
    }
    EXPECT_TRUE(Fake().dev_prints.empty());
}

TEST_F(TempEntityTest, ValuesThatDoNotFitTheRowWriteNothing) {
    struct Case {
        const char* name;
        bool written;
    };
    // All the calls run while this array is being filled, so the two checks after the loop cover
    // them together.
    const Case cases[] = {
        {"a value short", TE_Write(TE_GUNSHOT, {AT})},
        {"a value over", TE_Write(TE_GUNSHOT, {AT, UP, 5})},
        {"a number for a point", TE_Write(TE_SPLASH, {8, 8, UP, 3})},
        {"a point for a number", TE_Write(TE_BLOOD, {AT, UP})},
        {"a null point", TE_Write(TE_FIREBALL, {static_cast<const Vector3*>(nullptr)})},
        {"a number for an angle", TE_Write(TE_SURFACE_MARK, {1, 2, 3, AT, 90, 180})},
        {"a kind past the list", TE_Write(TE_KIND_LIMIT, {AT})},
        {"a negative kind", TE_Write(-1, {AT})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.written) << c.name;
    }
    EXPECT_TRUE(Take().empty());
    // One developer message for each refused call, so no refusal passes silently.
    EXPECT_EQ(Fake().dev_prints.size(), std::size(cases));
}

}  // namespace
