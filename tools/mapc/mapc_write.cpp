// Map compiler: the version-38 file, and maps with one field broken on purpose.
#include "mapc.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>

namespace mapc {

namespace {

using Bytes = std::vector<uint8_t>;

// The lowest byte goes first through shifts, so the file has the same little-endian bytes on any
// host; 0x0102 comes out as 02 01 00 00.
void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The cast to unsigned keeps the two's complement bits, so -1 becomes four FF bytes. Negative
// child references and the -1 markers rely on this.
void PutI32(Bytes& b, int32_t v) { PutU32(b, static_cast<uint32_t>(v)); }
void PutU16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutI16(Bytes& b, int16_t v) { PutU16(b, static_cast<uint16_t>(v)); }
// The value is narrowed to float first, then its bits are copied into an integer so that PutU32
// fixes the byte order here too.
void PutF32(Bytes& b, double v) {
    float f = static_cast<float>(v);
    if (f == 0) f = 0;  // no negative zero
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    PutU32(b, u);
}
// Overwrites four bytes in place and never grows the buffer: the caller must make sure that at + 4
// lies within it. The header, the visibility offsets and most of the breaks are written this way.
void SetI32(Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
// Takes an int and keeps only the low 16 bits, so -2 is stored as FE FF and counts above 32767
// keep their unsigned bit pattern.
void SetI16(Bytes& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
}
// Reads back what SetI32 wrote. The bytes are gathered in an unsigned value so that the top one is
// not shifted into a sign bit.
int32_t GetI32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}
// The clamp has to come before the cast, because converting a double that does not fit into
// int16_t is undefined. 40000 becomes 32767.
int16_t Clamp16(double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); }

// Run-length coding of a row: non-zero bytes as they are, a run of zeros as
// 0 followed by its length (at most 255).
Bytes CompressRow(const std::vector<uint8_t>& row) {
    Bytes out;
    // The loop header has no step: each branch moves i on itself. The row 5 0 0 0 7 becomes 5 0 3
    // 7, and 300 zeros become 0 255 0 45.
    for (size_t i = 0; i < row.size();) {
        if (row[i]) {
            out.push_back(row[i++]);
            continue;
        }
        // The current byte is known to be zero here, so the loop below runs at least once and a
        // run length of 0 is never written.
        size_t run = 0;
        while (i < row.size() && row[i] == 0 && run < 255) {
            run++;
            i++;
        }
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(run));
    }
    return out;
}

// The raw bytes of each lump with the number of records written to them. The breaks use the counts
// to name the first index that does not exist; they change the bytes but leave the counts alone,
// so a count describes the lump as Serialise left it.
struct Out {
    std::array<Bytes, kLumpCount> lumps;
    int planes = 0, nodes = 0, texinfo = 0, leaves = 0, leafBrushes = 0, models = 0, brushes = 0, sides = 0;
    int areas = 0, areaPortals = 0, clusters = 0;
    int faces = 0, vertices = 0, edges = 0, surfEdges = 0, leafFaces = 0;
};

// Faces of one model in file order: those on each emitted node in node order,
// then those on no node. Gives the file index of every face.
struct FaceOrder {
    std::vector<int> order;                     // compiled face indices in file order
    std::vector<int> fileIndex;                 // compiled face -> file index
};

