// Trigger volumes and relays.
//
// Firing a trigger's targets may free the trigger itself (a killtarget that
// names it, a relay chain that ends in it): every step that goes on after
// firing checks first that its slot still holds the same entity.
#include "game/world/world_triggers.h"

#include <cstdlib>
#include <cstring>

#include "game/base/game.h"
#include "game/base/match_rules.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/services/episode_services.h"
#include "game/physics/physics.h"
#include "shared/sound_channels.h"

namespace {

// trigger_multiple / trigger_once
constexpr int MULTI_CHARACTERS = 0x1;
constexpr int MULTI_NOT_CLIENTS = 0x2;
constexpr int MULTI_START_OFF = 0x4;
constexpr int ONCE_HOLSTERED = 0x8;
constexpr float MULTI_DEFAULT_WAIT = 0.2f;

constexpr int COUNTER_QUIET = 0x1;
constexpr int COUNTER_DEFAULT = 2;

constexpr float ALWAYS_MIN_DELAY = 0.2f;

constexpr int PUSH_ONCE = 0x1;
constexpr float PUSH_DEFAULT_SPEED = 1000.0f;
// Applied on top of the trigger's speed: the default of 1000 pushes at 10000 along move_dir.
constexpr float PUSH_SCALE = 10.0f;
constexpr float PUSH_SOUND_GAP = 1.5f;

constexpr int HURT_START_OFF = 0x1;
constexpr int HURT_TOGGLES = 0x2;
constexpr int HURT_NO_PROTECTION = 0x8;
constexpr int HURT_SLOW = 0x10;
constexpr int HURT_DEFAULT_DMG = 5;
constexpr int ELECTRIC_SPLASH_COUNT = 5;
constexpr int ELECTRIC_SPLASHES = 4;
constexpr int SPLASH_COLOUR_CLIENT = 7;
constexpr int SPLASH_COLOUR_OTHER = 1;

constexpr float JUMP_DEFAULT_SPEED = 200.0f;
constexpr int JUMP_DEFAULT_HEIGHT = 200;

constexpr float KEY_MESSAGE_GAP = 5.0f;
constexpr float UNLOCK_SOUND_DELAY = 0.1f;
constexpr float UNLOCK_SOUND_LIFE = 1.0f;

// True while the slot still holds the entity it held when `spawn_count` was
// taken.
bool StillThere(const Edict* ent, uint32_t spawn_count) {
    return ent->in_use && ED_SpawnCount(ent) == spawn_count;
}

// Brush set-up shared by push, hurt, gravity and character jump volumes.
void InitTrigger(Edict* ent) {
    if (ent->s.angles[0] != 0.0f || ent->s.angles[1] != 0.0f || ent->s.angles[2] != 0.0f) {
        G_AnglesToMoveDir(ent->s.angles, ent->move_dir);
    }
    ent->solid = SOLID_TRIGGER;
    ent->movetype = MOVETYPE_NONE;
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

// Fires the targets; then re-arms after `wait` or, for a one-shot, drops the
// touch and frees the trigger a frame later.
void MultiFire(Edict* self) {
    // next_think doubles as the busy mark. It is non-zero through the wait, and Trigger_RearmThink
    // sets it back to zero so that the next touch or use can fire.
    if (self->next_think != 0.0f) {
        return;   // re-arming
    }
    const uint32_t spawn_count = ED_SpawnCount(self);
    G_FireTargets(self, self->activator);
    if (!StillThere(self, spawn_count)) {
        return;
    }
    // A wait of 3 fires again at the earliest three seconds later. Zero or less means once only,
    // which is why trigger_once and trigger_counter set -1.
    if (self->wait > 0.0f) {
        self->think = Trigger_RearmThink;
        self->next_think = level.time + self->wait;
    } else {
        self->touch = nullptr;
        self->think = Trigger_FreeThink;
        // Since next_think is now non-zero, a use that arrives before the trigger is freed is
        // turned away at the top as well.
        self->next_think = level.time + FRAME_TIME;
    }
}

// The caller sets touch, and for a one-shot also wait, before calling this.
void SetupMultiple(Edict* ent) {
    switch (ent->sounds) {
    case 1:
        ent->noise_sound = g_engine.register_sound("misc/secret.wav");
        break;
    case 2:
        ent->noise_sound = g_engine.register_sound("misc/talk.wav");
        break;
    case 3:
        ent->noise_sound = g_engine.register_sound("misc/trigger1.wav");
        break;
    default:
        break;
    }
    // Only an unset wait is replaced. A negative one passes through and keeps its meaning of
    // firing once.
    if (ent->wait == 0.0f) {
        ent->wait = MULTI_DEFAULT_WAIT;
    }
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->movetype = MOVETYPE_NONE;
    // A trigger that starts off is not solid, so touches do not reach it. Its first use merely
    // switches it on; later uses fire it.
    if (ent->spawnflags & MULTI_START_OFF) {
        ent->solid = SOLID_NOT;
        ent->use = Trigger_Enable;
    } else {
        ent->solid = SOLID_TRIGGER;
        ent->use = Trigger_MultipleUse;
    }
    if (ent->s.angles[0] != 0.0f || ent->s.angles[1] != 0.0f || ent->s.angles[2] != 0.0f) {
        G_AnglesToMoveDir(ent->s.angles, ent->move_dir);
    }
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    // Comes last, because the engine files the entity by the solidity and box it has at this
    // moment.
    g_engine.link_entity(ent);
}

// The shared touch: who may fire, which way they face, then the firing.
void MultiTouch(Edict* self, Edict* other, bool holstered_only) {
    if (other->client) {
        if (self->spawnflags & MULTI_NOT_CLIENTS) {
            return;
        }
        if (holstered_only && !other->client->pers.holsteredweapon) {
            return;
        }
    } else if (!G_HasCharacterFlag(other) || !(self->spawnflags & MULTI_CHARACTERS)) {
        return;
    }
    // A zero move_dir accepts all directions. Otherwise the toucher must not face away: a right
    // angle gives a dot product of 0 and passes, while more than 90 degrees gives a negative one
    // and is refused.
    if (self->move_dir[0] != 0.0f || self->move_dir[1] != 0.0f || self->move_dir[2] != 0.0f) {
        Vector3 forward;
        Ang_ToVectors(other->s.angles, &forward, nullptr, nullptr);
        if (Vec_Dot(forward, self->move_dir) < 0.0f) {
            return;
        }
    }
    // Set before firing because MultiFire hands it on to the targets.
    self->activator = other;
    MultiFire(self);
}

void SpawnHurtKind(Edict* ent, TouchFn touch) {
    InitTrigger(ent);
    ent->touch = touch;
    if (!ent->dmg) {
        ent->dmg = HURT_DEFAULT_DMG;
    }
    // Has to follow InitTrigger, which has just made the volume solid; the other way round, a
    // volume meant to start off would be active.
    ent->solid = (ent->spawnflags & HURT_START_OFF) ? SOLID_NOT : SOLID_TRIGGER;
    // Without this flag no use function is set here, so a volume that starts off is not switched
    // on by being used.
    if (ent->spawnflags & HURT_TOGGLES) {
        ent->use = Trigger_HurtToggle;
    }
    g_engine.link_entity(ent);
}

// The hurt family's rate limit: false while the period since the last hurt
// has not passed.
bool HurtNow(Edict* self) {
    if (level.time < self->mark_time) {
        return false;
    }
    self->mark_time = level.time + ((self->spawnflags & HURT_SLOW) ? 1.0f : FRAME_TIME);
    return true;
}

// The first entity (in entity order) whose targetname is exactly `name`.
Edict* FindDoor(const char* name) {
    return G_FindByField(nullptr, &Edict::targetname, name, true);
}

// Unlocks a door locked until unlocked (key -1); the click sounds at `where`.
void UnlockDoor(Edict* door, const Vector3& where) {
    if (!door || door->key != -1) {
        return;
    }
    door->key = 0;
    // From now on a search by name no longer finds the door, and firing that name no longer
    // reaches it.
    door->targetname = nullptr;
    // The click gets an entity of its own because both callers free the trigger right after this
    // call.
    Edict* sound = ED_Alloc();
    sound->classname = "unlock_sound";
    sound->s.origin = where;
    sound->noise_sound = g_engine.register_sound("world/doors/dr_unlock.wav");
    sound->think = Trigger_UnlockSoundThink;
    sound->next_think = level.time + UNLOCK_SOUND_DELAY;
    g_engine.link_entity(sound);
}

// Names the items whose absence Trigger_KeyUse passes over without a message. The comparison is
// exact, including case.
bool ForgivingKey(const ItemDef* item) {
    for (const char* name : {"Fuse", "Oil Can", "Valve"}) {
        if (item->pickup_name && std::strcmp(item->pickup_name, name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// --- trigger_multiple, trigger_once ---

void Trigger_RearmThink(Edict* self) {
    self->next_think = 0.0f;
}

void Trigger_FreeThink(Edict* self) {
    ED_Free(self);
}

void Trigger_MultipleTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    MultiTouch(self, other, false);
}

void Trigger_HolsteredTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    MultiTouch(self, other, true);
}

// Skips the checks of MultiTouch on who is touching and which way they face; only the re-arming
// wait can hold a use back.
void Trigger_MultipleUse(Edict* self, Edict*, Edict* activator) {
    self->activator = activator;
    MultiFire(self);
}

// The use that switches the volume on does not fire it. The relink makes the engine take note of
// the new solidity.
void Trigger_Enable(Edict* self, Edict*, Edict*) {
    self->solid = SOLID_TRIGGER;
    self->use = Trigger_MultipleUse;
    g_engine.link_entity(self);
}

void Spawn_trigger_multiple(Edict* ent) {
    ent->touch = Trigger_MultipleTouch;
    SetupMultiple(ent);
}

void Spawn_trigger_once(Edict* ent) {
    // For this class the first bit means starting off, so it is moved to the bit SetupMultiple
    // reads: flags 0x9 become 0xC. As the bit is cleared, MultiTouch never lets characters that
    // are not clients fire a trigger_once.
    if (ent->spawnflags & MULTI_CHARACTERS) {
        // Set early, since the centre printed below comes from mins and maxs, which the model
        // supplies.
        if (ent->model) {
            g_engine.set_model(ent, ent->model);
        }
        Vector3 centre;
        for (int k = 0; k < 3; ++k) {
            centre[k] = ent->mins[k] + (ent->maxs[k] - ent->mins[k]) * 0.5f;
        }
        ent->spawnflags = (ent->spawnflags & ~MULTI_CHARACTERS) | MULTI_START_OFF;
        g_engine.debug_print("fixed TRIGGERED flag on %s at %s\n", ent->classname, G_VectorToString(centre));
    }
    // Must come before SetupMultiple, which would turn a wait of 0 into 0.2 and make the trigger
    // repeat.
    ent->wait = -1.0f;
    ent->touch = (ent->spawnflags & ONCE_HOLSTERED) ? Trigger_HolsteredTouch : Trigger_MultipleTouch;
    SetupMultiple(ent);
}

// --- point relays ---

void Trigger_RelayUse(Edict* self, Edict*, Edict* activator) {
    G_FireTargets(self, activator);
}

void Spawn_trigger_relay(Edict* ent) {
    ent->use = Trigger_RelayUse;
}

// Takes the key from the activator, or in a coop game from the whole group, and then fires once. A
// missing key changes nothing but the message timer.
void Trigger_KeyUse(Edict* self, Edict*, Edict* activator) {
    if (!self->item || !activator || !activator->client) {
        return;
    }
    GameClient* client = activator->client;
    const int index = Item_Index(self->item);
    if (client->pers.inventory[index] <= 0) {
        // The timer belongs to the trigger, so the pause of five seconds between messages is
        // shared by all players who try it.
        if (level.time < self->touch_debounce_until) {
            return;
        }
        self->touch_debounce_until = level.time + KEY_MESSAGE_GAP;
        if (!ForgivingKey(self->item)) {
            g_engine.center_print(activator, "You need the %s", self->item->pickup_name);
        }
        return;
    }
    // Outside coop a single key is spent, so a player holding two keeps one.
    if (!Player_IsCoop()) {
        --client->pers.inventory[index];
    } else if (self->item->classname && std::strcmp(self->item->classname, "key_fuse") == 0) {
        const int32_t word = client->pers.key_flags;
        // Isolates the lowest set bit: flags of binary 0110 give 0010. Players who carry the same
        // bit lose that bit and one fuse, while fuses under other bits stay with them. With no
        // bits set the result is 0 and no player matches.
        const int32_t lowest = word & -word;
        for (int i = 0; i < game.maxclients; ++i) {
            // Client entities start at slot 1, because slot 0 is the world.
            Edict* player = &g_edicts[i + 1];
            if (!player->in_use || !player->client || !(player->client->pers.key_flags & lowest)) {
                continue;
            }
            // A player may hold the bit without the item, and the count must not drop below zero.
            if (player->client->pers.inventory[index] > 0) {
                --player->client->pers.inventory[index];
            }
            player->client->pers.key_flags &= ~lowest;
        }
    } else {
        // Other keys are wiped from all clients in coop, however many copies each one holds.
        for (int i = 0; i < game.maxclients; ++i) {
            Edict* player = &g_edicts[i + 1];
            if (player->in_use && player->client) {
                player->client->pers.inventory[index] = 0;
            }
        }
    }
    // Taken before firing, since a target may free this trigger and the line that clears use would
    // then write into a stranger's slot.
    const uint32_t spawn_count = ED_SpawnCount(self);
    G_FireTargets(self, activator);
    if (StillThere(self, spawn_count)) {
        self->use = nullptr;
    }
}

// The use function is set only after the item and the target have been checked. A trigger that
// fails stays in the map but does not react.
void Spawn_trigger_key(Edict* ent) {
    const char* item_name = spawn_temp.item;
    if (!item_name) {
        g_engine.debug_print("no key item for trigger_key at %s\n", G_VectorToString(ent->s.origin));
        return;
    }
    ItemDef* item = nullptr;
    for (int i = 1; i < game.num_items; ++i) {
        if (g_items[i].classname && Str_ICompare(g_items[i].classname, item_name) == 0) {
            item = &g_items[i];
            break;
        }
    }
    if (!item) {
        g_engine.debug_print("item %s not found for trigger_key at %s\n", item_name, G_VectorToString(ent->s.origin));
        return;
    }
    if (!ent->target) {
        g_engine.debug_print("%s at %s has no target\n", ent->classname, G_VectorToString(ent->s.origin));
        return;
    }
    ent->item = item;
    ent->use = Trigger_KeyUse;
}

// Counts uses down and fires on the one that reaches zero. With the default of 2 the first use
// leaves 1 and the second fires; later uses find 0 and are ignored.
void Trigger_CounterUse(Edict* self, Edict*, Edict* activator) {
    if (self->count == 0) {
        return;
    }
    --self->count;
    // The messages are meant for developers: they need the developer setting and an activator to
    // show them to.
    const bool talk = !(self->spawnflags & COUNTER_QUIET) && Player_IsSet(gv.developer) && activator;
    if (self->count == 0) {
        if (talk) {
            g_engine.center_print(activator, "Armagedon virus installed successfully");
        }
        self->activator = activator;
        MultiFire(self);
    } else if (talk) {
        g_engine.center_print(activator, "%i more to go...", self->count);
    }
}

void Spawn_trigger_counter(Edict* ent) {
    // Makes MultiFire treat the counter as a one-shot and free it a frame after it has fired.
    ent->wait = -1.0f;
    if (!ent->count) {
        ent->count = COUNTER_DEFAULT;
    }
    ent->use = Trigger_CounterUse;
}

void Spawn_trigger_always(Edict* ent) {
    // This fires while the map is still spawning, when the targets may not exist yet. The minimum
    // delay puts the real firing after that.
    if (ent->delay < ALWAYS_MIN_DELAY) {
        ent->delay = ALWAYS_MIN_DELAY;
    }
    G_FireTargets(ent, ent);
}

// --- push ---

void Trigger_PushTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    Vector3 velocity;
    Vec_Scale(self->move_dir, self->speed * PUSH_SCALE, velocity);
    if (G_IsClass(other, "grenade")) {
        other->velocity = velocity;
    } else if (other->health > 0) {
        other->velocity = velocity;
        if (other->client) {
            // Kept equal to the new velocity, so that the sudden push does not show up as a
            // difference between the two.
            other->client->old_velocity = velocity;
            // Kept on the one being pushed, since the touch repeats while they are inside and the
            // sound would otherwise restart each time.
            if (other->push_sound_until < level.time) {
                other->push_sound_until = level.time + PUSH_SOUND_GAP;
                g_engine.entity_sound(other, CHAN_AUTO, self->noise_sound, 1.0f, 1.0f, 0.0f);
            }
        }
    }
    // The first touch uses the trigger up, whether or not it pushed something.
    if (self->spawnflags & PUSH_ONCE) {
        ED_Free(self);
    }
}

void Spawn_trigger_push(Edict* ent) {
    InitTrigger(ent);
    ent->noise_sound = g_engine.register_sound("misc/windfly.wav");
    ent->touch = Trigger_PushTouch;
    if (!ent->speed) {
        ent->speed = PUSH_DEFAULT_SPEED;
    }
    g_engine.link_entity(ent);
}

// --- the hurt family ---

void Trigger_HurtToggle(Edict* self, Edict*, Edict*) {
    // Every kind relinks, so the change holds from the next frame on.
    self->solid = self->solid == SOLID_NOT ? SOLID_TRIGGER : SOLID_NOT;
    g_engine.link_entity(self);
}

void Trigger_HurtTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    // The test for damage_mode comes first, so that something which cannot be hurt does not use up
    // the period for those who can.
    if (!other->damage_mode || !HurtNow(self)) {
        return;
    }
    const int flags = (self->spawnflags & HURT_NO_PROTECTION) ? DAMAGE_NO_PROTECTION : 0;
    Combat_Damage(other, self, self, nullptr, other->s.origin, nullptr, self->dmg, self->dmg, flags, MOD_HURT_AREA);
}

void Trigger_HurtFireTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!HurtNow(self)) {
        return;
    }
    const int flags = (self->spawnflags & HURT_NO_PROTECTION) ? DAMAGE_NO_PROTECTION : 0;
    // The victim is named as its own attacker, so the burn is not credited to the trigger.
    Combat_Damage(other, other, other, nullptr, other->s.origin, nullptr, self->dmg, self->dmg, flags, MOD_BURNING);
}

