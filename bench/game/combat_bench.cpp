// Shots and splash: one bullet with a located hit on a deathmatch player on
// the sample map (a hit and a miss), and radius damage over 200 damageable
// entities within 360 units on the 2000-brush map. The game library runs on
// the fake engine of its tests with a real collision world.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "game/combat/combat.h"
#include "game/combat/fire.h"
#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

struct BoundsBlock {
    ObjectBoundsSet head;
    std::array<ObjectBoundsFrame, 1> frames;
};
std::array<BoundsBlock, 8> blocks;

GameExports* StartGame(const std::string& map_path, const char* map_name,
                       std::initializer_list<std::pair<const char*, const char*>> vars) {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "2");
    Fake_SetCvar("maxentities", "2048");
    for (const auto& [name, value] : vars) {
        Fake_SetCvar(name, value);
    }
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(map_path);
    CmWorld_ClearLinks();
    exports->spawn_map_entities(map_name, CM_EntityText(), "");
    return exports;
}

// A body of head, legs and torso boxes, like the player's models give.
void GiveBody(Edict* e) {
    const struct {
        int part;
        Vector3 mins;
        Vector3 maxs;
    } objects[] = {{0, {-6, -6, 28}, {6, 6, 40}}, {1, {-10, -10, -24}, {10, 10, 6}}, {2, {-12, -12, 6}, {12, 12, 28}}};
    g_object_bounds_count = 0;
    for (const auto& o : objects) {
        BoundsBlock& b = blocks[static_cast<size_t>(g_object_bounds_count)];
        b.head.frame_count = 1;
        b.frames[0] = {o.mins, o.maxs};
        g_object_bounds_table[g_object_bounds_count++] = &b.head;
        e->s.parts[o.part].model_index = 1;
        e->s.parts[o.part].object_bounds[0] = g_object_bounds_count;
    }
    e->s.frame = 0;
    e->scale = 1.0f;
}

Edict* Join(GameExports* exports, int slot, const char* name) {
    char info[MAX_INFO_STRING];
    std::snprintf(info, sizeof(info), "\\name\\%s\\skin\\male_thug/001\\ver\\120", name);
    Edict* e = &g_edicts[slot + 1];
    exports->client_connect(e, info);
    exports->client_begin(e);
    return e;
}

void BM_LocatedBullet(benchmark::State& state) {
    const bool hit = state.range(0) != 0;
    GameExports* exports = StartGame(std::string(BV_CONTENT_MAP_DIR) + "/sample.bsp", "sample",
                                     {{"deathmatch", "1"}, {"dm_locational_damage", "1"}});
    Edict* shooter = Join(exports, 0, "Alice");
    Edict* target = Join(exports, 1, "Bob");
    // Face to face, 200 units apart, in the east room north of the pillar
    // and the item rows; the miss strikes the dividing wall.
    shooter->s.origin = {100, 200, 24};
    target->s.origin = {300, 200, 24};
    target->s.angles = {0, 180, 0};
    g_engine.link_entity(shooter);
    g_engine.link_entity(target);
    GiveBody(target);
    const Vector3 start = {shooter->s.origin[0], shooter->s.origin[1], shooter->s.origin[2] + 22};
    const Vector3 aim = hit ? Vector3{1, 0, 0} : Vector3{-1, 0, 0};
    for (auto _ : state) {
        target->health = 1000000;
        Fire_Bullet(shooter, start, aim, 10, 2, 300, 500, MOD_PISTOL);
        Fake().multicasts.clear();
        Fake().sounds.clear();
    }
    if (hit && target->health == 1000000) {
        state.SkipWithError("the shot missed");
    }
    // A body hit counts half again: 15 from 10.
    state.counters["damage"] = 1000000 - target->health;
    state.SetLabel(hit ? "hit" : "miss");
    exports->shutdown_game();
}
BENCHMARK(BM_LocatedBullet)->Arg(1)->Arg(0);

void BM_RadiusDamage(benchmark::State& state) {
    GameExports* exports = StartGame(CmWorld_FixtureMap("bench2000"), "bench2000", {});
    // Free spots within 320 units of the middle of the first room.
    const Vector3 centre = {0, 0, 64};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(-220.0f, 220.0f);
    std::vector<Edict*> victims;
    for (int attempt = 0; victims.size() < 200 && attempt < 100000; ++attempt) {
        const Vector3 at = {centre[0] + spread(rng), centre[1] + spread(rng), centre[2] + spread(rng) * 0.2f};
        if (Vec_Distance(at, centre) > 320.0f) {
            continue;
        }
        const Vector3 mins = {-16, -16, -24};
        const Vector3 maxs = {16, 16, 32};
        if (g_engine.trace_box(at, &mins, &maxs, at, nullptr, CONTENTS_SOLID).start_solid) {
            continue;
        }
        Edict* e = ED_Alloc();
        e->s.origin = at;
        e->mins = mins;
        e->maxs = maxs;
        e->solid = SOLID_BBOX;
        e->movetype = MOVETYPE_STEP;
        e->damage_mode = 1;
        e->mass = 200;
        g_engine.link_entity(e);
        victims.push_back(e);
    }
    Edict* bomb = ED_Alloc();
    bomb->s.origin = centre;
    long hurt = 0;
    for (auto _ : state) {
        for (Edict* e : victims) {
            e->health = 1000000;
            e->velocity = {0, 0, 0};
        }
        Combat_RadiusDamage(bomb, bomb, 100, nullptr, 360, MOD_GRENADE_SPLASH);
        Fake().multicasts.clear();
        hurt = 0;
        for (const Edict* e : victims) {
            hurt += e->health < 1000000;
        }
    }
    state.counters["entities"] = static_cast<double>(victims.size());
    state.counters["hurt"] = static_cast<double>(hurt);
    exports->shutdown_game();
}
BENCHMARK(BM_RadiusDamage);

}  // namespace
