// Playing a cinematic level: starting a video or still, reading and decoding
// frames one ahead, pacing them at 14 per second, drawing, and the end.
#include <cstring>

#include "engine/client/sound/cd_audio.h"
#include "engine/client/cinematic/cin.h"
#include "engine/client/client.h"
#include "engine/client/sound/snd.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/zone.h"

CinematicState cin;

namespace {

// The largest sound chunk of one frame: 48000 / 14 frames rounded up, 4 bytes each.
constexpr int kMaxSoundBytes = (CIN_MAX_RATE / CIN_FPS + 1) * 4;

uint8_t g_compressed[CIN_MAX_COMPRESSED];
uint8_t g_sound[kMaxSoundBytes];

int32_t Le32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Reads the next bytes of the video; false (nothing raised) past its end.
bool ReadBytes(void* out, int64_t count) {
    if (!cin.file || count < 0 || cin.read_at + count > cin.file_length) return false;
    if (!FS_ReadRange(cin.file, cin.file_start, int(cin.read_at), out, int(count))) return false;
    cin.read_at += count;
    return true;
}

bool ReadWord(int32_t* value) {
    uint8_t word[4];
    if (!ReadBytes(word, 4)) return false;
    *value = Le32(word);
    return true;
}

void CloseVideo() {
    FS_CloseFile(cin.file);
    cin.file = nullptr;
    Z_Free(cin.trees);
    cin.trees = nullptr;
}

// The end of the video: nothing more is read from it.
uint8_t* EndOfVideo() {
    FS_CloseFile(cin.file);
    cin.file = nullptr;
    return nullptr;
}

// The next frame, decoded, or nullptr at the end of the video.
uint8_t* ReadFrame() {
    int32_t command = 0;
    if (!ReadWord(&command) || command == CIN_COMMAND_END) return EndOfVideo();
    if (command == CIN_COMMAND_PALETTE) {
        if (!ReadBytes(cin.palette, CIN_PALETTE_SIZE)) return EndOfVideo();
        cin.palette_active = 0;
    }
    int32_t size = 0;
    if (!ReadWord(&size)) return EndOfVideo();
    if (size < 1 || size > CIN_MAX_COMPRESSED) Com_RaiseError(ERROR_ABORT_GAME, "Bad compressed frame size");
    const int64_t samples = Cin_SoundSamples(cin.frame, cin.sound_rate);
    if (!ReadBytes(g_compressed, size) || !ReadBytes(g_sound, samples * cin.sound_width * cin.sound_channels))
        return EndOfVideo();
    if (samples > 0) S_QueueRawSamples(int(samples), cin.sound_rate, cin.sound_width, cin.sound_channels, g_sound);

    // The frame fills the picture exactly: a different length is a broken file.
    const int pixels = cin.width * cin.height;
    if (Cin_DeclaredLength(g_compressed, size) != pixels) Com_RaiseError(ERROR_ABORT_GAME, "Bad decoded frame length");
    auto* picture = static_cast<uint8_t*>(Z_Malloc(pixels, ZONE_TAG_ENGINE));
    const CinDecodeResult r = Cin_DecodeFrame(*cin.trees, g_compressed, size, picture, pixels);
    if (!r.ok) Com_Print("Bad compressed frame %i\n", cin.frame);
    if (r.consumed != size && r.consumed != size + 1) Com_Print("Decompression overread by %i\n", r.consumed - size);
    cin.frame++;
    return picture;
}

// Opens "video/<name>" and reads its header and trees; false when it cannot
// be played (the file is closed again).
bool OpenVideo(const char* name) {
    char path[MAX_OSPATH];
    if (snprintf(path, sizeof(path), "video/%s", name) >= int(sizeof(path))) return false;
    FILE* f = nullptr;
    const int length = FindFile(path, &f, 1);
    if (length < 0 || !f) return false;
    cin.file = f;
    cin.file_start = ftell(f);
    cin.file_length = length;
    cin.read_at = 0;
    uint8_t header[CIN_HEADER_SIZE];
    auto* counts = static_cast<uint8_t*>(Z_Malloc(CIN_TABLE_SIZE, ZONE_TAG_ENGINE));
    const bool read = cin.file_start >= 0 && ReadBytes(header, CIN_HEADER_SIZE) && ReadBytes(counts, CIN_TABLE_SIZE);
    const CinHeader h = read ? Cin_ReadHeader(header) : CinHeader{};
    if (!read || !Cin_HeaderValid(h)) {
        Com_Print("Bad cinematic file %s\n", path);
        Z_Free(counts);
        CloseVideo();
        return false;
    }
    cin.width = h.width;
    cin.height = h.height;
    cin.sound_rate = h.sound_rate;
    cin.sound_width = h.sound_width;
    cin.sound_channels = h.sound_channels;
    cin.trees = static_cast<CinTrees*>(Z_Malloc(int(sizeof(CinTrees)), ZONE_TAG_ENGINE));
    Cin_BuildTrees(counts, cin.trees);
    Z_Free(counts);
    return true;
}

// The sound system restarted at the video's rate (a silent video keeps it).
void UseVideoSoundRate() {
    const int khz = cin.sound_rate / 1000;
    if (cin.sound_rate == 0 || int(Cvar_Value("s_khz")) == khz) return;
    cin.sound_restart_needed = 1;
    char previous[64];
    Str_Copy(previous, Cvar_String("s_khz"), sizeof(previous));
    Cvar_SetForced("s_khz", Com_Format("%i", khz));
    S_StopSystem();
    S_Startup();
    Cvar_SetForced("s_khz", previous);
}

}  // namespace

