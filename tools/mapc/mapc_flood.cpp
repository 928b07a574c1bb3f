// Map compiler: portals between leaves, the leak flood, areas and visibility.
#include "mapc.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace mapc {

namespace {

std::string Fmt(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g %g %g)", v[0], v[1], v[2]);
    return buf;
}

// True only when all three numbers are read. On a shorter string the leading components of v may
// already be overwritten, so callers must not use v after a false return.
bool ParseVec(std::string_view s, Vec3& v) {
    std::string str(s);
    return std::sscanf(str.c_str(), "%lf %lf %lf", &v[0], &v[1], &v[2]) == 3;
}

// Cuts w at each node below n and appends the pieces to out, each with the index of the leaf it
// lands in. A negative n is a leaf stored as -1 - leaf, so -1 is leaf 0 and -3 is leaf 2. An empty
// half ends its branch at once, which lets both children be called without checking the split.
void Filter(const Compiled& c, const Tree& t, const Winding& w, int n, std::vector<std::pair<Winding, int>>& out) {
    if (w.empty()) return;
    if (n < 0) {
        out.push_back({w, -1 - n});
        return;
    }
    const Node& node = t.nodes[n];
    const Plane& p = c.planes.planes[node.plane];
    Winding f, b;
    SplitWinding(w, p.normal, p.dist, f, b, 1e-5);
    Filter(c, t, f, node.child[0], out);
    Filter(c, t, b, node.child[1], out);
}

bool Solid(const Leaf& l) { return (l.contents & CONTENTS_SOLID) != 0; }

}  // namespace

// Turns the winding stored on each node into portals between pairs of leaves. The winding is first
// filtered down the front child, then each resulting piece down the back child, so a final piece
// borders exactly one leaf on either side. In a portal, leaf[0] is in front of the node's plane
// and leaf[1] behind it. Solid leaves get portals too, so code that walks them has to test for
// solid itself.
void MakePortals(const Compiled& c, Tree& t) {
    t.portals.clear();
    for (Leaf& l : t.leaves) l.portals.clear();
    for (const Node& node : t.nodes) {
        if (node.portal.empty()) continue;
        std::vector<std::pair<Winding, int>> fronts;
        Filter(c, t, node.portal, node.child[0], fronts);
        for (auto& [fw, fl] : fronts) {
            std::vector<std::pair<Winding, int>> backs;
            Filter(c, t, fw, node.child[1], backs);
            for (auto& [bw, bl] : backs) {
                // Slivers are dropped before they get an index, so no flood can pass through an
                // opening this small.
                if (WindingArea(bw) < 0.1) continue;
                const int index = static_cast<int>(t.portals.size());
                t.portals.push_back({{fl, bl}, std::move(bw)});
                t.leaves[fl].portals.push_back(index);
                t.leaves[bl].portals.push_back(index);
            }
        }
    }
}

