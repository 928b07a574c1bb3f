// Encoding a client's frame: the frame header, the player state as a delta
// against the frame the client last acknowledged, and the entity list as
// deltas against that frame or, for entities new to the client, against
// their baselines.
#include <algorithm>
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/server/server.h"

namespace {

// An acknowledged frame this old or older is no base: the client may no
// longer have it.
constexpr int kMaxDeltaAge = UPDATE_BACKUP - 3;
constexpr int kEndOfList = 9999;
constexpr int kFullCoordinatesEvery = 20;

int Trunc(float f) { return Msg_TruncToInt(f); }

bool SameVector(const Vector3& a, const Vector3& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

template <size_t N>
bool SameShorts(const int16_t (&a)[N], const int16_t (&b)[N]) {
    return memcmp(a, b, sizeof(a)) == 0;
}

void WriteCharVector(SizeBuffer* msg, const Vector3& v, float scale) {
    for (size_t k = 0; k < 3; ++k) Msg_WriteChar(msg, Trunc(v[k] * scale));
}

// The view weapon block: model index, then the parts whose records differ.
void WriteWeaponParts(SizeBuffer* msg, const PlayerState& from, const PlayerState& to) {
    Msg_WriteByte(msg, to.weapon_model);
    int mask = 0;
    for (int i = 0; i < MAX_MODEL_PARTS; ++i)
        if (memcmp(&from.weapon_parts[i], &to.weapon_parts[i], sizeof(ModelPart)) != 0) mask |= 1 << i;
    Msg_WriteByte(msg, mask);
    for (int i = 0; i < MAX_MODEL_PARTS; ++i) {
        if (!(mask & (1 << i))) continue;
        const ModelPart& a = from.weapon_parts[i];
        const ModelPart& b = to.weapon_parts[i];
        int skin_mask = 0;
        for (int s = 0; s < MAX_PART_SKINS; ++s)
            if (a.skins[s] != b.skins[s]) skin_mask |= 1 << s;
        int bits = 0;
        if (a.model_index != b.model_index) bits |= PS_PART_MODEL;
        if (a.flags != b.flags) bits |= PS_PART_FLAGS;
        if (skin_mask) bits |= PS_PART_SKINS;
        Msg_WriteByte(msg, bits);
        if (bits & PS_PART_MODEL) Msg_WriteByte(msg, b.model_index);
        if (bits & PS_PART_FLAGS) Msg_WriteByte(msg, b.flags);
        if (bits & PS_PART_SKINS) {
            Msg_WriteByte(msg, skin_mask);
            for (int s = 0; s < MAX_PART_SKINS; ++s)
                if (skin_mask & (1 << s)) Msg_WriteByte(msg, b.skins[s]);
        }
    }
}

void WriteRemoval(SizeBuffer* msg, int number) {
    if (number < 256) {
        Msg_WriteByte(msg, U_REMOVE);
        Msg_WriteByte(msg, number);
    } else {
        Msg_WriteByte(msg, U_REMOVE | U_MOREBITS1);
        Msg_WriteByte(msg, U_NUMBER16 >> 8);
        Msg_WriteShort(msg, number);
    }
}

}  // namespace

void SV_WritePlayerState(const SentFrame* from, const SentFrame* to, SizeBuffer* msg) {
    static const PlayerState kZero{};
    const PlayerState& ops = from ? from->ps : kZero;
    const PlayerState& ps = to->ps;
    const PlayerMoveState& om = ops.move;
    const PlayerMoveState& m = ps.move;

    int bits = PS_WEAPONINDEX;
    if (m.move_type != om.move_type) bits |= PS_M_TYPE;
    if (!SameShorts(m.origin, om.origin)) bits |= PS_M_ORIGIN;
    if (!SameShorts(m.velocity, om.velocity)) bits |= PS_M_VELOCITY;
    if (m.move_timer != om.move_timer) bits |= PS_M_TIME;
    if (m.move_flags != om.move_flags) bits |= PS_M_FLAGS;
    if (m.gravity != om.gravity) bits |= PS_M_GRAVITY;
    if (!SameShorts(m.angle_offsets, om.angle_offsets)) bits |= PS_M_DELTA_ANGLES;
    if (!SameVector(ps.view_offset, ops.view_offset)) bits |= PS_VIEWOFFSET;
    if (!SameVector(ps.view_angles, ops.view_angles)) bits |= PS_VIEWANGLES;
    if (!SameVector(ps.kick_angles, ops.kick_angles)) bits |= PS_KICKANGLES;
    for (int i = 0; i < 4; ++i)
        if (ps.blend[i] != ops.blend[i]) bits |= PS_BLEND;
    if (ps.fov != ops.fov) bits |= PS_FOV;
    if (ps.render_flags != ops.render_flags) bits |= PS_RDFLAGS;
    if (ps.weapon_frame != ops.weapon_frame) bits |= PS_WEAPONFRAME;

    Msg_WriteByte(msg, svc_playerinfo);
    Msg_WriteShort(msg, bits);

    if (bits & PS_M_TYPE) Msg_WriteByte(msg, m.move_type);
    if (bits & PS_M_ORIGIN)
        for (int16_t v : m.origin) Msg_WriteShort(msg, v);
    if (bits & PS_M_VELOCITY)
        for (int16_t v : m.velocity) Msg_WriteShort(msg, v);
    if (bits & PS_M_TIME) Msg_WriteByte(msg, m.move_timer);
    if (bits & PS_M_FLAGS) Msg_WriteByte(msg, m.move_flags);
    if (bits & PS_M_GRAVITY) Msg_WriteShort(msg, m.gravity);
    if (bits & PS_M_DELTA_ANGLES)
        for (int16_t v : m.angle_offsets) Msg_WriteShort(msg, v);
    if (bits & PS_VIEWOFFSET) {
        Msg_WriteChar(msg, Trunc(ps.view_offset[0] * 4));
        Msg_WriteChar(msg, Trunc(ps.view_offset[1] * 4));
        Msg_WriteAngle16(msg, ps.view_offset[2]);
    }
    if (bits & PS_VIEWANGLES)
        for (float a : ps.view_angles) Msg_WriteAngle16(msg, a);
    if (bits & PS_KICKANGLES) WriteCharVector(msg, ps.kick_angles, 4);
    if (bits & PS_WEAPONINDEX) WriteWeaponParts(msg, ops, ps);
    if (bits & PS_WEAPONFRAME) {
        Msg_WriteByte(msg, ps.weapon_frame);
        WriteCharVector(msg, ps.weapon_offset, 4);
        WriteCharVector(msg, ps.weapon_angles, 4);
    }
    if (bits & PS_BLEND)
        for (float b : ps.blend) Msg_WriteByte(msg, Trunc(b * 255));
    if (bits & PS_FOV) Msg_WriteByte(msg, Trunc(ps.fov));
    if (bits & PS_RDFLAGS) Msg_WriteByte(msg, ps.render_flags);

    uint32_t stats = 0;
    for (int i = 0; i < MAX_STATS; ++i)
        if (ps.stats[i] != ops.stats[i]) stats |= 1u << i;
    Msg_WriteLong(msg, static_cast<int>(stats));
    for (int i = 0; i < MAX_STATS; ++i)
        if (stats & (1u << i)) Msg_WriteShort(msg, ps.stats[i]);
}

void SV_WritePacketEntities(const SentFrame* from, const SentFrame* to, SizeBuffer* msg, int revision) {
    Msg_WriteByte(msg, svc_packetentities);
    const int old_count = from ? from->entity_count : 0;
    const bool small_allowed = sv_vars.net_origin_offset && sv_vars.net_origin_offset->value != 0;
    int old_index = 0;
    int new_index = 0;
    while (new_index < to->entity_count || old_index < old_count) {
        const EntityState* new_state = new_index < to->entity_count ? SV_FrameEntity(to, new_index) : nullptr;
        const EntityState* old_state = old_index < old_count ? SV_FrameEntity(from, old_index) : nullptr;
        const int new_number = new_state ? new_state->number : kEndOfList;
        const int old_number = old_state ? old_state->number : kEndOfList;

        if (new_number == old_number) {
            // Every 20th frame of an entity carries its full coordinates.
            const bool small = small_allowed && (new_number + sv.frame_num) % kFullCoordinatesEvery != 0;
            Msg_WriteDeltaEntity(old_state, new_state, msg, false, false, small, revision);
            ++old_index;
            ++new_index;
        } else if (new_number < old_number) {
            // New to the client: from its baseline.
            Msg_WriteDeltaEntity(&sv.baselines[new_number], new_state, msg, true, true, false, revision);
            ++new_index;
        } else {
            WriteRemoval(msg, old_number);
            ++old_index;
        }
    }
    Msg_WriteShort(msg, 0);
}

namespace {

// Where a frame's entities are written before they are known to fit.
SizeBuffer Scratch() {
    static uint8_t storage[MAX_PACKET_ENTITIES * 128];
    SizeBuffer scratch;
    SZ_Setup(&scratch, storage, sizeof storage);
    return scratch;
}

// The entities of a frame within room bytes of the message. A frame that
// would not fit (a client with no frame to start from gets every entity in
// view from its baseline at once) carries the lowest-numbered entities that
// fit and records only those, so the next frames bring the rest as new to
// the client; the whole packet would otherwise be dropped, again at every
// frame while the crowd lasts.
void WriteWhatFits(const SentFrame* base, SentFrame* frame, SizeBuffer* msg, int room, int revision) {
    SizeBuffer scratch = Scratch();
    SentFrame capped = *frame;
    const auto fits = [&](int count) {
        capped.entity_count = count;
        SZ_Reset(&scratch);
        SV_WritePacketEntities(base, &capped, &scratch, revision);
        return msg->cur_size + scratch.cur_size <= room;
    };
    if (!fits(frame->entity_count)) {
        // The most entities that fit: entities the client holds cost only
        // their changes and new ones their whole state, so the size does not
        // follow the count closely enough to estimate; halving finds it in a
        // few writes.
        int fitting = 0;
        int over = frame->entity_count;
        while (over - fitting > 1) {
            const int middle = fitting + (over - fitting) / 2;
            (fits(middle) ? fitting : over) = middle;
        }
        fits(fitting);
    }
    frame->entity_count = capped.entity_count;
    SZ_Append(msg, scratch.data, scratch.cur_size);
}

// The smallest entity budget a crowded frame is cut down to.
constexpr int kLeastEntityBudget = 64;
// What an entity new to the client may cost, for raising the budget: its
// whole state from the baseline.
constexpr int kBytesPerHeldEntity = 48;

// The entities of a frame, written so that the frame fits limit bytes: a
// frame that would not fit carries fewer entities (the client's budget
// shrinks), and the frame records what was sent so later deltas start from
// it. The unreliable data that no longer fits behind the frame is dropped.
// A later frame the budget cut that leaves room raises it by what the room
// holds at a generous size per entity, so the entities held back arrive over
// the next frames (a burst's pieces after a crowded sign-on).
void WriteWithinBudget(ClientSlot* slot, const SentFrame* base, SentFrame* frame, SizeBuffer* msg, int limit) {
    SizeBuffer scratch = Scratch();
    SentFrame capped = *frame;
    bool lowered = false;
    for (;;) {
        const int budget = slot->entity_budget > 0 ? slot->entity_budget : frame->entity_count;
        capped.entity_count = std::min(frame->entity_count, budget);
        SZ_Reset(&scratch);
        SV_WritePacketEntities(base, &capped, &scratch, slot->version);
        if (msg->cur_size + scratch.cur_size <= limit || budget <= kLeastEntityBudget) break;
        slot->entity_budget = std::max(kLeastEntityBudget, budget - 1 - scratch.cur_size / 12);
        lowered = true;
    }
    if (msg->cur_size + scratch.cur_size > msg->max_size) {
        // Even the least budget does not fit the packet (a client with no
        // frame to start from gets its entities from their baselines): this
        // frame carries what fits and the next ones bring the rest.
        SZ_Reset(&slot->datagram);
        WriteWhatFits(base, frame, msg, msg->max_size, slot->version);
        return;
    }
    const bool cut = capped.entity_count < frame->entity_count;
    frame->entity_count = capped.entity_count;
    SZ_Append(msg, scratch.data, scratch.cur_size);
    if (msg->cur_size + slot->datagram.cur_size > limit) SZ_Reset(&slot->datagram);
    const int room = limit - msg->cur_size;
    if (cut && !lowered && room >= kBytesPerHeldEntity) slot->entity_budget += room / kBytesPerHeldEntity;
}

}  // namespace

void SV_WriteFrameToClient(ClientSlot* slot, SizeBuffer* msg) {
    SentFrame* frame = &slot->frames[sv.frame_num & UPDATE_MASK];
    const SentFrame* base = nullptr;
    int base_number = -1;
    const int last = slot->last_frame;
    // The client names the frame it has; a number from the future, one too
    // old, or one whose entities the ring has since overwritten is no base.
    if (last > 0 && last <= sv.frame_num && sv.frame_num - last < kMaxDeltaAge) {
        const SentFrame* candidate = &slot->frames[last & UPDATE_MASK];
        const int moved = SV_RingDistance(candidate->first_entity, svs.next_client_entities);
        if (moved <= svs.num_client_entities) {
            base = candidate;
            base_number = last;
        }
    }

    Msg_WriteByte(msg, svc_frame);
    Msg_WriteLong(msg, sv.frame_num);
    Msg_WriteLong(msg, base_number);
    Msg_WriteByte(msg, slot->suppress_count);
    slot->suppress_count = 0;
    Msg_WriteByte(msg, frame->area_bytes);
    SZ_Append(msg, frame->area_bits, frame->area_bytes);

    SV_WritePlayerState(base, frame, msg);
    const int limit = engine_patch_record.limits.frame_bytes;
    if (limit <= 0) {
        // Room is left for the sounds and effects that ride behind the frame.
        const int room = msg->max_size - (slot->datagram.overflowed ? 0 : slot->datagram.cur_size);
        WriteWhatFits(base, frame, msg, room, slot->version);
        return;
    }
    WriteWithinBudget(slot, base, frame, msg, limit);
}
