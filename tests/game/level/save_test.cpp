// Saved games on the game side: every kind of field comes back from the game
// and level files, and damaged files are refused before the running game is
// touched.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "game/level/level_testing.h"
#include "game/level/callbacks.h"
#include "game/base/voice_tables.h"
#include "game/items/items.h"
#include "game/level/save.h"
#include "game/save/save_layout.h"
#include "game/save/save_testing.h"
#include "game/services/episode_services.h"
#include "game/services/world_services.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns a field's offset in the struct into its offset in the file record. A field without a place
// in the record gives a negative number, which fails the test but is still returned.
int FileOffset(const RecordPlan& plan, size_t offset) {
    const int at = Layout_FileOffset(plan, static_cast<uint32_t>(offset));
    EXPECT_GE(at, 0) << offset;
    return at;
}

// Callback numbers run from 0 until Callback_ByNumber returns null. The result is -1 when no other
// kind exists, so the caller has to check it.
int FirstCallbackOtherThan(CALLBACK_KIND kind) {
    for (int n = 0; const CallbackEntry* e = Callback_ByNumber(n); ++n) {
        if (e->kind != kind) {
            return n;
        }
    }
    return -1;
}

// Spawns a small map with two named entities and a rotating train, and keeps its files in a folder
// of its own. `first` and `second` point into g_edicts. Tests save, change the running state and
// load again, so that a value which comes back must have come from the file.
class SaveTest : public GameTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("save");
        GameTest::SetUp();
        Spawn(WORLD_BLOCK + EntityBlock("info_notnull", {{"targetname", "first"}, {"message", "hello"},
                                                         {"origin", "1 2 3"}, {"angle", "90"},
                                                         {"spawnflags", "5"}, {"wait", "2.5"}}) +
              EntityBlock("info_notnull", {{"targetname", "second"}}) +
              EntityBlock("func_train_rotating", {{"targetname", "train"}, {"origin", "100 0 0"}}));
        first = FindTarget("first");
        second = FindTarget("second");
        ASSERT_TRUE(first && second);
        level_path = (base / "testmap.sav").string();
        game_path = (base / "game.ssv").string();
    }
    ~SaveTest() override { fs::remove_all(base); }

    // Free slots and entities without a name are passed over first, because strcmp must not be
    // given null. Several tests look their entity up again after a load.
    Edict* FindTarget(const char* name) {
        for (int i = 0; i < exports->num_edicts; ++i) {
            if (g_edicts[i].in_use && g_edicts[i].targetname && std::strcmp(g_edicts[i].targetname, name) == 0) {
                return &g_edicts[i];
            }
        }
        return nullptr;
    }

    fs::path base;
    Edict* first = nullptr;
    Edict* second = nullptr;
    std::string level_path;
    std::string game_path;
};

