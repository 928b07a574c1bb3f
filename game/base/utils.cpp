/*
 * Hands out, frees and searches the slots of the entity table, fires targets, and offers small
 * helpers for vectors, strings and surface marks. ED_Alloc takes a slot that ED_RowReusable allows
 * and prepares it with ED_Init; ED_Free wipes it and stamps the time that test reads later. The
 * searches continue from the last hit, and target firing is built on them. Firing may free
 * entities, the firing one included, so the code looks at in_use again after such calls.
 */
#include "game/base/utils.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/base/game.h"
#include "game/base/game_hooks.h"
#include "game/text/text_files.h"
#include "game/base/temp_entity.h"
#include "shared/sound_channels.h"

namespace {

constexpr int MAX_PICK_TARGETS = 8;
constexpr float FREE_REUSE_DELAY = 0.5f;
constexpr float FREE_REUSE_GRACE = 2.0f;   // level start: freed slots are reused at once

bool HasServerFlag(const Edict* ent, int flag) {
    return ent && (ent->server_flags & flag) != 0;
}

}  // namespace

namespace {
// Kept outside the entity record so that the wipe in ED_Free does not reset it. A changed count
// tells a holder of a slot number that the slot has been given out again.
uint32_t slot_spawn_counts[MAX_EDICTS];
}  // namespace

uint32_t ED_SpawnCount(const Edict* ent) {
    const int n = G_EntityNumber(ent);
    return n >= 0 && n < MAX_EDICTS ? slot_spawn_counts[n] : 0;
}

// Sets only these fields and does not clear the record. A new entity relies on the wipe in ED_Free
// for zeros everywhere else.
void ED_Init(Edict* ent) {
    const int slot = G_EntityNumber(ent);
    if (slot >= 0 && slot < MAX_EDICTS) {
        ++slot_spawn_counts[slot];
    }
    ent->gravity_scale = 1.0f;
    ent->in_use = 1;
    ent->classname = "noclass";
    ent->s.number = G_EntityNumber(ent);
    ent->nav_node = -1;
    ent->nav_node_set = level.node_set;
}

// A slot freed at time 1.5 can be taken again at once; one freed at 10.0 only after 10.5. The wait
// keeps a slot from changing hands right after its entity went away. A slot never freed has
// free_time 0 and passes when not in use.
bool ED_RowReusable(const Edict* e) {
    return !e->in_use && (e->free_time < FREE_REUSE_GRACE || level.time - e->free_time > FREE_REUSE_DELAY);
}

// Begins behind the world in slot 0 and the player slots: with 8 clients the first candidate is
// slot 9. Reusable slots are taken before the table grows. The result is never null, so
// G_FireTargets uses it unchecked.
Edict* ED_Alloc() {
    int i = game.maxclients + 1;
    for (; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (ED_RowReusable(e)) {
            ED_Init(e);
            return e;
        }
    }
    if (i >= game.maxentities) {
        G_Error("ED_Alloc: no free edicts");
    }
    Edict* e = &g_edicts[g_exports.num_edicts];
    g_exports.num_edicts++;
    ED_Init(e);
    return e;
}

void ED_Free(Edict* ent) {
    // A freed character or player leaves the table and is forgotten.
    g_game_hooks.release_character_slot(ent);
    g_engine.unlink_entity(ent);
    if (G_EntityNumber(ent) <= game.maxclients + BODY_QUEUE_SIZE) {
        return;   // world, players and corpses keep their records
    }
    // The hook and the unlink come first because they need the record whole. The free time is
    // stamped after the wipe, or it would be lost.
    std::memset(static_cast<void*>(ent), 0, sizeof(*ent));
    ent->classname = "freed";
    ent->free_time = level.time;
    ent->in_use = 0;
}

// Pass null to start at slot 0 and the last hit to go on behind it. A null text or an entity
// without the field matches nothing. The end is read anew each step, so entities made during a
// walk are found too.
Edict* G_FindByField(Edict* from, const char* Edict::*field, const char* text, bool exact_case) {
    Edict* e = from ? from + 1 : g_edicts;
    for (; e < g_edicts + g_exports.num_edicts; ++e) {
        if (!e->in_use) {
            continue;
        }
        const char* value = e->*field;
        if (value && text && (exact_case ? std::strcmp(value, text) : Str_ICompare(value, text)) == 0) {
            return e;
        }
    }
    return nullptr;
}

