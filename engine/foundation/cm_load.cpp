// Loading a version-38 map's collision model into the fixed tables.
//
// A map file comes from outside: every lump must lie inside the file, every
// count within its table and every index within the table it points into.
// Anything else is refused with an abort-game error, and a refused map leaves
// no map loaded.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/cm_local.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/md4.h"
#include "shared/bytes.h"
#include "engine/foundation/foundation_testing.h"

// Turns a map image into filled cm_map tables and answers simple lookups on them.
// CMod_LoadBrushModel either keeps the cached map or reads the file and passes it to
// CMod_LoadFromBuffer, which clears the tables and calls LoadImage. LoadImage checks the header,
// runs the lump loaders in order of dependency, cross-checks the result, appends the box hull and
// floods the areas. Returned models and strings point into cm_map, so their contents change with
// the next load.
CmMap cm_map;
CollisionSurface cm_null_surface;
// Index of the first of the six box nodes. CM_BuildBoxTree sets it to the map's own node count,
// one past the last node that ChildValid accepts.
int cm_box_head_node;
// Null until the first load fetches it, so a reader must test the pointer before the value.
ConsoleVariable* cm_noareas;
CmCounters cm_counters;

namespace {

// Changes with every map loaded or cleared (never 0 after the first).
unsigned g_world_serial;
// Limits the warning of CM_UsableNode to one per loaded world; CM_ClearMap rearms it.
bool g_bad_node_reported;

// Index into the header's lump directory. Numbers absent here still have their offset and size
// checked by LoadImage, but no loader reads their contents.
enum LUMP : int {
    LUMP_ENTITIES = 0,
    LUMP_PLANES = 1,
    LUMP_VISIBILITY = 3,
    LUMP_NODES = 4,
    LUMP_TEXINFO = 5,
    LUMP_LEAFS = 8,
    LUMP_LEAFBRUSHES = 10,
    LUMP_MODELS = 13,
    LUMP_BRUSHES = 14,
    LUMP_BRUSHSIDES = 15,
    LUMP_AREAS = 17,
    LUMP_AREAPORTALS = 18,
};

// Record sizes in the file.
constexpr int PLANE_SIZE = 20;
constexpr int NODE_SIZE = 28;
constexpr int TEXINFO_SIZE = 76;
constexpr int LEAF_SIZE = 28;
constexpr int LEAFBRUSH_SIZE = 2;
constexpr int MODEL_SIZE = 48;
constexpr int BRUSH_SIZE = 12;
constexpr int BRUSHSIDE_SIZE = 4;
constexpr int AREA_SIZE = 8;
constexpr int AREAPORTAL_SIZE = 8;


// A view into the caller's image, valid only while that image lives, so the loaders copy what they
// keep. LoadImage has already proved that the range lies inside the image.
struct Lump {
    const uint8_t* data;
    int length;
};

// Releases the file system's buffer however the load ends.
struct FileBuffer {
    void* data = nullptr;
    ~FileBuffer() {
        if (data) FS_Release(data);
    }
};

[[noreturn]] void Refuse(const char* text) { Com_RaiseError(ERROR_ABORT_GAME, "%s", text); }

// A lump must hold whole records: with 28-byte leaves, 56 bytes give 2 and 57 bytes are refused.
// An empty lump gives 0, and each loader decides whether that is acceptable.
int RecordCount(const Lump& lump, int record_size) {
    if (lump.length % record_size) Refuse("MOD_LoadBmodel: funny lump size");
    return lump.length / record_size;
}

void LoadSurfaces(const Lump& lump) {
    const int count = RecordCount(lump, TEXINFO_SIZE);
    if (count < 1) Refuse("Map with no surfaces");
    if (count > MAX_MAP_TEXINFO) Refuse("Map has too many surfaces");
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * TEXINFO_SIZE;
        CollisionSurface& out = cm_map.surfaces[i];
        out = {};
        // The name field is 32 bytes and may fill them without a terminator, hence strnlen. The
        // copies stop at 31 and 15 characters and the reset above supplies the closing zero, so a
        // 20-character name is whole in full_name and cut to 15 in c.name.
        const char* name = reinterpret_cast<const char*>(in + 40);
        const size_t length = strnlen(name, 32);
        memcpy(out.full_name, name, length < 31 ? length : 31);
        memcpy(out.c.name, name, length < 15 ? length : 15);
        out.c.flags = Le_I32(in + 32);
        out.c.value = Le_I32(in + 36);
    }
    cm_map.surface_count = count;
}

