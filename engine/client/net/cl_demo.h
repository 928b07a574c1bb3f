// Client demo recording: "record <name>" and "stop".
#pragma once

#include "engine/foundation/limits.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/netchan.h"

// The longest block a demo holds: what one packet carries beside the
// channel's header, as the server's playback sends it whole.
constexpr int DEMO_BLOCK_LIMIT = MAX_MSGLEN - NETCHAN_HEADER;

// A demo name below the demos folder, folders allowed: no "..", no leading
// "/", no "\\", ":" or control characters, at most 63 characters.
bool CL_DemoNameSafe(const char* name);
void CL_Record_f();
void CL_Stop_f();
// Appends a received server message (its bytes after the channel header).
void CL_RecordNetMessage(const SizeBuffer* msg);
// The patch library's recording filter over one block of server messages:
// a download block is left out (0), "cmd " command text is taken out. The
// kept bytes go to out (room for the block); their count is returned.
int CL_FilterDemoBlock(const uint8_t* data, int length, uint8_t* out);
// Ends the file (a disconnect, or "stop").
void CL_StopRecording();
