/*
 * Turns the running game and level into byte buffers and back. Writer and Reader carry the raw
 * bytes, WriteRecord and ReadRecord move one record through a layout plan, and the Check functions
 * refuse values that later code would use as indexes, counts or texts. Both loaders run one parser
 * twice over the same bytes: first into scratch records, then, once the old state is cleared, into
 * the real ones with apply set. Save_ReadGame must come before the ReadLevel that belongs to it,
 * because the flag it leaves decides what FinishLevelLoad does with transient characters.
 */
#include "game/base/registry_room.h"
#include "game/level/callbacks.h"
#include "game/level/save.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/services/character_services.h"
#include "game/text/captions.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/save/save_layout.h"
#include "game/base/utils.h"
#include "game/player/player_chat.h"
#include "game/services/player_services.h"
#include "game/player/player_talk.h"
#include "game/services/world_services.h"
#include "shared/shared.h"

namespace {

// 64 shifted left by 20 is 67,108,864 bytes. ReadWhole tests the file size against it before
// sizing the buffer, so a huge file fails without a huge allocation.
constexpr size_t MAX_SAVE_FILE = size_t{64} << 20;
// Real indexes start at 0, so -1 cannot be mistaken for an entry of the sighting or entity list.
constexpr int32_t END_OF_LIST = -1;
constexpr uint32_t TRANSIENT_FLAG = FL_TRANSIENT_CHARACTER;

// True between a game file read and the level read that follows it: that
// level comes from a saved game, not from a return through a level change.
bool loading_saved_game;

// --- bytes -----------------------------------------------------------------

void PutLong(uint8_t* at, int32_t v) {
    // Going through uint32_t keeps the shifts well defined for negative numbers. The low byte
    // comes first whatever the machine's byte order: -2 is stored as FE FF FF FF.
    const auto u = static_cast<uint32_t>(v);
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
    at[3] = static_cast<uint8_t>(u >> 24);
}

int32_t GetLong(const uint8_t* at) {
    // Each byte is widened to uint32_t before its shift, so a top byte of 0x80 or more does not
    // shift into the sign bit of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// Growing output buffer. An append may move the storage, so a pointer into bytes holds only until
// the next Long or Bytes call.
struct Writer {
    std::vector<uint8_t> bytes;
    void Long(int32_t v) {
        bytes.resize(bytes.size() + 4);
        PutLong(bytes.data() + bytes.size() - 4, v);
    }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
};

// Cursor over bytes it does not own: the buffer must outlive the Reader and the pointers that Take
// hands out. Take keeps at no greater than size.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    const uint8_t* Take(size_t n) {
        // Compares with the room left instead of adding n to at, because that sum could wrap
        // around. With size 10 and at 8, a request for 4 exceeds the 2 left, gives null and leaves
        // the cursor in place.
        if (n > size - at) {
            return nullptr;
        }
        const uint8_t* p = data + at;
        at += n;
        return p;
    }
    // On a short buffer v keeps its old value and the cursor does not move.
    bool Long(int32_t& v) {
        const uint8_t* p = Take(4);
        if (!p) {
            return false;
        }
        v = GetLong(p);
        return true;
    }
};

// Writes the bytes to a temporary file beside `path` and renames it over
// `path` only when every write and the close succeeded.
bool WriteAtomic(const char* path, const std::vector<uint8_t>& bytes) {
    // Same directory as the target, because rename cannot move a file from one file system to
    // another.
    const std::string temporary = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The calls stand left of the && so that they run even after an earlier failure: the file must
    // be closed in any case, and a write error may show up only at the flush or the close.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path) == 0) {
        return true;
    }
    // Reached after a failed write or a failed rename; whatever was at path before is still there.
    std::remove(temporary.c_str());
    return false;
}

// Accepts a regular file up to the size limit. An empty file succeeds with an empty buffer, so
// callers must test the length themselves; after a failed read the buffer may hold partial data.
bool ReadWhole(const char* path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= MAX_SAVE_FILE;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        // The read must yield exactly the size that fstat gave, and the next fgetc must meet the
        // end, so a file that shrank or grew in between is refused.
        ok = std::fread(out.data(), 1, out.size(), f) == out.size() && std::fgetc(f) == EOF;
    }
    std::fclose(f);
    return ok;
}

// --- records -----------------------------------------------------------------