// Derives the cluster count as the highest cluster plus one: clusters -1, 0 and 4 give 5. Brush
// ranges and areas are stored unchecked because their tables aren't loaded yet; CheckReferences
// judges them.
void LoadLeaves(const Lump& lump) {
    const int count = RecordCount(lump, LEAF_SIZE);
    if (count < 1) Refuse("Map with no leafs");
    if (count > MAX_MAP_LEAFS) Refuse("Map has too many leafs");
    cm_map.cluster_count = 0;
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * LEAF_SIZE;
        CmLeaf& out = cm_map.leaves[i];
        out.contents = Le_I32(in);
        out.cluster = Le_I16(in + 4);
        out.area = Le_I16(in + 6);
        out.first_leaf_brush = Le_U16(in + 24);
        out.leaf_brush_count = Le_U16(in + 26);
        if (out.cluster < -1) Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad cluster in leaf %i", i);
        if (out.cluster >= cm_map.cluster_count) cm_map.cluster_count = out.cluster + 1;
    }
    cm_map.leaf_count = count;
    // Queries use leaf 0 as the outside of the world, so it has to be solid.
    if (cm_map.leaves[0].contents != CONTENTS_SOLID) Refuse("Map leaf 0 is not CONTENTS_SOLID");
    // CM_BuildBoxTree needs a leaf with contents 0 for the space around the box; the first one
    // from leaf 1 on is taken.
    cm_map.empty_leaf = -1;
    for (int i = 1; i < count; i++) {
        if (cm_map.leaves[i].contents == 0) {
            cm_map.empty_leaf = i;
            break;
        }
    }
    if (cm_map.empty_leaf == -1) Refuse("Map does not have an empty leaf");
}

// Brush numbers are only copied here, as the brushes are loaded later. CheckReferences compares
// them with the brush count.
void LoadLeafBrushes(const Lump& lump) {
    const int count = RecordCount(lump, LEAFBRUSH_SIZE);
    if (count < 1) Refuse("Map with no leafbrushes");
    if (count > MAX_MAP_LEAFBRUSHES) Refuse("Map has too many leafbrushes");
    for (int i = 0; i < count; i++) cm_map.leaf_brushes[i] = Le_U16(lump.data + i * LEAFBRUSH_SIZE);
    cm_map.leaf_brush_count = count;
}

void LoadPlanes(const Lump& lump) {
    const int count = RecordCount(lump, PLANE_SIZE);
    if (count < 1) Refuse("Map with no planes");
    if (count > MAX_MAP_PLANES) Refuse("Map has too many planes");
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * PLANE_SIZE;
        MapPlane& out = cm_map.planes[i];
        out = {};
        // One bit per negative component, x in bit 0: a normal with negative x and z gives binary
        // 101, which is 5.
        uint8_t bits = 0;
        for (int j = 0; j < 3; j++) {
            out.normal[j] = Le_F32(in + j * 4);
            if (out.normal[j] < 0) bits |= static_cast<uint8_t>(1 << j);
        }
        out.dist = Le_F32(in + 12);
        out.sign_bits = bits;
        // The axial shortcut reads one coordinate, so it is only sound for a
        // normal that really is the positive axis. A negative axis (the back
        // plane of a pair) or a file that calls a slanted plane axial is
        // answered through the dot product instead.
        const int32_t type = Le_I32(in + 16);
        // Type 0 with normal (1, 0, 0) stays 0, while type 0 with (-1, 0, 0) or a slanted normal
        // becomes 3. Types 3 to 5 are kept and any other value becomes 3, so a stored type below 3
        // guarantees an exact positive axis.
        if (type >= 0 && type < 3) {
            Vector3 axis{0, 0, 0};
            axis[type] = 1;
            out.type = out.normal == axis ? static_cast<uint8_t>(type) : static_cast<uint8_t>(3 + type);
        } else {
            out.type = (type >= 3 && type <= 5) ? static_cast<uint8_t>(type) : 3;
        }
    }
    cm_map.plane_count = count;
}

