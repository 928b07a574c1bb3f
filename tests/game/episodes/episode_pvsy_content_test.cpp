// The poisonville and shipyards levels as the sample game ships them
// (content/maps/pv_h.map, bar_pv.map, sy_h.map), played through with the
// game's own talk, hire, order, pickup and damage code; then each named
// entity taken out of the level's text in turn: the story carries on without
// it and nothing breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/combat.h"
#include "game/episodes/episode_poisonville.h"
#include "game/episodes/episode_shipyards.h"
#include "game/player/player_talk.h"
#include "pvsy_test_support.h"
#include "shared/trace_masks.h"
#include "support/cm_world.h"

namespace {

// The in-use entity whose targetname is exactly `name`.
Edict* ByName(const char* name) {
    // The walk resumes after the previous hit, and strcmp has the last word, so a hit that differs
    // from `name` is passed over. A null `name` yields nullptr, so a caller can hand in an
    // entity's unset target.
    for (Edict* e = nullptr; name && (e = G_FindByField(e, &Edict::targetname, name));) {
        if (std::strcmp(e->targetname, name) == 0) {
            return e;
        }
    }
    return nullptr;
}

// The entity text without the blocks that carry `key` "`value`".
std::string Without(const std::string& text, const std::string& key, const std::string& value) {
    // The pair is matched as text with one space between key and value. The closing quote belongs
    // to it, so the value Sal does not match a longer name that starts with Sal.
    const std::string pair = "\"" + key + "\" \"" + value + "\"";
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        if (open == std::string::npos) {
            out += text.substr(at);
            break;
        }
        // The first closing brace after the opening one ends the block, so the text must have no
        // nested braces.
        const size_t close = text.find('}', open);
        const std::string block = text.substr(open, close - open + 1);
        // What stands between two blocks is copied even when the block after it is dropped. From
        // `{a} {b} {c}` without b comes `{a}  {c}`, both spaces kept.
        out += text.substr(at, open - at);
        if (block.find(pair) == std::string::npos) {
            out += block;
        }
        at = close + 1;
    }
    return out;
}

// Loads a shipped level, joins one player and gives the tests moves to make in it. Time passes
// through frames, so thinks, walks and doors run as they do in play.
class StoryLevelTest : public StoryTest {
protected:
    // With an empty key the whole entity text is spawned; otherwise the blocks carrying the pair
    // are left out first. The order matters: the restart sets the cvars, the collision world must
    // be there before entities spawn, and the client must connect before it begins.
    void Load(const char* map, const std::string& key = "", const std::string& value = "") {
        Restart({{"maxclients", "1"}, {"developer", "1"}, {"skill", "1"}});
        CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/" + map + ".bsp");
        CmWorld_ClearLinks();
        text = key.empty() ? CM_EntityText() : Without(CM_EntityText(), key, value);
        Spawn(text, map);
        char info[MAX_INFO_STRING];
        std::strcpy(info, "\\name\\Walker\\skin\\male_thug/001 002 003");
        // With maxclients at 1 the one client slot is entity 1. A refused connection is reported
        // here, before the later steps fail in less obvious ways.
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        RunFrames(3);
    }

    // Runs frames until `ready` holds; false after a generous deadline.
    template <typename Ready>
    bool RunUntil(Ready ready, int max_frames = 3000) {
        // The condition is tested before each frame, so one that already holds costs no time. The
        // test after the loop lets the last frame count. At ten frames a second the default of
        // 3000 is five minutes of level time.
        for (int i = 0; i < max_frames; ++i) {
            if (ready()) {
                return true;
            }
            RunFrames(1);
        }
        return ready();
    }

