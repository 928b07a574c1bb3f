// Frame parsing: the frame header, the player state and the entity list of
// each svc_frame, read into the frame ring and the entity records.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/client/client.h"
#include "shared/entity_events.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/foundation/net_patch.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/foundation/common.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/entity_effects.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/entities/cl_frame.h"

namespace {

// Must stay above any entity number the parser accepts: the merge in CL_ParsePacketEntities copies
// old entities while old_number is below the number just read, so this value is what stops it once
// the old list has run out.
constexpr int kNoOldEntity = 99999;

// The cvar pointer may still be null, which counts as 0. The callers read the value as levels:
// TraceKind prints from 2 upward, while the frame and entity traces want exactly 3.
float ShowNet() { return cl_vars.shownet ? cl_vars.shownet->value : 0; }

// Fills one light reference from the level's light-source table. A
// reference past the records the level has is refused: nothing is copied
// and the slot's data stays zero.
void FillLight(EntityLightBlock* block, int slot, int source_index) {
    if (slot < 0 || slot >= MAX_ENTITY_LIGHTS) return;
    if (source_index < 0 || source_index >= cl.light_source_count) {
        block->origin[slot] = {0, 0, 0};
        block->colour[slot] = {0, 0, 0};
        block->strength[slot] = 0;
        block->style[slot] = 0;
        return;
    }
    const LightSource& source = cl.light_sources[source_index];
    block->origin[slot] = {source.values[0], source.values[1], source.values[2]};
    block->colour[slot] = {source.values[3], source.values[4], source.values[5]};
    block->strength[slot] = source.value;
    block->style[slot] = source.style;
}

// Updates the parts in place from nested change masks: one byte picks the parts, one byte per
// picked part picks its fields, and a third picks skins. Anything not mentioned keeps its value,
// so the caller must pass parts already filled from the older state. For example the bytes 0x02,
// 0x05, 7, 0x01, 3 set part 1's model_index to 7 and its skins[0] to 3.
void ReadModelParts(SizeBuffer* msg, ModelPart* parts) {
    const int changed = Msg_ReadByte(msg) & 0xFF;
    for (int i = 0; i < MAX_MODEL_PARTS; ++i) {
        if (!(changed & (1 << i))) continue;
        ModelPart& part = parts[i];
        const int what = Msg_ReadByte(msg) & 0xFF;
        if (what & 1) part.model_index = Msg_ReadByte(msg) & 0xFF;
        if (what & 2) part.flags = static_cast<uint8_t>(Msg_ReadByte(msg));
        if (what & 4) {
            const int skin_mask = Msg_ReadByte(msg) & 0xFF;
            for (int j = 0; j < MAX_PART_SKINS; ++j) {
                if (skin_mask & (1 << j)) part.skins[j] = static_cast<uint8_t>(Msg_ReadByte(msg));
            }
        }
    }
}

// Tests each axis by itself, not the true distance: a move of 400 on all three axes does not
// count, a move of 513 on one axis does.
bool MoreThan512(const Vector3& a, const Vector3& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(a[i] - b[i]) > 512.0f) return true;
    }
    return false;
}

