// Size buffers and the message primitives: overflow rules, the exact bytes of
// every writer, the readers' end-of-message behaviour and the direction table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/common.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/zone.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Global because the redirect takes a plain function pointer, which cannot carry state.
// KeepPrinted appends to it, so a test clears it before it starts a redirect.
std::string g_printed;
void KeepPrinted(int, char* text) { g_printed += text; }

// Runs `write` into a fresh, roomy buffer and returns what it wrote.
template <typename F>
Bytes Written(F write) {
    // Static, so bytes of an earlier call stay behind. The result takes just the first cur_size
    // bytes, which the current writer has filled.
    static uint8_t storage[4096];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    write(&buf);
    return Bytes(storage, storage + buf.cur_size);
}

// A read-only message over `bytes`.
struct Message {
    // buf points into this vector, so a copied Message would still read the original's bytes.
    // Tests keep each one as a local variable and pass on &buf.
    Bytes bytes;
    SizeBuffer buf{};
    explicit Message(Bytes b) : bytes(std::move(b)) {
        // Done after the move, when the member holds the bytes at their final address. SZ_Setup
        // leaves cur_size at 0, so without the assignment that follows, the message would count as
        // empty.
        SZ_Setup(&buf, bytes.data(), static_cast<int>(bytes.size()));
        buf.cur_size = static_cast<int>(bytes.size());
    }
};

// ---------------------------------------------------------------------------
// Size buffers

TEST(SizeBuffer, FillsToCapacityExactly) {
    uint8_t storage[1400];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    // The counter runs past 255, and Msg_WriteByte keeps the low 8 bits: the last byte is 1399 - 5
    // * 256 = 119. Filling the last free byte must not count as an overflow.
    for (int i = 0; i < 1400; i++) {
        Msg_WriteByte(&buf, i);
    }
    EXPECT_EQ(buf.cur_size, 1400);
    EXPECT_EQ(buf.overflowed, 0);
    EXPECT_EQ(storage[1399], 1399 & 255);
}

TEST(SizeBuffer, OverflowWithoutPermissionIsFatal) {
    // EXPECT_EXIT runs the block in a child process, so the fatal exit does not end the test
    // program, and it matches the pattern against the child's stderr. The pattern is a regular
    // expression, hence the escaped parentheses.
    EXPECT_EXIT(
        {
            uint8_t storage[1400];
            SizeBuffer buf;
            SZ_Setup(&buf, storage, sizeof(storage));
            SZ_GetSpace(&buf, 1400);
            Msg_WriteByte(&buf, 1);
        },
        ::testing::ExitedWithCode(1),
        "SZ_GetSpace: overflow without allowoverflow set\n\\(Cursize = 1400, Requested = 1, Max = 1400\\)");
}

TEST(SizeBuffer, AllowedOverflowEmptiesAndFlags) {
    uint8_t storage[1400];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    // Must follow SZ_Setup, which clears this flag.
    buf.allow_overflow = 1;
    // Reserving is enough to fill the buffer; nothing has to be written for the next byte to be
    // one too many.
    SZ_GetSpace(&buf, 1400);

    char capture[256];
    g_printed.clear();
    // The redirect catches the overflow message. g_printed is compared after Com_RedirectEnd, once
    // the text has reached KeepPrinted.
    Com_RedirectBegin(1, capture, sizeof(capture), KeepPrinted);
    Msg_WriteByte(&buf, 0xAB);
    Com_RedirectEnd();

    EXPECT_EQ(g_printed, "SZ_GetSpace: overflow\n");
    EXPECT_EQ(buf.overflowed, 1);
    EXPECT_EQ(buf.cur_size, 1);   // the buffer was emptied, then the byte went in
    EXPECT_EQ(storage[0], 0xAB);

    // Reset clears the record of the overflow but keeps the permission, so an owner can reuse the
    // buffer without setting allow_overflow again.
    SZ_Reset(&buf);
    EXPECT_EQ(buf.overflowed, 0);
    EXPECT_EQ(buf.allow_overflow, 1);
}