template <typename P>
P& Slot(void* record, uint32_t offset) {
    // Nothing is checked here: the offset must come from the plan or field table of this very
    // record type, and P must match what is stored there.
    return *reinterpret_cast<P*>(static_cast<uint8_t*>(record) + offset);
}
template <typename P>
P Slot(const void* record, uint32_t offset) {
    return *reinterpret_cast<const P*>(static_cast<const uint8_t*>(record) + offset);
}

// The index of `p` in an array of `count` records at `base`; -1 for null or
// for an address outside the array.
template <typename T>
int32_t IndexIn(const void* p, const T* base, int count) {
    if (!p || !base) {
        return -1;
    }
    const auto* t = static_cast<const T*>(p);
    // The result counts records, not bytes: the address of the third record gives 2. The address
    // just past the last record is already outside and gives -1.
    return t >= base && t < base + count ? static_cast<int32_t>(t - base) : -1;
}

// Turns one pointer into the 32-bit number that ReadRecord turns back. Array references become
// indexes with -1 for none, while strings, functions and moves use 0 for none. A change to a case
// here needs the matching change there.
int32_t Encode(const PointerSlot& slot, const void* record) {
    const void* p = Slot<const void*>(record, slot.offset);
    switch (slot.type) {
    case FIELD_LEVEL_STRING:
    case FIELD_GAME_STRING:
        // The length counts the terminating zero, so "abc" gives 4 and an empty text gives 1. That
        // leaves 0 for a null pointer, and the two stay distinct after a load.
        return p ? static_cast<int32_t>(std::strlen(static_cast<const char*>(p)) + 1) : 0;
    case FIELD_ENTITY:
        return IndexIn(p, g_edicts, game.maxentities);
    case FIELD_ITEM:
        return IndexIn(p, g_items, game.num_items);
    case FIELD_CLIENT:
        return IndexIn(p, game.clients, game.maxclients);
    case FIELD_MEMORY_RECORD:
        return IndexIn(p, g_sighting_pool, SIGHTING_POOL_SIZE);
    case FIELD_FUNCTION: {
        // The registry is asked with the address of the slot, not with the pointer p that was read
        // above.
        const int number = Callback_NumberOfSlot(static_cast<const uint8_t*>(record) + slot.offset);
        if (number == CALLBACK_UNREGISTERED) {
            g_engine.debug_print("WriteEdict: a function at %u is not registered\n", slot.offset);
        }
        // Callback number 0 is valid, so numbers are shifted up by one to keep 0 for no function:
        // 6 is stored as 7, and ReadRecord takes the one off again.
        return number >= 0 ? number + 1 : 0;
    }
    case FIELD_MOVE: {
        const int number = Move_Number(static_cast<const CastMove*>(p));
        if (number < 0) {
            g_engine.debug_print("WriteEdict: a move at %u is not registered\n", slot.offset);
        }
        // Moves are stored without a shift, so 0 in the file means no move. A negative number,
        // reported just above, is written as 0 too.
        return number > 0 ? number : 0;
    }
    case FIELD_VOICE_LINE:
        // A character's last line is not kept: a loaded level starts with
        // none (the answer it waited for is lost, nothing else).
        return 0;
    default:
        return 0;
    }
}

// Writes one record in its file layout, then the texts of its string fields
// in the order of the field table.
void WriteRecord(Writer& w, const RecordPlan& plan, const void* record, std::span<const FieldDef> table) {
    const size_t at = w.bytes.size();
    // The block is zero-filled first, so file bytes that no span or pointer slot covers are
    // written as 0.
    w.bytes.resize(at + plan.size32, 0);
    // Taken after the resize, which may have moved the buffer, and not used again once the texts
    // below are appended.
    uint8_t* out = w.bytes.data() + at;
    const auto* in = static_cast<const uint8_t*>(record);
    for (const RawSpan& r : plan.raw) {
        std::memcpy(out + r.file_offset, in + r.offset, r.length);
    }
    for (const PointerSlot& p : plan.pointers) {
        PutLong(out + p.file_offset, Encode(p, record));
    }
    // A null string adds no text, which agrees with the length 0 that Encode wrote. ReadRecord
    // walks the same table with the same filter; if the two differed, one field would receive
    // another field's bytes.
    for (const FieldDef& f : table) {
        if (f.type == FIELD_LEVEL_STRING && (f.flags & FIELD_FLAG_SPAWN_TEMP) == 0) {
            if (const char* text = Slot<const char*>(record, static_cast<uint32_t>(f.offset))) {
                w.Bytes(text, std::strlen(text) + 1);
            }
        }
    }
}