// A lump without brushes passes here, yet CheckReferences then refuses the map: at least one leaf
// brush must exist, and it could not name a valid brush.
void LoadBrushes(const Lump& lump) {
    const int count = RecordCount(lump, BRUSH_SIZE);
    if (count > MAX_MAP_BRUSHES) Refuse("Map has too many brushes");
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * BRUSH_SIZE;
        CmBrush& out = cm_map.brushes[i];
        out.first_side = Le_I32(in);
        out.side_count = Le_I32(in + 4);
        out.contents = Le_I32(in + 8);
        out.check_stamp = 0;
    }
    cm_map.brush_count = count;
}

// Needs the planes and surfaces loaded first, since both indexes are checked at once. The plane
// number is read unsigned and needs only the upper bound.
void LoadBrushSides(const Lump& lump) {
    const int count = RecordCount(lump, BRUSHSIDE_SIZE);
    if (count > MAX_MAP_BRUSHSIDES) Refuse("Map has too many brushsides");
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * BRUSHSIDE_SIZE;
        CmBrushSide& out = cm_map.sides[i];
        out.plane = Le_U16(in);
        const int texinfo = Le_I16(in + 2);
        if (out.plane >= cm_map.plane_count) Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad plane in brush side %i", i);
        if (texinfo >= cm_map.surface_count) Refuse("Bad brushside texinfo");
        // A side without texture info (the compiler's bevels) gets the null surface.
        out.surface = texinfo < 0 ? &cm_null_surface : &cm_map.surfaces[texinfo];
    }
    cm_map.side_count = count;
}

void LoadModels(const Lump& lump) {
    const int count = RecordCount(lump, MODEL_SIZE);
    if (count < 1) Refuse("Map with no models");
    if (count > MAX_MAP_MODELS) Refuse("Map has too many models");
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * MODEL_SIZE;
        InlineModel& out = cm_map.models[i];
        for (int j = 0; j < 3; j++) {
            // Spread the bounds so entities that only touch still overlap.
            out.mins[j] = Le_F32(in + j * 4) - 1;
            out.maxs[j] = Le_F32(in + 12 + j * 4) + 1;
            out.origin[j] = Le_F32(in + 24 + j * 4);
        }
        // Left for CheckReferences to check, because the nodes are loaded after the models. A
        // negative value is allowed and names a leaf.
        out.head_node = Le_I32(in + 36);
    }
    cm_map.model_count = count;
}

// A child from 0 up is a node; a negative one encodes leaf -1 - child, so -1 is leaf 0 and -6 is
// leaf 5. Both counts must be set before the call. The subtraction can't overflow, even for the
// lowest int.
bool ChildValid(int child) {
    if (child >= 0) return child < cm_map.node_count;
    return -1 - child < cm_map.leaf_count;
}

void LoadNodes(const Lump& lump) {
    const int count = RecordCount(lump, NODE_SIZE);
    if (count < 1) Refuse("Map has no nodes");
    if (count > MAX_MAP_NODES) Refuse("Map has too many nodes");
    // Set before the loop because ChildValid compares against it, and a child may name a node that
    // comes later in the lump.
    cm_map.node_count = count;
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * NODE_SIZE;
        CmNode& out = cm_map.nodes[i];
        out.plane = Le_I32(in);
        out.children[0] = Le_I32(in + 4);
        out.children[1] = Le_I32(in + 8);
        if (out.plane < 0 || out.plane >= cm_map.plane_count)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad plane in node %i", i);
        if (!ChildValid(out.children[0]) || !ChildValid(out.children[1]))
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad child in node %i", i);
    }
}

void LoadAreas(const Lump& lump) {
    const int count = RecordCount(lump, AREA_SIZE);
    if (count > MAX_MAP_AREAS) Refuse("Map has too many areas");
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * AREA_SIZE;
        CmArea& out = cm_map.areas[i];
        out.portal_count = Le_I32(in);
        out.first_portal = Le_I32(in + 4);
        // Stamp 0 counts as unvisited: CM_ClearMap sets the map's stamp to 0 and CM_RefloodAreas
        // raises it before its first comparison.
        out.flood_number = 0;
        out.flood_stamp = 0;
    }
    cm_map.area_count = count;
    // A map without area data is one area (area 0) that every leaf lies in.
    if (count == 0) {
        cm_map.areas[0] = {};
        cm_map.area_count = 1;
    }
}

