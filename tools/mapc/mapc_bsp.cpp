// Map compiler: the node tree over brushes.
//
// Brushes are cut into fragments that follow the tree down; a node splits on a
// fragment side that is not yet part of the region's boundary. When every
// fragment left fills the whole region the region becomes a leaf, so each leaf
// is exactly solid, liquid or empty (slopes get their own non-axial nodes).
#include "mapc.h"

#include <algorithm>
#include <cstdlib>

namespace mapc {

namespace {

// Builds a binary space partition from convex brushes and answers point and line queries on it.
// BuildTree makes one fragment per brush plus a region box around them, then Builder::Build
// recurses: ChoosePlane picks a plane, Split cuts the region, Classify sorts the fragments to the
// two sides, and MakeLeaf ends a branch when no untested plane is left. Nodes and leaves are
// appended to the shared Tree and named by one int, n >= 0 for a node and -1 - index for a leaf.
// LeafAtPoint and SegmentBlocked walk the finished tree with the same plane table.
constexpr double kSplitEpsilon = 1e-5;

// A side is tested once its plane is known to bound the current region; ChoosePlane skips such
// sides, and that is what makes the recursion end.
struct FragSide {
    int plane = 0;  // outward
    Winding w;
    bool tested = false;
    bool outer = false;  // region sides: part of the box around everything
};

// A convex piece with outward sides. It serves both for brush pieces and for the region being
// divided, which keeps brush at -1.
struct Frag {
    int brush = -1;
    std::vector<FragSide> sides;
    Vec3 mins{}, maxs{};
};

// With no windings the bounds stay inverted (1e30 to -1e30), which gives a negative extent that
// FragUsable rejects.
void FragBounds(Frag& f) {
    f.mins = {1e30, 1e30, 1e30};
    f.maxs = {-1e30, -1e30, -1e30};
    for (const FragSide& s : f.sides)
        for (const Vec3& p : s.w)
            for (int i = 0; i < 3; i++) {
                f.mins[i] = std::min(f.mins[i], p[i]);
                f.maxs[i] = std::max(f.maxs[i], p[i]);
            }
}

// Four sides are the fewest that can enclose a volume (a tetrahedron); the extent test drops
// slivers thinner than 0.05 on an axis.
bool FragUsable(const Frag& f) {
    if (f.sides.size() < 4) return false;
    for (int i = 0; i < 3; i++)
        if (f.maxs[i] - f.mins[i] < 0.05) return false;
    return true;
}

struct Builder {
    Compiled& c;
    Tree& t;

    const Plane& P(int n) const { return c.planes.planes[n]; }

