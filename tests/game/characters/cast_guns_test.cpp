// The gun carriers (punk, shorty, whore): what each weapon bit puts in their
// hands and drops on death, their move tables in saved games, and seeded
// fights: the shotgun's pump, the heavy machine gun's burst and cool-down,
// the bazooka's blocked line, the flamethrower's range and sounds, the
// grenade's arc, and an enemy that is gone between two frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_punk.h"
#include "game/characters/cast_shorty.h"
#include "game/characters/cast_whore.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/level/save.h"
#include "game/save/save_layout.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"
#include "shared/render_flags.h"
#include "shared/shared_testing.h"

namespace {

constexpr int32_t STAND_GROUND = 0x1;   // aiflags: hold ground
constexpr const char* INFO = "\\name\\Target\\skin\\male_thug/001 001 001\\ver\\120";

struct TypeTable {
    const char* name;
    SelfFn spawn;
    const CastMove* moves;
    int count;
    int highest_frame;      // the type's models hold frames 0 .. this
};
const TypeTable TYPES[] = {
    {"punk", Spawn_cast_punk, CAST_PUNK_MOVES.data(), PUNK_MOVE_COUNT, 869},
    {"shorty", Spawn_cast_shorty, CAST_SHORTY_MOVES.data(), SHORTY_MOVE_COUNT, 650},
    {"whore", Spawn_cast_whore, CAST_WHORE_MOVES.data(), WHORE_MOVE_COUNT, 983},
};

class CastGunsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Begin();
    }

    // The hall with a player in it.
    void Begin() {
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "-900 300 24"}}));
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        Com_SeedRandom(1);
    }

    // A carrier standing at `origin` with these spawnflags, facing the player.
    Edict* Carrier(SelfFn spawn, int spawnflags, const Vector3& origin, int name_index = 0) {
        Edict* e = ED_Alloc();
        e->classname = "cast_test";
        e->spawnflags = spawnflags;
        e->name_index = name_index;
        e->s.origin = origin;
        spawn(e);
        return e;
    }

    // The player at `at`, and the carrier turned toward it with the player
    // as its enemy.
    void Face(Edict* e, const Vector3& at) {
        player->health = 1000000;   // a target that outlasts every burst
        player->s.origin = at;
        g_engine.link_entity(player);
        e->enemy = player;
        e->s.angles[1] = G_YawBetween(e, player);
        e->ideal_yaw = e->s.angles[1];
    }

    int Played(const std::string& name) const {
        int n = 0;
        for (const FakeSound& s : Fake().sounds) {
            if (s.index >= 1 && static_cast<size_t>(s.index) <= Fake().sound_names.size() &&
                Fake().sound_names[static_cast<size_t>(s.index) - 1] == name) {
                ++n;
            }
        }
        return n;
    }

    static void Start(Edict* e, const CastMove* move) {
        e->currentmove = move;
        e->s.frame = move->first_frame;
    }

    // The newest sound whose name starts with `prefix` ("" when none).
    std::string LastSoundLike(const std::string& prefix) const {
        for (auto it = Fake().sounds.rbegin(); it != Fake().sounds.rend(); ++it) {
            const std::string& name = Fake().sound_names[static_cast<size_t>(it->index) - 1];
            if (name.rfind(prefix, 0) == 0) {
                return name;
            }
        }
        return "";
    }

    Edict* player = nullptr;
};

// --- what each weapon bit gives ------------------------------------------------