TEST_F(SaveTest, LevelRoundTripOfEveryFieldType) {
    // The number is looked up by name, so the test does not depend on the order of the callback
    // table.
    const int think = Callback_NumberByName("Think_Delay");
    ASSERT_GE(think, 0);
    first->enemy = second;                                  // entity
    first->item = &g_items[ITEM_SHOTGUN];                   // item
    first->think = Callback_ByNumber(think)->fn.self;       // function
    first->friend_memory = &g_sighting_pool[7];             // sighting record
    first->last_voice_line = &VOICE_MALE_CHAT[7];           // voice line (written as 0)
    first->speed = 12.5f;                                   // float
    first->health = -3;                                     // int
    first->s.parts[2].bounds_file = const_cast<char*>("models/a.mdx");
    first->nav_node_set = reinterpret_cast<NavNodeSet*>(0x1234);   // never saved
    g_sighting_pool[7].entity_number = 2;
    g_sighting_pool[7].response = nullptr;
    // The two records are linked both ways across a gap in the pool, so the links have to come
    // back by record number and not by their order in the file.
    g_sighting_pool[7].next = &g_sighting_pool[9];
    g_sighting_pool[9].entity_number = 3;
    g_sighting_pool[9].prev = &g_sighting_pool[7];
    level.sight_client = second;
    level.changemap = "nextlevel";
    level.framenum = 77;
    level.time = 7.7f;
    level.current_entity = first;
    const int first_index = G_EntityNumber(first);
    const int second_index = G_EntityNumber(second);

    Save_WriteLevel(level_path.c_str());
    ASSERT_TRUE(fs::exists(level_path));
    EXPECT_FALSE(fs::exists(level_path + ".tmp"));
    // The state is spoiled after the save, so the checks below cannot pass on values left in
    // memory. The freed `second` has to come back as well.
    level.framenum = 0;
    first->enemy = nullptr;
    second->in_use = 0;

    exports->read_level(level_path.c_str());
    Edict* e = &g_edicts[first_index];
    EXPECT_EQ(e->enemy, &g_edicts[second_index]);
    EXPECT_TRUE(g_edicts[second_index].in_use);
    EXPECT_EQ(e->item, &g_items[ITEM_SHOTGUN]);
    EXPECT_EQ(e->think, Callback_ByNumber(think)->fn.self);
    EXPECT_EQ(e->touch, nullptr);
    EXPECT_EQ(e->friend_memory, &g_sighting_pool[7]);
    EXPECT_EQ(e->last_voice_line, nullptr);                  // not kept
    EXPECT_STREQ(e->message, "hello");
    EXPECT_STREQ(e->targetname, "first");
    EXPECT_STREQ(e->s.parts[2].bounds_file, "models/a.mdx");
    EXPECT_EQ(e->s.origin, (Vector3{1, 2, 3}));
    EXPECT_EQ(e->s.angles[1], 90.0f);
    EXPECT_EQ(e->spawnflags, 5);
    EXPECT_EQ(e->wait, 2.5f);
    EXPECT_EQ(e->speed, 12.5f);
    EXPECT_EQ(e->health, -3);
    // The made-up pointer is not kept. A loaded entity gets the node set of the level, and -1 for
    // no node.
    EXPECT_EQ(e->nav_node_set, level.node_set);
    EXPECT_EQ(e->nav_node, -1);
    EXPECT_EQ(g_sighting_pool[7].next, &g_sighting_pool[9]);
    EXPECT_EQ(g_sighting_pool[9].prev, &g_sighting_pool[7]);
    // Slot 7 points at record 7, the head of the two linked records; 8 was not used and stays
    // null.
    EXPECT_EQ(level.sighting_matrix[7], &g_sighting_pool[7]);
    EXPECT_EQ(level.sighting_matrix[8], nullptr);
    EXPECT_EQ(level.sight_client, &g_edicts[second_index]);
    EXPECT_STREQ(level.changemap, "nextlevel");
    EXPECT_EQ(level.framenum, 77);
    EXPECT_EQ(level.time, 7.7f);
    // It was set to `first` before the save, but this slot is not carried over.
    EXPECT_EQ(level.current_entity, nullptr);
    EXPECT_EQ(g_edicts[1].client, &game.clients[0]);
    // The entity has its client again, but the client counts as not connected after a load.
    EXPECT_EQ(game.clients[0].pers.connected, 0);
    EXPECT_EQ(level.characters[0], &g_edicts[1]);
}

// A character's last line is written as 0 and read back as none, whatever
// table it came from (common or a story character's).
TEST_F(SaveTest, ACharactersLastLineIsReadBackAsNone) {
    const auto story = Voice_StoryTables();
    // The loop takes a line from story[0], so an empty list must stop the test here.
    ASSERT_FALSE(story.empty());
    for (VoiceLine* said : {&VOICE_MALE_CHAT[7], &story[0].lines[0]}) {
        first->last_voice_line = said;
        Save_WriteLevel(level_path.c_str());
        exports->read_level(level_path.c_str());
        first = FindTarget("first");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->last_voice_line, nullptr);
    }
}

