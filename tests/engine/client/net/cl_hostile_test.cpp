// A hostile or broken server: random and cut-short messages end in an
// abort-game or disconnect error or parse cleanly, never in a crash, a read
// outside the message or a write outside the client's tables.
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/client/cl_test_env.h"
#include "engine/foundation/delta.h"

namespace {

class ClHostile : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        cls.state = CONN_CONNECTED;
    }
    static void Reset() {
        Cbuf_Create();
        clenv::ResetClient();
        cls.state = CONN_CONNECTED;
    }
    // Parses the bytes; only the engine's own error may come out, and never
    // the fatal level. The command text a message queued runs too.
    static void Survive(const std::vector<uint8_t>& bytes) {
        try {
            clenv::Parse(bytes);
            Cbuf_ExecuteAll();
        } catch (const ComError& e) {
            EXPECT_NE(e.level, ERROR_FATAL) << e.what();
        }
        Reset();
    }
};

// A valid sign-on and frame, from which cut-short copies are made.
std::vector<uint8_t> ValidStream() {
    clenv::Message m;
    m.Byte(svc_serverdata).Long(PROTOCOL_VERSION).Long(3).Byte(0).String("main").Short(0).String("Level");
    m.Byte(svc_configstring).Short(CONFIG_MODELS + 2).String("*1");
    m.Byte(svc_configstring).Short(CONFIG_LIGHTSOURCES).String("1 2 3 1 1 1 100 0");
    m.Byte(svc_configstring).Short(CONFIG_STRINGPOOLS + 3).String("001002");   // a sign-on copy: no length byte
    EntityState e{};
    e.number = 700;
    e.model_index = 3;
    e.origin = {10, 20, 30};
    e.lights.count = 1;
    uint8_t storage[1024];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    static const EntityState kZero{};
    Msg_WriteDeltaEntity(&kZero, &e, &buf, true, true, false, DELTA_REVISION_BASELINE);
    m.Byte(svc_spawnbaseline).Append(buf);
    m.Byte(svc_sound).Byte(0x08 | 0x04).Byte(1).Short(700 << 3).Short(1).Short(2).Short(3);
    m.Byte(svc_temp_entity).Byte(12).Byte(5).Short(1).Short(2).Short(3).Byte(4).Byte(2);
    m.Byte(svc_frame).Long(5).Long(-1).Byte(0).Byte(2).Byte(1).Byte(1);
    m.Byte(svc_playerinfo).Short(0x0002 | 0x0200 | 0x2000).Short(8).Short(16).Short(24).Short(100).Short(0).Short(0);
    m.Byte(7).Byte(0x01).Byte(0x07).Byte(9).Byte(1).Byte(0x01).Byte(4);   // weapon 7, part 0: model, flags, skin 0
    m.Long(0x3).Short(100).Short(50);
    m.Byte(svc_packetentities);
    SZ_Reset(&buf);
    EntityState e2 = e;
    e2.frame = 4;
    Msg_WriteDeltaEntity(&e, &e2, &buf, true, false, false, 121);
    m.Append(buf).Short(0);
    m.Byte(svc_stufftext).String("precache 3\n");
    return m.bytes;
}

TEST_F(ClHostile, ValidStreamParses) {
    const auto bytes = ValidStream();
    ASSERT_EQ(clenv::ParseError(bytes), "");
    EXPECT_EQ(cls.state, CONN_ACTIVE);
    EXPECT_EQ(cl.frame.entity_count, 1);
    EXPECT_EQ(cl_entities[700].current.frame, 4);
    EXPECT_EQ(cl.frame.player_state.weapon_model, 7);
    EXPECT_EQ(cl.frame.player_state.weapon_parts[0].model_index, 9);
    EXPECT_EQ(cl.frame.player_state.stats[1], 50);
}

TEST_F(ClHostile, CutShortAnywhere) {
    const auto bytes = ValidStream();
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        Survive(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    }
}

// The random rounds run in four quarters of their own seeds, each its own
// test, so that a parallel run spreads them: a round clears the client's
// whole level state (megabytes) and 20000 of them in one row take long.
struct RandomQuarter {
    uint32_t seed;
    int rounds;
};

class ClHostileRandom : public ClHostile, public ::testing::WithParamInterface<RandomQuarter> {};

TEST_P(ClHostileRandom, FlippedBytes) {
    const auto bytes = ValidStream();
    std::mt19937 rng(GetParam().seed);
    for (int round = 0; round < GetParam().rounds; ++round) {
        auto copy = bytes;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f) copy[rng() % copy.size()] = static_cast<uint8_t>(rng());
        Survive(copy);
    }
}

TEST_P(ClHostileRandom, RandomMessages) {
    std::mt19937 rng(GetParam().seed);
    for (int round = 0; round < GetParam().rounds; ++round) {
        std::vector<uint8_t> bytes;
        const int messages = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < messages; ++k) {
            bytes.push_back(static_cast<uint8_t>(rng() % 26));   // mostly real kinds
            const int length = static_cast<int>(rng() % 40);
            for (int i = 0; i < length; ++i) bytes.push_back(static_cast<uint8_t>(rng()));
        }
        Survive(bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Quarters, ClHostileRandom,
                         ::testing::Values(RandomQuarter{99, 5000}, RandomQuarter{5, 5000}, RandomQuarter{7001, 5000},
                                           RandomQuarter{40503, 5000}),
                         [](const auto& row) { return "seed_" + std::to_string(row.param.seed); });

}  // namespace
