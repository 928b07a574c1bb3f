// The entry names of a pack file, for the tests that check that the sample
// game's pack holds every file some code names, and the pack paths of a
// registered sound.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// The entry names of a pack's directory (64-byte entries: 56 name bytes,
// offset, length). Empty when the file is missing or is not a pack.
inline std::set<std::string> PackNames(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto le32 = [&bytes](size_t at) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(k)]);
        return v;
    };
    std::set<std::string> names;
    if (bytes.size() < 12 || bytes.compare(0, 4, "PACK") != 0) return names;
    const uint64_t offset = le32(4);
    const uint64_t length = le32(8);
    if (offset + length > bytes.size() || length % 64 != 0) return names;
    for (uint64_t at = offset; at < offset + length; at += 64) {
        const char* name = bytes.data() + at;
        names.insert(std::string(name, strnlen(name, 56)));
    }
    return names;
}

// The pack paths of one registered sound: '*' names are looked up in each
// sex folder of the player.
inline std::vector<std::string> SoundPackPaths(const std::string& sound) {
    if (!sound.empty() && sound[0] == '*')
        return {"sound/actors/player/male/" + sound.substr(1), "sound/actors/player/female/" + sound.substr(1)};
    return {"sound/" + sound};
}
