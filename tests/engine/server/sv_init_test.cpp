// Server and level start, level strings, configstring registries, baselines
// and shutdown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/foundation/netchan.h"
#include "engine/server/sv_query.h"
#include "fake_game.h"

namespace {

namespace fs = std::filesystem;

class SvInit : public ::testing::Test {
protected:
    void SetUp() override { fake::StartEngine(); }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        // The next case starts from the settings of a fresh start, with no
        // master address and no packet left over.
        const char* const settings[][2] = {{"dedicated", "0"}, {"deathmatch", "0"}, {"coop", "0"},
                                           {"maxclients", "1"}, {"maxentities", "2048"}, {"public", "0"}};
        for (const auto& setting : settings) Cvar_SetForced(setting[0], setting[1]);
        for (NetAddress& master : sv_masters) master = NetAddress{};
        uint8_t storage[MAX_MSGLEN];
        SizeBuffer packet;
        SZ_Setup(&packet, storage, sizeof(storage));
        NetAddress from{};
        for (const NETSRC side : {NETSRC_CLIENT, NETSRC_SERVER}) {
            while (NET_GetPacket(side, &from, &packet)) SZ_Reset(&packet);
        }
    }
    ClientSlot* ConnectSlot(int index, ClientSlotState state) {
        ClientSlot* slot = &svs.clients[index];
        NetAddress loopback{};
        loopback.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_SERVER, &slot->channel, loopback, 0);
        slot->state = state;
        return slot;
    }
};

