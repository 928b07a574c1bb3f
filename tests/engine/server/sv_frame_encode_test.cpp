// Client frames: which entities a player is sent, the frame's bytes, deltas
// against the acknowledged frame as the client reads them back, full frames
// when there is no usable base, and rate control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/foundation/delta.h"
#include "engine/foundation/engine_patch_record.h"
#include "fake_clients.h"
#include "support/test_client.h"

namespace {

const Vector3 kRoom1{-256, 0, 24}, kRoom2{0, 100, 24}, kRoom3{256, 0, 24};

class SvFrameEncode : public ::testing::Test {
protected:
    void SetUp() override {
        fake::StartEngineWithClients();
        Cvar_SetForced("deathmatch", "1");
        Cvar_SetForced("maxclients", "4");
        SV_StartLevel(0, "three_rooms", 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
        sv.frame_num = 100;
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
    }

    // A spawned player standing at origin (eye 22 units up).
    ClientSlot* Player(int index, const Vector3& origin) {
        ClientSlot* slot = &svs.clients[index];
        Netchan_Open(NETSRC_SERVER, &slot->channel, fake::Loopback(), 0);
        SZ_Setup(&slot->datagram, slot->datagram_buffer, MAX_MSGLEN);
        slot->state = SLOT_SPAWNED;
        slot->version = 100;
        slot->rate = 5000;
        slot->last_frame = -1;
        Edict* ent = slot->edict;
        ent->head.in_use = 1;
        ent->head.client = &fake::clients[static_cast<size_t>(index)];
        PlayerState& ps = ent->head.client->head.ps;
        for (size_t k = 0; k < 3; ++k) ps.move.origin[k] = static_cast<int16_t>(origin[k] * 8);
        ps.view_offset = {0, 0, 22};
        return slot;
    }
    PlayerState& State(int index) { return fake::clients[static_cast<size_t>(index)].head.ps; }

    // A linked entity with a model.
    Edict* Thing(int number, const Vector3& origin, int model = 3) {
        Edict* e = fake::Spawn(number, origin, {-8, -8, -8}, {8, 8, 8}, SOLID_BBOX);
        e->head.s.model_index = model;
        SV_LinkEntity(e);
        return e;
    }

    // Builds and writes the frame of the current frame number.
    std::vector<uint8_t> Frame(ClientSlot* slot) {
        SV_BuildFrameForClient(slot);
        uint8_t storage[MAX_MSGLEN];
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof(storage));
        SV_WriteFrameToClient(slot, &msg);
        return std::vector<uint8_t>(storage, storage + msg.cur_size);
    }
    std::vector<int> Numbers(ClientSlot* slot) {
        SV_BuildFrameForClient(slot);
        const SentFrame& f = slot->frames[sv.frame_num & UPDATE_MASK];
        std::vector<int> out;
        for (int i = 0; i < f.entity_count; ++i) out.push_back(SV_FrameEntity(&f, i)->number);
        return out;
    }
};

// The client's side of the frames: reads each one against the frame it
// names as its base.
struct Reader {
    std::map<int, PlayerState> states;
    std::map<int, std::vector<EntityState>> lists;
    int delta = 0;
    int suppressed = 0;