// Two words open the file, the entity record size and the build identity, and 128 bytes follow.
// With no sighting record in use, one word comes next and then the level record. Entities follow
// as index, record and strings, and an index of -1 ends them.
TEST_F(SaveTest, LevelFileLayout) {
    Save_WriteLevel(level_path.c_str());
    const std::string bytes = ReadBytes(level_path);
    ASSERT_GT(bytes.size(), 8u + 128 + 4 + FILE_LEVEL_SIZE);
    int32_t words[2];
    std::memcpy(words, bytes.data(), 8);
    EXPECT_EQ(words[0], static_cast<int32_t>(FILE_EDICT_SIZE));
    EXPECT_EQ(static_cast<uint32_t>(words[1]), Save_BuildIdentity());
    // The world follows the level record: index 0, then the entity record.
    int32_t world = -5;
    std::memcpy(&world, bytes.data() + 8 + 128 + 4 + FILE_LEVEL_SIZE, 4);
    EXPECT_EQ(world, 0);
    int32_t last = 0;
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(last, -1);
}

// None is written as -1 for an entity, because 0 is the world, and as 0 for a function or a
// string. A string field holds the length with the closing zero: "second" gives 6 + 1 = 7.
TEST_F(SaveTest, EntityWithoutPointersStoresNumbersForNone) {
    second->enemy = nullptr;
    second->think = nullptr;
    second->message = nullptr;
    Save_WriteLevel(level_path.c_str());
    const std::string bytes = ReadBytes(level_path);
    // Find the second entity's record by its index word.
    const int32_t index = G_EntityNumber(second);
    size_t at = 8 + 128 + 4 + FILE_LEVEL_SIZE;
    const RecordPlan& plan = Layout_Entity();
    int32_t word = 0;
    for (;;) {
        std::memcpy(&word, bytes.data() + at, 4);
        // The end marker would mean that the entity is not in the file; without this check the
        // walk would run on past the end.
        ASSERT_NE(word, -1);
        if (word == index) {
            break;
        }
        // Skip the record and its strings: find the next index by re-reading the lengths.
        size_t strings = 0;
        // The strings behind a record make its length vary. Fields marked as spawn-only have no
        // text in the file and must stay out of the sum, or the next index word would be read from
        // the wrong place.
        for (const FieldDef& f : Fields_Entity()) {
            if (f.type == FIELD_LEVEL_STRING && !(f.flags & FIELD_FLAG_SPAWN_TEMP)) {
                int32_t length = 0;
                std::memcpy(&length, bytes.data() + at + 4 + FileOffset(plan, f.offset), 4);
                strings += static_cast<size_t>(length);
            }
        }
        at += 4 + FILE_EDICT_SIZE + strings;
    }
    // `at` is still on the index word, so the record starts 4 bytes on. The value is copied out
    // with memcpy because words in the file need not be aligned.
    auto field = [&](size_t offset) {
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + at + 4 + FileOffset(plan, offset), 4);
        return v;
    };
    EXPECT_EQ(field(offsetof(Edict, enemy)), -1);
    EXPECT_EQ(field(offsetof(Edict, think)), 0);
    EXPECT_EQ(field(offsetof(Edict, message)), 0);
    EXPECT_EQ(field(offsetof(Edict, targetname)), 7);   // "second" and its zero
}

