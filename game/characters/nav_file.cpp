// The route-node file of a level: <basedir>/<game>/navdata/<map>.nav, read
// at every level start and written when dropped nodes changed the graph.
// Routes keep only their first hop, as a 4-bit place in the visible list;
// lengths are worked out again after loading. A file is read loose, never
// from a pack, and checked whole before any of it is used.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/nav_local.h"
#include "game/services/nav_services.h"
#include "shared/names.h"

namespace {

// Moves a node set between memory and its file, and ties loaded or new nodes to map entities.
// NAV_SaveNodes encodes the set into a buffer, writes a temporary file and renames it.
// NAV_LoadNodes finds a file and hands its bytes to NAV_DecodeNodes, which checks each node, then
// fills the grid, links entities and has the route lengths computed. The encoder and decoder must
// agree on field order and sizes, and a failed decode leaves the set empty.
constexpr float WORLD_LIMIT = 5000.0f;
constexpr float SPEED_LIMIT = 10000.0f;
constexpr float BUTTON_RANGE = 256.0f;
constexpr float PLAT_RANGE = 512.0f;
constexpr int NODE_MEMORY = 2928;
// A node with a bit outside these six makes the whole file fail to load, so a new node flag has to
// be added here as well.
constexpr uint16_t KNOWN_FLAGS = 0x3f;
constexpr size_t MAX_FILE_SIZE =
    NAV_FILE_HEADER + static_cast<size_t>(NAV_MAX_NODES) * (NAV_FILE_RECORD + (NAV_MAX_NODES + 1) / 2);

// --- little-endian writing ---

void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);   // the build is little-endian (x86-64)
}
void PutFloat(std::vector<uint8_t>& out, float v) { PutBytes(out, &v, 4); }
void PutShort(std::vector<uint8_t>& out, int16_t v) { PutBytes(out, &v, 2); }
void PutByte(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

// --- checked reading ---

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool ok = true;
    // Failure sticks: after one short read each later one yields null, and the number readers
    // yield zero, so a caller may read a group of fields and test once. Since at never passes
    // size, the subtraction cannot wrap, whereas at + n could overflow.
    const uint8_t* Take(size_t n) {
        if (!ok || n > size - at) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + at;
        at += n;
        return p;
    }
    float Float() {
        float v = 0.0f;
        if (const uint8_t* p = Take(4)) std::memcpy(&v, p, 4);
        return v;
    }
    int16_t Short() {
        int16_t v = 0;
        if (const uint8_t* p = Take(2)) std::memcpy(&v, p, 2);
        return v;
    }
    int32_t Long() {
        int32_t v = 0;
        if (const uint8_t* p = Take(4)) std::memcpy(&v, p, 4);
        return v;
    }
    uint8_t Byte() {
        const uint8_t* p = Take(1);
        return p ? *p : 0;
    }
    Vector3 Vec() {
        Vector3 v;
        for (float& c : v) c = Float();
        return v;
    }
};

bool InWorld(const Vector3& v, float limit) {
    // The finite test comes first, and the limit itself still counts as inside.
    return Nav_FiniteVector(v) && std::fabs(v[0]) <= limit && std::fabs(v[1]) <= limit && std::fabs(v[2]) <= limit;
}

}  // namespace

void Nav_EmptySet(NavNodeSet* set) {
    // All slots are walked rather than the first count ones, so a half-loaded set is freed as
    // well. Nodes are freed through this array only; the grid holds several links to the same
    // node, so freeing nodes there would free them repeatedly. The set itself stays allocated.
    for (NavNode*& node : set->nodes) {
        if (node) {
            g_engine.tag_free(node);
            node = nullptr;
        }
    }
    for (NavGridLink*& head : set->grid) {
        while (head) {
            NavGridLink* next = head->next;
            g_engine.tag_free(head);
            head = next;
        }
    }
    set->count = 0;
    set->changed = 0;
}

namespace {

const char* TextOf(const char* name, const char* fallback) {
    const ConsoleVariable* v = g_engine.cvar_get(name, fallback, 0);
    return v && v->text ? v->text : fallback;
}

// A map name that keeps the file inside the navdata folder.
bool GoodMapName(const char* map) {
    return map && Name_IsGamePath(map) && !std::strchr(map, '/') && !std::strchr(map, '\\') &&
           std::strlen(map) < 64;
}

bool GoodFolder(const char* folder) {
    return folder && Name_IsGamePath(folder) && !std::strchr(folder, '/') && !std::strchr(folder, '\\');
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    struct stat st {};
    // The open handle is checked, not the path, so the test and the read concern the same file.
    // Directories and devices are refused.
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // One byte past the largest good file shows a file too long.
        out.resize(std::min<size_t>(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), MAX_FILE_SIZE + 1));
        // Shrinks the buffer to the bytes really read, so a short read shows up later as a wrong
        // length.
        out.resize(std::fread(out.data(), 1, out.size(), f));
    }
    std::fclose(f);
    return ok;
}

}  // namespace

