// Map compiler: from the parsed source to the compiled tables.
#include "mapc.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <chrono>
#include <tuple>

namespace mapc {

namespace {

// Turns parsed entities into finished map tables. Compile clears the output, lets Compiler::Run do
// the work and then checks the counts against the loader's limits. Run converts source brushes
// with MakeBrush, which shares texture infos through FindTexinfo and adds bevels through
// AddBevels, and assigns each brush to the world or to an inline model. Brushes are renumbered
// before any tree stores their indices; then come the world tree, portals, flood, areas,
// visibility, model trees, faces and light. The entity text is written last because earlier steps
// change entity keys.
std::string FmtNum(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The axis is part of the key because the projection depends on it: one texture on a floor and on
// a wall needs two entries. Contents are left out, as they belong to the brush.
struct TexKey {
    std::string name;
    int flags, value, axis;
    bool operator<(const TexKey& o) const {
        return std::tie(name, flags, value, axis) < std::tie(o.name, o.flags, o.value, o.axis);
    }
};

// State for a single compile. It holds references, so the source, output and error string must
// outlive it; texIndex maps each surface description to its entry in c.texinfo.
struct Compiler {
    Source& src;
    Compiled& c;
    std::string& err;
    std::map<TexKey, int> texIndex;

    // Returns false so that a caller can report and leave in one statement.
    bool Fail(int line, const std::string& msg) {
        err = "line " + std::to_string(line) + ": " + msg;
        return false;
    }

    // Returns an existing entry or appends a new one. The small margin keeps the lower axis on a
    // tie: a normal of (0.7071, 0.7071, 0) uses axis 0 whichever component rounding made larger.
    int FindTexinfo(const Surface& s, const Vec3& normal) {
        int axis = 0;
        for (int i = 1; i < 3; i++)
            if (std::fabs(normal[i]) > std::fabs(normal[axis]) + 1e-9) axis = i;
        const TexKey key{s.texture, s.flags, s.value, axis};
        auto it = texIndex.find(key);
        if (it != texIndex.end()) return it->second;
        TexInfo ti;
        ti.name = s.texture;
        ti.flags = s.flags;
        ti.value = s.value;
        // Projection onto the plane of the dominant axis (for the renderer).
        static constexpr float kS[3][3] = {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}};
        static constexpr float kT[3][3] = {{0, 0, -1}, {0, 0, -1}, {0, -1, 0}};
        // The two offsets, vecs[3] and vecs[7], stay zero. A side facing x gets s along y and t
        // along -z; a floor gets s along x and t along -y.
        for (int i = 0; i < 3; i++) {
            ti.vecs[i] = kS[axis][i];
            ti.vecs[4 + i] = kT[axis][i];
        }
        const int index = static_cast<int>(c.texinfo.size());
        c.texinfo.push_back(ti);
        texIndex.emplace(key, index);
        return index;
    }

    // Adds bevel sides so that box traces stop at the brush's true outline
    // instead of a plane pushed out past its corners.
    void AddBevels(Brush& b) {
        // This refers to the vector itself, not to an element, so it stays usable if Find below
        // adds planes.
        const auto& planes = c.planes.planes;
        auto has = [&](int plane) {
            for (const BrushSide& s : b.sides)
                if (s.plane == plane) return true;
            return false;
        };
        // Picks the texture info of the real side facing most nearly along n. It reads sides[0],
        // so the brush must already have a side. The start value of -2 is below any dot product of
        // unit normals.
        auto nearestTex = [&](const Vec3& n) {
            int best = b.sides[0].texinfo;
            double bestDot = -2;
            for (const BrushSide& s : b.sides) {
                if (s.bevel) continue;
                const double d = Dot(planes[s.plane].normal, n);
                if (d > bestDot + 1e-9) {
                    bestDot = d;
                    best = s.texinfo;
                }
            }
            return best;
        };
        // Gives the brush a side on all six faces of its bounding box. A plain box already has
        // them, so nothing is added.
        for (int axis = 0; axis < 3; axis++)
            for (int dir = 0; dir < 2; dir++) {
                Vec3 n{0, 0, 0};
                n[axis] = dir ? -1 : 1;
                const double d = dir ? -b.mins[axis] : b.maxs[axis];
                const int plane = c.planes.Find(n, d);
                if (!has(plane)) b.sides.push_back({plane, nearestTex(n), true, {}});
            }
        // Edge bevels are needed only where a slope meets other faces; a brush with axial planes
        // alone is finished here.
        bool sloped = false;
        for (const BrushSide& s : b.sides)
            if (planes[s.plane].type >= 3) sloped = true;
        if (!sloped) return;
        std::vector<Vec3> verts;
        for (const BrushSide& s : b.sides) verts.insert(verts.end(), s.w.begin(), s.w.end());
        // The count is fixed before edge bevels are appended, so the loop does not visit its own
        // output. Axial bevels are within it but have no winding and add no edges.
        const size_t faceCount = b.sides.size();
        for (size_t si = 0; si < faceCount; si++) {
            // A copy, because push_back below may reallocate b.sides while the edges are still
            // being walked.
            const Winding w = b.sides[si].w;
            for (size_t i = 0; i < w.size(); i++) {
                Vec3 edge = w[(i + 1) % w.size()] - w[i];
                const double len = Length(edge);
                if (len < 0.5) continue;
                edge = edge * (1.0 / len);
                for (int axis = 0; axis < 3; axis++)
                    for (int dir = -1; dir <= 1; dir += 2) {
                        Vec3 a{0, 0, 0};
                        a[axis] = dir;
                        // The cross product is normal to a plane that holds the edge and runs
                        // parallel to the axis. The two values of dir give its two facings.
                        Vec3 n = Cross(edge, a);
                        const double nl = Length(n);
                        // Both inputs are unit length, so nl is the sine of the angle between
                        // them. Below 0.5 the edge is within 30 degrees of the axis and is
                        // skipped; at 45 degrees nl is about 0.707 and the edge is used.
                        if (nl < 0.5) continue;
                        n = n * (1.0 / nl);
                        const double d = Dot(w[i], n);
                        bool outside = true;
                        // The plane is kept only if the whole brush lies behind it, give or take
                        // 0.1; otherwise it would cut into the volume.
                        for (const Vec3& v : verts)
                            if (Dot(v, n) - d > 0.1) outside = false;
                        if (!outside) continue;
                        const int plane = c.planes.Find(n, d);
                        if (plane < 0 || has(plane)) continue;
                        b.sides.push_back({plane, b.sides[si].texinfo, true, {}});
                    }
            }
        }
    }

    // Builds a brush from half-spaces, with offset subtracted so that the result is relative to
    // the model's origin. On false, err is set and b may be partly filled.
    bool MakeBrush(const SourceBrush& sb, const Vec3& offset, Brush& b) {
        b = Brush{};
        b.line = sb.line;
        struct Side {
            int plane;
            const Surface* surf;
        };
        std::vector<Side> sides;
        for (const SourcePlane& sp : sb.planes) {
            const double len = Length(sp.normal);
            // Moving the brush by -offset changes a plane's distance by the normal's dot product
            // with it: x = 100 with an offset of 64 along x becomes x = 36. Normal and distance
            // share one scale here, so the normal need not be unit length.
            const int plane = c.planes.Find(sp.normal, sp.dist - Dot(sp.normal, offset));
            if (plane < 0) return Fail(sb.line, "plane with a null normal");
            (void)len;
            // A repeated plane is dropped and the first one's surface is kept.
            bool dup = false;
            for (const Side& s : sides)
                if (s.plane == plane) dup = true;
            // The other plane of a pair is its flip, found with plane ^ 1. Having both at one
            // place would leave no thickness between them.
            for (const Side& s : sides)
                if (s.plane == (plane ^ 1)) return Fail(sb.line, "brush has two opposite planes at the same place");
            if (!dup) sides.push_back({plane, &sp.surf});
        }
        b.mins = {1e30, 1e30, 1e30};
        b.maxs = {-1e30, -1e30, -1e30};
        // Each face starts as a huge polygon on its plane and is clipped behind all the other
        // planes; what is left is the visible outline of that side.
        for (size_t i = 0; i < sides.size(); i++) {
            Winding w = BaseWinding(c.planes.planes[sides[i].plane]);
            for (size_t j = 0; j < sides.size() && !w.empty(); j++) {
                if (j == i) continue;
                const Plane& q = c.planes.planes[sides[j].plane];
                w = ClipBehind(w, q.normal, q.dist, 1e-5);
            }
            if (w.empty() || WindingArea(w) < 0.01) continue;  // does not bound the brush
            for (const Vec3& v : w)
                for (int k = 0; k < 3; k++) {
                    b.mins[k] = std::min(b.mins[k], v[k]);
                    b.maxs[k] = std::max(b.maxs[k], v[k]);
                }
            // Contents are the union over the sides that survive clipping, so a plane that does
            // not bound the brush adds nothing.
            b.contents |= sides[i].surf->contents;
            b.sides.push_back({sides[i].plane,
                               FindTexinfo(*sides[i].surf, c.planes.planes[sides[i].plane].normal), false,
                               std::move(w)});
        }
        // Fewer than four faces cannot enclose a volume.
        if (b.sides.size() < 4) return Fail(sb.line, "brush has no volume");
        for (int k = 0; k < 3; k++) {
            if (b.maxs[k] - b.mins[k] < 0.1) return Fail(sb.line, "brush has no volume");
            if (b.mins[k] < -16384 || b.maxs[k] > 16384) return Fail(sb.line, "brush is outside +-16384");
            // Round the bounds so the bevels sit on the same planes as the faces.
            if (std::fabs(b.mins[k] - std::round(b.mins[k])) < 1e-3) b.mins[k] = std::round(b.mins[k]);
            if (std::fabs(b.maxs[k] - std::round(b.maxs[k])) < 1e-3) b.maxs[k] = std::round(b.maxs[k]);
        }
        // Must follow the rounding of the bounds, since the axial bevel planes are taken from
        // b.mins and b.maxs.
        AddBevels(b);
        return true;
    }

    // An empty list would give inverted bounds. Run avoids that: it refuses a world without
    // brushes and makes an inline model only for an entity that still has some.
    static void Bounds(const Compiled& c, const std::vector<int>& brushes, Vec3& mins, Vec3& maxs) {
        mins = {1e30, 1e30, 1e30};
        maxs = {-1e30, -1e30, -1e30};
        for (int bi : brushes)
            for (int k = 0; k < 3; k++) {
                mins[k] = std::min(mins[k], c.brushes[bi].mins[k]);
                maxs[k] = std::max(maxs[k], c.brushes[bi].maxs[k]);
            }
    }

    // Returns 0 on success and 1 on an error, or passes on the nonzero code of FloodAndFill.
    int Run(const Options& opt) {
        c.models.assign(1, Model{});
        // Inline model number per entity; -1 means none, which also holds for the worldspawn,
        // func_group and func_areaportal.
        std::vector<int> entityModel(src.entities.size(), -1);
        for (size_t e = 0; e < src.entities.size(); e++) {
            SourceEntity& ent = src.entities[e];
            if (ent.brushes.empty()) continue;
            const std::string_view cls = ent.Get("classname");
            // func_group only groups brushes in the source: they are world brushes.
            const bool world = e == 0 || cls == "func_group";
            const bool portal = cls == "func_areaportal";
            Vec3 offset{0, 0, 0};
            if (!world && !portal) {
                // An origin brush sets the origin key and is dropped.
                for (size_t bi = 0; bi < ent.brushes.size(); bi++) {
                    bool isOrigin = false;
                    for (const SourcePlane& sp : ent.brushes[bi].planes)
                        if (sp.surf.contents & CONTENTS_ORIGIN) isOrigin = true;
                    if (!isOrigin) continue;
                    Brush ob;
                    // Built without an offset because its centre is wanted in world coordinates.
                    // The brush itself is thrown away.
                    if (!MakeBrush(ent.brushes[bi], {0, 0, 0}, ob)) return 1;
                    const Vec3 centre = (ob.mins + ob.maxs) * 0.5;
                    // FmtNum keeps six significant digits, so 1234.567 is stored as 1234.57. The
                    // offset is read back from this text below, so the brushes are shifted by
                    // exactly what the key says.
                    ent.Set("origin", FmtNum(centre[0]) + " " + FmtNum(centre[1]) + " " + FmtNum(centre[2]));
                    // Erasing shifts the later brushes down, which is harmless as the loop stops
                    // here. A second origin brush stays in the list and meets the origin check
                    // further down.
                    ent.brushes.erase(ent.brushes.begin() + static_cast<long>(bi));
                    break;
                }
                const std::string o(ent.Get("origin"));
                // Without an origin key the offset stays zero; a key that is present must start
                // with three numbers.
                if (!o.empty() && std::sscanf(o.c_str(), "%lf %lf %lf", &offset[0], &offset[1], &offset[2]) != 3) {
                    err = "line " + std::to_string(ent.line) + ": bad origin key";
                    return 1;
                }
                // The origin brush may have been the last one, in which case the entity gets no
                // model.
                if (ent.brushes.empty()) continue;
            }
            int model = 0;
            if (!world && !portal) {
                model = static_cast<int>(c.models.size());
                c.models.push_back(Model{});
                c.models[model].origin = offset;
                entityModel[e] = model;
            }
            for (const SourceBrush& sb : ent.brushes) {
                Brush b;
                if (!MakeBrush(sb, offset, b)) return 1;
                // Areaportal brushes join model 0, so they take part in the world tree. Their
                // contents are replaced whatever their surfaces say, and the entity index is kept
                // to find the owner later.
                if (portal) {
                    b.contents = CONTENTS_AREAPORTAL;
                    b.portalEntity = static_cast<int>(e);
                } else if (b.contents & CONTENTS_AREAPORTAL) {
                    err = "line " + std::to_string(sb.line) + ": areaportal contents outside a func_areaportal";
                    return 1;
                }
                if (b.contents & CONTENTS_ORIGIN) {
                    err = "line " + std::to_string(sb.line) + ": origin brush in the world";
                    return 1;
                }
                // These indices are provisional, as world and model brushes can still alternate at
                // this point.
                c.models[model].brushes.push_back(static_cast<int>(c.brushes.size()));
                c.brushes.push_back(std::move(b));
            }
        }
        if (c.models[0].brushes.empty()) {
            err = "the world has no brushes";
            return 1;
        }
        // The world's brushes come first in the file: renumber.
        {
            // Example: world brush 0, door brush 1 and func_group brush 2 give lists {0, 2} and
            // {1}. The order becomes 0, 2, 1, and the lists are rewritten as {0, 1} and {2}. Trees
            // store brush indices in their leaves, so this has to come before BuildTree.
            std::vector<int> order;
            for (const Model& m : c.models) order.insert(order.end(), m.brushes.begin(), m.brushes.end());
            std::vector<Brush> sorted;
            for (int bi : order) sorted.push_back(std::move(c.brushes[bi]));
            c.brushes = std::move(sorted);
            int next = 0;
            for (Model& m : c.models)
                for (int& bi : m.brushes) bi = next++;
        }

        // World.
        Model& world = c.models[0];
        Bounds(c, world.brushes, world.mins, world.maxs);
        Vec3 lo, hi;
        for (int k = 0; k < 3; k++) {
            // The margin leaves a shell of empty space around the world, whose leaves touch the
            // outer box. A minimum of -128.5 becomes -129 - 64 = -193.
            lo[k] = std::floor(world.mins[k]) - 64;
            hi[k] = std::ceil(world.maxs[k]) + 64;
        }
        auto t0 = std::chrono::steady_clock::now();
        // Reports the time since the previous call and restarts the clock, so a phase covers all
        // the work since the last report.
        auto phase = [&](const char* what) {
            if (!opt.verbose) return;
            const auto now = std::chrono::steady_clock::now();
            std::fprintf(stderr, "bvmapc: %s: %.3f s\n", what, std::chrono::duration<double>(now - t0).count());
            t0 = now;
        };
        BuildTree(c, world.brushes, lo, hi, world.tree);
        phase("world tree");
        MakePortals(c, world.tree);
        phase("portals");
        int rc = FloodAndFill(c, src, opt, err);
        // The code is passed on unchanged so that a leak (2) stays distinct from other errors (1).
        if (rc) return rc;
        if (MakeAreas(c, src, err)) return 1;
        phase("flood and areas");
        MakeVisibility(c, src);
        phase("visibility");

        // Inline models.
        for (size_t m = 1; m < c.models.size(); m++) {
            Model& model = c.models[m];
            // Inline brushes were already shifted by their origin, so these bounds and the tree
            // are in the model's own space. Such models get a tree but no portals or visibility.
            Bounds(c, model.brushes, model.mins, model.maxs);
            for (int k = 0; k < 3; k++) {
                lo[k] = std::floor(model.mins[k]) - 16;
                hi[k] = std::ceil(model.maxs[k]) + 16;
            }
            BuildTree(c, model.brushes, lo, hi, model.tree);
        }

        // Drawn faces and their light.
        for (size_t m = 0; m < c.models.size(); m++) MakeFaces(c, static_cast<int>(m));
        phase("faces");
        // Needs the faces of all models, and runs before the entity text is built because it can
        // write style numbers into the entities.
        LightFaces(c, src, opt);
        phase("light");

        // Entity text, worldspawn first.
        std::string text;
        for (size_t e = 0; e < src.entities.size(); e++) {
            const SourceEntity& ent = src.entities[e];
            // The brushes of a func_group went into the world, so the entity has nothing left to
            // describe.
            if (e > 0 && ent.Get("classname") == "func_group") continue;
            text += "{\n";
            for (const auto& [k, v] : ent.keys) {
                // The source's own model key gives way to the number assigned here, written right
                // after the classname as "*1" for model 1.
                if (k == "model" && entityModel[e] > 0) continue;
                text += "\"" + k + "\" \"" + v + "\"\n";
                if (k == "classname" && entityModel[e] > 0)
                    text += "\"model\" \"*" + std::to_string(entityModel[e]) + "\"\n";
            }
            text += "}\n";
        }
        c.entityText = std::move(text);
        return 0;
    }
};

}  // namespace

// Clears out first, so nothing from an earlier compile survives. When an error is returned, out
// may be partly filled.
int Compile(Source& src, const Options& opt, Compiled& out, std::string& err) {
    out = Compiled{};
    Compiler comp{src, out, err, {}};
    const int rc = comp.Run(opt);
    if (rc) return rc;
    // Limits of the loader, keeping room for the box hull it appends.
    struct Limit {
        const char* what;
        size_t count;
        size_t max;
    };
    // Leaves start at 1 for the shared leaf 0 that stands for all filled space; filled leaves are
    // skipped in the loop below for the same reason.
    size_t nodes = 0, leaves = 1, leafBrushes = 0, sides = 0;
    for (const Model& m : out.models) {
        // A model whose tree is a single leaf has no nodes of its own but is still counted as one.
        nodes += std::max<size_t>(m.tree.nodes.size(), 1);
        for (const Leaf& l : m.tree.leaves) {
            if (l.filled) continue;
            leaves++;
            leafBrushes += l.brushes.size();
        }
    }
    for (const Brush& b : out.brushes) sides += b.sides.size();
    // A count equal to its limit passes. For planes that is 65536 - 12 = 65524, and 65525 is
    // refused.
    const Limit limits[] = {
        {"planes", out.planes.planes.size(), kMaxPlanes - 12},
        {"nodes", nodes, kMaxNodes - 6},
        {"leaves", leaves, kMaxLeaves - 1},
        {"leaf brushes", leafBrushes, kMaxLeafBrushes - 1},
        {"brushes", out.brushes.size(), kMaxBrushes - 1},
        {"brush sides", sides, kMaxBrushSides - 6},
        {"texture infos", out.texinfo.size(), kMaxTexinfo},
        {"models", out.models.size(), kMaxModels},
        {"entity text bytes", out.entityText.size() + 1, kMaxEntityBytes},
        {"clusters", static_cast<size_t>(out.clusterCount), 32767},
        {"faces", out.faces.size(), kMaxFaces},
    };
    // The first limit exceeded, in table order, is the one reported.
    for (const Limit& l : limits)
        if (l.count > l.max) {
            err = std::string("too many ") + l.what + " (" + std::to_string(l.count) + ", at most " +
                  std::to_string(l.max) + ")";
            return 1;
        }
    return 0;
}

}  // namespace mapc
