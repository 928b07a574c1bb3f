// The SDL2 sound device: stereo signed 16-bit at the asked rate (SDL converts
// to whatever the hardware wants). Ring mode copies from the mixer's ring in
// the audio callback and moves an atomic play position; the mixer writes the
// ring without taking the device lock. Queue mode hands blocks to SDL's queue.
#include <SDL.h>

#include <atomic>
#include <cstring>

#include "platform/snd_device.h"

namespace {

SDL_AudioDeviceID g_device = 0;
bool g_subsystem = false;
uint8_t* g_ring = nullptr;
int g_bytes = 0;
std::atomic<int> g_position{0};

void Callback(void*, Uint8* stream, int len) {
    int pos = g_position.load(std::memory_order_relaxed);
    while (len > 0) {
        const int run = len < g_bytes - pos ? len : g_bytes - pos;
        memcpy(stream, g_ring + pos, size_t(run));
        stream += run;
        len -= run;
        pos = (pos + run) % g_bytes;
    }
    g_position.store(pos, std::memory_order_release);
}

// SDL reports an open device that another program holds only in its text.
bool Busy(const char* error) { return error && (strstr(error, "busy") || strstr(error, "Busy")); }

SND_OPEN Open(int speed, bool ring) {
    if (!g_subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SND_OPEN_FAILED;
        g_subsystem = true;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = speed;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 512;
    want.callback = ring ? Callback : nullptr;
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) {
        const bool busy = Busy(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_subsystem = false;
        return busy ? SND_OPEN_BUSY : SND_OPEN_FAILED;
    }
    SDL_PauseAudioDevice(g_device, 0);
    return SND_OPEN_OK;
}

SND_OPEN OpenRing(int speed, uint8_t* ring, int bytes) {
    g_ring = ring;
    g_bytes = bytes;
    g_position.store(0);
    if (!ring || bytes <= 0) return SND_OPEN_FAILED;
    return Open(speed, true);
}

int RingPosition() { return g_position.load(std::memory_order_acquire); }

SND_OPEN OpenQueue(int speed) {
    g_ring = nullptr;
    g_bytes = 0;
    return Open(speed, false);
}

int Queue(const uint8_t* data, int bytes) { return g_device && SDL_QueueAudio(g_device, data, Uint32(bytes)) == 0; }

int QueuedBytes() { return g_device ? int(SDL_GetQueuedAudioSize(g_device)) : 0; }

void Pause(int paused) {
    if (g_device) SDL_PauseAudioDevice(g_device, paused);
}

void Close() {
    if (g_device) SDL_CloseAudioDevice(g_device);
    g_device = 0;
    if (g_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_subsystem = false;
    g_ring = nullptr;
    g_bytes = 0;
}

SND_BOX BusyBox(const char* title, const char* text) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, SND_BOX_RETRY, "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, SND_BOX_CANCEL, "Cancel"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.window = SDL_GL_GetCurrentWindow();
    box.title = title;
    box.message = text;
    box.numbuttons = 2;
    box.buttons = buttons;
    int hit = SND_BOX_CANCEL;
    if (SDL_ShowMessageBox(&box, &hit) != 0) return SND_BOX_CANCEL;
    return hit == SND_BOX_RETRY ? SND_BOX_RETRY : SND_BOX_CANCEL;
}

const SndDevice kSdl = {"sdl", OpenRing, RingPosition, OpenQueue, Queue, QueuedBytes, Pause, Close, BusyBox};

}  // namespace

const SndDevice& SndDev_Sdl() { return kSdl; }
