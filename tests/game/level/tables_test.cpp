// The compile-time tables: the callback registry, the classname table and
// the field tables.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "game/level/level_testing.h"
#include "game/level/callbacks.h"
#include "game/base/fields.h"
#include "game/base/records.h"
#include "game/level/spawn.h"
#include "game/base/utils.h"

namespace {

// Walks the tables through their lookup functions and checks that the answers agree with each
// other and with the structs that the offsets point into. The registry tests count up from number
// 0 until the lookup returns null, so they also require the numbers to have no gaps. The spawn and
// field tests probe chosen keys, and the last test compares struct layouts. No test leaves state
// for another. This empty function has the signature of a think callback but no registry entry,
// which gives the slot test a function that cannot be numbered.
void NotRegistered(Edict*) {}

TEST(CallbackRegistryTest, EveryNameAndFunctionIsUnique) {
    std::set<std::string> names;
    std::set<const void*> functions;
    int count = 0;
    for (const CallbackEntry* e; (e = Callback_ByNumber(count)) != nullptr; ++count) {
        EXPECT_TRUE(names.insert(std::string(e->name)).second) << e->name;
        // Copying the bytes gives a plain pointer value that the set can hold, without a cast
        // between function and object pointers.
        const void* bits = nullptr;
        std::memcpy(&bits, &e->fn, sizeof(bits));
        EXPECT_NE(bits, nullptr) << e->name;
        // A function listed twice would make the lookup from slot to number ambiguous.
        EXPECT_TRUE(functions.insert(bits).second) << e->name << " shares its function";
    }
    // With an empty registry the loop body never runs and nothing above could fail.
    EXPECT_GT(count, 0);
}

TEST(CallbackRegistryTest, LookupsGoBothWays) {
    // After the loop n equals the number of entries, so the last check below probes exactly one
    // past the end.
    int n = 0;
    for (const CallbackEntry* e; (e = Callback_ByNumber(n)) != nullptr; ++n) {
        EXPECT_EQ(Callback_NumberByName(e->name), n);
        EXPECT_EQ(Callback_NumberOfSlot(&e->fn), n);
    }
    // The lookup takes the address of a slot and reads the function stored there, so a local
    // variable serves as well as an entity field.
    SelfFn slot = Think_Delay;
    const int think_delay = Callback_NumberOfSlot(&slot);
    // A failed lookup has to end the test here, because the next line dereferences the entry.
    ASSERT_GE(think_delay, 0);
    EXPECT_EQ(Callback_ByNumber(think_delay)->name, "Think_Delay");
    EXPECT_EQ(Callback_NumberByName("NoSuchFunction"), CALLBACK_UNREGISTERED);
    EXPECT_EQ(Callback_ByNumber(-1), nullptr);
    EXPECT_EQ(Callback_ByNumber(n), nullptr);
}

TEST(CallbackRegistryTest, SlotsRoundTripThroughNumbers) {
    Edict ent{};
    ent.think = Think_Delay;
    const int n = Callback_NumberOfSlot(&ent.think);
    ASSERT_GE(n, 0);

    Edict restored{};
    // The number is stored along with the kind the slot expects. The calls below show that a
    // refused store returns false and keeps the old content.
    EXPECT_TRUE(Callback_StoreInSlot(&restored.think, n, CALLBACK_SELF));
    EXPECT_EQ(restored.think, Think_Delay);

    // A number of another kind, or out of range, leaves the slot alone.
    EXPECT_FALSE(Callback_StoreInSlot(&restored.touch, n, CALLBACK_TOUCH));
    EXPECT_EQ(restored.touch, nullptr);
    EXPECT_FALSE(Callback_StoreInSlot(&restored.think, 100000, CALLBACK_SELF));
    EXPECT_EQ(restored.think, Think_Delay);

    // CALLBACK_NONE is a valid number to store: it clears the slot, and an empty slot maps back to
    // it.
    EXPECT_TRUE(Callback_StoreInSlot(&restored.think, CALLBACK_NONE, CALLBACK_SELF));
    EXPECT_EQ(restored.think, nullptr);
    EXPECT_EQ(Callback_NumberOfSlot(&restored.think), CALLBACK_NONE);

    // A function without an entry is reported differently from an empty slot, so a caller can tell
    // the two apart.
    restored.think = NotRegistered;
    EXPECT_EQ(Callback_NumberOfSlot(&restored.think), CALLBACK_UNREGISTERED);
}

// Two calls in one run must agree, but the value itself is not pinned, so adding a callback does
// not break this test.
TEST(CallbackRegistryTest, HashIsStable) {
    EXPECT_EQ(Callback_RegistryHash(), Callback_RegistryHash());
    EXPECT_NE(Callback_RegistryHash(), 0u);
}

TEST(SpawnTableTest, FindsClassnamesExactly) {
    for (const char* name : {"worldspawn", "props3_cut_pinball_guy_animate", "func_train", "misc_skidrow_radio"}) {
        EXPECT_NE(Spawn_Find(name), nullptr) << name;
    }
    // A match needs the same case and the full length: neither a capital letter nor an extra
    // character is tolerated, and empty or null names find nothing.
    EXPECT_EQ(Spawn_Find("Worldspawn"), nullptr);
    EXPECT_EQ(Spawn_Find("worldspawn2"), nullptr);
    EXPECT_EQ(Spawn_Find(""), nullptr);
    EXPECT_EQ(Spawn_Find(nullptr), nullptr);
}

TEST(FieldTableTest, EntityTableShape) {
    const auto fields = Fields_Entity();
    ASSERT_EQ(fields.size(), static_cast<size_t>(ENTITY_FIELD_COUNT));
    int keys = 0;
    int saved_only = 0;
    int spawn_only = 0;
    for (const FieldDef& f : fields) {
        // An offset counts from the start of SpawnTemp or of Edict depending on this flag, so each
        // entry is held to the size of its own struct.
        const size_t limit = (f.flags & FIELD_FLAG_SPAWN_TEMP) ? sizeof(SpawnTemp) : sizeof(Edict);
        EXPECT_LT(static_cast<size_t>(f.offset), limit) << f.name;
        EXPECT_NE(f.type, FIELD_GAME_STRING) << f.name;
        // The order of the tests matters for an entry with both flags: it counts as saved only.
        // Each entry lands in one counter, so the totals below add up to 59 + 17 + 134 = 210.
        if (f.flags & FIELD_FLAG_NO_SPAWN) {
            ++saved_only;
        } else if (f.flags & FIELD_FLAG_SPAWN_TEMP) {
            ++spawn_only;
        } else {
            ++keys;
        }
    }
    EXPECT_EQ(saved_only, 59);
    EXPECT_EQ(spawn_only, 17);
    EXPECT_EQ(keys, 134);
}

TEST(FieldTableTest, KeysTakeTheFirstMatchThatIsNotSaveOnly) {
    const FieldDef* item = Fields_FindKey("ITEM");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->flags, FIELD_FLAG_SPAWN_TEMP);
    EXPECT_EQ(Fields_FindKey("think"), nullptr);
    // A key need not be named after the member it fills: "episode" lands in count and "rotate" in
    // _color.
    EXPECT_EQ(Fields_FindKey("episode")->offset, static_cast<int>(offsetof(Edict, count)));
    EXPECT_EQ(Fields_FindKey("rotate")->offset, static_cast<int>(offsetof(Edict, _color)));
    EXPECT_EQ(Fields_FindKey("angle")->type, FIELD_YAW);
    // The key counts from one and the array from zero, so filename3 belongs to parts[2].
    EXPECT_EQ(Fields_FindKey("objectbounds_filename3")->offset,
              static_cast<int>(offsetof(Edict, s.parts[2].bounds_file)));
    // This compares addresses, so an entry inserted before index 47 shifts the expected position.
    EXPECT_EQ(Fields_FindKey("deadticks"), &Fields_Entity()[47]);   // the first of the two entries
}

