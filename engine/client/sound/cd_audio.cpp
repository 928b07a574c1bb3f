// Level music: the drive's state, the loop counting, the `cd` command and the
// per-frame step that follows `cd_nocd` and delivers the drive's notices.
#include "engine/client/sound/cd_audio.h"

#include "engine/client/sound/cd_device.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "shared/cvar_rows.h"
#include "shared/names.h"

// A paused track has playing 0 and was_playing set; a stopped one has both at 0. The enabled flag
// gates play, stop, pause and resume, so code that clears it must stop or pause first.
CdAudioState cdaudio;

namespace {

// Before CDAudio_Init has bound the variable, music counts as on.
bool MusicOff() { return cdaudio.nocd && cdaudio.nocd->value != 0; }

int VarInt(const ConsoleVariable* v, int fallback) { return v ? int(v->value) : fallback; }

void ResetRemap() {
    for (int n = 0; n < CD_REMAP_SIZE; ++n) cdaudio.remap[size_t(n)] = uint8_t(n);
}

const char* LoopWord() { return cdaudio.play_looping ? "looping" : "playing"; }

// Numbers are given in order from track 1: "cd remap 3 2" has a count of 2 and sets entry 1 to 3
// and entry 2 to 2. Entries beyond the numbers given keep their value, and numbers past the
// table's end are ignored. With no numbers it lists only the entries that differ from their own
// index.
void RemapCommand() {
    const int count = Cmd_ArgCount() - 2;
    if (count <= 0) {
        for (int n = 1; n < CD_REMAP_SIZE; ++n)
            if (cdaudio.remap[size_t(n)] != n) Com_Print("  %u -> %u\n", unsigned(n), unsigned(cdaudio.remap[size_t(n)]));
        return;
    }
    for (int n = 1; n <= count && n < CD_REMAP_SIZE; ++n)
        cdaudio.remap[size_t(n)] = uint8_t(Text_ToInt(Cmd_Arg(unsigned(n + 1)), 0, 255, 0));
}

void CdCommand() {
    if (Cmd_ArgCount() < 2) return;
    const char* command = Cmd_Arg(1);
    if (Str_ICompare(command, "on") == 0) {
        cdaudio.enabled = 1;
        return;
    }
    if (Str_ICompare(command, "off") == 0) {
        // The stop comes first, because CDAudio_StopTrack does nothing once enabled is 0.
        if (cdaudio.playing) CDAudio_StopTrack();
        cdaudio.enabled = 0;
        return;
    }
    if (Str_ICompare(command, "reset") == 0) {
        // Set before the stop for the same reason: with enabled at 0 the track would keep playing.
        cdaudio.enabled = 1;
        if (cdaudio.playing) CDAudio_StopTrack();
        ResetRemap();
        CDAudio_GetDiskInfo();
        return;
    }
    if (Str_ICompare(command, "remap") == 0) {
        RemapCommand();
        return;
    }
    if (Str_ICompare(command, "close") == 0) {
        CDAudio_CloseDoor();
        return;
    }
    // The words above work without a disc; those below need one. The drive is asked once more
    // here, so a disc put in since the last look is found.
    if (!cdaudio.cd_valid) {
        CDAudio_GetDiskInfo();
        if (!cdaudio.cd_valid) {
            Com_Print("No CD in player.\n");
            return;
        }
    }
    if (Str_ICompare(command, "play") == 0) {
        CDAudio_Play(Text_ToInt(Cmd_Arg(2)), 0);
    } else if (Str_ICompare(command, "loop") == 0) {
        CDAudio_Play(Text_ToInt(Cmd_Arg(2)), 1);
    } else if (Str_ICompare(command, "stop") == 0) {
        CDAudio_StopTrack();
    } else if (Str_ICompare(command, "pause") == 0) {
        CDAudio_Pause();
    } else if (Str_ICompare(command, "resume") == 0) {
        CDAudio_Resume();
    } else if (Str_ICompare(command, "eject") == 0) {
        if (cdaudio.playing) CDAudio_StopTrack();
        CDAudio_Eject();
        // Makes the next play request or disc command query the drive again instead of relying on
        // the old track count.
        cdaudio.cd_valid = 0;
    } else if (Str_ICompare(command, "info") == 0) {
        Com_Print("%u tracks\n", unsigned(cdaudio.max_track));
        if (cdaudio.playing)
            Com_Print("Currently %s track %u\n", LoopWord(), unsigned(cdaudio.play_track));
        else if (cdaudio.was_playing)
            Com_Print("Paused %s track %u\n", LoopWord(), unsigned(cdaudio.play_track));
    }
}

}  // namespace

