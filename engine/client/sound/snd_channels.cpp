// Sound starts and channels: the time-sorted pending list, the choice of a
// mixing channel, stereo placement around the listener, looping entity
// sounds, the per-frame update that drives the mixer, and raw samples.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/sound/snd_local.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"

namespace {

constexpr float FULL_VOLUME_DISTANCE = 80;
constexpr float STATIC_ATTENUATION = 3;

// The lists are circular with a head node, so neighbours always exist and no end needs a special
// case. The links of `ps` itself stay stale until LinkAfter sets them.
void Unlink(PendingSound* ps) {
    ps->prev->next = ps->next;
    ps->next->prev = ps->prev;
}

void LinkAfter(PendingSound* where, PendingSound* ps) {
    ps->next = where->next;
    ps->prev = where;
    where->next->prev = ps;
    where->next = ps;
}

// Gives back only the list node. A pitched copy held in `sfx` is the caller's concern: it is
// either released first or has passed to a channel.
void FreePending(PendingSound* ps) {
    Unlink(ps);
    LinkAfter(&snd.free_list, ps);
}

// "actors/player/<male|female>/<name without '*'>" for the player on `entity`,
// or the patch library's name from the player model's own folder.
Sfx* SexedSound(int entity, const char* base) {
    // Entities outside the player range, and players whose string has no backslash, end up with
    // the male folder and an empty model name.
    const char* folder = "male";
    char name[CONFIGSTRING_SIZE] = "";
    if (entity >= 1 && entity <= MAX_PLAYERSKINS) {
        const char* info = cl.config_strings[CONFIG_PLAYERSKINS + entity - 1];
        const char* model = strchr(info, '\\');
        if (model) {
            // The part after the backslash is model/skin: from "name\female/skin" the model kept
            // is "female", and the folder becomes "female" as well.
            snprintf(name, sizeof(name), "%s", model + 1);
            if (char* slash = strchr(name, '/')) *slash = 0;
            if (strstr(name, "female")) folder = "female";
        }
    }
    char path[SFX_NAME_SIZE + 32];
    const auto per_model = engine_patch_record.sound.hooks.player_sound;
    if (!per_model || !per_model(name, base, path, int(sizeof(path))))
        snprintf(path, sizeof(path), "actors/player/%s/%s", folder, base + 1);
    Sfx* sfx = S_FindName(path, 1);   // refuses a name that does not fit
    if (!sfx) return nullptr;
    sfx->registration_sequence = snd.registration_sequence;
    return sfx;
}

// A copy of `sfx` played `factor` times as fast; null when refused.
Sfx* PitchedCopy(Sfx* sfx, float factor) {
    // Takes the first slot with an empty name, or the one past the end if there is none.
    int slot = 0;
    while (slot < snd.known_count && snd.known[slot].name[0]) ++slot;
    if (slot == MAX_SFX) {
        Com_Print("S_QueueSound: no room for a pitched copy of %s\n", sfx->name);
        return nullptr;
    }
    SoundCache* cache = S_PitchedCache(sfx->cache, factor);
    if (!cache) {
        Com_Print("S_QueueSound: %s pitched by %g is too long\n", sfx->name, double(factor));
        return nullptr;
    }
    // The table grows only after the cache was made, so a refused copy leaves it unchanged.
    if (slot == snd.known_count) snd.known_count++;
    Sfx* copy = &snd.known[slot];
    *copy = Sfx{};
    memcpy(copy->name, sfx->name, sizeof(copy->name));
    copy->registration_sequence = snd.registration_sequence;
    copy->cache = cache;
    copy->pitch = factor;
    return copy;
}

// Looping entity sounds have no lasting channel: S_UpdateListener clears last frame's and this
// builds them anew from the current entity states. It must run after the listener is stored,
// because the volumes are measured from there.
void AddLoopSounds() {
    if ((cl_vars.paused && cl_vars.paused->value != 0) || cls.state != CONN_ACTIVE || !cl.sound_prepared) return;
    static int sounds[MAX_PARSE_ENTITIES];
    const int count = cl.frame.entity_count < MAX_PARSE_ENTITIES ? cl.frame.entity_count : MAX_PARSE_ENTITIES;
    const EntityState* states[MAX_PARSE_ENTITIES];
    static Vector3 placed[MAX_PARSE_ENTITIES];
    for (int i = 0; i < count; ++i) {
        // The frame's states lie in a ring, so the index is masked and the run may wrap round its
        // end.
        states[i] = &cl.parse_ring[(cl.frame.first_entity + i) & CL_ParseRingMask()];
        placed[i] = states[i]->origin;
        const int index = states[i]->sound;
        // The library places a looping sound as it places the entity's others.
        if (const auto place = engine_patch_record.sound.hooks.entity_origin; place && index)
            place(states[i]->number, placed[i].data());
        // An index outside the table becomes 0, which the second pass skips; this keeps the lookup
        // in `sound_precache` within bounds.
        sounds[i] = index >= 1 && index < MAX_SOUNDS ? index : 0;
    }
    for (int i = 0; i < count; ++i) {
        if (!sounds[i]) continue;
        Sfx* sfx = cl.sound_precache[sounds[i]];
        const SoundCache* sc = S_CacheOf(sfx);
        if (!sc) continue;
        int left_total = 0, right_total = 0;
        S_StereoVolumes(placed[i], 255, 0.003f, &left_total, &right_total);
        // Every other entity with the same sound adds to this channel.
        for (int j = i + 1; j < count; ++j) {
            if (sounds[j] != sounds[i]) continue;
            // Marks the entity as merged, so the outer loop does not give it a channel of its own.
            sounds[j] = 0;
            int left = 0, right = 0;
            S_StereoVolumes(placed[j], 255, 0.003f, &left, &right);
            left_total += left;
            right_total += right;
        }
        // A group that cannot be heard must not push another sound off its channel.
        if (!left_total && !right_total) continue;
        SoundChannel* ch = S_PickChannel(0, 0);
        // Each further request in this pass would meet the same full set of channels, so the
        // remaining loops are given up too.
        if (!ch) return;
        ch->left_volume = left_total > 255 ? 255 : left_total;
        ch->right_volume = right_total > 255 ? 255 : right_total;
        ch->auto_sound = 1;
        ch->sfx = sfx;
        // The phase comes from the paint time alone, so a loop runs on smoothly although its
        // channel is new each frame. With `painted` 10000 and a length of 3000 it starts at 1000
        // and ends at 12000.
        ch->position = snd.painted % sc->length;
        ch->end = snd.painted + sc->length - ch->position;
    }
}

// Turns the device's position within its ring into a steadily growing frame count. With 16384
// stereo samples a ring is 8192 frames; after 2 rounds, sample position 4000 gives 2 * 8192 + 2000
// = 18384.
void UpdateSoundTime() {
    const int full = dma.samples / dma.channels;
    const int position = Snd_GetOutputPosition();
    dma.sample_position = position;
    // A position lower than last time means the ring has wrapped. This sees one wrap per call, so
    // the function must run at least once per round of the ring.
    if (position < snd.old_sample_position) {
        snd.buffers++;
        if (snd.painted > PAINT_TIME_WRAP) {
            // Restart both counters before they overflow; everything stops.
            snd.buffers = 0;
            snd.painted = full;
            S_StopAllSounds();
        }
    }
    snd.old_sample_position = position;
    snd.sound_time = snd.buffers * full + position / dma.channels;
}

void MixAhead() {
    Snd_BeginPainting();
    if (!dma.buffer) return;
    UpdateSoundTime();
    // The device has played past what was mixed, as after a long stall. Mixing resumes at the play
    // position, and the missed stretch is skipped.
    if (snd.painted < snd.sound_time) {
        Com_DevPrint("S_Update_ : overflow\n");
        snd.painted = snd.sound_time;
    }
    const float ahead = snd_vars.mixahead ? snd_vars.mixahead->value : 0.2f;
    const int chunk = dma.submission_chunk > 0 ? dma.submission_chunk : 1;
    int end = snd.sound_time + int(ahead * float(dma.speed));
    // Rounds up to a whole submission chunk, which works only for a power of two. With a chunk of
    // 512, an end of 10100 becomes 10240.
    end = (end + chunk - 1) & ~(chunk - 1);
    const int ring_frames = dma.samples >> (dma.channels - 1);
    // Mixing further than one ring ahead would overwrite frames that have not been played yet.
    if (end - snd.sound_time > ring_frames) end = snd.sound_time + ring_frames;
    S_MixChannels(end);
    Snd_Submit();
}

}  // namespace

