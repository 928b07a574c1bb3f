// The story's hires played by the real program and game library: on a
// dedicated co-operative server a player walks up to each character the
// story has him hire, asks through the talk keys until the character joins,
// and finishes the job the hire is for. Louie's specialists crack or blow
// Nicki's safe once the move-out key gives them their special job and the
// use key points them at it, and the papers lie inside; Sal hands over the
// warehouse key and Big Willie, shown Lizzy's head, the shipyard key, and
// each key opens its door to the use key (Big Willie hired for his price
// before the head is found gives it as well, and counts once, so that Sal
// still joins); David answers three times, joins on the fourth request,
// and picks the gun room's lock when pointed at it; its door, opened, stays
// open.
// The bar's local muscle turns down a player Louie has not vouched for.
// The frightened dock hand greets a player who talks to him from the yard,
// and cowers when pushed (the insult key), his companions leaving the
// player be; asked in a friendly way, he stands up to the player three
// times and then calls his companions. Lefty and Blefty, of Big Willie's friends, turn a stranger
// down; Blefty leaves the docks once the player carries Lizzy's head past
// the spot west of the gate. Lenny, on Skidrow's street, takes back his
// watch and hands over his storeroom key to a player who only stands
// before him.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/base/player_stats.h"
#include "shared/config_strings.h"
#include "shared/temp_entity_kinds.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;
constexpr uint8_t kLight = 150;
constexpr float kTalkNear = 96.0f;   // the player talks from closer than this
constexpr int kKeyEveryMs = 4000;    // well after each answer (up to 2.4 s)

struct Spot {
    float x = 0, y = 0;
};

// What a step does.
enum class Act {
    Walk,     // walks to `at`
    Talk,     // walks up to the character `who` and presses `key` at him (none: stands facing him)
    Use,      // stands at `at`, looks at `face` and presses the use key
    Wait,     // stands at `at`
};

// When a step is done.
enum class Until {
    There,      // the player stands at `at`
    Line,       // a sound whose file holds `expect` is heard
    Blast,      // a blast (the dynamite's) since the step before began
    Follower,   // the HUD shows a hired follower
    Item,       // the pickup display names the item `expect`
    DoorRises,  // something beside the player rose 48 units or more
    Gone,       // the character `who` is no longer in the player's view
    Frames,     // the player stands at `at` for `frames` server frames
};

struct Step {
    Act act;
    Until until;
    Spot at{};
    Spot who{};                   // a character, by the spot he starts at
    const char* key = "key1";
    const char* expect = "";
    const char* forbid = nullptr; // a line that must not be heard meanwhile
    Vector3 face{};
    int timeout_ms = 60000;
    int frames = 0;
};

struct HireCase {
    const char* name;
    const char* map;
    const char* level;            // the level's title
    std::vector<Step> steps;
};

void PrintTo(const HireCase& hire, std::ostream* os) { *os << hire.name; }

Step WalkTo(Spot at) { return {.act = Act::Walk, .until = Until::There, .at = at}; }

Step Talk(Spot who, const char* key, Until until, const char* expect = "", const char* forbid = nullptr) {
    return {.act = Act::Talk, .until = until, .who = who, .key = key, .expect = expect, .forbid = forbid};
}

Step Use(Spot at, Vector3 face, Until until, const char* expect = "", int timeout_ms = 60000) {
    return {.act = Act::Use, .until = until, .at = at, .expect = expect, .face = face, .timeout_ms = timeout_ms};
}

Step WaitFor(Spot at, Until until) { return {.act = Act::Wait, .until = until, .at = at}; }

// Stands at `at` until the character who started at `who` has left the view.
Step WaitGone(Spot at, Spot who) { return {.act = Act::Wait, .until = Until::Gone, .at = at, .who = who}; }

// Stands at `at` for `frames` server frames (10 a second).
Step Linger(Spot at, int frames) { return {.act = Act::Wait, .until = Until::Frames, .at = at, .frames = frames}; }

Step PickUp(Spot at, const char* item) {
    return {.act = Act::Walk, .until = Until::Item, .at = at, .expect = item, .timeout_ms = 30000};
}

