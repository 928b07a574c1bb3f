// Areas joined by area portals: flood numbers tell which areas are connected
// through the portals that are open.
#include <cstring>

#include "engine/foundation/cm_local.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"

namespace {

// Keeps a flood number on each area and answers whether two areas are joined by comparing those
// numbers. CM_SetAreaPortalOpen and CM_ReadPortalState change the portal flags and then call
// CM_RefloodAreas, which renumbers the areas through FloodArea_r. The queries read the numbers
// without walking any portals, so flags changed elsewhere need a reflood before the next query. A
// non-zero cm_noareas makes the queries treat all areas as joined.
bool NoAreas() { return cm_noareas && cm_noareas->value != 0; }

// The area is stamped before its portals are followed, which ends the recursion on cycles. Meeting
// an area stamped in this pass under another number means a portal leads one way only, and that is
// an error.
void FloodArea_r(int area_number, int flood) {
    CmArea& area = cm_map.areas[static_cast<size_t>(area_number)];
    if (area.flood_stamp == cm_map.flood_stamp) {
        if (area.flood_number == flood) return;
        Com_RaiseError(ERROR_ABORT_GAME, "FloodArea_r: reflooded");
    }
    area.flood_number = flood;
    area.flood_stamp = cm_map.flood_stamp;
    for (int i = 0; i < area.portal_count; i++) {
        const CmAreaPortal& portal = cm_map.area_portals[static_cast<size_t>(area.first_portal + i)];
        if (cm_map.portal_open[static_cast<size_t>(portal.portal)]) FloodArea_r(portal.other_area, flood);
    }
}

void CheckArea(int area) {
    if (area < 0 || area >= cm_map.area_count) Com_RaiseError(ERROR_ABORT_GAME, "area > numareas");
}

// Cluster and area of the leaf at a point.
void PointLeaf(const Vector3& p, int* cluster, int* area) {
    const int leaf = CM_LeafAtPoint(p);
    *cluster = CM_LeafCluster(leaf);
    *area = CM_LeafArea(leaf);
}

}  // namespace

// Raising the stamp makes the marks of the last pass stale without clearing them. If areas 1 and 2
// are joined by an open portal and 3 stands alone, they get 1, 1 and 2.
void CM_RefloodAreas() {
    cm_map.flood_stamp++;
    int flood = 0;
    for (int i = 1; i < cm_map.area_count; i++) {
        if (cm_map.areas[static_cast<size_t>(i)].flood_stamp == cm_map.flood_stamp) continue;
        flood++;
        FloodArea_r(i, flood);
    }
    // Area 0 is only reached through a portal; when none reaches it now it
    // must not keep the number of an earlier pass.
    if (cm_map.area_count > 0 && cm_map.areas[0].flood_stamp != cm_map.flood_stamp) cm_map.areas[0].flood_number = 0;
}

void CM_SetAreaPortalOpen(int portal, int open) {
    if (portal < 0 || portal > cm_map.area_portal_count || portal >= MAX_PORTAL_FLAGS)
        Com_RaiseError(ERROR_ABORT_GAME, "areaportal > numareaportals");
    cm_map.portal_open[static_cast<size_t>(portal)] = open ? 1 : 0;
    CM_RefloodAreas();
}

int CM_PointsInSet(const Vector3& p1, const Vector3& p2, int hearing) {
    int cluster1, area1, cluster2, area2;
    PointLeaf(p1, &cluster1, &area1);
    const uint8_t* row = hearing ? CM_ClusterHearableSet(cluster1) : CM_ClusterVisibleSet(cluster1);
    PointLeaf(p2, &cluster2, &area2);
    // A point inside solid has no cluster and sees nothing.
    if (cluster2 < 0) return 0;
    // One bit per cluster: cluster 10 is bit 2 of byte 1.
    if (row && !(row[cluster2 >> 3] & (1 << (cluster2 & 7)))) return 0;
    return CM_AreasLinked(area1, area2) ? 1 : 0;
}

int CM_AreasLinked(int area1, int area2) {
    if (NoAreas()) return 1;
    CheckArea(area1);
    CheckArea(area2);
    return cm_map.areas[static_cast<size_t>(area1)].flood_number ==
                   cm_map.areas[static_cast<size_t>(area2)].flood_number
               ? 1
               : 0;
}

// Returns the bytes written, so 10 areas give 2. Area 0 as the viewpoint sets the bit of every
// area.
int CM_BuildAreaMask(uint8_t* buffer, int area) {
    const int bytes = (cm_map.area_count + 7) >> 3;
    if (NoAreas()) {
        memset(buffer, 0xff, static_cast<size_t>(bytes));
        return bytes;
    }
    CheckArea(area);
    memset(buffer, 0, static_cast<size_t>(bytes));
    const int flood = cm_map.areas[static_cast<size_t>(area)].flood_number;
    for (int i = 0; i < cm_map.area_count; i++) {
        if (cm_map.areas[static_cast<size_t>(i)].flood_number == flood || !area)
            buffer[i >> 3] = static_cast<uint8_t>(buffer[i >> 3] | 1 << (i & 7));
    }
    return bytes;
}

// Each flag is written as four bytes, lowest first, so the layout doesn't depend on the host's
// byte order.
void CM_WritePortalState(FILE* file) {
    uint8_t bytes[MAX_PORTAL_FLAGS * 4];
    for (int i = 0; i < MAX_PORTAL_FLAGS; i++) {
        const uint32_t v = static_cast<uint32_t>(cm_map.portal_open[static_cast<size_t>(i)]);
        for (int b = 0; b < 4; b++) bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    fwrite(bytes, 1, sizeof(bytes), file);
}

void CM_ReadPortalState(FILE* file) {
    uint8_t bytes[MAX_PORTAL_FLAGS * 4];
    FS_Read(bytes, sizeof(bytes), file);
    for (int i = 0; i < MAX_PORTAL_FLAGS; i++) {
        const uint32_t v = static_cast<uint32_t>(bytes[i * 4]) | static_cast<uint32_t>(bytes[i * 4 + 1]) << 8 |
                           static_cast<uint32_t>(bytes[i * 4 + 2]) << 16 | static_cast<uint32_t>(bytes[i * 4 + 3]) << 24;
        cm_map.portal_open[static_cast<size_t>(i)] = v ? 1 : 0;
    }
    // Flood numbers aren't in the file, so they are rebuilt from the flags just read.
    CM_RefloodAreas();
}
