/*
 * Describes the members of entities, spawn values, level state, clients and sighting records as
 * rows of name, byte offset, type and flags, so that other code can reach a member through data
 * instead of by its C++ name. Each macro fixes the struct that its offsets count from, and the
 * tables are built at compile time and never change. Four functions hand out whole tables for
 * walking; Fields_FindKey instead searches the entity table for one key. That table mixes offsets
 * into Edict with offsets into SpawnTemp, so whoever uses a row has to look at its flags before
 * adding the offset to a base address.
 */
#include "game/base/fields.h"

#include <array>
#include <cstddef>

#include "shared/shared.h"
#include "game/base/records.h"

namespace {

// offsetof over nested members and array elements is a GCC extension that
// this build relies on for the model-part file names.
#define KEY(name, member, type) FieldDef{name, static_cast<int32_t>(offsetof(Edict, member)), type, 0}
// The offset counts from Edict as with KEY, but the flag makes Fields_FindKey pass over the row. A
// map key "think" therefore finds nothing, and the same holds for every function, move and
// sighting-record row of the entity table, since all of them are written with this macro. Changing
// such a row to KEY would open the member to map text.
#define SAVED(name, member, type) \
    FieldDef{name, static_cast<int32_t>(offsetof(Edict, member)), type, FIELD_FLAG_NO_SPAWN}
// The offset counts from SpawnTemp, not from Edict. FIELD_FLAG_SPAWN_TEMP is the only sign of that
// in the finished row; added to an entity's address, the same number would land on an unrelated
// member.
#define TEMP(name, member, type) \
    FieldDef{name, static_cast<int32_t>(offsetof(SpawnTemp, member)), type, FIELD_FLAG_SPAWN_TEMP}

// The type column is not checked against the member, because offsetof yields a bare number: a
// float tagged FIELD_INT still compiles. Keep the two in step by hand when a member changes type.
// The name is free text as well and need not match the member: "episode" leads to count, "rotate"
// to _color, and "objectbounds_filename1" to parts[0], up to "objectbounds_filename8" for
// parts[7]. Two rows may also describe one member in different ways, as "angles" (a vector) and
// "angle" (a yaw) do for s.angles. Where names repeat, row order decides which one a key finds.
constexpr std::array ENTITY_FIELDS = {
    // Map keys.
    KEY("classname", classname, FIELD_LEVEL_STRING),
    KEY("model", model, FIELD_LEVEL_STRING),
    KEY("spawnflags", spawnflags, FIELD_INT),
    KEY("speed", speed, FIELD_FLOAT),
    KEY("accel", accel, FIELD_FLOAT),
    KEY("decel", decel, FIELD_FLOAT),
    KEY("target", target, FIELD_LEVEL_STRING),
    KEY("targetname", targetname, FIELD_LEVEL_STRING),
    KEY("pathtarget", pathtarget, FIELD_LEVEL_STRING),
    KEY("deathtarget", deathtarget, FIELD_LEVEL_STRING),
    KEY("killtarget", killtarget, FIELD_LEVEL_STRING),
    KEY("combattarget", combattarget, FIELD_LEVEL_STRING),
    KEY("message", message, FIELD_LEVEL_STRING),
    KEY("team", team, FIELD_LEVEL_STRING),
    KEY("wait", wait, FIELD_FLOAT),
    KEY("delay", delay, FIELD_FLOAT),
    KEY("random", random, FIELD_FLOAT),
    KEY("move_origin", move_origin, FIELD_VECTOR),
    KEY("move_angles", move_angles, FIELD_VECTOR),
    KEY("style", style, FIELD_INT),
    KEY("count", count, FIELD_INT),
    KEY("health", health, FIELD_INT),
    KEY("sounds", sounds, FIELD_INT),
    KEY("light", light, FIELD_INT),
    KEY("_color", _color, FIELD_VECTOR),
    KEY("radius", radius, FIELD_FLOAT),
    KEY("dmg", dmg, FIELD_INT),
    KEY("mass", mass, FIELD_INT),
    KEY("volume", volume, FIELD_FLOAT),
    KEY("attenuation", attenuation, FIELD_FLOAT),
    KEY("map", map, FIELD_LEVEL_STRING),
    KEY("origin", s.origin, FIELD_VECTOR),
    KEY("angles", s.angles, FIELD_VECTOR),
    KEY("angle", s.angles, FIELD_YAW),
    KEY("objectbounds_filename1", s.parts[0].bounds_file, FIELD_LEVEL_STRING),
    KEY("objectbounds_filename2", s.parts[1].bounds_file, FIELD_LEVEL_STRING),
    KEY("objectbounds_filename3", s.parts[2].bounds_file, FIELD_LEVEL_STRING),
    KEY("objectbounds_filename4", s.parts[3].bounds_file, FIELD_LEVEL_STRING),
    KEY("objectbounds_filename5", s.parts[4].bounds_file, FIELD_LEVEL_STRING),
    KEY("objectbounds_filename6", s.parts[5].bounds_file, FIELD_LEVEL_STRING),
    KEY("objectbounds_filename7", s.parts[6].bounds_file, FIELD_LEVEL_STRING),
    KEY("objectbounds_filename8", s.parts[7].bounds_file, FIELD_LEVEL_STRING),
    KEY("rotate", _color, FIELD_VECTOR),
    KEY("duration", duration, FIELD_FLOAT),
    KEY("alphalevel", alphalevel, FIELD_INT),
    KEY("fxdensity", fxdensity, FIELD_INT),
    KEY("healspeed", healspeed, FIELD_INT),
    KEY("deadticks", deadticks, FIELD_INT),
    KEY("missteam", missteam, FIELD_INT),
    KEY("misstime", misstime, FIELD_INT),
    KEY("cameraangle", cameraangle, FIELD_VECTOR),
    KEY("cameraorigin", cameraorigin, FIELD_VECTOR),
    KEY("cameravel", cameravel, FIELD_VECTOR),
    KEY("cameravelrel", cameravelrel, FIELD_VECTOR),
    KEY("debugprint", debugprint, FIELD_INT),
    KEY("target2", target2, FIELD_LEVEL_STRING),
    KEY("localteam", localteam, FIELD_LEVEL_STRING),
    KEY("reactdelay", reactdelay, FIELD_FLOAT),
    KEY("currentcash", currentcash, FIELD_INT),
    KEY("type", type, FIELD_LEVEL_STRING),
    KEY("head", head, FIELD_INT),
    KEY("key", key, FIELD_INT),
    KEY("target2_ent", target2_ent, FIELD_ENTITY),
    KEY("missent", missent, FIELD_ENTITY),
    KEY("handle", handle, FIELD_ENTITY),
    KEY("handle2", handle2, FIELD_ENTITY),
    KEY("save_self", save_self, FIELD_ENTITY),
    KEY("save_other", save_other, FIELD_ENTITY),
    KEY("deadticks", deadticks, FIELD_INT),
    KEY("thudsnd", thudsnd, FIELD_INT),
    KEY("head", head, FIELD_INT),
    KEY("firetype", firetype, FIELD_INT),
    KEY("thudsurf", thudsurf, FIELD_INT),
    KEY("lightit", lightit, FIELD_INT),
    KEY("option", option, FIELD_INT),
    KEY("noshadow", noshadow, FIELD_INT),
    KEY("acc", acc, FIELD_INT),
    KEY("cal", cal, FIELD_INT),
    KEY("cast_group", cast_group, FIELD_INT),
    KEY("skin", skin, FIELD_INT),
    KEY("moral", moral, FIELD_INT),
    KEY("guard_radius", guard_radius, FIELD_INT),
    KEY("guard_target", guard_target, FIELD_LEVEL_STRING),
    KEY("name", name, FIELD_LEVEL_STRING),
    KEY("episode", count, FIELD_INT),
    KEY("scriptname", scriptname, FIELD_LEVEL_STRING),
    KEY("onfireent", onfireent, FIELD_ENTITY),
    KEY("leader", leader, FIELD_ENTITY),
    KEY("leader_target", leader_target, FIELD_LEVEL_STRING),
    KEY("last_goal", last_goal, FIELD_ENTITY),
    KEY("order", order, FIELD_INT),
    KEY("order_timestamp", order_timestamp, FIELD_FLOAT),
    KEY("moveout_ent", moveout_ent, FIELD_ENTITY),
    KEY("character_index", character_index, FIELD_INT),
    KEY("last_talk_time", last_talk_time, FIELD_FLOAT),
    KEY("profanity_level", profanity_level, FIELD_INT),
    KEY("guard_ent", guard_ent, FIELD_ENTITY),
    KEY("sight_target", sight_target, FIELD_LEVEL_STRING),
    KEY("goal_ent", goal_ent, FIELD_ENTITY),
    KEY("combat_goalent", combat_goalent, FIELD_ENTITY),
    KEY("cover_ent", cover_ent, FIELD_ENTITY),
    KEY("episode_flags", episode_flags, FIELD_INT),
    KEY("name_index", name_index, FIELD_INT),
    KEY("last_territory_touched", last_territory_touched, FIELD_ENTITY),
    KEY("response_ent", response_ent, FIELD_ENTITY),
    KEY("last_response_time", last_response_time, FIELD_FLOAT),
    KEY("last_response", last_response, FIELD_INT),
    KEY("start_ent", start_ent, FIELD_ENTITY),
    KEY("holdpos_ent", holdpos_ent, FIELD_ENTITY),
    KEY("next_combattarget", next_combattarget, FIELD_LEVEL_STRING),
    KEY("activate_flags", activate_flags, FIELD_INT),
    KEY("biketime", biketime, FIELD_FLOAT),
    KEY("bikestate", bikestate, FIELD_INT),
    KEY("vehicle_index", vehicle_index, FIELD_INT),
    KEY("art_skins", art_skins, FIELD_LEVEL_STRING),
    KEY("aiflags", aiflags, FIELD_INT),
    KEY("gun_noise_delay", gun_noise_delay, FIELD_FLOAT),
    KEY("scale", scale, FIELD_FLOAT),
    KEY("voice_pitch", voice_pitch, FIELD_FLOAT),
    KEY("health_threshold", health_threshold, FIELD_INT),
    KEY("health_target", health_target, FIELD_LEVEL_STRING),
    KEY("health_threshold2", health_threshold2, FIELD_INT),
    KEY("health_target2", health_target2, FIELD_LEVEL_STRING),
    KEY("health_threshold3", health_threshold3, FIELD_INT),
    KEY("health_target3", health_target3, FIELD_LEVEL_STRING),
    KEY("hitsurface", hitsurface, FIELD_INT),
    KEY("noknockback", noknockback, FIELD_INT),
    KEY("tossland", tossland, FIELD_INT),
    KEY("activatepush", activatepush, FIELD_INT),
    KEY("scrapeorigin", scrapeorigin, FIELD_VECTOR),
    KEY("castclip", castclip, FIELD_INT),
    KEY("turnside", turnside, FIELD_INT),
    KEY("bitetime", bitetime, FIELD_FLOAT),

    // Saved only.
    SAVED("goalentity", goalentity, FIELD_ENTITY),
    SAVED("movetarget", movetarget, FIELD_ENTITY),
    SAVED("enemy", enemy, FIELD_ENTITY),
    SAVED("oldenemy", oldenemy, FIELD_ENTITY),
    SAVED("activator", activator, FIELD_ENTITY),
    SAVED("groundentity", groundentity, FIELD_ENTITY),
    SAVED("teamchain", teamchain, FIELD_ENTITY),
    SAVED("teammaster", teammaster, FIELD_ENTITY),
    SAVED("owner", owner, FIELD_ENTITY),
    SAVED("mynoise", mynoise, FIELD_ENTITY),
    SAVED("mynoise2", mynoise2, FIELD_ENTITY),
    SAVED("target_ent", target_ent, FIELD_ENTITY),
    SAVED("chain", chain, FIELD_ENTITY),
    SAVED("prethink", prethink, FIELD_FUNCTION),
    SAVED("think", think, FIELD_FUNCTION),
    SAVED("blocked", blocked, FIELD_FUNCTION),
    SAVED("touch", touch, FIELD_FUNCTION),
    SAVED("use", use, FIELD_FUNCTION),
    SAVED("pain", pain, FIELD_FUNCTION),
    SAVED("die", die, FIELD_FUNCTION),
    SAVED("idle", idle, FIELD_FUNCTION),
    SAVED("search", search, FIELD_FUNCTION),
    SAVED("dodge", dodge, FIELD_FUNCTION),
    SAVED("attack", attack, FIELD_FUNCTION),
    SAVED("long_attack", long_attack, FIELD_FUNCTION),
    SAVED("sight", sight, FIELD_FUNCTION),
    SAVED("duck", duck, FIELD_FUNCTION),
    SAVED("talk", talk, FIELD_FUNCTION),
    SAVED("avoid", avoid, FIELD_FUNCTION),
    SAVED("backoff", backoff, FIELD_FUNCTION),
    SAVED("catch_fire", catch_fire, FIELD_FUNCTION),
    SAVED("checkattack", checkattack, FIELD_FUNCTION),
    SAVED("currentmove", currentmove, FIELD_MOVE),
    SAVED("oldcurrentmove", oldcurrentmove, FIELD_MOVE),
    SAVED("move_stand", move_stand, FIELD_MOVE),
    SAVED("move_crstand", move_crstand, FIELD_MOVE),
    SAVED("move_run", move_run, FIELD_MOVE),
    SAVED("move_runwalk", move_runwalk, FIELD_MOVE),
    SAVED("move_crwalk", move_crwalk, FIELD_MOVE),
    SAVED("move_jump", move_jump, FIELD_MOVE),
    SAVED("move_crouch_down", move_crouch_down, FIELD_MOVE),
    SAVED("move_stand_up", move_stand_up, FIELD_MOVE),
    SAVED("move_avoid_walk", move_avoid_walk, FIELD_MOVE),
    SAVED("move_avoid_run", move_avoid_run, FIELD_MOVE),
    SAVED("move_avoid_reverse_walk", move_avoid_reverse_walk, FIELD_MOVE),
    SAVED("move_avoid_reverse_run", move_avoid_reverse_run, FIELD_MOVE),
    SAVED("move_avoid_crwalk", move_avoid_crwalk, FIELD_MOVE),
    SAVED("move_lside_step", move_lside_step, FIELD_MOVE),
    SAVED("move_rside_step", move_rside_step, FIELD_MOVE),
    SAVED("move_start_climb", move_start_climb, FIELD_MOVE),
    SAVED("move_end_climb", move_end_climb, FIELD_MOVE),
    SAVED("move_evade", move_evade, FIELD_MOVE),
    SAVED("move_stand_evade", move_stand_evade, FIELD_MOVE),
    SAVED("avoid_ent", avoid_ent, FIELD_ENTITY),
    SAVED("talk_ent", talk_ent, FIELD_ENTITY),
    SAVED("friend_memory", friend_memory, FIELD_MEMORY_RECORD),
    SAVED("neutral_memory", neutral_memory, FIELD_MEMORY_RECORD),
    SAVED("enemy_memory", enemy_memory, FIELD_MEMORY_RECORD),
    SAVED("endfunc", mover.endfunc, FIELD_FUNCTION),

    // Spawn-only keys.
    TEMP("lip", lip, FIELD_INT),
    TEMP("distance", distance, FIELD_INT),
    TEMP("height", height, FIELD_INT),
    TEMP("noise", noise, FIELD_LEVEL_STRING),
    TEMP("pausetime", pausetime, FIELD_FLOAT),
    TEMP("item", item, FIELD_LEVEL_STRING),
    // The entity's item: saved; never matched as a key, the spawn key of the
    // same name comes first.
    KEY("item", item, FIELD_ITEM),
    TEMP("gravity", gravity, FIELD_LEVEL_STRING),
    TEMP("sky", sky, FIELD_LEVEL_STRING),
    TEMP("minyaw", minyaw, FIELD_FLOAT),
    TEMP("maxyaw", maxyaw, FIELD_FLOAT),
    TEMP("minpitch", minpitch, FIELD_FLOAT),
    TEMP("maxpitch", maxpitch, FIELD_FLOAT),
    TEMP("nextmap", nextmap, FIELD_LEVEL_STRING),
    TEMP("fogdensity", fogdensity, FIELD_FLOAT),
    TEMP("fogval", fogval, FIELD_VECTOR),
    TEMP("fogdensity2", fogdensity2, FIELD_FLOAT),
    TEMP("fogval2", fogval2, FIELD_VECTOR),
};
// The array takes its size from its rows, so adding or removing a single row stops the build until
// ENTITY_FIELD_COUNT is changed with it. The count covers all three kinds of row, KEY, SAVED and
// TEMP, and counts a repeated name each time it appears.
static_assert(ENTITY_FIELDS.size() == ENTITY_FIELD_COUNT);

// Offsets count from LevelLocals. The flags are 0 as in KEY, but that does not make these names
// map keys: Fields_FindKey searches the entity table alone.
#define LEVEL(name, member, type) \
    FieldDef{name, static_cast<int32_t>(offsetof(LevelLocals, member)), type, 0}
// The characters row carries FIELD_IGNORE where its neighbours have a string or entity type; code
// that walks the table sees the member named but must not take it for a single entity reference.
constexpr std::array LEVEL_FIELDS = {
    LEVEL("changemap", changemap, FIELD_LEVEL_STRING),
    LEVEL("sight_client", sight_client, FIELD_ENTITY),
    LEVEL("sight_entity", sight_entity, FIELD_ENTITY),
    LEVEL("sound_entity", sound_entity, FIELD_ENTITY),
    LEVEL("sound2_entity", sound2_entity, FIELD_ENTITY),
    LEVEL("characters", characters, FIELD_IGNORE),
};

// Offsets count from GameClient. The name is plain text, so the dot in "pers.weapon" has no effect
// on lookup; the nested member is already resolved into one offset by offsetof.
#define CLIENT(name, member, type) \
    FieldDef{name, static_cast<int32_t>(offsetof(GameClient, member)), type, 0}
// Lists just the members that refer to items. The rest of GameClient has no row, so a walk over
// this table leaves it alone.
constexpr std::array CLIENT_FIELDS = {
    CLIENT("pers.weapon", pers.weapon, FIELD_ITEM),
    CLIENT("pers.holsteredweapon", pers.holsteredweapon, FIELD_ITEM),
    CLIENT("pers.lastweapon", pers.lastweapon, FIELD_ITEM),
    CLIENT("newweapon", newweapon, FIELD_ITEM),
};

// Offsets count from SightingRecord, so a row applies to one record and not to the entity that
// refers to it.
#define SIGHTING(name, member, type) \
    FieldDef{name, static_cast<int32_t>(offsetof(SightingRecord, member)), type, 0}
// The next and prev links have the same type, FIELD_MEMORY_RECORD, as the entity's friend_memory,
// neutral_memory and enemy_memory, so a reference to a record is tagged alike wherever it is held.
// The response is tagged as a function, like the entity's callback slots.
constexpr std::array SIGHTING_FIELDS = {
    SIGHTING("response", response, FIELD_FUNCTION),
    SIGHTING("next", next, FIELD_MEMORY_RECORD),
    SIGHTING("prev", prev, FIELD_MEMORY_RECORD),
};

}  // namespace

