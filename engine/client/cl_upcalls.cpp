// The calls the lower rooms of the client make into the rooms above them.
// A room includes only its own floor and the floors below (devices; the
// entities, view and effects; the screen, console and menus; the server's
// messages, key dispatch and this main frame), so each lower room declares
// the record of what it asks from above and this file fills the records.
// They are set before the program starts: no start-up order to keep.
#include "engine/client/cinematic/cin.h"
#include "engine/client/cl_main.h"
#include "engine/client/console/console.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/input/keys.h"
#include "engine/client/keys/key_dispatch.h"
#include "engine/client/menu/menu.h"
#include "engine/client/net/cl_connect.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/screen/scr.h"
#include "engine/client/sound/snd.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"

namespace {

// A new window size: the console's rows follow it at once (text printed
// before the next drawn frame must not wrap at the old width) and the whole
// screen is drawn again.
void VideoResized() {
    if (con_state.initialized) Con_FitToScreen();
    Scr_MarkAllDirty();
}

void ViewRect(int* x, int* y, int* width, int* height) {
    *x = scr_state.view_rect.x;
    *y = scr_state.view_rect.y;
    *width = scr_state.view_rect.width;
    *height = scr_state.view_rect.height;
}

const char* Crosshair(int* width, int* height) {
    *width = scr_state.crosshair_width;
    *height = scr_state.crosshair_height;
    return scr_state.crosshair_pic;
}

}  // namespace

KeyUpcalls key_upcalls{Key_HandleEvent};

SoundUpcalls snd_upcalls{CL_GetEntitySoundOrigin};

VideoUpcalls vid_upcalls{Con_Toggle, VideoResized, Scr_MarkAllDirty, Menu_VideoMenuInit};

CinematicUpcalls cin_upcalls{CL_WriteStringCommand, Scr_ShowLoadingPlaque, Scr_HideLoadingPlaque, Menu_Main,
                             Menu_Credits};

EntityUpcalls ent_upcalls{Scr_HideLoadingPlaque};

ViewUpcalls view_upcalls{Scr_UpdateScreen, Scr_MarkAllDirty,      Scr_MarkDirtyPoint, Scr_RegisterHudPics,
                         Con_ResetNotifyTimes, Menu_MainShown, ViewRect,           Crosshair};

ConsoleUpcalls con_upcalls{CL_DownloadStatus};

MenuUpcalls menu_upcalls{CL_SaveConfig};
