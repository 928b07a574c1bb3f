// The entry names of a pack file, for the tests that check that the sample
// game's pack holds every file some code names, and the pack paths of a
// registered sound.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

// The entry names of a pack's directory (64-byte entries: 56 name bytes,
// offset, length). Empty when the file is missing or is not a pack. Only the
// header and the directory are read: a whole sample pack is tens of
// megabytes.
inline std::set<std::string> PackNames(const char* path) {
    std::set<std::string> names;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return names;
    const uint64_t size = static_cast<uint64_t>(in.tellg());
    unsigned char header[12];
    in.seekg(0);
    if (size < sizeof header || !in.read(reinterpret_cast<char*>(header), sizeof header)) return names;
    auto le32 = [](const unsigned char* at) {
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    };
    if (std::memcmp(header, "PACK", 4) != 0) return names;
    const uint64_t offset = le32(header + 4);
    const uint64_t length = le32(header + 8);
    if (offset + length > size || length % 64 != 0) return names;
    std::string directory(length, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(directory.data(), static_cast<std::streamsize>(length))) return names;
    for (uint64_t at = 0; at < length; at += 64) {
        const char* name = directory.data() + at;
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
