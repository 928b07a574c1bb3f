// The sound system as the client tests watch it: started on the null device
// over the sample game's sounds (the built content), and the starts it holds
// waiting to play read back with what they were asked for.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/client/sound/snd_local.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/foundation_testing.h"

namespace sndwatch {

struct Queued {
    std::string name;
    bool positioned;
    Vector3 origin;
    int entity, channel;
    float volume, attenuation;
    float offset;   // seconds after the paint position it begins
};

// Starts the sound system (once per start of the layers below it); the
// caller fails when it did not start.
inline bool Start() {
    static int generation = -1;
    if (generation != Cvar_Generation()) {
        // The layers were restarted since (or never started): the sound
        // system's variables went with them, so it starts afresh. The sample
        // sounds are searched; files are still written where they were.
        S_StopSystem();
        const std::string game = FS_GameDir();
        FS_AddSearchDir(BV_OUT_DIR "/main");
        if (!game.empty()) FS_AddSearchDir(game.c_str());
        generation = Cvar_Generation();
    }
    if (snd.started) return true;
    setenv("BRAMVEL_SOUND", "null", 1);
    Cvar_FindOrCreate("vid_ref", "null", 0);
    Cvar_FindOrCreate("s_initsound", "1", 0);
    S_Startup();
    return snd.started != 0;
}

// Stops and starts the sound system again: no sound registered, none waiting.
inline bool Restart() {
    S_StopSystem();
    return Start();
}

// Drops every waiting start. The clock that places new starts is set far
// behind, so each start is placed from the paint position: its offset is
// then exactly how much later than that it begins.
inline void Clear() {
    S_StopAllSounds();
    snd.begin_offset = -(1 << 30);
}

// The waiting starts in the order they will play (valid after Clear).
inline std::vector<Queued> Waiting() {
    std::vector<Queued> out;
    if (!snd.started || !snd.pending_list.next) return out;
    for (const PendingSound* ps = snd.pending_list.next; ps != &snd.pending_list; ps = ps->next) {
        out.push_back({ps->sfx ? ps->sfx->name : "(none)", ps->fixed_origin != 0, ps->origin, ps->entity,
                       ps->entity_channel, ps->volume / 255, ps->attenuation,
                       float(ps->begin - snd.painted) / float(dma.speed)});
    }
    return out;
}

// The names of every sound registered with the sound system.
inline std::vector<std::string> RegisteredNames() {
    std::vector<std::string> names;
    for (int i = 0; i < snd.known_count; ++i)
        if (snd.known[i].name[0] && snd.known[i].pitch == 0) names.emplace_back(snd.known[i].name);
    return names;
}

// True when the name was registered with the sound system.
inline bool Registered(const char* name) { return S_FindName(name, 0) != nullptr; }

}  // namespace sndwatch
