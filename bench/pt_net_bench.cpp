// The patch library's network code: one 8 KB compressed block inflated and
// walked, and an 8 MiB windowed download over UDP on 127.0.0.1 (the library's
// parser and chunk requester on one socket, a small chunk server on another,
// dropping a share of its chunk packets on purpose). The download reports
// its time, the chunks asked for again and the requester's final rate.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/client_start.h"
#include "bench/support/patch_engine.h"
#include "engine/foundation/msg.h"
#include "patch/net/pt_net.h"
#include "patch/net/net_testing.h"

namespace {

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& in) {
    z_stream z{};
    // Negative window bits produce a raw deflate stream, without the zlib header and checksum.
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single deflate call below can finish the whole stream.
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

std::vector<uint8_t> FileBytes(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t seed = 99;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Only the letters a to x occur, and so the deflated download has something to squeeze
        // although the order is random. The fixed seed makes the file the same on every run.
        v[i] = uint8_t((seed >> 16) % 24 + 'a');
    }
    return v;
}

// ---- The stand-in engine ----

struct Sink {
    std::vector<uint8_t> file;
    // Also the offset in file where the next piece goes.
    size_t written = 0;
    int tag = 5;
    // Read by the library through download_open and by the download loop as its end condition.
    bool open = true;
    int walked = 0;
};
Sink g_sink;

int NowMs() {
    using namespace std::chrono;
    // Adding 1 keeps the result in 1 to 1000000000, so the clock never reads 0.
    return int(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() % 1000000000) + 1;
}

void Parse(SizeBuffer* msg) {
    while (msg->read_pos < msg->cur_size) {
        const uint8_t* p = msg->data + msg->read_pos;
        const int kind = *p;
        if (kind == PT_SVC_PUSHDOWNLOAD) {
            // Both numbers are little-endian: bytes 0x78 0x05 make a length of 1400. The size
            // comes next and the data starts at byte 15.
            const int length = int16_t(p[1] | p[2] << 8);
            const int size = int32_t(p[3] | p[4] << 8 | p[5] << 16 | uint32_t(p[6]) << 24);
            if (g_sink.file.size() != size_t(size)) g_sink.file.resize(size_t(size));
            // Pieces are appended in the order they arrive and no position is read from the
            // message, so the file comes out right only if the library hands them over in
            // sequence.
            memcpy(g_sink.file.data() + g_sink.written, p + 15, size_t(length));
            g_sink.written += size_t(length);
            if (g_sink.written >= g_sink.file.size()) g_sink.open = false;
            msg->read_pos = msg->cur_size;
        } else if (kind == PT_SVC_DOWNLOAD) {
            // Ends the download without adding data, so the loop stops and the complete counter
            // shows whether the file was whole.
            g_sink.open = false;
            msg->read_pos = msg->cur_size;
        } else {
            // An ordinary message of the block: a print (kind, level, text).
            ++g_sink.walked;
            // Skips the kind and level bytes, then the text and its zero byte. A print of "hi"
            // takes 2 + 2 + 1 = 5 bytes.
            msg->read_pos += 2;
            while (msg->read_pos < msg->cur_size && msg->data[msg->read_pos]) ++msg->read_pos;
            ++msg->read_pos;
        }
    }
}

// The benchmarks' stand-in engine with this parser, a quiet console, a
// clock, the download file above and the download_rate setting in place of
// the engine's. False when the command layers its services use did not start.
bool Attach(float download_rate_cvar = 0) {
    static const bool started = BenchClient_StartFiles("pt_net");
    if (!started) return false;
    static const PatchNetServices engine = BenchPatch_Engine().net.services;
    // Static, because the service functions are plain pointers without captures and can still read
    // it after Attach has returned.
    static float cvar = 0;
    cvar = download_rate_cvar;
    PatchNetServices s = engine;
    s.parse_nested = Parse;
    s.print = [](const char*) {};
    s.dev_print = [](const char*) {};
    s.now_ms = NowMs;
    s.download_tag = [] { return g_sink.tag; };
    s.download_open = [] { return g_sink.open ? 1 : 0; };
    s.cvar_value = [](const char* name) { return strcmp(name, "download_rate") == 0 ? cvar : 0.0f; };
    s.abort_game = [](const char*) { abort(); };
    Patch_NetBind(s);
    // Forgets the state of the previous run, so each download starts fresh.
    Patch_NetReset();
    return true;
}