// Returns 0 when compiling can go on, 1 for an unusable player start and 2 for a leak that is not
// allowed. A missing start or an allowed leak also gives 0, but then only a warning is added and
// no leaf is marked filled. The portals must exist already, since both floods move through them
// alone.
int FloodAndFill(Compiled& c, const Source& src, const Options& opt, std::string& err) {
    Tree& t = c.models[0].tree;
    const SourceEntity* start = nullptr;
    for (const SourceEntity& e : src.entities)
        if (e.Get("classname") == "info_player_start") {
            start = &e;
            break;
        }
    if (!start) {
        c.warnings.push_back("no info_player_start: the outside is not filled");
        return 0;
    }
    Vec3 origin;
    if (!ParseVec(start->Get("origin"), origin)) {
        err = "info_player_start has no usable origin";
        return 1;
    }
    const int first = LeafAtPoint(c, t, origin);
    if (Solid(t.leaves[first])) {
        err = "info_player_start at " + Fmt(origin) + " is inside solid";
        return 1;
    }
    // Doubles as the visited mark: -2 is not reached yet, -1 is the starting leaf, anything else
    // is the leaf the flood came from.
    std::vector<int> parent(t.leaves.size(), -2);
    std::deque<int> queue{first};
    parent[first] = -1;
    int leak = -1;
    while (!queue.empty() && leak < 0) {
        const int l = queue.front();
        queue.pop_front();
        if (t.leaves[l].outside) {
            leak = l;
            break;
        }
        for (int pi : t.leaves[l].portals) {
            const Portal& p = t.portals[pi];
            const int other = p.leaf[0] == l ? p.leaf[1] : p.leaf[0];
            if (parent[other] != -2 || Solid(t.leaves[other])) continue;
            parent[other] = l;
            queue.push_back(other);
        }
    }
    if (leak >= 0) {
        // The last leaf before the outside is where the hole is.
        int inner = leak;
        while (parent[inner] >= 0 && t.leaves[parent[inner]].outside) inner = parent[inner];
        // If the player start is itself in an outside leaf, the leak has no parent and its own
        // centre is reported.
        const Vec3 near = t.leaves[parent[inner] >= 0 ? parent[inner] : inner].centre;
        const std::string msg = "leak: the outside is reachable from info_player_start at " + Fmt(origin) +
                                ", through the opening near " + Fmt(near);
        if (!opt.allowLeak) {
            err = msg;
            return 2;
        }
        c.warnings.push_back(msg + " (outside not filled)");
        return 0;
    }
    // Fill the outside: everything non-solid that the box around the world reaches.
    queue.clear();
    // No leak was found, so this second flood cannot reach the leaf of the player start. Leaves
    // are marked as they are queued, which keeps any of them from being queued twice. Later passes
    // skip filled leaves, and faces that look into them are dropped.
    for (size_t i = 0; i < t.leaves.size(); i++)
        if (t.leaves[i].outside && !Solid(t.leaves[i])) {
            t.leaves[i].filled = true;
            queue.push_back(static_cast<int>(i));
        }
    while (!queue.empty()) {
        const int l = queue.front();
        queue.pop_front();
        for (int pi : t.leaves[l].portals) {
            const Portal& p = t.portals[pi];
            const int other = p.leaf[0] == l ? p.leaf[1] : p.leaf[0];
            Leaf& o = t.leaves[other];
            if (o.filled || Solid(o)) continue;
            o.filled = true;
            queue.push_back(other);
        }
    }
    return 0;
}