// What a failed check reports.
struct ReadError {
    const char* what = nullptr;
    // Keeps the first message and ignores later ones. It returns false so that a check can report
    // and leave in one statement. The pointer is stored, not the text, so the message must outlive
    // this object.
    bool Fail(const char* message) {
        if (!what) {
            what = message;
        }
        return false;
    }
};

// Reads one record over `record` (zeroed first) and the texts after it.
// With `apply` the texts go into level memory; otherwise they point into the
// file's bytes, which outlive the check.
bool ReadRecord(Reader& r, const RecordPlan& plan, void* record, size_t record_size, std::span<const FieldDef> table,
                bool apply, ReadError& error) {
    const uint8_t* in = r.Take(plan.size32);
    if (!in) {
        return error.Fail("the file is cut short");
    }
    // Members outside the plan, and strings whose stored length is 0, end up zero or null because
    // of this.
    std::memset(record, 0, record_size);
    auto* out = static_cast<uint8_t*>(record);
    for (const RawSpan& s : plan.raw) {
        std::memcpy(out + s.offset, in + s.file_offset, s.length);
    }
    for (const PointerSlot& p : plan.pointers) {
        const int32_t v = GetLong(in + p.file_offset);
        void*& slot = Slot<void*>(record, p.offset);
        switch (p.type) {
        case FIELD_LEVEL_STRING:
            if (v < 0) {
                return error.Fail("a string of negative length");
            }
            break;   // the text follows the record
        case FIELD_ENTITY:
            if (v < -1 || v >= game.maxentities) {
                return error.Fail("an entity reference out of range");
            }
            slot = v < 0 ? nullptr : &g_edicts[v];
            break;
        case FIELD_ITEM:
            if (v < -1 || v >= game.num_items) {
                return error.Fail("an item reference out of range");
            }
            slot = v < 0 ? nullptr : &g_items[v];
            break;
        case FIELD_CLIENT:
            if (v < -1 || v >= game.maxclients) {
                return error.Fail("a client reference out of range");
            }
            slot = v < 0 ? nullptr : &game.clients[v];
            break;
        case FIELD_MEMORY_RECORD:
            if (v < -1 || v >= SIGHTING_POOL_SIZE) {
                return error.Fail("a sighting reference out of range");
            }
            // The address is in the live pool even when the record being filled is scratch.
            // CheckSightingLists depends on this when it turns links back into indexes.
            slot = v < 0 ? nullptr : &g_sighting_pool[v];
            break;
        case FIELD_FUNCTION:
            // The sign is tested first, so v - 1 cannot overflow. A stored 0 passes -1 on, the
            // counterpart of the shift in Encode; the kind goes along so that a known function of
            // the wrong kind can be refused.
            if (v < 0 || !Callback_StoreInSlot(&slot, v - 1, p.kind)) {
                return error.Fail("a function number or kind that this build does not have");
            }
            break;
        case FIELD_MOVE:
            // 0 is what Encode writes for no move, so it passes even if the lookup finds nothing;
            // other numbers must name a known move.
            if (v != 0 && !Move_ByNumber(v)) {
                return error.Fail("a move number that this build does not have");
            }
            slot = const_cast<CastMove*>(Move_ByNumber(v));
            break;
        case FIELD_VOICE_LINE:
            slot = nullptr;   // saved as 0; whatever the file holds, none
            break;
        case FIELD_GAME_STRING:
            return error.Fail("ReadEdict: unknown field type");
        default:
            slot = nullptr;   // never trusted from the file
            break;
        }
    }
    for (const FieldDef& f : table) {
        if (f.type != FIELD_LEVEL_STRING || (f.flags & FIELD_FLAG_SPAWN_TEMP) != 0) {
            continue;
        }
        const uint32_t offset = static_cast<uint32_t>(f.offset);
        const PointerSlot* p = nullptr;
        // The table knows the offset in memory, the plan knows the place in the file; the shared
        // memory offset joins them. A field without a slot counts as length 0 and stays null.
        for (const PointerSlot& s : plan.pointers) {
            if (s.offset == offset) {
                p = &s;
                break;
            }
        }
        const int32_t length = p ? GetLong(in + p->file_offset) : 0;
        if (length <= 0) {
            continue;
        }
        const uint8_t* text = r.Take(static_cast<size_t>(length));
        if (!text) {
            return error.Fail("a string runs past the end of the file");
        }
        // The stored length includes the zero, so for length 4 it must be at text[3]. Without this
        // test, string functions would run on into the next record.
        if (text[length - 1] != 0) {
            return error.Fail("a string without its terminating zero");
        }
        char* copy = reinterpret_cast<char*>(const_cast<uint8_t*>(text));
        // The applying pass needs its own copy because the file's buffer is gone once the loader
        // returns.
        if (apply) {
            copy = static_cast<char*>(g_engine.tag_alloc(length, ZONE_TAG_LEVEL));
            std::memcpy(copy, text, static_cast<size_t>(length));
        }
        Slot<char*>(record, offset) = copy;
    }
    return true;
}