// Full volume holds up to 80 units, then falls linearly with distance, and the side is taken from
// the angle to the listener's right. For volume 255, multiplier 0.0005, length 1080 and a dot of
// 0.5, the falloff is 0.5, giving right 95 and left 31.
void S_StereoVolumes(const Vector3& origin, int master_volume, float distance_multiplier, int* left, int* right) {
    if (cls.state != CONN_ACTIVE) {
        *left = *right = 255;
        return;
    }
    Vector3 direction{origin[0] - snd.listener_origin[0], origin[1] - snd.listener_origin[1],
                      origin[2] - snd.listener_origin[2]};
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                   direction[2] * direction[2]);
    // A sound exactly at the listener has no direction; the guard avoids dividing by zero and
    // leaves the dot at 0.
    if (length > 0)
        for (float& c : direction) c /= length;
    float distance = length - FULL_VOLUME_DISTANCE;
    if (distance < 0) distance = 0;
    distance *= distance_multiplier;
    const float dot = direction[0] * snd.listener_right[0] + direction[1] * snd.listener_right[1] +
                      direction[2] * snd.listener_right[2];
    float right_scale = 1, left_scale = 1;
    // A multiplier of 0 stands for a sound heard everywhere, so it is not panned either.
    if (dma.channels != 1 && distance_multiplier != 0) {
        right_scale = 0.5f * (1 + dot);
        left_scale = 0.5f * (1 - dot);
    }
    *right = int(float(master_volume) * ((1 - distance) * right_scale));
    // Beyond the audible range `1 - distance` turns negative, which the mixer must not receive as
    // a volume.
    if (*right < 0) *right = 0;
    *left = int(float(master_volume) * ((1 - distance) * left_scale));
    if (*left < 0) *left = 0;
    // Near the middle, one side carries the other.
    if (dot > -0.3f && dot < 0) *left += *right;
    // With panning at volume 255 and no falloff, a dot of 0.25 gives right 159 and left 95; the
    // right side then rises to 254 while the left stays.
    if (dot > 0 && dot < 0.3f) *right += *left;
}

