// Map loading for drawing: planes, texture infos, vertices, faces with their
// light data, the node tree with leaves and leaf faces, the inline models and
// the visibility rows. Every count, offset and index is checked once here
// against its lump; a bad map raises the renderer's error (the level is
// abandoned), and a face whose light would run past the lighting lump is
// drawn unlit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "renderer/gl/gl_local.h"
#include "shared/bytes.h"

namespace {

constexpr int kErrorAbortGame = 1;
constexpr int kVersion = 38;
constexpr int kLumpCount = 19;
// Comes to 160 bytes: 8 for the magic and version, then an offset and a length of 4 bytes each for
// the 19 lumps.
constexpr int kHeaderBytes = 8 + kLumpCount * 8;
constexpr int kMaxFaceEdges = 64;

// Indexes into the header's lump table and into kSpec alike. Lumps without a name here are still
// range-checked by Header; of those, only lump 0, the entity text, is read later, by its plain
// number.
enum LUMP : int {
    LUMP_PLANES = 1, LUMP_VERTEXES = 2, LUMP_VISIBILITY = 3, LUMP_NODES = 4, LUMP_TEXINFO = 5, LUMP_FACES = 6,
    LUMP_LIGHTING = 7, LUMP_LEAVES = 8, LUMP_LEAFFACES = 9, LUMP_EDGES = 11, LUMP_SURFEDGES = 12, LUMP_MODELS = 13,
};

// How Header judges one lump: its length must be a multiple of record bytes, and the resulting
// count must lie between min_count and max_count. A max_count of 0 switches the count check off
// altogether.
struct LumpSpec {
    int record;
    int min_count, max_count;
    const char* what;
};

// Must stay in lump order, since the position in the table is the lump number. The minimum of 1
// for planes, nodes, texture infos, leaves and models is what lets a loaded level count on having
// a root node and a first model.
constexpr LumpSpec kSpec[kLumpCount] = {
    {1, 0, 0, "entities"},        {20, 1, 65536, "planes"},        {12, 0, 65536, "vertices"},
    {1, 0, 1048576, "visibility"},{28, 1, 65536, "nodes"},         {76, 1, 8192, "texture infos"},
    {20, 0, 65536, "faces"},      {1, 0, 0x800000, "lighting"},    {28, 1, 65536, "leaves"},
    {2, 0, 65536, "leaf faces"},  {2, 0, 65536, "leaf brushes"},   {4, 0, 128000, "edges"},
    {4, 0, 256000, "surface edges"}, {48, 1, 1024, "models"},      {12, 0, 8192, "brushes"},
    {4, 0, 65536, "brush sides"}, {1, 0, 0, "pop"},                {8, 0, 256, "areas"},
    {8, 0, 256, "area portals"},
};

// A file's float that is not finite reads as 0.
float F32(const uint8_t* p) {
    const float f = Le_F32(p);
    return std::isfinite(f) ? f : 0.0f;
}

// A view of the raw file shared by all the loaders. It owns nothing, so the file bytes must
// outlive it. Header has to run first, because it fills the offset and count arrays that At and
// the loaders rely on.
struct Reader {
    const char* name;
    const uint8_t* file;
    int length;
    int offset[kLumpCount];
    int count[kLumpCount];

    [[noreturn]] void Fail(const char* what) const {
        gl.ri.Error(kErrorAbortGame, "Mod_LoadBrushModel: %s: %s", name, what);
        throw 0;  // not reached: Error does not return
    }
    // Does no range check: the caller must already have held index against count[lump]. Header has
    // proved that each whole record up to that count lies inside the file.
    const uint8_t* At(int lump, int index) const { return file + offset[lump] + size_t(index) * kSpec[lump].record; }

