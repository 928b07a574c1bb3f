// The character types' common spawn: every type's row (box, defaults, parts
// from its folder, art_skins handling), heads and extras, weapons, and map
// keys that are out of range (art_skins, skin, acc).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/characters/cast_thug.h"
#include "game/characters/cast_types.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

// Spawns characters of every type through Cast_SpawnType and reads back the fields, parts and
// skins they end up with. All of them get the thug's callbacks and moves, so differences between
// types come from their rows alone. A test makes an entity with Fresh, sets map keys on it, then
// calls Spawn, which reads them. Load restarts the game and swaps two engine functions for
// recorders, whose lists show which skin codes and bounds files the spawn asked for.
struct SkinCall {
    int model;
    std::string code;
};
// These lie outside the fixture because the engine's hooks are plain function pointers and carry
// no fixture with them.
std::vector<SkinCall> skin_calls;
std::vector<std::string> bounds_files;

// The engine answers a code's offset in the model's skin list; here the
// offset follows the code's number (three characters per code).
int RecordSkin(int model, const char* code) {
    skin_calls.push_back({model, code});
    // Code 001 gives 0, 004 gives 9 and 010 gives 27; the skin numbers expected in the art_skins
    // test rest on this.
    return (std::atoi(code) - 1) * 3;
}

void RecordBounds(const char* file, ModelPart* /*part*/) {
    // Only the path is noted; the part's bounds are left as they were.
    bounds_files.emplace_back(file);
}

// Filled by position, so the order has to follow the fields of CastCallbacks. EachTypeTakesItsRow
// expects backoff to be null after the spawn.
const CastCallbacks THUG_CALLBACKS = {Cast_Thug_Pain, Cast_Thug_Die, AI_CheckAttack, Cast_Thug_Attack,
                                      Cast_Thug_LongAttack, Cast_Thug_Talk, Cast_Thug_Avoid, nullptr,
                                      Cast_Thug_CatchFire};
// Also filled by position. The null at the end stands for an optional move and has to reach the
// entity as null, not as some default.
const CastMoveFields THUG_MOVES = {
    &CAST_THUG_MOVES[THUG_STAND],        &CAST_THUG_MOVES[THUG_CRSTAND],
    &CAST_THUG_MOVES[THUG_RUN],          &CAST_THUG_MOVES[THUG_RUNWALK],
    &CAST_THUG_MOVES[THUG_CRWALK],       &CAST_THUG_MOVES[THUG_JUMP],
    &CAST_THUG_MOVES[THUG_CROUCH_DOWN],  &CAST_THUG_MOVES[THUG_STAND_UP],
    &CAST_THUG_MOVES[THUG_AVOID_WALK],   &CAST_THUG_MOVES[THUG_AVOID_RUN],
    &CAST_THUG_MOVES[THUG_AVOID_REVERSE_WALK], &CAST_THUG_MOVES[THUG_AVOID_REVERSE_RUN],
    &CAST_THUG_MOVES[THUG_AVOID_CRWALK], &CAST_THUG_MOVES[THUG_LSIDE_STEP],
    &CAST_THUG_MOVES[THUG_RSIDE_STEP],   &CAST_THUG_MOVES[THUG_START_CLIMB],
    &CAST_THUG_MOVES[THUG_END_CLIMB],    &CAST_THUG_MOVES[THUG_EVADE],
    nullptr,
};

class CastTypesTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Load({});
    }

    void Load(const CvarList& vars) {
        Restart(vars);
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "-900 300 24"}}));
        // The recorders go in after the map has loaded, and the lists are emptied last. Nothing
        // registered during loading is counted, even on a second Load within one test.
        g_engine.register_skin = RecordSkin;
        g_engine.get_object_bounds = RecordBounds;
        skin_calls.clear();
        bounds_files.clear();
    }

    // A fresh entity standing in the hall with the given keys set.
    Edict* Fresh(const char* classname = "cast_test") {
        Edict* e = ED_Alloc();
        e->classname = classname;
        // Each entity stands 64 units further along y (-36, 28, 92 and so on). The widest box in
        // the rows, the seated bum's, is 48 across, so neighbours don't overlap.
        e->s.origin = {-500, -100 + 64.0f * static_cast<float>(++placed), 24};
        return e;
    }

    bool Spawn(Edict* e, CastType type) {
        // Cast_PipeOrPistols gets the entity as well as the type because the pipe depends on its
        // spawnflags, so these have to be set before this call.
        return Cast_SpawnType(e, Cast_PipeOrPistols(type, e, &THUG_CALLBACKS, &THUG_MOVES));
    }

    std::string ModelOf(const Edict* e, int slot) {
        // Model indices count from 1 and the list from 0; index 0 means the part has no model and
        // gives an empty string.
        const int index = e->s.parts[slot].model_index;
        return index > 0 ? Fake().models[static_cast<size_t>(index - 1)] : "";
    }

    int placed = 0;
};

TEST_F(CastTypesTest, EachTypeTakesItsRow) {
    struct Row {
        CastType type;
        const char* head;
        Vector3 mins;
        Vector3 maxs;
        int health;
        float range;
        int mass;
        int gender;
        int32_t aiflags;     // besides melee and may-talk
        // Null where the type ends up without the key, otherwise the default codes it gets when
        // the map gave none.
        const char* art_skins_after;
        int parts;           // head, legs, body and the two pistols
    };
    // Written out here and not taken from Cast_TypeRow, so changing a type's row means changing it
    // in this table too.
    static const Row ROWS[] = {
        {CastType::Bitch, "models/actors/bitch/head.mdx", {-16, -16, -24}, {16, 16, 48}, 100, 2000, 200, 2, 0,
         nullptr, 5},
        {CastType::BumSit, "models/actors/bum_sit/head.mdx", {-24, -24, -24}, {24, 24, 48}, 100, 64, 200, 1, 0x1,
         "001 001 001", 5},
        {CastType::Dog, "models/actors/enemy_dog/enemy_dog.mdx", {-16, -16, -24}, {16, 16, 26}, 200, 128, 100, 0,
         0x1800044, nullptr, 3},
        {CastType::Punk, "models/actors/punk/head.mdx", {-16, -16, -24}, {16, 16, 48}, 100, 2000, 200, 1, 0,
         "001 001 001", 5},
        {CastType::Runt, "models/actors/runt/head.mdx", {-16, -16, -24}, {16, 16, 48}, 100, 2000, 200, 1, 0,
         "001 001 001", 5},
        {CastType::Shorty, "models/actors/shorty/head.mdx", {-16, -16, -24}, {16, 16, 48}, 100, 2000, 200, 1, 0,
         "001 001 001", 5},
        {CastType::Thug, "models/actors/thug/head.mdx", {-16, -16, -24}, {16, 16, 48}, 100, 2000, 200, 1, 0,
         "001 001 001", 5},
        {CastType::ThugSit, "models/actors/thug_sit/head.mdx", {-16, -16, -24}, {16, 16, 48}, 100, 2000, 200, 1, 0,
         nullptr, 5},
        {CastType::Whore, "models/actors/whore/head.mdx", {-16, -16, -24}, {16, 16, 48}, 100, 2000, 200, 2, 0,
         "001 001 001", 5},
    };
    for (const Row& row : ROWS) {
        const auto name = std::string(Cast_TypeRow(row.type).name);
        Edict* e = Fresh();
        if (row.type == CastType::Dog) {
            // Without a key set beforehand, a null afterwards would only show that the dog has no
            // default.
            e->art_skins = "002 002 002";   // the dog drops the key
        }
        ASSERT_TRUE(Spawn(e, row.type)) << name;
        EXPECT_EQ(e->mins, row.mins) << name;
        EXPECT_EQ(e->maxs, row.maxs) << name;
        EXPECT_EQ(e->health, row.health) << name;
        EXPECT_EQ(e->attack_range, row.range) << name;
        EXPECT_EQ(e->mass, row.mass) << name;
        EXPECT_EQ(e->gender, row.gender) << name;
        EXPECT_EQ(e->gib_threshold, -200) << name;
        // Only the bits named in the row are compared, so extra flags don't fail here, and a row
        // with 0 checks nothing. Melee has its own check below.
        EXPECT_EQ(e->aiflags & row.aiflags, row.aiflags) << name;
        EXPECT_NE(e->aiflags & AIFLAG_MAY_TALK, 0) << name;
        EXPECT_EQ(e->aiflags & AIFLAG_MELEE, row.type == CastType::Dog ? AIFLAG_MELEE : 0) << name;
        EXPECT_EQ(ModelOf(e, CAST_PART_HEAD), row.head) << name;
        EXPECT_EQ(e->s.part_count, row.parts) << name;
        EXPECT_EQ(e->s.model_index, 0) << name << ": drawn from its parts";
        if (row.art_skins_after) {
            EXPECT_STREQ(e->art_skins, row.art_skins_after) << name;
        } else {
            EXPECT_EQ(e->art_skins, nullptr) << name;
        }
        EXPECT_EQ(e->currentmove, THUG_MOVES.stand) << name;
        EXPECT_EQ(e->move_evade, THUG_MOVES.evade) << name;
        EXPECT_EQ(e->move_stand_evade, nullptr) << name << ": an empty move field stays empty";
        EXPECT_EQ(e->pain, Cast_Thug_Pain) << name;
        EXPECT_EQ(e->backoff, nullptr) << name;
        EXPECT_EQ(e->acc, 2) << name;
        EXPECT_EQ(e->scale, 1.0f) << name;
        // The drawn state holds the scale as a difference from 1, so normal size is 0 there while
        // the entity's own scale is 1.
        EXPECT_EQ(e->s.scale, 0.0f) << name;
        EXPECT_EQ(e->think, Cast_StartThink) << name << ": started";
        EXPECT_NE(e->server_flags & SERVER_FLAG_CHARACTER, 0) << name;
    }
    EXPECT_EQ(Cast_TypeRow(CastType::Dog).yaw_speed, 20.0f);
}

