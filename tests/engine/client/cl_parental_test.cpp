// The parental lock read from the registry file, its password, and the
// system check's memory table.
#include <crypt.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/client/cl_parental.h"
#include "tests/engine/client/cl_test_env.h"

namespace fs = std::filesystem;

namespace {

std::string Hash(const char* password) {
    struct crypt_data data {};
    return crypt_r(password, "$6$bramvelsalt$", &data);
}

class ClParental : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        root = fs::temp_directory_path() / ("bramvel_parental_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bramvel");
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        Cvar_FindOrCreate("cl_parental_lock", "0", CVAR_WRITE_PROTECTED);
        Cvar_FindOrCreate("cl_parental_override", "0", CVAR_WRITE_PROTECTED);
        Cvar_FindOrCreate("parental_password", "", 0);
    }
    void TearDown() override {
        fs::remove_all(root);
        CL_SetMemoryProbe(nullptr);
    }
    void Registry(const std::string& text) { std::ofstream(root / "bramvel/registry.ini") << text; }
    void Reset() {
        Cvar_SetForced("cl_parental_lock", "0");
        Cvar_SetForced("cl_parental_override", "0");
    }
    fs::path root;
};

const std::string kSection = "[Software\\Orlund\\Bramvel\\1.00.000]\n";

TEST_F(ClParental, TheRegistryFileDecidesTheLock) {
    const std::string hash = Hash("open sesame");
    struct Case {
        const char* what;
        std::string file;   // "" : no file
        bool locked;
    } cases[] = {
        {"no file", "", false},
        {"lock and hash", kSection + "ParentalLock=1\nPassword=" + hash + "\n", true},
        {"empty lock value", kSection + "ParentalLock=\nPassword=" + hash + "\n", false},
        {"no password value", kSection + "ParentalLock=1\n", false},
        {"another section", "[Software\\Other]\nParentalLock=1\nPassword=" + hash + "\n", false},
        {"spaces and comments", "; set by the installer\n" + kSection + " ParentalLock = yes \nPassword = " + hash + "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        fs::remove(root / "bramvel/registry.ini");
        if (!c.file.empty()) Registry(c.file);
        clenv::console.clear();
        CL_ReadParentalLock();
        EXPECT_EQ(Cvar_Value("cl_parental_lock"), c.locked ? 1 : 0);
        EXPECT_EQ(clenv::console, "");   // silent either way
    }
}

TEST_F(ClParental, OnlyThePasswordLiftsTheLock) {
    Registry(kSection + "ParentalLock=1\nPassword=" + Hash("open sesame") + "\n");
    CL_ReadParentalLock();
    struct Case {
        const char* typed;
        bool lifts;
    } cases[] = {{"", false}, {"Open sesame", false}, {"open sesam", false}, {"open sesame", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Reset();
        clenv::console.clear();
        Cvar_SetString("parental_password", c.typed);
        Cvar_Find("parental_password")->modified = 1;
        CL_CheckParentalPassword();
        EXPECT_EQ(Cvar_Value("cl_parental_override"), c.lifts ? 1 : 0);
        EXPECT_TRUE(clenv::Has(clenv::console, c.lifts ? "Password Matched, parental lock TEMPORARILY disabled."
                                                       : "Password incorrect, parental lock un-changed."));
        // No change, no second test.
        clenv::console.clear();
        CL_CheckParentalPassword();
        EXPECT_EQ(clenv::console, "");
    }
}

TEST_F(ClParental, WithoutALockNothingMatches) {
    // A clear-text password in the file is not a hash: it never matches.
    for (const char* file : {"", "ParentalLock=1\nPassword=secret\n"}) {
        Registry(kSection + file);
        CL_ReadParentalLock();
        for (const char* typed : {"", "secret", "*"}) {
            EXPECT_FALSE(CL_ParentalPasswordMatches(typed)) << file << " / " << typed;
        }
    }
}

uint64_t g_memory = 0;
uint64_t Memory() { return g_memory; }

TEST_F(ClParental, MemorySetsTheTextureQuality) {
    struct Case {
        uint64_t bytes;
        const char* megabytes;
        const char* maxtexsize;
    } cases[] = {
        {96ull << 20, "96", "128"},
        {(127ull << 20) + 1, "128", "256"},   // rounded up
        {128ull << 20, "128", "256"},
        {8ull << 30, "8192", "256"},          // past 32 bits
        {0, "0", "128"},
    };
    CL_SetMemoryProbe(Memory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        g_memory = c.bytes;
        Cvar_SetForced("gl_maxtexsize", "256");
        clenv::console.clear();
        CL_CheckSystem();
        EXPECT_STREQ(Cvar_String("cl_physical_memory"), c.megabytes);
        EXPECT_STREQ(Cvar_String("gl_maxtexsize"), c.maxtexsize);
        EXPECT_TRUE(clenv::Has(clenv::console, std::string(c.megabytes) + "mb Physical Memory detected.\n"));
    }
}

}  // namespace
