// Point and box queries on the node tree, and the visibility rows.
#include <cstring>

#include "engine/foundation/cm_local.h"
#include "engine/foundation/common.h"

namespace {

// Locates points and boxes in the loaded map by walking cm_map.nodes from a start node down to a
// negative child, which encodes leaf -1 - node. Start nodes pass through CM_UsableNode before a
// walk indexes the tables, and a world without nodes is answered up front. CM_SetBoxTree reshapes
// the box hull so that the same walks work on a loose box. Visibility rows go from ClusterRow,
// which finds the offset, to DecodeRow, which unpacks into one of two static buffers, so a
// returned row lasts until the next call of the same kind.
struct LeafList {
    Vector3 mins;
    Vector3 maxs;
    int* list;
    int count;
    int maximum;
    // Stays -1 when no plane splits the box, meaning that it ended in a single leaf.
    int top_node;
};

// Recurses into the front child of a split and loops on the back one. Leaves beyond the maximum
// are dropped silently, so a full list may be incomplete.
void BoxLeafs_r(LeafList& ll, int node) {
    for (;;) {
        if (node < 0) {
            if (ll.count < ll.maximum) ll.list[ll.count++] = -1 - node;
            return;
        }
        const CmNode& n = cm_map.nodes[static_cast<size_t>(node)];
        const MapPlane& plane = cm_map.planes[static_cast<size_t>(n.plane)];
        int sides;
        // A type below 3 is the axis number, so one coordinate decides. Touching counts for one
        // side only: with dist 64, a box from 0 to 64 goes to the back and one from 64 to 128 to
        // the front.
        if (plane.type < 3) {
            if (plane.dist <= ll.mins[plane.type])
                sides = 1;
            else if (plane.dist >= ll.maxs[plane.type])
                sides = 2;
            else
                sides = 3;
        } else {
            sides = Plane_BoxSide(ll.mins, ll.maxs, &plane);
        }
        if (sides == 1) {
            node = n.children[0];
        } else if (sides == 2) {
            node = n.children[1];
        } else {
            // Parents are visited before children, so the first split found is the highest one,
            // and the whole box lies below that node.
            if (ll.top_node == -1) ll.top_node = node;
            BoxLeafs_r(ll, n.children[0]);
            node = n.children[1];
        }
    }
}

std::array<uint8_t, MAX_VIS_ROW_BYTES> visible_row;
std::array<uint8_t, MAX_VIS_ROW_BYTES> hearable_row;

// One bit per cluster, rounded up to whole bytes: 9 clusters take 2.
int RowBytes() { return (cm_map.cluster_count + 7) >> 3; }

// Run-length decoding of one row: a zero byte is followed by a count of zero
// bytes. Reading never leaves the lump and writing never leaves the row; what
// the data does not cover reads as not visible.
void DecodeRow(int offset, uint8_t* out) {
    const int row = RowBytes();
    int o = 0;
    if (!cm_map.vis_size) {
        memset(out, 0xff, static_cast<size_t>(row));
        o = row;
    } else {
        const uint8_t* in = cm_map.vis.data() + offset;
        const uint8_t* const end = cm_map.vis.data() + cm_map.vis_size;
        while (o < row) {
            if (in >= end) break;
            if (*in) {
                out[o++] = *in++;
                continue;
            }
            if (in + 1 >= end) break;
            // In a 4-byte row the input 5, 0, 3 becomes 5, 0, 0, 0.
            int c = in[1];
            in += 2;
            if (o + c > row) {
                c = row - o;
                Com_DevPrint("warning: Vis decompression overrun\n");
            }
            memset(out + o, 0, static_cast<size_t>(c));
            o += c;
        }
        if (o < row) Com_DevPrint("warning: Vis row runs past the visibility data\n");
    }
    // Readers that take the row a word at a time see zeros past its end.
    const int padded = (row + 3) & ~3;
    // Also clears whatever a short lump left undecoded. A complete row of 5 bytes is padded to 8.
    if (padded > o) memset(out + o, 0, static_cast<size_t>(padded - o));
}

const uint8_t* ClusterRow(int cluster, int which, uint8_t* out, const char* caller) {
    // Cluster -1 sees nothing, even in a map without visibility data, where other clusters see
    // everything.
    if (cluster == -1) {
        memset(out, 0, static_cast<size_t>((RowBytes() + 3) & ~3));
        return out;
    }
    if (cluster < -1 || cluster >= cm_map.cluster_count)
        Com_RaiseError(ERROR_ABORT_GAME, "%s: bad cluster %i", caller, cluster);
    int offset = 0;
    if (cm_map.vis_size) {
        // After the first 4 bytes come two 4-byte offsets per cluster: cluster 2 with which 1 is
        // read at 4 + 16 + 4 = 24. Assembling single bytes keeps this independent of host byte
        // order and alignment.
        const uint8_t* p = cm_map.vis.data() + 4 + cluster * 8 + which * 4;
        offset = static_cast<int>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    DecodeRow(offset, out);
    return out;
}

bool NodeVisible_r(int node, const uint8_t* row) {
    while (node >= 0) {
        const CmNode& n = cm_map.nodes[static_cast<size_t>(node)];
        if (NodeVisible_r(n.children[0], row)) return true;
        node = n.children[1];
    }
    const int cluster = cm_map.leaves[static_cast<size_t>(-1 - node)].cluster;
    // Without this test, -1 >> 3 would index the byte before the row.
    if (cluster == -1) return false;
    return (row[cluster >> 3] >> (cluster & 7)) & 1;
}

}  // namespace

// Writes distances only; normals and types must already be set up. There is one box hull, so the
// next call replaces the box behind the returned node.
int CM_SetBoxTree(const Vector3& mins, const Vector3& maxs) {
    MapPlane* p = &cm_map.planes[static_cast<size_t>(cm_map.plane_count)];
    for (int axis = 0; axis < 3; axis++) {
        p[axis * 4 + 0].dist = maxs[axis];
        p[axis * 4 + 1].dist = -maxs[axis];
        p[axis * 4 + 2].dist = mins[axis];
        p[axis * 4 + 3].dist = -mins[axis];
    }
    return cm_box_head_node;
}

int CM_LeafAtPointFrom(const Vector3& point, int node) {
    if (!cm_map.node_count) return 0;
    node = CM_UsableNode(node, "CM_LeafAtPointFrom");
    while (node >= 0) {
        const CmNode& n = cm_map.nodes[static_cast<size_t>(node)];
        const MapPlane& plane = cm_map.planes[static_cast<size_t>(n.plane)];
        // A point exactly on the plane goes to the front child.
        const float d = plane.type < 3 ? point[plane.type] - plane.dist : CM_Dot(plane.normal, point) - plane.dist;
        node = d < 0 ? n.children[1] : n.children[0];
    }
    cm_counters.point_queries++;
    return -1 - node;
}

int CM_LeafAtPoint(const Vector3& point) {
    if (!cm_map.node_count) return 0;
    return CM_LeafAtPointFrom(point, cm_map.models[0].head_node);
}

int CM_BoxLeafsFrom(const Vector3& mins, const Vector3& maxs, int* list, int maximum, int* top_node, int head_node) {
    LeafList ll{mins, maxs, list, 0, maximum, -1};
    if (cm_map.node_count) {
        BoxLeafs_r(ll, CM_UsableNode(head_node, "CM_BoxLeafsFrom"));
    } else if (maximum > 0) {
        list[ll.count++] = 0;   // the empty world's one leaf
    }
    if (top_node) *top_node = ll.top_node;
    return ll.count;
}

int CM_BoxLeafs(const Vector3& mins, const Vector3& maxs, int* list, int maximum, int* top_node) {
    return CM_BoxLeafsFrom(mins, maxs, list, maximum, top_node, cm_map.models[0].head_node);
}

int CM_ContentsAtPoint(const Vector3& point, int head_node) {
    if (!cm_map.node_count) return 0;
    return cm_map.leaves[static_cast<size_t>(CM_LeafAtPointFrom(point, head_node))].contents;
}

// Moves the point into the model's frame instead of turning the tree.
int CM_ContentsAtPointRotated(const Vector3& point, int head_node, const Vector3& origin, const Vector3& angles) {
    if (!cm_map.node_count) return 0;
    Vector3 p;
    for (int i = 0; i < 3; i++) p[i] = point[i] - origin[i];
    if (head_node != cm_box_head_node && (angles[0] != 0 || angles[1] != 0 || angles[2] != 0)) {
        Vector3 forward;
        Vector3 right;
        Vector3 up;
        Ang_ToVectors(angles, &forward, &right, &up);
        // The copy is needed because p is overwritten while the later products still use the old
        // coordinates.
        const Vector3 t = p;
        p[0] = CM_Dot(t, forward);
        // The local y axis points left, hence the negated right vector.
        p[1] = -CM_Dot(t, right);
        p[2] = CM_Dot(t, up);
    }
    return cm_map.leaves[static_cast<size_t>(CM_LeafAtPointFrom(p, head_node))].contents;
}

const uint8_t* CM_ClusterVisibleSet(int cluster) {
    return ClusterRow(cluster, 0, visible_row.data(), "CM_ClusterVisibleSet");
}

const uint8_t* CM_ClusterHearableSet(int cluster) {
    return ClusterRow(cluster, 1, hearable_row.data(), "CM_ClusterHearableSet");
}

int CM_NodeVisible(int node, const uint8_t* row) {
    if (!cm_map.node_count) return row[0] & 1;   // the empty world's one leaf is cluster 0
    return NodeVisible_r(CM_UsableNode(node, "CM_NodeVisible"), row) ? 1 : 0;
}