TEST_F(CastGunsTest, WeaponBitsChooseTheGunTheIdleAndTheDrop) {
    struct Row {
        SelfFn spawn;
        int spawnflags;
        const char* model;
        int stand_first;
        float range;
        const char* drop;
    };
    const Row rows[] = {
        {Spawn_cast_punk, 0, "models/actors/punk/shotgun.mdx", 663, 2000, "weapon_shotgun_e"},
        {Spawn_cast_punk, 0x40, "models/actors/punk/tommygun.mdx", 0, 2000, "weapon_tommygun_e"},
        {Spawn_cast_punk, 0x10, "models/actors/punk/hmg.mdx", 0, 2000, "weapon_heavymachinegun_e"},
        {Spawn_cast_punk, 0x8, "models/actors/punk/rocket_lnch.mdx", 0, 2000, "weapon_bazooka_e"},
        {Spawn_cast_punk, 0x4, "models/actors/punk/flamethrower.mdx", 0, 384, "weapon_flamethrower_e"},
        {Spawn_cast_punk, 0x80, "models/actors/punk/grenade_lnch.mdx", 0, 2000, "weapon_grenadelauncher_e"},
        {Spawn_cast_shorty, 0x4, "models/actors/shorty/rocket_lnch.mdx", 0, 384, "weapon_flamethrower_e"},
        {Spawn_cast_shorty, 0, "models/actors/shorty/shotgun.mdx", 0, 2000, "weapon_shotgun_e"},
        {Spawn_cast_whore, 0, "models/actors/whore/shotgun.mdx", 792, 2000, "weapon_shotgun_e"},
        // The first bit found wins: tommygun before shotgun.
        {Spawn_cast_whore, 0x2040, "models/actors/whore/tommygun.mdx", 0, 2000, "weapon_tommygun_e"},
    };
    float y = -100.0f;
    for (const Row& r : rows) {
        const std::string label = std::string(r.model) + " flags " + std::to_string(r.spawnflags);
        Edict* e = Carrier(r.spawn, r.spawnflags, {-500, y += 60.0f, 24});
        ASSERT_TRUE(e->in_use) << label;
        ASSERT_GT(e->s.parts[3].model_index, 0) << label;
        EXPECT_EQ(Fake().models[static_cast<size_t>(e->s.parts[3].model_index) - 1], r.model) << label;
        EXPECT_EQ(e->s.parts[3].flags, 0) << label << ": drawn";
        ASSERT_NE(e->currentmove, nullptr) << label;
        EXPECT_EQ(e->currentmove->first_frame, r.stand_first) << label;
        EXPECT_EQ(e->attack_range, r.range) << label;
        EXPECT_EQ((e->aiflags & 0x80) != 0, r.spawnflags == 0x80) << label << ": no upward attack";
        EXPECT_EQ(e->backoff, nullptr) << label;
        // The "_e" name drops the weapon's own pickup.
        const std::string pickup = std::string(r.drop).substr(0, std::strlen(r.drop) - 2);
        const int before = CountClass(pickup.c_str());
        const Vector3 up = {0, 0, 1};
        Combat_Damage(e, player, player, nullptr, e->s.origin, &up, 150, 0, 0, MOD_NONE);
        EXPECT_EQ(e->dead_state, DEAD_DEAD) << label;
        EXPECT_EQ(CountClass(pickup.c_str()), before + 1) << label;
        EXPECT_EQ(e->s.parts[3].flags, 3) << label << ": holstered in death";
    }
}

TEST_F(CastGunsTest, SpawnflagOneTakesTheSecondRunWalkAndNoneInDeathmatch) {
    Edict* plain = Carrier(Spawn_cast_shorty, 0, {-500, 0, 24});
    Edict* variant = Carrier(Spawn_cast_shorty, 1, {-500, 100, 24});
    EXPECT_EQ(plain->move_runwalk->first_frame, 617);
    EXPECT_EQ(variant->move_runwalk->first_frame, 607);
    EXPECT_EQ(variant->move_rside_step->first_frame, 578);
    Edict* whore = Carrier(Spawn_cast_whore, 0x40, {-500, 200, 24});
    EXPECT_EQ(whore->move_rside_step, whore->move_avoid_walk) << "her right step is her avoid walk";

    Restart({{"deathmatch", "1"}});
    LoadGameMap("cast_ground", WORLD_BLOCK);
    Edict* e = Carrier(Spawn_cast_punk, 0x40, {-500, 0, 24});
    EXPECT_FALSE(e->in_use);
}

// --- move tables ---------------------------------------------------------------------

TEST_F(CastGunsTest, EveryMoveLiesInTheModelsAndIsNumberedForSavedGames) {
    for (const TypeTable& t : TYPES) {
        for (int m = 0; m < t.count; ++m) {
            const CastMove* move = &t.moves[m];
            EXPECT_GE(std::min(move->first_frame, move->last_frame), 0) << t.name << " move " << m;
            EXPECT_LE(std::max(move->first_frame, move->last_frame), t.highest_frame) << t.name << " move " << m;
            ASSERT_NE(move->frames, nullptr) << t.name << " move " << m;
            const int number = Move_Number(move);
            EXPECT_GT(number, 0) << t.name << " move " << m;
            EXPECT_EQ(Move_ByNumber(number), move) << t.name << " move " << m;
        }
    }
}

