// Debris and light sources in the physics hall: the cost of a game frame
// with 200 fading debris pieces in the air, of one light pick among 512
// sources of which 100 reach the entity, and of picking the lights of 200
// lit characters in one frame. The game library runs on the fake engine of
// its tests with a real collision world.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "support/fake_engine.h"
#include "bench/support/game_hall.h"

namespace {

void NoMove(PlayerMove*) {}

// 512 sources over the hall, 3 m above the floor; the first 100 lie within
// 250 units of `centre`, the rest far away from it.
void PlaceSources(const Vector3& centre) {
    level.light_source_count = 0;
    for (int i = 0; i < MAX_LIGHT_SOURCES; ++i) {
        Vector3 at;
        if (i < 100) {
            at = {centre[0] - 240.0f + static_cast<float>(i % 10) * 48.0f,
                  centre[1] - 240.0f + static_cast<float>(i / 10) * 48.0f, 300.0f};
        } else {
            at = {-1000.0f + static_cast<float>(i % 20) * 16.0f, -1000.0f + static_cast<float>(i / 20) * 16.0f,
                  300.0f};
        }
        level.light_origins[i] = at;
        level.light_colours[i] = {1.0f, 1.0f, 1.0f};
        level.light_intensities[i] = i < 100 ? 600.0f : 200.0f;
        level.light_styles[i] = 0;
        level.light_source_count = i + 1;
    }
}

void BM_FramesWithFadingPieces(benchmark::State& state) {
    GameExports* exports = BenchHall_Start(1, NoMove, {{"maxentities", "1024"}});
    const int pieces = static_cast<int>(state.range(0));
    const auto top_up = [&] {
        int live = 0;
        for (int i = 0; i < exports->num_edicts; ++i) {
            const Edict* e = &g_edicts[i];
            live += e->in_use && e->classname && e->die && e->misstime > 0 && e->movetype == MOVETYPE_BOUNCE;
        }
        for (; live < pieces; ++live) {
            Edict src{};
            src.velocity = {0, 0, 100};
            Misc_ThrowDebris(&src, "models/props/glass/glass1.md2", 1.0f,
                             Vector3{static_cast<float>(live % 20) * 40.0f - 400.0f,
                                     static_cast<float>(live / 20) * 40.0f - 400.0f, 200.0f});
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        top_up();
        state.ResumeTiming();
        exports->run_frame();
    }
    exports->shutdown_game();
}
BENCHMARK(BM_FramesWithFadingPieces)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LightPick(benchmark::State& state) {
    GameExports* exports = BenchHall_Start(1, NoMove);
    const Vector3 centre = {-380.0f, -200.0f, 24.0f};
    PlaceSources(centre);
    Edict* lit = ED_Alloc();
    lit->classname = "lit";
    lit->s.origin = centre;
    lit->view_height = 24;
    for (auto _ : state) {
        Light_PickNearestForEntity(lit);
        benchmark::DoNotOptimize(lit->s.lights.count);
    }
    exports->shutdown_game();
}
BENCHMARK(BM_LightPick)->Unit(benchmark::kMicrosecond);

void BM_LightsOfLitCharacters(benchmark::State& state) {
    GameExports* exports = BenchHall_Start(1, NoMove, {{"maxentities", "1024"}});
    PlaceSources({-380.0f, -200.0f, 24.0f});
    std::vector<Edict*> characters;
    for (int i = 0; i < 200; ++i) {
        Edict* e = ED_Alloc();
        e->classname = "lit";
        e->s.origin = {-900.0f + static_cast<float>(i % 20) * 90.0f, -900.0f + static_cast<float>(i / 20) * 90.0f,
                       24.0f};
        e->view_height = 24;
        characters.push_back(e);
    }
    for (auto _ : state) {
        for (Edict* e : characters) {
            Light_PickNearestForEntity(e);
        }
        benchmark::DoNotOptimize(characters.front()->s.lights.count);
    }
    exports->shutdown_game();
}
BENCHMARK(BM_LightsOfLitCharacters)->Unit(benchmark::kMillisecond);

}  // namespace