TEST_F(CastTypesTest, HeadsCigarsAndHats) {
    struct Row {
        int head;
        // A set of bits: 1 is the cigar, 2 the fedora, 4 the stetson and 8 the cap. So 9 gives
        // cigar and cap, while 6 asks for two hats and gets the fedora.
        int count;
        const char* head_file;
        const char* cigar;
        const char* hat;
    };
    // Head numbers outside the type's choices, 4 and -1 here, fall back to the plain head and do
    // not fail the spawn.
    static const Row ROWS[] = {
        {0, 0, "head.mdx", nullptr, nullptr},
        {1, 0, "bald_head.mdx", nullptr, nullptr},
        {2, 0, "ski_head.mdx", nullptr, nullptr},
        {3, 0, "weld_head.mdx", nullptr, nullptr},
        {4, 0, "head.mdx", nullptr, nullptr},
        {-1, 0, "head.mdx", nullptr, nullptr},
        {0, 6, "head.mdx", nullptr, "fedora.mdx"},      // the first hat bit wins
        {0, 9, "head.mdx", "cigar.mdx", "cap.mdx"},
        {0, 4, "head.mdx", nullptr, "stetson.mdx"},
        {0, 1, "head.mdx", "cigar.mdx", nullptr},
    };
    for (const Row& row : ROWS) {
        Edict* e = Fresh();
        e->head = row.head;
        e->count = row.count;
        ASSERT_TRUE(Spawn(e, CastType::Thug));
        const std::string where = "head " + std::to_string(row.head) + " count " + std::to_string(row.count);
        EXPECT_EQ(ModelOf(e, CAST_PART_HEAD), std::string("models/actors/thug/") + row.head_file) << where;
        EXPECT_EQ(ModelOf(e, CAST_PART_CIGAR), row.cigar ? std::string("models/actors/thug/") + row.cigar : "")
            << where;
        EXPECT_EQ(ModelOf(e, CAST_PART_HAT), row.hat ? std::string("models/actors/thug/") + row.hat : "") << where;
        // Five parts come from head, legs, body and two pistols; each comparison adds 1 when its
        // extra is present.
        EXPECT_EQ(e->s.part_count, 5 + (row.cigar != nullptr) + (row.hat != nullptr)) << where;
    }
    // Types without extras ignore count; the bitch has no welding mask.
    Edict* whore = Fresh();
    // All four extra bits at once, so any extra that got through would show.
    whore->count = 15;
    // Head numbers are looked up per type: 2 is the ski head for a thug and the pony head here.
    whore->head = 2;
    ASSERT_TRUE(Spawn(whore, CastType::Whore));
    EXPECT_EQ(ModelOf(whore, CAST_PART_HEAD), "models/actors/whore/pony_head.mdx");
    EXPECT_EQ(whore->s.parts[CAST_PART_CIGAR].model_index, 0);
    EXPECT_EQ(whore->s.parts[CAST_PART_HAT].model_index, 0);
    Edict* bitch = Fresh();
    bitch->head = 3;
    ASSERT_TRUE(Spawn(bitch, CastType::Bitch));
    EXPECT_EQ(ModelOf(bitch, CAST_PART_HEAD), "models/actors/bitch/head.mdx");
}

