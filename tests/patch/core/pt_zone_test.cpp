// The zone lock: with the library's lock in the record, a loader thread and
// the main thread allocate, free and free whole tags at once without losing
// a block or a byte; the chain's counters agree with what is live.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/zone.h"
#include "engine/foundation/foundation_testing.h"
#include "patch/core/pt_zone.h"
#include "patch/core/core_testing.h"

namespace {

// The lock with the kernel's process barrier (the main thread's side takes
// no locked instruction) and without it (one exchanged word for all).
enum class LockForm { Word, Barrier };

class PtZoneTest : public ::testing::TestWithParam<LockForm> {
protected:
    void SetUp() override {
        Z_Init();
        saved_ = engine_patch_record.sound.hooks;
        engine_patch_record.sound.hooks.zone_lock = Patch_ZoneLock;
        Patch_ZoneSetMainThread(GetParam() == LockForm::Barrier);
        if (GetParam() == LockForm::Barrier) {
            ASSERT_TRUE(Patch_ZoneUsesBarrier()) << "no process barrier here";
        }
    }
    void TearDown() override { engine_patch_record.sound.hooks = saved_; }
    PatchSoundHooks saved_{};
};

TEST_P(PtZoneTest, TwoThreadsKeepTheChainWhole) {
    const int blocks = Z_BlockCount(), bytes = Z_BytesInUse();
    constexpr int ROUNDS = 20000;
    std::atomic<bool> go{false};
    // The loader's side: pairs of its own tag, some kept and freed by tag.
    std::thread loader([&] {
        while (!go.load()) std::this_thread::yield();
        std::vector<void*> kept;
        for (int i = 0; i < ROUNDS; ++i) {
            void* p = Z_Malloc(16 + i % 200, 7);
            if (i % 3 == 0) {
                kept.push_back(p);
            } else {
                Z_Free(p);
            }
            if (kept.size() > 50) {
                for (void* k : kept) Z_Free(k);
                kept.clear();
            }
        }
        for (void* k : kept) Z_Free(k);
    });
    go = true;
    for (int i = 0; i < ROUNDS; ++i) {
        void* p = Z_Malloc(24 + i % 300, 9);
        static_cast<char*>(p)[0] = 1;
        if (i % 5 == 0) continue;   // left for the tag free
        Z_Free(p);
        if (i % 1000 == 999) Z_FreeTagged(9);
        (void)Z_BlockCount();
    }
    Z_FreeTagged(9);
    loader.join();
    EXPECT_EQ(Z_BlockCount(), blocks);
    EXPECT_EQ(Z_BytesInUse(), bytes);
}

// A bad free raises its fatal error with the lock given back: the fatal
// path's own frees and prints do not wait on it.
using PtZoneDeathTest = PtZoneTest;
TEST_P(PtZoneDeathTest, ABadFreeDoesNotHoldTheLock) {
    EXPECT_EXIT(
        {
            void* p = Z_Malloc(16, 0);
            reinterpret_cast<ZoneBlock*>(static_cast<uint8_t*>(p) - ZONE_HEADER_SIZE)->check = 0x1234;
            Z_Free(p);
        },
        ::testing::ExitedWithCode(1), "Z_Free: bad magic");
    void* p = Z_Malloc(8, 1);   // and in this process the lock is free
    Z_Free(p);
}

// The main thread holding the lock keeps another thread out until it lets
// go, and the other way round; another thread that claims to be the main
// one after the set-up still takes the other threads' side.
TEST_P(PtZoneTest, EachSideWaitsForTheOther) {
    struct Case {
        bool main_holds;
        bool other_claims_main;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(::testing::Message() << "main holds " << c.main_holds << ", other claims " << c.other_claims_main);
        void* p = Z_Malloc(8, 1);
        std::atomic<int> stage{0};
        std::atomic<bool> freed{false};
        std::thread other([&] {
            if (c.other_claims_main) Patch_ZoneSetMainThread(GetParam() == LockForm::Barrier);
            if (!c.main_holds) {
                uint32_t* word = Patch_ZoneLock();
                stage = 1;
                while (stage.load() != 2) std::this_thread::yield();
                Patch_ZoneUnlock(word);
                return;
            }
            while (stage.load() != 1) std::this_thread::yield();
            Z_Free(p);
            freed = true;
        });
        if (c.main_holds) {
            uint32_t* word = Patch_ZoneLock();
            stage = 1;
            for (int i = 0; i < 200 && !freed.load(); ++i) std::this_thread::yield();
            EXPECT_FALSE(freed.load());
            Patch_ZoneUnlock(word);
            other.join();
            EXPECT_TRUE(freed.load());
        } else {
            while (stage.load() != 1) std::this_thread::yield();
            std::atomic<bool> done{false};
            std::thread release([&] {
                for (int i = 0; i < 200; ++i) std::this_thread::yield();
                done = true;
                stage = 2;
            });
            Z_Free(p);   // waits for the other thread's unlock
            EXPECT_TRUE(done.load()) << "the main thread went in while the other held the lock";
            release.join();
            other.join();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PtZoneTest, ::testing::Values(LockForm::Word, LockForm::Barrier));
INSTANTIATE_TEST_SUITE_P(Forms, PtZoneDeathTest, ::testing::Values(LockForm::Word, LockForm::Barrier));

}  // namespace
