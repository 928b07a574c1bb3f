// Level music from the CD drive: the server names a track in configstring 1,
// the client plays it looping, counts the loops and after `cd_loopcount` of
// them moves on to the fallback track `cd_looptrack`. The `cd` command
// controls the drive and a track remap table; `cd_nocd` switches music off
// and on at run time; the window procedure forwards the drive's notices and
// the application's activation.
#pragma once

#include <array>
#include <cstdint>

struct ConsoleVariable;

constexpr int CD_REMAP_SIZE = 100;

struct CdAudioState {
    int device;
    int initialized;
    int enabled;        // music allowed
    int cd_valid;       // a disc with tracks is known
    int playing;
    int was_playing;    // paused, may resume
    int play_looping;
    int play_track;     // the physical track playing
    int max_track;
    std::array<uint8_t, CD_REMAP_SIZE> remap;
    int loop_count;     // loops played since CDAudio_Play
    ConsoleVariable* nocd;
    ConsoleVariable* loopcount;
    ConsoleVariable* looptrack;
};
extern CdAudioState cdaudio;

// 0 on success, -1 when music is off or the drive cannot be used.
int CDAudio_Init();
void CDAudio_Shutdown();
// Resets the loop count and plays.
void CDAudio_Play(int track, int looping);
// Plays without resetting the loop count.
void CDAudio_PlayTrack(int track, int looping);
void CDAudio_StopTrack();
void CDAudio_Pause();
void CDAudio_Resume();
void CDAudio_Eject();
void CDAudio_CloseDoor();
// Once per client frame: follows `cd_nocd`, feeds the drive and hands its
// notices to the window procedure.
void CDAudio_Update();
void CDAudio_Activate(int active);
// A CD notice from the window procedure; 0 when handled.
int CDAudio_MessageHandler(void* window, uint32_t message, uintptr_t code, intptr_t device);
// 0 when the disc information was read (cd_valid set), -1 otherwise.
int CDAudio_GetDiskInfo();
