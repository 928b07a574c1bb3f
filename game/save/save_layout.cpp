/*
 * Describes the saved records member by member in constexpr tables and turns each table into a
 * plan that maps memory bytes to file bytes. Static assertions compare the tables with the real
 * structs and with the fixed file sizes, so a mismatch stops the build. At run time Flatten walks
 * a table into raw copies and pointer slots, Assign gives the slots their conversions from the
 * field tables, and Build does both once per record and keeps the result. Save_LayoutIdentity
 * hashes the finished plans together with the callback, move and voice counts, so that a changed
 * layout or conversion changes the identity of the files.
 */
#include "game/save/save_layout.h"
#include "game/save/save_testing.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "game/base/records.h"
#include "game/base/voice_tables.h"

namespace {

// The meaning of the saved aiflags bits (2: the Skidrow story's done mark has
// no bit of its own; it is the never-take-cover bit).
constexpr uint32_t SAVED_AIFLAGS_REVISION = 2;

// Integer division drops the remainder, so align need not be a power of two but must not be 0.
// RoundUp(13, 4) is 16 / 4 * 4 = 16, and RoundUp(12, 4) stays 12.
constexpr uint32_t RoundUp(uint32_t at, uint32_t align) {
    return (at + align - 1) / align * align;
}

// Array extents are stripped first because an array is aligned like its element. The cap of 4
// reproduces the 32-bit layout: a type aligned to 8 in memory gets 4 in the file, while a 2-byte
// type keeps 2.
template <typename M>
constexpr uint32_t Align32() {
    using E = std::remove_all_extents_t<M>;
    return alignof(E) < 4 ? alignof(E) : 4;
}

// std::extent_v is 0 for a type that is not an array, which becomes one element here. For arrays
// it gives the first dimension.
template <typename M>
constexpr uint32_t Count() {
    return std::extent_v<M> == 0 ? 1 : static_cast<uint32_t>(std::extent_v<M>);
}

// offsetof over nested members is a GCC extension this build relies on.
#define RAW(T, m)                                                                                     \
    LayoutPart{offsetof(T, m), sizeof(T::m), alignof(decltype(T::m)), 1, Align32<decltype(T::m)>(), \
               sizeof(T::m), false, nullptr}
// Members first .. last, none of them a pointer: the same bytes in memory and file.
#define RUN(T, first, last)                                                                              \
    LayoutPart{offsetof(T, first), offsetof(T, last) + sizeof(T::last) - offsetof(T, first),             \
               alignof(decltype(T::first)), 1, Align32<decltype(T::first)>(),                          \
               offsetof(T, last) + sizeof(T::last) - offsetof(T, first), false, nullptr}
// The element is 8 bytes in 64-bit memory but takes 4 in the file, so whatever follows a pointer
// lies at different distances in the two layouts. An array of pointers becomes one part whose
// count is the array length.
#define PTR(T, m) \
    LayoutPart{offsetof(T, m), sizeof(void*), alignof(void*), Count<decltype(T::m)>(), 4, 4, true, nullptr}
// Stores the address of L, so L has to be a constexpr object at namespace scope, defined before
// the table that uses it. The element size in the file comes from L.size32, which already includes
// that record's PAD bytes.
#define SUB(T, m, L)                                                                                    \
    LayoutPart{offsetof(T, m), sizeof(std::remove_all_extents_t<decltype(T::m)>),                      \
               alignof(std::remove_all_extents_t<decltype(T::m)>), Count<decltype(T::m)>(), 4, L.size32, \
               false, &L}

// Bytes of the file layout that no member of ours fills: written 0, skipped on reading.
#define PAD(n) LayoutPart{0, 0, 1, 1, 1, n, false, nullptr}

// Places the parts one after another under the file's alignment. For AreaLink the two pointers end
// at 4 and 8, giving 8 bytes against 16 in memory. The last rounding keeps the size a multiple of
// 4, so elements of a nested array stay aligned without extra gaps.
constexpr uint32_t FileSize(std::span<const LayoutPart> parts) {
    uint32_t at = 0;
    for (const LayoutPart& p : parts) {
        at = RoundUp(at, p.align32) + p.count * p.size32;
    }
    return RoundUp(at, 4);
}

// Every byte of the record is described: the parts follow each other with
// only the alignment padding of the memory layout between them.
constexpr bool Complete(std::span<const LayoutPart> parts, uint32_t native_size, uint32_t native_align) {
    // at is the end of the previous part in memory. For AreaLink, prev covers 0 to 8, next must
    // then start at RoundUp(8, 8) = 8, and the end at 16 has to equal the size of the struct.
    uint32_t at = 0;
    for (const LayoutPart& p : parts) {
        // PAD parts have no bytes in memory and so no offset to compare.
        if (p.native_size == 0) {
            continue;
        }
        // A part listed out of order, or a gap wider than the alignment of the next part explains,
        // fails here.
        if (p.offset != RoundUp(at, p.native_align)) {
            return false;
        }
        at = p.offset + p.count * p.native_size;
    }
    // The compiler may pad the end of a struct, so the end of the last part is rounded to the
    // struct's alignment before the comparison.
    return RoundUp(at, native_align) == native_size;
}

// T supplies the memory size and alignment from the compiler, while the file size is computed from
// the parts. Complete later checks that the two descriptions agree.
template <typename T>
constexpr RecordLayout Describe(std::span<const LayoutPart> parts) {
    return RecordLayout{parts, sizeof(T), alignof(T), FileSize(parts)};
}

// bounds_file splits the plain members into two runs, since a pointer has to be converted and
// cannot be copied with its neighbours.
constexpr LayoutPart MODEL_PART_PARTS[] = {
    RUN(ModelPart, model_index, object_bounds),
    PTR(ModelPart, bounds_file),
    RUN(ModelPart, base_skin, spare2),
    PAD(12),   // the file keeps 72 bytes per part
};
constexpr RecordLayout MODEL_PART_LAYOUT = Describe<ModelPart>(MODEL_PART_PARTS);

// The array of model parts is a SUB, so Flatten expands it element by element with a stride of
// sizeof(ModelPart) in memory and 72 bytes in the file.
constexpr LayoutPart ENTITY_STATE_PARTS[] = {
    RUN(EntityState, number, part_count),
    SUB(EntityState, parts, MODEL_PART_LAYOUT),
    RUN(EntityState, lights, scale),
    PAD(48),   // the file keeps 848 bytes per state
};
constexpr RecordLayout ENTITY_STATE_LAYOUT = Describe<EntityState>(ENTITY_STATE_PARTS);

constexpr LayoutPart PLAYER_STATE_PARTS[] = {
    RUN(PlayerState, move, unsent),
    SUB(PlayerState, weapon_parts, MODEL_PART_LAYOUT),
    RAW(PlayerState, unsent2),
};
constexpr RecordLayout PLAYER_STATE_LAYOUT = Describe<PlayerState>(PLAYER_STATE_PARTS);

constexpr LayoutPart AREA_LINK_PARTS[] = {
    PTR(AreaLink, prev),
    PTR(AreaLink, next),
};
constexpr RecordLayout AREA_LINK_LAYOUT = Describe<AreaLink>(AREA_LINK_PARTS);

constexpr LayoutPart MOVER_STATE_PARTS[] = {
    RUN(MoverState, start_origin, decel_distance),
    PTR(MoverState, endfunc),
};
constexpr RecordLayout MOVER_STATE_LAYOUT = Describe<MoverState>(MOVER_STATE_PARTS);

constexpr LayoutPart SIGHTING_PARTS[] = {
    RUN(SightingRecord, entity_number, talk_count),
    PTR(SightingRecord, response),
    RAW(SightingRecord, nav_node),
    PTR(SightingRecord, next),
    PTR(SightingRecord, prev),
};
constexpr RecordLayout SIGHTING_LAYOUT = Describe<SightingRecord>(SIGHTING_PARTS);

// This layout is used twice within GameClient: directly as pers and again inside resp as
// coop_respawn. A change here therefore moves the file offsets in both places.
constexpr LayoutPart CLIENT_PERSISTENT_PARTS[] = {
    RUN(ClientPersistent, userinfo, ammo_max),
    PTR(ClientPersistent, weapon),
    PTR(ClientPersistent, lastweapon),
    PTR(ClientPersistent, holsteredweapon),
    RUN(ClientPersistent, cash, at_safebag),
};
constexpr RecordLayout CLIENT_PERSISTENT_LAYOUT = Describe<ClientPersistent>(CLIENT_PERSISTENT_PARTS);

constexpr LayoutPart CLIENT_RESPAWN_PARTS[] = {
    SUB(ClientRespawn, coop_respawn, CLIENT_PERSISTENT_LAYOUT),
    RUN(ClientRespawn, enterframe, reserved_1756),
};
constexpr RecordLayout CLIENT_RESPAWN_LAYOUT = Describe<ClientRespawn>(CLIENT_RESPAWN_PARTS);

constexpr LayoutPart CLIENT_PARTS[] = {
    SUB(GameClient, ps, PLAYER_STATE_LAYOUT),
    RAW(GameClient, ping),
    SUB(GameClient, pers, CLIENT_PERSISTENT_LAYOUT),
    SUB(GameClient, resp, CLIENT_RESPAWN_LAYOUT),
    RUN(GameClient, old_move_state, weapon_thunk),
    PTR(GameClient, newweapon),
    RUN(GameClient, kick_angles, reserved_4796),
    PTR(GameClient, chase_target),
    RAW(GameClient, reserved_4812),
};
constexpr RecordLayout CLIENT_LAYOUT = Describe<GameClient>(CLIENT_PARTS);

constexpr LayoutPart GAME_PARTS[] = {
    RUN(GameLocals, helpmessage1, helpchanged),
    PTR(GameLocals, clients),
    RUN(GameLocals, spawnpoint, autosaved),
};
constexpr RecordLayout GAME_LAYOUT = Describe<GameLocals>(GAME_PARTS);

// The reserved members between the pointers are listed as well, because Complete requires the
// parts to cover the struct in declaration order.
constexpr LayoutPart LEVEL_PARTS[] = {
    RUN(LevelLocals, framenum, intermission_time),
    PTR(LevelLocals, changemap),
    RUN(LevelLocals, exit_intermission, intermission_angle),
    PTR(LevelLocals, sight_client),
    PTR(LevelLocals, sight_entity),
    RAW(LevelLocals, reserved_244),
    PTR(LevelLocals, sound_entity),
    RAW(LevelLocals, reserved_252),
    PTR(LevelLocals, sound2_entity),
    RUN(LevelLocals, reserved_260, reserved_288),
    PTR(LevelLocals, current_entity),
    RUN(LevelLocals, body_queue, reserved_300),
    PTR(LevelLocals, node_set),
    RAW(LevelLocals, num_characters),
    PTR(LevelLocals, characters),
    PTR(LevelLocals, sighting_matrix),
    RUN(LevelLocals, episode, unit_flags),
};
constexpr RecordLayout LEVEL_LAYOUT = Describe<LevelLocals>(LEVEL_PARTS);

// Parts follow the declaration order of Edict, and a new member needs an entry at its own place. A
// pointer must be a PTR and not be swallowed by a RUN, which would copy its 8 address bytes into
// the file as plain data. If the file size changes, the assertion against FILE_EDICT_SIZE fails
// until that constant is changed too.
constexpr LayoutPart EDICT_PARTS[] = {
    SUB(Edict, s, ENTITY_STATE_LAYOUT),
    PTR(Edict, client),
    RUN(Edict, in_use, link_count),
    SUB(Edict, area_link, AREA_LINK_LAYOUT),
    RUN(Edict, cluster_count, clip_mask),
    PTR(Edict, owner),
    RUN(Edict, voice_pitch, flags),
    PTR(Edict, model),
    RAW(Edict, free_time),
    PTR(Edict, message),
    PTR(Edict, classname),
    RUN(Edict, spawnflags, reserved_1060),
    PTR(Edict, target),
    PTR(Edict, targetname),
    PTR(Edict, killtarget),
    PTR(Edict, team),
    PTR(Edict, pathtarget),
    PTR(Edict, deathtarget),
    PTR(Edict, combattarget),
    PTR(Edict, target_ent),
    RUN(Edict, speed, gravity_scale),
    PTR(Edict, goalentity),
    PTR(Edict, movetarget),
    RUN(Edict, turn_speed, next_think),
    PTR(Edict, prethink),
    PTR(Edict, think),
    PTR(Edict, blocked),
    PTR(Edict, touch),
    PTR(Edict, use),
    PTR(Edict, pain),
    PTR(Edict, die),
    RUN(Edict, touch_debounce_until, sound_debounce_until),
    PTR(Edict, map),
    RUN(Edict, view_height, count),
    PTR(Edict, chain),
    PTR(Edict, enemy),
    PTR(Edict, oldenemy),
    PTR(Edict, activator),
    PTR(Edict, groundentity),
    RAW(Edict, groundentity_linkcount),
    PTR(Edict, teamchain),
    PTR(Edict, teammaster),
    PTR(Edict, mynoise),
    PTR(Edict, mynoise2),
    RUN(Edict, noise_sound, style),
    PTR(Edict, item),
    SUB(Edict, mover, MOVER_STATE_LAYOUT),
    PTR(Edict, currentmove),
    RUN(Edict, aiflags, scale),
    PTR(Edict, idle),
    PTR(Edict, search),
    PTR(Edict, dodge),
    PTR(Edict, attack),
    PTR(Edict, long_attack),
    PTR(Edict, sight),
    PTR(Edict, checkattack),
    PTR(Edict, oldcurrentmove),
    PTR(Edict, duck),
    PTR(Edict, talk),
    PTR(Edict, avoid),
    PTR(Edict, catch_fire),
    RAW(Edict, talk_search_time),
    PTR(Edict, talk_ent),
    RUN(Edict, attack_range, reserved_1640),
    PTR(Edict, avoid_ent),
    RUN(Edict, stand_think_time, attack_start_time),
    PTR(Edict, friend_memory),
    PTR(Edict, enemy_memory),
    PTR(Edict, neutral_memory),
    PTR(Edict, move_stand),
    PTR(Edict, move_crstand),
    PTR(Edict, move_run),
    PTR(Edict, move_runwalk),
    PTR(Edict, move_crwalk),
    PTR(Edict, move_jump),
    PTR(Edict, move_crouch_down),
    PTR(Edict, move_stand_up),
    PTR(Edict, move_avoid_walk),
    PTR(Edict, move_avoid_run),
    PTR(Edict, move_avoid_reverse_walk),
    PTR(Edict, move_avoid_reverse_run),
    PTR(Edict, move_avoid_crwalk),
    PTR(Edict, move_lside_step),
    PTR(Edict, move_rside_step),
    PTR(Edict, move_start_climb),
    PTR(Edict, move_end_climb),
    PTR(Edict, move_evade),
    PTR(Edict, move_stand_evade),
    PTR(Edict, backoff),
    RUN(Edict, leader_wait_until, reserved_1812),
    PTR(Edict, nav_route),
    PTR(Edict, nav_node_set),
    RUN(Edict, _color, cash_time),
    PTR(Edict, target2),
    PTR(Edict, target2_ent),
    PTR(Edict, missent),
    PTR(Edict, handle),
    PTR(Edict, handle2),
    PTR(Edict, save_self),
    PTR(Edict, save_other),
    PTR(Edict, type),
    PTR(Edict, localteam),
    RUN(Edict, reactdelay, reserved_2117),
    PTR(Edict, onfireent),
    PTR(Edict, leader),
    PTR(Edict, leader_target),
    PTR(Edict, last_goal),
    RUN(Edict, order, order_timestamp),
    PTR(Edict, moveout_ent),
    RUN(Edict, cast_group, profanity_level),
    PTR(Edict, last_voice_line),
    RUN(Edict, skin, moral),
    PTR(Edict, guard_target),
    RAW(Edict, guard_radius),
    PTR(Edict, guard_ent),
    PTR(Edict, sight_target),
    PTR(Edict, goal_ent),
    PTR(Edict, combat_goalent),
    PTR(Edict, cover_ent),
    PTR(Edict, next_combattarget),
    RUN(Edict, cover_time, episode_flags),
    PTR(Edict, name),
    RAW(Edict, name_index),
    PTR(Edict, scriptname),
    PTR(Edict, last_territory_touched),
    RUN(Edict, territory_time, territory_group),
    PTR(Edict, response_ent),
    RUN(Edict, last_response_time, last_response),
    PTR(Edict, start_ent),
    RUN(Edict, last_ground_origin, air_kick_time),
    PTR(Edict, holdpos_ent),
    RUN(Edict, activate_flags, cal),
    PTR(Edict, art_skins),
    RUN(Edict, gun_noise_delay, health_threshold),
    PTR(Edict, health_target),
    RAW(Edict, health_threshold2),
    PTR(Edict, health_target2),
    RAW(Edict, health_threshold3),
    PTR(Edict, health_target3),
    RAW(Edict, hold_until),
    RUN(Edict, goal_wait_time, being_pushed),
    RUN(Edict, idle_time, no_route_count),
    RUN(Edict, mark_time, turn_saved_velocity),
    RUN(Edict, last_sidestep_side, last_sidestep_time),
    RUN(Edict, hitsurface, bitetime),
};
constexpr RecordLayout EDICT_LAYOUT = Describe<Edict>(EDICT_PARTS);

// The layout's name is pasted into the message, so a failed build says which table to look at.
#define CHECK_LAYOUT(L) static_assert(Complete(L.parts, L.native_size, L.native_align), #L " misses a member")
CHECK_LAYOUT(MODEL_PART_LAYOUT);
CHECK_LAYOUT(ENTITY_STATE_LAYOUT);
CHECK_LAYOUT(PLAYER_STATE_LAYOUT);
CHECK_LAYOUT(AREA_LINK_LAYOUT);
CHECK_LAYOUT(MOVER_STATE_LAYOUT);
CHECK_LAYOUT(SIGHTING_LAYOUT);
CHECK_LAYOUT(CLIENT_PERSISTENT_LAYOUT);
CHECK_LAYOUT(CLIENT_RESPAWN_LAYOUT);
CHECK_LAYOUT(CLIENT_LAYOUT);
CHECK_LAYOUT(GAME_LAYOUT);
CHECK_LAYOUT(LEVEL_LAYOUT);
CHECK_LAYOUT(EDICT_LAYOUT);
#undef CHECK_LAYOUT
// These pin the file format: a member that grows or a part added to a table stops the build here
// instead of silently shifting the fields behind it. Layouts without a line of their own, such as
// MOVER_STATE_LAYOUT, are covered through the record that contains them.
static_assert(MODEL_PART_LAYOUT.size32 == 72);
static_assert(ENTITY_STATE_LAYOUT.size32 == 848);
static_assert(PLAYER_STATE_LAYOUT.size32 == 768);
static_assert(EDICT_LAYOUT.size32 == FILE_EDICT_SIZE);
static_assert(CLIENT_LAYOUT.size32 == FILE_CLIENT_SIZE);
static_assert(GAME_LAYOUT.size32 == FILE_GAME_SIZE);
static_assert(LEVEL_LAYOUT.size32 == FILE_LEVEL_SIZE);
static_assert(SIGHTING_LAYOUT.size32 == FILE_SIGHTING_SIZE);

// --- the plans ----------------------------------------------------------

// The kind of function each callback slot holds.
template <typename F>
constexpr CALLBACK_KIND KindOf();
// The general template has no body, so FN on a member whose type lacks a specialization does not
// compile. A new callback signature needs its own line here.
template <> constexpr CALLBACK_KIND KindOf<SelfFn>() { return CALLBACK_SELF; }
template <> constexpr CALLBACK_KIND KindOf<PairFn>() { return CALLBACK_PAIR; }
template <> constexpr CALLBACK_KIND KindOf<TouchFn>() { return CALLBACK_TOUCH; }
template <> constexpr CALLBACK_KIND KindOf<UseFn>() { return CALLBACK_USE; }
template <> constexpr CALLBACK_KIND KindOf<PainFn>() { return CALLBACK_PAIN; }
template <> constexpr CALLBACK_KIND KindOf<DieFn>() { return CALLBACK_DIE; }
template <> constexpr CALLBACK_KIND KindOf<DodgeFn>() { return CALLBACK_DODGE; }
template <> constexpr CALLBACK_KIND KindOf<DecideFn>() { return CALLBACK_DECIDE; }
template <> constexpr CALLBACK_KIND KindOf<PairIntFn>() { return CALLBACK_PAIR_INT; }

struct SlotKind {
    uint32_t offset;
    CALLBACK_KIND kind;
};
// The kind is derived from the declared type of the member, so changing a callback's signature
// changes its kind without an edit to the tables below.
#define FN(T, m) SlotKind{offsetof(T, m), KindOf<decltype(T::m)>()}
// mover.endfunc sits in the nested MoverState. Its offset is counted from the start of Edict,
// which matches the offset Flatten computes by adding the base of the nested record.
constexpr SlotKind ENTITY_FUNCTION_KINDS[] = {
    FN(Edict, prethink), FN(Edict, think), FN(Edict, blocked), FN(Edict, touch), FN(Edict, use),
    FN(Edict, pain), FN(Edict, die), FN(Edict, idle), FN(Edict, search), FN(Edict, dodge),
    FN(Edict, attack), FN(Edict, long_attack), FN(Edict, sight), FN(Edict, checkattack), FN(Edict, duck),
    FN(Edict, talk), FN(Edict, avoid), FN(Edict, catch_fire), FN(Edict, backoff), FN(Edict, mover.endfunc),
};
// response is the one callback in this record; next and prev are pointers of another sort and get
// their conversion from the field table.
constexpr SlotKind SIGHTING_FUNCTION_KINDS[] = {FN(SightingRecord, response)};

// Pointers the field tables leave out that saved games keep.
#define EXTRA(T, m, type) FieldDef{#m, static_cast<int32_t>(offsetof(T, m)), type, 0}
// The offsets run through resp and coop_respawn from the start of GameClient, because the
// flattened slots are compared by absolute offset within the outer record.
constexpr FieldDef CLIENT_EXTRA_FIELDS[] = {
    EXTRA(GameClient, chase_target, FIELD_ENTITY),
    EXTRA(GameClient, resp.coop_respawn.weapon, FIELD_ITEM),
    EXTRA(GameClient, resp.coop_respawn.lastweapon, FIELD_ITEM),
    EXTRA(GameClient, resp.coop_respawn.holsteredweapon, FIELD_ITEM),
};

// The voice line a character said last, by table and line.
constexpr FieldDef ENTITY_EXTRA_FIELDS[] = {
    EXTRA(Edict, last_voice_line, FIELD_VOICE_LINE),
};

// Owns the arrays that plan points into. The spans refer to the vectors' storage, so the vectors
// must not grow after plan is set, and a copied store would still have its plan pointing at the
// original.
struct PlanStore {
    std::vector<RawSpan> raw;
    std::vector<PointerSlot> pointers;
    RecordPlan plan;
};

// Appends to store and recurses for nested records. base and file_base are where this record
// starts in the outermost one, while at counts from 0 within this record. Aligning the local at is
// enough, since nested records start at multiples of 4 in the file.
void Flatten(const RecordLayout& layout, uint32_t base, uint32_t file_base, PlanStore& store) {
    uint32_t at = 0;
    for (const LayoutPart& p : layout.parts) {
        at = RoundUp(at, p.align32);
        // PAD parts skip the loop because nothing in memory corresponds to them, but at still
        // advances past them below.
        for (uint32_t e = 0; e < p.count && p.native_size > 0; ++e) {
            // Memory and file use different strides: element 1 of an array of ModelPart lies
            // sizeof(ModelPart) further in memory but 72 bytes further in the file.
            const uint32_t offset = base + p.offset + e * p.native_size;
            const uint32_t file_offset = file_base + at + e * p.size32;
            if (p.nested) {
                Flatten(*p.nested, offset, file_offset, store);
            } else if (p.pointer) {
                // A slot starts as ignored, so a pointer that no table mentions is written as 0
                // and read back null. The kind is a placeholder that matters only for function
                // slots.
                store.pointers.push_back({offset, file_offset, FIELD_IGNORE, CALLBACK_SELF});
            } else if (!store.raw.empty() && store.raw.back().offset + store.raw.back().length == offset &&
                       store.raw.back().file_offset + store.raw.back().length == file_offset) {
                // Extends the last span when the new bytes follow it in both layouts, so
                // neighbouring runs become one copy. After a pointer at memory 16 and file 16, the
                // next data lies at 24 and 20, and a new span has to begin.
                store.raw.back().length += p.native_size;
            } else {
                store.raw.push_back({offset, file_offset, p.native_size});
            }
        }
        at += p.count * p.size32;
    }
}

// The conversion of each pointer slot: the table's type (the first entry of
// the slot that is not a spawn key), else written 0 and read back null.
void Assign(PlanStore& store, std::span<const FieldDef> table, std::span<const SlotKind> kinds) {
    // Slots without a match keep what they had, which lets Build call this a second time with the
    // extra fields. If both tables name a slot, the later call wins. Table entries for plain
    // members match no slot and have no effect, since those bytes are copied raw.
    for (PointerSlot& slot : store.pointers) {
        for (const FieldDef& f : table) {
            if ((f.flags & FIELD_FLAG_SPAWN_TEMP) == 0 && static_cast<uint32_t>(f.offset) == slot.offset) {
                slot.type = f.type;
                // Several entries may share an offset, so stopping here makes the first suitable
                // one decide.
                break;
            }
        }
        for (const SlotKind& k : kinds) {
            if (k.offset == slot.offset) {
                slot.kind = k.kind;
            }
        }
    }
}

// A file size of 0 marks a store not yet built. This relies on the store being a static object,
// whose plan is zeroed before use. On later calls the tables passed in are ignored and the stored
// plan is returned.
const RecordPlan& Build(PlanStore& store, const RecordLayout& layout, std::span<const FieldDef> table,
                        std::span<const FieldDef> extra, std::span<const SlotKind> kinds) {
    if (store.plan.size32 == 0) {
        Flatten(layout, 0, 0, store);
        Assign(store, table, kinds);
        Assign(store, extra, kinds);
        // Set last, once both vectors have their final size, because a push_back could move the
        // storage the spans refer to.
        store.plan = {store.raw, store.pointers, layout.size32};
    }
    return store.plan;
}

}  // namespace

