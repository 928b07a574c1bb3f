// World links and area queries: every linked entity sits in one list of a
// fixed tree of area nodes that halves the world box four times, so box
// queries, traces and point contents look at only the entities near them.
// Linking also records the visibility clusters and map areas an entity
// touches and packs its box into the networked state for prediction.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/foundation/common.h"
#include "engine/server/server.h"

// Everything rests on the world box SV_LinkEntity computes from an entity's origin and size: it
// picks the tree node whose list holds the entity, and SV_AreaEdicts later tests against it. An
// entity that moved is therefore found at its old place until it is linked again.
// SV_ContentsAtPoint and SV_TraceBox ask the world model first, then merge in the answer of each
// solid entity the area query returns. The nodes and their count are shared by all of this, while
// the list links live inside the entities themselves.
int sv_contents_all_entities = 1;

namespace {

constexpr int kAreaDepth = 4;
// A full tree of depth 4 takes 1+2+4+8+16 = 31 nodes. BuildAreaNode does not check the limit, so a
// larger kAreaDepth needs a larger array.
constexpr int kAreaNodes = 32;
constexpr int kMaxLinkLeaves = 128;

struct AreaNode {
    int axis;              // 0 (x) or 1 (y); -1 for a leaf node
    float dist;
    AreaNode* children[2]; // [0] above dist, [1] below
    // Both lists are circular and these members are their heads: they mark where a walk ends and
    // belong to no entity.
    AreaLink trigger_list;
    AreaLink solid_list;
};

std::array<AreaNode, kAreaNodes> g_nodes;
// Zero means no tree is built yet: queries then find nothing, and SV_LinkEntity builds one on
// demand.
int g_node_count = 0;

void Link_Clear(AreaLink* l) { l->prev = l->next = l; }

// The nulled prev is how SV_UnlinkEntity and SV_LinkEntity recognise an entity that is in no list.
void Link_Remove(AreaLink* l) {
    l->next->prev = l->prev;
    l->prev->next = l->next;
    l->prev = l->next = nullptr;
}

// Given a list head, this appends at the tail. The old before->prev must be read before the last
// line overwrites it.
void Link_InsertBefore(AreaLink* l, AreaLink* before) {
    l->next = before;
    l->prev = before->prev;
    l->prev->next = l;
    l->next->prev = l;
}

// Steps back from the link embedded in an entity to the entity's header; a list head must never be
// passed in.
EdictHeader* HeadOfLink(AreaLink* l) {
    return reinterpret_cast<EdictHeader*>(reinterpret_cast<uint8_t*>(l) - offsetof(EdictHeader, area_link));
}

// Splits the longer of x and y at its middle, y on a tie, and never z. A box of x -1024..1024 and
// y -512..512 gets axis 0 and dist 0, with children[0] covering x 0..1024. The root is built first
// and so is always g_nodes[0].
AreaNode* BuildAreaNode(int depth, const Vector3& mins, const Vector3& maxs) {
    AreaNode* node = &g_nodes[static_cast<size_t>(g_node_count++)];
    Link_Clear(&node->trigger_list);
    Link_Clear(&node->solid_list);
    if (depth == kAreaDepth) {
        node->axis = -1;
        node->children[0] = node->children[1] = nullptr;
        return node;
    }
    const float size_x = maxs[0] - mins[0];
    const float size_y = maxs[1] - mins[1];
    node->axis = size_x > size_y ? 0 : 1;
    const size_t a = static_cast<size_t>(node->axis);
    node->dist = 0.5f * (maxs[a] + mins[a]);

    Vector3 mins1 = mins, maxs1 = maxs, mins2 = mins, maxs2 = maxs;
    maxs1[a] = mins2[a] = node->dist;
    node->children[0] = BuildAreaNode(depth + 1, mins2, maxs2);
    node->children[1] = BuildAreaNode(depth + 1, mins1, maxs1);
    return node;
}

bool Overlaps(const EdictHeader* h, const Vector3& mins, const Vector3& maxs) {
    // Boxes that only touch count as overlapping.
    return !(h->abs_min[0] > maxs[0] || h->abs_min[1] > maxs[1] || h->abs_min[2] > maxs[2] ||
             h->abs_max[0] < mins[0] || h->abs_max[1] < mins[1] || h->abs_max[2] < mins[2]);
}

struct AreaQuery {
    const Vector3& mins;
    const Vector3& maxs;
    Edict** list;
    int count;
    int maximum;
    int kind;
    bool full;
};

// The node's own list is tested before descending, because entities straddling its split hang here
// and not in a child.
void AreaEdicts_r(AreaNode* node, AreaQuery& q) {
    AreaLink* start = q.kind == AREA_SOLID ? &node->solid_list : &node->trigger_list;
    for (AreaLink* l = start->next; l != start; l = l->next) {
        EdictHeader* h = HeadOfLink(l);
        // SV_LinkEntity puts no SOLID_NOT entity in a list, but one may have become so since it
        // was linked.
        if (h->solid == SOLID_NOT) continue;
        if (!Overlaps(h, q.mins, q.maxs)) continue;
        // Only a match beyond the maximum counts as full, so exactly `maximum` matches give no
        // warning. The flag then ends the whole recursion.
        if (q.count == q.maximum) {
            if (!q.full) Com_Print("SV_AreaEdicts: MAXCOUNT\n");
            q.full = true;
            return;
        }
        q.list[q.count++] = reinterpret_cast<Edict*>(h);
    }
    if (node->axis == -1) return;
    const size_t a = static_cast<size_t>(node->axis);
    // Strict comparisons suffice: an entity below children[0] has abs_min beyond dist, so a query
    // ending exactly at dist cannot touch it. The other side mirrors this.
    if (q.maxs[a] > node->dist) AreaEdicts_r(node->children[0], q);
    if (q.full) return;
    if (q.mins[a] < node->dist) AreaEdicts_r(node->children[1], q);
}

// Packed box for the client's prediction: x, y and z in units of 8.
int PackSolid(const EdictHeader* h) {
    // 31 is free to mean a map model: a packed box has z and y of at least 1, so its smallest
    // value is 1024+32+1 = 1057.
    if (h->solid == SOLID_BSP) return 31;
    if (h->solid != SOLID_BBOX || (h->server_flags & SERVER_FLAG_DEAD_CHARACTER)) return 0;
    // With maxs x 16, mins z -24 and maxs z 32 this gives x 2, y 3 and z (32+32)/8 = 8, packed as
    // 8*1024 + 3*32 + 2 = 8290. Only maxs[0] stands for the width, so the other horizontal extents
    // are not sent.
    const int x = std::clamp(static_cast<int>(h->maxs[0] / 8), 1, 31);
    const int y = std::clamp(static_cast<int>(-h->mins[2] / 8), 1, 31);
    const int z = std::clamp(static_cast<int>((h->maxs[2] + 32) / 8), 1, 63);
    return z * 1024 + y * 32 + x;
}

// The collision hull of an entity: its map model, or a box of its size.
int EntityClipHull(const EdictHeader* h) {
    if (h->solid == SOLID_BSP) {
        const int index = h->s.model_index;
        const InlineModel* model = index > 0 && index < MAX_MODELS ? sv.models[index] : nullptr;
        // The model comes from map text: a bad one ends the level, not the program.
        if (!model) Com_RaiseError(ERROR_ABORT_GAME, "MOVETYPE_PUSH with a non bsp model");
        return model->head_node;
    }
    return CM_SetBoxTree(h->mins, h->maxs);
}

}  // namespace