// Runs after LoadAreas, whose count bounds other_area. The portal number indexes the portal_open
// flags and not this table, so its bound is MAX_PORTAL_FLAGS.
void LoadAreaPortals(const Lump& lump) {
    const int count = RecordCount(lump, AREAPORTAL_SIZE);
    if (count > MAX_MAP_AREAPORTALS) Refuse("Map has too many areaportals");
    for (int i = 0; i < count; i++) {
        const uint8_t* in = lump.data + i * AREAPORTAL_SIZE;
        CmAreaPortal& out = cm_map.area_portals[i];
        out.portal = Le_I32(in);
        out.other_area = Le_I32(in + 4);
        if (out.portal < 0 || out.portal >= MAX_PORTAL_FLAGS)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad portal number in area portal %i", i);
        if (out.other_area < 0 || out.other_area >= cm_map.area_count)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad area in area portal %i", i);
    }
    cm_map.area_portal_count = count;
}

// The lump holds a row count, then two 4-byte offsets per row, then the packed rows. With 2 rows
// the offset table ends at 4 + 8 * 2 = 20, so an offset below 20 is refused. An empty lump is
// allowed and leaves vis_size 0, which turns off the later visibility checks.
void LoadVisibility(const Lump& lump) {
    if (lump.length > MAX_MAP_VISIBILITY) Refuse("Map has too large visibility lump");
    cm_map.vis_size = lump.length;
    cm_map.vis_cluster_count = 0;
    if (lump.length == 0) return;
    memcpy(cm_map.vis.data(), lump.data, static_cast<size_t>(lump.length));
    if (lump.length < 4) Refuse("Map has a bad visibility lump");
    const int rows = Le_I32(lump.data);
    // Taken in 64 bits, as eight times a large row count would overflow an int and could slip past
    // the comparison.
    const int64_t table_end = 4 + 8 * static_cast<int64_t>(rows);
    if (rows < 0 || table_end > lump.length) Refuse("Map has a bad visibility lump");
    for (int i = 0; i < rows * 2; i++) {
        const int offset = Le_I32(lump.data + 4 + i * 4);
        if (offset < table_end || offset >= lump.length)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad visibility offset for cluster %i", i / 2);
    }
    cm_map.vis_cluster_count = rows;
}

void LoadEntityText(const Lump& lump) {
    if (lump.length > MAX_MAP_ENTSTRING) Refuse("Map has too large entity lump");
    memcpy(cm_map.entities.data(), lump.data, static_cast<size_t>(lump.length));
    // The lump need not end in a zero, but CM_EntityText hands this table out as a C string.
    cm_map.entities[static_cast<size_t>(lump.length)] = 0;
    cm_map.entity_size = lump.length;
}

// The node tree must be free of cycles and no deeper than the queries'
// recursion allows. Shared subtrees are harmless and allowed.
void CheckNodeTree() {
    static std::array<int32_t, MAX_MAP_NODES> depth;
    static std::array<uint8_t, MAX_MAP_NODES> state;   // 0 unseen, 1 on the path, 2 done
    static std::array<int32_t, MAX_MAP_NODES> path;
    const int count = cm_map.node_count;
    memset(state.data(), 0, static_cast<size_t>(count));
    // Tries each node as a root, not just node 0, because inline models have head nodes of their
    // own.
    for (int root = 0; root < count; root++) {
        if (state[root]) continue;
        int top = 0;
        path[top++] = root;
        state[root] = 1;
        // A node stays on the path until its node children are done, and its children are
        // rescanned each time it is on top again. A node with two leaves gets depth 1 and its
        // parent at least 2. A child in state 1 is an ancestor of the node or the node itself,
        // hence a loop; a child in state 2 only lends its depth.
        while (top > 0) {
            const int node = path[top - 1];
            bool descended = false;
            int deepest = 0;
            for (const int child : cm_map.nodes[node].children) {
                if (child < 0) continue;
                if (state[child] == 1) Com_RaiseError(ERROR_ABORT_GAME, "Map has a loop in its node tree at node %i", child);
                if (state[child] == 0) {
                    state[child] = 1;
                    path[top++] = child;
                    descended = true;
                    break;
                }
                if (depth[child] > deepest) deepest = depth[child];
            }
            if (descended) continue;
            depth[node] = deepest + 1;
            if (depth[node] > MAX_NODE_DEPTH) Refuse("Map has too deep a node tree");
            state[node] = 2;
            top--;
        }
    }
}

