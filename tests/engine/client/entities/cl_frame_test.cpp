// Frame parsing against the server's own frame writer: frames written with
// SV_WritePlayerState / SV_WritePacketEntities arrive in the client's frame
// ring and entity records as the server had them; delta bases that are too
// old, removals, interpolation history, the old protocol and broken frames.
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/client/cl_test_env.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/effects/effects_testing.h"
#include "engine/foundation/delta.h"
#include "tests/engine/client/sound/snd_watch.h"
#include "engine/client/entities/cl_frame.h"

namespace {

using clenv::Has;
using clenv::Message;

// SetUp hands the server the same size, so the writer's wrapping of an entity index agrees with
// MakeFrame's. The long stream test stays inside one lap: it starts with ten entities and gains at
// most one a step, so its 60 frames copy at most 2430 entries. Frames kept in sent therefore still
// find their entities in the ring.
constexpr int kRing = 4096;
std::vector<EntityState> g_ring(kRing);
// The counter runs on without being wrapped; only the array index is reduced modulo kRing. SetUp
// sets it back to zero, so frames from an earlier test cannot be used as bases.
int g_next = 0;   // the server ring's counter

// A frame as the server keeps it, with its entities copied into the ring.
SentFrame MakeFrame(const PlayerState& ps, const std::vector<EntityState>& ents, int area_bytes = 4) {
    SentFrame f{};
    f.ps = ps;
    f.area_bytes = area_bytes;
    // Four bytes give 0x11, 0x22, 0x33 and 0x44. They all differ, so a shifted or swapped byte
    // shows in the memcmp of the stream test.
    for (int i = 0; i < area_bytes; ++i) f.area_bits[i] = static_cast<uint8_t>(0x11 * (i + 1));
    // This must be read before the copy loop, which moves g_next on. It stores the running
    // counter, not the wrapped index.
    f.first_entity = g_next;
    f.entity_count = static_cast<int>(ents.size());
    for (const EntityState& e : ents) g_ring[static_cast<size_t>(g_next++ % kRing)] = e;
    return f;
}

// svc_frame written by the server's writer.
std::vector<uint8_t> WriteFrame(int number, int delta_number, const SentFrame* base, const SentFrame& frame,
                                bool suppress_byte = true) {
    // The buffer is shared between calls, which is why the result is returned as a vector holding
    // its own copy. A test can then keep the bytes of one frame while writing the next.
    static uint8_t storage[MAX_MSGLEN * 4];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    Msg_WriteByte(&buf, svc_frame);
    Msg_WriteLong(&buf, number);
    // delta_number is what the client is told, and base is what the writer compares against. They
    // have to name the same frame; a full frame pairs -1 with a null base.
    Msg_WriteLong(&buf, delta_number);
    // The fixed 2 is what the stream test later expects in cl.suppress_count. The old protocol has
    // no such byte, and a parser that does not expect it would read the rest of the message one
    // byte out of step.
    if (suppress_byte) Msg_WriteByte(&buf, 2);
    Msg_WriteByte(&buf, frame.area_bytes);
    SZ_Append(&buf, frame.area_bits, frame.area_bytes);
    SV_WritePlayerState(base, &frame, &buf);
    SV_WritePacketEntities(base, &frame, &buf, 121);
    return std::vector<uint8_t>(buf.data, buf.data + buf.cur_size);
}

// Baselines as the sign-on sends them.
void SendBaseline(const EntityState& base) {
    // The baseline goes both into the server's table and, through a parsed message, to the client.
    // An entity that enters a frame is sent as changes from its baseline, so the two copies must
    // be equal or the client rebuilds a different state.
    sv.baselines[base.number] = base;
    uint8_t storage[512];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    static const EntityState kZero{};
    // The base is a zeroed state, so the message describes the baseline without relying on
    // anything the client already holds.
    Msg_WriteDeltaEntity(&kZero, &base, &buf, true, true, false, DELTA_REVISION_BASELINE);
    clenv::Parse(Message{}.Byte(svc_spawnbaseline).Append(buf).bytes);
}

// Collects the entities of the current frame in list order. The mask is applied to the sum of
// start and offset, so a frame whose entities run over the end of the parse ring is still read as
// one list.
std::vector<EntityState> ClientEntities() {
    std::vector<EntityState> out;
    for (int i = 0; i < cl.frame.entity_count; ++i)
        out.push_back(cl.parse_ring[(cl.frame.first_entity + i) & CL_ParseRingMask()]);
    return out;
}

// Every field an entity delta carries.
void ExpectSameEntity(const EntityState& got, const EntityState& want) {
    SCOPED_TRACE(want.number);
    EXPECT_EQ(got.number, want.number);
    EXPECT_EQ(got.origin, want.origin);
    EXPECT_EQ(got.angles, want.angles);
    EXPECT_EQ(got.model_index, want.model_index);
    EXPECT_EQ(got.frame, want.frame);
    EXPECT_EQ(got.skin, want.skin);
    EXPECT_EQ(got.effects, want.effects);
    EXPECT_EQ(got.render_flags, want.render_flags);
    EXPECT_EQ(got.light_flags, want.light_flags);
    EXPECT_EQ(got.solid, want.solid);
    EXPECT_EQ(got.sound, want.sound);
    EXPECT_EQ(got.event, want.event);
    EXPECT_EQ(got.part_count, want.part_count);
    // All parts are compared, not just the first part_count of them. World changes parts without
    // regard to part_count, so a change beyond that count has to arrive as well.
    for (int p = 0; p < MAX_MODEL_PARTS; ++p) {
        EXPECT_EQ(got.parts[p].model_index, want.parts[p].model_index);
        EXPECT_EQ(got.parts[p].flags, want.parts[p].flags);
        EXPECT_EQ(0, memcmp(got.parts[p].skins, want.parts[p].skins, MAX_PART_SKINS));
    }
    // Scale may be off by up to 1/127, while the fields above must match exactly. The test world
    // picks values that survive the trip unchanged.
    EXPECT_NEAR(got.scale, want.scale, 1.0f / 127.0f);
}

// Compares a received player state with the server's. Angles and offsets are compared for exact
// equality, which works because World picks them in the steps the message uses; only the blend may
// be off, by up to 1/255.
void ExpectSamePlayer(const PlayerState& got, const PlayerState& want) {
    EXPECT_TRUE(got.move == want.move);
    EXPECT_EQ(got.view_angles, want.view_angles);
    EXPECT_EQ(got.view_offset, want.view_offset);
    EXPECT_EQ(got.kick_angles, want.kick_angles);
    EXPECT_EQ(got.weapon_offset, want.weapon_offset);
    EXPECT_EQ(got.weapon_angles, want.weapon_angles);
    EXPECT_EQ(got.weapon_model, want.weapon_model);
    EXPECT_EQ(got.weapon_frame, want.weapon_frame);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got.blend[i], want.blend[i], 1.0f / 255.0f);
    EXPECT_EQ(got.fov, want.fov);
    EXPECT_EQ(got.render_flags, want.render_flags);
    EXPECT_EQ(0, memcmp(got.stats, want.stats, sizeof(got.stats)));
    for (int p = 0; p < MAX_MODEL_PARTS; ++p) {
        EXPECT_EQ(got.weapon_parts[p].model_index, want.weapon_parts[p].model_index);
        EXPECT_EQ(got.weapon_parts[p].flags, want.weapon_parts[p].flags);
    }
}

