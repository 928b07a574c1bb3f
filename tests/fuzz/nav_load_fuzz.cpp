// libFuzzer target for the route-node file reader: the bytes are a whole
// file. A refused file leaves the set empty; an accepted one must survive
// the route tidying and write back out. Nothing may crash or read outside
// its buffers, whatever the bytes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/services/nav_services.h"
#include "support/fake_engine.h"

namespace {

GameExports* Start() {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("basedir", "/nonexistent");
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    exports->spawn_map_entities("fuzz", "{ \"classname\" \"worldspawn\" }\n", "");
    // With NAV_FUZZ_SEEDS set, a good file of a few joined nodes goes there
    // first to seed the corpus.
    if (const char* seeds = std::getenv("NAV_FUZZ_SEEDS")) {
        for (int i = 0; i < 20; ++i) {
            const Vector3 at = {static_cast<float>(i % 5) * 30.0f, static_cast<float>(i / 5) * 30.0f, 0.0f};
            NAV_CreateNode(nullptr, at, Vector3{}, i % 7 == 3 ? NAV_NODE_DUCKING : 0, -1, 0);
        }
        std::vector<uint8_t> bytes;
        NAV_EncodeNodes(level.node_set, bytes);
        std::ofstream(std::string(seeds) + "/nodes.seed", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return exports;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameExports* exports = Start();
    (void)exports;
    NavNodeSet* set = level.node_set;
    const char* error = nullptr;
    if (!NAV_DecodeNodes(set, data, size, &error)) {
        if (set->count != 0) __builtin_trap();
        return 0;
    }
    level.time += 10.0f;
    for (int i = 0; i < 3; ++i) {
        NAV_OptimizeStep(set);
    }
    std::vector<uint8_t> out;
    NAV_EncodeNodes(set, out);
    const size_t n = static_cast<size_t>(set->count);
    if (out.size() != NAV_FILE_HEADER + n * (NAV_FILE_RECORD + (n + 1) / 2)) __builtin_trap();
    return 0;
}
