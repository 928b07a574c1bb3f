// Size buffers and the message read/write primitives.
#include "engine/foundation/msg.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/foundation/common.h"
#include "shared/check.h"

// ---------------------------------------------------------------------------
// Size buffers

void SZ_Setup(SizeBuffer* buf, uint8_t* storage, int max_size) {
    *buf = SizeBuffer{};
    // Only the pointer is kept, so the storage must outlive the buffer. The line above rewrote the
    // whole struct: allow_overflow has to be set after this call, not before.
    buf->data = storage;
    buf->max_size = max_size;
}

// Empties the buffer for new writes; storage, allow_overflow and the read position stay as they
// are.
void SZ_Reset(SizeBuffer* buf) {
    buf->cur_size = 0;
    buf->overflowed = 0;
}

// Reserves bytes at the end of the written part and returns where they start. They are not
// cleared, so the caller has to fill all of them.
void* SZ_GetSpace(SizeBuffer* buf, int length) {
    if (length < 0) {
        Com_RaiseError(ERROR_FATAL, "SZ_GetSpace: negative length %i", length);
    }
    // 64-bit sum: a huge request must not wrap around and look like it fits.
    if (static_cast<int64_t>(buf->cur_size) + length > buf->max_size) {
        if (!buf->allow_overflow) {
            Com_RaiseError(ERROR_FATAL,
                           "SZ_GetSpace: overflow without allowoverflow set\n"
                           "(Cursize = %i, Requested = %i, Max = %i)",
                           buf->cur_size, length, buf->max_size);
        }
        // Emptying the buffer could not make room for this request either.
        if (length > buf->max_size) {
            Com_RaiseError(ERROR_FATAL, "SZ_GetSpace: %i is > full buffer size", length);
        }
        Com_Print("SZ_GetSpace: overflow\n");
        // Everything written so far is dropped. With 90 of 100 bytes used, a request for 20 leaves
        // cur_size at 20 and only the new bytes in the buffer. The flag is set after the reset
        // because the reset clears it; it then tells the owner that the content is incomplete.
        SZ_Reset(buf);
        buf->overflowed = 1;
    }
    uint8_t* space = buf->data + buf->cur_size;
    buf->cur_size += length;
    BV_CHECK(buf->cur_size <= buf->max_size);
    return space;
}

void SZ_Append(SizeBuffer* buf, const void* bytes, int length) {
    void* space = SZ_GetSpace(buf, length);
    // A zero length may come with a null source, which memcpy must not be given.
    if (length > 0) {
        std::memcpy(space, bytes, static_cast<size_t>(length));
    }
}

// ---------------------------------------------------------------------------
// Writers

