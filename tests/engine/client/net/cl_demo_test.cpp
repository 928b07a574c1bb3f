// Client demo recording: the sign-on blocks, the message blocks, the end, and
// what a bad name or a file that cannot be written does.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/client/net/cl_demo.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/net_patch.h"
#include "shared/bytes.h"
#include "shared/config_strings.h"
#include "shared/message_kinds.h"
#include "support/environment.h"
#include "tests/engine/client/cl_test_env.h"

namespace fs = std::filesystem;

namespace {

// One entry of a demo file as stored: the length word, then that many bytes. The end marker is
// kept as an entry too, with its negative length and no bytes.
struct Block {
    int32_t length;
    std::vector<uint8_t> bytes;
};

// A block's bytes in a message buffer of their own, read from the start.
struct BlockReader {
    // The buffer reads straight out of this vector, so the two must live and move together. A
    // copied reader would still point at the first reader's bytes, which is why copying is deleted
    // below.
    std::vector<uint8_t> bytes;
    SizeBuffer msg{};
    explicit BlockReader(const std::vector<uint8_t>& block) : bytes(block) {
        SZ_Setup(&msg, bytes.data(), static_cast<int>(bytes.size()));
        // The bytes are already in place and were not written through the buffer, so the filled
        // size is set by hand. Without it the reading loops, which run until read_pos reaches
        // cur_size, would have nothing to read.
        msg.cur_size = static_cast<int>(bytes.size());
        Msg_BeginReading(&msg);
    }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;
};

// Splits a whole demo file into its entries: a 4-byte little-endian length, then the data. A block
// of 12 bytes moves the position on by 16. The first negative length ends the walk and becomes the
// last element, so callers find the last real block at size() - 2.
std::vector<Block> Blocks(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str();
    std::vector<Block> out;
    size_t at = 0;
    while (at + 4 <= all.size()) {
        const int32_t length = Le_I32(reinterpret_cast<const uint8_t*>(all.data() + at));
        at += 4;
        Block b{length, {}};
        if (length > 0) {
            EXPECT_LE(at + static_cast<size_t>(length), all.size());
            b.bytes.assign(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + static_cast<size_t>(length)));
            at += static_cast<size_t>(length);
        }
        out.push_back(b);
        if (length < 0) break;
    }
    // Holds only when the file stops right after its end marker. Leftover bytes behind the marker,
    // or a stump too short for a length word, fail here.
    EXPECT_EQ(at, all.size());
    return out;
}

// Gives each test a connected client in a level and a game folder of its own under the temp
// directory. The commands are called directly, and the tests then judge the file written, the
// console text and the recording state in cls. The process id in the folder name keeps test
// processes running side by side out of each other's files.
class ClDemo : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        root = fs::temp_directory_path() / ("bramvel_cldemo_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "main");
        // The base directory has to be set before the game folder is chosen, so that demos land in
        // root/main/demos, where Demo() looks for them.
        Cvar_SetForced("basedir", root.c_str());
        Cvar_SetForced("dedicated", "1");
        FS_ChangeGameDir("main");
        cls.state = CONN_ACTIVE;
        // This count, the player number, the game folder and the level name are the values the
        // sign-on test expects to read back from the first block.
        cl.server_count = 7;
        cl.player_number = 2;
        Str_Copy(cl.game_dir, "main", sizeof(cl.game_dir));
        Str_Copy(cl.config_strings[CONFIG_LEVEL_NAME], "Sample rooms", CONFIGSTRING_SIZE);
    }
    void TearDown() override {
        // A test that ends early can leave its recording open; it is closed before its folder is
        // removed, and the next test starts with nothing recording.
        if (cls.demo_recording) CL_StopRecording();
        fs::remove_all(root);
    }
    // Tokenizes the line and calls the handler itself, without the command buffer, so the effect
    // is there on return. Whatever does not start with "record" runs the stop command.
    void Run(const std::string& line) {
        Cmd_Tokenize(line.c_str(), 0);
        if (Cmd_Arg(0) == std::string("record"))
            CL_Record_f();
        else
            CL_Stop_f();
    }
    fs::path Demo(const char* name) const { return root / "main/demos" / name; }
    fs::path root;
};

