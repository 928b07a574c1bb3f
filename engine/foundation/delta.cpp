// Entity-state delta encoding.
//
// The change mask is built by comparing the two states (EntityDeltaBits);
// the fields then follow in the order of `delta_fields`, which both the writer
// and the reader walk.
#include "engine/foundation/delta.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/common.h"

namespace {

// Each kind has one case in WriteField and a matching one in ReadField. The two must agree on
// size, because the stream carries no field markers: a case that read one byte too few would shift
// every field after it.
enum class DeltaKind : uint8_t {
    Byte,         // one byte; read back unsigned
    ByteOrShort,  // byte under bit_a, 16 bits under bit_b (the writer sets one)
    Width,        // bit_a alone byte, bit_b alone 16 bits, both 32 bits
    UShort,       // 16 bits, read back unsigned
    Origin,       // one coordinate, or a small delta byte under U_SMALL_ORIGIN
    Angle,        // one byte angle
    Position,     // three coordinates
    Parts,        // the changed model parts
    Part3Model,   // part 3's model index as a byte
    Scale,        // (scale + 1) * 127 as a byte
    Lights,       // light-source references, three 10-bit fields
};

// One row of the wire table. The row is present in a message when the change mask holds either of
// its bits, and its kind decides which of the members below are used.
struct DeltaField {
    DeltaKind kind;
    uint32_t bit_a;
    // Zero for rows with a single bit, so that testing bit_a | bit_b against the mask works the
    // same for every row.
    uint32_t bit_b;
    // Null in rows made by Vec or Whole, so only kinds that work on an integer field may
    // dereference it. vec_member is likewise null outside Vec rows.
    int32_t EntityState::*int_member;
    Vector3 EntityState::*vec_member;
    int axis;
    bool unsigned16;          // a 16-bit form is read back as 0 .. 65535
    bool clear_when_absent;   // the reader zeroes the field when its bit is absent
};

constexpr DeltaField Int(DeltaKind kind, uint32_t a, uint32_t b, int32_t EntityState::*member,
                         bool unsigned16 = false, bool clear_when_absent = false) {
    return {kind, a, b, member, nullptr, 0, unsigned16, clear_when_absent};
}

constexpr DeltaField Vec(DeltaKind kind, uint32_t bit, Vector3 EntityState::*member, int axis) {
    return {kind, bit, 0, nullptr, member, axis, false, false};
}

// For kinds whose cases name their EntityState fields directly; both member pointers stay null and
// must not be used there.
constexpr DeltaField Whole(DeltaKind kind, uint32_t bit) {
    return {kind, bit, 0, nullptr, nullptr, 0, false, false};
}

// Wire order of the fields after the number.
constexpr DeltaField delta_fields[] = {
    Int(DeltaKind::Byte, U_MODEL, 0, &EntityState::model_index),
    Int(DeltaKind::Byte, U_PART_COUNT, 0, &EntityState::part_count),
    Whole(DeltaKind::Parts, U_PARTS),
    Whole(DeltaKind::Part3Model, U_PART3_MODEL),
    Int(DeltaKind::ByteOrShort, U_FRAME8, U_FRAME16, &EntityState::frame, true),
    Int(DeltaKind::Width, U_SKIN8, U_SKIN16, &EntityState::skin, true),
    Int(DeltaKind::Width, U_EFFECTS8, U_EFFECTS16, &EntityState::effects),
    Int(DeltaKind::Width, U_RENDERFX8, U_RENDERFX16, &EntityState::render_flags),
    Int(DeltaKind::Width, U_RENDERFX8, U_RENDERFX16, &EntityState::light_flags),
    Vec(DeltaKind::Origin, U_ORIGIN1, &EntityState::origin, 0),
    Vec(DeltaKind::Origin, U_ORIGIN2, &EntityState::origin, 1),
    Vec(DeltaKind::Origin, U_ORIGIN3, &EntityState::origin, 2),
    Vec(DeltaKind::Angle, U_ANGLE1, &EntityState::angles, 0),
    Vec(DeltaKind::Angle, U_ANGLE2, &EntityState::angles, 1),
    Vec(DeltaKind::Angle, U_ANGLE3, &EntityState::angles, 2),
    Vec(DeltaKind::Position, U_OLDORIGIN, &EntityState::old_origin, 0),
    Int(DeltaKind::ByteOrShort, U_SOUND8, U_SOUND16, &EntityState::sound, true),
    Int(DeltaKind::Byte, U_EVENT, 0, &EntityState::event, false, true),
    Int(DeltaKind::UShort, U_SOLID, 0, &EntityState::solid),
    Whole(DeltaKind::Scale, U_SCALE),
    Whole(DeltaKind::Lights, U_LIGHTS),
};

// Width bits for a flag word or skin: byte below 256, 16 bits below
// `short_limit`, else both bits (32 bits). The test is unsigned, so a value
// with high bits set (a negative int) always takes the 32-bit form instead of
// being cut to its low byte.
uint32_t WidthBits(int32_t value, uint32_t byte_bit, uint32_t short_bit, uint32_t short_limit) {
    const auto v = static_cast<uint32_t>(value);
    // With a limit of 32768, 200 gives the byte bit, 300 the 16-bit bit and 40000 both. Skin
    // passes 65536 instead, because its row is read back unsigned, so 40000 still fits its 16-bit
    // form.
    if (v < 256) {
        return byte_bit;
    }
    if (v < short_limit) {
        return short_bit;
    }
    return byte_bit | short_bit;
}

// Compares raw bytes, so a difference in any member counts, including members that WriteParts
// never sends.
bool PartDiffers(const ModelPart& a, const ModelPart& b) {
    return std::memcmp(&a, &b, sizeof(ModelPart)) != 0;
}

// Builds the mask that decides which rows of delta_fields are written. It covers content only: the
// entity number's width and the U_MOREBITS flags are added later by Msg_WriteDeltaEntity.
uint32_t EntityDeltaBits(const EntityState* from, const EntityState* to, bool is_new,
                         bool small_origin, int revision) {
    uint32_t bits = 0;
    if (to->origin[0] != from->origin[0]) bits |= U_ORIGIN1;
    if (to->origin[1] != from->origin[1]) bits |= U_ORIGIN2;
    if (to->origin[2] != from->origin[2]) bits |= U_ORIGIN3;
    if (small_origin && (bits & (U_ORIGIN1 | U_ORIGIN2 | U_ORIGIN3))) {
        const float dx = to->origin[0] - from->origin[0];
        const float dy = to->origin[1] - from->origin[1];
        const float dz = to->origin[2] - from->origin[2];
        // The test is on the squared length of the whole move, since one flag switches all three
        // axes to the byte form. A move of (10, 20, 20) gives 900, below 1024, and is small; (20,
        // 20, 20) gives 1200 and is sent as full coordinates. Staying under 32 units keeps each
        // axis within what a byte of quarter units around 128 can hold.
        if (dx * dx + dy * dy + dz * dz < 32.0f * 32.0f) {
            bits |= U_SMALL_ORIGIN;
        }
    }

    if (to->angles[0] != from->angles[0]) bits |= U_ANGLE1;
    if (to->angles[1] != from->angles[1]) bits |= U_ANGLE2;
    if (to->angles[2] != from->angles[2]) bits |= U_ANGLE3;

    if (to->skin != from->skin) {
        bits |= WidthBits(to->skin, U_SKIN8, U_SKIN16, 65536);
    }
    if (to->frame != from->frame) {
        bits |= to->frame < 256 ? U_FRAME8 : U_FRAME16;
    }
    if (to->effects != from->effects) {
        // The effects row is read back signed, so 16 bits are used only below 32768, where the
        // signed and unsigned readings agree.
        bits |= WidthBits(to->effects, U_EFFECTS8, U_EFFECTS16, 32768);
    }
    // Render flags and light flags share one width, so when either changes
    // the width must hold both values: sizing it by the changed word alone
    // would cut the unchanged one on the wire.
    if (to->render_flags != from->render_flags || to->light_flags != from->light_flags) {
        // The two results are combined with OR, which can only widen the form. Render flags of 5
        // ask for a byte and light flags of 300 for 16 bits; together both bits are set, and both
        // words go out as 32 bits.
        bits |= WidthBits(to->render_flags, U_RENDERFX8, U_RENDERFX16, 32768);
        bits |= WidthBits(to->light_flags, U_RENDERFX8, U_RENDERFX16, 32768);
    }

    if (to->solid != from->solid) bits |= U_SOLID;
    // The event is one-frame: sent whenever set, never compared.
    if (to->event != 0) bits |= U_EVENT;
    if (to->model_index != from->model_index) bits |= U_MODEL;

    // Segmented models at newer revisions take the other branch and send neither the part count
    // nor the parts block; of their parts, only part 3's model index can go out.
    if (to->model_index != SEGMENTED_MODEL_INDEX || revision < DELTA_REVISION_PART3) {
        if (to->part_count != from->part_count) {
            bits |= U_PART_COUNT;
        }
        if (std::memcmp(from->parts, to->parts, sizeof(to->parts)) != 0) {
            bits |= U_PARTS;
        }
    } else {
        const int32_t now = to->parts[3].model_index;
        const int32_t before = from->parts[3].model_index;
        // Sent on every delta while part 3 holds the segmented index, even if unchanged, and once
        // more when it changes away from it. A change between two other indices sets no bit.
        if (now == SEGMENTED_MODEL_INDEX || (before == SEGMENTED_MODEL_INDEX && now != before)) {
            bits |= U_PART3_MODEL;
        }
    }

    if (to->sound != from->sound) {
        bits |= to->sound > 255 ? U_SOUND16 : U_SOUND8;
    }
    // Without this bit the reader uses the entity's previous origin as old_origin. A new entity
    // and a beam therefore send theirs explicitly, whether or not it changed, so such an entity
    // never has an empty mask.
    if (is_new || (to->render_flags & RF_BEAM)) {
        bits |= U_OLDORIGIN;
    }
    if (std::memcmp(&from->lights, &to->lights, sizeof(EntityLightBlock)) != 0) {
        bits |= U_LIGHTS;
    }
    if (to->scale != from->scale) {
        bits |= U_SCALE;
    }
    return bits;
}

// Layout: a byte with one bit per part, then for each marked part a byte telling which members
// follow, then those members. Both the part mask and the skin mask are single bytes, so neither
// MAX_MODEL_PARTS nor MAX_PART_SKINS can exceed 8 without changing the format.
void WriteParts(SizeBuffer* msg, const EntityState* from, const EntityState* to) {
    int changed = 0;
    for (int i = 0; i < MAX_MODEL_PARTS; i++) {
        if (PartDiffers(from->parts[i], to->parts[i])) {
            changed |= 1 << i;
        }
    }
    Msg_WriteByte(msg, changed);
    for (int i = 0; i < MAX_MODEL_PARTS; i++) {
        if (!(changed & (1 << i))) {
            continue;
        }
        const ModelPart& a = from->parts[i];
        const ModelPart& b = to->parts[i];
        int skin_mask = 0;
        for (int j = 0; j < MAX_PART_SKINS; j++) {
            if (a.skins[j] != b.skins[j]) {
                skin_mask |= 1 << j;
            }
        }
        // A part that differs only in its game-side data gets a change byte of 0.
        const int what = (a.model_index != b.model_index ? 1 : 0) | (a.flags != b.flags ? 2 : 0) |
                         (skin_mask ? 4 : 0);
        Msg_WriteByte(msg, what);
        if (what & 1) Msg_WriteByte(msg, b.model_index);
        if (what & 2) Msg_WriteByte(msg, b.flags);
        if (what & 4) {
            Msg_WriteByte(msg, skin_mask);
            for (int j = 0; j < MAX_PART_SKINS; j++) {
                if (skin_mask & (1 << j)) {
                    Msg_WriteByte(msg, b.skins[j]);
                }
            }
        }
    }
}

// Mirrors WriteParts step by step. The target already holds the old state, so parts, members and
// skins whose bits are clear keep their previous values.
void ReadParts(SizeBuffer* msg, EntityState* to) {
    const int changed = Msg_ReadByte(msg) & 0xFF;
    for (int i = 0; i < MAX_MODEL_PARTS; i++) {
        if (!(changed & (1 << i))) {
            continue;
        }
        ModelPart& part = to->parts[i];
        // Must be read for every marked part, even when it turns out to be 0, or the next part
        // would start at the wrong byte.
        const int what = Msg_ReadByte(msg) & 0xFF;
        if (what & 1) part.model_index = Msg_ReadByte(msg) & 0xFF;
        if (what & 2) part.flags = static_cast<uint8_t>(Msg_ReadByte(msg));
        if (what & 4) {
            const int skin_mask = Msg_ReadByte(msg) & 0xFF;
            for (int j = 0; j < MAX_PART_SKINS; j++) {
                if (skin_mask & (1 << j)) {
                    part.skins[j] = static_cast<uint8_t>(Msg_ReadByte(msg));
                }
            }
        }
    }
}

// Up to three light-source indices, each + 1 in its own 10-bit field, lowest
// first; a zero field ends the list.
uint32_t PackLightRefs(const EntityLightBlock& lights) {
    // A negative count packs as an empty list. Three fields of 10 bits use 30 of the 32 bits, so a
    // larger MAX_ENTITY_LIGHTS would not fit this word.
    const int count = std::clamp(lights.count, 0, MAX_ENTITY_LIGHTS);
    uint32_t packed = 0;
    for (int i = 0; i < count; i++) {
        // Indices 4 and 9 pack as 5 | (10 << 10) = 10245. Indices from 0 to 1022 can be carried;
        // 1023 + 1 would wrap to the zero that ends the list.
        packed |= ((static_cast<uint32_t>(lights.source[i]) + 1) & 0x3FF) << (10 * i);
    }
    return packed;
}

// Reverses PackLightRefs: 10245 yields 4, then 9, then a zero field, so the count becomes 2. Only
// indices travel on the wire, and the optional fill callback is given each slot and index as it is
// stored. Source slots past the new count are left as they were.
void UnpackLightRefs(uint32_t packed, EntityLightBlock* lights, EntityLightFill fill) {
    int count = 0;
    for (int i = 0; i < MAX_ENTITY_LIGHTS; i++) {
        const int field = static_cast<int>((packed >> (10 * i)) & 0x3FF);
        if (field == 0) {
            break;
        }
        lights->source[i] = field - 1;
        if (fill) {
            fill(lights, i, field - 1);
        }
        count++;
    }
    lights->count = count;
}

// Called only when one of the row's bits is set, so the final else branches can take the remaining
// 16-bit form without testing its bit.
void WriteField(SizeBuffer* msg, const DeltaField& f, uint32_t bits, const EntityState* from,
                const EntityState* to) {
    switch (f.kind) {
    case DeltaKind::Byte:
        Msg_WriteByte(msg, to->*f.int_member);
        break;
    case DeltaKind::ByteOrShort:
        if (bits & f.bit_a) {
            Msg_WriteByte(msg, to->*f.int_member);
        } else {
            Msg_WriteShort(msg, to->*f.int_member);
        }
        break;
    case DeltaKind::Width:
        // Both bits together mean 32 bits, so this must be tested before either bit alone; the
        // reader uses the same order.
        if ((bits & f.bit_a) && (bits & f.bit_b)) {
            Msg_WriteLong(msg, to->*f.int_member);
        } else if (bits & f.bit_a) {
            Msg_WriteByte(msg, to->*f.int_member);
        } else {
            Msg_WriteShort(msg, to->*f.int_member);
        }
        break;
    case DeltaKind::UShort:
        Msg_WriteShort(msg, to->*f.int_member);
        break;
    case DeltaKind::Origin:
        if (bits & U_SMALL_ORIGIN) {
            // The delta is relative to `from`, so the reader must start from the same state. A
            // move of 2.5 units is sent as 2.5 * 4 + 128 = 138, which is read back as (138 - 128)
            // * 0.25 = 2.5.
            const float delta = (to->*f.vec_member)[f.axis] - (from->*f.vec_member)[f.axis];
            Msg_WriteByte(msg, std::clamp(Msg_TruncToInt(delta * 4.0f + 128.0f), 0, 255));
        } else {
            Msg_WriteCoord(msg, (to->*f.vec_member)[f.axis]);
        }
        break;
    case DeltaKind::Angle:
        Msg_WriteAngle(msg, (to->*f.vec_member)[f.axis]);
        break;
    case DeltaKind::Position:
        Msg_WritePos(msg, to->*f.vec_member);
        break;
    case DeltaKind::Parts:
        WriteParts(msg, from, to);
        break;
    case DeltaKind::Part3Model:
        Msg_WriteByte(msg, to->parts[3].model_index);
        break;
    case DeltaKind::Scale:
        // A scale of 0 is sent as 127 and a scale of 1 as 254. The byte covers -1 to just above 1,
        // and values outside are clamped to the nearest end rather than wrapping.
        Msg_WriteByte(msg, std::clamp(Msg_TruncToInt((to->scale + 1.0f) * 127.0f), 0, 255));
        break;
    case DeltaKind::Lights:
        Msg_WriteLong(msg, static_cast<int>(PackLightRefs(to->lights)));
        break;
    }
}

// The same 16 bits, 0xFFFF, come back as 65535 for an unsigned row; other rows keep the value as
// Msg_ReadShort returns it.
int ReadSixteen(SizeBuffer* msg, bool unsigned16) {
    const int v = Msg_ReadShort(msg);
    return unsigned16 ? (v & 0xFFFF) : v;
}

// Changes only the field named by the row, in a state that Msg_ReadDeltaEntity has already filled
// from the old one.
void ReadField(SizeBuffer* msg, const DeltaField& f, uint32_t bits, EntityState* to,
               EntityLightFill fill) {
    switch (f.kind) {
    case DeltaKind::Byte:
        to->*f.int_member = Msg_ReadByte(msg) & 0xFF;
        break;
    case DeltaKind::ByteOrShort:
        if (bits & f.bit_a) to->*f.int_member = Msg_ReadByte(msg) & 0xFF;
        if (bits & f.bit_b) to->*f.int_member = ReadSixteen(msg, f.unsigned16);
        break;
    case DeltaKind::Width:
        if ((bits & f.bit_a) && (bits & f.bit_b)) {
            to->*f.int_member = Msg_ReadLong(msg);
        } else if (bits & f.bit_a) {
            to->*f.int_member = Msg_ReadByte(msg) & 0xFF;
        } else {
            to->*f.int_member = ReadSixteen(msg, f.unsigned16);
        }
        break;
    case DeltaKind::UShort:
        to->*f.int_member = Msg_ReadShort(msg) & 0xFFFF;
        break;
    case DeltaKind::Origin:
        // The byte is added to the coordinate already in `to`, which is still the old origin at
        // this point. Assigning instead of adding would place the entity near the world origin.
        if (bits & U_SMALL_ORIGIN) {
            const int b = Msg_ReadByte(msg) & 0xFF;
            (to->*f.vec_member)[f.axis] += static_cast<float>(b - 128) * 0.25f;
        } else {
            (to->*f.vec_member)[f.axis] = Msg_ReadCoord(msg);
        }
        break;
    case DeltaKind::Angle:
        (to->*f.vec_member)[f.axis] = Msg_ReadAngle(msg);
        break;
    case DeltaKind::Position:
        Msg_ReadPos(msg, to->*f.vec_member);
        break;
    case DeltaKind::Parts:
        ReadParts(msg, to);
        break;
    case DeltaKind::Part3Model:
        to->parts[3].model_index = Msg_ReadByte(msg) & 0xFF;
        break;
    case DeltaKind::Scale:
        to->scale = static_cast<float>(Msg_ReadByte(msg) & 0xFF) / 127.0f - 1.0f;
        break;
    case DeltaKind::Lights:
        UnpackLightRefs(static_cast<uint32_t>(Msg_ReadLong(msg)), &to->lights, fill);
        break;
    }
}

}  // namespace