TEST_F(CastTypesTest, PipeOrHolsteredPistolsAndTheBumsBorrowedCigarBounds) {
    Edict* gunman = Fresh();
    ASSERT_TRUE(Spawn(gunman, CastType::Runt));
    EXPECT_EQ(ModelOf(gunman, CAST_PART_WEAPON), "models/actors/runt/r_pstl.mdx");
    EXPECT_EQ(ModelOf(gunman, CAST_PART_SECOND_PISTOL), "models/actors/runt/l_pstl.mdx");
    EXPECT_EQ(gunman->s.parts[CAST_PART_WEAPON].flags, CAST_WEAPON_HOLSTERED);
    EXPECT_EQ(gunman->s.parts[CAST_PART_SECOND_PISTOL].flags, CAST_WEAPON_HOLSTERED);
    EXPECT_EQ(gunman->aiflags & AIFLAG_MELEE, 0);

    Edict* piper = Fresh();
    // The pipe takes the first weapon slot, drawn from the start, and leaves the second empty,
    // whereas pistols fill both and begin holstered. The other flag brings ERF_NO_SHADOW.
    piper->spawnflags = CAST_SPAWNFLAG_PIPE | CAST_SPAWNFLAG_MARKED;
    ASSERT_TRUE(Spawn(piper, CastType::Runt));
    EXPECT_EQ(ModelOf(piper, CAST_PART_WEAPON), "models/actors/runt/pipe.mdx");
    EXPECT_EQ(piper->s.parts[CAST_PART_WEAPON].flags, CAST_WEAPON_DRAWN);
    EXPECT_EQ(piper->s.parts[CAST_PART_SECOND_PISTOL].model_index, 0);
    EXPECT_NE(piper->aiflags & AIFLAG_MELEE, 0);
    EXPECT_NE(piper->s.render_flags & ERF_NO_SHADOW, 0);

    // Spawnflag 0x80 marks only the types that read it.
    Edict* punk = Fresh();
    punk->spawnflags = CAST_SPAWNFLAG_MARKED;
    ASSERT_TRUE(Spawn(punk, CastType::Punk));
    EXPECT_EQ(punk->s.render_flags & ERF_NO_SHADOW, 0);

    // A weapon named with a folder is taken as it is.
    Edict* special = Fresh();
    // The spawn description can still be edited between building it and spawning, which lets one
    // character carry its own weapon model.
    CastSpawn spawn = Cast_PipeOrPistols(CastType::Runt, special, &THUG_CALLBACKS, &THUG_MOVES);
    spawn.weapon.model = "models/actors/runt/r_bram_pstl.mdx";
    ASSERT_TRUE(Cast_SpawnType(special, spawn));
    EXPECT_EQ(ModelOf(special, CAST_PART_WEAPON), "models/actors/runt/r_bram_pstl.mdx");

    // The characters spawned above have already filled the list; the comparison below needs the
    // bum's files alone.
    bounds_files.clear();
    Edict* bum = Fresh();
    bum->count = 1;
    // Both weapons are left empty, so only head, legs, body and the cigar ask for bounds.
    ASSERT_TRUE(Cast_SpawnType(bum, {CastType::BumSit, &THUG_CALLBACKS, &THUG_MOVES, {}, {}, false}));
    EXPECT_EQ(ModelOf(bum, CAST_PART_CIGAR), "models/actors/bum_sit/cigar.mdx");
    // The cigar is drawn from the bum's folder but measured with the runt's file. The whole list
    // is compared, so the order of the parts matters as well.
    const std::vector<std::string> want = {"models/actors/bum_sit/head.mdx", "models/actors/bum_sit/legs.mdx",
                                           "models/actors/bum_sit/body.mdx", "models/actors/runt/cigar.mdx"};
    EXPECT_EQ(bounds_files, want);
}

