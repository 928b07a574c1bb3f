// Downloads from the server: which names are served, the old protocol's
// consecutive blocks, the chunked protocol's numbered chunks, and positions
// from the client that lie outside the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fake_clients.h"

namespace {

namespace fs = std::filesystem;

struct Download {
    int kind = 0, length = 0, percent = 0, size = 0, tag = 0, chunk = 0;
    std::string data;
};

std::vector<Download> ParseDownloads(const std::vector<uint8_t>& body, std::vector<std::string>* stuffed) {
    std::vector<uint8_t> copy(body);
    SizeBuffer msg;
    SZ_Setup(&msg, copy.data(), static_cast<int>(copy.size()));
    msg.cur_size = static_cast<int>(copy.size());
    std::vector<Download> out;
    for (;;) {
        const int kind = Msg_ReadByte(&msg);
        if (kind == -1) break;
        if (kind == svc_stufftext) {
            stuffed->push_back(Msg_ReadString(&msg));
            continue;
        }
        EXPECT_TRUE(kind == svc_download || kind == svc_pushdownload) << kind;
        if (kind != svc_download && kind != svc_pushdownload) break;
        Download d;
        d.kind = kind;
        d.length = Msg_ReadShort(&msg);
        if (d.length < 0) {
            EXPECT_EQ(Msg_ReadByte(&msg), 0);
        } else {
            if (kind == svc_download) {
                d.percent = Msg_ReadByte(&msg);
            } else {
                d.size = Msg_ReadLong(&msg);
                d.tag = Msg_ReadLong(&msg);
                d.chunk = Msg_ReadLong(&msg);
            }
            d.data.resize(static_cast<size_t>(d.length));
            for (auto& byte : d.data) byte = static_cast<uint8_t>(Msg_ReadByte(&msg));
        }
        EXPECT_FALSE(Msg_ReadPastEnd(&msg));
        out.push_back(d);
    }
    return out;
}

// Writes a pack with the given entries.
void WritePack(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& files) {
    std::string data;
    std::string directory;
    auto le = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    for (const auto& [name, contents] : files) {
        std::string entry(PACK_ENTRY_NAME, '\0');
        entry.replace(0, name.size(), name);
        directory += entry + le(static_cast<uint32_t>(PACK_HEADER_SIZE + data.size())) +
                     le(static_cast<uint32_t>(contents.size()));
        data += contents;
    }
    std::ofstream out(path, std::ios::binary);
    out << "PACK" << le(static_cast<uint32_t>(PACK_HEADER_SIZE + data.size()))
        << le(static_cast<uint32_t>(directory.size())) << data << directory;
}

std::string Bytes(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xff);
    return s;
}

class SvDownload : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("bramvel_dl_" + std::to_string(getpid()));
        fs::remove_all(root);
        const std::vector<std::pair<std::string, std::string>> files = {
            {"maps/dl.bsp", map},          {"maps/empty.bsp", ""},         {"models/box.mdx", Bytes(100, 2)},
            {"sound/x.wav", Bytes(10, 3)}, {"players/m/a.tga", Bytes(10, 4)}, {"maps/lib.so", "elf"},
            {"maps/x.dll", "mz"},          {"maps/x.exe", "mz"},           {"autoexec.cfg", "set x 1"},
            {"save/current/x.sav", "s"},   {"maps/notes.txt", "t"},        {"scripts/a.bsp", "b"},
            {"maps/even.bsp", Bytes(2048, 5)},
        };
        for (const auto& [name, contents] : files) {
            fs::create_directories((root / name).parent_path());
            std::ofstream(root / name, std::ios::binary) << contents;
        }
        WritePack(root / "pak0.pak", {{"maps/packed.bsp", "p"}, {"models/packed.mdx", "q"}});
        // A file outside the folder, reached through a link inside it.
        outside = root.string() + "_outside.mdx";
        std::ofstream(outside, std::ios::binary) << "private";
        fs::create_symlink(outside, root / "models/link.mdx");

        fake::StartEngineWithClients();
        FS_AddSearchDir(root.c_str());
        Cvar_SetForced("deathmatch", "1");
        Cvar_SetForced("maxclients", "4");
        SV_StartLevel(0, "three_rooms", 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
        ASSERT_EQ(client.Connect("\\name\\dl"), "client_connect");
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        for (const char* v : {"allow_download", "allow_download_maps", "allow_download_models",
                              "allow_download_sounds", "allow_download_players"})
            Cvar_SetForced(v, "1");
        fs::remove_all(root);
        fs::remove(outside);
    }
    // Sends a command a tick after the last one and collects what the server
    // sends back.
    std::vector<Download> Ask(const std::string& command) {
        svs.real_time += SERVER_FRAME_MSEC;
        client.SendString(command);
        SV_SendClientMessages();
        std::vector<Download> all;
        for (const auto& body : client.Receive())
            for (const Download& d : ParseDownloads(body, &stuffed)) all.push_back(d);
        return all;
    }

    // Lets time pass without a request and collects what the server sends.
    std::vector<Download> Wait(int ms) {
        svs.real_time += ms;
        SV_ReadPackets();
        SV_SendClientMessages();
        std::vector<Download> all;
        for (const auto& body : client.Receive())
            for (const Download& d : ParseDownloads(body, &stuffed)) all.push_back(d);
        return all;
    }

    fs::path root;
    fs::path outside;
    const std::string map = Bytes(2500, 1);
    fake::LoopClient client;
    std::vector<std::string> stuffed;
};

