// The characters' models as the sample game ships them: every type's parts
// hold one frame past its highest move frame, their object bounds follow the
// pose (crouched lower, dead lower still), and every character of the test
// hall plays only frames its models have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/save/save_layout.h"
#include "game/services/cast_routines.h"
#include "support/cm_world.h"
#include "support/game_fixture.h"

namespace {

// Root folder of the staged game content, fixed at build time through the BV_CONTENT_STAGE macro.
// The paths built on it add their own leading slash.
const std::string STAGE = BV_CONTENT_STAGE;

// What ReadMdx keeps of a model. `ok` turns true only after the header and the bounds block have
// passed their checks, so test it before using the other fields.
struct Mdx {
    bool ok = false;
    int32_t frames = 0;
    int32_t objects = 0;
    std::vector<float> bounds;   // per object, per frame: mins xyz, maxs xyz

    // The highest top of any object on a frame.
    float Top(int frame) const {
        // The starting value lies far below a real model, so a model without objects would report
        // -1e9 instead of a plausible height.
        float top = -1e9f;
        for (int o = 0; o < objects; ++o) {
            // The bounds run object by object, with all frames of one object together, and offset
            // 5 is the maximum z. With 930 frames, object 1 on frame 2 is read at (930 + 2) * 6 +
            // 5 = 5597.
            top = std::max(top, bounds[static_cast<size_t>((o * frames + frame) * 6 + 5)]);
        }
        return top;
    }
};

// `word` counts 4-byte units, so word 9 starts at byte 36. There is no range check here: the
// caller must have checked the size first. The copy avoids an unaligned read.
int32_t Word(const std::vector<char>& bytes, size_t word) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + word * 4, 4);
    return v;
}

