// Size buffers and the message read/write primitives.
//
// A SizeBuffer is caller-owned storage with a fill level, an overflow policy
// and a read position. Writers append little-endian values; readers take them
// back from the read position. A read never touches a byte outside the filled
// part of the storage: past the end it answers -1 (or -1.0) and still moves
// the read position on, so a parser can run to completion and check
// Msg_ReadPastEnd once at the end.
#pragma once

#include <cstdint>

#include "shared/shared.h"
#include "shared/size_buffer.h"
#include "shared/user_command.h"

// Longest text Msg_ReadString / Msg_ReadStringLine return (plus terminator).
constexpr int MSG_MAX_STRING = 2048;

constexpr int NUM_VERTEX_NORMALS = 162;
extern const float msg_directions[NUM_VERTEX_NORMALS][3];

void SZ_Setup(SizeBuffer* buf, uint8_t* storage, int max_size);
void SZ_Reset(SizeBuffer* buf);
void* SZ_GetSpace(SizeBuffer* buf, int length);
void SZ_Append(SizeBuffer* buf, const void* bytes, int length);

void Msg_WriteChar(SizeBuffer* buf, int c);
void Msg_WriteByte(SizeBuffer* buf, int c);
void Msg_WriteShort(SizeBuffer* buf, int c);
void Msg_WriteLong(SizeBuffer* buf, int c);
void Msg_WriteFloat(SizeBuffer* buf, float f);
void Msg_WriteString(SizeBuffer* buf, const char* s);   // nullptr writes a lone 0
void Msg_WriteCoord(SizeBuffer* buf, float f);
void Msg_WritePos(SizeBuffer* buf, const Vector3& pos);
void Msg_WriteAngle(SizeBuffer* buf, float f);
void Msg_WriteAngle16(SizeBuffer* buf, float f);
void Msg_WriteDir(SizeBuffer* buf, const Vector3* dir); // nullptr writes 0
void Msg_WriteDeltaUserCommand(SizeBuffer* buf, const UserCommand* from, const UserCommand* cmd);

void Msg_BeginReading(SizeBuffer* buf);
int Msg_ReadChar(SizeBuffer* buf);
int Msg_ReadByte(SizeBuffer* buf);
int Msg_ReadShort(SizeBuffer* buf);
int Msg_ReadLong(SizeBuffer* buf);
// Both return a static buffer that the next call of the same reader reuses.
char* Msg_ReadString(SizeBuffer* buf);
char* Msg_ReadStringLine(SizeBuffer* buf);
float Msg_ReadCoord(SizeBuffer* buf);
void Msg_ReadPos(SizeBuffer* buf, Vector3& pos);
float Msg_ReadAngle(SizeBuffer* buf);
float Msg_ReadAngle16(SizeBuffer* buf);
// An index outside the table (a read past the end included) is an abort-game error.
void MSF_ReadDir(SizeBuffer* buf, Vector3& dir);
void Msg_ReadDeltaUserCommand(SizeBuffer* buf, const UserCommand* from, UserCommand* cmd);
// True once any read went past the end of the message.
bool Msg_ReadPastEnd(const SizeBuffer* buf);

// Float to integer the way the wire quantises: truncation toward zero, with
// values outside the int range (and NaN) pinned instead of undefined.
int Msg_TruncToInt(float f);
