// Every prop's models as the sample game ships them stand where the prop's
// box says: each classname is spawned on the fake engine at yaw 0, and the
// frame-0 bounds of each model it shows (a single model or every part, and
// its companions') lie inside the entity's box, the lowest of them resting on
// the box's bottom. Props without a box stand on their origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "support/game_fixture.h"

namespace {

const std::string STAGE = BV_CONTENT_STAGE;

// How far a model may stray from its box: the models store positions as
// bytes scaled over the model's size, so a few tenths of a unit are rounding.
constexpr float TOLERANCE = 1.0f;

struct Bounds {
    bool ok = false;
    float mins[3] = {1e9f, 1e9f, 1e9f};
    float maxs[3] = {-1e9f, -1e9f, -1e9f};

    void Add(const float* lo, const float* hi) {
        for (int i = 0; i < 3; ++i) {
            mins[i] = std::min(mins[i], lo[i]);
            maxs[i] = std::max(maxs[i], hi[i]);
        }
        ok = true;
    }
    std::string Text() const {
        std::ostringstream s;
        s << "(" << mins[0] << " " << mins[1] << " " << mins[2] << ")-(" << maxs[0] << " " << maxs[1] << " "
          << maxs[2] << ")";
        return s.str();
    }
};

int32_t Word(const std::vector<char>& bytes, size_t word) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + word * 4, 4);
    return v;
}

// A frame's bounds of a staged model: an .mdx's object-bounds records, an
// .md2's vertices.
Bounds FrameBounds(const std::string& pack_path, int frame = 0) {
    Bounds b;
    std::ifstream in(STAGE + "/" + pack_path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 23 * 4 && std::memcmp(bytes.data(), "BVMX", 4) == 0) {
        const int32_t frames = Word(bytes, 9);
        const int32_t objects = Word(bytes, 12);
        const int32_t at = Word(bytes, 20);
        if (frames <= 0 || objects <= 0 || at < 0 || frame < 0 || frame >= frames ||
            static_cast<size_t>(at) + static_cast<size_t>(frames) * static_cast<size_t>(objects) * 24 > bytes.size()) {
            return b;
        }
        for (int32_t o = 0; o < objects; ++o) {
            float box[6];
            std::memcpy(box, bytes.data() + at + (static_cast<size_t>(o) * static_cast<size_t>(frames) + size_t(frame)) * 24,
                        24);
            b.Add(box, box + 3);
        }
        return b;
    }
    if (bytes.size() >= 17 * 4 && std::memcmp(bytes.data(), "BVM2", 4) == 0) {
        const int32_t vertices = Word(bytes, 6);
        const int32_t frames = Word(bytes, 10);
        const int32_t frame_size = Word(bytes, 4);
        if (vertices <= 0 || frames <= 0 || frame < 0 || frame >= frames || frame_size < 40 + 4 * vertices) {
            return b;
        }
        const size_t at = static_cast<size_t>(Word(bytes, 14)) + static_cast<size_t>(frame) * size_t(frame_size);
        if (at + 40 + 4 * static_cast<size_t>(vertices) > bytes.size()) {
            return b;
        }
        float scale[3];
        float translate[3];
        std::memcpy(scale, bytes.data() + at, 12);
        std::memcpy(translate, bytes.data() + at + 12, 12);
        for (int32_t v = 0; v < vertices; ++v) {
            float p[3];
            for (int i = 0; i < 3; ++i) {
                const auto byte = static_cast<uint8_t>(bytes[at + 40 + static_cast<size_t>(v) * 4 + size_t(i)]);
                p[i] = byte * scale[i] + translate[i];
            }
            b.Add(p, p);
        }
    }
    return b;
}

// The frames a staged model holds (0: no such model).
int FrameCount(const std::string& pack_path) {
    std::ifstream in(STAGE + "/" + pack_path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 23 * 4 && std::memcmp(bytes.data(), "BVMX", 4) == 0) return Word(bytes, 9);
    if (bytes.size() >= 17 * 4 && std::memcmp(bytes.data(), "BVM2", 4) == 0) return Word(bytes, 10);
    return 0;
}

