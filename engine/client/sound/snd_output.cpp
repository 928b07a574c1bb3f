// The output layer: opens the sound device and exposes its ring to the mixer.
// The ring path (a looping 64 KB ring the device plays on its own) is tried
// first, then the block-queue path (64 blocks of 1 KB handed over in turn).
#include <cstring>

#include "engine/client/sound/snd_local.h"
#include "engine/client/sound/sound_testing.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "platform/snd_device.h"

// Keeps the format and buffer the mixer paints into in dma, and the state of the device in g_out.
// Snd_InitOutput picks one of two outputs and must succeed before the other calls have an effect.
// From then on Snd_GetOutputPosition tells how far playback has come, Snd_BeginPainting points
// dma.buffer at the ring, and Snd_Submit hands painted blocks to the queue; the ring is played in
// place and needs no hand-over. Snd_ShutdownOutput ends this and leaves dma.buffer null.
DmaBuffer dma;

namespace {

constexpr int RING_BYTES = 65536;
constexpr int BLOCK_BYTES = 1024;
constexpr int BLOCK_COUNT = 64;
// A frame is two 16-bit samples, 4 bytes, so a block holds 256 frames.
constexpr int BLOCK_FRAMES = BLOCK_BYTES / 4;
constexpr int MAX_QUEUED_BLOCKS = 16;

constexpr const char* kBusyTitle = "Sound not available";
constexpr const char* kBusyText =
    "The sound hardware is in use by another app.\n\nSelect Retry to try to start sound again or Cancel to run "
    "Bramvel with no sound.";

enum class StartResult { OK = 0, FAILED = 1, CANCELLED = 2 };

struct OutputState {
    bool ring_active = false;
    bool queue_active = false;
    // Result of the last attempt on each path; after the first start only a path that worked is
    // tried again.
    bool ring_worked = false;
    bool queue_worked = false;
    bool first_start = true;
    bool paused = false;
    // Turns bytes into samples by shifting: 16 bits give 16 / 8 - 1 = 1.
    int sample_shift = 0;
    // Running totals, not ring indexes; Snd_Submit masks them down to one of the 64 blocks.
    int blocks_sent = 0;
    int blocks_completed = 0;
    int last_painted = 0;        // paint time at the last hand-over
    uint8_t ring[RING_BYTES];
    uint8_t blocks[RING_BYTES];
};

OutputState g_out;

int SpeedFromKhz() {
    // A missing variable counts as 22; values other than 44 and 22 fall to 11025.
    const float khz = snd_vars.khz ? snd_vars.khz->value : 22;
    if (khz == 44) return 44100;
    if (khz == 22) return 22050;
    return 11025;
}

// Opens through `open`, asking Retry/Cancel while the device is held by another
// program (only with a window; without one the answer is Cancel).
SND_OPEN OpenWithRetry(SND_OPEN (*open)(void*), void* arg) {
    for (;;) {
        const SND_OPEN r = open(arg);
        if (r != SND_OPEN_BUSY) return r;
        if (!video.window) return SND_OPEN_BUSY;
        if (SndDev_Current().busy_box(kBusyTitle, kBusyText) != SND_BOX_RETRY) return SND_OPEN_BUSY;
    }
}

// Both thunks read dma.speed, so it has to be set before OpenWithRetry runs.
SND_OPEN OpenRingThunk(void*) { return SndDev_Current().open_ring(dma.speed, g_out.ring, RING_BYTES); }
SND_OPEN OpenQueueThunk(void*) { return SndDev_Current().open_queue(dma.speed); }

StartResult StartRing() {
    dma.channels = 2;
    dma.sample_bits = 16;
    dma.speed = SpeedFromKhz();
    Com_Print("Initializing DirectSound\n");
    Com_Print("...creating DS object: ");
    const SND_OPEN r = OpenWithRetry(OpenRingThunk, nullptr);
    if (r == SND_OPEN_BUSY) {
        Com_Print("failed, hardware already in use\n");
        // Differs from FAILED in that Snd_InitOutput then leaves the block queue untried.
        return StartResult::CANCELLED;
    }
    if (r != SND_OPEN_OK) {
        Com_Print("failed\n");
        return StartResult::FAILED;
    }
    Com_Print("ok\n");
    Com_Print("Creating DS buffers\n");
    Com_Print("...using secondary sound buffer\n");
    if (g_out.first_start)
        Com_Print("   %d channel(s)\n   %d bits/sample\n   %d bytes/sec\n", dma.channels, dma.sample_bits,
                  dma.speed * dma.channels * dma.sample_bits / 8);
    memset(g_out.ring, 0, sizeof(g_out.ring));
    dma.sample_position = 0;
    dma.submission_chunk = 1;
    g_out.sample_shift = dma.sample_bits / 8 - 1;
    // Counts single samples, not frames: 65536 / 2 = 32768. It must stay a power of two because
    // Snd_GetOutputPosition wraps with samples - 1.
    dma.samples = RING_BYTES / (dma.sample_bits / 8);
    dma.buffer = nullptr;
    g_out.ring_active = true;
    Com_Print("...completed successfully\n");
    return StartResult::OK;
}

bool StartQueue() {
    Com_Print("Initializing wave sound\n");
    g_out.blocks_sent = g_out.blocks_completed = 0;
    g_out.last_painted = 0;
    dma.channels = 2;
    dma.sample_bits = 16;
    dma.speed = SpeedFromKhz();
    Com_Print("...opening waveform device: ");
    const SND_OPEN r = OpenWithRetry(OpenQueueThunk, nullptr);
    if (r == SND_OPEN_BUSY) {
        Com_Print("hw in use\n");
        return false;
    }
    if (r != SND_OPEN_OK) {
        Com_Print("failed\n");
        return false;
    }
    Com_Print("ok\n");
    memset(g_out.blocks, 0, sizeof(g_out.blocks));
    dma.sample_position = 0;
    dma.submission_chunk = 512;
    // Set once here, since Snd_BeginPainting does nothing for the queue.
    dma.buffer = g_out.blocks;
    g_out.sample_shift = dma.sample_bits / 8 - 1;
    dma.samples = RING_BYTES / (dma.sample_bits / 8);
    g_out.queue_active = true;
    return true;
}

}  // namespace