// Continues from the last hit as G_FindByField does, and skips entities that are not solid.
// Distance is measured to the middle of the bounding box, not to the origin: with mins -24 and
// maxs 32 in height, the middle lies 4 above the origin.
Edict* G_FindInRadius(Edict* from, const Vector3& centre, float radius) {
    Edict* e = from ? from + 1 : g_edicts;
    for (; e < g_edicts + g_exports.num_edicts; ++e) {
        if (!e->in_use || e->solid == SOLID_NOT) {
            continue;
        }
        Vector3 box_centre;
        for (int j = 0; j < 3; ++j) {
            box_centre[j] = e->s.origin[j] + (e->mins[j] + e->maxs[j]) * 0.5f;
        }
        if (Vec_Distance(box_centre, centre) <= radius) {
            return e;
        }
    }
    return nullptr;
}

// Chooses at random among the first MAX_PICK_TARGETS matches in table order; a ninth entity of
// that name is never chosen.
Edict* G_PickTarget(const char* name) {
    if (!name) {
        g_engine.debug_print("G_PickTarget called with NULL targetname\n");
        return nullptr;
    }
    std::array<Edict*, MAX_PICK_TARGETS> choices{};
    int count = 0;
    for (Edict* e = G_FindByField(nullptr, &Edict::targetname, name); e && count < MAX_PICK_TARGETS;
         e = G_FindByField(e, &Edict::targetname, name)) {
        choices[static_cast<size_t>(count++)] = e;
    }
    if (count == 0) {
        g_engine.debug_print("G_PickTarget: target %s not found\n", name);
        return nullptr;
    }
    return choices[static_cast<size_t>(Com_Random15() % count)];
}

// Runs on the helper that G_FireTargets made. Because the helper's think function is this one, the
// call below fires now instead of delaying again.
void Think_Delay(Edict* ent) {
    G_FireTargets(ent, ent->activator);
    ED_Free(ent);
}

namespace {

// Frees every entity whose `field` equals the kill target. False when the
// firing entity freed itself on the way.
bool KillTargets(Edict* ent, const char* Edict::*field, const char* message) {
    // Kept in a local because freeing the firing entity itself would wipe its killtarget in the
    // middle of the search.
    const char* name = ent->killtarget;
    Edict* t = nullptr;
    while ((t = G_FindByField(t, field, name)) != nullptr) {
        ED_Free(t);
        // The firing entity was among its own kill targets. Its fields are wiped, so the caller
        // must stop as well.
        if (!ent->in_use) {
            g_engine.debug_print("%s", message);
            return false;
        }
    }
    return true;
}

}  // namespace

void G_FireTargets(Edict* ent, Edict* activator) {
    // Delay: a helper entity fires in our place later.
    if (ent->delay != 0.0f && ent->think != Think_Delay) {
        // The helper holds its own copies of the fields, so the firing entity may be freed before
        // the delay ends. The names are looked up only when the helper fires.
        Edict* t = ED_Alloc();
        t->classname = "DelayedUse";
        t->next_think = level.time + ent->delay;
        t->think = Think_Delay;
        t->activator = activator;
        if (!activator) {
            g_engine.debug_print("Think_Delay with no activator\n");
        }
        t->message = ent->message;
        t->target = ent->target;
        t->killtarget = ent->killtarget;
        t->activate_flags = ent->activate_flags;
        return;
    }

    // Message, for a player (never for a character).
    if (ent->message && activator && !HasServerFlag(activator, SERVER_FLAG_CHARACTER)) {
        g_engine.center_print(activator, "%s", ent->message);
        if (ent->noise_sound) {
            g_engine.entity_sound(activator, CHAN_AUTO, ent->noise_sound, 1.0f, 1.0f, 0.0f);
        }
    }

    // Kills come before uses, so an entity wiped here is no longer found by the target loop below.
    if (ent->killtarget) {
        if (!KillTargets(ent, &Edict::targetname, "entity was removed while using killtargets\n")) {
            return;
        }
        if (!KillTargets(ent, &Edict::target2, "entity was removed (target2 type) while using killtargets\n")) {
            return;
        }
    }

    if (ent->target) {
        Edict* t = nullptr;
        while ((t = G_FindByField(t, &Edict::targetname, ent->target)) != nullptr) {
            // An entity that targets its own name must not use itself, which could call back into
            // this function without end.
            if (t == ent) {
                continue;
            }
            const bool t_is_door = t->classname && (Str_ICompare(t->classname, "func_door_rotating") == 0 ||
                                                    Str_ICompare(t->classname, "func_door") == 0);
            if ((ent->activate_flags & ACTIVATE_AND_OPEN) || t_is_door) {
                // Doors get the flag from whoever fires them; other targets get it only when the
                // firing entity carries it, so it travels along a chain.
                t->activate_flags |= ACTIVATE_AND_OPEN;
            }
            const bool ent_is_door = ent->classname && (Str_ICompare(ent->classname, "func_door") == 0 ||
                                                        Str_ICompare(ent->classname, "func_door_rotating") == 0);
            const bool t_is_portal = t->classname && Str_ICompare(t->classname, "func_areaportal") == 0;
            // An area portal is not used when a door fires it, but is used when another kind of
            // entity does.
            if (!(t_is_portal && ent_is_door) && t->use) {
                t->use(t, ent, activator);
            }
            // The use function may have freed the firing entity, and the next search would read
            // its wiped target.
            if (!ent->in_use) {
                return;
            }
        }
    }
}

