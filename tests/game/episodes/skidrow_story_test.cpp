// Skidrow's first street as the sample game ships it (content/maps/sr1.map),
// played with the real game library: the story characters stand by name,
// the player buys, trades and talks his way through their scripts, and the
// street's radio, markers, triggers and scripts do their part. Then every
// named thing is taken out of the map in turn and the same play runs
// without a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_skidrow.h"
#include "game/episodes/episode_skidrow_voices.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "support/cm_world.h"
#include "support/game_fixture.h"

namespace {

// Each test restarts the game through Load, which spawns the street's entity text and puts one
// client in entity 1, kept in `player`. A test then brings the player to a character with Meet,
// steps the script with Talk, answers through the `response` routine that the script left in the
// sighting record, and checks episode bits, inventory, cash and voice lines. Time moves in two
// ways: Later shifts the clock without running anything, while RunFrames lets entities think. The
// order matters, because a line counts as said now only until the clock moves again.
constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";

// The blocks of an entity text, each with its braces.
std::vector<std::string> Blocks(const std::string& text) {
    // Pairs each opening brace with the next closing one, so blocks must not nest. Text between
    // blocks is dropped, and a last block without its closing brace ends the search and is left
    // out.
    std::vector<std::string> blocks;
    size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos) {
        const size_t end = text.find('}', at);
        if (end == std::string::npos) {
            break;
        }
        blocks.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    return blocks;
}

// The entity text without every block that holds `needle`.
std::string Without(const std::string& text, const std::string& needle) {
    // Matches the needle anywhere in a block, keys as well as values, so a name also removes
    // blocks that merely refer to it. An empty needle is found in every block and would leave
    // nothing, which is why Load tests for it first.
    std::string kept;
    for (const std::string& b : Blocks(text)) {
        if (b.find(needle) == std::string::npos) {
            kept += b + "\n";
        }
    }
    return kept;
}

// Fixture for the whole street. `player` belongs to the latest Load, so pointers fetched before
// another Load must be looked up again.
class SkidrowTest : public GameTest {
protected:
    // Restarts the game, so a test may call it repeatedly and begin from fresh state.
    // `text_change` is a needle whose blocks are left out of the map; empty keeps the map whole. A
    // refused connection returns from here before `player` is set.
    void Load(const std::string& text_change = "", const char* developer = "1") {
        Restart({{"maxclients", "1"}, {"developer", developer}, {"ai_debug_memory", "1"}});
        CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/sr1.bsp");
        CmWorld_ClearLinks();
        const std::string text = CM_EntityText();
        Spawn(text_change.empty() ? text : Without(text, text_change), "sr1");
        // The connect call gets a writable copy, since INFO is a constant.
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        RunFrames(2);
    }

    // Returns a reference, so the same call reads a count and sets it, as in Items("Watch") = 1.
    // An unknown name fails the test and falls back to slot 0 instead of following a null pointer.
    int& Items(const char* name) {
        ItemDef* item = Item_FindByName(name);
        EXPECT_NE(item, nullptr) << name;
        return player->client->pers.inventory[item ? Item_Index(item) : 0];
    }
    // Reads the bits kept in the client's persistent data. The player entity has a second copy in
    // its own episode_flags, and some tests compare the two. The cast keeps mask comparisons
    // unsigned.
    uint32_t Flags() const { return static_cast<uint32_t>(player->client->pers.episode_flags); }
    // The character stands before the player, knows him and talks to him.
    SightingRecord* Meet(Edict* c) {
        // Stands the player 64 units along x from the character, the same distance that is then
        // recorded with the sighting. The entity must be linked again after the move, or the world
        // would still hold it at its old place. The record returned is what later answers go
        // through.
        player->s.origin = c->s.origin;
        player->s.origin[0] += 64;
        g_engine.link_entity(player);
        AI_RecordSighting(c, player, 64);
        return AI_GetSighting(c, player);
    }
    // The half second before the speech gives each talk its own time stamp, so SaidNow can tell a
    // line of this talk from one of the talk before. The result is the script's own return value.
    int Talk(Edict* c, int mode = 0) {
        Later(0.5f);
        return EP_OnCharacterSpeech(c, player, mode);
    }
    // Moves the clock only: no frame runs, so nothing thinks or walks meanwhile. It serves to make
    // voice lines and deadlines old.
    void Later(float seconds) {
        level.time += seconds;
    }
    // The player looks at the character and presses a talk key.
    void PressKey(Edict* c, const char* key) {
        // The command names no target, so the yaw from player to character has to be set before it
        // runs. The player's place is left alone, which means Meet must have come first.
        Later(1.0f);
        player->client->aim_angles = {0.0f, G_YawBetween(player, c), 0.0f};
        Fake().args = {key};
        exports->client_command(player);
    }
    // Exact equality works because the clock stands still between the talk and the check. Call it
    // before the next Talk, Later or RunFrames.
    static bool SaidNow(const VoiceLine& line) { return line.last_played == level.time; }
    // Sound indexes start at 1, so index n is name n - 1. Index 0 becomes the largest size_t after
    // the cast and fails the range test instead of reading outside the list.
    int SoundCount(const char* name) {
        int n = 0;
        for (const FakeSound& s : Fake().sounds) {
            const size_t i = static_cast<size_t>(s.index - 1);
            n += i < Fake().sound_names.size() && Fake().sound_names[i] == name;
        }
        return n;
    }