// Louie's yard (content/maps/pv_h.map): Louie and his two specialists in
// the north-west, Nicki's safe in the west wall (its door x -1024..-992,
// y 200..296; the specialist works from -950 248), the papers inside.
constexpr Spot kLouie{-600, 500};
constexpr Spot kFingers{-400, 500};
constexpr Spot kBuster{-250, 500};
constexpr Spot kYardWest{-700, 150};
constexpr Spot kBeforeSafe{-850, 130};
constexpr Spot kAtSafeDoor{-975, 195};
constexpr Spot kAwayFromSafe{-520, -40};
constexpr Spot kInSafeDoor{-975, 248};
constexpr Spot kPapers{-1064, 248};
constexpr Spot kRoundTheCorner{-850, 100};
// Longer than a door's usual pause (3 s) and its way down, in server frames.
constexpr int kPastADoorsPause = 80;
constexpr Vector3 kSafeDoor{-1000, 248, 48};
constexpr Vector3 kSafeDoorNear{-1000, 235, 48};

std::vector<Step> SafeJob(Spot specialist, const char* intro) {
    return {
        WalkTo(kYardWest),
        Talk(kLouie, "key1", Until::Line, "louie/didntkill"),
        Talk(specialist, "key1", Until::Line, intro),
        Talk(specialist, "key1", Until::Follower),
        Talk(specialist, "key2", Until::Line, "player/male/moveout"),
        WalkTo(kBeforeSafe),
    };
}

std::vector<Step> Then(std::vector<Step> steps, std::initializer_list<Step> more) {
    steps.insert(steps.end(), more);
    return steps;
}

// The docks (sy_h.map): Sal and Big Willie in the north-east, Lizzy's head
// in the south-east, the warehouse door in the south (x 360..440 at
// y -572..-564), the shipyard gate in the east wall (x 992..1004,
// y -88..88).
constexpr Spot kSal{420, 360};
constexpr Spot kWillie{300, 520};
constexpr Spot kDocksNorth{-600, 150};
constexpr Spot kDocksMiddle{200, 200};
constexpr Spot kWarehouseYard{400, 0};
constexpr Spot kAtWarehouse{400, -510};
constexpr Vector3 kWarehouseDoor{400, -568, 56};
constexpr Spot kSouthEast{600, -400};
constexpr Spot kLizzy{880, -620};
constexpr Spot kBeforeGate{800, 0};
constexpr Spot kAtGate{930, 0};
constexpr Vector3 kGate{998, 0, 64};

// The dock hand in the south-west of the docks, his companions south of
// him behind their boundary.
constexpr Spot kDocksWest{-600, -250};
constexpr Spot kBeforeDockHand{-250, -300};
constexpr Spot kDockHand{-250, -420};
// Big Willie's friends who turn a stranger down: Lefty beside Sal, Blefty
// by the east wall; the spot that sends Blefty off (x 640..736, y -160..-64).
constexpr Spot kLefty{200, 360};
constexpr Spot kBlefty{820, 300};
constexpr Spot kBleftysSpot{688, -112};
constexpr Spot kWestOfBleftysSpot{500, -112};

// Skidrow's street (sr1.map): the cash roll near the start, the way past
// Magicj to Lenny's watch, and Lenny by the bar's door.
constexpr Spot kStreetCash{-740, -460};
constexpr Spot kPastMagicj{-300, -150};
constexpr Spot kWatch{-200, 100};
constexpr Spot kBeforeLenny{150, 350};
constexpr Spot kLenny{150, 440};

// The mill (steel3.map): David in the south-east, the gun room's door in
// the south wall (x 880..976 at y -640..-624), his spot 928 -576. The way
// keeps south of the foreman, north of the furnace.
constexpr Spot kDavid{800, -480};
constexpr Spot kMillSouth{0, -450};
constexpr Spot kBeforeDavid{700, -450};
constexpr Spot kAtGunRoom{880, -605};
constexpr Vector3 kGunRoomDoor{915, -632, 64};
constexpr Spot kGunRoomWay{928, -605};
constexpr Spot kNewGuns{928, -780};

// The poisonville bar (bar_pv.map): Tex, the local muscle.
constexpr Spot kTex{-150, 200};

