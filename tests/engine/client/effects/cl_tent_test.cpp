// Temporary entities: every kind byte 0-58 against the payload reader the
// client used before effects existed (bytes consumed), the null renderer's
// call log, the recorded sounds and what lands in the particle, emitter and
// explosion tables; cut-off payloads; the parental lock; splash colours; the
// weather, steam and fireworks bounds; the per-frame tables; the sample
// game's pack against every sound, model and effect picture they name.
#include <cmath>
#include <regex>

#include "tests/engine/client/effects/fx_test_env.h"
#include "renderer/gl/gl_fx_kinds.h"
#include "support/pack_names.h"
#include "support/pm_fixture.h"
#include "support/test_client.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/net/cl_parse.h"
#include "shared/shared_testing.h"
#include "engine/client/effects/effects_testing.h"

namespace {

using namespace fxenv;

// Where the effects happen: inside box_room, seen from its middle.
constexpr Vector3 kAt{120, 90, 40};
// Level with kAt and 60 units from it along x, so a kind that carries two positions gets two
// distinct ends.
constexpr Vector3 kAt2{60, 90, 40};
constexpr Vector3 kAt3{0, 0, 8};
const Vector3 kView{0, 0, 64};

// The direction travels as one byte, an index into msg_directions. The search wants a z of exactly
// 1 and falls back to index 0 when no entry has it.
int UpIndex() {
    for (int i = 0; i < NUM_VERTEX_NORMALS; ++i)
        if (msg_directions[i][2] == 1) return i;
    return 0;
}

// The payload of a kind from its layout: positions kAt, kAt2, kAt3, the
// direction straight up, the bytes and shorts given (then 4 and 5).
void WritePayload(Message& m, const char* layout, const std::vector<int>& bytes, const std::vector<int>& shorts) {
    // np is not checked against this array, so a layout may hold at most three 'p'.
    const Vector3 pos[3] = {kAt, kAt2, kAt3};
    size_t np = 0, nb = 0, ns = 0;
    for (const char* c = layout; *c; ++c) {
        switch (*c) {
            case 'p': {
                const Vector3& p = pos[np++];
                m.Pos(p[0], p[1], p[2]);
                break;
            }
            case 'd': m.Byte(UpIndex()); break;
            // Values are taken in order, and 4 stands in once they run out: {6, 0x50} fills the
            // first two 'b' places and any later one gets 4. A row therefore lists only the bytes
            // that matter to it.
            case 'b': m.Byte(nb < bytes.size() ? bytes[nb++] : 4); break;
            case 's': m.Short(ns < shorts.size() ? shorts[ns++] : 5); break;
            // Any other layout letter stands for one byte, written as 16.
            default: m.Byte(16); break;
        }
    }
}

// The renderer calls in a null renderer log: effect kinds, "W" for a world effect.
std::string RendererCalls(const std::string& log) {
    // Walks the log line by line and keeps the two calls of interest in their order, joined by
    // spaces. Two spawns of kind 8 give "8 8"; a log without such calls gives an empty string.
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        // The last line may lack its newline; it then runs to the end of the log.
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        // Moves on before the line is judged, because the continue below would otherwise loop on
        // the same line for ever.
        at = end + 1;
        std::string item;
        // The prefix with its space is 20 characters long, so the kind is the text from there to
        // the next space.
        if (line.rfind("SpawnParticleEffect ", 0) == 0)
            item = line.substr(20, line.find(' ', 20) - 20);
        else if (line.rfind("PlaceWorldEffect", 0) == 0)
            item = "W";
        else
            continue;
        out += (out.empty() ? "" : " ") + item;
    }
    return out;
}

// A slot whose kind is 0 is free. Only the first used slot in table order is reported, so the
// table must be reset before the entity under test is parsed.
int FirstSlotKind() {
    for (const ExplosionSlot& ex : cl_tents.explosions)
        if (ex.kind) return ex.kind;
    return 0;
}
int SlotCount() {
    int n = 0;
    for (const ExplosionSlot& ex : cl_tents.explosions) n += ex.kind ? 1 : 0;
    return n;
}

