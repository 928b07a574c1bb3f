// The loading plaque: shown while a level loads, it stops screen updates
// until the new level's first frame, a drop to the console or the time-out.
#include <algorithm>

#include "engine/client/sound/cd_audio.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/client/sound/snd.h"
#include "engine/foundation/cvar.h"
#include "platform/sys.h"

namespace {

constexpr const char* kBackdrop = "/pics/conback.tga";
constexpr const char* kPlaque = "/pics/processing.tga";

}  // namespace

void Scr_DrawPlaqueOverScreen() {
    ref.DrawPicStretched(0, 0, video.width, video.height, kBackdrop);
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, kPlaque);
    ref.DrawPic((video.width - w) / 2, (video.height - h) / 2, kPlaque);
}

void Scr_ShowLoadingPlaque() {
    S_StopAllSounds();
    cl.sound_prepared = 0;
    CDAudio_StopTrack();
    if (cls.disable_screen != 0) return;
    if (Cvar_Value("developer") != 0) return;
    if (cls.state == CONN_DISCONNECTED) return;
    if (cls.key_dest == KEYDEST_CONSOLE) return;

    scr_state.plaque_state = cl.cinematic_time > 0 ? PLAQUE_FULL : PLAQUE_AT_END;
    Scr_UpdateScreen();
    // The start time marks the screen disabled, so it is never 0.
    cls.disable_screen = float(std::max(1, Sys_ElapsedMs()));
    cls.disable_server_count = cl.server_count;
}

void Scr_HideLoadingPlaque() {
    cls.disable_screen = 0;
    com_loading_plaque = 0;
    Con_ResetNotifyTimes();
}

void Scr_DrawLoadingPicture() {
    if (scr_state.plaque_state == PLAQUE_NONE) return;
    scr_state.plaque_state = PLAQUE_NONE;
    Scr_DrawPlaqueOverScreen();
}
