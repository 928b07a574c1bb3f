// Game folders on disk for the tests of the game's text files: a fresh base
// folder per test, loose files and pack files built from their entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PackFileEntry {
    std::string name;
    std::string data;
};

// A pack file with the entries' data after the header and the directory last.
std::string TextFixture_PackBytes(const std::vector<PackFileEntry>& entries);
// Writes the bytes, creating the folders on the way.
void TextFixture_WriteFile(const std::filesystem::path& path, const std::string& bytes);
// Puts a little-endian 32-bit word at `at`.
void TextFixture_PutLong(std::string& bytes, size_t at, int32_t value);
// A new empty folder under the test's temporary folder.
std::filesystem::path TextFixture_NewBase(const char* label);
