// Player models and skins over the null renderer and a scratch game folder:
// the fallbacks for missing models and skins, the alternative heads, extras
// and skin folders from their text files, view weapons outside single play,
// and peer text that must not reach outside its folder or its tables.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/client/entities/cl_players.h"
#include "engine/client/view/view.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace fs = std::filesystem;

namespace {

class ClPlayers : public scrtest::ClientScreen {
protected:
    // The base SetUp has to run first, as the files below are written into the game folder it
    // provides. The cvars are created before they are set, and view weapons are switched on for
    // the tests that do not choose for themselves.
    void SetUp() override {
        ClientScreen::SetUp();
        for (const char* name : {"cl_noskins", "deathmatch", "cl_vwep"}) Cvar_FindOrCreate(name, "0", 0);
        Cvar_SetString("cl_vwep", "1");
        Cvar_SetString("deathmatch", "1");
        // Four arbitrary bytes will do, because the tests depend on which files exist and not on
        // their content. The gaps matter: male_torso has no body.mdx, male_tailor has no skins of
        // its own, and female_chick has only the 001 skins.
        for (const char* file :
             {"male_thug/head.mdx", "male_thug/legs.mdx", "male_thug/body.mdx", "male_thug/head1.mdx",
              "male_thug/gun.mdx", "male_thug/w_shotgun.mdx", "male_thug/w_pistol.mdx", "male_thug/hat.mdx",
              "male_thug/bag.mdx", "male_thug/head_001.tga", "male_thug/body_001.tga", "male_thug/legs_001.tga",
              "male_thug/head_018.tga", "male_thug/body_016.tga", "male_thug/legs_010.tga",
              "male_thug/head_501.tga", "female_chick/head.mdx", "female_chick/legs.mdx", "female_chick/body.mdx",
              "female_chick/gun.mdx", "female_chick/head_001.tga", "female_chick/body_001.tga",
              "female_chick/legs_001.tga", "male_torso/head.mdx", "male_torso/legs.mdx",
              "male_torso/head_001.tga", "male_torso/body_001.tga", "male_torso/legs_001.tga",
              "male_tailor/head.mdx", "male_tailor/legs.mdx", "male_tailor/body.mdx"})
            reftest::WriteFile(Game() / "players" / file, reftest::Bytes{1, 2, 3, 4});
        // Group 1 holds hat and cap, group 2 holds bag. Both kinds of line ending are used, so the
        // parser has to drop the carriage return from a name.
        Write("players/male_thug/extras.txt", "1 Hats\r\n+hat\r\n+cap\r\n2 Bags\n+bag\n");
        Write("players/male_tailor/skinfolder.txt", "players/male_thug\n");
    }
    void Write(const std::string& path, const std::string& text) {
        reftest::WriteFile(Game() / path, reftest::Bytes(text.begin(), text.end()));
    }
    // The tests compare pointers, so they rely on the renderer returning the same model for the
    // same path. An empty path stands for no model.
    static RefModel* Model(const std::string& path) { return path.empty() ? nullptr : ref.LoadModel(path.c_str()); }
    static RefImage* Skin(const std::string& path) { return path.empty() ? nullptr : ref.LoadSkin(path.c_str()); }
};

TEST_F(ClPlayers, MissingModelsAndSkinsFallBack) {
    // Static because kLongName and the case table point into its text. The folder name alone is
    // 200 characters, far longer than a real one.
    static const std::string long_name = "long\\" + std::string(200, 'm') + "/001 001 001";
    const char* const kLongName = long_name.c_str();
    struct Case {
        const char* text;
        const char* model;   // folder of the three parts
        const char* head;    // the head model file, "" for head.mdx
        const char* skins;   // skin folder and codes "HHH BBB LLL"
    } cases[] = {
        {"bob\\male_thug/001 001 001", "male_thug", "", "male_thug 001 001 001"},
        {"bob\\male_thug\\018 016 010", "male_thug", "", "male_thug 018 016 010"},
        {"eve\\female_elf/001 001 001", "female_chick", "", "female_chick 001 001 001"},
        {"rob\\robot/001 001 001", "male_thug", "", "male_thug 018 016 010"},
        {"bob\\male_thug/999 001 001", "male_thug", "", "male_thug 001 001 001"},
        {"bob\\male_thug", "male_thug", "", "male_thug 001 001 001"},   // no '/': no skin text
        {"bob\\male_thug/00", "male_thug", "", "male_thug 001 001 001"},  // short codes end at the text
        {"bob\\male_thug/501 001 001", "male_thug", "head1.mdx", "male_thug 501 001 001"},
        {"bob\\abc/001 001 001", "male_thug", "", "male_thug 018 016 010"},
        {"bob\\", "male_thug", "", "male_thug 018 016 010"},
        {"bob", "male_thug", "", "male_thug 018 016 010"},
        {"tom\\male_torso/001 001 001", "male_thug", "", "male_thug 018 016 010"},   // no body.mdx
        {"tay\\male_tailor/018 016 010", "male_tailor", "", "male_thug 018 016 010"},   // skinfolder.txt
        // Names that are not plain folder names count as missing models.
        {"bad\\..\\..\\001 001 001", "male_thug", "", "male_thug 018 016 010"},
        {"bad\\male_thug;quit/001 001 001", "male_thug", "", "male_thug 018 016 010"},
        {"bad\\female.x/001 001 001", "female_chick", "", "female_chick 001 001 001"},
        {kLongName, "male_thug", "", "male_thug 018 016 010"},
    };
    // Two kinds of fallback are traced here. An unusable model is replaced as a whole: female_elf
    // becomes female_chick with skins 001 001 001, and robot becomes male_thug with 018 016 010.
    // With a usable model only the missing skin is replaced, so male_thug/999 001 001 takes
    // head_001. Code 501 keeps its own skin but selects head1.mdx.
    for (const Case& c : cases) {
        ClientInfo ci;
        CL_LoadClientInfo(&ci, c.text);
        const std::string folder = std::string("players/") + c.model + "/";
        EXPECT_EQ(ci.parts.model[PART_HEAD], Model(folder + (c.head[0] ? c.head : "head.mdx"))) << c.text;
        EXPECT_EQ(ci.parts.model[PART_LEGS], Model(folder + "legs.mdx")) << c.text;
        EXPECT_EQ(ci.parts.model[PART_BODY], Model(folder + "body.mdx")) << c.text;
        char skin_folder[64], h[8], b[8], l[8];
        // The codes are listed as head, body, legs, the order of the text after the slash. The
        // widths leave room for the terminator, 63 characters in a buffer of 64.
        ASSERT_EQ(sscanf(c.skins, "%63s %7s %7s %7s", skin_folder, h, b, l), 4);
        const std::string sf = std::string("players/") + skin_folder + "/";
        EXPECT_EQ(ci.parts.skin[PART_HEAD], Skin(sf + "head_" + h + ".tga")) << c.text;
        EXPECT_EQ(ci.parts.skin[PART_BODY], Skin(sf + "body_" + b + ".tga")) << c.text;
        EXPECT_EQ(ci.parts.skin[PART_LEGS], Skin(sf + "legs_" + l + ".tga")) << c.text;
        // Without this check, two null pointers would compare equal above and a skin that failed
        // to load would pass.
        EXPECT_NE(ci.parts.skin[PART_HEAD], nullptr) << c.text;
    }
    // The name ends at the backslash and not at a space.
    ClientInfo named;
    CL_LoadClientInfo(&named, "A Long Name\\male_thug/001 001 001");
    EXPECT_STREQ(named.name, "A Long Name");
}

TEST_F(ClPlayers, NoSkinsAndEmptyTextCarryTheStockGun) {
    ClientInfo ci;
    CL_LoadClientInfo(&ci, "bob\\");
    EXPECT_EQ(ci.parts.weapon_model[0], Model("players/male_thug/gun.mdx"));
    // The cvar overrides a model that exists: the female_chick request yields male_thug with
    // body_016, the same stock set that an unknown model gets.
    Cvar_SetString("cl_noskins", "1");
    CL_LoadClientInfo(&ci, "eve\\female_chick/001 001 001");
    EXPECT_EQ(ci.parts.model[PART_BODY], Model("players/male_thug/body.mdx"));
    EXPECT_EQ(ci.parts.skin[PART_BODY], Skin("players/male_thug/body_016.tga"));
}

TEST_F(ClPlayers, ExtrasPickEntriesOfTheirGroups) {
    struct Case {
        const char* code;
        const char* first;
        const char* second;
    } cases[] = {
        {"11", "hat", "bag"},
        {"12", "hat", ""},   // no second entry in group 2
        {"2", "cap", ""},
        {"01", "bag", ""},
        {"0", "", ""},
        {"9", "", ""},      // past the eight entries of a group
        {"13", "hat", ""},   // no third entry in group 2
        {"1111", "hat", "bag"},
    };
    // The position of a digit selects the group and its value the entry, counted from 1, with 0
    // for none. Code 12 takes hat from group 1 and finds no second entry in group 2. Code 01 skips
    // group 1, and bag then lands in the first extra slot, so slots are filled without gaps.
    for (const Case& c : cases) {
        ClientInfo ci;
        CL_LoadClientInfo(&ci, (std::string("x\\male_thug/001 001 001 ") + c.code).c_str());
        EXPECT_EQ(ci.parts.model[PART_EXTRA], Model(c.first[0] ? std::string("players/male_thug/") + c.first + ".mdx" : ""))
            << c.code;
        EXPECT_EQ(ci.parts.model[PART_EXTRA + 1],
                  Model(c.second[0] ? std::string("players/male_thug/") + c.second + ".mdx" : ""))
            << c.code;
    }
}

TEST_F(ClPlayers, ExtrasTextIsReadIntoBoundedGroups) {
    // Nine entries, e0 to e8, are one more than a group holds; the expected count is 8.
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "+e" + std::to_string(i) + "\n";
    // Groups are numbered from 1 in the text and from 0 in the table, so "4 Last" fills index 3.
    // Group 5 lies outside and its entries are dropped, as are entries before any group line. A
    // name is cut after 15 characters, which shortens the 26 letters to end in o.
    struct Case {
        std::string text;
        int group, count;
        const char* first;
    } cases[] = {
        {"1 Hats\r\n+hat\r\n", 0, 1, "hat"},
        {"4 Last\n+x\n", 3, 1, "x"},
        {"5 Beyond\n+lost\n1 One\n+kept\n", 0, 1, "kept"},
        {"+before any group\n2 Two\n+two\n", 1, 1, "two"},
        {"3 Many\n" + nine, 2, 8, "e0"},
        {"1 Long\n+abcdefghijklmnopqrstuvwxyz\n", 0, 1, "abcdefghijklmno"},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        ExtrasTable t;
        CL_ParseExtras(c.text.c_str(), &t);
        EXPECT_EQ(t.counts[c.group], c.count) << c.text;
        EXPECT_STREQ(t.entries[c.group][0], c.first) << c.text;
        // The sum over all groups must equal the one expected count, which shows that dropped or
        // surplus entries did not end up in another group.
        int total = 0;
        for (int n : t.counts) total += n;
        EXPECT_EQ(total, c.count) << c.text;
    }
}

TEST_F(ClPlayers, SkinFoldersNameAllPartsOrEach) {
    const std::string long_word = "players/" + std::string(100, 'f');
    struct Case {
        std::string text;
        const char* head;
        const char* body;
        const char* legs;
    } cases[] = {
        {"players/other", "players/other/", "players/other/", "players/other/"},
        {"head:players/h body:players/b/ legs:players/l", "players/h/", "players/b/", "players/l/"},
        {"body:players/b", "players/m/", "players/b/", "players/m/"},
        {"", "players/m/", "players/m/", "players/m/"},
        {"../../outside", "players/m/", "players/m/", "players/m/"},
        {"head:/etc body:players/b", "players/m/", "players/b/", "players/m/"},
    };
    // A bare path sets all three folders, while a prefixed word sets only its own part and the
    // rest keep the default passed in. Refusal works by part too: head:/etc falls back to
    // players/m/, but the body folder beside it is still taken. Results end in one slash whether
    // or not the text had it.
    for (const Case& c : cases) {
        SkinFolders f;
        CL_ParseSkinFolders(c.text.c_str(), "players/m/", &f);
        EXPECT_STREQ(f.head, c.head) << c.text;
        EXPECT_STREQ(f.body, c.body) << c.text;
        EXPECT_STREQ(f.legs, c.legs) << c.text;
    }
    SkinFolders f;
    CL_ParseSkinFolders(long_word.c_str(), "players/m/", &f);
    // A word of 108 characters is cut to exactly SKIN_FOLDER_SIZE, so the array needs one more
    // place for the terminator.
    EXPECT_EQ(strlen(f.head), size_t(SKIN_FOLDER_SIZE));
    // The file names its folder without a final slash; the reader adds it, as the parser does
    // above.
    CL_ReadSkinFolders("players/male_tailor/", &f);
    EXPECT_STREQ(f.body, "players/male_thug/");
}

// A model folder's text files are read from disk under the base folder's
// "main" (whatever the game folder, never from a pack); skinfolder.txt also
// from the CD's "main" when the base folder has none, extras.txt not.
TEST_F(ClPlayers, ModelFolderTextFilesAreReadUnderMain) {
    const fs::path cd = root / "cd";
    Cvar_SetForced("cddir", cd.c_str());
    // Takes a full path, unlike the fixture's Write, which puts files under the game folder. The
    // CD and mod trees lie outside it.
    auto write = [](const fs::path& path, const std::string& text) {
        reftest::WriteFile(path, reftest::Bytes(text.begin(), text.end()));
    };
    write(cd / "main/players/cdguy/skinfolder.txt", "players/female_chick\n");
    write(cd / "main/players/cdguy/extras.txt", "1 Hats\n+hat\n");
    // Names a different folder from the base copy of the same file, so the result shows which of
    // the two was read.
    write(cd / "main/players/male_tailor/skinfolder.txt", "players/female_chick\n");
    write(root / "mod/players/modguy/skinfolder.txt", "players/female_chick\n");
    // With the mod folder on the search path, a lookup through the game's file system could find
    // modguy's file. Getting the default folder back proves that the reader does not go that way.
    FS_AddSearchDir((root / "mod").c_str());
    struct Case {
        const char* folder;
        const char* skins;   // the folder skinfolder.txt gives
        bool extras;
    } cases[] = {
        {"players/male_tailor/", "players/male_thug/", false},   // the base folder's, not the CD's
        {"players/cdguy/", "players/female_chick/", false},      // the CD's skinfolder.txt only
        {"players/modguy/", "players/modguy/", false},           // not through the game's search path
        {"players/male_thug/", "players/male_thug/", true},
        {"players/../../cd/main/players/cdguy/", "players/../../cd/main/players/cdguy/", false},
    };
    // When no file is read, the folder passed in comes back as the skin folder. The last case
    // climbs out with ".." toward the cdguy files written above, and must get its own folder back
    // and no extras.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        SkinFolders f;
        CL_ReadSkinFolders(c.folder, &f);
        EXPECT_STREQ(f.legs, c.skins);
        ExtrasTable extras;
        EXPECT_EQ(CL_ReadExtras(c.folder, &extras), c.extras);
    }
    // The CD folder belongs to this test's scratch tree, so the setting is emptied again at the
    // end.
    Cvar_SetForced("cddir", "");
}

