// Binding the game library and the engine services it calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/client/screen/scr.h"
#include "engine/foundation/netchan.h"
#include "engine/foundation/system.h"
#include "engine/foundation/foundation_testing.h"
#include "fake_game.h"
#include "support/program.h"
#include "engine/server/server_testing.h"

namespace fs = std::filesystem;

namespace {

class SvGame : public ::testing::Test {
protected:
    void SetUp() override {
        fake::StartEngine();
        SV_InstallSeams();
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        SV_SetGameApiSource(nullptr);
        Sys_ReleaseUnloadedGame();
    }

    // A running single-player level on a fixture map with the fake game.
    void StartLevel(const char* map = "three_rooms") {
        SV_StartLevel(0, map, 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
        ASSERT_EQ(ge, &fake::exports);
    }

    // Makes slot 0 a connected player with an open channel.
    ClientSlot* ConnectSlot(ClientSlotState state = SLOT_SPAWNED) {
        ClientSlot* slot = &svs.clients[0];
        NetAddress loopback{};
        loopback.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_SERVER, &slot->channel, loopback, 0);
        SZ_Setup(&slot->datagram, slot->datagram_buffer, MAX_MSGLEN);
        slot->datagram.allow_overflow = 1;
        slot->state = state;
        SV_Head(slot->edict)->in_use = 1;
        return slot;
    }
};

// Copies a file into place; the directories are made as needed.
void Place(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

struct Cwd {
    fs::path old = fs::current_path();
    explicit Cwd(const fs::path& dir) { fs::current_path(dir); }
    ~Cwd() { fs::current_path(old); }
};

TEST_F(SvGame, BindingFaultsEndTheGameWithTheirMessage) {
    ScratchBase base;
    Cwd cwd(base.root);
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& root);
        const char* message;
    };
    const Case cases[] = {
        {"wrong version",
         [](const fs::path&) {
             fake::exports.api_version = 4;
             SV_SetGameApiSource(fake::GetApi);
         },
         "game is version 4, not 3"},
        {"no library anywhere", [](const fs::path&) { SV_SetGameApiSource(nullptr); }, "failed to load game DLL"},
        {"library without the entry",
         [](const fs::path& root) {
             // Any shared library that is not a game: the socket stand-in.
             Place(fs::path(BV_OUT_DIR) / "sys" / "libws2_32.so", root / GAME_LIBRARY_NAME);
             SV_SetGameApiSource(nullptr);
         },
         "failed to load game DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::ResetExports();
        c.prepare(base.root);
        ERROR_LEVEL level = ERROR_FATAL;
        EXPECT_EQ(fake::ErrorOf([] { SV_StartLevel(0, "three_rooms", 0); }, &level), c.message);
        EXPECT_EQ(level, ERROR_ABORT_GAME);
        // The abort shut the server down; nothing of the level is left.
        EXPECT_EQ(svs.initialized, 0);
        EXPECT_EQ(ge, nullptr);
        EXPECT_EQ(fake::calls.init, 0);
        fs::remove(base.root / GAME_LIBRARY_NAME);
    }
}

TEST_F(SvGame, LibraryIsTakenFromTheReleaseFolderFirst) {
    const fs::path real = fs::path(BV_OUT_DIR) / GAME_LIBRARY_NAME;
    ASSERT_TRUE(fs::exists(real)) << "the game library is not built";
    ScratchBase base;
    Place(real, base.root / "release" / GAME_LIBRARY_NAME);
    Place(real, base.root / GAME_LIBRARY_NAME);
    Cwd cwd(base.root);
    SV_SetGameApiSource(nullptr);
    Cvar_SetString("developer", "1");
    Cvar_SetString("verbose", "1");

    EngineServices services;
    SV_FillServices(&services);
    GameExports* game = Sys_GetGameAPI(&services);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->api_version, GAME_API_VERSION);
    const std::string release = "LoadLibrary (" + fs::current_path().string() + "/release/" + GAME_LIBRARY_NAME + ")";
    EXPECT_NE(fake::console.find(release), std::string::npos) << fake::console;

    // A second load while one is bound is a program error, not a reload.
    Sys_SetExitThrows(true);
    EXPECT_THROW(Sys_GetGameAPI(&services), SysExitRequest);
    Sys_SetExitThrows(false);
    Sys_UnloadGame();
    Sys_ReleaseUnloadedGame();

    // Without the release folder, the one in the working directory.
    fs::remove_all(base.root / "release");
    fake::console.clear();
    ASSERT_NE(Sys_GetGameAPI(&services), nullptr);
    const std::string beside = "LoadLibrary (" + fs::current_path().string() + "/" + GAME_LIBRARY_NAME + ")";
    EXPECT_NE(fake::console.find(beside), std::string::npos) << fake::console;
    Sys_UnloadGame();
    Sys_ReleaseUnloadedGame();
}

