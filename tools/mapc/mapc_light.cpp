// Map compiler: lightmaps. Every face gets one sample per 16 texels; a sample
// adds every point light, spot light and light-emitting surface that reaches
// it in a straight line through the world, per light style (at most four
// styles a face). Style 0 never falls below the ambient floor. Faces are
// shared out to one thread per core.
#include "mapc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

namespace mapc {

namespace {

constexpr double kDefaultLight = 300;
constexpr double kDefaultCone = 20;        // spot half-angle, degrees
constexpr double kSurfaceLightStep = 128;  // one emitter per this many units of a light surface

struct LightSource {
    Vec3 origin{};
    double intensity = kDefaultLight;  // reach in world units, and brightness at the source
    Vec3 colour{1, 1, 1};
    int style = 0;
    bool spot = false;
    Vec3 dir{};       // spot direction (unit)
    double cosCone = 0;
};

bool ParseVec(std::string_view text, Vec3& v) {
    const std::string s(text);
    return std::sscanf(s.c_str(), "%lf %lf %lf", &v[0], &v[1], &v[2]) == 3;
}

std::vector<LightSource> GatherLights(const Compiled& c, Source& src) {
    std::vector<LightSource> out;
    std::map<std::string, int> targetStyles;  // switchable lights share a style per name
    int nextStyle = 32;
    for (SourceEntity& e : src.entities) {
        if (!e.Get("classname").starts_with("light")) continue;
        LightSource l;
        if (!ParseVec(e.Get("origin"), l.origin)) continue;
        const std::string value(e.Get("light"));
        if (!value.empty()) l.intensity = std::atof(value.c_str());
        if (l.intensity <= 0) continue;
        Vec3 col;
        if (ParseVec(e.Get("_color"), col)) {
            const double m = std::max({col[0], col[1], col[2]});
            if (m > 0) l.colour = col * (1.0 / m);
        }
        const std::string style(e.Get("style"));
        if (!style.empty()) {
            l.style = std::clamp(std::atoi(style.c_str()), 0, 254);
        } else if (!e.Get("targetname").empty()) {
            // A light that can be switched gets a style of its own.
            const std::string name(e.Get("targetname"));
            auto it = targetStyles.find(name);
            if (it == targetStyles.end() && nextStyle < 64) it = targetStyles.emplace(name, nextStyle++).first;
            if (it != targetStyles.end()) {
                l.style = it->second;
                e.Set("style", std::to_string(l.style));
            }
        }
        const std::string target(e.Get("target"));
        if (!target.empty()) {
            for (const SourceEntity& t : src.entities) {
                Vec3 to;
                if (t.Get("targetname") != target || !ParseVec(t.Get("origin"), to)) continue;
                const Vec3 d = to - l.origin;
                if (Length(d) < 1e-3) break;
                l.spot = true;
                l.dir = d * (1.0 / Length(d));
                const std::string cone(e.Get("_cone"));
                const double a = cone.empty() ? kDefaultCone : std::atof(cone.c_str());
                l.cosCone = std::cos(std::clamp(a, 1.0, 89.0) * M_PI / 180);
                break;
            }
        }
        out.push_back(l);
    }
    // Light-emitting surfaces of the world: emitters spread over each face.
    for (const Face& f : c.faces) {
        const TexInfo& ti = c.texinfo[f.texinfo];
        if (f.model != 0 || !(ti.flags & SURF_LIGHT) || ti.value <= 0) continue;
        const Vec3& n = c.planes.planes[f.plane].normal;
        const double area = WindingArea(f.w);
        const int count = std::max(1, static_cast<int>(area / (kSurfaceLightStep * kSurfaceLightStep)));
        const Vec3 centre = WindingCentre(f.w);
        for (int i = 0; i < count; i++) {
            LightSource l;
            // Emitters between the centre and each corner in turn.
            const Vec3& corner = f.w[static_cast<size_t>(i) % f.w.size()];
            const double frac = count == 1 ? 0 : 0.5;
            l.origin = centre + (corner - centre) * frac + n * 2.0;
            l.intensity = ti.value;
            out.push_back(l);
        }
    }
    return out;
}

struct Lighter {
    const Compiled& c;
    const std::vector<LightSource>& lights;
    int minLight;

    bool Open(const Vec3& p) const {
        const Tree& t = c.models[0].tree;
        const Leaf& l = t.leaves[LeafAtPoint(c, t, p)];
        return !(l.contents & CONTENTS_SOLID) && !l.filled;
    }