TEST_F(CastTypesTest, ArtSkinsAreReadWithoutTouchingTheText) {
    struct Row {
        const char* text;
        const char* head;     // "" : takes the state's skin number
        const char* body;
        const char* legs;
    };
    // A code counts only if three digits stand at its place and a space or the end of the text
    // follows. In "0011 002 003" the extra digit spoils the first code and shifts the others, so
    // places 4 and 8 each start on a space. A tab is no separator, and signs are no digits. A bad
    // code leaves the others readable.
    static const Row ROWS[] = {
        {"001 002 003", "001", "002", "003"},
        {"004 005 006 trailing words", "004", "005", "006"},
        {"001 002", "001", "002", ""},
        {"", "", "", ""},
        {"1 2 3", "", "", ""},
        {"0011 002 003", "", "", ""},          // codes stand at 0, 4 and 8
        {"00x 002 003", "", "002", "003"},
        {"001002003", "", "", ""},
        {"001\t002 003", "", "002", "003"},
        {"-01 +02 003", "", "", "003"},
    };
    for (const Row& row : ROWS) {
        // A heap copy of exactly the text's length: ASan sees a read past it.
        std::vector<char> text(row.text, row.text + std::strlen(row.text) + 1);
        // The copy is compared after parsing, since the codes have to be read without writing
        // terminators into the map's text.
        const std::vector<char> before = text;
        const CastArtSkins skins = Cast_ParseArtSkins(text.data());
        EXPECT_STREQ(skins.code[0].data(), row.head) << '"' << row.text << '"';
        EXPECT_STREQ(skins.code[1].data(), row.body) << '"' << row.text << '"';
        EXPECT_STREQ(skins.code[2].data(), row.legs) << '"' << row.text << '"';
        EXPECT_EQ(text, before);
    }
    EXPECT_STREQ(Cast_ParseArtSkins(nullptr).code[0].data(), "");

    // On a character: each part registers its own code; a missing code takes
    // the state's skin number (skin 3: 6).
    Edict* e = Fresh();
    // Head 004 and legs 010 are good, the body's code is not, so one spawn shows both paths.
    std::vector<char> text = {'0', '0', '4', ' ', 'x', 'x', 'x', ' ', '0', '1', '0', '\0'};
    e->art_skins = text.data();
    e->skin = 3;
    ASSERT_TRUE(Spawn(e, CastType::Thug));
    EXPECT_EQ(std::string(text.data()), "004 xxx 010");
    // The entity still points at the same buffer; the key is neither replaced by the default nor
    // copied.
    EXPECT_EQ(e->art_skins, text.data());
    // Two calls and not three: the body falls back to the state's skin without asking the engine.
    ASSERT_EQ(skin_calls.size(), 2u);
    EXPECT_EQ(skin_calls[0].model, e->s.parts[CAST_PART_HEAD].model_index);
    EXPECT_EQ(skin_calls[0].code, "004");
    EXPECT_EQ(skin_calls[1].model, e->s.parts[CAST_PART_LEGS].model_index);
    EXPECT_EQ(skin_calls[1].code, "010");
    // From RecordSkin, (4 - 1) * 3 = 9 for the head and (10 - 1) * 3 = 27 for the legs; the body's
    // 6 is (3 - 1) * 3 from the skin key.
    const uint8_t head_skin = 9;
    const uint8_t body_skin = 6;
    const uint8_t legs_skin = 27;
    for (int i = 0; i < MAX_PART_SKINS; ++i) {
        EXPECT_EQ(e->s.parts[CAST_PART_HEAD].skins[i], head_skin);
        EXPECT_EQ(e->s.parts[CAST_PART_BODY].skins[i], body_skin);
        EXPECT_EQ(e->s.parts[CAST_PART_LEGS].skins[i], legs_skin);
        // The weapon wears neither the codes nor the state's skin.
        EXPECT_EQ(e->s.parts[CAST_PART_WEAPON].skins[i], 0);
    }
    EXPECT_EQ(e->s.parts[CAST_PART_HEAD].base_skin, head_skin);
    EXPECT_EQ(e->s.parts[CAST_PART_BODY].base_skin, body_skin);
    EXPECT_EQ(e->s.skin, 6);
}

