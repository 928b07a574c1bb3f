/*
 * Keeps a list of address filters and judges player addresses against it. G_ServerCommand matches
 * the first command word against a table and runs that row's handler, which reads its own operand
 * through Word. Svcmd_ParseFilter turns text into a mask and compare pair for both adding and
 * removing, so the same text finds the entry it made. Handlers and lookup share one array and its
 * count, and G_AddressFiltered weighs a match against the filterban setting.
 */
#include "game/base/server_commands.h"
#include "game/base/base_testing.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/base/game.h"

// Everything here answers the operator's console: client_print without an
// entity at level 2.
namespace {

// Only the first g_filter_count entries count. One of them may be free: with mask 0 and compare
// IP_FILTER_FREE it matches no address, since anything masked with 0 gives 0.
IpFilter g_filters[MAX_IP_FILTERS];
int g_filter_count;


// Without the variable the list bans. The cast drops fractions, so 0.5 counts as 0.
int FilterBan() { return gv.filterban ? static_cast<int>(gv.filterban->value) : 1; }

const char* Word(int n) {
    const char* word = g_engine.arg_value(n);
    return word ? word : "";
}

uint8_t Byte(uint32_t word, int n) { return static_cast<uint8_t>(word >> (8 * n)); }

void Svcmd_Test_f() { g_engine.client_print(nullptr, PRINT_HIGH, "Svcmd_Test_f()\n"); }

void Svcmd_AddIp_f() {
    if (g_engine.arg_count() < 3) {
        g_engine.client_print(nullptr, PRINT_HIGH, "Usage:  addip <ip-mask>\n");
        return;
    }
    int i = 0;
    while (i < g_filter_count && g_filters[i].compare != IP_FILTER_FREE) ++i;
    // No free entry was found, so the list must grow. It is full only when all MAX_IP_FILTERS
    // entries hold real filters.
    if (i == g_filter_count) {
        if (g_filter_count == MAX_IP_FILTERS) {
            g_engine.client_print(nullptr, PRINT_HIGH, "IP filter list is full\n");
            return;
        }
        ++g_filter_count;
    }
    // A bad filter leaves a free entry behind, which the next addip reuses.
    if (!Svcmd_ParseFilter(Word(2), &g_filters[i])) g_filters[i] = IpFilter{0, IP_FILTER_FREE};
}

void Svcmd_RemoveIp_f() {
    if (g_engine.arg_count() < 3) {
        g_engine.client_print(nullptr, PRINT_HIGH, "Usage:  sv removeip <ip-mask>\n");
        return;
    }
    IpFilter wanted;
    // The parser has already printed what was wrong, so nothing more is said here.
    if (!Svcmd_ParseFilter(Word(2), &wanted)) return;
    for (int i = 0; i < g_filter_count; ++i) {
        if (g_filters[i].mask == wanted.mask && g_filters[i].compare == wanted.compare) {
            // Closes the gap and keeps the order. With 5 entries and i at 1, the 3 entries behind
            // it move down one place.
            std::memmove(&g_filters[i], &g_filters[i + 1], sizeof(IpFilter) * (g_filter_count - i - 1));
            --g_filter_count;
            g_engine.client_print(nullptr, PRINT_HIGH, "Removed.\n");
            return;
        }
    }
    g_engine.client_print(nullptr, PRINT_HIGH, "Didn't find %s.\n", Word(2));
}

void Svcmd_ListIp_f() {
    g_engine.client_print(nullptr, PRINT_HIGH, "Filter list:\n");
    for (int i = 0; i < g_filter_count; ++i) {
        const uint32_t c = g_filters[i].compare;
        g_engine.client_print(nullptr, PRINT_HIGH, "%3i.%3i.%3i.%3i\n", Byte(c, 0), Byte(c, 1), Byte(c, 2), Byte(c, 3));
    }
}

// The file goes to the engine's own game folder ("gamedir" is checked when
// it is set; "game" may still hold a name the engine refused). It is written
// beside the old one and renamed over it only when every write succeeded.
void Svcmd_WriteIp_f() {
    const ConsoleVariable* base = g_engine.cvar_get("basedir", ".", CVAR_WRITE_PROTECTED);
    const ConsoleVariable* dir = g_engine.cvar_get("gamedir", "", CVAR_SERVERINFO | CVAR_WRITE_PROTECTED);
    const char* base_text = base && base->text ? base->text : ".";
    const char* dir_text = dir && dir->text && dir->text[0] ? dir->text : "main";

    char path[256];
    char temporary[sizeof(path) + 8];
    const int length = std::snprintf(path, sizeof(path), "%s/%s/listip.cfg", base_text, dir_text);
    // snprintf returns the length the whole path needs, so a result of 256 or more means it was
    // cut short and must not be opened.
    if (length < 0 || length >= static_cast<int>(sizeof(path))) {
        g_engine.client_print(nullptr, PRINT_HIGH, "Couldn't open %s/%s/listip.cfg\n", base_text, dir_text);
        return;
    }
    std::snprintf(temporary, sizeof(temporary), "%s.tmp", path);
    g_engine.client_print(nullptr, PRINT_HIGH, "Writing %s.\n", path);

    FILE* f = std::fopen(temporary, "w");
    if (!f) {
        g_engine.client_print(nullptr, PRINT_HIGH, "Couldn't open %s (%s)\n", path, std::strerror(errno));
        return;
    }
    bool ok = std::fprintf(f, "set filterban %d\n", FilterBan()) > 0;
    for (int i = 0; ok && i < g_filter_count; ++i) {
        const uint32_t c = g_filters[i].compare;
        ok = std::fprintf(f, "sv addip %i.%i.%i.%i\n", Byte(c, 0), Byte(c, 1), Byte(c, 2), Byte(c, 3)) > 0;
    }
    // The flush stands left of the && so that it runs even after a failed write; the same holds
    // for fclose below.
    ok = std::fflush(f) == 0 && ok;
    // Saved now because fclose may change errno.
    const int why = ok ? 0 : errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary, path) != 0) {
        // The old list stays as it was.
        std::remove(temporary);
        g_engine.client_print(nullptr, PRINT_HIGH, "Couldn't write %s (%s)\n", path, std::strerror(why ? why : errno));
    }
}

