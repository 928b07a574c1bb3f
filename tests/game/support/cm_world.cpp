/*
 * Answers the fake engine's world services from a real compiled map. CmWorld_Load reads the map
 * into the collision model, builds an empty area tree over its bounds and installs the functions
 * here as hooks. Link then works out an entity's world box and files it in a node, and AreaEdicts
 * walks the nodes a box reaches. Trace and Contents ask the map first and then the entities
 * AreaEdicts finds. They share one node array, where a node_count of zero means no tree is built;
 * entities must be linked again after a rebuild.
 */
#include "support/cm_world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "game/base/game.h"
#include "support/fake_engine.h"

#ifndef BV_FIXTURE_DIR
#error "BV_FIXTURE_DIR must name the folder of the compiled fixtures"
#endif

namespace {

// The area tree: the world box halved four times along its longer side;
// each entity sits in the deepest node that holds its whole box.
constexpr int AREA_DEPTH = 4;
// Depths 0 to 4 give 1 + 2 + 4 + 8 + 16 = 31 nodes, so a deeper tree needs a larger array.
constexpr int AREA_NODES = 32;

// The two list heads live inside the node and point at themselves when empty, so a built node must
// stay where it is.
struct AreaNode {
    int axis;                  // -1 for a leaf node
    float dist;
    AreaNode* children[2];     // [0] above dist, [1] below
    AreaLink triggers;
    AreaLink solids;
};

std::array<AreaNode, AREA_NODES> nodes;
int node_count;
InlineModel* world_model;
long trace_count;

void ClearLink(AreaLink* l) {
    l->prev = l->next = l;
}

// The null pointers left in the link are how Unlink knows the entity is in no list.
void RemoveLink(AreaLink* l) {
    l->next->prev = l->prev;
    l->prev->next = l->next;
    l->prev = l->next = nullptr;
}

// Given a list head as before, this appends at the tail. before->prev has to be read before the
// last line overwrites it.
void InsertLinkBefore(AreaLink* l, AreaLink* before) {
    l->next = before;
    l->prev = before->prev;
    l->prev->next = l;
    l->next->prev = l;
}

// Steps back from the embedded link to the entity that holds it, which relies on area_link having
// the same offset in Edict as in EdictHeader.
Edict* EdictOfLink(AreaLink* l) {
    return reinterpret_cast<Edict*>(reinterpret_cast<uint8_t*>(l) - offsetof(EdictHeader, area_link));
}

// Takes the next free slot, so the first call after a reset makes nodes[0] the root. A box 1024
// long in x and 512 in y, starting at 0, splits at x = 512; equal sides split y, and z is not
// split.
AreaNode* BuildNode(int depth, const Vector3& mins, const Vector3& maxs) {
    AreaNode* node = &nodes[static_cast<size_t>(node_count++)];
    ClearLink(&node->triggers);
    ClearLink(&node->solids);
    if (depth == AREA_DEPTH) {
        node->axis = -1;
        node->children[0] = node->children[1] = nullptr;
        return node;
    }
    node->axis = maxs[0] - mins[0] > maxs[1] - mins[1] ? 0 : 1;
    const size_t a = static_cast<size_t>(node->axis);
    node->dist = 0.5f * (maxs[a] + mins[a]);
    Vector3 maxs_below = maxs;
    Vector3 mins_above = mins;
    maxs_below[a] = mins_above[a] = node->dist;
    node->children[0] = BuildNode(depth + 1, mins_above, maxs);
    node->children[1] = BuildNode(depth + 1, mins, maxs_below);
    return node;
}

// Empties the lists but leaves each entity's own area_link as it was, so links from the old tree
// have to be cleared separately.
void ClearTree() {
    node_count = 0;
    const Vector3 zero{0, 0, 0};
    BuildNode(0, world_model ? world_model->mins : zero, world_model ? world_model->maxs : zero);
}

bool Overlaps(const Edict* e, const Vector3& mins, const Vector3& maxs) {
    for (int i = 0; i < 3; ++i) {
        if (e->abs_min[i] > maxs[i] || e->abs_max[i] < mins[i]) {
            return false;
        }
    }
    return true;
}

// Fills list with at most maximum entities and returns the count, without telling a full list from
// a cut one. A kind other than AREA_TRIGGERS reads the solids.
int AreaEdicts(const Vector3& mins, const Vector3& maxs, Edict** list, int maximum, int kind) {
    if (!list || maximum <= 0 || node_count == 0) {
        return 0;
    }
    int count = 0;
    // Walk the nodes the box reaches (depth-first with an explicit stack).
    std::array<AreaNode*, AREA_NODES> stack;
    int top = 0;
    stack[static_cast<size_t>(top++)] = &nodes[0];
    while (top > 0) {
        AreaNode* node = stack[static_cast<size_t>(--top)];
        AreaLink* head = kind == AREA_TRIGGERS ? &node->triggers : &node->solids;
        for (AreaLink* l = head->next; l != head; l = l->next) {
            Edict* e = EdictOfLink(l);
            // An entity can turn SOLID_NOT after it was filed and stays in its list until it is
            // linked again.
            if (e->solid == SOLID_NOT || !Overlaps(e, mins, maxs)) {
                continue;
            }
            if (count == maximum) {
                return count;
            }
            list[count++] = e;
        }
        if (node->axis == -1) {
            continue;
        }
        const size_t a = static_cast<size_t>(node->axis);
        // Strict tests are enough because Link sends a box down only when it clears the plane.
        // With the plane at 512, a query starting at 512 cannot meet a box filed below, which ends
        // under 512.
        if (mins[a] < node->dist) {
            stack[static_cast<size_t>(top++)] = node->children[1];
        }
        if (maxs[a] > node->dist) {
            stack[static_cast<size_t>(top++)] = node->children[0];
        }
    }
    return count;
}

void Unlink(Edict* ent) {
    if (ent->area_link.prev) {
        RemoveLink(&ent->area_link);
    }
}

// Unlinking comes first, so an entity no longer in use also leaves its list. A SOLID_NOT entity
// still gets its size, box and link_count updated, but is not filed.
void Link(Edict* ent) {
    Unlink(ent);
    if (ent == g_edicts || !ent->in_use) {
        return;   // the world is never linked
    }
    for (int i = 0; i < 3; ++i) {
        ent->size[i] = ent->maxs[i] - ent->mins[i];
    }
    const bool rotated =
        ent->solid == SOLID_BSP && (ent->s.angles[0] != 0 || ent->s.angles[1] != 0 || ent->s.angles[2] != 0);
    // A turned brush model gets a cube around its origin that is the same for every angle. Mins
    // (-8, -64, 0) and maxs (8, 64, 32) give a radius of 64.
    if (rotated) {
        float radius = 0;
        for (int i = 0; i < 3; ++i) {
            radius = std::max({radius, std::fabs(ent->mins[i]), std::fabs(ent->maxs[i])});
        }
        for (int i = 0; i < 3; ++i) {
            ent->abs_min[i] = ent->s.origin[i] - radius;
            ent->abs_max[i] = ent->s.origin[i] + radius;
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            ent->abs_min[i] = ent->s.origin[i] + ent->mins[i];
            ent->abs_max[i] = ent->s.origin[i] + ent->maxs[i];
        }
    }
    for (int i = 0; i < 3; ++i) {
        ent->abs_min[i] -= 1;   // touching boxes count as overlapping
        ent->abs_max[i] += 1;
    }
    ent->link_count++;
    if (ent->solid == SOLID_NOT) {
        return;
    }
    if (node_count == 0) {
        ClearTree();
    }
    AreaNode* node = &nodes[0];
    // Stops at the first plane the box touches or straddles: with the plane at 512, a box from 513
    // to 540 goes to child 0, while one from 500 to 530 stays.
    while (node->axis != -1) {
        const size_t a = static_cast<size_t>(node->axis);
        if (ent->abs_min[a] > node->dist) {
            node = node->children[0];
        } else if (ent->abs_max[a] < node->dist) {
            node = node->children[1];
        } else {
            break;
        }
    }
    InsertLinkBefore(&ent->area_link, ent->solid == SOLID_TRIGGER ? &node->triggers : &node->solids);
}

// The collision hull of an entity: its inline model, or a box of its size.
int ClipHull(const Edict* ent) {
    // Model indices start at 1, so index 3 names models[2]. Callers pass the returned node
    // straight to the collision model before asking for another.
    if (ent->solid == SOLID_BSP) {
        const int index = ent->s.model_index;
        const auto& models = Fake().models;
        if (index < 1 || static_cast<size_t>(index) > models.size() || models[static_cast<size_t>(index - 1)][0] != '*') {
            throw std::runtime_error("a brush entity without an inline model");
        }
        return CM_InlineModel(models[static_cast<size_t>(index - 1)].c_str())->head_node;
    }
    return CM_SetBoxTree(ent->mins, ent->maxs);
}

// A null mins_in or maxs_in counts as zero, so leaving out both traces a point. The world is the
// reported entity unless a linked one replaces it.
TraceResult Trace(const Vector3& start, const Vector3* mins_in, const Vector3* maxs_in, const Vector3& end,
                  Edict* pass, int mask) {
    ++trace_count;
    const Vector3 zero{0, 0, 0};
    const Vector3& mins = mins_in ? *mins_in : zero;
    const Vector3& maxs = maxs_in ? *maxs_in : zero;

    TraceResult result = CM_TraceBox(start, end, mins, maxs, 0, mask);
    result.entity = g_edicts;
    if (result.fraction == 0) {
        return result;
    }
    Vector3 box_min;
    Vector3 box_max;
    // The box covers the whole move plus one unit: x from 0 to 100 with a hull of -16 to 16 gives
    // -17 to 117.
    for (int i = 0; i < 3; ++i) {
        box_min[i] = std::min(start[i], end[i]) + mins[i] - 1;
        box_max[i] = std::max(start[i], end[i]) + maxs[i] + 1;
    }
    std::array<Edict*, MAX_EDICTS> touched;
    const int count = AreaEdicts(box_min, box_max, touched.data(), MAX_EDICTS, AREA_SOLID);
    for (int i = 0; i < count; ++i) {
        Edict* touch = touched[static_cast<size_t>(i)];
        if (touch->solid == SOLID_NOT || touch == pass) {
            continue;
        }
        if (result.all_solid) {
            return result;
        }
        // An entity and its owner do not block each other, whichever of the two is moving.
        if (pass && (touch->owner == pass || pass->owner == touch)) {
            continue;
        }
        if (!(mask & CONTENTS_DEADMONSTER) && (touch->server_flags & SERVER_FLAG_DEAD_CHARACTER)) {
            continue;
        }
        const Vector3& angles = touch->solid == SOLID_BSP ? touch->s.angles : zero;
        TraceResult tr =
            CM_TraceBoxRotated(start, end, mins, maxs, ClipHull(touch), mask, touch->s.origin, angles);
        // On equal fractions the earlier hit stays, unless the new one starts inside the entity.
        const bool replaces =
            tr.all_solid || tr.fraction < result.fraction || (tr.start_solid && tr.fraction <= result.fraction);
        if (replaces) {
            tr.entity = touch;
            // Having started in something solid must survive a later, nearer hit that did not.
            const int had_start_solid = result.start_solid;
            result = tr;
            if (had_start_solid) {
                result.start_solid = 1;
            }
        } else if (tr.start_solid) {
            result.start_solid = 1;
        }
    }
    return result;
}

int Contents(const Vector3& point) {
    int contents = CM_ContentsAtPoint(point, 0);
    std::array<Edict*, MAX_EDICTS> touched;
    const int count = AreaEdicts(point, point, touched.data(), MAX_EDICTS, AREA_SOLID);
    for (int i = 0; i < count; ++i) {
        const Edict* e = touched[static_cast<size_t>(i)];
        contents |= CM_ContentsAtPointRotated(point, ClipHull(e), e->s.origin, e->s.angles);
    }
    return contents;
}

// The hook runs after the name is registered, so ClipHull can find the model by index. Other names
// leave the box alone and do not link.
void SetModel(Edict* ent, const char* name) {
    if (name[0] != '*') {
        return;
    }
    const InlineModel* model = CM_InlineModel(name);
    ent->mins = model->mins;
    ent->maxs = model->maxs;
    Link(ent);
}

}  // namespace

