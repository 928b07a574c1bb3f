// The chunk requester: asks for the chunks of a download that are missing,
// paced by a rate estimate R that grows while requests are answered and
// shrinks with the share of requests that had to be made again. It walks the
// windowed transfer's tables when one runs, else the engine's chunked ones.
#include <cstdio>
#include <cstring>

#include "patch/net/pt_net.h"
#include "patch/net/net_testing.h"
#include "patch/net/pt_net_local.h"

namespace {

// Each call of Patch_ChunkRequests turns elapsed time into credit, spends one step of it, then
// writes string commands naming missing chunks into the caller's buffer and stamps those chunks
// with the current time. A later call reads the stamps to tell which requests are overdue. The
// counts gather in g_req across calls until Patch_EvaluateRate turns them into a new rate, which
// sets both the pacing step and the scan window of later calls.
constexpr float kStartRate = 100.0f;
constexpr float kMinRate = 60.0f;
constexpr int kNoRoundTripMs = 2000;

PtRequester g_req{kStartRate, 0.0f, 0, 0, 0, -1};

struct Writer {
    uint8_t* out;
    int size;
    int used;
    bool failed;
};

// Failure latches, and text that does not fit is not copied at all, so what is already in the
// buffer keeps its terminator.
void Append(Writer& w, const char* text) {
    const int n = int(strlen(text));
    if (w.failed || w.used + n + 1 > w.size) {
        w.failed = true;
        return;
    }
    memcpy(w.out + w.used, text, size_t(n));
    w.used += n;
    w.out[w.used] = 0;   // the terminator, overwritten by an appended number
}

}  // namespace

PtRequester& Patch_Requester() { return g_req; }

void Patch_RequesterReset() { g_req = PtRequester{kStartRate, 0.0f, 0, 0, 0, -1}; }

void Patch_EvaluateRate(PtRequester& r, int requests, int rerequests) {
    if (requests <= 0) return;
    const float loss = float(rerequests) / float(requests);
    if (loss >= 0.1f) {
        // With a streak below 1 the cut follows the loss up to 20%, so a loss of 15% takes 100 to
        // 85; otherwise it is a flat 10%.
        r.rate = r.streak < 1 ? r.rate * (1.0f - (loss < 0.2f ? loss : 0.2f)) : r.rate * 0.9f;
        if (r.rate < kMinRate) r.rate = kMinRate;
        r.streak = 0;
        return;
    }
    bool grown = false;
    // The streak stays at -1 from the reset until a loss of 10% or more, so low-loss evaluations
    // give 100, 150, 225. After that, growth by half waits for the fifth one.
    if (loss < 0.05f && r.streak < 0) {
        r.rate *= 1.5f;
        grown = true;
    } else if (loss < 0.05f) {
        r.streak++;
        if (r.streak >= 5) {
            r.rate *= 1.5f;
            grown = true;
        }
    }
    if (!grown) r.rate = r.rate < 400.0f ? r.rate + 10.0f : r.rate * 1.025f;
}

int Patch_ChunkRequests(uint8_t* out, int size) {
    PtRequester& r = g_req;
    const PtConnection& conn = Patch_Connection();
    const float limit = Patch_Cvar("download_rate");
    if (limit > 0 && r.rate > limit) r.rate = limit;
    if (r.rate > float(conn.download_rate)) r.rate = float(conn.download_rate);
    if (r.rate < 1.0f) r.rate = 1.0f;   // a rate of 0 would stop every request for good

    const int now = Patch_Now();
    r.credit += float(now - r.last_call);
    r.last_call = now;
    const float step = 4000.0f / r.rate;
    if (r.credit < step) return 0;
    r.credit -= step;
    // At rate 100 a step is 40 ms: a credit of 50 leaves 10, but 100 would leave 60, so it is
    // dropped and a pause causes no burst.
    if (r.credit >= step) r.credit = 0;

    const bool windowed = Patch_TransferActive();
    int count = 0;
    const uint8_t* received = nullptr;
    int32_t* times = nullptr;
    if (windowed) {
        const PtChunkView view = Patch_TransferView();
        count = view.count;
        received = view.received;
        times = view.request_times;
    } else if (Patch_NetEngine().chunk_tables) {
        const PatchChunkTables tables = Patch_NetEngine().chunk_tables();
        count = tables.count;
        received = tables.received;
        times = tables.request_times;
    }
    if (count <= 0 || !received || !times) return 0;

    const int scan = windowed ? int(r.rate * 0.75f) : int(r.rate);
    const int timeout = Patch_RoundTrip() > 0 ? Patch_RoundTrip() : kNoRoundTripMs;
    const int most = windowed ? 3 : 4;
    Writer w{out, size, 0, false};
    int made = 0;
    int written = 0;   // bytes of the whole commands so far
    int examined = 0;
    bool missing_before = false;
    for (int i = 0; i < count && made < most; ++i) {
        if (received[i]) continue;
        // Chunks still awaiting an answer use up the window too, which bounds the requests in
        // flight.
        if (++examined > scan) break;
        const int asked = times[i];
        const bool due = asked == 0 || now - asked >= timeout;
        // Without flag bit 0 the last chunk waits until no earlier one is missing, even one asked
        // for in this call.
        if (due && i == count - 1 && missing_before && !(conn.download_flags & 1)) break;
        missing_before = true;
        if (!due) continue;
        char text[32];
        if (made == 0 || !windowed) {
            if (made > 0) w.used++;   // keep the previous command's terminator
            const uint8_t kind = 4;   // string command
            if (w.used + 1 > w.size) {
                w.failed = true;
                break;
            }
            w.out[w.used++] = kind;
            snprintf(text, sizeof(text), "nextdl2 %d", i);
        } else {
            snprintf(text, sizeof(text), " %d", i);
        }
        Append(w, text);
        if (w.failed) break;
        // Moves on only after a text fitted, so a command cut short by a full buffer stays outside
        // the returned length and its chunk unstamped.
        written = w.used + 1;
        r.requests++;
        if (asked != 0) r.rerequests++;
        times[i] = now;
        made++;
    }

    // Heavy loss is judged early: 20 repeats among 100 requests suffice, even with a window of
    // 400.
    if (r.requests > scan || (r.rerequests >= 20 && r.rerequests > r.requests / 10)) {
        Patch_EvaluateRate(r, r.requests, r.rerequests);
        r.requests = 0;
        r.rerequests = 0;
    }
    return written;
}