TEST_F(ClDemo, SignOnRecreatesTheLevelInBlocksThatFitAPacket) {
    // Long texts, a text too long for any block, and baselines near the
    // block limit; entity 0's baseline is never written.
    for (int i = 0; i < 200; ++i) snprintf(cl.config_strings[CONFIG_MODELS + 1 + i], CONFIGSTRING_SIZE, "models/m%03d/%040d.md2", i, i);
    // One text running on over 30 neighbouring config string rows, a single byte short of filling
    // them so that a terminator still fits. It has to come back as 30 separate configstring
    // messages.
    memset(cl.config_strings[CONFIG_IMAGES + 1], 'x', 30 * CONFIGSTRING_SIZE - 1);
    // Makes entity 0 look like a used one, so that leaving it out is a decision of the recorder
    // and not just the result of an empty slot.
    cl_entities[0].baseline.model_index = 1;
    for (int e = 1; e < 300; ++e) {
        EntityState& b = cl_entities[e].baseline;
        b.model_index = 1 + e % 200;
        b.origin = {float(e), float(-e), 12.5f};
        b.angles = {1, 2, 3};
        // The frame repeats the entity number, so the reader below can tell that each baseline was
        // written under its own number.
        b.frame = e;
        b.skin = e;
        // These values do not fit in a byte, and the parts add more, so a baseline is much longer
        // than that of a plain model and the block limit is really put to work.
        b.effects = 0x12345;
        b.render_flags = 0x8000;
        b.sound = 3;
        b.part_count = 3;
        for (int p = 0; p < 3; ++p) {
            b.parts[p].model_index = 10 + p;
            for (uint8_t& k : b.parts[p].skins) k = static_cast<uint8_t>(p + 1);
        }
    }
    Run("record t1");
    ASSERT_TRUE(cls.demo_recording);
    EXPECT_TRUE(cls.demo_waiting);
    Run("stop");
    EXPECT_TRUE(clenv::Has(clenv::console, "Stopped demo."));

    const std::vector<Block> blocks = Blocks(Demo("t1.rcd"));
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks.back().length, -1);
    int configstrings = 0, baselines = 0;
    bool precache = false;
    // A block ends before a configstring whose text and the block so far
    // and 32 would pass 1400 bytes, and before a baseline when the block
    // and 64 would; not earlier (nor later) unless the next one does not fit.
    int previous_block = 0;
    // The last element is the end marker and is left out here. Each other block is parsed from its
    // first byte to its last, message by message.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        const Block& b = blocks[i];
        ASSERT_GT(b.length, 0);
        EXPECT_LE(b.length, DEMO_BLOCK_LIMIT);
        BlockReader reader(b.bytes);
        SizeBuffer& msg = reader.msg;
        while (msg.read_pos < msg.cur_size) {
            // The offset of the message's kind byte, which is also how full the block was when the
            // recorder decided whether this message still fits.
            const int before = msg.read_pos;
            const int kind = Msg_ReadByte(&msg);
            int wanted = 0;   // the rule's bytes beside the block so far
            // The text begins 3 bytes in, after the kind byte and the 2-byte index. A text of 56
            // characters wants 56 + 32 = 88, so its message may start at byte 1312 at the latest.
            if (kind == svc_configstring)
                wanted = static_cast<int>(strnlen(reinterpret_cast<const char*>(b.bytes.data()) + before + 3,
                                                  b.bytes.size() - static_cast<size_t>(before) - 3)) + 32;
            // A flat allowance whatever the baseline's real size: it may start at byte 1336 at the
            // latest. A baseline longer than 64 can therefore carry a block past 1400, but not
            // past DEMO_BLOCK_LIMIT.
            if (kind == svc_spawnbaseline) wanted = 64;
            if (kind == svc_serverdata) {
                EXPECT_EQ(i, 0u);
                EXPECT_EQ(Msg_ReadLong(&msg), PROTOCOL_VERSION);
                // The recorded count is the live one raised by 0x10000, here 65543, so it differs
                // from the count of the server the demo was taken from.
                EXPECT_EQ(Msg_ReadLong(&msg), 7 + 0x10000);
                EXPECT_EQ(Msg_ReadByte(&msg), 1);
                EXPECT_STREQ(Msg_ReadString(&msg), "main");
                EXPECT_EQ(Msg_ReadShort(&msg), 2);
                EXPECT_STREQ(Msg_ReadString(&msg), "Sample rooms");
            } else if (kind == svc_configstring) {
                Msg_ReadShort(&msg);
                Msg_ReadString(&msg);
                ++configstrings;
            } else if (kind == svc_spawnbaseline) {
                uint32_t bits = 0;
                const int number = Msg_ReadEntityBits(&msg, &bits);
                EXPECT_GE(number, 1);
                // A baseline is a delta from an empty state, so the zeroed state serves as both
                // source and target.
                EntityState state{};
                Msg_ReadDeltaEntity(&msg, &state, &state, number, bits);
                EXPECT_EQ(state.frame, number);
                ++baselines;
            } else {
                ASSERT_EQ(kind, svc_stufftext);
                EXPECT_STREQ(Msg_ReadString(&msg), "precache\n");
                // Counting the end marker, the block with "precache" is the second to last: with
                // 20 entries it has index 18. Everything the level needs has been sent before it.
                EXPECT_EQ(i + 2, blocks.size());   // the last sign-on message
                precache = true;
            }
            // Checked after each message: a message cut off at the end of its block would read
            // beyond it. Messages do not continue into the next block.
            ASSERT_FALSE(Msg_ReadPastEnd(&msg));
            const int size = msg.read_pos - before;
            // A message that opens a block has no earlier content to fit behind, so the rule is
            // applied only from the second message on.
            if (wanted && before > 0) {
                EXPECT_LE(before + wanted, 1400) << "block " << i << " at " << before;
            }
            // This message opened a new block, so the one before must have been too full for it.
            // For the 56-character text wanting 88, the previous block has to hold at least 1313
            // bytes, unless the message's real size would have broken the block limit. Block 0 has
            // no predecessor.
            if (wanted && before == 0 && i > 0) {
                EXPECT_TRUE(previous_block + wanted > 1400 || previous_block + size > DEMO_BLOCK_LIMIT)
                    << "block " << i - 1 << " ended early at " << previous_block;
            }
        }
        previous_block = b.length;
    }
    // The level name, the 200 model names and the 30 rows of the long text: 231 in all.
    EXPECT_EQ(configstrings, 1 + 200 + 30);   // the long text's rows count on their own
    // Entities 1 to 299, each once; entity 0 is missing although it has a model.
    EXPECT_EQ(baselines, 299);
    EXPECT_TRUE(precache);
}

