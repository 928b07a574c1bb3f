// File look-up cost with ten full packs (4096 entries each) in the base
// folder: the index of one pack, and whole FindFile calls that hit the
// first or the last pack searched, or miss everything.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace fs = std::filesystem;

namespace {

// EntryName puts the pack number into each path, so no name occurs in two packs and a name's pack
// fixes how far down the search order it is found.
constexpr int kPacks = 10;
constexpr int kNames = 256;   // names cycled through by each benchmark

std::string EntryName(int pack, int i) {
    return "models/pack" + std::to_string(pack) + "/Item_" + std::to_string(i) + "/skin.pcx";
}

// Stores v lowest byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00. The index
// is not checked, so b must already reach at + 4.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Builds a 12-byte header (magic, directory offset, directory length) followed at once by the
// directory. Each 64-byte entry has the name in bytes 0 to 55, the offset at 56 and the length at
// 60. The zero fill terminates the names, the longest being 31 characters.
void WritePack(const fs::path& path, int pack) {
    std::vector<uint8_t> out(12 + MAX_PACK_FILES * 64, 0);
    Put32(out, 0, PACK_MAGIC);
    Put32(out, 4, 12);
    Put32(out, 8, MAX_PACK_FILES * 64);
    for (int i = 0; i < MAX_PACK_FILES; ++i) {
        const std::string name = EntryName(pack, i);
        std::memcpy(out.data() + 12 + size_t(i) * 64, name.data(), name.size());
        // Every entry points at the directory itself: only look-ups are measured.
        Put32(out, 12 + size_t(i) * 64 + 56, 12);
        Put32(out, 12 + size_t(i) * 64 + 60, 64);
    }
    // The temporary stream flushes and closes at the end of this statement, so the pack is
    // complete on disk before FS_Init runs.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

void Quiet(const char*) {}

struct Setup {
    fs::path root;
    Setup() {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/bv_fsbench_XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "main");
        for (int p = 0; p < kPacks; ++p) WritePack(root / ("main/pak" + std::to_string(p) + ".pak"), p);
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        Com_Seams().con_add_text = Quiet;
        // Must come after the packs are written and before FS_Init, which is to find them under
        // this folder.
        Cvar_SetForced("basedir", root.c_str());
        FS_Init();
    }
    ~Setup() {
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of the destructor.
        fs::remove_all(root, ec);
    }
};

Setup& Env() {
    // Built on the first call and shared by all benchmarks in the process; the folder is removed
    // at exit.
    static Setup setup;
    return setup;
}

std::vector<std::string> Names(int pack, bool upper) {
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        // 4099 % 4096 is 3, so the names are entries 0, 3, 6 and so on up to 765, all different.
        std::string n = EntryName(pack, (i * 4099) % MAX_PACK_FILES);
        if (upper)
            for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(n);
    }
    return names;
}

void BM_PackIndexHit(benchmark::State& state) {
    Env();
    const PackFile* pack = FS_SearchPaths()->pack;   // pak9
    // Upper case differs from the stored spelling, so a hit depends on the look-up ignoring case.
    const std::vector<std::string> names = Names(9, true);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(FS_FindInPack(pack, names[i++ % names.size()].c_str()));
}
BENCHMARK(BM_PackIndexHit);

void BM_PackIndexMiss(benchmark::State& state) {
    Env();
    const PackFile* pack = FS_SearchPaths()->pack;
    const std::vector<std::string> names = Names(0, false);   // pak0's names are not in pak9
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(FS_FindInPack(pack, names[i++ % names.size()].c_str()));
}
BENCHMARK(BM_PackIndexMiss);

// A directory-order scan with a case-insensitive compare, for comparison.
void BM_PackLinearScanHit(benchmark::State& state) {
    Env();
    const PackFile* pack = FS_SearchPaths()->pack;
    const std::vector<std::string> names = Names(9, true);
    size_t i = 0;
    for (auto _ : state) {
        const char* name = names[i++ % names.size()].c_str();
        const PackedFile* found = nullptr;
        // Stops at the first match. With entries 0 to 765 in steps of 3, a look-up takes about 384
        // compares on average, not half the directory.
        for (int e = 0; e < pack->count && !found; ++e)
            if (strcasecmp(pack->files[e].name, name) == 0) found = &pack->files[e];
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PackLinearScanHit);

void FindFileLoop(benchmark::State& state, const std::vector<std::string>& names) {
    size_t i = 0;
    for (auto _ : state) {
        // Reset each time so that a miss cannot close the previous handle again. Opening and
        // closing the file are part of the measured time.
        FILE* f = nullptr;
        benchmark::DoNotOptimize(FindFile(names[i++ % names.size()].c_str(), &f, 0));
        if (f) fclose(f);
    }
}

void BM_FindFileHitFirstPack(benchmark::State& state) {
    Env();
    FindFileLoop(state, Names(9, false));
}
BENCHMARK(BM_FindFileHitFirstPack);

void BM_FindFileHitLastPack(benchmark::State& state) {
    Env();
    FindFileLoop(state, Names(0, false));
}
BENCHMARK(BM_FindFileHitLastPack);

// Ten pack misses and a failed open of the loose path.
void BM_FindFileMiss(benchmark::State& state) {
    Env();
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back("models/absent/item_" + std::to_string(i) + "/skin.pcx");
    FindFileLoop(state, names);
}
BENCHMARK(BM_FindFileMiss);

}  // namespace