// A file that can't be opened yields no bytes and fails the size check, so a missing model and a
// damaged one both come back with `ok` false.
Mdx ReadMdx(const std::string& pack_path) {
    Mdx m;
    std::ifstream in(STAGE + "/" + pack_path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is tested first so that the compare and the reads of words 9, 12 and 20 stay inside
    // the buffer of at least 92 bytes.
    if (bytes.size() < 23 * 4 || std::memcmp(bytes.data(), "BVMX", 4) != 0) {
        return m;
    }
    m.frames = Word(bytes, 9);
    m.objects = Word(bytes, 12);
    // Unlike the indices passed to Word, this value is a byte offset from the start of the file.
    const int32_t at = Word(bytes, 20);
    const size_t count = static_cast<size_t>(m.frames) * static_cast<size_t>(m.objects) * 6;
    // The signs are tested before the size: a negative count cast to size_t above would be
    // meaningless, and the short circuit keeps it from being used.
    if (m.frames <= 0 || m.objects <= 0 || at < 0 || static_cast<size_t>(at) + count * 4 > bytes.size()) {
        return m;
    }
    m.bounds.resize(count);
    std::memcpy(m.bounds.data(), bytes.data() + at, count * 4);
    m.ok = true;
    return m;
}

// Poses to compare for one type. Equal `stand` and `crouched` frames mean the type has no separate
// crouch to test.
struct TypeModels {
    const char* folder;
    int highest;       // the type's highest move frame
    int stand;         // a standing frame
    int crouched;      // a crouched (or seated) frame
    int dead;          // the last frame of a death
};
constexpr TypeModels TYPES[] = {
    {"bitch", 929, 0, 860, 644},     {"bum_sit", 237, 0, 0, 237},     {"enemy_dog", 164, 0, 0, 130},
    {"punk", 869, 0, 500, 438},      {"runt", 967, 0, 710, 680},      {"shorty", 650, 0, 500, 354},
    {"thug", 724, 0, 580, 550},      {"thug_sit", 983, 420, 860, 845}, {"whore", 983, 0, 480, 352},
};

TEST(CharacterModelsContent, EveryPartHoldsItsTypesFramesAndFollowsThePose) {
    for (const TypeModels& type : TYPES) {
        const std::string folder = std::string("models/actors/") + type.folder;
        int parts = 0;
        for (const auto& entry : std::filesystem::directory_iterator(STAGE + "/" + folder)) {
            if (entry.path().extension() != ".mdx") {
                continue;
            }
            const std::string path = folder + "/" + entry.path().filename().string();
            const Mdx m = ReadMdx(path);
            ASSERT_TRUE(m.ok) << path;
            // Frames count from 0, so a highest frame of 869 needs 870 frames. Each part must
            // match exactly, since the parts of one character are shown on the same frame number.
            EXPECT_EQ(m.frames, type.highest + 1) << path;
            ++parts;
        }
        // Without this a folder holding no models would pass, as the loop would have checked
        // nothing.
        EXPECT_GE(parts, 1) << folder;
        for (const char* skin : {"001.tga", "001p1.tga", "001p2.tga"}) {
            EXPECT_TRUE(std::filesystem::exists(STAGE + "/" + folder + "/" + skin)) << folder << "/" << skin;
        }
        // The dog has no head part, so its own model stands in. For the others the head shows how
        // high the pose reaches.
        const std::string head = folder + (std::strcmp(type.folder, "enemy_dog") == 0 ? "/enemy_dog.mdx" : "/head.mdx");
        const Mdx m = ReadMdx(head);
        ASSERT_TRUE(m.ok) << head;
        // For bum_sit and enemy_dog both frames are 0, and a frame can't be lower than itself.
        if (type.crouched != type.stand) {
            EXPECT_LT(m.Top(type.crouched), m.Top(type.stand) - 10.0f) << head << ": crouched";
        }
        EXPECT_LT(m.Top(type.dead), m.Top(type.stand) - 15.0f) << head << ": lying";
        EXPECT_LT(m.Top(type.dead), m.Top(type.crouched)) << head << ": lying below crouching";
    }
}

class CharacterHallTest : public GameTest {
protected:
    // The map must be loaded before its entity text is handed to Spawn. The restart with the new
    // settings comes before both, and the two frames at the end let the spawned characters start
    // before they are examined.
    void SetUp() override {
        GameTest::SetUp();
        Restart({{"maxclients", "2"}, {"coop", "1"}});
        CmWorld_Load(STAGE + "/maps/chartest.bsp");
        CmWorld_ClearLinks();
        Spawn(CM_EntityText(), "chartest");
        RunFrames(2);
    }
};

TEST_F(CharacterHallTest, EveryCharacterPlaysOnlyFramesItsModelsHave) {
    int characters = 0;
    // One past the highest frame of all types: 983 + 1 = 984 with the present table.
    int highest_count = 0;
    for (const TypeModels& type : TYPES) {
        highest_count = std::max(highest_count, type.highest + 1);
    }
    // Entity 0 is the world, so the search starts at 1. Free slots, entities without the character
    // flag and players are passed over.
    for (int i = 1; i < exports->num_edicts; ++i) {
        const Edict* e = Ent(i);
        if (!e->in_use || !(e->server_flags & SERVER_FLAG_CHARACTER) || e->client) {
            continue;
        }
        ++characters;
        // Ends up as the frame count of the character's shortest part, because a move has to fit
        // all of them. If the value is unchanged after the loop, the character had no parts.
        int frames = 1 << 30;
        for (const ModelPart& part : e->s.parts) {
            if (part.model_index <= 0) {
                continue;
            }
            // Model indices start at 1 and 0 marks an unused part, so index 1 is the first name in
            // the list.
            const std::string& name = Fake().models[static_cast<size_t>(part.model_index - 1)];
            const Mdx m = ReadMdx(name);
            ASSERT_TRUE(m.ok) << e->classname << ": " << name;
            frames = std::min(frames, m.frames);
        }
        ASSERT_LT(frames, 1 << 30) << e->classname << ": no parts";
        const CastMove* const moves[] = {
            e->currentmove,        e->move_stand,         e->move_crstand,           e->move_run,
            e->move_runwalk,       e->move_crwalk,        e->move_jump,              e->move_crouch_down,
            e->move_stand_up,      e->move_avoid_walk,    e->move_avoid_run,         e->move_avoid_reverse_walk,
            e->move_avoid_reverse_run, e->move_avoid_crwalk, e->move_lside_step,     e->move_rside_step,
            e->move_start_climb,   e->move_end_climb,     e->move_evade,             e->move_stand_evade};
        for (const CastMove* move : moves) {
            if (!move) {
                continue;
            }
            // Taking the smaller and the larger end also covers a move whose first frame is above
            // its last.
            EXPECT_GE(std::min(move->first_frame, move->last_frame), 0) << e->classname;
            EXPECT_LT(std::max(move->first_frame, move->last_frame), frames) << e->classname;
        }
        EXPECT_LT(e->s.frame, frames) << e->classname;
    }
    EXPECT_EQ(characters, 37) << "one of every variant in the hall";
    // No registered move reaches past the longest character model.
    for (int n = 1; n <= Move_Count(); ++n) {
        const CastMove* move = Move_ByNumber(n);
        ASSERT_NE(move, nullptr) << n;
        EXPECT_LT(std::max(move->first_frame, move->last_frame), highest_count) << "move " << n;
    }
}

}  // namespace