void S_SpatializeChannel(SoundChannel* ch) {
    // Entity numbers start at 1 for player 0. The local player's own sounds are neither panned nor
    // weakened.
    if (ch->entity == cl.player_number + 1) {
        ch->left_volume = ch->right_volume = ch->master_volume;
        return;
    }
    // Works on a copy, so an entity's looked-up place does not overwrite the channel's stored
    // origin.
    Vector3 origin = ch->origin;
    if (!ch->fixed_origin) {
        if (const auto place = engine_patch_record.sound.hooks.entity_origin)
            place(ch->entity, origin.data());
        else
            snd_upcalls.entity_origin(ch->entity, origin);
    }
    S_StereoVolumes(origin, ch->master_volume, ch->distance_multiplier, &ch->left_volume, &ch->right_volume);
}

// Returns a cleared channel for the caller to fill, or null when each one holds a sound of the
// local player that this entity may not cut. The sound it replaces is lost at this point, even if
// the caller then fails to load the new one.
SoundChannel* S_PickChannel(int entity, int channel) {
    if (channel < 0) Com_RaiseError(ERROR_ABORT_GAME, "S_PickChannel: entchannel<0");
    SoundChannel* chosen = nullptr;
    int life_left = 0x7fffffff;
    for (SoundChannel& ch : snd.channels) {
        // A new sound on the same channel of the same entity replaces the old one.
        if (channel != 0 && ch.entity == entity && ch.entity_channel == channel) {
            chosen = &ch;
            break;
        }
        // Never cut the local player's own sounds for another entity's.
        if (ch.entity == cl.player_number + 1 && entity != cl.player_number + 1 && ch.sfx) continue;
        // Picks the channel with the least left to play. A cleared channel has `end` 0, so at
        // paint time 5000 it counts as -5000 and wins over one that still has 1000 frames to go.
        if (ch.end - snd.painted < life_left) {
            life_left = ch.end - snd.painted;
            chosen = &ch;
        }
    }
    if (!chosen) return nullptr;
    // Must happen before the channel is cleared, while it still names the pitched copy it may
    // hold.
    S_ReleasePitched(chosen->sfx);
    *chosen = SoundChannel{};
    return chosen;
}

