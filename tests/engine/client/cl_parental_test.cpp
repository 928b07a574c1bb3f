// The parental lock read from the registry file, its password, and the
// system check's memory table.
#include <crypt.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/client/cl_parental.h"
#include "engine/client/client_testing.h"
#include "tests/engine/client/cl_test_env.h"

namespace fs = std::filesystem;

namespace {

// The fixed salt makes equal passwords give equal strings, and its $6$ prefix selects SHA-512
// crypt. crypt_r returns a pointer into the local data, so the result is copied into the returned
// string before data goes away.
std::string Hash(const char* password) {
    struct crypt_data data {};
    return crypt_r(password, "$6$bramvelsalt$", &data);
}

class ClParental : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        // The process id keeps test programs running side by side out of each other's folder.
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
        // The probe outlives the fixture, so the test's Memory function is taken out again here.
        CL_SetMemoryProbe(nullptr);
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the caller reads it.
    void Registry(const std::string& text) { std::ofstream(root / "bramvel/registry.ini") << text; }
    // Clears what the previous table row left in the two variables. The typed password and the
    // registry file stay as they are.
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
        // Each row starts without a file, so a row with no text cannot pick up the file of the row
        // before.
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
    // The wrong rows are near misses: nothing typed, a capital first letter, the last letter
    // missing.
    struct Case {
        const char* typed;
        bool lifts;
    } cases[] = {{"", false}, {"Open sesame", false}, {"open sesam", false}, {"open sesame", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Reset();
        clenv::console.clear();
        Cvar_SetString("parental_password", c.typed);
        // Raised by hand so that the check runs even when the typed text equals the old value, as
        // the empty first row may.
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

// Without a stored password the empty text is the password: setting
// `parental_password` back to "" after another text matches (the override
// has no effect while the lock is off). An empty stored password likewise.
TEST_F(ClParental, TheEmptyTextMatchesAnEmptyStoredPassword) {
    for (const char* file : {"", "ParentalLock=1\nPassword=\n"}) {
        SCOPED_TRACE(file);
        Registry(kSection + file);
        Reset();
        CL_ReadParentalLock();
        clenv::console.clear();
        // Another text has to come first: setting an empty variable to empty again would be no
        // change to test.
        Cmd_ExecuteLine("set parental_password other");
        CL_CheckParentalPassword();
        EXPECT_EQ(clenv::console, "Password incorrect, parental lock un-changed.\n");
        EXPECT_EQ(Cvar_Value("cl_parental_override"), 0);
        clenv::console.clear();
        // The quotes reach the command line, so that set gets an empty value and not a missing
        // one.
        Cmd_ExecuteLine("set parental_password \"\"");
        CL_CheckParentalPassword();
        EXPECT_EQ(clenv::console, "Password Matched, parental lock TEMPORARILY disabled.\n");
        EXPECT_EQ(Cvar_Value("cl_parental_override"), 1);
    }
}

// A password stored in plain text (set by hand) is the password, at most
// its first 31 characters; it is written back as a hash at once, the rest
// of the file as it was.
TEST_F(ClParental, APlainTextPasswordIsTakenOnceAndStoredAsAHash) {
    // A section ahead with a Password key of its own shows whether the rewrite touches the wrong
    // line.
    const std::string other = "[Other]\nPassword=keep me\n";
    // Forty characters are stored and the first 31 match, but typing all forty must fail: the
    // typed text is not cut to fit.
    const std::string long_password(40, 'p');
    struct Case {
        std::string stored;
        const char* right;
        const char* wrong;
    } cases[] = {
        {"secret", "secret", "Secret"},
        {long_password, "ppppppppppppppppppppppppppppppp", long_password.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Registry(other + kSection + "ParentalLock=1\nPassword=" + c.stored + "\nOther=1\n");
        Reset();
        CL_ReadParentalLock();
        EXPECT_EQ(Cvar_Value("cl_parental_lock"), 1);
        std::ifstream in(root / "bramvel/registry.ini");
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The search starts behind the other section and looks for the whole stored text, so no
        // plain copy may remain in the lines after it.
        EXPECT_EQ(now.find(c.stored, other.size()), std::string::npos) << now;
        // rfind from position 0 can only match at the start, so this is a prefix test: everything
        // ahead of the hash is unchanged.
        EXPECT_EQ(now.rfind(other + kSection + "ParentalLock=1\nPassword=$6$", 0), 0u) << now;
        EXPECT_NE(now.find("\nOther=1\n"), std::string::npos) << now;
        EXPECT_TRUE(CL_ParentalPasswordMatches(c.right));
        EXPECT_FALSE(CL_ParentalPasswordMatches(c.wrong));
        EXPECT_FALSE(CL_ParentalPasswordMatches(""));
        // Read again: the hash, the same password.
        CL_ReadParentalLock();
        EXPECT_TRUE(CL_ParentalPasswordMatches(c.right));
        EXPECT_FALSE(CL_ParentalPasswordMatches(c.wrong));
    }
}

uint64_t g_memory = 0;
// Reads a global so that each row can change the answer after the probe is installed.
uint64_t Memory() { return g_memory; }

TEST_F(ClParental, MemorySetsTheTextureQuality) {
    // 127 MB and one byte counts as 128 and keeps the 256 textures. 8 GB is 2^33 bytes, which cut
    // to 32 bits would be 0 and look like the last row.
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
        // Set again for each row: 128 then means the check lowered it, 256 that it left it alone.
        Cvar_SetForced("gl_maxtexsize", "256");
        clenv::console.clear();
        CL_CheckSystem();
        EXPECT_STREQ(Cvar_String("cl_physical_memory"), c.megabytes);
        EXPECT_STREQ(Cvar_String("gl_maxtexsize"), c.maxtexsize);
        EXPECT_TRUE(clenv::Has(clenv::console, std::string(c.megabytes) + "mb Physical Memory detected.\n"));
    }
}

}  // namespace
