/*
 * Plays a game client over a real UDP socket without drawing anything, and records what the server
 * sends for tests to look at. Open gets a challenge and a connection, Connect then sends "new",
 * and the sign-on goes on by itself as HandleStuffText answers the server's stuffed commands.
 * Incoming datagrams go through HandlePacket to ParseServerMessage and ParseFrame; outgoing data
 * goes through Transmit, which borrows the engine's channel code and its loopback queue. The
 * clients of a process share that queue, the qport cvar and the qport counter. Nothing runs in the
 * background: packets are read only while a caller pumps or requests.
 */
#include "support/test_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/client/client.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/md4.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"
#include "shared/temp_entity_payload.h"

namespace {

// After this long without sending, Pump sends an empty packet, which still carries the channel's
// header and so its acknowledgements.
constexpr int kKeepAliveMs = 200;

int g_next_qport = 0;

// The channel is opened on this address so that its packets land in the in-process queue, where
// Transmit can pick them up, rather than on an engine socket.
NetAddress LoopbackAddress() {
    NetAddress a{};
    a.kind = NETADR_LOOPBACK;
    return a;
}

sockaddr_in ServerAddress(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Each component travels as one signed byte in quarter units: -8 on the wire is -2.0.
void ReadCharVector(SizeBuffer* msg, Vector3& v) {
    for (float& f : v) f = static_cast<float>(Msg_ReadChar(msg)) * 0.25f;
}

// Masks are nested: the first byte says which parts follow, each part's own byte which of its
// fields, and the skins byte which skins. A first mask of 5 means that only parts 0 and 2 are
// sent; whatever has no bit keeps the value copied from the base state.
void ReadWeaponParts(SizeBuffer* msg, PlayerState* ps) {
    ps->weapon_model = Msg_ReadByte(msg);
    const int mask = Msg_ReadByte(msg);
    for (int i = 0; i < MAX_MODEL_PARTS; ++i) {
        if (!(mask & (1 << i))) continue;
        ModelPart& part = ps->weapon_parts[i];
        const int bits = Msg_ReadByte(msg);
        if (bits & PS_PART_MODEL) part.model_index = Msg_ReadByte(msg);
        if (bits & PS_PART_FLAGS) part.flags = static_cast<uint8_t>(Msg_ReadByte(msg));
        if (bits & PS_PART_SKINS) {
            const int skins = Msg_ReadByte(msg);
            for (int s = 0; s < MAX_PART_SKINS; ++s)
                if (skins & (1 << s)) part.skins[s] = static_cast<uint8_t>(Msg_ReadByte(msg));
        }
    }
}

}  // namespace

void TestClient_SkipTempEntity(SizeBuffer* msg) {
    const int kind = Msg_ReadByte(msg);
    if (kind < 0) return;   // the message ended; the parser reports it
    // Checked before the table is indexed, since the kind comes straight from the wire.
    if (kind >= TENT_KINDS) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseTEnt: bad type");
    const char* payload = TENT_PAYLOAD[kind];
    for (const char* p = payload ? payload : ""; *p; ++p) {
        // Payload letters give widths: 'p' is a position of three shorts, 's' a short, anything
        // else one byte. A payload "ps" thus skips 8 bytes. The inner loop stops early once the
        // message has run out.
        const int bytes = *p == 'p' ? 6 : *p == 's' ? 2 : 1;
        for (int i = 0; i < bytes && !Msg_ReadPastEnd(msg); ++i) Msg_ReadByte(msg);
    }
}

// Starts from a copy of the base state and overwrites only the fields whose bit is set. The fields
// carry no tags, so the order of the tests below is the wire order; moving one would shift all the
// reads after it.
void TestClient_ReadPlayerState(SizeBuffer* msg, const PlayerState& from, PlayerState* to) {
    *to = from;
    PlayerMoveState& m = to->move;
    // Msg_ReadShort is signed. Masking drops the sign extension, so a set top bit stays one flag
    // instead of also setting the sixteen above it.
    const int bits = Msg_ReadShort(msg) & 0xffff;
    if (bits & PS_M_TYPE) m.move_type = Msg_ReadByte(msg);
    if (bits & PS_M_ORIGIN)
        for (int16_t& v : m.origin) v = static_cast<int16_t>(Msg_ReadShort(msg));
    if (bits & PS_M_VELOCITY)
        for (int16_t& v : m.velocity) v = static_cast<int16_t>(Msg_ReadShort(msg));
    if (bits & PS_M_TIME) m.move_timer = static_cast<uint8_t>(Msg_ReadByte(msg));
    if (bits & PS_M_FLAGS) m.move_flags = static_cast<uint8_t>(Msg_ReadByte(msg));
    if (bits & PS_M_GRAVITY) m.gravity = static_cast<int16_t>(Msg_ReadShort(msg));
    if (bits & PS_M_DELTA_ANGLES)
        for (int16_t& v : m.angle_offsets) v = static_cast<int16_t>(Msg_ReadShort(msg));
    if (bits & PS_VIEWOFFSET) {
        to->view_offset[0] = static_cast<float>(Msg_ReadChar(msg)) * 0.25f;
        to->view_offset[1] = static_cast<float>(Msg_ReadChar(msg)) * 0.25f;
        to->view_offset[2] = Msg_ReadAngle16(msg);
    }
    if (bits & PS_VIEWANGLES)
        for (float& a : to->view_angles) a = Msg_ReadAngle16(msg);
    if (bits & PS_KICKANGLES) ReadCharVector(msg, to->kick_angles);
    if (bits & PS_WEAPONINDEX) ReadWeaponParts(msg, to);
    if (bits & PS_WEAPONFRAME) {
        to->weapon_frame = Msg_ReadByte(msg);
        ReadCharVector(msg, to->weapon_offset);
        ReadCharVector(msg, to->weapon_angles);
    }
    if (bits & PS_BLEND)
        for (float& b : to->blend) b = static_cast<float>(Msg_ReadByte(msg)) / 255.0f;
    if (bits & PS_FOV) to->fov = static_cast<float>(Msg_ReadByte(msg));
    if (bits & PS_RDFLAGS) to->render_flags = Msg_ReadByte(msg);
    // One bit for each stat, lowest first. The mask is unsigned so that bit 31 can be tested like
    // the others.
    const uint32_t stats = static_cast<uint32_t>(Msg_ReadLong(msg));
    for (int i = 0; i < MAX_STATS; ++i)
        if (stats & (1u << i)) to->stats[i] = static_cast<int16_t>(Msg_ReadShort(msg));
}

// Merges two lists sorted by entity number: the base frame's and the message's changes, ended by
// number 0. Entities the message passes over are copied unchanged. With 3, 5 and 9 in `from`, a
// message that removes 5 and adds 7 gives 3, 7, 9. On false, `to` holds only a partial list.
bool TestClient_ReadPacketEntities(SizeBuffer* msg, const std::vector<EntityState>& from,
                                   const EntityState* baselines, std::vector<EntityState>* to) {
    to->clear();
    size_t old_index = 0;
    for (;;) {
        uint32_t bits = 0;
        const int number = Msg_ReadEntityBits(msg, &bits);
        // The number indexes the baselines below, so it must be in range before any use.
        if (number < 0 || number >= MAX_EDICTS || Msg_ReadPastEnd(msg)) return false;
        if (number == 0) break;
        while (old_index < from.size() && from[old_index].number < number) to->push_back(from[old_index++]);
        const bool in_old = old_index < from.size() && from[old_index].number == number;
        if (bits & U_REMOVE) {
            // Removing an entity that the base frame lacks means that the two sides disagree about
            // the base, so the frame is refused.
            if (!in_old) return false;
            ++old_index;
            continue;
        }
        EntityState state{};
        if (in_old) {
            Msg_ReadDeltaEntity(msg, &from[old_index++], &state, number, bits);
        } else {
            // An entity new to this frame is coded against its baseline, not against zero, so the
            // baselines must have arrived during the sign-on.
            Msg_ReadDeltaEntity(msg, &baselines[number], &state, number, bits);
        }
        if (Msg_ReadPastEnd(msg)) return false;
        to->push_back(state);
    }
    while (old_index < from.size()) to->push_back(from[old_index++]);
    return true;
}

std::string TestUserinfo(const std::string& name, const std::string& skin) {
    return "\\name\\" + name + "\\skin\\" + skin + "\\rate\\25000\\msg\\0";
}

// The zone, the channel's variables and the qport seed belong to the whole process, so only the
// first client sets them up. It must run before a qport is taken.
void TestClient_InitEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    Z_Init();
    Netchan_RegisterVariables();
    g_next_qport = (getpid() * 7919) & 0xffff;
}