void NAV_EncodeNodes(const NavNodeSet* set, std::vector<uint8_t>& out) {
    out.clear();
    // A null set is written as a valid file with no nodes. For other sets, each slot below count
    // must hold a node.
    const int n = set ? std::clamp<int>(set->count, 0, NAV_MAX_NODES) : 0;
    const int32_t version = NAV_FILE_VERSION;
    PutBytes(out, &version, 4);
    PutShort(out, static_cast<int16_t>(n));
    for (int i = 0; i < n; ++i) {
        const NavNode* node = set->nodes[i];
        PutFloat(out, node->time);
        for (float c : node->origin) PutFloat(out, c);
        for (float c : node->velocity) PutFloat(out, c);
        PutShort(out, static_cast<int16_t>(node->flags));
        PutShort(out, node->paired);
        PutByte(out, node->water);
        PutShort(out, node->yaw);
        PutByte(out, node->territory);
        for (int16_t v : node->visible) PutShort(out, v);
        PutShort(out, node->visible_count);
        uint8_t byte = 0;
        for (int d = 0; d < n; ++d) {
            // The code is the hop's place in the visible list plus one, and 0 means no route. It
            // must fit four bits, so NAV_MAX_VISIBLE may not exceed 15. A hop that is not in the
            // visible list is reported and stored as no route.
            int code = 0;
            const int next = node->routes[d].next;
            if (d != i && next >= 0) {
                for (int k = 0; k < node->visible_count && k < NAV_MAX_VISIBLE; ++k) {
                    if (node->visible[k] == next) {
                        code = k + 1;
                        break;
                    }
                }
                if (code == 0) {
                    g_engine.debug_print("NAV_WriteNode: unreachable path index in route (%i - %i)\n", i, d);
                }
            }
            // Two destinations share a byte, the even one in the high half: codes 3 and 1 become
            // 0x31. With an odd node count the last byte is written after the loop with its low
            // half zero, so 5 nodes take 3 bytes.
            if (d % 2 == 0) {
                byte = static_cast<uint8_t>(code << 4);
            } else {
                PutByte(out, static_cast<uint8_t>(byte | code));
            }
        }
        if (n % 2) {
            PutByte(out, byte);
        }
    }
}