// A world that changes from frame to frame, with values on the wire's grid.
struct World {
    // The fixed seed repeats the same sequence of changes on each run with the same standard
    // library, so a failure at some frame number can be reproduced.
    std::mt19937 rng{1234};
    std::vector<EntityState> ents;
    PlayerState ps{};

    // Both ends are included, so Pick(0, 2) gives a valid index into a three-part vector.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // Coordinates are whole eighths from -4000 to 4000, which a float holds exactly. A pick of 12
    // gives 1.5.
    float Coord() { return static_cast<float>(Pick(-32000, 32000)) * 0.125f; }
    // Angles are whole 256ths of a turn: a pick of 64 gives 90 degrees and -128 gives -180.
    float Angle() { return static_cast<float>(Pick(-128, 127)) * (360.0f / 256.0f); }

    EntityState Fresh(int number) {
        EntityState e{};
        e.number = number;
        e.model_index = Pick(1, 200);
        e.origin = {Coord(), Coord(), Coord()};
        e.old_origin = e.origin;
        e.angles = {Angle(), Angle(), Angle()};
        return e;
    }

    void Init() {
        // The numbers lie on both sides of 255/256, where an entity number stops fitting in one
        // byte, and end at 2047, the last number the client accepts. They are in ascending order,
        // as the frame's entity list requires.
        for (int n : {1, 2, 5, 9, 40, 255, 256, 300, 777, 2047}) {
            EntityState e = Fresh(n);
            e.part_count = n % 3;
            ents.push_back(e);
        }
    }