TEST(SizeBuffer, RequestLargerThanTheWholeBufferIsFatalEvenWhenAllowed) {
    // Emptying this buffer makes room for 64 bytes at most, so a request for 65 cannot be met even
    // with permission to overflow.
    EXPECT_EXIT(
        {
            uint8_t storage[64];
            SizeBuffer buf;
            SZ_Setup(&buf, storage, sizeof(storage));
            buf.allow_overflow = 1;
            SZ_GetSpace(&buf, 65);
        },
        ::testing::ExitedWithCode(1), "SZ_GetSpace: 65 is > full buffer size");
}

TEST(SizeBuffer, HugeRequestDoesNotWrapAround) {
    // With 10 bytes used, 10 + INT_MAX does not fit an int, and a sum wrapped to a negative number
    // would look as if it fitted. The request is also larger than the whole buffer, yet the
    // message is the one about permission, so that check comes first.
    EXPECT_EXIT(
        {
            uint8_t storage[64];
            SizeBuffer buf;
            SZ_Setup(&buf, storage, sizeof(storage));
            SZ_GetSpace(&buf, 10);
            SZ_GetSpace(&buf, std::numeric_limits<int>::max());
        },
        ::testing::ExitedWithCode(1), "SZ_GetSpace: overflow without allowoverflow set");
}

TEST(SizeBuffer, SetupZeroesEveryFieldAndResetKeepsReadPosition) {
    uint8_t storage[16];
    SizeBuffer buf;
    // Gives every field a non-zero pattern, so that one left alone by SZ_Setup would show up in
    // the checks below.
    std::memset(&buf, 0x5A, sizeof(buf));
    SZ_Setup(&buf, storage, sizeof(storage));
    EXPECT_EQ(buf.allow_overflow, 0);
    EXPECT_EQ(buf.overflowed, 0);
    EXPECT_EQ(buf.cur_size, 0);
    EXPECT_EQ(buf.read_pos, 0);
    EXPECT_EQ(buf.data, storage);
    EXPECT_EQ(buf.max_size, 16);

    Msg_WriteLong(&buf, 7);
    // A position inside the 4 bytes just written. SZ_Reset empties the buffer but does not rewind
    // the reader, so whoever reads a reused buffer from the start must set read_pos back as well.
    buf.read_pos = 3;
    SZ_Reset(&buf);
    EXPECT_EQ(buf.cur_size, 0);
    EXPECT_EQ(buf.read_pos, 3);
}

// ---------------------------------------------------------------------------
// Writers: value -> exact bytes

struct WriteCase {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing and convert to it, which
    // gives all rows one type.
    void (*write)(SizeBuffer*);
    Bytes bytes;
};

// Msg_WriteDir takes a pointer, and a lambda without captures can take the address of an object at
// namespace scope but not of a local variable, so the vectors live here.
const Vector3 kUp{0, 0, 1};
const Vector3 kDown{0, 0, -1};
const Vector3 kZero{0, 0, 0};
// Equals entry 0 of the direction table. A zero or missing vector is written as 0 too, so the byte
// alone does not tell the three apart.
const Vector3 kFirst{-0.525731f, 0, 0.850651f};
// Matches no entry exactly. The nearest one is straight up, index 5, so the writer has to pick the
// closest direction.
const Vector3 kNearlyUp{0.01f, -0.02f, 0.999f};