    // 0 front, 1 back, 2 both.
    int Classify(const Frag& f, int planeNum) const {
        const Plane& p = P(planeNum);
        if (p.type < 3) {
            // The axial shortcut compares the bounds alone. It relies on an even plane, whose
            // normal points along the positive axis. For x = 64, a fragment spanning 64..128 gives
            // 0, one spanning 0..64 gives 1 and one spanning 0..128 gives 2.
            const int a = p.type;
            const bool front = f.mins[a] >= p.dist - kOnEpsilon;
            const bool back = f.maxs[a] <= p.dist + kOnEpsilon;
            if (front && !back) return 0;
            if (back && !front) return 1;
            if (front && back) return 1;
            return 2;
        }
        double lo = 1e30, hi = -1e30;
        for (const FragSide& s : f.sides)
            for (const Vec3& v : s.w) {
                const double d = Dot(v, p.normal) - p.dist;
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        // A fragment within the tolerance of a sloped plane on both sides counts as front, because
        // this test comes first.
        if (lo > -kOnEpsilon) return 0;
        if (hi < kOnEpsilon) return 1;
        return 2;
    }

    // Cuts f by the even plane planeNum. Either output may end up unusable.
    // mid receives the plane clipped to f.
    void Split(const Frag& f, int planeNum, Frag& front, Frag& back, Winding& mid, bool& hasFront,
               bool& hasBack) const {
        const Plane& p = P(planeNum);
        front = Frag{f.brush, {}, {}, {}};
        back = Frag{f.brush, {}, {}, {}};
        mid.clear();
        hasFront = hasBack = false;
        double lo = 1e30, hi = -1e30;
        for (const FragSide& s : f.sides)
            for (const Vec3& v : s.w) {
                const double d = Dot(v, p.normal) - p.dist;
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        auto mark = [&](Frag& out) {
            for (FragSide& s : out.sides)
                if ((s.plane >> 1) == (planeNum >> 1)) s.tested = true;
        };
        // Nothing reaches past the tolerance on one side, so the piece is passed on uncut and mid
        // stays empty. Build reads the single true flag as "this plane does not divide the
        // region".
        if (lo > -kOnEpsilon || hi < kOnEpsilon) {
            Frag& whole = lo > -kOnEpsilon ? front : back;
            whole = f;
            mark(whole);
            (lo > -kOnEpsilon ? hasFront : hasBack) = true;
            return;
        }
        // Sides face outward, so clipping the plane's base winding behind each of them leaves the
        // cross-section of f.
        mid = BaseWinding(p);
        for (const FragSide& s : f.sides) {
            if (mid.empty()) break;
            mid = ClipBehind(mid, P(s.plane).normal, P(s.plane).dist, kSplitEpsilon);
        }
        // The plane only grazes f, so no useful cap can be made. The piece goes whole to the side
        // it reaches further into: lo = -0.5 and hi = 20 send it to the front.
        if (mid.empty() || WindingArea(mid) < 0.01) {
            Frag& whole = hi > -lo ? front : back;
            whole = f;
            mark(whole);
            (hi > -lo ? hasFront : hasBack) = true;
            mid.clear();
            return;
        }
        for (const FragSide& s : f.sides) {
            Winding fw, bw;
            SplitWinding(s.w, p.normal, p.dist, fw, bw, kSplitEpsilon);
            if (!fw.empty()) front.sides.push_back({s.plane, std::move(fw), s.tested, s.outer});
            if (!bw.empty()) back.sides.push_back({s.plane, std::move(bw), s.tested, s.outer});
        }
        // The cut closes both halves with the same polygon. The back half lies behind planeNum, so
        // mid already faces out of it; the front half needs the flipped plane (planeNum | 1, as
        // planeNum is even) and the reversed winding.
        Winding rev(mid.rbegin(), mid.rend());
        front.sides.push_back({planeNum | 1, rev, true, false});
        back.sides.push_back({planeNum, mid, true, false});
        mark(front);
        mark(back);
        FragBounds(front);
        FragBounds(back);
        hasFront = FragUsable(front);
        hasBack = FragUsable(back);
    }

    // Returns an even plane number, or -1 when all sides are tested. Both planes of a pair count
    // as one candidate, and sloped planes wait until no untested axial plane remains.
    int ChoosePlane(const std::vector<Frag>& frags) const {
        std::vector<int> cands;
        std::vector<char> seen(c.planes.planes.size() / 2 + 1, 0);
        bool anyAxial = false;
        for (const Frag& f : frags)
            for (const FragSide& s : f.sides) {
                if (s.tested || seen[s.plane >> 1]) continue;
                seen[s.plane >> 1] = 1;
                const int even = s.plane & ~1;
                cands.push_back(even);
                if (P(even).type < 3) anyAxial = true;
            }
        int best = -1;
        long bestScore = 0;
        for (int cand : cands) {
            if (anyAxial && P(cand).type >= 3) continue;
            long front = 0, back = 0, split = 0;
            for (const Frag& f : frags) {
                const int side = Classify(f, cand);
                if (side == 0) front++;
                else if (side == 1) back++;
                else split++;
            }
            // Lowest score wins, and the earlier candidate wins a tie. A cut costs as much as an
            // imbalance of five: 3 front, 1 back and 1 split score 5 + 2 = 7, which loses to a
            // plane with all 5 in front, scoring 5.
            const long score = 5 * split + std::labs(front - back);
            if (best < 0 || score < bestScore) {
                best = cand;
                bestScore = score;
            }
        }
        return best;
    }

    // Contents are merged over the fragments that remain, so a region with none becomes an empty
    // leaf with contents 0. The result is the leaf's encoded child value: leaf 0 gives -1, leaf 1
    // gives -2.
    int MakeLeaf(const std::vector<Frag>& frags, const Frag& region) {
        Leaf leaf;
        for (const Frag& f : frags) {
            leaf.contents |= c.brushes[f.brush].contents;
            leaf.brushes.push_back(f.brush);
        }
        std::sort(leaf.brushes.begin(), leaf.brushes.end());
        leaf.brushes.erase(std::unique(leaf.brushes.begin(), leaf.brushes.end()), leaf.brushes.end());
        leaf.mins = region.mins;
        leaf.maxs = region.maxs;
        // The centre is the mean of the side vertices, a corner being counted once per side that
        // has it. As the region is convex, the mean lies inside it.
        Vec3 sum{0, 0, 0};
        int n = 0;
        for (const FragSide& s : region.sides) {
            if (s.outer && WindingArea(s.w) > 0.01) leaf.outside = true;
            for (const Vec3& v : s.w) {
                sum = sum + v;
                n++;
            }
        }
        leaf.centre = n ? sum * (1.0 / n) : (leaf.mins + leaf.maxs) * 0.5;
        t.leaves.push_back(std::move(leaf));
        return -1 - static_cast<int>(t.leaves.size() - 1);
    }

    // Takes the fragments and region by value so that they can be moved down the tree. A pass
    // either returns or marks at least one more plane pair as tested, so the loop ends.
    int Build(std::vector<Frag> frags, Frag region) {
        for (;;) {
            const int plane = frags.empty() ? -1 : ChoosePlane(frags);
            if (plane < 0) return MakeLeaf(frags, region);
            Frag rf, rb;
            Winding mid;
            bool hf = false, hb = false;
            Split(region, plane, rf, rb, mid, hf, hb);
            if (!hf || !hb || mid.empty()) {
                // The plane does not cut this region: treat it as boundary.
                for (Frag& f : frags)
                    for (FragSide& s : f.sides)
                        if ((s.plane >> 1) == (plane >> 1)) s.tested = true;
                continue;
            }
            // The node is addressed by index because the recursive calls append to t.nodes, which
            // can move its elements and would leave a reference dangling.
            const int index = static_cast<int>(t.nodes.size());
            t.nodes.push_back({});
            t.nodes[index].plane = plane;
            t.nodes[index].mins = region.mins;
            t.nodes[index].maxs = region.maxs;
            t.nodes[index].portal = mid;
            std::vector<Frag> front, back;
            for (Frag& f : frags) {
                const int side = Classify(f, plane);
                if (side != 2) {
                    // Wholly on one side: no cutting, only the boundary mark.
                    for (FragSide& s : f.sides)
                        if ((s.plane >> 1) == (plane >> 1)) s.tested = true;
                    (side == 0 ? front : back).push_back(std::move(f));
                    continue;
                }
                Frag ff, fb;
                Winding m;
                bool a = false, b = false;
                Split(f, plane, ff, fb, m, a, b);
                if (a) front.push_back(std::move(ff));
                if (b) back.push_back(std::move(fb));
            }
            // The parent's list is released before descending, so deep recursion does not hold the
            // fragments of all its ancestors.
            frags.clear();
            frags.shrink_to_fit();
            const int c0 = Build(std::move(front), std::move(rf));
            t.nodes[index].child[0] = c0;
            const int c1 = Build(std::move(back), std::move(rb));
            t.nodes[index].child[1] = c1;
            return index;
        }
    }
};

}  // namespace

// The box must enclose the brushes with some margin, so that the space around them gets its own
// leaves. Earlier contents of tree are discarded.
void BuildTree(Compiled& c, const std::vector<int>& brushes, const Vec3& mins, const Vec3& maxs, Tree& tree) {
    Builder b{c, tree};
    tree = Tree{};
    Frag region;
    // Odd steps make the planes facing down an axis, whose distance is the negated minimum:
    // mins[0] = -192 gives normal (-1, 0, 0) with dist 192.
    for (int i = 0; i < 6; i++) {
        Vec3 n{0, 0, 0};
        const int a = i / 2;
        n[a] = (i % 2) ? -1 : 1;
        const double d = (i % 2) ? -mins[a] : maxs[a];
        region.sides.push_back({c.planes.Find(n, d), {}, true, true});
    }
    for (size_t i = 0; i < region.sides.size(); i++) {
        Winding w = BaseWinding(c.planes.planes[region.sides[i].plane]);
        for (size_t j = 0; j < region.sides.size() && !w.empty(); j++)
            if (j != i) {
                const Plane& q = c.planes.planes[region.sides[j].plane];
                w = ClipBehind(w, q.normal, q.dist, kSplitEpsilon);
            }
        region.sides[i].w = std::move(w);
    }
    FragBounds(region);

    std::vector<Frag> frags;
    for (int bi : brushes) {
        const Brush& br = c.brushes[bi];
        Frag f;
        f.brush = bi;
        // Bevels have no winding and do not shape the volume, so they must not become splitting
        // candidates.
        for (const BrushSide& s : br.sides)
            if (!s.bevel && !s.w.empty()) f.sides.push_back({s.plane, s.w, false, false});
        FragBounds(f);
        if (FragUsable(f)) frags.push_back(std::move(f));
    }
    // The head is negative when the whole tree is a single leaf, so walkers must test it before
    // indexing nodes.
    tree.head = b.Build(std::move(frags), std::move(region));
}

// A point exactly on a plane goes to the front child. The loop leaves with an encoded leaf, which
// is decoded on return: n = -3 is leaf 2.
int LeafAtPoint(const Compiled& c, const Tree& t, const Vec3& p) {
    int n = t.head;
    while (n >= 0) {
        const Node& node = t.nodes[n];
        const Plane& pl = c.planes.planes[node.plane];
        n = node.child[Dot(p, pl.normal) - pl.dist >= 0 ? 0 : 1];
    }
    return -1 - n;
}

namespace {

bool Blocked(const Compiled& c, const Tree& t, int n, const Vec3& p1, const Vec3& p2, std::vector<int>* leaves) {
    while (n >= 0) {
        const Node& node = t.nodes[n];
        const Plane& pl = c.planes.planes[node.plane];
        const double t1 = Dot(p1, pl.normal) - pl.dist;
        const double t2 = Dot(p2, pl.normal) - pl.dist;
        if (t1 >= 0 && t2 >= 0) {
            n = node.child[0];
            continue;
        }
        if (t1 < 0 && t2 < 0) {
            n = node.child[1];
            continue;
        }
        // The ends lie on different sides here, so t1 - t2 is not zero and f falls within 0..1.
        // With t1 = 48 and t2 = -16, f = 48 / 64 = 0.75.
        const double f = t1 / (t1 - t2);
        const Vec3 mid = p1 + (p2 - p1) * f;
        // The half holding p1 is walked first. This keeps the leaf list in travel order and lets a
        // blocking leaf end the walk before anything beyond it is visited.
        const int side = t1 < 0 ? 1 : 0;
        if (Blocked(c, t, node.child[side], p1, mid, leaves)) return true;
        return Blocked(c, t, node.child[side ^ 1], mid, p2, leaves);
    }
    const Leaf& leaf = t.leaves[-1 - n];
    if (leaves) leaves->push_back(-1 - n);
    return (leaf.contents & CONTENTS_SOLID) != 0 || leaf.filled;
}

}  // namespace

// The leaf list is appended to, not cleared, so a reused vector keeps its earlier entries.
bool SegmentBlocked(const Compiled& c, const Tree& t, const Vec3& a, const Vec3& b, std::vector<int>* leaves) {
    return Blocked(c, t, t.head, a, b, leaves);
}

}  // namespace mapc
