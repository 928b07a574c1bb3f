// The corpse queue: eight bodies, reused round-robin, that a respawning
// player leaves behind and that sink into the floor; and the respawn itself.
#include "game/base/game.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/items/items.h"
#include "game/services/world_services.h"
#include "shared/render_flags.h"
#include "shared/entity_events.h"

namespace {

// A wide, flat box for a lying body: 128 units square and 20 high, all of it below the origin.
constexpr Vector3 BODY_MINS = {-64.0f, -64.0f, -24.0f};
constexpr Vector3 BODY_MAXS = {64.0f, 64.0f, -4.0f};
constexpr int DAMAGE_MODE_YES = 1;
constexpr float SINK_DELAY = 5.0f;
constexpr float SINK_STEP = 0.5f;
constexpr float SINK_DEPTH = 24.0f;
constexpr int BODY_GIB_DAMAGE = 51;
constexpr float BODY_GIB_DROP = 48.0f;
constexpr int TELEPORT_TIMER = 14;

// Entity 0 is the world and 1..maxclients are the players, so with 8 clients body 0 is entity 9.
// This holds only while the bodies from Player_InitBodyQueue sit directly behind the client slots.
Edict* BodySlot(int index) {
    return &g_edicts[game.maxclients + 1 + index];
}

}  // namespace

void Player_InitBodyQueue() {
    g_game_begun = 0;   // every world spawn waits for a player again
    level.body_queue = 0;
    for (int i = 0; i < BODY_QUEUE_SIZE; ++i) {
        // The pointers are not kept, since BodySlot finds the bodies again by number. Allocating
        // another entity before this loop could break that arithmetic.
        Edict* body = ED_Alloc();
        body->classname = "bodyque";
    }
}

void Player_CopyToBodyQueue(Edict* ent) {
    // Taking the remainder on reading as well as on writing keeps the index inside the queue. With
    // eight bodies, 7 is followed by 0, so a ninth death overwrites the oldest body.
    const int index = level.body_queue % BODY_QUEUE_SIZE;
    level.body_queue = (index + 1) % BODY_QUEUE_SIZE;
    Edict* body = BodySlot(index);

    // Both are taken out of the world before the body's position and box change. The body is
    // linked again at the end; the player is still unlinked on return.
    g_engine.unlink_entity(ent);
    g_engine.unlink_entity(body);

    body->s = ent->s;
    // The whole state was copied, including the player's entity number, so the body must get its
    // own number back.
    body->s.number = G_EntityNumber(body);
    // The last frame of the death animation, up to which Player_BodySinkThink plays on. Without a
    // client the current frame is used and the pose stays as it is.
    body->cal = ent->client ? ent->client->anim_end : ent->s.frame;
    // The flags are rebuilt from the player's, so a slot that was hidden after sinking is shown
    // again when it is reused.
    body->server_flags = (ent->server_flags & ~SERVER_FLAG_NOT_SENT) | SERVER_FLAG_DEAD_CHARACTER |
                         SERVER_FLAG_CHARACTER;
    body->mins = BODY_MINS;
    body->maxs = BODY_MAXS;
    body->abs_min = ent->abs_min;
    body->abs_max = ent->abs_max;
    body->size = ent->size;
    body->solid = ent->solid;
    body->clip_mask = ent->clip_mask;
    body->owner = ent->owner;
    body->scale = 1.0f;
    // A walking body is moved only by its player's commands.
    body->movetype = ent->movetype == MOVETYPE_WALK ? MOVETYPE_TOSS : ent->movetype;
    body->s.render_flags = 0;
    body->s.angles[PITCH] = 0.0f;
    body->s.effects = 0;
    body->s.light_flags = (ent->s.light_flags & ELF_PARENTAL_ONLY) | ELF_SHADOW;
    body->gender = ent->gender;
    body->dead_state = ent->dead_state;

    body->die = Player_BodyDie;
    body->damage_mode = DAMAGE_MODE_YES;
    body->sink_start_z = body->s.origin[2];
    body->timestamp = level.time;
    body->think = Player_BodySinkThink;
    body->next_think = level.time + 0.1f;
    g_engine.link_entity(body);
}

// This runs every 0.1 s. After five seconds the body drops 0.5 on even frames, about 2.5 units a
// second. The depth must exceed 24, which takes 49 steps or nearly ten seconds; then the body is
// hidden and thinking stops, but the slot stays allocated for reuse.
void Player_BodySinkThink(Edict* body) {
    if (body->s.frame < body->cal) {
        body->s.frame++;
    }
    if (level.time - body->timestamp > SINK_DELAY && (level.framenum & 1) == 0) {
        body->s.origin[2] -= SINK_STEP;
        g_engine.link_entity(body);
    }
    if (body->sink_start_z - body->s.origin[2] > SINK_DEPTH) {
        body->server_flags |= SERVER_FLAG_NOT_SENT;
        body->think = nullptr;
        body->next_think = 0.0f;
        return;
    }
    body->next_think = level.time + 0.1f;
}

void Player_BodyDie(Edict* body, Edict* /*inflictor*/, Edict* /*attacker*/, int damage, const Vector3& /*point*/,
                    int /*part*/, int /*object*/) {
    // Hits are judged singly and not added up here: 50 damage does nothing, 51 bursts the body.
    if (damage < BODY_GIB_DAMAGE) {
        return;
    }
    TE_Write(TE_GIB_BURST, {body->s.origin, static_cast<const Vector3*>(nullptr), 20, 0, 16, 200});
    g_engine.send_multicast(body->s.origin, MC_VISIBLE);
    // The burst was written with the old origin, so it shows where the body lay. The drop of 48 is
    // already more than SINK_DEPTH, so a further run of Player_BodySinkThink would hide the body.
    body->s.origin[2] -= BODY_GIB_DROP;
    g_engine.link_entity(body);
    Misc_TossHead(body, damage);
    // The body cannot burst twice; Player_CopyToBodyQueue sets the mode again when the slot is
    // reused.
    body->damage_mode = 0;
}

void Player_Respawn(Edict* ent) {
    if (!G_IsDeathmatch() && !Player_IsCoop()) {
        // Single player: the load menu decides what comes next.
        g_engine.add_command_text("menu_loadgame\n");
        return;
    }
    // The coop keepsakes the death put aside come back with the new body.
    const ClientPersistent kept = ent->client->resp.coop_respawn;
    // The corpse has to be copied while the player's record still describes the dead body, before
    // Player_PutInServer sets him up anew. The keepsakes were copied by value above for the same
    // reason.
    Player_CopyToBodyQueue(ent);
    Player_PutInServer(ent);
    if (Player_IsCoop()) {
        GameClient* client = ent->client;
        for (int i = 0; i < PLAYER_ITEM_SLOTS; ++i) {
            // Items flagged as lost with the unit are raised to the kept count and not added to
            // it: kept 1 and now 1 stays 1, and a larger new count is left alone.
            if ((g_items[i].flags & ITEM_UNIT_LOST) && kept.inventory[i] > client->pers.inventory[i]) {
                client->pers.inventory[i] = kept.inventory[i];
            }
        }
        client->resp.coop_respawn = kept;
    }
    ent->s.event = EVENT_TELEPORT;
    // A plain assignment, so flags left from before the death, such as crouching, are dropped.
    ent->client->ps.move.move_flags = MOVE_TELEPORTED;
    ent->client->ps.move.move_timer = TELEPORT_TIMER;
    ent->client->respawn_time = level.time;
}
