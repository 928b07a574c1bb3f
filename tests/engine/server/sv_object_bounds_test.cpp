// Object bounds of segmented models read from MDX files into the game's
// table, and MDX files that lie about their contents.
#include <gtest/gtest.h>

#include <vector>

#include "fake_game.h"
#include "support/program.h"

namespace {

// An MDX file image: the 23-word header and, at the bounds offset, one box
// per frame per object (object o, frame f has mins (o, f, 0), maxs (o, f, 1)).
std::string Mdx(int32_t frames, int32_t objects, int32_t offset = 23 * 4, int write_objects = -1,
                int write_frames = -1) {
    std::vector<int32_t> words(23, 0);
    // Only the three header words these tests need are filled: word 9 is the frame count, word 12
    // the object count and word 20 the byte offset of the boxes. The others stay zero, which the
    // reader accepts.
    words[9] = frames;
    words[12] = objects;
    words[20] = offset;
    std::string bytes;
    auto put = [&bytes](uint32_t v) {
        // Lowest byte first, whatever the host's own order: the default offset 92 goes out as 5c
        // 00 00 00.
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put_float = [&put](float f) {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        put(bits);
    };
    for (int32_t w : words) put(static_cast<uint32_t>(w));
    // A negative write count means "as many as the header says". Passing them separately lets the
    // header promise more boxes than the file holds.
    if (write_objects < 0) write_objects = objects;
    if (write_frames < 0) write_frames = frames;
    for (int o = 0; o < write_objects; ++o)
        for (int f = 0; f < write_frames; ++f) {
            // Each box takes six floats, 24 bytes, and frames vary fastest within an object, so
            // Mdx(3, 2) is 92 + 6 * 24 = 236 bytes long.
            for (float v : {static_cast<float>(o), static_cast<float>(f), 0.0f}) put_float(v);
            for (float v : {static_cast<float>(o), static_cast<float>(f), 1.0f}) put_float(v);
        }
    return bytes;
}

class SvObjectBounds : public ::testing::Test {
protected:
    void SetUp() override {
        fake::StartEngine();
        FS_AddSearchDir(base.root.c_str());
        SV_StartLevel(0, "box_room", 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
    }
    void TearDown() override {
        // googletest runs TearDown even after a fatal failure in SetUp, so the server may not have
        // been started here.
        if (svs.initialized) SV_ShutdownServer("", 0);
    }
    ModelPart Get(const char* name) {
        // The part starts zeroed, so a zero in the result can also mean that the call left the
        // field alone.
        ModelPart part{};
        fake::services.get_object_bounds(name, &part);
        return part;
    }
    ScratchBase base;
};

TEST_F(SvObjectBounds, FileIsReadOncePerLevel) {
    base.Write("models/body.mdx", Mdx(3, 2));
    ModelPart part = Get("models/body.mdx");
    // The part holds table positions counted from 1, leaving 0 to mean "no bounds": object 1 has
    // the number 2 and its boxes are in bounds_table[1].
    EXPECT_EQ(part.object_bounds[0], 1);
    EXPECT_EQ(part.object_bounds[1], 2);
    EXPECT_EQ(part.object_bounds[2], 0);
    ASSERT_NE(part.bounds_file, nullptr);
    EXPECT_STREQ(part.bounds_file, "models/body.mdx");
    EXPECT_EQ(fake::bounds_count, 2);

    // The boxes of object 1, frame 2.
    const ObjectBoundsFrame* box = ObjectBounds_Frame(fake::bounds_table[1], 2);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mins, (Vector3{1, 2, 0}));
    EXPECT_EQ(box->maxs, (Vector3{1, 2, 1}));
    EXPECT_EQ(ObjectBounds_Frame(fake::bounds_table[1], 3), nullptr);   // no fourth frame

    // Asked again (the file gone meanwhile): the same numbers, no new entries.
    base.Write("models/body.mdx", "");
    ModelPart again = Get("models/body.mdx");
    EXPECT_EQ(again.object_bounds[0], 1);
    EXPECT_EQ(again.object_bounds[1], 2);
    EXPECT_EQ(fake::bounds_count, 2);

    // Emptied by the game's clear: read afresh.
    base.Write("models/body.mdx", Mdx(3, 2));
    fake::services.clear_object_bounds();
    ModelPart fresh = Get("models/body.mdx");
    // The clear makes the file be read again but leaves the fake's bounds_count at 2, so the new
    // entries are numbers 3 and 4.
    EXPECT_EQ(fresh.object_bounds[0], 3);
    EXPECT_EQ(fake::bounds_count, 4);
}

TEST_F(SvObjectBounds, MissingFileCostsOnlyTheBounds) {
    ModelPart part = Get("models/none.mdx");
    EXPECT_EQ(part.object_bounds[0], 0);
    EXPECT_EQ(part.bounds_file, nullptr);
    EXPECT_NE(fake::console.find("MDX_GetObjectBounds: Unable to find MDX file \"models/none.mdx\"\n"
                                 "Using simple collision detection.\n\n"),
              std::string::npos);
}

TEST_F(SvObjectBounds, BadFilesAreRefusedWhole) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each image breaks one rule. Nine objects are refused although all nine boxes are present.
    // "frames past the end" claims 2,000,000 boxes and stores two. In "count overflow" 0x7fffffff
    // * 8 is 17179869176, which does not fit in 32 bits.
    const Case cases[] = {
        {"short header", std::string(40, '\0')},
        {"nine objects", Mdx(1, 9)},
        {"negative objects", Mdx(1, -1)},
        {"negative frames", Mdx(-1, 1)},
        {"negative offset", Mdx(1, 1, -4)},
        {"offset past the end", Mdx(1, 1, 1 << 30)},
        {"frames past the end", Mdx(1000000, 2, 23 * 4, 2, 1)},
        {"count overflow", Mdx(0x7fffffff, 8, 23 * 4, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("models/") + c.name + ".mdx";
        base.Write(file, c.bytes);
        ModelPart part{};
        // A nonzero start value shows that a refusal really clears the numbers instead of leaving
        // them as they were.
        part.object_bounds[0] = 77;
        fake::services.get_object_bounds(file.c_str(), &part);
        for (int32_t n : part.object_bounds) EXPECT_EQ(n, 0);
        EXPECT_EQ(fake::bounds_count, 0);
    }
}

TEST_F(SvObjectBounds, TableNeverPassesItsEntries) {
    // 2047 entries used: a two-object file would need one too many.
    fake::bounds_count = MAX_OBJECT_BOUNDS - 1;
    base.Write("models/two.mdx", Mdx(1, 2));
    ModelPart part = Get("models/two.mdx");
    EXPECT_EQ(part.object_bounds[0], 0);
    // Neither object got an entry: the room is checked for the whole file, not object by object.
    EXPECT_EQ(fake::bounds_count, MAX_OBJECT_BOUNDS - 1);
    EXPECT_NE(fake::console.find("MDX_GetObjectBounds: Out of ObjectBounds items\n\n"), std::string::npos);
    // A one-object file takes the last entry.
    base.Write("models/one.mdx", Mdx(1, 1));
    part = Get("models/one.mdx");
    // Numbers count from 1, so the last entry, at index MAX_OBJECT_BOUNDS - 1, is reported as
    // MAX_OBJECT_BOUNDS.
    EXPECT_EQ(part.object_bounds[0], MAX_OBJECT_BOUNDS);
    EXPECT_EQ(fake::bounds_count, MAX_OBJECT_BOUNDS);
    EXPECT_NE(fake::bounds_table[MAX_OBJECT_BOUNDS - 1], nullptr);
    // A counter the game left out of range is not trusted.
    fake::bounds_count = -5;
    base.Write("models/three.mdx", Mdx(1, 1));
    EXPECT_EQ(Get("models/three.mdx").object_bounds[0], 0);
}

TEST_F(SvObjectBounds, CacheHoldsAtMost256Files) {
    for (int i = 0; i < MAX_OBJECT_BOUNDS_CACHE; ++i) {
        const std::string name = "models/m" + std::to_string(i) + ".mdx";
        base.Write(name, Mdx(1, 1));
        // With one object per file, file i takes entry i + 1. The table still has room after the
        // loop, so the next refusal can only come from the limit on files.
        ASSERT_EQ(Get(name.c_str()).object_bounds[0], i + 1);
    }
    base.Write("models/last.mdx", Mdx(1, 1));
    EXPECT_EQ(Get("models/last.mdx").object_bounds[0], 0);
    EXPECT_NE(fake::console.find("MDX_GetObjectBounds: Reached MAX_MODELS limit, unable to load object-bounds\n\n"),
              std::string::npos);
}

}  // namespace
