#pragma once
// The renderers' pool of particle effects: which entry a new effect takes and
// when a live one ends. Every renderer keeps these rules, so the counts the
// patch library reads agree whichever renderer runs. An entry has `used`,
// `start` (scene time of its first scene, -1 before) and `life` (seconds).
#include <iterator>

// A pool entry for an effect born now: a free one, or the oldest.
template <class Pool>
auto& RefEffect_Take(Pool& pool) {
    for (auto& e : pool)
        if (!e.used) return e;
    auto* slot = &*std::begin(pool);
    for (auto& e : pool)
        if (e.start < slot->start) slot = &e;
    return *slot;
}

// A live effect at a scene's time: its first scene starts it; once its age
// (as `age_of` gives it from the time since the start) passes its life, and
// it has been in at least one scene, it is freed and false is returned.
template <class Effect, class AgeOf>
bool RefEffect_LivesOn(Effect& e, float now, AgeOf age_of) {
    if (e.start < 0) e.start = now;
    if (age_of(now - e.start) > e.life && e.start != now) {
        e.used = false;
        return false;
    }
    return true;
}