template <size_t N>
bool Terminated(const char (&text)[N]) {
    // N comes from the array type, so the search stays inside the member even when no zero is
    // found.
    return std::memchr(text, 0, N) != nullptr;
}

// Accepts -1 as a selected item, besides the inventory slots from 0 to MAX_INVENTORY - 1, and the
// teams 0, 1 and 2.
bool CheckPersistent(const ClientPersistent& pers, ReadError& error) {
    if (!Terminated(pers.userinfo) || !Terminated(pers.netname)) {
        return error.Fail("a client text without its terminating zero");
    }
    if (pers.selected_item < -1 || pers.selected_item >= MAX_INVENTORY) {
        return error.Fail("a selected item out of range");
    }
    if (pers.team < 0 || pers.team > 2) {
        return error.Fail("a team out of range");
    }
    return true;
}

// The ammunition index must be a real inventory slot; unlike the selected item it may not be -1.
// The co-op respawn copy has the same type as pers and must pass the same test.
bool CheckClient(const GameClient& client, ReadError& error) {
    if (client.ammo_index < 0 || client.ammo_index >= MAX_INVENTORY) {
        return error.Fail("an ammunition index out of range");
    }
    return CheckPersistent(client.pers, error) && CheckPersistent(client.resp.coop_respawn, error);
}

bool CheckGame(const GameLocals& g, ReadError& error) {
    if (!Terminated(g.helpmessage1) || !Terminated(g.helpmessage2) || !Terminated(g.spawnpoint)) {
        return error.Fail("a game text without its terminating zero");
    }
    // The mismatch is found in the checking pass, where g is scratch. In the applying pass g is
    // the running game itself, so the counts are compared with themselves.
    if (g.maxclients != game.maxclients || g.maxentities != game.maxentities || g.num_items != game.num_items) {
        return error.Fail("maxclients, maxentities or the item count differ from the running game");
    }
    return true;
}

bool CheckLevel(const LevelLocals& l, ReadError& error) {
    if (!Terminated(l.level_name) || !Terminated(l.mapname) || !Terminated(l.nextmap)) {
        return error.Fail("a level text without its terminating zero");
    }
    // A count, so MAX_CHARACTERS itself is allowed. FinishLevelLoad uses it as its loop bound over
    // level.characters.
    if (l.num_characters < 0 || l.num_characters > MAX_CHARACTERS) {
        return error.Fail("num_characters out of range");
    }
    if (l.light_source_count < 0 || l.light_source_count > MAX_LIGHT_SOURCES) {
        return error.Fail("light_source_count out of range");
    }
    // An index, unlike the two counts above, so BODY_QUEUE_SIZE itself is refused.
    if (l.body_queue < 0 || l.body_queue >= BODY_QUEUE_SIZE) {
        return error.Fail("body_queue out of range");
    }
    return true;
}

bool CheckEntity(const Edict& e, ReadError& error) {
    // The character table is indexed by it after the load.
    if (e.character_index < 0 || e.character_index >= MAX_CHARACTERS) {
        return error.Fail("character_index out of range");
    }
    return true;
}

// The sighting lists of the pool (next and prev links) end within the pool:
// no list runs in a circle.
bool CheckSightingLists(const SightingRecord* pool, ReadError& error) {
    // Next and prev links are walked separately, each with fresh marks, since a circle may exist
    // in one direction alone.
    for (const bool forward : {true, false}) {
        std::vector<uint8_t> state(SIGHTING_POOL_SIZE, 0);   // 0 new, 1 on the walk, 2 known to end
        for (int start = 0; start < SIGHTING_POOL_SIZE; ++start) {
            std::vector<int> walk;
            int at = start;
            // Follows links until a null or an already marked record. If 3 leads to 5 and 5 back
            // to 3, the walk marks both, returns to 3, finds state 1 and fails. Meeting state 2 is
            // fine, because that tail is known to end.
            while (at >= 0 && state[at] == 0) {
                state[at] = 1;
                walk.push_back(at);
                const SightingRecord* link = forward ? pool[at].next : pool[at].prev;
                at = IndexIn(link, g_sighting_pool, SIGHTING_POOL_SIZE);
            }
            if (at >= 0 && state[at] == 1) {
                return error.Fail("a sighting list runs in a circle");
            }
            // Marked as ending only after the whole walk has ended, so later walks can stop here
            // and no record is walked twice in one direction.
            for (int k : walk) {
                state[k] = 2;
            }
        }
    }
    return true;
}