int CDAudio_GetDiskInfo() {
    // Cleared first, so each failing return leaves the disc marked as unusable. The value comes
    // back only after a ready drive has reported at least one track.
    cdaudio.cd_valid = 0;
    int ready = 0;
    if (CdDev_Ready(&ready) != CD_ERROR_NONE) {
        Com_DevPrint("CDAudio: drive ready test - get status failed\n");
        return -1;
    }
    if (!ready) {
        Com_DevPrint("CDAudio: drive not ready\n");
        return -1;
    }
    int count = 0;
    if (CdDev_TrackCount(&count) != CD_ERROR_NONE) {
        Com_DevPrint("CDAudio: get tracks - status failed\n");
        return -1;
    }
    if (count < 1) {
        Com_DevPrint("CDAudio: no music tracks\n");
        return -1;
    }
    cdaudio.max_track = count;
    cdaudio.cd_valid = 1;
    return 0;
}

int CDAudio_Init() {
    const CvarRow variables[] = {
        {"cd_nocd", "0", CVAR_ARCHIVE, &cdaudio.nocd},
        {"cd_loopcount", "4", 0, &cdaudio.loopcount},
        {"cd_looptrack", "6", 0, &cdaudio.looptrack},
    };
    Cvar_RegisterRows(variables, Cvar_FindOrCreate);
    // The variables must be registered by now for cd_nocd to be read. Leaving here keeps
    // initialized at 0, so clearing cd_nocd later has no effect until this function runs again.
    if (MusicOff()) return -1;
    int device = 0;
    if (const int e = CdDev_Open(&device)) {
        Com_Print("CDAudio_Init: MCI_OPEN failed (%i)\n", e);
        return -1;
    }
    cdaudio.device = device;
    if (const int e = CdDev_SetTimeFormat()) {
        Com_Print("MCI_SET_TIME_FORMAT failed (%i)\n", e);
        // The device is already open at this point, and CDAudio_Shutdown would skip it because
        // initialized is still 0.
        CdDev_Close();
        return -1;
    }
    ResetRemap();
    cdaudio.initialized = 1;
    cdaudio.enabled = 1;
    // A missing disc is not a failure: the "cd" command is still added and the function returns 0,
    // so a disc can be put in later.
    if (CDAudio_GetDiskInfo() != 0) {
        cdaudio.cd_valid = 0;
        cdaudio.enabled = 0;
    }
    Cmd_AddCommand("cd", CdCommand);
    // A read that returns nothing stops the music before it is retried.
    FS_SetStopAudio(CDAudio_StopTrack);
    Com_Print("CD Audio Initialized\n");
    return 0;
}

void CDAudio_Shutdown() {
    // Makes a second call, or one after a failed start, do nothing.
    if (!cdaudio.initialized) return;
    // Must run while enabled is still set and the device still open.
    CDAudio_StopTrack();
    if (CdDev_Close() != CD_ERROR_NONE) Com_DevPrint("CDAudio_Shutdown: MCI_CLOSE failed\n");
    FS_SetStopAudio(nullptr);
    Cmd_RemoveCommand("cd");
    cdaudio.initialized = 0;
    cdaudio.enabled = 0;
    cdaudio.playing = 0;
    cdaudio.was_playing = 0;
}

void CDAudio_Play(int track, int looping) {
    // Only a new request restarts the count. CDAudio_MessageHandler calls CDAudio_PlayTrack
    // directly, so that its count carries over from one repeat to the next.
    cdaudio.loop_count = 0;
    CDAudio_PlayTrack(track, looping);
}

void CDAudio_PlayTrack(int track, int looping) {
    if (!cdaudio.enabled) return;
    if (!cdaudio.cd_valid) {
        CDAudio_GetDiskInfo();
        if (!cdaudio.cd_valid) return;
    }
    // The remap table has entries 0..99 only: anything else is off the disc.
    if (track < 0 || track >= CD_REMAP_SIZE) {
        CDAudio_StopTrack();
        return;
    }
    // The range test above protects this lookup, and the one below checks the result, since a
    // remap can point off the disc: with entry 2 set to 5 on a disc of 4 tracks, asking for track
    // 2 stops the music.
    track = cdaudio.remap[size_t(track)];
    if (track < 1 || track > cdaudio.max_track) {
        CDAudio_StopTrack();
        return;
    }
    int audio = 0;
    if (const int e = CdDev_TrackIsAudio(track, &audio)) {
        Com_DevPrint("MCI_STATUS failed (%i)\n", e);
        return;
    }
    // The drive's answers are checked before the current track is stopped, so a data track or a
    // failed query leaves the music playing.
    if (!audio) {
        Com_Print("CDAudio: track %i is not audio\n", track);
        return;
    }
    int64_t length = 0;
    // The length itself is not used; the query only has to succeed.
    if (const int e = CdDev_TrackLength(track, &length)) {
        Com_DevPrint("MCI_STATUS failed (%i)\n", e);
        return;
    }
    if (cdaudio.playing) {
        // Asking for the track that is already playing lets it run on, with the looping mode it
        // was started with.
        if (cdaudio.play_track == track) return;
        CDAudio_StopTrack();
    }
    if (const int e = CdDev_Play(track, 0)) {
        Com_DevPrint("CDAudio: MCI_PLAY failed (%i)\n", e);
        return;
    }
    cdaudio.play_looping = looping;
    cdaudio.play_track = track;
    cdaudio.playing = 1;
    // Started and then paused rather than refused, so that was_playing is set and the track can be
    // resumed when cd_nocd is cleared.
    if (MusicOff()) CDAudio_Pause();
}