TEST(FieldTableTest, OtherTables) {
    // The size is asserted first because the checks below index up to the last entry.
    ASSERT_EQ(Fields_Level().size(), 6u);
    EXPECT_STREQ(Fields_Level()[0].name, "changemap");
    EXPECT_EQ(Fields_Level()[5].type, FIELD_IGNORE);
    ASSERT_EQ(Fields_Client().size(), 4u);
    EXPECT_EQ(Fields_Client()[0].offset, static_cast<int>(offsetof(GameClient, pers.weapon)));
    ASSERT_EQ(Fields_Sighting().size(), 3u);
    EXPECT_EQ(Fields_Sighting()[0].type, FIELD_FUNCTION);
}

TEST(RecordLayoutTest, HeadsSitWhereTheEngineReadsThem) {
    EXPECT_EQ(offsetof(Edict, owner), offsetof(EdictHeader, owner));
    // The first member after the shared head must start at or beyond the header's size, or the two
    // views would overlap.
    EXPECT_GE(offsetof(Edict, voice_pitch), sizeof(EdictHeader));
    EXPECT_EQ(offsetof(GameClient, ping), offsetof(GameClientHeader, ping));
    EXPECT_GE(offsetof(GameClient, pers), sizeof(GameClientHeader));
}

}  // namespace
