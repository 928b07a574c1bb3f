// The CD drive stand-in over the music files (see cd_device.h).
#include "engine/client/sound/cd_device.h"
#include "engine/client/sound/sound_testing.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/client/sound/snd.h"
#include "engine/foundation/files.h"
#include "engine/foundation/limits.h"
#include "platform/sys.h"

namespace {

constexpr int kPieceFrames = 2048;                  // frames read per piece
// Holding back 512 slots of the raw ring keeps the drive from queueing over samples the mixer has
// yet to paint.
constexpr int kAheadLimit = MAX_RAW_SAMPLES - 512;  // output frames queued at most
constexpr int kMaxChunks = 64;                      // chunks looked at in a WAV header

struct TrackFile {
    FILE* file;
    long start;       // where the file system left the handle: the file's first byte
    int length;
    CdTrackFormat format;
};

struct Device {
    bool open;
    bool door_open;
    int track;        // the track `file` belongs to; 0 none
    TrackFile file;
    bool playing;
    bool notify;      // a completion notice is owed for the current play
    int64_t queued;   // next frame of the file to hand to the mixer
    int64_t paused_at;
    int clock_ms;     // without a sound output the play follows the clock
    int notices[CD_NOTICE_QUEUE];
    int notice_count;
};

Device g_cd;

// When the queue is full the new notice is dropped and the older ones stay.
void Post(int code) {
    if (g_cd.notice_count < CD_NOTICE_QUEUE) g_cd.notices[g_cd.notice_count++] = code;
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int Le16(const uint8_t* p) { return p[0] | p[1] << 8; }

// Offsets count from the track's first byte. The bounds test is done in 64 bits, so a large chunk
// size from a header cannot wrap past it, and the narrowing to int afterwards stays within the
// track's length.
bool ReadTrack(void* context, int64_t offset, void* buffer, int length) {
    const auto* t = static_cast<const TrackFile*>(context);
    if (offset < 0 || length < 0 || offset + length > t->length) return false;
    return FS_ReadRange(t->file, t->start, int(offset), buffer, length);
}

void CloseTrack() {
    FS_CloseFile(g_cd.file.file);
    g_cd.file = TrackFile{};
    g_cd.track = 0;
}

// Opens a track's file and reads its format; false when it is missing or no
// usable WAV.
bool OpenTrack(int track, TrackFile* out) {
    *out = TrackFile{};
    if (track < 1 || track > CD_MAX_TRACK) return false;
    char path[32];
    snprintf(path, sizeof(path), "music/track%02d.wav", track);
    FILE* f = nullptr;
    const int length = FindFile(path, &f, 0);
    if (length < 0 || !f) return false;
    out->file = f;
    // Taken before the header is parsed, because reading moves the handle and every later read is
    // placed relative to this position.
    out->start = ftell(f);
    out->length = length;
    // On failure the handle is closed and the result emptied, so a caller finds a null file and
    // may treat both outcomes alike.
    if (out->start < 0 || !CdDev_ParseWav(ReadTrack, out, length, &out->format)) {
        FS_CloseFile(f);
        *out = TrackFile{};
        return false;
    }
    return true;
}

// Tests only that the file can be found. A broken WAV therefore still counts towards the number of
// tracks, while CdDev_TrackIsAudio reports it as not audio.
bool Present(int track) {
    char path[32];
    snprintf(path, sizeof(path), "music/track%02d.wav", track);
    FILE* f = nullptr;
    const bool found = FindFile(path, &f, 0) >= 0;
    FS_CloseFile(f);
    return found;
}

int64_t FrameBytes(const CdTrackFormat& f) { return int64_t(f.width) * f.channels; }

// The position heard, in frames of the file: frames handed over less those the mixer still holds,
// converted from the output rate. With 10000 queued at 22050 Hz and 4410 waiting at 44100 Hz, that
// is 10000 - 2205 = 7795. The clamp to 0 covers a new play whose queue still holds the end of the
// previous track.
int64_t Played() {
    if (!g_cd.playing) return g_cd.paused_at;
    const int out = S_OutputRate();
    const int64_t ahead = out > 0 ? int64_t(S_RawSamplesAhead()) * g_cd.file.format.rate / out : 0;
    return std::max<int64_t>(0, g_cd.queued - ahead);
}

// Ends the current play: what the mixer has not painted is dropped.
void Interrupt(int notice) {
    // Without a running play nothing changes, so a second pause keeps the saved position and posts
    // no second notice.
    if (!g_cd.playing) return;
    // The position must be read first: dropping the samples empties the queue it is computed from,
    // and clearing `playing` would make Played return the old value.
    g_cd.paused_at = Played();
    S_DropRawSamples();
    if (g_cd.notify) Post(notice);
    g_cd.notify = false;
    g_cd.playing = false;
}

int Usable() {
    if (!g_cd.open) return CD_ERROR_NOT_OPEN;
    if (g_cd.door_open) return CD_ERROR_NOT_READY;
    return CD_ERROR_NONE;
}

}  // namespace

bool CdDev_ParseWav(CdReadFn read, void* context, int64_t file_length, CdTrackFormat* out) {
    *out = CdTrackFormat{};
    uint8_t head[12];
    if (!read(context, 0, head, 12) || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    bool have_format = false;
    int64_t at = 12;
    // The walk stops after a fixed number of chunks, so a file made of many tiny ones cannot hold
    // it up for long.
    for (int i = 0; i < kMaxChunks && at + 8 <= file_length; ++i) {
        uint8_t chunk[8];
        if (!read(context, at, chunk, 8)) return false;
        const int64_t size = Le32(chunk + 4);
        const int64_t body = at + 8;
        if (memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t f[16];
            if (size < 16 || !read(context, body, f, 16)) return false;
            const int bits = Le16(f + 14);
            const uint32_t rate = Le32(f + 4);
            out->channels = Le16(f + 2);
            // Format tag 1 is plain PCM; other encodings are refused, as are widths and channel
            // counts that the piece buffer and the mixer do not take.
            if (Le16(f) != 1 || (bits != 8 && bits != 16) || out->channels < 1 || out->channels > 2 ||
                rate < 1000 || rate > 192000)
                return false;
            out->rate = int(rate);
            out->width = bits / 8;
            have_format = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            // The frame size is needed to count the frames, so the format chunk has to come before
            // the data.
            if (!have_format) return false;
            // A data chunk that claims more than the file holds ends with the file.
            const int64_t bytes = std::min(size, file_length - body);
            out->data_offset = body;
            // A trailing partial frame is cut off: 1003 bytes of 16-bit stereo give 250 frames of
            // 4 bytes.
            out->frames = bytes / FrameBytes(*out);
            return out->frames > 0;
        }
        // RIFF chunks are padded to an even size. A format chunk of 16 bytes at 12 has its body at
        // 20, and the next chunk starts at 36.
        at = body + size + (size & 1);
    }
    return false;
}

int CdDev_Open(int* device) {
    if (g_cd.open) return CD_ERROR_BUSY;
    g_cd = Device{};
    g_cd.open = true;
    *device = CD_DEVICE_ID;
    return CD_ERROR_NONE;
}

int CdDev_Close() {
    if (!g_cd.open) return CD_ERROR_NOT_OPEN;
    // Needed so that the mixer drops the audio still queued; the reset below clears the notices
    // too, including one posted here.
    Interrupt(CD_NOTICE_ABORTED);
    CloseTrack();
    g_cd = Device{};
    return CD_ERROR_NONE;
}

int CdDev_SetTimeFormat() { return g_cd.open ? CD_ERROR_NONE : CD_ERROR_NOT_OPEN; }

int CdDev_Ready(int* ready) {
    if (!g_cd.open) return CD_ERROR_NOT_OPEN;
    *ready = g_cd.door_open ? 0 : 1;
    return CD_ERROR_NONE;
}

int CdDev_TrackCount(int* count) {
    if (const int e = Usable()) return e;
    *count = 0;
    // Searching downwards makes gaps harmless: with only tracks 2 and 5 present the count is 5.
    for (int track = CD_MAX_TRACK; track >= 1; --track) {
        if (Present(track)) {
            *count = track;
            break;
        }
    }
    return CD_ERROR_NONE;
}

int CdDev_TrackIsAudio(int track, int* audio) {
    if (const int e = Usable()) return e;
    if (track < 1 || track > CD_MAX_TRACK) return CD_ERROR_NO_TRACK;
    TrackFile t;
    *audio = OpenTrack(track, &t) ? 1 : 0;
    FS_CloseFile(t.file);
    return CD_ERROR_NONE;
}

int CdDev_TrackLength(int track, int64_t* frames) {
    if (const int e = Usable()) return e;
    if (track < 1 || track > CD_MAX_TRACK) return CD_ERROR_NO_TRACK;
    TrackFile t;
    if (!OpenTrack(track, &t)) return CD_ERROR_NOT_AUDIO;
    *frames = t.format.frames;
    FS_CloseFile(t.file);
    return CD_ERROR_NONE;
}

int CdDev_Play(int track, int from_current) {
    if (const int e = Usable()) return e;
    if (track < 1 || track > CD_MAX_TRACK) return CD_ERROR_NO_TRACK;
    // A play that replaces a running one cuts it off; after a finished play
    // the mixer still holds its end, and the new one follows on.
    Interrupt(CD_NOTICE_SUPERSEDED);
    int64_t start = 0;
    // Interrupt has just refreshed `paused_at` if this track was running, so the play goes on from
    // the frame last heard. For another track the saved position means nothing and the start stays
    // 0.
    if (from_current && track == g_cd.track) start = g_cd.paused_at;
    // The same track keeps its open file. If the new one cannot be opened, the earlier play has
    // already ended and `track` is left at 0, so no saved position can be matched to it.
    if (track != g_cd.track || !g_cd.file.file) {
        CloseTrack();
        if (!OpenTrack(track, &g_cd.file)) return CD_ERROR_NOT_AUDIO;
        g_cd.track = track;
    }
    g_cd.queued = std::min(start, g_cd.file.format.frames);
    g_cd.paused_at = g_cd.queued;
    g_cd.playing = true;
    g_cd.notify = true;
    g_cd.clock_ms = Sys_ElapsedMs();
    return CD_ERROR_NONE;
}

int CdDev_Stop() {
    if (!g_cd.open) return CD_ERROR_NOT_OPEN;
    Interrupt(CD_NOTICE_ABORTED);
    // Interrupt saved the place reached; clearing it is what sets a stop apart from a pause.
    g_cd.paused_at = 0;
    return CD_ERROR_NONE;
}

int CdDev_Pause() {
    if (!g_cd.open) return CD_ERROR_NOT_OPEN;
    Interrupt(CD_NOTICE_ABORTED);
    return CD_ERROR_NONE;
}

int CdDev_SetDoor(int open) {
    if (!g_cd.open) return CD_ERROR_NOT_OPEN;
    if (open) {
        // The play has to end before the file is closed, since Played needs the track's rate to
        // work out the position.
        Interrupt(CD_NOTICE_ABORTED);
        CloseTrack();
        g_cd.paused_at = 0;
    }
    g_cd.door_open = open != 0;
    return CD_ERROR_NONE;
}

void CdDev_Update() {
    if (!g_cd.open || !g_cd.playing) return;
    const CdTrackFormat& f = g_cd.file.format;
    const int out = S_OutputRate();
    if (out <= 0) {
        const int now = Sys_ElapsedMs();
        // Time turned into frames: 20 ms at 44100 Hz advance the play by 882. Nothing is read from
        // the file in this branch.
        if (now > g_cd.clock_ms) g_cd.queued += int64_t(now - g_cd.clock_ms) * f.rate / 1000;
        g_cd.clock_ms = now;
    } else {
        // Sized for the widest frame the parser accepts, two channels of two bytes.
        uint8_t piece[kPieceFrames * 4];
        while (g_cd.queued < f.frames) {
            const int room = kAheadLimit - S_RawSamplesAhead();
            // Converts the free room to file frames, with one output frame to spare for rounding.
            // A room of 1000 at 44100 Hz takes 999 * 22050 / 44100 = 499 frames of a 22050 Hz
            // track, which the mixer's input stretches to 998.
            int64_t count = int64_t(room - 1) * f.rate / out;
            count = std::min<int64_t>({count, kPieceFrames, f.frames - g_cd.queued});
            // Reached when the queue is full; the rest waits for a later update.
            if (count <= 0) break;
            const int64_t offset = f.data_offset + g_cd.queued * FrameBytes(f);
            if (!ReadTrack(&g_cd.file, offset, piece, int(count * FrameBytes(f)))) {
                g_cd.playing = false;
                g_cd.notify = false;
                Post(CD_NOTICE_FAILURE);
                return;
            }
            S_QueueRawSamples(int(count), f.rate, f.width, f.channels, piece);
            g_cd.queued += count;
        }
    }
    // The play counts as finished once its last piece is handed over, while the mixer may still be
    // sounding it. A play started on this notice therefore joins on without a gap.
    if (g_cd.queued >= f.frames) {
        g_cd.queued = g_cd.paused_at = f.frames;
        g_cd.playing = false;
        if (g_cd.notify) Post(CD_NOTICE_SUCCESSFUL);
        g_cd.notify = false;
    }
}

int CdDev_TakeNotice() {
    if (g_cd.notice_count == 0) return CD_NOTICE_NONE;
    const int code = g_cd.notices[0];
    // Moves the remaining notices down so that they are taken in the order they were posted.
    memmove(g_cd.notices, g_cd.notices + 1, sizeof(int) * size_t(g_cd.notice_count - 1));
    g_cd.notice_count--;
    return code;
}

int64_t CdDev_Position() { return Played(); }
