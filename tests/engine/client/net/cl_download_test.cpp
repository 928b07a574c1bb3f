// Client downloads: requests, chunk order, resume, the old protocol, and what
// a hostile server's names and numbers can (not) do.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/client/net/cl_download.h"
#include "shared/config_strings.h"
#include "tests/engine/client/cl_test_env.h"

namespace fs = std::filesystem;
using clenv::Message;

namespace {

// Every seed gives the same step of 13 from another starting byte, so a test can compare whole
// files without storing any. The pattern repeats after 256 bytes, as 13 is odd. Byte i is (i * 13
// + seed) mod 256: with seed 1 the file starts 1, 14, 27.
std::string Bytes(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed)) & 0xff);
    return s;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a payload (the bytes after the message kind) through a reader.
void Feed(const Message& m, void (*reader)(SizeBuffer*)) {
    // The buffer gets 16 spare bytes but cur_size stays at the payload's true length. A message
    // that claims more data than it has is thus past its end for the reader, while the storage
    // behind it still exists.
    std::vector<uint8_t> storage(m.bytes);
    storage.resize(storage.size() + 16);
    SizeBuffer msg;
    SZ_Setup(&msg, storage.data(), static_cast<int>(storage.size()));
    msg.cur_size = static_cast<int>(m.bytes.size());
    Msg_BeginReading(&msg);
    reader(&msg);
}

// Builds a chunked payload in the order length, file size, tag, chunk number, data. The default
// length of -100 stands for "as long as the data"; any other value is sent as given, so a test can
// make a message lie about its data.
Message Chunk(int size, int tag, int chunk, const std::string& data, int length = -100) {
    Message m;
    m.Short(length == -100 ? static_cast<int>(data.size()) : length).Long(size).Long(tag).Long(chunk);
    for (char c : data) m.Byte(static_cast<uint8_t>(c));
    return m;
}

// The download state, the cvars and the client's channel are globals shared by the tests, so each
// test starts by setting them again. The scratch folder carries the process id, which keeps test
// processes running side by side out of each other's files.
class ClDownload : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        root = fs::temp_directory_path() / ("bramvel_cldl_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "dltest");
        Cvar_SetForced("basedir", root.c_str());
        Cvar_SetForced("dedicated", "1");
        FS_ChangeGameDir("dltest");
        Cvar_SetForced("allow_download_players", "1");
        Cvar_SetForced("rate", "4000");
        CL_AbandonDownload();
        // A server version of 380 selects the chunked protocol. Tests of the old one empty this
        // string after SetUp.
        Str_Copy(cl.config_strings[CONFIG_VERSION], "380", CONFIGSTRING_SIZE);
        cls.real_time = 1000;
    }
    void TearDown() override {
        // A test may end with a transfer still pending; it is dropped before its folder is
        // removed.
        CL_AbandonDownload();
        fs::remove_all(root);
    }
    fs::path Game(const std::string& name) const { return root / "dltest" / name; }
    // The string commands written since the last call.
    std::string Sent() {
        std::string all(reinterpret_cast<const char*>(cls.channel.message.data),
                        static_cast<size_t>(cls.channel.message.cur_size));
        SZ_Reset(&cls.channel.message);
        for (char& c : all)
            if (c == 0 || c == CLMSG_STRINGCMD) c = '|';
        return all;
    }
    // Starts a chunked request of the name and gives its tag.
    int Request(const std::string& name) {
        EXPECT_EQ(CL_RequireFile(name.c_str()), 0);
        Sent();
        return cl_download.request_tag;
    }
    fs::path root;
};