// Every row a query can ask for must decode completely inside the lump.
// Walking back from the lump's end, reach[p] is how many row bytes the data
// starting at p yields before it runs out (capped at one row), so each
// offset is judged in constant time however the rows share their data.
void CheckVisibilityRows() {
    if (!cm_map.vis_size) return;
    // One bit per cluster, rounded up to bytes: 10 clusters need 2. Cluster numbers come from
    // signed 16-bit fields, so a row has at most 4096 bytes and fits the entries of reach.
    const int row = (cm_map.cluster_count + 7) >> 3;
    if (row == 0) return;
    static std::array<uint16_t, MAX_MAP_VISIBILITY + 2> reach;
    const uint8_t* vis = cm_map.vis.data();
    const int size = cm_map.vis_size;
    reach[static_cast<size_t>(size)] = 0;
    reach[static_cast<size_t>(size) + 1] = 0;
    // A non-zero byte is one row byte; a zero byte is followed by a count of zero row bytes. Take
    // a lump ending in 5, 0, 3 and rows of 4 bytes: the 0 yields 3, and the 5 yields 1 + 3 = 4, a
    // full row. A row starting at that 0 would be one byte short and is refused.
    for (int p = size - 1; p >= 0; p--) {
        int yield;
        if (vis[p])
            yield = 1 + reach[static_cast<size_t>(p) + 1];
        else if (p + 1 < size)
            yield = vis[p + 1] + reach[static_cast<size_t>(p) + 2];
        else
            yield = 0;   // a run without its count
        reach[static_cast<size_t>(p)] = static_cast<uint16_t>(yield < row ? yield : row);
    }
    // Reading the offset table up to cluster_count relies on CheckReferences having found each
    // leaf's cluster below the row count, and indexing reach relies on the offset range check in
    // LoadVisibility.
    for (int cluster = 0; cluster < cm_map.cluster_count; cluster++) {
        for (int which = 0; which < 2; which++) {
            const int offset = Le_I32(vis + 4 + cluster * 8 + which * 4);
            if (reach[static_cast<size_t>(offset)] < row)
                Com_RaiseError(ERROR_ABORT_GAME, "Map has a visibility row past the lump for cluster %i", cluster);
        }
    }
}

// Checks between lumps, once all of them are in.
void CheckReferences() {
    for (int i = 0; i < cm_map.leaf_count; i++) {
        const CmLeaf& leaf = cm_map.leaves[i];
        if (leaf.first_leaf_brush + leaf.leaf_brush_count > cm_map.leaf_brush_count)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has bad leaf brushes in leaf %i", i);
        if (leaf.area < 0 || leaf.area >= cm_map.area_count)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad area in leaf %i", i);
        if (cm_map.vis_size > 0 && leaf.cluster >= cm_map.vis_cluster_count)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a cluster without visibility in leaf %i", i);
    }
    for (int i = 0; i < cm_map.leaf_brush_count; i++) {
        if (cm_map.leaf_brushes[i] >= cm_map.brush_count)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad brush in leaf brush %i", i);
    }
    for (int i = 0; i < cm_map.brush_count; i++) {
        const CmBrush& brush = cm_map.brushes[i];
        // Two file values can add up to more than an int holds, hence the 64-bit sum.
        if (brush.first_side < 0 || brush.side_count < 0 ||
            static_cast<int64_t>(brush.first_side) + brush.side_count > cm_map.side_count)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has bad sides in brush %i", i);
    }
    for (int i = 0; i < cm_map.model_count; i++) {
        if (!ChildValid(cm_map.models[i].head_node))
            Com_RaiseError(ERROR_ABORT_GAME, "Map has a bad head node in model %i", i);
    }
    for (int i = 0; i < cm_map.area_count; i++) {
        const CmArea& area = cm_map.areas[i];
        if (area.first_portal < 0 || area.portal_count < 0 ||
            static_cast<int64_t>(area.first_portal) + area.portal_count > cm_map.area_portal_count)
            Com_RaiseError(ERROR_ABORT_GAME, "Map has bad portals in area %i", i);
    }
    // Every portal must be listed from both of its areas, or the areas'
    // flood numbers would depend on the order they are flooded in.
    for (int a = 0; a < cm_map.area_count; a++) {
        const CmArea& area = cm_map.areas[a];
        for (int p = 0; p < area.portal_count; p++) {
            const CmAreaPortal& portal = cm_map.area_portals[area.first_portal + p];
            const CmArea& other = cm_map.areas[portal.other_area];
            bool back = false;
            // If area 1 lists portal 3 leading to area 2, then area 2 must list portal 3 leading
            // to area 1. Without the way back, FloodArea_r could enter an area already numbered by
            // another flood and raise its error during play.
            for (int q = 0; q < other.portal_count && !back; q++) {
                const CmAreaPortal& reverse = cm_map.area_portals[other.first_portal + q];
                back = reverse.portal == portal.portal && reverse.other_area == a;
            }
            if (!back) Com_RaiseError(ERROR_ABORT_GAME, "Map has a one-sided area portal %i", portal.portal);
        }
    }
    CheckVisibilityRows();
    CheckNodeTree();
}