TEST_F(CastGunsTest, FollowThroughAndBurstSoundFramesAreTheFireMovesEnds) {
    struct Row {
        const GunCarrier* type;
        int stand_last;
        int walk_last;
    };
    for (const Row& r : {Row{&PUNK_CARRIER, 35, 588}, Row{&SHORTY_CARRIER, 28, 606}, Row{&WHORE_CARRIER, 41, 694}}) {
        for (int gun = 0; gun < GUN_COUNT; ++gun) {
            const GunMoves& g = GUN_MOVES[static_cast<size_t>(gun)];
            EXPECT_EQ(Guns_Move(*r.type, g.stand_fire)->last_frame, r.stand_last) << gun;
            EXPECT_EQ(Guns_Move(*r.type, GUN_MOVES[GUN_TOMMYGUN].walk_fire)->last_frame, r.walk_last) << gun;
        }
        // The dodge think faces the enemy on the first frame of the stand dodge.
        EXPECT_EQ(Guns_Move(*r.type, GM_DODGE_STAND)->first_frame, r.stand_last);
    }
    EXPECT_EQ(CAST_PUNK_MOVES[GM_HMG_BURST].first_frame, 31);
    EXPECT_EQ(CAST_PUNK_MOVES[GM_HMG_WALK_BURST].first_frame, 579);
    EXPECT_EQ(CAST_PUNK_MOVES[GM_HMG_LONG_BURST].first_frame, 615);
    EXPECT_EQ(CAST_PUNK_MOVES[PUNK_GESTURE_7].first_frame, 241) << "the tommygun's weapon check";
}