// 2500 bytes make three chunks of 1024, 1024 and 452 bytes. The last comes first, so it has to be
// held in memory until the two before it are there.
TEST_F(ClDownload, ChunksArriveInAnyOrderAndAreWrittenInOrder) {
    const std::string file = Bytes(2500, 1);
    const int tag = Request("maps/x.bsp");
    EXPECT_EQ(cl_download.chunk_count, 0);

    Feed(Chunk(2500, tag, 2, file.substr(2048)), CL_ParseChunkedDownload);
    // Chunk 2 was not asked for yet: the first chunk of a transfer is taken
    // as the request's answer, the next ones only when requested.
    EXPECT_EQ(cl_download.chunks_received, 1);
    EXPECT_EQ(fs::file_size(Game("maps/x.tm2")), 0u);   // nothing before chunk 0
    // One chunk of three, rounded down.
    EXPECT_EQ(cl_download.percent, 33);

    CL_NoteChunkRequest(0);
    CL_NoteChunkRequest(1);
    Feed(Chunk(2500, tag, 0, file.substr(0, 1024)), CL_ParseChunkedDownload);
    // chunks_written is the number of the last chunk on disk, not a count: 0 means that chunk 0 is
    // written. Chunk 2 still waits for chunk 1.
    EXPECT_EQ(cl_download.chunks_written, 0);
    Feed(Chunk(2500, tag, 0, file.substr(0, 1024)), CL_ParseChunkedDownload);   // duplicate
    EXPECT_EQ(cl_download.chunks_received, 2);
    Feed(Chunk(2500, tag, 1, file.substr(1024, 1024)), CL_ParseChunkedDownload);
    // The chunk that fills the last gap ends the transfer: the name is cleared, the temporary file
    // takes the final name and the tag goes back to -1.
    EXPECT_FALSE(cl_download.name[0]);
    EXPECT_EQ(ReadFile(Game("maps/x.bsp")), file);
    EXPECT_FALSE(fs::exists(Game("maps/x.tm2")));
    EXPECT_EQ(cl_download.request_tag, -1);
}

// 2048 bytes are exactly two chunks, with no empty third one. The last chunk's expected length is
// then 1024, not the remainder 0.
TEST_F(ClDownload, ExactKilobytesMakeAFullLastChunk) {
    const std::string file = Bytes(2048, 2);
    const int tag = Request("maps/even.bsp");
    Feed(Chunk(2048, tag, 0, file.substr(0, 1024)), CL_ParseChunkedDownload);
    EXPECT_EQ(cl_download.chunk_count, 2);
    // A last chunk shorter than 1024 bytes is not this file's.
    CL_NoteChunkRequest(1);
    Feed(Chunk(2048, tag, 1, file.substr(1024, 1000)), CL_ParseChunkedDownload);
    EXPECT_EQ(cl_download.chunks_received, 1);
    // The refused chunk left its request standing, so the right data is taken without another
    // CL_NoteChunkRequest.
    Feed(Chunk(2048, tag, 1, file.substr(1024)), CL_ParseChunkedDownload);
    EXPECT_EQ(ReadFile(Game("maps/even.bsp")), file);
}

TEST_F(ClDownload, AHalfDoneFileResumesAtWholeKilobytes) {
    // 5000 bytes on disk: 4 whole kilobytes are kept, the 904 after them are
    // overwritten by chunk 4, and the file ends at the server's size.
    const std::string file = Bytes(6000, 3);
    fs::create_directories(Game("maps"));
    // The 'Z' filler differs from the real data at that place, so the final comparison fails if
    // the partial kilobyte is kept.
    std::ofstream(Game("maps/r.tm2"), std::ios::binary) << file.substr(0, 4096) << std::string(904, 'Z');
    EXPECT_EQ(CL_RequireFile("maps/r.bsp"), 0);
    const std::string sent = Sent();
    const int tag = cl_download.request_tag;
    // The command's last number is the first chunk wanted: 5000 / 1024 gives 4, as chunks 0 to 3
    // are on disk.
    EXPECT_TRUE(clenv::Has(sent, "download5 maps/r.bsp " + std::to_string(tag) + " 4")) << sent;
    // Until the first answer tells the file's size, a resume holds the number of kept chunks here
    // as a negative; a fresh request holds 0.
    EXPECT_EQ(cl_download.chunk_count, -4);

    Feed(Chunk(6000, tag, 4, file.substr(4096, 1024)), CL_ParseChunkedDownload);
    // The four kept chunks count as received, plus the one just fed. 6000 bytes make six chunks,
    // so only chunk 5, with 880 bytes, is left.
    EXPECT_EQ(cl_download.chunks_received, 5);
    EXPECT_EQ(cl_download.chunks_written, 4);
    EXPECT_EQ(CL_NextChunkToRequest(), 5);
    CL_NoteChunkRequest(5);
    Feed(Chunk(6000, tag, 5, file.substr(5120)), CL_ParseChunkedDownload);
    EXPECT_EQ(ReadFile(Game("maps/r.bsp")), file);
}

