// Budgets per remote host: how many console lines a host's packets may
// print, how many status and info replies it gets, how many wrong remote
// passwords it may try. Each budget is a small table of token buckets. A
// host not in the table takes the entry of a host that has been quiet long
// enough to have its whole budget back; when there is none, newcomers share
// one budget, so a sender with many addresses counts as one more host.
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/foundation/net.h"
#include "platform/sys.h"

namespace {

// Whole tokens are 1000 units; a budget gains one token every refill_ms.
constexpr int64_t kUnit = 1000;

int Since(uint32_t now, uint32_t then) { return static_cast<int>(now - then); }

void Claim(const BudgetTable* table, AddressBudget* e, NetAddress from, uint32_t now) {
    *e = AddressBudget{};
    e->used = 1;
    e->host = from;
    e->units = table->burst * kUnit;
    e->last = now;
}

// The entry a newcomer would take: a free one, or the quietest when that
// host has been quiet long enough to have its whole budget back; null when
// the newcomer must share the overflow entry.
AddressBudget* Takeable(BudgetTable* table, uint32_t now) {
    AddressBudget* quietest = nullptr;
    for (AddressBudget& e : table->entries) {
        if (!e.used) return &e;
        if (!quietest || Since(now, e.last) > Since(now, quietest->last)) quietest = &e;
    }
    return Since(now, quietest->last) >= table->burst * table->refill_ms ? quietest : nullptr;
}

AddressBudget* Own(BudgetTable* table, NetAddress from) {
    for (AddressBudget& e : table->entries)
        if (e.used && NET_SameHost(e.host, from)) return &e;
    return nullptr;
}

AddressBudget* FindOrTake(BudgetTable* table, NetAddress from, uint32_t now) {
    if (AddressBudget* own = Own(table, from)) return own;
    // Every entry is in use and none has its whole budget back: all
    // newcomers share one budget, so a sender with many addresses gets no
    // more than one host.
    AddressBudget* e = Takeable(table, now);
    if (!e) {
        if (!table->overflow.used) Claim(table, &table->overflow, from, now);
        table->overflow.host = from;
        return &table->overflow;
    }
    if (e->used && e->suppressed > 0 && table->on_suppressed) table->on_suppressed(e->host, e->suppressed);
    Claim(table, e, from, now);
    return e;
}

void Refill(const BudgetTable* table, AddressBudget* e, uint32_t now) {
    const int elapsed = Since(now, e->last);
    if (elapsed <= 0) return;
    const int64_t gained = static_cast<int64_t>(elapsed) * kUnit / table->refill_ms;
    if (gained == 0) return;
    // The time a partial token took is kept for the next one.
    e->last = now - static_cast<uint32_t>(elapsed - gained * table->refill_ms / kUnit);
    const int64_t full = table->burst * kUnit;
    e->units = e->units + gained > full ? full : e->units + gained;
}

}  // namespace

bool NET_BudgetTake(BudgetTable* table, NetAddress from) {
    const uint32_t now = static_cast<uint32_t>(Sys_ElapsedMs());
    AddressBudget* e = FindOrTake(table, from, now);
    Refill(table, e, now);
    if (e->units >= kUnit) {
        // The first line after a quiet spell says how many were held back.
        if (e->suppressed > 0 && table->on_suppressed) table->on_suppressed(e->host, e->suppressed);
        e->suppressed = 0;
        e->units -= kUnit;
        return true;
    }
    ++e->suppressed;
    return false;
}

bool NET_BudgetLeft(BudgetTable* table, NetAddress from) {
    const uint32_t now = static_cast<uint32_t>(Sys_ElapsedMs());
    AddressBudget* e = Own(table, from);
    // A newcomer that would get an entry of its own starts with a whole
    // budget; one that would share the overflow has what is left of it.
    if (!e && Takeable(table, now)) return true;
    if (!e) e = &table->overflow;
    if (!e->used) return true;
    Refill(table, e, now);
    return e->units >= kUnit;
}

void NET_BudgetFlush(BudgetTable* table) {
    const uint32_t now = static_cast<uint32_t>(Sys_ElapsedMs());
    auto flush = [&](AddressBudget& e) {
        // A host that has gone quiet for a while gets its count line now.
        if (!e.used || e.suppressed == 0 || Since(now, e.last) < table->refill_ms) return;
        if (table->on_suppressed) table->on_suppressed(e.host, e.suppressed);
        e.suppressed = 0;
    };
    for (AddressBudget& e : table->entries) flush(e);
    flush(table->overflow);
}

void NET_BudgetClear(BudgetTable* table) {
    for (AddressBudget& e : table->entries) e = AddressBudget{};
    table->overflow = AddressBudget{};
}

// ---- Printing remote text ---------------------------------------------------------

const char* NET_RemoteText(const char* text) {
    static char out[REMOTE_TEXT_SHOWN + 4];
    size_t n = 0;
    for (; text[n] && n < REMOTE_TEXT_SHOWN; ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        out[n] = c < 32 || c == 127 ? '?' : static_cast<char>(c);
    }
    if (text[n]) {
        memcpy(out + n, "...", 3);
        n += 3;
    }
    out[n] = 0;
    return out;
}