// Every prop classname that shows models of its own (the display actors
// that wear the characters' models are the characters' business), with the
// keys it needs to show them.
const char* const CLASSNAMES[] = {
    "cast_punk_window", "misc_fidelA", "misc_fenwix_fidel_mdx_tga", "misc_car", "elps",
    "props_trashcanA", "props_trashcan_fall", "props_hydrant", "props_antenna1a", "props_antenna1b",
    "props_antenna1c", "props_antenna2a", "props_antenna2b", "props_antenna2c", "props_antenna3a",
    "props_antenna3b", "props_antenna3c", "props_fan", "props_phone", "props_aircon", "props_tablesetA",
    "props_radio", "cast_buma", "cast_bumb", "props_chair", "props_extinguisherA", "props_extinguisherB",
    "props_motorcycle", "props_ammocrate_bust", "props_shelf", "props_mattressA", "props_mattressB",
    "props_mattressC", "props_tv", "props_trash", "props_wall_fall", "props_trashbottle", "props_trashwall",
    "props_trashpaper", "props_trashcorner", "props_trashbottle_vert", "props_motorcycle_runaway",
    "props_shelf_fall", "props_rat", "props_shelfB_fall", "props_roof_vent", "props2_truck_die",
    "props_cola_machine", "props_cig_machine", "props2_barrels_fallA", "props2_barrels_fallB",
    "props2_clubcouch", "props2_clubchair", "props2_vaseA", "props2_vaseB", "props2_chair_conf",
    "props2_shelf_metal_A_fall", "props2_shelf_metal_B_fall", "props2_deadguy", "props2_chair_push",
    "props_crate_bust_32", "props_crate_bust_48", "props_crate_bust_64", "props2_flag", "props2_fish",
    "props2_wall_fish", "props2_barrels_fall_ST", "props2_sign", "props2_lighthouse_beam", "props2_boat",
    "props2_buoy", "props2_buoy_side", "props2_deadguy_underwater", "props2_buoy_animate", "props2_gargoyle",
    "props2_clothesline", "props2_plant_XL", "props2_plant_SM", "props2_boatphone", "props2_ashtray",
    "props2_lunch", "props2_deadgal_headless", "props2_plant_bush", "props2_boat_animate",
    "props2_helicopter_animate", "props2_car_animate", "props2_car_topdown", "props2_car_topup",
    "props2_plant_fern", "props2_pinball_machine", "props2_barrels_PV_A", "props2_barrels_PV_B",
    "props2_barrels_PV_C", "props2_barrels_PV_D", "props2_barrels_PV_E", "props2_barrels_PV_F",
    "props2_air_train", "props3_dead_louie", "props3_cut_boss_player_animate", "props3_deco_fixture",
    "props3_cut_boss_chick_animate", "props3_cut_train_run_animate", "props3_cut_A_animate",
    "props3_cut_B_animate", "props3_cut_C_animate", "props3_cut_D_animate", "props3_cash_counter_animate",
    "props3_decanter", "props3_whiskey_glass", "props3_barrels_fall_nikki_A", "props3_barrels_fall_nikki_B",
    "props3_cut_run_to_car_animate", "props3_cut_final_animate", "props3_cash", "props3_cut_truck_driver",
    "props3_cut_pinball_guy_animate",
};

// The pushed chair's box holds its seat and legs; its back rises above.
const char* const RISE_ABOVE_THEIR_BOX[] = {"props2_chair_push"};

// The flag's three models by spawnflags.
const char* const FLAG_SPAWNFLAGS[] = {"0", "8", "12"};

class PropModelsContent : public GameTest {
protected:
    std::string ModelName(int index) const {
        const auto& models = Fake().models;
        return index > 0 && index <= static_cast<int>(models.size()) ? models[static_cast<size_t>(index - 1)] : "";
    }

