// The dynamic symbols a built library defines, as `nm -D` lists them.
#pragma once

#include <filesystem>
#include <set>
#include <string>

// Names of the defined dynamic symbols, without version suffixes and without
// the sanitizer's own markers; empty when the library cannot be read.
std::set<std::string> DefinedSymbols(const std::filesystem::path& library);