    void Header() {
        // Has to come before the magic, the version and the lump table are read, as it keeps those
        // reads inside the buffer.
        if (length < kHeaderBytes) Fail("file shorter than its header");
        if (memcmp(file, "BVMP", 4) != 0) Fail("not a map file");
        if (Le_I32(file + 4) != kVersion) Fail("wrong version number");
        for (int i = 0; i < kLumpCount; ++i) {
            const int ofs = Le_I32(file + 8 + i * 8), len = Le_I32(file + 12 + i * 8);
            // The sum is taken in 64 bits, so an offset and a length that are both near the int
            // limit cannot wrap round and pass.
            if (ofs < 0 || len < 0 || int64_t(ofs) + len > length) Fail("lump outside the file");
            const LumpSpec& s = kSpec[i];
            if (len % s.record) Fail("funny lump size");
            offset[i] = ofs;
            count[i] = len / s.record;
            if (s.max_count && (count[i] < s.min_count || count[i] > s.max_count)) Fail("lump count out of range");
        }
    }
};

// Runs before LoadFaces and LoadNodes, which keep pointers into d->planes. The vector is sized
// once here and must not be resized afterwards, or those pointers would dangle.
void LoadPlanes(const Reader& r, GlBrushData* d) {
    d->planes.resize(size_t(r.count[LUMP_PLANES]));
    for (int i = 0; i < r.count[LUMP_PLANES]; ++i) {
        const uint8_t* p = r.At(LUMP_PLANES, i);
        GlPlane& pl = d->planes[size_t(i)];
        for (int k = 0; k < 3; ++k) pl.normal[k] = F32(p + k * 4);
        pl.dist = F32(p + 12);
        const int type = Le_I32(p + 16);
        // The axial shortcut only where the normal really is that axis.
        pl.type = (type >= 0 && type < 3 && pl.normal[type] == 1.0f) ? type : 3;
    }
}

// Runs before LoadFaces, which keeps pointers into d->texinfo and fills in each image when a face
// first needs it. Bytes 36 to 39 and 72 to 75 of the 76-byte record are not read.
void LoadTexInfo(const Reader& r, GlBrushData* d) {
    d->texinfo.resize(size_t(r.count[LUMP_TEXINFO]));
    for (int i = 0; i < r.count[LUMP_TEXINFO]; ++i) {
        const uint8_t* p = r.At(LUMP_TEXINFO, i);
        GlTexInfo& t = d->texinfo[size_t(i)];
        for (int k = 0; k < 8; ++k) t.vecs[k / 4][k % 4] = F32(p + k * 4);
        t.flags = Le_I32(p + 32);
        // Clearing the whole field first leaves zeros in any room beyond the 32 bytes copied.
        memset(t.name, 0, sizeof(t.name));
        memcpy(t.name, p + 40, 32);
        t.image = nullptr;
    }
}

// Turns each face's list of signed edge numbers into its own run of vertices, with texture
// coordinates worked out on the way, then uses the extent of those coordinates to size its light
// grid. Broken indices abandon the level, while trouble with the light only skips the rest of the
// loop body, so the face keeps its vertices but no samples. Needs the planes and texture infos
// loaded.
void LoadFaces(const Reader& r, GlBrushData* d) {
    const int faces = r.count[LUMP_FACES];
    const int edges = r.count[LUMP_EDGES], surf = r.count[LUMP_SURFEDGES], verts = r.count[LUMP_VERTEXES];
    const int light_bytes = r.count[LUMP_LIGHTING];
    // The light is copied so that surfaces can point into d->light after the file buffer is gone.
    // It is filled before any samples pointer is taken and must not be reallocated later.
    d->light.assign(r.file + r.offset[LUMP_LIGHTING], r.file + r.offset[LUMP_LIGHTING] + light_bytes);
    d->surfaces.resize(size_t(faces));
    for (int i = 0; i < faces; ++i) {
        const uint8_t* p = r.At(LUMP_FACES, i);
        GlSurface& s = d->surfaces[size_t(i)];
        s = GlSurface{};
        const int plane = Le_U16(p), side = Le_I16(p + 2), first = Le_I32(p + 4), n = Le_I16(p + 8), tex = Le_I16(p + 10);
        if (plane >= int(d->planes.size()) || (side != 0 && side != 1)) r.Fail("bad face plane");
        if (tex < 0 || tex >= int(d->texinfo.size())) r.Fail("bad face texture info");
        if (n < 3 || n > kMaxFaceEdges || first < 0 || int64_t(first) + n > surf) r.Fail("bad face edges");
        s.plane = &d->planes[size_t(plane)];
        s.flipped = side == 1;
        GlTexInfo& ti = d->texinfo[size_t(tex)];
        // Looked up once for each texture info that gets an image, however many faces share it.
        // Those with flag 0x4 are never looked up and keep a null image.
        if (!ti.image && !(ti.flags & 0x4)) ti.image = Gl_FindWallTexture(ti.name);
        s.texinfo = &ti;
        // Kept as an index, not a pointer, because d->vertices grows with each face and may move.
        // Vertices are not shared between faces: each face's corners sit together, in order, from
        // here on.
        s.first_vertex = int(d->vertices.size());
        s.vertex_count = n;
        s.lightmap = -1;
        float centre[3] = {0, 0, 0};
        double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
        for (int k = 0; k < n; ++k) {
            const int e = Le_I32(r.At(LUMP_SURFEDGES, first + k));
            // Edge 0 is refused because the sign carries the direction and 0 has none. The lower
            // bound also keeps the negation on the next line from overflowing.
            if (e == 0 || e <= -edges || e >= edges) r.Fail("bad surface edge");
            const uint8_t* ep = r.At(LUMP_EDGES, e > 0 ? e : -e);
            // A positive number takes the edge's first vertex, a negative one its second. For
            // example, -5 reads bytes 2 and 3 of edge 5, walking that edge backwards.
            const int v = e > 0 ? Le_U16(ep) : Le_U16(ep + 2);
            if (v >= verts) r.Fail("bad edge vertex");
            const uint8_t* vp = r.At(LUMP_VERTEXES, v);
            GlVertex gv{};
            for (int c = 0; c < 3; ++c) gv.xyz[c] = F32(vp + c * 4);
            for (int a = 0; a < 2; ++a) {
                const float* vec = s.texinfo->vecs[a];
                // Worked out in double, so that large coordinates lose no precision before the
                // extents are rounded to the light grid.
                const double st = double(vec[0]) * gv.xyz[0] + double(vec[1]) * gv.xyz[1] +
                                  double(vec[2]) * gv.xyz[2] + double(vec[3]);
                (a ? gv.t : gv.s) = float(st);
                lo[a] = std::min(lo[a], st);
                hi[a] = std::max(hi[a], st);
            }
            for (int c = 0; c < 3; ++c) centre[c] += gv.xyz[c] / float(n);
            d->vertices.push_back(gv);
        }
        memcpy(s.centre, centre, sizeof(centre));
        for (int k = 0; k < GL_MAX_STYLES; ++k) s.styles[k] = p[12 + k];
        const int light_ofs = Le_I32(p + 16);
        // From here on, each continue leaves the face unlit: style_count and samples keep the
        // values they got from the reset above.
        if (light_ofs < 0 || (s.texinfo->flags & (0x4 | 0x8))) continue;
        // Texture coordinates no map reaches (a broken axis): drawn unlit
        // rather than turned into light extents that do not fit an int.
        constexpr double kMaxCoordinate = double(1 << 24);
        // Written as a negated "within limits" so that a value that is not a number fails as well.
        if (!(std::fabs(lo[0]) <= kMaxCoordinate && std::fabs(hi[0]) <= kMaxCoordinate &&
              std::fabs(lo[1]) <= kMaxCoordinate && std::fabs(hi[1]) <= kMaxCoordinate))
            continue;
        for (int a = 0; a < 2; ++a) {
            // The extent is widened outwards to whole grid steps, and both ends get a sample. If
            // the grid were 16, coordinates from 10 to 50 would give steps 0 to 4, so light_mins 0
            // and light_size 5.
            const int mn = int(std::floor(lo[a] / GL_LIGHT_GRID)), mx = int(std::ceil(hi[a] / GL_LIGHT_GRID));
            s.light_mins[a] = mn * GL_LIGHT_GRID;
            s.light_size[a] = mx - mn + 1;
        }
        // The style list ends at the first 255 or when all slots are used; entries after a 255 are
        // ignored.
        int styles = 0;
        while (styles < GL_MAX_STYLES && s.styles[styles] != 255) styles++;
        // One sample grid of 3 bytes per sample for each style: 2 styles on a 5 by 3 grid need 90
        // bytes. It is 64-bit because the sizes are only limited in the check that follows.
        const int64_t need = int64_t(styles) * s.light_size[0] * s.light_size[1] * 3;
        // Light that would not fit its lump or the lightmap: drawn unlit.
        if (styles == 0 || s.light_size[0] > GL_MAX_LIGHT_SAMPLES || s.light_size[1] > GL_MAX_LIGHT_SAMPLES ||
            s.light_size[0] < 1 || s.light_size[1] < 1 || int64_t(light_ofs) + need > light_bytes)
            continue;
        s.style_count = styles;
        s.samples = d->light.data() + light_ofs;
    }
}

// Needs d->surfaces for checking the leaf faces and d->clusters for checking the cluster numbers,
// so the visibility header and the faces must be read first. The parent set to -1 here is filled
// in by LoadNodes.
void LoadLeaves(const Reader& r, GlBrushData* d) {
    const int marks = r.count[LUMP_LEAFFACES];
    d->marks.resize(size_t(marks));
    for (int i = 0; i < marks; ++i) {
        const int f = Le_U16(r.At(LUMP_LEAFFACES, i));
        if (f >= int(d->surfaces.size())) r.Fail("bad leaf face");
        d->marks[size_t(i)] = f;
    }
    d->leaves.resize(size_t(r.count[LUMP_LEAVES]));
    for (int i = 0; i < r.count[LUMP_LEAVES]; ++i) {
        const uint8_t* p = r.At(LUMP_LEAVES, i);
        GlLeaf& l = d->leaves[size_t(i)];
        l.contents = Le_I32(p);
        l.cluster = Le_I16(p + 4);
        l.area = Le_I16(p + 6);
        for (int k = 0; k < 3; ++k) {
            l.mins[k] = float(Le_I16(p + 8 + k * 2));
            l.maxs[k] = float(Le_I16(p + 14 + k * 2));
        }
        l.first_mark = Le_U16(p + 20);
        l.mark_count = Le_U16(p + 22);
        // With the library a first leaf face with its top bit set (a count
        // written signed), or a range past the table, refuses the level under
        // the leaf loader's own message.
        if (ref_patch_record.switches.model_fixes &&
            ((l.first_mark & 0x8000) || l.first_mark + l.mark_count > marks)) {
            gl.ri.Error(kErrorAbortGame, "Mod_LoadLeafs: bad firstleafface number\n");
            throw 0;  // not reached: Error does not return
        }
        if (l.first_mark + l.mark_count > marks) r.Fail("bad leaf face range");
        // An unknown cluster becomes -1, for which Gl_ClusterVis reports everything visible. When
        // the map has no visibility data, cluster 0 is still let through, and it gets the same
        // answer.
        if (l.cluster < -1 || l.cluster >= std::max(d->clusters, 1)) l.cluster = -1;
        l.parent = -1;
        l.visible_frame = -1;
    }
}

// Runs after LoadLeaves, since it checks children against the leaves and writes their parents. A
// child of 0 or more is a node number; a negative one is leaf -1 - child, so -1 is leaf 0 and -3
// is leaf 2.
void LoadNodes(const Reader& r, GlBrushData* d) {
    const int n = r.count[LUMP_NODES];
    d->nodes.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = r.At(LUMP_NODES, i);
        GlNode& node = d->nodes[size_t(i)];
        const int plane = Le_I32(p);
        if (plane < 0 || plane >= int(d->planes.size())) r.Fail("bad node plane");
        node.plane = &d->planes[size_t(plane)];
        for (int c = 0; c < 2; ++c) {
            const int child = Le_I32(p + 4 + c * 4);
            // Children come after their parent: no loops.
            if (child >= 0 ? (child <= i || child >= n) : (-1 - child >= int(d->leaves.size())))
                r.Fail("bad node child");
            node.child[c] = child;
        }
        for (int k = 0; k < 3; ++k) {
            node.mins[k] = float(Le_I16(p + 12 + k * 2));
            node.maxs[k] = float(Le_I16(p + 18 + k * 2));
        }
        node.first_surface = Le_U16(p + 24);
        node.surface_count = Le_U16(p + 26);
        if (node.first_surface + node.surface_count > int(d->surfaces.size())) r.Fail("bad node faces");
        node.parent = -1;
        node.visible_frame = -1;
    }
    // A second pass, because the first sets parent to -1 as it reaches each node. As children come
    // after their parents, a link written there would be wiped again. A node's parent always has
    // the lower number, so climbing the links ends at -1.
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) {
            const int child = d->nodes[size_t(i)].child[c];
            if (child >= 0) d->nodes[size_t(child)].parent = i;
            else d->leaves[size_t(-1 - child)].parent = i;
        }
}