// Appends one entity to the frame being built and brings its ClientEntity record up to date. Kept,
// changed and newly entered entities all go through here, which keeps the frame's entities
// contiguous in the parse ring, counted from first_entity.
void StoreEntityDelta(SizeBuffer* msg, ClientFrame* frame, int number, const EntityState* old, uint32_t bits) {
    // The old state may live in the record about to be written; read from a copy.
    const EntityState from = *old;
    // parse_entities is a running total that is masked only when used as an index. CL_ParseFrame
    // relies on this when it subtracts an old first_entity to learn how many entities were written
    // since.
    EntityState* state = &cl.parse_ring[cl.parse_entities & CL_ParseRingMask()];
    cl.parse_entities++;
    frame->entity_count++;
    CL_ReadEntityDelta(msg, &from, state, number, bits);

    ClientEntity* ent = &cl_entities[number];
    const bool parts_changed =
        state->part_count > 0 && memcmp(state->parts, ent->current.parts, sizeof(state->parts)) != 0;
    // A change of model or parts, a jump of more than 512 units or a teleport event must not be
    // blended over. This has to be decided while ent->current still holds the last state, that is,
    // before the assignment at the end.
    if (state->model_index != ent->current.model_index || parts_changed ||
        MoreThan512(state->origin, ent->current.origin) || state->event == EVENT_TELEPORT ||
        state->event == EVENT_TRAIN_TELEPORT) {
        // Makes the next test fail on purpose, so the entity is treated as if it had been absent
        // from the previous frame.
        ent->server_frame_seen = -99;
    }

    if (ent->server_frame_seen != frame->server_frame - 1) {
        // Absent last frame: nothing to interpolate from.
        ent->trail_count = 1024;
        // With no usable earlier state, the new one serves as both ends of the interpolation and
        // only the start position differs: old_origin as sent, or the entity's own origin for a
        // train teleport, which leaves no movement to blend.
        ent->previous = *state;
        const Vector3 start = state->event == EVENT_TRAIN_TELEPORT ? state->origin : state->old_origin;
        ent->previous.origin = start;
        ent->lerp_origin = start;
    } else {
        ent->previous = ent->current;
    }
    ent->server_frame_seen = frame->server_frame;
    ent->current = *state;
}

void TraceKind(const SizeBuffer* msg, int kind) {
    // The range test protects the name table, since kind comes straight from the message.
    if (ShowNet() < 2 || kind < 0 || kind > 255) return;
    const char* name = SVC_KIND_NAMES[static_cast<size_t>(kind)];
    // The kind byte has already been consumed, so its own offset is one before the read position.
    Com_Print("%3i:%s\n", msg->read_pos - 1, name ? name : "");
}

// Steps through the old frame's list for the merge. Without an old frame, or past its last entity,
// it gives kNoOldEntity and a null state, so callers must look at the number before they use the
// state.
const EntityState* OldEntity(const ClientFrame* old_frame, int index, int* number) {
    if (!old_frame || index >= old_frame->entity_count) {
        *number = kNoOldEntity;
        return nullptr;
    }
    const EntityState* state = &cl.parse_ring[(old_frame->first_entity + index) & CL_ParseRingMask()];
    *number = state->number;
    return state;
}

}  // namespace

int CL_ReadEntityBits(SizeBuffer* msg, uint32_t* bits) { return Msg_ReadEntityBits(msg, bits); }

// Reads the changed fields over `from` into `to`, with FillLight resolving light references to
// level data. The light directions are derived here and not read from the message, so they can be
// computed only after both the origin and the lights are in place.
void CL_ReadEntityDelta(SizeBuffer* msg, const EntityState* from, EntityState* to, int number, uint32_t bits) {
    Msg_ReadDeltaEntity(msg, from, to, number, bits, FillLight);
    if (bits & U_LIGHTS) {
        // Direction from the entity toward each of its lights.
        const int count = to->lights.count < MAX_ENTITY_LIGHTS ? to->lights.count : MAX_ENTITY_LIGHTS;
        // The difference is light minus entity: an entity at (0, 0, 0) with a light at (10, 0, 0)
        // gets the direction (1, 0, 0).
        for (int i = 0; i < count; ++i) {
            Vector3 dir{};
            for (int k = 0; k < 3; ++k) dir[k] = to->lights.origin[i][k] - to->origin[k];
            Vec_Normalize(dir);
            to->lights.direction[i] = dir;
        }
    }
    // The hook runs last so that it sees the finished state, light directions included.
    if (const auto delta = engine_patch_record.view.hooks.entity_delta) delta(from, to, number);
}

