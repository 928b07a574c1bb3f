// Rats on the ground and fish in water: they walk (swim) straight on, turn
// a little now and then, turn aside when blocked, bite a player in front of
// them and burst when shot. Trigger critters wait hidden until used;
// spawners keep a number of them alive at nodes out of the first player's
// sight.
#include <cstring>
#include <string_view>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/combat/fire.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"
#include "game/services/character_services.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

constexpr float THINK = 0.1f;
// A sleeping critter checks only once a second whether it may wake, instead of ten times.
constexpr float SLEEP = 1.0f;
// Shared by biting on sight and biting on touch through bitetime, so one critter lands at most two
// bites a second whichever way they come.
constexpr float BITE_INTERVAL = 0.5f;
// Units per think. At ten thinks a second a rat covers up to 100 units a second, and a fish with
// its 1.6 up to 16.
constexpr float RAT_STEP = 10.0f;
constexpr float FISH_STEP = 1.6f;
constexpr float FISH_DRIFT = 0.5f;
constexpr int DEFAULT_DMG = 2;
constexpr int DEFAULT_HEALTH = 10;
constexpr int DEFAULT_ALLOWANCE = 5;
constexpr float SPAWNER_RETRY = 5.0f;
constexpr float FISH_SPAWNER_RETRY = 1.0f;

// The class names that belong to one species. Code passes their data() on as C strings, so the
// views must cover whole string literals. Species are told apart by address, as in &kind == &FISH,
// so hand on RAT or FISH by reference; a copy would be taken for a rat.
struct Kind {
    std::string_view critter;
    std::string_view trigger;
    std::string_view spawner;
    std::string_view node;
    const char* model;
};
constexpr Kind RAT = {"props_rat", "props_rat_trigger", "props_rat_spawner", "props_rat_spawner_node",
                      "models/actors/rat/rat.mdx"};
constexpr Kind FISH = {"props2_fish", "props2_fish_trigger", "props2_fish_spawner", "props2_fish_spawner_node",
                       "models/actors/shrimp/shrimp.mdx"};

bool IsFish(const Edict* ent) {
    // The 11 characters are the prefix that the fish, its trigger, its spawner and its node have
    // in common, so one test covers them all.
    return ent->classname && std::strncmp(ent->classname, "props2_fish", 11) == 0;
}

const Kind& KindOf(const Edict* ent) {
    // Whatever lacks the fish prefix counts as a rat, even an entity with no classname.
    return IsFish(ent) ? FISH : RAT;
}

bool Asleep(const Edict* ent) {
    // Only entities with option set heed the props variable; the rest stay active whatever its
    // value. Spawners hand their option on to the critters they make.
    if (!ent->option) {
        return false;
    }
    const ConsoleVariable* props = g_engine.cvar_get("props", "1", CVAR_ARCHIVE);
    return props && props->value == 0.0f;
}

// Corrects by a single turn, which is enough for the small steps used here: 370 becomes 10 and -5
// becomes 355. A heading of exactly 360 is left alone.
int WrapHeading(int heading) {
    if (heading > 360) {
        heading -= 360;
    } else if (heading < 0) {
        heading += 360;
    }
    return heading;
}

bool Moved(const Edict* ent, const Vector3& before) {
    // Height counts here too, so a rat that only changes level still counts as having moved.
    return ent->s.origin[0] != before[0] || ent->s.origin[1] != before[1] || ent->s.origin[2] != before[2];
}

// healspeed holds the heading a critter walks along, and the yaw is what is seen and what the bite
// trace follows. Change both together through this function, or the critter walks one way and
// faces another.
void TurnTo(Edict* self, int heading) {
    self->healspeed = WrapHeading(heading);
    self->s.angles[YAW] = static_cast<float>(self->healspeed);
}

// The fish swims 1.6 units along its heading (it needs no ground).
void Swim(Edict* self) {
    M_WalkInDirection(self, static_cast<float>(self->healspeed), FISH_STEP);
}