// Numbers are little-endian. A coordinate is sent as a 16-bit count of eighths, truncated toward
// zero: -0.1 * 8 = -0.8 gives 0, 0.2 * 8 = 1.6 gives 1, -1.5 * 8 = -12 gives 0xFFF4, and 4095.9 *
// 8 = 32767.2 gives 0x7FFF, the largest positive value. 1e30 comes out as 0xFFFF, the low half of
// the largest int, and NaN as 0.
const WriteCase kWriteCases[] = {
    {"char -1", [](SizeBuffer* b) { Msg_WriteChar(b, -1); }, {0xFF}},
    {"byte low 8 bits", [](SizeBuffer* b) { Msg_WriteByte(b, 0x1234); }, {0x34}},
    {"short -2", [](SizeBuffer* b) { Msg_WriteShort(b, -2); }, {0xFE, 0xFF}},
    {"short low 16 bits", [](SizeBuffer* b) { Msg_WriteShort(b, 0x12345); }, {0x45, 0x23}},
    {"long", [](SizeBuffer* b) { Msg_WriteLong(b, 0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
    {"long -1", [](SizeBuffer* b) { Msg_WriteLong(b, -1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"float 1", [](SizeBuffer* b) { Msg_WriteFloat(b, 1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
    {"float -2.5", [](SizeBuffer* b) { Msg_WriteFloat(b, -2.5f); }, {0x00, 0x00, 0x20, 0xC0}},
    {"string", [](SizeBuffer* b) { Msg_WriteString(b, "hi"); }, {'h', 'i', 0}},
    {"empty string", [](SizeBuffer* b) { Msg_WriteString(b, ""); }, {0}},
    {"missing string", [](SizeBuffer* b) { Msg_WriteString(b, nullptr); }, {0}},
    {"coord -0.1", [](SizeBuffer* b) { Msg_WriteCoord(b, -0.1f); }, {0x00, 0x00}},
    {"coord 4095.9", [](SizeBuffer* b) { Msg_WriteCoord(b, 4095.9f); }, {0xFF, 0x7F}},
    {"coord -1.5", [](SizeBuffer* b) { Msg_WriteCoord(b, -1.5f); }, {0xF4, 0xFF}},
    {"coord 0.2 truncates", [](SizeBuffer* b) { Msg_WriteCoord(b, 0.2f); }, {0x01, 0x00}},
    {"coord beyond int range", [](SizeBuffer* b) { Msg_WriteCoord(b, 1e30f); }, {0xFF, 0xFF}},
    {"coord nan", [](SizeBuffer* b) { Msg_WriteCoord(b, std::nanf("")); }, {0x00, 0x00}},
    {"pos", [](SizeBuffer* b) { Msg_WritePos(b, Vector3{1, -2, 0.125f}); },
     {0x08, 0x00, 0xF0, 0xFF, 0x01, 0x00}},
    {"angle 359", [](SizeBuffer* b) { Msg_WriteAngle(b, 359); }, {255}},
    {"angle -1", [](SizeBuffer* b) { Msg_WriteAngle(b, -1); }, {0}},
    {"angle -2", [](SizeBuffer* b) { Msg_WriteAngle(b, -2); }, {255}},
    {"angle 360", [](SizeBuffer* b) { Msg_WriteAngle(b, 360); }, {0}},
    {"angle 90", [](SizeBuffer* b) { Msg_WriteAngle(b, 90); }, {64}},
    {"angle16 90", [](SizeBuffer* b) { Msg_WriteAngle16(b, 90); }, {0x00, 0x40}},
    {"angle16 -90", [](SizeBuffer* b) { Msg_WriteAngle16(b, -90); }, {0x00, 0xC0}},
    {"angle16 359.99", [](SizeBuffer* b) { Msg_WriteAngle16(b, 359.99f); }, {0xFE, 0xFF}},
    {"dir up", [](SizeBuffer* b) { Msg_WriteDir(b, &kUp); }, {5}},
    {"dir nearly up", [](SizeBuffer* b) { Msg_WriteDir(b, &kNearlyUp); }, {5}},
    {"dir down", [](SizeBuffer* b) { Msg_WriteDir(b, &kDown); }, {160}},
    {"dir entry 0", [](SizeBuffer* b) { Msg_WriteDir(b, &kFirst); }, {0}},
    {"dir zero", [](SizeBuffer* b) { Msg_WriteDir(b, &kZero); }, {0}},
    {"dir missing", [](SizeBuffer* b) { Msg_WriteDir(b, nullptr); }, {0}},
};

TEST(MsgWrite, GoldenBytes) {
    for (const WriteCase& c : kWriteCases) {
        // All rows share this check, so the name is what tells which one failed.
        EXPECT_EQ(Written(c.write), c.bytes) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Readers: bytes -> value, and what happens at the end of the message

TEST(MsgRead, GoldenValues) {
    struct IntCase {
        const char* name;
        int (*read)(SizeBuffer*);
        Bytes bytes;
        int value;
    };
    // Msg_ReadByte is the unsigned reader here; the others take the top bit as the sign. So 0xFF
    // is 255 as a byte but -1 as a char, and the bytes FE FF form 0xFFFE, which is -2 in 16 bits.
    const IntCase cases[] = {
        {"char", Msg_ReadChar, {0x80}, -128},
        {"char 0xFF", Msg_ReadChar, {0xFF}, -1},
        {"byte", Msg_ReadByte, {0xFF}, 255},
        {"short", Msg_ReadShort, {0xFE, 0xFF}, -2},
        {"short max", Msg_ReadShort, {0xFF, 0x7F}, 32767},
        {"long", Msg_ReadLong, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {"long min", Msg_ReadLong, {0x00, 0x00, 0x00, 0x80}, std::numeric_limits<int>::min()},
    };
    for (const IntCase& c : cases) {
        Message m(c.bytes);
        EXPECT_EQ(c.read(&m.buf), c.value) << c.name;
        // Stopping exactly on the end is not past it: Msg_ReadPastEnd turns true once read_pos is
        // greater than cur_size, not when they are equal.
        EXPECT_EQ(m.buf.read_pos, static_cast<int>(c.bytes.size())) << c.name;
        EXPECT_FALSE(Msg_ReadPastEnd(&m.buf)) << c.name;
    }

    struct FloatCase {
        const char* name;
        float (*read)(SizeBuffer*);
        Bytes bytes;
        float value;
    };
    // The raw integer is signed before it is scaled: 0x8000 is -32768, and / 8 gives -4096; 0x7F
    // is 127, and * 360 / 256 gives 178.59375; 0xC000 is -16384, and * 360 / 65536 gives -90.
    // Angles from 180 up therefore come back as negative ones.
    const FloatCase fcases[] = {
        {"coord 0x8000", Msg_ReadCoord, {0x00, 0x80}, -4096.0f},
        {"coord", Msg_ReadCoord, {0x0C, 0x00}, 1.5f},
        {"angle 0x80", Msg_ReadAngle, {0x80}, -180.0f},
        {"angle 0x7F", Msg_ReadAngle, {0x7F}, 178.59375f},
        {"angle16", Msg_ReadAngle16, {0x00, 0xC0}, -90.0f},
    };
    for (const FloatCase& c : fcases) {
        Message m(c.bytes);
        // Exact comparison works because each expected value has an exact binary float form.
        EXPECT_EQ(c.read(&m.buf), c.value) << c.name;
        EXPECT_FALSE(Msg_ReadPastEnd(&m.buf)) << c.name;
    }
}

TEST(MsgRead, PastTheEndGivesMinusOneAndMarksTheRead) {
    struct Case {
        const char* name;
        // The out parameter gives the int and the float readers one signature, so they fit in one
        // table.
        void (*read)(SizeBuffer*, float*);
        int size;
        // A failed read yields a raw -1, which the scaled readers still convert: -1 / 8 = -0.125
        // for a coordinate and -360 / 256 for an angle.
        float value;
    };
    // One byte is left in each message; the byte after it (inside the
    // storage, but not written) must never be read.
    const Case cases[] = {
        {"char", [](SizeBuffer* b, float* v) { *v = static_cast<float>(Msg_ReadChar(b)); }, 1, -1},
        {"byte", [](SizeBuffer* b, float* v) { *v = static_cast<float>(Msg_ReadByte(b)); }, 1, -1},
        {"short", [](SizeBuffer* b, float* v) { *v = static_cast<float>(Msg_ReadShort(b)); }, 2, -1},
        {"long", [](SizeBuffer* b, float* v) { *v = static_cast<float>(Msg_ReadLong(b)); }, 4, -1},
        {"coord", [](SizeBuffer* b, float* v) { *v = Msg_ReadCoord(b); }, 2, -0.125f},
        {"angle", [](SizeBuffer* b, float* v) { *v = Msg_ReadAngle(b); }, 1, -360.0f / 256},
    };
    for (const Case& c : cases) {
        uint8_t storage[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        SizeBuffer buf;
        SZ_Setup(&buf, storage, sizeof(storage));
        buf.cur_size = 4;
        // For the long this is 4 - 4 + 1 = 1, so three bytes are left and the fourth is missing;
        // for the one-byte types it is 4, so nothing is left. Either way a reader that advances by
        // its full width lands on 5.
        buf.read_pos = 4 - c.size + 1;   // one byte short of the value
        float value = 0;
        c.read(&buf, &value);
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(buf.read_pos, 5) << c.name;   // moved on anyway
        EXPECT_TRUE(Msg_ReadPastEnd(&buf)) << c.name;
    }
}

TEST(MsgRead, NeverReadsOutsideTheStorage) {
    // A broken owner sets a fill level beyond the storage: reads stop at the storage.
    uint8_t storage[2] = {1, 2};
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    buf.cur_size = 100;
    // The low byte comes first: 1 + 2 * 256 = 0x0201. This uses up the storage, and the next reads
    // fail although cur_size still promises 98 more bytes.
    EXPECT_EQ(Msg_ReadShort(&buf), 0x0201);
    EXPECT_EQ(Msg_ReadByte(&buf), -1);
    EXPECT_EQ(Msg_ReadLong(&buf), -1);

    // A read position pushed past every limit saturates instead of wrapping.
    buf.read_pos = std::numeric_limits<int>::max() - 1;
    // Adding 4 to INT_MAX - 1 would overflow. A position that wrapped to a negative number would
    // pass for one before the end, and later reads would index in front of the storage.
    EXPECT_EQ(Msg_ReadLong(&buf), -1);
    EXPECT_EQ(buf.read_pos, std::numeric_limits<int>::max());
    EXPECT_EQ(Msg_ReadByte(&buf), -1);
    EXPECT_TRUE(Msg_ReadPastEnd(&buf));
}

TEST(MsgRead, StringStopsAtZeroAtFFAndAtTheEnd) {
    // As a char, 0xFF reads as -1, the same value that a read past the end gives, so it ends a
    // string just as the end of the message does.
    Message m({'a', 'b', 'c', 0xFF, 'x', 0, 'y', 'z'});
    EXPECT_STREQ(Msg_ReadString(&m.buf), "abc");
    EXPECT_EQ(m.buf.read_pos, 4);   // the 0xFF is consumed
    EXPECT_STREQ(Msg_ReadString(&m.buf), "x");
    EXPECT_FALSE(Msg_ReadPastEnd(&m.buf));
    EXPECT_STREQ(Msg_ReadString(&m.buf), "yz");   // cut by the end of the message
    // "x" ended on its own zero, so the reader was still inside the message. "yz" has no
    // terminator, so the end was found by a read that failed, and that marks the message.
    EXPECT_TRUE(Msg_ReadPastEnd(&m.buf));
    EXPECT_STREQ(Msg_ReadString(&m.buf), "");
}

TEST(MsgRead, StringLineAlsoStopsAtNewline) {
    Message m({'s', 'a', 'y', '\n', 'h', 'i', 0});
    // The newline is consumed but not returned; otherwise the second call would stop on it at once
    // and give an empty line instead of "hi".
    EXPECT_STREQ(Msg_ReadStringLine(&m.buf), "say");
    EXPECT_STREQ(Msg_ReadStringLine(&m.buf), "hi");

    Message plain({'s', 'a', 'y', '\n', 'h', 'i', 0});
    EXPECT_STREQ(Msg_ReadString(&plain.buf), "say\nhi");
}

TEST(MsgRead, LongStringIsCutAndTerminated) {
    Bytes text(3000, 'q');
    text.push_back(0);
    Message m(text);
    const char* s = Msg_ReadString(&m.buf);
    // 2047 characters and the terminator make 2048 bytes. The reader stops before it takes another
    // character, so none is lost: the next call returns the remaining 3000 - 2047 = 953.
    EXPECT_EQ(std::strlen(s), 2047u);
    EXPECT_EQ(m.buf.read_pos, 2047);   // stops reading at the limit
    EXPECT_STREQ(Msg_ReadString(&m.buf), std::string(953, 'q').c_str());
}

TEST(MsgRead, DirectionIndexOutOfRangeAbortsTheGame) {
    Z_Init();
    // 162 is the first index after the last entry, 161, and the empty message reads as -1. Braces
    // matter here: Bytes{162} is one byte of value 162, while Bytes(162) would be 162 zero bytes.
    for (const Bytes& bytes : {Bytes{162}, Bytes{255}, Bytes{}}) {
        Message m(bytes);
        Vector3 dir{};
        try {
            MSF_ReadDir(&m.buf, dir);
            // Reached when MSF_ReadDir returns normally, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            EXPECT_STREQ(e.what(), "MSF_ReadDir: out of range");
        }
    }
    // The counterpart of the "dir up" row of the writer table: index 5 goes back to the same
    // vector.
    Message ok({5});
    Vector3 dir{};
    MSF_ReadDir(&ok.buf, dir);
    EXPECT_EQ(dir, (Vector3{0, 0, 1}));
}

// ---------------------------------------------------------------------------
// User commands

TEST(UserCommandDelta, GoldenBytes) {
    const UserCommand zero{};
    UserCommand same{};
    same.msec = 16;
    same.light_level = 99;
    // Nothing differs, so the mask is 0, yet msec and light_level follow it all the same. The
    // shortest command is therefore 3 bytes.
    EXPECT_EQ(Written([&](SizeBuffer* b) { Msg_WriteDeltaUserCommand(b, &same, &same); }),
              (Bytes{0x00, 16, 99}));

    UserCommand all{};
    all.msec = 50;
    all.buttons = 3;
    all.angles[0] = -1;
    all.angles[1] = 0x1234;
    all.angles[2] = 2;
    all.forward_move = 400;
    all.side_move = -400;
    all.up_move = 200;
    all.impulse = 7;
    all.light_level = 128;
    // All eight mask bits are set. Then come the three angles, the three moves (400 is 0x0190,
    // -400 is 0xFE70), buttons and impulse, and last the two bytes sent without a mask bit, msec
    // 50 and light_level 128: 1 + 6 + 6 + 2 + 2 = 17 bytes.
    EXPECT_EQ(Written([&](SizeBuffer* b) { Msg_WriteDeltaUserCommand(b, &zero, &all); }),
              (Bytes{0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x02, 0x00, 0x90, 0x01, 0x70, 0xFE, 0xC8, 0x00,
                     3, 7, 50, 128}));

    UserCommand yaw_and_buttons = zero;
    yaw_and_buttons.angles[1] = 100;
    yaw_and_buttons.buttons = 1;
    // The mask 0x42 has two bits set, one for each changed field. Skipped fields take no room, so
    // the angle is followed directly by buttons.
    EXPECT_EQ(Written([&](SizeBuffer* b) { Msg_WriteDeltaUserCommand(b, &zero, &yaw_and_buttons); }),
              (Bytes{0x42, 100, 0, 1, 0, 0}));
}

TEST(UserCommandDelta, RoundTripsRandomCommands) {
    // The fixed seed lets a failure at a given step be repeated.
    std::mt19937 rng(1234);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto random_cmd = [&](const UserCommand& base) {
        // Starting from the base keeps skipped fields equal to it, which is what leaves their mask
        // bits clear.
        UserCommand c = base;
        // Change each field with probability 1/2 so masks vary.
        if (rnd(0, 1)) c.msec = static_cast<uint8_t>(rnd(0, 255));
        if (rnd(0, 1)) c.buttons = static_cast<uint8_t>(rnd(0, 255));
        for (int16_t& a : c.angles) {
            if (rnd(0, 1)) a = static_cast<int16_t>(rnd(-32768, 32767));
        }
        if (rnd(0, 1)) c.forward_move = static_cast<int16_t>(rnd(-32768, 32767));
        if (rnd(0, 1)) c.side_move = static_cast<int16_t>(rnd(-32768, 32767));
        if (rnd(0, 1)) c.up_move = static_cast<int16_t>(rnd(-32768, 32767));
        if (rnd(0, 1)) c.impulse = static_cast<uint8_t>(rnd(0, 255));
        if (rnd(0, 1)) c.light_level = static_cast<uint8_t>(rnd(0, 255));
        return c;
    };
    // Roomy enough: the longest command takes 17 bytes, as the test above shows.
    uint8_t storage[64];
    UserCommand prev{};
    for (int i = 0; i < 20000; i++) {
        const UserCommand next = random_cmd(prev);
        SizeBuffer buf;
        SZ_Setup(&buf, storage, sizeof(storage));
        Msg_WriteDeltaUserCommand(&buf, &prev, &next);
        UserCommand back{};
        Msg_ReadDeltaUserCommand(&buf, &prev, &back);
        // Compares the whole struct at once. A field added to UserCommand is put to the test here
        // only after random_cmd varies it.
        ASSERT_EQ(std::memcmp(&back, &next, sizeof(UserCommand)), 0) << "step " << i;
        // The reader must take exactly what the writer produced; a byte more or less would shift
        // whatever follows in a real message.
        ASSERT_EQ(buf.read_pos, buf.cur_size);
        // Each command is the base of the next, so deltas are also taken against non-zero values.
        prev = next;
    }
}

// ---------------------------------------------------------------------------
// Direction table

TEST(DirectionTable, HoldsDistinctUnitVectorsWithTheFixedEntries) {
    // The index is what goes over the wire, so the order of the table matters as much as its
    // contents.
    const struct {
        int index;
        Vector3 v;
    } fixed[] = {
        {0, {-0.525731f, 0, 0.850651f}},
        {1, {-0.442863f, 0.238856f, 0.864188f}},
        {5, {0, 0, 1}},
        {161, {-0.688191f, -0.587785f, -0.425325f}},
    };
    for (const auto& f : fixed) {
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(msg_directions[f.index][k], f.v[k]) << "entry " << f.index;
        }
    }

    // Any start above 2 will do, since two unit vectors are at most 2 apart.
    double closest = 10;
    for (int i = 0; i < NUM_VERTEX_NORMALS; i++) {
        const float* a = msg_directions[i];
        // Worked out in double, so that rounding in the sum does not use up the narrow 2e-6
        // tolerance meant for the stored floats.
        const double len = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
        EXPECT_NEAR(len, 1.0, 2e-6) << "entry " << i;
        // Starting at i + 1 visits each pair once and keeps an entry from being compared with
        // itself, which would give a distance of 0.
        for (int j = i + 1; j < NUM_VERTEX_NORMALS; j++) {
            const float* b = msg_directions[j];
            const double d = std::hypot(double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]);
            closest = std::min(closest, d);
        }
    }
    // A frequency-4 geodesic sphere keeps neighbours about 0.22 apart; far
    // closer entries would mean duplicates or a broken construction.
    EXPECT_GT(closest, 0.2);

    // Every entry must survive the trip through the wire as itself.
    for (int i = 0; i < NUM_VERTEX_NORMALS; i++) {
        const Vector3 v{msg_directions[i][0], msg_directions[i][1], msg_directions[i][2]};
        const Bytes bytes = Written([&](SizeBuffer* b) { Msg_WriteDir(b, &v); });
        // A tie or a closer neighbour would change the index. The highest one, 161, still fits the
        // single byte.
        ASSERT_EQ(bytes, Bytes{static_cast<uint8_t>(i)});
    }
}

}  // namespace