    // Puts the player on the spot and lets him touch what is there.
    void StepOn(const Vector3& at) {
        // He is set down at once, without walking there. Linking comes before the touch so that
        // the overlap is judged at the new place and not at the old one.
        player->s.origin = at;
        g_engine.link_entity(player);
        G_TouchOverlappingTriggers(player);
    }
    void StepOn(Edict* ent) {
        // A brush entity's origin need not lie within its bounds, so the spot comes from the box:
        // its middle in x and y, 24 units above its bottom. A box from (0, 0, 0) to (64, 32, 16)
        // gives (32, 16, 24).
        StepOn(Vector3{(ent->abs_min[0] + ent->abs_max[0]) / 2, (ent->abs_min[1] + ent->abs_max[1]) / 2,
                       ent->abs_min[2] + 24.0f});
    }

    // Time passes on the level's own clock, the level running.
    void Later(float seconds) { RunFrames(static_cast<int>(seconds * 10.0f + 0.5f)); }

    // The character says its next line to the player.
    void Talk(Edict* who, int mode = 0) {
        // Three seconds are 30 frames, enough to get past the pause that a spoken line leaves
        // behind; without it a quick second call could fall into that pause.
        Later(3.0f);
        EP_OnCharacterSpeech(who, player, mode);
    }

    // A single blow of 1000 points from the player, so that the tests need not know how much
    // health a character has.
    void Kill(Edict* who) { Combat_Damage(who, player, player, nullptr, who->s.origin, nullptr, 1000, 0, 0, 0); }

    // The entity text as it was spawned, after any removal; the removal test searches it to see
    // that the pair is really gone.
    std::string text;
};

// Checks the level as loaded, before anybody acts, so a piece missing from the map shows up here
// by name and not as a stalled story in the play-through.
TEST_F(StoryLevelTest, LouiesYardHasEveryStoryPieceWithoutComplaint) {
    Load("pv_h");
    EXPECT_EQ(level.episode, EPISODE_POISONVILLE);
    for (int index : {PV_LOUIE, PV_BUSTER, PV_DOOR_MAN, PV_YOLANDA, PV_GUARD_SECOND, PV_GUARD_FIRST, PV_FINGERS}) {
        EXPECT_NE(Named(index), nullptr) << EP_CharacterName(index);
    }
    // Exactly one of each is wanted: a second copy fails as surely as a missing one, since the
    // story looks these up by class and takes a single entity.
    for (const char* classname : {"misc_pv_afraid", "ai_pv_fuseblown1", "ai_pv_fuseblown2", "ai_pv_deadlouie",
                                  "item_safedocs", "key_fuse", "ai_territory"}) {
        EXPECT_EQ(CountClass(classname), 1) << classname;
    }
    for (const char* name : {"safe_door", "bardoor_pv"}) {
        Edict* door = ByName(name);
        ASSERT_NE(door, nullptr) << name;
        // A key of -1 is the locked state here; the play-through sees the safe's key turn to 0
        // when Fingers has done his work.
        EXPECT_EQ(door->key, -1) << name;
    }
    // The safe names its work spot through its target. The assertion in the loop above has already
    // stopped the test if there is no safe to read it from.
    EXPECT_NE(ByName(ByName("safe_door")->target), nullptr) << "the safe's work spot";
    for (const char* name : {"trigger_fingers", "trigger_buster", "trigger_idiot"}) {
        EXPECT_NE(ByName(name), nullptr) << name;
    }
    // Everything printed while the level spawned and ran its first three frames is searched; a hit
    // fails the test and shows the whole print.
    for (const std::string& p : Fake().dev_prints) {
        for (const char* complaint : {"Un-matched", "without a brush model", "can't find", "couldn't find"}) {
            EXPECT_EQ(p.find(complaint), std::string::npos) << p;
        }
    }
}

