/*
 * Encodes a parsed model as the bytes of an MD2 or MDX file. BuildMesh expands the boxes into one
 * list of vertices and triangles, and both encoders write that mesh through the same block
 * writers, differing in their headers and in the object tables that only MDX has. Headers go out
 * first with zeros for the block offsets, which are patched in as each block's position becomes
 * known. Triangles stay the same over all frames; ObjectOffset moves the vertices for each one.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/msg.h"
#include "tools/model/model.h"

namespace bvmodel {

namespace {

// Corner i of a box: bit 0 picks x, bit 1 y, bit 2 z of the maxs.
Vec3 Corner(const Box& box, int i) {
    // Corner 5 (binary 101) has the maximum x and z and the minimum y. The triangle table below
    // depends on this numbering.
    return {(i & 1) ? box.maxs[0] : box.mins[0], (i & 2) ? box.maxs[1] : box.mins[1],
            (i & 4) ? box.maxs[2] : box.mins[2]};
}

// Two triangles per face, wound outward.
constexpr int BOX_TRIANGLES[12][3] = {
    {0, 2, 3}, {0, 3, 1},   // bottom
    {4, 5, 7}, {4, 7, 6},   // top
    {0, 1, 5}, {0, 5, 4},   // -y
    {2, 6, 7}, {2, 7, 3},   // +y
    {0, 4, 6}, {0, 6, 2},   // -x
    {1, 3, 7}, {1, 7, 5},   // +x
};
// Texture coordinates of a triangle's corners: the skin's four corners.
constexpr int BOX_ST[12][3] = {
    {0, 2, 3}, {0, 3, 1}, {0, 1, 3}, {0, 3, 2}, {0, 1, 3}, {0, 3, 2},
    {0, 2, 3}, {0, 3, 1}, {0, 1, 3}, {0, 3, 2}, {0, 2, 3}, {0, 3, 1},
};

// A growing buffer that stores numbers low byte first whatever the machine's own order. Values too
// wide for their field lose their high bits.
struct Writer {
    std::vector<uint8_t> bytes;
    void U8(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(int v) {
        U8(v & 0xff);
        U8((v >> 8) & 0xff);
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<int>((v >> (8 * i)) & 0xff));
        }
    }
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        U32(bits);
    }
    // Fills exactly `size` bytes: short text is padded with zeros and long text is cut. Text that
    // fills the field has no closing zero, as with the four-letter file marks.
    void Text(const std::string& s, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
    // Overwrites four bytes that must already have been written; the buffer does not grow.
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xff);
        }
    }
    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
};

// Picks the table direction with the largest dot product, the lowest index winning a tie. Starting
// at -2, below any dot product of two unit vectors, lets entry 0 be taken; a zero vector gives 0
// everywhere and so ends at index 0.
int NearestDirection(const Vec3& v) {
    int best = 0;
    float best_dot = -2.0f;
    for (int i = 0; i < NUM_VERTEX_NORMALS; ++i) {
        const float dot = v[0] * msg_directions[i][0] + v[1] * msg_directions[i][1] + v[2] * msg_directions[i][2];
        if (dot > best_dot) {
            best_dot = dot;
            best = i;
        }
    }
    return best;
}

struct Vertex {
    int object;
    Vec3 base;     // position without shifts
    // An index into msg_directions, not a vector.
    int normal;
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::array<int, 6>> triangles;   // 3 vertices, 3 texture coordinates
    // Vertices and triangles are added object by object, so a start and a count describe each
    // object's share.
    struct Range {
        int first_triangle, triangles, first_vertex, vertices;
    };
    std::vector<Range> objects;
};

// Every box gets its own 8 vertices and 12 triangles, even where boxes touch.
Mesh BuildMesh(const Model& model) {
    Mesh mesh;
    for (size_t o = 0; o < model.objects.size(); ++o) {
        const Object& object = model.objects[o];
        Mesh::Range range{static_cast<int>(mesh.triangles.size()), 0, static_cast<int>(mesh.vertices.size()), 0};
        for (const Box& box : object.boxes) {
            const int first = static_cast<int>(mesh.vertices.size());
            const Vec3 centre = {(box.mins[0] + box.maxs[0]) / 2, (box.mins[1] + box.maxs[1]) / 2,
                                 (box.mins[2] + box.maxs[2]) / 2};
            for (int c = 0; c < 8; ++c) {
                const Vec3 p = Corner(box, c);
                // The normal points from the box's centre through the corner, so the faces meeting
                // there share it. For corner 7 of a cube it is (1, 1, 1) divided by 1.732. A box
                // shrunk to a point has length 0 and skips the division.
                Vec3 d = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
                const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (length > 0) {
                    for (float& x : d) x /= length;
                }
                mesh.vertices.push_back({static_cast<int>(o), p, NearestDirection(d)});
            }
            // Region 0 uses coordinates 0 to 3, the whole skin, and region 2 uses 8 to 11.
            const int st = 4 * box.region;   // each region's four corners follow the skin's
            for (int t = 0; t < 12; ++t) {
                mesh.triangles.push_back({first + BOX_TRIANGLES[t][0], first + BOX_TRIANGLES[t][1],
                                          first + BOX_TRIANGLES[t][2], st + BOX_ST[t][0], st + BOX_ST[t][1],
                                          st + BOX_ST[t][2]});
            }
        }
        // The starts were noted before the boxes were added, so the differences are this object's
        // own counts.
        range.triangles = static_cast<int>(mesh.triangles.size()) - range.first_triangle;
        range.vertices = static_cast<int>(mesh.vertices.size()) - range.first_vertex;
        mesh.objects.push_back(range);
    }
    return mesh;
}

void WriteSkins(Writer& w, const Model& model) {
    for (const std::string& name : model.skins) {
        w.Text(name, NAME_SIZE);
    }
}

void WriteTexCoords(Writer& w, const Model& model) {
    const int s1 = model.skin_width - 1;
    const int t1 = model.skin_height - 1;
    // Top left, top right, bottom left, bottom right: BOX_ST refers to them by this order. The
    // last pixel of a 64-wide skin is 63.
    const int st[4][2] = {{0, 0}, {s1, 0}, {0, t1}, {s1, t1}};
    for (const auto& c : st) {
        w.U16(c[0]);
        w.U16(c[1]);
    }
    // A region's corners in the order the +x face's triangles take them:
    // (-y, -z), (-y, +z), (+y, -z), (+y, +z) seen upright from +x.
    for (const Region& r : model.regions) {
        // A region 8 16 40 48 is written as (8, 48), (8, 16), (40, 48), (40, 16). Corner 1 of the
        // box, at -y and -z, takes the first of these, the bottom left.
        const int corners[4][2] = {{r.s0, r.t1}, {r.s0, r.t0}, {r.s1, r.t1}, {r.s1, r.t0}};
        for (const auto& c : corners) {
            w.U16(c[0]);
            w.U16(c[1]);
        }
    }
}

// Must match the number of pairs WriteTexCoords writes, since both headers state it: two regions
// make 12.
int TexCoordCount(const Model& model) { return 4 + 4 * int(model.regions.size()); }

// Each triangle takes 12 bytes, its three vertex numbers before its three texture coordinates. The
// parser's limits keep both kinds of index within 16 bits.
void WriteTriangles(Writer& w, const Mesh& mesh) {
    for (const auto& t : mesh.triangles) {
        for (int v : t) {
            w.U16(v);
        }
    }
}

// Positions are stored as one byte per axis, measured within the bounds of their own frame, so
// each frame carries its own scale and origin.
void WriteFrames(Writer& w, const Model& model, const Mesh& mesh) {
    for (int f = 0; f < model.frames; ++f) {
        std::vector<Vec3> points;
        Vec3 lo = {1e30f, 1e30f, 1e30f};
        Vec3 hi = {-1e30f, -1e30f, -1e30f};
        for (const Vertex& v : mesh.vertices) {
            const Vec3 off = ObjectOffset(model.objects[v.object], f);
            const Vec3 p = {v.base[0] + off[0], v.base[1] + off[1], v.base[2] + off[2]};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
            points.push_back(p);
        }
        Vec3 scale;
        for (int i = 0; i < 3; ++i) {
            // Bounds -10..41 give 51 / 255 = 0.2, so a point at 0 is stored as 50 and read back as
            // 50 * 0.2 - 10 = 0. A flat axis takes scale 1 to avoid dividing by zero; all its
            // points store 0.
            scale[i] = hi[i] > lo[i] ? (hi[i] - lo[i]) / 255.0f : 1.0f;
            w.F32(scale[i]);
        }
        for (int i = 0; i < 3; ++i) {
            w.F32(lo[i]);
        }
        w.Text(FrameName(model, f), 16);
        for (size_t n = 0; n < points.size(); ++n) {
            for (int i = 0; i < 3; ++i) {
                const float q = std::round((points[n][i] - lo[i]) / scale[i]);
                // Clamping keeps a rounding error at the upper edge from passing 255 and wrapping
                // round to a small byte.
                w.U8(static_cast<int>(std::clamp(q, 0.0f, 255.0f)));
            }
            // The same on every frame, since shifts move objects without turning them.
            w.U8(mesh.vertices[n].normal);
        }
    }
}

uint32_t FrameSize(const Mesh& mesh) {
    // Three floats of scale, three of origin and a 16-byte name make 40, then four bytes per
    // vertex: one box gives 72. This must change together with WriteFrames.
    return 40 + 4 * static_cast<uint32_t>(mesh.vertices.size());
}

}  // namespace

std::vector<uint8_t> EncodeMd2(const Model& model) {
    const Mesh mesh = BuildMesh(model);
    Writer w;
    w.Text("BVM2", 4);
    w.U32(8);
    w.U32(static_cast<uint32_t>(model.skin_width));
    w.U32(static_cast<uint32_t>(model.skin_height));
    w.U32(FrameSize(mesh));
    w.U32(static_cast<uint32_t>(model.skins.size()));
    w.U32(static_cast<uint32_t>(mesh.vertices.size()));
    w.U32(uint32_t(TexCoordCount(model)));
    w.U32(static_cast<uint32_t>(mesh.triangles.size()));
    w.U32(0);
    w.U32(static_cast<uint32_t>(model.frames));
    // The eleven words before this take 44 bytes and the six offsets 24, so the first block starts
    // at byte 68.
    const size_t offsets = w.Size();
    for (int i = 0; i < 6; ++i) {
        w.U32(0);
    }
    // Each offset is patched just before its block is written, while the buffer's size is still
    // the block's start.
    w.PatchU32(offsets + 0, w.Size());
    WriteSkins(w, model);
    w.PatchU32(offsets + 4, w.Size());
    WriteTexCoords(w, model);
    w.PatchU32(offsets + 8, w.Size());
    WriteTriangles(w, mesh);
    w.PatchU32(offsets + 12, w.Size());
    WriteFrames(w, model, mesh);
    w.PatchU32(offsets + 16, w.Size());   // no drawing commands
    // The drawing command block is empty, so its start and the end of the file are the same
    // number.
    w.PatchU32(offsets + 20, w.Size());
    return w.bytes;
}

std::vector<uint8_t> EncodeMdx(const Model& model) {
    const Mesh mesh = BuildMesh(model);
    Writer w;
    // The whole header, 23 words or 92 bytes, is laid down as zeros and then filled in by word
    // number. Words that are not set below stay zero.
    for (int i = 0; i < 23; ++i) {
        w.U32(0);
    }
    // Sets header word n in place without moving the end of the buffer, so it can be mixed freely
    // with the block writers.
    auto word = [&](int n, uint32_t v) { w.PatchU32(static_cast<size_t>(n) * 4, v); };
    std::memcpy(w.bytes.data(), "BVMX", 4);
    word(1, 1);
    word(2, static_cast<uint32_t>(model.skin_width));
    word(3, static_cast<uint32_t>(model.skin_height));
    word(4, FrameSize(mesh));
    word(5, static_cast<uint32_t>(model.skins.size()));
    word(6, static_cast<uint32_t>(mesh.vertices.size()));
    word(7, uint32_t(TexCoordCount(model)));
    word(8, static_cast<uint32_t>(mesh.triangles.size()));
    word(9, static_cast<uint32_t>(model.frames));
    word(12, static_cast<uint32_t>(model.objects.size()));

    word(10, w.Size());
    WriteSkins(w, model);
    word(11, w.Size());
    WriteTexCoords(w, model);
    word(13, w.Size());
    WriteTriangles(w, mesh);
    word(14, w.Size());
    WriteFrames(w, model, mesh);
    word(15, w.Size());
    // One 32-byte record per object, four counts and a 16-byte name. mesh.objects has the same
    // order as model.objects, so one index serves both.
    for (size_t o = 0; o < model.objects.size(); ++o) {
        const Mesh::Range& r = mesh.objects[o];
        w.U32(static_cast<uint32_t>(r.first_triangle));
        w.U32(static_cast<uint32_t>(r.triangles));
        w.U32(static_cast<uint32_t>(r.first_vertex));
        w.U32(static_cast<uint32_t>(r.vertices));
        w.Text(model.objects[o].name, 16);
    }
    word(20, w.Size());
    // Bounds of 24 bytes go out for all frames of the first object, then all of the next, so
    // object o on frame f is entry o * frames + f. They come straight from the boxes as floats,
    // without the rounding of the stored vertices.
    for (const Object& object : model.objects) {
        for (int f = 0; f < model.frames; ++f) {
            const Vec3 off = ObjectOffset(object, f);
            Vec3 lo = {1e30f, 1e30f, 1e30f};
            Vec3 hi = {-1e30f, -1e30f, -1e30f};
            for (const Box& box : object.boxes) {
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::min(lo[i], box.mins[i] + off[i]);
                    hi[i] = std::max(hi[i], box.maxs[i] + off[i]);
                }
            }
            for (float v : lo) w.F32(v);
            for (float v : hi) w.F32(v);
        }
    }
    // Taken after the last block, so this word holds the file's full length.
    word(21, w.Size());
    return w.bytes;
}

}  // namespace bvmodel
