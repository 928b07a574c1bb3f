// The episode hooks and the character names: every hook takes its default
// outside episodes 1 to 6, the talk count reaches the episodes that keep
// one, and the name lookups find only the first living match.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/sighting_record.h"
#include "game/services/episode_services.h"
#include "support/game_fixture.h"

namespace {

// Calls the episode hooks and name lookups directly and checks what they return or change. Where
// the episode matters it is written into level.episode by hand, except in the last test, which
// takes it from the map. Start spawns a bare world and connects no client, so the tests that need
// client data connect one themselves. Character makes an entity, gives it its name index and files
// it in level.characters, the table the lookups search.
class EpisodeTest : public GameTest {
protected:
    void Start() {
        Restart({{"maxclients", "1"}, {"developer", "1"}});
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}));
    }

    // A character entered in the level's table.
    Edict* Character(const char* name, int health = 100) {
        Edict* c = ED_Alloc();
        c->classname = "cast_thug";
        c->server_flags |= SERVER_FLAG_CHARACTER;
        c->health = health;
        c->name = name;
        EP_SetNameIndex(c);
        // Slot 0 is left empty. With a count of 0 or 1 the first character takes slot 1 and the
        // count becomes 2, so the next takes slot 2.
        const int slot = std::max(level.num_characters, 1);
        level.characters[slot] = c;
        c->character_index = slot;
        level.num_characters = slot + 1;
        return c;
    }
};

TEST(CharacterNames, EverySlotHasANameAndTheStoryNamesSitInTheirSlots) {
    std::set<std::string> seen;
    for (int i = 1; i <= CHARACTER_NAME_LAST; ++i) {
        const char* name = EP_CharacterName(i);
        ASSERT_NE(name, nullptr) << i;
        EXPECT_NE(name[0], 0) << i;
        // insert reports false for a name already seen. A name resolves to one index, so a second
        // slot with the same name could not be reached by it.
        EXPECT_TRUE(seen.insert(name).second) << name << " in two slots";
    }
    EXPECT_STREQ(EP_CharacterName(0), "--THIS SLOT MUST BE VACANT--");
    // Indexes on both sides of the table must give null; 100 is the first one tried above it.
    for (int outside : {-1, 100, 101, 1 << 30}) {
        EXPECT_EQ(EP_CharacterName(outside), nullptr) << outside;
    }
    const std::pair<int, const char*> story[] = {
        {2, "Beth"},    {5, "Louie"},     {18, "Momo"},  {23, "IntroGuy"}, {35, "Jesus"},  {44, "Fingers"},
        {50, "Bramvel"}, {51, "Blunt"},   {62, "BigWillie"}, {70, "Kroker"}, {71, "kid_1"}, {78, "kid_8"},
        {80, "David"},  {93, "Scalper"},  {95, "Rochelle"}, {96, "Lola"},
    };
    for (const auto& [slot, name] : story) {
        EXPECT_STREQ(EP_CharacterName(slot), name) << slot;
    }
}

