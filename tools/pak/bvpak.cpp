// bvpak: packs a folder into a pack file.
//
//   bvpak <out.pak> <dir>              every file under <dir>
//   bvpak <out.pak> <dir> <file>...    only the listed files (relative to <dir>)
//   bvpak <out.pak> <dir> @<list>      only the files named in <list>, one per line
//
// Layout (32-bit little-endian integers): the 12-byte header "PACK",
// directory offset, directory length; the file data; then the directory of
// 64-byte entries { name[56] zero-padded, position, length }. Names are lower
// case with "/" separators, shorter than 56 characters, at most 4096 of them,
// sorted, so the same folder always gives the same bytes. Files and folders
// whose name begins with "." are left out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxEntries = 4096;
constexpr size_t kNameBytes = 56;
constexpr size_t kEntryBytes = 64;
constexpr uint32_t kMagic = 0x4B434150;   // "PACK"

struct Entry {
    std::string name;     // stored name
    fs::path source;
    uint32_t position = 0;
    uint32_t length = 0;
};

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "bvpak: %s\n", text.c_str());
    std::exit(1);
}

std::string StoredName(const fs::path& relative) {
    std::string name = relative.generic_string();
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

// A stored name must stay inside the game folder and fit its 56 bytes.
void CheckName(const std::string& name) {
    if (name.empty() || name.size() >= kNameBytes) Fail("name must be 1 to 55 characters: " + name);
    if (name[0] == '/' || name.find("..") != std::string::npos || name.find_first_of(":\\") != std::string::npos)
        Fail("name leaves its folder: " + name);
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) Fail("name holds a control character: " + name);
    }
}

bool Hidden(const fs::path& relative) {
    for (const fs::path& part : relative)
        if (!part.empty() && part.native()[0] == '.') return true;
    return false;
}

void PutLittle32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path.string());
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Fail("cannot read " + path.string());
    return data;
}

// The names given after the folder: each argument, or the lines of a list
// file for an argument "@<list>" (a build's file list can outgrow a command
// line). Blank lines are skipped.
std::vector<std::string> ListedNames(int argc, char** argv) {
    std::vector<std::string> names;
    for (int i = 3; i < argc; ++i) {
        if (argv[i][0] != '@') {
            names.emplace_back(argv[i]);
            continue;
        }
        std::ifstream list(argv[i] + 1);
        if (!list) Fail(std::string("cannot read the file list ") + (argv[i] + 1));
        for (std::string line; std::getline(list, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) names.push_back(line);
        }
    }
    return names;
}

std::vector<Entry> Collect(const fs::path& dir, int argc, char** argv, const fs::path& out) {
    std::vector<Entry> entries;
    std::error_code ec;
    const fs::path out_abs = fs::weakly_canonical(out, ec);
    if (argc > 3) {
        for (const std::string& name : ListedNames(argc, argv)) {
            const fs::path rel = fs::path(name).lexically_normal();
            if (rel.is_absolute()) Fail("listed file must be relative to the folder: " + name);
            if (!fs::is_regular_file(dir / rel)) Fail("not a file: " + (dir / rel).string());
            entries.push_back({StoredName(rel), dir / rel});
        }
    } else {
        if (!fs::is_directory(dir)) Fail("not a folder: " + dir.string());
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path rel = it->path().lexically_relative(dir);
            if (Hidden(rel)) {
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file()) continue;
            if (fs::weakly_canonical(it->path(), ec) == out_abs) continue;   // the pack being written
            entries.push_back({StoredName(rel), it->path()});
        }
    }
    for (const Entry& e : entries) CheckName(e.name);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].name == entries[i - 1].name) Fail("two files pack to the same name: " + entries[i].name);
    if (entries.size() > kMaxEntries)
        Fail("too many files: " + std::to_string(entries.size()) + " (at most " + std::to_string(kMaxEntries) + ")");
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bvpak <out.pak> <dir> [file ... | @list]\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path dir = argv[2];
    std::vector<Entry> entries = Collect(dir, argc, argv, out);

    std::vector<uint8_t> pack(12, 0);
    for (Entry& e : entries) {
        const std::vector<uint8_t> data = ReadFile(e.source);
        if (pack.size() + data.size() > INT32_MAX) Fail("pack would exceed 2 GB");
        e.position = uint32_t(pack.size());
        e.length = uint32_t(data.size());
        pack.insert(pack.end(), data.begin(), data.end());
    }
    const size_t dir_offset = pack.size();
    const size_t dir_length = entries.size() * kEntryBytes;
    if (dir_offset + dir_length > INT32_MAX) Fail("pack would exceed 2 GB");
    pack.resize(dir_offset + dir_length, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = dir_offset + i * kEntryBytes;
        std::memcpy(pack.data() + at, entries[i].name.data(), entries[i].name.size());
        PutLittle32(pack, at + kNameBytes, entries[i].position);
        PutLittle32(pack, at + kNameBytes + 4, entries[i].length);
    }
    PutLittle32(pack, 0, kMagic);
    PutLittle32(pack, 4, uint32_t(dir_offset));
    PutLittle32(pack, 8, uint32_t(dir_length));

    // Written beside the target and renamed over it, so a failed run never
    // leaves half a pack behind.
    std::error_code ec;
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    const fs::path temp = out.string() + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) Fail("cannot write " + temp.string());
        f.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        if (!f.flush()) Fail("cannot write " + temp.string());
    }
    fs::rename(temp, out, ec);
    if (ec) {
        fs::remove(temp, ec);
        Fail("cannot replace " + out.string());
    }
    std::printf("bvpak: %s (%zu files)\n", out.string().c_str(), entries.size());
    return 0;
}