// The checksum covers the whole image and is handed out before the first check, so the caller has
// it even when the map is refused. The length test covers the header reads, as the lump directory
// ends at 8 + 19 * 8 = 160 bytes.
void LoadImage(const char* name, const uint8_t* data, int length, unsigned* checksum) {
    cm_map.checksum = Md4_BlockChecksum(data, length);
    if (checksum) *checksum = cm_map.checksum;
    if (length < MAP_HEADER_SIZE) Com_RaiseError(ERROR_ABORT_GAME, "CMod_LoadBrushModel: %s is too short", name);
    const int version = Le_I32(data + 4);
    if (version != MAP_VERSION)
        Com_RaiseError(ERROR_ABORT_GAME, "CMod_LoadBrushModel: %s has wrong version number (%i should be %i)", name,
                       version, MAP_VERSION);
    Lump lumps[MAP_LUMP_COUNT];
    for (int i = 0; i < MAP_LUMP_COUNT; i++) {
        const int offset = Le_I32(data + 8 + i * 8);
        const int size = Le_I32(data + 12 + i * 8);
        // The 64-bit sum keeps a large offset plus a large size from wrapping below the length. An
        // empty lump may sit at the very end of the image.
        if (offset < 0 || size < 0 || static_cast<int64_t>(offset) + size > length)
            Com_RaiseError(ERROR_ABORT_GAME, "CMod_LoadBrushModel: %s has lump %i outside the file", name, i);
        lumps[i] = {data + offset, size};
    }
    // The order is binding: brush sides need surfaces and planes, nodes need planes and leaves,
    // area portals need areas, and CheckReferences needs them all.
    LoadSurfaces(lumps[LUMP_TEXINFO]);
    LoadLeaves(lumps[LUMP_LEAFS]);
    LoadLeafBrushes(lumps[LUMP_LEAFBRUSHES]);
    LoadPlanes(lumps[LUMP_PLANES]);
    LoadBrushes(lumps[LUMP_BRUSHES]);
    LoadBrushSides(lumps[LUMP_BRUSHSIDES]);
    LoadModels(lumps[LUMP_MODELS]);
    LoadNodes(lumps[LUMP_NODES]);
    LoadAreas(lumps[LUMP_AREAS]);
    LoadAreaPortals(lumps[LUMP_AREAPORTALS]);
    LoadVisibility(lumps[LUMP_VISIBILITY]);
    LoadEntityText(lumps[LUMP_ENTITIES]);
    CheckReferences();

    // Follows the checks because it writes past the map's own counts and uses empty_leaf. The
    // flood comes after the flags are cleared, so a new map starts with its portals closed.
    CM_BuildBoxTree();
    cm_map.portal_open.fill(0);
    CM_RefloodAreas();
    // Until this point the name is empty, so the cache test in CMod_LoadBrushModel can't match a
    // half-loaded map.
    Str_Copy(cm_map.name, name, sizeof(cm_map.name));
}

}  // namespace