// Starts from the old frame's player state, or an empty one, and overwrites just the fields whose
// flag bit is set. Each read consumes message bytes, so the order of the tests is the order of the
// fields in the message and cannot be rearranged.
void CL_ReadPlayerState(SizeBuffer* msg, const ClientFrame* old_frame, ClientFrame* new_frame) {
    PlayerState* ps = &new_frame->player_state;
    if (old_frame)
        *ps = old_frame->player_state;
    else
        *ps = PlayerState{};

    const int flags = Msg_ReadShort(msg) & 0xFFFF;
    PlayerMoveState& m = ps->move;
    if (flags & 0x0001) m.move_type = Msg_ReadByte(msg);
    // Origin and velocity stay in the 16-bit units of the message. CL_ParseFrame scales the origin
    // by 0.125 where it needs world units, so 800 stands for 100.0.
    if (flags & 0x0002)
        for (int i = 0; i < 3; ++i) m.origin[i] = static_cast<int16_t>(Msg_ReadShort(msg));
    if (flags & 0x0004)
        for (int i = 0; i < 3; ++i) m.velocity[i] = static_cast<int16_t>(Msg_ReadShort(msg));
    if (flags & 0x0008) m.move_timer = static_cast<uint8_t>(Msg_ReadByte(msg));
    if (flags & 0x0010) m.move_flags = static_cast<uint8_t>(Msg_ReadByte(msg));
    if (flags & 0x0020) m.gravity = static_cast<int16_t>(Msg_ReadShort(msg));
    if (flags & 0x0040)
        for (int i = 0; i < 3; ++i) m.angle_offsets[i] = static_cast<int16_t>(Msg_ReadShort(msg));
    // A demo level is watched, never moved in. With the patch library the
    // player is simply not predicted, so the view follows the recorded
    // positions smoothly instead of standing frozen between frames.
    if (cl.attract_loop) {
        if (engine_patch_record.net.flags.demo_not_predicted)
            m.move_flags |= MOVE_NOT_PREDICTED;
        else
            m.move_type = PMT_FROZEN;
    }

    if (flags & 0x0100) {
        ps->view_offset[0] = static_cast<float>(Msg_ReadChar(msg)) * 0.25f;
        ps->view_offset[1] = static_cast<float>(Msg_ReadChar(msg)) * 0.25f;
        ps->view_offset[2] = Msg_ReadAngle16(msg);
    }
    if (flags & 0x0200)
        for (int i = 0; i < 3; ++i) ps->view_angles[i] = Msg_ReadAngle16(msg);
    // Signed quarter steps: a char of 10 becomes 2.5, and the range is -32 to 31.75.
    if (flags & 0x0400)
        for (int i = 0; i < 3; ++i) ps->kick_angles[i] = static_cast<float>(Msg_ReadChar(msg)) * 0.25f;
    // The weapon parts are a delta too. They build on the parts copied from the old player state
    // above.
    if (flags & 0x2000) {
        ps->weapon_model = Msg_ReadByte(msg) & 0xFF;
        ReadModelParts(msg, ps->weapon_parts);
    }
    if (flags & 0x4000) {
        ps->weapon_frame = Msg_ReadByte(msg) & 0xFF;
        for (int i = 0; i < 3; ++i) ps->weapon_offset[i] = static_cast<float>(Msg_ReadChar(msg)) * 0.25f;
        for (int i = 0; i < 3; ++i) ps->weapon_angles[i] = static_cast<float>(Msg_ReadChar(msg)) * 0.25f;
    }
    // This bit is tested after 0x2000 and 0x4000 because the blend follows the weapon fields in
    // the message. A byte of 51 becomes 0.2, and 255 becomes 1.
    if (flags & 0x0800)
        for (int i = 0; i < 4; ++i) ps->blend[i] = static_cast<float>(Msg_ReadByte(msg) & 0xFF) / 255.0f;
    if (flags & 0x1000) ps->fov = static_cast<float>(Msg_ReadByte(msg) & 0xFF);
    if (flags & 0x8000) ps->render_flags = Msg_ReadByte(msg) & 0xFF;

    // The stats mask is read whatever the flags say. One short follows per set bit, lowest bit
    // first: a mask of 0x5 is followed by two shorts, for stats 0 and 2. The shift needs MAX_STATS
    // to be at most 32.
    const uint32_t stats = static_cast<uint32_t>(Msg_ReadLong(msg));
    for (int i = 0; i < MAX_STATS; ++i) {
        if (stats & (1u << i)) ps->stats[i] = static_cast<int16_t>(Msg_ReadShort(msg));
    }
}

