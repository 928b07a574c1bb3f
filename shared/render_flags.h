// The flag words of how things are drawn, one home for each bit:
// render_flags of an entity state (how the model is drawn; the client hands
// the word on to the renderer as the scene entity's flags), light_flags of an
// entity state (what burns, glows or casts a shadow on it) and the view's
// render flags (the player state's word, which the client hands on in the
// view definition). RF_BEAM marks an entity drawn as a beam between its two
// origins.
#pragma once

// Bits of an entity state's render_flags (and of a scene entity's flags).
enum ENTITY_RENDER_FLAG : int {
    // The state: the model spins (items, the cash match's banner). The
    // renderer: drawn with a floor of light.
    ERF_SPIN = 0x1,
    ERF_WEAPON_MODEL = 0x4,          // a part of the view weapon
    ERF_FULL_BRIGHT = 0x8,           // drawn without shade (lamps, explosions, bright team skins)
    ERF_DEPTH_HACK = 0x10,           // drawn in the front part of the depth range
    ERF_WEAPON_VIEW = 0x15,          // min light, depth hack, weapon model
    ERF_TRANSLUCENT = 0x20,
    // Origin and old origin taken as sent, not blended between frames.
    ERF_FRAMELERP = 0x40,
    ERF_BEAM = 0x80,
    // Items lying in the world: the renderer pulses their shade; the patch
    // library's traces pass through them.
    ERF_ITEM = 0x200,
    // The colours of a shell drawn over the model (with EF_SHELL): blue,
    // green, red; immortality shows all three. The game also sets green on a
    // character a flame attack hits (cleared every frame, with the others)
    // and clears it when a player holsters the weapon; blue is cleared from
    // the characters a cheat sets on fire.
    ERF_SHELL_BLUE = 0x400,
    ERF_SHELL_GREEN = 0x800,
    ERF_SHELL_RED = 0x1000,
    ERF_OVERLAY = 0x820,
    // No shadow drawn (rockets and grenades, a player in a vehicle test,
    // the characters marked at spawn, shiny props).
    ERF_NO_SHADOW = 0x2000,
    // The menu's player preview and the HUD's model icons (the renderer
    // does nothing with it).
    ERF_PREVIEW = 0x10000,
    ERF_SMOKE = 0x8000,              // the smoke sprite entity (with ERF_TRANSLUCENT)
    ERF_BRIGHT_SKIN = 0x20000,       // a team skin drawn brighter still
    ERF_TWO_LIGHTS = 0x200000,
    ERF_BEACON = 0x800000,
};

// Bits of an entity state's light_flags.
enum ENTITY_LIGHT_FLAG : int {
    ELF_BURNING = 0x1,
    ELF_BURN_AT_ORIGIN = 0x2,
    ELF_BANNER = 0xC,                // the cash match's banner
    // The view weapon lit by its own muzzle (the view's VRF_WEAPON_LIT).
    ELF_WEAPON_LIT = 0x8,
    ELF_PARENTAL_ONLY = 0x20,
    ELF_MONEY_BAG = 0x100,
    // Shots and sight pass through the entity (glass in doors, walls and
    // trains, what an explosion leaves); the shot code traces on past it.
    ELF_SEE_THROUGH = 0x200,
    // Lit by the light sources the level chose for it: characters and
    // players (the game sets and clears it), the view weapon, the menu's
    // player model; the renderer's directional lighting reads it, and the
    // patch library clears it where those lights are not known.
    ELF_LIT = 0x400,
    ELF_FLAME_STREAM = 0x800,
    // The effects word holds an alpha code, not effect bits (pieces that
    // fade, props drawn see-through).
    ELF_ALPHA_CODE = 0x1000,
    // Casts a shadow (the client's own explosions, the menu's player model).
    ELF_SHADOW = 0x2000,
    ELF_BEACON = 0x4000,             // the rotating beacon's beam
    // Never drawn burning: the low five bits (ELF_FIXED_LIGHT) then name the
    // fixed light the level gave it (the "lightit" key).
    ELF_NOT_BURNING = 0x8000,
    ELF_FIXED_LIGHT = 0x1f,
};

// Bits of the view's render flags (the player state's render_flags and the
// view definition's).
enum VIEW_RENDER_FLAG : int {
    VRF_UNDERWATER = 0x1,            // the eye is in a liquid
    VRF_PAUSED = 0x4,                // set by the client while the game is paused
    // The shotgun's and the grenade launcher's firing frames: the client
    // lights the view weapon (ELF_WEAPON_LIT).
    VRF_WEAPON_LIT = 0x8,
    VRF_MELEE_1 = 0x10,              // the melee swing's two phases
    VRF_MELEE_2 = 0x20,
    // The view draws no world, only its entities over what the screen holds
    // (the player setup preview, model icons, the leader's portrait on the
    // scoreboard).
    VIEW_NO_WORLD_MODEL = 0x40,
};

constexpr int RF_BEAM = ERF_BEAM;
