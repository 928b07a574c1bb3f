// The gun carriers' moves against the models the content build makes: every
// frame a move plays exists in each of the type's models (the frame count is
// word 9 of the model file's header).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "game/characters/cast_punk.h"
#include "game/characters/cast_shorty.h"
#include "game/characters/cast_whore.h"

namespace {

// The frame count of a built model, -1 when the file is missing or short.
int FrameCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[40] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof(header))) {
        return -1;
    }
    return static_cast<int>(static_cast<uint32_t>(header[36]) | static_cast<uint32_t>(header[37]) << 8 |
                            static_cast<uint32_t>(header[38]) << 16 | static_cast<uint32_t>(header[39]) << 24);
}

TEST(CastGunsContent, EveryMoveFrameLiesInsideEveryModelOfItsType) {
    struct Type {
        const char* folder;
        const CastMove* moves;
        int count;
    };
    const Type types[] = {
        {"punk", CAST_PUNK_MOVES.data(), PUNK_MOVE_COUNT},
        {"shorty", CAST_SHORTY_MOVES.data(), SHORTY_MOVE_COUNT},
        {"whore", CAST_WHORE_MOVES.data(), WHORE_MOVE_COUNT},
    };
    for (const Type& t : types) {
        for (const char* file : {"head.mdx", "legs.mdx", "body.mdx", "shotgun.mdx", "tommygun.mdx", "hmg.mdx",
                                 "rocket_lnch.mdx", "flamethrower.mdx", "grenade_lnch.mdx"}) {
            const std::string path = std::string(BV_CONTENT_STAGE) + "/models/actors/" + t.folder + "/" + file;
            const int frames = FrameCount(path);
            ASSERT_GT(frames, 0) << path << " is missing or not a model";
            for (int m = 0; m < t.count; ++m) {
                const CastMove& move = t.moves[m];
                EXPECT_LT(std::max(move.first_frame, move.last_frame), frames) << path << " move " << m;
                EXPECT_GE(std::min(move.first_frame, move.last_frame), 0) << path << " move " << m;
            }
        }
    }
}

}  // namespace