    // The models an entity shows: its own and its parts'. Paths in the pack
    // ignore case; the staged files are lower case.
    std::vector<std::string> Shown(const Edict* e) const {
        std::vector<std::string> paths;
        auto add = [&](int index) {
            std::string path = ModelName(index);
            // Inline models and the view weapons are not the props'; nor is
            // the lighthouse's spark carrier, which wears a shell casing.
            if (path.empty() || path[0] == '*' || path[0] == '#' || path.starts_with("models/weapons/")) return;
            std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
            paths.push_back(path);
        };
        add(e->s.model_index);
        for (int p = 0; p < e->s.part_count; ++p) add(e->s.parts[p].model_index);
        return paths;
    }

    // Spawns one prop at the origin at yaw 0 and checks every model that it
    // and its companions show against its box.
    void Check(const char* classname, const std::vector<std::pair<std::string, std::string>>& keys) {
        Restart({});
        auto all = keys;
        all.emplace_back("origin", "0 0 0");
        all.emplace_back("angles", "0 0 0");
        Spawn(WORLD_BLOCK + EntityBlock(classname, all));
        Edict* prop = FindClass(classname);
        ASSERT_NE(prop, nullptr);
        // A prop without a box stands on its origin: only the floor is checked.
        const bool boxed = prop->mins[0] < prop->maxs[0] && prop->mins[2] < prop->maxs[2];
        const bool rises = std::any_of(std::begin(RISE_ABOVE_THEIR_BOX), std::end(RISE_ABOVE_THEIR_BOX),
                                       [&](const char* name) { return std::strcmp(name, classname) == 0; });
        Bounds whole;
        int models = 0;
        for (int n = 1; n < exports->num_edicts; ++n) {
            Edict* e = Ent(n);
            if (!e->in_use || (e != prop && e->owner != prop && prop->handle != e && prop->handle2 != e &&
                               std::string(e->classname ? e->classname : "") != "prop_part")) {
                continue;
            }
            for (const std::string& path : Shown(e)) {
                SCOPED_TRACE(path);
                const Bounds b = FrameBounds(path);
                ASSERT_TRUE(b.ok) << "no model at " << STAGE << "/" << path;
                ++models;
                whole.Add(b.mins, b.maxs);
                if (boxed) {
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_GE(b.mins[i], prop->mins[i] - TOLERANCE) << "axis " << i << ": " << b.Text();
                        if (i < 2 || !rises) {
                            EXPECT_LE(b.maxs[i], prop->maxs[i] + TOLERANCE) << "axis " << i << ": " << b.Text();
                        }
                    }
                } else {
                    EXPECT_GE(b.mins[2], -TOLERANCE) << "below the origin: " << b.Text();
                }
            }
        }
        ASSERT_GT(models, 0) << "shows no model";
        const float floor = boxed ? prop->mins[2] : 0.0f;
        EXPECT_NEAR(whole.mins[2], floor, TOLERANCE) << "the lowest model " << whole.Text() << " does not rest on "
                                                     << floor;
        if (boxed) {
            // Not a token block in a big box: the models reach the box's top
            // and fill at least half its width each way.
            if (!rises) {
                EXPECT_NEAR(whole.maxs[2], prop->maxs[2], TOLERANCE) << whole.Text();
            }
            for (int i = 0; i < 2; ++i) {
                EXPECT_GE(whole.maxs[i] - whole.mins[i], 0.5f * (prop->maxs[i] - prop->mins[i]))
                    << "axis " << i << ": " << whole.Text();
            }
        }
    }
};

TEST_F(PropModelsContent, EveryPropsModelsStandInItsBox) {
    for (const char* classname : CLASSNAMES) {
        SCOPED_TRACE(classname);
        Check(classname, {});
    }
    for (const char* flags : FLAG_SPAWNFLAGS) {
        SCOPED_TRACE(std::string("props2_flag spawnflags ") + flags);
        Check("props2_flag", {{"spawnflags", flags}});
    }
}