// A recording carries the baseline of every entity the server gave one, not
// only of those with a model: the frames after the sign-on are deltas from
// them. Read back as playback reads them, each arrives as it was.
TEST_F(ClDemo, EveryReceivedBaselineIsRecorded) {
    struct Case {
        const char* what;
        int number;       // 0: never received
        int model, sound, effects, render_flags;
        bool written;
    };
    const Case cases[] = {
        {"a model", 1, 5, 0, 0, 0, true},
        {"a looping sound only", 2, 0, 7, 0, 0, true},
        {"an effect only", 3, 0, 0, 0x40, 0, true},
        {"numbered, nothing else but a place", 4, 0, 0, 0, 0, true},
        {"never received", 0, 0, 0, 0, 0, false},
        {"render flags only", 6, 0, 0, 0, 0x10, true},
        {"the last entity number, a sound", MAX_EDICTS - 1, 0, 9, 0, 0, true},
    };
    // The entity slot each case was put in, kept because the never received case has no number to
    // find it by.
    std::vector<int> slots;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        // The case without a number takes slot 5, which no other case uses, so a baseline written
        // for it by mistake would be counted under 5.
        const int e = c.number ? c.number : 5;
        slots.push_back(e);
        EntityState& b = cl_entities[e].baseline;
        b = EntityState{};
        b.number = c.number;
        b.model_index = c.model;
        b.sound = c.sound;
        b.effects = c.effects;
        b.render_flags = c.render_flags;
        // Small whole and half units, kept under 800 by the remainders even for the last entity,
        // so that the coordinates survive the message format and can be compared for exact
        // equality below.
        if (c.number) b.origin = {float(8 * (e % 100)), -2.5f, float(e % 50)};
    }
    Run("record bases");
    ASSERT_TRUE(cls.demo_recording);
    Run("stop");

    std::vector<EntityState> read(MAX_EDICTS);
    std::vector<int> seen(MAX_EDICTS, 0);
    const std::vector<Block> blocks = Blocks(Demo("bases.rcd"));
    for (const Block& b : blocks) {
        if (b.length <= 0) continue;
        BlockReader reader(b.bytes);
        SizeBuffer& msg = reader.msg;
        while (msg.read_pos < msg.cur_size) {
            const int kind = Msg_ReadByte(&msg);
            // Messages carry no length of their own, so even the ones of no interest have to be
            // read field by field to find where the next begins.
            if (kind == svc_serverdata) {
                Msg_ReadLong(&msg);
                Msg_ReadLong(&msg);
                Msg_ReadByte(&msg);
                Msg_ReadString(&msg);
                Msg_ReadShort(&msg);
                Msg_ReadString(&msg);
            } else if (kind == svc_configstring) {
                Msg_ReadShort(&msg);
                Msg_ReadString(&msg);
            } else if (kind == svc_spawnbaseline) {
                uint32_t bits = 0;
                const int number = Msg_ReadEntityBits(&msg, &bits);
                // The number is used as an index into read and seen, so a value out of range has
                // to end the test before it is used.
                ASSERT_GE(number, 1);
                ASSERT_LT(number, MAX_EDICTS);
                static const EntityState kZero{};
                Msg_ReadDeltaEntity(&msg, &kZero, &read[size_t(number)], number, bits);
                // Counted and not merely flagged, so that a baseline written twice fails too.
                ++seen[size_t(number)];
            } else {
                ASSERT_EQ(kind, svc_stufftext);
                Msg_ReadString(&msg);
            }
            ASSERT_FALSE(Msg_ReadPastEnd(&msg));
        }
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const int e = slots[i];
        const EntityState& base = cl_entities[e].baseline;
        EXPECT_EQ(seen[size_t(e)], c.written ? 1 : 0);
        if (!c.written) continue;
        const EntityState& got = read[size_t(e)];
        EXPECT_EQ(got.number, e);
        EXPECT_EQ(got.model_index, base.model_index);
        EXPECT_EQ(got.sound, base.sound);
        EXPECT_EQ(got.effects, base.effects);
        EXPECT_EQ(got.render_flags, base.render_flags);
        EXPECT_EQ(got.origin[0], base.origin[0]);
        EXPECT_EQ(got.origin[1], base.origin[1]);
        EXPECT_EQ(got.origin[2], base.origin[2]);
    }
    // Nothing else was written.
    int total = 0;
    for (int n : seen) total += n;
    // Seven cases less the one never received. The sum also catches baselines of entities outside
    // the table, and it relies on the fixture starting from empty entities.
    EXPECT_EQ(total, 6);
}