// The static store belongs to this function alone: Build looks only at the store to decide whether
// work is left, so two records sharing one would both get the first plan. The returned reference
// stays valid after the call.
const RecordPlan& Layout_Entity() {
    static PlanStore store;
    return Build(store, EDICT_LAYOUT, Fields_Entity(), ENTITY_EXTRA_FIELDS, ENTITY_FUNCTION_KINDS);
}

const RecordPlan& Layout_Client() {
    static PlanStore store;
    return Build(store, CLIENT_LAYOUT, Fields_Client(), CLIENT_EXTRA_FIELDS, {});
}

// Without any table the one pointer, clients, stays ignored: it is saved as 0 and loads as null,
// so the record cannot restore it.
const RecordPlan& Layout_Game() {
    static PlanStore store;
    return Build(store, GAME_LAYOUT, {}, {}, {});
}

// Pointers of LevelLocals that Fields_Level does not list are likewise written as 0.
const RecordPlan& Layout_Level() {
    static PlanStore store;
    return Build(store, LEVEL_LAYOUT, Fields_Level(), {}, {});
}

const RecordPlan& Layout_Sighting() {
    static PlanStore store;
    return Build(store, SIGHTING_LAYOUT, Fields_Sighting(), {}, SIGHTING_FUNCTION_KINDS);
}

