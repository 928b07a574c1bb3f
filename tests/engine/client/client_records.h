// The client's records back to the zeroed state of a fresh process, for
// fixtures whose cases share one process. Keeps no memory: what the records
// pointed into (the zone, the variables) is reset by the layers' restart.
#pragma once

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/view/view.h"

namespace clrecords {

// A record as a fresh process has it; the copy is kept aside, as some records
// are too large for a temporary on the stack.
template <class T>
void Restore(T& record) {
    static const T pristine{};
    record = pristine;
}

inline void Reset() {
    Restore(cls);
    Restore(cl);
    for (ClientEntity& entity : cl_entities) Restore(entity);
    Restore(cl_vars);
    Restore(keys);
    Restore(con_state);
    Restore(scr_state);
    Restore(scr_graph);
    Restore(scr_vars);
    Restore(cl_view);
    Restore(view_scene);
    Restore(cl_ent_view);
}

}  // namespace clrecords
