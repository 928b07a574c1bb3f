/*
 * Starts, drives and stops the game library for each test. SetUp goes through Restart, which
 * resets the fake engine before it asks the game for its entry points; the other helpers need the
 * exports pointer this sets.
 */
#include "support/game_fixture.h"
#include "shared/shared_testing.h"

#include <cstring>

void GameTest::SetUp() {
    Restart({});
}

void GameTest::TearDown() {
    if (exports) {
        exports->shutdown_game();
        exports = nullptr;
    }
}

// The old game shuts down while its memory still exists. Variables and the random seed are set
// before init_game, and vars may override maxclients.
void GameTest::Restart(const CvarList& vars) {
    TearDown();
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    for (const auto& [name, value] : vars) {
        Fake_SetCvar(name, value);
    }
    Com_SeedRandom(1);
    exports = GetGameAPI(services);
    exports->init_game();
}

void GameTest::Spawn(const std::string& text, const char* map, const char* spawn_point) {
    exports->spawn_map_entities(map, text.c_str(), spawn_point);
}

void GameTest::RunFrames(int n) {
    for (int i = 0; i < n; ++i) {
        exports->run_frame();
    }
}

// The search starts just after from, so passing each result back visits every match once, as
// CountClass does.
Edict* GameTest::FindClass(const char* classname, Edict* from) {
    for (int i = from ? G_EntityNumber(from) + 1 : 0; i < exports->num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (e->in_use && e->classname && std::strcmp(e->classname, classname) == 0) {
            return e;
        }
    }
    return nullptr;
}

int GameTest::CountClass(const char* classname) {
    int n = 0;
    for (Edict* e = FindClass(classname); e; e = FindClass(classname, e)) {
        ++n;
    }
    return n;
}

std::string EntityBlock(const std::string& classname, const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text = "{\n  \"classname\" \"" + classname + "\"\n";
    for (const auto& [key, value] : keys) {
        text += "  \"" + key + "\" \"" + value + "\"\n";
    }
    return text + "}\n";
}