    Edict* player = nullptr;
};

TEST_F(SkidrowTest, TheStreetHoldsEveryStoryCharacterAndEntityWithoutComplaint) {
    Load();
    EXPECT_EQ(level.episode, 1);
    for (int slot : {2, 3, 4, 5, 8, 11, 13, 14, 15, 16, 18, 21, 22, 23, 24, 25, 26, 27, 33, 34, 35, 56}) {
        EXPECT_NE(EP_Living(slot), nullptr) << EP_CharacterName(slot);
    }
    int gang = 0;
    // Slots in the character list can be null, so the pointer is tested before the group. A
    // negative name_index marks the members without a name.
    for (int i = 1; i < level.num_characters; ++i) {
        const Edict* c = level.characters[i];
        gang += c && c->cast_group == 3 && c->name_index < 0;
    }
    EXPECT_EQ(gang, 2) << "two nameless gang members on the turf";
    for (const char* classname : {"misc_skidrow_radio", "misc_skidrow_ambush", "misc_skidrow_radio_repeater",
                                  "ep_skidrow_flag", "misc_skidrow_ai_reset", "item_coil", "item_battery",
                                  "item_watch", "item_whiskey", "weapon_pistol"}) {
        EXPECT_GE(CountClass(classname), 1) << classname;
    }
    EXPECT_EQ(CountClass("misc_skidrow_afraid"), 3);
    Edict* magicj = EP_Living(SR_MAGICJ);
    ASSERT_NE(magicj, nullptr);
    Edict* far[EP_AFRAID_MARKERS_MAX] = {};
    // The map has three markers, but from where he stands only two pass the 384 distance test.
    EXPECT_EQ(EP_CollectAfraidMarkers(magicj, "misc_skidrow_afraid", 384, far), 2);
    for (const char* door : {"bardoor_sr", "safedoor_sr"}) {
        const Edict* d = EP_FindTargetname(door);
        ASSERT_NE(d, nullptr) << door;
        // A key of -1 is the locked state; the talks with Momo and Rummy later turn it to 0.
        EXPECT_EQ(d->key, -1) << door;
    }
    for (const char* corner : {"intro_player_corner1a", "intro_corner1", "lamont_c1"}) {
        EXPECT_NE(EP_FindTargetname(corner), nullptr) << corner;
    }
    for (const std::string& p : Fake().dev_prints) {
        for (const char* complaint : {"Un-matched", "removed", "couldn't", "Warning", "WARNING"}) {
            EXPECT_EQ(p.find(complaint), std::string::npos) << p;
        }
    }
}

TEST_F(SkidrowTest, MomoGreetsNamesThePriceTakesTenAndTheBarDoorOpens) {
    Load();
    Edict* momo = EP_Living(SR_MOMO);
    ASSERT_NE(momo, nullptr);
    // The door is fetched before the talk because the script clears its targetname, after which a
    // search by name finds nothing.
    Edict* door = EP_FindTargetname("bardoor_sr");
    ASSERT_NE(door, nullptr);
    SightingRecord* record = Meet(momo);
    ASSERT_NE(record, nullptr);
    player->client->pers.cash = 25;

    // One step is taken per talk: greeting, then price, then payment once an answer has been
    // given. Skipping a talk would leave the later bits unset.
    EXPECT_EQ(Talk(momo), 1);
    EXPECT_TRUE(Flags() & SR_DOOR_GREETED);
    EXPECT_EQ(Talk(momo), 1);
    EXPECT_TRUE(Flags() & SR_DOOR_WARNED);
    ASSERT_NE(record->response, nullptr);
    // Answer 0 is yes. The ten then moves from one purse to the other: 25 - 10 = 15 for the
    // player, 10 for Momo.
    record->response(player, momo, 0);
    EXPECT_EQ(Talk(momo), 1);
    EXPECT_TRUE(Flags() & SR_DOOR_PAID);
    EXPECT_EQ(player->client->pers.cash, 15);
    EXPECT_EQ(momo->currentcash, 10);
    EXPECT_EQ(door->key, 0);
    EXPECT_EQ(door->targetname, nullptr);
}

TEST_F(SkidrowTest, BuyingTheCrowbarTakesADollarAndAnswersWithoutCashAreNo) {
    Load();
    Edict* magicj = EP_Living(SR_MAGICJ);
    ASSERT_NE(magicj, nullptr);
    SightingRecord* record = Meet(magicj);
    ASSERT_NE(record, nullptr);
    player->client->pers.cash = 0;

    EXPECT_EQ(Talk(magicj), 1);
    EXPECT_TRUE(Flags() & SR_CROWBAR_OFFERED);
    EXPECT_TRUE(SaidNow(VOICE_SR_MAGICJ[11])) << "the offer";
    ASSERT_NE(record->response, nullptr);

    // Yes without a dollar: he is told so, and the answer counts as no.
    record->response(magicj, player, 0);
    // Although 0 was passed, the stored response becomes 1, so the next talk follows the path of a
    // refusal and hands over no crowbar.
    EXPECT_TRUE(SaidNow(VOICE_SR_PLAYER[3]));
    EXPECT_EQ(player->last_response, 1);
    EXPECT_EQ(Talk(magicj), 1);
    EXPECT_TRUE(SaidNow(VOICE_SR_MAGICJ[10])) << "get back to me";
    EXPECT_EQ(Items("Crowbar"), 0);

    EXPECT_EQ(record->response, nullptr) << "the answer was taken";
    // Soon after, he only idles; once his offer lines are old he asks again.
    EXPECT_EQ(Talk(magicj), 1);
    // An idle line asks nothing, so there is no answer routine to call here.
    EXPECT_EQ(record->response, nullptr);
    Later(45);
    EXPECT_EQ(Talk(magicj), 1);
    EXPECT_TRUE(SaidNow(VOICE_SR_MAGICJ[12])) << "got that dollar?";
    ASSERT_NE(record->response, nullptr);

    // With cash, and the answer routine called the other way round.
    player->client->pers.cash = 5;
    record->response(player, magicj, 0);
    // The dollar changes hands in the answer itself, 5 - 1 = 4, while the crowbar comes with the
    // next talk.
    EXPECT_EQ(player->client->pers.cash, 4);
    EXPECT_EQ(magicj->currentcash, 1);
    EXPECT_EQ(Talk(magicj), 1);
    EXPECT_TRUE(SaidNow(VOICE_SR_MAGICJ[9])) << "the crowbar";
    EXPECT_EQ(Items("Crowbar"), 1);
    EXPECT_TRUE(Flags() & SR_DOLLAR_PAID);
    // A further talk after the sale must neither add a second crowbar nor undo the first.
    EXPECT_EQ(Talk(magicj), 1);
    EXPECT_EQ(Items("Crowbar"), 1) << "sold once";
}

TEST_F(SkidrowTest, WhiskeyForTheCombinationUnlocksTheSafeDoor) {
    Load();
    Edict* rummy = EP_Living(SR_RUMMY);
    ASSERT_NE(rummy, nullptr);
    SightingRecord* record = Meet(rummy);
    ASSERT_NE(record, nullptr);

    EXPECT_EQ(Talk(rummy), 1);
    EXPECT_TRUE(Flags() & SR_RUMMY_BOOZE);
    ASSERT_NE(record->response, nullptr);
    record->response(rummy, player, 0);
    EXPECT_TRUE(SaidNow(VOICE_SR_PLAYER[1])) << "no whiskey to give";

    // Two bottles are given on purpose: the count checked after the trade is 0, so the trade takes
    // the whole stock and not just one.
    Items("Whiskey") = 2;
    EXPECT_EQ(Talk(rummy), 1);
    EXPECT_TRUE(Flags() & SR_RUMMY_ASKED_AGAIN);
    // Seeing the player again forgets the second asking in the copy only.
    EP_OnSighting(rummy, player, record);
    // The sighting clears the bit on the player entity but leaves the persistent one.
    EXPECT_FALSE(static_cast<uint32_t>(player->episode_flags) & SR_RUMMY_ASKED_AGAIN);
    EXPECT_TRUE(Flags() & SR_RUMMY_ASKED_AGAIN);
    // Brings both copies back in step, so the rest of the talk starts from the same bits whichever
    // copy is read.
    player->episode_flags = player->client->pers.episode_flags;

    record->response(player, rummy, 0);
    EXPECT_TRUE(SaidNow(VOICE_SR_PLAYER[0]));
    EXPECT_EQ(Talk(rummy), 1);
    EXPECT_TRUE(Flags() & SR_RUMMY_COMBO);
    EXPECT_EQ(Items("Whiskey"), 0);
    EXPECT_EQ(EP_FindTargetname("safedoor_sr"), nullptr) << "the door lost its name";
    int unlocked = 0;
    // With its name gone the door can be found only by class. Other doors without name or lock
    // would match too, so the check asks for at least one.
    for (Edict* d = FindClass("func_door"); d; d = FindClass("func_door", d)) {
        unlocked += d->key == 0 && !d->targetname;
    }
    EXPECT_GE(unlocked, 1);
    EXPECT_EQ(Talk(rummy), 1);
    EXPECT_TRUE(SaidNow(VOICE_SR_RUMMY[4]) || SaidNow(VOICE_SR_RUMMY[5])) << "thanks for the bottle";
}

TEST_F(SkidrowTest, LennyTradesTheStoreroomKeyForHisWatch) {
    Load();
    Edict* lenny = EP_Living(SR_LENNY);
    ASSERT_NE(lenny, nullptr);
    SightingRecord* record = Meet(lenny);
    ASSERT_NE(record, nullptr);

    // Three talks carry him through his opening lines to the watch; the bit and the last line are
    // checked after the third.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Talk(lenny), 1);
    }
    EXPECT_TRUE(Flags() & SR_LENNY_WATCH);
    EXPECT_TRUE(SaidNow(VOICE_SR_LENNY[13])) << "he threw Lamont out";