// Numbers the connected open regions from 1, with area portal leaves acting as walls, then links
// the regions through the func_areaportal entities. It must follow FloodAndFill so that the filled
// outside gets no area, and it expects every leaf to start with area 0. Returns 1 with err set
// when a limit or a portal check fails.
int MakeAreas(Compiled& c, Source& src, std::string& err) {
    Tree& t = c.models[0].tree;
    auto usable = [&](const Leaf& l) { return !Solid(l) && !l.filled && !(l.contents & CONTENTS_AREAPORTAL); };
    int next = 1;
    for (size_t i = 0; i < t.leaves.size(); i++) {
        if (!usable(t.leaves[i]) || t.leaves[i].area) continue;
        std::deque<int> queue{static_cast<int>(i)};
        t.leaves[i].area = next;
        while (!queue.empty()) {
            const int l = queue.front();
            queue.pop_front();
            for (int pi : t.leaves[l].portals) {
                const Portal& p = t.portals[pi];
                const int other = p.leaf[0] == l ? p.leaf[1] : p.leaf[0];
                Leaf& o = t.leaves[other];
                if (o.area || !usable(o)) continue;
                o.area = next;
                queue.push_back(other);
            }
        }
        next++;
    }
    // Area 0 means none but still counts as a slot: two regions leave next at 3, so areaPortals
    // can be indexed directly by area number.
    c.areaCount = next;
    if (c.areaCount > kMaxAreas) {
        err = "too many areas (" + std::to_string(c.areaCount) + ", at most " + std::to_string(kMaxAreas) + ")";
        return 1;
    }
    c.areaPortals.assign(c.areaCount, {});

    // Areas next to each portal leaf, per func_areaportal entity.
    std::vector<std::vector<int>> entityAreas(src.entities.size());
    for (Leaf& l : t.leaves) {
        if (Solid(l) || l.filled || !(l.contents & CONTENTS_AREAPORTAL)) continue;
        std::vector<int> around;
        for (int pi : l.portals) {
            const Portal& p = t.portals[pi];
            // The leaf's own index is worked out from its address in t.leaves, to pick the other
            // side of the portal.
            const Leaf& o = t.leaves[p.leaf[0] == &l - t.leaves.data() ? p.leaf[1] : p.leaf[0]];
            if (o.area) around.push_back(o.area);
        }
        std::sort(around.begin(), around.end());
        around.erase(std::unique(around.begin(), around.end()), around.end());
        // A portal leaf belongs to no flooded region, so it takes the lowest area number beside
        // it, or 0 if it touches none.
        l.area = around.empty() ? 0 : around[0];
        for (int b : l.brushes) {
            const int e = c.brushes[b].portalEntity;
            // One entity can cover several leaves, so their neighbours are pooled here and
            // duplicates removed later: {1, 2} from one leaf and {2} from another still make two
            // areas.
            if (e >= 0) entityAreas[e].insert(entityAreas[e].end(), around.begin(), around.end());
        }
    }
    int portal = 0;
    for (size_t e = 0; e < src.entities.size(); e++) {
        if (src.entities[e].Get("classname") != "func_areaportal") continue;
        std::vector<int>& a = entityAreas[e];
        std::sort(a.begin(), a.end());
        a.erase(std::unique(a.begin(), a.end()), a.end());
        if (a.size() != 2) {
            err = "func_areaportal at line " + std::to_string(src.entities[e].line) + " touches " +
                  std::to_string(a.size()) + " areas (it must separate exactly 2)";
            return 1;
        }
        portal++;
        // The entity carries the same number that is stored in areaPortals, counted from 1 in
        // entity order. The link is recorded once from each side.
        src.entities[e].Set("style", std::to_string(portal));
        c.areaPortals[a[0]].push_back({portal, a[1]});
        c.areaPortals[a[1]].push_back({portal, a[0]});
    }
    c.portalCount = portal;
    // Each portal takes two entries, one per side, and one more is counted on top: 3 portals need
    // room for 7.
    if (1 + 2 * portal > kMaxAreaPortals) {
        err = "too many area portals (" + std::to_string(portal) + ")";
        return 1;
    }
    return 0;
}