TEST_F(ClPlayers, ViewWeaponsOutsideSinglePlayOnly) {
    // The list gives the slots their order: entry 0 becomes weapon_model[0] and entry 1
    // weapon_model[1].
    cl_view.weapon_model_count = 2;
    strcpy(cl_view.weapon_models[0], "w_shotgun.mdx");
    strcpy(cl_view.weapon_models[1], "w_pistol.mdx");
    struct Case {
        const char* deathmatch;
        int server_state;
        const char* vwep;
        bool first, second;
    } cases[] = {
        {"1", 2, "1", true, true},
        {"1", 2, "0", true, false},
        {"0", 2, "1", false, false},   // single play
        {"0", 4, "1", true, true},     // a demo plays back
        {"0", 0, "1", true, true},     // connected to a remote server
    };
    // The cvars and server state are set before the load, which is when they are consulted. Only
    // deathmatch 0 together with server state 2 leaves both slots empty. Turning cl_vwep off in
    // deathmatch still fills slot 0.
    for (const Case& c : cases) {
        Cvar_SetString("deathmatch", c.deathmatch);
        Cvar_SetString("cl_vwep", c.vwep);
        Com_WriteServerState(c.server_state);
        ClientInfo ci;
        CL_LoadClientInfo(&ci, "bob\\male_thug/001 001 001");
        EXPECT_EQ(ci.parts.weapon_model[0] != nullptr, c.first) << c.deathmatch << c.server_state << c.vwep;
        EXPECT_EQ(ci.parts.weapon_model[1] != nullptr, c.second) << c.deathmatch << c.server_state << c.vwep;
    }
    // The server state is put back to 0, the value it has when no local server runs, so the last
    // case does not decide it for later tests.
    Com_WriteServerState(0);
}

