// Frames from the server: the packet entities and the player state read as
// deltas against an older frame, and the entity events of a new frame.
#pragma once

#include <cstdint>

#include "engine/client/client.h"
#include "engine/foundation/msg.h"

void CL_ParseFrame(SizeBuffer* msg);
int CL_ReadEntityBits(SizeBuffer* msg, uint32_t* bits);
void CL_ReadEntityDelta(SizeBuffer* msg, const EntityState* from, EntityState* to, int number, uint32_t bits);
void CL_ParsePacketEntities(SizeBuffer* msg, const ClientFrame* old_frame, ClientFrame* new_frame);
void CL_ReadPlayerState(SizeBuffer* msg, const ClientFrame* old_frame, ClientFrame* new_frame);
void CL_RunEntityEvents(const ClientFrame* frame);
// Milliseconds between two server frames (100, or the patch library's rate).
int CL_FrameInterval();
