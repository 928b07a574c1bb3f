// The props level saved on a dedicated server while a wooden crate is in
// the middle of its burst, then loaded: the burst goes on from where it was
// saved. The crate's frames and fade and its pieces (their models, where they
// fly and lie, their fade) are compared frame by frame with the frames a
// player saw after the save, and the crate and its pieces are gone at the
// end as they were unsaved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/props_play.h"
#include "shared/config_strings.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

using namespace props_play;

// The 32-unit wooden crate of the pushable room (no item, so it bursts into
// pieces) with its last bursting frame.
constexpr float kCrate[2] = {480, 80};
constexpr int kLastBurstFrame = 18;
constexpr const char* kBursting = "models/props/crate/crate32_1.mdx";

bool IsPiece(const TestClient& c, const EntityState& e) {
    if (e.model_index <= 0 || e.model_index == SEGMENTED_MODEL_INDEX) return false;
    return ModelName(c, e.model_index).rfind("models/props/stuff/piece", 0) == 0;
}

// What a frame shows of the burst: the crate (while it is one) and every
// wooden piece, by entity number, with the model names they show.
struct Look {
    Vector3 origin{};
    Vector3 angles{};
    std::string model;
    int frame = 0;
    int effects = 0;
    int light_flags = 0;
    int solid = 0;
};

struct Shot {
    int number = 0;
    std::map<int, Look> burst;
};

Look LookOf(const TestClient& c, const EntityState& e) {
    Look l;
    l.origin = e.origin;
    l.angles = e.angles;
    l.model = e.part_count > 0 ? ModelName(c, e.parts[0].model_index) : ModelName(c, e.model_index);
    l.frame = e.frame;
    l.effects = e.effects;
    l.light_flags = e.light_flags;
    l.solid = e.solid;
    return l;
}

Shot TakeShot(const TestClient& c, int crate) {
    Shot s;
    s.number = c.LastFrame().number;
    for (const EntityState& e : c.LastFrame().entities) {
        const bool is_crate = e.number == crate && e.part_count > 0 &&
                              ModelName(c, e.parts[0].model_index).rfind("models/props/crate/", 0) == 0;
        if (is_crate || IsPiece(c, e)) s.burst[e.number] = LookOf(c, e);
    }
    return s;
}

std::string Seen(const TestClient& c) {
    std::string text;
    for (const EntityState& e : c.LastFrame().entities) {
        const int index = e.part_count > 0 ? e.parts[0].model_index : e.model_index;
        text += " #" + std::to_string(e.number) + " " + (index > 0 && index < 256 ? ModelName(c, index) : "") +
                " (" + std::to_string(int(e.origin[0])) + " " + std::to_string(int(e.origin[1])) + ")";
    }
    return text;
}

// A piece that lands on another entity is pushed off it at a random speed,
// and the game's random numbers are not part of a save: such a piece comes
// to rest a little apart from where the unsaved game left it (a quarter unit
// in the runs seen). So the pieces' places are compared within 32 units and
// their turning not at all; which pieces there are, their models and fade,
// and everything of the crate, exactly.
constexpr float kPieceSlack = 32.0f;

bool SameLook(const Look& a, const Look& b) {
    const bool is_piece = a.model.rfind("models/props/stuff/piece", 0) == 0;
    bool near = true;
    for (int k = 0; k < 3; ++k) near = near && std::fabs(a.origin[k] - b.origin[k]) <= (is_piece ? kPieceSlack : 0.0f);
    return near && (is_piece || a.angles == b.angles) && a.model == b.model && a.frame == b.frame &&
           a.effects == b.effects && a.light_flags == b.light_flags && a.solid == b.solid;
}

std::string Describe(int number, const Look& l) {
    std::ostringstream out;
    out << "#" << number << " " << l.model << " at (" << l.origin[0] << " " << l.origin[1] << " " << l.origin[2]
        << ") frame " << l.frame << " effects " << l.effects << " light flags " << l.light_flags;
    return out.str();
}

// The first difference between two shots, "" when they agree.
std::string Difference(const Shot& want, const Shot& got) {
    for (const auto& [number, w] : want.burst) {
        const auto g = got.burst.find(number);
        if (g == got.burst.end()) return "missing " + Describe(number, w);
        if (!SameLook(w, g->second)) return Describe(number, g->second) + ", want " + Describe(number, w);
    }
    for (const auto& [number, g] : got.burst) {
        if (!want.burst.count(number)) return "extra " + Describe(number, g);
    }
    return "";
}

class PropsSaveProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        // Both ways: the library's entity budget, cut by the crowded frames of
        // the sign-on after the load, rises again as frames leave room.
        PlaceProgram(base.root);
        PlaceGameLibrary(base);
    }

    // The player sends a move each turn (made afresh by `step`) and the
    // server's output is read (a full pipe would stop it) until `done`.
    template <class Step, class Predicate>
    bool Play(TestClient& c, Step step, Predicate done, int timeout_ms = kEventMs) {
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                UserCommand cmd = StillMove();
                step(cmd);
                c.SendMove(cmd);
                return done();
            },
            timeout_ms);
    }

    bool WalkTo(TestClient& c, float x, float y) {
        return Play(c, [&](UserCommand& cmd) { HeadToward(c, x, y, kWalkPace, cmd); }, [&] { return Reached(c, x, y); });
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
};

TEST_F(PropsSaveProgram, ACrateSavedMidBurstGoesOnFrameForFrameAfterTheLoad) {
    ServerProcess host(base.root, {"+set", "developer", "1", "+set", "coop", "1", "+set", "maxclients", "2",
                                   "+map", "props1"});
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    auto ann = std::make_unique<TestClient>("ann");
    ASSERT_TRUE(ann->Connect(server->Port(), Userinfo("ann"), kConnectMs)) << ann->Error() << "\n"
                                                                          << server->Output();
    ann->SendString("give all");
    ann->SendString("use Pistol");
    for (const auto& spot : kWayEast) {
        ASSERT_TRUE(WalkTo(*ann, spot[0], spot[1]))
            << "on the way to " << spot[0] << " " << spot[1] << ", at " << PlayerOrigin(*ann)[0] << " "
            << PlayerOrigin(*ann)[1] << "\n" << server->Output();
    }
    const EntityState* target = PropAt(*ann, kCrate[0], kCrate[1]);
    ASSERT_NE(target, nullptr) << "the 32-unit crate is seen";
    const int crate = target->number;
    const float crate_z = target->origin[2];

    // Shots until it bursts, then still until it is a few frames into the
    // burst, its pieces flying.
    const auto burst_frame = [&](const TestClient& c) {
        const EntityState* e = c.Entity(crate);
        if (!e || e->part_count == 0 || ModelName(c, e->parts[0].model_index) != kBursting) return -1;
        return e->frame;
    };
    int turn = 0;
    ASSERT_TRUE(Play(
        *ann,
        [&](UserCommand& cmd) {
            AimAt(*ann, {kCrate[0], kCrate[1], crate_z}, cmd);
            cmd.buttons = (++turn / 4) % 2 ? kAttackButton : 0;   // press and release: one shot at a time
        },
        [&] { return burst_frame(*ann) >= 0; }))
        << "the crate bursts\n" << server->Output();
    ASSERT_TRUE(Play(*ann, [](UserCommand&) {}, [&] { return burst_frame(*ann) >= 3; }));
    ASSERT_LT(burst_frame(*ann), kLastBurstFrame - 8) << "still early in the burst";

    // Save, and keep the frames of the game going on unsaved until the
    // crate and its pieces are gone.
    std::map<int, Shot> unsaved;
    int last_number = -1;
    const auto keep = [&](const TestClient& c, std::map<int, Shot>& shots) {
        const TestFrame& f = c.LastFrame();
        if (f.valid && f.number != last_number) {
            last_number = f.number;
            shots[f.number] = TakeShot(c, crate);
        }
    };
    keep(*ann, unsaved);
    const int save_sent = last_number;
    size_t from = server->Output().size();
    server->Send("save midburst\n");
    ASSERT_TRUE(Play(*ann, [](UserCommand&) {}, [&] {
        keep(*ann, unsaved);
        return server->Output().find("Game saved to midburst.", from) != std::string::npos;
    })) << server->Output();
    const int frame_at_save = burst_frame(*ann);
    ASSERT_GE(frame_at_save, 0) << "the crate is bursting when the game is saved";
    ASSERT_LT(frame_at_save, kLastBurstFrame) << "the burst has not ended when the game is saved";
    int pieces_at_save = 0;
    for (const auto& [number, look] : unsaved.rbegin()->second.burst) pieces_at_save += number != crate;
    ASSERT_GT(pieces_at_save, 0) << "pieces fly when the game is saved";
    ASSERT_TRUE(Play(*ann, [](UserCommand&) {}, [&] {
        keep(*ann, unsaved);
        return unsaved.rbegin()->second.burst.empty();
    })) << "the crate and its pieces fade and go";
    const int gone_at = last_number;

    from = server->Output().size();
    server->Send("load midburst\n");
    ASSERT_TRUE(server->WaitFor("Loading game...", 60, from)) << server->Output();
    // The player is sent back to sign on: on the channel she has, or anew
    // when the server dropped her.
    const int received = ann->FramesReceived();
    ASSERT_TRUE(ann->PumpUntil([&] { return ann->Disconnected() || ann->FramesReceived() < received; }, kEventMs))
        << server->Output();
    if (ann->Disconnected()) {
        ann = std::make_unique<TestClient>("ann");
        ASSERT_TRUE(ann->Connect(server->Port(), Userinfo("ann"), kConnectMs)) << ann->Error() << "\n"
                                                                              << server->Output();
    } else {
        ASSERT_TRUE(ann->PumpUntil([&] { return ann->Spawned(); }, kConnectMs)) << server->Output();
    }
    std::vector<Shot> loaded;
    last_number = -1;
    ASSERT_TRUE(Play(*ann, [](UserCommand&) {}, [&] {
        const TestFrame& f = ann->LastFrame();
        if (f.valid && f.number != last_number) {
            last_number = f.number;
            loaded.push_back(TakeShot(*ann, crate));
        }
        return loaded.size() > 5 && loaded.back().burst.empty();
    })) << "the loaded burst ends\n" << server->Output();

    // The player has the whole burst within a few frames of signing on
    // again (a frame carries what fits the packet: the level's props and the
    // burst arrive over the first frames). From the first loaded frame that
    // shows it whole, still mid-burst, which is one of the unsaved game's
    // after the save, each frame matches the one as many frames on, to the
    // end of the fade.
    int first = -1, match = -1;
    for (size_t i = 0; i < loaded.size() && i < 5 && first < 0; ++i) {
        for (const auto& [number, shot] : unsaved) {
            if (number > save_sent && !shot.burst.empty() && Difference(shot, loaded[i]).empty()) {
                first = int(i);
                match = number;
                break;
            }
        }
    }
    if (first < 0) {
        std::string why = "the first loaded frames:";
        for (size_t i = 0; i < loaded.size() && i < 5; ++i) why += " " + std::to_string(loaded[i].burst.size());
        // The unsaved frame nearest to the fifth loaded one, by the crate's frame.
        const Shot& late = loaded[std::min<size_t>(4, loaded.size() - 1)];
        const auto c = late.burst.find(crate);
        for (const auto& [number, shot] : unsaved) {
            const auto u = shot.burst.find(crate);
            if (number > save_sent && c != late.burst.end() && u != shot.burst.end() &&
                u->second.frame == c->second.frame && u->second.effects == c->second.effects) {
                why += "; against frame " + std::to_string(number) + ": " + Difference(shot, late);
                for (const auto& [n, w] : shot.burst) {
                    const auto g = late.burst.find(n);
                    if (g != late.burst.end() && !SameLook(w, g->second)) why += "\n  " + Describe(n, g->second) + " want " + Describe(n, w);
                }
                break;
            }
        }
        if (c == late.burst.end()) why += "; no crate";
        FAIL() << "the loaded level matches no frame of the unsaved one; burst entities in " << why << "\n"
               << Seen(*ann);
    }
    // (The level runs on while the player signs on again: the first frame
    // she sees is a little further into the burst than the save.)
    const auto loaded_crate = loaded[size_t(first)].burst.find(crate);
    ASSERT_NE(loaded_crate, loaded[size_t(first)].burst.end()) << "the crate is in the loaded level";
    EXPECT_EQ(loaded_crate->second.model, kBursting);
    int compared = 0;
    for (size_t i = size_t(first); i < loaded.size(); ++i) {
        const Shot& shot = loaded[i];
        const int number = match + (shot.number - loaded[size_t(first)].number);
        const auto want = unsaved.find(number);
        if (want == unsaved.end()) continue;   // a frame the first run missed
        const std::string difference = Difference(want->second, shot);
        ASSERT_TRUE(difference.empty()) << (number - save_sent) << " frames after the save: " << difference;
        ++compared;
    }
    EXPECT_GE(compared, 20);
    // The loaded burst ends when the unsaved one ended (the player may miss
    // a frame or two of either run).
    EXPECT_NEAR(match + (loaded.back().number - loaded[size_t(first)].number), gone_at, 2);
    EXPECT_EQ(server->Output().find("ERROR"), std::string::npos) << server->Output();
}

}  // namespace