std::string CmWorld_FixtureMap(const char* name) {
    return std::string(BV_FIXTURE_DIR) + "/maps/" + name + ".bsp";
}

std::string CmWorld_GameMap(const char* name) {
    return std::string(BV_FIXTURE_DIR) + "/game_maps/" + name + ".bsp";
}

void CmWorld_Load(const std::string& path) {
    // One read of the whole file: the world tests load a level per case.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    // The file was opened at its end, so the read position is its size.
    std::vector<uint8_t> bytes(static_cast<size_t>(file.tellg()));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read " + path);
    }
    CM_ClearMap();
    unsigned checksum = 0;
    // ClearTree below splits this model's bounds, so the map has to be loaded first.
    world_model = CMod_LoadFromBuffer(path.c_str(), bytes.data(), static_cast<int>(bytes.size()), &checksum);
    trace_count = 0;
    ClearTree();

    FakeEngine& fake = Fake();
    fake.trace = Trace;
    fake.entities_in_box = AreaEdicts;
    fake.contents = Contents;
    fake.link = Link;
    fake.unlink = Unlink;
    fake.set_model = SetModel;
}

// Nulling the links keeps the next Link from unhooking an entity through pointers into the old
// lists.
void CmWorld_ClearLinks() {
    ClearTree();
    if (g_edicts) {
        for (int i = 0; i < g_exports.num_edicts; ++i) {
            g_edicts[i].area_link = AreaLink{nullptr, nullptr};
        }
    }
}

const InlineModel* CmWorld_Model() {
    return world_model;
}

long CmWorld_TraceCount() {
    return trace_count;
}
