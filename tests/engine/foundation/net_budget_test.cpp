// Budgets per remote host, driven by a test clock: a full table of hosts,
// newcomers that must share the overflow budget, and a newcomer taking the
// place of a host that has been quiet long enough.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/foundation/net.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"

namespace {

uint32_t g_now = 0;
uint32_t TestClock() { return g_now; }

constexpr int kBurst = 3;
constexpr int kRefillMs = 10000;

NetAddress Host(int n) {
    NetAddress a{};
    a.kind = NETADR_IP;
    a.ip[0] = 10;
    a.ip[2] = static_cast<uint8_t>(n >> 8);
    a.ip[3] = static_cast<uint8_t>(n);
    a.port = 27901;
    return a;
}

class NetBudget : public ::testing::Test {
protected:
    void SetUp() override {
        Sys_SetClock(TestClock);
        g_now = 1000;
        Sys_ElapsedMs();
        table = BudgetTable{{}, {}, kBurst, kRefillMs, nullptr};
    }
    void TearDown() override { Sys_SetClock(nullptr); }
    // Each of the first hosts spends one token: the table is full.
    void FillTable() {
        for (int n = 0; n < BUDGET_HOSTS; ++n) ASSERT_TRUE(NET_BudgetTake(&table, Host(n)));
    }
    BudgetTable table{};
};

TEST_F(NetBudget, NewcomersToAFullTableShareOneBudgetThatIsCheckedLikeAnyOther) {
    FillTable();
    const NetAddress outsider = Host(BUDGET_HOSTS);
    for (int i = 0; i < kBurst; ++i) {
        EXPECT_TRUE(NET_BudgetLeft(&table, outsider)) << i;
        EXPECT_TRUE(NET_BudgetTake(&table, outsider)) << i;
    }
    struct Case {
        const char* who;
        NetAddress host;
        bool left;
    };
    const Case cases[] = {
        {"the outsider that spent the shared budget", outsider, false},
        {"another newcomer", Host(BUDGET_HOSTS + 1), false},
        {"a host in the table", Host(0), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NET_BudgetLeft(&table, c.host), c.left) << c.who;
        EXPECT_EQ(NET_BudgetTake(&table, c.host), c.left) << c.who;
    }
    // One token comes back to the shared budget after the refill time.
    g_now += kRefillMs;
    EXPECT_TRUE(NET_BudgetLeft(&table, Host(BUDGET_HOSTS + 2)));
    EXPECT_TRUE(NET_BudgetTake(&table, Host(BUDGET_HOSTS + 2)));
    EXPECT_FALSE(NET_BudgetLeft(&table, outsider));
}

TEST_F(NetBudget, ANewcomerTakesTheEntryOfAHostQuietLongEnoughToBeWhole) {
    FillTable();
    const NetAddress newcomer = Host(BUDGET_HOSTS);
    g_now += kBurst * kRefillMs - 1;
    for (int n = 1; n < BUDGET_HOSTS; ++n) NET_BudgetTake(&table, Host(n));   // all but host 0 busy again
    // The shared budget spent, so that only an entry of its own would do.
    while (NET_BudgetTake(&table, Host(BUDGET_HOSTS + 1))) {
    }
    EXPECT_FALSE(NET_BudgetLeft(&table, newcomer)) << "host 0 has not got its whole budget back yet";
    g_now += 1;
    EXPECT_TRUE(NET_BudgetLeft(&table, newcomer));
    for (int i = 0; i < kBurst; ++i) EXPECT_TRUE(NET_BudgetTake(&table, newcomer)) << i;
    EXPECT_FALSE(NET_BudgetLeft(&table, newcomer));
}

}  // namespace