// Merges two lists sorted by number, the old frame's and the message's, into a complete new list.
// With old entities 3, 5, 9 and a message naming 5 and 7, entity 3 is copied, 5 is updated, 7
// starts from its baseline, and 9 is copied after the end mark.
void CL_ParsePacketEntities(SizeBuffer* msg, const ClientFrame* old_frame, ClientFrame* new_frame) {
    new_frame->first_entity = cl.parse_entities;
    new_frame->entity_count = 0;
    const bool trace = ShowNet() == 3;

    int old_index = 0;
    int old_number = kNoOldEntity;
    const EntityState* old_state = OldEntity(old_frame, old_index, &old_number);
    int last_number = 0;

    for (;;) {
        uint32_t bits = 0;
        const int number = CL_ReadEntityBits(msg, &bits);
        // Comes before any use of the number as an index into cl_entities.
        if (number >= MAX_EDICTS) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParsePacketEntities: bad number:%i", number);
        // Tested before the zero check, so a message that ran out cannot pass for a list that
        // ended properly.
        if (number < 0 || Msg_ReadPastEnd(msg))
            Com_RaiseError(ERROR_ABORT_GAME, "CL_ParsePacketEntities: end of message");
        if (number == 0) break;
        // The server writes the list in number order; anything else would
        // put one entity in the frame twice.
        if (number <= last_number) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParsePacketEntities: bad number:%i", number);
        last_number = number;

        // Old entities below the number just read were not mentioned, which means unchanged. They
        // are stored again with no change bits so that the new frame holds them itself.
        while (old_number < number) {
            if (trace) Com_Print("   unchanged: %i\n", old_number);
            StoreEntityDelta(msg, new_frame, old_number, old_state, 0);
            old_state = OldEntity(old_frame, ++old_index, &old_number);
        }
        // A removed entity is stepped over without being stored. Its server_frame_seen then falls
        // behind, so if it returns later it starts without interpolation.
        if (bits & U_REMOVE) {
            if (trace) Com_Print("   remove: %i\n", number);
            if (old_number != number) Com_Print("U_REMOVE: oldnum != newnum\n");
            old_state = OldEntity(old_frame, ++old_index, &old_number);
            continue;
        }
        if (old_number == number) {
            if (trace) Com_Print("   delta: %i\n", number);
            StoreEntityDelta(msg, new_frame, number, old_state, bits);
            old_state = OldEntity(old_frame, ++old_index, &old_number);
            continue;
        }
        if (trace) Com_Print("   baseline: %i\n", number);
        // The old frame does not have this entity, so its delta is based on the baseline.
        StoreEntityDelta(msg, new_frame, number, &cl_entities[number].baseline, bits);
        if (const auto entered = engine_patch_record.view.hooks.entity_entered) entered(number);
    }

    // The message ended before the old list did; what is left is unchanged and is carried over.
    while (old_number != kNoOldEntity) {
        if (trace) Com_Print("   unchanged: %i\n", old_number);
        StoreEntityDelta(msg, new_frame, old_number, old_state, 0);
        old_state = OldEntity(old_frame, ++old_index, &old_number);
    }
}

// Walks the frame's own range of the parse ring, so it has to run before later frames overwrite
// those slots.
void CL_RunEntityEvents(const ClientFrame* frame) {
    for (int i = 0; i < frame->entity_count; ++i) {
        const EntityState* state = &cl.parse_ring[(frame->first_entity + i) & CL_ParseRingMask()];
        if (state->event) CL_EntityEvent(state);
        if (state->effects & EF_PAD_GLOW) CL_TeleportSparkle(state);
    }
}