TEST_F(SvGame, BindingCallsInitAndShutdownOnce) {
    StartLevel();
    EXPECT_EQ(fake::calls.init, 1);
    EXPECT_EQ(fake::calls.spawns, 1);
    // A second level keeps the library.
    SV_StartLevel(0, "box_room", 0);
    EXPECT_EQ(fake::calls.init, 1);
    EXPECT_EQ(fake::calls.spawns, 2);
    SV_ShutdownServer("bye\n", 0);
    EXPECT_EQ(fake::calls.shutdown, 1);
    EXPECT_EQ(ge, nullptr);
}

TEST_F(SvGame, DebugGraphSamplesReachTheLocalClientsGraph) {
    StartLevel();
    // Without a client (a dedicated server) the samples go nowhere.
    const uint32_t before = scr_graph.counter;
    fake::services.debug_graph(12.5f, 0xD0);
    EXPECT_EQ(scr_graph.counter, before);

    Scr_InstallSeams();
    fake::services.debug_graph(12.5f, 0xD0);
    fake::services.debug_graph(-3.0f, 4);
    ASSERT_EQ(scr_graph.counter, before + 2);
    const GraphSample& first = scr_graph.samples[before % SCR_GRAPH_SAMPLES];
    const GraphSample& second = scr_graph.samples[(before + 1) % SCR_GRAPH_SAMPLES];
    EXPECT_EQ(first.value, 12.5f);
    EXPECT_EQ(first.colour, 0xD0);
    EXPECT_EQ(second.value, -3.0f);
    EXPECT_EQ(second.colour, 4);
}

TEST_F(SvGame, PrintServicesToPlayersAndOthers) {
    StartLevel();
    ClientSlot* slot = ConnectSlot();
    Edict* player = fake::Ent(1);
    Edict* other = fake::Spawn(5, {0, 0, 0}, {-8, -8, -8}, {8, 8, 8}, SOLID_BBOX);

    // center_print to a non-player does nothing at all.
    fake::services.center_print(other, "hello %d", 1);
    EXPECT_EQ(sv.multicast.cur_size, 0);
    EXPECT_EQ(slot->channel.message.cur_size, 0);
    // To the player: svc_centerprint and the text, reliably.
    fake::services.center_print(player, "hello %d", 2);
    ASSERT_EQ(slot->channel.message.cur_size, 1 + 8);
    EXPECT_EQ(slot->channel.message.data[0], svc_centerprint);
    EXPECT_STREQ(reinterpret_cast<const char*>(slot->channel.message.data + 1), "hello 2");

    // client_print: null goes to the console, a non-player ends the game.
    fake::services.client_print(nullptr, PRINT_HIGH, "to the console %s\n", "only");
    EXPECT_NE(fake::console.find("to the console only"), std::string::npos);
    ERROR_LEVEL level = ERROR_FATAL;
    EXPECT_EQ(fake::ErrorOf([&] { fake::services.client_print(other, PRINT_HIGH, "x"); }, &level),
              "cprintf to a non-client");
    EXPECT_EQ(level, ERROR_ABORT_GAME);
}

TEST_F(SvGame, PrintLevelsFilterPlayers) {
    StartLevel();
    ClientSlot* slot = ConnectSlot();
    slot->message_level = PRINT_HIGH;
    fake::services.client_print(fake::Ent(1), PRINT_MEDIUM, "low\n");
    SV_BroadcastPrint(PRINT_MEDIUM, "low too\n");
    EXPECT_EQ(slot->channel.message.cur_size, 0);
    fake::services.client_print(fake::Ent(1), PRINT_CHAT, "chat\n");
    ASSERT_GT(slot->channel.message.cur_size, 2);
    EXPECT_EQ(slot->channel.message.data[0], svc_print);
    EXPECT_EQ(slot->channel.message.data[1], PRINT_CHAT);
}

TEST_F(SvGame, GameErrorEndsTheLevel) {
    StartLevel();
    ERROR_LEVEL level = ERROR_FATAL;
    EXPECT_EQ(fake::ErrorOf([] { fake::services.game_error("bad %s %i", "thing", 7); }, &level),
              "Game Error: bad thing 7");
    EXPECT_EQ(level, ERROR_ABORT_GAME);
    EXPECT_EQ(svs.initialized, 0);
    EXPECT_EQ(fake::calls.shutdown, 1);
}

