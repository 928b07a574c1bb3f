/*
 * Builds pack files as byte strings in memory, writes files to disk, and makes a base folder that
 * carries the process id. A pack grows front to back, so its header words can be filled in only
 * once all data is appended, and the directory then lists the entries in the same order with a
 * running offset.
 */
#include "support/text_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

void TextFixture_PutLong(std::string& bytes, size_t at, int32_t value) {
    if (bytes.size() < at + 4) {
        bytes.resize(at + 4, '\0');
    }
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
    }
}

std::string TextFixture_PackBytes(const std::vector<PackFileEntry>& entries) {
    std::string out = "PACK";
    out.resize(12, '\0');
    for (const PackFileEntry& e : entries) {
        out += e.data;
    }
    // The size is still header plus data here, so it gives the directory's start: 18 for one entry
    // of six bytes.
    TextFixture_PutLong(out, 4, static_cast<int32_t>(out.size()));
    TextFixture_PutLong(out, 8, static_cast<int32_t>(64 * entries.size()));
    int32_t offset = 12;
    for (const PackFileEntry& e : entries) {
        std::string entry = e.name;
        entry.resize(56, '\0');
        TextFixture_PutLong(entry, 56, offset);
        TextFixture_PutLong(entry, 60, static_cast<int32_t>(e.data.size()));
        out += entry;
        offset += static_cast<int32_t>(e.data.size());
    }
    return out;
}

void TextFixture_WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path TextFixture_NewBase(const char* label) {
    const fs::path base = fs::path(testing::TempDir()) / (std::string(label) + "_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "main");
    return base;
}