TestClient::TestClient(std::string name, const std::string& local_host)
    : name_(std::move(name)), baselines_(std::make_unique<std::array<EntityState, MAX_EDICTS>>()) {
    TestClient_InitEngine();
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 lets the system choose a free one; LocalPort asks the socket which it was.
    sockaddr_in local = ServerAddress(0);
    inet_pton(AF_INET, local_host.c_str(), &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    // Waiting is left to poll in ReceiveDatagram; recv itself never blocks.
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    // Every client of the process has a qport of its own: the server tells
    // players on one host apart by it.
    g_next_qport = (g_next_qport + 1) & 0xffff;
    qport_ = g_next_qport;
    baselines_->fill(EntityState{});
}

TestClient::~TestClient() {
    if (fd_ >= 0) ::close(fd_);
}

int TestClient::LocalPort() const {
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

// Four 0xff bytes in place of a sequence number mark a packet outside the channel. The length is
// given explicitly to the string constructor. True means only that the whole datagram was handed
// to the system, not that it arrived.
bool TestClient::SendConnectionless(const std::string& text) {
    std::string packet("\xff\xff\xff\xff", 4);
    packet += text;
    const sockaddr_in to = ServerAddress(server_port_);
    return ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(packet.size());
}

bool TestClient::ReceiveDatagram(std::vector<uint8_t>* bytes, int wait_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return false;
    // A datagram can hold a full message plus the channel's header, hence the extra room.
    uint8_t buffer[MAX_MSGLEN + 64];
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (n <= 0) return false;
    bytes->assign(buffer, buffer + n);
    return true;
}

// Also sets the port that later sends go to. The first connectionless packet to arrive is taken as
// the answer, whatever its text, so callers check it; it is not recorded among the prints. Channel
// packets that arrive meanwhile are handled as usual. An empty result stands for a failed send or
// a timeout.
std::string TestClient::Request(int port, const std::string& text, int timeout_ms) {
    server_port_ = port;
    if (!SendConnectionless(text)) return "";
    // The server answers between its frames; a busy machine delays them.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangLimitMs(timeout_ms));
    std::vector<uint8_t> bytes;
    while (std::chrono::steady_clock::now() < end) {
        if (!ReceiveDatagram(&bytes, 20)) continue;
        if (bytes.size() >= 4 && bytes[0] == 0xff && bytes[1] == 0xff && bytes[2] == 0xff && bytes[3] == 0xff)
            return std::string(bytes.begin() + 4, bytes.end());
        HandlePacket(bytes);
    }
    return "";
}

bool TestClient::Connect(int port, const std::string& userinfo, int timeout_ms) {
    if (!Open(port, userinfo)) return false;
    SendString("new");
    // A disconnect ends the wait at once instead of using up the timeout. The stuffed commands in
    // the error show how far the sign-on got.
    if (!PumpUntil([&] { return Spawned() || disconnected_; }, timeout_ms) || disconnected_) {
        error_ = "no frame after the sign-on (stuffed: " + std::to_string(stuffed_.size()) + ")";
        for (const std::string& s : stuffed_) error_ += " [" + s + "]";
        return false;
    }
    return true;
}

bool TestClient::Open(int port, const std::string& userinfo) {
    const std::string challenge = Request(port, "getchallenge");
    if (!StartsWith(challenge, "challenge ")) {
        error_ = "getchallenge answered \"" + challenge + "\"";
        return false;
    }
    // Skips the 10 characters of "challenge ", so "challenge 1234" gives 1234. The number is kept
    // after the connection because SendMove needs it for its checksum.
    challenge_ = atoi(challenge.c_str() + 10);
    const std::string reply = Request(port, "connect " + std::to_string(PROTOCOL_VERSION) + " " +
                                                std::to_string(qport_) + " " + std::to_string(challenge_) + " \"" +
                                                userinfo + "\"");
    if (reply != "client_connect") {
        error_ = "connect answered \"" + reply + "\"";
        return false;
    }
    // The channel uses the qport named in the connect request; a different one would not match the
    // player the server has just accepted.
    Netchan_Open(NETSRC_CLIENT, &chan_, LoopbackAddress(), qport_);
    connected_ = true;
    return true;
}

void TestClient::Transmit(int length, const void* data) {
    // The channel writes its packet into the loopback queue; from there it
    // goes out on this client's socket.
    Cvar_SetForced("qport", std::to_string(qport_).c_str());
    Netchan_Send(&chan_, length, data);
    uint8_t storage[MAX_MSGLEN];
    SizeBuffer packet;
    SZ_Setup(&packet, storage, sizeof(storage));
    NetAddress from{};
    const sockaddr_in to = ServerAddress(server_port_);
    // What a client sends waits on the server's side of the queue, so it is fetched as
    // NETSRC_SERVER. Emptying the queue keeps this client's packets from being sent later by
    // another client.
    while (NET_GetPacket(NETSRC_SERVER, &from, &packet))
        ::sendto(fd_, packet.data, static_cast<size_t>(packet.cur_size), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof(to));
    last_send_ = std::chrono::steady_clock::now();
}

void TestClient::SendNothing() {
    if (connected_) Transmit(0, nullptr);
}

void TestClient::SendRaw(const std::vector<uint8_t>& bytes) {
    if (connected_) Transmit(static_cast<int>(bytes.size()), bytes.data());
}

// The text goes into the channel's reliable message, not into Transmit's data, so the channel can
// repeat it if the packet is lost. Pump keeps sending while such a message is pending.
void TestClient::SendString(const std::string& text) {
    Msg_WriteByte(&chan_.message, CLMSG_STRINGCMD);
    Msg_WriteString(&chan_.message, text.c_str());
    SendNothing();
}

void TestClient::SendMove(const UserCommand& cmd) {
    // Each packet carries the last three commands, oldest first, each coded against the one before
    // it. A lost packet's command therefore still reaches the server with the next one.
    cmds_[0] = cmds_[1];
    cmds_[1] = cmds_[2];
    cmds_[2] = cmd;
    uint8_t storage[128];
    SizeBuffer m;
    SZ_Setup(&m, storage, sizeof(storage));
    Msg_WriteByte(&m, CLMSG_MOVE);
    // The checksum covers what follows it, so its place is held by a zero and filled in last. It
    // sits at offset 1 after the opcode: in a 40-byte message it covers the 38 bytes from offset
    // 2.
    const int checksum_at = m.cur_size;
    Msg_WriteByte(&m, 0);
    const TestFrame& last = LastFrame();
    // Names the frame the server may code its next one against; -1 says that there is none.
    Msg_WriteLong(&m, last.valid ? last.number : -1);
    const UserCommand null_cmd{};
    Msg_WriteDeltaUserCommand(&m, &null_cmd, &cmds_[0]);
    Msg_WriteDeltaUserCommand(&m, &cmds_[0], &cmds_[1]);
    Msg_WriteDeltaUserCommand(&m, &cmds_[1], &cmds_[2]);
    // Keyed by the sequence this packet goes out with.
    m.data[checksum_at] = Com_MoveChecksum(m.data + checksum_at + 1, m.cur_size - checksum_at - 1,
                                           chan_.outgoing_sequence, challenge_);
    // The checksum used the current outgoing sequence, so no other send may come between it and
    // this one.
    Transmit(m.cur_size, m.data);
    ++moves_since_frame_;
}

// Waits up to `wait_ms` for the first datagram only, then takes those already queued without
// waiting. Sending comes after reading, so that one packet acknowledges everything just received.
void TestClient::Pump(int wait_ms) {
    std::vector<uint8_t> bytes;
    bool first = true;
    while (ReceiveDatagram(&bytes, first ? wait_ms : 0)) {
        first = false;
        HandlePacket(bytes);
    }
    if (!connected_ || disconnected_) return;
    const auto since = std::chrono::steady_clock::now() - last_send_;
    if (chan_.message.cur_size > 0 || Netchan_ReliablePending(&chan_) ||
        since > std::chrono::milliseconds(kKeepAliveMs))
        SendNothing();
}

void TestClient::HandlePacket(std::vector<uint8_t>& bytes) {
    if (bytes.size() >= 4 && bytes[0] == 0xff && bytes[1] == 0xff && bytes[2] == 0xff && bytes[3] == 0xff) {
        const std::string text(bytes.begin() + 4, bytes.end());
        if (StartsWith(text, "print\n")) {
            prints_.push_back(text.substr(6));
            // Runs parallel to prints_: both lists grow together, and -1 marks a print from before
            // the first frame.
            print_frames_.push_back(frames_received_ > 0 ? last_frame_ : -1);
        }
        return;
    }
    if (!connected_) return;
    SizeBuffer msg;
    SZ_Setup(&msg, bytes.data(), static_cast<int>(bytes.size()));
    // SZ_Setup leaves the buffer empty for writing, so the length is set by hand to make the
    // received bytes readable. The message is parsed in place and must not outlive `bytes`.
    msg.cur_size = static_cast<int>(bytes.size());
    // The channel turns down stale and duplicate packets, so their contents are not recorded
    // twice.
    if (!Netchan_Accept(&chan_, &msg)) return;
    ParseServerMessage(&msg);
}

// Carries the sign-on forward one command at a time. "precache 7" stores 7 and answers "begin 7",
// unless hold_begin_ keeps the client waiting there. Lines of other kinds are only recorded.
void TestClient::HandleStuffText(const std::string& text) {
    stuffed_.push_back(text);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (StartsWith(line, "cmd ")) {
            SendString(line.substr(4));
        } else if (StartsWith(line, "precache ")) {
            precache_count_ = atoi(line.c_str() + 9);
            if (!hold_begin_) SendString("begin " + line.substr(9));
        } else if (line == "reconnect") {
            // Frames counted so far belong to the old level; clearing the count first keeps them
            // from passing for frames of the new one.
            frames_received_ = 0;
            SendString("new");
        }
    }
}

// Messages carry no length, so each case must read exactly its own payload: one byte too few or
// too many and the next kind is read from the wrong place. That is why an unknown kind or a bad
// frame gives up the rest of the packet.
void TestClient::ParseServerMessage(SizeBuffer* msg) {
    for (;;) {
        if (Msg_ReadPastEnd(msg)) return;
        const int kind = Msg_ReadByte(msg);
        if (kind == -1) return;
        switch (kind) {
            case svc_muzzleflash: {
                const int entity = Msg_ReadShort(msg);
                muzzle_flashes_.push_back({entity, Msg_ReadByte(msg)});
                break;
            }
            case svc_muzzlflash2: {
                const int entity = Msg_ReadShort(msg);
                character_flashes_.push_back({entity, Msg_ReadByte(msg)});
                break;
            }
            case svc_muzzlflash3:
                Msg_ReadShort(msg);
                Msg_ReadByte(msg);
                break;
            case svc_layout:
                layout_ = Msg_ReadString(msg);
                layouts_.push_back(layout_);
                break;
            case svc_inventory:
                // The 256 counts are read only to get past their 512 bytes.
                for (int i = 0; i < 256; ++i) Msg_ReadShort(msg);
                break;
            case svc_hud:
            case svc_nop:
                break;
            case svc_temp_entity:
                // Read past by the engine's own table, so that what follows
                // (muzzle flashes after a shot's impact) is seen; the kinds
                // are kept.
                if (msg->read_pos < msg->cur_size) temp_kinds_.push_back(msg->data[msg->read_pos]);
                // This reads the kind byte itself, so the line above looks at it without moving
                // the read position.
                TestClient_SkipTempEntity(msg);
                break;
            case svc_disconnect:
            case svc_reconnect:
                disconnected_ = true;
                return;
            case svc_sound: {
                TestSound s;
                s.flags = Msg_ReadByte(msg);
                s.index = Msg_ReadByte(msg);
                // Each flag announces an optional field, and the fields do not come in the order
                // of the bits: 0x08 is read before 0x04. With flags 0x09, one byte is skipped and
                // then the entity and channel are read.
                if (s.flags & 0x01) Msg_ReadByte(msg);
                if (s.flags & 0x02) Msg_ReadByte(msg);
                if (s.flags & 0x10) Msg_ReadByte(msg);
                if (s.flags & 0x20) Msg_ReadByte(msg);
                if (s.flags & 0x08) s.entity_channel = Msg_ReadShort(msg);
                if (s.flags & 0x04) Msg_ReadPos(msg, s.position);
                if (frames_received_ > 0) s.frame = last_frame_;
                sounds_.push_back(s);
                break;
            }
            case svc_print:
                Msg_ReadByte(msg);
                prints_.push_back(Msg_ReadString(msg));
                print_frames_.push_back(frames_received_ > 0 ? last_frame_ : -1);
                break;
            case svc_stufftext:
                HandleStuffText(Msg_ReadString(msg));
                break;
            case svc_serverdata: {
                Msg_ReadLong(msg);
                spawn_count_ = Msg_ReadLong(msg);
                Msg_ReadByte(msg);
                game_dir_ = Msg_ReadString(msg);
                player_number_ = Msg_ReadShort(msg);
                level_name_ = Msg_ReadString(msg);
                // Server data begins a new level. The old strings, baselines and frames are
                // dropped before the messages that follow fill them again, so that no frame is
                // decoded against the old level.
                config_strings_.clear();
                baselines_->fill(EntityState{});
                frames_.fill(TestFrame{});
                frames_received_ = 0;
                break;
            }
            case svc_configstring: {
                const int index = Msg_ReadShort(msg);
                config_strings_[index] = Msg_ReadString(msg);
                // A skin added during play carries its name's length.
                if (Spawned() && index >= CONFIG_STRINGPOOLS && index < CONFIG_STRINGPOOLS + MAX_STRINGPOOLS)
                    Msg_ReadByte(msg);
                break;
            }
            case svc_spawnbaseline: {
                uint32_t bits = 0;
                const int number = Msg_ReadEntityBits(msg, &bits);
                // Baselines are stored by entity number, and 0 is no valid entity here.
                if (number <= 0 || number >= MAX_EDICTS) {
                    ++skipped_;
                    return;
                }
                const EntityState zero{};
                Msg_ReadDeltaEntity(msg, &zero, &(*baselines_)[static_cast<size_t>(number)], number, bits);
                break;
            }
            case svc_centerprint:
                center_prints_.push_back(Msg_ReadString(msg));
                break;
            case svc_download: {
                TestDownload d;
                d.kind = kind;
                d.length = Msg_ReadShort(msg);
                // A negative length carries no data, but one byte still follows and must be read
                // past. The record is kept either way, so tests can see the refusal.
                if (d.length < 0) {
                    Msg_ReadByte(msg);
                } else {
                    d.percent = Msg_ReadByte(msg);
                    d.data.resize(static_cast<size_t>(d.length));
                    for (auto& byte : d.data) byte = static_cast<uint8_t>(Msg_ReadByte(msg));
                }
                downloads_.push_back(d);
                break;
            }
            case svc_pushdownload: {
                TestDownload d;
                d.kind = kind;
                d.length = Msg_ReadShort(msg);
                if (d.length < 0) {
                    Msg_ReadByte(msg);
                } else {
                    d.size = Msg_ReadLong(msg);
                    d.tag = Msg_ReadLong(msg);
                    d.chunk = Msg_ReadLong(msg);
                    d.data.resize(static_cast<size_t>(d.length));
                    for (auto& byte : d.data) byte = static_cast<uint8_t>(Msg_ReadByte(msg));
                }
                downloads_.push_back(d);
                break;
            }
            case svc_frame:
                if (!ParseFrame(msg)) {
                    ++bad_frames_;
                    return;
                }
                break;
            default:
                // Temporary entities and anything else this client cannot
                // read: the rest of the packet is skipped.
                ++skipped_;
                return;
        }
    }
}

// Decodes into a local frame and stores it only when everything was read, so a bad frame leaves
// the last good one in place.
bool TestClient::ParseFrame(SizeBuffer* msg) {
    const int number = Msg_ReadLong(msg);
    const int delta = Msg_ReadLong(msg);
    const int suppressed = Msg_ReadByte(msg);
    const int area_length = Msg_ReadByte(msg);
    if (number < 0 || area_length < 0 || area_length > MAX_MAP_AREA_BYTES) return false;
    TestFrame frame;
    frame.number = number;
    frame.delta = delta;
    frame.suppressed = suppressed;
    frame.area_bits.resize(static_cast<size_t>(area_length));
    for (auto& byte : frame.area_bits) byte = static_cast<uint8_t>(Msg_ReadByte(msg));

    static const PlayerState kZeroState{};
    static const std::vector<EntityState> kNoEntities;
    const TestFrame* base = nullptr;
    if (delta >= 0) {
        // Frames live in a ring of 16 slots, so the stored number must be checked as well: frames
        // 21 and 37 both use slot 5, and once 37 has arrived a delta from 21 is refused.
        base = &frames_[static_cast<size_t>(delta & 15)];
        if (!base->valid || base->number != delta) return false;
    }
    if (Msg_ReadByte(msg) != svc_playerinfo) return false;
    TestClient_ReadPlayerState(msg, base ? base->ps : kZeroState, &frame.ps);
    if (Msg_ReadByte(msg) != svc_packetentities) return false;
    if (!TestClient_ReadPacketEntities(msg, base ? base->entities : kNoEntities, baselines_->data(), &frame.entities))
        return false;
    if (Msg_ReadPastEnd(msg)) return false;
    // From here on the frame can serve as a base for later ones and as the last frame the client
    // acknowledges.
    frame.valid = true;
    frames_[static_cast<size_t>(number & 15)] = std::move(frame);
    last_frame_ = number;
    ++frames_received_;
    moves_since_frame_ = 0;
    return true;
}

// The pointer leads into the stored frame, so copy what must outlast further pumping.
const EntityState* TestClient::Entity(int number) const {
    for (const EntityState& e : LastFrame().entities)
        if (e.number == number) return &e;
    return nullptr;
}

const std::string& TestClient::ConfigString(int index) const {
    // Gives a missing index something lasting to refer to; a temporary would be gone on return.
    static const std::string kEmpty;
    const auto it = config_strings_.find(index);
    return it == config_strings_.end() ? kEmpty : it->second;
}

std::string TestClient::AllPrints() const {
    std::string all;
    // Joined without separators, so a line that the server sent in several prints can still be
    // found whole.
    for (const std::string& p : prints_) all += p;
    return all;
}
