// A game saved while the door man waits on the player's answer, and after
// the bar door was unlocked: the answer still pays, the door stays open,
// and the episode and the journal page are the same after the load.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/level/save.h"
#include "game/services/character_services.h"
#include "support/text_fixture.h"
#include "support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

// Takes one player and one door man through two rounds of save, restart and load, comparing state
// before and after. The fixture keeps both save files in a temporary folder, and SaveAndLoad
// rebuilds the game from them, so entity and sighting pointers have to be fetched again after each
// round. The door man is not in the map text: the test allocates him by hand, so after a load he
// can only come from the level file.
const std::string MAP = "{ \"classname\" \"worldspawn\" \"episode\" \"1\" }\n" +
                        EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
                        EntityBlock("info_notnull", {{"targetname", "bardoor_sr"}, {"key", "-1"}, {"origin", "0 200 24"}});

class DoorManSaveTest : public GameTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("doorman_save");
        GameTest::SetUp();
        level_path = (base / "bar.sav").string();
        game_path = (base / "game.ssv").string();
    }
    ~DoorManSaveTest() override { fs::remove_all(base); }

    void Join() {
        char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/018 016 010";
        ASSERT_TRUE(exports->client_connect(Ent(1), info));
        exports->client_begin(Ent(1));
    }

    // Compares the name index, not a remembered pointer, so he is found again once a load has
    // rebuilt the entities. Null when he is gone.
    Edict* Momo() {
        for (int i = 1; i < exports->num_edicts; ++i) {
            if (g_edicts[i].in_use && g_edicts[i].name_index == DOOR_MAN_NAME_INDEX) {
                return &g_edicts[i];
            }
        }
        return nullptr;
    }

    // Searches by class because the unlock clears targetname. This works while MAP holds a single
    // info_notnull.
    Edict* Door() {
        for (int i = 1; i < exports->num_edicts; ++i) {
            Edict* e = &g_edicts[i];
            if (e->in_use && e->classname && std::strcmp(e->classname, "info_notnull") == 0) {
                return e;
            }
        }
        return nullptr;
    }

    // Both files are written before Restart drops the running game. The level is read only after
    // the map has spawned again, so the saved entities replace the fresh ones, and the player then
    // has to connect anew.
    void SaveAndLoad() {
        Save_WriteLevel(level_path.c_str());
        Save_WriteGame(game_path.c_str(), 0);
        Restart({});
        exports->read_game(game_path.c_str());
        Spawn(MAP);
        RunFrames(2);
        exports->read_level(level_path.c_str());
        Join();
    }

    fs::path base;
    std::string level_path;
    std::string game_path;
};

TEST_F(DoorManSaveTest, APendingAnswerPaysAfterALoadAndTheUnlockedDoorStaysOpen) {
    Spawn(MAP);
    Join();
    Edict* player = Ent(1);
    // The door man, entered in the level's character table as a character start does.
    Edict* momo = ED_Alloc();
    momo->classname = "cast_thug";
    momo->name = "Momo";
    EP_SetNameIndex(momo);
    momo->s.origin = {96.0f, 0.0f, 24.0f};
    momo->server_flags |= SERVER_FLAG_CHARACTER;
    momo->health = 100;
    momo->character_index = 1;
    level.characters[1] = momo;
    level.num_characters = 2;
    ASSERT_EQ(Momo(), momo);
    if (!AI_GetSighting(momo, player)) {
        AI_RecordSighting(momo, player, 96.0f);
    }
    // One charge of 10 leaves 15, so a lost payment would show as 25 and a double one as 5.
    player->client->pers.cash = 25;
    ASSERT_EQ(EP_DoorManTalk(momo, player), 1);   // welcome
    ASSERT_EQ(EP_DoorManTalk(momo, player), 1);   // price
    ASSERT_EQ(AI_GetSighting(momo, player)->response, EP_DoorAnswer);
    // Answer 0 is yes. It takes no cash itself: it notes whom the player answered and when, and
    // the next talk collects.
    EP_DoorAnswer(player, momo, 0);
    EP_BuildJournalPage(player, 0);
    const std::string page = game.helpmessage2;
    const float answered = player->last_response_time;

    SaveAndLoad();
    player = Ent(1);
    momo = Momo();
    ASSERT_NE(momo, nullptr);
    EXPECT_EQ(level.episode, EPISODE_SKIDROW);
    SightingRecord* record = AI_GetSighting(momo, player);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->response, EP_DoorAnswer);
    EXPECT_EQ(record->talk_count, 1);
    EXPECT_EQ(player->response_ent, momo);
    // An answer counts for less than 5 s, so the talk below depends on this time surviving the
    // load.
    EXPECT_FLOAT_EQ(player->last_response_time, answered);
    EXPECT_EQ(player->client->pers.cash, 25);
    EXPECT_TRUE(EP_HasEpisodeFlag(player, 0x100 | 0x40));
    EP_BuildJournalPage(player, 0);
    EXPECT_EQ(game.helpmessage2, page);

    // The answer given before the save pays now.
    ASSERT_EQ(EP_DoorManTalk(momo, player), 1);
    EXPECT_EQ(player->client->pers.cash, 15);
    EXPECT_EQ(momo->currentcash, 10);
    ASSERT_NE(Door(), nullptr);
    EXPECT_EQ(Door()->key, 0);
    EXPECT_EQ(Door()->targetname, nullptr);

    // Saved after the unlock: paid, the door open, the answer state clear.
    SaveAndLoad();
    player = Ent(1);
    momo = Momo();
    ASSERT_NE(momo, nullptr);
    EXPECT_TRUE(EP_HasEpisodeFlag(player, 0x80));
    // EP_HasEpisodeFlag reads the entity's copy; this reads the word kept with the client. The
    // paid bit 0x80 must be in both.
    EXPECT_EQ(player->client->pers.episode_flags & 0x80, 0x80u);
    ASSERT_NE(Door(), nullptr);
    EXPECT_EQ(Door()->key, 0);
    EXPECT_EQ(Door()->targetname, nullptr);
    EXPECT_EQ(player->response_ent, nullptr);
    EXPECT_EQ(AI_GetSighting(momo, player)->response, nullptr);
    // Once he has paid, another yes must not arm a second charge.
    EP_DoorAnswer(player, momo, 0);
    EXPECT_EQ(player->response_ent, nullptr);
    EXPECT_EQ(player->client->pers.cash, 15);
}

}  // namespace