TEST_F(SaveTest, GameRoundTrip) {
    GameClient& c = game.clients[0];
    c.pers.weapon = &g_items[ITEM_SHOTGUN];
    c.resp.coop_respawn.lastweapon = &g_items[ITEM_PISTOL];
    c.chase_target = second;
    c.pers.health = 42;
    Str_Copy(c.pers.netname, "Ann", sizeof(c.pers.netname));
    Str_Copy(game.spawnpoint, "start", sizeof(game.spawnpoint));
    game.serverflags = 6;
    // The 1 marks the file as an autosave. The running game has the flag at 0 again afterwards,
    // while the loaded game has it at 1.
    Save_WriteGame(game_path.c_str(), 1);
    EXPECT_EQ(game.autosaved, 0);
    // The sum is 16 bytes of stamp, the game record, the one client of this game, the carried
    // followers and a last word, the identity.
    EXPECT_EQ(ReadBytes(game_path).size(), 16u + FILE_GAME_SIZE + FILE_CLIENT_SIZE + FOLLOWER_CARRY_SAVE_BYTES + 4);
    EXPECT_EQ(ReadBytes(game_path).substr(0, std::strlen(Save_BuildStamp())), Save_BuildStamp());

    // The client is wiped so that the checks below cannot pass on old values.
    c = GameClient{};
    game.serverflags = 0;
    exports->read_game(game_path.c_str());
    EXPECT_EQ(game.clients[0].pers.weapon, &g_items[ITEM_SHOTGUN]);
    EXPECT_EQ(game.clients[0].resp.coop_respawn.lastweapon, &g_items[ITEM_PISTOL]);
    EXPECT_EQ(game.clients[0].chase_target, &g_edicts[G_EntityNumber(second)]);
    EXPECT_EQ(game.clients[0].pers.health, 42);
    EXPECT_STREQ(game.clients[0].pers.netname, "Ann");
    EXPECT_STREQ(game.spawnpoint, "start");
    EXPECT_EQ(game.serverflags, 6);
    EXPECT_EQ(game.autosaved, 1);
}

// The longest reach of the bounds on any axis is 40, and it is used in every direction because the
// train turns. Around the origin 100 0 0 that gives x from 60 to 140, and y and z from -40 to 40.
TEST_F(SaveTest, FuncTrainRotatingGetsItsWorldBox) {
    Edict* train = FindTarget("train");
    ASSERT_TRUE(train);
    train->mins = {-10, -40, -5};
    train->maxs = {10, 30, 5};
    Save_WriteLevel(level_path.c_str());
    exports->read_level(level_path.c_str());
    train = FindTarget("train");
    EXPECT_EQ(train->abs_min, (Vector3{60, -40, -40}));
    EXPECT_EQ(train->abs_max, (Vector3{140, 40, 40}));
}

// The folder does not exist, so both writes fail. Each failure gives one developer message and
// raises no error, and the autosave flag does not stay set. Earlier messages are cleared so that
// the count is exact.
TEST_F(SaveTest, WriteFailureIsReportedAndTheGameGoesOn) {
    const std::string path = (base / "missing/folder/game.ssv").string();
    Fake().dev_prints.clear();
    Save_WriteGame(path.c_str(), 1);
    Save_WriteLevel((base / "missing/folder/x.sav").string().c_str());
    EXPECT_EQ(game.autosaved, 0);
    ASSERT_EQ(Fake().dev_prints.size(), 2u);
    EXPECT_EQ(Fake().dev_prints[0], "Couldn't write " + path + "\n");
}

// A damaged copy of a good file is refused with game_error, and the running
// level is the one that was there before.
class DamagedSaveTest : public SaveTest {
protected:
    // The fields are set before the files are written, so that the damaged copies have a real
    // reference, function and sighting record to spoil. The one sighting record puts an index word
    // and a record ahead of the level record, which first_entity_at allows for.
    void SetUp() override {
        SaveTest::SetUp();
        first->enemy = second;
        first->think = Callback_ByNumber(Callback_NumberByName("Think_Delay"))->fn.self;
        g_sighting_pool[3].entity_number = 1;
        Save_WriteLevel(level_path.c_str());
        Save_WriteGame(game_path.c_str(), 1);
        good_level = ReadBytes(level_path);
        good_game = ReadBytes(game_path);
        // The first entity record after the pool entry and the level record.
        pool_at = 8 + 128;
        first_entity_at = pool_at + 4 + FILE_SIGHTING_SIZE + 4 + FILE_LEVEL_SIZE;
    }