// Call this before a level's entities are linked: it empties every list but leaves the links
// inside entities untouched.
void SV_ClearAreaTree() {
    g_node_count = 0;
    const InlineModel* world = sv.models[1];
    const Vector3 mins = world ? world->mins : Vector3{0, 0, 0};
    const Vector3 maxs = world ? world->maxs : Vector3{0, 0, 0};
    BuildAreaNode(0, mins, maxs);
}

void SV_UnlinkEntity(Edict* ent) {
    EdictHeader* h = SV_Head(ent);
    if (!h->area_link.prev) return;   // not linked
    Link_Remove(&h->area_link);
}

// Call again after changing an entity's origin, angles, size or solidity. The old link goes first,
// so an entity no longer in use ends up in no list.
void SV_LinkEntity(Edict* ent) {
    EdictHeader* h = SV_Head(ent);
    if (h->area_link.prev) SV_UnlinkEntity(ent);
    if (SV_NumForEdict(ent) == 0) return;   // the world is never linked
    if (!h->in_use) return;

    for (size_t k = 0; k < 3; ++k) h->size[k] = h->maxs[k] - h->mins[k];
    h->s.solid = PackSolid(h);

    const Vector3& origin = h->s.origin;
    // Only map models turn; boxes ignore their angles, as they do in SV_TraceBox.
    const bool rotated = h->solid == SOLID_BSP && (h->s.angles[0] != 0 || h->s.angles[1] != 0 || h->s.angles[2] != 0);
    if (rotated) {
        // Any rotation fits inside a cube of the largest extent.
        float radius = 0;
        for (size_t k = 0; k < 3; ++k) {
            radius = std::max(radius, std::fabs(h->mins[k]));
            radius = std::max(radius, std::fabs(h->maxs[k]));
        }
        for (size_t k = 0; k < 3; ++k) {
            h->abs_min[k] = origin[k] - radius;
            h->abs_max[k] = origin[k] + radius;
        }
    } else {
        for (size_t k = 0; k < 3; ++k) {
            h->abs_min[k] = origin[k] + h->mins[k];
            h->abs_max[k] = origin[k] + h->maxs[k];
        }
    }
    // Entities that only touch still overlap.
    for (size_t k = 0; k < 3; ++k) {
        h->abs_min[k] -= 1;
        h->abs_max[k] += 1;
    }

    h->cluster_count = 0;
    h->area = 0;
    h->area2 = 0;
    std::array<int, kMaxLinkLeaves> leaves;
    int top_node = 0;
    const int leaf_count = CM_BoxLeafs(h->abs_min, h->abs_max, leaves.data(), kMaxLinkLeaves, &top_node);
    // Leaves in areas 2, 0, 2, 5 give area 2 and area2 5. A third area overwrites area2.
    for (int i = 0; i < leaf_count; ++i) {
        const int area = CM_LeafArea(leaves[static_cast<size_t>(i)]);
        if (!area) continue;
        if (h->area && h->area != area) {
            if (h->area2 && h->area2 != area && sv.state == SERVER_LOADING)
                Com_DevPrint("Object touching 3 areas at %f %f %f\n", static_cast<double>(h->abs_min[0]),
                             static_cast<double>(h->abs_min[1]), static_cast<double>(h->abs_min[2]));
            h->area2 = area;
        } else {
            h->area = area;
        }
    }
    // A full leaf array may have been cut short, so its clusters cannot be relied on. A count of
    // -1 marks the list as unusable and head_node is kept instead.
    if (leaf_count >= kMaxLinkLeaves) {
        h->cluster_count = -1;
        h->head_node = top_node;
    } else {
        for (int i = 0; i < leaf_count; ++i) {
            const int cluster = CM_LeafCluster(leaves[static_cast<size_t>(i)]);
            if (cluster == -1) continue;
            bool known = false;
            for (int j = 0; j < h->cluster_count && !known; ++j) known = h->clusters[j] == cluster;
            if (known) continue;
            // Reached only for a cluster not yet listed, so repeated clusters never cause the
            // overflow.
            if (h->cluster_count == MAX_ENT_CLUSTERS) {
                h->cluster_count = -1;
                h->head_node = top_node;
                break;
            }
            h->clusters[h->cluster_count++] = cluster;
        }
    }

    // On the first link there is no earlier position, so old_origin starts out equal to the
    // origin.
    if (h->link_count == 0) h->s.old_origin = h->s.origin;
    h->link_count += 1;

    // A non-solid entity still gets its box, areas and clusters; it just stays out of area
    // queries.
    if (h->solid == SOLID_NOT) return;
    if (g_node_count == 0) SV_ClearAreaTree();

    AreaNode* node = &g_nodes[0];
    // With a split at 0, a box of 10..50 goes to children[0], -50..-10 to children[1], and -5..20
    // stays. A box that just touches the split stays too.
    while (node->axis != -1) {
        const size_t a = static_cast<size_t>(node->axis);
        if (h->abs_min[a] > node->dist) {
            node = node->children[0];
        } else if (h->abs_max[a] < node->dist) {
            node = node->children[1];
        } else {
            break;   // straddles the split: linked here
        }
    }
    Link_InsertBefore(&h->area_link, h->solid == SOLID_TRIGGER ? &node->trigger_list : &node->solid_list);
}

