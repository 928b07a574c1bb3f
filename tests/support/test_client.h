// A small client for server tests, built from the foundation's channel and
// message code (not the engine's client): it signs on over UDP, follows the
// server's sign-on commands, reads and acknowledges frames (player state and
// entities), sends moves with their checksum and string commands, and keeps
// what the server printed, stuffed and sounded.
//
// Each client has a socket of its own and its own qport, so several of them
// in one process are several players to the server. Packets are framed by a
// NetChannel; its output is routed through the in-process loopback queue and
// then sent on the client's socket, so the test process must not run a
// server of its own on the loopback queue.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/entity_state.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/netchan.h"
#include "support/game_time.h"

// Readers of the frame parts the server writes (also used by unit tests).
// Reads an svc_playerinfo body (after its kind byte) onto a copy of from.
void TestClient_ReadPlayerState(SizeBuffer* msg, const PlayerState& from, PlayerState* to);
// Reads an svc_packetentities body (after its kind byte): the entities of the
// new frame from the old frame's list (number order) and the baselines.
// False when the list is malformed.
bool TestClient_ReadPacketEntities(SizeBuffer* msg, const std::vector<EntityState>& from,
                                   const EntityState* baselines, std::vector<EntityState>* to);
// Reads past an svc_temp_entity body (its kind and payload, by the shared
// payload table) without showing it; a kind past the table is the parser's
// error.
void TestClient_SkipTempEntity(SizeBuffer* msg);

// Sets up the little of the engine the client uses (zone, variables).
void TestClient_InitEngine();

// A test player's userinfo: the name, a skin, rate 25000, no message filter.
std::string TestUserinfo(const std::string& name, const std::string& skin = "male_thug/018 016 010");

struct TestFrame {
    int number = -1;
    int delta = -1;
    int suppressed = 0;
    bool valid = false;
    std::vector<uint8_t> area_bits;
    PlayerState ps{};
    std::vector<EntityState> entities;   // in number order
};

struct TestSound {
    int flags = 0, index = 0, entity_channel = -1;
    Vector3 position{};
    // The last frame received when it came: the frame whose packet carried
    // it (the server writes a frame's sounds after the frame).
    int frame = -1;
};

// One svc_download or svc_pushdownload message as received.
struct TestDownload {
    int kind = 0;            // svc_download or svc_pushdownload
    int length = 0;          // -1: refused
    int percent = 0;         // old style
    int size = 0, tag = 0, chunk = 0;   // chunked
    std::vector<uint8_t> data;
};

class TestClient {
public:
    // The client's socket is bound to local_host (any 127.x.y.z address is
    // this machine, so one process can be players on several hosts).
    explicit TestClient(std::string name, const std::string& local_host = "127.0.0.1");
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // Connectionless request to the server; the reply text after the -1
    // header, or "" when none comes within the time (`timeout_ms` of the
    // server's time, its hang limit on the wall clock).
    std::string Request(int port, const std::string& text, int timeout_ms = 2000);

    // The whole sign-on: challenge, connect (with the userinfo, "name" and
    // the other keys given), then the channel's "new", configstrings,
    // baselines and "begin", until the first frame arrives. False with
    // Error() set when a step fails or time runs out.
    bool Connect(int port, const std::string& userinfo, int timeout_ms = 10000);
    // Only the challenge and the connect: the slot is taken and the channel
    // open, nothing sent on it yet. False with Error() set on a refusal.
    bool Open(int port, const std::string& userinfo);
    // While held, the client does not answer "precache" with "begin" (the
    // sign-on stops just before it); PrecacheCount() is the spawn count the
    // server gave with "precache", -1 before.
    void HoldBegin(bool hold) { hold_begin_ = hold; }
    int PrecacheCount() const { return precache_count_; }
    const std::string& Error() const { return error_; }

    // Reads and handles what arrived, for up to wait_ms (at least one poll).
    void Pump(int wait_ms);
    // Pumps until the predicate holds or `timeout_ms` of the game's time
    // has passed: the server's frames measure it (support/game_time.h),
    // the wall clock only stops a hang.
    template <class Predicate>
    bool PumpUntil(Predicate done, int timeout_ms);