const std::vector<HireCase>& Cases() {
    static const std::vector<HireCase> cases = {
        {"FingersCracksTheSafe", "pv_h", "Louie's yard",
         Then(SafeJob(kFingers, "hiredguy/fingers1"),
              {Use(kBeforeSafe, kSafeDoor, Until::Line, "hiredguy/fingers2", 90000),
               Use(kAtSafeDoor, kSafeDoorNear, Until::DoorRises),
               // The opened safe stays open: the player steps round the
               // corner and comes back, and waits inside with the papers,
               // each time longer than a door's pause, and walks out again.
               Linger(kRoundTheCorner, kPastADoorsPause), WalkTo(kInSafeDoor), PickUp(kPapers, "Safe docs"),
               Linger(kPapers, kPastADoorsPause), WalkTo(kInSafeDoor), WalkTo(kBeforeSafe)})},
        {"BusterBlowsTheSafe", "pv_h", "Louie's yard",
         Then(SafeJob(kBuster, "hiredguy/buster1"),
              {Use(kBeforeSafe, kSafeDoor, Until::Line, "hiredguy/buster2", 90000),
               // He throws a stick of dynamite as he says it: the player
               // keeps away till it has gone off.
               WaitFor(kAwayFromSafe, Until::Blast),
               Use(kAtSafeDoor, kSafeDoorNear, Until::DoorRises), WalkTo(kInSafeDoor), PickUp(kPapers, "Safe docs")})},
        {"SalGivesWarehouseKey", "sy_h", "The docks",
         {WalkTo(kDocksNorth), WalkTo(kDocksMiddle), Talk(kSal, "key1", Until::Line, "sal/kidnapped"),
          Talk(kSal, "key1", Until::Line, "sal/getherback"), Talk(kSal, "key1", Until::Item, "Warehouse_Key"),
          WalkTo(kWarehouseYard), Use(kAtWarehouse, kWarehouseDoor, Until::DoorRises)}},
        {"WillieGivesShipyardKey", "sy_h", "The docks",
         {WalkTo(kDocksNorth), WalkTo(kDocksMiddle), WalkTo(kSouthEast), PickUp(kLizzy, "Lizzy Head"),
          WalkTo(kBeforeGate), WalkTo(kDocksMiddle), Talk(kWillie, "key1", Until::Line, "willy/lizzy1"),
          Talk(kWillie, "key1", Until::Item, "Shipyard_Key"), WalkTo(kBeforeGate),
          Use(kAtGate, kGate, Until::DoorRises)}},
        // Hired for his price before the head is found, he still hands over
        // the key: with Sal in the crew as well, and counted once, so that
        // Sal can join after him.
        {"WillieHiredWithSalGivesKey", "sy_h", "The docks",
         {WalkTo(kDocksNorth), WalkTo(kDocksMiddle), Talk(kWillie, "key1", Until::Follower),
          Talk(kSal, "key1", Until::Line, "sal/kidnapped"), Talk(kSal, "key1", Until::Line, "sal/getherback"),
          Talk(kSal, "key1", Until::Item, "Warehouse_Key"), WalkTo(kSouthEast), PickUp(kLizzy, "Lizzy Head"),
          WalkTo(kBeforeGate), Talk(kWillie, "key1", Until::Line, "willy/lizzy1"),
          Talk(kWillie, "key1", Until::Item, "Shipyard_Key")}},
        {"WillieHiredFirstLetsSalIn", "sy_h", "The docks",
         {WalkTo(kDocksNorth), WalkTo(kDocksMiddle), Talk(kWillie, "key1", Until::Follower), WalkTo(kSouthEast),
          PickUp(kLizzy, "Lizzy Head"), WalkTo(kBeforeGate), Talk(kWillie, "key1", Until::Line, "willy/lizzy1"),
          Talk(kWillie, "key1", Until::Item, "Shipyard_Key"), Talk(kSal, "key1", Until::Line, "sal/kidnapped"),
          Talk(kSal, "key1", Until::Line, "sal/getherback"), Talk(kSal, "key1", Until::Item, "Warehouse_Key")}},
        {"DockHandGreetsAndCowers", "sy_h", "The docks",
         {WalkTo(kDocksWest), WalkTo(kBeforeDockHand),
          Talk(kDockHand, "key1", Until::Line, "dockhand/greet", "fight/taunt"),
          Talk(kDockHand, "key3", Until::Line, "dockhand/cower1", "fight/taunt"),
          Talk(kDockHand, "key3", Until::Line, "dockhand/cower2", "fight/taunt"),
          Talk(kDockHand, "key3", Until::Line, "dockhand/cower3", "fight/taunt")}},
        // Talked to in a friendly way he stands up to the player, three
        // times, and then sets his companions on him.
        {"DockHandDefiesAndCallsHisCompanions", "sy_h", "The docks",
         {WalkTo(kDocksWest), WalkTo(kBeforeDockHand), Talk(kDockHand, "key1", Until::Line, "dockhand/greet"),
          Talk(kDockHand, "key1", Until::Line, "dockhand/defy"), Talk(kDockHand, "key1", Until::Line, "dockhand/defy"),
          Talk(kDockHand, "key1", Until::Line, "dockhand/defy"),
          Talk(kDockHand, "key1", Until::Line, "dockhand/killhim")}},
        {"LeftyTurnsDownAStranger", "sy_h", "The docks",
         {WalkTo(kDocksNorth), WalkTo(kDocksMiddle), Talk(kLefty, "key1", Until::Line, "lefty/nohire1")}},
        {"BleftyLeavesOnceLizzysHeadIsFound", "sy_h", "The docks",
         {WalkTo(kDocksNorth), WalkTo(kDocksMiddle), WalkTo(kBeforeGate),
          Talk(kBlefty, "key1", Until::Line, "lefty/nohire1"), WalkTo(kSouthEast), PickUp(kLizzy, "Lizzy Head"),
          WalkTo(kWestOfBleftysSpot), WaitGone(kBleftysSpot, kBlefty)}},
        // No talk key: standing before him with the watch is enough.
        {"LennyTradesHisKeyForTheWatchUnasked", "sr1", "Skidrow",
         {WalkTo(kStreetCash), WalkTo(kPastMagicj), PickUp(kWatch, "Watch"), WalkTo(kBeforeLenny),
          Talk(kLenny, "", Until::Line, "lenny/key")}},
        {"DavidPicksGunRoomLock", "steel3", "Steeltown mill",
         {WalkTo(kMillSouth), WalkTo(kBeforeDavid), Talk(kDavid, "key1", Until::Line, "david/david1"),
          Talk(kDavid, "key1", Until::Line, "david/david2"), Talk(kDavid, "key1", Until::Line, "david/david3"),
          // The fourth request: he joins as he is, no price asked.
          Talk(kDavid, "key1", Until::Follower, "", "hire/price"),
          Talk(kDavid, "key2", Until::Line, "player/male/moveout"),
          // Pointed at the door he picks its lock; then it opens to the
          // use key, and stays open: long after a door that shuts would
          // have shut, the player walks in to the new guns.
          Use(kAtGunRoom, kGunRoomDoor, Until::DoorRises, "", 90000), Linger(kAtGunRoom, 60),
          WalkTo(kGunRoomWay), PickUp(kNewGuns, "Heavy machinegun")}},
        {"TexWorksForLouie", "bar_pv", "The bar",
         {Talk(kTex, "key1", Until::Line, "hiredguy/louiesorry")}},
    };
    return cases;
}