// Each packet byte holds its own position, so the first recorded byte tells how much was cut off:
// 20 bytes in, 12 out, starting with the value 8, means the first 8 bytes are left out.
TEST_F(ClDemo, MessagesFollowWithoutTheChannelHeader) {
    Run("record t2");
    uint8_t packet[20];
    for (int i = 0; i < 20; ++i) packet[i] = static_cast<uint8_t>(i);
    SizeBuffer msg;
    SZ_Setup(&msg, packet, sizeof(packet));
    msg.cur_size = 20;
    CL_RecordNetMessage(&msg);
    CL_StopRecording();
    const std::vector<Block> blocks = Blocks(Demo("t2.rcd"));
    ASSERT_GE(blocks.size(), 3u);
    // The entry before the end marker, which is the message just recorded and not part of the
    // sign-on.
    const Block& last = blocks[blocks.size() - 2];
    ASSERT_EQ(last.length, 12);
    EXPECT_EQ(last.bytes[0], 8);
}

// What follows the sign-on's "precache": nothing at the default 10 updates a
// second, else the rate as a print and as the line that sets it on playback.
TEST_F(ClDemo, ARecordingAtAnotherUpdateRateCarriesItsRate) {
    struct Case {
        // The rate is 1000 divided by this, rounded down: 33 ms gives 30, though the quotient is
        // 30.3.
        int interval;   // ms, from the patch library's agreement with the server
        const char* print;
        const char* line;
    } cases[] = {
        {100, nullptr, nullptr},
        {50, "20 FPS recording\n", "\x7Fp upd 20 1\n"},
        {33, "30 FPS recording\n", "\x7Fp upd 30 1\n"},
        {1, "1000 FPS recording\n", "\x7Fp upd 1000 1\n"},
    };
    // Static, so the hook's lambda can read it without a capture and sees each case's new value.
    static int interval = 100;
    net_patch.hooks.frame_interval = [] { return interval; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        interval = c.interval;
        Run("record rate");
        ASSERT_TRUE(cls.demo_recording);
        CL_StopRecording();
        const std::vector<Block> blocks = Blocks(Demo("rate.rcd"));
        ASSERT_GE(blocks.size(), 2u);
        // The block before the end, read whole.
        BlockReader reader(blocks[blocks.size() - 2].bytes);
        SizeBuffer& msg = reader.msg;
        if (!c.print) {
            // The sign-on's last message stays the last of the file.
            const std::string tail(reader.bytes.end() - 11, reader.bytes.end());
            // The 11 bytes are the kind byte, the 9 characters of "precache" with its line feed,
            // and the terminator. At the default rate nothing may follow them.
            EXPECT_EQ(tail, std::string(1, char(svc_stufftext)) + "precache\n" + '\0');
            continue;
        }
        EXPECT_EQ(Msg_ReadByte(&msg), svc_print);
        EXPECT_EQ(Msg_ReadByte(&msg), 0);
        EXPECT_STREQ(Msg_ReadString(&msg), c.print);
        EXPECT_EQ(Msg_ReadByte(&msg), svc_stufftext);
        EXPECT_STREQ(Msg_ReadString(&msg), c.line);
        // The print and the command line fill the block exactly; no other message shares it.
        EXPECT_EQ(msg.read_pos, msg.cur_size);
        EXPECT_FALSE(Msg_ReadPastEnd(&msg));
    }
    // The hook table is shared by the whole process, so a hook left in place would add a rate
    // block to the recordings of later tests.
    net_patch.hooks.frame_interval = nullptr;
}

