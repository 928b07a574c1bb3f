// A small server for the client's download and compression paths. It speaks
// the sequenced channel's framing over UDP on 127.0.0.1 in a thread of the
// test process: it answers the challenge and connect, signs the client on
// with a level whose map the client lacks, and serves that file the way the
// patch library understands (windowed chunks of 1366 bytes, deflated when
// asked) or the engine's own chunked way. It also sends compressed blocks and
// extension lines when the client announced " cmp=1". Every loop is bounded
// in time; the thread stops by itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct NetTestServerOptions {
    std::string map_name = "maps/netfetch.bsp";
    std::string game_dir;               // the game folder the sign-on names ("": the base game)
    std::vector<std::string> sounds;    // sound configstrings from index 1 on
    std::vector<uint8_t> file;          // what the server serves under map_name
    bool deflate_file = false;          // windowed transfers send a deflated stream
    bool windowed = true;               // svc_xdownload when the client announced " cmp=1"
    int loss_percent = 0;               // download packets dropped on purpose
    bool late_chunk = false;            // chunk 1 is sent after chunk 2, with an older sequence
    bool oversized_block = false;       // a compressed block that inflates past 8192 bytes
    std::vector<std::string> extension_lines;   // sent with the sign-on when " cmp=1" was announced
    std::vector<std::string> server_lines;      // plain command text sent with the sign-on, before "precache"
    int run_seconds = 120;              // the thread stops by itself after this
};

struct NetTestServerStats {
    bool connected = false;
    bool announced_compression = false;   // " cmp=1" in the connect request
    int download_requests = 0;            // "download5 ..." commands
    int resume_kilobytes = -1;            // the third number of the last "download5" of the map
    int chunk_requests = 0;               // chunk numbers asked for by "nextdl2"
    int repeat_requests = 0;              // of those, asked for more than once
    int largest_request = 0;              // most chunk numbers in one "nextdl2"
    int packets_dropped = 0;
    std::vector<std::string> commands;    // every string command, in order
};

class NetTestServer {
public:
    explicit NetTestServer(NetTestServerOptions options);
    ~NetTestServer();
    NetTestServer(const NetTestServer&) = delete;
    NetTestServer& operator=(const NetTestServer&) = delete;

    int Port() const { return port_; }
    NetTestServerStats Stats() const;
    // Every chunk the client asked for has been sent at least once.
    bool AllChunksSent() const { return all_sent_; }
    // The client's string commands, one a line (for failure messages).
    std::string Log() const;

private:
    void Run();

    NetTestServerOptions options_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> all_sent_{false};
    mutable std::mutex mutex_;
    NetTestServerStats stats_;
    std::thread thread_;
};