bool NAV_DecodeNodes(NavNodeSet* set, const uint8_t* data, size_t size, const char** error) {
    const char* ignored = nullptr;
    if (!error) {
        error = &ignored;
    }
    *error = nullptr;
    // The old contents go before anything is checked, so the set must already be initialised: its
    // pointers are either valid or null.
    Nav_EmptySet(set);
    Reader r{data, size, 0};
    const int32_t version = r.Long();
    if (!r.ok) {
        *error = "short header";
        return false;
    }
    if (version <= 2) {
        return true;   // an old file: no nodes
    }
    if (version > NAV_FILE_VERSION) {
        *error = "unknown version";
        return false;
    }
    const int n = r.Short();
    if (!r.ok || n < 0 || n > NAV_MAX_NODES) {
        *error = "bad node count";
        return false;
    }
    // Records before version 4 lack the territory byte. With 5 nodes, a version 3 record is
    // NAV_FILE_RECORD - 1 + 3 bytes long. The total must match exactly, so both truncated files
    // and trailing bytes are refused before a node is allocated.
    const size_t record = NAV_FILE_RECORD - (version < 4 ? 1 : 0) + static_cast<size_t>(n + 1) / 2;
    if (size != NAV_FILE_HEADER + record * static_cast<size_t>(n)) {
        *error = "wrong file length";
        return false;
    }
    const auto fail = [&](const char* why) {
        *error = why;
        Nav_EmptySet(set);
        return false;
    };
    for (int i = 0; i < n; ++i) {
        auto* node = static_cast<NavNode*>(g_engine.tag_alloc(sizeof(NavNode), ZONE_TAG_GAME));
        // The node joins the set before its fields are checked, so that fail() frees it together
        // with the earlier ones.
        set->nodes[i] = node;
        set->count = static_cast<int16_t>(i + 1);
        node->index = static_cast<int16_t>(i);
        node->time = r.Float();
        node->origin = r.Vec();
        node->velocity = r.Vec();
        node->flags = static_cast<uint16_t>(r.Short());
        node->paired = r.Short();
        node->water = r.Byte();
        node->yaw = r.Short();
        node->territory = version >= 4 ? r.Byte() : 0;
        for (int16_t& v : node->visible) v = r.Short();
        node->visible_count = r.Short();
        if (!std::isfinite(node->time) || !InWorld(node->origin, WORLD_LIMIT) ||
            !InWorld(node->velocity, SPEED_LIMIT)) {
            return fail("non-finite or out-of-world number");
        }
        if (node->flags & ~KNOWN_FLAGS) {
            return fail("unknown node flags");
        }
        // The pair may be a later node that is not loaded yet, so it is compared with n and not
        // with i. The same holds for the visible entries below.
        if (node->paired < -1 || node->paired >= n || node->paired == i) {
            return fail("bad paired node");
        }
        if (node->water > 3) {
            return fail("bad water level");
        }
        if (node->visible_count < 0 || node->visible_count > NAV_MAX_VISIBLE) {
            return fail("bad visible count");
        }
        for (int k = 0; k < NAV_MAX_VISIBLE; ++k) {
            const int v = node->visible[k];
            if (k >= node->visible_count) {
                // Unused places must hold -1, which is what NAV_FindVisibleNodes fills them with
                // before it adds nodes.
                if (v != -1) return fail("visible entry past the count");
                continue;
            }
            if (v < 0 || v >= n || v == i) return fail("bad visible node");
            for (int j = 0; j < k; ++j) {
                if (node->visible[j] == v) return fail("repeated visible node");
            }
        }
        const uint8_t* codes = r.Take(static_cast<size_t>(n + 1) / 2);
        // This also catches a short read of any field above, because the reader's failure sticks.
        if (!codes) {
            return fail("short node record");
        }
        for (int d = 0; d < n; ++d) {
            const int code = (d % 2 == 0) ? codes[d / 2] >> 4 : codes[d / 2] & 0xf;
            if (code > node->visible_count || (d == i && code != 0)) {
                return fail("route code names no visible node");
            }
            // Code 3 means visible[2] is the first hop. The distance 0 stands for not yet
            // computed, and NAV_ComputeRouteDistances replaces it below.
            node->routes[d] = {static_cast<int16_t>(code ? node->visible[code - 1] : -1), 0};
        }
    }
    // A second pass, run only when each node has passed its checks. Linking marks map entities as
    // claimed, and fail() would not undo those marks.
    for (int i = 0; i < n; ++i) {
        NAV_GridInsert(set, set->nodes[i]);
        NAV_LinkNodeEntities(set->nodes[i]);
    }
    NAV_ComputeRouteDistances(set);
    // A freshly loaded set counts as unchanged, so NAV_FreeNodeSet does not write it back unless
    // something alters it later.
    set->changed = 0;
    return true;
}

void NAV_LoadNodes(NavNodeSet* set, const char* map_name) {
    if (!set) {
        return;
    }
    // This zeroes the set without freeing anything, so a set that still holds nodes must be
    // emptied before it is passed in.
    NAV_InitNodeSet(set);
    if (!GoodMapName(map_name)) {
        return;
    }
    const char* game_dir = TextOf("game", "");
    const std::string folder = game_dir[0] && GoodFolder(game_dir) ? game_dir : "main";
    std::vector<uint8_t> bytes;
    std::string used;
    const auto try_roots = [&](const std::string& dir) {
        for (const char* root_var : {"basedir", "cddir"}) {
            const char* root = TextOf(root_var, "");
            if (!root[0]) {
                continue;
            }
            const std::string path = std::string(root) + "/" + dir + "/navdata/" + map_name + ".nav";
            if (ReadFile(path, bytes)) {
                used = path;
                return true;
            }
        }
        return false;
    };
    // The order is the game folder under basedir, then under cddir, then "main" under both unless
    // it was the first folder. The first file that can be read is used; if its contents are
    // refused, no other place is tried.
    if (!try_roots(folder) && !(folder != "main" && try_roots("main"))) {
        return;
    }
    const char* error = nullptr;
    if (!NAV_DecodeNodes(set, bytes.data(), bytes.size(), &error)) {
        g_engine.debug_print("%s: %s, no route nodes loaded\n", used.c_str(), error);
        return;
    }
    if (Nav_VarSet("nav_debug")) {
        g_engine.debug_print("%i nodes loaded, %ik used\n", set->count, (set->count * NODE_MEMORY + 4) / 1024);
    }
}