// Moves a pending start onto a channel. On each path the list node returns to the free list; the
// sound itself is released on failure and belongs to the channel on success.
void S_IssuePendingSound(PendingSound* ps) {
    if (snd_vars.show && snd_vars.show->value != 0) Com_Print("Issue %i\n", ps->begin);
    // With the loader thread a sound whose data never came is dropped
    // without taking a channel.
    if (engine_patch_record.sound.hooks.queue_load && !S_CacheOf(ps->sfx)) {
        S_ReleasePitched(ps->sfx);
        FreePending(ps);
        return;
    }
    SoundChannel* ch = S_PickChannel(ps->entity, ps->entity_channel);
    const SoundCache* sc = ch ? S_LoadSfx(ps->sfx) : nullptr;
    if (!ch || !sc) {
        S_ReleasePitched(ps->sfx);
        FreePending(ps);
        return;
    }
    // The multiplier sets the range. Attenuation 1 gives 0.0005, silent at 80 + 2000 units;
    // attenuation 3 gives 0.003, silent at about 80 + 333.
    ch->distance_multiplier =
        ps->attenuation == STATIC_ATTENUATION ? ps->attenuation * 0.001f : ps->attenuation * 0.0005f;
    ch->master_volume = int(ps->volume);
    ch->entity = ps->entity;
    ch->entity_channel = ps->entity_channel;
    ch->sfx = ps->sfx;
    ch->origin = ps->origin;
    ch->fixed_origin = ps->fixed_origin;
    // Needs the entity, origin, multiplier and master volume set above, and gives the channel its
    // first volumes before it is mixed.
    S_SpatializeChannel(ch);
    ch->position = 0;
    ch->end = snd.painted + sc->length;
    FreePending(ps);
}

