// What a floor of the game calls of the floors above it (base, physics,
// text and save of combat and items and up; combat and items of the player,
// characters, world and episodes; these of the level code's spawn
// registry): one record of typed hooks the upper floors fill when the game
// starts (GetGameAPI), as an entity carries its own pain, die and touch. A
// lower floor never names an upper floor's function, so each floor links
// alone.
//
// A hook called before the game filled it ends the game with its name.
#pragma once

#include <span>

#include "shared/shared.h"
#include "game/base/records.h"
#include "game/base/voice_tables.h"

// Reports a hook called before the game filled it; never returns.
[[noreturn]] void GameHooks_Unset(const char* name);

// One slot: a function pointer of the given type that starts out pointing at
// a stand-in that reports the slot by name.
template <typename Fn, const char* Name>
struct GameHook;

template <typename R, typename... Args, const char* Name>
struct GameHook<R(Args...), Name> {
    using Fn = R (*)(Args...);
    Fn fn = &Unset;

    R operator()(Args... args) const { return fn(args...); }
    GameHook& operator=(Fn f) {
        fn = f ? f : &Unset;
        return *this;
    }

    static R Unset(Args...) { GameHooks_Unset(Name); }
};


namespace game_hook_names {
inline constexpr char release_character_slot[] = "release_character_slot";
inline constexpr char get_sighting[] = "get_sighting";
inline constexpr char share_enemies[] = "share_enemies";
inline constexpr char follow_combat_target[] = "follow_combat_target";
inline constexpr char forget_character[] = "forget_character";
inline constexpr char death_drop[] = "death_drop";
inline constexpr char react_to_damage[] = "react_to_damage";
inline constexpr char alert_to_shot[] = "alert_to_shot";
inline constexpr char say_line[] = "say_line";
inline constexpr char check_ground[] = "check_ground";
inline constexpr char check_footing[] = "check_footing";
inline constexpr char align_to_slope[] = "align_to_slope";
inline constexpr char shoved_by_mover[] = "shoved_by_mover";
inline constexpr char node_origin[] = "node_origin";
inline constexpr char character_killed[] = "character_killed";
inline constexpr char item_picked_up[] = "item_picked_up";
inline constexpr char character_name[] = "character_name";
inline constexpr char story_voice_tables[] = "story_voice_tables";
inline constexpr char are_teammates[] = "are_teammates";
inline constexpr char make_noise[] = "make_noise";
inline constexpr char check_selected_item[] = "check_selected_item";
inline constexpr char change_weapon[] = "change_weapon";
inline constexpr char door_blocked[] = "door_blocked";
inline constexpr char lift_carry_buttons[] = "lift_carry_buttons";
inline constexpr char call_spawn[] = "call_spawn";
inline constexpr char find_spawn[] = "find_spawn";
inline constexpr char needs_brush_model[] = "needs_brush_model";
}  // namespace game_hook_names

struct GameHooks {
    // --- the characters (their table, memory, bodies and voices) ---
    // A freed entity leaves the character table (entity free).
    GameHook<void(Edict*), game_hook_names::release_character_slot> release_character_slot;
    // self's sighting record of other, or null.
    GameHook<SightingRecord*(const Edict*, const Edict*), game_hook_names::get_sighting> get_sighting;
    // A dying character gives a friend its enemies.
    GameHook<void(Edict*, Edict*), game_hook_names::share_enemies> share_enemies;
    // A dying character with a combat target walks its path.
    GameHook<int(Edict*), game_hook_names::follow_combat_target> follow_combat_target;
    // Everything the entity knew and everything known about it goes.
    GameHook<void(Edict*), game_hook_names::forget_character> forget_character;
    // A dying character drops what it carries and fires its death target.
    GameHook<void(Edict*), game_hook_names::death_drop> death_drop;
    // A character hurt by an attacker reacts: complains, turns hostile.
    GameHook<void(Edict*, Edict*, float), game_hook_names::react_to_damage> react_to_damage;
    // Characters near a shot take cover from its shooter.
    GameHook<void(Edict*), game_hook_names::alert_to_shot> alert_to_shot;
    // The speaker says line `index` of the table to the listener.
    GameHook<void(Edict*, Edict*, VoiceLine*, int), game_hook_names::say_line> say_line;
    // Ground check, footing and slope of a character or prop in the step
    // and toss physics.
    GameHook<void(Edict*), game_hook_names::check_ground> check_ground;
    GameHook<int(Edict*), game_hook_names::check_footing> check_footing;
    GameHook<int(Edict*), game_hook_names::align_to_slope> align_to_slope;
    // A character shoved by a mover heads for a nearby route node.
    GameHook<void(Edict*), game_hook_names::shoved_by_mover> shoved_by_mover;
    // The origin of a route node of the level's set; false when none.
    GameHook<bool(int, Vector3&), game_hook_names::node_origin> node_origin;

    // --- the episodes ---
    // The death step of the damage code, at a character's first death.
    GameHook<void(Edict*), game_hook_names::character_killed> character_killed;
    // After an item's pickup ran on a touch, taken or not.
    GameHook<void(Edict*, Edict*), game_hook_names::item_picked_up> item_picked_up;
    // The story name of a name index; null outside the table.
    GameHook<const char*(int), game_hook_names::character_name> character_name;
    // The story characters' voice tables, after the common ones.
    GameHook<std::span<const VoiceTable>(), game_hook_names::story_voice_tables> story_voice_tables;

    // --- the players ---
    GameHook<bool(const Edict*, const Edict*), game_hook_names::are_teammates> are_teammates;
    // A noise the characters hear (NOISE_JUMP, NOISE_GUNSHOT, NOISE_IMPACT).
    GameHook<void(Edict*, const Vector3&, int), game_hook_names::make_noise> make_noise;
    // After an item use or drop: the selected item is checked.
    GameHook<void(Edict*), game_hook_names::check_selected_item> check_selected_item;
    // The player puts the weapon in hand away for the one asked for.
    GameHook<void(Edict*), game_hook_names::change_weapon> change_weapon;

    // --- the world's movers ---
    // The blocked callback of doors: a closed-style door pushes only characters.
    GameHook<void(Edict*, Edict*), game_hook_names::door_blocked> door_blocked;
    // After a lift moved: the buttons riding it follow.
    GameHook<void(Edict*), game_hook_names::lift_carry_buttons> lift_carry_buttons;

    // --- the spawn registry (it names every floor's spawn functions) ---
    // Runs the spawn function of the entity's classname.
    GameHook<void(Edict*), game_hook_names::call_spawn> call_spawn;
    // The spawn function of a classname, or null.
    GameHook<SelfFn(const char*), game_hook_names::find_spawn> find_spawn;
    // True when the classname's entity is a brush model.
    GameHook<bool(const char*), game_hook_names::needs_brush_model> needs_brush_model;
};

extern GameHooks g_game_hooks;