// Needs the nodes and surfaces loaded for its range checks. The head must be a real node: a model
// whose head is a bare leaf, written as a negative number, is refused.
void LoadModels(const Reader& r, GlBrushData* d) {
    d->submodels.resize(size_t(r.count[LUMP_MODELS]));
    for (int i = 0; i < r.count[LUMP_MODELS]; ++i) {
        const uint8_t* p = r.At(LUMP_MODELS, i);
        GlSubModel& m = d->submodels[size_t(i)];
        for (int k = 0; k < 3; ++k) {
            m.mins[k] = F32(p + k * 4);
            m.maxs[k] = F32(p + 12 + k * 4);
            m.origin[k] = F32(p + 24 + k * 4);
        }
        m.head = Le_I32(p + 36);
        m.first_surface = Le_I32(p + 40);
        m.surface_count = Le_I32(p + 44);
        if (m.head < 0 || m.head >= int(d->nodes.size())) r.Fail("bad model head node");
        if (m.first_surface < 0 || m.surface_count < 0 || int64_t(m.first_surface) + m.surface_count > int64_t(d->surfaces.size()))
            r.Fail("bad model faces");
    }
}

}  // namespace

// Builds the level in dependency order: visibility, planes, texture infos, faces, leaves, nodes,
// models, then lights from the entity text. Everything kept is copied out of the file. The caller
// owns the result and gives it back through Gl_FreeBrushData.
GlBrushData* Gl_LoadBrushData(const char* name, const uint8_t* file, int length) {
    Reader r{name, file, length, {}, {}};
    // Checked before anything is allocated, so a bad header has nothing to clean up.
    r.Header();
    GlBrushData* d = new GlBrushData;
    try {
        d->vis.assign(file + r.offset[LUMP_VISIBILITY], file + r.offset[LUMP_VISIBILITY] + r.count[LUMP_VISIBILITY]);
        if (d->vis.size() >= 4) {
            d->clusters = Le_I32(d->vis.data());
            // The lump starts with the cluster count, followed by 8 bytes of row offsets per
            // cluster, so 100 clusters need at least 804 bytes. A count that does not fit becomes
            // 0, which makes everything visible instead of refusing the map.
            if (d->clusters < 0 || int64_t(d->clusters) * 8 + 4 > int64_t(d->vis.size())) d->clusters = 0;
        }
        LoadPlanes(r, d);
        LoadTexInfo(r, d);
        LoadFaces(r, d);
        LoadLeaves(r, d);
        LoadNodes(r, d);
        LoadModels(r, d);
        GlLightSource lights[GL_MAX_LIGHT_SOURCES];
        const int n = Gl_ParseLightSources(reinterpret_cast<const char*>(file + r.offset[0]), size_t(r.count[0]), lights,
                                           GL_MAX_LIGHT_SOURCES);
        d->lights.assign(lights, lights + n);
    } catch (...) {
        // An exception from a loader frees the half-built level before it travels on.
        delete d;
        throw;
    }
    return d;
}

