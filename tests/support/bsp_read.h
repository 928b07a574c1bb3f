// Reading a version-38 map file back, for the compiler's tests and for tests
// that want to look inside a fixture. Header-only, no engine code: a strict
// checker of every count, offset and index, a point classifier and the
// visibility row decoder.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/bytes.h"
#include "shared/surface_contents.h"

namespace bsp_read {

// Each lump has an offset and a length of four bytes in the header, so the header takes 8 + 19 * 8
// = 160 bytes.
inline constexpr int kLumps = 19;

struct Plane {
    std::array<float, 3> normal;
    float dist;
    int type;
};
// A child of 0 or more is a node index; a negative one stands for leaf -1 - child, so -1 is leaf 0
// and -5 is leaf 4.
struct Node {
    int plane;
    std::array<int, 2> child;
    int firstFace = 0, faceCount = 0;
};
// vecs holds two rows of four, one for each texture axis: three factors for x, y and z, then an
// offset.
struct TexInfo {
    int flags, value;
    std::string name;
    std::array<float, 8> vecs{};
};
// Both ranges are indirect: firstBrush points into leafBrushes and firstFace into leafFaces, whose
// entries are the real brush and face numbers. A cluster of -1 means the leaf belongs to none.
struct Leaf {
    int contents, cluster, area;
    int firstBrush, brushCount;
    int firstFace = 0, faceCount = 0;
};
struct Model {
    std::array<float, 3> mins, maxs, origin;
    int head;
    int firstFace = 0, faceCount = 0;
};
// firstEdge counts in surfEdges, not in edges. lightOfs is a byte offset into the light data,
// negative for a face without any, and the styles in use end at the first 255.
struct Face {
    int plane, side, firstEdge, edgeCount, texinfo;
    std::array<uint8_t, 4> styles;
    int lightOfs;
};
struct Brush {
    int firstSide, sideCount, contents;
};
struct Side {
    int plane, texinfo;
};
struct Area {
    int portalCount, firstPortal;
};
struct AreaPortal {
    int portal, otherArea;
};

// Parse fills this, and the vectors keep the order of the file's records, so an index stored in
// one lump can be used directly on the vector of another. Nothing may be followed through those
// indices before CheckIndices has returned "".
struct Map {
    std::vector<uint8_t> bytes;
    int version = 0;
    std::array<int, kLumps> offset{}, length{};
    std::vector<Plane> planes;
    std::vector<Node> nodes;
    std::vector<TexInfo> texinfo;
    std::vector<Leaf> leaves;
    std::vector<int> leafBrushes;
    std::vector<Model> models;
    std::vector<Brush> brushes;
    std::vector<Side> sides;
    std::vector<Area> areas;
    std::vector<AreaPortal> portals;
    std::vector<uint8_t> vis;
    std::string entities;
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<int, 2>> edges;
    std::vector<int> surfEdges;
    std::vector<Face> faces;
    std::vector<int> leafFaces;
    std::vector<uint8_t> light;
};


// Returns false and leaves out untouched if the file can't be opened; otherwise the old contents
// are replaced. Binary mode keeps line-end bytes from being translated on some platforms.
inline bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Parses the lumps; "" on success, else what is wrong. Checks the header,
// the lump bounds, record sizes and counts against the loader's limits
// (keeping room for its box hull). Indices are checked by CheckIndices.
inline std::string Parse(const std::vector<uint8_t>& bytes, Map& m) {
    // Starting afresh keeps records of an earlier map from mixing with this one. The input must
    // therefore not be m.bytes itself, which this line empties.
    m = Map{};
    m.bytes = bytes;
    // The size test comes first because the version and the lump table are read straight from
    // these 160 bytes.
    if (bytes.size() < 8 + kLumps * 8) return "short header";
    m.version = Le_I32(&bytes[4]);
    if (m.version != 38) return "version";
    for (int i = 0; i < kLumps; i++) {
        m.offset[i] = Le_I32(&bytes[8 + i * 8]);
        m.length[i] = Le_I32(&bytes[12 + i * 8]);
        // The sum is made in 64 bits, since two large positive ints could overflow and slip under
        // the file size.
        if (m.offset[i] < 0 || m.length[i] < 0 ||
            static_cast<int64_t>(m.offset[i]) + m.length[i] > static_cast<int64_t>(bytes.size()))
            return "lump " + std::to_string(i) + " outside the file";
    }
    // Turns a lump's length into a record count and must run before its records are read: with the
    // bounds checked above, a whole number of records means each read stays inside the lump. For
    // 76-byte records, a length of 152 gives 2 and 150 is refused.
    auto records = [&](int lump, int size, int minCount, int maxCount, int& count) -> std::string {
        if (m.length[lump] % size) return "funny lump size " + std::to_string(lump);
        count = m.length[lump] / size;
        if (count < minCount) return "lump " + std::to_string(lump) + " empty";
        if (count > maxCount) return "lump " + std::to_string(lump) + " over its limit";
        return "";
    };
    const uint8_t* base = bytes.data();
    int n = 0;
    std::string e;
    if (!(e = records(5, 76, 1, 8192, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[5] + i * 76;
        // The name field is 32 bytes and may be full with no terminator; the extra zero byte ends
        // the string in that case.
        char name[33] = {};
        std::memcpy(name, p + 40, 32);
        TexInfo ti{Le_I32(p + 32), Le_I32(p + 36), name, {}};
        for (int k = 0; k < 8; k++) ti.vecs[k] = Le_F32(p + k * 4);
        m.texinfo.push_back(ti);
    }
    if (!(e = records(8, 28, 1, 65535, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[8] + i * 28;
        // The values follow the order of the struct, not of the file, so the brush range at 24
        // comes before the face range at 20. Bytes 8 to 19 are skipped. Cluster and area are read
        // as signed, which turns 0xffff into -1.
        m.leaves.push_back({Le_I32(p), Le_I16(p + 4), Le_I16(p + 6), Le_U16(p + 24), Le_U16(p + 26), Le_U16(p + 20), Le_U16(p + 22)});
    }
    if (!(e = records(10, 2, 1, 65535, n)).empty()) return e;
    for (int i = 0; i < n; i++) m.leafBrushes.push_back(Le_U16(base + m.offset[10] + i * 2));
    // The upper limit is reduced by the 12 planes of the box hull; brushes, sides and nodes
    // likewise give up 1, 6 and 6 places.
    if (!(e = records(1, 20, 1, 65536 - 12, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[1] + i * 20;
        m.planes.push_back({{Le_F32(p), Le_F32(p + 4), Le_F32(p + 8)}, Le_F32(p + 12), Le_I32(p + 16)});
    }
    if (!(e = records(14, 12, 0, 8191, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[14] + i * 12;
        m.brushes.push_back({Le_I32(p), Le_I32(p + 4), Le_I32(p + 8)});
    }
    if (!(e = records(15, 4, 0, 65536 - 6, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[15] + i * 4;
        // The plane is unsigned but the texinfo is signed, so CheckIndices can tell a negative
        // texinfo from one that is too large.
        m.sides.push_back({Le_U16(p), Le_I16(p + 2)});
    }
    if (!(e = records(13, 48, 1, 1024, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[13] + i * 48;
        m.models.push_back({{Le_F32(p), Le_F32(p + 4), Le_F32(p + 8)},
                            {Le_F32(p + 12), Le_F32(p + 16), Le_F32(p + 20)},
                            {Le_F32(p + 24), Le_F32(p + 28), Le_F32(p + 32)},
                            Le_I32(p + 36), Le_I32(p + 40), Le_I32(p + 44)});
    }
    if (!(e = records(4, 28, 1, 65536 - 6, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[4] + i * 28;
        // Bytes 12 to 23 are skipped. The children keep their sign, which tells nodes from leaves.
        m.nodes.push_back({Le_I32(p), {Le_I32(p + 4), Le_I32(p + 8)}, Le_U16(p + 24), Le_U16(p + 26)});
    }
    if (!(e = records(17, 8, 0, 256, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[17] + i * 8;
        m.areas.push_back({Le_I32(p), Le_I32(p + 4)});
    }
    if (!(e = records(18, 8, 0, 256, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[18] + i * 8;
        m.portals.push_back({Le_I32(p), Le_I32(p + 4)});
    }
    if (!(e = records(2, 12, 0, 65536, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[2] + i * 12;
        m.vertices.push_back({Le_F32(p), Le_F32(p + 4), Le_F32(p + 8)});
    }
    if (!(e = records(11, 4, 0, 128000, n)).empty()) return e;
    for (int i = 0; i < n; i++) m.edges.push_back({Le_U16(base + m.offset[11] + i * 4), Le_U16(base + m.offset[11] + i * 4 + 2)});
    if (!(e = records(12, 4, 0, 256000, n)).empty()) return e;
    for (int i = 0; i < n; i++) m.surfEdges.push_back(Le_I32(base + m.offset[12] + i * 4));
    if (!(e = records(6, 20, 0, 65536, n)).empty()) return e;
    for (int i = 0; i < n; i++) {
        const uint8_t* p = base + m.offset[6] + i * 20;
        m.faces.push_back({Le_U16(p), Le_I16(p + 2), Le_I32(p + 4), Le_I16(p + 8), Le_I16(p + 10), {p[12], p[13], p[14], p[15]}, Le_I32(p + 16)});
    }
    if (!(e = records(9, 2, 0, 65536, n)).empty()) return e;
    for (int i = 0; i < n; i++) m.leafFaces.push_back(Le_U16(base + m.offset[9] + i * 2));
    // Light and visibility have no fixed record size, so only their total size is limited here;
    // their inner offsets are checked against these copies later.
    if (m.length[7] > 0x800000) return "light data too large";
    m.light.assign(base + m.offset[7], base + m.offset[7] + m.length[7]);
    if (m.length[3] > 1048576) return "visibility too large";
    m.vis.assign(base + m.offset[3], base + m.offset[3] + m.length[3]);
    if (m.length[0] > 262144) return "entity text too large";
    m.entities.assign(reinterpret_cast<const char*>(base + m.offset[0]), m.length[0]);
    // The text ends at the first zero byte. Cutting there keeps the terminator and any padding out
    // of the string's length.
    const size_t zero = m.entities.find('\0');
    if (zero != std::string::npos) m.entities.resize(zero);
    return "";
}

// The visibility lump opens with its cluster count; a lump too short to hold one counts as having
// no clusters.
inline int ClusterCount(const Map& m) { return m.vis.size() >= 4 ? Le_I32(m.vis.data()) : 0; }

// The light samples of a face in texture space: mins (texels) and size
// (samples); false for faces without a lightmap (sky, warped).
inline bool FaceLightExtent(const Map& m, const Face& f, std::array<int, 2>& mins, std::array<int, 2>& size) {
    // The face's texinfo, edges and vertices are used unchecked, so they have to be validated
    // first, as CheckRenderIndices does before it calls this. On false, mins and size are not
    // written.
    const TexInfo& ti = m.texinfo[f.texinfo];
    if (ti.flags & (SURF_SKY | SURF_WARP | SURF_NODRAW)) return false;
    for (int axis = 0; axis < 2; axis++) {
        double lo = 1e30, hi = -1e30;
        for (int i = 0; i < f.edgeCount; i++) {
            const int se = m.surfEdges[f.firstEdge + i];
            // A positive entry walks its edge forwards and starts at the first vertex; a negative
            // one walks edge -se backwards and starts at the second. Taking one start point per
            // edge visits each corner of the face once.
            const auto& v = m.vertices[se >= 0 ? m.edges[se][0] : m.edges[-se][1]];
            const double s = double(ti.vecs[axis * 4]) * v[0] + double(ti.vecs[axis * 4 + 1]) * v[1] +
                             double(ti.vecs[axis * 4 + 2]) * v[2] + double(ti.vecs[axis * 4 + 3]);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        // Samples lie on multiples of 16 texels and include both ends. An extent from 5 to 40
        // gives a = 0 and b = 3, so mins is 0 and there are 4 samples, at 0, 16, 32 and 48.
        const int a = int(std::floor(lo / 16)), b = int(std::ceil(hi / 16));
        mins[axis] = a * 16;
        size[axis] = b - a + 1;
    }
    return true;
}

// Styles fill from the front, so {0, 255, 255, 255} gives 1. The bound on n is tested first, which
// keeps a face with four styles from reading a fifth.
inline int FaceStyleCount(const Face& f) {
    int n = 0;
    while (n < 4 && f.styles[n] != 255) n++;
    return n;
}

// Render lumps: faces to edges to vertices, texture infos, light data, the
// face ranges of nodes, leaves and models.
inline std::string CheckRenderIndices(const Map& m) {
    const int faces = int(m.faces.size()), edges = int(m.edges.size()), surf = int(m.surfEdges.size());
    for (const auto& e : m.edges)
        if (e[0] >= int(m.vertices.size()) || e[1] >= int(m.vertices.size())) return "edge vertex";
    // Zero is refused because it has no sign to tell the direction. The other limits are the same
    // on both sides, so -se is a valid edge index whenever se is.
    for (int s : m.surfEdges)
        if (s <= -edges || s >= edges || s == 0) return "surface edge";
    for (int i = 0; i < faces; i++) {
        const Face& f = m.faces[i];
        const std::string at = "face " + std::to_string(i) + " ";
        if (f.plane < 0 || f.plane >= int(m.planes.size()) || (f.side != 0 && f.side != 1)) return at + "plane";
        if (f.edgeCount < 3 || f.firstEdge < 0 || f.firstEdge + f.edgeCount > surf) return at + "edges";
        if (f.texinfo < 0 || f.texinfo >= int(m.texinfo.size())) return at + "texinfo";
        std::array<int, 2> mins, size;
        // Unlit faces leave here, so sky and warped surfaces are accepted as long as they claim no
        // light data.
        if (f.lightOfs < 0) continue;
        if (!FaceLightExtent(m, f, mins, size)) return at + "light on an unlit surface";
        // 18 samples are 17 steps of 16, so a face may span at most 272 texels along either axis.
        if (size[0] > 18 || size[1] > 18) return at + "lightmap too large";
        // Each style stores a full set of three-byte samples: 2 styles of 4 by 5 samples take 120
        // bytes. A result of 0 means that the face has a light offset but no style, which is
        // refused too.
        const int64_t bytes = int64_t(FaceStyleCount(f)) * size[0] * size[1] * 3;
        if (bytes == 0 || f.lightOfs + bytes > int64_t(m.light.size())) return at + "light past the lump";
    }
    for (int lf : m.leafFaces)
        if (lf >= faces) return "leaf face";
    // Leaf and node ranges were read as unsigned 16-bit values and can't be negative. Model ranges
    // are signed 32-bit values and need the extra tests below.
    for (const Leaf& l : m.leaves)
        if (l.firstFace + l.faceCount > int(m.leafFaces.size())) return "leaf faces";
    for (const Node& n : m.nodes)
        if (n.firstFace + n.faceCount > faces) return "node faces";
    for (const Model& md : m.models)
        if (md.firstFace < 0 || md.faceCount < 0 || md.firstFace + md.faceCount > faces) return "model faces";
    return "";
}

// Every index in range; "" when all is well.
inline std::string CheckIndices(const Map& m) {
    const int planes = static_cast<int>(m.planes.size()), nodes = static_cast<int>(m.nodes.size());
    const int leaves = static_cast<int>(m.leaves.size()), brushes = static_cast<int>(m.brushes.size());
    const int sides = static_cast<int>(m.sides.size()), areas = static_cast<int>(m.areas.size());
    const int portals = static_cast<int>(m.portals.size());
    for (int i = 0; i < nodes; i++) {
        const Node& n = m.nodes[i];
        if (n.plane < 0 || n.plane >= planes) return "node " + std::to_string(i) + " plane";
        for (int c : n.child) {
            // A child node must come after its parent. That rules out loops in the tree, so the
            // walk in LeafAt is bound to reach a leaf.
            if (c >= 0 && (c >= nodes || c <= i)) return "node " + std::to_string(i) + " child";
            if (c < 0 && -1 - c >= leaves) return "node " + std::to_string(i) + " leaf";
        }
    }
    // Parse insists on at least one leaf, so this access is valid once it has succeeded.
    if (m.leaves[0].contents != 1) return "leaf 0 not solid";
    bool empty = false;
    int maxCluster = -1;
    for (int i = 0; i < leaves; i++) {
        const Leaf& l = m.leaves[i];
        if (i > 0 && l.contents == 0) empty = true;
        // A map without area records may still use area 0, hence the minimum of 1.
        if (l.cluster < -1 || l.area < 0 || l.area >= std::max(areas, 1)) return "leaf " + std::to_string(i) + " area/cluster";
        // The highest cluster is kept for later, as the number of clusters is only validated
        // further down.
        maxCluster = std::max(maxCluster, l.cluster);
        if (l.firstBrush + l.brushCount > static_cast<int>(m.leafBrushes.size()))
            return "leaf " + std::to_string(i) + " brushes";
    }
    if (!empty) return "no empty leaf";
    for (int b : m.leafBrushes)
        if (b >= brushes) return "leaf brush index";
    for (int i = 0; i < brushes; i++) {
        const Brush& b = m.brushes[i];
        if (b.firstSide < 0 || b.sideCount < 0 || b.firstSide + b.sideCount > sides)
            return "brush " + std::to_string(i) + " sides";
    }
    for (const Side& s : m.sides) {
        if (s.plane >= planes) return "side plane";
        if (s.texinfo >= static_cast<int>(m.texinfo.size())) return "Bad brushside texinfo";
        if (s.texinfo < 0) return "side texinfo negative";
    }
    // A model has to start at a node; a negative head, which would name a leaf directly, is
    // refused.
    for (const Model& md : m.models)
        if (md.head < 0 || md.head >= nodes) return "model head node";
    for (int i = 0; i < areas; i++) {
        const Area& a = m.areas[i];
        if (a.portalCount < 0 || a.firstPortal < 0 || a.firstPortal + a.portalCount > portals)
            return "area " + std::to_string(i) + " portals";
    }
    for (const AreaPortal& p : m.portals)
        if (p.portal < 0 || p.portal >= 1024 || p.portal > portals || p.otherArea < 0 || p.otherArea >= areas)
            return "area portal";
    if (std::string r = CheckRenderIndices(m); !r.empty()) return r;
    const int clusters = ClusterCount(m);
    // The header is the count followed by two four-byte offsets per cluster, so 10 clusters need
    // 84 bytes. It must fit before the offsets are read in the loop below.
    if (m.vis.size() < 4 || clusters < 0 || static_cast<int64_t>(clusters) * 8 + 4 > static_cast<int64_t>(m.vis.size()))
        return "visibility header";
    if (maxCluster >= clusters) return "leaf cluster beyond the visibility rows";
    // The offsets alternate between the visibility and the hearing row of each cluster and count
    // from the start of the lump.
    for (int c = 0; c < clusters * 2; c++) {
        const int ofs = Le_I32(&m.vis[4 + c * 4]);
        if (ofs < 0 || ofs >= static_cast<int>(m.vis.size())) return "visibility offset";
        // Each row must decode within the lump.
        const int rowBytes = (clusters + 7) / 8;
        int at = ofs, out = 0;
        // A nonzero byte stands for itself; a zero is followed by the number of zero bytes it
        // replaces, so 5, 0, 3 decodes to 5, 0, 0, 0. A final run may count past the row's end,
        // which just ends the loop. Each turn moves at forwards, so a run of length 0 can't stall
        // it.
        while (out < rowBytes) {
            if (at >= static_cast<int>(m.vis.size())) return "visibility row past the lump";
            if (m.vis[at]) {
                at++;
                out++;
                continue;
            }
            if (at + 1 >= static_cast<int>(m.vis.size())) return "visibility row past the lump";
            out += m.vis[at + 1];
            at += 2;
        }
    }
    return "";
}

// Returns the index of the leaf holding the point, starting for instance from a model's head. A
// negative start is itself a leaf and is returned decoded.
inline int LeafAt(const Map& m, int node, const std::array<float, 3>& p) {
    while (node >= 0) {
        const Node& n = m.nodes[node];
        const Plane& pl = m.planes[n.plane];
        // Plane types 0 to 2 name the axis of the normal, so one coordinate replaces the dot
        // product.
        const float d = pl.type < 3 ? p[pl.type] - pl.dist
                                    : pl.normal[0] * p[0] + pl.normal[1] * p[1] + pl.normal[2] * p[2] - pl.dist;
        // A point exactly on the plane goes to the front child.
        node = n.child[d >= 0 ? 0 : 1];
    }
    return -1 - node;
}

// Decoded visibility (which 0) or hearing (which 1) row of a cluster.
inline std::vector<uint8_t> Row(const Map& m, int cluster, int which) {
    const int clusters = ClusterCount(m);
    // The row starts as zeros, so a run of zeros needs no writing, only a step forwards.
    std::vector<uint8_t> row((clusters + 7) / 8, 0);
    // Nothing is checked here: the map must have passed CheckIndices, and cluster must be from 0
    // to the count less one. A leaf whose cluster is -1 has no row.
    int at = Le_I32(&m.vis[4 + cluster * 8 + which * 4]);
    for (size_t out = 0; out < row.size();) {
        if (m.vis[at]) {
            row[out++] = m.vis[at++];
            continue;
        }
        out += m.vis[at + 1];
        at += 2;
    }
    return row;
}

// Eight clusters share a byte, lowest bit first: cluster 10 is bit 2 of byte 1. The index must lie
// within the row.
inline bool Bit(const std::vector<uint8_t>& row, int i) { return (row[i >> 3] >> (i & 7)) & 1; }

}  // namespace bsp_read