    Items("Watch") = 1;
    Later(20);
    EXPECT_EQ(Talk(lenny), 1);
    EXPECT_TRUE(SaidNow(VOICE_SR_LENNY[7])) << "great, once he told of the watch";
    // The trade takes two talks. The first one that finds the watch leaves the count at 199, and
    // the next swaps watch for key and puts it back to 0.
    EXPECT_EQ(record->talk_count, 199);
    EXPECT_EQ(Talk(lenny), 1);
    EXPECT_EQ(Items("Watch"), 0);
    EXPECT_EQ(Items("StoreRoomKey"), 1);
    EXPECT_TRUE(Flags() & SR_LENNY_KEY);
    EXPECT_EQ(record->talk_count, 0);
    // He waits for an answer after the key as after every line: a yes gets
    // the player's own yes, not his greeting.
    PressKey(lenny, "key1");
    EXPECT_TRUE(SaidNow(VOICE_SR_PLAYER[4])) << "the player's yes";
    // The key press also records whom the player answered, and that must be the character he was
    // turned to.
    EXPECT_EQ(player->response_ent, lenny);
    EXPECT_EQ(Talk(lenny), 1);
    EXPECT_TRUE(SaidNow(VOICE_SR_LENNY[0])) << "thanks";
    EXPECT_EQ(Items("StoreRoomKey"), 1) << "one key";
    PressKey(lenny, "key1");
    EXPECT_TRUE(SaidNow(VOICE_SR_PLAYER[4])) << "the player's yes after his thanks";
}