// Ends the life of the light samples, planes and texture infos that the surfaces point to, so no
// surface may be used afterwards.
void Gl_FreeBrushData(GlBrushData* data) { delete data; }

// Walks down from the first model's head node to the leaf holding p, and returns its index in
// d->leaves. The walk must end, because LoadNodes only accepts children numbered above their
// parent. A point exactly on a plane goes to child 0.
int Gl_LeafAtPoint(const GlBrushData* d, const float* p) {
    int n = d->submodels.empty() ? 0 : d->submodels[0].head;
    while (n >= 0) {
        const GlNode& node = d->nodes[size_t(n)];
        const GlPlane* pl = node.plane;
        const float dist = pl->normal[0] * p[0] + pl->normal[1] * p[1] + pl->normal[2] * p[2] - pl->dist;
        n = node.child[dist >= 0 ? 0 : 1];
    }
    return -1 - n;
}

// Run-length decoding cut at the row's end and at the lump's end.
void Gl_ClusterVis(const GlBrushData* d, int cluster, std::vector<uint8_t>& row) {
    // One bit per cluster, rounded up to whole bytes: 20 clusters take 3 bytes. With no clusters
    // the row is still one byte long.
    const int bytes = (std::max(d->clusters, 1) + 7) / 8;
    if (cluster < 0 || cluster >= d->clusters) {
        row.assign(size_t(bytes), 0xff);
        return;
    }
    row.assign(size_t(bytes), 0);
    // The first of the cluster's two offsets, counted from the start of the lump, header included.
    // The second is not used here.
    int at = Le_I32(d->vis.data() + 4 + cluster * 8);
    const int end = int(d->vis.size());
    // An offset outside the lump means the row is unknown, so everything is shown rather than
    // hidden.
    if (at < 0 || at >= end) {
        row.assign(size_t(bytes), 0xff);
        return;
    }
    // A nonzero byte is copied; a zero byte is followed by the number of zero bytes it stands for.
    // With a 3-byte row, 05 00 02 copies 05 and then skips two bytes already cleared, giving 05 00
    // 00. Data that ends early leaves the rest of the row not visible.
    for (int out = 0; out < bytes && at < end;) {
        if (d->vis[size_t(at)]) {
            row[size_t(out++)] = d->vis[size_t(at++)];
            continue;
        }
        if (at + 1 >= end) break;
        // A run may carry out past the row's end; nothing is written here, and the loop condition
        // stops before the next store.
        out += d->vis[size_t(at) + 1];
        at += 2;
    }
}