// A disk that fills during a transfer (a file-size limit stands in for it):
// one line with the system's reason, the transfer over, the part on disk
// kept, and the next request resumes from it. Both protocols.
TEST_F(ClDownload, AFullDiskStopsTheDownloadOnceAndKeepsThePartForAResume) {
    // Lowers nothing itself: it saves the limit and the signal handler and puts both back on
    // leaving the block, also when an ASSERT returns early.
    struct Limit {
        rlimit saved{};
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with the error "File too large", which the client then reports.
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        Limit() { getrlimit(RLIMIT_FSIZE, &saved); }
        ~Limit() {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, handler);
        }
    };
    const std::string file = Bytes(10 * 1024, 5);
    struct Case {
        const char* version;   // the server's version: chunked from 120
        const char* temp;
    } cases[] = {{"380", "maps/full.tm2"}, {"", "maps/full.tmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temp);
        Str_Copy(cl.config_strings[CONFIG_VERSION], c.version, CONFIGSTRING_SIZE);
        fs::remove_all(Game("maps"));
        const bool chunked = c.version[0] != 0;
        EXPECT_EQ(CL_RequireFile("maps/full.bsp"), 0);
        Sent();
        const int tag = cl_download.request_tag;
        clenv::console.clear();
        {
            // Must end with this block: the request further down needs the normal limit back. Only
            // the soft limit is lowered, since a process without privileges can't raise a hard
            // limit again.
            Limit restore;
            rlimit limit = restore.saved;
            limit.rlim_cur = 3000;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            // The limit of 3000 is hit in the third block, after 2048 whole bytes and 952 more.
            // The other seven are still fed, to show that data arriving after the failure neither
            // prints another line nor writes.
            for (int i = 0; i < 10; ++i) {
                const std::string data = file.substr(static_cast<size_t>(i) * 1024, 1024);
                if (chunked) {
                    CL_NoteChunkRequest(i);
                    Feed(Chunk(static_cast<int>(file.size()), tag, i, data), CL_ParseChunkedDownload);
                } else {
                    Message m;
                    // The old protocol sends a length and a percentage before the data; the
                    // percentage runs from 10 to 100 over the ten blocks.
                    m.Short(1024).Byte(static_cast<uint8_t>((i + 1) * 10));
                    for (char ch : data) m.Byte(static_cast<uint8_t>(ch));
                    Feed(m, CL_ParseDownload);
                }
            }
        }
        EXPECT_EQ(clenv::console, std::string("Failed to write ") + c.temp + ": File too large\n");
        EXPECT_FALSE(cl_download.name[0]);
        EXPECT_FALSE(CL_DownloadFileOpen());
        EXPECT_EQ(ReadFile(Game(c.temp)), file.substr(0, 3000));
        EXPECT_FALSE(fs::exists(Game("maps/full.bsp")));

        clenv::console.clear();
        EXPECT_EQ(CL_RequireFile("maps/full.bsp"), 0);
        const std::string sent = Sent();
        // The same 3000 bytes resume differently: the chunked protocol rounds down to two whole
        // kilobytes and asks for chunk 2, the old one goes on from byte 3000.
        if (chunked) {
            EXPECT_TRUE(clenv::Has(clenv::console, "Resuming maps/full.bsp at 2")) << clenv::console;
            EXPECT_TRUE(clenv::Has(sent, "download5 maps/full.bsp " + std::to_string(cl_download.request_tag) + " 2")) << sent;
        } else {
            EXPECT_TRUE(clenv::Has(sent, "download maps/full.bsp 3000")) << sent;
        }
        CL_AbandonDownload();
    }
}