// Returns how many entries of `list` were filled. Any kind other than AREA_TRIGGERS is treated as
// AREA_SOLID.
int SV_AreaEdicts(const Vector3& mins, const Vector3& maxs, Edict** list, int maximum, int area_kind) {
    if (!list || maximum <= 0 || g_node_count == 0) return 0;
    AreaQuery q{mins, maxs, list, 0, maximum, area_kind == AREA_TRIGGERS ? AREA_TRIGGERS : AREA_SOLID, false};
    AreaEdicts_r(&g_nodes[0], q);
    return q.count;
}

int SV_ContentsAtPoint(const Vector3& point) {
    int contents = CM_ContentsAtPoint(point, 0);
    std::array<Edict*, MAX_EDICTS> touched;
    const int count = SV_AreaEdicts(point, point, touched.data(), MAX_EDICTS, AREA_SOLID);
    for (int i = 0; i < count; ++i) {
        const EdictHeader* h = SV_Head(touched[static_cast<size_t>(i)]);
        // With the flag cleared, only map-model entities add to the world's contents.
        if (!sv_contents_all_entities && h->solid != SOLID_BSP) continue;
        const int head_node = EntityClipHull(h);
        contents |= CM_ContentsAtPointRotated(point, head_node, h->s.origin, h->s.angles);
    }
    return contents;
}