// Reads the header, picks the older frame to build on, then reads the player state and the
// entities. A frame whose base is unusable is still read to its end, which keeps the read position
// right for what follows in the message, but it stays not valid and has no further effect on the
// game state.
void CL_ParseFrame(SizeBuffer* msg) {
    cl.frame = ClientFrame{};
    cl.frame.server_frame = Msg_ReadLong(msg);
    cl.frame.delta_frame = Msg_ReadLong(msg);
    // The interval also bounds the client clock below: cl.time is kept between server_time minus
    // one interval and server_time. For frame 50 at 100 ms, server_time is 5000; a cl.time of 5200
    // is pulled back to 5000 and one of 4700 is raised to 4900.
    const int interval = CL_FrameInterval();
    cl.frame.server_time = static_cast<int>(static_cast<int64_t>(cl.frame.server_frame) * interval);
    // The old protocol has no such byte; reading one there would shift each later field.
    if (cls.server_protocol != CL_PROTOCOL_OLD) cl.suppress_count = Msg_ReadByte(msg);
    if (ShowNet() == 3) Com_Print("   frame:%i  delta:%i\n", cl.frame.server_frame, cl.frame.delta_frame);

    const ClientFrame* old = nullptr;
    // No base frame: the player state starts empty and the entities start from their baselines, so
    // the frame stands on its own.
    if (cl.frame.delta_frame <= 0) {
        cl.frame.valid = 1;
        cls.demo_waiting = 0;
    } else {
        // The mask makes many frame numbers share one slot, so the slot may already hold a newer
        // frame. Comparing server_frame with the number asked for detects that.
        old = &cl.frames[cl.frame.delta_frame & CL_FRAME_MASK];
        if (!old->valid) Com_Print("Delta from invalid frame (not supposed to happen!).\n");
        if (old->server_frame != cl.frame.delta_frame) {
            Com_Print("Delta frame too old.\n");
        } else if (cl.parse_entities - old->first_entity > engine_patch_record.limits.parse_too_old) {
            // Its entities have since been overwritten in the parse ring.
            Com_Print("Delta parse_entities too old.\n");
        } else {
            cl.frame.valid = 1;
        }
    }

    // Wide enough for any frame number a server sends.
    if (cl.time > cl.frame.server_time)
        cl.time = cl.frame.server_time;
    else if (int64_t(cl.time) < int64_t(cl.frame.server_time) - interval)
        cl.time = int(std::max<int64_t>(int64_t(cl.frame.server_time) - interval, INT_MIN));

    const int area_bytes = Msg_ReadByte(msg);
    // The length is checked before the loop writes into the fixed area_bits array.
    if (area_bytes > MAX_AREA_BYTES) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseFrame: bad area bits length %i", area_bytes);
    for (int i = 0; i < area_bytes; ++i) cl.frame.area_bits[i] = static_cast<uint8_t>(Msg_ReadByte(msg));

    int kind = Msg_ReadByte(msg);
    // Traced before the check, so that an unexpected kind shows up in the trace ahead of the
    // error.
    TraceKind(msg, kind);
    if (kind != svc_playerinfo) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseFrame: not playerinfo");
    CL_ReadPlayerState(msg, old, &cl.frame);

    kind = Msg_ReadByte(msg);
    TraceKind(msg, kind);
    if (kind != svc_packetentities) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseFrame: not packetentities");
    CL_ParsePacketEntities(msg, old, &cl.frame);

    // Stored only now, when the entity range is filled in and `old`, which points into the same
    // ring, is no longer needed. Frames that are not valid are stored too, with valid unset for a
    // later delta to find.
    cl.frames[cl.frame.server_frame & CL_FRAME_MASK] = cl.frame;
    if (!cl.frame.valid) return;

    // The first valid frame completes the connection. Prediction has no history yet, so its origin
    // and angles are seeded from the server's player state.
    if (cls.state != CONN_ACTIVE) {
        cls.state = CONN_ACTIVE;
        cl.force_view = 1;
        for (int i = 0; i < 3; ++i) {
            cl.predicted_origin[i] = static_cast<float>(cl.frame.player_state.move.origin[i]) * 0.125f;
            cl.predicted_angles[i] = cl.frame.player_state.view_angles[i];
        }
        if (cls.disable_server_count != cl.server_count) {
            // A demo does not wait for "begin", and a renderer restart drops
            // the registration: the plaque then ends once the level is ready.
            if (cl.refresh_prepared)
                ent_upcalls.hide_loading_plaque();
            else
                cl.plaque_ends_when_prepared = 1;
        }
    }
    cl.sound_prepared = 1;
    CL_RunEntityEvents(&cl.frame);
    CL_MeasurePredictionMiss();
    if (engine_patch_record.screen.frame_parsed) engine_patch_record.screen.frame_parsed();
}

// A hook result outside 1 to 1000 is replaced by 100, so callers can multiply and subtract without
// checking: 50 stays 50, while 0 and 1001 both become 100.
int CL_FrameInterval() {
    const auto hook = net_patch.hooks.frame_interval;
    const int interval = hook ? hook() : 100;
    return interval >= 1 && interval <= 1000 ? interval : 100;
}