void BM_InflateAndParse8K(benchmark::State& state) {
    if (!Attach()) {
        state.SkipWithError("the command layers did not start");
        return;
    }
    // 8 KB of prints, the most a block may hold.
    std::vector<uint8_t> inner;
    // The last print starts at 8099 at the latest and takes at most 30 bytes, so the block stays
    // below 8192.
    while (inner.size() < 8100) {
        const std::string text = "player " + std::to_string(inner.size()) + " scored a point\n";
        inner.push_back(12);
        inner.push_back(2);
        inner.insert(inner.end(), text.begin(), text.end());
        inner.push_back(0);
    }
    const std::vector<uint8_t> packed = RawDeflate(inner);
    // The packed length goes first, low byte first. The message kind is not in the buffer, since
    // Patch_ParseExtension gets it as an argument.
    std::vector<uint8_t> message = {uint8_t(packed.size()), uint8_t(packed.size() >> 8)};
    message.insert(message.end(), packed.begin(), packed.end());
    for (auto _ : state) {
        // A new SizeBuffer on each pass puts the read position back to 0; the packed bytes are
        // used again.
        SizeBuffer msg{};
        msg.data = message.data();
        msg.cur_size = msg.max_size = int(message.size());
        Patch_ParseExtension(PT_SVC_CPACKET, &msg);
        benchmark::DoNotOptimize(g_sink.walked);
    }
    state.counters["inner_bytes"] = double(inner.size());
    state.counters["packed_bytes"] = double(packed.size());
}
BENCHMARK(BM_InflateAndParse8K)->Unit(benchmark::kMicrosecond);

// ---- Windowed download over loopback ----

int BoundSocket(sockaddr_in* address) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    // Asks for 1 MiB of receive room, so that a burst of chunks can wait in the socket until the
    // loop reads it.
    int buffer = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    *address = a;
    return fd;
}

