// The server's part of the engine's patch record.
#include "engine/foundation/engine_patch_record.h"
#include "engine/server/server.h"
#include "engine/server/sv_query.h"

void SV_InstallPatchRecord() {
    PatchServices& s = engine_patch_record.services;
    s.Query_Encrypt = Query_Encrypt;
    s.Query_Base64 = Query_Base64;
    s.SV_DemoTell = SV_DemoTell;
    s.SV_DemoSeek = SV_DemoSeek;
    s.SV_SendClientMessages = SV_SendClientMessages;
}