    void Step() {
        for (EntityState& e : ents) {
            // old_origin becomes the position before this step and the event is cleared, so an
            // event set by case 8 lasts for one frame only. The switch then makes at most one kind
            // of change per entity; a pick of 9 leaves it alone, so unchanged entities occur in
            // the stream too.
            e.old_origin = e.origin;
            e.event = 0;
            switch (Pick(0, 9)) {
                case 0: e.origin[Pick(0, 2)] = Coord(); break;
                case 1: e.angles[Pick(0, 2)] = Angle(); break;
                case 2: e.frame = Pick(0, 1000); break;
                case 3: e.skin = Pick(-5, 100000); break;
                // The range takes in negative values and values too large for 8 or 16 bits, so the
                // different widths a skin can need are exercised.
                case 4: e.effects = Pick(0, 3) == 0 ? -1 : Pick(0, 70000); break;
                // About one pick in four sets all bits with -1; the others may go above 65535,
                // past what 16 bits hold.
                case 5: e.render_flags = Pick(0, 300); e.light_flags = Pick(0, 40000); break;
                case 6: e.solid = Pick(0, 65535); e.sound = Pick(0, 400); break;
                case 7: {
                    ModelPart& p = e.parts[Pick(0, 7)];
                    p.model_index = Pick(0, 255);
                    p.flags = static_cast<uint8_t>(Pick(0, 255));
                    p.skins[Pick(0, 7)] = static_cast<uint8_t>(Pick(0, 255));
                    break;
                }
                case 8: e.event = Pick(1, 30); break;
                default: break;
            }
        }
        // Entities leave and (re)appear.
        if (Pick(0, 2) == 0 && ents.size() > 3) ents.erase(ents.begin() + Pick(0, static_cast<int>(ents.size()) - 1));
        if (Pick(0, 2) == 0) {
            const int n = Pick(1, 2047);
            bool present = false;
            for (const EntityState& e : ents) present |= e.number == n;
            if (!present) {
                // A number that has a baseline comes back in its baseline state, and another gets
                // a fresh random one. SetUp zeroes the table and no entity here has number 0, so a
                // zero number means there is no baseline.
                ents.push_back(sv.baselines[n].number ? sv.baselines[n] : Fresh(n));
                // The new entity was added at the end, but the client refuses a list whose numbers
                // do not rise, so the order is restored before the frame is made.
                std::sort(ents.begin(), ents.end(), [](auto& a, auto& b) { return a.number < b.number; });
            }
        }
        PlayerMoveState& m = ps.move;
        m.move_type = Pick(0, 9);
        m.origin[Pick(0, 2)] = static_cast<int16_t>(Pick(-32000, 32000));
        m.velocity[Pick(0, 2)] = static_cast<int16_t>(Pick(-3000, 3000));
        m.move_flags = static_cast<uint8_t>(Pick(0, 255));
        m.move_timer = static_cast<uint8_t>(Pick(0, 255));
        m.gravity = static_cast<int16_t>(Pick(0, 1600));
        m.angle_offsets[Pick(0, 2)] = static_cast<int16_t>(Pick(-32768, 32767));
        ps.view_angles[Pick(0, 2)] = static_cast<float>(Pick(-32768, 32767)) * (360.0f / 65536.0f);
        // The first two parts lie on a grid of quarter units from -32 to 31.75, while the third
        // uses 65536ths of a turn. Values off these grids would come back rounded and fail the
        // exact comparison.
        ps.view_offset = {Pick(-128, 127) * 0.25f, Pick(-128, 127) * 0.25f, Pick(-300, 300) * (360.0f / 65536.0f)};
        ps.kick_angles[Pick(0, 2)] = Pick(-128, 127) * 0.25f;
        // The weapon's frame, offset and angles change in about a quarter of the steps, so many
        // deltas leave them out and the client has to carry them over from its base.
        if (Pick(0, 3) == 0) {
            ps.weapon_frame = Pick(0, 255);
            ps.weapon_offset[Pick(0, 2)] = Pick(-128, 127) * 0.25f;
            ps.weapon_angles[Pick(0, 2)] = Pick(-128, 127) * 0.25f;
        }
        ps.weapon_model = Pick(0, 255);
        ps.weapon_parts[Pick(0, 7)].skins[0] = static_cast<uint8_t>(Pick(0, 255));
        ps.weapon_parts[Pick(0, 7)].model_index = Pick(0, 255);
        ps.blend[Pick(0, 3)] = static_cast<float>(Pick(0, 255)) / 255.0f;
        ps.fov = static_cast<float>(Pick(10, 170));
        ps.render_flags = Pick(0, 255);
        ps.stats[Pick(0, 31)] = static_cast<int16_t>(Pick(-32768, 32767));
    }
};