// Writes mask, number and changed fields, in that order. With no changes it writes nothing unless
// `force` is set; a forced empty delta is just the mask and the number. Valid numbers run from 1
// to MAX_EDICTS - 1.
void Msg_WriteDeltaEntity(const EntityState* from, const EntityState* to, SizeBuffer* msg,
                          bool force, bool is_new, bool small_origin, int revision) {
    if (to->number < 1) {
        Com_RaiseError(ERROR_FATAL, "Unset entity number");
    }
    if (to->number >= MAX_EDICTS) {
        Com_RaiseError(ERROR_FATAL, "Entity number >= MAX_EDICTS");
    }

    uint32_t bits = EntityDeltaBits(from, to, is_new, small_origin, revision);
    if (bits == 0 && !force) {
        return;
    }
    // The number's width is not a change: an unchanged entity above 255
    // writes nothing, like any other.
    if (to->number >= 256) {
        bits |= U_NUMBER16;
    }

    // This comes after U_NUMBER16 is added, since that bit can itself call for another mask byte.
    // When a high byte is needed, the flags for all lower ones are set too, even if those bytes
    // carry no change, because the reader finds each further byte through these flags.
    if (bits & 0xFF000000u) {
        bits |= U_MOREBITS3 | U_MOREBITS2 | U_MOREBITS1;
    } else if (bits & 0x00FF0000u) {
        bits |= U_MOREBITS2 | U_MOREBITS1;
    } else if (bits & 0x0000FF00u) {
        bits |= U_MOREBITS1;
    }
    Msg_WriteByte(msg, static_cast<int>(bits & 0xFF));
    if (bits & U_MOREBITS1) Msg_WriteByte(msg, static_cast<int>((bits >> 8) & 0xFF));
    if (bits & U_MOREBITS2) Msg_WriteByte(msg, static_cast<int>((bits >> 16) & 0xFF));
    if (bits & U_MOREBITS3) Msg_WriteByte(msg, static_cast<int>((bits >> 24) & 0xFF));

    if (bits & U_NUMBER16) {
        Msg_WriteShort(msg, to->number);
    } else {
        Msg_WriteByte(msg, to->number);
    }

    for (const DeltaField& f : delta_fields) {
        if (bits & (f.bit_a | f.bit_b)) {
            WriteField(msg, f, bits, from, to);
        }
    }
}

