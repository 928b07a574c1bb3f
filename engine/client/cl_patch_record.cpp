// The client's part of the engine's patch record: the client services the
// library calls and the client state it reads.
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/patch_record.h"
#include "platform/sdl_window.h"

namespace {

void MinimizeWindow() {
    SdlWin_MinimizeWindow(video.window);
}

}  // namespace

void CL_InstallPatchRecord() {
    PatchRecord& r = engine_patch_record;
    PatchServices& s = r.services;
    s.Vid_RendererSymbol = Vid_RendererSymbol;
    s.Vid_MinimizeWindow = MinimizeWindow;
    s.CL_PingServersCommand = PingServersCommand;
    s.CL_ReconnectCommand = ReconnectCommand;
    s.CL_SoundRestartCommand = SoundRestartCommand;
    s.In_ReleaseMouse = DeactivateMouse;
    s.Con_DrawNotifyLines = Con_DrawNotifyLines;
    r.state.cl = &cl;
    r.state.cls = &cls;
    r.state.console = &con_state;
    r.state.keys = &keys;
    r.state.ref = &ref;
}