// Starts a connected client with an empty server ring and an empty baseline table. The state has
// to be CONN_CONNECTED here, because two tests check that a valid frame moves it on to
// CONN_ACTIVE.
class ClFrame : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        cls.state = CONN_CONNECTED;
        g_next = 0;
        svs.client_entities = g_ring.data();
        svs.num_client_entities = kRing;
        memset(sv.baselines, 0, sizeof(sv.baselines));
    }
};

// Plays a server and a client against each other over a lossy line. Frames are written against the
// last one the client received, and what the client rebuilds is compared with the world itself, so
// an error in one delta would also show in frames built on it.
TEST_F(ClFrame, StreamFromTheServersWriterArrivesIntact) {
    World world;
    world.Init();
    for (const EntityState& e : world.ents) SendBaseline(e);

    // Keeps what the server sent, one slot per frame number masked with UPDATE_MASK, so that a
    // later frame can be written against an earlier one.
    std::vector<SentFrame> sent(UPDATE_BACKUP);
    int acknowledged = -1;   // the last frame the client received
    for (int number = 1; number <= 60; ++number) {
        SCOPED_TRACE(number);
        world.Step();
        SentFrame& frame = sent[static_cast<size_t>(number & UPDATE_MASK)];
        frame = MakeFrame(world.ps, world.ents);
        // acknowledged starts at -1, which makes the first frame a full one. The limit keeps the
        // base recent enough that its slot has not been reused; otherwise the writer would compare
        // against a different frame from the one it names.
        const bool usable = acknowledged > 0 && number - acknowledged < UPDATE_BACKUP - 3;
        const SentFrame* base = usable ? &sent[static_cast<size_t>(acknowledged & UPDATE_MASK)] : nullptr;
        // Lost frames are written and stored too, but acknowledged stays where it was, so none
        // becomes a base. Frames 30 to 35 are all lost, which leaves 29 as the last received frame
        // when 36 is written.
        const auto bytes = WriteFrame(number, usable ? acknowledged : -1, base, frame);
        // Every fifth frame (and a run of them now and then) is lost.
        if (number % 5 == 0 || (number > 30 && number < 36)) continue;
        ASSERT_EQ(clenv::ParseError(bytes), "");
        ASSERT_EQ(cl.frame.valid, 1);
        acknowledged = number;
        EXPECT_EQ(cl.frame.server_frame, number);
        // Server time follows from the frame number at 100 per frame, so frame 7 stands at 700.
        EXPECT_EQ(cl.frame.server_time, number * 100);
        EXPECT_EQ(cl.suppress_count, 2);
        EXPECT_EQ(0, memcmp(cl.frame.area_bits, frame.area_bits, 4));
        ExpectSamePlayer(cl.frame.player_state, world.ps);
        const auto got = ClientEntities();
        ASSERT_EQ(got.size(), world.ents.size());
        for (size_t i = 0; i < got.size(); ++i) ExpectSameEntity(got[i], world.ents[i]);
        // The frame ring holds the frame too.
        EXPECT_EQ(cl.frames[number & CL_FRAME_MASK].server_frame, number);
    }
    EXPECT_EQ(cls.state, CONN_ACTIVE);
}