// The counts go to 0 while most table contents stay behind, so entries past a count are stale.
// Leaf, model and area 0 are zeroed because the empty world raises those counts to 1 without
// filling the entries.
void CM_ClearMap() {
    cm_map.name[0] = 0;
    cm_map.checksum = 0;
    cm_map.plane_count = 0;
    cm_map.node_count = 0;
    cm_map.leaf_count = 0;
    cm_map.leaf_brush_count = 0;
    cm_map.brush_count = 0;
    cm_map.side_count = 0;
    cm_map.surface_count = 0;
    cm_map.model_count = 0;
    cm_map.area_count = 0;
    cm_map.area_portal_count = 0;
    cm_map.cluster_count = 0;
    cm_map.vis_size = 0;
    cm_map.vis_cluster_count = 0;
    cm_map.entity_size = 0;
    cm_map.entities[0] = 0;
    cm_map.empty_leaf = 0;
    cm_map.flood_stamp = 0;
    cm_map.portal_open.fill(0);
    cm_map.leaves[0] = {};
    cm_map.models[0] = {};
    cm_map.areas[0] = {};
    cm_box_head_node = 0;
    // Zero is skipped when the counter wraps. A load from a file clears in both load functions and
    // so moves the serial more than once; compare it for equality, not for order or distance.
    if (++g_world_serial == 0) g_world_serial = 1;
    g_bad_node_reported = false;
}

unsigned CM_WorldSerial() { return g_world_serial; }

// Clears before it checks its arguments, so a null image or an overlong name also leaves no map
// loaded.
InlineModel* CMod_LoadFromBuffer(const char* name, const uint8_t* data, int length, unsigned* checksum) {
    cm_noareas = Cvar_FindOrCreate("map_noareas", "0", 0);
    CM_ClearMap();
    if (!name || strlen(name) >= sizeof(cm_map.name) || !data || length < 0)
        Com_RaiseError(ERROR_ABORT_GAME, "Couldn't load %s", name ? name : "");
    try {
        LoadImage(name, data, length, checksum);
    } catch (...) {
        // The tables may be half filled when something is thrown, so they are emptied before the
        // error travels on.
        CM_ClearMap();
        throw;
    }
    return &cm_map.models[0];
}

InlineModel* CMod_LoadBrushModel(const char* name, int client_load, unsigned* checksum) {
    cm_noareas = Cvar_FindOrCreate("map_noareas", "0", 0);
    if (!name) name = "";
    // A hit returns the loaded tables without reading the file. A client load leaves the portals
    // alone, since the server of the same process shares them; a server load closes them all and
    // refloods.
    if (cm_map.name[0] && !strcmp(cm_map.name, name) && (client_load || Cvar_Value("flushmap") == 0)) {
        if (checksum) *checksum = cm_map.checksum;
        if (!client_load) {
            cm_map.portal_open.fill(0);
            CM_RefloodAreas();
        }
        return &cm_map.models[0];
    }
    CM_ClearMap();
    if (!name[0]) {
        // The empty world has one leaf, cluster, area and model, zeroed by CM_ClearMap, and no
        // nodes. Its name stays empty, so it is never taken for a cached map.
        cm_map.leaf_count = 1;
        cm_map.cluster_count = 1;
        cm_map.area_count = 1;
        cm_map.model_count = 1;
        if (checksum) *checksum = 0;
        return &cm_map.models[0];
    }
    if (strlen(name) >= sizeof(cm_map.name)) Com_RaiseError(ERROR_ABORT_GAME, "Couldn't load %s", name);
    // Released when the function is left by return or by a throw, after the loaders have copied
    // what they keep.
    FileBuffer file;
    const int length = FS_ReadWhole(name, &file.data);
    if (!file.data || length < 0) Com_RaiseError(ERROR_ABORT_GAME, "Couldn't load %s", name);
    return CMod_LoadFromBuffer(name, static_cast<const uint8_t*>(file.data), length, checksum);
}

// The name "*3" gives models[3]. "*0" is refused, as model 0 is the world that the load functions
// return; text without digits parses as 0 and is refused too.
InlineModel* CM_InlineModel(const char* name) {
    if (!name || name[0] != '*') Com_RaiseError(ERROR_ABORT_GAME, "CM_InlineModel: bad name");
    const long number = strtol(name + 1, nullptr, 10);
    if (number < 1 || number >= cm_map.model_count) Com_RaiseError(ERROR_ABORT_GAME, "CM_InlineModel: bad number");
    return &cm_map.models[static_cast<size_t>(number)];
}

int CM_InlineModelCount() { return cm_map.model_count; }
int CM_ClusterCount() { return cm_map.cluster_count; }
int CM_AreaCount() { return cm_map.area_count; }
const char* CM_EntityText() { return cm_map.entities.data(); }
const char* CM_MapName() { return cm_map.name; }