    void Read(std::vector<uint8_t> bytes) {
        SizeBuffer msg;
        SZ_Setup(&msg, bytes.data(), static_cast<int>(bytes.size()));
        msg.cur_size = static_cast<int>(bytes.size());
        ASSERT_EQ(Msg_ReadByte(&msg), svc_frame);
        const int number = Msg_ReadLong(&msg);
        delta = Msg_ReadLong(&msg);
        suppressed = Msg_ReadByte(&msg);
        const int area_bytes = Msg_ReadByte(&msg);
        for (int i = 0; i < area_bytes; ++i) Msg_ReadByte(&msg);
        ASSERT_EQ(Msg_ReadByte(&msg), svc_playerinfo);
        static const PlayerState kZero{};
        TestClient_ReadPlayerState(&msg, delta >= 0 ? states.at(delta) : kZero, &states[number]);
        ASSERT_EQ(Msg_ReadByte(&msg), svc_packetentities);
        static const std::vector<EntityState> kNone;
        ASSERT_TRUE(TestClient_ReadPacketEntities(&msg, delta >= 0 ? lists.at(delta) : kNone, sv.baselines,
                                                  &lists[number]));
        EXPECT_EQ(msg.read_pos, msg.cur_size);   // every byte read, none past the end
    }
};

TEST_F(SvFrameEncode, GoldenBytesOfASmallFrame) {
    ClientSlot* slot = Player(0, kRoom1);
    PlayerState& ps = State(0);
    ps.move.move_flags = MOVE_GROUNDED;
    ps.move.gravity = 800;
    ps.view_angles = {0, 90, 0};
    ps.fov = 90;
    ps.stats[1] = 100;
    Edict* crate = Thing(5, {-200, 40, 16});
    crate->head.s.frame = 2;

    std::vector<uint8_t> expected = {22, 100, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0};
    uint8_t areas[MAX_MAP_AREA_BYTES];
    const int area_bytes = CM_BuildAreaMask(areas, CM_LeafArea(CM_LeafAtPoint({-256, 0, 46})));
    expected.push_back(static_cast<uint8_t>(area_bytes));
    expected.insert(expected.end(), areas, areas + area_bytes);
    // Header 0x3332: origin, flags, gravity, view offset, view angles, fov
    // and the weapon block that is always there.
    const std::vector<uint8_t> player = {
        19,   0x32, 0x33,                              // svc_playerinfo, bits
        0x00, 0xf8, 0x00, 0x00, 0xc0, 0x00,            // origin -256 0 24 in eighths
        0x04,                                          // movement flags
        0x20, 0x03,                                    // gravity 800
        0x00, 0x00, 0xa4, 0x0f,                        // view offset 0 0, 22 as an angle
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00,            // view angles 0 90 0
        0x00, 0x00,                                    // weapon model, no parts changed
        0x5a,                                          // fov 90
        0x02, 0x00, 0x00, 0x00, 0x64, 0x00,            // stat 1 = 100
        20,                                            // svc_packetentities
    };
    expected.insert(expected.end(), player.begin(), player.end());
    uint8_t storage[256];
    SizeBuffer entity;
    SZ_Setup(&entity, storage, sizeof(storage));
    EntityState state = crate->head.s;
    Msg_WriteDeltaEntity(&sv.baselines[5], &state, &entity, true, true, false, 100);
    expected.insert(expected.end(), storage, storage + entity.cur_size);
    expected.insert(expected.end(), {0, 0});

    EXPECT_EQ(Frame(slot), expected);
}

TEST_F(SvFrameEncode, DeltasAgainstTheAcknowledgedFrame) {
    ClientSlot* slot = Player(0, kRoom1);
    Edict* mover = Thing(5, {-200, 40, 16});
    Edict* leaver = Thing(300, {-200, -40, 16});
    Reader client;

    client.Read(Frame(slot));
    EXPECT_EQ(client.delta, -1);
    ASSERT_EQ(client.lists[100].size(), 2u);

    // The client acknowledges 100; things move, leave and arrive.
    slot->last_frame = 100;
    sv.frame_num = 101;
    mover->head.s.origin = {-190, 44, 16};
    mover->head.s.frame = 7;
    SV_LinkEntity(mover);
    leaver->head.server_flags |= SERVER_FLAG_NOT_SENT;
    Edict* newcomer = Thing(9, {-300, 0, 16}, 4);
    State(0).stats[STAT_FRAGS] = 3;
    State(0).move.origin[0] = -2000;
    const std::vector<uint8_t> bytes = Frame(slot);
    client.Read(bytes);
    EXPECT_EQ(client.delta, 100);

    const std::vector<EntityState>& got = client.lists[101];
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].number, 5);
    EXPECT_EQ(got[0].frame, 7);
    EXPECT_EQ(got[0].origin, mover->head.s.origin);
    EXPECT_EQ(got[1].number, 9);
    EXPECT_EQ(got[1].model_index, 4);
    EXPECT_EQ(got[1].origin, newcomer->head.s.origin);
    EXPECT_EQ(client.states[101].stats[STAT_FRAGS], 3);
    EXPECT_EQ(client.states[101].move.origin[0], -2000);
    EXPECT_EQ(memcmp(&client.states[101].move, &State(0).move, sizeof(PlayerMoveState)), 0);

    // Number 300 leaves with the long removal header.
    const uint8_t removal[] = {0xc0, 0x01, 0x2c, 0x01};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), removal, removal + 4), bytes.end());
}