// Dead players, dead characters and props set off no triggers.
void G_TouchOverlappingTriggers(Edict* ent) {
    if ((ent->client || HasServerFlag(ent, SERVER_FLAG_CHARACTER)) && ent->health <= 0) {
        return;
    }
    if (HasServerFlag(ent, SERVER_FLAG_PROP)) {
        return;
    }
    std::array<Edict*, MAX_EDICTS> touched;
    int count = g_engine.entities_in_box(ent->abs_min, ent->abs_max, touched.data(), MAX_EDICTS, AREA_TRIGGERS);
    if (count > MAX_EDICTS) {
        count = MAX_EDICTS;
    }
    for (int i = 0; i < count; ++i) {
        Edict* hit = touched[static_cast<size_t>(i)];
        // The list was gathered before the first touch ran, and a touch function may free an
        // entity further down, so each is checked just before its turn.
        if (!hit || !hit->in_use || !hit->touch) {
            continue;
        }
        hit->touch(hit, ent, nullptr, nullptr);
    }
}

namespace {

// Returns false without sending anything when the hit entity is not allowed or a corner hangs over
// an edge. The world is slot 0, which is what g_edicts points at.
bool SurfaceMark(int kind, int width, int height, Edict* hit, const Vector3& position, const Vector3& normal,
                 bool world_only) {
    if (world_only && hit != g_edicts) {
        return false;
    }
    Vector3 angles;
    Vec_ToAngles(normal, angles);
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(angles, nullptr, &right, &up);
    Vector3 centre;
    // Lifted half a unit off the surface, so that the corner traces start in front of it.
    Vec_MultiplyAdd(position, 0.5f, normal, centre);

    // Kind 2 and marks no more than 2 units wide or high skip the corner test.
    if (kind != 2 && width > 2 && height > 2) {
        // The four corners must all lie on the hit surface.
        const float half_w = static_cast<float>(width) / 2.0f;
        const float half_h = static_cast<float>(height) / 2.0f;
        for (float x : {-half_w, half_w}) {
            for (float y : {-half_h, half_h}) {
                Vector3 corner;
                Vector3 end;
                for (int j = 0; j < 3; ++j) {
                    corner[j] = centre[j] + right[j] * x + up[j] * y;
                    // One unit back along the normal ends half a unit behind the surface. A trace
                    // that runs its full length found nothing there, so that corner has no
                    // support.
                    end[j] = corner[j] - normal[j];
                }
                const TraceResult tr = g_engine.trace_box(corner, nullptr, nullptr, end, nullptr, CONTENTS_SOLID);
                if (tr.start_solid || tr.fraction >= 1.0f || tr.entity != hit) {
                    return false;
                }
            }
        }
    }

    // The mark's kind is the first payload value. Order and types must agree with the row for
    // TE_SURFACE_MARK, or TE_Write refuses them.
    TE_Write(TE_SURFACE_MARK, {kind, width, height, centre, TentAngle{angles[PITCH]}, TentAngle{angles[YAW]}});
    g_engine.send_multicast(centre, G_IsDeathmatch() ? MC_VISIBLE : MC_ALL);
    return true;
}

}  // namespace

bool G_SpawnSurfaceMark(int kind, int width, int height, Edict* hit, const Vector3& position,
                        const Vector3& normal) {
    return SurfaceMark(kind, width, height, hit, position, normal, true);
}

bool G_SpawnEntitySurfaceMark(int kind, int width, int height, Edict* hit, const Vector3& position,
                              const Vector3& normal) {
    return SurfaceMark(kind, width, height, hit, position, normal, false);
}

// The first offset runs along forward, the second along right, and the third straight up the
// world's z axis whatever the view pitch. With forward (0 1 0), the offset (10 0 5) adds (0 10 5).
Vector3 G_ProjectOffset(const Vector3& origin, const Vector3& offset, const Vector3& forward,
                        const Vector3& right) {
    Vector3 result;
    for (int j = 0; j < 3; ++j) {
        result[j] = origin[j] + forward[j] * offset[0] + right[j] * offset[1];
    }
    result[2] += offset[2];
    return result;
}

// Eight buffers take turns, so one print can show several vectors; the ninth call overwrites the
// first result. Fractions are cut off: -1.9 prints as -1.
const char* G_VectorToString(const Vector3& v) {
    static char texts[8][32];
    static int index;
    char* s = texts[index];
    index = (index + 1) & 7;
    Com_sprintf(s, 32, "(%i %i %i)", static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]));
    return s;
}