// One unbroken session in which bits, stock and cash carry over. The steps lean on each other: the
// safe needs Fingers hired, the papers need the safe open, and the plant's key needs the papers,
// so they cannot be reordered freely.
TEST_F(StoryLevelTest, LouiesYardPlayedThrough) {
    Load("pv_h");
    Edict* louie = Named(PV_LOUIE);
    Edict* fingers = Named(PV_FINGERS);
    Edict* yolanda = Named(PV_YOLANDA);
    Edict* first_guard = Named(PV_GUARD_FIRST);
    ASSERT_TRUE(louie && fingers && yolanda && first_guard);

    // The cash on the ground pays for what follows.
    const int cash_before = player->client->pers.cash;
    // The roll is judged by the difference it makes, 60, so the test does not depend on what the
    // player starts with.
    StepOn(FindClass("item_cashroll")->s.origin);
    EXPECT_EQ(player->client->pers.cash, cash_before + 60);

    // Louie's first four lines, then the plain hire is refused for him.
    for (int i = 0; i < 4; ++i) {
        Talk(louie);
    }
    // Masking and comparing demands all four bits at once; a plain test of the mask would pass
    // with just one of them set.
    EXPECT_EQ(Bits() & (PV_LOUIE_MET | PV_LOUIE_SAFE | PV_LOUIE_MUSCLE | PV_LOUIE_FAVOR),
              uint32_t{PV_LOUIE_MET | PV_LOUIE_SAFE | PV_LOUIE_MUSCLE | PV_LOUIE_FAVOR});
    Player_OrderOrHire(player, Named(PV_GUARD_SECOND), "key1");
    EXPECT_TRUE(Bits() & PV_HIRE_REFUSED);

    // Fingers: his introduction, then the common hire dialogue.
    Player_OrderOrHire(player, fingers, "key1");
    // The last line is a pointer into the voice table, so comparing addresses tells which entry
    // was spoken without looking at its text.
    EXPECT_EQ(fingers->last_voice_line, &PV_HIRE_MALE[PV_FINGERS_INTRO]);
    Later(3.0f);
    Player_OrderOrHire(player, fingers, "key1");
    Later(3.0f);
    Player_OrderOrHire(player, fingers, "key1");
    // An assertion and not an expectation, because the special order further down makes no sense
    // unless he was really hired.
    ASSERT_NE(Record(fingers)->flags & SIGHT_FLAG_HIRED, 0u);
    EXPECT_TRUE(Bits() & PV_SPECIALIST_HIRED);
    Later(3.0f);
    // The same request that won Fingers gets a refusal from Buster now that a specialist is on the
    // payroll.
    Player_OrderOrHire(player, Named(PV_BUSTER), "key1");
    EXPECT_EQ(Named(PV_BUSTER)->last_voice_line, &PV_HIRE_MALE[PV_WORKALONE]);

    // The special order at the safe: Fingers walks over and opens it.
    Later(3.0f);
    // The order alone does not send him anywhere: it raises 0x4000 in his aiflags, and the use key
    // below then gives him the target.
    Player_OrderOrHire(player, fingers, "key2");
    ASSERT_NE(fingers->aiflags & 0x4000, 0);
    Edict* safe = ByName("safe_door");
    Edict* spot = ByName(safe->target);
    // He starts 200 units from the spot and has a short walk to make. With the spot at (100, 50,
    // 24) he stands at (300, 50, 24) and the player at (220, -10, 24).
    fingers->s.origin = {spot->s.origin[0] + 200.0f, spot->s.origin[1], spot->s.origin[2]};
    g_engine.link_entity(fingers);
    player->s.origin = {spot->s.origin[0] + 120.0f, spot->s.origin[1] - 60.0f, spot->s.origin[2]};
    g_engine.link_entity(player);
    // The use key, the player looking at the safe, points him at it.
    const Vector3 to_safe = {(safe->abs_min[0] + safe->abs_max[0]) / 2 - player->s.origin[0],
                             (safe->abs_min[1] + safe->abs_max[1]) / 2 - player->s.origin[1], 0.0f};
    // The aim is worked out from the player's place to the middle of the door, with the height
    // left out so that pitch stays 0. An offset of (-100, 0) would give a yaw of 180.
    player->client->aim_angles = {0.0f, G_VectorToYaw(to_safe), 0.0f};
    Fake().args = {"+activate"};
    exports->client_command(player);
    // His goal is the work spot that the safe targets, not the door itself.
    ASSERT_EQ(fingers->goal_ent, spot);
    // The papers lie in the strongroom behind the shut safe door.
    const Vector3 docs = FindClass("item_safedocs")->s.origin;
    // A point trace from the work spot to the papers must end on the door. The player is passed as
    // the entity to ignore, so he cannot be what stops it.
    EXPECT_EQ(g_engine.trace_box(spot->s.origin, nullptr, nullptr, docs, player, MASK_WORLD).entity, safe)
        << "the papers lie outside the safe";
    EXPECT_TRUE(RunUntil([&] { return (Bits() & PV_SAFE_OPEN) != 0; })) << "Fingers never finished the safe";

    // His work unlocked the safe: the player's use key opens it.
    EXPECT_EQ(safe->key, 0) << "Fingers' work left the safe locked";
    StepOn(spot->s.origin);
    // Yaw 180 looks along negative x. The player now stands on the work spot himself, so the aim
    // worked out earlier no longer applies.
    player->client->aim_angles = {0.0f, 180.0f, 0.0f};
    Fake().args = {"+activate"};
    exports->client_command(player);
    // The door takes time to move, so up to 100 frames, ten seconds, are allowed for it to come to
    // rest fully open.
    EXPECT_TRUE(RunUntil([&] { return safe->mover.state == MOVER_AT_TOP; }, 100)) << "the safe door stays shut";
    // The same trace as before the work, now with a fraction of 1, meaning it reached the papers
    // without hitting anything.
    EXPECT_EQ(g_engine.trace_box(spot->s.origin, nullptr, nullptr, docs, player, MASK_WORLD).fraction, 1.0f)
        << "no way in to the papers";

    // The papers from the safe, handed to Louie for the plant's key.
    StepOn(docs);
    EXPECT_EQ(Stock("Safe docs"), 1);
    EXPECT_TRUE(Bits() & PV_DOCS_TAKEN);
    // Two talks are needed: the first takes the papers out of the player's stock, the second hands
    // over the key.
    Talk(louie);
    EXPECT_EQ(Stock("Safe docs"), 0);
    Talk(louie);
    EXPECT_EQ(Stock("Chem_Plant_Key"), 1);

    // Yolanda takes ten dollars and draws the first guard off his post.
    Talk(yolanda);
    SightingRecord* hers = Record(yolanda);
    // Her line leaves the payment waiting as the response in her record of the player. It is
    // checked before the call, so the test never calls through a different or empty pointer.
    ASSERT_EQ(hers->response, EP_Poisonville_YolandaPay);
    const int cash = player->client->pers.cash;
    hers->response(player, yolanda, 0);
    EXPECT_EQ(player->client->pers.cash, cash - 10);
    Edict* marker = FindClass("misc_pv_afraid");
    // The guard may also be gone from the level by then, which is accepted as well as his heading
    // for the marker.
    EXPECT_TRUE(RunUntil([&] { return first_guard->goal_ent == marker || !Named(PV_GUARD_FIRST); }))
        << "the guard never followed her";
    // On her spot (not back at her start) she turns to him and he gives his cue.
    EXPECT_TRUE(RunUntil([&] { return first_guard->last_voice_line == &PV_GUARD_CUE[0]; }))
        << "the guard gave no cue";
    // RunUntil stops on the very frame the cue appears, so this distance is the one at which he
    // spoke.
    EXPECT_LE(Vec_Distance(yolanda->s.origin, marker->s.origin), 32.0f) << "the cue came away from her spot";

    // The fuse boxes and the place where Louie's body would lie.
    StepOn(FindClass("ai_pv_fuseblown1"));
    StepOn(FindClass("ai_pv_fuseblown2"));
    StepOn(FindClass("ai_pv_deadlouie"));
    // Three places set four bits between them, and the mask again insists on the full set.
    EXPECT_EQ(Bits() & (PV_FUSE_FIRST_SEEN | PV_FUSE_SECOND_SEEN | PV_FUSE_NEEDED | PV_LOUIE_DEAD_SEEN),
              uint32_t{PV_FUSE_FIRST_SEEN | PV_FUSE_SECOND_SEEN | PV_FUSE_NEEDED | PV_LOUIE_DEAD_SEEN});
}

