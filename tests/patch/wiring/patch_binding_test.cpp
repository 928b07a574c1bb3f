// The patch record and the library's binding to it: the checked entry list,
// the layout fingerprint, recognition, the opt-out line, and what the set-up
// registers in a bound engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_entry.h"
#include "patch/wiring/patch_entries.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/core/patch_variables.h"
#include "support/command_layers.h"

namespace fs = std::filesystem;

namespace {

int FakeFindOrCreateCalls = 0;
// Has the exact type of the Cvar_FindOrCreate slot. The tests store its address and compare it,
// and the static_asserts below use its type to show which helpers accept it.
ConsoleVariable* FakeFindOrCreate(const char*, const char*, int) {
    ++FakeFindOrCreateCalls;
    return nullptr;
}

// Entries carry their value as a uintptr_t whatever their kind, so a function has to be turned
// into a number before Entry can take it.
template <typename Fn>
uintptr_t Pointer(Fn fn) {
    return reinterpret_cast<uintptr_t>(fn);
}

// Builds an entry with no type check, unlike the typed helpers tested further down. That is what
// lets the refusal cases pair a slot with a wrong kind or an impossible value.
PatchEntry Entry(PATCH_SLOT slot, PATCH_KIND kind, uintptr_t value) {
    return PatchEntry{slot, kind, value};
}

TEST(PatchEntryList, AGoodListWritesEverySlotItNames) {
    // Starts at zero, so a slot the list does not name must still read 0 or null afterwards.
    PatchRecord record{};
    const char* name = "svc_cpacket";
    // Covers the operation, flag, archive, limit and text kinds; the two limits also show that
    // neighbouring numbers land in their own fields.
    const PatchEntry list[] = {
        Entry(PATCH_SLOT_OP_CVAR_FIND_OR_CREATE, PATCH_KIND_OPERATION, Pointer(FakeFindOrCreate)),
        Entry(PATCH_SLOT_FLAG_SORTED_CVAR_LIST, PATCH_KIND_FLAG, 1),
        Entry(PATCH_SLOT_ARCHIVE_GL_FINISH, PATCH_KIND_ARCHIVE, 1),
        Entry(PATCH_SLOT_LIMIT_PARSE_RING_SIZE, PATCH_KIND_LIMIT, 2048),
        Entry(PATCH_SLOT_LIMIT_DL_RETRY_MS, PATCH_KIND_LIMIT, 1000),
        Entry(PATCH_SLOT_SVC_NAME_25, PATCH_KIND_TEXT, reinterpret_cast<uintptr_t>(name)),
    };
    // A list that passes returns the number of its entries, here 6. The last two arguments receive
    // the index and reason of a refused entry and may be null.
    ASSERT_EQ(Patch_ApplyList(&record, list, 6, nullptr, nullptr), 6);
    EXPECT_EQ(record.operations.Cvar_FindOrCreate, FakeFindOrCreate);
    EXPECT_EQ(record.flags.sorted_cvar_list, 1);
    EXPECT_EQ(record.registrations.archive_off[12], 1);   // gl_finish, the last of the table
    // The neighbouring element must stay 0, so an index that is off by one or a write that is too
    // wide shows up here.
    EXPECT_EQ(record.registrations.archive_off[11], 0);
    EXPECT_EQ(record.limits.parse_ring_size, 2048);
    EXPECT_EQ(record.limits.dl_retry_ms, 1000);
    EXPECT_EQ(record.limits.svc_names[25], name);
    EXPECT_EQ(record.limits.svc_names[26], nullptr);
}

// One bad entry anywhere in the list: nothing at all is written, and the
// index and reason name it.
TEST(PatchEntryList, OneBadEntryAppliesNothing) {
    struct Case {
        const char* what;
        PatchEntry bad;
    };
    // Each row breaks one rule. 131073 is one more than the console size that the good entry below
    // uses, 1536 is 1024 + 512 and so has two bits set, and -5 becomes a huge unsigned number once
    // cast, which the check must still refuse.
    const Case cases[] = {
        {"unknown slot", Entry(static_cast<PATCH_SLOT>(PATCH_SLOT_COUNT), PATCH_KIND_FLAG, 1)},
        {"slot none", Entry(PATCH_SLOT_NONE, PATCH_KIND_FLAG, 1)},
        {"wrong kind", Entry(PATCH_SLOT_FLAG_SORTED_CVAR_LIST, PATCH_KIND_LIMIT, 1)},
        {"empty operation", Entry(PATCH_SLOT_OP_CVAR_FIND_OR_CREATE, PATCH_KIND_OPERATION, 0)},
        {"switch of 2", Entry(PATCH_SLOT_FLAG_FILES_SKIP_LINKS, PATCH_KIND_FLAG, 2)},
        {"ring past its capacity", Entry(PATCH_SLOT_LIMIT_PARSE_RING_SIZE, PATCH_KIND_LIMIT, 4096)},
        {"ring below the engine's", Entry(PATCH_SLOT_LIMIT_PARSE_RING_SIZE, PATCH_KIND_LIMIT, 512)},
        {"ring not a power of two", Entry(PATCH_SLOT_LIMIT_PARSE_RING_SIZE, PATCH_KIND_LIMIT, 1536)},
        {"console past its capacity", Entry(PATCH_SLOT_LIMIT_CON_TEXT_SIZE, PATCH_KIND_LIMIT, 131073)},
        {"negative retry time", Entry(PATCH_SLOT_LIMIT_DL_RETRY_MS, PATCH_KIND_LIMIT, static_cast<uintptr_t>(-5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At 0 the bad entry comes first; at 2 it follows both good ones. The second position
        // proves that the whole list is checked before the first write, since writing while
        // checking would leave two slots changed.
        for (int position : {0, 2}) {
            PatchRecord record{};
            // A pattern that is not zero makes any write visible, even one that clears a field; in
            // a zeroed record a stray 0 would go unnoticed.
            std::memset(&record, 0x5A, sizeof record);
            PatchRecord before;
            // Copied byte by byte so that padding matches too, because the comparison below covers
            // the whole record and not just its fields.
            std::memcpy(&before, &record, sizeof record);
            std::vector<PatchEntry> list = {
                Entry(PATCH_SLOT_FLAG_SORTED_CVAR_LIST, PATCH_KIND_FLAG, 1),
                Entry(PATCH_SLOT_LIMIT_CON_TEXT_SIZE, PATCH_KIND_LIMIT, 131072),
            };
            list.insert(list.begin() + position, c.bad);
            // Starts at -2, which is neither a list position nor the -1 returned for a refusal, so
            // an index that was never written cannot pass for a real one.
            int bad = -2;
            const char* reason = nullptr;
            EXPECT_EQ(Patch_ApplyList(&record, list.data(), static_cast<int>(list.size()), &bad, &reason), -1);
            EXPECT_EQ(bad, position);
            EXPECT_NE(reason, nullptr);
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "a refused list wrote to the record";
        }
    }
}

// The entry helpers take the slot's own type: a function of another type, a
// hook helper on an operation slot, or a number for a hook slot does not
// compile, so none of them can reach the record.
template <PATCH_SLOT S, typename Fn>
concept HookBinds = requires(Fn fn) { Patch_Hook<S>(fn); };
// A requires expression turns a call that does not fit into false instead of a compile error. This
// works only while the helper rejects the type in its declaration; an error raised inside its body
// would stop the build.
template <PATCH_SLOT S, typename Fn>
concept OperationBinds = requires(Fn fn) { Patch_Operation<S>(fn); };
template <PATCH_SLOT S>
concept TakesValue = requires { Patch_Value<S>(1); };

// The three gates differ in one part of the signature each: this one matches the slot, the next
// has another parameter type, and the last returns nothing.
int GateOfSlotType(int*) { return 0; }
int GateTakingAnInt(int) { return 0; }
void GateReturningNothing(int*) {}

static_assert(HookBinds<PATCH_SLOT_CLIENT_FRAME_GATE, decltype(&GateOfSlotType)>);
static_assert(!HookBinds<PATCH_SLOT_CLIENT_FRAME_GATE, decltype(&GateTakingAnInt)>);
static_assert(!HookBinds<PATCH_SLOT_CLIENT_FRAME_GATE, decltype(&GateReturningNothing)>);
// The same function that fits the frame gate is refused by another hook slot, so the check depends
// on the slot and not just on being a function.
static_assert(!HookBinds<PATCH_SLOT_CLIENT_LOOP_WAIT, decltype(&GateOfSlotType)>);
// Raw numbers and untyped pointers are refused as well, otherwise a cast would get round the
// signature check.
static_assert(!HookBinds<PATCH_SLOT_CLIENT_FRAME_GATE, uintptr_t>);
static_assert(!HookBinds<PATCH_SLOT_CLIENT_FRAME_GATE, void*>);
static_assert(OperationBinds<PATCH_SLOT_OP_CVAR_FIND_OR_CREATE, decltype(&FakeFindOrCreate)>);
// The function's type is right for this slot, but the slot is an operation, so the hook helper
// must still turn it down.
static_assert(!HookBinds<PATCH_SLOT_OP_CVAR_FIND_OR_CREATE, decltype(&FakeFindOrCreate)>);
static_assert(!OperationBinds<PATCH_SLOT_OP_VID_INIT_RENDERER, decltype(&FakeFindOrCreate)>);
static_assert(TakesValue<PATCH_SLOT_LIMIT_PARSE_RING_SIZE> && TakesValue<PATCH_SLOT_FLAG_SORTED_CVAR_LIST>);
static_assert(!TakesValue<PATCH_SLOT_CLIENT_FRAME_GATE> && !TakesValue<PATCH_SLOT_SVC_NAME_25>);

// Runs entries made by the typed helpers through the same Patch_ApplyList as the raw ones, to show
// that each helper fills in the slot, kind and value that the list check expects.
TEST(PatchEntryList, TypedEntriesWriteTheirSlots) {
    PatchRecord record{};
    const PatchEntry list[] = {
        Patch_Hook<PATCH_SLOT_CLIENT_FRAME_GATE>(&GateOfSlotType),
        Patch_Operation<PATCH_SLOT_OP_CVAR_FIND_OR_CREATE>(&FakeFindOrCreate),
        Patch_Value<PATCH_SLOT_CLIENT_MOUSE_BUTTONS>(5),
        Patch_Text<PATCH_SLOT_SVC_NAME_26>("svc_xdownload"),
    };
    ASSERT_EQ(Patch_ApplyList(&record, list, 4, nullptr, nullptr), 4);
    EXPECT_EQ(record.client.frame_gate, &GateOfSlotType);
    EXPECT_EQ(record.operations.Cvar_FindOrCreate, &FakeFindOrCreate);
    EXPECT_EQ(record.client.mouse_buttons, 5);
    EXPECT_STREQ(record.limits.svc_names[26], "svc_xdownload");
}

TEST(PatchEntryList, TheLibrarysOwnListPassesEveryCheck) {
    int count = 0;
    const PatchEntry* list = Patch_EngineEntries(&count);
    ASSERT_GT(count, 0);
    // Patch_CheckEntry returns null for a good entry and a reason otherwise. Checking entries one
    // at a time names every bad one, where applying the list would report a single index.
    for (int i = 0; i < count; ++i) EXPECT_EQ(Patch_CheckEntry(list[i]), nullptr) << "entry " << i;
}

// The fingerprint covers every slot's place and size and every number of the
// engine layout: moving any one of them gives another fingerprint.
TEST(PatchFingerprint, FollowsEachSlotAndEachLayoutField) {
    const uint64_t base = Patch_HashSlots(PATCH_HASH_START, PATCH_SLOTS, PATCH_SLOT_TABLE_SIZE);
    for (int i = 0; i < PATCH_SLOT_TABLE_SIZE; ++i) {
        PatchSlotInfo moved[PATCH_SLOT_TABLE_SIZE];
        std::memcpy(moved, PATCH_SLOTS, sizeof moved);
        // Adding 8 changes the 16-bit offset even if it wraps round, so the hash always gets a
        // different input.
        moved[i].offset = static_cast<uint16_t>(moved[i].offset + 8);
        EXPECT_NE(Patch_HashSlots(PATCH_HASH_START, moved, PATCH_SLOT_TABLE_SIZE), base) << "slot " << i;
        // Restores the table first, so that the size is tested alone and not together with the
        // moved offset.
        std::memcpy(moved, PATCH_SLOTS, sizeof moved);
        // A size of 4 becomes 8 and any other becomes 4, so the new size always differs from the
        // old one.
        moved[i].size = static_cast<uint8_t>(moved[i].size == 4 ? 8 : 4);
        EXPECT_NE(Patch_HashSlots(PATCH_HASH_START, moved, PATCH_SLOT_TABLE_SIZE), base) << "slot " << i;
    }
    const uint64_t engine = Patch_EngineFingerprint();
    for (int i = 0; i < PATCH_ENGINE_LAYOUT_SIZE; ++i) {
        uint64_t numbers[PATCH_ENGINE_LAYOUT_SIZE];
        std::memcpy(numbers, PATCH_ENGINE_LAYOUT, sizeof numbers);
        numbers[i] += 4;
        // The hash of the record's own layout is the starting value and the engine's numbers are
        // hashed on top of it, so one fingerprint depends on both.
        EXPECT_NE(Patch_HashNumbers(Patch_RecordLayoutHash(), numbers, PATCH_ENGINE_LAYOUT_SIZE), engine)
            << "layout number " << i;
    }
}

// A scratch base folder for autoexec.cfg, named as `basedir`.
struct BaseFolder {
    fs::path root;
    BaseFolder() {
        // The process id keeps test programs running at the same time out of each other's folder.
        // A folder left behind by an earlier process with the same id is removed before use.
        root = fs::temp_directory_path() / ("bramvel_patch_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "main");
    }
    ~BaseFolder() { fs::remove_all(root); }
    // Opening the stream empties the file, so each call replaces the previous text. The temporary
    // stream closes at the end of the statement, which puts the text on disk before the set-up
    // reads it.
    void Autoexec(const std::string& text) const { std::ofstream(root / "main" / "autoexec.cfg") << text; }
};

// Each test gets its own base folder, built before SetUp runs and deleted after TearDown. The
// engine's record is shared by the whole process, so it is saved and put back around every test.
class PatchSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        // The set-up compares this field with the fingerprint it is given and refuses the record
        // if they differ, so it must be filled in before any test binds.
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        Cvar_SetForced("basedir", base_.root.c_str());
    }
    void TearDown() override { engine_patch_record = saved_; }
    BaseFolder base_;
    PatchRecord saved_{};
};

TEST_F(PatchSetupTest, RecognisesOnlyARecordOfItsOwnLayout) {
    struct Case {
        const char* what;
        void (*spoil)(PatchRecord*);
        PATCH_BINDING expected;
    };
    const Case cases[] = {
        {"the engine's record", [](PatchRecord*) {}, PATCH_BINDING_BOUND},
        {"other magic", [](PatchRecord* r) { r->magic ^= 1; }, PATCH_BINDING_MISMATCH},
        {"other version", [](PatchRecord* r) { r->version += 1; }, PATCH_BINDING_MISMATCH},
        {"other size", [](PatchRecord* r) { r->size -= 8; }, PATCH_BINDING_MISMATCH},
        {"other fingerprint", [](PatchRecord* r) { r->fingerprint ^= 0x100; }, PATCH_BINDING_MISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case spoils a fresh copy, so one case's damage cannot reach the next or the
        // engine's own record.
        PatchRecord record = engine_patch_record;
        c.spoil(&record);
        // Taken after the spoiling, so the comparison below shows only what the set-up itself
        // wrote.
        const PatchRecord before = record;
        EXPECT_EQ(Patch_SetupRecord(&record, Patch_EngineFingerprint()), c.expected);
        if (c.expected != PATCH_BINDING_BOUND) {
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
            // The first case has already bound a record, so null here also shows that a refused
            // set-up does not leave the earlier binding in place.
            EXPECT_EQ(Patch_Engine(), nullptr);
        } else {
            // The library keeps the address of the record it was given, not a copy of it.
            EXPECT_EQ(Patch_Engine(), &record);
            EXPECT_EQ(record.limits.parse_ring_size, 2048);
        }
    }
    EXPECT_EQ(Patch_SetupRecord(nullptr, Patch_EngineFingerprint()), PATCH_BINDING_NONE);
}

// Only a line starting with exactly "set nopatch " is run early, and only a
// non-zero value opts out.
TEST_F(PatchSetupTest, TheOptOutLineOfAutoexecLeavesTheEngineAlone) {
    struct Case {
        const char* autoexec;
        bool opted_out;
    };
    // The second row shows that the line may come after others and end in \r\n. The fourth has two
    // spaces after "set" and the fifth says "seta", so neither is run early and the engine is
    // bound.
    const Case cases[] = {
        {"set nopatch 1\n", true},
        {"echo hello\nset nopatch 1\r\n", true},
        {"set nopatch 0\n", false},
        {"set  nopatch 1\n", false},
        {"seta nopatch 1\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoexec);
        // The variable outlives the case that set it. Without this reset, a 1 from an earlier row
        // would still opt out in the rows whose line is not run.
        if (Cvar_Find("nopatch")) Cvar_SetForced("nopatch", "0");
        base_.Autoexec(c.autoexec);
        PatchRecord record = engine_patch_record;
        const PatchRecord before = record;
        const PATCH_BINDING result = Patch_SetupRecord(&record, Patch_EngineFingerprint());
        EXPECT_EQ(result, c.opted_out ? PATCH_BINDING_OPTED_OUT : PATCH_BINDING_BOUND);
        if (c.opted_out) {
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
        }
    }
    // No autoexec at all is no error.
    fs::remove(base_.root / "main" / "autoexec.cfg");
    Cvar_SetForced("nopatch", "0");
    PatchRecord record = engine_patch_record;
    EXPECT_EQ(Patch_SetupRecord(&record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
}

TEST_F(PatchSetupTest, ABoundEngineGetsTheVariablesCommandsAndFixedVersion) {
    Cvar_FindOrCreate("cl_maxfps", "30", 0);   // an engine variable keeps its text
    // Created before the set-up like cl_maxfps, but this one is meant to be overwritten: it reads
    // 121p12 afterwards and is write protected.
    Cvar_FindOrCreate("ver", "1.21", 0);
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);

    for (int i = 0; i < PATCH_VAR_COUNT; ++i) {
        const PatchVariableRow& row = PATCH_VARIABLE_ROWS[i];
        SCOPED_TRACE(row.name);
        const ConsoleVariable* var = Cvar_Find(row.name);
        ASSERT_NE(var, nullptr);
        // The enum value doubles as the row index, so the order of PATCH_VAR and of
        // PATCH_VARIABLE_ROWS must stay the same.
        EXPECT_EQ(Patch_Var(static_cast<PATCH_VAR>(i)), var);
        EXPECT_EQ(var->flags & CVAR_ARCHIVE, row.flags & CVAR_ARCHIVE);
        if (std::strcmp(row.name, "cl_maxfps") != 0) {
            EXPECT_STREQ(var->text, row.default_text);
        }
    }
    // Pins the number of variables, so adding or removing one means changing this line too.
    EXPECT_EQ(PATCH_VAR_COUNT, 50);
    EXPECT_STREQ(Cvar_String("cl_maxfps"), "30");
    EXPECT_STREQ(Cvar_String("graphalpha"), "0.5");
    EXPECT_EQ(Cvar_Find("nopatch"), nullptr) << "nopatch is never registered by the library";

    EXPECT_STREQ(Cvar_String("ver"), "121p12");
    const std::string refused = RunCommands("set ver 1.21\n");
    EXPECT_NE(refused.find("ver is write protected."), std::string::npos) << refused;
    EXPECT_STREQ(Cvar_String("ver"), "121p12");
    for (const char* name : {"s_khz", "s_primary", "s_loadas8bit", "gl_ext_palettedtexture"})
        EXPECT_NE(Cvar_Find(name)->flags & CVAR_WRITE_PROTECTED, 0) << name;
    EXPECT_STREQ(Cvar_String("s_khz"), "22");

    EXPECT_TRUE(Cmd_Exists("redownload"));
    EXPECT_TRUE(Cmd_Exists("minimize"));
    // First run: no vid_size stored yet.
    EXPECT_STREQ(Cvar_String("s_volume"), "0.7");
    EXPECT_STREQ(Cvar_String("gl_shadows"), "1");
}

// The list is sorted once at set-up; each variable made later goes to its
// place, so listings come out in name order.
TEST_F(PatchSetupTest, TheVariableListStaysSortedAfterTheSetUp) {
    // Made before the set-up and in the wrong order, so the one-time sort has something to move.
    Cvar_FindOrCreate("zz_last", "1", 0);
    Cvar_FindOrCreate("aa_first", "1", 0);
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    // These are inserted after the sort: "a" must go before "aaa" although it is made last, "mmm"
    // belongs in the middle, and "zzzz" comes after "zz_last" because '_' sorts before 'z'.
    for (const char* name : {"aaa", "mmm", "zzzz", "a"}) Cvar_FindOrCreate(name, "1", 0);
    std::vector<std::string> names;
    for (const ConsoleVariable* v = Cvar_First(); v; v = v->next) names.emplace_back(v->name);
    // Makes sure the walk really saw the library's variables, since an empty or very short list
    // would count as sorted.
    ASSERT_GT(names.size(), 50u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names.front() << " .. " << names.back();
    EXPECT_EQ(names.front(), "a");
    const std::string listing = RunCommands("cvarlist\n");
    // The space before and the quote after the name match it whole, so "a" is not found inside a
    // longer name.
    EXPECT_LT(listing.find(" a \""), listing.find(" aaa \""));
}

}  // namespace

namespace {

bool HasKey(const std::string& info, const std::string& key) {
    // Keys and values alternate between backslashes. The one added in front lets the first key
    // match even if the string does not start with one: "name\player" becomes "\name\player",
    // which contains "\name\".
    return ("\\" + info).find("\\" + key + "\\") != std::string::npos;
}

// "msg" and "hand" at 0 and untouched stay out of the userinfo; a value the
// player set goes in.
TEST_F(PatchSetupTest, UserinfoLeavesOutMsgAndHandAtTheirDefaults) {
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    Cvar_FindOrCreate("name", "player", CVAR_USERINFO);
    Cvar_FindOrCreate("msg", "0", CVAR_USERINFO);
    Cvar_FindOrCreate("hand", "0", CVAR_USERINFO);
    Cvar_UserInfo();   // the first build after creation clears the modified flags
    std::string info = Cvar_UserInfo();
    EXPECT_TRUE(HasKey(info, "name")) << info;
    EXPECT_FALSE(HasKey(info, "msg")) << info;
    EXPECT_FALSE(HasKey(info, "hand")) << info;

    // Only "hand" is changed, so "msg" serves as the control: it must stay out although the
    // userinfo is built again.
    Cvar_SetString("hand", "2");
    info = Cvar_UserInfo();
    EXPECT_TRUE(HasKey(info, "hand")) << info;
    EXPECT_FALSE(HasKey(info, "msg")) << info;
    EXPECT_TRUE(HasKey(info, "name")) << info;
}

}  // namespace

namespace {

TEST_F(PatchSetupTest, ConsoleHistoryFillsTheRingNewestFirst) {
    PatchRecord record = engine_patch_record;
    KeyState ring{};
    for (auto& line : ring.lines) std::strcpy(line, "]old");
    // A low edit line makes the history wrap: one to five steps back are slots 4 down to 0, and
    // the sixth is the last slot of the ring.
    ring.edit_line = 5;
    record.state.keys = &ring;
    const fs::path file = base_.root / "conhist.txt";
    {
        std::ofstream out(file);
        out << std::string(300, 'x') << "\n";   // goes on in a second slot
        out << std::string(253, 'y') << "\n";   // exactly a slot: one slot, no empty one after
        for (int i = 1; i <= 40; ++i) out << "cmd" << i << "\r\n";
    }
    // The file would fill 2 + 1 + 40 = 43 slots, but only 31 are taken. The x and y lines use
    // three, leaving 28 for cmd1 to cmd28; cmd29 and later are dropped.
    EXPECT_EQ(Patch_LoadConsoleHistory(&record, file.c_str()), 31);
    // Masking brings a negative index back into the ring, as for 5 - 31 = -26, which works because
    // KEY_LINES is a power of two.
    auto slot = [&](int back) { return std::string(ring.lines[(5 - back) & (KEY_LINES - 1)]); };
    EXPECT_EQ(slot(1), "]" + std::string(253, 'x'));
    // The 300 characters split into 253 + 47. The first part sits nearest the edit line, and each
    // part gets its own "]" in front.
    EXPECT_EQ(slot(2), "]" + std::string(47, 'x'));
    EXPECT_EQ(slot(3), "]" + std::string(253, 'y'));
    // Slot 4 holding cmd1 proves that the full 253-character line left no empty slot behind it,
    // and that the \r of the line end was removed.
    EXPECT_EQ(slot(4), "]cmd1");
    EXPECT_EQ(slot(31), "]cmd28");
    EXPECT_EQ(slot(0), "]old") << "the edit line is not touched";
    EXPECT_STREQ(Cvar_String("con_history"), "1");

    // No file: nothing changes.
    record.state.keys = &ring;
    EXPECT_EQ(Patch_LoadConsoleHistory(&record, (base_.root / "missing.txt").c_str()), 0);
}

}  // namespace
