// Route nodes in the physics hall (the game library with the fake engine of
// its tests and a real collision world): loading a full set of 700 nodes
// from its file, growing every route of a full set again from its links in
// 1000-step slices, and joining a node into a set of 699 with 100 nodes in
// its grid cells.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/services/nav_services.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"

namespace {

constexpr const char* MAP = "nav_bench";

std::string BaseFolder() {
    static const std::string base = [] {
        std::atexit([] { std::filesystem::remove_all("/tmp/bv-nav-bench-" + std::to_string(getpid())); });
        const std::string path = "/tmp/bv-nav-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return base;
}

// A fresh game in the hall with an empty route-node set.
void StartHall() {
    static GameExports* exports = nullptr;
    if (exports) {
        exports->shutdown_game();
    }
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("basedir", BaseFolder().c_str());
    Fake_SetCvar("nav_dynamic", "1");
    exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_GAME_BENCH_MAP_DIR) + "/phys_hall.bsp");
    CmWorld_ClearLinks();
    // The level would load the set an earlier case saved: the hall starts
    // without one.
    std::error_code ec;
    std::filesystem::remove(BaseFolder() + "/main/navdata/" + MAP + ".nav", ec);
    exports->spawn_map_entities(MAP, "{ \"classname\" \"worldspawn\" }\n", "");
    level.time = 100.0f;
}

// 700 nodes on a 75-unit grid over the hall's floor.
void FillHall(int count) {
    for (int i = 0; i < count; ++i) {
        const Vector3 at = {-975.0f + static_cast<float>(i % 27) * 75.0f,
                            -975.0f + static_cast<float>(i / 27) * 75.0f, 24.125f};
        NAV_CreateNode(nullptr, at, Vector3{}, 0, -1, 0);
    }
}

void BM_LoadNodes700(benchmark::State& state) {
    StartHall();
    FillHall(NAV_MAX_NODES);
    if (!NAV_SaveNodes(level.node_set, MAP)) {
        state.SkipWithError("could not write the route file");
        return;
    }
    const std::string path = BaseFolder() + "/main/navdata/" + MAP + ".nav";
    const auto bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        NAV_LoadNodes(level.node_set, MAP);
        benchmark::DoNotOptimize(level.node_set->count);
    }
    state.counters["nodes"] = level.node_set->count;
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadNodes700)->Unit(benchmark::kMillisecond);

// Routes grow from the links in slices of nav_optimize steps, a game frame
// apart, until a whole pass of slices improves nothing.
void BM_RebuildRoutes700(benchmark::State& state) {
    StartHall();
    FillHall(NAV_MAX_NODES);
    Fake_SetCvar("nav_optimize", "1000");
    const int n = level.node_set->count;
    // A pass visits every pair and every visible node of each source.
    const long pass_steps = static_cast<long>(n) * n + static_cast<long>(n) * n * NAV_MAX_VISIBLE;
    const long quiet_slices = pass_steps / 1000 + 1;
    long slices = 0;
    double slice_seconds = 0.0;
    for (auto _ : state) {
        NAV_RebuildRoutes(level.node_set);
        slices = 0;
        long quiet = 0;
        long last_improving = 0;
        const auto start = std::chrono::steady_clock::now();
        while (quiet < quiet_slices) {
            level.time += 0.1f;
            ++slices;
            if (NAV_OptimizeStep(level.node_set)) {
                quiet = 0;
                last_improving = slices;
            } else {
                ++quiet;
            }
        }
        slice_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slices = last_improving;
    }
    state.counters["slices_until_settled"] = static_cast<double>(slices);
    state.counters["us_per_slice"] = slice_seconds * 1e6 / static_cast<double>(slices + quiet_slices);
}
BENCHMARK(BM_RebuildRoutes700)->Unit(benchmark::kMillisecond)->Iterations(1);

// Takes the newest node out again: its grid links (at the front of its
// cells), its place in other nodes' visible lists and the count.
void RemoveNewest(NavNodeSet* set) {
    NavNode* node = set->nodes[set->count - 1];
    for (NavGridLink*& head : set->grid) {
        if (head && head->node == node) {
            NavGridLink* link = head;
            head = head->next;
            g_engine.tag_free(link);
        }
    }
    for (int i = 0; i < set->count - 1; ++i) {
        NavNode* other = set->nodes[i];
        if (other->visible_count > 0 && other->visible[other->visible_count - 1] == node->index) {
            other->visible[--other->visible_count] = -1;
        }
    }
    set->nodes[set->count - 1] = nullptr;
    --set->count;
    g_engine.tag_free(node);
}

void BM_CreateNodeInto699(benchmark::State& state) {
    StartHall();
    // 100 nodes in a 10 x 10 block around the middle, all in its grid cell.
    for (int i = 0; i < 100; ++i) {
        NAV_CreateNode(nullptr, {-135.0f + static_cast<float>(i % 10) * 30.0f,
                                 -135.0f + static_cast<float>(i / 10) * 30.0f, 24.125f},
                       Vector3{}, 0, -1, 0);
    }
    // 599 more away from it.
    for (int i = 0; level.node_set->count < NAV_MAX_NODES - 1; ++i) {
        const Vector3 at = {-975.0f + static_cast<float>(i % 27) * 75.0f,
                            -975.0f + static_cast<float>(i / 27) * 75.0f, 24.125f};
        if (at[0] > -450.0f && at[0] < 450.0f && at[1] > -450.0f && at[1] < 450.0f) {
            continue;
        }
        NAV_CreateNode(nullptr, at, Vector3{}, 0, -1, 0);
    }
    int in_cell = 0;
    for (NavGridLink* l = level.node_set->grid[16 * NAV_GRID_CELLS + 16]; l; l = l->next) {
        ++in_cell;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        NavNode* node = NAV_CreateNode(nullptr, {5, 5, 24.125f}, Vector3{}, 0, -1, 0);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!node) {
            state.SkipWithError("the set was full");
            return;
        }
        RemoveNewest(level.node_set);
    }
    state.counters["nodes_before"] = level.node_set->count;
    state.counters["in_its_cell"] = in_cell;
}
BENCHMARK(BM_CreateNodeInto699)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