// Groups open leaves into clusters and fills two bit tables, vis and hear, with one row per
// cluster. It needs the portals and the filled flags to be final. Leaves that are solid or filled
// are given no cluster here.
void MakeVisibility(Compiled& c, const Source& src) {
    Tree& t = c.models[0].tree;
    auto open = [&](const Leaf& l) { return !Solid(l) && !l.filled; };

    // Clusters: rooms first come first numbered, other leaves one each.
    std::vector<int> roomCluster(src.rooms.size(), -1);
    int next = 0;
    for (Leaf& l : t.leaves) {
        if (!open(l)) continue;
        int room = -1;
        // The leaf's centre decides, bounds included, and the first matching room wins when rooms
        // overlap.
        for (size_t r = 0; r < src.rooms.size() && room < 0; r++) {
            const Room& rm = src.rooms[r];
            bool in = true;
            for (int i = 0; i < 3; i++)
                if (l.centre[i] < rm.mins[i] || l.centre[i] > rm.maxs[i]) in = false;
            if (in) room = static_cast<int>(r);
        }
        if (room >= 0) {
            // A room gets its number with its first open leaf, so rooms without any leave no gap
            // in the numbering.
            if (roomCluster[room] < 0) roomCluster[room] = next++;
            l.cluster = roomCluster[room];
        } else {
            l.cluster = next++;
        }
    }
    c.clusterCount = next;
    // One bit per cluster, rounded up to whole bytes: 10 clusters take 2 bytes, and cluster 9 is
    // bit 1 of byte 1.
    const size_t rowBytes = (static_cast<size_t>(next) + 7) / 8;
    c.vis.assign(next, std::vector<uint8_t>(rowBytes, 0));
    c.hear.assign(next, std::vector<uint8_t>(rowBytes, 0));
    if (next == 0) return;

    // Openings between clusters: adjacency and sample points.
    std::vector<std::vector<int>> adj(next);
    std::vector<std::vector<Vec3>> samples(next);
    for (const Portal& p : t.portals) {
        const Leaf& a = t.leaves[p.leaf[0]];
        const Leaf& b = t.leaves[p.leaf[1]];
        if (!open(a) || !open(b) || a.cluster == b.cluster) continue;
        adj[a.cluster].push_back(b.cluster);
        adj[b.cluster].push_back(a.cluster);
        const Vec3 centre = WindingCentre(p.w);
        std::vector<Vec3> pts{centre};
        for (const Vec3& v : p.w) {
            // Corners pulled a little into the opening so the lines do not
            // graze the walls around it.
            const Vec3 d = centre - v;
            const double len = Length(d);
            // A corner 40 units from the centre moves one unit inwards; one within 2 units is
            // replaced by the centre.
            pts.push_back(len > 2 ? v + d * (1.0 / len) : centre);
        }
        samples[a.cluster].insert(samples[a.cluster].end(), pts.begin(), pts.end());
        samples[b.cluster].insert(samples[b.cluster].end(), pts.begin(), pts.end());
    }
    for (auto& list : adj) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    constexpr size_t kMaxSamples = 32;
    for (auto& s : samples)
        if (s.size() > kMaxSamples) {
            std::vector<Vec3> kept;
            // Picks evenly across the whole list rather than its start, so later openings keep
            // samples: from 64 points it takes 0, 2, 4 up to 62. This also caps a pair of clusters
            // at 32 * 32 lines.
            for (size_t i = 0; i < kMaxSamples; i++) kept.push_back(s[i * s.size() / kMaxSamples]);
            s = std::move(kept);
        }

    // From each cluster, grow the seen set outwards: a cluster next to one
    // already seen is tested with lines between the sample points; a clear
    // line also marks every cluster it passes through.
    auto set = [&](std::vector<uint8_t>& row, int bit) { row[bit >> 3] |= static_cast<uint8_t>(1 << (bit & 7)); };
    // tested means seen or already queued, so a cluster is queued at most once per row. One whose
    // lines were all blocked can still become seen when a later clear line passes through it.
    std::vector<char> seen(next), tested(next);
    std::vector<int> passed;
    for (int i = 0; i < next; i++) {
        std::fill(seen.begin(), seen.end(), 0);
        std::fill(tested.begin(), tested.end(), 0);
        std::deque<int> queue;
        auto see = [&](int k) {
            if (seen[k]) return;
            seen[k] = tested[k] = 1;
            for (int n : adj[k])
                if (!tested[n]) {
                    tested[n] = 1;
                    queue.push_back(n);
                }
        };
        see(i);
        // Direct neighbours count as seen without any line test. The call above has already queued
        // them, and the seen check in the loop below discards those entries.
        for (int n : adj[i]) see(n);
        while (!queue.empty()) {
            const int j = queue.front();
            queue.pop_front();
            if (seen[j]) continue;
            for (size_t a = 0; a < samples[i].size() && !seen[j]; a++)
                for (size_t b = 0; b < samples[j].size() && !seen[j]; b++) {
                    passed.clear();
                    if (SegmentBlocked(c, t, samples[i][a], samples[j][b], &passed)) continue;
                    for (int l : passed)
                        if (t.leaves[l].cluster >= 0) see(t.leaves[l].cluster);
                    // Marking j also ends both sample loops, so one clear line is enough.
                    see(j);
                }
        }
        for (int k = 0; k < next; k++)
            if (seen[k]) {
                set(c.vis[i], k);
                set(c.vis[k], i);
            }
    }
    // A cluster hears whatever is visible from any cluster it sees: if 0 sees 1 and 1 sees 2, then
    // 0 hears 2. This has to wait until every vis row is finished, because the loop above also
    // sets bits in the rows of other clusters.
    for (int i = 0; i < next; i++)
        for (int j = 0; j < next; j++)
            if (c.vis[i][j >> 3] & (1 << (j & 7)))
                for (size_t k = 0; k < rowBytes; k++) c.hear[i][k] |= c.vis[j][k];
}

}  // namespace mapc