TEST_F(CastGunsTest, SavedInAnyMoveItResumesThatMoveAndFrame) {
    const auto dir = std::filesystem::temp_directory_path() / ("cast_guns_save_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "guns.sav").string();
    Edict* carriers[3];
    for (size_t t = 0; t < 3; ++t) {
        carriers[t] = Carrier(TYPES[t].spawn, 0x40, {-500, -100 + 100.0f * static_cast<float>(t), 24});
    }
    int longest = 0;
    for (const TypeTable& t : TYPES) {
        longest = std::max(longest, t.count);
    }
    for (int m = 0; m < longest; ++m) {
        int frames[3] = {};
        for (size_t t = 0; t < 3; ++t) {
            const CastMove* move = &TYPES[t].moves[std::min(m, TYPES[t].count - 1)];
            carriers[t]->currentmove = move;
            // A frame inside the move, not its first.
            frames[t] = (move->first_frame + move->last_frame) / 2;
            carriers[t]->s.frame = frames[t];
        }
        Save_WriteLevel(path.c_str());
        for (Edict* e : carriers) {
            e->currentmove = nullptr;
            e->s.frame = 0;
        }
        exports->read_level(path.c_str());
        for (size_t t = 0; t < 3; ++t) {
            const CastMove* move = &TYPES[t].moves[std::min(m, TYPES[t].count - 1)];
            EXPECT_EQ(carriers[t]->currentmove, move) << TYPES[t].name << " move " << m;
            EXPECT_EQ(carriers[t]->s.frame, frames[t]) << TYPES[t].name << " move " << m;
            EXPECT_EQ(carriers[t]->pain, TYPES[t].spawn == Spawn_cast_punk    ? Cast_Punk_Pain
                                         : TYPES[t].spawn == Spawn_cast_shorty ? Cast_Shorty_Pain
                                                                               : Cast_Whore_Pain);
        }
    }
    std::filesystem::remove_all(dir);
}

// --- seeded fights ----------------------------------------------------------------------

TEST_F(CastGunsTest, TheShotgunPumpsOnTheFrameAfterEachShot) {
    Edict* e = Carrier(Spawn_cast_punk, 0, {-500, 0, 24});
    Face(e, {-200, 0, 24});
    Start(e, &CAST_PUNK_MOVES[GM_SHOTGUN_STAND]);
    Cast_Punk_Fire(e);
    EXPECT_EQ(Played("weapons/shotgun/shotgf1b.wav"), 1);
    EXPECT_NE(e->aiflags & 0x800, 0) << "a pump is due";
    const int frame = e->s.frame;
    Cast_Punk_Fire(e);
    EXPECT_EQ(Played("weapons/shotgun/shotgf1b.wav"), 1) << "no second shot without a pump";
    EXPECT_EQ(Played("weapons/shotgun/shotgr1b.wav"), 1);
    EXPECT_EQ(e->aiflags & 0x800, 0);
    EXPECT_EQ(e->s.frame, frame + 1) << "the pump takes the frame";
    Cast_Punk_Fire(e);
    EXPECT_EQ(Played("weapons/shotgun/shotgf1b.wav"), 2);
    // Blocked while pumping: the move ends instead.
    e->aiflags |= 0x8000000;
    Cast_Punk_ShotgunPump(e);
    EXPECT_EQ(e->aiflags & 0x8000000, 0);
    EXPECT_NE(e->aiflags & 0x800, 0) << "still wants its pump";
}

// A shotgun punk in the sights of an armed player decides again on each
// shot and keeps to its stand fire: the move plays on through its pumps to
// its follow-through rather than starting over at every shot, so that it
// fires no more than twice a move.
TEST_F(CastGunsTest, InAnArmedPlayersSightsTheShotgunStandFirePlaysThrough) {
    Restart({{"skill", "0"}});
    Begin();
    player->s.origin = {-400, 380, 24};
    player->s.angles = {0, 180, 0};
    player->client->aim_angles = {0, 180, 0};
    player->velocity = {};
    player->health = 1000000;
    g_engine.link_entity(player);
    player->client->pers.weapon = Item_FindByClassname("weapon_pistol");
    Edict* e = Carrier(Spawn_cast_punk, 0, {-700, 380, 24});
    Frame();
    AI_MakeEnemy(e, player, 0);
    e->enemy = player;
    e->s.angles[1] = G_YawBetween(e, player);
    e->ideal_yaw = e->s.angles[1];
    Start(e, &CAST_PUNK_MOVES[GM_SHOTGUN_STAND]);
    const int shots = Played("weapons/shotgun/shotgf1b.wav");
    bool through = false;
    for (int i = 0; i < 20; ++i) {
        Frame();
        through = through || e->s.frame == CAST_PUNK_MOVES[GM_SHOTGUN_STAND].last_frame;
    }
    EXPECT_TRUE(through) << "the stand fire reaches its last frame";
    EXPECT_LE(Played("weapons/shotgun/shotgf1b.wav") - shots, 8) << "shots in two seconds";
}

TEST_F(CastGunsTest, TheHeavyMachineGunBurstsThirtyFramesThenCoolsDown) {
    struct Row {
        SelfFn spawn;
        SelfFn burst_think;
        const CastMove* burst;
        const CastMove* cool_down;
    };
    const Row rows[] = {
        {Spawn_cast_punk, Cast_Punk_HmgBurst, &CAST_PUNK_MOVES[GM_HMG_BURST], &CAST_PUNK_MOVES[GM_COOL_DOWN]},
        {Spawn_cast_shorty, Cast_Shorty_HmgBurst, &CAST_SHORTY_MOVES[GM_HMG_WALK_BURST],
         &CAST_SHORTY_MOVES[GM_COOL_DOWN]},
        {Spawn_cast_whore, Cast_Whore_HmgBurst, &CAST_WHORE_MOVES[GM_HMG_LONG_BURST], &CAST_WHORE_MOVES[GM_COOL_DOWN]},
    };
    float y = -200.0f;
    for (const Row& r : rows) {
        Fake().sounds.clear();
        Edict* e = Carrier(r.spawn, 0x10, {-500, y += 100.0f, 24});
        Face(e, {-150, y, 24});
        int shots = 0;
        int loops = 0;
        for (int i = 0; i < 31 && e->currentmove != r.cool_down; ++i) {
            // Each burst frame: the first frame of the move starts the loop sound.
            Start(e, r.burst);
            if (i % 2) {
                ++e->s.frame;
            }
            const int before = Played("weapons/hmg/hmg.wav");
            r.burst_think(e);
            loops += Played("weapons/hmg/hmg.wav") - before;
            ++shots;
            level.time += 0.1f;
        }
        EXPECT_EQ(e->currentmove, r.cool_down) << r.burst->first_frame;
        EXPECT_EQ(shots, 31) << "thirty frames of fire, the next one cools down";
        EXPECT_EQ(loops, 15) << "the loop sound on the move's first frame only";
        EXPECT_EQ(e->duration, 0.0f);
    }
}

TEST_F(CastGunsTest, TheWhoresHeavyMachineGunFiresFoursWithAPause) {
    Edict* e = Carrier(Spawn_cast_whore, 0x10, {-500, 0, 24});
    Face(e, {-150, 0, 24});
    std::vector<int> fired_frames;
    int loops = 0;
    for (int i = 0; i < 20; ++i) {
        Start(e, &CAST_WHORE_MOVES[GM_TOMMY_STAND]);   // a frame of the shot routine
        const int counter = e->shots_fired;
        const int sounds = Played("weapons/hmg/hmg.wav");
        Cast_Whore_Fire(e);
        if (e->shots_fired != counter) {
            fired_frames.push_back(i);
        }
        if (Played("weapons/hmg/hmg.wav") > sounds) {
            ++loops;
            EXPECT_EQ(counter, 1) << "the loop starts on the burst's second shot";
        }
        level.time += 0.1f;
    }
    // The first shot closes a burst: six quiet frames, then four shots and
    // six quiet frames again.
    const std::vector<int> expected = {0, 7, 8, 9, 10, 17, 18, 19};
    EXPECT_EQ(fired_frames, expected);
    EXPECT_EQ(loops, 2);
}

TEST_F(CastGunsTest, ABazookaWithoutALineDoesNotFireButSeeksCover) {
    // The glass at x -300..-290, y -200..-50 lets shots through but not a rocket.
    Edict* e = Carrier(Spawn_cast_punk, 0x8, {-450, -125, 24});
    Face(e, {-100, -125, 24});
    Start(e, &CAST_PUNK_MOVES[GM_BAZOOKA_STAND]);
    e->duration = 2.0f;
    e->noise_time = level.time;
    const int rockets = CountClass("rocket");
    Cast_Punk_Fire(e);
    EXPECT_EQ(CountClass("rocket"), rockets);
    EXPECT_EQ(Played("weapons/rocket_launcher/rl_fire.wav"), 0);
    EXPECT_EQ(e->duration, 2.0f) << "counted, then given back";
    EXPECT_NE(e->currentmove, &CAST_PUNK_MOVES[GM_BAZOOKA_STAND]) << "moved away for cover";

    // In the open it fires.
    Edict* open = Carrier(Spawn_cast_punk, 0x8, {-450, 100, 24});
    Face(open, {-100, 100, 24});
    Start(open, &CAST_PUNK_MOVES[GM_BAZOOKA_STAND]);
    Cast_Punk_Fire(open);
    EXPECT_EQ(CountClass("rocket"), rockets + 1);
    EXPECT_EQ(Played("weapons/rocket_launcher/rl_fire.wav"), 1);
}

TEST_F(CastGunsTest, FlamesSetTheFlameFlagAndTakeTurnsWithTheirSounds) {
    Edict* a = Carrier(Spawn_cast_punk, 0x4, {-500, 0, 24});
    Edict* b = Carrier(Spawn_cast_whore, 0x4, {-500, 100, 24});
    EXPECT_EQ(a->attack_range, 384.0f);
    EXPECT_EQ(b->attack_range, 384.0f);
    Face(a, {-250, 50, 24});
    b->enemy = player;
    b->s.angles[1] = G_YawBetween(b, player);
    struct Shot {
        Edict* e;
        const GunCarrier* type;
        SelfFn fire;
    };
    std::vector<std::string> heard;
    for (const Shot& s : {Shot{a, &PUNK_CARRIER, Cast_Punk_Fire}, Shot{b, &WHORE_CARRIER, Cast_Whore_Fire},
                          Shot{a, &PUNK_CARRIER, Cast_Punk_Fire}, Shot{b, &WHORE_CARRIER, Cast_Whore_Fire}}) {
        Start(s.e, Guns_Move(*s.type, GM_FLAME_STAND));
        const int flames = CountClass("flame");
        s.fire(s.e);
        EXPECT_GT(CountClass("flame"), flames);
        heard.push_back(LastSoundLike("weapons/flame_thrower/"));
        EXPECT_NE(s.e->s.light_flags & ELF_FLAME_STREAM, 0);
        level.time += 0.1f;
    }
    // One cycle for every carrier of the game, whoever fires: 2, 3, 1.
    ASSERT_EQ(heard.size(), 4u);
    const std::vector<std::string> cycle = {"weapons/flame_thrower/flame2.wav", "weapons/flame_thrower/flame3.wav",
                                            "weapons/flame_thrower/flame1.wav"};
    const auto at = std::find(cycle.begin(), cycle.end(), heard[0]);
    ASSERT_NE(at, cycle.end()) << heard[0];
    const size_t first = static_cast<size_t>(at - cycle.begin());
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i], cycle[(first + i) % 3]) << i;
    }
    // Hurt, the flame goes out.
    Cast_Punk_Pain(a, player, 0, 5, 2, 0);
    EXPECT_EQ(a->s.light_flags & ELF_FLAME_STREAM, 0);
}