// One bit is set beforehand so that the wipe can be seen; both the current and the kept bits must
// end at zero.
TEST_F(StoryLevelTest, LouiesYardLosingBothSpecialistsEndsTheStory) {
    Load("pv_h");
    SetBits(PV_LOUIE_MET);
    Kill(Named(PV_FINGERS));
    Kill(Named(PV_BUSTER));
    EXPECT_EQ(Bits(), 0u);
    EXPECT_EQ(KeptBits(), 0u);
}

TEST_F(StoryLevelTest, TheBarHolstersItsGuests) {
    Load("bar_pv");
    int guests = 0;
    // Entity 0 is the world, so the search starts at 1; the player is left out by his client
    // pointer.
    for (int i = 1; i < exports->num_edicts; ++i) {
        const Edict* e = Ent(i);
        if (e->in_use && !e->client && (e->server_flags & SERVER_FLAG_CHARACTER)) {
            ++guests;
            EXPECT_EQ(e->s.parts[3].flags, 3) << e->classname;
            EXPECT_EQ(e->s.parts[4].flags, 3) << e->classname;
        }
    }
    // The count also keeps the loop honest: with no guests found, none of the flag checks above
    // would have run.
    EXPECT_EQ(guests, 2) << "a man and a woman";
}

TEST_F(StoryLevelTest, TheDocksHaveEveryStoryPieceWithoutComplaint) {
    Load("sy_h");
    EXPECT_EQ(level.episode, EPISODE_SHIPYARDS);
    // SY_BWILLIE and SY_BLEFTY are indexes of their own beside SY_BIGWILLIE and SY_LEFTY, so the
    // level must hold all four.
    for (int index : {SY_DOOR_MAN, SY_DOCKHAND, SY_DOCKMATE_1, SY_DOCKMATE_2, SY_SAILOR, SY_DOGG, SY_BIGWILLIE,
                      SY_SAL, SY_LEFTY, SY_BWILLIE, SY_BLEFTY}) {
        EXPECT_NE(Named(index), nullptr) << EP_CharacterName(index);
    }
    for (const char* classname : {"misc_sy_afraid", "ai_sy_dykes_boundry", "ai_sy_oilcan", "ai_sy_blefty",
                                  "item_lizzyhead"}) {
        EXPECT_EQ(CountClass(classname), 1) << classname;
    }
    Edict* door = ByName("bardoor_sy");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->key, -1);
    for (const std::string& p : Fake().dev_prints) {
        for (const char* complaint : {"Un-matched", "without a brush model", "can't find", "couldn't find"}) {
            EXPECT_EQ(p.find(complaint), std::string::npos) << p;
        }
    }
}