// Null mins or maxs count as zero, so leaving out both traces a point. `pass` is the entity to
// ignore, usually the one moving.
TraceResult SV_TraceBox(const Vector3& start, const Vector3* mins_in, const Vector3* maxs_in, const Vector3& end,
                        Edict* pass, int contents_mask) {
    const Vector3 zero{0, 0, 0};
    const Vector3& mins = mins_in ? *mins_in : zero;
    const Vector3& maxs = maxs_in ? *maxs_in : zero;

    TraceResult result = CM_TraceBox(start, end, mins, maxs, 0, contents_mask);
    result.entity = ge ? SV_EdictNum(0) : nullptr;
    // Blocked at the very start: no entity could shorten the move further.
    if (result.fraction == 0) return result;

    Vector3 box_min, box_max;
    for (size_t k = 0; k < 3; ++k) {
        // Covers the whole sweep plus one unit: x from 0 to 100 with mins -16 and maxs 16 queries
        // -17..117.
        box_min[k] = std::min(start[k], end[k]) + mins[k] - 1;
        box_max[k] = std::max(start[k], end[k]) + maxs[k] + 1;
    }
    std::array<Edict*, MAX_EDICTS> touched;
    const int count = SV_AreaEdicts(box_min, box_max, touched.data(), MAX_EDICTS, AREA_SOLID);
    const EdictHeader* pass_head = pass ? SV_Head(pass) : nullptr;
    for (int i = 0; i < count; ++i) {
        Edict* touch = touched[static_cast<size_t>(i)];
        const EdictHeader* h = SV_Head(touch);
        if (h->solid == SOLID_NOT || touch == pass) continue;
        if (result.all_solid) return result;
        if (pass_head) {
            if (h->owner == pass) continue;         // its own missiles
            if (pass_head->owner == touch) continue; // its owner
        }
        // Dead characters block only traces whose mask asks for CONTENTS_DEADMONSTER.
        if (!(contents_mask & CONTENTS_DEADMONSTER) && (h->server_flags & SERVER_FLAG_DEAD_CHARACTER)) continue;

        const int head_node = EntityClipHull(h);
        const Vector3& angles = h->solid == SOLID_BSP ? h->s.angles : zero;
        TraceResult trace =
            CM_TraceBoxRotated(start, end, mins, maxs, head_node, contents_mask, h->s.origin, angles);
        // A trace that starts inside this entity but leaves it before the
        // current hit does not replace that hit (the move would otherwise run
        // on through the wall); it only marks the result as starting solid.
        const bool replaces = trace.all_solid || trace.fraction < result.fraction ||
                              (trace.start_solid && trace.fraction <= result.fraction);
        // With a wall hit at 0.5, an entity hit at 0.3 replaces it, while one the trace starts in
        // and leaves, ending at 1.0, only sets start_solid. On a plain tie the earlier hit stays.
        if (replaces) {
            trace.entity = touch;
            // The assignment overwrites the whole result, so a start_solid found earlier has to be
            // carried across.
            const int had_start_solid = result.start_solid;
            result = trace;
            if (had_start_solid) result.start_solid = 1;
        } else if (trace.start_solid) {
            result.start_solid = 1;
        }
    }
    return result;
}