// A prop whose loop or animation runs on its model finds every frame it
// plays in the model's file.
TEST_F(PropModelsContent, LoopingPropsModelsHoldEveryFrameTheyPlay) {
    struct Case {
        const char* classname;
        int last;
    };
    for (const Case& c : {Case{"props_aircon", 18}, Case{"props2_clothesline", 19}, Case{"props2_flag", 39},
                          Case{"props2_sign", 40}, Case{"props2_buoy_animate", 49}, Case{"props_fan", 18},
                          Case{"props_roof_vent", 11}, Case{"props2_deadguy_underwater", 39}}) {
        SCOPED_TRACE(c.classname);
        Restart({});
        Spawn(WORLD_BLOCK + EntityBlock(c.classname, {{"origin", "0 0 0"}}));
        Edict* prop = FindClass(c.classname);
        ASSERT_NE(prop, nullptr);
        for (const std::string& path : Shown(prop)) {
            EXPECT_GT(FrameCount(path), c.last) << path;
        }
    }
}

// The bike that rides away with the battery, and its rider: played as the
// game plays it, every part goes forward (the way the bike faces, down the
// street from where the parked bike stood) over its frames, all parts
// together on every frame, and ends hundreds of units on; only the rider's
// limbs stir on the way.
TEST_F(PropModelsContent, TheRideAwayBikeAndItsRiderRideOffTogether) {
    Restart({});
    SpawnWorld();
    Edict* bike = ED_Alloc();
    ASSERT_TRUE(Prop_MakeRideAwayBike(bike));
    const std::vector<std::string> parts = Shown(bike);
    ASSERT_EQ(parts.size(), 5u);
    // The frames it shows: from the one it is made with to the last before it goes.
    int last = bike->s.frame;
    for (int thinks = 0; bike->in_use && thinks < 400; ++thinks) {
        last = bike->s.frame;
        RunFrames(1);
    }
    ASSERT_FALSE(bike->in_use) << "the ride never ends";
    ASSERT_GT(last, 100);
    // The bike's forward in its model is +x; where each part's middle has
    // gone since frame 0, against the bike's own.
    constexpr float kLimbs = 4.0f;   // a rider's swinging arm or leg
    const auto middle = [](const Bounds& b, int i) { return 0.5f * (b.mins[i] + b.maxs[i]); };
    std::vector<Bounds> start;
    for (const std::string& path : parts) {
        start.push_back(FrameBounds(path, 0));
        ASSERT_TRUE(start.back().ok) << "no model at " << STAGE << "/" << path;
    }
    const std::string& moto = parts[1];
    ASSERT_EQ(moto, "models/props/ride/moto.mdx");
    float was = 0;
    for (int frame = 1; frame <= last; ++frame) {
        const Bounds b = FrameBounds(moto, frame);
        ASSERT_TRUE(b.ok) << moto << " has no frame " << frame;
        float gone[3];
        for (int i = 0; i < 3; ++i) gone[i] = middle(b, i) - middle(start[1], i);
        EXPECT_GE(gone[0], was) << "the bike rolls back on frame " << frame;
        EXPECT_NEAR(gone[1], 0, 1.0f) << "the bike leaves its line on frame " << frame;
        EXPECT_NEAR(gone[2], 0, 1.0f) << "the bike leaves the ground on frame " << frame;
        was = gone[0];
        for (size_t p = 0; p < parts.size(); ++p) {
            const Bounds part = FrameBounds(parts[p], frame);
            ASSERT_TRUE(part.ok) << parts[p] << " has no frame " << frame;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(middle(part, i) - middle(start[p], i), gone[i], kLimbs)
                    << parts[p] << " parts from the bike on frame " << frame << ", axis " << i;
            }
        }
    }
    EXPECT_GE(was, 512.0f) << "the bike has not ridden off by its last frame " << last;
}

}  // namespace