// In a fight the level runs, the flame's stream shows on every frame the
// carrier fires (what the clients draw the jet of flame from), goes out on
// the frames between, and goes out as soon as a hit hurts him.
TEST_F(CastGunsTest, AFightingFlamethrowerShowsItsStreamOnTheFramesItFires) {
    for (const SelfFn spawn : {Spawn_cast_punk, Spawn_cast_shorty, Spawn_cast_whore}) {
        Edict* e = Carrier(spawn, 0x4, {-500, 0, 24});
        Frame();
        Face(e, {-250, 0, 24});
        AI_MakeEnemy(e, player, 0);
        const auto flames = [&] {
            int n = 0;
            for (const FakeSound& s : Fake().sounds) {
                const std::string& name = Fake().sound_names[static_cast<size_t>(s.index) - 1];
                n += s.ent == e && name.rfind("weapons/flame_thrower/flame", 0) == 0 ? 1 : 0;
            }
            return n;
        };
        int fired = 0;
        int quiet = 0;
        for (int frame = 0; frame < 100 && (fired < 3 || quiet < 1); ++frame) {
            const int before = flames();
            Frame();
            ASSERT_TRUE(e->in_use && e->health > 0);
            if (flames() > before) {
                ++fired;
                EXPECT_NE(e->s.light_flags & ELF_FLAME_STREAM, 0) << "frame " << frame;
            } else {
                ++quiet;
                EXPECT_EQ(e->s.light_flags & ELF_FLAME_STREAM, 0) << "frame " << frame;
            }
        }
        ASSERT_GE(fired, 3);
        ASSERT_GE(quiet, 1);

        // Hurt while the stream shows: it goes out at once.
        for (int frame = 0; frame < 100 && !(e->s.light_flags & ELF_FLAME_STREAM); ++frame) {
            Frame();
        }
        ASSERT_NE(e->s.light_flags & ELF_FLAME_STREAM, 0);
        const Vector3 dir = {1, 0, 0};
        const Vector3 normal = {-1, 0, 0};
        Combat_Damage(e, player, player, &dir, e->s.origin, &normal, 1, 0, 0, MOD_NONE);
        ASSERT_GT(e->health, 0);
        EXPECT_EQ(e->s.light_flags & ELF_FLAME_STREAM, 0);
        ED_Free(e);
    }
}