// Several general fields serve as critter state: healspeed is the heading, fxdensity counts the
// moves made, deadticks is the count at which the next turn is due, and debugprint is 1 while the
// bite animation is wanted. On a spawner, fxdensity and deadticks mean something else.
void SetUpCritter(Edict* ent, const Kind& kind) {
    Prop_Begin(ent, SOLID_BBOX, &kind == &FISH ? MOVETYPE_FLY : MOVETYPE_STEP);
    Prop_SetBox(ent, {{-8, -8, 0}, {8, 8, 10}}, false);
    Prop_SetParts(ent, {kind.model});
    ent->s.light_flags |= ELF_LIT;
    if (&kind == &FISH) {
        ent->flags |= FL_FLY;
        ent->water_level = 3;
    }
    ent->castclip = 1;
    ent->deadticks = 1;
    ent->fxdensity = 0;
    ent->healspeed = Com_Random15() & 360;
    ent->s.angles[YAW] = static_cast<float>(ent->healspeed);
    ent->debugprint = 0;
    // Chosen once for life, so a blocked critter keeps turning the same way round and cannot swing
    // back and forth in a corner.
    ent->turnside = Com_Random15() & 1;
    ent->die = &kind == &FISH ? Prop_FishDie : Prop_RatDie;
    ent->touch = Prop_CritterTouch;
    ent->damage_mode = 1;
    ent->aiflags = AIFLAG_NO_STEP_UP;
    // Only zero is replaced, so values set by the map or copied from a spawner survive.
    if (!ent->dmg) {
        ent->dmg = DEFAULT_DMG;
    }
    if (!ent->health) {
        ent->health = DEFAULT_HEALTH;
    }
    ent->hitsurface = PROP_SURFACE_RUG;
}

void SpawnCritter(Edict* ent, const Kind& kind) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    SetUpCritter(ent, kind);
    ent->think = &kind == &FISH ? Prop_FishThink : Prop_RatThink;
    ent->next_think = level.time + 0.2f;
    g_engine.link_entity(ent);
}

void SpawnTrigger(Edict* ent, const Kind& kind) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    SetUpCritter(ent, kind);
    // Linked before the check because linking works out abs_min, which the message prints.
    g_engine.link_entity(ent);
    if (!ent->targetname) {
        g_engine.debug_print("%s without a targetname at %s\n", kind.trigger.data(), G_VectorToString(ent->abs_min));
        ED_Free(ent);
        return;
    }
    // Until it is used, the critter is set up in full but is not sent, not solid and has no think.
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->solid = SOLID_NOT;
    ent->use = Prop_CritterTriggerUse;
    g_engine.link_entity(ent);
}

void SpawnSpawner(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    // On a spawner, deadticks is the most critters it may have alive and fxdensity is how many it
    // may still make. They start equal; MakeCritter takes one off and CritterDied gives one back.
    if (ent->deadticks <= 0) {
        ent->deadticks = DEFAULT_ALLOWANCE;
    }
    ent->fxdensity = ent->deadticks;
    if (!ent->dmg) {
        ent->dmg = DEFAULT_DMG;
    }
    if (!ent->health) {
        ent->health = DEFAULT_HEALTH;
    }
    ent->firetype = 0;
    // The nodes are counted 0.3 seconds later rather than now, which leaves time for nodes placed
    // after this spawner to be set up.
    ent->think = Prop_CritterSpawnerCount;
    ent->next_think = level.time + 0.3f;
    g_engine.link_entity(ent);
}

// A node belongs to a spawner when its targetname equals the spawner's target. The target must not
// be null; Prop_CritterSpawnerCount checks that before any spawner think is set.
bool IsNodeOf(const Edict* e, const Edict* spawner, const Kind& kind) {
    return e->in_use && e->classname && kind.node == e->classname && e->targetname &&
           std::strcmp(e->targetname, spawner->target) == 0;
}