int Msg_TruncToInt(float f) {
    // NaN is the one value unequal to itself. It and the out-of-range values are handled first,
    // because converting them to int is undefined.
    if (f != f) {
        return 0;
    }
    if (f >= 2147483648.0f) {
        return INT_MAX;
    }
    // Strictly less: -2147483648 itself fits an int. The upper test uses >= because 2147483648
    // does not.
    if (f < -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(f);
}

void Msg_WriteChar(SizeBuffer* buf, int c) {
    auto* p = static_cast<uint8_t*>(SZ_GetSpace(buf, 1));
    p[0] = static_cast<uint8_t>(c);
}

void Msg_WriteByte(SizeBuffer* buf, int c) {
    auto* p = static_cast<uint8_t*>(SZ_GetSpace(buf, 1));
    p[0] = static_cast<uint8_t>(c);
}

// Keeps the low 16 bits, low byte first: 0x1234 goes out as 34 12, and -2 as FE FF.
void Msg_WriteShort(SizeBuffer* buf, int c) {
    const auto v = static_cast<uint32_t>(c);
    auto* p = static_cast<uint8_t*>(SZ_GetSpace(buf, 2));
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Msg_WriteLong(SizeBuffer* buf, int c) {
    const auto v = static_cast<uint32_t>(c);
    auto* p = static_cast<uint8_t*>(SZ_GetSpace(buf, 4));
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Sends the bit pattern unchanged, so no precision is lost.
void Msg_WriteFloat(SizeBuffer* buf, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Msg_WriteLong(buf, static_cast<int>(bits));
}

void Msg_WriteString(SizeBuffer* buf, const char* s) {
    if (!s) {
        SZ_Append(buf, "", 1);
        return;
    }
    // The terminator is counted and sent, as the reader needs it to find the end.
    const size_t len = std::strlen(s) + 1;
    if (len > static_cast<size_t>(INT_MAX)) {
        Com_RaiseError(ERROR_FATAL, "Msg_WriteString: text too long");
    }
    SZ_Append(buf, s, static_cast<int>(len));
}

// Stores eighths of a unit, cut toward zero: 100.3 becomes 802 and reads back as 100.25. Only
// -4096 to 4095.875 survives the 16 bits; 4096 would read back as -4096.
void Msg_WriteCoord(SizeBuffer* buf, float f) {
    Msg_WriteShort(buf, Msg_TruncToInt(f * 8.0f));
}

void Msg_WritePos(SizeBuffer* buf, const Vector3& pos) {
    Msg_WriteCoord(buf, pos[0]);
    Msg_WriteCoord(buf, pos[1]);
    Msg_WriteCoord(buf, pos[2]);
}

// One byte for the full circle, in steps of 1.40625 degrees. The mask wraps whole turns: 90 and
// 450 both give 64, and -90 gives 192, which Msg_ReadAngle returns as -90.
void Msg_WriteAngle(SizeBuffer* buf, float f) {
    Msg_WriteByte(buf, Msg_TruncToInt(f * 256.0f / 360.0f) & 255);
}

void Msg_WriteAngle16(SizeBuffer* buf, float f) {
    Msg_WriteShort(buf, Msg_TruncToInt(f * 65536.0f / 360.0f) & 65535);
}

void Msg_WriteDir(SizeBuffer* buf, const Vector3* dir) {
    if (!dir) {
        Msg_WriteByte(buf, 0);
        return;
    }
    const Vector3& d = *dir;
    int best = 0;
    // Starting from 0 means a zero vector, like a null one, sends index 0. On a tie the earlier
    // entry stays.
    float best_dot = 0.0f;
    for (int i = 0; i < NUM_VERTEX_NORMALS; i++) {
        const float* n = msg_directions[i];
        const float dot = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
        if (dot > best_dot) {
            best_dot = dot;
            best = i;
        }
    }
    Msg_WriteByte(buf, best);
}

// Writes a mask of the changed fields, then those fields, then msec and light_level regardless. An
// unchanged command takes 3 bytes, one with only a new forward_move 5. The reader must hold the
// same `from`, and Msg_ReadDeltaUserCommand must keep this field order.
void Msg_WriteDeltaUserCommand(SizeBuffer* buf, const UserCommand* from, const UserCommand* cmd) {
    int bits = 0;
    if (cmd->angles[0] != from->angles[0]) bits |= USERCMD_ANGLE1;
    if (cmd->angles[1] != from->angles[1]) bits |= USERCMD_ANGLE2;
    if (cmd->angles[2] != from->angles[2]) bits |= USERCMD_ANGLE3;
    if (cmd->forward_move != from->forward_move) bits |= USERCMD_FORWARD;
    if (cmd->side_move != from->side_move) bits |= USERCMD_SIDE;
    if (cmd->up_move != from->up_move) bits |= USERCMD_UP;
    if (cmd->buttons != from->buttons) bits |= USERCMD_BUTTONS;
    if (cmd->impulse != from->impulse) bits |= USERCMD_IMPULSE;

    Msg_WriteByte(buf, bits);
    if (bits & USERCMD_ANGLE1) Msg_WriteShort(buf, cmd->angles[0]);
    if (bits & USERCMD_ANGLE2) Msg_WriteShort(buf, cmd->angles[1]);
    if (bits & USERCMD_ANGLE3) Msg_WriteShort(buf, cmd->angles[2]);
    if (bits & USERCMD_FORWARD) Msg_WriteShort(buf, cmd->forward_move);
    if (bits & USERCMD_SIDE) Msg_WriteShort(buf, cmd->side_move);
    if (bits & USERCMD_UP) Msg_WriteShort(buf, cmd->up_move);
    if (bits & USERCMD_BUTTONS) Msg_WriteByte(buf, cmd->buttons);
    if (bits & USERCMD_IMPULSE) Msg_WriteByte(buf, cmd->impulse);
    Msg_WriteByte(buf, cmd->msec);
    Msg_WriteByte(buf, cmd->light_level);
}

// ---------------------------------------------------------------------------
// Readers

// Claims `n` bytes at the read position. The position always moves on (it
// saturates rather than wrapping), but the bytes are handed out only when all
// of them lie inside both the written part and the storage.
static const uint8_t* Msg_Take(SizeBuffer* buf, int n) {
    const int limit = buf->data ? std::min(buf->cur_size, buf->max_size) : 0;
    const int pos = buf->read_pos;
    const uint8_t* bytes = nullptr;
    // Compares with the space left rather than adding n to pos, which could overflow.
    if (pos >= 0 && limit >= 0 && pos <= limit && n <= limit - pos) {
        bytes = buf->data + pos;
    }
    // Moving on even after a failed read is what lets Msg_ReadPastEnd notice it: a 4-byte read at
    // 9 of 10 returns null and leaves the position at 13.
    buf->read_pos = pos > INT_MAX - n ? INT_MAX : pos + n;
    return bytes;
}

void Msg_BeginReading(SizeBuffer* buf) {
    buf->read_pos = 0;
}

// A message read exactly to its end is not past it. Callers need this test because -1 from most
// readers can also be real data.
bool Msg_ReadPastEnd(const SizeBuffer* buf) {
    return buf->read_pos > buf->cur_size || buf->read_pos < 0;
}

int Msg_ReadChar(SizeBuffer* buf) {
    const uint8_t* p = Msg_Take(buf, 1);
    return p ? static_cast<int8_t>(p[0]) : -1;
}

// Real bytes read as 0 to 255, so here -1 can only mean the end of the message.
int Msg_ReadByte(SizeBuffer* buf) {
    const uint8_t* p = Msg_Take(buf, 1);
    return p ? p[0] : -1;
}

int Msg_ReadShort(SizeBuffer* buf) {
    const uint8_t* p = Msg_Take(buf, 2);
    if (!p) {
        return -1;
    }
    // The int16_t cast restores the sign: FE FF gives -2, not 65534.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int Msg_ReadLong(SizeBuffer* buf) {
    const uint8_t* p = Msg_Take(buf, 4);
    if (!p) {
        return -1;
    }
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

// Reads up to a zero byte, a byte that reads as -1 (0xFF or the end of the
// message) or, when `stop_at_newline`, a newline; at most MSG_MAX_STRING - 1
// characters. The stop byte is consumed; the result is always terminated.
static void Msg_ReadText(SizeBuffer* buf, char* out, bool stop_at_newline) {
    int len = 0;
    do {
        // Read as signed, so a 0xFF byte gives -1 and ends the text just as the message's end
        // does.
        const int c = Msg_ReadChar(buf);
        if (c == -1 || c == 0 || (stop_at_newline && c == '\n')) {
            break;
        }
        out[len++] = static_cast<char>(c);
    } while (len < MSG_MAX_STRING - 1);
    out[len] = 0;
}

char* Msg_ReadString(SizeBuffer* buf) {
    // Shared by all calls: the next Msg_ReadString overwrites the result, so copy it to keep it.
    // Msg_ReadStringLine has a buffer of its own.
    static char text[MSG_MAX_STRING];
    Msg_ReadText(buf, text, false);
    return text;
}

char* Msg_ReadStringLine(SizeBuffer* buf) {
    static char text[MSG_MAX_STRING];
    Msg_ReadText(buf, text, true);
    return text;
}

float Msg_ReadCoord(SizeBuffer* buf) {
    return static_cast<float>(Msg_ReadShort(buf)) * 0.125f;
}

void Msg_ReadPos(SizeBuffer* buf, Vector3& pos) {
    pos[0] = Msg_ReadCoord(buf);
    pos[1] = Msg_ReadCoord(buf);
    pos[2] = Msg_ReadCoord(buf);
}

// The signed byte gives -180 to 178.59375, so 270 degrees comes back as -90.
float Msg_ReadAngle(SizeBuffer* buf) {
    return static_cast<float>(Msg_ReadChar(buf)) * (360.0f / 256.0f);
}

float Msg_ReadAngle16(SizeBuffer* buf) {
    return static_cast<float>(Msg_ReadShort(buf)) * (360.0f / 65536.0f);
}

void MSF_ReadDir(SizeBuffer* buf, Vector3& dir) {
    const int b = Msg_ReadByte(buf);
    // Also catches the -1 of a message that ended. The look-up below relies on the error call not
    // returning.
    if (b < 0 || b >= NUM_VERTEX_NORMALS) {
        Com_RaiseError(ERROR_ABORT_GAME, "MSF_ReadDir: out of range");
    }
    dir = {msg_directions[b][0], msg_directions[b][1], msg_directions[b][2]};
}

void Msg_ReadDeltaUserCommand(SizeBuffer* buf, const UserCommand* from, UserCommand* cmd) {
    *cmd = *from;
    // If the message has ended this is -1, which has every flag set; the fields then read as -1
    // too, and Msg_ReadPastEnd reports it.
    const int bits = Msg_ReadByte(buf);
    if (bits & USERCMD_ANGLE1) cmd->angles[0] = static_cast<int16_t>(Msg_ReadShort(buf));
    if (bits & USERCMD_ANGLE2) cmd->angles[1] = static_cast<int16_t>(Msg_ReadShort(buf));
    if (bits & USERCMD_ANGLE3) cmd->angles[2] = static_cast<int16_t>(Msg_ReadShort(buf));
    if (bits & USERCMD_FORWARD) cmd->forward_move = static_cast<int16_t>(Msg_ReadShort(buf));
    if (bits & USERCMD_SIDE) cmd->side_move = static_cast<int16_t>(Msg_ReadShort(buf));
    if (bits & USERCMD_UP) cmd->up_move = static_cast<int16_t>(Msg_ReadShort(buf));
    if (bits & USERCMD_BUTTONS) cmd->buttons = static_cast<uint8_t>(Msg_ReadByte(buf));
    if (bits & USERCMD_IMPULSE) cmd->impulse = static_cast<uint8_t>(Msg_ReadByte(buf));
    cmd->msec = static_cast<uint8_t>(Msg_ReadByte(buf));
    cmd->light_level = static_cast<uint8_t>(Msg_ReadByte(buf));
}
