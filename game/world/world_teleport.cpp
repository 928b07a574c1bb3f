// Teleporter pads: the pad itself is a solid marker with a looping hum; a
// small trigger above it does the teleporting.
#include "game/world/world_teleport.h"

#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "shared/entity_effects.h"
#include "shared/entity_events.h"

namespace {

// Spawning a teleporter sets up the visible pad and a second, unsent trigger entity that carries
// the target name and points back to the pad as its owner. A client touching the trigger is moved
// to the entity found by that name, and both pad and player show the teleport event. Destinations
// use the same pad model and box, with another skin and no trigger.
constexpr const char* PAD_MODEL = "models/objects/dmspot/tris.md2";
constexpr const char* PAD_SOUND = "world/amb10.wav";
constexpr int PAD_SKIN = 1;
constexpr int DEST_SKIN = 0;
constexpr Vector3 PAD_MINS = {-32.0f, -32.0f, -24.0f};
constexpr Vector3 PAD_MAXS = {32.0f, 32.0f, -16.0f};
// Relative to the shared origin, the trigger starts at height 8 while the pad ends at -16, and it
// reaches 8 units sideways against the pad's 32, so touching the pad's rim does not teleport.
constexpr Vector3 TRIGGER_MINS = {-8.0f, -8.0f, 8.0f};
constexpr Vector3 TRIGGER_MAXS = {8.0f, 8.0f, 24.0f};
// The player arrives this far above the destination's origin.
constexpr float ARRIVAL_RAISE = 10.0f;
// The player's movement is held for 20 units of 8 ms after arriving.
constexpr uint8_t ARRIVAL_HOLD = 20;

// An angle in degrees as a 16-bit fraction of a turn.
int16_t AngleToShort(float degrees) {
    // Converting a NaN or infinity to an integer is undefined, so such angles become 0.
    if (!std::isfinite(degrees)) {
        return 0;
    }
    // The remainder keeps its sign and stays within one turn, so the product fits 32 bits; 270 and
    // -90 degrees both end as -16384.
    const float turns = std::fmod(degrees, 360.0f);
    return static_cast<int16_t>(static_cast<int32_t>(turns * 65536.0f / 360.0f) & 0xFFFF);
}

void PlacePad(Edict* ent, int skin) {
    ent->s.model_index = g_engine.register_model(PAD_MODEL);
    ent->s.skin = skin;
    ent->solid = SOLID_BBOX;
    ent->mins = PAD_MINS;
    ent->maxs = PAD_MAXS;
    g_engine.link_entity(ent);
}

}  // namespace

void World_TeleporterTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!other || !other->client) {
        return;
    }
    // Looked up at each touch, so the destination may spawn after the pad.
    Edict* dest = self->target ? G_FindByField(nullptr, &Edict::targetname, self->target) : nullptr;
    if (!dest) {
        g_engine.debug_print("Couldn't find destination\n");
        return;
    }
    GameClient* client = other->client;
    g_engine.unlink_entity(other);
    other->s.origin = dest->s.origin;
    other->s.old_origin = dest->s.origin;
    other->s.origin[2] += ARRIVAL_RAISE;
    other->velocity = {0.0f, 0.0f, 0.0f};
    client->ps.move.move_timer = ARRIVAL_HOLD;
    client->ps.move.move_flags |= MOVE_TELEPORTED;
    if (self->owner && self->owner->in_use) {
        self->owner->s.event = EVENT_TELEPORT;
    }
    other->s.event = EVENT_TELEPORT;
    for (int i = 0; i < 3; ++i) {
        // The offset is added to the angles the client keeps sending: facing 90 with a command
        // angle of 30 stores 60 degrees, or 10922.
        client->ps.move.angle_offsets[i] = AngleToShort(dest->s.angles[i] - client->resp.cmd_angles[i]);
    }
    other->s.angles = {0.0f, 0.0f, 0.0f};
    client->ps.view_angles = {0.0f, 0.0f, 0.0f};
    client->aim_angles = {0.0f, 0.0f, 0.0f};
    // Runs at the new origin while the player is still unlinked; linking comes last.
    G_TelefragBox(other);
    g_engine.link_entity(other);
}

void Spawn_misc_teleporter(Edict* ent) {
    if (!ent->target) {
        g_engine.debug_print("teleporter without a target.\n");
        ED_Free(ent);
        return;
    }
    ent->s.effects = EF_PAD_GLOW;
    ent->s.sound = g_engine.register_sound(PAD_SOUND);
    PlacePad(ent, PAD_SKIN);

    Edict* trigger = ED_Alloc();
    trigger->classname = "teleporter_trigger";
    trigger->touch = World_TeleporterTouch;
    trigger->solid = SOLID_TRIGGER;
    trigger->server_flags |= SERVER_FLAG_NOT_SENT;
    trigger->target = ent->target;
    trigger->owner = ent;
    trigger->s.origin = ent->s.origin;
    trigger->mins = TRIGGER_MINS;
    trigger->maxs = TRIGGER_MAXS;
    g_engine.link_entity(trigger);
}

void Spawn_misc_teleporter_dest(Edict* ent) {
    PlacePad(ent, DEST_SKIN);
}