// The client keeps three whole kilobytes of a 3500-byte part and asks for chunk 3, but the
// server's file is only 1500 bytes, chunks of 1024 and 476. Either answer must make the client
// forget the kept part and fetch both chunks.
TEST_F(ClDownload, AResumeTheServerRestartsOrOutgrowsStartsOver) {
    struct Case {
        const char* what;
        int first_chunk;   // the server's answer to a resume of 3 KB
        int size;
    } cases[] = {
        {"restart at chunk 0", 0, 1500},
        {"kept part past the file", 1, 1500},   // 3 KB kept of a 2-chunk file
    };
    fs::create_directories(Game("maps"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a finished map, which has to go before the same name is requested
        // again.
        fs::remove(Game("maps/s.bsp"));
        std::ofstream(Game("maps/s.tm2"), std::ios::binary) << std::string(3500, 'Z');
        const std::string file = Bytes(static_cast<size_t>(c.size), 4);
        EXPECT_EQ(CL_RequireFile("maps/s.bsp"), 0);
        Sent();
        const int tag = cl_download.request_tag;
        const int first = c.first_chunk;
        Feed(Chunk(c.size, tag, first, file.substr(static_cast<size_t>(first) * 1024, first ? 476 : 1024)),
             CL_ParseChunkedDownload);
        // Only the chunk just fed counts; the three kept ones no longer do.
        EXPECT_EQ(cl_download.chunks_received, 1);
        const int other = 1 - first;
        EXPECT_EQ(CL_NextChunkToRequest(), other);
        CL_NoteChunkRequest(other);
        Feed(Chunk(c.size, tag, other, file.substr(static_cast<size_t>(other) * 1024, other ? 476 : 1024)),
             CL_ParseChunkedDownload);
        // Equality also proves that the longer old part was cut to 1500 bytes and that no 'Z' is
        // left.
        EXPECT_EQ(ReadFile(Game("maps/s.bsp")), file);
    }
}

TEST_F(ClDownload, HostileChunksAreIgnored) {
    const std::string file = Bytes(3000, 5);
    const int tag = Request("maps/h.bsp");
    Feed(Chunk(3000, tag, 0, file.substr(0, 1024)), CL_ParseChunkedDownload);
    ASSERT_EQ(cl_download.chunk_count, 3);
    const std::string big(1025, 'x');
    struct Case {
        const char* what;
        Message m;
    } cases[] = {
        {"length over 1024", Chunk(3000, tag, 1, big)},
        {"length below -1", Message().Short(-2).Long(1)},
        {"chunk below 0", Chunk(3000, tag, -1, file.substr(0, 1024))},
        {"chunk past the count", Chunk(3000, tag, 3, file.substr(0, 1024))},
        {"huge chunk", Chunk(3000, tag, 0x7fffffff, file.substr(0, 1024))},
        {"size changed", Chunk(4000, tag, 1, file.substr(1024, 1024))},
        {"size zero", Chunk(0, tag, 1, file.substr(1024, 1024))},
        {"other tag", Chunk(3000, tag + 1, 1, file.substr(1024, 1024))},
        {"data shorter than its length", Chunk(3000, tag, 1, file.substr(1024, 10), 1024)},
        {"re-request of chunk -5", Message().Short(0).Long(-5)},
        {"re-request past the count", Message().Short(0).Long(3)},
    };
    // With chunk 1 marked as requested, the messages naming it are refused for their own defect
    // and not because nobody asked for it. All cases run against the same transfer, which has to
    // survive each of them.
    CL_NoteChunkRequest(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Feed(c.m, CL_ParseChunkedDownload);
        EXPECT_EQ(cl_download.chunks_received, 1);
        EXPECT_EQ(cl_download.chunk_count, 3);
        EXPECT_TRUE(cl_download.name[0]);
    }
    // A re-request notice inside the table clears that chunk's request.
    EXPECT_EQ(CL_NextChunkToRequest(), -1);   // 1 outstanding, 2 is the last
    // A length of 0 is followed by just a chunk number and asks the client to request that chunk
    // again.
    Feed(Message().Short(0).Long(1), CL_ParseChunkedDownload);
    EXPECT_EQ(CL_NextChunkToRequest(), 1);
}

// The first chunk fixes the file's size and the tables made from it, so a bad size must be refused
// before anything is allocated. A size of 100 gives one chunk, so chunk 1 is already outside it.
TEST_F(ClDownload, FirstChunksOfNoFileAreIgnored) {
    struct Case {
        const char* what;
        int size;
        int chunk;
    } cases[] = {
        {"size 0", 0, 0}, {"negative size", -5, 0}, {"over 64 MiB", 64 * 1024 * 1024 + 1, 0}, {"chunk past size", 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int tag = Request("maps/f.bsp");
        Feed(Chunk(c.size, tag, c.chunk, std::string(100, 'a')), CL_ParseChunkedDownload);
        EXPECT_EQ(cl_download.chunk_count, 0);
        EXPECT_TRUE(cl_download.received.empty());
        CL_AbandonDownload();
    }
    // Data and refusals with no download pending touch nothing.
    Feed(Chunk(100, -1, 0, std::string(100, 'a')), CL_ParseChunkedDownload);
    Feed(Message().Short(-1).Byte(0), CL_ParseChunkedDownload);
    Feed(Message().Short(5).Byte(50).String("abcd"), CL_ParseDownload);
    EXPECT_TRUE(cl_download.received.empty());
    EXPECT_FALSE(cl_download.file);
    // No data was written: no folder was made for it either.
    EXPECT_FALSE(fs::exists(Game("maps")));
}

TEST_F(ClDownload, OnlyALevelsFilesAreAskedForAndWritten) {
    struct Case {
        const char* name;
        bool fetched;
    } cases[] = {
        {"maps/x.bsp", true},      {"players/m/a.tga", true}, {"sound/a/b.wav", true},
        {"playrules.so", false},   {"autoexec.cfg", false},   {"maps/x.so", false},
        {"maps/../x.bsp", false},  {"maps\\x.bsp", false},    {"/tmp/x.bsp", false},
        {"x.bsp", false},          {"save/x.sav", false},     {"maps/a:b.bsp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clenv::console.clear();
        // CL_RequireFile gives 0 when a request went out and the caller has to wait, 1 when there
        // is nothing to wait for, as with a refused name.
        EXPECT_EQ(CL_RequireFile(c.name), c.fetched ? 0 : 1);
        const std::string sent = Sent();
        EXPECT_EQ(clenv::Has(sent, "download"), c.fetched) << sent;
        CL_AbandonDownload();
    }
    // The download command asks the same.
    for (const char* name : {"playrules.so", "autoexec.cfg"}) {
        Cmd_Tokenize((std::string("download ") + name).c_str(), 0);
        CL_Download_f();
        EXPECT_EQ(Sent(), "");
    }
    // Both suffixes are checked, as each protocol has its own temporary name.
    EXPECT_FALSE(fs::exists(Game("playrules.tmp")));
    EXPECT_FALSE(fs::exists(Game("playrules.tm2")));
}

TEST_F(ClDownload, TemporaryAndPrecacheNames) {
    char out[128];
    struct Case {
        const char* name;
        bool chunked;
        const char* temp;
    } temps[] = {
        // The file's own name is cut at its first '.'; a folder's dot stays.
        {"a.b/x.tga", true, "a.b/x.tm2"},     {"pics/x.pcx", false, "pics/x.tmp"},
        {"maps/x.y.bsp", true, "maps/x.tm2"}, {"a.b/c.d/noext", false, "a.b/c.d/noext.tmp"},
        {"plain", true, "plain.tm2"},
    };
    for (const Case& c : temps) {
        ASSERT_TRUE(CL_DownloadTempName(c.name, c.chunked, out, sizeof(out)));
        EXPECT_STREQ(out, c.temp);
    }
    struct Precache {
        bool sound;
        const char* name;
        const char* file;   // nullptr: nothing to fetch
    } names[] = {
        {true, "misc/a.wav", "sound/misc/a.wav"}, {true, "*pain.wav", nullptr}, {true, "#players/m/a.wav", "players/m/a.wav"},
        {false, "intro", "pics/intro.pcx"},       {false, "a/b.tga", "pics/a/b.tga"}, {false, "/env/x.pcx", "env/x.pcx"},
    };
    // Sounds go under sound/, except that '#' marks a path from the game folder and '*' a name
    // with no file of its own. Pictures go under pics/ unless they start with '/', and get .pcx if
    // they have no extension.
    for (const Precache& p : names) {
        SCOPED_TRACE(p.name);
        const bool fetch = p.sound ? CL_PrecacheSoundFile(p.name, out, sizeof(out))
                                   : CL_PrecachePictureFile(p.name, out, sizeof(out));
        EXPECT_EQ(fetch, p.file != nullptr);
        if (p.file) {
            EXPECT_STREQ(out, p.file);
        }
    }
}

// The expected counts follow 2 + rate / 800 in whole numbers, never less than 2: 4000 gives 7, 799
// gives 2 and 800 gives 3. The file's 20 chunks are enough that the rate is what stops the
// requests.
TEST_F(ClDownload, OutstandingChunksFollowTheRate) {
    const int tag = Request("maps/big.bsp");
    Feed(Chunk(20 * 1024, tag, 0, std::string(1024, 'a')), CL_ParseChunkedDownload);
    struct Case {
        const char* rate;
        int outstanding;
    } cases[] = {{"4000", 7}, {"0", 2}, {"-100", 2}, {"799", 2}, {"800", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Cvar_SetForced("rate", c.rate);
        // A time of 0 means not requested, so each rate starts with nothing outstanding. Chunk 0
        // is skipped because it has already arrived.
        std::fill(cl_download.request_times.begin() + 1, cl_download.request_times.end(), 0);
        int asked = 0;
        // Each chunk has to be noted, or CL_NextChunkToRequest would offer the same one again; -1
        // ends the loop.
        for (int chunk; (chunk = CL_NextChunkToRequest()) >= 0; ++asked) CL_NoteChunkRequest(chunk);
        EXPECT_EQ(asked, c.outstanding);
    }
    // 3 s later they are asked for again.
    cls.real_time += 3000;
    EXPECT_EQ(CL_NextChunkToRequest(), 1);
}

TEST_F(ClDownload, TheLastChunkWaitsForTheOthers) {
    const int tag = Request("maps/l.bsp");
    Feed(Chunk(3000, tag, 0, std::string(1024, 'a')), CL_ParseChunkedDownload);
    EXPECT_EQ(CL_NextChunkToRequest(), 1);
    CL_NoteChunkRequest(1);
    // The rate would allow more requests here; -1 comes from chunk 1 still being on its way.
    EXPECT_EQ(CL_NextChunkToRequest(), -1);
    Feed(Chunk(3000, tag, 1, std::string(1024, 'b')), CL_ParseChunkedDownload);
    EXPECT_EQ(CL_NextChunkToRequest(), 2);
}

// Without a server version the client uses the old protocol: blocks come strictly in turn, each
// unfinished one is answered with nextdl, and a percentage of 100 completes the file.
TEST_F(ClDownload, OldProtocolBlocksAndBadSizes) {
    cl.config_strings[CONFIG_VERSION][0] = 0;
    EXPECT_EQ(CL_RequireFile("pics/o.pcx"), 0);
    EXPECT_TRUE(clenv::Has(Sent(), "download pics/o.pcx|"));
    Feed(Message().Short(3).Byte(50).Byte('a').Byte('b').Byte('c'), CL_ParseDownload);
    EXPECT_TRUE(clenv::Has(Sent(), "nextdl"));
    EXPECT_EQ(cl_download.percent, 50);
    Feed(Message().Short(2).Byte(100).Byte('d').Byte('e'), CL_ParseDownload);
    EXPECT_EQ(ReadFile(Game("pics/o.pcx")), "abcde");

    EXPECT_EQ(CL_RequireFile("pics/p.pcx"), 0);
    // A length below -1, and 50 bytes claimed with one present. Here a bad size raises an error,
    // where the chunked reader ignores the message.
    for (const Message& bad : {Message().Short(-2).Byte(0), Message().Short(50).Byte(0).Byte(1)}) {
        EXPECT_THROW(Feed(bad, CL_ParseDownload), ComError);
    }
    // A length of -1 is the server's refusal; it ends the request that was still pending after the
    // two errors.
    Feed(Message().Short(-1).Byte(0), CL_ParseDownload);
    EXPECT_TRUE(clenv::Has(clenv::console, "File not found."));
    EXPECT_FALSE(cl_download.name[0]);
}

}  // namespace
