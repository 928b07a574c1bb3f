// Every move of the thug, the runt and the bitch plays only frames that each
// of its type's staged models has (the frame count is word 9 of an .mdx).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/characters/cast_bitch.h"
#include "game/characters/cast_runt.h"
#include "game/characters/cast_thug.h"

namespace {

const std::string STAGE = BV_CONTENT_STAGE;

// The frame count of a staged model; -1 when the file is missing or no model.
int32_t FrameCount(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char header[40] = {};
    if (!in.read(header, sizeof(header)) || std::memcmp(header, "BVMX", 4) != 0) {
        return -1;
    }
    int32_t frames = 0;
    std::memcpy(&frames, header + 9 * 4, 4);
    return frames;
}

TEST(FighterModelsContent, EveryMoveStaysInsideEveryModelOfItsType) {
    struct Type {
        const char* folder;
        const CastMove* moves;
        int count;
    };
    const Type types[] = {
        {"thug", CAST_THUG_MOVES, THUG_MOVE_COUNT},
        {"runt", CAST_RUNT_MOVES, RUNT_MOVE_COUNT},
        {"bitch", CAST_BITCH_MOVES, BITCH_MOVE_COUNT},
    };
    for (const Type& type : types) {
        const std::filesystem::path folder = STAGE + "/models/actors/" + type.folder;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int models = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".mdx") {
                continue;
            }
            const int32_t frames = FrameCount(entry.path());
            ASSERT_GT(frames, 0) << entry.path();
            ++models;
            for (int m = 0; m < type.count; ++m) {
                const CastMove& move = type.moves[m];
                EXPECT_GE(std::min(move.first_frame, move.last_frame), 0) << type.folder << " move " << m;
                EXPECT_LT(std::max(move.first_frame, move.last_frame), frames)
                    << type.folder << " move " << m << " in " << entry.path().filename();
            }
        }
        EXPECT_GE(models, 3) << folder << ": head, legs and body at least";
    }
}

}  // namespace