TEST_F(SvDownload, OnlyLevelFilesFromTheirFoldersAreServed) {
    struct Case {
        const char* name;
        bool served;
        const char* switched_off = nullptr;   // variable set to 0 first
    };
    const Case cases[] = {
        {"maps/dl.bsp", true},
        {"models/box.mdx", true},
        {"sound/x.wav", true},
        {"players/m/a.tga", true},
        {"models/packed.mdx", true},     // from a pack, but not a map
        {"maps/packed.bsp", false},      // a map from a pack is part of the installed game
        {"maps/empty.bsp", false},
        {"maps/missing.bsp", false},
        {"maps/../maps/dl.bsp", false},
        {"../dl.bsp", false},
        {"/etc/passwd", false},
        {".hidden/a.bsp", false},
        {"maps/", false},
        {"dl.bsp", false},
        {"maps\\dl.bsp", false},
        {"maps/lib.so", false},
        {"maps/x.dll", false},
        {"maps/x.exe", false},
        {"autoexec.cfg", false},
        {"save/current/x.sav", false},
        {"maps/notes.txt", false},
        {"scripts/a.bsp", false},
        {"models/link.mdx", false},      // its real path lies outside the folder
        {"maps/dl.bsp", false, "allow_download"},
        {"maps/dl.bsp", false, "allow_download_maps"},
        {"models/box.mdx", false, "allow_download_models"},
        {"sound/x.wav", false, "allow_download_sounds"},
        {"players/m/a.tga", false, "allow_download_players"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.switched_off ? std::string(" without ") + c.switched_off : ""));
        if (c.switched_off) Cvar_SetForced(c.switched_off, "0");
        for (const bool chunked : {false, true}) {
            const std::vector<Download> got =
                Ask(chunked ? std::string("download5 ") + c.name + " 5" : std::string("download ") + c.name);
            ASSERT_EQ(got.size(), 1u) << chunked;
            EXPECT_EQ(got[0].kind, chunked ? svc_pushdownload : svc_download);
            EXPECT_EQ(got[0].length >= 0, c.served) << chunked;
        }
        if (c.switched_off) Cvar_SetForced(c.switched_off, "1");
    }
}

TEST_F(SvDownload, OldStyleBlocksFollowEachOther) {
    std::vector<Download> got = Ask("download maps/dl.bsp");
    ASSERT_EQ(got.size(), 1u);
    std::string received = got[0].data;
    std::vector<int> percents = {got[0].percent};
    while (svs.clients[0].download) {
        got = Ask("nextdl");
        ASSERT_EQ(got.size(), 1u);
        received += got[0].data;
        percents.push_back(got[0].percent);
    }
    EXPECT_EQ(received, map);
    EXPECT_EQ(percents, (std::vector<int>{40, 81, 100}));
    EXPECT_TRUE(Ask("nextdl").empty());

    // From an offset; an offset outside the file is refused.
    got = Ask("download maps/dl.bsp 2000");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, map.substr(2000));
    for (const char* offset : {"2501", "-5", "99999999999"}) {
        got = Ask(std::string("download maps/dl.bsp ") + offset);
        ASSERT_EQ(got.size(), 1u) << offset;
        EXPECT_EQ(got[0].length, -1) << offset;
    }
}

