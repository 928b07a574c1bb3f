// bvnav: the route writer. Runs a text list of route nodes through the
// game's route code against a compiled map and writes the level's route
// file (what the game loads from <game>/navdata/<map>.nav).
//
//   bvnav [-v] <map.bsp> <nodes.txt> <out.nav>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/services/nav_services.h"
#include "tools/nav/nav_host.h"
#include "tools/nav/nav_list.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: bvnav [-v] <map.bsp> <nodes.txt> <out.nav>\n");
    return 2;
}

bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    std::remove(temporary.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    bool verbose = false;
    if (arg < argc && std::strcmp(argv[arg], "-v") == 0) {
        verbose = true;
        ++arg;
    }
    if (argc - arg != 3) {
        return Usage();
    }
    const char* map_path = argv[arg];
    const char* list_path = argv[arg + 1];
    const std::string out_path = argv[arg + 2];

    g_engine = NavHost_Services(verbose);
    g_engine.cvar_set("nav_dynamic", "1");   // characters never block the writer's lines
    g_engine.cvar_set("nav_debug", verbose ? "1" : "0");
    std::string error;
    if (!NavHost_LoadMap(map_path, error)) {
        std::fprintf(stderr, "bvnav: %s\n", error.c_str());
        return 1;
    }
    std::ifstream list(list_path, std::ios::binary);
    if (!list) {
        std::fprintf(stderr, "bvnav: cannot read %s\n", list_path);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>()};

    // The world entity alone: nothing to tie nodes to while writing (the
    // game ties buttons and plats when it loads the file).
    Edict world{};
    world.in_use = 1;
    world.classname = "worldspawn";
    g_edicts = &world;
    g_exports.num_edicts = 1;

    auto* set = static_cast<NavNodeSet*>(g_engine.tag_alloc(sizeof(NavNodeSet), 0));
    NAV_InitNodeSet(set);
    if (!NavList_Build(text, set, error)) {
        std::fprintf(stderr, "bvnav: %s:%s\n", list_path, error.substr(5).c_str());
        return 1;
    }
    int alone = 0;
    for (int i = 0; i < set->count; ++i) {
        if (set->nodes[i]->visible_count == 0) {
            std::fprintf(stderr, "bvnav: warning: node %d (%g %g %g) sees no other node\n", i,
                         static_cast<double>(set->nodes[i]->origin[0]), static_cast<double>(set->nodes[i]->origin[1]),
                         static_cast<double>(set->nodes[i]->origin[2]));
            ++alone;
        }
    }
    std::vector<uint8_t> bytes;
    NAV_EncodeNodes(set, bytes);
    if (!WriteAtomic(out_path, bytes)) {
        std::fprintf(stderr, "bvnav: cannot write %s\n", out_path.c_str());
        return 1;
    }
    std::printf("bvnav: %s: %d nodes (%d alone), %zu bytes\n", out_path.c_str(), set->count, alone, bytes.size());
    return 0;
}