// Runs each line against its connection state and expects one line of refusal. The bad names are
// those that climb out of the demos folder, are absolute, or hold a backslash, a colon, a control
// character, an empty folder part or too many characters.
TEST_F(ClDemo, CommandsRefuseWhatCannotBeRecorded) {
    struct Case {
        // One of the literals is split behind its \x01, because a hex escape would otherwise take
        // the 3 that follows as another digit.
        const char* line;
        int state;
        const char* says;
    } cases[] = {
        {"record", CONN_ACTIVE, "record <demoname>"},
        {"record t3", CONN_CONNECTED, "You must be in a level to record."},
        {"record ../t3", CONN_ACTIVE, "Bad demo name"},
        {"record sub/../../t3", CONN_ACTIVE, "Bad demo name"},
        {"record /tmp/t3", CONN_ACTIVE, "Bad demo name"},
        {"record \"sub\\t3\"", CONN_ACTIVE, "Bad demo name"},
        {"record c:t3", CONN_ACTIVE, "Bad demo name"},
        {"record \"t\x01" "3\"", CONN_ACTIVE, "Bad demo name"},
        {"record \"t\n3\"", CONN_ACTIVE, "Bad demo name"},
        {"record sub//t3", CONN_ACTIVE, "Bad demo name"},
        {"record sub/", CONN_ACTIVE, "Bad demo name"},
        {"record aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", CONN_ACTIVE, "Bad demo name"},
        {"stop", CONN_ACTIVE, "Not recording a demo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clenv::console.clear();
        cls.state = static_cast<CONNECTION_STATE>(c.state);
        Run(c.line);
        EXPECT_TRUE(clenv::Has(clenv::console, c.says)) << clenv::console;
        // Just one line feed means just one line. It also shows that a name holding a line feed is
        // not echoed raw, which would make a second line.
        EXPECT_EQ(std::count(clenv::console.begin(), clenv::console.end(), '\n'), 1) << clenv::console;
        EXPECT_FALSE(cls.demo_recording);
    }
    // The name is refused before the folder is made, so not even an empty demos folder may be left
    // behind.
    EXPECT_FALSE(fs::exists(root / "main/demos"));
    EXPECT_FALSE(fs::exists(root / "t3.rcd"));

    // A demos folder that cannot be written: no recording, no "Stopped demo.".
    std::ofstream(root / "main/demos") << "a file";
    cls.state = CONN_ACTIVE;
    clenv::console.clear();
    // A plain file now stands where the demos folder belongs, so the folder cannot be made and the
    // demo cannot be opened.
    Run("record t4");
    EXPECT_TRUE(clenv::Has(clenv::console, "ERROR: couldn't open.")) << clenv::console;
    EXPECT_FALSE(cls.demo_recording);
    Run("stop");
    EXPECT_FALSE(clenv::Has(clenv::console, "Stopped demo.")) << clenv::console;
}

// Demo names may name folders below the demos folder; they are made.
TEST_F(ClDemo, ANameWithFoldersIsRecordedInThem) {
    // Dots inside a folder name and spaces are allowed. The last entry only stands for a name of
    // 63 characters, which is built below.
    for (const char* name : {"sub/take1", "a.b/c d/take2", "63"}) {
        SCOPED_TRACE(name);
        // The quotes keep a name with a space together as one argument.
        std::string line = std::string("record \"") + name + "\"";
        if (std::string(name) == "63") line = "record " + std::string(63, 'x');
        Run(line);
        ASSERT_TRUE(cls.demo_recording) << clenv::console;
        Run("stop");
        const fs::path file = std::string(name) == "63" ? Demo((std::string(63, 'x') + ".rcd").c_str())
                                                         : Demo((std::string(name) + ".rcd").c_str());
        ASSERT_TRUE(fs::exists(file)) << clenv::console;
        EXPECT_EQ(Blocks(file).back().length, -1);
        // After a proper stop only the finished demo remains, without the temporary file beside
        // it.
        EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    }
}

// A recording that cannot be written (a file-size limit stands in for a
// full disk) stops with the system's reason in one line; a good demo of the
// same name is left as it was, also while the new one is being recorded.
TEST_F(ClDemo, AFailedRecordingNeverReplacesAGoodDemo) {
    Run("record keep");
    Run("stop");
    const std::string good = [&] {
        std::ifstream in(Demo("keep.rcd"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    ASSERT_FALSE(good.empty());
    // Opens the file anew on each call, so it shows what is under the demo's name at that moment.
    auto read = [&] {
        std::ifstream in(Demo("keep.rcd"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };

    // Recording again: until "stop" the old demo stands.
    Run("record keep");
    ASSERT_TRUE(cls.demo_recording);
    EXPECT_EQ(read(), good);

    // The disk fills in the middle of a message.
    fflush(cls.demo_file);
    // Taken after the flush, so it is the file's real size on disk, from which the limit below is
    // reckoned.
    const long written = ftell(cls.demo_file);
    // Without a buffer the write fails inside the call that records the message, not later when
    // the file is closed.
    setvbuf(cls.demo_file, nullptr, _IONBF, 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it leaves the write to fail with an ordinary error, which the recorder can report. The
    // destructor puts back both the limit and the handler, also when an assertion leaves the test
    // early.
    struct Limit {
        rlimit saved{};
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        Limit() { getrlimit(RLIMIT_FSIZE, &saved); }
        ~Limit() {
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, handler);
        }
    } restore;
    rlimit limit = restore.saved;
    // Only the soft limit is lowered, so it can be raised again afterwards. The 10 bytes left take
    // the block's 4-byte length and 6 of its 52 bytes, so the failure comes in the middle of the
    // block.
    limit.rlim_cur = static_cast<rlim_t>(written + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    uint8_t packet[60] = {};
    SizeBuffer msg;
    SZ_Setup(&msg, packet, sizeof(packet));
    msg.cur_size = 60;
    cls.demo_waiting = 0;
    clenv::console.clear();
    CL_RecordNetMessage(&msg);
    // The first call has already stopped the recording, so this one must neither write nor
    // complain; the console is compared as a whole below and has room for one error line.
    CL_RecordNetMessage(&msg);
    EXPECT_FALSE(cls.demo_recording);
    EXPECT_EQ(clenv::console, "ERROR: couldn't write " + Demo("keep.rcd").string() + " (File too large); recording stopped.\n");
    EXPECT_EQ(read(), good);
    EXPECT_FALSE(fs::exists(Demo("keep.rcd.tmp")));

    // A sign-on that does not fit either.
    limit.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // A hundred names of 15 characters make the sign-on far longer than the 100 bytes allowed.
    for (int i = 0; i < 100; ++i) snprintf(cl.config_strings[CONFIG_MODELS + 1 + i], CONFIGSTRING_SIZE, "models/m%03d.md2", i);
    clenv::console.clear();
    Run("record keep");
    // With a buffered file the failure may show only when the recording is closed, so the console
    // is judged after both commands.
    Run("stop");
    EXPECT_TRUE(clenv::Has(clenv::console, "(File too large);")) << clenv::console;
    EXPECT_FALSE(clenv::Has(clenv::console, "Stopped demo.")) << clenv::console;
    EXPECT_EQ(read(), good);
    EXPECT_FALSE(fs::exists(Demo("keep.rcd.tmp")));
}

// Linux offers /dev/full, where each write fails for lack of space; on a machine without it the
// test is skipped.
TEST_F(ClDemo, AFullDiskLosesTheDemoLoudly) {
    if (!fs::exists("/dev/full")) BV_SKIP_FOR_MACHINE("no /dev/full on this machine");
    Run("record t5");
    ASSERT_TRUE(cls.demo_recording);
    // The file is swapped for one every write to fails.
    fclose(cls.demo_file);
    cls.demo_file = fopen("/dev/full", "wb");
    // The block is only 36 bytes, a 4-byte length and 32 of data. In a buffer it would seem to be
    // written, and the recording would carry on.
    setvbuf(cls.demo_file, nullptr, _IONBF, 0);
    uint8_t packet[40] = {};
    SizeBuffer msg;
    SZ_Setup(&msg, packet, sizeof(packet));
    msg.cur_size = 40;
    clenv::console.clear();
    CL_RecordNetMessage(&msg);
    EXPECT_FALSE(cls.demo_recording);
    EXPECT_TRUE(clenv::Has(clenv::console, "recording stopped")) << clenv::console;
    EXPECT_FALSE(clenv::Has(clenv::console, "Stopped demo.")) << clenv::console;
}

}  // namespace