void Trigger_HurtElectricTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!HurtNow(self)) {
        return;
    }
    Vector3 at = other->s.origin;
    for (int i = 0; i < ELECTRIC_SPLASHES; ++i) {
        const float rnd = (static_cast<float>(Com_Random15()) / 32767.0f - 0.5f) * 2.0f;
        // rnd runs from -1 to 1, so a step moves the splash by -24 to 8 units plus the view
        // height. With a view height of 22 that is -2 to 30.
        at[2] += rnd * 16.0f - 8.0f + static_cast<float>(other->view_height);
        TE_Write(TE_SPLASH,
                 {self->count, at, self->move_dir, other->client ? SPLASH_COLOUR_CLIENT : SPLASH_COLOUR_OTHER});
        g_engine.send_multicast(other->s.origin, MC_VISIBLE);
    }
    // Other entities get the splashes but no push, sound or damage.
    if (!other->client) {
        return;
    }
    // The speed has no default here: left at zero, it stops the client dead.
    Vec_Scale(self->move_dir, self->speed, other->velocity);
    g_engine.entity_sound(other, CHAN_VOICE, self->noise_sound, 1.0f, 1.0f, 0.0f);
    const int flags = (self->spawnflags & HURT_NO_PROTECTION) ? DAMAGE_NO_PROTECTION : 0;
    Combat_Damage(other, other, other, nullptr, other->s.origin, nullptr, self->dmg, self->dmg, flags, MOD_FALLING);
}

