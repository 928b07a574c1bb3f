// Multicast and positioned sounds as the game's services send them.
#include <gtest/gtest.h>

#include <limits>

#include "engine/foundation/netchan.h"
#include "fake_game.h"

namespace {

// Each test gets a fresh engine running a four-player deathmatch level. A test fills client slots
// by hand through Player, calls a game service or a server print function, then reads the bytes
// left in the slots' buffers: `datagram` for unreliable data, `channel.message` for reliable data.
class SvSend : public ::testing::Test {
protected:
    void SetUp() override {
        fake::StartEngine();
        // Both cvars are set before SV_StartLevel so that the level starts with them in force. The
        // tests use slots 0 to 2.
        Cvar_SetForced("deathmatch", "1");
        Cvar_SetForced("maxclients", "4");
        SV_StartLevel(0, "three_rooms", 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
    }
    void TearDown() override {
        // A test that raises a game-ending error may already have shut the server down, so this
        // runs only while it is still up.
        if (svs.initialized) SV_ShutdownServer("", 0);
    }
    // Makes a slot look connected without a real client: a loopback channel, an empty datagram
    // over the slot's own storage, and an entity in use at `origin`. The level must be running,
    // since the slot's edict is used as it stands.
    ClientSlot* Player(int index, ClientSlotState state, const Vector3& origin) {
        ClientSlot* slot = &svs.clients[index];
        NetAddress loopback{};
        loopback.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_SERVER, &slot->channel, loopback, 0);
        SZ_Setup(&slot->datagram, slot->datagram_buffer, MAX_MSGLEN);
        slot->state = state;
        SV_Head(slot->edict)->in_use = 1;
        SV_Head(slot->edict)->s.origin = origin;
        return slot;
    }
};

const Vector3 kRoom1{-256, 0, 64}, kRoom2{0, 100, 64}, kRoom3{256, 0, 64};

TEST_F(SvSend, MulticastReachesTheRightPlayers) {
    ClientSlot* near = Player(0, SLOT_SPAWNED, kRoom1);
    ClientSlot* far = Player(1, SLOT_SPAWNED, kRoom3);
    ClientSlot* joining = Player(2, SLOT_CONNECTED, kRoom1);
    struct Case {
        MulticastKind kind;
        bool near_gets, far_gets, joining_gets, reliable;
    };
    const Case cases[] = {
        {MC_ALL, true, true, false, false},
        {MC_ALL_RELIABLE, true, true, true, true},   // signing-on players get reliable data too
        {MC_VISIBLE, true, false, false, false},     // room 3 cannot be seen from room 1
        {MC_HEARING, true, true, false, false},      // but it can be heard
        {MC_VISIBLE_RELIABLE, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The check below wants an exact size, so bytes left from the previous case would spoil
        // it.
        for (ClientSlot* s : {near, far, joining}) {
            SZ_Reset(&s->datagram);
            SZ_Reset(&s->channel.message);
        }
        fake::services.write_byte(svc_temp_entity);
        fake::services.write_byte(1);
        fake::services.send_multicast(kRoom1, c.kind);
        // Sending must also empty the shared multicast buffer, or the next case's two bytes would
        // follow these.
        EXPECT_EQ(sv.multicast.cur_size, 0);
        // The kind decides which buffer to look in; 2 is the size of the two bytes written above.
        auto got = [&](ClientSlot* s) { return (c.reliable ? s->channel.message : s->datagram).cur_size == 2; };
        EXPECT_EQ(got(near), c.near_gets);
        EXPECT_EQ(got(far), c.far_gets);
        EXPECT_EQ(got(joining), c.joining_gets);
    }
}

// Reads back one svc_sound message from a buffer.
struct Sound {
    // A value still at -1 was not in the message.
    int flags = 0, index = 0, volume = -1, attenuation = -1, offset = -1, pitch = -1, entity_channel = -1;
    Vector3 position{};
};
// The flags byte tells which optional fields follow. They are read in the order they were sent,
// which is not bit order: 0x10 and 0x20 come before 0x08 and 0x04. A read out of turn shifts all
// later values.
Sound ReadSound(SizeBuffer& buffer) {
    Sound s;
    Msg_BeginReading(&buffer);
    EXPECT_EQ(Msg_ReadByte(&buffer), svc_sound);
    s.flags = Msg_ReadByte(&buffer);
    s.index = Msg_ReadByte(&buffer);
    if (s.flags & 0x01) s.volume = Msg_ReadByte(&buffer);
    if (s.flags & 0x02) s.attenuation = Msg_ReadByte(&buffer);
    if (s.flags & 0x10) s.offset = Msg_ReadByte(&buffer);
    if (s.flags & 0x20) s.pitch = Msg_ReadByte(&buffer);
    if (s.flags & 0x08) s.entity_channel = Msg_ReadShort(&buffer);
    if (s.flags & 0x04) Msg_ReadPos(&buffer, s.position);
    // -1 means the end of the data, so the buffer must hold exactly one sound. Callers reset it
    // between sounds.
    EXPECT_EQ(Msg_ReadByte(&buffer), -1);
    return s;
}

TEST_F(SvSend, SoundsCarryTheirOptions) {
    ClientSlot* near = Player(0, SLOT_SPAWNED, kRoom1);
    ClientSlot* far = Player(1, SLOT_SPAWNED, {256, 0, 64});
    Edict* talker = fake::Spawn(10, kRoom1, {-16, -16, -24}, {16, 16, 32}, SOLID_BBOX);
    talker->voice_pitch = 1.2f;

    // A voice line: the pitch travels as a negative offset.
    fake::services.entity_sound(talker, CHAN_VOICE, 5, 1.0f, 1.0f, 0);
    Sound s = ReadSound(near->datagram);
    // Volume 1, attenuation 1 and delay 0 are defaults and cost no bytes; only the pitch and the
    // entity with its channel are sent.
    EXPECT_EQ(s.flags, 0x08 | 0x20);
    EXPECT_EQ(s.pitch, 76);
    // The entity number sits above the three low bits that hold the channel.
    EXPECT_EQ(s.entity_channel, 10 * 8 + CHAN_VOICE);
    SZ_Reset(&near->datagram);
    SZ_Reset(&far->datagram);

    // Volume, attenuation and a start delay.
    fake::services.entity_sound(talker, 1, 6, 0.5f, 2.0f, 0.1f);
    s = ReadSound(near->datagram);
    // No 0x20 here: on channel 1 the pitch is not sent, though voice_pitch is still 1.2.
    EXPECT_EQ(s.flags, 0x01 | 0x02 | 0x08 | 0x10);
    // 0.5 * 255 = 127.5, cut to 127. Attenuation goes in 64ths (2.0 * 64 = 128) and the delay in
    // milliseconds (0.1 s = 100).
    EXPECT_EQ(s.volume, 127);
    EXPECT_EQ(s.attenuation, 128);
    EXPECT_EQ(s.offset, 100);
    SZ_Reset(&near->datagram);

    // Attenuation 0 reaches everybody, hearing restriction or not.
    fake::services.entity_sound(talker, 1, 6, 1.0f, 0.0f, 0);
    EXPECT_GT(near->datagram.cur_size, 0);
    EXPECT_GT(far->datagram.cur_size, 0);
}

TEST_F(SvSend, MapModelSoundsComeFromTheBoxCentre) {
    ClientSlot* near = Player(0, SLOT_SPAWNED, kRoom2);
    Edict* door = fake::Spawn(10, {0, 0, 0}, {-8, 60, 0}, {8, 124, 96}, SOLID_BSP);
    fake::services.entity_sound(door, 1, 3, 1.0f, 1.0f, 0);
    Sound s = ReadSound(near->datagram);
    EXPECT_NE(s.flags & 0x04, 0);
    // The door's origin is 0, 0, 0, so the position comes from its box: y (60 + 124) / 2 = 92, z
    // (0 + 96) / 2 = 48.
    EXPECT_EQ(s.position, (Vector3{0, 92, 48}));
    SZ_Reset(&near->datagram);

    // Reliable sounds use the reliable buffer.
    fake::services.sound_at_origin(&kRoom2, door, 1 | CHAN_RELIABLE, 3, 1.0f, 1.0f, 0);
    EXPECT_EQ(near->datagram.cur_size, 0);
    EXPECT_GT(near->channel.message.cur_size, 0);
}

TEST_F(SvSend, OutOfRangeSoundValuesEndTheGameOnly) {
    Edict* e = fake::Spawn(10, kRoom1, {0, 0, 0}, {0, 0, 0}, SOLID_BBOX);
    struct Case {
        float volume, attenuation, offset;
        const char* message;
    };
    // NaN needs its own case because every ordered comparison with it is false: a plain "below 0
    // or above 1" test would let it through.
    const Case cases[] = {
        {1.5f, 1, 0, "SV_StartSound: volume = 1.500000"},
        {-0.1f, 1, 0, "SV_StartSound: volume = -0.100000"},
        {1, 4.5f, 0, "SV_StartSound: attenuation = 4.500000"},
        {1, 1, 0.3f, "SV_StartSound: timeofs = 0.300000"},
        {1, 1, -4.0f, "SV_StartSound: timeofs = -4.000000"},
        {std::numeric_limits<float>::quiet_NaN(), 1, 0, "SV_StartSound: volume = nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The error of the case before may have ended the game, and the next sound needs a running
        // level.
        if (!svs.initialized) SV_StartLevel(0, "three_rooms", 0);
        // Starts at a value the test does not expect, so the check below passes only if the error
        // sets it.
        ERROR_LEVEL level = ERROR_FATAL;
        EXPECT_EQ(fake::ErrorOf([&] { fake::services.entity_sound(e, 1, 1, c.volume, c.attenuation, c.offset); },
                                &level),
                  c.message);
        EXPECT_EQ(level, ERROR_ABORT_GAME);
    }
}

TEST_F(SvSend, PrintsAndCommandTextReachTheirPlayers) {
    ClientSlot* playing = Player(0, SLOT_SPAWNED, kRoom1);
    ClientSlot* picky = Player(1, SLOT_SPAWNED, kRoom1);
    ClientSlot* joining = Player(2, SLOT_CONNECTED, kRoom1);
    picky->message_level = PRINT_HIGH;
    // Takes the text out and empties the buffer, so each check sees only what came since the last
    // one. The explicit length keeps the closing zero byte in the string.
    auto reliable = [](ClientSlot* s) {
        std::string text(reinterpret_cast<const char*>(s->channel.message.data), s->channel.message.cur_size);
        SZ_Reset(&s->channel.message);
        return text;
    };

    // Broadcast prints go to spawned players at or above their level.
    SV_BroadcastPrint(PRINT_MEDIUM, "ann died.\n");
    // Message byte, print level, text, closing zero. The literal is split after \x01 because a hex
    // escape would otherwise take in the "a" of "ann" as another digit.
    EXPECT_EQ(reliable(playing), std::string("\x0c\x01") + "ann died.\n" + std::string(1, '\0'));
    EXPECT_EQ(reliable(picky), "");
    EXPECT_EQ(reliable(joining), "");

    // Command text reaches every connected player, signing on or not.
    SV_BroadcastStuffText("reconnect\n");
    // The message level of `picky` holds back prints only, not command text.
    for (ClientSlot* s : {playing, picky, joining})
        EXPECT_EQ(reliable(s), std::string("\x0d") + "reconnect\n" + std::string(1, '\0'));
}

}  // namespace