// Reads the header that Msg_WriteDeltaEntity puts before the fields. The caller passes the
// returned number and mask on to Msg_ReadDeltaEntity.
int Msg_ReadEntityBits(SizeBuffer* msg, uint32_t* bits) {
    uint32_t b = static_cast<uint32_t>(Msg_ReadByte(msg)) & 0xFF;
    // Each test looks at the mask gathered so far, so the bytes must be read in this order, lowest
    // first.
    if (b & U_MOREBITS1) b |= (static_cast<uint32_t>(Msg_ReadByte(msg)) & 0xFF) << 8;
    if (b & U_MOREBITS2) b |= (static_cast<uint32_t>(Msg_ReadByte(msg)) & 0xFF) << 16;
    if (b & U_MOREBITS3) b |= (static_cast<uint32_t>(Msg_ReadByte(msg)) & 0xFF) << 24;
    const int number = (b & U_NUMBER16) ? (Msg_ReadShort(msg) & 0xFFFF) : Msg_ReadByte(msg);
    *bits = b;
    // Checked once, after all header reads. On -1 the mask has still been stored but may be built
    // from data past the end, so the caller must test the number before using it.
    return Msg_ReadPastEnd(msg) ? -1 : number;
}

// Rebuilds a state by copying the old one and applying the fields marked in `bits`. The header
// must already have been consumed by Msg_ReadEntityBits.
void Msg_ReadDeltaEntity(SizeBuffer* msg, const EntityState* from, EntityState* to, int number,
                         uint32_t bits, EntityLightFill fill_light) {
    // The two may be the same object, in which case the state is updated in place and needs no
    // copy.
    if (to != from) {
        *to = *from;
    }
    to->number = number;
    // Must come before the loop, while origin still holds the previous position. If U_OLDORIGIN is
    // set, the Position row then replaces this default with the sent value.
    to->old_origin = to->origin;

    for (const DeltaField& f : delta_fields) {
        if (bits & (f.bit_a | f.bit_b)) {
            ReadField(msg, f, bits, to, fill_light);
        } else if (f.clear_when_absent) {
            // Applies to the event row: an event of 3 copied from the old state becomes 0 when the
            // message carries none, so it does not repeat on later frames.
            to->*f.int_member = 0;
        }
    }
}