    // Offset of entity `index`'s record (after its index word).
    size_t EntityRecord(int index) {
        size_t at = first_entity_at;
        for (;;) {
            int32_t word = 0;
            std::memcpy(&word, good_level.data() + at, 4);
            // The end marker stops the walk too, so a number that is not in the file gives the
            // offset just behind the last word. Callers must ask for entities that were saved.
            if (word == index || word == -1) {
                return at + 4;
            }
            size_t strings = 0;
            for (const FieldDef& f : Fields_Entity()) {
                if (f.type == FIELD_LEVEL_STRING && !(f.flags & FIELD_FLAG_SPAWN_TEMP)) {
                    int32_t length = 0;
                    std::memcpy(&length, good_level.data() + at + 4 + FileOffset(Layout_Entity(), f.offset), 4);
                    strings += static_cast<size_t>(length);
                }
            }
            at += 4 + FILE_EDICT_SIZE + strings;
        }
    }

    std::string good_level;
    std::string good_game;
    size_t pool_at = 0;
    size_t first_entity_at = 0;
};

// `bytes` is taken by value, so each case damages a copy and the good file stays whole for the
// next one.
std::string WithLong(std::string bytes, size_t at, int32_t v) {
    TextFixture_PutLong(bytes, at, v);
    return bytes;
}

TEST_F(DamagedSaveTest, LevelFilesAreRefused) {
    const int index = G_EntityNumber(first);
    const size_t rec = EntityRecord(index);
    const RecordPlan& plan = Layout_Entity();
    // The record itself holds only the length of the message here, not its text.
    const size_t message_at = rec + FileOffset(plan, offsetof(Edict, message));
    // The message text follows the record; which strings come before it is
    // given by the table order.
    size_t text_at = rec + FILE_EDICT_SIZE;
    for (const FieldDef& f : Fields_Entity()) {
        if (f.type != FIELD_LEVEL_STRING || (f.flags & FIELD_FLAG_SPAWN_TEMP)) {
            continue;
        }
        if (static_cast<size_t>(f.offset) == offsetof(Edict, message)) {
            break;
        }
        int32_t length = 0;
        std::memcpy(&length, good_level.data() + rec + FileOffset(plan, f.offset), 4);
        text_at += static_cast<size_t>(length);
    }
    std::string unterminated = good_level;
    // The letters of "hello" are at 0 to 4, so this is the closing zero.
    unterminated[text_at + 5] = 'x';   // "hello" without its zero
    // A number of another kind names a real callback that does not fit the think slot. The file
    // holds the number plus 1, as 0 stands for none, hence other_kind + 1 in the table.
    const int other_kind = FirstCallbackOtherThan(CALLBACK_SELF);
    ASSERT_GE(other_kind, 0);
    // Many cases use the first number past a range, such as 4096 for a sighting record or 8 for
    // body_queue. num_characters is a count, so it is tried with 65 where an index is tried with
    // 64. The word at rec - 4 is the entity's index; 0 is refused there because the world has
    // already used it. The circle is made by record 3 naming itself as its next.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"build identity", WithLong(good_level, 4, 12345)},
        {"edict size word", WithLong(good_level, 0, 2429)},
        {"entity index 2048", WithLong(good_level, rec - 4, 2048)},
        {"entity indexes not increasing", WithLong(good_level, rec - 4, 0)},
        {"pool index 4096", WithLong(good_level, pool_at, 4096)},
        {"entity reference", WithLong(good_level, rec + FileOffset(plan, offsetof(Edict, enemy)), 5000)},
        {"item reference", WithLong(good_level, rec + FileOffset(plan, offsetof(Edict, item)), GAME_ITEM_COUNT)},
        {"memory reference", WithLong(good_level, rec + FileOffset(plan, offsetof(Edict, enemy_memory)), 4096)},
        {"function number", WithLong(good_level, rec + FileOffset(plan, offsetof(Edict, think)), 1 << 30)},
        {"function kind", WithLong(good_level, rec + FileOffset(plan, offsetof(Edict, think)), other_kind + 1)},
        {"string past the end", WithLong(good_level, message_at, 1 << 24)},
        {"string unterminated", unterminated},
        {"character_index 64", WithLong(good_level, rec + FileOffset(plan, offsetof(Edict, character_index)), 64)},
        {"num_characters 65",
         WithLong(good_level, pool_at + 4 + FILE_SIGHTING_SIZE + 4 + FileOffset(Layout_Level(),
                                                                                 offsetof(LevelLocals, num_characters)),
                  65)},
        {"body_queue 8",
         WithLong(good_level, pool_at + 4 + FILE_SIGHTING_SIZE + 4 + FileOffset(Layout_Level(),
                                                                                 offsetof(LevelLocals, body_queue)),
                  8)},
        {"sighting list in a circle",
         WithLong(good_level, pool_at + 4 + FileOffset(Layout_Sighting(), offsetof(SightingRecord, next)), 3)},
        {"cut file", good_level.substr(0, good_level.size() - 3)},
        {"cut in the level record", good_level.substr(0, pool_at + 100)},
        {"longer file", good_level + "junk"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        TextFixture_WriteFile(level_path, c.bytes);
        // These values are not in the file. A loader that wrote to the running level before its
        // checks were over would change them.
        level.framenum = 1234;
        first->health = 99;
        // A refused load must not leave level memory behind either, so the number of blocks has to
        // be the same afterwards.
        const int blocks = Fake_BlocksWithTag(ZONE_TAG_LEVEL);
        EXPECT_THROW(exports->read_level(level_path.c_str()), GameErrorRaised) << c.label;
        EXPECT_EQ(level.framenum, 1234) << c.label;
        EXPECT_EQ(first->health, 99) << c.label;
        EXPECT_STREQ(first->message, "hello") << c.label;
        EXPECT_EQ(Fake_BlocksWithTag(ZONE_TAG_LEVEL), blocks) << c.label;
    }
}

