// Entity-state delta encoding: a 1-4 byte change mask, the entity number,
// then only the changed fields, each in the smallest width that holds it.
// The writer and the reader walk one shared field table, so the two ends
// cannot drift apart.
#pragma once

#include <cstdint>

#include "shared/entity_state.h"
#include "engine/foundation/msg.h"

enum ENTITY_DELTA_BITS : uint32_t {
    U_ORIGIN1 = 0x00000001,       // origin x
    U_ORIGIN2 = 0x00000002,       // origin y
    U_ANGLE2 = 0x00000004,        // yaw
    U_ANGLE3 = 0x00000008,        // roll
    U_FRAME8 = 0x00000010,
    U_SMALL_ORIGIN = 0x00000020,  // origin components sent as small deltas
    U_REMOVE = 0x00000040,        // entity leaves the frame (frame encoder only)
    U_MOREBITS1 = 0x00000080,     // a second mask byte follows
    U_NUMBER16 = 0x00000100,
    U_ORIGIN3 = 0x00000200,       // origin z
    U_ANGLE1 = 0x00000400,        // pitch
    U_MODEL = 0x00000800,
    U_RENDERFX8 = 0x00001000,     // render flags and light flags, byte width
    U_EVENT = 0x00002000,
    U_EFFECTS8 = 0x00004000,
    U_MOREBITS2 = 0x00008000,     // a third mask byte follows
    U_SKIN8 = 0x00010000,
    U_FRAME16 = 0x00020000,
    U_RENDERFX16 = 0x00040000,    // render flags and light flags, 16-bit width
    U_EFFECTS16 = 0x00080000,
    U_SOUND16 = 0x00100000,
    U_PART3_MODEL = 0x00200000,   // part 3 model index (segmented model, newer receivers)
    U_RESERVED = 0x00400000,
    U_MOREBITS3 = 0x00800000,     // a fourth mask byte follows
    U_OLDORIGIN = 0x01000000,
    U_SKIN16 = 0x02000000,
    U_SOUND8 = 0x04000000,
    U_SOLID = 0x08000000,
    U_PART_COUNT = 0x10000000,
    U_PARTS = 0x20000000,
    U_LIGHTS = 0x40000000,        // light-source references
    U_SCALE = 0x80000000,
};

// Receiver revisions the writer distinguishes.
constexpr int DELTA_REVISION_BASELINE = 100;  // baselines and demos
constexpr int DELTA_REVISION_PART3 = 114;     // first revision told only part 3 of a segmented model

// Appends the delta from `from` to `to`, or nothing when nothing changed and
// `force` is clear. `is_new` makes the old origin travel; `small_origin`
// allows one-byte origin deltas for short moves. A `to` number outside
// 1 .. MAX_EDICTS - 1 is a fatal error (the server built a broken frame).
void Msg_WriteDeltaEntity(const EntityState* from, const EntityState* to, SizeBuffer* msg,
                          bool force, bool is_new, bool small_origin, int revision);

// Reads a delta header: the change mask into `bits` and the entity number as
// the result. The number is unchecked (the caller compares it against its
// limits); a header cut short by the end of the message, or a message
// already read past its end, gives -1.
int Msg_ReadEntityBits(SizeBuffer* msg, uint32_t* bits);

// Called for every light reference the reader takes in, so the receiver can
// fill the slot's position, colour and strength from its light-source table.
// `source_index` comes from the wire (0 .. 1022): check it before use.
using EntityLightFill = void (*)(EntityLightBlock* block, int slot, int source_index);

// Applies one delta body onto a copy of `from` (`to` may be `from`): sets the
// number, moves the previous origin into the old origin, reads the fields the
// mask announces, clears the event when it is absent. Reads never leave the
// message; check Msg_ReadPastEnd afterwards. Single-byte fields come back in
// 0 .. 255 even from a broken message; `part_count` is wire data (0 .. 255),
// not bounded by MAX_MODEL_PARTS.
void Msg_ReadDeltaEntity(SizeBuffer* msg, const EntityState* from, EntityState* to, int number,
                         uint32_t bits, EntityLightFill fill_light = nullptr);