TEST_F(ClPlayers, ConfigStringsFillTheirSlot) {
    // The text must be in the config string before the call, which is given only the player number
    // and looks the string up itself.
    Str_Copy(cl.config_strings[CONFIG_PLAYERSKINS + 5], "eve\\female_chick/001 001 001", CONFIGSTRING_SIZE);
    CL_ParsePlayerConfig(5);
    CL_ParsePlayerConfig(6);    // empty: untouched
    CL_ParsePlayerConfig(-1);   // outside the table
    // MAX_PLAYERSKINS is the first index past the table, and -1 the last one before it. Both calls
    // must return without writing.
    CL_ParsePlayerConfig(MAX_PLAYERSKINS);
    EXPECT_STREQ(CL_ClientInfo(5)->name, "eve");
    EXPECT_EQ(CL_ClientModels(5)->model[PART_BODY], Model("players/female_chick/body.mdx"));
    EXPECT_EQ(CL_ClientModels(6)->model[PART_BODY], nullptr);
    CL_LoadClientInfo(CL_BaseClientInfo(), "unnamed\\male_thug/001 001 001");
    // A number outside the table yields the base client's models, so a caller gets a usable set
    // without checking the range first.
    EXPECT_EQ(CL_ClientModels(-1)->model[PART_BODY], Model("players/male_thug/body.mdx"));
}

}  // namespace