// Makes one critter at the d-th qualifying node; false when too few qualify.
bool MakeCritter(Edict* spawner, const Kind& kind, bool sight_test) {
    // firetype is the number of nodes found at the start, while candidates may be fewer because
    // visible nodes are passed over. With 4 nodes, two of them in sight and d = 3, the candidates
    // are numbered 0 and 1, nothing matches, and the spawner tries again later.
    const int d = spawner->firetype > 0 ? Com_Random15() % spawner->firetype : 0;
    const Edict* first_client = &g_edicts[1];
    int candidate = 0;
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        Edict* node = &g_edicts[i];
        if (!IsNodeOf(node, spawner, kind)) {
            continue;
        }
        // Only the first client's view is tested, so other players may see a critter appear.
        if (sight_test && g_engine.points_visible(first_client->s.origin, node->s.origin)) {
            continue;
        }
        if (candidate++ != d) {
            continue;
        }
        Edict* critter = ED_Alloc();
        critter->classname = kind.critter.data();
        critter->s.origin = node->s.origin;
        critter->s.origin[2] -= 6.0f;
        // This ties the critter to its spawner: CritterDied looks for a spawner whose target
        // equals this name. These fields are set before SpawnCritter because it fills in defaults
        // for those that are zero.
        critter->targetname = spawner->target;
        critter->dmg = spawner->dmg;
        critter->health = spawner->health;
        critter->option = spawner->option;
        SpawnCritter(critter, kind);
        // The allowance never grows past what the map gave it.
        spawner->fxdensity = std::max(spawner->fxdensity - 1, 0);
        return true;
    }
    return false;
}

void CritterDied(Edict* self, const Kind& kind) {
    // Critters without a targetname, such as released trigger critters, belong to no spawner and
    // give nothing back.
    if (!self->targetname) {
        return;
    }
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (e->in_use && e->classname && kind.spawner == e->classname && e->target &&
            std::strcmp(e->target, self->targetname) == 0) {
            // Held at the starting allowance. With 5 allowed and 5 unspent, a death leaves it at
            // 5. Only the first matching spawner is credited, even if several share the target.
            e->fxdensity = std::min(e->fxdensity + 1, e->deadticks);
            return;
        }
    }
}

}  // namespace

void Spawn_props_rat(Edict* ent) {
    SpawnCritter(ent, RAT);
}
void Spawn_props2_fish(Edict* ent) {
    SpawnCritter(ent, FISH);
}
void Spawn_props_rat_trigger(Edict* ent) {
    SpawnTrigger(ent, RAT);
}
void Spawn_props2_fish_trigger(Edict* ent) {
    SpawnTrigger(ent, FISH);
}
void Spawn_props_critter_spawner(Edict* ent) {
    SpawnSpawner(ent);
}
void Spawn_props_critter_spawner_node(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    Prop_Begin(ent, SOLID_NOT, MOVETYPE_NONE);
    g_engine.link_entity(ent);
}

// --- thinks ---------------------------------------------------------------------

void Prop_RatThink(Edict* self) {
    if (Asleep(self)) {
        self->next_think = level.time + SLEEP;
        return;
    }
    const Vector3 before = self->s.origin;
    // Read once at the top, so a bite decided during this think starts its animation on the next
    // one. A biting rat stands still.
    const bool biting = self->debugprint == 1;
    if (!biting) {
        M_WalkInDirection(self, static_cast<float>(self->healspeed), RAT_STEP);
    }
    if (biting) {
        // The bite begins at frame 8 from any frame outside 8 to 16 and runs up to 17, where the
        // flag is cleared and walking resumes on the next think.
        if (self->s.frame < 8 || self->s.frame > 16) {
            self->s.frame = 8;
        } else {
            self->s.frame += 1;
            if (self->s.frame == 17) {
                self->debugprint = 0;
            }
        }
    } else if (Moved(self, before)) {
        // The walk cycles through frames 0 to 4; any higher frame, such as the 17 left by a bite,
        // goes back to 0.
        self->s.frame = self->s.frame <= 3 ? self->s.frame + 1 : 0;
        if (self->fxdensity >= self->deadticks) {
            self->deadticks = Com_Random15() & 7;
            // The low five bits give 0 to 31, so the turn lies between -16 and +15 degrees.
            TurnTo(self, self->healspeed + (Com_Random15() & 31) - 16);
        }
        self->fxdensity += 1;
        // One chance in 128 per move to play the bite animation with nobody there; no damage is
        // dealt from here.
        if ((Com_Random15() & 127) == 4) {
            self->debugprint = 1;
        }
    } else {
        self->s.frame = (self->s.frame >= 4 && self->s.frame <= 7) ? self->s.frame + 1 : 4;
        // A blocked rat turns 16 degrees and tries the new heading in the same think. Only if that
        // fails too does it look for someone to bite. Once free, it draws a new turn mark of 6 to
        // 9.
        TurnTo(self, self->healspeed + (self->turnside == 1 ? 16 : -16));
        const Vector3 blocked_at = self->s.origin;
        M_WalkInDirection(self, static_cast<float>(self->healspeed), RAT_STEP);
        if (Moved(self, blocked_at)) {
            self->deadticks = (Com_Random15() & 3) + 6;
        } else if (Prop_CritterBiteCheck(self)) {
            self->debugprint = 1;
        }
    }
    self->next_think = level.time + THINK;
}