TEST_F(SvFrameEncode, WithoutAUsableBaseTheFrameIsFull) {
    ClientSlot* slot = Player(0, kRoom1);
    Thing(5, {-200, 40, 16});
    struct Case {
        const char* name;
        int acknowledged;     // relative to the current frame
        bool ring_moved_on;   // other clients' frames filled the ring since
        int delta;            // expected delta frame, -1 for none
    };
    const Case cases[] = {
        {"12 frames old", -12, false, 0},
        {"13 frames old", -13, false, -1},
        {"from the future", 3, false, -1},
        {"nothing acknowledged", 0, false, -1},
        {"entities overwritten", -1, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sv.frame_num = 200;
        const int base = c.acknowledged == 0 ? -1 : 200 + c.acknowledged;
        if (base > 0) {
            sv.frame_num = base;
            Frame(slot);
        }
        if (c.ring_moved_on) svs.next_client_entities += svs.num_client_entities;
        sv.frame_num = 200;
        slot->last_frame = base;
        const std::vector<uint8_t> bytes = Frame(slot);
        const int delta = static_cast<int>(bytes[5] | bytes[6] << 8 | bytes[7] << 16 | bytes[8] << 24);
        EXPECT_EQ(delta, c.delta == 0 ? base : -1);
    }
}

TEST_F(SvFrameEncode, TheWeaponBlockIsAlwaysSent) {
    ClientSlot* slot = Player(0, kRoom1);
    Frame(slot);
    slot->last_frame = 100;
    sv.frame_num = 101;
    // The player state follows the header and its area bits.
    auto player_state = [](const std::vector<uint8_t>& frame) { return frame.begin() + 11 + frame[10]; };
    std::vector<uint8_t> bytes = Frame(slot);
    const auto at = player_state(bytes);
    const std::vector<uint8_t> unchanged = {19, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 20};
    EXPECT_TRUE(std::equal(unchanged.begin(), unchanged.end(), at)) << "player state of an unchanged frame";

    // A part whose only change is data that never travels is named with no
    // bits; one with a new skin byte carries it.
    State(0).weapon_parts[2].object_bounds[0] = 9;
    State(0).weapon_parts[3].skins[1] = 6;
    slot->last_frame = 101;
    sv.frame_num = 102;
    bytes = Frame(slot);
    const auto at2 = player_state(bytes);
    const std::vector<uint8_t> parts = {19, 0x00, 0x20, 0, 0x0c, 0x00, PS_PART_SKINS, 0x02, 6};
    EXPECT_TRUE(std::equal(parts.begin(), parts.end(), at2));
}

TEST_F(SvFrameEncode, EntitiesAreSentByVisibilityHearingAndNeed) {
    ClientSlot* slot = Player(0, {-370, 0, 24});
    slot->edict->head.s.model_index = SEGMENTED_MODEL_INDEX;   // the player's own body
    Thing(5, {-200, 40, 16});                          // same room
    Thing(6, {300, 0, 16});                            // room 3, out of sight
    Edict* hidden = Thing(7, {-200, 0, 16});
    hidden->head.server_flags |= SERVER_FLAG_NOT_SENT;
    Edict* nothing = Thing(8, {-200, -40, 16}, 0);     // nothing to show
    (void)nothing;
    Thing(9, {100, 140, 16});                          // room 2, in sight
    Edict* far_sound = Thing(10, {100, 140, 16}, 0);   // there, a sound only: over 400 units away
    far_sound->head.s.sound = 2;
    Edict* near_sound = Thing(11, {-330, 20, 16}, 0);  // a sound only, near
    near_sound->head.s.sound = 2;
    Edict* beam = Thing(12, {300, 100, 16});           // a beam in a room that can be heard
    beam->head.s.render_flags = RF_BEAM;
    Edict* missile = Thing(13, {-220, 0, 30});         // the player's own missile
    missile->head.owner = slot->edict;
    missile->head.s.solid = 1234;
    Edict* other_missile = Thing(14, {-220, 10, 30});
    other_missile->head.s.solid = 1234;

    EXPECT_EQ(Numbers(slot), (std::vector<int>{1, 5, 9, 11, 12, 13, 14}));
    const SentFrame& f = slot->frames[sv.frame_num & UPDATE_MASK];
    EXPECT_EQ(SV_FrameEntity(&f, 5)->solid, 0);
    EXPECT_EQ(SV_FrameEntity(&f, 6)->solid, 1234);
    // The game's entity itself is untouched.
    EXPECT_EQ(missile->head.s.solid, 1234);
}

TEST_F(SvFrameEncode, RateControlSuppressesFramesAndReportsThem) {
    ClientSlot* slot = Player(0, kRoom1);
    Frame(slot);
    // Loopback is never limited.
    for (int& size : slot->message_size) size = 600;
    EXPECT_EQ(SV_OverRateLimit(slot), 0);

    slot->channel.remote.kind = NETADR_IP;
    slot->channel.remote.ip[0] = 127;
    slot->channel.remote.ip[3] = 5;
    sv.frame_num = 101;
    EXPECT_EQ(SV_OverRateLimit(slot), 1);
    EXPECT_EQ(slot->message_size[101 % RATE_MESSAGES], 0);
    // 5400 still exceeds 5000; 4800 does not.
    sv.frame_num = 102;
    EXPECT_EQ(SV_OverRateLimit(slot), 1);
    sv.frame_num = 103;
    EXPECT_EQ(SV_OverRateLimit(slot), 0);
    const std::vector<uint8_t> bytes = Frame(slot);
    EXPECT_EQ(bytes[9], 2);   // two suppressed packets
    EXPECT_EQ(slot->suppress_count, 0);
}

// A crowd seen at once (a client with no frame to start from, such as one
// signing on again after a saved game was loaded) gets each entity from its
// baseline, more than one packet holds. Without the library's limit each
// frame carries the entities that fit and the next ones bring the rest; with
// it the budget is cut (where even the least budget would not fit, that frame
// too carries what fits) and raised again while frames leave room, so the
// rest arrive too. (The whole packet used to be dropped, at every
// frame while the crowd lasted.) Light and heavy entities: the cut must
// follow the entities' size, never empty the frame.
TEST_F(SvFrameEncode, ACrowdSeenAtOnceArrivesOverAFewFramesWithinThePacket) {
    struct Case {
        int frame_bytes;
        bool heavy;       // turned, animated, skinned, sounding: a burst's pieces
        size_t arrives;   // entities the client holds once the frames settle
    };
    constexpr int kCrowd = 200;
    bool first = true;
    for (const Case c : {Case{0, false, kCrowd}, Case{0, true, kCrowd}, Case{1392, true, kCrowd}}) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.frame_bytes << (c.heavy ? " heavy" : " light"));
        if (!first) {   // a fresh level for each case
            TearDown();
            SetUp();
        }
        first = false;
        const PatchLimits saved = engine_patch_record.limits;
        engine_patch_record.limits.frame_bytes = c.frame_bytes;
        ClientSlot* slot = Player(0, kRoom1);
        slot->entity_budget = 0;
        for (int n = 5; n < 5 + kCrowd; ++n) {
            Edict* e = Thing(n, {-300.0f + float(n % 40) * 2, float(n / 40) * 2, 16}, 3 + n % 7);
            if (!c.heavy) continue;
            e->head.s.angles = {float(n % 90), float(n % 360), 10};
            e->head.s.frame = 300 + n;
            e->head.s.skin = 70000 + n;
            e->head.s.effects = 0x10000 | n;
            e->head.s.sound = 2;
        }
        SZ_Append(&slot->datagram, "sound", 5);
        Reader reader;
        int frames = 1;
        for (;; ++frames) {
            const std::vector<uint8_t> bytes = Frame(slot);
            ASSERT_LE(bytes.size() + (c.frame_bytes > 0 ? 0 : 5), size_t(MAX_MSGLEN)) << "frame " << frames;
            reader.Read(bytes);
            if (reader.lists[sv.frame_num].size() == c.arrives || frames == 20) break;
            slot->last_frame = sv.frame_num++;
        }
        EXPECT_GT(frames, 1) << "the crowd does not fit one frame";
        ASSERT_LT(frames, 20);
        const std::vector<EntityState>& seen = reader.lists[sv.frame_num];
        ASSERT_EQ(seen.size(), c.arrives);
        for (size_t i = 0; i < c.arrives; ++i) {
            EXPECT_EQ(seen[i].number, 5 + int(i));
            EXPECT_EQ(seen[i].model_index, 3 + (5 + int(i)) % 7);
            if (c.heavy) {
                EXPECT_EQ(seen[i].skin, 70005 + int(i));
            }
        }
        engine_patch_record.limits = saved;
    }
}