TEST_F(EpisodeTest, NameKeysFindTheirSlotInAnyCase) {
    Start();
    struct Case {
        const char* name;
        int index;
        bool noted;
    };
    // noted tells whether a developer print is expected. An empty or null name also gets -1 but
    // stays silent, since there is no name to report.
    const Case cases[] = {
        {"Momo", 18, false},
        {"momo", 18, false},
        {"BRAMVEL", 50, false},
        {"--this slot must be vacant--", 0, false},
        {"Nobody", -1, true},
        {"", -1, false},
        {nullptr, -1, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a print from an earlier one cannot satisfy the check.
        Fake().dev_prints.clear();
        Edict* ent = ED_Alloc();
        ent->name_index = 77;   // a stale index from the map keys is replaced
        ent->name = c.name;
        EP_SetNameIndex(ent);
        EXPECT_EQ(ent->name_index, c.index) << (c.name ? c.name : "(none)");
        EXPECT_EQ(Fake().Printed(std::string("EP_SetNameIndex: Un-matched \"name\" (") + (c.name ? c.name : "") +
                                 ")\n"),
                  c.noted)
            << (c.name ? c.name : "(none)");
    }
    EP_SetNameIndex(nullptr);
}

TEST_F(EpisodeTest, LookupsStopAtTheFirstMatchAndWantItAlive) {
    Start();
    Edict* first = Character("Lenny", 0);   // dead
    Edict* second = Character("lenny");
    EXPECT_EQ(second->name_index, 27);
    // Both entities have index 27 and the second is alive, but the search ends at the dead one in
    // the lower slot and gives null.
    EXPECT_EQ(EP_FindCharacterByIndex(27), nullptr);
    EXPECT_EQ(EP_GetCharacter("LENNY"), nullptr);

    first->health = 5;
    EXPECT_EQ(EP_FindCharacterByIndex(27), first);
    EXPECT_EQ(EP_GetCharacter("Lenny"), first);

    first->server_flags &= ~SERVER_FLAG_CHARACTER;   // no longer a character
    // The first entity still holds the name, so it ends the search even though it no longer
    // qualifies; the living second one is not returned.
    EXPECT_EQ(EP_FindCharacterByIndex(27), nullptr);
    first->server_flags |= SERVER_FLAG_CHARACTER;
    first->in_use = 0;
    EXPECT_EQ(EP_GetCharacter("Lenny"), nullptr);

    Fake().dev_prints.clear();
    EXPECT_EQ(EP_GetCharacter("Nobody"), nullptr);
    EXPECT_TRUE(Fake().Printed("EP_GetCharacter: couldn't find Nobody\n"));
    EXPECT_EQ(EP_GetCharacter(nullptr), nullptr);
    // -1 is also the index an unknown name receives, so it must not work as a search key.
    EXPECT_EQ(EP_FindCharacterByIndex(-1), nullptr);
    EXPECT_EQ(EP_FindCharacterByIndex(99), nullptr);

    // A table count beyond its slots reads no further than the table.
    level.num_characters = 1 << 20;
    // No character here has index 12, so no match ends the search early and only the table's own
    // size can stop it.
    EXPECT_EQ(EP_FindCharacterByIndex(12), nullptr);
}

TEST_F(EpisodeTest, OutsideTheSixEpisodesEveryHookTakesItsDefault) {
    Start();
    Edict* player = Ent(1);
    Edict* guy = Character("Momo");
    SightingRecord record{};
    // 5 is a real episode, but it has no door man, so Momo gets the same defaults there as outside
    // the episodes.
    for (int episode : {0, 7, -3, 1 << 30, 5}) {
        level.episode = episode;
        EXPECT_EQ(EP_OnSighting(guy, player, &record), 0) << episode;
        EXPECT_EQ(EP_OnCharacterUse(guy, guy, nullptr), 0) << episode;
        EXPECT_EQ(EP_OnCharacterSpeech(guy, player, 2), 0) << episode;
        // The other hooks checked here default to 0; this one answers 1.
        EXPECT_EQ(EP_OnHireRequest(player, guy), 1) << episode;
        EXPECT_EQ(EP_IsSpecialFollower(player, guy), 0) << episode;
        EXPECT_EQ(EP_CanOpenLockedDoor(player), 0) << episode;
        EXPECT_EQ(EP_ReturnZero(), 0);
        // The void hooks do nothing, whatever they are handed.
        EP_BuildJournalPage(player, 1);
        // Nothing is expected of these calls except that they return, even with a null item, order
        // or other argument.
        EP_OnItemPickup(nullptr, player);
        EP_RunScript(guy, "alarm");
        EP_OnAIReset(nullptr, guy);
        EP_OnCharacterSpawn(guy);
        EP_OnSpecialOrder(player, nullptr);
        EP_SpecialMoveThink(guy);
        EP_SpecialMoveEnd(guy);
        EP_OnHired(player, guy);
        EP_OnCharacterKilled(guy);
    }
}

TEST_F(EpisodeTest, TheDoorMansTalkCountRisesOnlyInEpisodesThatKeepIt) {
    Start();
    char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003";
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Edict* player = Ent(1);
    struct Case {
        int episode;
        int flags;
        int count;
    };
    // The bit that lets the count rise differs by episode: 0x40 in 1 and 2, 0x100 in 3, 0x4 in 4
    // and 6. So 0x40 does nothing in episode 3, and 0x144, which holds all three bits, does
    // nothing in 0 or 7.
    const Case cases[] = {
        {1, 0x40, 1}, {2, 0x40, 1}, {3, 0x100, 1}, {4, 0x4, 1}, {6, 0x4, 1},
        {3, 0x40, 0}, {5, 0x40, 0}, {5, 0x104, 0}, {0, 0x144, 0}, {7, 0x144, 0},
    };
    for (const Case& c : cases) {
        level.episode = c.episode;
        player->client->pers.episode_flags = c.flags;
        // The flags exist twice, in the client's kept word and in this copy on the entity. No
        // frame runs here to merge them, so both are set by hand.
        player->episode_flags = c.flags;
        SightingRecord record{};
        EP_OnPlayerTalk(player, &record);
        EXPECT_EQ(record.talk_count, c.count) << "episode " << c.episode << " flags " << c.flags;
    }
    level.episode = 1;
    player->client->pers.episode_flags = 0x40;
    player->episode_flags = 0x40;
    SightingRecord full{};
    // 255 is the largest value one byte holds, so the next talk brings it to 0.
    full.talk_count = 255;
    EP_OnPlayerTalk(player, &full);
    EXPECT_EQ(full.talk_count, 0) << "one byte wraps";
    EP_OnPlayerTalk(player, nullptr);
}

TEST_F(EpisodeTest, TheWorldsEpisodeKeyPicksTheEpisode) {
    // 9 names no episode, yet the key is stored as given and not clamped; the hooks themselves
    // have to cope with it.
    for (const auto& [key, episode] : {std::pair{"4", 4}, std::pair{"0", 0}, std::pair{"9", 9}}) {
        Restart({{"maxclients", "1"}});
        Spawn("{ \"classname\" \"worldspawn\" \"episode\" \"" + std::string(key) + "\" }\n" +
              EntityBlock("info_player_start", {{"origin", "0 0 0"}}));
        EXPECT_EQ(level.episode, episode) << key;
        char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003";
        ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        // Of the three keys only episode 4 counts on bit 0x4, so the count shows that the map's
        // key reaches the hooks as well as level.episode.
        Ent(1)->client->pers.episode_flags = 0x4;
        Ent(1)->episode_flags = 0x4;
        SightingRecord record{};
        EP_OnPlayerTalk(Ent(1), &record);
        EXPECT_EQ(record.talk_count, episode == 4 ? 1 : 0) << key;
        EXPECT_EQ(EP_OnHireRequest(Ent(1), nullptr), 1) << key;
    }
}

}  // namespace