void Prop_FishThink(Edict* self) {
    if (Asleep(self)) {
        self->next_think = level.time + SLEEP;
        return;
    }
    // Set again on each think, before swimming, so the fish counts as fully under water when it
    // moves.
    self->water_level = 3;
    const Vector3 before = self->s.origin;
    Swim(self);
    if (Moved(self, before)) {
        self->s.frame = self->s.frame <= 1 ? self->s.frame + 1 : 0;
        int heading = self->healspeed;
        if (self->fxdensity >= self->deadticks) {
            self->deadticks = Com_Random15() & 7;
            heading += (Com_Random15() & 7) - 4;
            const Vector3 top = {self->s.origin[0], self->s.origin[1], self->s.origin[2] + self->maxs[2] - 2.0f};
            const Vector3 bottom = {self->s.origin[0], self->s.origin[1], self->s.origin[2] + self->mins[2] - 4.0f};
            // The new turn mark also picks the drift: 4 to 7 sinks half a unit, 0 to 3 rises half
            // a unit. With the origin at z = 100 the lower probe is at 96 and the upper at 108,
            // and without liquid there the fish keeps its height, so it does not drift out of the
            // water.
            if (self->deadticks > 3) {
                if (g_engine.contents_at_point(bottom) & CONTENTS_LIQUID) {
                    self->s.origin[2] -= FISH_DRIFT;
                }
            } else if (g_engine.contents_at_point(top) & CONTENTS_LIQUID) {
                self->s.origin[2] += FISH_DRIFT;
            }
        }
        TurnTo(self, heading);
        self->fxdensity += 1;
        // The drift changes the origin directly, so the fish has to be linked at its new place.
        g_engine.link_entity(self);
    } else {
        self->s.frame = self->s.frame <= 1 ? self->s.frame + 1 : 0;
        TurnTo(self, self->healspeed + (self->turnside == 1 ? 8 : -8));
        const Vector3 blocked_at = self->s.origin;
        Swim(self);
        if (Moved(self, blocked_at)) {
            self->deadticks = (Com_Random15() & 7) + 12;
        } else {
            Prop_CritterBiteCheck(self);
        }
    }
    self->next_think = level.time + THINK;
}

// Traces a line from the origin to a point 32 units ahead and 32 up, which slants toward a
// standing player. Returns 1 only when a blow is struck; a player found during the wait between
// bites gives 0.
int Prop_CritterBiteCheck(Edict* self) {
    Vector3 forward;
    Ang_ToVectors(self->s.angles, &forward, nullptr, nullptr);
    Vector3 end;
    Vec_MultiplyAdd(self->s.origin, 32.0f, forward, end);
    end[2] += 32.0f;
    const TraceResult tr = g_engine.trace_box(self->s.origin, nullptr, nullptr, end, self, MASK_CORPSE);
    if (tr.fraction >= 1.0f || !tr.entity || !tr.entity->client) {
        return 0;
    }
    if (level.time < self->bitetime) {
        return 0;
    }
    self->debugprint = 1;
    self->bitetime = level.time + BITE_INTERVAL;
    // The blow is aimed at the player's origin rather than along the rat's or fish's own yaw, and
    // it starts 16 units out in that direction.
    Vector3 towards = {tr.entity->s.origin[0] - self->s.origin[0], tr.entity->s.origin[1] - self->s.origin[1],
                       tr.entity->s.origin[2] - self->s.origin[2]};
    Vector3 angles;
    Vec_ToAngles(towards, angles);
    Vector3 dir;
    Ang_ToVectors(angles, &dir, nullptr, nullptr);
    Vector3 start;
    Vec_MultiplyAdd(self->s.origin, 16.0f, dir, start);
    Fire_MeleeBlow(self, start, dir, self->dmg);
    return 1;
}