TEST_F(CastTypesTest, SkinAndAccAreHeldInRange) {
    struct SkinRow {
        int32_t skin;
        int state;
    };
    // The state is (skin - 1) * 3, held between 0 and 252. Skin 85 gives exactly 252; 86 would
    // give 255, and adding 2 for the hurt skins would no longer fit a byte. The INT_MIN and
    // INT_MAX rows need the range checked before the arithmetic, which would overflow.
    static const SkinRow SKINS[] = {{1, 0}, {2, 3}, {0, 0}, {-3, 0}, {INT_MIN, 0}, {85, 252}, {86, 252},
                                    {INT_MAX, 252}};
    for (const SkinRow& row : SKINS) {
        EXPECT_EQ(Cast_StateSkin(row.skin), row.state) << row.skin;
        // +2 (the hurt skins) still fits a byte.
        EXPECT_LE(Cast_StateSkin(row.skin) + 2, 255) << row.skin;
    }
    // The bitch keeps no default art_skins: every part wears the state's skin.
    Edict* e = Fresh();
    e->skin = -3;
    ASSERT_TRUE(Spawn(e, CastType::Bitch));
    EXPECT_EQ(e->s.skin, 0);
    EXPECT_EQ(e->s.parts[CAST_PART_BODY].skins[0], 0);
    // With no codes to look up, the engine is not asked for a skin at all.
    EXPECT_TRUE(skin_calls.empty());

    struct AccRow {
        int32_t acc;
        int32_t after;
    };
    // 0 counts as not set and becomes the default 2, so a shift of 0 is reached only through a
    // negative value. The top is 31 because shifting a 32-bit int by 32 or more is undefined.
    static const AccRow ACCS[] = {{0, 2}, {3, 3}, {-5, 0}, {31, 31}, {32, 31}, {INT_MAX, 31}, {INT_MIN, 0}};
    for (const AccRow& row : ACCS) {
        Edict* c = Fresh();
        c->acc = row.acc;
        ASSERT_TRUE(Spawn(c, CastType::Thug));
        EXPECT_EQ(c->acc, row.after) << row.acc;
        EXPECT_EQ(1000 >> Cast_AccShift(c), 1000 >> row.after) << row.acc;
    }
}

TEST_F(CastTypesTest, MapValuesBeatDefaultsAndDeathmatchSpawnsNobody) {
    Edict* e = Fresh();
    e->health = 40;
    e->scale = 1.5f;
    ASSERT_TRUE(Spawn(e, CastType::Thug));
    EXPECT_EQ(e->health, 40);
    // The map's 1.5 arrives as 0.5, the difference from normal size.
    EXPECT_FLOAT_EQ(e->s.scale, 0.5f);

    Load({{"deathmatch", "1"}});
    Edict* dm = Fresh();
    // The number is taken before the spawn because a refused character is freed; the slot is then
    // checked through the entity array.
    const int n = G_EntityNumber(dm);
    EXPECT_FALSE(Spawn(dm, CastType::Thug));
    EXPECT_FALSE(g_edicts[n].in_use);
    // A thug normally registers its default codes, so an empty list shows that the refusal comes
    // before any skin is looked up.
    EXPECT_TRUE(skin_calls.empty());
}

}  // namespace