// Vertices (shared), edges (shared, used backwards by a negative surface
// edge), surface edges, faces and their light, in the given face order.
void SerialiseFaces(const Compiled& c, const std::vector<int>& order, Out& o) {
    // The key is the float triple that goes into the file, not the compiled doubles, so points
    // that round to the same stored position share one vertex. -0 and 0 compare equal and share as
    // well.
    std::map<std::array<float, 3>, int> vertexIndex;
    // The key is a directed pair, from vertex to vertex, so {2, 3} and {3, 2} are different
    // entries; the lookup below depends on that.
    std::map<std::pair<int, int>, int> edgeIndex;
    auto vertex = [&](const Vec3& p) {
        const std::array<float, 3> key{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
        // o.vertices is the index the next new vertex will get. When the key is already present,
        // emplace changes nothing and returns the earlier entry.
        auto [it, added] = vertexIndex.emplace(key, o.vertices);
        if (added) {
            for (float v : key) PutF32(o.lumps[LUMP_VERTEXES], v);
            o.vertices++;
        }
        return it->second;
    };
    // Edge 0 is never used: a surface edge's sign is its direction.
    PutU16(o.lumps[LUMP_EDGES], 0);
    PutU16(o.lumps[LUMP_EDGES], 0);
    o.edges = 1;
    for (int fi : order) {
        const Face& f = c.faces[fi];
        const int firstEdge = o.surfEdges;
        int count = 0;
        // Starting from the last corner closes the loop: corners A B C give the edges CA, AB, BC.
        // The winding must have at least one corner.
        int prev = vertex(f.w.back());
        for (const Vec3& p : f.w) {
            const int v = vertex(p);
            if (v == prev) continue;  // two corners on one file point
            int e;
            // Looks for the edge in the opposite direction, as a neighbouring face would have
            // stored it. If edge 5 runs from 2 to 3, a face going from 3 to 2 gets -5 and no new
            // record.
            if (auto it = edgeIndex.find({v, prev}); it != edgeIndex.end()) {
                e = -it->second;
            } else {
                // If an earlier face used the edge in this same direction, emplace returns that
                // entry and its positive number is used again without writing a record.
                auto [jt, added] = edgeIndex.emplace(std::pair{prev, v}, o.edges);
                if (added) {
                    PutU16(o.lumps[LUMP_EDGES], static_cast<uint16_t>(prev));
                    PutU16(o.lumps[LUMP_EDGES], static_cast<uint16_t>(v));
                    o.edges++;
                }
                e = jt->second;
            }
            PutI32(o.lumps[LUMP_SURFEDGES], e);
            o.surfEdges++;
            count++;
            prev = v;
        }
        // The offset is taken before the samples are appended, so it is the byte where this face's
        // light starts in the lighting lump. -1 stands for a face without light, since 0 is a
        // valid offset.
        int lightOfs = -1;
        if (!f.light.empty()) {
            lightOfs = static_cast<int>(o.lumps[LUMP_LIGHTING].size());
            o.lumps[LUMP_LIGHTING].insert(o.lumps[LUMP_LIGHTING].end(), f.light.begin(), f.light.end());
        }
        Bytes& b = o.lumps[LUMP_FACES];
        // The plane number is split in two: the even number of its pair and a side flag from the
        // low bit. Plane 7 is written as plane 6 with side 1.
        PutU16(b, static_cast<uint16_t>(f.plane & ~1));
        PutI16(b, static_cast<int16_t>(f.plane & 1));
        PutI32(b, firstEdge);
        PutI16(b, static_cast<int16_t>(count));
        PutI16(b, static_cast<int16_t>(f.texinfo));
        // A face without light gets 255 in its style slots whatever the compiled styles say, so
        // the styles agree with the -1 offset.
        for (uint8_t st : f.styles) b.push_back(lightOfs < 0 ? 255 : st);
        PutI32(b, lightOfs);
        o.faces++;
    }
}

// Fills the lumps in an order set by their dependencies: the walk over the trees decides the leaf
// numbers and the face order, and only then can faces, nodes, leaves and models be written with
// final indices. Expects a fresh Out, since several counts in it run on from their starting zero.
void Serialise(const Compiled& c, Out& o) {
    // Planes.
    for (const Plane& p : c.planes.planes) {
        Bytes& b = o.lumps[LUMP_PLANES];
        for (double v : p.normal) PutF32(b, v);
        PutF32(b, p.dist);
        PutI32(b, p.type);
    }
    o.planes = static_cast<int>(c.planes.planes.size());

    // Texture info.
    for (const TexInfo& t : c.texinfo) {
        Bytes& b = o.lumps[LUMP_TEXINFO];
        for (float v : t.vecs) PutF32(b, v);
        PutI32(b, t.flags);
        PutI32(b, t.value);
        // The buffer starts as zeros and at most 31 characters are copied, so the stored name is
        // cut if necessary and still ends in a zero.
        char name[32] = {};
        std::memcpy(name, t.name.data(), std::min<size_t>(t.name.size(), 31));
        b.insert(b.end(), name, name + 32);
        PutI32(b, -1);
    }
    o.texinfo = static_cast<int>(c.texinfo.size());

    // Brushes and sides.
    int sideCount = 0;
    // Sides are appended in brush order, so the running total is each brush's first side. Brushes
    // with 6 and 5 sides get first sides 0 and 6.
    for (const Brush& br : c.brushes) {
        PutI32(o.lumps[LUMP_BRUSHES], sideCount);
        PutI32(o.lumps[LUMP_BRUSHES], static_cast<int>(br.sides.size()));
        PutI32(o.lumps[LUMP_BRUSHES], br.contents);
        for (const BrushSide& s : br.sides) {
            PutU16(o.lumps[LUMP_BRUSHSIDES], static_cast<uint16_t>(s.plane));
            PutI16(o.lumps[LUMP_BRUSHSIDES], static_cast<int16_t>(s.texinfo));
        }
        sideCount += static_cast<int>(br.sides.size());
    }
    o.brushes = static_cast<int>(c.brushes.size());
    o.sides = sideCount;

    // Nodes and leaves, model by model. Leaf 0 is the solid outside leaf.
    struct OutLeaf {
        int contents, cluster, area;
        Vec3 mins, maxs;
        std::vector<int> brushes;
        std::vector<int> faces;  // compiled face indices
    };
    // Faces by model, tree node and tree leaf.
    std::vector<std::vector<std::vector<int>>> nodeFaces(c.models.size()), leafFaces(c.models.size());
    std::vector<std::vector<int>> looseFaces(c.models.size());
    for (size_t m = 0; m < c.models.size(); m++) {
        nodeFaces[m].resize(c.models[m].tree.nodes.size());
        leafFaces[m].resize(c.models[m].tree.leaves.size());
    }
    // A face can hang on a node or on none, but it is listed under a leaf in either case, so
    // f.leaf must be a valid leaf index. These lists hold compiled indices, which become file
    // indices only once the face order is complete.
    for (size_t i = 0; i < c.faces.size(); i++) {
        const Face& f = c.faces[i];
        if (f.node >= 0) nodeFaces[f.model][f.node].push_back(static_cast<int>(i));
        else looseFaces[f.model].push_back(static_cast<int>(i));
        leafFaces[f.model][f.leaf].push_back(static_cast<int>(i));
    }
    std::vector<int> faceOrder;                         // file order of compiled faces
    std::vector<std::pair<int, int>> modelFaces;        // first, count per model
    std::vector<OutLeaf> leaves;
    // This leaf has to be pushed first: emit returns -1 for solid space, and -1 refers to leaf 0
    // because leaf i is written as -1 - i.
    leaves.push_back({CONTENTS_SOLID, -1, 0, {0, 0, 0}, {0, 0, 0}, {}, {}});
    struct OutNode {
        int plane;
        int child[2];
        Vec3 mins, maxs;
        int firstFace = 0, faceCount = 0;
    };
    std::vector<OutNode> nodes;
    std::vector<int> heads;
    for (size_t mi = 0; mi < c.models.size(); mi++) {
        const Model& m = c.models[mi];
        const Tree& t = m.tree;
        const int modelFirst = static_cast<int>(faceOrder.size());
        // Maps a leaf of this tree to its number in the file, with -1 for a leaf not yet written.
        // Leaf numbers run on across models, so the two differ from the second model on, and also
        // where filled leaves are left out.
        std::vector<int> leafMap(t.leaves.size(), -1);
        // Remembers the answer per node: -1 not yet known, 0 no, 1 yes. emit asks at each level on
        // its way down, and without this the same subtrees would be walked again and again.
        std::vector<signed char> allFilled(t.nodes.size(), -1);
        // True if nothing but filled leaves lies below n. A negative n is a leaf reference: -1 is
        // leaf 0 and -3 is leaf 2, because -1 - (-3) = 2.
        std::function<bool(int)> filledOnly = [&](int n) -> bool {
            if (n < 0) return t.leaves[-1 - n].filled;
            if (allFilled[n] < 0) allFilled[n] = filledOnly(t.nodes[n].child[0]) && filledOnly(t.nodes[n].child[1]);
            return allFilled[n] != 0;
        };
        // Writes the subtree at n and returns the reference its parent should store: a node index,
        // or -1 - leaf. Nodes are numbered before their children, so the first model's head is
        // node 0.
        std::function<int(int)> emit = [&](int n) -> int {
            if (n < 0) {
                const int li = -1 - n;
                const Leaf& l = t.leaves[li];
                if (l.filled) return -1;
                if (leafMap[li] < 0) {
                    leafMap[li] = static_cast<int>(leaves.size());
                    leaves.push_back({l.contents, l.cluster, l.area, l.mins, l.maxs, l.brushes, leafFaces[mi][li]});
                }
                return -1 - leafMap[li];
            }
            // A subtree with only filled leaves shrinks to a reference to leaf 0, and none of its
            // nodes are written.
            if (filledOnly(n)) return -1;
            const int index = static_cast<int>(nodes.size());
            const Node& src = t.nodes[n];
            // The first face is the length of faceOrder before this node's faces are appended just
            // below. Swapping the two steps would make each range start after its own faces.
            nodes.push_back({src.plane, {0, 0}, src.mins, src.maxs, static_cast<int>(faceOrder.size()),
                             static_cast<int>(nodeFaces[mi][n].size())});
            faceOrder.insert(faceOrder.end(), nodeFaces[mi][n].begin(), nodeFaces[mi][n].end());
            // The recursive call may grow nodes and move its elements, so the node is reached
            // again through its index. A reference held across the call would dangle.
            const int c0 = emit(src.child[0]);
            nodes[index].child[0] = c0;
            const int c1 = emit(src.child[1]);
            nodes[index].child[1] = c1;
            return index;
        };
        int head = emit(t.head);
        if (head < 0) {
            // A model needs a node to start from.
            const int leafRef = head;
            // The head came back as a leaf reference, as for a tree of one leaf or one that is
            // wholly filled. Both children of the added node name that leaf, so it does not matter
            // which side of plane 0 a point is on; plane 0 must exist, though.
            head = static_cast<int>(nodes.size());
            nodes.push_back({0, {leafRef, leafRef}, m.mins, m.maxs, 0, 0});
        }
        heads.push_back(head);
        faceOrder.insert(faceOrder.end(), looseFaces[mi].begin(), looseFaces[mi].end());
        // Faces on nodes and faces on none were both added since modelFirst, so one first and
        // count pair covers the whole model.
        modelFaces.push_back({modelFirst, static_cast<int>(faceOrder.size()) - modelFirst});
    }
    std::vector<int> fileIndex(c.faces.size(), -1);
    // Turns the order around, from file position to compiled face into the reverse. A faceOrder of
    // 2 0 1 gives a fileIndex of 1 2 0.
    for (size_t i = 0; i < faceOrder.size(); i++) fileIndex[faceOrder[i]] = static_cast<int>(i);
    SerialiseFaces(c, faceOrder, o);
    for (const OutNode& n : nodes) {
        Bytes& b = o.lumps[LUMP_NODES];
        PutI32(b, n.plane);
        PutI32(b, n.child[0]);
        PutI32(b, n.child[1]);
        // Minimums are rounded down and maximums up, so that within the 16-bit range the stored
        // box still encloses the real one: -0.5 to 0.5 becomes -1 to 1.
        for (double v : n.mins) PutI16(b, Clamp16(std::floor(v)));
        for (double v : n.maxs) PutI16(b, Clamp16(std::ceil(v)));
        PutU16(b, static_cast<uint16_t>(n.firstFace));
        PutU16(b, static_cast<uint16_t>(n.faceCount));
    }
    o.nodes = static_cast<int>(nodes.size());
    int leafBrushCount = 0;
    for (const OutLeaf& l : leaves) {
        Bytes& b = o.lumps[LUMP_LEAVES];
        PutI32(b, l.contents);
        PutI16(b, static_cast<int16_t>(l.cluster));
        PutI16(b, static_cast<int16_t>(l.area));
        for (double v : l.mins) PutI16(b, Clamp16(std::floor(v)));
        for (double v : l.maxs) PutI16(b, Clamp16(std::ceil(v)));
        // The running total is this leaf's first entry in the leaf face table, so it may grow only
        // after this has been written. Leaf brushes follow the same pattern with leafBrushCount.
        PutU16(b, static_cast<uint16_t>(o.leafFaces));
        PutU16(b, static_cast<uint16_t>(l.faces.size()));
        for (int fi : l.faces) PutU16(o.lumps[LUMP_LEAFFACES], static_cast<uint16_t>(fileIndex[fi]));
        o.leafFaces += static_cast<int>(l.faces.size());
        PutU16(b, static_cast<uint16_t>(leafBrushCount));
        PutU16(b, static_cast<uint16_t>(l.brushes.size()));
        // Brush indices need no translation, unlike faces, because the brushes lump was written in
        // compiled order.
        for (int bi : l.brushes) PutU16(o.lumps[LUMP_LEAFBRUSHES], static_cast<uint16_t>(bi));
        leafBrushCount += static_cast<int>(l.brushes.size());
    }
    o.leaves = static_cast<int>(leaves.size());
    o.leafBrushes = leafBrushCount;

    // Models.
    for (size_t i = 0; i < c.models.size(); i++) {
        const Model& m = c.models[i];
        Bytes& b = o.lumps[LUMP_MODELS];
        for (double v : m.mins) PutF32(b, v);
        for (double v : m.maxs) PutF32(b, v);
        for (double v : m.origin) PutF32(b, v);
        // heads and modelFaces got one entry per model in the tree walk above, in the same order,
        // so index i matches in all three.
        PutI32(b, heads[i]);
        PutI32(b, modelFaces[i].first);
        PutI32(b, modelFaces[i].second);
    }
    o.models = static_cast<int>(c.models.size());

    // Areas and portals; portal entry 0 is unused.
    PutI32(o.lumps[LUMP_AREAPORTALS], 0);
    PutI32(o.lumps[LUMP_AREAPORTALS], 0);
    int portalEntries = 1;
    for (int a = 0; a < c.areaCount; a++) {
        // The portal list may be shorter than the area count; areas beyond it count as having no
        // portals. The const reference keeps the temporary vector alive for the whole loop body.
        const auto& list = c.areaPortals.size() > static_cast<size_t>(a) ? c.areaPortals[a]
                                                                          : std::vector<std::pair<int, int>>{};
        PutI32(o.lumps[LUMP_AREAS], static_cast<int>(list.size()));
        // Lists of 0, 2 and 2 portals give first entries 0, 1 and 3, and the table then has 5
        // entries with the unused one.
        PutI32(o.lumps[LUMP_AREAS], list.empty() ? 0 : portalEntries);
        for (const auto& [portal, other] : list) {
            PutI32(o.lumps[LUMP_AREAPORTALS], portal);
            PutI32(o.lumps[LUMP_AREAPORTALS], other);
            portalEntries++;
        }
    }
    o.areas = c.areaCount;
    o.areaPortals = portalEntries;

    // Visibility: identical rows are stored once.
    {
        Bytes& b = o.lumps[LUMP_VISIBILITY];
        const int n = c.clusterCount;
        PutI32(b, n);
        // Room for the count and two offsets per cluster is made before any row is added, because
        // rows are placed at the current end of the lump. With 2 clusters the first row starts at
        // byte 4 + 2 * 8 = 20.
        b.resize(4 + static_cast<size_t>(n) * 8);
        std::map<Bytes, int> stored;
        // Returns the offset of the packed row from the start of the lump, appending it only if no
        // equal row is stored. Visibility and hearing rows share the map, so one stored row can
        // serve both.
        auto place = [&](const std::vector<uint8_t>& row) {
            Bytes packed = CompressRow(row);
            auto it = stored.find(packed);
            if (it != stored.end()) return it->second;
            const int at = static_cast<int>(b.size());
            b.insert(b.end(), packed.begin(), packed.end());
            stored.emplace(std::move(packed), at);
            return at;
        };
        for (int i = 0; i < n; i++) {
            // place may reallocate the lump's storage, but it has finished before SetI32 starts to
            // index into it.
            SetI32(b, 4 + static_cast<size_t>(i) * 8, place(c.vis[i]));
            SetI32(b, 8 + static_cast<size_t>(i) * 8, place(c.hear[i]));
        }
        o.clusters = n;
    }

    // Entity text with its terminating zero.
    o.lumps[LUMP_ENTITIES].assign(c.entityText.begin(), c.entityText.end());
    o.lumps[LUMP_ENTITIES].push_back(0);
}

// ---------------------------------------------------------------- breaks

struct Break {
    BreakKind kind;
    // Runs before the file is assembled, so the lump directory is written with the changed
    // lengths.
    std::function<void(Out&)> lump;                         // change lump data
    // Runs on the finished bytes, for damage to the header or directory that assembly would
    // otherwise overwrite. lumpDir is the byte where the directory starts.
    std::function<void(Bytes& file, size_t lumpDir)> file;  // change the assembled file
};

int LumpLen(const Out& o, int lump) { return static_cast<int>(o.lumps[lump].size()); }

// Grows a lump to `count` records by repeating its last record.
void Pad(Bytes& b, int recordBytes, int count) {
    // The record is copied out first, since inserting a vector's own range into itself is not
    // allowed. The lump must hold at least one whole record.
    const Bytes last(b.end() - recordBytes, b.end());
    while (static_cast<int>(b.size()) < count * recordBytes) b.insert(b.end(), last.begin(), last.end());
}

// The first leaf (from 1 on) with at least one brush.
size_t LeafWithBrushes(const Out& o) {
    // Starts one record in, which skips leaf 0. Bytes 26 and 27 are the brush count, the last
    // field Serialise writes for a leaf. If no leaf has brushes, the result is leaf 1.
    const Bytes& l = o.lumps[LUMP_LEAVES];
    for (size_t at = kLeafBytes; at + kLeafBytes <= l.size(); at += kLeafBytes)
        if (l[at + 26] | l[at + 27]) return at;
    return kLeafBytes;
}

// Builds the table of breaks, then sets messages and some outcomes by name. The functions write at
// fixed offsets without checking them, so they need a map that has the records they touch, such as
// leaf 1, area 1, portal entry 1 and cluster 0.
std::vector<Break> MakeBreaks() {
    std::vector<Break> v;
    auto add = [&](const char* name, const char* what, bool loads, std::function<void(Out&)> f) {
        v.push_back({{name, what, loads ? "loads" : "error", ""}, std::move(f), nullptr});
    };
    auto addFile = [&](const char* name, const char* what, std::function<void(Bytes&, size_t)> f) {
        v.push_back({{name, what, "error", ""}, nullptr, std::move(f)});
    };
    addFile("version", "version number 37 instead of 38", [](Bytes& f, size_t) { SetI32(f, 4, 37); });
    addFile("lump_offset", "planes lump starts past the end of the file",
            [](Bytes& f, size_t d) { SetI32(f, d + LUMP_PLANES * 8, static_cast<int>(f.size()) + 16); });
    // The length is chosen to end 28 bytes past the file: with 1000 bytes and an offset of 300 it
    // becomes 728, and 300 + 728 = 1028.
    addFile("lump_length", "leaves lump runs past the end of the file", [](Bytes& f, size_t d) {
        SetI32(f, d + LUMP_LEAVES * 8 + 4, static_cast<int>(f.size()) - GetI32(f, d + LUMP_LEAVES * 8) + 28);
    });
    addFile("lump_negative", "nodes lump offset is negative", [](Bytes& f, size_t d) { SetI32(f, d + LUMP_NODES * 8, -28); });
    addFile("lump_negative_length", "brushes lump length is negative",
            [](Bytes& f, size_t d) { SetI32(f, d + LUMP_BRUSHES * 8 + 4, -12); });
    // 0x7ffffffc is a multiple of the 4-byte side record, so a check on the record size does not
    // catch it first. Any offset of 4 or more takes the sum past the largest signed 32-bit value.
    addFile("lump_overflow", "brush sides lump offset + length overflow 32 bits",
            [](Bytes& f, size_t d) { SetI32(f, d + LUMP_BRUSHSIDES * 8 + 4, 0x7ffffffc); });
    addFile("truncated_header", "file shorter than the header", [](Bytes& f, size_t) { f.resize(100); });

    struct Rec {
        const char* name;
        int lump;
        int bytes;
    };
    static const Rec kRecs[] = {
        {"planes", LUMP_PLANES, kPlaneBytes},       {"nodes", LUMP_NODES, kNodeBytes},
        {"texinfo", LUMP_TEXINFO, kTexinfoBytes},   {"leaves", LUMP_LEAVES, kLeafBytes},
        {"leafbrushes", LUMP_LEAFBRUSHES, kLeafBrushBytes}, {"models", LUMP_MODELS, kModelBytes},
        {"brushes", LUMP_BRUSHES, kBrushBytes},     {"brushsides", LUMP_BRUSHSIDES, kBrushSideBytes},
        {"areas", LUMP_AREAS, kAreaBytes},          {"areaportals", LUMP_AREAPORTALS, kAreaPortalBytes},
    };
    // A deque does not move its elements on push_back, so a c_str() pointer taken earlier stays
    // valid. In a vector, growth could move short strings and leave such pointers dangling.
    static std::deque<std::string> names;  // keeps the generated names alive
    for (const Rec& r : kRecs) {
        names.push_back(std::string("funny_") + r.name);
        const int lump = r.lump;
        add(names.back().c_str(), "lump length not a multiple of its record size", false,
            [lump](Out& o) {
                // One byte short, so the record count is still in range.
                if (!o.lumps[lump].empty()) o.lumps[lump].pop_back();
            });
    }
    for (const Rec& r : kRecs) {
        if (r.lump == LUMP_AREAS || r.lump == LUMP_AREAPORTALS || r.lump == LUMP_BRUSHES ||
            r.lump == LUMP_BRUSHSIDES)
            continue;
        names.push_back(std::string("empty_") + r.name);
        const int lump = r.lump;
        add(names.back().c_str(), "lump has no records", false, [lump](Out& o) { o.lumps[lump].clear(); });
    }
    struct Over {
        const char* name;
        int lump;
        int bytes;
        int limit;
    };
    static const Over kOver[] = {
        {"too_many_planes", LUMP_PLANES, kPlaneBytes, kMaxPlanes},
        {"too_many_nodes", LUMP_NODES, kNodeBytes, kMaxNodes},
        {"too_many_texinfo", LUMP_TEXINFO, kTexinfoBytes, kMaxTexinfo},
        {"too_many_leaves", LUMP_LEAVES, kLeafBytes, kMaxLeaves},
        {"too_many_leafbrushes", LUMP_LEAFBRUSHES, kLeafBrushBytes, kMaxLeafBrushes},
        {"too_many_models", LUMP_MODELS, kModelBytes, kMaxModels},
        {"too_many_brushes", LUMP_BRUSHES, kBrushBytes, kMaxBrushes},
        {"too_many_brushsides", LUMP_BRUSHSIDES, kBrushSideBytes, kMaxBrushSides},
        {"too_many_areas", LUMP_AREAS, kAreaBytes, kMaxAreas},
        {"too_many_areaportals", LUMP_AREAPORTALS, kAreaPortalBytes, kMaxAreaPortals},
    };
    for (const Over& r : kOver) {
        const int lump = r.lump, bytes = r.bytes, limit = r.limit;
        add(r.name, "one record more than the loader's limit (the extra records repeat the last one)", false,
            [lump, bytes, limit](Out& o) { Pad(o.lumps[lump], bytes, limit + 1); });
    }
    // The padding repeats the last two planes together, so each even plane keeps its odd partner.
    // This needs an even number of planes to start with.
    add("box_no_room", "exactly 65536 planes: within the limit, but no room for the box hull's 12 planes", false,
        [](Out& o) { Pad(o.lumps[LUMP_PLANES], kPlaneBytes * 2, kMaxPlanes / 2); });
    add("vis_too_large", "visibility lump of 1048577 bytes", false,
        [](Out& o) { o.lumps[LUMP_VISIBILITY].resize(kMaxVisBytes + 1, 0); });
    add("entities_too_large", "entity text of 262145 bytes", false, [](Out& o) {
        Bytes& e = o.lumps[LUMP_ENTITIES];
        // The terminating zero is taken off before the padding, or it would end the text in front
        // of the added spaces.
        e.pop_back();
        e.resize(kMaxEntityBytes + 1, ' ');
    });
    add("entities_unterminated", "entity text cut inside a quoted key, without a terminating zero", true,
        [](Out& o) {
            static const char kText[] = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_pl";
            // The size of the array includes the literal's own zero; subtracting 1 keeps it out of
            // the lump.
            o.lumps[LUMP_ENTITIES].assign(kText, kText + sizeof kText - 1);
        });

    // This offset and those below follow the order in which Serialise writes the fields. A plane
    // is three floats of normal and one of distance, 16 bytes, and then its type.
    add("plane_type", "plane 0 has axial type 7", true, [](Out& o) { SetI32(o.lumps[LUMP_PLANES], 16, 7); });
    add("node_plane", "node 0 names the plane one past the last",
        false, [](Out& o) { SetI32(o.lumps[LUMP_NODES], 0, o.planes); });
    add("node_plane_negative", "node 0 names plane -1", false, [](Out& o) { SetI32(o.lumps[LUMP_NODES], 0, -1); });
    add("node_child", "node 0's front child is the node one past the last", false,
        [](Out& o) { SetI32(o.lumps[LUMP_NODES], 4, o.nodes); });
    // With 10 leaves the valid references are -1 to -10, and -1 - 10 = -11 names leaf 10, the
    // first that does not exist.
    add("node_leaf", "node 0's back child is the leaf one past the last", false,
        [](Out& o) { SetI32(o.lumps[LUMP_NODES], 8, -1 - o.leaves); });
    add("node_cycle", "node 0's front child is node 0 (a loop)", false,
        [](Out& o) { SetI32(o.lumps[LUMP_NODES], 4, 0); });
    add("leaf0_contents", "leaf 0 has contents 0 instead of solid", false,
        [](Out& o) { SetI32(o.lumps[LUMP_LEAVES], 0, 0); });
    add("no_empty_leaf", "no leaf from 1 on has contents 0 (they become water)", false, [](Out& o) {
        Bytes& l = o.lumps[LUMP_LEAVES];
        // Leaf 0 is left out so that it stays solid and the missing empty leaf is the only thing
        // wrong.
        for (size_t at = kLeafBytes; at + kLeafBytes <= l.size(); at += kLeafBytes)
            if (GetI32(l, at) == 0) SetI32(l, at, 0x20);
    });
    add("leaf_cluster", "a leaf's cluster equals the visibility cluster count", false, [](Out& o) {
        SetI16(o.lumps[LUMP_LEAVES], kLeafBytes + 4, o.clusters);
    });
    add("leaf_cluster_negative", "a leaf's cluster is -2", false,
        [](Out& o) { SetI16(o.lumps[LUMP_LEAVES], kLeafBytes + 4, -2); });
    add("leaf_area", "a leaf's area equals the area count", false,
        [](Out& o) { SetI16(o.lumps[LUMP_LEAVES], kLeafBytes + 6, o.areas); });
    add("leaf_area_negative", "a leaf's area is -1", false,
        [](Out& o) { SetI16(o.lumps[LUMP_LEAVES], kLeafBytes + 6, -1); });
    add("leaf_brush_range", "a leaf's leaf-brush range runs past the leaf-brush table", false, [](Out& o) {
        // The leaf must have brushes, because an empty range that starts at the end of the table
        // would not run past it.
        const size_t at = LeafWithBrushes(o);
        SetI16(o.lumps[LUMP_LEAVES], at + 24, o.leafBrushes);
    });
    add("leafbrush_index", "leaf brush 0 names the brush one past the last", false,
        [](Out& o) { SetI16(o.lumps[LUMP_LEAFBRUSHES], 0, o.brushes); });
    // Only the first side is changed, so the brush needs two sides or more to overrun. With 30
    // sides in the table and 6 in the brush, the range is 29 to 34.
    add("brush_side_range", "brush 0's sides run past the side table", false,
        [](Out& o) { SetI32(o.lumps[LUMP_BRUSHES], 0, o.sides - 1); });
    add("brush_side_negative", "brush 0's first side is -1", false,
        [](Out& o) { SetI32(o.lumps[LUMP_BRUSHES], 0, -1); });
    add("brush_side_count", "brush 0 has -1 sides", false, [](Out& o) { SetI32(o.lumps[LUMP_BRUSHES], 4, -1); });
    add("side_plane", "brush side 0 names the plane one past the last", false,
        [](Out& o) { SetI16(o.lumps[LUMP_BRUSHSIDES], 0, o.planes); });
    add("side_texinfo", "brush side 0 names the texture info one past the last", false,
        [](Out& o) { SetI16(o.lumps[LUMP_BRUSHSIDES], 2, o.texinfo); });
    add("side_texinfo_negative", "brush side 0 has texture info -1 (load with the null surface, or refuse)", true,
        [](Out& o) { SetI16(o.lumps[LUMP_BRUSHSIDES], 2, -1); });
    // The name follows the vectors, flags and value, 40 bytes in. Filling all 32 bytes also
    // overwrites the zero that Serialise always leaves at the end.
    add("texinfo_name_full", "texture info 0's name fills all 32 bytes without a zero", true,
        [](Out& o) { std::memset(o.lumps[LUMP_TEXINFO].data() + 40, 'a', 32); });
    // The head node comes after the minimums, maximums and origin, nine floats or 36 bytes.
    add("model_headnode", "the world model's head node is the node one past the last", false,
        [](Out& o) { SetI32(o.lumps[LUMP_MODELS], 36, o.nodes); });
    add("model_headnode_negative", "the world model's head node is -1 - leaf count", false,
        [](Out& o) { SetI32(o.lumps[LUMP_MODELS], 36, -1 - o.leaves); });
    add("inline_headnode", "the last model's head node is the node one past the last", false, [](Out& o) {
        SetI32(o.lumps[LUMP_MODELS], static_cast<size_t>(o.models - 1) * kModelBytes + 36, o.nodes);
    });
    add("area_portal_range", "area 1's portals run past the area portal table", false, [](Out& o) {
        // The count is set as well, so the result does not depend on how many portals area 1 had.
        // With 5 entries the range is 4 and 5, and 5 does not exist.
        SetI32(o.lumps[LUMP_AREAS], kAreaBytes, 2);
        SetI32(o.lumps[LUMP_AREAS], kAreaBytes + 4, o.areaPortals - 1);
    });
    add("area_portal_negative", "area 1's first portal is -1", false, [](Out& o) {
        SetI32(o.lumps[LUMP_AREAS], kAreaBytes, 1);
        SetI32(o.lumps[LUMP_AREAS], kAreaBytes + 4, -1);
    });
    add("area_portal_count", "area 1 has -1 portals", false,
        [](Out& o) { SetI32(o.lumps[LUMP_AREAS], kAreaBytes, -1); });
    add("portal_area", "area portal 1 leads to the area one past the last", false,
        [](Out& o) { SetI32(o.lumps[LUMP_AREAPORTALS], kAreaPortalBytes + 4, o.areas); });
    add("portal_area_negative", "area portal 1 leads to area -1", false,
        [](Out& o) { SetI32(o.lumps[LUMP_AREAPORTALS], kAreaPortalBytes + 4, -1); });
    add("portal_number", "area portal 1 has portal number 1024 (past the 1024 open flags)", false,
        [](Out& o) { SetI32(o.lumps[LUMP_AREAPORTALS], kAreaPortalBytes, 1024); });
    add("portal_number_negative", "area portal 1 has portal number -1", false,
        [](Out& o) { SetI32(o.lumps[LUMP_AREAPORTALS], kAreaPortalBytes, -1); });
    add("vis_offset", "cluster 0's visibility row starts at the end of the lump", false,
        [](Out& o) { SetI32(o.lumps[LUMP_VISIBILITY], 4, LumpLen(o, LUMP_VISIBILITY)); });
    add("vis_offset_negative", "cluster 0's visibility row starts at -1", false,
        [](Out& o) { SetI32(o.lumps[LUMP_VISIBILITY], 4, -1); });
    add("vis_hear_offset", "cluster 0's hearing row starts past the end of the lump", false,
        [](Out& o) { SetI32(o.lumps[LUMP_VISIBILITY], 8, LumpLen(o, LUMP_VISIBILITY) + 100); });
    // 0x10000000 clusters need 2147483648 bytes of offsets, which is already one more than a
    // signed 32-bit integer can hold.
    add("vis_cluster_count", "cluster count whose offset table is larger than the lump", false,
        [](Out& o) { SetI32(o.lumps[LUMP_VISIBILITY], 0, 0x10000000); });
    add("vis_cluster_count_negative", "cluster count -1", false,
        [](Out& o) { SetI32(o.lumps[LUMP_VISIBILITY], 0, -1); });
    add("vis_short", "visibility lump of 2 bytes (shorter than its count)", false,
        [](Out& o) {
            Bytes& b = o.lumps[LUMP_VISIBILITY];
            b.erase(b.begin() + 2, b.end());
        });
    add("vis_row_past_end", "cluster 0's row starts at the last byte, a zero whose run count is past the lump",
        false, [](Out& o) {
            Bytes& b = o.lumps[LUMP_VISIBILITY];
            // The added zero opens a run, and its length byte would be the first one after the
            // lump.
            b.push_back(0);
            SetI32(b, 4, static_cast<int>(b.size()) - 1);
        });
    add("vis_overrun", "cluster 0's row is a zero run longer than the row (must load: decode is cut)", true,
        [](Out& o) {
            Bytes& b = o.lumps[LUMP_VISIBILITY];
            const int at = static_cast<int>(b.size());
            // Here the run is complete, with its length byte inside the lump, so only the output
            // can overflow: 255 zeros are too many for any shorter row.
            b.push_back(0);
            b.push_back(255);
            SetI32(b, 4, at);
        });
    // The texts the loader gives where they are fixed.
    static const std::pair<const char*, const char*> kMessages[] = {
        {"version", "wrong version number"},
        {"empty_planes", "Map with no planes"},
        {"empty_nodes", "Map has no nodes"},
        {"empty_texinfo", "Map with no surfaces"},
        {"empty_leaves", "Map with no leafs"},
        {"empty_models", "Map with no models"},
        {"too_many_planes", "Map has too many planes"},
        {"too_many_nodes", "Map has too many nodes"},
        {"too_many_texinfo", "Map has too many surfaces"},
        {"too_many_leafbrushes", "Map has too many leafbrushes"},
        {"too_many_models", "Map has too many models"},
        {"too_many_brushes", "Map has too many brushes"},
        {"too_many_areas", "Map has too many areas"},
        {"vis_too_large", "Map has too large visibility lump"},
        {"entities_too_large", "Map has too large entity lump"},
        {"box_no_room", "Not enough room for box tree"},
        {"leaf0_contents", "Map leaf 0 is not CONTENTS_SOLID"},
        {"no_empty_leaf", "Map does not have an empty leaf"},
        {"side_texinfo", "Bad brushside texinfo"},
    };
    // Names are compared as text, and an entry that matches no break is skipped without notice, so
    // a renamed break must be renamed here too. Breaks not listed keep the message they were added
    // with.
    for (Break& b : v) {
        if (std::string_view(b.kind.name).starts_with("funny_")) b.kind.message = "funny lump size";
        for (const auto& [name, msg] : kMessages)
            if (std::string_view(b.kind.name) == name) b.kind.message = msg;
    }
    // Either refusing or loading is right for these, as long as nothing is
    // read out of bounds.
    for (const char* name : {"vis_row_past_end", "side_texinfo_negative", "plane_type"})
        for (Break& b : v)
            if (std::string_view(b.kind.name) == name) b.kind.outcome = "safe";
    return v;
}

const std::vector<Break>& Breaks() {
    // Built once on first use and never changed afterwards, so the pointer WriteMap takes into it
    // stays valid.
    static const std::vector<Break> breaks = MakeBreaks();
    return breaks;
}

}  // namespace