// The index of the first sound after `from` whose file holds `part`, or -1.
long FindSound(const TestClient& c, const std::string& part, size_t from) {
    const auto& sounds = c.Sounds();
    for (size_t i = from; i < sounds.size(); ++i)
        if (c.ConfigString(CONFIG_SOUNDS + sounds[i].index).find(part) != std::string::npos)
            return static_cast<long>(i);
    return -1;
}

// Whether the view the server last reported looks at `target` (within 3
// degrees): a key sent sooner would act along the walk's view.
bool Looks(const TestClient& c, const Vector3& target) {
    const Vector3 o = PlayerOrigin(c);
    const float dx = target[0] - o[0];
    const float dy = target[1] - o[1];
    const float dz = target[2] - (o[2] + c.LastFrame().ps.view_offset[2]);
    const float wanted[2] = {-std::atan2(dz, std::hypot(dx, dy)) * 57.29578f, std::atan2(dy, dx) * 57.29578f};
    for (int axis = 0; axis < 2; ++axis) {
        const float off = std::remainder(c.LastFrame().ps.view_angles[axis] - wanted[axis], 360.0f);
        if (std::fabs(off) > 3.0f) return false;
    }
    return true;
}

class StoryHireProgram : public ::testing::TestWithParam<HireCase> {
protected:
    void SetUp() override {
        const std::string map = GetParam().map;
        const bool has_routes = fs::exists(fs::path(BV_SOURCE_DIR) / "content" / "navdata" / (map + ".txt"));
        ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, has_routes ? map : std::string()));
    }

    std::string State(const TestClient& c) const {
        const Vector3 o = PlayerOrigin(c);
        std::string text = "player at " + std::to_string(o[0]) + " " + std::to_string(o[1]) + ", health " +
                           std::to_string(c.LastFrame().ps.stats[STAT_HEALTH]) + ";";
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.part_count >= 3 && e.number != c.PlayerNumber() + 1 &&
                std::hypot(e.origin[0] - o[0], e.origin[1] - o[1]) < 256.0f)
                text += " #" + std::to_string(e.number) + " at " + std::to_string(e.origin[0]) + " " +
                        std::to_string(e.origin[1]);
        }
        return text + "; heard:" + LinesSince(c, step_from) + "\n" + server->Output();
    }

    // The character who starts at `spot`: the body nearest to it the first
    // time he is asked for, followed by his entity after that.
    const EntityState* Character(const TestClient& c, Spot spot) {
        const std::string key = std::to_string(spot.x) + "," + std::to_string(spot.y);
        auto known = numbers.find(key);
        if (known == numbers.end()) {
            float best = 160.0f;
            int number = 0;
            for (const EntityState& e : c.LastFrame().entities) {
                const float d = std::hypot(e.origin[0] - spot.x, e.origin[1] - spot.y);
                if (e.part_count >= 3 && e.number != c.PlayerNumber() + 1 && d < best) {
                    best = d;
                    number = e.number;
                }
            }
            if (number == 0) return nullptr;
            known = numbers.emplace(key, number).first;
        }
        return c.Entity(known->second);
    }

    // Whether a body other than the player's and `target` stands in the
    // player's line to (x, y): the talk key would reach it.
    static bool SomeoneBetween(const TestClient& c, int target, float x, float y) {
        const Vector3 o = PlayerOrigin(c);
        const float dx = x - o[0];
        const float dy = y - o[1];
        const float length = std::hypot(dx, dy);
        if (length < 1.0f) return false;
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.number == c.PlayerNumber() + 1 || e.number == target || e.part_count < 3) continue;
            const float ex = e.origin[0] - o[0];
            const float ey = e.origin[1] - o[1];
            const float along = (ex * dx + ey * dy) / length;
            const float across = std::fabs(ex * dy - ey * dx) / length;
            if (along > 0.0f && along < length && across < 32.0f) return true;
        }
        return false;
    }

    // Heads for (x, y) until within `near`; someone standing in the way (a
    // follower keeps close) is stepped round, each time to the other side.
    // False once there (the move stands).
    bool Approach(TestClient& c, float x, float y, float near, UserCommand& cmd) {
        if (HeadToward(c, x, y, kWalkPace, cmd) < near) {
            cmd.forward_move = 0;
            stuck_ms = 0;
            return false;
        }
        const Vector3 o = PlayerOrigin(c);
        if (++steps % 25 == 0) {
            stuck_ms = std::hypot(o[0] - last[0], o[1] - last[1]) < 16.0f ? stuck_ms + 1 : 0;
            last = o;
        }
        if (stuck_ms > 0) cmd.side_move = stuck_ms % 2 ? 200 : -200;
        return true;
    }

    bool StepDone(TestClient& c, const Step& s, size_t from, const std::map<int, float>& heights) {
        switch (s.until) {
        case Until::There:
            return true;   // the walk ends the step
        case Until::Line:
            return FindSound(c, s.expect, from) >= 0;
        case Until::Blast: {
            const auto& kinds = c.TempEntityKinds();
            for (size_t i = blast_from; i < kinds.size(); ++i)
                if (kinds[i] == TE_GRENADE_EXPLOSION) return true;
            return false;
        }
        case Until::Follower:
            return c.LastFrame().ps.stats[STAT_FOLLOWER1_HEALTH] > 0;
        case Until::Item: {
            const int row = c.LastFrame().ps.stats[STAT_PICKUP_NAME];
            return row > 0 && c.ConfigString(row) == s.expect;
        }
        case Until::Frames:
            return c.LastFrame().number >= step_frame + s.frames;
        case Until::Gone:
            return Character(c, s.who) == nullptr;
        case Until::DoorRises:
            for (const EntityState& e : c.LastFrame().entities) {
                const auto was = heights.find(e.number);
                if (was != heights.end() && e.number != c.PlayerNumber() + 1 && e.origin[2] > was->second + 48.0f)
                    return true;
            }
            return false;
        }
        return false;
    }

    // Plays one step; false when it did not finish in its time.
    bool Play(TestClient& c, const Step& s) {
        const size_t from = c.Sounds().size();
        step_from = from;
        step_frame = c.LastFrame().number;
        if (s.until != Until::Blast) blast_from = c.TempEntityKinds().size();
        std::map<int, float> heights;
        for (const EntityState& e : c.LastFrame().entities) heights[e.number] = e.origin[2];
        int since_key = kKeyEveryMs;
        int since_use = 500;
        last = PlayerOrigin(c);
        stuck_ms = 0;
        forbidden = false;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                if (s.forbid && FindSound(c, s.forbid, from) >= 0) {
                    forbidden = true;
                    return true;
                }
                UserCommand cmd = StillMove(kLight);
                since_key += 20;
                since_use += 20;
                bool walking = false;
                switch (s.act) {
                case Act::Walk:
                case Act::Wait:
                    walking = Approach(c, s.at.x, s.at.y, 16.0f, cmd);
                    break;
                case Act::Talk: {
                    const EntityState* who = Character(c, s.who);
                    if (!who) break;
                    walking = Approach(c, who->origin[0], who->origin[1], kTalkNear, cmd);
                    if (walking) break;
                    const Vector3 eye_high = {who->origin[0], who->origin[1],
                                              PlayerOrigin(c)[2] + c.LastFrame().ps.view_offset[2]};
                    FaceToward(c, who->origin[0], who->origin[1], cmd);
                    if (SomeoneBetween(c, who->number, who->origin[0], who->origin[1])) {
                        cmd.side_move = 200;
                    } else if (s.key[0] && since_key >= kKeyEveryMs && Looks(c, eye_high)) {
                        c.SendString(s.key);
                        since_key = 0;
                    }
                    break;
                }
                case Act::Use:
                    walking = Approach(c, s.at.x, s.at.y, 16.0f, cmd);
                    if (walking) break;
                    AimAt(c, s.face, cmd);
                    if (since_use == 100) c.SendString("-activate");
                    // A follower in the line would take the order for himself.
                    if (SomeoneBetween(c, 0, s.face[0], s.face[1])) {
                        cmd.side_move = 200;
                    } else if (since_use >= 500 && Looks(c, s.face)) {
                        c.SendString("+activate");
                        since_use = 0;
                    }
                    break;
                }
                c.SendMove(cmd);
                if (c.LastFrame().ps.stats[STAT_HEALTH] <= 0) return true;
                return s.until == Until::There ? !walking : !walking && StepDone(c, s, from, heights);
            },
            s.timeout_ms);
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    std::map<std::string, int> numbers;   // characters by their start spot
    size_t step_from = 0;                 // the sounds heard before the step
    size_t blast_from = 0;                // the temporary entities before the last step
    int step_frame = 0;                   // the server frame the step began at
    bool forbidden = false;
    Vector3 last{};
    int steps = 0;
    int stuck_ms = 0;
};

TEST_P(StoryHireProgram, HiredByTalkKeys) {
    const HireCase& hire = GetParam();
    ServerProcess host(base.root, StoryServerArgs(hire.map));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", StillMove(kLight), kConnectMs));
    ASSERT_EQ(ann.LevelName(), hire.level);

    for (size_t i = 0; i < hire.steps.size(); ++i) {
        const Step& s = hire.steps[i];
        const bool done = Play(ann, s);
        ASSERT_GT(ann.LastFrame().ps.stats[STAT_HEALTH], 0) << "step " << i << ": " << State(ann);
        ASSERT_FALSE(forbidden) << "step " << i << " heard \"" << s.forbid << "\": " << State(ann);
        ASSERT_TRUE(done) << "step " << i << " (" << (s.expect[0] ? s.expect : s.key) << "): " << State(ann);
    }
}

INSTANTIATE_TEST_SUITE_P(Story, StoryHireProgram, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HireCase>& param) { return param.param.name; });

}  // namespace
