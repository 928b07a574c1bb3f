// A tiny hand-built version-38 map image for the collision model's tests:
// the lumps as editable tables, written out field by field. Tests break one
// field of it to show how the loader answers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/cm.h"
#include "engine/foundation/files.h"

namespace cmtest {

// Loads a compiled fixture map ("box_room" is maps/box_room.bsp under the
// build's fixture folder) through the file system, as the server would.
inline InlineModel* LoadFixtureMap(const std::string& name, unsigned* checksum = nullptr) {
    // An inline function has one copy of this flag across the whole test program, so the fixture
    // folder joins the search path once per process, however many test files load maps.
    static bool added = false;
    if (!added) {
        FS_AddSearchDir(BV_FIXTURE_DIR);
        added = true;
    }
    // The loader needs somewhere to write the checksum even when the caller passes null for it.
    unsigned scratch;
    return CMod_LoadBrushModel(("maps/" + name + ".bsp").c_str(), 0, checksum ? checksum : &scratch);
}

// Written as 20 bytes: three normal floats, the distance, then the type.
struct Plane {
    float normal[3];
    float dist;
    int type;
};
// A child of zero or more is a node number; a negative child c stands for leaf -1 - c, so -2 is
// leaf 1 and -3 is leaf 2.
struct Node {
    int plane;
    int children[2];
};
struct Texinfo {
    int flags;
    int value;
    std::string name;
};
// first_leaf_brush and leaf_brush_count pick a run out of TestMap::leaf_brushes, whose entries are
// brush numbers. Apart from contents, the fields are written as 16-bit values.
struct Leaf {
    int contents;
    int cluster;
    int area;
    int first_leaf_brush;
    int leaf_brush_count;
};
struct Model {
    float mins[3];
    float maxs[3];
    float origin[3];
    int head_node;
};
// The sides of a brush must lie next to each other in TestMap::sides, because only the first
// number and the count are stored.
struct Brush {
    int first_side;
    int side_count;
    int contents;
};
struct Side {
    int plane;
    int texinfo;
};
struct Area {
    int portal_count;
    int first_portal;
};
struct Portal {
    int portal;
    int other_area;
};

// The values are lump positions in the header. Positions without a name here still get a header
// entry, with length zero.
enum : int {
    L_ENTITIES = 0,
    L_PLANES = 1,
    L_VISIBILITY = 3,
    L_NODES = 4,
    L_TEXINFO = 5,
    L_LEAFS = 8,
    L_LEAFBRUSHES = 10,
    L_MODELS = 13,
    L_BRUSHES = 14,
    L_BRUSHSIDES = 15,
    L_AREAS = 17,
    L_AREAPORTALS = 18,
};

// Writes the low byte first whatever the host's byte order. Going through unsigned keeps the
// shifts well defined for negatives: -1 becomes four 0xFF bytes.
inline void PutLong(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
// Keeps only the low 16 bits, so -1 is written as FF FF and 65536 would come out as 0.
inline void PutShort(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Copies the bit pattern rather than converting the value: 1.0f is written as 00 00 80 3F.
inline void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    PutLong(out, static_cast<int32_t>(u));
}
// Overwrites four bytes in place and never grows the image, so at + 4 must not pass its end. Build
// uses it to fill in header fields once a lump's position is known.
inline void PokeLong(std::vector<uint8_t>& image, size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) image[at + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}
// Byte position of lump i's offset field in the header (its length follows).
inline size_t LumpField(int lump) { return 8 + static_cast<size_t>(lump) * 8; }

// The tables are public and nothing checks them against each other, so a test can change one field
// and call Build to get an image with just that fault. Build leaves the tables as they are and can
// be called again after another change.
struct TestMap {
    int version = 38;
    std::vector<Plane> planes;
    std::vector<Node> nodes;
    std::vector<Texinfo> texinfo;
    std::vector<Leaf> leaves;
    std::vector<int> leaf_brushes;
    std::vector<Model> models;
    std::vector<Brush> brushes;
    std::vector<Side> sides;
    std::vector<Area> areas;
    std::vector<Portal> portals;
    std::vector<uint8_t> vis;
    std::string entities = "{\n\"classname\" \"worldspawn\"\n}\n";

    // Turns one table into its on-disk bytes. A position with no table falls to the default case
    // and gives an empty lump.
    std::vector<uint8_t> Lump(int i) const {
        std::vector<uint8_t> o;
        switch (i) {
        case L_ENTITIES:
            o.assign(entities.begin(), entities.end());
            break;
        case L_PLANES:
            for (const Plane& p : planes) {
                for (float f : p.normal) PutFloat(o, f);
                PutFloat(o, p.dist);
                PutLong(o, p.type);
            }
            break;
        case L_VISIBILITY:
            o = vis;
            break;
        case L_NODES:
            for (const Node& n : nodes) {
                PutLong(o, n.plane);
                PutLong(o, n.children[0]);
                PutLong(o, n.children[1]);
                // Sixteen zero bytes stand for the fields Node leaves out; they bring the record
                // to its full 28 bytes.
                for (int k = 0; k < 8; k++) PutShort(o, 0);
            }
            break;
        case L_TEXINFO:
            for (const Texinfo& t : texinfo) {
                for (int k = 0; k < 8; k++) PutFloat(o, 0);
                PutLong(o, t.flags);
                PutLong(o, t.value);
                // The field is zero-filled first, so a short name is padded. A name of 32
                // characters or more fills all 32 bytes and leaves no terminating zero.
                char name[32] = {};
                memcpy(name, t.name.data(), t.name.size() < 32 ? t.name.size() : 32);
                o.insert(o.end(), name, name + 32);
                PutLong(o, -1);
            }
            break;
        case L_LEAFS:
            for (const Leaf& l : leaves) {
                PutLong(o, l.contents);
                PutShort(o, l.cluster);
                PutShort(o, l.area);
                for (int k = 0; k < 8; k++) PutShort(o, 0);
                PutShort(o, l.first_leaf_brush);
                PutShort(o, l.leaf_brush_count);
            }
            break;
        case L_LEAFBRUSHES:
            for (int b : leaf_brushes) PutShort(o, b);
            break;
        case L_MODELS:
            for (const Model& m : models) {
                for (float f : m.mins) PutFloat(o, f);
                for (float f : m.maxs) PutFloat(o, f);
                for (float f : m.origin) PutFloat(o, f);
                PutLong(o, m.head_node);
                // Two more longs complete the 48-byte record; without them the next model would be
                // read from the wrong place.
                PutLong(o, 0);
                PutLong(o, 0);
            }
            break;
        case L_BRUSHES:
            for (const Brush& b : brushes) {
                PutLong(o, b.first_side);
                PutLong(o, b.side_count);
                PutLong(o, b.contents);
            }
            break;
        case L_BRUSHSIDES:
            for (const Side& s : sides) {
                PutShort(o, s.plane);
                PutShort(o, s.texinfo);
            }
            break;
        case L_AREAS:
            for (const Area& a : areas) {
                PutLong(o, a.portal_count);
                PutLong(o, a.first_portal);
            }
            break;
        case L_AREAPORTALS:
            for (const Portal& p : portals) {
                PutLong(o, p.portal);
                PutLong(o, p.other_area);
            }
            break;
        default:
            break;
        }
        return o;
    }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> image;
        PutLong(image, 0x504d5642);   // "BVMP"
        PutLong(image, version);
        // The header is 8 bytes plus 19 entries of 8, which makes 160. It is sized now,
        // zero-filled, so that PokeLong has bytes to overwrite.
        image.resize(160);
        // Each lump starts on a multiple of four, and the padding is not counted in any length.
        // With the default entities text, 29 bytes from 160 end at 189, so the planes start at
        // 192.
        for (int i = 0; i < 19; i++) {
            while (image.size() % 4) image.push_back(0);
            const std::vector<uint8_t> lump = Lump(i);
            PokeLong(image, LumpField(i), static_cast<int32_t>(image.size()));
            PokeLong(image, LumpField(i) + 4, static_cast<int32_t>(lump.size()));
            image.insert(image.end(), lump.begin(), lump.end());
        }
        return image;
    }

    // Types 0 to 2 are given only to exact positive axes; (-1, 0, 0) keeps type 3 like any slanted
    // plane. Equal planes are not merged, so the returned number is always a new one.
    int AddPlane(float x, float y, float z, float dist) {
        int type = 3;
        if (x == 1 && y == 0 && z == 0) type = 0;
        if (x == 0 && y == 1 && z == 0) type = 1;
        if (x == 0 && y == 0 && z == 1) type = 2;
        planes.push_back({{x, y, z}, dist, type});
        return static_cast<int>(planes.size()) - 1;
    }

    // An axis-aligned box brush; returns its number.
    int AddBox(const float mins[3], const float maxs[3], int contents, int tex = 0) {
        // Taken before any side is added, since the brush refers to its six sides as one run from
        // here.
        const int first = static_cast<int>(sides.size());
        for (int axis = 0; axis < 3; axis++) {
            float n[3] = {0, 0, 0};
            n[axis] = 1;
            sides.push_back({AddPlane(n[0], n[1], n[2], maxs[axis]), tex});
            // The normal points out of the box, so the distance changes sign with it: for a
            // minimum of -64 the plane is -x = 64, and points inside have -x <= 64.
            n[axis] = -1;
            sides.push_back({AddPlane(n[0], n[1], n[2], -mins[axis]), tex});
        }
        brushes.push_back({first, 6, contents});
        return static_cast<int>(brushes.size()) - 1;
    }
};

// The smallest sound map: one wall. Node 0 splits on x = 0; in front (x >= 0)
// lies the empty leaf 1 (cluster 0, area 1), behind it leaf 2 holding the wall
// brush [-64, 0] x [-64, 64] x [-64, 64] (cluster -1, area 0). Leaf 0 is the
// solid outside leaf. One visibility row: cluster 0 sees itself.
inline TestMap OneWallMap() {
    TestMap m;
    // This name is exactly 32 characters long, so it fills its field with no terminator.
    m.texinfo.push_back({0x8000000, 7, "walls/a_rather_long_texture_name"});
    // Must be added before the box, whose faces then become planes 1 to 6.
    m.AddPlane(1, 0, 0, 0);   // plane 0: the splitting plane
    const float mins[3] = {-64, -64, -64};
    const float maxs[3] = {0, 64, 64};
    m.AddBox(mins, maxs, 1);
    m.nodes.push_back({0, {-2, -3}});
    m.leaves.push_back({1, -1, 0, 0, 0});
    m.leaves.push_back({0, 0, 1, 0, 0});
    m.leaves.push_back({1, -1, 0, 0, 1});
    m.leaf_brushes.push_back(0);
    m.models.push_back({{-64, -64, -64}, {64, 64, 64}, {0, 0, 0}, 0});
    // Two areas are needed because leaf 1 names area 1. Neither claims a portal.
    m.areas.push_back({0, 0});
    m.areas.push_back({0, 0});
    m.portals.push_back({0, 0});
    // The row count, then two offsets from the start of the lump. Both are 12, just past these
    // three longs, so they share the single byte whose bit 0 is cluster 0.
    PutLong(m.vis, 1);
    PutLong(m.vis, 12);
    PutLong(m.vis, 12);
    m.vis.push_back(0x01);
    return m;
}

}  // namespace cmtest
