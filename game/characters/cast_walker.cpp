// The provisional walker that every character classname spawns as until the
// character types exist: the thug's body and box, dropped to the floor; it
// stands, and while the first player lives it walks toward him along the
// route nodes.
#include "game/characters/cast_walker.h"

#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"

namespace {

// Offsets from the origin: the feet lie 24 below it and the top 48 above, which makes a box 72
// high and 32 wide.
constexpr Vector3 WALKER_MINS = {-16, -16, -24};
constexpr Vector3 WALKER_MAXS = {16, 16, 48};
constexpr int DEFAULT_HEALTH = 100;
constexpr float DEFAULT_TURN_SPEED = 20.0f;
constexpr float DEFAULT_ATTACK_RANGE = 1024.0f;
constexpr float DEFAULT_SIGHT_RANGE = 2048.0f;
constexpr int DAMAGE_MODE_AIM = 2;
constexpr int DAMAGE_MODE_YES = 1;
constexpr float WALK_STEP = 8.0f;
constexpr float NEAR_ENOUGH = 48.0f;          // close to the player: stand
// Measured from the origin like the box: with the feet at -24, a top of -8 leaves a body 16 units
// high.
constexpr float DEAD_BOX_TOP = -8.0f;
constexpr float MARKER_CHECK = 1.0f;
constexpr int32_t RENDER_CHARACTER_BITS = 0x1 | 0x20 | 0x40;
constexpr int32_t LIGHTFLAG_CHARACTER = 0x400;
constexpr int32_t AIFLAG_MAY_TALK = 0x2000000;

// The order is head, legs, body, because SetBody puts each file in the part slot of the same index
// and those match CAST_PART_HEAD, CAST_PART_LEGS and CAST_PART_BODY.
constexpr const char* PART_MODELS[3] = {"models/actors/thug/head.mdx", "models/actors/thug/legs.mdx",
                                        "models/actors/thug/body.mdx"};

// The player in entity slot 1, or null when there is no client there or he is dead. Both walker
// routines call it anew on each run, so a death or respawn takes effect at the next frame.
Edict* FirstPlayer() {
    Edict* player = &g_edicts[1];
    if (game.maxclients < 1 || !player->in_use || !player->client || player->health <= 0) {
        return nullptr;
    }
    return player;
}

// The frame is reset only on a real change of move; asking again for the running move does not
// restart its animation.
void StartMove(Edict* self, const CastMove* move) {
    if (self->currentmove != move) {
        self->currentmove = move;
        self->s.frame = move->first_frame;
    }
}

// The marker standing on the route node the walker heads for.
Edict* RouteStep(Edict* self, const Vector3& node) {
    Edict* marker = self->movetarget;
    // movetarget may be empty, freed or no longer this walker's, so the marker is reused only if
    // it is in use and names this walker as owner.
    if (!marker || !marker->in_use || marker->owner != self) {
        marker = ED_Alloc();
        marker->classname = "cast_route_step";
        marker->owner = self;
        marker->solid = SOLID_NOT;
        marker->server_flags |= SERVER_FLAG_NOT_SENT;
        marker->think = Cast_RouteStepThink;
        marker->next_think = level.time + MARKER_CHECK;
        // This link keeps the marker alive: Cast_RouteStepThink frees a marker that its owner's
        // movetarget does not point to.
        self->movetarget = marker;
    }
    marker->s.origin = node;
    // The marker is not linked into the world here, so its absolute bounds are written by hand, as
    // a single point that follows each move to a new node.
    marker->abs_min = node;
    marker->abs_max = node;
    return marker;
}

// Whether the walker's box has a clear line to the goal.
bool StraightTo(Edict* self, const Edict* goal) {
    const TraceResult tr = g_engine.trace_box(self->s.origin, &self->mins, &self->maxs, goal->s.origin, self,
                                              CAST_MASK_CLIP);
    // A trace toward the player can end on the player's own box with a fraction below 1, so
    // hitting the goal counts as a clear line too.
    return tr.fraction == 1.0f || tr.entity == goal;
}

// Run by the stand frames. It leaves the stand only when a living player is farther off than 48
// units; without one the walker keeps standing.
void WalkerStand(Edict* self, float /*distance*/) {
    const Edict* player = FirstPlayer();
    if (player && !M_CloseToGoal(self, player, NEAR_ENOUGH)) {
        StartMove(self, &CAST_WALKER_WALK);
    }
}

void WalkerWalk(Edict* self, float distance) {
    Edict* player = FirstPlayer();
    if (!player || M_CloseToGoal(self, player, NEAR_ENOUGH)) {
        self->goalentity = nullptr;
        StartMove(self, &CAST_WALKER_STAND);
        return;
    }
    Edict* goal = player;
    Vector3 node;
    // The next route node is the goal when one is found; otherwise the walker heads for the player
    // directly and the stored goal node is reset.
    if (Cast_FindRouteStep(self, player, node)) {
        goal = RouteStep(self, node);
    } else {
        self->nav_goal_node = 0;
    }
    self->goalentity = goal;
    // The yaw is turned to the goal only along a clear line; when something blocks it, ideal_yaw
    // is left as it was before the step. Height is zeroed, so a goal above or below does not
    // affect the heading.
    if (StraightTo(self, goal)) {
        self->ideal_yaw = G_VectorToYaw({goal->s.origin[0] - self->s.origin[0],
                                         goal->s.origin[1] - self->s.origin[1], 0.0f});
    }
    M_MoveToGoal(self, distance);
}

constexpr CastFrame StandFrame() {
    return {WalkerStand, 0.0f, nullptr};
}
constexpr CastFrame WalkFrame() {
    return {WalkerWalk, WALK_STEP, nullptr};
}

// Fills a frame table at compile time. A CastMove holds just a pointer to its frames, so N has to
// match the move's range: 0 to 41 needs 42 entries, 679 to 688 needs 10.
template <size_t N>
constexpr std::array<CastFrame, N> Frames(CastFrame frame) {
    std::array<CastFrame, N> frames{};
    for (CastFrame& f : frames) {
        f = frame;
    }
    return frames;
}

constexpr int STAND_FIRST = 0;
constexpr int STAND_LAST = 41;
constexpr int WALK_FIRST = 679;
constexpr int WALK_LAST = 688;
constexpr auto STAND_FRAMES = Frames<STAND_LAST - STAND_FIRST + 1>(StandFrame());
constexpr auto WALK_FRAMES = Frames<WALK_LAST - WALK_FIRST + 1>(WalkFrame());

void SetBody(Edict* ent) {
    // All part slots are cleared first, so nothing set earlier survives in the slots past the
    // three filled below.
    std::memset(static_cast<void*>(ent->s.parts), 0, sizeof(ent->s.parts));
    for (int p = 0; p < 3; ++p) {
        ModelPart& part = ent->s.parts[p];
        part.model_index = g_engine.register_model(PART_MODELS[p]);
        g_engine.get_object_bounds(PART_MODELS[p], &part);
    }
    ent->s.part_count = 3;
    ent->s.model_index = SEGMENTED_MODEL_INDEX;
}

}  // namespace

