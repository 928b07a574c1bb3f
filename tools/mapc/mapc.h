// Map compiler: shared records and routines.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/surface_contents.h"

namespace mapc {

// ---------------------------------------------------------------- constants

inline constexpr int kMapVersion = 38;
inline constexpr int kLumpCount = 19;
inline constexpr int kHeaderBytes = 8 + kLumpCount * 8;

enum Lump : int {
    LUMP_ENTITIES = 0, LUMP_PLANES = 1, LUMP_VERTEXES = 2, LUMP_VISIBILITY = 3, LUMP_NODES = 4,
    LUMP_TEXINFO = 5, LUMP_FACES = 6, LUMP_LIGHTING = 7, LUMP_LEAVES = 8, LUMP_LEAFFACES = 9,
    LUMP_LEAFBRUSHES = 10, LUMP_EDGES = 11, LUMP_SURFEDGES = 12, LUMP_MODELS = 13, LUMP_BRUSHES = 14,
    LUMP_BRUSHSIDES = 15, LUMP_POP = 16, LUMP_AREAS = 17, LUMP_AREAPORTALS = 18,
};

// Record sizes and the loader's count limits.
inline constexpr int kPlaneBytes = 20, kNodeBytes = 28, kTexinfoBytes = 76, kLeafBytes = 28;
inline constexpr int kLeafBrushBytes = 2, kModelBytes = 48, kBrushBytes = 12, kBrushSideBytes = 4;
inline constexpr int kAreaBytes = 8, kAreaPortalBytes = 8;
inline constexpr int kMaxPlanes = 65536, kMaxNodes = 65536, kMaxTexinfo = 8192, kMaxLeaves = 65536;
inline constexpr int kMaxLeafBrushes = 65536, kMaxModels = 1024, kMaxBrushes = 8192;
inline constexpr int kMaxBrushSides = 65536, kMaxAreas = 256, kMaxAreaPortals = 256;
inline constexpr int kMaxVisBytes = 1048576, kMaxEntityBytes = 262144;
// Render lumps.
inline constexpr int kVertexBytes = 12, kEdgeBytes = 4, kSurfEdgeBytes = 4, kFaceBytes = 20, kLeafFaceBytes = 2;
inline constexpr int kMaxVertices = 65536, kMaxEdges = 128000, kMaxSurfEdges = 256000, kMaxFaces = 65536;
inline constexpr int kMaxLeafFaces = 65536, kMaxLightBytes = 0x800000;
inline constexpr int kMaxFaceStyles = 4;      // light styles per face; 255 marks an unused slot
inline constexpr int kLightGrid = 16;         // world units per lightmap sample
inline constexpr int kMaxLightmapSamples = 18;// per side: faces are cut to 256 texels
inline constexpr double kFaceSubdivide = 256;

// ---------------------------------------------------------------- math

using Vec3 = std::array<double, 3>;

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 operator*(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

inline constexpr double kOnEpsilon = 0.01;    // point-on-plane tolerance
inline constexpr double kWorldExtent = 65536; // size of the base winding

struct Plane {
    Vec3 normal{};
    double dist = 0;
    int type = 0;  // 0..2 axial, 3..5 other with that dominant axis
};

// Plane table: planes are stored as pairs (2k has the positive dominant
// component, 2k+1 is its flip) and never duplicated.
struct PlaneTable {
    std::vector<Plane> planes;
    std::vector<std::vector<int>> buckets;  // by floor(|dist|), pair index
    int Find(Vec3 normal, double dist);     // normal need not be unit; -1 on a null normal
};

using Winding = std::vector<Vec3>;

Winding BaseWinding(const Plane& p);
// Keeps the part of w behind the plane (n.x - d <= 0); empty when nothing remains.
Winding ClipBehind(const Winding& w, const Vec3& n, double d, double eps = kOnEpsilon);
// Splits w: front and back parts (either may be empty). A winding lying in the
// plane goes whole to the side its own facing points to.
void SplitWinding(const Winding& w, const Vec3& n, double d, Winding& front, Winding& back,
                  double eps = kOnEpsilon);
double WindingArea(const Winding& w);
Vec3 WindingCentre(const Winding& w);

// ---------------------------------------------------------------- source records

struct Surface {
    std::string texture = "common/wall";
    int flags = 0;
    int value = 0;
    int contents = CONTENTS_SOLID;
};

struct SourcePlane {
    Vec3 normal{};
    double dist = 0;
    Surface surf;
};

struct SourceBrush {
    std::vector<SourcePlane> planes;
    int line = 0;
};

struct Room {
    std::string name;
    Vec3 mins{}, maxs{};
};

struct SourceEntity {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<SourceBrush> brushes;
    int line = 0;
    std::string_view Get(std::string_view key) const;
    void Set(const std::string& key, const std::string& value);
};

struct Source {
    std::vector<SourceEntity> entities;
    std::vector<Room> rooms;
};

// Reads the text format; on error fills err ("file:line: message") and returns false.
bool ParseSource(std::string_view text, std::string_view fileName, Source& out, std::string& err);

// Writes a map source of about `brushCount` brushes (a grid of rooms).
std::string GenerateBench(int brushCount);

// ---------------------------------------------------------------- compiled records

struct TexInfo {
    std::array<float, 8> vecs{};
    int flags = 0;
    int value = 0;
    std::string name;
};

struct BrushSide {
    int plane = 0;  // outward plane
    int texinfo = 0;
    bool bevel = false;
    Winding w;      // empty for bevels
};

struct Brush {
    int contents = 0;
    std::vector<BrushSide> sides;
    Vec3 mins{}, maxs{};
    int line = 0;
    int portalEntity = -1;  // areaportal brushes: index of the func_areaportal entity
};

struct Node {
    int plane = 0;            // always even
    std::array<int, 2> child; // >= 0 node, < 0 -1 - leaf
    Vec3 mins{}, maxs{};
    Winding portal;           // the node's plane clipped to its region
};

struct Leaf {
    int contents = 0;
    std::vector<int> brushes;
    int cluster = -1;
    int area = 0;
    Vec3 mins{}, maxs{};
    Vec3 centre{};
    bool outside = false;  // touches the bounding box around the world
    bool filled = false;   // outside space merged into leaf 0
    std::vector<int> portals;
};

struct Portal {
    std::array<int, 2> leaf;  // front, back
    Winding w;
};

struct Tree {
    std::vector<Node> nodes;
    std::vector<Leaf> leaves;
    int head = 0;  // >= 0 node, < 0 -1 - leaf
    std::vector<Portal> portals;
};

struct Model {
    Tree tree;
    std::vector<int> brushes;  // indices into Compiled::brushes
    Vec3 mins{}, maxs{};
    Vec3 origin{};
};

// A drawn face: part of a brush side that borders open space, cut where it
// crosses a node and to the lightmap size limit.
struct Face {
    int model = 0;
    int node = -1;   // tree node whose plane it lies on (-1: none)
    int leaf = 0;    // tree leaf in front of it
    int plane = 0;   // outward plane of its side
    int texinfo = 0;
    Winding w;
    // Lightmap: texture-space start and size in samples; styles and, per
    // style, width * height RGB samples.
    std::array<int, 2> lightMins{}, lightSize{};
    std::array<uint8_t, kMaxFaceStyles> styles{255, 255, 255, 255};
    std::vector<uint8_t> light;
};

struct Compiled {
    PlaneTable planes;
    std::vector<TexInfo> texinfo;
    std::vector<Brush> brushes;
    std::vector<Model> models;  // 0 is the world
    int clusterCount = 0;
    std::vector<std::vector<uint8_t>> vis, hear;  // uncompressed rows per cluster
    int areaCount = 1;
    std::vector<std::vector<std::pair<int, int>>> areaPortals;  // per area: {portal, other area}
    int portalCount = 0;
    std::string entityText;
    std::vector<std::string> warnings;
    std::vector<Face> faces;  // grouped by model
};

struct Options {
    bool allowLeak = false;
    bool quiet = false;
    bool verbose = false;  // phase times
    int threads = 0;       // lighting threads; 0: one per core
    int minLight = -1;     // ambient floor 0..255; -1: the worldspawn's "_minlight" or the default
};

inline constexpr int kDefaultMinLight = 24;

// Compiles a parsed source. Returns 0 on success, 1 on an error, 2 on a leak
// (err holds the message).
int Compile(Source& src, const Options& opt, Compiled& out, std::string& err);

// Tree building (mapc_bsp.cpp).
void BuildTree(Compiled& c, const std::vector<int>& brushes, const Vec3& mins, const Vec3& maxs, Tree& tree);
int LeafAtPoint(const Compiled& c, const Tree& t, const Vec3& p);
// Whether the segment crosses a solid (or filled) leaf; leaves (optional)
// receives the leaves passed, in order, up to the first blocking one.
bool SegmentBlocked(const Compiled& c, const Tree& t, const Vec3& a, const Vec3& b,
                    std::vector<int>* leaves = nullptr);

// Portals, flood, areas, clusters, visibility (mapc_flood.cpp).
void MakePortals(const Compiled& c, Tree& t);
int FloodAndFill(Compiled& c, const Source& src, const Options& opt, std::string& err);
int MakeAreas(Compiled& c, Source& src, std::string& err);
void MakeVisibility(Compiled& c, const Source& src);

// Faces (mapc_faces.cpp): the visible parts of every brush side of a model.
void MakeFaces(Compiled& c, int model);
// Lighting (mapc_light.cpp): fills every face's lightmap; the entities give
// the lights (targeted lights get a style number written back).
void LightFaces(Compiled& c, Source& src, const Options& opt);
// Texture-space extent of a face: mins and sample counts (false when the face
// gets no lightmap).
bool FaceLightExtent(const Compiled& c, const Face& f, std::array<int, 2>& mins, std::array<int, 2>& size);

// Output (mapc_write.cpp).
struct BreakKind {
    const char* name;
    const char* what;
    // "error": the loader must refuse the map; "loads": odd but valid, must
    // load; "safe": either, as long as nothing is read out of bounds.
    const char* outcome;
    const char* message;  // the loader's error text where it is fixed, else ""
};
const std::vector<BreakKind>& BreakKinds();
// Serialises the map; a non-empty breakKind breaks one field. False on an
// unknown kind.
bool WriteMap(const Compiled& c, std::string_view breakKind, std::vector<uint8_t>& out);

}  // namespace mapc