// The span views a table with static storage: it stays valid for the whole run, and the caller
// neither frees nor changes it. It holds every row, including those a map key cannot reach and
// those whose offset belongs to SpawnTemp, so a caller that walks it has to test the flags itself.
std::span<const FieldDef> Fields_Entity() {
    return ENTITY_FIELDS;
}
// Apply these offsets to a LevelLocals only; nothing in a row records which struct it belongs to.
std::span<const FieldDef> Fields_Level() {
    return LEVEL_FIELDS;
}
// To be applied to each GameClient in turn, as the offsets are relative to the start of one
// client.
std::span<const FieldDef> Fields_Client() {
    return CLIENT_FIELDS;
}
// The offsets are relative to one SightingRecord. Following next and prev from record to record is
// left to the caller.
std::span<const FieldDef> Fields_Sighting() {
    return SIGHTING_FIELDS;
}

// Finds the row for a spawn key by a linear search from the top, with the comparison left to
// Str_ICompare. The first match wins: "item" gives the SpawnTemp string row, because it stands
// above the FIELD_ITEM row of the same name. Swapping those two would send the key's text to the
// entity's item member. The caller must check the result for null, then test FIELD_FLAG_SPAWN_TEMP
// to choose between SpawnTemp and Edict as the base.
const FieldDef* Fields_FindKey(const char* key) {
    // Bound by reference on purpose: the address returned below has to be that of the table's own
    // row, not of a loop copy that ends with the iteration.
    for (const FieldDef& f : ENTITY_FIELDS) {
        // Only the no-spawn bit is tested, so TEMP rows such as "lip" still match. A row with that
        // bit is skipped before its name is compared, and the search goes on to later rows.
        if ((f.flags & FIELD_FLAG_NO_SPAWN) == 0 && Str_ICompare(f.name, key) == 0) {
            return &f;
        }
    }
    // Reached for an unknown key and equally for a saved-only name such as "goalentity"; the
    // caller cannot tell the two apart.
    return nullptr;
}