// Unlike the damaged files above, this one is accepted. The slots have room in the record but are
// not converted from numbers to pointers, so the loader has to ignore their bytes; copying them
// would leave pointers to nowhere.
TEST_F(DamagedSaveTest, UnconvertedPointerSlotsAreNeverTrusted) {
    const size_t rec = EntityRecord(G_EntityNumber(first));
    std::string bytes = good_level;
    for (size_t offset : {offsetof(Edict, client), offsetof(Edict, nav_route), offsetof(Edict, area_link),
                          offsetof(Edict, last_voice_line)}) {
        TextFixture_PutLong(bytes, rec + FileOffset(Layout_Entity(), offset), 0x41414141);
    }
    const size_t level_at = pool_at + 4 + FILE_SIGHTING_SIZE + 4;
    TextFixture_PutLong(bytes, level_at + FileOffset(Layout_Level(), offsetof(LevelLocals, current_entity)),
                        0x41414141);
    TextFixture_WriteFile(level_path, bytes);
    exports->read_level(level_path.c_str());
    Edict* e = &g_edicts[G_EntityNumber(first)];
    EXPECT_EQ(e->client, nullptr);
    EXPECT_EQ(e->last_voice_line, nullptr);
    EXPECT_EQ(e->nav_route, nullptr);
    EXPECT_EQ(level.current_entity, nullptr);
}