bool NAV_SaveNodes(NavNodeSet* set, const char* map_name) {
    if (!set) {
        return false;
    }
    if (!GoodMapName(map_name)) {
        g_engine.debug_print("Couldn't save route nodes: bad map name\n");
        return false;
    }
    const char* base = TextOf("basedir", ".");
    const char* game_dir = TextOf("game", "");
    const std::string root = std::string(base[0] ? base : ".") + "/" + (game_dir[0] && GoodFolder(game_dir) ? game_dir : "main");
    const std::string folder = root + "/navdata";
    // The results are not looked at: the folders usually exist already, and a real failure shows
    // when the file is opened.
    mkdir(root.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + map_name + ".nav";
    // Written beside the real file and renamed over it at the end, so a failed write leaves the
    // previous node file as it was.
    const std::string temporary = path + ".tmp";

    std::vector<uint8_t> bytes;
    NAV_EncodeNodes(set, bytes);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        g_engine.debug_print("Couldn't open %s for writing.\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands before "&& ok" so that it runs even after an earlier failure; in the next
    // line this is what gets the file closed.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        g_engine.debug_print("Couldn't write %s.\n", path.c_str());
        return false;
    }
    // Cleared only after the rename, so a failed save leaves the set marked as changed.
    set->changed = 0;
    if (Nav_VarSet("nav_debug")) {
        g_engine.debug_print("Saved nodes.\n\n");
    }
    return true;
}

void NAV_LinkNodeEntities(NavNode* node) {
    if (!node) {
        return;
    }
    const bool developer = Nav_VarSet("developer");
    if (node->flags & NAV_NODE_BUTTON) {
        Edict* best = nullptr;
        float best_distance = 0.0f;
        for (Edict* e = nullptr; (e = G_FindByField(e, &Edict::classname, "func_button")) != nullptr;) {
            // A set dead_state means another node has claimed this button already. Nodes therefore
            // claim in the order they are linked, each taking the nearest button still free.
            if (e->dead_state != 0) {
                continue;
            }
            // The distance is to the nearer of two opposite corners of the button's box, not to
            // its centre, and must be below 256 for the button to be tied.
            const float d = std::min(Vec_Distance(node->origin, e->abs_min), Vec_Distance(node->origin, e->abs_max));
            if (!best || d < best_distance) {
                best = e;
                best_distance = d;
            }
        }
        if (best && best_distance < BUTTON_RANGE) {
            node->linked = best;
            best->dead_state = 1;
            best->nav_node = node->index;
            // The flag tells NAV_ForgetNodes that this dead_state was set by a node, so it can
            // release the button again.
            best->nav_flags |= NAV_FLAG_TIED_BUTTON;
        } else if (developer) {
            g_engine.debug_print("NAV: Unable to locate a button to match button node\n");
        }
        return;
    }
    if (!(node->flags & NAV_NODE_PLAT)) {
        return;
    }
    Edict* best = nullptr;
    float best_distance = PLAT_RANGE;
    for (Edict* e = nullptr; (e = G_FindByField(e, &Edict::classname, "path_corner")) != nullptr;) {
        // Only unclaimed corners at the node's height or lower qualify, within PLAT_RANGE.
        if (e->dead_state != 0 || e->s.origin[2] > node->origin[2]) {
            continue;
        }
        const float d = Vec_Distance(node->origin, e->s.origin);
        if (d < best_distance) {
            best = e;
            best_distance = d;
        }
    }
    if (best) {
        best->dead_state = 1;
        best->nav_node = node->index;
    } else if (developer) {
        g_engine.debug_print("NAV: Unable to locate a path_corner to mark\n");
    }
    for (const char* kind : {"func_train", "func_lift"}) {
        for (Edict* e = nullptr; (e = G_FindByField(e, &Edict::classname, kind)) != nullptr;) {
            if (e->dead_state != 0) {
                continue;
            }
            // Measured flat, in x and y only, to a corner of the mover's box, so the height at
            // which the mover stands does not matter.
            const float dx = node->origin[0] - e->abs_max[0];
            const float dy = node->origin[1] - e->abs_max[1];
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < best_distance) {
                best = e;
                best_distance = d;
            }
        }
    }
    if (best && best_distance < PLAT_RANGE) {
        node->linked = best;
        best->nav_node = node->index;
    } else if (developer) {
        g_engine.debug_print("NAV: Unable to locate a plat to attach to node\n");
    }
}