void PutLong(std::vector<uint8_t>& b, int v) {
    // Low byte first. The unsigned cast keeps the shift well defined for negative values too.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// Chunk n starts at n * PT_XCHUNK, and the last one is shorter. That start must not lie past the
// end of the stream, or the subtraction wraps round.
std::vector<uint8_t> ChunkMessage(const std::vector<uint8_t>& stream, int n, int s, int u) {
    const size_t at = size_t(n) * PT_XCHUNK;
    const size_t len = std::min(stream.size() - at, size_t(PT_XCHUNK));
    std::vector<uint8_t> b = {uint8_t(len), uint8_t(len >> 8)};
    PutLong(b, g_sink.tag);
    PutLong(b, n);
    // Chunk 0 also carries the stream size s and the unpacked size u, where u is 0 for a plain
    // file. Its header is 18 bytes long, the others' 10.
    if (n == 0) {
        b.erase(b.end() - 4, b.end());
        PutLong(b, 0);
        PutLong(b, s);
        PutLong(b, u);
    }
    b.insert(b.end(), stream.begin() + long(at), stream.begin() + long(at + len));
    return b;
}

void BM_WindowedDownload8MiB(benchmark::State& state) {
    const int loss = int(state.range(0));
    const bool deflated = state.range(1) != 0;
    const std::vector<uint8_t> file = FileBytes(8u << 20);
    const std::vector<uint8_t> stream = deflated ? RawDeflate(file) : file;
    const int s = int(stream.size());
    const int u = deflated ? int(file.size()) : 0;
    for (auto _ : state) {
        if (!Attach()) {
            state.SkipWithError("the command layers did not start");
            break;
        }
        g_sink = Sink{};
        Patch_ServerLine("\x7Fp dlr 4000 1");
        sockaddr_in client_address{}, server_address{};
        const int client = BoundSocket(&client_address);
        const int server = BoundSocket(&server_address);
        uint32_t random = 777;
        int sent = 0;
        int rerequests = 0;
        // One counter per chunk, with a place for the short chunk at the end.
        std::vector<uint8_t> asked(size_t(stream.size() / PT_XCHUNK + 1), 0);
        const auto start = std::chrono::steady_clock::now();
        const auto give_up = start + std::chrono::seconds(120);
        auto serve = [&](int n) {
            std::vector<uint8_t> m = ChunkMessage(stream, n, s, u);
            random = random * 1103515245u + 12345u;
            ++sent;
            // Counted before the drop below, so chunks_sent and rerequests include the chunks that
            // are then thrown away.
            if (asked[size_t(n)]++) ++rerequests;
            // Chunk 0 always goes out, because it is sent once unasked and holds the sizes. With a
            // loss of 5, the values 0 to 4 out of 0 to 99 are dropped, about one in twenty.
            if (n != 0 && int((random >> 16) % 100) < loss) return;
            sendto(server, m.data(), m.size(), 0, reinterpret_cast<sockaddr*>(&client_address), sizeof(client_address));
        };
        serve(0);
        uint8_t buffer[2048];
        while (g_sink.open && std::chrono::steady_clock::now() < give_up) {
            // A client frame: read what came, then ask for more.
            ssize_t n;
            while ((n = recv(client, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
                SizeBuffer msg{};
                msg.data = buffer;
                msg.cur_size = msg.max_size = int(n);
                Patch_ParseExtension(PT_SVC_XDOWNLOAD, &msg);
            }
            uint8_t out[256];
            const int length = Patch_ChunkRequests(out, sizeof(out));
            if (length > 0) sendto(client, out, size_t(length), 0, reinterpret_cast<sockaddr*>(&server_address),
                                   sizeof(server_address));
            // The server answers every chunk named.
            while ((n = recv(server, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
                // Leaves out the first and the last byte of the datagram, so the text starts with
                // the command word.
                const std::string text(reinterpret_cast<char*>(buffer) + 1, size_t(n) - 2);
                const char* p = text.c_str() + 7;   // after "nextdl2"
                char* end = nullptr;
                // strtol skips the spaces between numbers. From " 5 6" it reads 5, then 6, and
                // then stops because it finds no digits and end equals p.
                for (long v = strtol(p, &end, 10); end != p; v = strtol(p, &end, 10)) {
                    if (v >= 0 && size_t(v) < asked.size()) serve(int(v));
                    p = end;
                }
            }
            // Waits up to 1 ms for a chunk, and wakes early when one comes, so an idle frame does
            // not spin.
            pollfd wait{client, POLLIN, 0};
            poll(&wait, 1, 1);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
        state.counters["rerequests"] = rerequests;
        state.counters["chunks_sent"] = sent;
        state.counters["final_R"] = Patch_Requester().rate;
        // The file gets its full size with the first piece, so the bytes written are checked as
        // well as the contents. A deflated run is compared with the unpacked file, which tests the
        // inflating too.
        state.counters["complete"] = g_sink.written == file.size() && g_sink.file == file ? 1 : 0;
        close(client);
        close(server);
    }
}
// The arguments are the loss in percent and whether the stream is deflated. Manual time is the
// span given to SetIterationTime, which leaves out opening the sockets.
BENCHMARK(BM_WindowedDownload8MiB)
    ->Args({0, 0})
    ->Args({5, 0})
    ->Args({0, 1})
    ->Args({5, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