    void LightFace(Face& f) const {
        if (f.lightSize[0] <= 0 || f.lightSize[1] <= 0) return;
        const TexInfo& ti = c.texinfo[f.texinfo];
        const Plane& pl = c.planes.planes[f.plane];
        const Vec3 origin = c.models[f.model].origin;
        const Vec3 n = pl.normal;
        const double dist = pl.dist + Dot(n, origin);
        const Vec3 vs{ti.vecs[0], ti.vecs[1], ti.vecs[2]}, vt{ti.vecs[4], ti.vecs[5], ti.vecs[6]};
        // Texture space (s, t) and the plane to a world point: solve
        // [vs; vt; n] p = [s - os; t - ot; dist].
        const Vec3 r0 = Cross(vt, n), r1 = Cross(n, vs), r2 = Cross(vs, vt);
        const double det = Dot(vs, r0);
        if (std::fabs(det) < 1e-9) return;
        Winding w = f.w;
        for (Vec3& p : w) p = p + origin;
        const Vec3 centre = WindingCentre(w);
        const int sw = f.lightSize[0], th = f.lightSize[1], samples = sw * th;
        std::vector<Vec3> points(static_cast<size_t>(samples));
        for (int j = 0; j < th; j++)
            for (int i = 0; i < sw; i++) {
                const double s = f.lightMins[0] + i * kLightGrid - ti.vecs[3];
                const double t = f.lightMins[1] + j * kLightGrid - ti.vecs[7];
                Vec3 p = (r0 * s + r1 * t + r2 * dist) * (1.0 / det);
                // A sample outside the face may sit inside a wall: pull it
                // towards the middle until it is in the open.
                for (int k = 0; k < 4 && !Open(p + n * 1.0); k++) p = p + (centre - p) * 0.5;
                points[static_cast<size_t>(j * sw + i)] = p + n * 1.0;
            }
        Vec3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        for (const Vec3& p : w)
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        std::array<int, kMaxFaceStyles> styles{0, -1, -1, -1};
        std::array<std::vector<Vec3>, kMaxFaceStyles> acc;
        acc[0].assign(static_cast<size_t>(samples), Vec3{0, 0, 0});
        for (const LightSource& l : lights) {
            if (Dot(l.origin, n) - dist <= 0) continue;  // behind the face
            double d2 = 0;
            for (int k = 0; k < 3; k++) {
                const double e = std::max({lo[k] - l.origin[k], 0.0, l.origin[k] - hi[k]});
                d2 += e * e;
            }
            if (d2 >= l.intensity * l.intensity) continue;
            int slot = -1;
            for (int s = 0; s < kMaxFaceStyles && slot < 0; s++) {
                if (styles[s] == l.style) slot = s;
                else if (styles[s] < 0) {
                    styles[s] = l.style;
                    acc[s].assign(static_cast<size_t>(samples), Vec3{0, 0, 0});
                    slot = s;
                }
            }
            if (slot < 0) continue;  // a fifth style on this face: left out
            const Tree& world = c.models[0].tree;
            for (int i = 0; i < samples; i++) {
                const Vec3& p = points[static_cast<size_t>(i)];
                const Vec3 d = l.origin - p;
                const double len = Length(d);
                if (len >= l.intensity || len < 1e-6) continue;
                const Vec3 dir = d * (1.0 / len);
                const double dot = Dot(dir, n);
                if (dot <= 0) continue;
                if (l.spot && -Dot(dir, l.dir) < l.cosCone) continue;
                if (SegmentBlocked(c, world, p, l.origin)) continue;
                const double v = (l.intensity - len) * (0.25 + 0.75 * dot);
                acc[slot][static_cast<size_t>(i)] = acc[slot][static_cast<size_t>(i)] + l.colour * v;
            }
        }
        f.light.clear();
        f.styles = {255, 255, 255, 255};
        for (int s = 0; s < kMaxFaceStyles; s++) {
            if (styles[s] < 0) break;
            // A switchable style that adds nothing anywhere is dropped.
            bool any = s == 0;
            for (const Vec3& v : acc[s])
                if (v[0] + v[1] + v[2] >= 1) any = true;
            if (!any) continue;
            int slot = 0;
            while (f.styles[slot] != 255) slot++;
            f.styles[slot] = static_cast<uint8_t>(styles[s]);
            for (const Vec3& v : acc[s])
                for (int k = 0; k < 3; k++) {
                    double x = v[k];
                    if (s == 0) x = std::max(x, static_cast<double>(minLight));
                    f.light.push_back(static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L)));
                }
        }
    }
};

}  // namespace

void LightFaces(Compiled& c, Source& src, const Options& opt) {
    const std::vector<LightSource> lights = GatherLights(c, src);
    int minLight = kDefaultMinLight;
    if (!src.entities.empty()) {
        const std::string v(src.entities[0].Get("_minlight"));
        if (!v.empty()) minLight = std::atoi(v.c_str());
    }
    if (opt.minLight >= 0) minLight = opt.minLight;
    minLight = std::clamp(minLight, 0, 255);
    const Lighter lighter{c, lights, minLight};
    int threads = opt.threads > 0 ? opt.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, 64);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < c.faces.size();) lighter.LightFace(c.faces[i]);
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; i++) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

}  // namespace mapc
