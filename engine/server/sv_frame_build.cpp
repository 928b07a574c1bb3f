// Building one client's frame: what the player may see from his eye this
// tick. The player state is copied as it is; the entities that pass the area,
// visibility and hearing tests are copied, in number order, into the shared
// client entity ring, so building a frame allocates nothing.
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/server/server.h"
#include "shared/check.h"

namespace {

constexpr int kFatLeaves = 64;
constexpr float kFatBox = 8.0f;
// Something without a model can only be heard; beyond this it is not sent.
constexpr float kHearingDistance = 400.0f;

uint8_t g_fat_pvs[MAX_VIS_ROW_BYTES];

bool ClusterInRow(const uint8_t* row, int cluster) {
    return cluster >= 0 && cluster < CM_ClusterCount() && (row[cluster >> 3] & (1 << (cluster & 7))) != 0;
}

// Whether the entity may appear in the frame of a player looking from
// `view` (view_area, fat_pvs, hearing).
bool EntityVisible(const EdictHeader* h, const Vector3& view, int view_area, const uint8_t* fat_pvs,
                   const uint8_t* hearing) {
    if (!CM_AreasLinked(view_area, h->area)) {
        // A door's entity straddles two areas.
        if (!h->area2 || !CM_AreasLinked(view_area, h->area2)) return false;
    }
    if (h->s.render_flags & RF_BEAM) {
        return ClusterInRow(hearing, h->clusters[0]);
    }
    if (h->cluster_count == -1) {
        if (!CM_NodeVisible(h->head_node, fat_pvs)) return false;
    } else {
        const int count = h->cluster_count < MAX_ENT_CLUSTERS ? h->cluster_count : MAX_ENT_CLUSTERS;
        int i = 0;
        while (i < count && !ClusterInRow(fat_pvs, h->clusters[i])) ++i;
        if (i == count) return false;
    }
    if (!h->s.model_index && !h->s.part_count) {
        Vector3 delta;
        for (size_t k = 0; k < 3; ++k) delta[k] = view[k] - h->s.origin[k];
        if (Vec_Length(delta) > kHearingDistance) return false;
    }
    return true;
}

}  // namespace

// The ring counter wraps at a multiple of the ring size near 2^30, so it never
// overflows, a position still selects the same ring entry, and distances
// between positions stay far below the wrap.
int SV_RingWrap() {
    const int size = svs.num_client_entities;
    return size > 0 ? (1 << 30) / size * size : 1;
}

int SV_RingDistance(int from, int to) {
    const int64_t wrap = SV_RingWrap();
    return static_cast<int>(((static_cast<int64_t>(to) - from) % wrap + wrap) % wrap);
}

EntityState* SV_FrameEntity(const SentFrame* frame, int n) {
    BV_CHECK(svs.num_client_entities > 0 && n >= 0 && n <= svs.num_client_entities);
    const int64_t position = static_cast<int64_t>(frame->first_entity) + n;
    return &svs.client_entities[position % svs.num_client_entities];
}

const uint8_t* SV_FatPVS(const Vector3& point) {
    Vector3 mins, maxs;
    for (size_t k = 0; k < 3; ++k) {
        mins[k] = point[k] - kFatBox;
        maxs[k] = point[k] + kFatBox;
    }
    int leaves[kFatLeaves];
    const int count = CM_BoxLeafs(mins, maxs, leaves, kFatLeaves, nullptr);
    if (count < 1) Com_RaiseError(ERROR_FATAL, "SV_FatPVS: count < 1");
    const size_t bytes = static_cast<size_t>((CM_ClusterCount() + 7) >> 3);

    int clusters[kFatLeaves];
    for (int i = 0; i < count; ++i) clusters[i] = CM_LeafCluster(leaves[i]);
    memcpy(g_fat_pvs, CM_ClusterVisibleSet(clusters[0]), bytes);
    for (int i = 1; i < count; ++i) {
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j) seen = clusters[j] == clusters[i];
        if (seen) continue;
        const uint8_t* row = CM_ClusterVisibleSet(clusters[i]);
        for (size_t b = 0; b < bytes; ++b) g_fat_pvs[b] |= row[b];
    }
    return g_fat_pvs;
}

void SV_BuildFrameForClient(ClientSlot* slot) {
    Edict* player = slot->edict;
    if (!player) return;
    GameClient* client = SV_Head(player)->client;
    if (!client) return;
    const PlayerState& ps = CLIENT_HEAD(client)->ps;

    SentFrame* frame = &slot->frames[sv.frame_num & UPDATE_MASK];
    frame->sent_time = svs.real_time;

    Vector3 view;
    for (size_t k = 0; k < 3; ++k) view[k] = ps.move.origin[k] * 0.125f + ps.view_offset[k];
    const int leaf = CM_LeafAtPoint(view);
    const int view_area = CM_LeafArea(leaf);
    const int view_cluster = CM_LeafCluster(leaf);

    frame->area_bytes = CM_BuildAreaMask(frame->area_bits, view_area);
    frame->ps = ps;

    const uint8_t* fat_pvs = SV_FatPVS(view);
    const uint8_t* hearing = CM_ClusterHearableSet(view_cluster);

    frame->entity_count = 0;
    frame->first_entity = svs.next_client_entities;

    const int count = SV_EdictCount();
    for (int e = 1; e < count; ++e) {
        // A frame never holds more than the ring, or it would overwrite itself.
        if (frame->entity_count >= svs.num_client_entities) break;
        Edict* ent = SV_EdictNum(e);
        EdictHeader* h = SV_Head(ent);
        if (h->server_flags & SERVER_FLAG_NOT_SENT) continue;
        if (!h->s.part_count && !h->s.model_index && !h->s.effects && !h->s.sound && !h->s.event) continue;
        if (ent != player && !EntityVisible(h, view, view_area, fat_pvs, hearing)) continue;

        if (h->s.number != e) {
            Com_DevPrint("FIXING ENT->S.NUMBER!!!\n");
            h->s.number = e;
        }
        EntityState* state = SV_FrameEntity(frame, frame->entity_count);
        *state = h->s;
        // The player does not predict against his own missiles.
        if (h->owner == player) state->solid = 0;
        svs.next_client_entities = (svs.next_client_entities + 1) % SV_RingWrap();
        frame->entity_count++;
        BV_CHECK(frame->entity_count <= svs.num_client_entities);
    }
}