void S_QueueSound(const Vector3* origin, int entity, int channel, Sfx* sfx, float volume, float attenuation,
                  float time_offset) {
    if (!snd.started || !sfx) return;
    // A leading '*' marks a sound that depends on the player's model, so the name is resolved
    // before anything is loaded.
    if (sfx->name[0] == '*') sfx = SexedSound(entity, sfx->name);
    if (!sfx) return;
    const PatchSoundHooks& hooks = engine_patch_record.sound.hooks;
    // A fixed origin given by a door or lift of this frame follows the entity.
    if (origin && hooks.follow_entity && hooks.follow_entity(entity)) origin = nullptr;
    // The library loads a new sound on its thread and starts it later.
    if (hooks.queue_load && hooks.queue_load(sfx, origin ? origin->data() : nullptr, entity, channel, volume,
                                             attenuation, time_offset))
        return;
    const SoundCache* sc = S_LoadSfx(sfx);
    if (!sc) return;
    PendingSound* ps = snd.free_list.next;
    // The free list has run out, and the sound is dropped.
    if (ps == &snd.free_list) return;

    // A negative offset on 16-bit data asks for a copy at another pitch.
    float factor = sc->width == 2 && time_offset < 0 ? -time_offset : 1;
    if (factor < MIN_PITCH) factor = MIN_PITCH;
    if (factor > MAX_PITCH) factor = MAX_PITCH;
    // An offset of -1.5 asks for 1.5 times the speed; the limits above apply before the copy is
    // made.
    if (factor != 1) {
        sfx = PitchedCopy(sfx, factor);
        if (!sfx) return;
    }
    // The node is taken only now, so the returns above leave it on the free list.
    Unlink(ps);
    ps->origin = origin ? *origin : Vector3{};
    // Without an origin the channel looks up the entity's place each frame and moves with it.
    ps->fixed_origin = origin ? 1 : 0;
    ps->entity = entity;
    ps->entity_channel = channel;
    ps->attenuation = attenuation;
    ps->volume = volume * 255;
    ps->sfx = sfx;

    // The start follows the server's clock, kept between the paint time and
    // 0.3 s ahead of it.
    double start = double(snd.begin_offset) + double(dma.speed) * double(cl.frame.server_time) * 0.001;
    // `begin_offset` ties server time to paint time. At 22050 Hz a server time of 2000 ms is frame
    // 44100; if 50000 is already painted, the start becomes 50000 and the offset 5900, which later
    // sounds then use.
    if (start < snd.painted) {
        start = snd.painted;
        snd.begin_offset = int(start - double(dma.speed) * double(cl.frame.server_time) * 0.001);
    } else if (start > snd.painted + 0.3 * dma.speed) {
        // Too far ahead, the start is pulled back to 0.1 s, and the offset is corrected with it.
        start = snd.painted + 0.1 * dma.speed;
        snd.begin_offset = int(start - double(dma.speed) * double(cl.frame.server_time) * 0.001);
    } else {
        // Within the window the offset shrinks by 10 frames per sound, so the delay creeps down
        // until the paint time stops it.
        snd.begin_offset -= 10;
    }
    // Only a positive offset uses the server-based start; the others begin at the current paint
    // time.
    ps->begin = time_offset > 0 ? int(start + double(time_offset) * dma.speed) : snd.painted;

    // Keeps the list sorted by start, earliest first. A new sound goes ahead of those with the
    // same start.
    PendingSound* sort = snd.pending_list.next;
    while (sort != &snd.pending_list && sort->begin < ps->begin) sort = sort->next;
    LinkAfter(sort->prev, ps);
}

void S_SilenceAll() {
    if (!snd.started) return;
    // Waits before the lists are rebuilt, since a load still under way may refer to sounds about
    // to be released.
    if (const auto wait = engine_patch_record.sound.hooks.wait_loads) {
        S_SilenceDmaBuffer();
        wait(1);
    }
    // Pending starts back to the free list (pitched copies they held go).
    if (snd.pending_list.next)
        for (PendingSound* ps = snd.pending_list.next; ps != &snd.pending_list; ps = ps->next)
            S_ReleasePitched(ps->sfx);
    memset(snd.pending, 0, sizeof(snd.pending));
    // A head that points to itself is an empty list. This also sets the lists up the first time,
    // when the links are still null.
    snd.free_list.next = snd.free_list.prev = &snd.free_list;
    snd.pending_list.next = snd.pending_list.prev = &snd.pending_list;
    for (PendingSound& ps : snd.pending) LinkAfter(&snd.free_list, &ps);
    for (SoundChannel& ch : snd.channels) {
        S_ReleasePitched(ch.sfx);
        ch = SoundChannel{};
    }
    Snd_BeginPainting();
    // The next raw samples bring this forward to the paint time, so 0 simply means that nothing is
    // queued.
    snd.raw_end = 0;
    S_SilenceDmaBuffer();
}

