// A server frame on Skidrow's first street (the game library with the fake
// engine of its tests and a real collision world): its 25 or so story
// characters gathered round a player who talks to each of them in turn,
// every frame. Reports microseconds per frame and the story hook calls a
// frame makes, over 300 frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"

namespace {

constexpr int FRAMES = 300;
constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";

// A fresh game on the street with a player in its middle and every
// character within 320 units of him, each knowing him.
Edict* StartStreet() {
    static GameExports* exports = nullptr;
    if (exports) {
        exports->shutdown_game();
    }
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_CONTENT_MAP_DIR) + "/sr1.bsp");
    CmWorld_ClearLinks();
    exports->spawn_map_entities("sr1", CM_EntityText(), "");
    Edict* player = &g_edicts[1];
    char info[MAX_INFO_STRING];
    std::strcpy(info, INFO);
    exports->client_connect(player, info);
    exports->client_begin(player);
    player->s.origin = {0, -100, 24};
    g_engine.link_entity(player);
    for (int i = 1; i < level.num_characters; ++i) {
        Edict* c = level.characters[i];
        if (!c || c->client) {
            continue;
        }
        const float angle = static_cast<float>(i) * 0.4f;
        const float radius = 120.0f + static_cast<float>(i % 4) * 64.0f;
        c->s.origin = {radius * std::cos(angle), -100 + radius * std::sin(angle), 24};
        g_engine.link_entity(c);
        AI_RecordSighting(c, player, radius);
    }
    return player;
}

void BM_SkidrowTalkingFrame(benchmark::State& state) {
    double us_per_frame = 0.0;
    int characters = 0;
    long hook_calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Edict* player = StartStreet();
        characters = 0;
        hook_calls = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < FRAMES; ++frame) {
            for (int i = 1; i < level.num_characters; ++i) {
                Edict* c = level.characters[i];
                if (!c || c->client || !c->in_use || c->health <= 0) {
                    continue;
                }
                EP_OnCharacterSpeech(c, player, frame % 3 == 0 ? 2 : 0);
                if (SightingRecord* record = AI_GetSighting(c, player)) {
                    EP_OnSighting(c, player, record);
                    hook_calls += 2;
                } else {
                    hook_calls += 1;
                }
            }
            G_RunFrame();
        }
        us_per_frame = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                       FRAMES;
        for (int i = 1; i < level.num_characters; ++i) {
            characters += level.characters[i] && !level.characters[i]->client && level.characters[i]->name_index >= 0;
        }
    }
    state.counters["us_per_frame"] = us_per_frame;
    state.counters["story_characters"] = characters;
    state.counters["hook_calls_per_frame"] = static_cast<double>(hook_calls) / FRAMES;
}
BENCHMARK(BM_SkidrowTalkingFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
