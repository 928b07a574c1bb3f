// The flag words of an entity state that the client and the renderer act on:
// render_flags (how the model is drawn) and light_flags (what burns or glows
// on it). RF_BEAM marks an entity drawn as a beam between its two origins.
#pragma once

// Bits of an entity state's render_flags.
enum ENTITY_RENDER_FLAG : int {
    ERF_SPIN = 0x1,
    ERF_WEAPON_VIEW = 0x15,          // min light, depth hack, weapon model
    ERF_TRANSLUCENT = 0x20,
    ERF_FRAMELERP = 0x40,
    ERF_BEAM = 0x80,
    ERF_SHELL_BLUE = 0x400,
    ERF_SHELL_RED = 0x1000,
    ERF_OVERLAY = 0x820,
    ERF_TWO_LIGHTS = 0x200000,
    ERF_BEACON = 0x800000,
};

// Bits of an entity state's light_flags.
enum ENTITY_LIGHT_FLAG : int {
    ELF_BURNING = 0x1,
    ELF_BURN_AT_ORIGIN = 0x2,
    ELF_PARENTAL_ONLY = 0x20,
    ELF_MONEY_BAG = 0x100,
    ELF_VIEW_WEAPON = 0x400,
    ELF_FLAME_STREAM = 0x800,
    ELF_ALPHA_CODE = 0x1000,
    ELF_NOT_BURNING = 0x8000,
};

constexpr int RF_BEAM = ERF_BEAM;
