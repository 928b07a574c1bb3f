// The scene both renderers' counter tests draw: three entities, two lights,
// five particles and four weather particles at 640 x 480, and the check of
// the counts the renderer's patch record holds after each scene.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "shared/ref_api.h"

namespace reftest {

struct CountedScene {
    RefEntity entities[3] = {};
    SceneLight lights[2] = {};
    SceneParticle particles[5] = {}, weather[4] = {};
    RefDefinition view{};

    CountedScene() {
        view.width = 640;
        view.height = 480;
        view.fov_x = 90;
        view.fov_y = 73.74f;
        view.entity_count = 3;
        view.entities = entities;
        view.light_count = 2;
        view.lights = lights;
        view.particle_count = 5;
        view.particles = particles;
        view.weather_count = 4;
        view.weather = weather;
    }
    CountedScene(const CountedScene&) = delete;
    CountedScene& operator=(const CountedScene&) = delete;
};

// A scene's time and the effects still alive after it.
struct CountStep {
    float time;
    int live;
};

// Draws the scene at each step's time (`draw` wraps the renderer's frame
// around it) and checks the counts: one scene more each time, everything the
// scene held, both particle lists, and the live effects.
inline void ExpectCountsPerScene(const RefPatchRecord& record, CountedScene& scene,
                                 std::initializer_list<CountStep> steps,
                                 const std::function<void(const RefDefinition*)>& draw) {
    int scenes = record.counters.scenes;
    for (const CountStep& s : steps) {
        scene.view.time = s.time;
        draw(&scene.view);
        const RefPatchCounters& n = record.counters;
        EXPECT_EQ(n.scenes, ++scenes) << s.time;
        EXPECT_EQ(n.entities, 3) << s.time;
        EXPECT_EQ(n.lights, 2) << s.time;
        EXPECT_EQ(n.particles, 9) << s.time;
        EXPECT_EQ(n.effects, s.live) << s.time;
    }
}

}  // namespace reftest