void Spawn_trigger_hurt(Edict* ent) {
    SpawnHurtKind(ent, Trigger_HurtTouch);
}

void Spawn_trigger_hurt_fire(Edict* ent) {
    SpawnHurtKind(ent, Trigger_HurtFireTouch);
}

void Spawn_trigger_hurt_electric(Edict* ent) {
    SpawnHurtKind(ent, Trigger_HurtElectricTouch);
    // Set after the shared set-up, and it replaces a count given in the map. The touch uses it as
    // the size of each splash.
    ent->count = ELECTRIC_SPLASH_COUNT;
    ent->noise_sound = g_engine.register_sound("world/shock.wav");
}

// --- gravity, character jumps ---

void Trigger_GravityTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    other->gravity_scale = self->gravity_scale;
}

void Spawn_trigger_gravity(Edict* ent) {
    // Tested as text, so "0" counts as set and gives weightlessness, while a missing value removes
    // the trigger.
    if (!spawn_temp.gravity) {
        g_engine.debug_print("trigger_gravity without gravity set at %s\n", G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    InitTrigger(ent);
    // A whole number: "0.5" is 0.
    ent->gravity_scale = static_cast<float>(std::atoi(spawn_temp.gravity));
    ent->touch = Trigger_GravityTouch;
    g_engine.link_entity(ent);
}

void Trigger_MonsterJumpTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if ((other->flags & (FL_FLY | FL_SWIM)) || (other->server_flags & SERVER_FLAG_DEAD_CHARACTER) ||
        !G_HasCharacterFlag(other)) {
        return;
    }
    other->velocity[0] = self->move_dir[0] * self->speed;
    other->velocity[1] = self->move_dir[1] * self->speed;
    // The upward speed is given only from the ground, and groundentity is cleared so that the
    // character counts as airborne. Further touches in the air renew just the sideways speed, so
    // the lift is not given twice in one jump.
    if (other->groundentity) {
        other->groundentity = nullptr;
        other->velocity[2] = self->move_dir[2];
    }
}

void Spawn_trigger_monsterjump(Edict* ent) {
    if (!ent->speed) {
        ent->speed = JUMP_DEFAULT_SPEED;
    }
    const int height = spawn_temp.height ? spawn_temp.height : JUMP_DEFAULT_HEIGHT;
    // InitTrigger takes angles of all zeros as no direction. A full turn faces the same way but is
    // not zero, so move_dir gets set.
    if (ent->s.angles[YAW] == 0.0f) {
        ent->s.angles[YAW] = 360.0f;
    }
    InitTrigger(ent);
    ent->touch = Trigger_MonsterJumpTouch;
    // Must follow InitTrigger, which may write the whole of move_dir. This part holds a speed and
    // not a direction: at yaw 90 the defaults launch a character with about (0, 200, 200).
    ent->move_dir[2] = static_cast<float>(height);
    g_engine.link_entity(ent);
}

// --- door unlock, motorcycle ---

void Trigger_UnlockSoundThink(Edict* self) {
    if (self->noise_sound) {
        g_engine.entity_sound(self, CHAN_VOICE, self->noise_sound, 1.0f, 1.0f, 0.0f);
        self->noise_sound = 0;
        self->next_think = level.time + UNLOCK_SOUND_LIFE;
        return;
    }
    ED_Free(self);
}

void Trigger_UnlockTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!G_IsClass(other, "player")) {
        return;
    }
    // The trigger is used up by the first player, even when the door turns out not to need
    // unlocking.
    UnlockDoor(FindDoor(self->target), other->s.origin);
    ED_Free(self);
}