TEST_F(SkidrowTest, NicksStepsRunOnceAndRepeatFromTheSecond) {
    Load();
    Edict* nick = EP_Living(SR_NICK);
    ASSERT_NE(nick, nullptr);
    Meet(nick);
    // The three bits that the round clears again. The motorcycle bit is kept out of this mask
    // because it has to outlast the round.
    const uint32_t steps = SR_NICK_STEP2 | SR_NICK_STEP3 | SR_NICK_STEP4;
    for (int i = 0; i < 4; ++i) {
        Talk(nick);
    }
    EXPECT_EQ(Flags() & (steps | SR_NICK_BIKE), steps | SR_NICK_BIKE);
    // The fifth talk closes the round: it plays its own line and clears the step bits in both
    // copies, so the sixth can start over.
    Talk(nick);
    EXPECT_TRUE(SaidNow(VOICE_SR_NICK[6]));
    EXPECT_EQ(Flags() & steps, 0u);
    EXPECT_EQ(static_cast<uint32_t>(player->episode_flags) & steps, 0u);
    EXPECT_TRUE(Flags() & SR_NICK_BIKE) << "the motorcycle stays told";
    Talk(nick);
    EXPECT_TRUE(SaidNow(VOICE_SR_NICK[1])) << "again from the second step";
}

TEST_F(SkidrowTest, TheScaredDealerWarnsThenRunsToTheFarthestMarker) {
    Load();
    Edict* magicj = EP_Living(SR_MAGICJ);
    ASSERT_NE(magicj, nullptr);
    ASSERT_NE(magicj->groundentity, nullptr);
    SightingRecord* record = Meet(magicj);
    ASSERT_NE(record, nullptr);
    // A weapon in hand and none holstered is what frightens him; the end of the test swaps just
    // this condition.
    player->client->pers.weapon = Item_FindByName("Pistol");
    player->client->pers.holsteredweapon = nullptr;
    // Between 200 and 384 he warns first.
    player->s.origin = magicj->s.origin;
    // 300 lies inside the warning band.
    player->s.origin[0] += 300;
    EXPECT_EQ(EP_OnSighting(magicj, player, record), 1);
    EXPECT_TRUE(SaidNow(VOICE_SR_WEAPON_WARNING[0]) || SaidNow(VOICE_SR_WEAPON_WARNING[1]) ||
                SaidNow(VOICE_SR_WEAPON_WARNING[2]));
    // The warning sets a deadline five seconds ahead of the present time.
    EXPECT_FLOAT_EQ(record->warning_deadline, level.time + 5);

    // At 64 he is well under 200, so he runs at once although the five seconds are not over.
    player->s.origin[0] = magicj->s.origin[0] + 64;
    // Worked out before the sighting, from the same place and with the same limit, so that the
    // choice he makes can be compared with it.
    Edict* expected = EP_FarthestAfraidMarker(magicj, "misc_skidrow_afraid", 384);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(EP_OnSighting(magicj, player, record), 1);
    EXPECT_EQ(magicj->goal_ent, expected);
    EXPECT_TRUE(expected->aiflags & 0x8);
    // Comparing with the full mask demands both bits, 0x10000000 and 0x200; a plain truth test
    // would pass with one.
    EXPECT_EQ(magicj->aiflags & 0x10000200, 0x10000200);
    EXPECT_TRUE(SaidNow(VOICE_SR_MAGICJ[0])) << "be right back";

    // A holstered weapon clears the mark: no more fear.
    magicj->goal_ent = nullptr;
    player->client->pers.holsteredweapon = player->client->pers.weapon;
    EXPECT_EQ(EP_OnSighting(magicj, player, record), 0);
    EXPECT_EQ(magicj->goal_ent, nullptr);
}

