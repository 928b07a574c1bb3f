// The bar door man's lines and the player's answers to his cover charge.
#include "game/base/voice_content.h"

// Supplies the words, recordings and starting state for a bar door man's talk and for the player's
// two kinds of reply about money. The rows are plain data picked by index, so inserting or moving
// one shifts the index of those after it. Prices are part of the speech: ten in rows 1 to 3,
// twenty in row 5 and thirty in row 6, so a changed charge needs new text and new recordings.
// Scram stands at 4 and 16 with one sound file, yet each row keeps its own last_played and
// sound_cache.
VoiceLine VOICE_DOOR_MAN[21] = {
    {nullptr, "Evening. Welcome to the bar.", "Evening. Welcome to the bar.", "actors/male/momo/welcome.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cover charge is ten bucks.", "Cover charge is ten bucks.", "actors/male/momo/cover1.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Ten dollars gets you inside.", "Ten dollars gets you inside.", "actors/male/momo/cover2.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "It's ten to go in, pal.", "It's ten to go in, pal.", "actors/male/momo/cover3.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Scram.", "Scram.", "actors/male/momo/scram.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "After that stunt it's twenty bucks.", "After that stunt it's twenty bucks.", "actors/male/momo/hostile1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Keep it up and it's thirty.", "Keep it up and it's thirty.", "actors/male/momo/hostile2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Come back when you got the dough.", "Come back when you got the dough.", "actors/male/momo/comeback1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "No cash, no door.", "No cash, no door.", "actors/male/momo/comeback2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Look who's back.", "Look who's back.", "actors/male/momo/iamback.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Go on in.", "Go on in.", "actors/male/momo/goin.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Ladies' room is round the back.", "Ladies' room is round the back.", "actors/male/momo/ladiesroom.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You coming in or what?", "You coming in or what?", "actors/male/momo/idle1.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Move it along, buddy.", "Move it along, buddy.", "actors/male/momo/idle2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I ain't got all night.", "I ain't got all night.", "actors/male/momo/idle3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Quit wasting my time.", "Quit wasting my time.", "actors/male/momo/idle4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Scram.", "Scram.", "actors/male/momo/scram.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Welcome to the Swank.", "Welcome to the Swank.", "actors/male/momo/welcome_swank.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Welcome to the Boiler Room.", "Welcome to the Boiler Room.", "actors/male/momo/welcome_boilerroom.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Welcome to the Salty Dog.", "Welcome to the Salty Dog.", "actors/male/momo/welcome_saltydog.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Welcome to the Typhoon.", "Welcome to the Typhoon.", "actors/male/momo/welcome_typhoon.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// No row of the door man's table points here, because their response_table is null. The paying
// reply therefore has to be picked by code that names this table, not by following a response.
// Both rows carry kind 8.
VoiceLine VOICE_PLAYER_PAY_YES[2] = {
    {nullptr, "Here's your money.", "Here's your money.", "actors/player/male/money1.wav", 0, {}, 0.0f, 0, 8, 0, 0},
    {nullptr, "Fine, I'll pay.", "Fine, I'll pay.", "actors/player/male/money2.wav", 0, {}, 0.0f, 0, 8, 0, 0},
};

// Kept apart from the paying replies so that a choice within one table cannot give the opposite
// answer. Kind is 7 here against 8 there, so a row moved between the two needs its kind changed
// too.
VoiceLine VOICE_PLAYER_PAY_NO[2] = {
    {nullptr, "I ain't got that kind of money.", "I ain't got that kind of money.", "actors/player/male/nomoney1.wav", 0, {}, 0.0f, 0, 7, 0, 0},
    {nullptr, "I'm short right now.", "I'm short right now.", "actors/player/male/nomoney2.wav", 0, {}, 0.0f, 0, 7, 0, 0},
};
