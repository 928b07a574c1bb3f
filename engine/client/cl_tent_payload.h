// The payload of each temporary-entity kind (svc_temp_entity): p position,
// d direction byte, a angle byte, b byte, s short; nullptr for the kinds that
// do not exist. Shared by the client's reader and the demo writer.
#pragma once

constexpr int TENT_KINDS = 59;

inline constexpr const char* TENT_PAYLOAD[TENT_KINDS] = {
    "pd",      "pd",     "pb",     "pd",     "ppd",     "pd",    "pdbb",   "p",       // 0-7
    "p",       "p",      "pd",     "pd",     "bpdb",    "pp",    "pd",     "pd",      // 8-15
    "pd",      "bpdb",   "spp",    "p",      "p",       "spp",   "p",      "p",       // 16-23
    "p",       "pp",     "sppp",   "bpdb",   "pd",      "pd",    "p",      "bpdb",    // 24-31
    "pbb",     "pbb",    "pb",     nullptr,  nullptr,   "pssss", "psssss", nullptr,   // 32-39
    "",        "",       "pd",     "bbbpaa", "p",       "pdb",   "pdb",    "pdbb",    // 40-47
    "pd",      "pdbb",   "pdbbbbb", "ppbbbb", "pd",     "psbbbb", "pp",    "pdbbbb",  // 48-55
    "pdb",     nullptr,  "pbb",                                                      // 56-58
};
