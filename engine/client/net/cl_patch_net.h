// The client's side of the network part of the patch record: the services
// the library calls, and the parser modes its messages need.
#pragma once

#include "engine/foundation/msg.h"
#include "shared/patch_slots_net.h"

// Fills the services of the record's network part (before the socket
// library starts).
void CL_InstallNetServices();
// Runs the message handlers over a message the library built: no net graph,
// no demo write.
void CL_ParseNestedMessage(SizeBuffer* msg);
// A late packet the library took: only download messages (kinds 24 and 26)
// are parsed; the first other kind ends the packet.
void CL_ParseLateMessage(SizeBuffer* msg);
// True while a nested or late message is parsed.
bool CL_ParsingNested();
bool CL_ParsingLate();