// What one kind is expected to do. The counts are ranges because some kinds draw them at random;
// equal ends demand an exact number.
struct TentRow {
    int kind;
    std::vector<int> bytes;
    std::vector<int> shorts;
    const char* renderer;   // regex over the renderer calls; nullptr: the kind is refused
    const char* sounds;     // regex over the sound names
    int particles_min, particles_max;
    int emitters_min, emitters_max;
    int weather;
    int slot_kind;          // kind of the explosion slot made, 0 none
};

// The group is optional, so silence passes as well as one of the three ricochets. The whole joined
// string must match, so two sounds at once would fail.
const char* const kRic = "(weapons/ric[123]\\.wav)?";
// Four spawns, each of a kind from 71 to 79 picked at random.
const char* const kBlood4 = "7[1-9] 7[1-9] 7[1-9] 7[1-9]";

// Built once on the first call and shared by the payload test and the pack test. A new kind needs
// its row here, as the payload test compares the number of rows with TENT_KINDS.
const std::vector<TentRow>& Rows() {
    static const std::vector<TentRow> rows = {
        {0, {}, {}, "8 8", kRic, 0, 0, 0, 0, 0, 0},
        {1, {}, {}, "8 8", kRic, 0, 0, 3, 8, 0, 0},
        {2, {}, {}, kBlood4, "", 0, 0, 0, 0, 0, 0},
        {3, {}, {}, "", "", 40, 40, 0, 0, 0, EXPLOSION_FADE},
        {4, {}, {}, "23 23 23 23 23 23 23 23", "", 0, 0, 5, 10, 0, 0},
        {5, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {6, {}, {}, "111 110", "world/explosion1\\.wav", 0, 0, 4, 4, 0, EXPLOSION_BLAST},
        {7, {}, {}, "", "world/explosion1\\.wav", 256, 256, 0, 0, 0, EXPLOSION_BLAST},
        {8, {}, {}, "", "", 0, 0, 0, 0, 0, EXPLOSION_BLAST},
        {9, {}, {}, "", "world/explosion1\\.wav", 256, 256, 0, 0, 0, EXPLOSION_BLAST},
        {10, {}, {}, "", "(weapons/ric1\\.wav)?", 0, 0, 3, 18, 0, 0},
        {11, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {12, {4, 4}, {}, "", "", 4, 4, 0, 0, 0, 0},
        {13, {}, {}, "", "", 2, 2, 0, 0, 0, 0},
        {14, {}, {}, "", "", 40, 40, 0, 0, 0, 0},
        {15, {}, {}, "", "", 40, 40, 0, 0, 0, 0},
        {16, {}, {}, "", kRic, 0, 0, 0, 0, 0, 0},
        {17, {6, 0x50}, {}, "", "", 6, 6, 0, 0, 0, 0},
        {18, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {19, {}, {}, "", "world/explosion1\\.wav", 0, 0, 0, 0, 0, EXPLOSION_BLAST},
        {20, {}, {}, "", "world/explosion1\\.wav", 256, 256, 0, 0, 0, EXPLOSION_BLAST},
        {21, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {22, {}, {}, "", "", 0, 0, 0, 0, 0, EXPLOSION_BLAST},
        {23, {}, {}, "", "", 256, 256, 0, 0, 0, 0},
        {24, {}, {}, "", "misc/bigtele\\.wav", 4096, 4096, 0, 0, 0, 0},
        {25, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {26, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {27, {5, 0x40}, {}, "", "", 5, 5, 0, 0, 0, EXPLOSION_FLASH},
        {28, {}, {}, "", "", 30, 30, 0, 0, 0, 0},
        {29, {}, {}, "", "", 40, 40, 0, 0, 0, 0},
        {30, {}, {}, "", "", 256, 256, 0, 0, 0, EXPLOSION_BLAST},
        {31, {7, 0x50}, {}, "", "", 7, 7, 0, 0, 0, 0},
        {32, {}, {}, "9", "", 0, 0, 0, 0, 0, 0},
        {33, {}, {}, "8", "", 0, 0, 0, 0, 0, 0},
        {34, {}, {}, "11[01]", "", 0, 0, 0, 0, 0, 0},
        {35, {}, {}, nullptr, "", 0, 0, 0, 0, 0, 0},
        {36, {}, {}, nullptr, "", 0, 0, 0, 0, 0, 0},
        {37, {}, {5, 16, 16, 32}, "", "", 0, 0, 0, 0, 5, 0},
        {38, {}, {6, 16, 16, 32, 99}, "", "", 0, 0, 0, 0, 6, 0},
        {39, {}, {}, nullptr, "", 0, 0, 0, 0, 0, 0},
        {40, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {41, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {42, {}, {}, "", "", 1, 1, 0, 0, 0, 0},
        {43, {4, 8, 8}, {}, "4", "", 0, 0, 0, 0, 0, 0},
        {44, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {45, {}, {}, "20 111 110 116", "world/explosion1\\.wav", 0, 0, 0, 0, 0, EXPLOSION_BLAST},
        {46, {}, {}, "20 111 110 116", "world/explosion1\\.wav", 0, 0, 0, 0, 0, EXPLOSION_BLAST},
        {47, {}, {}, "111 110", "world/explosion1\\.wav", 0, 0, 0, 0, 0, EXPLOSION_BLAST},
        {48, {}, {}, "8 8", kRic, 0, 0, 0, 0, 0, 0},
        {49, {}, {}, "", "", 0, 0, 4, 4, 0, 0},
        {50, {3, 2}, {}, "10 10 10 10 10 10", "", 0, 0, 0, 0, 0, 0},
        {51, {}, {}, "8", "", 0, 0, 0, 0, 0, 0},
        {52, {}, {}, "8 8", "", 0, 0, 0, 0, 0, 0},
        {53, {}, {}, "", "", 0, 0, 0, 0, 0, 0},
        {54, {}, {}, "W", "", 0, 0, 0, 0, 0, 0},
        {55, {3, 10, 8, 40}, {}, "", "actors/player/bodyfalls/jibs\\.wav", 0, 0, 0, 0, 0, EXPLOSION_GIB},
        {56, {}, {}, "20 111 110 116", "world/explosion2\\.wav", 0, 0, 0, 0, 0, EXPLOSION_BLAST},
        {57, {}, {}, nullptr, "", 0, 0, 0, 0, 0, 0},
        {58, {}, {}, "128", "", 0, 0, 0, 0, 0, 0},
    };
    return rows;
}

// Gives each test a fresh client state inside box_room, and runs the new parser and the old reader
// over identically built messages so that their read positions can be compared.
class TentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: it zeroes cl, resets the view hooks and empties the effect tables and
        // records.
        Start();
        std::string error;
        ASSERT_TRUE(PmFixture_LoadMap("box_room", &error)) << error;
        cl_view.def.view_origin = kView;
    }
    // One temporary entity followed by a marker byte; returns the bytes the
    // parser consumed (-1 when it raised an error, the message in *error).
    int Parse(int kind, const std::vector<int>& bytes, const std::vector<int>& shorts, std::string* error = nullptr,
              int cut = 0) {
        Message m;
        m.Byte(kind);
        // The range check guards the table lookup. A kind past the table, or one without a layout,
        // is sent as its kind byte alone, so a refusal depends on nothing else.
        if (kind < TENT_KINDS && TENT_PAYLOAD[kind]) WritePayload(m, TENT_PAYLOAD[kind], bytes, shorts);
        // Shortening the written size drops the last bytes of the payload, as if the message had
        // ended early.
        m.buf.cur_size -= cut;
        // A cut message gets no marker, since the marker would take the place of the missing byte.
        // In a whole message it gives a parser that reads too far something to consume, which
        // shows as a larger count.
        if (!cut) m.Byte(0xab);
        SizeBuffer* msg = m.Read();
        try {
            CL_ParseTEnt(msg);
        } catch (const ComError& e) {
            if (error) *error = e.what();
            return -1;
        }
        // The count includes the kind byte: a payload of three bytes read exactly returns 4.
        return msg->read_pos;
    }
    // Bytes the old payload reader takes for the same message.
    static int Oracle(int kind, const std::vector<int>& bytes, const std::vector<int>& shorts) {
        // Only for kinds that have a layout, since the table entry goes to WritePayload without a
        // null check.
        Message m;
        m.Byte(kind);
        WritePayload(m, TENT_PAYLOAD[kind], bytes, shorts);
        m.Byte(0xab);
        SizeBuffer* msg = m.Read();
        TestClient_SkipTempEntity(msg);
        return msg->read_pos;
    }
};

TEST_F(TentTest, EveryKindReadsItsPayloadAndDoesWhatItsRowSays) {
    // From here on spawns go to the null renderer's log and no longer to the effects list, which
    // is why the rows are matched against text.
    LogFn log = LoadNullRenderer();
    ASSERT_NE(log, nullptr) << "ref_null.so not found in " << BV_OUT_DIR;
    ASSERT_EQ(Rows().size(), size_t(TENT_KINDS));
    for (const TentRow& row : Rows()) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        CL_ResetParticlePool();
        CL_ResetTempEntities();
        ClearRecords();
        // Reads and drops what was logged before, so that the read after the parse holds this
        // row's calls alone.
        log(1);
        // A seed of its own for each kind makes a row's random picks repeatable, whatever the rows
        // before it drew.
        Com_SeedRandom(uint32_t(7 + row.kind));
        std::string error;
        const int consumed = Parse(row.kind, row.bytes, row.shorts, &error);
        // A refused kind must raise exactly this error. The loop then moves on, because there is
        // no payload to compare with the old reader.
        if (!row.renderer) {
            EXPECT_EQ(consumed, -1);
            EXPECT_EQ(error, "CL_ParseTEnt: bad type");
            continue;
        }
        ASSERT_NE(consumed, -1) << error;
        EXPECT_EQ(consumed, Oracle(row.kind, row.bytes, row.shorts));
        const std::string calls = RendererCalls(log(1));
        // The whole string has to match, so an empty pattern is a real demand: a row with "" fails
        // if the kind makes any renderer call. The sound pattern works the same way.
        EXPECT_TRUE(std::regex_match(calls, std::regex(row.renderer))) << calls;
        EXPECT_TRUE(std::regex_match(SoundNames(), std::regex(row.sounds))) << SoundNames();
        for (const SoundCall& s : Sounds()) {
            EXPECT_TRUE(s.positioned);
            EXPECT_FLOAT_EQ(s.volume, 1);
        }
        const int particles = CL_ActiveParticleCount();
        EXPECT_GE(particles, row.particles_min);
        EXPECT_LE(particles, row.particles_max);
        const int emitters = CL_ActiveEmitterCount();
        EXPECT_GE(emitters, row.emitters_min);
        EXPECT_LE(emitters, row.emitters_max);
        // Weather is counted apart from the particles: kind 37 with a count of 5 has 5 here and 0
        // particles above.
        EXPECT_EQ(CL_ActiveWeatherCount(), row.weather);
        EXPECT_EQ(FirstSlotKind(), row.slot_kind);
    }
    // Past the table.
    for (int kind : {59, 60, 200, 255}) {
        std::string error;
        EXPECT_EQ(Parse(kind, {}, {}, &error), -1);
        EXPECT_EQ(error, "CL_ParseTEnt: bad type");
    }
}

TEST_F(TentTest, ACutOffPayloadDoesNothing) {
    for (int kind = 0; kind < TENT_KINDS; ++kind) {
        // A kind without a layout or with an empty one has no payload byte to take away.
        if (!TENT_PAYLOAD[kind] || !TENT_PAYLOAD[kind][0]) continue;
        SCOPED_TRACE("kind " + std::to_string(kind));
        CL_ResetParticlePool();
        CL_ResetTempEntities();
        ClearRecords();
        // One byte short is the hardest case, as all fields but the last can still be read. The
        // result is ignored: whether the parser raises an error is left open, only the side
        // effects count.
        Parse(kind, {4, 4, 4, 4}, {5, 5, 5, 5, 5}, nullptr, 1);
        EXPECT_EQ(CL_ActiveParticleCount() + CL_ActiveEmitterCount() + CL_ActiveWeatherCount() + SlotCount(), 0);
        EXPECT_TRUE(effects.empty());
        EXPECT_TRUE(Sounds().empty());
    }
}

TEST_F(TentTest, ParentalLockHidesBloodMarksAndGibs) {
    struct Row {
        int kind;
        std::vector<int> bytes;
        bool hidden;
    };
    // For kind 43 the first byte selects the mark: 0 and 5 are hidden by the lock, 1 and 3 stay.
    // Kind 12 is listed with splash 6, the blood one.
    const Row rows[] = {
        {2, {4}, true},           {42, {}, true},         {43, {0, 8, 8}, true}, {43, {5, 8, 8}, true},
        {43, {1, 8, 8}, false},   {43, {3, 8, 8}, false}, {55, {3, 10, 8, 40}, true}, {12, {4, 6}, true},
    };
    for (int lock = 0; lock < 3; ++lock) {
        // 0: off; 1: on; 2: on and overridden.
        Cvar_SetForced("cl_parental_lock", lock ? "1" : "0");
        Cvar_SetForced("cl_parental_override", lock == 2 ? "1" : "0");
        for (const Row& r : rows) {
            SCOPED_TRACE("kind " + std::to_string(r.kind) + " lock " + std::to_string(lock));
            CL_ResetParticlePool();
            CL_ResetTempEntities();
            ClearRecords();
            // The lock must not stop the payload from being read, or the rest of the server
            // message would be parsed from the wrong place.
            ASSERT_NE(Parse(r.kind, r.bytes, {}), -1);
            // The kinds show themselves in different places, as renderer calls, particles or an
            // explosion slot, so any one of them counts as shown.
            const bool shown = !effects.empty() || CL_ActiveParticleCount() > 0 || SlotCount() > 0;
            // Only a hidden row under lock 1 shows nothing; with the override set (lock 2) it
            // appears again.
            EXPECT_EQ(shown, !(r.hidden && lock == 1));
            if (r.kind == 55) {
                EXPECT_EQ(Sounds().empty(), lock == 1);
            }
        }
    }
}

TEST_F(TentTest, SplashColourBySplashKind) {
    // Splash kinds 1 and 7 are sparks (7 silent), 6 blood; the others a
    // burst of their colour, 0 past the table.
    const int colour[10] = {0x00, -1, 0xb0, 0x50, 0xd0, 0xe0, -1, -1, 0, 0};
    for (int splash = 0; splash < 10; ++splash) {
        SCOPED_TRACE("splash " + std::to_string(splash));
        CL_ResetParticlePool();
        ClearRecords();
        ASSERT_NE(Parse(12, {3, splash}, {}), -1);
        // -1 marks the spark and blood splashes, which make no burst of a fixed colour; for them
        // it is enough here that the message parses.
        if (colour[splash] < 0) continue;
        ASSERT_EQ(CL_ActiveParticleCount(), 3);
        for (const Particle* p = cl_particles.active; p; p = p->next) {
            // Each particle takes one of eight neighbouring palette entries: splash 2 allows 0xb0
            // to 0xb7.
            EXPECT_GE(int(p->colour), colour[splash]);
            EXPECT_LE(int(p->colour), colour[splash] + 7);
        }
    }
    ClearRecords();
    CL_ResetParticlePool();
    Parse(12, {2, 1}, {});
    EXPECT_EQ(CL_ActiveEmitterCount(), 4);
    EXPECT_EQ(SoundNames(), "world/arc.wav");
    EXPECT_FLOAT_EQ(Sounds()[0].attenuation, 3);
    // Drops the spark sound of splash 1, so the check below hears splash 7 alone.
    ClearRecords();
    Parse(12, {2, 7}, {});
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(TentTest, WeatherIsBoundedByItsPool) {
    int traces = 0;
    static int* counter = &traces;
    // Counts each trace and passes it on to CL_PredictTrace, so weather still meets the real map.
    // The hook stays in place until the next Start resets the hooks.
    View_Hooks().trace = [](const Vector3& a, const Vector3& mn, const Vector3& mx, const Vector3& b) {
        ++*counter;
        return CL_PredictTrace(a, mn, mx, b);
    };
    struct Row {
        std::vector<int> shorts;
        int weather;
        int traces_max;
    };
    const Row rows[] = {
        {{10, 0, 0, 32}, 10, 10},          // no width: columns straight down
        {{10, -5, -9, 32}, 10, 10},        // negative width: the same
        {{-3, 16, 16, 32}, 0, 0},          // negative count: nothing
        {{32767, 16, 16, 32}, MAX_FX_WEATHER, MAX_FX_WEATHER},
    };
    for (int kind : {37, 38}) {
        for (const Row& r : rows) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " count " + std::to_string(r.shorts[0]));
            CL_ResetParticlePool();
            traces = 0;
            std::vector<int> shorts = r.shorts;
            // Kind 38 carries a fifth short; left out, WritePayload would send 5 for it.
            if (kind == 38) shorts.push_back(0);
            ASSERT_NE(Parse(kind, {}, shorts), -1);
            EXPECT_EQ(CL_ActiveWeatherCount(), r.weather);
            // No more than one trace for each particle made, so a count of 32767 costs no more
            // traces than the pool has places.
            EXPECT_LE(traces, r.traces_max);
            // Every particle starts between its floor and its top, and the floor found lies at
            // about z 0. For the negative count the list is empty and nothing is checked.
            for (const WeatherParticle* p = cl_particles.weather_active; p; p = p->next) {
                EXPECT_NEAR(p->floor, 0, 0.2f);
                EXPECT_LE(p->origin[2], p->top);
                EXPECT_GE(p->origin[2], p->floor);
            }
        }
    }
}

TEST_F(TentTest, SteamAndFireworksAreBounded) {
    Parse(50, {255, 255, 8, 8, 0}, {});
    // Both counts are sent as 255 and held, one at 100 and the other at 10. Unheld counts multiply
    // directly: {3, 2} in the table gives 6 spawns.
    EXPECT_EQ(effects.size(), 100u * 10u);
    EXPECT_FLOAT_EQ(effects[0].alpha_start, 0.2f);
    // Each axis of a puff's velocity has its own -2..1 (the jet points up;
    // row i rises i faster).
    bool axes_differ = false;
    for (size_t n = 0; n < effects.size(); ++n) {
        const Vector3& v = effects[n].dir;
        // Integer division gives the row, ten puffs to each. Puff 57 is in row 5, so its upward
        // speed is 25 + 5 plus the random part, between 28 and 31.
        const float row = float(n / 10);
        for (float j : {v[0], v[1], v[2] - 25 - row}) {
            EXPECT_GE(j, -2);
            EXPECT_LE(j, 1);
        }
        // One puff with unequal parts is enough to show that the axes do not share a single random
        // number.
        axes_differ = axes_differ || v[0] != v[1] || v[0] != v[2] - 25 - row;
    }
    EXPECT_TRUE(axes_differ);
    struct Row {
        const char* fireworks;
        int emitters;
    };
    // Kind 49 with size 4: the whole number of cl_fireworks (within 0..10)
    // times 4 emitters.
    for (const Row& r : {Row{"1", 4}, Row{"2.5", 8}, Row{"1.9", 4}, Row{"-3", 0}, Row{"nan", 0}, Row{"1e30", 40}}) {
        SCOPED_TRACE(r.fireworks);
        CL_ResetParticlePool();
        Cvar_SetString("cl_fireworks", r.fireworks);
        Parse(49, {4, 0}, {});
        // "2.5" counts as 2 and gives 8; "1e30" is held at 10 and gives 40; "-3" and "nan" count
        // as 0.
        EXPECT_EQ(CL_ActiveEmitterCount(), r.emitters);
    }
    // Sizes above 30 are held at 30: kind 6's fire grows with size / 30.
    Cvar_SetString("cl_fireworks", "0");
    ClearRecords();
    // The same seed before both parses gives them the same random draws, so the size byte is the
    // only difference between the two ratios.
    Com_SeedRandom(3);
    Parse(6, {30, 0}, {});
    const float w30 = effects[0].w1 / effects[0].w0;
    ClearRecords();
    Com_SeedRandom(3);
    Parse(6, {200, 0}, {});
    EXPECT_FLOAT_EQ(effects[0].w1 / effects[0].w0, w30);
}

TEST_F(TentTest, EmittersStopWhenAllAreActive) {
    // Takes every emitter, so the call after the loop and the kinds below find none free.
    for (int i = 0; i < MAX_FX_EMITTERS; ++i) ASSERT_NE(CL_AllocEmitter(kAt, {0, 0, 100}, 5, 0.1f), nullptr);
    EXPECT_EQ(CL_AllocEmitter(kAt, {0, 0, 100}, 5, 0.1f), nullptr);
    for (int kind : {1, 10, 12, 4, 49}) {
        SCOPED_TRACE(kind);
        // The message is still read in full; only the emitters are dropped, and no active one is
        // replaced.
        EXPECT_NE(Parse(kind, {4, 1}, {}), -1);
        EXPECT_EQ(CL_ActiveEmitterCount(), MAX_FX_EMITTERS);
    }
}

TEST_F(TentTest, TablesAreAddedEachFrameInOrder) {
    // A laser, an explosion with a light and a mark, a queued mark.
    Parse(25, {}, {});
    Parse(6, {10, 0}, {});
    Parse(53, {255, 0, 0, 0}, {40});
    // CL_AddTempEntities adds to the scene, so it is cleared before each frame to make the counts
    // those of one frame.
    View_ClearScene();
    cl.time = 1100;
    CL_AddTempEntities();
    // The laser is the only entity; the blast of kind 6 adds a light and later a mark, but no
    // model.
    ASSERT_EQ(view_scene.entity_count, 1);
    EXPECT_EQ(view_scene.entities[0].flags, 0xa0);
    EXPECT_EQ(view_scene.entities[0].frame, 4);
    EXPECT_GE(view_scene.entities[0].skin_number, 0xd0);
    EXPECT_LE(view_scene.entities[0].skin_number, 0xd3);
    ASSERT_EQ(view_scene.light_count, 1);
    EXPECT_FLOAT_EQ(view_scene.lights[0].red, 1);
    ASSERT_EQ(view_scene.mark_count, 1);   // the queued mark, once
    EXPECT_FLOAT_EQ(view_scene.marks[0].radius, 40);
    EXPECT_NEAR(view_scene.marks[0].strength, -1, 1e-6);

    // Frame 4 of the blast (start = server time - 100) brings its mark once.
    View_ClearScene();
    // The blast started at 900 and its frames last 100 ms: 450 ms in is frame 4, 1380 is still
    // frame 4, and 1400 is frame 5, where the slot is freed.
    cl.time = 1350;
    CL_AddTempEntities();
    EXPECT_EQ(view_scene.entity_count, 0);   // the laser lived 100 ms
    // The one mark is now the blast's, with radius 64; the queued one of radius 40 lasted a single
    // frame.
    ASSERT_EQ(view_scene.mark_count, 1);
    EXPECT_FLOAT_EQ(view_scene.marks[0].radius, 64);
    EXPECT_FLOAT_EQ(view_scene.marks[0].strength, -0.4f);
    View_ClearScene();
    cl.time = 1380;
    CL_AddTempEntities();
    EXPECT_EQ(view_scene.mark_count, 0);
    // It ends at frame 5 (frames - 1).
    EXPECT_EQ(SlotCount(), 1);
    cl.time = 1400;
    CL_AddTempEntities();
    EXPECT_EQ(SlotCount(), 0);
}

TEST_F(TentTest, AFullExplosionTableRecyclesTheOldest) {
    for (int i = 0; i < MAX_EXPLOSIONS; ++i) {
        cl.time = 1000 + i;
        ExplosionSlot* ex = CL_AllocExplosion();
        // A non-zero kind is what marks the slot as used; without it the next call could hand out
        // the same slot again.
        ex->kind = EXPLOSION_PLAIN;
        ex->start = float(cl.time);
        ex->base_frame = 3;
    }
    // With every slot taken, the one with the earliest start is reused, here slot 0 with start
    // 1000. It comes back reset, without the 3 and the kind set above.
    ExplosionSlot* again = CL_AllocExplosion();
    EXPECT_EQ(again, &cl_tents.explosions[0]);
    EXPECT_EQ(again->base_frame, -1);
    EXPECT_EQ(again->kind, 0);
}

TEST_F(TentTest, FootstepAndLandingTables) {
    CL_RegisterTEntSounds();
    // The order is tied to the event numbers: entry i is stepped on by event 2 + i and landed on
    // by 11 + i. Entry 3, "step metal heavy", answers to events 5 and 14.
    const std::string surfaces[9] = {"step pavement", "step rug",   "step gravel", "step metal heavy", "step metal light",
                                     "step tin",      "step marble", "step wood", "step water"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(surfaces[i]);
        EntityState s{};
        s.number = 3;
        ClearRecords();
        s.event = 2 + i;
        CL_EntityEvent(&s);
        ASSERT_EQ(Sounds().size(), 1u);
        EXPECT_TRUE(std::regex_match(Sounds()[0].name,
                                     std::regex("actors/player/" + surfaces[i] + "/step[1-4]\\.wav")));
        EXPECT_EQ(Sounds()[0].channel, 4);
        EXPECT_FLOAT_EQ(Sounds()[0].attenuation, 2);
        ClearRecords();
        s.event = 11 + i;
        CL_EntityEvent(&s);
        ASSERT_EQ(Sounds().size(), 1u);
        EXPECT_EQ(Sounds()[0].name, "actors/player/" + surfaces[i] + "/land1.wav");
        EXPECT_FLOAT_EQ(Sounds()[0].attenuation, 1);
    }
}

// Every sound and model the effects register or play (temporary entities,
// flashes, entity events; many times over, for the random picks) and the
// picture of every renderer effect kind they spawn must be in the sample
// game's pack; a missing one fails with its name.
TEST_F(TentTest, ThePackHoldsEverySoundModelAndPictureTheEffectsName) {
    const std::set<std::string> pack = PackNames(BV_OUT_DIR "/main/pak0.pak");
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    // Static, so that the lambda below can reach it without a capture. It outlives the test, hence
    // the clear.
    static std::vector<std::string> models;
    models.clear();
    ref.LoadModel = [](const char* name) -> RefModel* {
        models.emplace_back(name);
        return nullptr;
    };
    CL_RegisterTEntModels();
    CL_RegisterTEntSounds();
    // A single pass would miss some random picks; each round uses another fixed seed, so the
    // coverage is wide yet the same on every run.
    for (int round = 0; round < 24; ++round) {
        Com_SeedRandom(uint32_t(100 + round));
        // Surface marks only of the kinds the game sends (others are the
        // renderer's to ignore).
        for (const TentRow& row : Rows())
            if (row.renderer && row.kind != 43) Parse(row.kind, row.bytes, row.shorts);
        for (int mark : {0, 1, 2, 5}) Parse(43, {mark, 8, 8}, {});
        for (int kind = 0; kind < 128; ++kind)
            for (int silenced : {0, 0x80}) {
                Message m;
                // The entity number goes first, then the flash kind, sent both with and without
                // the 0x80 bit.
                m.Short(1).Byte(kind | silenced);
                CL_ParseMuzzleFlash(m.Read());
            }
        Message m3;
        m3.Short(1).Byte(1);
        CL_ParseMuzzleFlash3(m3.Read());
        for (int event = 2; event <= 22; ++event) {
            EntityState s{};
            s.number = 3;
            s.event = event;
            CL_EntityEvent(&s);
        }
        // Frees the pools for the next round, so full tables do not keep effects from being made.
        // The effects list is left alone and gathers the kinds of all rounds for the check below.
        CL_ResetParticlePool();
        CL_ResetTempEntities();
    }
    const std::vector<std::string> sound_names = sndwatch::RegisteredNames();
    // Guards against an empty or short list, with which the loop below would pass without proving
    // much.
    ASSERT_GT(sound_names.size(), 40u);
    for (const std::string& sound : sound_names)
        for (const std::string& path : SoundPackPaths(sound))
            EXPECT_TRUE(pack.count(path)) << "the effects name " << path << ", which the pack lacks";
    ASSERT_EQ(models.size(), 5u);
    for (const std::string& model : models)
        EXPECT_TRUE(pack.count(model)) << "the effects name " << model << ", which the pack lacks";
    // Reduces the thousands of recorded spawns to the distinct kinds, so each picture is looked up
    // once for each kind.
    std::set<int> kinds;
    for (const EffectCall& e : effects) kinds.insert(e.kind);
    EXPECT_GT(kinds.size(), 10u);
    for (int kind : kinds) {
        const GlFxKind* row = Gl_FxKind(kind);
        // Stops here for a kind the renderer has no row for, since the picture is read through
        // that row next.
        ASSERT_NE(row, nullptr) << "ref_gl does not draw effect kind " << kind;
        const std::string picture = GL_FX_PICTURES[size_t(row->picture)];
        EXPECT_TRUE(pack.count(picture)) << "effect kind " << kind << " is drawn with " << picture
                                         << ", which the pack lacks";
    }
    // Also covers pictures that none of the kinds spawned above happens to use.
    for (const char* picture : GL_FX_PICTURES) EXPECT_TRUE(pack.count(picture)) << picture;
}

}  // namespace