TEST_F(SvDownload, ChunksGoOutOneByOneInAnyOrder) {
    std::vector<Download> got = Ask("download5 maps/dl.bsp 77");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size, 2500);
    EXPECT_EQ(got[0].tag, 77);
    EXPECT_EQ(got[0].chunk, 0);
    EXPECT_EQ(got[0].data, map.substr(0, 1024));

    // The last chunk first, then one before it: both still come.
    for (int chunk : {2, 1, 2}) {
        got = Ask("nextdl2 " + std::to_string(chunk));
        ASSERT_EQ(got.size(), 1u) << chunk;
        EXPECT_EQ(got[0].chunk, chunk);
        EXPECT_EQ(got[0].data, map.substr(static_cast<size_t>(chunk) * 1024, 1024));
    }
    // Chunks outside the file, and a request without a number, are ignored.
    for (const char* request : {"nextdl2 3", "nextdl2 -1", "nextdl2 99999999999", "nextdl2"})
        EXPECT_TRUE(Ask(request).empty()) << request;

    // A start past the end is refused; one inside begins there.
    got = Ask("download5 maps/dl.bsp 78 3");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].length, -1);
    got = Ask("download5 maps/dl.bsp 79 2");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].chunk, 2);
    EXPECT_EQ(got[0].data, map.substr(2048));
}

TEST_F(SvDownload, AStartAtTheVeryEndGetsTheLastChunk) {
    // A zero-length chunk would read as a re-request notice on the client.
    const std::string even = Bytes(2048, 5);
    std::vector<Download> got = Ask("download5 maps/even.bsp 5 2");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].length, 1024);
    EXPECT_EQ(got[0].chunk, 1);
    EXPECT_EQ(got[0].data, even.substr(1024));
    got = Ask("download5 maps/dl.bsp 6 3");   // 2500 bytes: 3 KB is past the end
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].length, -1);
}

TEST_F(SvDownload, AClientOpensOneNewFilePerTickAndTheNextWaitsItsTurn) {
    // A file asked for too soon is neither sent nor refused (a refusal reads
    // as "no such file" to the client): it goes out a tick later. A file the
    // server lacks counts as a file opened.
    struct Step {
        const char* request;
        int ticks;       // before the request
        int served;      // chunk length; -1 refused, -2 nothing yet
        const char* later;   // what the next tick sends, nullptr: nothing
    };
    const Step steps[] = {
        {"download5 models/box.mdx 1", 1, 100, nullptr},
        {"download5 sound/x.wav 2", 0, -2, "sound/x.wav"},   // another file in the same tick
        {"download5 models/none.mdx 3", 1, -1, nullptr},      // missing: refused at once
        {"download5 sound/x.wav 4", 0, -2, "sound/x.wav"},   // right after the refusal: waits
        {"download5 models/box.mdx 5", 1, 100, nullptr},
        {"download5 sound/x.wav 6", 0, -2, nullptr},         // replaced by the next request...
        {"download5 models/box.mdx 7", 0, 100, nullptr},     // ...for the open file
        {"download maps/dl.bsp", 0, -2, "maps/dl.bsp"},      // the old protocol waits as well
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        svs.real_time += step.ticks * SERVER_FRAME_MSEC - SERVER_FRAME_MSEC;   // Ask adds one tick
        std::vector<Download> got = Ask(step.request);
        if (step.served == -2) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].length, step.served);
        }
        if (!step.later) continue;
        // Half a tick on nothing happens; a tick on the file goes out.
        EXPECT_TRUE(Wait(SERVER_FRAME_MSEC / 2).empty());
        got = Wait(SERVER_FRAME_MSEC / 2);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_GT(got[0].length, 0);
        EXPECT_STREQ(sv_client->download_name, step.later);
    }
}

TEST_F(SvDownload, OlderDownloadRequestsAskForAnUpgrade) {
    for (const char* command : {"download2 maps/dl.bsp", "download3 maps/dl.bsp", "download4 maps/dl.bsp"}) {
        SCOPED_TRACE(command);
        stuffed.clear();
        const std::vector<Download> got = Ask(command);
        ASSERT_EQ(stuffed.size(), 1u);
        EXPECT_EQ(stuffed[0], "echo You must upgrade before you can download from this server.\n");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, svc_pushdownload);
        EXPECT_EQ(got[0].length, -1);
    }
}

}  // namespace