// Played in one session like the yard: the proof must be in hand before Big Willie will talk about
// it, and Blefty leaves only after it.
TEST_F(StoryLevelTest, TheDocksPlayedThrough) {
    Load("sy_h");
    Edict* dock = Named(SY_DOCKHAND);
    Edict* mate = Named(SY_DOCKMATE_1);
    Edict* willie = Named(SY_BIGWILLIE);
    Edict* sal = Named(SY_SAL);
    ASSERT_TRUE(dock && mate && willie && sal);

    // Across the dock hand's boundary his companions turn on the player.
    StepOn(FindClass("ai_sy_dykes_boundry"));
    // The record is the mate's view of the player; the other direction would be a different
    // record.
    SightingRecord* mates = AI_GetSighting(mate, player);
    ASSERT_NE(mates, nullptr);
    EXPECT_EQ(mates->relation, SIGHT_ENEMY);

    // Sal's story and his key.
    Player_OrderOrHire(player, sal, "key1");
    Later(3.0f);
    Player_OrderOrHire(player, sal, "key1");
    Later(3.0f);
    Player_OrderOrHire(player, sal, "key1");
    EXPECT_TRUE(Bits() & SY_SAL_JOINED);
    EXPECT_EQ(Stock("Warehouse_Key"), 1);

    // Lizzy's head is the proof; Big Willie hears it and gives his key.
    StepOn(FindClass("item_lizzyhead")->s.origin);
    EXPECT_TRUE(Bits() & SY_PROOF);
    Later(3.0f);
    // Again two steps: the first request tells him the news and the second trades the head for the
    // key.
    Player_OrderOrHire(player, willie, "key1");
    EXPECT_TRUE(Bits() & SY_WILLY_TOLD);
    Later(3.0f);
    Player_OrderOrHire(player, willie, "key1");
    EXPECT_TRUE(Bits() & SY_WILLY_KEY);
    EXPECT_EQ(Stock("Shipyard_Key"), 1);
    EXPECT_EQ(Stock("Lizzy Head"), 0);

    // With the proof Blefty leaves; the oil can is noted.
    StepOn(FindClass("ai_sy_blefty"));
    // A lookup by name no longer finds him once he has left.
    EXPECT_EQ(Named(SY_BLEFTY), nullptr);
    StepOn(FindClass("ai_sy_oilcan"));
    EXPECT_TRUE(Bits() & SY_OILCAN);

    // The dock hand's death: his mate reacts once, a moment later.
    Kill(dock);
    // The second blow lands on the body and must not start a second reaction.
    Kill(dock);
    EXPECT_EQ(CountClass("sy_dockmate_react"), 1);
    mate->aiflags &= ~0x4;
    // The helper entity waits a second and a half and then removes itself, so a count of zero
    // means it has had its turn.
    EXPECT_TRUE(RunUntil([&] { return CountClass("sy_dockmate_react") == 0; }, 100));
    EXPECT_TRUE(!Named(SY_DOCKMATE_1) || mate->last_voice_line == &SY_VOICE_DOCKHAND[SY_DOCKMATE_REACT]);
}