int Snd_InitOutput() {
    memset(&dma, 0, sizeof(dma));
    const ConsoleVariable* wavonly = Cvar_FindOrCreate("s_wavonly", "0", 0);
    // Nothing is closed here, so an output still open has to go through Snd_ShutdownOutput first.
    g_out.ring_active = g_out.queue_active = false;
    g_out.paused = false;
    StartResult ring = StartResult::FAILED;
    if (wavonly->value == 0 && (g_out.first_start || g_out.ring_worked)) {
        ring = StartRing();
        if (ring == StartResult::OK) {
            g_out.ring_worked = true;
            if (g_out.first_start) Com_Print("dsound init succeeded\n");
        } else {
            g_out.ring_worked = false;
            Com_Print("*** dsound init failed ***\n");
        }
    }
    // On a first start a FAILED ring, or one skipped through s_wavonly, leads on to the queue.
    // After CANCELLED neither path is marked as working, so later calls return 0 until the flags
    // are reset.
    if (!g_out.ring_active && ring != StartResult::CANCELLED && (g_out.first_start || g_out.queue_worked)) {
        g_out.queue_worked = StartQueue();
        if (!g_out.queue_worked)
            Com_Print("Wave sound init failed\n");
        else if (g_out.first_start)
            Com_Print("Wave sound init succeeded\n");
    }
    g_out.first_start = false;
    return g_out.ring_active || g_out.queue_active ? 1 : 0;
}

void Snd_ShutdownOutput() {
    Com_DevPrint("Shutting down sound system\n");
    if (g_out.ring_active || g_out.queue_active) {
        Com_DevPrint(g_out.ring_active ? "Destroying DS buffers\n" : "...closing waveOut\n");
        SndDev_Current().close();
    }
    g_out.ring_active = g_out.queue_active = false;
    // A null buffer also makes Snd_Submit return at once.
    dma.buffer = nullptr;
}

int Snd_OutputOpen() { return g_out.ring_active || g_out.queue_active ? 1 : 0; }

void Snd_ResetOutputFlags() {
    g_out.ring_worked = g_out.queue_worked = false;
    g_out.first_start = true;
}

int Snd_GetOutputPosition() {
    int position = 0;
    if (g_out.ring_active)
        position = SndDev_Current().ring_position();
    else if (g_out.queue_active)
        position = g_out.blocks_completed * BLOCK_BYTES;
    // Wraps the running total into the ring: 70 completed blocks are 71680 bytes, 35840 samples,
    // position 3072. On the queue path this moves only when Snd_Submit updates blocks_completed.
    return (position >> g_out.sample_shift) & (dma.samples - 1);
}

void Snd_BeginPainting() {
    if (!g_out.ring_active) return;   // the queue path keeps its fixed buffer
    dma.buffer = g_out.ring;
}

void Snd_Submit() {
    if (!dma.buffer || !g_out.queue_active) return;
    // Blocks the device has finished: all handed over but those still queued.
    const int queued_bytes = SndDev_Current().queued_bytes();
    // Rounds up so a partly played block still counts as queued: 1500 bytes left make 2 blocks.
    const int still_queued = (queued_bytes + BLOCK_BYTES - 1) / BLOCK_BYTES;
    int completed = g_out.blocks_sent - still_queued;
    // Keeps the count, and the position derived from it, from stepping back if the device reports
    // more queued than before.
    if (completed < g_out.blocks_completed) completed = g_out.blocks_completed;
    g_out.blocks_completed = completed;
    if (g_out.blocks_completed == g_out.blocks_sent) Com_DevPrint("Sound overrun\n");
    // The paint time restarts at 0x40000000; the block counters restart with it.
    if (snd.painted < g_out.last_painted) g_out.blocks_sent = g_out.blocks_completed = 0;
    g_out.last_painted = snd.painted;
    // Sends only fully painted blocks and stops once 16 are outstanding, as 16 >> 1 is no longer
    // below 8. With 10 sent, 4 completed and 3072 frames painted, blocks 10 and 11 go out and the
    // loop ends at 12.
    while (((g_out.blocks_sent - g_out.blocks_completed) >> g_out.sample_shift) < MAX_QUEUED_BLOCKS / 2 &&
           g_out.blocks_sent < snd.painted / BLOCK_FRAMES) {
        const int block = g_out.blocks_sent & (BLOCK_COUNT - 1);
        if (!SndDev_Current().queue(g_out.blocks + block * BLOCK_BYTES, BLOCK_BYTES)) {
            Com_Print("Failed to write block to device\n");
            // One refused block closes the whole output, after which Snd_OutputOpen returns 0.
            Snd_ShutdownOutput();
            return;
        }
        g_out.blocks_sent++;
    }
}

void Snd_PauseOutput(int paused) {
    if (!g_out.ring_active && !g_out.queue_active) return;
    g_out.paused = paused != 0;
    SndDev_Current().pause(paused ? 1 : 0);
}

// Only the ring device is let go of in the background; the block queue
// keeps playing.
void Snd_Activate(int active) {
    if (!g_out.ring_active) return;
    Snd_PauseOutput(active ? 0 : 1);
}
