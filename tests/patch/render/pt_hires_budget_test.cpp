// Decoded replacement pictures waiting on the image worker for their upload
// are held to a total budget: a few small PNG files of large pictures
// queued at once would otherwise hold gigabytes. Past it the lookup names
// the original, with one line, and once the uploads let their pictures go
// the replacements come back.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"
#include "patch/render/pt_hires_budget.h"
#include "patch/render/render_testing.h"
#include "patch/render/pt_imageload.h"
#include "patch/render/pt_png.h"

namespace {

constexpr int kSide = 4096;   // the largest picture a file may hold: 64 MB decoded

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    Put32(out, 0);   // the reader skips checksums
}

// A grey RGB picture of kSide x kSide: a file of some tens of kilobytes.
std::vector<uint8_t> LargePng() {
    std::vector<uint8_t> rows(size_t(kSide) * (1 + 3 * size_t(kSide)), 0x80);
    for (size_t y = 0; y < size_t(kSide); ++y) rows[y * (1 + 3 * size_t(kSide))] = 0;
    uLongf packed_size = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, rows.data(), uLong(rows.size()), 1);
    packed.resize(packed_size);
    std::vector<uint8_t> file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    Put32(&header, kSide);
    Put32(&header, kSide);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(&file, "IHDR", header);
    Chunk(&file, "IDAT", packed);
    Chunk(&file, "IEND", {});
    return file;
}

const std::vector<uint8_t>* g_file = nullptr;
std::vector<std::string> g_lines;

// Every original in the base folder, a PNG replacement of each in the game
// folder.
int Rank(const char* path) {
    const std::string p(path);
    if (p.rfind("hires/", 0) != 0) return 3;
    return p.size() > 4 && p.compare(p.size() - 4, 4, ".png") == 0 ? 2 : 0;
}

void Print(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_lines.emplace_back(text);
}

// One queued load as the renderer makes it: the lookup, then the PNG
// decoded and copied into the pending image, which is kept until the
// upload on the main thread.
struct Pending {
    std::string name;
    int state = -1;
    std::vector<uint8_t> rgba;
    bool uploaded = false;
};

void Load(void* arg) {
    auto* p = static_cast<Pending*>(arg);
    char path[PT_HIRES_PATH];
    p->state = Patch_Hires_Lookup(p->name.c_str(), path, sizeof path, 1);
    if (p->state != PT_HIRES_PNG) return;
    int w = 0, h = 0;
    uint8_t* pixels = Patch_Png_Decode(g_file->data(), int(g_file->size()), &w, &h);
    if (!pixels) return;
    p->rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    Patch_Png_Free(pixels);
}

void Upload(void* arg) {
    auto* p = static_cast<Pending*>(arg);
    p->rgba = {};
    p->uploaded = true;
}

int CountLines(const std::string& part) {
    int n = 0;
    for (const std::string& line : g_lines) n += line.find(part) != std::string::npos;
    return n;
}

TEST(HiresBudget, QueuedReplacementsPastTheBudgetLoadTheirOriginalsWithOneLine) {
    const std::vector<uint8_t> file = LargePng();
    g_file = &file;
    g_lines.clear();
    PatchRecord engine{};
    engine.services.FS_FileSearchRank = Rank;
    engine.services.Com_Print = Print;
    Patch_UseEngine(&engine);
    Patch_Hires_Bind();
    ASSERT_TRUE(Patch_ImageLoad_Start());

    // Twelve large replacements queued while a level registers; no upload
    // runs until the worker has loaded them all.
    constexpr int kQueued = 12;
    std::vector<Pending> loads(kQueued);
    for (int i = 0; i < kQueued; ++i) {
        loads[size_t(i)].name = "textures/wall" + std::to_string(i) + ".tga";
        ASSERT_EQ(Patch_ImageLoad_Queue(Load, Upload, &loads[size_t(i)]), 1);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (loads.back().state < 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(loads.back().state, 0) << "the worker never loaded the last picture";

    const size_t picture = size_t(kSide) * kSide * 4;
    const int allowed = int((PT_HIRES_BUDGET_BYTES + picture - 1) / picture);
    for (int i = 0; i < kQueued; ++i)
        EXPECT_EQ(loads[size_t(i)].state, i < allowed ? PT_HIRES_PNG : PT_HIRES_ORIGINAL) << loads[size_t(i)].name;
    EXPECT_LE(Patch_HiresBudget_Held(), PT_HIRES_BUDGET_BYTES + picture);
    EXPECT_EQ(CountLines("keep their originals"), 1);
    EXPECT_EQ(CountLines("textures/wall" + std::to_string(allowed)), 1);

    // The uploads let the pictures go: replacements are loaded again.
    Patch_ImageLoad_WaitAll();
    for (const Pending& p : loads) EXPECT_TRUE(p.uploaded) << p.name;
    EXPECT_EQ(Patch_HiresBudget_Held(), 0u);
    char path[PT_HIRES_PATH];
    EXPECT_EQ(Patch_Hires_Lookup("textures/later.tga", path, sizeof path, 1), PT_HIRES_PNG);
    EXPECT_EQ(CountLines("keep their originals"), 1);

    Patch_ImageLoad_Stop();
    Patch_UseEngine(nullptr);
    Patch_Hires_Bind();
    g_file = nullptr;
}

}  // namespace