struct SubCommand {
    const char* name;
    void (*run)();
};

constexpr SubCommand SUB_COMMANDS[] = {
    {"test", Svcmd_Test_f},
    {"addip", Svcmd_AddIp_f},
    {"removeip", Svcmd_RemoveIp_f},
    {"listip", Svcmd_ListIp_f},
    {"writeip", Svcmd_WriteIp_f},
};

}  // namespace

// Works on local bytes and stores into the filter only at the end, so a failed parse leaves it
// untouched. Parts not given stay 0 in both mask and compare: "1.2" gives mask 0x0000FFFF and
// compare 0x00000201.
bool Svcmd_ParseFilter(const char* text, IpFilter* filter) {
    uint8_t bytes[4] = {};
    uint8_t mask[4] = {};
    const char* s = text ? text : "";
    for (int part = 0; part < 4; ++part) {
        if (!std::isdigit(static_cast<unsigned char>(*s))) {
            g_engine.client_print(nullptr, PRINT_HIGH, "Bad filter address: %s\n", s);
            return false;
        }
        const char* start = s;
        int value = 0;
        // Once the value passes 255 it stops growing, at 2559 at most, so a long run of digits
        // cannot overflow the int. The remaining digits are still skipped.
        while (std::isdigit(static_cast<unsigned char>(*s))) {
            // Leading zeros are allowed (05 is 5); anything above a byte is not.
            if (value <= 255) value = value * 10 + (*s - '0');
            ++s;
        }
        if (value > 255) {
            g_engine.client_print(nullptr, PRINT_HIGH, "Bad filter address: %s\n", start);
            return false;
        }
        bytes[part] = static_cast<uint8_t>(value);
        // A part of 0 keeps mask 0 and so matches any byte in that place.
        if (value != 0) mask[part] = 255;
        if (!*s) break;
        // Steps over one separator, whatever character it is. A separator at the end, as in
        // "1.2.", fails on the next round because no digit follows.
        ++s;
    }
    filter->mask = 0;
    filter->compare = 0;
    for (int part = 0; part < 4; ++part) {
        filter->mask |= static_cast<uint32_t>(mask[part]) << (8 * part);
        filter->compare |= static_cast<uint32_t>(bytes[part]) << (8 * part);
    }
    return true;
}

int G_AddressFiltered(const char* address) {
    uint32_t in = 0;
    const char* s = address ? address : "";
    for (int part = 0; part < 4; ++part) {
        uint8_t byte = 0;   // accumulated modulo 256
        while (std::isdigit(static_cast<unsigned char>(*s))) {
            byte = static_cast<uint8_t>(byte * 10 + (*s - '0'));
            ++s;
        }
        in |= static_cast<uint32_t>(byte) << (8 * part);
        if (!*s || *s == ':') break;
        ++s;
    }
    const int ban = FilterBan();
    for (int i = 0; i < g_filter_count; ++i) {
        if ((in & g_filters[i].mask) == g_filters[i].compare) return ban;
    }
    // With filterban 0 the list names those who may enter: a match returned 0 above, and everyone
    // else is refused, even when the list is empty.
    return ban == 0 ? 1 : 0;
}

void G_ServerCommand() {
    const char* command = Word(1);
    for (const SubCommand& sub : SUB_COMMANDS) {
        if (Str_ICompare(command, sub.name) == 0) {
            sub.run();
            return;
        }
    }
    g_engine.client_print(nullptr, PRINT_HIGH, "Unknown server command \"%s\"\n", command);
}

// Resetting the count is enough, since old entries beyond it are not read and addip overwrites
// them.
void G_ClearAddressFilters() { g_filter_count = 0; }
// Includes free entries that a bad addip left behind.
int G_AddressFilterCount() { return g_filter_count; }