// --- the game file -----------------------------------------------------------

// Reads (or, with `apply`, also loads) a game file; false with the reason on
// the first fault.
bool ReadGameBytes(const std::vector<uint8_t>& bytes, bool apply, ReadError& error) {
    Reader r{bytes.data(), bytes.size(), 0};
    // Save_ReadGame has already compared the stamp and made sure the buffer is long enough, so the
    // result needs no test.
    r.Take(SAVE_STAMP_SIZE);
    auto scratch_game = std::make_unique<GameLocals>();
    GameLocals* g = apply ? &game : scratch_game.get();
    // With apply, ReadRecord zeroes game itself, its clients pointer included. The pointer is kept
    // here and put back before the loop below uses game.clients.
    GameClient* const clients = game.clients;
    if (!ReadRecord(r, Layout_Game(), g, sizeof(GameLocals), {}, apply, error) || !CheckGame(*g, error)) {
        return false;
    }
    g->clients = clients;
    g->autosaved = g->autosaved != 0;
    auto scratch_client = std::make_unique<GameClient>();
    for (int i = 0; i < game.maxclients; ++i) {
        GameClient* c = apply ? &game.clients[i] : scratch_client.get();
        if (!ReadRecord(r, Layout_Client(), c, sizeof(GameClient), Fields_Client(), apply, error) ||
            !CheckClient(*c, error)) {
            return false;
        }
    }
    const uint8_t* carried = r.Take(FOLLOWER_CARRY_SAVE_BYTES);
    if (!carried) {
        return error.Fail("the file is cut short");
    }
    const char* why = nullptr;
    if (!FollowerCarry_Read(carried, apply, &why)) {
        return error.Fail(why);
    }
    int32_t identity = 0;
    if (!r.Long(identity)) {
        return error.Fail("the file is cut short");
    }
    // The identity lies at the end of the game file, so a file with other layouts may already have
    // been refused by an earlier check. The checking pass gets here before the running game has
    // been touched.
    if (static_cast<uint32_t>(identity) != Save_BuildIdentity()) {
        return error.Fail("ReadGame: function pointers have moved");
    }
    // Leftover bytes mean that the writer and this reader disagree about the contents, so they
    // count as an error.
    if (r.at != r.size) {
        return error.Fail("the file is longer than its records");
    }
    return true;
}

// --- the level file ----------------------------------------------------------

struct LevelScratch {
    // The pool starts zeroed: records that the file does not list have null links and end a walk
    // at once.
    std::unique_ptr<SightingRecord[]> pool{new SightingRecord[SIGHTING_POOL_SIZE]()};
    std::unique_ptr<LevelLocals> level{new LevelLocals()};
    std::unique_ptr<Edict> entity{new Edict()};
};

// Everything the entity needs after its record is read over its slot.
void SettleEntity(Edict* ent) {
    // The bounds are zeroed first, so a part that names no bounds file keeps none; the others are
    // fetched from the engine again.
    for (ModelPart& part : ent->s.parts) {
        std::memset(part.object_bounds, 0, sizeof(part.object_bounds));
        if (part.bounds_file) {
            g_engine.get_object_bounds(part.bounds_file, &part);
        }
    }
    ent->nav_node = -1;
    // Copies level.node_set, so ReadLevelBytes must have settled that pointer before it reads the
    // first entity.
    ent->nav_node_set = level.node_set;
    ent->nav_route = nullptr;
    // Cleared before link_entity, so that linking starts from an entity without area links.
    ent->area_link = {};
    g_engine.link_entity(ent);
}