TEST_F(DamagedSaveTest, GameFilesAreRefused) {
    // The client record follows the 16 bytes of the stamp and the game record.
    const size_t client_at = 16 + FILE_GAME_SIZE;
    const size_t maxclients_at = 16 + FileOffset(Layout_Game(), offsetof(GameLocals, maxclients));
    // Each case spoils one thing, such as a count of 2 clients for a game that has one, or a chase
    // target of -2, where -1 is the number for none. `message` is null where only the refusal is
    // checked and not its text.
    const struct {
        const char* label;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"build stamp", "Jan  1 1999" + good_game.substr(11), "Savegame from an older version.\n"},
        {"maxclients", WithLong(good_game, maxclients_at, 2), nullptr},
        {"client item", WithLong(good_game, client_at + FileOffset(Layout_Client(), offsetof(GameClient, pers.weapon)),
                                 999), nullptr},
        {"chase target", WithLong(good_game, client_at + FileOffset(Layout_Client(), offsetof(GameClient, chase_target)),
                                  -2), nullptr},
        {"team", WithLong(good_game, client_at + FileOffset(Layout_Client(), offsetof(GameClient, pers.team)), 3),
         nullptr},
        {"selected item", WithLong(good_game, client_at + FileOffset(Layout_Client(),
                                                                     offsetof(GameClient, pers.selected_item)), 256),
         nullptr},
        {"identity", WithLong(good_game, good_game.size() - 4, 1), nullptr},
        {"cut file", good_game.substr(0, good_game.size() - 1), nullptr},
        {"longer file", good_game + "x", nullptr},
    };
    std::string netname_open = good_game;
    // Sixteen letters over the name leave it without a closing zero.
    std::memset(&netname_open[client_at + FileOffset(Layout_Client(), offsetof(GameClient, pers.netname))], 'n', 16);
    for (const auto& c : cases) {
        TextFixture_WriteFile(game_path, c.bytes);
        game.clients[0].pers.health = 77;
        Fake().dev_prints.clear();
        try {
            exports->read_game(game_path.c_str());
            // This failure is not fatal, so the remaining cases still run.
            ADD_FAILURE() << c.label << " was read";
        } catch (const GameErrorRaised& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message) << c.label;
            }
        }
        EXPECT_EQ(game.clients[0].pers.health, 77) << c.label;
        // A refused game file must leave the entities of the level alone as well as the clients.
        EXPECT_EQ(first->enemy, second) << c.label;
    }
    TextFixture_WriteFile(game_path, netname_open);
    EXPECT_THROW(exports->read_game(game_path.c_str()), GameErrorRaised);
}

}  // namespace

namespace {

// Follows a whole load: the game file, the map spawned again, the level file, then the client
// connecting. The start spot is at 0 0 24, so the position at the end tells whether client_begin
// kept the saved player or put him at the start.
TEST_F(SaveTest, PlayerComesBackWhereTheSaveLeftThem) {
    char userinfo[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/018 016 010";
    Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}));
    ASSERT_TRUE(exports->client_connect(Ent(1), userinfo));
    exports->client_begin(Ent(1));
    Ent(1)->s.origin = {100, 200, 24};
    // 100 units are 800 in the eighths of the movement state, so both positions agree.
    game.clients[0].ps.move.origin[0] = 800;
    Ent(1)->health = 55;
    Save_WriteLevel(level_path.c_str());
    Save_WriteGame(game_path.c_str(), 0);

    Restart({});
    exports->read_game(game_path.c_str());
    // The level file is read over a map that has been spawned and run for two frames, so it has to
    // replace what is there.
    Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}));
    RunFrames(2);
    exports->read_level(level_path.c_str());
    ASSERT_TRUE(Ent(1)->in_use);
    EXPECT_EQ(Ent(1)->s.origin, (Vector3{100, 200, 24}));
    char again[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/018 016 010";
    ASSERT_TRUE(exports->client_connect(Ent(1), again));
    exports->client_begin(Ent(1));
    RunFrames(1);
    EXPECT_EQ(Ent(1)->s.origin, (Vector3{100, 200, 24}));
    EXPECT_EQ(Ent(1)->health, 55);
    EXPECT_EQ(game.clients[0].ps.move.origin[0], 800);
}

}  // namespace