void CDAudio_StopTrack() {
    if (!cdaudio.enabled || !cdaudio.playing) return;
    if (const int e = CdDev_Stop()) {
        Com_DevPrint("MCI_STOP failed (%i)", e);
        // A failed stop leaves the flags alone, since the track may still be sounding.
        return;
    }
    cdaudio.was_playing = 0;
    cdaudio.playing = 0;
}

void CDAudio_Pause() {
    if (!cdaudio.enabled || !cdaudio.playing) return;
    if (const int e = CdDev_Pause()) {
        Com_DevPrint("MCI_PAUSE failed (%i)", e);
        return;
    }
    cdaudio.was_playing = cdaudio.playing;
    cdaudio.playing = 0;
}

void CDAudio_Resume() {
    // Needs a track that CDAudio_Pause put aside. The flag was_playing stays set after the resume;
    // playing is what tells the two states apart.
    if (!cdaudio.enabled || !cdaudio.cd_valid || !cdaudio.was_playing) return;
    if (const int e = CdDev_Play(cdaudio.play_track, 1)) {
        Com_DevPrint("CDAudio: MCI_PLAY failed (%i)\n", e);
        return;
    }
    cdaudio.playing = 1;
}

void CDAudio_Eject() {
    if (const int e = CdDev_SetDoor(1)) Com_DevPrint("MCI_SET_DOOR_OPEN failed (%i)\n", e);
}

void CDAudio_CloseDoor() {
    if (const int e = CdDev_SetDoor(0)) Com_DevPrint("MCI_SET_DOOR_CLOSED failed (%i)\n", e);
}

void CDAudio_Update() {
    if (!cdaudio.initialized) return;
    // Music off pauses the track, so that switching it on again goes on in place.
    const bool off = MusicOff();
    // Acts only when enabled and cd_nocd disagree, so the drive is not sent a pause or a resume on
    // every frame.
    if ((cdaudio.enabled == 0) != off) {
        if (off) {
            // The pause goes before clearing enabled, and the resume below after setting it,
            // because both functions return at once while enabled is 0.
            CDAudio_Pause();
            cdaudio.enabled = 0;
        } else {
            cdaudio.enabled = 1;
            CDAudio_Resume();
        }
    }
    CdDev_Update();
    bool notified = false;
    // Empties the queue, including notices that arise while earlier ones are handled. Each passes
    // through the window procedure with the device number that CDAudio_MessageHandler compares.
    for (int code = CdDev_TakeNotice(); code != CD_NOTICE_NONE; code = CdDev_TakeNotice()) {
        Vid_WindowProc(video.window, WIN_MSG_CD_NOTIFY, uintptr_t(code), cdaudio.device);
        notified = true;
    }
    // A loop that starts again follows the end of the last one without a gap.
    if (notified) CdDev_Update();
}

// Both calls test the flags themselves, so with no track playing or paused nothing reaches the
// drive.
void CDAudio_Activate(int active) {
    if (active)
        CDAudio_Resume();
    else
        CDAudio_Pause();
}

int CDAudio_MessageHandler(void*, uint32_t, uintptr_t code, intptr_t device) {
    // A notice for another device is reported as not handled, with 1; a handled one returns 0.
    if (device != cdaudio.device) return 1;
    switch (int(code)) {
        case CD_NOTICE_SUCCESSFUL:
            if (cdaudio.playing) {
                // Cleared before the replay, or CDAudio_PlayTrack would find the same track still
                // playing and return without starting it.
                cdaudio.playing = 0;
                if (cdaudio.play_looping) {
                    cdaudio.loop_count++;
                    // With a loop count of 4 the ends counted 1, 2 and 3 replay the track, so it
                    // is heard four times. The fourth end switches to cd_looptrack, and as the
                    // count is not reset there, that track then repeats from its own ends.
                    if (cdaudio.loop_count < VarInt(cdaudio.loopcount, 4))
                        CDAudio_PlayTrack(cdaudio.play_track, 1);
                    else
                        CDAudio_PlayTrack(VarInt(cdaudio.looptrack, 6), 1);
                }
            }
            break;
        case CD_NOTICE_SUPERSEDED:
        case CD_NOTICE_ABORTED:
            break;
        case CD_NOTICE_FAILURE:
            Com_DevPrint("MCI_NOTIFY_FAILURE\n");
            // The disc is also marked invalid, so the next play request queries the drive before
            // it starts a track.
            CDAudio_StopTrack();
            cdaudio.cd_valid = 0;
            break;
        default:
            Com_DevPrint("Unexpected MM_MCINOTIFY type (%i)\n", int(code));
            return 1;
    }
    return 0;
}
