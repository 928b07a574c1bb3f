// Map compiler: the faces the renderer draws. Every side of a visible brush
// is pushed down its model's tree, cut at each node it crosses; a piece is
// kept only when the space in front of it is open (not solid, not outside,
// not more of the same liquid), so faces inside solid or between touching
// brushes disappear. Kept pieces are cut again to the lightmap size limit.
#include "mapc.h"

#include <algorithm>
#include <cmath>

namespace mapc {

namespace {

// Contents that have faces of their own.
constexpr int kVisibleContents = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_LIQUID | CONTENTS_MIST;

// Vertex positions as the file stores them: near-integers snap to the
// integer, everything is rounded to float, so the compiler measures the
// lightmap on the very numbers the renderer reads back.
Vec3 FilePoint(const Vec3& p) {
    Vec3 q;
    for (int k = 0; k < 3; k++) {
        const double r = std::round(p[k]);
        q[k] = static_cast<float>(std::fabs(p[k] - r) < 0.01 ? r : p[k]);
    }
    return q;
}

struct Pusher {
    Compiled& c;
    const Tree& t;
    int model;
    int brushContents;

    void Push(int n, Winding w, Face& tmpl, int onNode) {
        while (n >= 0) {
            const Node& node = t.nodes[n];
            const Plane& pl = c.planes.planes[node.plane];
            bool coplanar = true;
            for (const Vec3& p : w)
                if (std::fabs(Dot(p, pl.normal) - pl.dist) > kOnEpsilon) coplanar = false;
            if (coplanar) {
                onNode = n;
                n = node.child[Dot(c.planes.planes[tmpl.plane].normal, pl.normal) > 0 ? 0 : 1];
                continue;
            }
            Winding front, back;
            SplitWinding(w, pl.normal, pl.dist, front, back);
            if (!front.empty() && !back.empty()) {
                Push(node.child[1], std::move(back), tmpl, onNode);
                w = std::move(front);
                n = node.child[0];
            } else if (!front.empty()) {
                w = std::move(front);
                n = node.child[0];
            } else {
                w = std::move(back);
                n = node.child[1];
            }
            if (w.size() < 3) return;
        }
        const int li = -1 - n;
        const Leaf& leaf = t.leaves[li];
        if ((leaf.contents & CONTENTS_SOLID) || leaf.filled) return;
        if (leaf.contents & brushContents & kVisibleContents) return;  // inside more of the same
        if (w.size() < 3 || WindingArea(w) < 0.05) return;
        Face f = tmpl;
        f.node = onNode;
        f.leaf = li;
        f.w = std::move(w);
        Subdivide(std::move(f), 0);
    }

    // Cuts a face until its texture-space size fits the lightmap limit.
    void Subdivide(Face f, int axis) {
        const TexInfo& ti = c.texinfo[f.texinfo];
        const bool lit = !(ti.flags & (SURF_SKY | SURF_WARP));
        for (; lit && axis < 2; axis++) {
            const Vec3 v{ti.vecs[axis * 4], ti.vecs[axis * 4 + 1], ti.vecs[axis * 4 + 2]};
            const double len = Length(v);
            if (len < 1e-6) continue;
            double lo = 1e30, hi = -1e30;
            for (const Vec3& p : f.w) {
                lo = std::min(lo, Dot(p, v));
                hi = std::max(hi, Dot(p, v));
            }
            if (hi - lo <= kFaceSubdivide) continue;
            const double cut = std::floor((lo + kFaceSubdivide - kLightGrid) / kLightGrid) * kLightGrid;
            Winding front, back;
            SplitWinding(f.w, v * (1.0 / len), cut / len, front, back);
            if (front.size() < 3 || back.size() < 3) continue;
            Face b = f;
            b.w = std::move(back);
            f.w = std::move(front);
            Subdivide(std::move(b), axis);
            Subdivide(std::move(f), axis);
            return;
        }
        Winding pts;
        for (const Vec3& p : f.w) {
            const Vec3 q = FilePoint(p);
            if (pts.empty() || q != pts.back()) pts.push_back(q);
        }
        while (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
        if (pts.size() < 3) return;
        f.w = std::move(pts);
        if (lit) FaceLightExtent(c, f, f.lightMins, f.lightSize);
        c.faces.push_back(std::move(f));
    }
};

}  // namespace

bool FaceLightExtent(const Compiled& c, const Face& f, std::array<int, 2>& mins, std::array<int, 2>& size) {
    const TexInfo& ti = c.texinfo[f.texinfo];
    mins = {0, 0};
    size = {0, 0};
    if (ti.flags & (SURF_SKY | SURF_WARP | SURF_NODRAW)) return false;
    for (int axis = 0; axis < 2; axis++) {
        double lo = 1e30, hi = -1e30;
        for (const Vec3& p : f.w) {
            const double s = static_cast<double>(ti.vecs[axis * 4]) * static_cast<float>(p[0]) +
                             static_cast<double>(ti.vecs[axis * 4 + 1]) * static_cast<float>(p[1]) +
                             static_cast<double>(ti.vecs[axis * 4 + 2]) * static_cast<float>(p[2]) +
                             static_cast<double>(ti.vecs[axis * 4 + 3]);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        const int a = static_cast<int>(std::floor(lo / kLightGrid));
        const int b = static_cast<int>(std::ceil(hi / kLightGrid));
        mins[axis] = a * kLightGrid;
        size[axis] = b - a + 1;
    }
    return true;
}

void MakeFaces(Compiled& c, int model) {
    const Model& m = c.models[model];
    for (int bi : m.brushes) {
        const Brush& b = c.brushes[bi];
        if (!(b.contents & kVisibleContents)) continue;
        for (const BrushSide& s : b.sides) {
            if (s.bevel || s.w.size() < 3) continue;
            if (c.texinfo[s.texinfo].flags & SURF_NODRAW) continue;
            Face tmpl;
            tmpl.model = model;
            tmpl.plane = s.plane;
            tmpl.texinfo = s.texinfo;
            Pusher p{c, m.tree, model, b.contents};
            p.Push(m.tree.head, s.w, tmpl, -1);
        }
    }
}

}  // namespace mapc