// The door is looked up before target is cleared, since the name is gone afterwards. The click
// sounds at the entity that used the trigger, or at the trigger itself when the activator or that
// entity is missing.
void Trigger_UnlockUse(Edict* self, Edict* other, Edict* activator) {
    Edict* door = FindDoor(self->target);
    self->target = nullptr;
    const Vector3 where = (activator && other) ? other->s.origin : self->s.origin;
    UnlockDoor(door, where);
    ED_Free(self);
}

// Once the level has spawned: a trigger whose door is missing goes away.
void Trigger_UnlockCheckThink(Edict* self) {
    if (!FindDoor(self->target)) {
        g_engine.debug_print("trigger_unlock at %s: no door named %s\n", G_VectorToString(self->s.origin),
                             self->target ? self->target : "");
        ED_Free(self);
    }
}

void Spawn_trigger_unlock(Edict* ent) {
    if (!ent->target) {
        g_engine.debug_print("trigger_unlock without a target at %s\n", G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    // The door may spawn later than the trigger, so the check for it waits a frame.
    ent->think = Trigger_UnlockCheckThink;
    ent->next_think = level.time + FRAME_TIME;
    ent->solid = SOLID_TRIGGER;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->touch = Trigger_UnlockTouch;
    ent->use = Trigger_UnlockUse;
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    g_engine.link_entity(ent);
}

void Trigger_MotorcycleTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!G_IsClass(other, "player")) {
        return;
    }
    const uint32_t spawn_count = ED_SpawnCount(self);
    // A false result leaves the trigger in place for another try. The episode code may itself free
    // the trigger, so the slot is checked before it is freed here.
    if (EP_Skidrow_MotorcycleTouch(other, self) && StillThere(self, spawn_count)) {
        ED_Free(self);
    }
}

void Spawn_trigger_motorcycle(Edict* ent) {
    ent->solid = SOLID_TRIGGER;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->touch = Trigger_MotorcycleTouch;
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    g_engine.link_entity(ent);
}
