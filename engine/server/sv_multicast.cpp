// Multicast, positioned sounds, prints and command text to clients: how a
// message built once reaches the players that should see or hear it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/server/server.h"

namespace {

// The set holds one bit per cluster, lowest bit first: cluster 13 is byte 1, mask 32. A negative
// cluster is turned away before it can index the array, so such a point is in no set.
bool ClusterInSet(const uint8_t* set, int cluster) {
    return cluster >= 0 && (set[cluster >> 3] & (1 << (cluster & 7))) != 0;
}

float VoicePitch(Edict* ent) {
    // The pitch sits at a fixed offset in the game's own part of the edict. A game whose edicts
    // are too small to reach it gives 0, which SV_StartSound takes as no pitch.
    if (!ge || ge->edict_size < static_cast<int>(EDICT_VOICE_PITCH_OFFSET + sizeof(float))) return 0;
    float pitch;
    memcpy(&pitch, reinterpret_cast<const uint8_t*>(ent) + EDICT_VOICE_PITCH_OFFSET, sizeof(pitch));
    return pitch;
}

}  // namespace

// Sends whatever callers have already written to sv.multicast, then empties it. The origin matters
// only to the hearing and visible kinds.
void SV_Multicast(const Vector3& origin, MulticastKind kind) {
    int leaf = 0;
    int area1 = 0;
    if (kind != MC_ALL && kind != MC_ALL_RELIABLE) {
        leaf = CM_LeafAtPoint(origin);
        area1 = CM_LeafArea(leaf);
    }
    // The demo takes its copy before any client is tested, so it holds messages that no player was
    // near enough to get.
    if (svs.demo_file) SZ_Append(&svs.demo_multicast, sv.multicast.data, sv.multicast.cur_size);

    // A set left null means no position test: every slot that passes the state checks gets the
    // message.
    const uint8_t* set = nullptr;
    bool reliable = false;
    switch (kind) {
        case MC_ALL_RELIABLE:
            reliable = true;
            [[fallthrough]];
        case MC_ALL:
            break;
        case MC_HEARING_RELIABLE:
            reliable = true;
            [[fallthrough]];
        case MC_HEARING:
            set = CM_ClusterHearableSet(CM_LeafCluster(leaf));
            break;
        case MC_VISIBLE_RELIABLE:
            reliable = true;
            [[fallthrough]];
        case MC_VISIBLE:
            set = CM_ClusterVisibleSet(CM_LeafCluster(leaf));
            break;
        default:
            Com_RaiseError(ERROR_FATAL, "SV_Multicast: bad to:%i", static_cast<int>(kind));
    }

    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        if (slot->state == SLOT_FREE || slot->state == SLOT_ZOMBIE) continue;
        // A client still signing on gets reliable messages only.
        if (slot->state != SLOT_SPAWNED && !reliable) continue;
        if (set) {
            // Without an edict there is no position to test, so the slot is passed over.
            if (!slot->edict) continue;
            const int leaf2 = CM_LeafAtPoint(SV_Head(slot->edict)->s.origin);
            if (!CM_AreasLinked(area1, CM_LeafArea(leaf2))) continue;
            if (!ClusterInSet(set, CM_LeafCluster(leaf2))) continue;
        }
        SZ_Append(reliable ? &slot->channel.message : &slot->datagram, sv.multicast.data, sv.multicast.cur_size);
    }
    // Without this the next message would carry this one along again.
    SZ_Reset(&sv.multicast);
}

