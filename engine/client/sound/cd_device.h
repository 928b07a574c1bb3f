// The CD drive stand-in. The disc is the game's music: "music/trackNN.wav"
// (01..99) found through the file system. The highest track present is the
// number of tracks; a missing or unreadable file below it is a track that is
// not audio; no file at all is a disc without music. A playing track is read
// in pieces and handed to the mixer's raw sample input a little ahead of the
// mixer (never more than its raw ring holds), so that a pause or a stop acts
// within a frame. Notices (a finished play, a play superseded or aborted, a
// read failure) are queued for the client to take on its own thread.
#pragma once

#include <cstdint>

// Notice codes handed with the CD completion message.
enum CD_NOTICE : int {
    CD_NOTICE_NONE = 0,
    CD_NOTICE_SUCCESSFUL = 1,   // the play reached its end
    CD_NOTICE_SUPERSEDED = 2,   // another play replaced it
    CD_NOTICE_ABORTED = 3,      // stopped or paused
    CD_NOTICE_FAILURE = 4,      // the track could not be read on
};

// Error numbers of the device's operations (0: success).
enum CD_ERROR : int {
    CD_ERROR_NONE = 0,
    CD_ERROR_NOT_OPEN = 301,    // the device is not open
    CD_ERROR_BUSY = 302,        // opened twice
    CD_ERROR_NOT_READY = 303,   // the door is open
    CD_ERROR_NO_TRACK = 304,    // no such track on the disc
    CD_ERROR_NOT_AUDIO = 305,   // the track's file is missing or no usable WAV
};

constexpr int CD_DEVICE_ID = 1;
constexpr int CD_MAX_TRACK = 99;
constexpr int CD_NOTICE_QUEUE = 8;

// The sound format of a track file.
struct CdTrackFormat {
    int rate;             // frames per second
    int width;            // bytes per sample, 1 or 2
    int channels;         // 1 or 2
    int64_t frames;       // frames in the file
    int64_t data_offset;  // of the first frame within the file
};

int CdDev_Open(int* device);
int CdDev_Close();
// Tracks, minutes, seconds, frames: the only time format; fails only when
// the device is not open.
int CdDev_SetTimeFormat();
int CdDev_Ready(int* ready);
int CdDev_TrackCount(int* count);
int CdDev_TrackIsAudio(int track, int* audio);
// Length of a track in frames of its file.
int CdDev_TrackLength(int track, int64_t* frames);
// Plays a track to its end with a completion notice: from its start, or with
// from_current set from where the last pause left that track.
int CdDev_Play(int track, int from_current);
int CdDev_Stop();
int CdDev_Pause();
int CdDev_SetDoor(int open);
// Once per client frame: hands the next pieces of the playing track to the
// mixer; at the track's end queues the completion notice.
void CdDev_Update();
// The oldest queued notice, CD_NOTICE_NONE when there is none.
int CdDev_TakeNotice();

// Reads a WAV header from the start of a file through `read` (offset, buffer,
// length -> success); false when it is no PCM WAV the mixer can take.
using CdReadFn = bool (*)(void* context, int64_t offset, void* buffer, int length);
bool CdDev_ParseWav(CdReadFn read, void* context, int64_t file_length, CdTrackFormat* out);