void S_UpdateListener(const Vector3& origin, const Vector3& forward, const Vector3& right, const Vector3& up) {
    if (!snd.started) return;
    if (const auto start = engine_patch_record.sound.hooks.start_loaded) start();
    if (cls.disable_screen != 0) {
        // Loading: keep the device quiet.
        Snd_BeginPainting();
        S_SilenceDmaBuffer();
        return;
    }
    if (snd_vars.volume && snd_vars.volume->modified) S_BuildVolumeTable();
    // The listener has to be stored before the channels and loops below, which are all placed
    // relative to it.
    snd.listener_origin = origin;
    snd.listener_forward = forward;
    snd.listener_right = right;
    snd.listener_up = up;

    for (SoundChannel& ch : snd.channels) {
        if (!ch.sfx) continue;
        if (ch.auto_sound) {
            ch = SoundChannel{};   // rebuilt below
            continue;
        }
        S_SpatializeChannel(&ch);
        // A sound that has become inaudible gives up its channel for good; it does not come back
        // if the listener returns.
        if (!ch.left_volume && !ch.right_volume) {
            S_ReleasePitched(ch.sfx);
            ch = SoundChannel{};
        }
    }
    AddLoopSounds();

    if (snd_vars.show && snd_vars.show->value != 0) {
        int total = 0;
        for (const SoundChannel& ch : snd.channels) {
            if (!ch.sfx || (!ch.left_volume && !ch.right_volume)) continue;
            Com_Print("%3i %3i %s\n", ch.left_volume, ch.right_volume, ch.sfx->name);
            total++;
        }
        Com_Print("----(%i)---- painted: %i\n", total, snd.painted);
    }
    MixAhead();
}

// Resamples by picking the nearest earlier source frame, without blending: at 22050 Hz into 44100
// Hz each frame is used twice. The amount is not limited here, so a streaming caller must check
// S_RawSamplesAhead to stay within the ring.
void S_QueueRawSamples(int samples, int rate, int width, int channels, const uint8_t* data) {
    if (!snd.started || samples <= 0 || !data) return;
    if (rate <= 0 || (width != 1 && width != 2) || (channels != 1 && channels != 2)) {
        Com_Print("S_QueueRawSamples: %i Hz, %i bytes, %i channels refused\n", rate, width, channels);
        return;
    }
    // After a gap the stream has fallen behind; writing at the old end would put samples where the
    // mixer has already passed.
    if (snd.raw_end < snd.painted) snd.raw_end = snd.painted;
    const double scale = double(rate) / double(dma.speed);
    for (int64_t i = 0;; ++i) {
        const int64_t src = int64_t(double(i) * scale);
        if (src >= samples) break;
        // The counter runs on without wrapping and is masked to find the slot, which needs a ring
        // size that is a power of two.
        RawSample& dst = snd.raw[snd.raw_end & (MAX_RAW_SAMPLES - 1)];
        snd.raw_end++;
        if (channels == 2 && width == 2) {
            int16_t l, r;
            memcpy(&l, data + src * 4, 2);
            memcpy(&r, data + src * 4 + 2, 2);
            dst.left = l * 256;
            dst.right = r * 256;
        } else if (channels == 1 && width == 2) {
            int16_t v;
            memcpy(&v, data + src * 2, 2);
            dst.left = dst.right = v * 256;
        } else if (channels == 2) {
            dst.left = int(int8_t(data[src * 2])) * 65536;
            dst.right = int(int8_t(data[src * 2 + 1])) * 65536;
        } else {
            // Unsigned bytes are centred on 128 and brought to the 16-bit scale: 192 gives 64 *
            // 65536, the same as 16384 * 256.
            dst.left = dst.right = (int(data[src]) - 128) * 65536;
        }
    }
}

int S_RawSamplesAhead() {
    if (!snd.started || snd.raw_end <= snd.painted) return 0;
    return snd.raw_end - snd.painted;
}

int S_OutputRate() { return snd.started ? dma.speed : 0; }

// Moves the end back to the paint time, so a following stream starts there. Samples already
// painted are in the output and still sound.
void S_DropRawSamples() {
    if (snd.raw_end > snd.painted) snd.raw_end = snd.painted;
}