TEST_F(SvInit, GameModeAndPlayerCountAreSettled) {
    struct Case {
        const char* name;
        int dedicated;
        const char *deathmatch, *coop, *maxclients;
        int want_clients, want_deathmatch, want_coop;
        bool coop_message;
    };
    const Case cases[] = {
        {"single player", 0, "0", "0", "8", 1, 0, 0, false},
        {"dedicated defaults to deathmatch with 8", 1, "0", "0", "1", 8, 1, 0, false},
        {"deathmatch keeps its count", 0, "1", "0", "12", 12, 1, 0, false},
        {"deathmatch is capped", 0, "1", "0", "1000", 256, 1, 0, false},
        {"coop above 4", 0, "0", "1", "6", 4, 0, 1, false},
        {"coop below 2", 0, "0", "1", "1", 4, 0, 1, false},
        {"coop in range", 0, "0", "1", "3", 3, 0, 1, false},
        {"both set", 0, "1", "1", "4", 4, 1, 0, true},
        {"dedicated coop stays coop", 1, "0", "1", "2", 2, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::console.clear();
        Cvar_SetForced("dedicated", c.dedicated ? "1" : "0");
        Cvar_SetForced("deathmatch", c.deathmatch);
        Cvar_SetForced("coop", c.coop);
        Cvar_SetForced("maxclients", c.maxclients);
        SV_StartLevel(0, "box_room", 0);
        ASSERT_EQ(svs.initialized, 1);
        EXPECT_EQ(svs.max_clients, c.want_clients);
        EXPECT_EQ(Cvar_Value("maxclients"), c.want_clients);
        EXPECT_EQ(Cvar_Value("deathmatch"), c.want_deathmatch);
        EXPECT_EQ(Cvar_Value("coop"), c.want_coop);
        EXPECT_EQ(fake::console.find("Deathmatch and Coop both set, disabling Coop\n") != std::string::npos,
                  c.coop_message);
        // Each slot owns the entity after the world.
        for (int i = 0; i < svs.max_clients; ++i) {
            EXPECT_EQ(svs.clients[i].edict, fake::Ent(i + 1));
            EXPECT_EQ(fake::Ent(i + 1)->head.s.number, i + 1);
        }
        SV_ShutdownServer("", 0);
    }
}

TEST_F(SvInit, EntityCountIsClampedToTheBaselines) {
    struct Case {
        const char* set;
        int want;
    };
    const Case cases[] = {{"5000", MAX_EDICTS}, {"2048", MAX_EDICTS}, {"1024", 1024}, {"3", 1 + 1 + 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Cvar_SetForced("maxentities", c.set);
        SV_StartLevel(0, "box_room", 0);
        EXPECT_EQ(Cvar_Value("maxentities"), c.want);
        SV_ShutdownServer("", 0);
    }
}

TEST_F(SvInit, LevelStringParts) {
    SV_StartLevel(0, "box_room$north_door+three_rooms", 0);
    ASSERT_EQ(sv.state, SERVER_GAME);
    EXPECT_EQ(fake::calls.map_name, "box_room");
    EXPECT_EQ(fake::calls.spawn_point, "north_door");
    EXPECT_STREQ(Cvar_String("nextserver"), "gamemap \"three_rooms\"");
    EXPECT_STREQ(Cvar_String("mapname"), "box_room");

    // A leading '*' is dropped; no '+' clears nextserver.
    SV_StartLevel(0, "*door_rooms", 0);
    EXPECT_EQ(fake::calls.map_name, "door_rooms");
    EXPECT_EQ(fake::calls.spawn_point, "");
    EXPECT_STREQ(Cvar_String("nextserver"), "");
}

TEST_F(SvInit, UnsafeLevelNamesAreRefused) {
    const char* bad[] = {
        "../../etc/passwd", "/abs/map", "maps/../x", "box room", "box;quit", "box\"x", "box\nquit",
        "ok+bad;quit",  // the next-server part becomes command text
        "ok+\"; rcon",  "ok$spot;x", "",
        "a123456789a123456789a123456789a123456789a123456789a123456789a1234",   // 64 characters
    };
    for (const char* level : bad) {
        SCOPED_TRACE(level);
        fake::console.clear();
        SV_StartLevel(0, level, 0);
        EXPECT_EQ(svs.initialized, 0);
        EXPECT_EQ(fake::calls.spawns, 0);
        EXPECT_NE(fake::console.find("Refused level"), std::string::npos) << fake::console;
    }
    EXPECT_FALSE(SV_LevelNameSafe(nullptr));
    EXPECT_TRUE(SV_LevelNameSafe("e1/base-1_a.v2"));
    // The map command goes the same way.
    fake::console.clear();
    fake::Run("map ../x");
    EXPECT_NE(fake::console.find("Refused level \"../x\""), std::string::npos) << fake::console;
    EXPECT_EQ(svs.initialized, 0);
}

TEST_F(SvInit, MapLevelStart) {
    Cvar_SetString("showclamp", "0");
    fake::Run("map door_rooms");
    ASSERT_EQ(sv.state, SERVER_GAME);
    EXPECT_EQ(Com_ReadServerState(), SERVER_GAME);
    EXPECT_STREQ(sv.config_strings[CONFIG_LEVEL_NAME], "door_rooms");
    EXPECT_STREQ(sv.config_strings[CONFIG_MODELS + 1], "maps/door_rooms.bsp");
    EXPECT_STREQ(sv.config_strings[CONFIG_MODELS + 2], "*1");
    EXPECT_STREQ(sv.config_strings[CONFIG_VERSION], "121");
    EXPECT_NE(sv.config_strings[CONFIG_MAP_CHECKSUM][0], 0);
    EXPECT_NE(sv.models[1], nullptr);
    EXPECT_EQ(sv.models[2], CM_InlineModel("*1"));
    EXPECT_EQ(sv.time, static_cast<uint32_t>(LEVEL_START_TIME));
    EXPECT_EQ(svs.real_time, 0);
    // The map's entity text reaches the game, then two settling frames run
    // while the level still counts as loading.
    EXPECT_NE(fake::calls.entity_text.find("info_player_start"), std::string::npos);
    EXPECT_EQ(fake::calls.frames, 2);

    // A missing map: the abort-game error shuts the server down.
    fake::console.clear();
    ERROR_LEVEL level = ERROR_FATAL;
    EXPECT_EQ(fake::ErrorOf([] { SV_StartLevel(0, "no_such_map", 0); }, &level), "Couldn't load maps/no_such_map.bsp");
    EXPECT_EQ(level, ERROR_ABORT_GAME);
    EXPECT_EQ(svs.initialized, 0);
    EXPECT_EQ(sv.state, SERVER_DEAD);
    // The map command checks first and keeps the server as it was.
    fake::Run("map door_rooms");
    fake::console.clear();
    fake::Run("map no_such_map");
    EXPECT_NE(fake::console.find("Can't find maps/no_such_map.bsp\n"), std::string::npos);
    EXPECT_EQ(sv.state, SERVER_GAME);
}

TEST_F(SvInit, ALevelNamedInAnotherCaseFindsItsLooseMap) {
    // The disk tells letter cases apart; the level takes the file's spelling,
    // so its clients are sent a name that they find as well.
    const fs::path root = fs::temp_directory_path() / ("bv_map_case_" + std::to_string(getpid()));
    fs::create_directories(root / "maps");
    fs::copy_file(fs::path(BV_FIXTURE_DIR) / "maps/box_room.bsp", root / "maps/Box_Case.bsp",
                  fs::copy_options::overwrite_existing);
    FS_AddSearchDir(root.c_str());
    Cvar_SetString("showclamp", "0");
    struct Case {
        const char* command;
        const char* level;   // nullptr: refused
        const char* next;   // the level after it
    };
    const Case cases[] = {
        {"map BOX_CASE", "Box_Case", ""},
        {"gamemap *box_case+BOX_CASE", "Box_Case", "gamemap \"BOX_CASE\""},
        {"map box_room", "box_room", ""},   // an exact name is taken as it is
        {"map BOX_ROOM", "box_room", ""},   // also when it lies in another folder
        {"map box_cases", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fake::console.clear();
        fake::calls = fake::Calls{};
        fake::Run(c.command);
        if (!c.level) {
            EXPECT_NE(fake::console.find("Can't find maps/box_cases.bsp\n"), std::string::npos) << fake::console;
            EXPECT_EQ(fake::calls.spawns, 0);
            continue;
        }
        ASSERT_EQ(sv.state, SERVER_GAME) << fake::console;
        EXPECT_STREQ(sv.name, c.level);
        EXPECT_EQ(std::string(sv.config_strings[CONFIG_MODELS + 1]), std::string("maps/") + c.level + ".bsp");
        EXPECT_EQ(fake::calls.map_name, c.level);
        EXPECT_STREQ(Cvar_String("nextserver"), c.next);
    }
    fs::remove_all(root);
}

TEST_F(SvInit, SpecialLevelsRunOverAnEmptyMap) {
    struct Case {
        const char* level;
        ServerState state;
    };
    const Case cases[] = {{"intro.cin", SERVER_CINEMATIC}, {"end.pcx", SERVER_PICTURE}, {"title.tga", SERVER_PICTURE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SV_StartLevel(0, c.level, 0);
        EXPECT_EQ(sv.state, c.state);
        EXPECT_STREQ(sv.config_strings[CONFIG_MODELS + 1], "");
        EXPECT_EQ(CM_InlineModelCount(), 1);
        SV_ShutdownServer("", 0);
    }
}

TEST_F(SvInit, RegistriesGiveStableIndexes) {
    SV_StartLevel(0, "box_room", 0);
    ClientSlot* slot = ConnectSlot(0, SLOT_CONNECTED);

    const int first = fake::services.register_sound("World/Door.WAV");
    EXPECT_EQ(first, 1);
    EXPECT_STREQ(sv.config_strings[CONFIG_SOUNDS + 1], "world/door.wav");
    const int sent = slot->channel.message.cur_size;
    EXPECT_GT(sent, 0);   // a new entry while running goes out at once
    EXPECT_EQ(fake::services.register_sound("world/door.wav"), first);
    EXPECT_EQ(slot->channel.message.cur_size, sent);   // nothing the second time
    EXPECT_EQ(fake::services.register_sound(""), 0);
    EXPECT_EQ(fake::services.register_sound(nullptr), 0);

    // Model 1 is the map itself; images start their own range.
    EXPECT_EQ(fake::services.register_model("models/a.mdx"), 2);
    EXPECT_EQ(fake::services.register_image("pics/a"), 1);
    // Names too long for a row are cut, and the cut name still matches.
    const std::string long_name(80, 'n');
    const int long_index = fake::services.register_image(long_name.c_str());
    EXPECT_EQ(std::string(sv.config_strings[CONFIG_IMAGES + long_index]), long_name.substr(0, 63));
    EXPECT_EQ(fake::services.register_image(long_name.c_str()), long_index);

    // A full range ends the game.
    for (int i = 2; i < MAX_IMAGES; ++i) {
        if (!sv.config_strings[CONFIG_IMAGES + i][0]) SV_RegisterConfigString(Com_Format("img%i", i), CONFIG_IMAGES, MAX_IMAGES, 1);
    }
    ERROR_LEVEL level = ERROR_FATAL;
    EXPECT_EQ(fake::ErrorOf([] { fake::services.register_image("one_too_many"); }, &level), "*Index: overflow [672]");
    EXPECT_EQ(level, ERROR_ABORT_GAME);
}

TEST_F(SvInit, SkinRegistry) {
    Cvar_SetForced("deathmatch", "1");
    Cvar_SetForced("maxclients", "4");
    SV_StartLevel(0, "box_room", 0);
    ASSERT_GE(svs.max_clients, 2);
    ClientSlot* slot = ConnectSlot(0, SLOT_SPAWNED);
    ClientSlot* signing_on = ConnectSlot(1, SLOT_CONNECTED);
    EXPECT_EQ(fake::services.register_skin(5, "ABC"), 0);
    EXPECT_EQ(fake::services.register_skin(5, "def"), 3);
    EXPECT_EQ(fake::services.register_skin(5, "abc"), 0);
    EXPECT_STREQ(sv.config_strings[CONFIG_STRINGPOOLS + 5], "abcdef");
    // A live update carries the name's length after the row.
    const SizeBuffer& m = slot->channel.message;
    ASSERT_GE(m.cur_size, 1 + 2 + 7 + 1);
    EXPECT_EQ(m.data[m.cur_size - 1], 3);
    EXPECT_EQ(m.data[m.cur_size - 2], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(m.data + m.cur_size - 8), "abcdef");
    // A client still signing on would read the extra byte as a message kind;
    // it gets the row with its sign-on configstrings instead.
    EXPECT_EQ(signing_on->channel.message.cur_size, 0);

    // A name that would not fit the row's 63 characters answers 0 and leaves
    // the row alone; so does a model index outside the table.
    for (int i = 0; i < 19; ++i) fake::services.register_skin(6, Com_Format("%03d", i));
    EXPECT_EQ(strlen(sv.config_strings[CONFIG_STRINGPOOLS + 6]), 57u);
    EXPECT_EQ(fake::services.register_skin(6, "toolong"), 0);
    EXPECT_EQ(strlen(sv.config_strings[CONFIG_STRINGPOOLS + 6]), 57u);
    EXPECT_EQ(fake::services.register_skin(-1, "x"), 0);
    EXPECT_EQ(fake::services.register_skin(MAX_STRINGPOOLS, "x"), 0);
}

TEST_F(SvInit, RegistrationWhileLoadingSendsNothing) {
    fake::on_spawn = [] {
        ClientSlot* slot = &svs.clients[0];
        // A slot carried over from the last level, signing on again.
        EXPECT_EQ(sv.state, SERVER_LOADING);
        fake::services.register_sound("loading.wav");
        fake::services.register_skin(3, "red");
        EXPECT_EQ(slot->channel.message.cur_size, 0);
    };
    SV_StartLevel(0, "box_room", 0);
    ConnectSlot(0, SLOT_CONNECTED);
    SV_StartLevel(0, "three_rooms", 0);
    EXPECT_STREQ(sv.config_strings[CONFIG_SOUNDS + 1], "loading.wav");
}

TEST_F(SvInit, BaselinesOfVisibleEntities) {
    fake::on_spawn = [] {
        fake::Spawn(10, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT)->head.s.model_index = 4;
        fake::Spawn(11, {4, 5, 6}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT)->head.s.sound = 2;
        fake::Spawn(12, {7, 8, 9}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT)->head.s.effects = 1;
        fake::Spawn(13, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT);   // nothing to see or hear
        Edict* freed = fake::Spawn(14, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT);
        freed->head.s.model_index = 3;
        freed->head.in_use = 0;
        fake::Ent(10)->head.s.number = 0;   // the engine numbers it
    };
    SV_StartLevel(0, "box_room", 0);
    EXPECT_EQ(sv.baselines[10].number, 10);
    EXPECT_EQ(sv.baselines[10].model_index, 4);
    EXPECT_EQ(sv.baselines[10].old_origin, (Vector3{1, 2, 3}));
    EXPECT_EQ(sv.baselines[11].sound, 2);
    EXPECT_EQ(sv.baselines[12].effects, 1);
    EXPECT_EQ(sv.baselines[13].number, 0);
    EXPECT_EQ(sv.baselines[14].number, 0);

    // A game that claims more entities than there are baselines is read only
    // as far as the table goes.
    fake::exports.num_edicts = MAX_EDICTS + 100;
    EXPECT_EQ(SV_EdictCount(), MAX_EDICTS);
    SV_StoreBaselines();
}

TEST_F(SvInit, ShutdownTellsPlayersAndClearsEverything) {
    SV_StartLevel(0, "box_room", 0);
    ConnectSlot(0, SLOT_SPAWNED);
    SV_ShutdownServer("Server quit\n", 0);
    // The final message went out twice over the slot's channel: the print,
    // then the disconnect.
    for (int copy = 0; copy < 2; ++copy) {
        uint8_t storage[MAX_MSGLEN];
        SizeBuffer packet;
        SZ_Setup(&packet, storage, sizeof(storage));
        NetAddress from{};
        ASSERT_EQ(NET_GetPacket(NETSRC_CLIENT, &from, &packet), 1);
        Msg_BeginReading(&packet);
        Msg_ReadLong(&packet);
        Msg_ReadLong(&packet);
        EXPECT_EQ(Msg_ReadByte(&packet), svc_print);
        EXPECT_EQ(Msg_ReadByte(&packet), PRINT_HIGH);
        EXPECT_STREQ(Msg_ReadString(&packet), "Server quit\n");
        EXPECT_EQ(Msg_ReadByte(&packet), svc_disconnect);
        EXPECT_EQ(Msg_ReadByte(&packet), -1);
    }
    EXPECT_EQ(svs.initialized, 0);
    EXPECT_EQ(svs.clients, nullptr);
    EXPECT_EQ(sv.state, SERVER_DEAD);
    EXPECT_EQ(Com_ReadServerState(), SERVER_DEAD);
    EXPECT_EQ(ge, nullptr);
    EXPECT_EQ(fake::calls.shutdown, 1);
    // Shutting down a dead server is harmless.
    SV_ShutdownServer("again\n", 1);
}

// real_time starts again at every level start; the time since the last
// heartbeat must not, or levels shorter than the interval stop heartbeats.
TEST_F(SvInit, HeartbeatIntervalRunsOnAcrossLevelStarts) {
    Cvar_SetForced("dedicated", "1");
    Cvar_SetForced("public", "1");
    Cvar_SetForced("maxclients", "4");
    SV_StartLevel(0, "box_room", 0);
    ASSERT_EQ(svs.initialized, 1);
    NET_ParseAddress("127.0.0.1:27950", &sv_masters[1]);
    auto beats = [] {
        size_t n = 0;
        for (size_t at = 0; (at = fake::console.find("Sending heartbeat to 127.0.0.1:27950", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };

    svs.real_time = 250000;   // 349999 ms after the start's -99999: the first beat
    SV_SendMasterHeartbeat();
    ASSERT_EQ(beats(), 1u);

    // 40 s later three short levels start, each 80 s long.
    svs.real_time = 290000;
    for (int level = 0; level < 3; ++level) {
        SV_StartLevel(0, "box_room", 0);
        EXPECT_EQ(svs.real_time, 0);
        svs.real_time = 80000;
        SV_SendMasterHeartbeat();
    }
    EXPECT_EQ(beats(), 1u) << "280 s since the beat";
    SV_StartLevel(0, "box_room", 0);
    svs.real_time = 19999;
    SV_SendMasterHeartbeat();
    EXPECT_EQ(beats(), 1u) << "299.999 s since the beat";
    svs.real_time = 20000;
    SV_SendMasterHeartbeat();
    EXPECT_EQ(beats(), 2u) << "300 s since the beat";
    sv_masters[1] = NetAddress{};
    Cvar_SetForced("public", "0");
}

}  // namespace