const std::vector<BreakKind>& BreakKinds() {
    // Copies just the descriptions, in the order of the breaks, so callers can list the names
    // without seeing the functions behind them.
    static const std::vector<BreakKind> kinds = [] {
        std::vector<BreakKind> k;
        for (const Break& b : Breaks()) k.push_back(b.kind);
        return k;
    }();
    return kinds;
}

// Writes the compiled map to file, with the named break applied, or intact if breakKind is empty.
// An unknown name returns false before file is touched; otherwise the old content is replaced.
bool WriteMap(const Compiled& c, std::string_view breakKind, std::vector<uint8_t>& file) {
    const Break* brk = nullptr;
    if (!breakKind.empty()) {
        for (const Break& b : Breaks())
            if (breakKind == b.kind.name) brk = &b;
        if (!brk) return false;
    }
    Out o;
    Serialise(c, o);
    if (brk && brk->lump) brk->lump(o);

    // The header is reserved as zeros first, so that lumps can be appended behind it while their
    // directory entries are filled in as each position becomes known.
    file.assign(kHeaderBytes, 0);
    // SetI32 stores the low byte first, so the file begins with the letters B V M P in this order.
    SetI32(file, 0, 'B' | ('V' << 8) | ('M' << 16) | ('P' << 24));
    SetI32(file, 4, kMapVersion);
    for (int i = 0; i < kLumpCount; i++) {
        while (file.size() % 4) file.push_back(0);
        // Each lump starts on a multiple of 4: after an end at byte 1005, three zeros are added
        // and the next starts at 1008. The padding is not part of any length, and an empty lump
        // still gets an offset.
        SetI32(file, 8 + static_cast<size_t>(i) * 8, static_cast<int>(file.size()));
        SetI32(file, 12 + static_cast<size_t>(i) * 8, static_cast<int>(o.lumps[i].size()));
        file.insert(file.end(), o.lumps[i].begin(), o.lumps[i].end());
    }
    // This must come last, since the loop above would overwrite changes to the directory. 8 is
    // where the directory starts, after the identifier and the version.
    if (brk && brk->file) brk->file(file, 8);
    return true;
}

}  // namespace mapc
