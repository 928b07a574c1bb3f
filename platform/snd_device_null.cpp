// The headless sound devices: the null device plays nothing, its play
// position following the millisecond clock; the capture device also writes
// every frame it plays to a 16-bit stereo WAV file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/snd_device.h"
#include "platform/sys.h"

namespace {

struct NullState {
    bool open = false;
    bool queue_mode = false;
    bool paused = false;
    int speed = 0;
    uint8_t* ring = nullptr;
    int bytes = 0;
    uint32_t base_ms = 0;       // clock at the base
    uint64_t base_frames = 0;   // frames counted at the base
    uint64_t counted = 0;       // frames the clock has given so far
    uint64_t played = 0;        // frames played since opening
    uint64_t sent = 0;          // queue mode: frames handed over
    uint64_t owed = 0;          // capture: frames the clock gave that are not played yet
    FILE* capture = nullptr;
    uint32_t captured_bytes = 0;
};

NullState g_null;
std::string g_capture_path;
bool g_capturing = false;

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void WriteHeader() {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                     1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    Put32(h + 4, 36 + g_null.captured_bytes);
    Put32(h + 24, uint32_t(g_null.speed));
    Put32(h + 28, uint32_t(g_null.speed * 4));
    Put32(h + 40, g_null.captured_bytes);
    fseek(g_null.capture, 0, SEEK_SET);
    fwrite(h, 1, sizeof(h), g_null.capture);
    fseek(g_null.capture, 0, SEEK_END);
}

void Capture(const uint8_t* data, int bytes) {
    if (!g_null.capture || bytes <= 0) return;
    fwrite(data, 1, size_t(bytes), g_null.capture);
    g_null.captured_bytes += uint32_t(bytes);
    WriteHeader();   // the file is whole after every write
    fflush(g_null.capture);
}

// Frames the clock moved on since the last look (none while paused). The
// count is taken from a base so that no fraction of a frame is lost or
// counted twice.
uint64_t Advance() {
    const uint32_t now = Sys_RawMilliseconds();
    const uint64_t total = g_null.paused ? g_null.base_frames
                                         : g_null.base_frames + uint64_t(now - g_null.base_ms) * uint64_t(g_null.speed) / 1000;
    const uint64_t frames = total - g_null.counted;
    g_null.counted = total;
    return frames;
}

// Starts counting again from now (pause, resume, a queue that ran dry).
void Rebase() {
    g_null.base_frames = g_null.counted;
    g_null.base_ms = Sys_RawMilliseconds();
}

SND_OPEN Open(int speed) {
    g_null = NullState{};
    g_null.open = true;
    g_null.speed = speed > 0 ? speed : 22050;
    g_null.base_ms = Sys_RawMilliseconds();
    if (g_capturing && !g_capture_path.empty()) {
        g_null.capture = fopen(g_capture_path.c_str(), "wb");
        if (!g_null.capture) return SND_OPEN_FAILED;
        WriteHeader();
    }
    return SND_OPEN_OK;
}

SND_OPEN OpenRing(int speed, uint8_t* ring, int bytes) {
    const SND_OPEN r = Open(speed);
    g_null.ring = ring;
    g_null.bytes = bytes;
    return r;
}

int RingPosition() {
    if (!g_null.open || g_null.bytes <= 0) return 0;
    uint64_t frames = Advance();
    const uint64_t ring_frames = uint64_t(g_null.bytes / 4);
    if (g_null.capture) {
        // The capture is a record of what was mixed: after a stall (a loaded
        // machine) the clock's frames are played at most 100 ms a look, half
        // of what the mixer paints ahead of the play position, so the file
        // holds every painted frame in order and nothing of an older ring.
        g_null.owed += frames;
        frames = std::min(g_null.owed, std::min(ring_frames, uint64_t(g_null.speed) / 10));
        g_null.owed -= frames;
        uint64_t from = g_null.played;
        const uint64_t to = g_null.played + frames;
        while (from < to) {
            const uint64_t at = from % ring_frames;
            const uint64_t run = std::min(to - from, ring_frames - at);
            Capture(g_null.ring + at * 4, int(run * 4));
            from += run;
        }
    }
    g_null.played += frames;
    return int((g_null.played % ring_frames) * 4);
}

SND_OPEN OpenQueue(int speed) { return Open(speed); }

int QueuedBytes() {
    if (!g_null.open) return 0;
    g_null.played += Advance();
    if (g_null.played > g_null.sent) g_null.played = g_null.sent;   // an empty queue plays nothing
    return int((g_null.sent - g_null.played) * 4);
}

int Queue(const uint8_t* data, int bytes) {
    if (!g_null.open || bytes < 0) return 0;
    QueuedBytes();
    if (g_null.played == g_null.sent) {
        Advance();
        Rebase();   // a queue that ran dry starts playing now
    }
    Capture(data, bytes);
    g_null.sent += uint64_t(bytes / 4);
    return 1;
}

void Pause(int paused) {
    if (!g_null.open) return;
    g_null.played += Advance();
    g_null.paused = paused != 0;
    Rebase();
}

void Close() {
    if (g_null.capture) fclose(g_null.capture);
    g_null = NullState{};
}

SND_BOX NoBox(const char*, const char*) { return SND_BOX_CANCEL; }

SND_OPEN OpenRingCapture(int speed, uint8_t* ring, int bytes) {
    g_capturing = true;
    return OpenRing(speed, ring, bytes);
}
SND_OPEN OpenRingNull(int speed, uint8_t* ring, int bytes) {
    g_capturing = false;
    return OpenRing(speed, ring, bytes);
}
SND_OPEN OpenQueueCapture(int speed) {
    g_capturing = true;
    return OpenQueue(speed);
}
SND_OPEN OpenQueueNull(int speed) {
    g_capturing = false;
    return OpenQueue(speed);
}

const SndDevice kNull = {"null", OpenRingNull, RingPosition, OpenQueueNull, Queue, QueuedBytes, Pause, Close, NoBox};
const SndDevice kCapture = {"capture", OpenRingCapture, RingPosition, OpenQueueCapture, Queue, QueuedBytes,
                            Pause, Close, NoBox};

}  // namespace

const SndDevice& SndDev_Null() { return kNull; }
const SndDevice& SndDev_Capture() { return kCapture; }
void SndDev_SetCaptureFile(const char* path) { g_capture_path = path ? path : ""; }