const CastMove CAST_WALKER_STAND = {STAND_FIRST, STAND_LAST, STAND_FRAMES.data(), nullptr};
const CastMove CAST_WALKER_WALK = {WALK_FIRST, WALK_LAST, WALK_FRAMES.data(), nullptr};

// Gives other files the stand routine's address, which is otherwise local to this one.
CastFrameAiFn Cast_StandRoutine() {
    return WalkerStand;
}

void Cast_RouteStepThink(Edict* marker) {
    // The marker lives as long as its owner is in use and still points to it. The test runs once a
    // second, so an abandoned marker can linger for about that long.
    if (!marker->owner || !marker->owner->in_use || marker->owner->movetarget != marker) {
        ED_Free(marker);
        return;
    }
    marker->next_think = level.time + MARKER_CHECK;
}

void Cast_WalkerDie(Edict* self, Edict* /*inflictor*/, Edict* attacker, int /*damage*/, const Vector3& /*point*/,
                    int /*part*/, int /*object*/) {
    // A body that is hit again comes back here; the early return keeps the drop and the state
    // changes to one death.
    if (self->dead_state == DEAD_DEAD) {
        return;
    }
    self->dead_state = DEAD_DEAD;
    self->damage_mode = DAMAGE_MODE_YES;
    self->enemy = attacker;
    self->server_flags |= SERVER_FLAG_DEAD_CHARACTER;
    self->currentmove = nullptr;
    self->goalentity = nullptr;
    self->think = nullptr;
    self->maxs[2] = DEAD_BOX_TOP;
    self->movetype = MOVETYPE_TOSS;
    // Linked after the box and movement type change, so that the engine takes up the lowered box.
    g_engine.link_entity(self);
    Cast_DeathDrop(self);
}

void Cast_SpawnWalker(Edict* ent) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return;
    }
    ent->solid = SOLID_BBOX;
    ent->movetype = MOVETYPE_STEP;
    ent->server_flags |= SERVER_FLAG_CHARACTER;
    ent->server_flags &= ~SERVER_FLAG_NOT_SENT;
    ent->mins = WALKER_MINS;
    ent->maxs = WALKER_MAXS;
    SetBody(ent);
    // A missing, negative, infinite or NaN scale becomes 1. The entity state holds the difference
    // from 1: a scale of 1.5 is stored as 0.5, and normal size as 0.
    if (!std::isfinite(ent->scale) || ent->scale <= 0.0f) {
        ent->scale = 1.0f;
    }
    ent->s.scale = ent->scale - 1.0f;
    ent->s.render_flags |= RENDER_CHARACTER_BITS;
    ent->s.light_flags |= LIGHTFLAG_CHARACTER;
    if (ent->health <= 0) {
        ent->health = DEFAULT_HEALTH;
    }
    // Taken after the default is filled in, so the maximum is the map's health when it gives a
    // positive one and 100 otherwise.
    ent->health_max = ent->health;
    ent->damage_mode = DAMAGE_MODE_AIM;
    ent->dead_state = DEAD_NO;
    ent->turn_speed = DEFAULT_TURN_SPEED;
    ent->attack_range = DEFAULT_ATTACK_RANGE;
    ent->sight_range = DEFAULT_SIGHT_RANGE;
    ent->stand_height = ent->maxs[2];
    // Four units under the top of the box: 48 - 4 = 44.
    ent->view_height = static_cast<int>(ent->maxs[2]) - 4;
    ent->aiflags |= AIFLAG_MAY_TALK;
    ent->ideal_yaw = Cast_AngleMod(ent->s.angles[1]);
    ent->move_stand = &CAST_WALKER_STAND;
    ent->move_run = &CAST_WALKER_WALK;
    ent->currentmove = &CAST_WALKER_STAND;
    ent->s.frame = STAND_FIRST;
    ent->nav_node = -1;
    ent->die = Cast_WalkerDie;
    ent->think = Cast_Think;
    ent->next_think = level.time + 0.1f;
    // The same 12 seconds of breath that Cast_WaterEffects gives a non-swimmer each time it can
    // breathe.
    ent->air_until = level.time + 12.0f;
    g_engine.link_entity(ent);
    Cast_DropToFloor(ent);
    AI_RegisterCharacter(ent);
}