TEST_F(ClFrame, RemovalsAndBaselines) {
    PlayerState ps{};
    EntityState a{}, b{}, c{};
    a.number = 3;
    a.model_index = 1;
    b.number = 300;
    b.model_index = 2;
    c.number = 301;
    c.model_index = 7;
    c.origin = {64, 0, 0};
    // Sent while c.frame is still 0. The later change to 9 is thus the one difference the delta
    // has to carry for entity 301.
    SendBaseline(c);

    const SentFrame f1 = MakeFrame(ps, {a, b});
    ASSERT_EQ(clenv::ParseError(WriteFrame(1, -1, nullptr, f1)), "");
    EXPECT_EQ(ClientEntities().size(), 2u);

    // 300 leaves (a two-byte removal header and a 16-bit number), 301 comes in
    // from its baseline with only its frame changed.
    c.frame = 9;
    const SentFrame f2 = MakeFrame(ps, {a, c});
    clenv::Developer(false);
    // Level 3 makes the parser print a line for an entity's treatment, which the last three checks
    // use to prove the path taken and not just the final list.
    Cvar_SetForced("cl_shownet", "3");
    ASSERT_EQ(clenv::ParseError(WriteFrame(2, 1, &f1, f2)), "");
    Cvar_SetForced("cl_shownet", "0");
    const auto got = ClientEntities();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].number, 3);
    EXPECT_EQ(got[1].number, 301);
    // The model and origin do not differ from the baseline, so these values can only have come
    // from the client's copy of it.
    EXPECT_EQ(got[1].model_index, 7);
    EXPECT_EQ(got[1].origin, c.origin);
    EXPECT_EQ(got[1].frame, 9);
    EXPECT_TRUE(Has(clenv::console, "   unchanged: 3\n"));
    EXPECT_TRUE(Has(clenv::console, "   remove: 300\n"));
    EXPECT_TRUE(Has(clenv::console, "   baseline: 301\n"));
}

TEST_F(ClFrame, DeltaBasesThatAreGoneLeaveTheFrameInvalid) {
    PlayerState ps{};
    EntityState a{};
    a.number = 1;
    a.model_index = 1;
    std::vector<SentFrame> frames(20);
    frames[1] = MakeFrame(ps, {a});
    ASSERT_EQ(clenv::ParseError(WriteFrame(1, -1, nullptr, frames[1])), "");
    // Builds an unbroken chain, each frame written against the one before. Frame 17 lands in frame
    // 1's slot because the client's ring holds 16 frames.
    for (int n = 2; n <= 17; ++n) {
        frames[static_cast<size_t>(n)] = MakeFrame(ps, {a});
        ASSERT_EQ(clenv::ParseError(WriteFrame(n, n - 1, &frames[static_cast<size_t>(n - 1)],
                                               frames[static_cast<size_t>(n)])),
                  "");
    }
    // Frame 1's ring slot now holds frame 17.
    frames[18] = MakeFrame(ps, {a});
    // The test still has frame 1, so the delta itself is well formed. The client no longer does:
    // it reads the message through without an error, but marks the frame as not valid.
    ASSERT_EQ(clenv::ParseError(WriteFrame(18, 1, &frames[1], frames[18])), "");
    EXPECT_TRUE(Has(clenv::console, "Delta frame too old.\n"));
    EXPECT_EQ(cl.frame.valid, 0);
    EXPECT_EQ(cl.frames[18 & CL_FRAME_MASK].server_frame, 18);   // stored anyway

    // A delta from a frame whose entities the parse ring has overwritten.
    cl.parse_entities += MAX_PARSE_ENTITIES;
    // Base 17 is still in the frame ring and is itself valid. Only the entity counter has moved on
    // by a full ring, so this reaches the second age check and not the first.
    ASSERT_EQ(clenv::ParseError(WriteFrame(19, 17, &frames[17], MakeFrame(ps, {a}))), "");
    EXPECT_TRUE(Has(clenv::console, "Delta parse_entities too old.\n"));
    EXPECT_EQ(cl.frame.valid, 0);

    // A full frame is always valid, and ends a demo's wait for one.
    cls.demo_waiting = 1;
    ASSERT_EQ(clenv::ParseError(WriteFrame(20, -1, nullptr, MakeFrame(ps, {a}))), "");
    EXPECT_EQ(cl.frame.valid, 1);
    EXPECT_EQ(cls.demo_waiting, 0);
}