TEST_F(SkidrowTest, TriggersPickupsAndTheMotorcycleSetTheirBitsOnce) {
    Load();
    Edict* flag = FindClass("ep_skidrow_flag");
    ASSERT_NE(flag, nullptr);
    Edict* louie = EP_Living(SR_LOUIE);
    ASSERT_NE(louie, nullptr);
    // The touch routine is called directly, first with a character and then with the player, to
    // show that it looks at who touched it.
    flag->touch(flag, louie, nullptr, nullptr);
    EXPECT_FALSE(Flags() & SR_FLAG_TRIGGER) << "a character sets nothing";
    flag->touch(flag, player, nullptr, nullptr);
    EXPECT_TRUE(Flags() & SR_FLAG_TRIGGER);

    Edict* coil = FindClass("item_coil");
    ASSERT_NE(coil, nullptr);
    EP_OnItemPickup(coil, louie);
    EXPECT_FALSE(Flags() & SR_COIL_TAKEN);
    EP_OnItemPickup(coil, player);
    EXPECT_TRUE(Flags() & SR_COIL_TAKEN);

    // Two touches without a battery both return 0. The first sets the bit and plays the line, and
    // the second finds the bit set and stays silent.
    EXPECT_EQ(EP_Skidrow_MotorcycleTouch(player, nullptr), 0);
    EXPECT_EQ(EP_Skidrow_MotorcycleTouch(player, nullptr), 0);
    EXPECT_TRUE(Flags() & SR_BIKE_NO_BATTERY);
    EXPECT_EQ(SoundCount("scenaric/bikenobattery.wav"), 1) << "the line plays once";
    Items("Battery") = 1;
    // The street's own trigger by the parked bikes: the battery goes, the
    // parked bikes and the trigger are gone, and a bike rides off from the
    // first one's place.
    Edict* trigger = FindClass("trigger_motorcycle");
    ASSERT_NE(trigger, nullptr);
    Edict* first_bike = FindClass("props_motorcycle");
    ASSERT_NE(first_bike, nullptr);
    ASSERT_NE(FindClass("props_motorcycle", first_bike), nullptr) << "two bikes stand parked";
    // A copy of the position, not a reference, because the parked bike is freed by the touch
    // below.
    const Vector3 parked = first_bike->s.origin;
    trigger->touch(trigger, player, nullptr, nullptr);
    EXPECT_EQ(Items("Battery"), 0);
    EXPECT_FALSE(trigger->in_use);
    EXPECT_EQ(FindClass("props_motorcycle"), nullptr);
    Edict* ride = nullptr;
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        Edict* e = Ent(i);
        // The new bike no longer answers to the parked bikes' class, so it is recognised by the
        // model of its second part. The part count is tested first, so that part is read only
        // where it exists.
        if (e->in_use && e->s.part_count > 1 &&
            e->s.parts[1].model_index == g_engine.register_model("models/props/ride/moto.mdx")) {
            ride = e;
        }
    }
    ASSERT_NE(ride, nullptr) << "the ride-away bike";
    EXPECT_EQ(ride->s.origin, parked);
    EXPECT_FLOAT_EQ(ride->s.angles[YAW], 270.0f);
    RunFrames(25);
    EXPECT_GT(ride->s.frame, 0) << "it rides";
}

TEST_F(SkidrowTest, TheAiResetSendsTheRadioPairHomeOnlyBeforeTheCoilAndWhileBothLive) {
    struct Case {
        const char* what;
        bool coil;
        bool kill_arnold;
        bool reset;
    };
    // Each row gives what is changed before the touch and whether the reset should then work: it
    // does with no change, and either change alone stops it.
    const Case cases[] = {
        {"before the coil", false, false, true},
        {"after the coil", true, false, false},
        {"Arnold dead", false, true, false},
    };
    for (const Case& c : cases) {
        // A fresh load per row keeps the coil bit and Arnold's death from reaching the next one.
        Load();
        Edict* arnold = EP_Living(SR_ARNOLD);
        Edict* bernie = EP_Living(SR_BERNIE);
        ASSERT_TRUE(arnold && bernie);
        SightingRecord* record = Meet(bernie);
        ASSERT_NE(record, nullptr);
        // Hostility sits in two places, the relation in the sighting record and the current enemy
        // pointer. Both are set here, as the reset has to undo both.
        AI_MakeEnemy(bernie, player, 0);
        bernie->enemy = player;
        if (c.coil) {
            player->client->pers.episode_flags |= SR_COIL_TAKEN;
        }
        if (c.kill_arnold) {
            // Zero health is enough to make him count as dead; his entity stays in the world.
            arnold->health = 0;
        }
        Edict* reset = FindClass("misc_skidrow_ai_reset");
        ASSERT_NE(reset, nullptr);
        reset->touch(reset, player, nullptr, nullptr);
        // Compares two truth values, so a row without reset fails if the enemy was cleared, just
        // as a row with reset fails if he was kept.
        EXPECT_EQ(bernie->enemy == nullptr, c.reset) << c.what;
        EXPECT_EQ(record->relation != SIGHT_ENEMY, c.reset) << c.what;
    }
}