// With the patch record's frame limit a crowd of entities no longer
// overflows the packet: the frame carries fewer of them, the client's
// budget is lowered, and the frame records what it carried.
TEST_F(SvFrameEncode, ACrowdedFrameCarriesFewerEntitiesWithinTheLimit) {
    const PatchLimits saved = engine_patch_record.limits;
    engine_patch_record.limits.frame_bytes = 1392;
    ClientSlot* slot = Player(0, kRoom1);
    for (int n = 5; n < 1005; ++n) Thing(n, {-300.0f + float(n % 40) * 2, float(n / 40) * 2, 16}, 3 + n % 7);
    SZ_Append(&slot->datagram, "sound", 5);

    const std::vector<uint8_t> bytes = Frame(slot);
    EXPECT_LE(bytes.size(), 1392u);
    EXPECT_GE(slot->entity_budget, 64);
    EXPECT_LT(slot->entity_budget, 1000);
    const SentFrame& f = slot->frames[sv.frame_num & UPDATE_MASK];
    EXPECT_EQ(f.entity_count, slot->entity_budget);
    // The frame is full: the waiting unreliable data is dropped.
    EXPECT_EQ(slot->datagram.cur_size, bytes.size() + 5 > 1392 ? 0 : 5);

    // The next frame, a delta against it, costs little for the entities the
    // client holds: it keeps to the budget and leaves room, which raises it.
    const int budget = slot->entity_budget;
    slot->last_frame = sv.frame_num++;
    EXPECT_LE(Frame(slot).size(), 1392u);
    EXPECT_EQ(slot->frames[sv.frame_num & UPDATE_MASK].entity_count, budget);
    EXPECT_GT(slot->entity_budget, budget);
    engine_patch_record.limits = saved;
}

}  // namespace