TEST_F(ClFrame, InterpolationHistory) {
    PlayerState ps{};
    EntityState e{};
    e.number = 4;
    e.model_index = 3;
    e.origin = {0, 0, 0};
    SendBaseline(e);
    std::vector<SentFrame> f(10);

    f[1] = MakeFrame(ps, {e});
    clenv::Parse(WriteFrame(1, -1, nullptr, f[1]));
    e.old_origin = e.origin;
    e.origin = {16, 0, 0};
    f[2] = MakeFrame(ps, {e});
    clenv::Parse(WriteFrame(2, 1, &f[1], f[2]));
    // Present in two successive frames: the previous state is the earlier current.
    EXPECT_EQ(cl_entities[4].previous.origin, (Vector3{0, 0, 0}));
    EXPECT_EQ(cl_entities[4].current.origin, (Vector3{16, 0, 0}));
    // The frame in which the entity was last seen tells whether it was also in the frame before,
    // which decides if its earlier state may serve as history.
    EXPECT_EQ(cl_entities[4].server_frame_seen, 2);

    // Gone for a frame, back with a new position: no history to lerp from;
    // it starts at the old origin the server sent.
    f[3] = MakeFrame(ps, {});
    // The empty frame keeps the message numbers in sequence while entity 4 stays last seen in
    // frame 2. When it returns in frame 4 the succession is broken.
    clenv::Parse(WriteFrame(3, 2, &f[2], f[3]));
    // The old and new origins differ, 24 against 32, so the checks below can tell which of them
    // the history was started from.
    e.old_origin = {24, 0, 0};
    e.origin = {32, 0, 0};
    f[4] = MakeFrame(ps, {e});
    clenv::Parse(WriteFrame(4, 3, &f[3], f[4]));
    EXPECT_EQ(cl_entities[4].previous.origin, (Vector3{24, 0, 0}));
    EXPECT_EQ(cl_entities[4].lerp_origin, (Vector3{24, 0, 0}));
    EXPECT_EQ(cl_entities[4].trail_count, 1024);

    // A jump of more than 512 units breaks the history even between
    // successive frames; the respawn event starts from the new origin.
    e.old_origin = e.origin;
    // From 32 to 800 is a jump of 768 units, over the limit of 512. Without the event the history
    // would start at the old origin, 32, as it did in frame 4.
    e.origin = {800, 0, 0};
    e.event = EVENT_TRAIN_TELEPORT;
    f[5] = MakeFrame(ps, {e});
    clenv::Parse(WriteFrame(5, 4, &f[4], f[5]));
    EXPECT_EQ(cl_entities[4].previous.origin, (Vector3{800, 0, 0}));
}

TEST_F(ClFrame, OldProtocolFramesHaveNoSuppressedCount) {
    cls.server_protocol = CL_PROTOCOL_OLD;
    PlayerState ps{};
    ps.move.origin[0] = 80;
    // The 5 is a marker: if the parser took a count from the message, it would be overwritten. The
    // player origin of 80 shows that the fields after the absent byte are still read in step.
    cl.suppress_count = 5;
    ASSERT_EQ(clenv::ParseError(WriteFrame(1, -1, nullptr, MakeFrame(ps, {}), false)), "");
    EXPECT_EQ(cl.frame.player_state.move.origin[0], 80);
    EXPECT_EQ(cl.suppress_count, 5);
}

TEST_F(ClFrame, FirstValidFrameActivatesTheConnection) {
    // The effects and the sound system show the frame's events and bursts.
    CL_ClearAllEffects();
    ASSERT_TRUE(sndwatch::Start());
    // Empties the queue, so that the single sound found below must come from this frame.
    sndwatch::Clear();
    PlayerState ps{};
    // Move origins are in eighths of a unit, so 80 and 24 become the 10 and 3 expected in
    // cl.predicted_origin.
    ps.move.origin[0] = 8 * 10;
    ps.move.origin[2] = 8 * 3;
    ps.view_angles = {0, 90, 0};
    EntityState a{}, b{};
    a.number = 2;
    a.model_index = 1;
    a.event = 22;   // a teleport: its sound
    b.number = 3;
    b.effects = 0x20000;
    // The clock starts far ahead of frame 7, whose time is 700, so the last check sees it pulled
    // back.
    cl.time = 5000;
    ASSERT_EQ(clenv::ParseError(WriteFrame(7, -1, nullptr, MakeFrame(ps, {a, b}))), "");
    EXPECT_EQ(cls.state, CONN_ACTIVE);
    EXPECT_EQ(cl.force_view, 1);
    EXPECT_EQ(cl.predicted_origin, (Vector3{10, 0, 3}));
    EXPECT_EQ(cl.predicted_angles, (Vector3{0, 90, 0}));
    const std::vector<sndwatch::Queued> waiting = sndwatch::Waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].name, "misc/tele1.wav");
    EXPECT_EQ(waiting[0].entity, 2);
    EXPECT_GT(CL_ActiveParticleCount(), 0);   // the burst
    EXPECT_EQ(cl.time, 700);   // pulled back to the frame's time
}