// A game error raised deep in game code unwinds through the game's own
// cleanup, which still writes into memory the game holds; the server ends
// the level only once the unwinding has left the game. Under the address
// sanitizer an early shutdown shows as a write into freed memory.
TEST_F(SvGame, GameErrorEndsTheLevelOnlyOnceOutOfTheGame) {
    static constexpr int kGameTag = 766;
    static int* held = nullptr;
    static bool armed = false;
    static int shutdowns_at_cleanup = -1;
    static void (*const error_in_game)() = [] {
        held = static_cast<int*>(fake::services.tag_alloc(4 * sizeof(int), kGameTag));
        struct Guard {
            ~Guard() {
                shutdowns_at_cleanup = fake::calls.shutdown;
                held[0] = 1;   // the game's cleanup on the way out
                held[3] = 2;
            }
        } guard;
        fake::services.game_error("lost in the %s", "routes");
    };
    fake::exports.shutdown_game = [] {
        ++fake::calls.shutdown;
        fake::services.free_tag(kGameTag);
    };
    fake::exports.server_command = error_in_game;
    fake::on_frame = [] {
        if (armed) error_in_game();
    };
    struct Case {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {
        // Frames until the level's time is due and the game runs.
        {"server frame", [] {
             for (int i = 0; i < 100; ++i) SV_ServerFrame(100);
         }},
        {"console command", [] { fake::Run("sv anything"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        armed = false;
        StartLevel();
        armed = true;
        shutdowns_at_cleanup = -1;
        const int before = fake::calls.shutdown;
        ERROR_LEVEL level = ERROR_FATAL;
        EXPECT_EQ(fake::ErrorOf(c.run, &level), "Game Error: lost in the routes");
        EXPECT_EQ(level, ERROR_ABORT_GAME);
        EXPECT_EQ(shutdowns_at_cleanup, before) << "the game was shut down under its own feet";
        EXPECT_EQ(fake::calls.shutdown, before + 1);
        EXPECT_EQ(svs.initialized, 0);
        EXPECT_EQ(ge, nullptr);
    }
    armed = false;
}

TEST_F(SvGame, LayoutsNeverCrowdOutReliableData) {
    StartLevel();
    ClientSlot* slot = ConnectSlot();
    SizeBuffer& reliable = slot->channel.message;
    // Leave 150 bytes free.
    SZ_GetSpace(&reliable, reliable.max_size - 150);
    const int before = reliable.cur_size;

    // A 60-byte layout would leave under 100: dropped silently.
    fake::services.write_byte(svc_layout);
    fake::services.write_string(std::string(58, 'x').c_str());
    fake::services.send_unicast(fake::Ent(1), 1);
    EXPECT_EQ(reliable.cur_size, before);
    EXPECT_EQ(sv.multicast.cur_size, 0);

    // Other reliable data of the same size is appended.
    fake::services.write_byte(svc_inventory);
    fake::services.write_string(std::string(58, 'x').c_str());
    fake::services.send_unicast(fake::Ent(1), 1);
    EXPECT_EQ(reliable.cur_size, before + 60);

    // Unreliable data goes to the datagram; non-players get nothing.
    fake::services.write_byte(svc_nop);
    fake::services.send_unicast(fake::Ent(1), 0);
    EXPECT_EQ(slot->datagram.cur_size, 1);
    fake::services.write_byte(svc_nop);
    fake::services.send_unicast(fake::Spawn(9, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT), 0);
    EXPECT_EQ(slot->datagram.cur_size, 1);
}

TEST_F(SvGame, ConfigStrings) {
    StartLevel();
    ClientSlot* slot = ConnectSlot(SLOT_CONNECTED);

    // While the level loads, strings are only stored.
    sv.state = SERVER_LOADING;
    fake::services.set_config_string(CONFIG_SKY, "desert");
    EXPECT_STREQ(sv.config_strings[CONFIG_SKY], "desert");
    EXPECT_EQ(slot->channel.message.cur_size, 0);

    // Running: sent to every signing-on and spawned player reliably.
    sv.state = SERVER_GAME;
    fake::services.set_config_string(CONFIG_CD_TRACK, "3");
    ASSERT_EQ(slot->channel.message.cur_size, 1 + 2 + 2);
    EXPECT_EQ(slot->channel.message.data[0], svc_configstring);
    EXPECT_EQ(slot->channel.message.data[1], CONFIG_CD_TRACK);
    // The same text again goes out again to a player in the level, who acts
    // on the message (the music row set anew restarts its track); a client
    // still signing on holds the row already and is sent nothing more.
    fake::services.set_config_string(CONFIG_CD_TRACK, "3");
    EXPECT_EQ(slot->channel.message.cur_size, 1 + 2 + 2);
    slot->state = SLOT_SPAWNED;
    fake::services.set_config_string(CONFIG_CD_TRACK, "3");
    ASSERT_EQ(slot->channel.message.cur_size, 2 * (1 + 2 + 2));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot->channel.message.data), 5),
              std::string(reinterpret_cast<const char*>(slot->channel.message.data) + 5, 5));
    slot->state = SLOT_CONNECTED;

    // A long text runs on into the following rows ...
    const std::string program(1000, 'p');
    fake::services.set_config_string(CONFIG_STATUS_BAR, program.c_str());
    EXPECT_EQ(std::string(sv.config_strings[CONFIG_STATUS_BAR]), program);
    // ... but never past the end of the table.
    const std::string tail(200, 't');
    fake::services.set_config_string(MAX_CONFIGSTRINGS - 1, tail.c_str());
    EXPECT_EQ(std::string(sv.config_strings[MAX_CONFIGSTRINGS - 1]), tail.substr(0, CONFIGSTRING_SIZE - 1));

    // A null text counts as empty; a bad index ends the game.
    fake::services.set_config_string(CONFIG_SKY, nullptr);
    EXPECT_STREQ(sv.config_strings[CONFIG_SKY], "");
    for (int bad : {-1, MAX_CONFIGSTRINGS}) {
        ERROR_LEVEL level = ERROR_FATAL;
        EXPECT_EQ(fake::ErrorOf([bad] { fake::services.set_config_string(bad, "x"); }, &level),
                  "configstring: bad index " + std::to_string(bad) + "\n");
        EXPECT_EQ(level, ERROR_ABORT_GAME);
        if (!svs.initialized) StartLevel();
    }
}

TEST_F(SvGame, SetModelRegistersAndLinksMapModels) {
    StartLevel("door_rooms");
    Edict* door = fake::Spawn(20, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, SOLID_BSP);
    fake::services.set_model(door, "*1");
    EXPECT_EQ(door->head.s.model_index, 2);   // model index 1 is the world
    const InlineModel* model = CM_InlineModel("*1");
    EXPECT_EQ(door->head.mins, model->mins);
    EXPECT_EQ(door->head.maxs, model->maxs);
    EXPECT_EQ(door->head.link_count, 1);

    Edict* thing = fake::Spawn(21, {0, 0, 0}, {-4, -4, -4}, {4, 4, 4}, SOLID_BBOX);
    fake::services.set_model(thing, "Models/Thing.MDX");
    EXPECT_EQ(std::string(sv.config_strings[CONFIG_MODELS + thing->head.s.model_index]), "models/thing.mdx");
    EXPECT_EQ(thing->head.link_count, 0);   // only map models are linked here

    EXPECT_EQ(fake::ErrorOf([thing] { fake::services.set_model(thing, nullptr); }), "PF_setmodel: NULL");
}

TEST_F(SvGame, VisibilityAndHearingBetweenPoints) {
    // Room 3 cannot be seen from room 1 (a pillar blocks every line), but it
    // can be heard: room 2 sees both.
    StartLevel("three_rooms");
    const Vector3 room1{-256, 0, 64}, room2{0, 100, 64}, room3{256, 0, 64}, inside_wall{-128, 0, 64};
    struct Case {
        Vector3 a, b;
        int visible, audible;
    };
    const Case cases[] = {
        {room1, room1, 1, 1}, {room1, room2, 1, 1}, {room1, room3, 0, 1}, {room3, room1, 0, 1},
        {room1, inside_wall, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fake::services.points_visible(c.a, c.b), c.visible);
        EXPECT_EQ(fake::services.points_audible(c.a, c.b), c.audible);
    }
}

TEST_F(SvGame, ClosedAreaPortalSeparatesRooms) {
    StartLevel("door_rooms");
    const Vector3 a{-128, 0, 64}, b{128, 0, 64};
    CM_SetAreaPortalOpen(1, 0);
    EXPECT_EQ(fake::services.points_visible(a, b), 0);
    fake::services.set_area_portal(1, 1);
    EXPECT_EQ(fake::services.points_visible(a, b), 1);
    fake::services.set_area_portal(1, 0);
}

TEST_F(SvGame, CommandServices) {
    StartLevel();
    Cmd_Tokenize("sv addip 10.0.0.1", 0);
    EXPECT_EQ(fake::services.arg_count(), 3);
    EXPECT_STREQ(fake::services.arg_value(1), "addip");
    EXPECT_STREQ(fake::services.arg_value(-1), "");
    EXPECT_STREQ(fake::services.arg_value(7), "");
    EXPECT_STREQ(fake::services.arg_string(), "addip 10.0.0.1");

    ConsoleVariable* var = fake::services.cvar_get("sv_testvar", "5", 0);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->value, 5);
    fake::services.cvar_set("sv_testvar", "6");
    EXPECT_EQ(var->value, 6);

    void* block = fake::services.tag_alloc(64, ZONE_TAG_LEVEL);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(block)[63], 0);
    const int blocks = Z_BlockCount();
    fake::services.free_tag(ZONE_TAG_LEVEL);
    EXPECT_LT(Z_BlockCount(), blocks);
}

}  // namespace