TEST_F(StoryLevelTest, TheDockHandRunsToHisHidingPlace) {
    Load("sy_h");
    Edict* dock = Named(SY_DOCKHAND);
    ASSERT_NE(dock, nullptr);
    Talk(dock);
    EXPECT_TRUE(Bits() & SY_DOCK_GREETED);
    PressedKey(3);
    // Three insults get cowering answers and the fourth makes him run, hence four rounds.
    for (int i = 0; i < 4; ++i) {
        Talk(dock, 2);
    }
    EXPECT_TRUE(Bits() & SY_DOCK_RAN);
    ASSERT_EQ(dock->goal_ent, FindClass("misc_sy_afraid"));
    // Arrival is seen by its effect: on reaching the marker he turns hostile to his mates. He is
    // looked up anew each frame because he may be killed on the way, which also ends the wait.
    EXPECT_TRUE(RunUntil([&] {
        SightingRecord* r = Named(SY_DOCKHAND) ? AI_GetSighting(dock, Named(SY_DOCKMATE_1)) : nullptr;
        return !Named(SY_DOCKHAND) || (r && r->relation == SIGHT_ENEMY);
    })) << "he never reached his hiding place";
}

// One entity to take out of a level, given as the key and value that stand in its block of the
// entity text.
struct Removal {
    const char* map;
    const char* key;
    const char* value;
};

class StoryLevelRemovalTest : public StoryLevelTest, public ::testing::WithParamInterface<Removal> {};

