// Zone memory: headers, tags, statistics and the damaged-pointer check.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/common.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "engine/foundation/foundation_testing.h"

namespace {

std::string g_console;
void RecordConsole(const char* text) { g_console += text; }

// Steps back from the user area to the block header in front of it. Valid only for pointers that
// came from the zone and are not yet freed.
ZoneBlock* Header(void* p) {
    return reinterpret_cast<ZoneBlock*>(static_cast<uint8_t*>(p) - ZONE_HEADER_SIZE);
}

class ZoneTest : public ::testing::Test {
protected:
    // Blocks may already be held when a test starts, so the tests compare against these starting
    // counts instead of zero.
    void SetUp() override {
        Z_Init();
        base_blocks = Z_BlockCount();
        base_bytes = Z_BytesInUse();
    }
    int base_blocks = 0;
    int base_bytes = 0;
};

TEST_F(ZoneTest, HeaderCarriesCheckTagAndWholeSize) {
    void* p = Z_Malloc(100, ZONE_TAG_LEVEL);
    const ZoneBlock* h = Header(p);
    EXPECT_EQ(h->check, 0x1D1D);
    EXPECT_EQ(h->tag, ZONE_TAG_LEVEL);
    EXPECT_EQ(h->size, 100 + ZONE_HEADER_SIZE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);   // heap alignment for the user area
    // Newest first: the new block's previous link is the list head, whose
    // next link is the block.
    EXPECT_EQ(h->previous->next, h);
    // The newer block goes in at the head of the list, so its next link must lead to the older
    // one.
    void* q = Z_Malloc(1, 0);
    EXPECT_EQ(Header(q)->next, h);
    Z_Free(q);
    Z_Free(p);
}

TEST_F(ZoneTest, ZeroSizeBlocksAreDistinctAndCountTheirHeader) {
    void* a = Z_Malloc(0, 0);
    void* b = Z_Malloc(0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(Z_BlockCount(), base_blocks + 2);
    // A block of size zero still costs one header, so two of them add exactly two headers to the
    // total.
    EXPECT_EQ(Z_BytesInUse(), base_bytes + 2 * ZONE_HEADER_SIZE);

    Com_Seams().con_add_text = RecordConsole;
    g_console.clear();
    Z_StatsCommand();
    EXPECT_EQ(g_console, std::to_string(Z_BytesInUse()) + " bytes in " + std::to_string(Z_BlockCount()) + " blocks\n");
    Z_Free(a);
    Z_Free(b);
    EXPECT_EQ(Z_BlockCount(), base_blocks);
    EXPECT_EQ(Z_BytesInUse(), base_bytes);
}

TEST_F(ZoneTest, FreeingATagLeavesOtherTagsAndTheirStatistics) {
    void* engine = Z_Malloc(10, ZONE_TAG_ENGINE);
    void* game = Z_Malloc(20, ZONE_TAG_GAME);
    // These pointers are dropped on purpose: the five blocks, 30 to 34 bytes, are released only
    // through their tag.
    for (int i = 0; i < 5; i++) Z_Malloc(30 + i, ZONE_TAG_LEVEL);
    void* odd_tag = Z_Malloc(7, -5);   // any 16-bit tag is accepted
    // What must survive the level tag: 37 user bytes and the headers of three blocks.
    const int kept_bytes = base_bytes + 10 + 20 + 7 + 3 * ZONE_HEADER_SIZE;

    Z_FreeTagged(ZONE_TAG_LEVEL);
    EXPECT_EQ(Z_BlockCount(), base_blocks + 3);
    EXPECT_EQ(Z_BytesInUse(), kept_bytes);
    EXPECT_EQ(Header(engine)->check, ZONE_CHECK);
    EXPECT_EQ(Header(game)->tag, ZONE_TAG_GAME);

    // This releases odd_tag, which must not be freed again afterwards; the block count goes from
    // three above the start to two.
    Z_FreeTagged(-5);
    Z_FreeTagged(ZONE_TAG_LEVEL);   // nothing left of it
    EXPECT_EQ(Z_BlockCount(), base_blocks + 2);
    (void)odd_tag;
    Z_Free(engine);
    Z_Free(game);
    EXPECT_EQ(Z_BytesInUse(), base_bytes);
}

TEST_F(ZoneTest, BlocksAreZeroFilledAlsoAfterReuse) {
    for (int round = 0; round < 3; round++) {
        auto* p = static_cast<uint8_t*>(Z_Malloc(256, 0));
        for (int i = 0; i < 256; i++) ASSERT_EQ(p[i], 0) << "round " << round << " byte " << i;
        // Dirties the block before it is freed. If the heap hands the same memory out in the next
        // round, the zero check fails unless Z_Malloc clears it.
        std::memset(p, 0xAB, 256);
        Z_Free(p);
    }
}

TEST_F(ZoneTest, CopyStringAndNullFree) {
    char* s = Z_CopyString("text");
    EXPECT_STREQ(s, "text");
    // The copy takes no tag argument and is filed under the engine tag, so freeing the level or
    // game tag leaves it alone.
    EXPECT_EQ(Header(s)->tag, ZONE_TAG_ENGINE);
    Z_Free(s);
    Z_Free(nullptr);   // ignored
    EXPECT_EQ(Z_BlockCount(), base_blocks);
}

using ZoneDeathTest = ZoneTest;

TEST_F(ZoneDeathTest, FreeOfADamagedBlockIsFatal) {
    // The statement runs in a child process, so the damaged header and the exit do not touch this
    // process's zone.
    EXPECT_EXIT(
        {
            void* p = Z_Malloc(16, 0);
            Header(p)->check = 0x1234;
            Z_Free(p);
        },
        ::testing::ExitedWithCode(1), "Z_Free: bad magic");
    // Here the check value is still right, so only the links can give the damage away. The block's
    // next link names itself, while its previous link names the newer block, so the two no longer
    // agree.
    EXPECT_EXIT(
        {
            void* p = Z_Malloc(16, 0);
            Z_Malloc(16, 0);
            Header(p)->next = Header(p);   // links overwritten, check value intact
            Z_Free(p);
        },
        ::testing::ExitedWithCode(1), "Z_Free: bad magic");
}

TEST_F(ZoneDeathTest, ImpossibleSizesAreFatal) {
    EXPECT_EXIT(Z_Malloc(-1, 0), ::testing::ExitedWithCode(1), "Z_Malloc: failed on allocation of");
    // Adding the header to INT32_MAX does not fit in a 32-bit int, so this size has to be refused
    // just like a negative one.
    EXPECT_EXIT(Z_Malloc(INT32_MAX, 0), ::testing::ExitedWithCode(1), "Z_Malloc: failed on allocation of");
}

}  // namespace
