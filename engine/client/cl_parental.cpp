// The parental lock and the system check: two start-up facts that shape the
// client and, through variables, the game.
//
// The lock lives in the user's registry file (registry.ini under the
// configuration folder), in the program's section: "ParentalLock" (any text
// turns it on) and "Password", a crypt(3) hash of the lock's password (as
// "openssl passwd -6" makes it). A password found there in plain text (set
// by hand) is taken as it is, at most 31 characters, and written back as a
// hash at once: the client keeps and stores only hashes. An empty password
// (or none, without a lock) is matched by the empty text.
#include "engine/client/cl_parental.h"
#include "engine/client/client_testing.h"

#include <crypt.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "shared/cvar_record.h"
#include "shared/shared.h"

namespace {

constexpr const char* kSection = "[Software\\Orlund\\Bramvel\\1.00.000]";
constexpr size_t kValueSize = 256;   // longest value read
constexpr size_t kPasswordLimit = 31;   // longest password taken

char g_lock_hash[kValueSize];   // empty: the stored password is empty

uint64_t SystemMemory() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

MemoryProbe g_probe = SystemMemory;

std::string RegistryPath() {
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0]) return std::string(config) + "/bramvel/registry.ini";
    const char* home = getenv("HOME");
    if (!home || !home[0]) return "";
    return std::string(home) + "/.config/bramvel/registry.ini";
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Reads a value of the program's section; false when the file, the section
// or the value is missing, or the value is too long.
bool ReadValue(const char* name, char* out, size_t size) {
    const std::string path = RegistryPath();
    if (path.empty()) return false;
    FILE* file = fopen(path.c_str(), "r");
    if (!file) return false;
    char line[1024];
    bool in_section = false;
    bool found = false;
    while (!found && fgets(line, sizeof(line), file)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text[0] == '[') {
            in_section = text == kSection;
            continue;
        }
        const size_t equals = text.find('=');
        if (!in_section || equals == std::string::npos || Trim(text.substr(0, equals)) != name) continue;
        const std::string value = Trim(text.substr(equals + 1));
        if (value.size() >= size) break;
        memcpy(out, value.c_str(), value.size() + 1);
        found = true;
    }
    fclose(file);
    return found;
}

bool IsHash(const char* value) { return value[0] == '$'; }

// The hash of a password, with a fresh salt; false when none can be made.
bool HashPassword(const char* password, char* out, size_t size) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof(salt))) return false;
    struct crypt_data data {};
    const char* hashed = crypt_r(password, salt, &data);
    if (!hashed || hashed[0] == '*' || strlen(hashed) >= size) return false;
    memcpy(out, hashed, strlen(hashed) + 1);
    return true;
}

// Puts the hash in place of the program's "Password" value: the file is
// written beside the old one and renamed over it, so a failed write leaves
// the old file. False when it could not be stored.
bool StoreHash(const char* hash) {
    const std::string path = RegistryPath();
    FILE* in = fopen(path.c_str(), "r");
    if (!in) return false;
    std::string text;
    char line[1024];
    bool in_section = false;
    bool replaced = false;
    while (fgets(line, sizeof(line), in)) {
        const std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed[0] == '[') in_section = trimmed == kSection;
        const size_t equals = trimmed.find('=');
        if (in_section && !replaced && equals != std::string::npos && Trim(trimmed.substr(0, equals)) == "Password") {
            text += std::string("Password=") + hash + "\n";
            replaced = true;
            continue;
        }
        text += line;
    }
    fclose(in);
    if (!replaced) return false;
    const std::string temporary = path + ".tmp";
    FILE* out = fopen(temporary.c_str(), "w");
    if (!out) return false;
    // The new file is as private as the old one.
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) fchmod(fileno(out), old.st_mode & 0777);
    bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = fclose(out) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) remove(temporary.c_str());
    return ok;
}

}  // namespace

void CL_SetMemoryProbe(MemoryProbe probe) { g_probe = probe ? probe : SystemMemory; }

void CL_ReadParentalLock() {
    g_lock_hash[0] = 0;
    char value[kValueSize];
    if (!ReadValue("ParentalLock", value, sizeof(value)) || !value[0]) return;
    if (!ReadValue("Password", value, sizeof(value))) return;
    Cvar_SetForced("cl_parental_lock", "1");
    if (!value[0] || IsHash(value)) {
        Str_Copy(g_lock_hash, value, sizeof(g_lock_hash));
        return;
    }
    // A plain-text password: its first 31 characters are the password, kept
    // (and stored back) as their hash. Should no hash be had, no text
    // matches rather than the plain text staying in memory.
    static_assert(kPasswordLimit < kValueSize);
    value[kPasswordLimit] = 0;
    if (HashPassword(value, g_lock_hash, sizeof(g_lock_hash)))
        StoreHash(g_lock_hash);
    else
        Str_Copy(g_lock_hash, "*", sizeof(g_lock_hash));
    memset(value, 0, sizeof(value));
}

bool CL_ParentalPasswordMatches(const char* typed) {
    // The empty password is the empty text.
    if (!g_lock_hash[0]) return !typed[0];
    if (!IsHash(g_lock_hash)) return false;
    struct crypt_data data {};
    const char* hashed = crypt_r(typed, g_lock_hash, &data);
    return hashed && hashed[0] != '*' && strcmp(hashed, g_lock_hash) == 0;
}

void CL_CheckParentalPassword() {
    ConsoleVariable* v = Cvar_Find("parental_password");
    if (!v || !v->modified) return;
    v->modified = 0;
    if (CL_ParentalPasswordMatches(v->text)) {
        Com_Print("Password Matched, parental lock TEMPORARILY disabled.\n");
        Cvar_SetForced("cl_parental_override", "1");
    } else {
        Com_Print("Password incorrect, parental lock un-changed.\n");
    }
}

void CL_CheckSystem() {
    Com_Print("\n------- Checking System ------------\n");
    const uint64_t bytes = g_probe();
    const uint64_t megabytes = (bytes + 1048575) / 1048576;
    char text[32];
    snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(megabytes));
    Cvar_FindOrCreate("cl_physical_memory", "0", CVAR_WRITE_PROTECTED);
    Cvar_SetForced("cl_physical_memory", text);
    if (megabytes >= 128) {
        Cvar_FindOrCreate("gl_maxtexsize", "256", CVAR_ARCHIVE);
    } else {
        Cvar_FindOrCreate("gl_maxtexsize", "128", CVAR_ARCHIVE);
        Cvar_SetForced("gl_maxtexsize", "128");
    }
    Com_Print("%smb Physical Memory detected.\n", text);
    Com_Print("------------------------------------\n\n ");
}
