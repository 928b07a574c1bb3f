// Size buffers and the message read/write primitives.
#pragma once

#include <cstdint>

#include "engine/foundation/shared.h"

struct SizeBuffer {
    int allow_overflow;
    int overflowed;
    uint8_t* data;
    int max_size;
    int cur_size;
    int read_pos;
};

// One input step of a player (16 bytes on the wire layout).
struct UserCommand {
    uint8_t msec;
    uint8_t buttons;
    int16_t angles[3];
    int16_t forward_move;
    int16_t side_move;
    int16_t up_move;
    uint8_t impulse;
    uint8_t light_level;
};

constexpr int NUM_VERTEX_NORMALS = 162;
extern const float msg_directions[NUM_VERTEX_NORMALS][3];

void SZ_Setup(SizeBuffer* buf, uint8_t* storage, int max_size);
void SZ_Reset(SizeBuffer* buf);
void* SZ_GetSpace(SizeBuffer* buf, int length);
void SZ_Append(SizeBuffer* buf, const void* bytes, int length);
void SZ_AppendText(SizeBuffer* buf, const char* text);

void Msg_WriteChar(SizeBuffer* buf, int c);
void Msg_WriteByte(SizeBuffer* buf, int c);
void Msg_WriteShort(SizeBuffer* buf, int c);
void Msg_WriteLong(SizeBuffer* buf, int c);
void Msg_WriteFloat(SizeBuffer* buf, float f);
void Msg_WriteString(SizeBuffer* buf, const char* s);
void Msg_WriteCoord(SizeBuffer* buf, float f);
void Msg_WritePos(SizeBuffer* buf, const Vector3& pos);
void Msg_WriteAngle(SizeBuffer* buf, float f);
void Msg_WriteAngle16(SizeBuffer* buf, float f);
void Msg_WriteDir(SizeBuffer* buf, const Vector3* dir);
void Msg_WriteDeltaUserCommand(SizeBuffer* buf, const UserCommand* from, const UserCommand* cmd);

void Msg_BeginReading(SizeBuffer* buf);
int Msg_ReadChar(SizeBuffer* buf);
int Msg_ReadByte(SizeBuffer* buf);
int Msg_ReadShort(SizeBuffer* buf);
int Msg_ReadLong(SizeBuffer* buf);
float Msg_ReadFloat(SizeBuffer* buf);
char* Msg_ReadString(SizeBuffer* buf);
char* Msg_ReadStringLine(SizeBuffer* buf);
float Msg_ReadCoord(SizeBuffer* buf);
void Msg_ReadPos(SizeBuffer* buf, Vector3& pos);
float Msg_ReadAngle(SizeBuffer* buf);
float Msg_ReadAngle16(SizeBuffer* buf);
void MSF_ReadDir(SizeBuffer* buf, Vector3& dir);
void Msg_ReadDeltaUserCommand(SizeBuffer* buf, const UserCommand* from, UserCommand* cmd);
void Msg_ReadData(SizeBuffer* buf, void* data, int length);
// True once any read went past the end of the message.
bool Msg_ReadPastEnd(const SizeBuffer* buf);
