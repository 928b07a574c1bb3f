// The node list of the route writer. One node a line, in the order they are
// made (node numbers follow it); '#' starts a comment:
//
//   node <name> <x> <y> <z> [jump|land|plat|tele|button|ducking]...
//        [water <0..3>] [velocity <x> <y> <z>] [pair <earlier node>]
//
// A pair ties a JUMP node to its LAND node (either way round); the earlier
// node of the two is joined again once its partner exists.
#include "tools/nav/nav_list.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/services/nav_services.h"

namespace {

// Turns the text list into linked route nodes, then improves their routes. Each line is split into
// words, checked and made into a node before the next is read, which is why a pair can only name
// an earlier node. Nodes go straight into the caller's set, so those already made stay there when
// a later line fails. After the last line the optimiser runs in slices until it goes quiet or
// reaches the slice limit.
constexpr float WORLD_LIMIT = 4096.0f;
constexpr int QUIET_SLICES = 50;
constexpr int MAX_SLICES = 100000;

// The whole word must be a number: "12x" leaves end at the x and fails. NaN has to be refused
// here, because every range comparison with it is false and the callers' limits would let it
// through.
bool Number(const std::string& word, float& out) {
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == '\0' && std::isfinite(out);
}

struct Flag {
    const char* word;
    int bit;
};
constexpr Flag FLAGS[] = {{"jump", NAV_NODE_JUMP},   {"land", NAV_NODE_LAND},     {"plat", NAV_NODE_PLAT},
                          {"tele", NAV_NODE_TELE},   {"button", NAV_NODE_BUTTON}, {"ducking", NAV_NODE_DUCKING}};

}  // namespace

bool NavList_Build(const std::string& text, NavNodeSet* set, std::string& error) {
    std::map<std::string, int> names;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Returns false so that callers can return its result directly. bvnav cuts the first five
    // characters off the message, so the "line " prefix must stay.
    const auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    level.node_set = set;
    level.time = 1.0f;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) {
            continue;
        }
        if (words[0] != "node") {
            return fail("unknown word \"" + words[0] + "\" (expected \"node\")");
        }
        if (words.size() < 5) {
            return fail("a node needs a name and three coordinates");
        }
        const std::string& name = words[1];
        if (names.count(name)) {
            return fail("node \"" + name + "\" is named twice");
        }
        Vector3 origin;
        for (int k = 0; k < 3; ++k) {
            if (!Number(words[static_cast<size_t>(2 + k)], origin[k]) || std::fabs(origin[k]) > WORLD_LIMIT) {
                return fail("bad coordinate \"" + words[static_cast<size_t>(2 + k)] + "\"");
            }
        }
        int flags = 0;
        int water = 0;
        int paired = -1;
        Vector3 velocity{};
        // Options may come in any order. Flags add up, while a repeated water, velocity or pair
        // replaces the earlier one.
        for (size_t i = 5; i < words.size(); ++i) {
            const std::string& w = words[i];
            bool known = false;
            for (const Flag& f : FLAGS) {
                if (w == f.word) {
                    flags |= f.bit;
                    known = true;
                }
            }
            if (known) {
                continue;
            }
            // An option short of its values ends up as an unknown option: velocity at word 5 needs
            // words 6 to 8, so at least 9 words.
            if (w == "water" && i + 1 < words.size()) {
                float level_value = 0.0f;
                if (!Number(words[++i], level_value) || level_value < 0.0f || level_value > 3.0f) {
                    return fail("water level is 0 to 3");
                }
                // A fraction is cut off: 2.5 becomes 2.
                water = static_cast<int>(level_value);
            } else if (w == "velocity" && i + 3 < words.size()) {
                for (int k = 0; k < 3; ++k) {
                    if (!Number(words[++i], velocity[k]) || std::fabs(velocity[k]) > 10000.0f) {
                        return fail("bad velocity \"" + words[i] + "\"");
                    }
                }
            } else if (w == "pair" && i + 1 < words.size()) {
                const auto it = names.find(words[++i]);
                if (it == names.end()) {
                    return fail("pair names no earlier node \"" + words[i] + "\"");
                }
                paired = it->second;
            } else {
                return fail("unknown option \"" + w + "\"");
            }
        }
        if (set->count >= NAV_MAX_NODES) {
            return fail("more than " + std::to_string(NAV_MAX_NODES) + " nodes");
        }
        NavNode* node = NAV_CreateNodeIn(set, nullptr, origin, velocity, flags, paired, water);
        if (!node) {
            return fail("the node could not be made");
        }
        names[name] = node->index;
        if (paired >= 0) {
            NavNode* partner = set->nodes[paired];
            // Only the first partner is recorded: if b pairs with a, a gets b's index, and a later
            // c naming a leaves that alone. The partner was made before this link existed, so its
            // visibility and routes are worked out again, followed by the new node's routes.
            if (partner->paired < 0) {
                partner->paired = node->index;
                NAV_FindVisibleNodes(set, partner);
                NAV_BuildRoutes(set, partner);
                NAV_BuildRoutes(set, node);
            }
        }
    }
    // Every route grows to its best, a game frame between slices.
    int quiet = 0;
    for (int slice = 0; slice < MAX_SLICES && quiet < QUIET_SLICES; ++slice) {
        level.time += 0.1f;
        // A slice that returns true sets the count back to 0, so the loop needs 50 idle slices in
        // a row to stop early. Reaching 100000 slices also counts as success.
        quiet = NAV_OptimizeStep(set) ? 0 : quiet + 1;
    }
    return true;
}
