// The map-version error and `redownload`: what the player is told, when the
// command runs by itself, and that only a map this client fetched is deleted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/patch/net/pt_fake_engine.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Redownload : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("pt_redownload_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "main/maps");
        fs::create_directories(root_ / "mygame/maps");
        e_.game_dir = (root_ / "mygame").string();
        e_.cvars["cl_redownload"] = 1;
        FakeInstall(e_);
    }
    void TearDown() override {
        fs::remove_all(root_);
        g_fake = nullptr;
    }
    void Put(const std::string& relative) { std::ofstream(root_ / relative) << "old map"; }

    fs::path root_;
    FakeEngine e_;
};

TEST_F(Redownload, TheFirstErrorForAMapRedownloadsByItselfTheSecondOnlyExplains) {
    EXPECT_EQ(Patch_MapVersionError("maps/town.bsp", -12, "345"), 1);
    EXPECT_TRUE(Has(e_.printed, "\nERROR: Local version of map (maps/town.bsp) differs from server: -12 != 345\n\n"))
        << e_.printed;
    EXPECT_EQ(e_.commands, "redownload\n");

    e_.printed.clear();
    EXPECT_EQ(Patch_MapVersionError("maps/town.bsp", -12, "345"), 1);
    EXPECT_EQ(e_.commands, "redownload\n") << "no second automatic redownload";
    EXPECT_TRUE(Has(e_.printed, "Escribe \"redownload\" para reconectar y volver a descargar el mapa del servidor.\n")) << e_.printed;

    // Another map is a first error again; with cl_redownload 0 only the hint.
    e_.cvars["cl_redownload"] = 0;
    e_.printed.clear();
    Patch_MapVersionError("maps/other.bsp", 1, "2");
    EXPECT_EQ(e_.commands, "redownload\n");
    EXPECT_TRUE(Has(e_.printed, "Escribe \"redownload\" para reconectar y volver a descargar el mapa del servidor.\n")) << e_.printed;
}

TEST_F(Redownload, DeletesTheFetchedMapAndReconnects) {
    struct Case {
        const char* where;   // folder holding the map
        bool fetched;        // this client fetched it
        bool deleted;
    };
    const Case cases[] = {
        {"mygame", true, true},
        {"main", true, true},     // maps fetched into the base folder
        {"mygame", false, false}, // the player's own map is never touched
    };
    for (const Case& c : cases) {
        FakeInstall(e_);
        // Maps go to the base folder when downloads share them.
        e_.cvars["download_main"] = std::string(c.where) == "main" ? 1 : 0;
        for (const char* folder : {"main", "mygame"}) fs::remove(root_ / folder / "fetched.lst");
        e_.printed.clear();
        e_.reconnects = 0;
        Put(std::string(c.where) + "/maps/town.bsp");
        if (c.fetched) Patch_DownloadFinished("maps/town.bsp");
        Patch_MapVersionError("maps/town.bsp", 1, "2");
        Patch_Redownload();
        const bool gone = !fs::exists(root_ / c.where / "maps/town.bsp");
        EXPECT_EQ(gone, c.deleted) << c.where << " " << e_.printed;
        EXPECT_EQ(e_.reconnects, c.deleted ? 1 : 0) << c.where;
        if (c.deleted) {
            EXPECT_TRUE(Has(e_.printed, "Borrando maps/town.bsp\n")) << e_.printed;
        }
        fs::remove(root_ / c.where / "maps/town.bsp");
    }
}

// A map fetched in an earlier run (the library started afresh since) is
// still this client's: the record of fetched files is kept on disk.
TEST_F(Redownload, AMapFetchedInAnEarlierRunIsReplaced) {
    Put("mygame/maps/town.bsp");
    Patch_DownloadFinished("maps/town.bsp");
    FakeInstall(e_);   // a new run
    Patch_MapVersionError("maps/town.bsp", 1, "2");
    Patch_Redownload();
    EXPECT_FALSE(fs::exists(root_ / "mygame/maps/town.bsp")) << e_.printed;
    EXPECT_TRUE(Has(e_.printed, "Borrando maps/town.bsp\n")) << e_.printed;
    EXPECT_EQ(e_.reconnects, 1);
    // Deleted, it is no longer on the record: a map put back by the player
    // is his own.
    Put("mygame/maps/town.bsp");
    FakeInstall(e_);
    Patch_MapVersionError("maps/other.bsp", 1, "2");
    Patch_MapVersionError("maps/town.bsp", 1, "2");
    Patch_Redownload();
    EXPECT_TRUE(fs::exists(root_ / "mygame/maps/town.bsp"));
}

// A record that is damaged, or names a file outside the folder or one a
// download could not write, lets nothing be deleted.
TEST_F(Redownload, ADamagedRecordDeletesNothing) {
    std::string many;
    for (int i = 0; i < 101; ++i) many += "maps/m" + std::to_string(i) + ".bsp\n";
    const struct {
        const char* what;
        std::string record;
    } cases[] = {
        {"no line end", "maps/town.bsp"},
        {"outside the folder", "../mygame/maps/town.bsp\n"},
        {"absolute", (root_ / "mygame/maps/town.bsp").string() + "\n"},
        {"control character", "maps/t\x01.bsp\nmaps/town.bsp\n"},
        {"a zero byte", std::string("maps/x") + '\0' + ".bsp\nmaps/town.bsp\n"},
        {"a line too long", std::string(300, 'a') + "\nmaps/town.bsp\n"},
        {"more lines than kept", many + "maps/town.bsp\n"},
        {"a program", "bin/x.so\nmaps/town.bsp\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeInstall(e_);
        e_.printed.clear();
        Put("mygame/maps/town.bsp");
        std::ofstream(root_ / "mygame/fetched.lst", std::ios::binary) << c.record;
        Patch_MapVersionError("maps/town.bsp", 1, "2");
        Patch_Redownload();
        EXPECT_TRUE(fs::exists(root_ / "mygame/maps/town.bsp")) << e_.printed;
        EXPECT_TRUE(Has(e_.printed, "was not fetched by this client")) << e_.printed;
        EXPECT_EQ(e_.reconnects, 0);
    }
}

TEST_F(Redownload, RefusedWhileConnectedWithoutAnErrorOrForANameOutsideMaps) {
    Put("mygame/maps/town.bsp");
    Patch_DownloadFinished("maps/town.bsp");
    // No version error since the last sign-on: nothing to do.
    Patch_Redownload();
    Patch_MapVersionError("maps/town.bsp", 1, "2");
    Patch_ServerData();
    Patch_Redownload();
    // Connected: nothing either.
    Patch_MapVersionError("maps/town.bsp", 1, "2");
    e_.disconnected = false;
    Patch_Redownload();
    EXPECT_TRUE(fs::exists(root_ / "mygame/maps/town.bsp"));
    EXPECT_EQ(e_.reconnects, 0);

    // A remembered name that is no map file, even one "fetched", stays.
    e_.disconnected = true;
    std::ofstream(root_ / "mygame/autoexec.cfg") << "bind x quit";
    for (const char* name : {"autoexec.cfg", "maps/../autoexec.cfg", "maps/town.bsp.cfg"}) {
        Patch_DownloadFinished(name);
        Patch_MapVersionError(name, 1, "2");
        Patch_Redownload();
    }
    EXPECT_TRUE(fs::exists(root_ / "mygame/autoexec.cfg"));
    EXPECT_EQ(e_.reconnects, 0);
}

}  // namespace
