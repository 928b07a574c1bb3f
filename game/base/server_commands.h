// The operator's "sv" sub-commands and the address filter that decides which
// players may connect. The list lives for as long as the library is loaded;
// "sv writeip" stores it as commands that rebuild it when executed.
#pragma once

#include <cstdint>

#include "game/base/limits.h"

constexpr uint32_t IP_FILTER_FREE = 0xFFFFFFFFu;   // compare value of a free entry

// Mask and compare hold the four address bytes, the first byte lowest.
struct IpFilter {
    uint32_t mask;
    uint32_t compare;
};

void G_ServerCommand();
// 1 when a player from this address text ("a.b.c.d[:port]") must be refused.
int G_AddressFiltered(const char* address);
// Parses "a[.b[.c[.d]]]"; prints the reason and fails on a bad filter.
bool Svcmd_ParseFilter(const char* text, IpFilter* filter);
// Empties the list (library start).
void G_ClearAddressFilters();
