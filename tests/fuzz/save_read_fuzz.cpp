// libFuzzer target for the game library's saved-game readers: the first
// byte chooses the level file or the game file, the rest is the file. A
// refused file raises the game error (caught here); nothing may crash or
// read outside its buffers, whatever the bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/level/save.h"
#include "support/fake_engine.h"

namespace {

GameExports* Start() {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "2");
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    exports->spawn_map_entities("fuzz", "{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"info_notnull\" }\n", "");
    // With SAVE_FUZZ_SEEDS set, a good level file and game file of this
    // build go there first (with their selector byte) to seed the corpus.
    if (const char* seeds = std::getenv("SAVE_FUZZ_SEEDS")) {
        const std::string dir = seeds;
        const struct {
            const char* name;
            char selector;
        } files[] = {{"level", 0}, {"game", 1}};
        for (const auto& file : files) {
            const std::string raw = dir + "/" + file.name + ".raw";
            if (file.selector) {
                Save_WriteGame(raw.c_str(), 1);
            } else {
                Save_WriteLevel(raw.c_str());
            }
            std::ifstream in(raw, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::ofstream(dir + "/" + file.name + ".seed", std::ios::binary) << file.selector << bytes;
            std::remove(raw.c_str());
        }
    }
    return exports;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameExports* exports = Start();
    static const std::string path = "/tmp/save_read_fuzz_" + std::to_string(getpid());
    if (size < 1) return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    try {
        if (data[0] & 1) {
            exports->read_game(path.c_str());
        } else {
            exports->read_level(path.c_str());
        }
    } catch (const GameErrorRaised&) {
    }
    return 0;
}