void Cin_Play(const char* name) {
    // Whatever an earlier cinematic left (a level cleared under it) goes first.
    Cin_Stop();
    cin.is_video = 0;
    cin.still_name[0] = 0;
    CDAudio_StopTrack();
    cin.frame = 0;
    const char* dot = strchr(name, '.');
    if (dot && strcmp(dot, ".pcx") == 0) {
        char path[MAX_OSPATH];
        snprintf(path, sizeof(path), "pics/%s", name);
        cin.frame = -1;
        cl.cinematic_time = 1;
        cin_upcalls.hide_loading_plaque();
        uint8_t palette[CIN_PALETTE_SIZE];
        Cin_LoadPcx(path, &cin.picture, palette, &cin.width, &cin.height);
        if (!cin.picture) {
            Com_Print("%s not found.\n", path);
            cl.cinematic_time = 0;
        } else {
            memcpy(cin.palette, palette, sizeof(palette));
        }
        return;
    }
    if (dot && strcmp(dot, ".tga") == 0) {
        cl.cinematic_time = cls.real_time + CIN_STILL_SECONDS_MS;
        cin.frame = -1;
        snprintf(cin.still_name, sizeof(cin.still_name), "/pics/%s", name);
        cin_upcalls.hide_loading_plaque();
        return;
    }
    if (!OpenVideo(name)) {
        Cin_Finish();
        cl.cinematic_time = 0;
        return;
    }
    cin.is_video = 1;
    cin_upcalls.hide_loading_plaque();
    cls.state = CONN_ACTIVE;
    UseVideoSoundRate();
    cin.frame = 0;
    cin.pending_picture = ReadFrame();
    cl.cinematic_time = cls.real_time;
}

void Cin_RunFrame() {
    if (cl.cinematic_time <= 0) {
        Cin_Stop();
        return;
    }
    if (cin.frame == -1) return;
    // Behind the console or a menu the video waits at its frame.
    if (cls.key_dest == KEYDEST_CONSOLE || cls.key_dest == KEYDEST_MENU)
        cl.cinematic_time = cls.real_time - cin.frame * 1000 / CIN_FPS;

    const int due = int(int64_t(cls.real_time - cl.cinematic_time) * CIN_FPS / 1000);
    if (due <= cin.frame) return;
    if (due > cin.frame + 1) {
        Com_Print("Dropped frame: %i > %i\n", due, cin.frame + 1);
        cl.cinematic_time = cls.real_time - cin.frame * 1000 / CIN_FPS;
    }
    Z_Free(cin.picture);
    cin.picture = cin.pending_picture;
    cin.pending_picture = nullptr;   // a broken frame raises: nothing is held twice
    cin.pending_picture = ReadFrame();
    if (!cin.pending_picture) {
        Cin_Stop();
        Cin_Finish();
        cl.cinematic_time = 1;
        cin_upcalls.show_loading_plaque();
        cl.cinematic_time = 0;
    }
}

void Cin_DrawFrame() {
    if (cin.is_video)
        Cin_DrawVideo();
    else
        Cin_DrawStill();
}

bool Cin_DrawVideo() {
    if (cl.cinematic_time <= 0) return false;
    if (cls.key_dest == KEYDEST_MENU) {
        ref.SetRawPalette(nullptr);
        cin.palette_active = 0;
        return true;
    }
    if (!cin.palette_active) {
        ref.SetRawPalette(cin.palette);
        cin.palette_active = 1;
    }
    if (cin.picture) ref.DrawRawFrame(0, 0, video.width, video.height, cin.width, cin.height, cin.picture);
    return true;
}

bool Cin_DrawStill() {
    if (cl.cinematic_time <= 0) return false;
    const int w = video.width, h = video.height;
    if (strcmp(cin.still_name, "/pics/credits.tga") == 0) {
        ref.FillRectColor(0, 0, w, h, 0, 0, 0, 1);
        cin_upcalls.open_main_menu();
        cin_upcalls.open_credits();
        return false;
    }
    const int left = cl.cinematic_time - cls.real_time;
    if (left <= 0 || !cin.still_name[0]) {
        ref.FillRectColor(0, 0, w, h, 0, 0, 0, 1);
        cin_upcalls.open_main_menu();
        return false;
    }
    // Black fades out over 3 s, the picture holds 3 s, black fades in over 3 s.
    float alpha = 0;
    if (left > 6000)
        alpha = float(left - 6000) * 0.000333f;
    else if (left < 3000)
        alpha = 1.0f - float(left) * 0.000333f;
    ref.DrawPicStretched(0, 0, w, h, cin.still_name);
    ref.FillRectColor(0, 0, w, h, 0, 0, 0, alpha);
    return true;
}

void Cin_RestorePalette() {
    if (!cin.palette_active) return;
    ref.SetRawPalette(nullptr);
    cin.palette_active = 0;
}

void Cin_Stop() {
    cl.cinematic_time = 0;
    Z_Free(cin.picture);
    cin.picture = nullptr;
    Z_Free(cin.pending_picture);
    cin.pending_picture = nullptr;
    Cin_RestorePalette();
    CloseVideo();
    if (cin.sound_restart_needed) {
        // The sound system comes back at the player's own rate.
        cin.sound_restart_needed = 0;
        S_StopSystem();
        S_Startup();
    }
}

void Cin_Finish() { cin_upcalls.send_command(Com_Format("nextserver %i\n", cl.server_count)); }