// Reads in the order in which Save_WriteLevel writes: two header words, the spare block, the
// sightings, the level record, then the entities. Each apply branch touches live state, so the
// checking pass must skip it.
bool ReadLevelBytes(const std::vector<uint8_t>& bytes, bool apply, ReadError& error) {
    Reader r{bytes.data(), bytes.size(), 0};
    int32_t edict_size = 0;
    int32_t identity = 0;
    if (!r.Long(edict_size) || edict_size != SAVE_EDICT_SIZE_WORD) {
        return error.Fail("ReadLevel: mismatched edict size");
    }
    if (!r.Long(identity) || static_cast<uint32_t>(identity) != Save_BuildIdentity()) {
        return error.Fail("ReadLevel: function pointers have moved");
    }
    const uint8_t* spare = r.Take(LEVEL_SPARE_BLOCK_SIZE);
    if (!spare) {
        return error.Fail("the file is cut short");
    }
    LevelScratch scratch;
    if (apply) {
        std::memcpy(level_spare_block, spare, LEVEL_SPARE_BLOCK_SIZE);
    }
    SightingRecord* pool = apply ? g_sighting_pool : scratch.pool.get();
    for (;;) {
        int32_t index = 0;
        if (!r.Long(index)) {
            return error.Fail("the file is cut short");
        }
        if (index == END_OF_LIST) {
            break;
        }
        if (index < 0 || index >= SIGHTING_POOL_SIZE) {
            return error.Fail("a sighting pool index out of range");
        }
        // A record returns to the pool slot it was saved from, because links in other records are
        // stored as pool indexes.
        if (!ReadRecord(r, Layout_Sighting(), &pool[index], sizeof(SightingRecord), Fields_Sighting(), apply,
                        error)) {
            return false;
        }
    }
    if (!CheckSightingLists(pool, error)) {
        return false;
    }

    // Reading the level record over level zeroes this pointer, so it is kept and put back below.
    NavNodeSet* const node_set = level.node_set;
    LevelLocals* l = apply ? &level : scratch.level.get();
    if (!ReadRecord(r, Layout_Level(), l, sizeof(LevelLocals), Fields_Level(), apply, error) ||
        !CheckLevel(*l, error)) {
        return false;
    }
    if (apply) {
        level.node_set = node_set;
        for (int k = 0; k < SIGHTING_POOL_SIZE; ++k) {
            // Rebuilt from the pool with the test that Save_WriteLevel uses to pick records: a
            // nonzero entity number means the slot is taken.
            level.sighting_matrix[k] = g_sighting_pool[k].entity_number != 0 ? &g_sighting_pool[k] : nullptr;
        }
        // A node set already in place is kept. A new one comes from game memory, which the freeing
        // of level memory in ReadLevel does not release.
        if (!level.node_set) {
            level.node_set = static_cast<NavNodeSet*>(g_engine.tag_alloc(sizeof(NavNodeSet), ZONE_TAG_GAME));
            NAV_LoadNodes(level.node_set, level.mapname);
        }
    }

    int32_t last = -1;
    for (;;) {
        int32_t index = 0;
        if (!r.Long(index)) {
            return error.Fail("ReadLevel: failed to read entnum");
        }
        if (index == END_OF_LIST) {
            break;
        }
        // Indexes must rise strictly, and last starts at -1 so that entity 0 is accepted. The
        // sequence 0, 3, 3 fails at the second 3, so no slot is filled twice.
        if (index <= last || index >= game.maxentities) {
            return error.Fail("an entity index out of order or out of range");
        }
        last = index;
        Edict* ent = apply ? &g_edicts[index] : scratch.entity.get();
        if (!ReadRecord(r, Layout_Entity(), ent, sizeof(Edict), Fields_Entity(), apply, error) ||
            !CheckEntity(*ent, error)) {
            return false;
        }
        if (apply) {
            // Index 40 raises the count to at least 41. The loops in FinishLevelLoad stop at this
            // count.
            g_exports.num_edicts = std::max(g_exports.num_edicts, index + 1);
            SettleEntity(ent);
        }
    }
    if (r.at != r.size) {
        return error.Fail("the file is longer than its records");
    }
    return true;
}

