// Cut-scene cameras and their starters. All timing is in ticks of 0.1 s: a
// running starter keeps its current camera in target_ent and the ticks left
// of the shot in wait.
#include "game/world/world_cameras.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/base/game.h"
#include "game/base/match_rules.h"
#include "game/base/utils.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"
#include "game/text/captions.h"
#include "shared/sound_channels.h"

namespace {

constexpr float CAMERA_TICK = 0.1f;
constexpr float ATTENUATION_NONE = 0.0f;
// A camera's origin lies this far below its eye: the spawn subtracts it from cameraorigin and the
// debug print adds it back.
constexpr float CAMERA_EYE_HEIGHT = 40.0f;
constexpr float CAMERA_NUDGE = 8.0f;
constexpr int CAMERA_DEFAULT_FOV = 90;
constexpr float STARTER_DISPLAY_TIME = 60.0f;
constexpr int PRECACHE_NAME_MIN = 5;
constexpr int PRECACHE_NAME_MAX = 63;
constexpr Vector3 CAMERA_MINS{-16.0f, -16.0f, -16.0f};
constexpr Vector3 CAMERA_MAXS{16.0f, 16.0f, 16.0f};

bool IsSet(const char* text) { return text && text[0]; }

// The first in-use entity whose targetname is exactly `name` (letter case
// matters, unlike the common search).
Edict* FindExact(const char* name) {
    // An unset name finds nothing, so a camera or starter without a target simply has no
    // successor.
    return IsSet(name) ? G_FindByField(nullptr, &Edict::targetname, name, true) : nullptr;
}

// Scripts of the cameras run for the first player, and only when that slot
// holds a player in the game.
void RunForFirstPlayer(const char* script) {
    if (!IsSet(script)) {
        return;
    }
    Edict* first = &g_edicts[1];
    if (game.maxclients >= 1 && G_PlayerConnected(first)) {
        EP_RunScript(first, script);
    }
}

// fade[1] keeps the length and fade[0] the moment it ends: a length of 5 started at time 100
// stores 5 and 105.
void StartDisplayTimer(float length) {
    level.fade_out = 0;
    level.fade[1] = length;
    level.fade[0] = level.time + length;
}

// Plays the sound named in the camera's name field. Without a sight_target it comes from the
// camera and is heard at any distance; with one it comes from that character's voice at normal
// fall-off, and the caption names the speaker.
void PlayShotSound(Edict* camera) {
    if (!IsSet(camera->name)) {
        return;
    }
    const int sound = g_engine.register_sound(camera->name);
    if (!IsSet(camera->sight_target)) {
        g_engine.sound_at_origin(&camera->s.origin, camera, CHAN_AUTO, sound, 1.0f, ATTENUATION_NONE, 0.0f);
        Caption_ShowForSound(camera->name, camera, nullptr);
        return;
    }
    Edict* speaker = EP_GetCharacter(camera->sight_target);
    if (!speaker) {
        return;   // the look-up names a missing speaker on the console
    }
    g_engine.entity_sound(speaker, CHAN_VOICE, sound, 1.0f, ATTN_NORM, 0.0f);
    Caption_ShowForSound(camera->name, speaker, camera->sight_target);
}

// Resets the camera's per-shot state for the first shot; Camera_StarterThink does the same for
// later ones.
void BeginShot(Edict* camera) {
    camera->target2_ent = FindExact(camera->target2);
    camera->timestamp = level.time;
    camera->speed = 0.0f;
}

// Closes a chain: it runs the starter's own script, stops its thinking and gives the view back.
void EndChain(Edict* self) {
    RunForFirstPlayer(self->scriptname);
    self->think = nullptr;
    self->next_think = 0.0f;
    Player_CameraEnd();
}

// Begins the chain at the starter's target. StarterCommon sets count to 1, so a second use or
// touch finds 0 and does nothing.
void Start(Edict* self) {
    if (self->count == 0) {
        return;
    }
    if (self->duration != 0.0f) {
        StartDisplayTimer(self->duration);
    }
    // The run is used up here, before the camera is looked for.
    self->count -= 1;
    Edict* camera = FindExact(self->target);
    if (!camera) {
        return;
    }
    self->target_ent = camera;
    BeginShot(camera);
    PlayShotSound(camera);
    RunForFirstPlayer(camera->scriptname);
    // From here the starter's wait is a countdown in ticks: a first camera with a wait of 4 gives
    // 40, and one with 0 gives 25.
    self->wait = static_cast<float>(Camera_ShotTicks(camera->wait, CAMERA_FIRST_SHOT_TICKS));
    Player_CameraBegin(camera);
    self->think = Camera_StarterThink;
    self->next_think = level.time + CAMERA_TICK;
}

// Shared setup of both kinds of starter. On a starter the name field holds a precache list, while
// on a camera it holds one sound.
void StarterCommon(Edict* ent) {
    ent->count = 1;
    if (ent->duration != 0.0f) {
        StartDisplayTimer(STARTER_DISPLAY_TIME);
    }
    if (IsSet(ent->name)) {
        Camera_Precache(ent->name);
    }
}

// The size test comes first because the unsigned subtraction would wrap for a name shorter than
// the tail.
bool EndsWith(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

}  // namespace

// A wait of 1.26 is 12.6 tenths and gives 13 ticks; 0.04 rounds to 0, as does a negative wait. A
// shot of 0 ticks ends at the starter's next think.
int Camera_ShotTicks(float wait, int default_ticks) {
    if (wait == 0.0f || !std::isfinite(wait)) {
        return default_ticks;
    }
    const double ticks = std::round(static_cast<double>(wait) * 10.0);
    if (ticks <= 0.0) {
        return 0;
    }
    // Capped before the cast, since converting a double beyond the range of int is undefined.
    return ticks > 1e6 ? 1000000 : static_cast<int>(ticks);
}

// Cuts the list at spaces, skipping runs of them, and registers each name by its last three
// letters. A name with another ending is passed over without an error.
void Camera_Precache(std::string_view list) {
    size_t at = 0;
    while (at < list.size()) {
        if (list[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = list.find(' ', at);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        const std::string_view name = list.substr(at, end - at);
        at = end;
        if (name.size() < PRECACHE_NAME_MIN || name.size() > PRECACHE_NAME_MAX) {
            g_engine.game_error("Bad precache string");
            return;
        }
        // The engine calls need terminated text, which a slice of the list is not. The length
        // check above ensures that 63 characters and the terminator fit.
        char text[PRECACHE_NAME_MAX + 1];
        std::memcpy(text, name.data(), name.size());
        text[name.size()] = 0;
        if (EndsWith(name, "md2") || EndsWith(name, "mdx")) {
            g_engine.register_model(text);
        } else if (EndsWith(name, "wav")) {
            g_engine.register_sound(text);
        } else if (EndsWith(name, "pcx")) {
            g_engine.register_image(text);
        }
    }
}

void Spawn_misc_cutscene_camera(Edict* ent) {
    ent->mins = CAMERA_MINS;
    ent->maxs = CAMERA_MAXS;
    ent->s.angles = Vector3{};
    const Vector3& eye = ent->cameraorigin;
    // A cameraorigin gives the eye position, so (100, 200, 300) puts the origin at (100, 200,
    // 260). All zeros counts as unset, and the placed origin is then shifted by 8 on each axis.
    if (eye[0] != 0.0f || eye[1] != 0.0f || eye[2] != 0.0f) {
        ent->s.origin = Vector3{eye[0], eye[1], eye[2] - CAMERA_EYE_HEIGHT};
    } else {
        for (int i = 0; i < 3; ++i) {
            ent->s.origin[i] += CAMERA_NUDGE;
        }
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    // On a camera deadticks holds the field of view in degrees, with 0 meaning unset.
    if (ent->deadticks == 0) {
        ent->deadticks = CAMERA_DEFAULT_FOV;
    }
    if (IsSet(ent->name)) {
        g_engine.register_sound(ent->name);
    }
    g_engine.link_entity(ent);
}

void Spawn_misc_cutscene_trigger(Edict* ent) {
    ent->solid = SOLID_TRIGGER;
    ent->movetype = MOVETYPE_NONE;
    if (ent->model && ent->model[0]) {
        g_engine.set_model(ent, ent->model);
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    // A starter with a targetname waits to be used; one without starts on touch. It never gets
    // both.
    if (IsSet(ent->targetname)) {
        ent->use = Camera_StarterUse;
    } else {
        ent->touch = Camera_StarterTouch;
    }
    StarterCommon(ent);
    g_engine.link_entity(ent);
}

void Spawn_misc_use_cutscene(Edict* ent) {
    ent->use = Camera_StarterUse;
    StarterCommon(ent);
}

void Spawn_misc_cut_scene(Edict* /*ent*/) {}

void Camera_StarterUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) { Start(self); }

void Camera_StarterTouch(Edict* self, Edict* /*other*/, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    Start(self);
}

// Runs once per tick while a chain plays: it moves the current camera until the ticks run out,
// then passes to the camera named by its target. The chain ends when the current camera is gone or
// its target is unset or not found, so cameras that target each other in a ring keep it running.
void Camera_StarterThink(Edict* self) {
    Edict* camera = self->target_ent;
    if (!camera || !camera->in_use) {
        // The camera went away under the chain: end it.
        EndChain(self);
        return;
    }
    // With 25 ticks the camera is moved on 25 thinks, and the 26th changes the shot.
    if (self->wait > 0.0f) {
        self->wait -= 1.0f;
        Player_CameraMove(camera);
        self->next_think = level.time + CAMERA_TICK;
        return;
    }
    self->wait = -1.0f;
    // Printed before the pose is reset below, so it shows where the move really ended. The height
    // includes the eye offset, which makes the position usable as a cameraorigin.
    if (self->debugprint) {
        const Vector3& o = camera->s.origin;
        char place[64];
        std::snprintf(place, sizeof(place), "(%i %i %i)", static_cast<int>(o[0]), static_cast<int>(o[1]),
                      static_cast<int>(o[2] + CAMERA_EYE_HEIGHT));
        const char* name = camera->targetname ? camera->targetname : "";
        g_engine.debug_print("Camera \"%s\" end position %s\n", name, place);
        g_engine.debug_print("Camera \"%s\" end angles %s\n", name, G_VectorToString(camera->s.angles));
    }
    camera->s.angles = camera->path_angles;
    camera->s.origin = camera->path_origin;
    // At the regular end the view is given back before the closing script runs; in the other
    // endings EndChain runs the script first.
    if (!IsSet(camera->target)) {
        Player_CameraEnd();
        EndChain(self);
        return;
    }
    Edict* next = FindExact(camera->target);
    if (!next) {
        EndChain(self);
        return;
    }
    self->target_ent = next;
    next->target2_ent = FindExact(next->target2);
    // Later shots default to 50 ticks, five seconds, where the first one defaults to 25.
    self->wait = static_cast<float>(Camera_ShotTicks(next->wait, CAMERA_LATER_SHOT_TICKS));
    Player_CameraBeginPath(next);
    // The think function is still set from the start, so only its time has to be renewed.
    self->next_think = level.time + CAMERA_TICK;
    next->timestamp = level.time;
    next->speed = 0.0f;
    PlayShotSound(next);
    RunForFirstPlayer(next->scriptname);
}