TEST_F(SkidrowTest, TheRadioDrawsThePairAndRestartsOneCheerAtATime) {
    Load();
    Edict* radio = FindClass("misc_skidrow_radio");
    ASSERT_NE(radio, nullptr);
    Edict* bernie = EP_Living(SR_BERNIE);
    ASSERT_NE(bernie, nullptr);
    // The map's radio: 2 s delay, 15 s active, 5 s rest.
    bool drawn = false;
    int most_cheers = 0;
    // 600 frames of 0.1 s make 60 s. A round of 15 s playing and 5 s rest takes 20 s, so the radio
    // has time to start more than once.
    for (int i = 0; i < 600 && radio->in_use; ++i) {
        RunFrames(1);
        // Remembers a goal seen in any frame, because he need not hold it when the loop ends. The
        // line below keeps the peak count for the same reason.
        drawn = drawn || bernie->goal_ent == radio;
        most_cheers = std::max(most_cheers, CountClass("radio_sound"));
    }
    EXPECT_TRUE(drawn) << "Bernie takes the radio as goal while it plays";
    EXPECT_LE(most_cheers, 2) << "the crowd and one cheer";
    EXPECT_GE(SoundCount("world/cheerup.wav"), 2) << "it started again after its rest";

    // A radio with no delay, wait or speed still steps at most once a frame.
    radio->delay = radio->wait = radio->speed = 0;
    const int before = SoundCount("world/cheerup.wav");
    RunFrames(20);
    // Starting and resting take at least a frame each, so 20 frames hold at most 10 starts, even
    // with all times at zero.
    EXPECT_LE(SoundCount("world/cheerup.wav") - before, 10);
    EXPECT_LE(CountClass("radio_sound"), 2);

    // The alarm sends the pair to the ambush and frees the radio with its sounds.
    EP_RunScript(player, "Alarm");
    EXPECT_TRUE(radio->in_use) << "names compare with letter case";
    EP_RunScript(player, "alarm");
    EXPECT_FALSE(radio->in_use);
    // Where the pair stood when the radio went is the walk's business (one
    // standing near the marker may drop it as reached at once): the alarm
    // itself sends both there.
    const Edict* ambush = FindClass("misc_skidrow_ambush");
    EXPECT_EQ(bernie->goal_ent, ambush);
    EXPECT_EQ(bernie->start_ent, ambush);
    // The sounds are checked after two more frames, not right after the script.
    RunFrames(2);
    EXPECT_EQ(CountClass("radio_sound"), 0);
    EXPECT_EQ(bernie->start_ent, ambush);
}

// The missing marker is told whatever "developer" says.
TEST_F(SkidrowTest, TheAlarmWithoutAnAmbushMarkerOnlyFreesTheRadio) {
    for (const char* developer : {"0", "1"}) {
        SCOPED_TRACE(std::string("developer ") + developer);
        // The map is loaded without the marker, once for each developer setting.
        Load("misc_skidrow_ambush", developer);
        Edict* bernie = EP_Living(SR_BERNIE);
        ASSERT_NE(bernie, nullptr);
        Edict* before = bernie->goal_ent;
        // Drops what loading printed, so a match below can come only from the alarm.
        Fake().dev_prints.clear();
        EP_RunScript(player, "alarm");
        EXPECT_EQ(CountClass("misc_skidrow_radio"), 0);
        EXPECT_EQ(bernie->goal_ent, before);
        bool printed = false;
        for (const std::string& p : Fake().dev_prints) {
            // The whole print is compared, newline included; a reworded message fails here.
            printed = printed || p == "EP_Skidrow_Script: Can't find ambush marker!!\n";
        }
        EXPECT_TRUE(printed);
    }
}