// Steps after the entities are in: clients, the character table, fix-ups by
// class name, transient characters, a pawn shop's new visit, names and
// captions.
void FinishLevelLoad(bool from_saved_game) {
    for (int i = 0; i < game.maxclients; ++i) {
        // Entity 0 is the world, so client i belongs to entity i + 1. This must come before the
        // character loop below, which tests ent->client.
        g_edicts[i + 1].client = &game.clients[i];
        game.clients[i].pers.connected = 0;
    }
    std::fill(std::begin(level.characters), std::end(level.characters), nullptr);
    // Default for entry 0, even if entity 1 is not in use; the loop below may replace it. Others
    // than clients need an index above 0, so they cannot take this entry.
    level.characters[0] = &g_edicts[1];
    for (int i = 0; i < g_exports.num_edicts; ++i) {
        Edict* ent = &g_edicts[i];
        if (ent->in_use &&
            (ent->client || ((ent->server_flags & SERVER_FLAG_CHARACTER) && ent->character_index > 0))) {
            level.characters[ent->character_index] = ent;
        }
    }
    for (int i = 0; i < g_exports.num_edicts; ++i) {
        Edict* ent = &g_edicts[i];
        if (!ent->in_use || !ent->classname) {
            continue;
        }
        if (std::strcmp(ent->classname, "target_crosslevel_target") == 0) {
            // The delay is counted again from the loaded level's clock.
            ent->next_think = level.time + ent->delay;
        } else if (std::strcmp(ent->classname, "func_train_rotating") == 0) {
            // Builds a cube from the largest absolute value in mins and maxs. With mins (-16, -8,
            // -4) and maxs (16, 64, 4) it is 64, so the box reaches 64 units from the origin on
            // each axis. It replaces what SettleEntity's linking left in these bounds.
            float largest = 0.0f;
            for (int k = 0; k < 3; ++k) {
                largest = std::max({largest, std::fabs(ent->mins[k]), std::fabs(ent->maxs[k])});
            }
            for (int k = 0; k < 3; ++k) {
                ent->abs_min[k] = ent->s.origin[k] - largest;
                ent->abs_max[k] = ent->s.origin[k] + largest;
            }
        } else if (std::strcmp(ent->classname, "elements_raincloud") == 0 ||
                   std::strcmp(ent->classname, "elements_snowcloud") == 0) {
            ent->next_think = level.time + 1.0f;
        }
    }
    for (int i = 0; i < level.num_characters; ++i) {
        Edict* ent = level.characters[i];
        if (!ent || !(ent->flags & TRANSIENT_FLAG)) {
            continue;
        }
        // In a saved game the character stays and loses the flag, so later loads treat it as an
        // ordinary one. On a return through a level change it is removed: first from the AI, while
        // the entity is still valid, then the entity itself.
        if (from_saved_game) {
            ent->flags &= ~TRANSIENT_FLAG;
        } else {
            AI_ForgetCharacter(ent);
            ED_Free(ent);
        }
    }
    Team_RestoreFromSafes();
    Shop_LevelLoaded();
    Talk_ResetLevel();
    Item_RegisterNames();
    g_game_begun = 0;
    Caption_Reset();
    Chat_ResetLevel();
    Vote_ResetLevel();
}

}  // namespace

uint32_t Save_BuildIdentity() {
    return Save_LayoutIdentity(Callback_RegistryHash(), Move_Count());
}

const char* Save_BuildStamp() {
    // The day on which this source was compiled. Compiling it on another day changes the stamp,
    // and Save_ReadGame then refuses the earlier game files; level files carry no stamp.
    return __DATE__;
}

void Save_WriteGame(const char* file_name, int autosave) {
    if (!autosave) {
        Player_SaveClientData();
    }
    Writer w;
    char stamp[SAVE_STAMP_SIZE] = {};
    Str_Copy(stamp, Save_BuildStamp(), sizeof(stamp));
    w.Bytes(stamp, sizeof(stamp));
    // The autosave mark is set on a copy, so the running game's own value does not change.
    GameLocals copy = game;
    copy.autosaved = autosave;
    WriteRecord(w, Layout_Game(), &copy, {});
    for (int i = 0; i < game.maxclients; ++i) {
        WriteRecord(w, Layout_Client(), &game.clients[i], Fields_Client());
    }
    uint8_t carried[FOLLOWER_CARRY_SAVE_BYTES];
    FollowerCarry_Write(carried);
    w.Bytes(carried, sizeof(carried));
    w.Long(static_cast<int32_t>(Save_BuildIdentity()));
    if (!WriteAtomic(file_name, w.bytes)) {
        g_engine.debug_print("Couldn't write %s\n", file_name);
    }
}