// A strafing flamethrower carrier in the sights of an armed, crouched
// player dodges into his long fire only when his aim (from his eye, eight
// units right, down to the crouched player's body) is shorter than his
// 384-unit reach, however near the two stand.
TEST_F(CastGunsTest, TheDodgeMeasuresTheAimAtTheEnemy) {
    struct Case {
        float apart;            // origins apart, straight ahead
        bool dodges;
    };
    for (const Case c : {Case{383.0f, false}, Case{375.0f, true}}) {
        Restart({});
        Begin();
        player->s.origin = {-700.0f + c.apart, 380, 24};
        player->s.angles = {0, 180, 0};
        player->client->aim_angles = {0, 180, 0};
        player->maxs[2] = 24.0f;        // crouched
        player->velocity = {};
        g_engine.link_entity(player);
        player->client->pers.weapon = Item_FindByClassname("weapon_pistol");
        Edict* e = Carrier(Spawn_cast_punk, 0x4, {-700, 380, 24});
        Frame();
        AI_MakeEnemy(e, player, 0);
        e->enemy = player;
        e->s.angles[1] = G_YawBetween(e, player);
        e->ideal_yaw = e->s.angles[1];
        e->last_sidestep_time = level.time - 10.0f;
        const CastMove* strafe = &CAST_PUNK_MOVES[GM_FLAME_LEFT];
        e->currentmove = strafe;
        e->s.frame = 0;                 // the move starts from its first frame
        const int flames = Played("weapons/flame_thrower/flame1.wav") + Played("weapons/flame_thrower/flame2.wav") +
                           Played("weapons/flame_thrower/flame3.wav");
        Frame();
        EXPECT_EQ(Played("weapons/flame_thrower/flame1.wav") + Played("weapons/flame_thrower/flame2.wav") +
                      Played("weapons/flame_thrower/flame3.wav"),
                  flames + 1)
            << c.apart;
        EXPECT_EQ(e->currentmove, c.dodges ? &CAST_PUNK_MOVES[GM_FLAME_LONG] : strafe) << c.apart;
    }
}