TEST_F(ClFrame, LightReferencesPastTheTableAreRefused) {
    // Entry 0 is filled before the frame is parsed, since the parser copies the light's values
    // into the entity. With a count of 1, index 0 is the only valid reference and 600 lies
    // outside.
    LightSource& s = cl.light_sources[0];
    s.values[0] = 100;
    s.values[3] = 0.5f;
    s.value = 200;
    s.style = 2;
    cl.light_source_count = 1;
    EntityState e{};
    e.number = 6;
    e.model_index = 1;
    e.lights.count = 2;
    e.lights.source[0] = 0;
    e.lights.source[1] = 600;
    ASSERT_EQ(clenv::ParseError(WriteFrame(1, -1, nullptr, MakeFrame(PlayerState{}, {e}))), ""); 
    const EntityLightBlock& got = cl_entities[6].current.lights;
    // The refused light keeps its place: the count stays 2, and the second entry is left with zero
    // strength and origin.
    EXPECT_EQ(got.count, 2);
    EXPECT_EQ(got.origin[0][0], 100.0f);
    EXPECT_EQ(got.colour[0][0], 0.5f);
    EXPECT_EQ(got.strength[0], 200.0f);
    EXPECT_EQ(got.style[0], 2);
    EXPECT_EQ(got.strength[1], 0.0f);
    EXPECT_EQ(got.origin[1], (Vector3{0, 0, 0}));
}

TEST_F(ClFrame, BrokenFramesAreRefused) {
    // A full frame 1 up to, but not including, the length of the area bits. The cases supply what
    // follows, starting with that length.
    const std::vector<uint8_t> header = Message{}.Byte(svc_frame).Long(1).Long(-1).Byte(0).bytes;
    auto with = [&](std::initializer_list<int> tail) {
        Message m{header};
        for (int b : tail) m.Byte(b);
        return m.bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // A player state with an empty change mask and no status values.
    const std::initializer_list<int> empty_player = {0, 0, 0, 0, 0, 0};
    // Zero area bits, an empty player state and the entity marker form a valid start, so the cases
    // built on it can fail only in their entity bytes.
    std::vector<uint8_t> good = with({0, svc_playerinfo});
    good.insert(good.end(), empty_player.begin(), empty_player.end());
    good.push_back(svc_packetentities);
    auto entities = [&](std::initializer_list<int> list) {
        std::vector<uint8_t> b = good;
        b.insert(b.end(), list.begin(), list.end());
        return b;
    };
    // In the entity bytes, 0x00 0x05 is entity 5 with no changes and 0x00 0x00 ends the list.
    // Leaving out the end gives the cut-short case, and a second 5 is refused because numbers must
    // rise. In 0x80 0x01 0x00 0x08 the number takes 16 bits, low byte first: 0x0800 is 2048, one
    // past the last.
    const Case cases[] = {
        {"area bits longer than 32 bytes", with({33}), "bad area bits length"},
        {"not player info", with({0, svc_packetentities}), "CL_ParseFrame: not playerinfo"},
        {"not packet entities", [&] {
             auto b = with({0, svc_playerinfo});
             b.insert(b.end(), empty_player.begin(), empty_player.end());
             b.push_back(svc_nop);
             return b;
         }(),
         "CL_ParseFrame: not packetentities"},
        {"entity number past the table", entities({0x80, 0x01, 0x00, 0x08}), "CL_ParsePacketEntities: bad number:2048"},
        {"entity list cut short", entities({0x00, 0x05}), "CL_ParsePacketEntities: end of message"},
        {"numbers out of order", entities({0x00, 0x05, 0x00, 0x05, 0x00, 0x00}), "CL_ParsePacketEntities: bad number:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting before a case keeps a refused frame from affecting the next. The connection
        // state is set again afterwards.
        clenv::ResetClient();
        cls.state = CONN_CONNECTED;
        const std::string error = clenv::ParseError(c.bytes);
        EXPECT_TRUE(Has(error, c.error)) << error;
    }
    // The well-formed empty frame parses.
    clenv::ResetClient();
    EXPECT_EQ(clenv::ParseError(entities({0x00, 0x00})), "");
}

}  // namespace
