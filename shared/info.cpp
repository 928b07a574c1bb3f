// Info strings: "\key\value" pairs carrying user and server settings. The
// text often comes from a peer, so every routine bounds its copies to the
// 512-byte info buffer and refuses text that is already too long. Compiled
// into the game library as well; it prints only through Shared_Print.
#include <cstring>

#include "shared/shared.h"

namespace {

// True when the text fits an info buffer (at most 511 characters).
bool InfoFits(const char* text) {
    return text && strnlen(text, MAX_INFO_STRING) < static_cast<size_t>(MAX_INFO_STRING);
}

// Copies characters up to the next backslash or the end into out (bounded);
// returns the position of the stopping character.
const char* CopyField(const char* s, char* out, size_t size) {
    size_t n = 0;
    while (*s && *s != '\\') {
        if (n + 1 < size) {
            out[n++] = *s;
        }
        s++;
    }
    out[n] = 0;
    return s;
}

}  // namespace

const char* Info_GetValue(const char* text, const char* key) {
    static char values[2][MAX_INFO_STRING];
    static int which = 0;
    which ^= 1;
    char* value = values[which];
    value[0] = 0;
    if (!InfoFits(text) || !key) {
        return value;
    }

    char pair_key[MAX_INFO_STRING];
    const char* s = text;
    if (*s == '\\') {
        s++;
    }
    for (;;) {
        s = CopyField(s, pair_key, sizeof(pair_key));
        if (!*s) {
            return "";   // text ends after a key
        }
        s++;
        s = CopyField(s, value, MAX_INFO_STRING);
        if (std::strcmp(key, pair_key) == 0) {
            return value;
        }
        if (!*s) {
            value[0] = 0;
            return value;
        }
        s++;
    }
}

void Info_DeleteKey(char* text, const char* key) {
    if (!InfoFits(text) || !key || std::strchr(key, '\\')) {
        return;
    }
    char pair_key[MAX_INFO_STRING];
    char value[MAX_INFO_STRING];
    char* s = text;
    for (;;) {
        char* start = s;
        if (*s == '\\') {
            s++;
        }
        s = const_cast<char*>(CopyField(s, pair_key, sizeof(pair_key)));
        if (!*s) {
            return;
        }
        s++;
        s = const_cast<char*>(CopyField(s, value, sizeof(value)));
        if (std::strcmp(key, pair_key) == 0) {
            std::memmove(start, s, std::strlen(s) + 1);
            return;
        }
        if (!*s) {
            return;
        }
    }
}

void Info_SetValue(char* text, const char* key, const char* value) {
    if (!text || !key) {
        return;
    }
    if (std::strchr(key, '\\') || (value && std::strchr(value, '\\'))) {
        Shared_Print("Can't use keys or values with a \\\n");
        return;
    }
    if (std::strchr(key, ';')) {
        Shared_Print("Can't use keys or values with a semicolon\n");
        return;
    }
    if (std::strchr(key, '"') || (value && std::strchr(value, '"'))) {
        Shared_Print("Can't use keys or values with a \"\n");
        return;
    }
    if (std::strlen(key) > MAX_INFO_KEY - 1 || (value && std::strlen(value) > MAX_INFO_KEY - 1)) {
        Shared_Print("Keys and values must be < 64 characters.\n");
        return;
    }
    if (!InfoFits(text)) {
        Shared_Print("Info string length exceeded\n");
        return;
    }

    // Work on a copy so a refused pair leaves the text exactly as it was
    // (the old pair included).
    char work[MAX_INFO_STRING];
    std::memcpy(work, text, std::strlen(text) + 1);
    Info_DeleteKey(work, key);
    if (!value || !*value) {
        std::memcpy(text, work, std::strlen(work) + 1);
        return;
    }

    char pair[MAX_INFO_STRING];
    Com_sprintf(pair, sizeof(pair), "\\%s\\%s", key, value);
    size_t length = std::strlen(work);
    if (std::strlen(pair) + length > MAX_INFO_STRING - 1) {
        Shared_Print("Info string length exceeded\n");
        return;
    }
    // Only printable 7-bit characters go into the text.
    for (const char* v = pair; *v; v++) {
        const int c = *v & 127;
        if (c >= 32 && c < 127) {
            work[length++] = static_cast<char>(c);
        }
    }
    work[length] = 0;
    std::memcpy(text, work, length + 1);
}

int Info_IsValidUserinfo(const char* text) {
    if (!InfoFits(text)) {
        return 0;
    }
    if (std::strchr(text, '"') || std::strchr(text, ';')) {
        return 0;
    }
    // The skin is a folder, a slash and an 11-character description.
    const char* skin = Info_GetValue(text, "skin");
    const char* slash = std::strrchr(skin, '/');
    if (!slash || slash == skin) {
        return 0;
    }
    return std::strlen(slash) == 12 ? 1 : 0;
}

void Info_PrintPairs(const char* text) {
    if (!InfoFits(text)) {
        Shared_Print("Info string length exceeded\n");
        return;
    }
    const char* s = text;
    if (*s == '\\') {
        s++;
    }
    char key[MAX_INFO_STRING];
    char value[MAX_INFO_STRING];
    while (*s) {
        s = CopyField(s, key, sizeof(key));
        const size_t length = std::strlen(key);
        if (length < 20) {
            std::memset(key + length, ' ', 20 - length);
            key[20] = 0;
        }
        Shared_Print("%s", key);
        if (!*s) {
            Shared_Print("MISSING VALUE\n");
            return;
        }
        s++;
        s = CopyField(s, value, sizeof(value));
        if (*s) {
            s++;
        }
        Shared_Print("%s\n", value);
    }
}