TEST_F(CastGunsTest, GrenadesAreLobbedHigherBeyond512Units) {
    // The climb of the grenade's flight (rise over flat speed) at each distance.
    float climb[2] = {};
    const float distances[2] = {300.0f, 700.0f};
    for (int i = 0; i < 2; ++i) {
        const float y = 300.0f + 150.0f * static_cast<float>(i);
        Edict* e = Carrier(Spawn_cast_punk, 0x80, {-900, y, 24});
        Face(e, {-900 + distances[i], y, 24});
        Start(e, &CAST_PUNK_MOVES[GM_GRENADE_STAND]);
        for (Edict* old = FindClass("grenade"); old; old = FindClass("grenade")) {
            old->classname = "old_grenade";
        }
        Com_SeedRandom(5);
        Cast_Punk_Fire(e);
        Edict* g = FindClass("grenade");
        ASSERT_NE(g, nullptr) << distances[i];
        climb[i] = g->velocity[2] / std::hypot(g->velocity[0], g->velocity[1]);
        EXPECT_EQ(Played("weapons/grenade_launcher/gl_fire.wav"), i + 1);
    }
    // Raised by 0.4 of the aim beyond 512 units.
    EXPECT_GT(climb[1], climb[0] + 0.3f);
}

// --- faults -------------------------------------------------------------------------------

TEST_F(CastGunsTest, AnEnemyGoneBetweenFramesSendsThemBackToStand) {
    struct Row {
        const char* what;
        SelfFn think;
        int move;
    };
    const Row rows[] = {
        {"burst", Cast_Punk_HmgBurst, GM_HMG_BURST},
        {"shot", Cast_Punk_Fire, GM_TOMMY_STAND},
        {"follow-through", Cast_Punk_AttackFollow, GM_TOMMY_STAND},
        {"dodge", Cast_Punk_DodgeThink, GM_DODGE_STAND},
        {"strafe", Cast_Punk_StrafeFireLeft, GM_TOMMY_LEFT},
    };
    for (const bool freed : {false, true}) {
        for (const Row& r : rows) {
            Edict* e = Carrier(Spawn_cast_punk, 0x10 | 0x40, {-500, 0, 24});
            Edict* enemy = ED_Alloc();
            enemy->classname = "cast_test";
            enemy->health = 50;
            enemy->s.origin = {-300, 0, 24};
            g_engine.link_entity(enemy);
            e->enemy = enemy;
            Start(e, &CAST_PUNK_MOVES[r.move]);
            // Killed (or removed) between two frames.
            enemy->health = 0;
            if (freed) {
                ED_Free(enemy);
            }
            r.think(e);
            EXPECT_EQ(e->currentmove, e->move_stand) << r.what << (freed ? " (freed)" : " (dead)");
            EXPECT_EQ(Cast_Punk_Attack(e), 0) << r.what;
            ED_Free(e);
        }
    }
}