void SV_StartSound(const Vector3* origin, Edict* ent, int channel, int sound_index, float volume, float attenuation,
                   float time_offset) {
    // Map keys reach here: a bad value ends the level, never the program.
    if (!(volume >= 0 && volume <= 1.0f))
        Com_RaiseError(ERROR_ABORT_GAME, "SV_StartSound: volume = %f", static_cast<double>(volume));
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(attenuation >= 0 && attenuation <= 4))
        Com_RaiseError(ERROR_ABORT_GAME, "SV_StartSound: attenuation = %f", static_cast<double>(attenuation));
    // The limits suit the one-byte encodings below: 0.255 s goes out as milliseconds, and -3.5 as
    // 224 sixty-fourths.
    if (!(time_offset >= -3.5f && time_offset <= 0.255f))
        Com_RaiseError(ERROR_ABORT_GAME, "SV_StartSound: timeofs = %f", static_cast<double>(time_offset));
    if (!ent) return;
    const int number = SV_NumForEdict(ent);
    const EdictHeader* h = SV_Head(ent);

    // A negative offset carries a voice pitch factor to the client.
    if ((channel & 7) == CHAN_VOICE) {
        const float pitch = VoicePitch(ent);
        // Pitches 0 and 1 leave the caller's offset alone. A pitch of 1.5 replaces it with -1.5,
        // which sets flag 0x20 and is sent as 96.
        if (pitch != 0 && pitch != 1) time_offset = -pitch;
        // Any voice_test value but 1 overrides the entity's own pitch.
        if (sv_vars.voice_test && sv_vars.voice_test->value != 1) time_offset = -sv_vars.voice_test->value;
    }

    bool use_hearing = true;
    if (channel & CHAN_NO_HEARING_LIMIT) {
        use_hearing = false;
        channel &= ~CHAN_NO_HEARING_LIMIT;
    }
    // The low three bits hold the channel and the rest the entity: entity 5 on channel 2 gives 42.
    const int entity_channel = number * 8 + (channel & 7);

    // Each flag bit announces an optional field, and values equal to 1.0 are left out. Bit 0x08 is
    // set at the start, so the entity and channel are always written.
    int flags = 0x08;
    if (volume != 1.0f) flags |= 0x01;
    if (attenuation != 1.0f) flags |= 0x02;
    if ((h->server_flags & SERVER_FLAG_NOT_SENT) || h->solid == SOLID_BSP || origin) flags |= 0x04;
    if (time_offset > 0) flags |= 0x10;
    if (time_offset < 0) flags |= 0x20;

    Vector3 position;
    if (origin) {
        position = *origin;
    } else if (h->solid == SOLID_BSP) {
        // A brush model's origin need not lie inside it, so the sound comes from the middle of its
        // box: origin 0, mins 100 and maxs 200 give 150.
        for (size_t k = 0; k < 3; ++k) position[k] = h->s.origin[k] + 0.5f * (h->mins[k] + h->maxs[k]);
    } else {
        // This position still picks the listeners below, even when flag 0x04 is clear and it is
        // not written.
        position = h->s.origin;
    }

    SizeBuffer& mc = sv.multicast;
    Msg_WriteByte(&mc, svc_sound);
    Msg_WriteByte(&mc, flags);
    Msg_WriteByte(&mc, sound_index);
    // The optional fields carry no tags, so their order is part of the message format. A volume of
    // 0.5 is sent as 127.
    if (flags & 0x01) Msg_WriteByte(&mc, static_cast<int>(volume * 255));
    if (flags & 0x02) Msg_WriteByte(&mc, static_cast<int>(attenuation * 64));
    if (flags & 0x10) Msg_WriteByte(&mc, static_cast<int>(time_offset * 1000));
    if (flags & 0x20) Msg_WriteByte(&mc, static_cast<int>(-time_offset * 64));
    if (flags & 0x08) Msg_WriteShort(&mc, entity_channel);
    if (flags & 0x04) Msg_WritePos(&mc, position);

    // Zero attenuation means no fading with distance, so the sound goes to everyone.
    if (attenuation == 0) use_hearing = false;
    if (channel & CHAN_RELIABLE) {
        SV_Multicast(position, use_hearing ? MC_HEARING_RELIABLE : MC_ALL_RELIABLE);
    } else {
        SV_Multicast(position, use_hearing ? MC_HEARING : MC_ALL);
    }
}

void SV_BroadcastPrint(int level, const char* fmt, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);

    if (Com_IsDedicated()) {
        char copy[1024];
        size_t i = 0;
        // Only the console copy loses its high bits; clients get the text as formatted.
        for (; text[i] && i < sizeof(copy) - 1; ++i) copy[i] = static_cast<char>(text[i] & 127);
        copy[i] = 0;
        Com_Print("%s", copy);
    }
    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        // The level filters clients only; a dedicated console has already printed the text.
        if (slot->state != SLOT_SPAWNED || level < slot->message_level) continue;
        Msg_WriteByte(&slot->channel.message, svc_print);
        Msg_WriteByte(&slot->channel.message, level);
        Msg_WriteString(&slot->channel.message, text);
    }
}

void SV_ClientPrint(ClientSlot* slot, int level, const char* fmt, ...) {
    // Only the level is tested here, so choosing a slot in a fit state is up to the caller.
    if (level < slot->message_level) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    Msg_WriteByte(&slot->channel.message, svc_print);
    Msg_WriteByte(&slot->channel.message, level);
    Msg_WriteString(&slot->channel.message, text);
}

void SV_BroadcastStuffText(const char* fmt, ...) {
    if (sv.state == SERVER_DEAD) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    Msg_WriteByte(&sv.multicast, svc_stufftext);
    Msg_WriteString(&sv.multicast, text);
    // Going through the multicast buffer also puts the command in a running demo and reaches
    // clients still signing on. The zero origin is not looked at for this kind.
    SV_Multicast(Vector3{0, 0, 0}, MC_ALL_RELIABLE);
}

