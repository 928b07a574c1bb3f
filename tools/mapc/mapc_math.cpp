// Map compiler: planes and windings.
#include "mapc.h"

#include <algorithm>

namespace mapc {

namespace {

// Values are kept at the precision the file stores, so the tree, the brushes
// and the file all agree on every plane.
double ToFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

bool SameNormal(const Vec3& a, const Vec3& b) {
    return std::fabs(a[0] - b[0]) < 1e-6 && std::fabs(a[1] - b[1]) < 1e-6 && std::fabs(a[2] - b[2]) < 1e-6;
}

}  // namespace

// Returns the plane's index, adding the plane if no stored one matches, or -1 for a normal too
// short to have a direction. Planes are stored in pairs: the even index has its dominant component
// positive, the odd index is its opposite. For example, normal (0,0,-2) with dist 32 becomes
// (0,0,-1) with 16, is looked up as (0,0,1) with -16, and the odd index comes back.
int PlaneTable::Find(Vec3 normal, double dist) {
    const double len = Length(normal);
    if (len < 1e-9) return -1;
    normal = normal * (1.0 / len);
    dist /= len;
    // Snap near-axial normals and near-integral distances.
    for (int i = 0; i < 3; i++) {
        if (std::fabs(std::fabs(normal[i]) - 1.0) < 1e-7) {
            const double s = normal[i] < 0 ? -1 : 1;
            normal = {0, 0, 0};
            normal[i] = s;
            break;
        }
    }
    for (int i = 0; i < 3; i++) {
        if (std::fabs(normal[i]) < 1e-9) normal[i] = 0;
        normal[i] = ToFloat(normal[i]);
    }
    if (std::fabs(dist - std::round(dist)) < 1e-4) dist = std::round(dist);
    dist = ToFloat(dist);

    // Canonical member of the pair: the dominant component positive.
    int dominant = 0;
    for (int i = 1; i < 3; i++)
        if (std::fabs(normal[i]) > std::fabs(normal[dominant])) dominant = i;
    const bool flip = normal[dominant] < 0;
    const Vec3 cn = flip ? normal * -1.0 : normal;
    const double cd = flip ? -dist : dist;

    // Buckets are keyed by whole units of |dist|. The neighbours are searched too, since nearly
    // equal distances can fall on either side of an integer, such as 15.999 in bucket 15 and
    // 16.001 in bucket 16.
    const int bucket = static_cast<int>(std::floor(std::fabs(cd)));
    for (int b = std::max(0, bucket - 1); b <= bucket + 1; b++) {
        if (b >= static_cast<int>(buckets.size())) break;
        for (int pair : buckets[b]) {
            const Plane& p = planes[pair * 2];
            if (SameNormal(p.normal, cn) && std::fabs(p.dist - cd) < kOnEpsilon) return pair * 2 + (flip ? 1 : 0);
        }
    }
    // Types 0 to 2 mark an exactly axial plane, 3 to 5 a sloping one by its dominant axis.
    int type = 3 + dominant;
    if (cn[dominant] == 1.0) type = dominant;
    const int pair = static_cast<int>(planes.size() / 2);
    planes.push_back({cn, cd, type});
    planes.push_back({cn * -1.0, -cd, type});
    for (double& v : planes.back().normal)
        if (v == 0) v = 0;  // no negative zeros in the file
    if (bucket >= static_cast<int>(buckets.size())) buckets.resize(bucket + 1);
    buckets[bucket].push_back(pair);
    return pair * 2 + (flip ? 1 : 0);
}

Winding BaseWinding(const Plane& p) {
    int axis = 0;
    for (int i = 1; i < 3; i++)
        if (std::fabs(p.normal[i]) > std::fabs(p.normal[axis])) axis = i;
    // The start vector must not be parallel to the normal, or projecting it onto the plane would
    // leave nothing to normalise.
    Vec3 up{0, 0, 0};
    if (axis == 2) up[0] = 1;
    else up[2] = 1;
    up = up - p.normal * Dot(up, p.normal);
    up = up * (1.0 / Length(up));
    const Vec3 org = p.normal * p.dist;
    Vec3 right = Cross(up, p.normal);
    up = up * kWorldExtent;
    right = right * kWorldExtent;
    // Wound so that the winding faces along the normal.
    return {org - right - up, org + right - up, org + right + up, org - right + up};
}

// front and back must not be the same object as w, because both are cleared before w is read. A
// non-empty w needs at least three points for the in-plane case.
void SplitWinding(const Winding& w, const Vec3& n, double d, Winding& front, Winding& back, double eps) {
    front.clear();
    back.clear();
    const size_t count = w.size();
    std::vector<double> dists(count);
    std::vector<int> sides(count);
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i < count; i++) {
        dists[i] = Dot(w[i], n) - d;
        sides[i] = dists[i] > eps ? 0 : dists[i] < -eps ? 1 : 2;
        counts[sides[i]]++;
    }
    if (count == 0) return;
    if (counts[0] == 0 && counts[1] == 0) {
        // In the plane: give it to the side its own facing points to.
        const Vec3 wn = Cross(w[1] - w[0], w[2] - w[0]);
        if (Dot(wn, n) >= 0) front = w;
        else back = w;
        return;
    }
    if (counts[0] == 0) {
        back = w;
        return;
    }
    if (counts[1] == 0) {
        front = w;
        return;
    }
    for (size_t i = 0; i < count; i++) {
        const Vec3& p1 = w[i];
        if (sides[i] == 2) {
            front.push_back(p1);
            back.push_back(p1);
            continue;
        }
        (sides[i] == 0 ? front : back).push_back(p1);
        const size_t j = (i + 1) % count;
        // Only an edge running from one strict side to the other needs a new point; a corner on
        // the plane goes to both halves by itself.
        if (sides[j] == 2 || sides[j] == sides[i]) continue;
        const Vec3& p2 = w[j];
        // The ends lie on opposite sides, so the divisor is not zero. With distances 3 and -1, t
        // is 3/4 of the way from p1.
        const double t = dists[i] / (dists[i] - dists[j]);
        Vec3 mid;
        for (int k = 0; k < 3; k++) {
            // Exact where the plane is axial.
            if (n[k] == 1) mid[k] = d;
            else if (n[k] == -1) mid[k] = -d;
            else mid[k] = p1[k] + t * (p2[k] - p1[k]);
        }
        front.push_back(mid);
        back.push_back(mid);
    }
    if (front.size() < 3) front.clear();
    if (back.size() < 3) back.clear();
}

Winding ClipBehind(const Winding& w, const Vec3& n, double d, double eps) {
    Winding f, b;
    SplitWinding(w, n, d, f, b, eps);
    // A winding in the plane counts as kept.
    if (b.empty() && f.size() == w.size()) {
        // A winding that only touches the plane from the front also comes back whole in f, so the
        // distances are tested again to tell the two cases apart.
        bool allOn = true;
        for (const Vec3& p : w)
            if (std::fabs(Dot(p, n) - d) > eps) allOn = false;
        if (allOn) return w;
    }
    return b;
}

// Sums a fan of triangles from corner 0, which needs a convex winding; fewer than three corners
// give 0. A 2 by 2 square is two triangles of 2, giving 4.
double WindingArea(const Winding& w) {
    double area = 0;
    for (size_t i = 2; i < w.size(); i++) area += 0.5 * Length(Cross(w[i - 1] - w[0], w[i] - w[0]));
    return area;
}

// Mean of the corners, not the centre of area; an empty winding gives the origin.
Vec3 WindingCentre(const Winding& w) {
    Vec3 c{0, 0, 0};
    for (const Vec3& p : w) c = c + p;
    return w.empty() ? c : c * (1.0 / static_cast<double>(w.size()));
}

}  // namespace mapc
