// A small stand-in for the engine's service table, for the game library's
// tests: prints and sounds are captured, zone memory is plain heap memory
// with tags, console variables live in a map, and traces, links and area
// queries are recorded (their answers can be scripted).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/game_api.h"

// What the fake game_error throws (the engine's abort-game error).
struct GameErrorRaised : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FakeSound {
    Edict* ent;
    int channel;
    int index;
    float volume;
    float attenuation;
    float offset;
};

struct FakeMulticast {
    Vector3 origin;
    MulticastKind kind;
    std::vector<std::string> writes;   // "b 4", "p 1 2 3", "a 90", ...
};

struct FakeUnicast {
    Edict* ent;
    int reliable;
    std::vector<std::string> writes;
};

using FakeTraceFn = std::function<TraceResult(const Vector3& start, const Vector3* mins, const Vector3* maxs,
                                              const Vector3& end, Edict* pass, int mask)>;
using FakeBoxFn = std::function<int(const Vector3& mins, const Vector3& maxs, Edict** list, int max, int kind)>;

struct FakeEngine {
    std::vector<std::string> dev_prints;
    std::vector<std::string> broadcasts;
    std::vector<std::pair<Edict*, std::string>> client_prints;
    std::vector<std::pair<Edict*, std::string>> center_prints;
    std::vector<FakeSound> sounds;
    std::map<int, std::string> configstrings;
    std::vector<std::string> models;          // index = position + 1
    std::vector<std::string> sound_names;     // index = position + 1
    std::vector<std::string> images;          // index = position + 1
    // The engine's table sizes: a new name past them ends the level with
    // its error. Off by default (tests that spawn every class at once in
    // one level need more rows than the engine has).
    bool table_limits = false;
    std::vector<Edict*> links;
    std::vector<Edict*> unlinks;
    std::vector<std::string> pending_writes;
    std::vector<FakeMulticast> multicasts;
    std::vector<FakeUnicast> unicasts;
    std::vector<int> freed_tags;              // free_tag calls in order
    int clear_object_bounds_calls = 0;
    std::vector<std::string> args;            // arg_value words
    std::vector<std::string> command_texts;   // add_command_text calls in order
    int auto_saves = 0;                       // auto_save calls
    std::map<int, int> area_portals;          // set_area_portal: portal -> open

    FakeTraceFn trace;                        // default: nothing hit
    FakeBoxFn entities_in_box;                // default: nothing found
    // World hooks (support/cm_world.h installs them). Without them linking
    // records the entity and sets its box, an inline model gets a 64-unit
    // cube, and every point is empty.
    std::function<int(const Vector3&)> contents;
    std::function<void(Edict*)> link;         // replaces the recording
    std::function<void(Edict*)> unlink;
    std::function<void(Edict*, const char*)> set_model;   // after the name is registered
    std::function<int(const Vector3&, const Vector3&)> points_visible;   // default: 1

    std::map<std::string, std::unique_ptr<ConsoleVariable>> cvars;
    std::map<void*, int> blocks;              // live zone blocks and their tags

    // All text printed through debug_print, joined.
    std::string DevText() const;
    bool Printed(const std::string& text) const;
    int CountPrinted(const std::string& text) const;
};

FakeEngine& Fake();
// Forgets everything (frees blocks still held) and returns the services.
EngineServices* Fake_Reset();
// The table the last Fake_Reset returned.
const EngineServices* Fake_Services();
void Fake_SetCvar(const char* name, const char* value);
const ConsoleVariable* Fake_Cvar(const char* name);
// Zone blocks still allocated with a tag.
int Fake_BlocksWithTag(int tag);
