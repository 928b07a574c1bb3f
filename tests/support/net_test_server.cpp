/*
 * Plays a small game server on a loopback UDP port so that a client's map download can be tested.
 * A thread answers the connection handshake, sends the sign-on and then serves chunks as the
 * client's commands ask for them, either in the engine's own messages or in windowed ones. The
 * transfer's state lives in Run() and belongs to that thread alone. The statistics are shared with
 * the test, so they are read and written under the mutex.
 */
#include "support/net_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <map>

#include "engine/foundation/md4.h"
#include "shared/config_strings.h"
#include "shared/message_kinds.h"
#include "shared/patch_slots_net.h"

namespace {

constexpr int kWindowChunk = 1366;
// An engine chunk is one kilobyte, so a resume point in kilobytes is also a chunk number.
constexpr int kEngineChunk = 1024;
// The top bit of a sequence word marks a reliable packet; the other 31 bits are its number.
constexpr uint32_t kReliableBit = 0x80000000u;
constexpr int kKeepAliveMs = 100;

struct Writer {
    std::vector<uint8_t> b;
    void u8(int v) { b.push_back(uint8_t(v)); }
    // Low byte first: 300 goes out as 0x2C, 0x01.
    void i16(int v) {
        u8(v);
        u8(v >> 8);
    }
    void i32(int v) {
        for (int i = 0; i < 4; ++i) u8(int(uint32_t(v) >> (8 * i)));
    }
    void str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        u8(0);
    }
    void raw(const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
};

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
    z_stream z{};
    // Negative window bits give a raw deflate stream, without zlib's header and checksum.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() covers the worst case, so a single call with Z_FINISH completes the stream.
    std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())) + 16);
    z.next_in = const_cast<uint8_t*>(in.data());
    z.avail_in = unsigned(in.size());
    z.next_out = out.data();
    z.avail_out = unsigned(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void CompressedBlock(Writer& w, const std::vector<uint8_t>& inner) {
    const std::vector<uint8_t> packed = Deflate(inner);
    // The kind, a 16-bit packed length, then the deflated bytes; the unpacked size is not sent.
    w.u8(PATCH_SVC_CPACKET);
    w.i16(int(packed.size()));
    w.raw(packed.data(), packed.size());
}

int ReadLong(const uint8_t* p) {
    return int(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A string of the client's message: ends at 0, at 0xFF or at the end.
std::string ReadString(const std::vector<uint8_t>& p, size_t* at) {
    std::string s;
    while (*at < p.size() && p[*at] != 0 && p[*at] != 0xFF) s += char(p[(*at)++]);
    // Steps over the terminator, so the next read starts at the following message.
    if (*at < p.size()) ++*at;
    return s;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

}  // namespace

// When the socket cannot be opened or bound, no thread is started.
NetTestServer::NetTestServer(NetTestServerOptions options) : options_(std::move(options)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname() then tells which one it chose.
    a.sin_port = 0;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return;
    socklen_t length = sizeof(a);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    // Started last, since the thread uses the socket at once.
    thread_ = std::thread([this] { Run(); });
}

NetTestServer::~NetTestServer() {
    // The loop looks at the flag at least every 20 ms or so. The socket is closed only after the
    // join, while no thread can still be using it.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

NetTestServerStats NetTestServer::Stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
}

std::string NetTestServer::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string log;
    for (const std::string& c : stats_.commands) log += c + "\n";
    return log;
}

void NetTestServer::Run() {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(options_.run_seconds);
    sockaddr_in client{};
    bool have_client = false;
    bool connected = false;
    bool compression = false;
    uint32_t out_sequence = 1;
    uint32_t in_sequence = 0;
    uint32_t in_reliable = 0;
    // A fixed seed makes the losses fall in the same pattern for the same series of sends.
    uint32_t random = 12345;
    auto last_send = Clock::now();

    // The transfer being served.
    int tag = 0;
    bool windowed = false;
    std::vector<uint8_t> stream;
    int first_chunk = 0;   // engine transfers: the resume point in kilobytes
    std::map<int, int> asked;
    std::vector<uint8_t> held;   // a packet kept back to arrive late
    bool held_done = false;

    auto send_raw = [&](const std::vector<uint8_t>& bytes) {
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&client), sizeof(client));
        last_send = Clock::now();
    };
    auto oob = [&](const std::string& text) {
        std::vector<uint8_t> bytes = {0xff, 0xff, 0xff, 0xff};
        bytes.insert(bytes.end(), text.begin(), text.end());
        send_raw(bytes);
    };
    auto packet = [&](const std::vector<uint8_t>& payload, bool reliable) {
        Writer w;
        // The number is taken when the packet is built, not when it is sent; a packet held back
        // therefore arrives with an older number than the one before it.
        w.i32(int(out_sequence++ | (reliable ? kReliableBit : 0)));
        // Acknowledges the newest client packet, with the reliable state in the top bit.
        w.i32(int(in_sequence | (in_reliable << 31)));
        w.raw(payload.data(), payload.size());
        return w.b;
    };
    // Decides whether a chunk is lost: with a loss of 10, results 0 to 9 out of 0 to 99 drop it.
    // The packet has already used its sequence number, so the client sees a gap. Only send_chunk()
    // asks; the sign-on, a transfer's opening message and the empty answers are sent regardless.
    auto drop = [&] {
        if (options_.loss_percent <= 0) return false;
        random = random * 1103515245u + 12345u;
        if (int((random >> 16) % 100) >= options_.loss_percent) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        stats_.packets_dropped++;
        return true;
    };
    auto chunk_message = [&](int n, bool first) {
        Writer w;
        if (windowed) {
            // The last chunk is short: of 3000 bytes, chunk 2 starts at 2732 and holds 268. A
            // number at or past chunk_count() would make the subtraction wrap, so nextdl2 checks
            // its numbers first.
            const size_t at = size_t(n) * kWindowChunk;
            const size_t len = std::min(stream.size() - at, size_t(kWindowChunk));
            w.u8(PATCH_SVC_XDOWNLOAD);
            w.i16(int(len));
            w.i32(tag);
            // The opening message carries the resume point, negated, where later ones carry the
            // chunk number: resuming at kilobyte 3 sends -3. The sizes follow. For a deflated file
            // these are the packed and the full size; otherwise the full size and 0.
            if (first) {
                w.i32(options_.deflate_file ? 0 : -first_chunk);
                w.i32(options_.deflate_file ? int(stream.size()) : int(options_.file.size()));
                w.i32(options_.deflate_file ? int(options_.file.size()) : 0);
            } else {
                w.i32(n);
            }
            w.raw(stream.data() + at, len);
        } else {
            const size_t at = size_t(n) * kEngineChunk;
            const size_t len = std::min(options_.file.size() - at, size_t(kEngineChunk));
            w.u8(svc_pushdownload);
            w.i16(int(len));
            w.i32(int(options_.file.size()));
            w.i32(tag);
            w.i32(n);
            w.raw(options_.file.data() + at, len);
        }
        return w.b;
    };
    // Rounds up: 1366 bytes make one windowed chunk and 1367 make two.
    auto chunk_count = [&] {
        if (windowed) return int((stream.size() + kWindowChunk - 1) / kWindowChunk);
        return int((options_.file.size() + kEngineChunk - 1) / kEngineChunk);
    };
    auto send_chunk = [&](int n) {
        std::vector<uint8_t> bytes = packet(chunk_message(n, false), false);
        // Chunk 1 is held back once in the server's life, `held_done` seeing to that.
        if (options_.late_chunk && !held_done && n == 1) {
            held = bytes;   // goes out after the next chunk, older than it
            return;
        }
        if (!drop()) send_raw(bytes);
        // The held packet follows even when the chunk before it was dropped, and is not itself
        // subject to loss.
        if (!held.empty()) {
            send_raw(held);
            held.clear();
            held_done = true;
        }
    };
    // Sends the whole sign-on as one reliable packet: the server data, the config strings, then
    // the lines the client is to run.
    auto sign_on = [&] {
        Writer w;
        w.u8(svc_serverdata);
        w.i32(PROTOCOL_VERSION);
        w.i32(1);
        w.u8(0);
        w.str(options_.game_dir.c_str());
        w.i16(0);
        w.str("Net fetch");
        // Gathered apart from `w`, so that the same bytes can go out plain or in a compressed
        // block.
        Writer strings;
        strings.u8(svc_configstring);
        strings.i16(CONFIG_VERSION);
        strings.str("125");
        strings.u8(svc_configstring);
        strings.i16(CONFIG_MODELS + 1);
        strings.str(options_.map_name);
        for (size_t i = 0; i < options_.sounds.size(); ++i) {
            strings.u8(svc_configstring);
            // Sounds are numbered from 1: the first one listed goes to CONFIG_SOUNDS + 1.
            strings.i16(int(CONFIG_SOUNDS + 1 + i));
            strings.str(options_.sounds[i].c_str());
        }
        strings.u8(svc_configstring);
        strings.i16(CONFIG_MAP_CHECKSUM);
        // The served map's own checksum, as a real server sends it.
        const unsigned checksum = Md4_BlockChecksum(options_.file.data(), int(options_.file.size()));
        // Written as a signed number: 0xFFFFFFFF becomes "-1".
        strings.str(std::to_string(static_cast<int>(checksum)).c_str());
        if (compression) {
            strings.u8(svc_print);
            strings.u8(2);
            strings.str("Compressed block read\n");
            CompressedBlock(w, strings.b);
            // 9000 equal bytes pack into very few, so the block is small on the wire and large
            // only once inflated.
            if (options_.oversized_block) CompressedBlock(w, std::vector<uint8_t>(9000, svc_nop));
            std::string lines;
            for (const std::string& l : options_.extension_lines) lines += "\x7Fp " + l + "\n";
            if (!lines.empty()) {
                w.u8(svc_stufftext);
                w.str(lines);
            }
        } else {
            w.raw(strings.b.data(), strings.b.size());
        }
        for (const std::string& l : options_.server_lines) {
            w.u8(svc_stufftext);
            w.str(l + "\n");
        }
        // Comes last, so the client has its config strings before it starts loading what they
        // name.
        w.u8(svc_stufftext);
        w.str("precache 1\n");
        send_raw(packet(w.b, true));
    };
    auto command = [&](const std::string& line) {
        {
            // Locked for this line only: the branches below lock the same mutex again, which would
            // deadlock if it were still held.
            std::lock_guard<std::mutex> lock(mutex_);
            stats_.commands.push_back(line);
        }
        const std::vector<std::string> words = Words(line);
        if (words.empty()) return;
        if (words[0] == "new") {
            sign_on();
        } else if (words[0] == "download5" && words.size() >= 3) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stats_.download_requests++;
                if (words[1] == options_.map_name) stats_.resume_kilobytes = words.size() > 3 ? atoi(words[3].c_str()) : 0;
            }
            tag = atoi(words[2].c_str());
            if (words[1] != options_.map_name) {
                Writer w;
                w.u8(svc_pushdownload);
                // A length of -1 tells the client that the file is not to be had.
                w.i16(-1);
                w.u8(0);
                send_raw(packet(w.b, false));
                return;
            }
            first_chunk = words.size() > 3 ? atoi(words[3].c_str()) : 0;
            // Windowed chunks need both the test's option and a client that announced compression.
            windowed = compression && options_.windowed;
            // Repeats are counted within one transfer.
            asked.clear();
            if (windowed) {
                // A deflated stream holds the whole file whatever resume point was asked. A plain
                // one starts there, so its chunk 0 is the first missing part: resuming at 3 skips
                // 3072 bytes.
                stream = options_.deflate_file
                             ? Deflate(options_.file)
                             : std::vector<uint8_t>(options_.file.begin() + first_chunk * kEngineChunk,
                                                    options_.file.end());
                send_raw(packet(chunk_message(0, true), false));
            } else {
                send_raw(packet(chunk_message(first_chunk, false), false));
            }
        } else if (words[0] == "nextdl2") {
            std::lock_guard<std::mutex> lock(mutex_);
            // The command word itself is not counted.
            stats_.largest_request = std::max(stats_.largest_request, int(words.size()) - 1);
        }
        // Runs outside the lock above, because each chunk takes the mutex for its counts and again
        // in drop().
        if (words[0] == "nextdl2") {
            for (size_t i = 1; i < words.size(); ++i) {
                const int n = atoi(words[i].c_str());
                if (n < 0 || n >= chunk_count()) continue;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    stats_.chunk_requests++;
                    // The first request for a chunk finds 0 and is not a repeat; later ones are.
                    if (asked[n]++ > 0) stats_.repeat_requests++;
                }
                send_chunk(n);
            }
        }
    };

    while (!stop_ && Clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms timeout lets the loop reach the stop flag and the keep-alive even when the
        // client is silent.
        if (::poll(&p, 1, 20) > 0) {
            uint8_t buffer[2048];
            sockaddr_in from{};
            socklen_t from_length = sizeof(from);
            const ssize_t n =
                ::recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &from_length);
            if (n >= 4) {
                std::vector<uint8_t> bytes(buffer, buffer + n);
                // Four 0xFF bytes mark a message outside the numbered stream. Replies go to the
                // address of the newest such message.
                if (ReadLong(buffer) == -1) {
                    client = from;
                    have_client = true;
                    const std::string text(bytes.begin() + 4, bytes.end());
                    if (text.rfind("getchallenge", 0) == 0) {
                        oob("challenge 5");
                    } else if (text.rfind("connect", 0) == 0) {
                        // The announcement is looked for just after a closing quote.
                        compression = text.find("\" cmp=1") != std::string::npos;
                        connected = true;
                        // A new connection numbers its packets afresh; against the old count they
                        // would be taken for late ones. Our own outgoing numbers run on.
                        in_sequence = 0;
                        in_reliable = 0;
                        {
                            std::lock_guard<std::mutex> lock(mutex_);
                            stats_.connected = true;
                            stats_.announced_compression = compression;
                        }
                        oob("client_connect");
                    }
                } else if (connected && n >= 10) {
                    const uint32_t sequence = uint32_t(ReadLong(buffer));
                    const uint32_t number = sequence & ~kReliableBit;
                    // Duplicates and late packets are ignored, so a command in them does not run
                    // twice.
                    if (number > in_sequence) {
                        in_sequence = number;
                        // Flips with each reliable packet accepted; the client learns from it that
                        // the packet arrived.
                        if (sequence & kReliableBit) in_reliable ^= 1;
                        // Messages start after the ten header bytes, of which only the first four
                        // are used here.
                        size_t at = 10;
                        while (at < bytes.size()) {
                            const int kind = bytes[at++];
                            if (kind == CLMSG_STRINGCMD) {
                                command(ReadString(bytes, &at));
                            } else if (kind == CLMSG_USERINFO) {
                                // Read only to step over it and reach the next message.
                                ReadString(bytes, &at);
                            } else if (kind != CLMSG_NOP) {
                                break;   // moves and the rest: not needed here
                            }
                        }
                        // Every client packet is answered, so its acknowledgements flow.
                        send_raw(packet({}, false));
                    }
                }
            }
        }
        // Any send restarts this clock, so the empty packet goes out only after more than 100 ms
        // of silence.
        if (have_client && connected &&
            Clock::now() - last_send > std::chrono::milliseconds(kKeepAliveMs))
            send_raw(packet({}, false));
    }
}