// Every story step of the level, whatever is missing.
TEST_P(StoryLevelRemovalTest, TheStoryGoesOnWithoutIt) {
    const Removal& r = GetParam();
    Load(r.map, r.key, r.value);
    // The search uses the same spelling as Without, so a pair still in the text stops the test
    // before the story is run.
    ASSERT_EQ(text.find(std::string("\"") + r.key + "\" \"" + r.value + "\""), std::string::npos);
    // Enough cash that the steps that cost money can go through and are not cut short by an empty
    // purse.
    player->client->pers.cash = 100;
    // The whole index range is tried on both levels; an index with nobody behind it, whether
    // removed or from the other level, is skipped.
    for (int index = 1; index <= CHARACTER_NAME_LAST; ++index) {
        if (Edict* c = Named(index)) {
            // Six lines each, the second an insult after a warning, so that both the friendly and
            // the hostile branches are entered.
            for (int mode : {0, 2, 0, 0, 0, 0}) {
                PressedKey(mode == 2 ? 3 : 1);
                Talk(c, mode);
            }
            Player_OrderOrHire(player, c, "key1");
            Player_OrderOrHire(player, c, "key1");
            Player_OrderOrHire(player, c, "key2");
            if (SightingRecord* rec = AI_GetSighting(c, player); rec && rec->response) {
                rec->response(player, c, 0);
            }
        }
    }
    // Progress for both levels is forced on, because the person who would have led to it may be
    // the one removed.
    SetBits(uint32_t{PV_DOCS_TAKEN} | uint32_t{SY_PROOF});
    for (const char* classname : {"item_safedocs", "item_lizzyhead", "ai_pv_fuseblown1", "ai_pv_fuseblown2",
                                  "ai_pv_deadlouie", "ai_sy_dykes_boundry", "ai_sy_oilcan", "ai_sy_blefty"}) {
        if (Edict* e = FindClass(classname)) {
            StepOn(e);
        }
    }
    // Without a safe_door, as on the docks, this passes nullptr, so the order's handling of no
    // target is run too.
    EP_OnSpecialOrder(player, ByName("safe_door"));
    RunFrames(40);
    for (int index = 1; index <= CHARACTER_NAME_LAST; ++index) {
        if (Edict* c = Named(index)) {
            Kill(c);
        }
    }
    // Three seconds are longer than the mate's delay of a second and a half, so his reaction comes
    // due after everyone has been struck down.
    RunFrames(30);
    // There is no result to compare: getting this far without a crash is the pass.
    SUCCEED();
}

// Each case is named from map and value, such as pv_h_Louie. The map must be part of it, since
// Momo is removed from both levels and test names may not repeat.
INSTANTIATE_TEST_SUITE_P(
    Named, StoryLevelRemovalTest,
    ::testing::Values(Removal{"pv_h", "name", "Louie"}, Removal{"pv_h", "name", "Fingers"},
                      Removal{"pv_h", "name", "Buster"}, Removal{"pv_h", "name", "Yolanda"},
                      Removal{"pv_h", "name", "Slim"}, Removal{"pv_h", "name", "Moose"},
                      Removal{"pv_h", "name", "Momo"}, Removal{"pv_h", "classname", "misc_pv_afraid"},
                      Removal{"pv_h", "targetname", "safe_door"}, Removal{"pv_h", "targetname", "safe_spot"},
                      Removal{"pv_h", "targetname", "trigger_fingers"}, Removal{"pv_h", "targetname", "trigger_buster"},
                      Removal{"pv_h", "targetname", "trigger_idiot"}, Removal{"pv_h", "targetname", "bardoor_pv"},
                      Removal{"sy_h", "name", "Rocco"}, Removal{"sy_h", "name", "Zeke"},
                      Removal{"sy_h", "name", "Flint"}, Removal{"sy_h", "name", "Mouse"},
                      Removal{"sy_h", "name", "BigWillie"}, Removal{"sy_h", "name", "Sal"},
                      Removal{"sy_h", "name", "Lefty"}, Removal{"sy_h", "name", "Blefty"},
                      Removal{"sy_h", "name", "Momo"}, Removal{"sy_h", "classname", "misc_sy_afraid"},
                      Removal{"sy_h", "targetname", "bardoor_sy"}),
    [](const auto& p) { return std::string(p.param.map) + "_" + p.param.value; });

}  // namespace