    // One move packet: the command (and the two before it) behind the
    // checksum, acknowledging the newest frame.
    void SendMove(const UserCommand& cmd);
    // A string command on the reliable channel, sent with the next packet.
    void SendString(const std::string& text);
    // An empty packet (keep-alive, reliable data).
    void SendNothing();
    // Raw unreliable bytes through the channel (for malformed packets).
    void SendRaw(const std::vector<uint8_t>& bytes);

    bool Spawned() const { return frames_received_ > 0; }
    bool Disconnected() const { return disconnected_; }
    const TestFrame& LastFrame() const { return frames_[last_frame_ & 15]; }
    int FramesReceived() const { return frames_received_; }
    // The moves sent since the newest frame came.
    int MovesSinceFrame() const { return moves_since_frame_; }
    int FramesParsedFailed() const { return bad_frames_; }
    const EntityState* Entity(int number) const;   // in the last frame, or null
    const std::string& ConfigString(int index) const;
    int PlayerNumber() const { return player_number_; }
    int SpawnCount() const { return spawn_count_; }
    const std::string& LevelName() const { return level_name_; }
    const std::vector<std::string>& Prints() const { return prints_; }
    // For each print, the last frame received when it came (-1: before the
    // first); the frame whose packet carried it is the next one.
    const std::vector<int>& PrintFrames() const { return print_frames_; }
    const std::vector<std::string>& CenterPrints() const { return center_prints_; }
    const std::vector<std::string>& Layouts() const { return layouts_; }
    const std::vector<std::string>& Stuffed() const { return stuffed_; }
    const std::vector<TestSound>& Sounds() const { return sounds_; }
    // The last layout text the server sent (the journal, the scores).
    const std::string& LastLayout() const { return layout_; }
    const std::vector<TestDownload>& Downloads() const { return downloads_; }
    // The muzzle flashes received: entity number and kind.
    const std::vector<std::pair<int, int>>& MuzzleFlashes() const { return muzzle_flashes_; }
    // The characters' muzzle flashes received: entity number and kind.
    const std::vector<std::pair<int, int>>& CharacterFlashes() const { return character_flashes_; }
    // Messages of kinds the client cannot read (the rest of their packet is
    // skipped), such as temporary entities.
    int SkippedMessages() const { return skipped_; }
    // The kind byte of every temporary entity received, in order.
    const std::vector<int>& TempEntityKinds() const { return temp_kinds_; }
    // Every print so far, joined.
    std::string AllPrints() const;
    const std::string& Name() const { return name_; }
    int Qport() const { return qport_; }
    int LocalPort() const;

private:
    bool SendConnectionless(const std::string& text);
    bool ReceiveDatagram(std::vector<uint8_t>* bytes, int wait_ms);
    void Transmit(int length, const void* data);
    void HandlePacket(std::vector<uint8_t>& bytes);
    void ParseServerMessage(SizeBuffer* msg);
    bool ParseFrame(SizeBuffer* msg);
    void HandleStuffText(const std::string& text);

    std::string name_;
    int fd_ = -1;
    int server_port_ = 0;
    int qport_ = 0;
    int challenge_ = 0;
    NetChannel chan_{};
    bool connected_ = false;
    bool disconnected_ = false;
    int spawn_count_ = 0;
    int player_number_ = -1;
    std::string game_dir_, level_name_;
    std::map<int, std::string> config_strings_;
    std::unique_ptr<std::array<EntityState, MAX_EDICTS>> baselines_;
    std::array<TestFrame, 16> frames_{};
    int last_frame_ = 0;
    int frames_received_ = 0;
    int moves_since_frame_ = 0;
    int bad_frames_ = 0;
    UserCommand cmds_[3]{};   // the last three commands sent, oldest first
    std::vector<std::string> prints_, center_prints_, stuffed_, layouts_;
    std::vector<int> print_frames_;
    std::vector<TestSound> sounds_;
    std::string layout_;
    std::vector<TestDownload> downloads_;
    std::vector<std::pair<int, int>> muzzle_flashes_;
    std::vector<std::pair<int, int>> character_flashes_;
    int skipped_ = 0;
    std::vector<int> temp_kinds_;
    bool hold_begin_ = false;
    int precache_count_ = -1;
    std::chrono::steady_clock::time_point last_send_{};
    std::string error_;
};

template <class Predicate>
bool TestClient::PumpUntil(Predicate done, int timeout_ms) {
    GameWait wait(timeout_ms, LastFrame().number);
    while (!done()) {
        if (wait.Over(LastFrame().number)) return false;
        Pump(20);
    }
    return true;
}