TEST_F(CastGunsTest, ASecondMapNamesTheShotSoundsAfresh) {
    Edict* e = Carrier(Spawn_cast_punk, 0x2000, {-500, 0, 24});
    Face(e, {-200, 0, 24});
    Start(e, &CAST_PUNK_MOVES[GM_SHOTGUN_STAND]);
    Cast_Punk_Fire(e);
    ASSERT_EQ(Played("weapons/shotgun/shotgf1b.wav"), 1);

    // The next map's sounds are numbered from scratch, other sounds first;
    // the game library and its state stay loaded.
    Restart({});
    for (const char* other : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav"}) {
        g_engine.register_sound(other);
    }
    Begin();
    Edict* again = Carrier(Spawn_cast_punk, 0x2000, {-500, 0, 24});
    Face(again, {-200, 0, 24});
    Start(again, &CAST_PUNK_MOVES[GM_SHOTGUN_STAND]);
    Cast_Punk_Fire(again);
    Cast_Punk_Fire(again);
    EXPECT_EQ(Played("weapons/shotgun/shotgf1b.wav"), 1);
    EXPECT_EQ(Played("weapons/shotgun/shotgr1b.wav"), 1);
    EXPECT_EQ(Played("a.wav") + Played("b.wav") + Played("c.wav") + Played("d.wav"), 0);
}

TEST_F(CastGunsTest, AvoidingTheyTurnTheirBackAndProbeTheStepAlongTheTurn) {
    for (const TypeTable& t : TYPES) {
        SCOPED_TRACE(t.name);
        // Without the face flag: the back turned squarely to the other.
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            Com_SeedRandom(seed);
            Edict* e = Carrier(t.spawn, 0, {-600, -100, 24});
            e->groundentity = g_edicts;
            e->s.angles[1] = 0.0f;
            Edict* other = Carrier(t.spawn, 0, {-500, -100, 24});
            e->avoid(e, other, 0);
            EXPECT_FLOAT_EQ(e->ideal_yaw, 180.0f) << seed;
            EXPECT_EQ(e->avoid_ent, nullptr);
            ED_Free(e);
            ED_Free(other);
        }
        // Holding ground facing the east wall close by, turning to face
        // someone north: a side step is free, but the probe along the turn
        // (facing difference plus 90) runs into the wall, so it only turns.
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            Com_SeedRandom(seed);
            Edict* e = Carrier(t.spawn, 0, {1000, -100, 24});
            e->groundentity = g_edicts;
            e->enemy = nullptr;
            e->aiflags |= STAND_GROUND;
            e->s.angles[1] = 0.0f;
            const CastMove* before = e->currentmove;
            Edict* other = Carrier(t.spawn, 0, {1000, 100, 24});
            e->avoid(e, other, 1);
            EXPECT_EQ(e->avoid_ent, other);
            EXPECT_EQ(e->currentmove, before) << seed << ": no side step";
            EXPECT_FLOAT_EQ(e->ideal_yaw, 90.0f) << seed << ": it turns toward him";
            ED_Free(e);
            ED_Free(other);
        }
    }
}

// A corpse told to make way (the other gone, or someone landing on it) keeps
// its death move: it neither stands up nor walks off.
TEST_F(CastGunsTest, TheDeadDoNotAvoid) {
    for (const TypeTable& t : TYPES) {
        SCOPED_TRACE(t.name);
        Edict* e = Carrier(t.spawn, 0, {-600, -100, 24});
        e->groundentity = g_edicts;
        Edict* other = Carrier(t.spawn, 0, {-580, -100, 24});
        e->health = 0;
        e->dead_state = DEAD_DEAD;
        const CastMove* dying = &t.moves[t.count - 1];   // any move but its stand
        ASSERT_NE(dying, e->move_stand);
        for (Edict* who : {static_cast<Edict*>(nullptr), other}) {
            e->currentmove = dying;
            e->avoid(e, who, 0);
            EXPECT_EQ(e->currentmove, dying) << (who ? "someone" : "no one");
        }
        ED_Free(e);
        ED_Free(other);
    }
}

TEST_F(CastGunsTest, AUniformDrawStaysInsideItsSlots) {
    // A seed whose first number is the generator's top, 32767: a draw of 1.0.
    uint32_t top_seed = 0;
    bool found = false;
    for (uint32_t seed = 0; seed < 4000000 && !found; ++seed) {
        Com_SeedRandom(seed);
        if (Com_Random15() == 32767) {
            top_seed = seed;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    for (const int n : {1, 6, 7, 10}) {
        Com_SeedRandom(top_seed);
        EXPECT_EQ(Guns_UniformSlot(n), n - 1) << n;
        for (uint32_t seed = 0; seed < 2000; ++seed) {
            Com_SeedRandom(seed);
            const int slot = Guns_UniformSlot(n);
            ASSERT_GE(slot, 0) << n;
            ASSERT_LT(slot, n) << n;
        }
    }
}

}  // namespace