// A pointer is found only by the offset of its first byte, whereas a raw span accepts any byte
// inside it. With a span at memory 24 and file 20, offset 30 gives 20 + 6 = 26. Ignored pointers
// still return their place, although the file holds 0 there.
int Layout_FileOffset(const RecordPlan& plan, uint32_t offset) {
    for (const PointerSlot& p : plan.pointers) {
        if (p.offset == offset) {
            return static_cast<int>(p.file_offset);
        }
    }
    for (const RawSpan& r : plan.raw) {
        if (offset >= r.offset && offset < r.offset + r.length) {
            return static_cast<int>(r.file_offset + (offset - r.offset));
        }
    }
    // Reached for alignment padding between parts and for an offset in the middle of a pointer.
    return -1;
}

// --- build identity --------------------------------------------------------

namespace {
// Takes the value apart by shifts, low byte first, so the result does not depend on the byte order
// of the machine: 0x01020304 is fed in as 04, 03, 02, 01.
uint32_t Mix(uint32_t hash, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        hash = (hash ^ ((value >> (8 * i)) & 0xff)) * 16777619u;   // FNV-1a
    }
    return hash;
}

// Mixes file positions, lengths and conversions, so giving a slot another field type or callback
// kind changes the identity even when the record keeps its size. Memory offsets are not mixed in.
uint32_t MixPlan(uint32_t hash, const RecordPlan& plan) {
    hash = Mix(hash, plan.size32);
    for (const RawSpan& r : plan.raw) {
        hash = Mix(Mix(hash, r.file_offset), r.length);
    }
    for (const PointerSlot& p : plan.pointers) {
        hash = Mix(Mix(Mix(hash, p.file_offset), p.type), p.kind);
    }
    return hash;
}
}  // namespace

// The result depends on the order of the steps as well as on the values, so reordering them gives
// existing files a different identity. Plans not built yet are built during this call.
uint32_t Save_LayoutIdentity(uint32_t callback_hash, int move_count) {
    uint32_t hash = 2166136261u;
    hash = Mix(hash, callback_hash);
    hash = Mix(hash, static_cast<uint32_t>(move_count));
    // Saved aiflags are plain numbers: when a bit takes a new meaning, the
    // files of the old meaning belong to another build, and this revision
    // is raised.
    hash = Mix(hash, SAVED_AIFLAGS_REVISION);
    // A saved voice line is kept as a table and a line number, so the line counts belong to the
    // format. Rewording a line without changing a count leaves the hash as it was.
    for (const VoiceTable& table : Voice_Tables()) {
        hash = Mix(hash, static_cast<uint32_t>(table.count));
    }
    for (const RecordPlan* plan : {&Layout_Entity(), &Layout_Client(), &Layout_Game(), &Layout_Level(),
                                   &Layout_Sighting()}) {
        hash = MixPlan(hash, *plan);
    }
    return hash;
}