TEST_F(SkidrowTest, TheIntroScriptsStepIntroGuyThroughHisCorners) {
    Load();
    Edict* introguy = EP_Living(SR_INTROGUY);
    ASSERT_NE(introguy, nullptr);
    ASSERT_NE(introguy->move_stand_up, nullptr);
    // Noted while he still stands, as the measure for lying low and for being up again.
    const float standing_top = introguy->stand_height;

    // Beaten down: he lies low, turns slowly and holds no weapon.
    EP_RunScript(player, "intro_player_script1");
    // Flags of 255 on this part mean that no weapon is shown; 0 after the stand-up move brings it
    // back.
    EXPECT_EQ(introguy->s.parts[3].flags, 255);
    EXPECT_EQ(introguy->turn_speed, 5);
    EXPECT_LT(introguy->maxs[2], standing_top);
    EXPECT_EQ(introguy->currentmove, introguy->move_crstand);
    EXPECT_EQ(introguy->s.frame, introguy->move_crstand->first_frame);
    RunFrames(10);
    EXPECT_LT(introguy->maxs[2], standing_top) << "he stays down until the camera's cue";

    // Half a second after the cue he gets up toward the first corner, and
    // only once the stand-up move is over does he stand and walk off.
    EP_RunScript(player, "intro_camera3");
    // Four frames are 0.4 s, just short of the half second, so he must still be down.
    RunFrames(4);
    EXPECT_LT(introguy->maxs[2], standing_top);
    const Edict* first = EP_FindTargetname("intro_player_corner1a");
    const Edict* corner = EP_FindTargetname("intro_corner1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(corner, nullptr);
    bool rising = false;
    // Allows a few frames of slack, so the test does not depend on the exact frame in which the
    // delayed step runs.
    for (int frame = 0; frame < 5 && !rising; ++frame) {
        RunFrames(1);
        rising = introguy->currentmove == introguy->move_stand_up;
    }
    ASSERT_TRUE(rising) << "the stand-up move plays";
    // He has his full height as soon as the move starts, not when it ends.
    EXPECT_EQ(introguy->maxs[2], standing_top);
    EXPECT_EQ(introguy->goal_ent, first);
    EXPECT_EQ(introguy->s.parts[3].flags, 255) << "still getting up";
    const CastMove* up = introguy->move_stand_up;
    // Counts both ends of the move and takes the absolute value because a move can run backwards:
    // frames 10 to 14 are 5, and so are 14 to 10.
    const int frames = std::abs(up->last_frame - up->first_frame) + 1;
    RunFrames(frames + 1);
    EXPECT_EQ(introguy->s.parts[3].flags, 0);
    EXPECT_NE(introguy->goal_ent, corner) << "the last corner waits 0.7 s";
    // Eight frames are 0.8 s, enough to pass the 0.7 s wait.
    RunFrames(8);
    EXPECT_EQ(introguy->goal_ent, corner);
    EXPECT_TRUE(corner->aiflags & 0x2000);
    EXPECT_EQ(introguy->s.parts[3].flags, 0);
    EP_RunScript(player, "intro_player_script1a");
    // The search covers the dead as well as the living, so null means that the entity itself is
    // gone.
    EXPECT_EQ(EP_AnyNamed(SR_TOUGHGUY1), nullptr);
    EXPECT_EQ(EP_AnyNamed(SR_TOUGHGUY2), nullptr);
    EP_RunScript(player, "intro_end");
    EXPECT_EQ(EP_AnyNamed(SR_INTROGUY), nullptr);
}

TEST_F(SkidrowTest, AHelperWhoseCharacterIsGoneDoesNothing) {
    Load();
    Edict* introguy = EP_Living(SR_INTROGUY);
    ASSERT_NE(introguy, nullptr);
    // The cue leaves a delayed step pending, and he is freed before it comes due.
    EP_RunScript(player, "intro_camera3");
    ED_Free(introguy);
    // Another entity takes the slot: the helper must not act on it.
    Edict* other = ED_Alloc();
    other->classname = "info_null";
    // 15 frames are 1.5 s, well past the half second of the pending step. The helper entity must
    // also have removed itself by then.
    RunFrames(15);
    EXPECT_EQ(other->goal_ent, nullptr);
    EXPECT_EQ(CountClass("ep_later"), 0);
}

// The whole play, with one named thing missing at a time: nothing crashes.
TEST_F(SkidrowTest, EveryNamedThingMayBeMissing) {
    // Quotes around a name match it as a whole value. The one closing quote after
    // misc_skidrow_radio spares misc_skidrow_radio_repeater, which begins with the same letters.
    // Needles without quotes also take out blocks that only mention the name.
    const char* missing[] = {
        "\"Momo\"", "\"Magicj\"", "\"Rummy\"", "\"Lenny\"", "\"Nick\"", "\"Lamont\"", "\"Mona\"", "\"Betty\"",
        "\"Leroy\"", "\"Jed\"", "\"Buster\"", "\"IntroGuy\"", "\"ToughGuy1\"", "\"ToughGuy2\"", "\"Arnold\"",
        "\"Bernie\"", "\"Igmo\"", "\"Lisa\"", "\"Beth\"", "\"Jesus\"", "\"Ed\"", "\"Louie\"", "bardoor_sr",
        "safedoor_sr", "intro_corner1", "intro_player_corner1a", "lamont_c2", "misc_skidrow_radio\"",
        "misc_skidrow_ambush", "misc_skidrow_afraid", "ep_skidrow_flag", "misc_skidrow_ai_reset", "item_watch",
    };
    for (const char* gone : missing) {
        SCOPED_TRACE(gone);
        Load(gone);
        // Cash, whiskey, watch and a pistol are handed out so that the paying, trading and fear
        // paths are reached as well as plain talk.
        player->client->pers.cash = 50;
        Items("Whiskey") = 1;
        Items("Watch") = 1;
        player->client->pers.weapon = Item_FindByName("Pistol");
        for (int slot : {2, 3, 4, 8, 13, 14, 15, 16, 18, 24, 25, 26, 27, 33, 34, 35, 56}) {
            Edict* c = EP_Living(slot);
            // The character may be the very thing taken out, so an empty slot is skipped.
            if (!c) {
                continue;
            }
            SightingRecord* record = Meet(c);
            // Mixes the speech modes and then repeats the plain one, so scripts that advance by a
            // step per talk get further. An answer is given whenever a talk has left a routine for
            // it.
            for (int mode : {0, 2, 3, 0, 0}) {
                Talk(c, mode);
                if (record && record->response) {
                    record->response(c, player, 0);
                }
            }
            if (record) {
                EP_OnSighting(c, player, record);
            }
        }
        for (const char* script : {"jed_script", "buster_script", "intro_script1", "intro_script2",
                                   "intro_player_script1", "intro_camera3", "intro_player_script1a",
                                   "intro_player_script2", "intro_end", "alarm"}) {
            EP_RunScript(player, script);
        }
        for (Edict* t : {FindClass("ep_skidrow_flag"), FindClass("misc_skidrow_ai_reset")}) {
            // Either trigger can be the missing entity in this round.
            if (t && t->touch) {
                t->touch(t, player, nullptr, nullptr);
            }
        }
        // Three seconds of frames let delayed steps and walks meet the gap too, not just the
        // direct calls.
        RunFrames(30);
    }
}

// The battery Jesus sees ends his part of the story: met on the street by a
// player who carries one, he talks about it once and from then on holds his
// ground: shot at from down the street, he runs for no cover although the
// street's route nodes have some.
TEST_F(SkidrowTest, JesusWhoSawTheBatteryHoldsHisGroundUnderFire) {
    Load();
    // The directory has to be set before the route nodes are loaded from it.
    Fake_SetCvar("basedir", BV_OUT_DIR);
    NAV_LoadNodes(level.node_set, "sr1");
    ASSERT_GT(level.node_set->count, 0) << "the street's route file";
    Edict* jesus = EP_Living(SR_JESUS);
    ASSERT_NE(jesus, nullptr);
    Items("Battery") = 1;
    // Walks up to him, in front of him, and stands there.
    player->s.origin = jesus->s.origin;
    // He stands 128 units back along x, and yaw 0 looks along +x, so he faces Jesus.
    player->s.origin[0] -= 128;
    player->client->aim_angles = {0.0f, 0.0f, 0.0f};
    player->s.angles = {0.0f, 0.0f, 0.0f};
    g_engine.link_entity(player);
    // Each round gives the player a 100 ms command and runs one 0.1 s frame, so his movement keeps
    // pace with the game clock.
    const auto play = [&](float seconds) {
        const float until = level.time + seconds;
        while (level.time < until) {
            UserCommand cmd{};
            cmd.msec = 100;
            cmd.light_level = 100;
            exports->client_think(player, &cmd);
            RunFrames(1);
        }
    };
    const char* battery_line = VOICE_SR_JESUS[0].sound;
    // Waits up to 10 s but stops once the line is heard, so the count of exactly one can be
    // checked before more time passes.
    for (int i = 0; i < 100 && SoundCount(battery_line) == 0; ++i) {
        play(0.1f);
    }
    ASSERT_EQ(SoundCount(battery_line), 1) << "he sees the battery";
    EXPECT_TRUE(jesus->aiflags & AIFLAG_NEVER_COVER);
    // Five more seconds in view of the same battery must not bring the line again.
    play(5.0f);
    EXPECT_EQ(SoundCount(battery_line), 1) << "the battery is talked about once";

    // Shot at from down the street, he looks for no route node to hide
    // behind (the street has one for him there).
    player->s.origin = jesus->s.origin;
    player->s.origin[0] -= 200;
    player->s.origin[1] -= 400;
    g_engine.link_entity(player);
    // Frame count and clock move on together, 20 frames of 0.1 s being the 2 s added below, so
    // checks on either one see the same pause.
    level.framenum += 20;
    Later(2.0f);
    // Refusing cover shows in three places: the result is 0, no goal is chosen, and the flag for
    // being on the way stays clear.
    EXPECT_EQ(AI_TakeCoverFrom(jesus, player, 1), 0);
    EXPECT_EQ(jesus->combat_goalent, nullptr);
    EXPECT_FALSE(jesus->aiflags & AIFLAG_GOING_TO_COVER);
}

}  // namespace