// A yaw of -1 means up and -2 means down, with the other two angles 0. The angles are cleared
// afterwards, so a second call would lose the direction.
void G_AnglesToMoveDir(Vector3& angles, Vector3& move_dir) {
    if (angles[0] == 0.0f && angles[1] == -1.0f && angles[2] == 0.0f) {
        move_dir = {0.0f, 0.0f, 1.0f};
    } else if (angles[0] == 0.0f && angles[1] == -2.0f && angles[2] == 0.0f) {
        move_dir = {0.0f, 0.0f, -1.0f};
    } else {
        Ang_ToVectors(angles, &move_dir, nullptr, nullptr);
    }
    angles = {0.0f, 0.0f, 0.0f};
}

// Gives whole degrees from 0 to 359. The direction (1 -1 0) yields -45 and so 315. The fraction is
// cut before 360 is added, so -0.5 becomes 0 and not 359.5.
float G_VectorToYaw(const Vector3& dir) {
    if (dir[0] == 0.0f && dir[1] == 0.0f) {
        return 0.0f;
    }
    float yaw = std::trunc(static_cast<float>(std::atan2(dir[1], dir[0]) * 180.0 / M_PI));
    if (yaw < 0.0f) {
        yaw += 360.0f;
    }
    return yaw;
}

// The yaw that turns a towards b; height plays no part, since only x and y are read.
float G_YawBetween(const Edict* a, const Edict* b) {
    Vector3 dir;
    for (int j = 0; j < 3; ++j) {
        dir[j] = b->s.origin[j] - a->s.origin[j];
    }
    Vec_Normalize(dir);
    return G_VectorToYaw(dir);
}

// The text must not be null. The copy is allocated under the level tag.
char* G_CopyString(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(g_engine.tag_alloc(static_cast<int>(length + 1), ZONE_TAG_LEVEL));
    std::memcpy(copy, text, length + 1);
    return copy;
}

int G_IsFemale(const Edict* ent) {
    return ent && ent->gender == 2 ? 1 : 0;
}

// False means the entity has been freed and the caller must leave it alone. The print comes before
// ED_Free, which would wipe the class name and origin it shows.
bool G_SetUpTriggerBrush(Edict* ent, TouchFn touch) {
    if (!ent->model || ent->model[0] != '*') {
        g_engine.debug_print("%s without a brush model at %s removed\n", ent->classname ? ent->classname : "?",
                             G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return false;
    }
    g_engine.set_model(ent, ent->model);
    ent->solid = SOLID_TRIGGER;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->touch = touch;
    g_engine.link_entity(ent);
    return true;
}

int AI_InFront(const Edict* self, const Edict* other) {
    constexpr float IN_FRONT_DOT = 0.2f;
    Vector3 dir = {other->s.origin[0] - self->s.origin[0], other->s.origin[1] - self->s.origin[1],
                   other->s.origin[2] - self->s.origin[2]};
    Vec_Normalize(dir);
    Vector3 forward;
    Ang_ToVectors(self->s.angles, &forward, nullptr, nullptr);
    // A dot product above 0.2 accepts about 78 degrees to either side of the view direction, up
    // and down included. Walls are not considered.
    return Vec_Dot(dir, forward) > IN_FRONT_DOT ? 1 : 0;
}

char* ED_NewString(const char* text) {
    const size_t length = std::strlen(text);
    // Each escape turns two characters into one, so the result never outgrows this size.
    char* copy = static_cast<char*>(g_engine.tag_alloc(static_cast<int>(length + 1), ZONE_TAG_LEVEL));
    char* out = copy;
    for (size_t i = 0; i < length; ++i) {
        // A backslash escapes the next character; one at the very end has
        // nothing to escape and stays as it is.
        if (text[i] == '\\' && i + 1 < length) {
            // The escaped character is used up: an n gives a line break, anything else a single
            // backslash.
            ++i;
            *out++ = text[i] == 'n' ? '\n' : '\\';
        } else {
            *out++ = text[i];
        }
    }
    *out = 0;
    char label[MAX_FORMAT_CHARS];
    Com_sprintf(label, sizeof(label), "entities of %s", level.mapname);
    Text_ConvertCharset(copy, label);
    return copy;
}

void G_DeveloperPrint(const char* format, ...) {
    if (!gv.developer || gv.developer->value == 0.0f) {
        return;
    }
    char text[256];
    va_list ap;
    va_start(ap, format);
    const int written = std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    if (written >= 0) {
        // Passed through "%s" so that a percent sign in the finished text is not read as a format
        // again. Text beyond 255 characters was cut off above.
        g_engine.debug_print("%s", text);
    }
}