void Save_ReadGame(const char* file_name) {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(file_name, bytes)) {
        G_Error("Couldn't open %s", file_name);
    }
    // Zero-filled before the copy, because all 16 bytes are compared, the unused tail included.
    // The length test comes first so that a shorter file is not read past its end.
    char stamp[SAVE_STAMP_SIZE] = {};
    Str_Copy(stamp, Save_BuildStamp(), sizeof(stamp));
    if (bytes.size() < SAVE_STAMP_SIZE || std::memcmp(bytes.data(), stamp, SAVE_STAMP_SIZE) != 0) {
        G_Error("Savegame from an older version.\n");
    }
    ReadError error;
    if (!ReadGameBytes(bytes, false, error)) {
        G_Error("ReadGame: %s refused: %s", file_name, error.what);
    }
    // The whole file is sound: only now is the running game replaced.
    std::memset(static_cast<void*>(g_edicts), 0, sizeof(Edict) * static_cast<size_t>(game.maxentities));
    std::memset(static_cast<void*>(g_sighting_pool), 0, sizeof(SightingRecord) * SIGHTING_POOL_SIZE);
    std::memset(level_spare_block, 0, LEVEL_SPARE_BLOCK_SIZE);
    // The world and one entity per client: 5 with four clients.
    g_exports.num_edicts = game.maxclients + 1;
    if (!ReadGameBytes(bytes, true, error)) {
        G_Error("ReadGame: %s refused: %s", file_name, error.what);
    }
    // Set only after both passes; the next ReadLevel uses it up.
    loading_saved_game = true;
}

void Save_WriteLevel(const char* file_name) {
    Writer w;
    w.Long(SAVE_EDICT_SIZE_WORD);
    w.Long(static_cast<int32_t>(Save_BuildIdentity()));
    w.Bytes(level_spare_block, LEVEL_SPARE_BLOCK_SIZE);
    for (int i = 0; i < SIGHTING_POOL_SIZE; ++i) {
        // Records with entity number 0 are left out, so each one written is preceded by its index.
        if (g_sighting_pool[i].entity_number != 0) {
            w.Long(i);
            WriteRecord(w, Layout_Sighting(), &g_sighting_pool[i], Fields_Sighting());
        }
    }
    w.Long(END_OF_LIST);
    WriteRecord(w, Layout_Level(), &level, Fields_Level());
    // Ascending order is required: ReadLevelBytes refuses an index that does not exceed the one
    // before it.
    for (int i = 0; i < g_exports.num_edicts; ++i) {
        if (g_edicts[i].in_use) {
            w.Long(i);
            WriteRecord(w, Layout_Entity(), &g_edicts[i], Fields_Entity());
        }
    }
    w.Long(END_OF_LIST);
    if (!WriteAtomic(file_name, w.bytes)) {
        g_engine.debug_print("Couldn't write %s\n", file_name);
    }
}

void ReadLevel(const char* file_name) {
    Registry_NewLevel();
    // Taken and cleared before anything can fail, so a later return through a level change is not
    // mistaken for a saved game.
    const bool from_saved_game = loading_saved_game;
    loading_saved_game = false;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(file_name, bytes)) {
        G_Error("Couldn't open %s", file_name);
    }
    ReadError error;
    if (!ReadLevelBytes(bytes, false, error)) {
        // Messages that already begin with the ten characters "ReadLevel:" go out as they are; the
        // others gain that prefix and the file name.
        G_Error("%s", std::strncmp(error.what, "ReadLevel:", 10) == 0
                          ? error.what
                          : Com_Format("ReadLevel: %s refused: %s", file_name, error.what));
    }
    // The whole file is sound: only now is the running level replaced.
    g_engine.free_tag(ZONE_TAG_LEVEL);
    g_engine.clear_object_bounds();
    g_object_bounds_count = 0;
    std::fill(std::begin(g_object_bounds_table), std::end(g_object_bounds_table), nullptr);
    // Entities that the file does not list stay zeroed, and so not in use.
    std::memset(static_cast<void*>(g_edicts), 0, sizeof(Edict) * static_cast<size_t>(game.maxentities));
    g_exports.num_edicts = game.maxclients + 1;
    std::memset(static_cast<void*>(g_sighting_pool), 0, sizeof(SightingRecord) * SIGHTING_POOL_SIZE);
    std::memset(level_spare_block, 0, LEVEL_SPARE_BLOCK_SIZE);
    Vehicle_ClearPool();
    if (!ReadLevelBytes(bytes, true, error)) {
        G_Error("ReadLevel: %s refused: %s", file_name, error.what);
    }
    FinishLevelLoad(from_saved_game);
}
