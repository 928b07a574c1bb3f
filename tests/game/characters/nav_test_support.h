// Helpers of the route-node tests: the route course map with its own base
// folder, and nodes put straight into the level's set.
#pragma once

#include <filesystem>
#include <vector>

#include "game/base/game.h"
#include "game/services/nav_services.h"
#include "game/characters/characters_testing.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"

class NavTest : public WorldTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("nav");
        WorldTest::SetUp();
        UseBase();
        NAV_ResetOptimizer();
    }
    ~NavTest() override { std::filesystem::remove_all(base); }

    // The game's folders point at the test's base folder.
    void UseBase() {
        Fake_SetCvar("basedir", base.c_str());
        Fake_SetCvar("cddir", "");
        Fake_SetCvar("game", "");
    }

    void LoadCourse() {
        LoadGameMap("nav_course");
        Fake_SetCvar("nav_dynamic", "1");
    }

    NavNodeSet* Set() { return level.node_set; }

    // A node in the set that is neither joined nor routed (origin only).
    NavNode* RawNode(const Vector3& origin, int flags = 0) {
        NavNodeSet* set = level.node_set;
        auto* node = static_cast<NavNode*>(g_engine.tag_alloc(sizeof(NavNode), ZONE_TAG_GAME));
        node->index = set->count;
        node->origin = origin;
        node->flags = static_cast<uint16_t>(flags);
        node->paired = -1;
        for (int16_t& v : node->visible) v = -1;
        for (NavRoute& r : node->routes) r = {-1, 0};
        set->nodes[set->count++] = node;
        NAV_GridInsert(set, node);
        return node;
    }

    // Makes node `a` see node `b` (and `b` see `a`).
    static void See(NavNode* a, NavNode* b) {
        a->visible[a->visible_count++] = b->index;
        b->visible[b->visible_count++] = a->index;
    }

    NavNode* Create(const Vector3& origin, int flags = 0, int paired = -1) {
        return NAV_CreateNode(nullptr, origin, Vector3{}, flags, paired, 0);
    }

    std::filesystem::path NavFile(const char* folder, const char* map) const {
        return base / folder / "navdata" / (std::string(map) + ".nav");
    }

    std::filesystem::path base;
};
