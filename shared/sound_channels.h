// The sound channel word of the game's sound calls (entity_sound,
// sound_at_origin): bits 0-2 the channel, a new sound on an entity's busy
// channel replacing the old one (CHAN_AUTO takes any free channel); the
// higher bits say how the sound is sent.
#pragma once

enum SOUND_CHANNEL : int {
    CHAN_AUTO = 0,
    CHAN_WEAPON = 1,
    CHAN_VOICE = 2,        // voices and cries, the guns' reloads
    CHAN_ITEM = 3,         // pickups, items used, cash
    CHAN_BODY = 4,         // pain, the body's own sounds, flames on it
    CHAN_NO_HEARING_LIMIT = 0x08,   // sent without the hearing-set restriction
    CHAN_RELIABLE = 0x10,           // sent reliably
    // On the voice channel, sent reliably: the characters' voice lines, a
    // body hitting the floor, a speaker entity marked reliable.
    CHAN_VOICE_RELIABLE = CHAN_RELIABLE | CHAN_VOICE,
    // On the voice channel, heard everywhere: the movers' start and end
    // sounds, the alarm.
    CHAN_VOICE_EVERYWHERE = CHAN_NO_HEARING_LIMIT | CHAN_VOICE,
    // A burning character's cry: channel 5, sent reliably.
    CHAN_BURN_VOICE = 21,
};