// Valid numbers run from 0 to leaf_count - 1. The box hull's leaf sits at leaf_count itself, so it
// is refused here and in the two lookups below.
int CM_LeafContents(int leaf) {
    if (leaf < 0 || leaf >= cm_map.leaf_count) Com_RaiseError(ERROR_ABORT_GAME, "CM_LeafContents: bad number");
    return cm_map.leaves[leaf].contents;
}

int CM_LeafCluster(int leaf) {
    if (leaf < 0 || leaf >= cm_map.leaf_count) Com_RaiseError(ERROR_ABORT_GAME, "CM_LeafCluster: bad number");
    return cm_map.leaves[leaf].cluster;
}

int CM_LeafArea(int leaf) {
    if (leaf < 0 || leaf >= cm_map.leaf_count) Com_RaiseError(ERROR_ABORT_GAME, "CM_LeafArea: bad number");
    return cm_map.leaves[leaf].area;
}

// The box hull: one brush of six sides in one leaf below a chain of six nodes,
// placed right after the map's own entries so any box can be traced against
// through the same code as the world.
void CM_BuildBoxTree() {
    CmMap& m = cm_map;
    if (m.node_count + BOX_NODES > MAX_MAP_NODES || m.brush_count + 1 > MAX_MAP_BRUSHES ||
        m.leaf_brush_count + 1 > MAX_MAP_LEAFBRUSHES || m.side_count + BOX_SIDES > MAX_MAP_BRUSHSIDES ||
        m.plane_count + BOX_PLANES > MAX_MAP_PLANES)
        Refuse("Not enough room for box tree");
    cm_box_head_node = m.node_count;

    CmBrush& brush = m.brushes[static_cast<size_t>(m.brush_count)];
    brush.side_count = BOX_SIDES;
    brush.first_side = m.side_count;
    brush.contents = CONTENTS_MONSTER;
    brush.check_stamp = 0;

    CmLeaf& leaf = m.leaves[static_cast<size_t>(m.leaf_count)];
    leaf.contents = CONTENTS_MONSTER;
    leaf.cluster = -1;
    leaf.area = 0;
    leaf.first_leaf_brush = m.leaf_brush_count;
    leaf.leaf_brush_count = 1;
    m.leaf_brushes[static_cast<size_t>(m.leaf_brush_count)] = static_cast<uint16_t>(m.brush_count);

    // Steps alternate between the positive and negative face of an axis: i = 3 is axis 1, side 1.
    // Each step owns two planes, i * 2 along the axis and i * 2 + 1 against it, and the brush side
    // takes the second for odd i, here entry 7.
    for (int i = 0; i < 6; i++) {
        const int side = i & 1;
        const int axis = i >> 1;
        CmBrushSide& s = m.sides[static_cast<size_t>(m.side_count + i)];
        s.plane = m.plane_count + i * 2 + side;
        s.surface = &cm_null_surface;

        CmNode& node = m.nodes[static_cast<size_t>(cm_box_head_node + i)];
        node.plane = m.plane_count + i * 2;
        // The child on the outer side is the empty leaf; the other leads to the next node, and
        // from the sixth to the box's own leaf. A point therefore reaches that leaf only when it
        // is inside all six faces.
        node.children[side] = -1 - m.empty_leaf;
        node.children[side ^ 1] = i != 5 ? cm_box_head_node + i + 1 : -1 - m.leaf_count;

        // Only the orientation is set here; the reset leaves dist at 0, so the box has no extent
        // yet.
        MapPlane& front = m.planes[static_cast<size_t>(m.plane_count + i * 2)];
        front = {};
        front.type = static_cast<uint8_t>(axis);
        front.normal[axis] = 1;
        MapPlane& back = m.planes[static_cast<size_t>(m.plane_count + i * 2 + 1)];
        back = {};
        back.type = static_cast<uint8_t>(3 + axis);
        back.normal[axis] = -1;
    }
}

// As a child value, -1 encodes leaf 0, so a descent given this result ends at once outside the
// world. The warning appears once per loaded world, which keeps repeated bad queries from filling
// the console.
int CM_UsableNode(int node, const char* caller) {
    if (CM_ValidNode(node)) return node;
    if (!g_bad_node_reported) {
        g_bad_node_reported = true;
        Com_DevPrint("warning: %s: bad node %i in %s, answered as outside the world\n", caller, node, cm_map.name);
    }
    return -1;
}