// Contact is enough for a bite, whichever way the critter faces. The damage is applied directly,
// without a trace, and bitetime is pushed on so that Prop_CritterBiteCheck cannot add a second
// bite at once.
void Prop_CritterTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!other || !other->client || level.time < self->bitetime) {
        return;
    }
    self->bitetime = level.time + BITE_INTERVAL;
    self->debugprint = 1;
    Combat_Damage(other, self, self, nullptr, other->s.origin, nullptr, self->dmg, self->dmg, 0, MOD_BLOW);
}

void Prop_RatDie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    const Vector3 p = {self->s.origin[0], self->s.origin[1], self->s.origin[2] + 8.0f};
    Prop_SendBloodBurst(p, 1);
    Prop_SendSplash(p, 50, self->move_dir, 6);
    // Must come before the free, since it reads the targetname to find the spawner.
    CritterDied(self, RAT);
    ED_Free(self);
}

void Prop_FishDie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    const Vector3 p = {self->s.origin[0], self->s.origin[1], self->s.origin[2] + 8.0f};
    Prop_SendSplash(p, 15, self->move_dir, 6);
    CritterDied(self, FISH);
    ED_Free(self);
}

void Prop_CritterTriggerUse(Edict* self, Edict*, Edict*) {
    self->server_flags &= ~SERVER_FLAG_NOT_SENT;
    // Works once: the use handler goes away, and without a targetname the critter can no longer be
    // called by name or counted for a spawner.
    self->use = nullptr;
    self->targetname = nullptr;
    self->solid = SOLID_BBOX;
    self->think = IsFish(self) ? Prop_FishThink : Prop_RatThink;
    self->next_think = level.time + THINK;
    g_engine.link_entity(self);
}

void Prop_CritterSpawnerCount(Edict* self) {
    const Kind& kind = KindOf(self);
    if (!self->target) {
        g_engine.debug_print("%s without a target at %s\n", kind.spawner.data(), G_VectorToString(self->abs_min));
        // Returning without a new think leaves the spawner idle for good. The same happens when no
        // node matches.
        return;
    }
    self->firetype = 0;
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        // IsNodeOf gives true or false, added as 1 or 0. The count is made once and later serves
        // MakeCritter as the range for its random pick.
        self->firetype += IsNodeOf(&g_edicts[i], self, kind);
    }
    if (self->firetype > 0) {
        self->think = &kind == &FISH ? Prop_FishSpawnerThink : Prop_RatSpawnerThink;
        self->next_think = level.time + THINK;
    }
}

void Prop_RatSpawnerThink(Edict* self) {
    if (self->fxdensity > 0 && !Asleep(self)) {
        MakeCritter(self, RAT, true);
    }
    // Waits the same 5 seconds whether or not a rat was made, so a node in sight is tried again
    // only then.
    self->next_think = level.time + SPAWNER_RETRY;
}

void Prop_FishSpawnerThink(Edict* self) {
    if (Asleep(self)) {
        self->next_think = level.time + SPAWNER_RETRY;
        return;
    }
    // Fish are made without the sight test. After a success the next try comes in 5 seconds; with
    // the allowance used up or no fish made it comes after 1, so a lost fish is replaced sooner.
    const bool made = self->fxdensity > 0 && MakeCritter(self, FISH, false);
    self->next_think = level.time + (made ? SPAWNER_RETRY : FISH_SPAWNER_RETRY);
}
