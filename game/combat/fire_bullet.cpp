// Instant shots: bullets, pellets and melee blows share one trace with its
// rules for spread, water, see-through surfaces, impacts by material and
// hits located on a body part.
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "game/base/game_hooks.h"
#include "game/base/noise_kinds.h"
#include "game/base/temp_entity.h"
#include "game/combat/combat_local.h"
#include "game/combat/fire.h"
#include "game/combat/hit_boxes.h"
#include "game/base/utils.h"
#include "shared/dm_flags.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

// Carries an instant shot or blow from the shooter to whatever it meets and hands out the result.
// The public calls fill a Shot and give it to Shoot, where FollowPath works out spread, panes and
// water and returns the last trace. That trace goes to DamageHit when the target takes damage and
// to SurfaceImpact otherwise, while swings pass through MeleeFirst before either. FollowPath
// leaves the last segment in the Shot, and FindPart tests body parts along exactly that segment,
// so the path must be followed first. Two game-wide timers thin out impact effects and ripples.
constexpr int SURF_RICOCHET = SURF_METAL | SURF_METAL_LIGHT;
constexpr int SURFACE_MARK_HOLE = 1;
constexpr int SURFACE_MARK_RIPPLE = 2;
constexpr float BULLET_RANGE = 8192.0f;
constexpr float IMPACT_WINDOW = 0.1f;
constexpr float IMPACT_WINDOW_RANGE = 96.0f;
constexpr float RIPPLE_INTERVAL = 0.75f;
constexpr int CLOSE_RANGE = 64;
constexpr int MAX_PART_TESTS = 10;
// At 4 units a step this covers 8192 units, the same as the bullet range.
constexpr int MAX_SPLAT_STEPS = 2048;

// Game-wide effect timers.
float last_impact_time;
float last_ripple_time;

// A game-wide time left over from an earlier level lies ahead of the clock.
float& Current(float& stamp) {
    // Without this, a stamp of 340 kept into a level whose clock reads 5 would hold effects back
    // until the clock caught up. Zero is what the readers take for "nothing shown yet".
    if (stamp > level.time) {
        stamp = 0.0f;
    }
    return stamp;
}

int WholeDistance(const Vector3& a, const Vector3& b) {
    return static_cast<int>(Vec_Distance(a, b));
}

Vector3 Reflect(const Vector3& aim, const Vector3& normal) {
    // A true mirror would use 2; with 1.5 the effect leaves flatter and the result is not of unit
    // length. An aim of (0.8, 0, -0.6) on a floor gives (0.8, 0, 0.3), and one straight down gives
    // (0, 0, 0.5).
    return V_MA(aim, -Vec_Dot(aim, normal) * 1.5f, normal);
}

bool HasModelParts(const Edict* ent) {
    for (const ModelPart& part : ent->s.parts) {
        if (part.model_index) {
            return true;
        }
    }
    return false;
}

bool IsProp(const Edict* ent) {
    return ent && (ent->server_flags & SERVER_FLAG_PROP);
}

bool IsBreakable(const Edict* ent) {
    return IsProp(ent) || (ent && ent->classname && std::string_view(ent->classname) == "func_explosive");
}

void SendPointEffect(int kind, const Vector3& at, const Vector3& dir) {
    TE_Write(kind, {at, dir});
    g_engine.send_multicast(at, MC_VISIBLE);
}

// Splash colour by liquid; 0 for none.
int SplashColour(const TraceResult& tr, bool melee) {
    // The surface name is tested before the contents, so this liquid keeps its own colour even
    // where the contents also say water.
    if (tr.surface && std::strcmp(tr.surface->name, "*brwater") == 0) {
        return 3;
    }
    if (tr.contents & CONTENTS_WATER) {
        return 2;
    }
    if (tr.contents & CONTENTS_SLIME) {
        return 4;
    }
    return melee ? 5 : 0;
}

void Ripples(const TraceResult& tr, std::initializer_list<int> sizes) {
    for (const int size : sizes) {
        G_SpawnSurfaceMark(SURFACE_MARK_RIPPLE, size, size, tr.entity, tr.end, tr.plane.normal);
    }
}

// Hands out the rest of the shot once the hit is known.
struct Shot {
    // The brace initialisers in Fire_BulletTrace and Fire_MeleeHit fill the fields from here to
    // `melee` by position, so their order must not change.
    Edict* shooter;
    Vector3 aim;            // unit direction
    int damage;
    int knockback;
    int impact_kind;
    int cause;
    bool melee;
    // Set both for a shot that starts in liquid and for one that crosses into it; `entered_water`
    // is set only for the second. Whenever this is true, `water_point` holds where the wet part of
    // the path begins.
    bool in_water = false;
    bool entered_water = false;
    Vector3 water_point{};
    Vector3 segment_start{};
    Vector3 end{};
    int mask = MASK_BULLET;
    // A trace that struck a prop points into this field, so the Shot must outlive the trace, and a
    // later prop hit by the same Shot overwrites it.
    mutable SurfaceInfo prop_surface{};   // the material of the last prop struck
};

// A prop stands for its material: a shot or blow that strikes one sounds and
// marks as the surface its `hitsurface` names (none: pavement).
TraceResult Trace(const Shot& shot, const Vector3& from, const Vector3& to) {
    TraceResult tr = g_engine.trace_box(from, nullptr, nullptr, to, shot.shooter, shot.mask);
    if (IsProp(tr.entity)) {
        // The engine's surface is copied before its flags are replaced, since other traces may
        // share the original.
        shot.prop_surface = tr.surface ? *tr.surface : SurfaceInfo{};
        shot.prop_surface.flags = tr.entity->hitsurface;
        tr.surface = &shot.prop_surface;
    }
    return tr;
}

// A shot into something that takes no damage.
void SurfaceImpact(Shot& shot, const TraceResult& tr) {
    if (shot.melee) {
        if (!G_SurfaceIsSky(tr.surface)) {
            // A swing that went through a liquid surface has had its splash already and shows no
            // impact, though a player's blow is still heard.
            if (!shot.entered_water) {
                SendPointEffect(TE_MELEE_IMPACT, tr.end, tr.plane.normal);
            }
            if (shot.shooter->client) {
                g_game_hooks.make_noise(shot.shooter, tr.end, NOISE_IMPACT);
            }
        }
        return;
    }
    if (G_SurfaceIsSky(tr.surface)) {
        return;
    }
    const bool deathmatch = G_IsDeathmatch();
    if (!shot.in_water) {
        int kind = shot.impact_kind;
        Vector3 dir = tr.plane.normal;
        // Metal wins over the deathmatch sparks, and both throw their effect along the reflected
        // aim instead of the surface normal.
        if (tr.surface && (tr.surface->flags & SURF_RICOCHET)) {
            kind = TE_RICOCHET;
            dir = Reflect(shot.aim, tr.plane.normal);
        } else if (deathmatch && kind == IMPACT_GUNSHOT) {
            kind = TE_GUNSHOT_SPARKS;
            dir = Reflect(shot.aim, tr.plane.normal);
        }
        bool show = true;
        // The test uses the shot's own kind, not the one chosen above, so ricochets and sparks are
        // thinned too. A hidden impact does not renew the stamp: after one shown at 10.0, a hit 80
        // units away at 10.05 stays hidden, while one 200 units away shows and restarts the
        // window. Pellets of one blast share the same time, so up close the first one shown hides
        // the near ones after it.
        if (shot.impact_kind == IMPACT_GUNSHOT) {
            float& last = Current(last_impact_time);
            const bool window_open = last != 0.0f && level.time < last + IMPACT_WINDOW;
            if (WholeDistance(tr.end, shot.shooter->s.origin) < IMPACT_WINDOW_RANGE && window_open) {
                show = false;
            } else {
                last = level.time;
            }
        }
        if (show) {
            SendPointEffect(kind, tr.end, dir);
        }
    }
    if (shot.shooter->client) {
        g_game_hooks.make_noise(shot.shooter, tr.end, NOISE_IMPACT);
    }
    if (!deathmatch && !IsProp(shot.shooter) && !shot.in_water) {
        G_SpawnEntitySurfaceMark(SURFACE_MARK_HOLE, 5, 5, tr.entity, tr.end, tr.plane.normal);
    }
}

// Blood on the wall behind a head hit.
void ExitSplat(const Shot& shot, Edict* target, const Vector3& hit, bool doubled) {
    Vector3 p = hit;
    for (int step = 0; step < MAX_SPLAT_STEPS; ++step) {
        // The trace starts again 4 units further on for as long as it still meets the target,
        // which brings it out behind the body. The first other result settles the matter, with or
        // without a mark.
        p = V_MA(p, 4.0f, shot.aim);
        const TraceResult t =
            g_engine.trace_box(p, nullptr, nullptr, V_MA(p, BULLET_RANGE, shot.aim), shot.shooter, MASK_CORPSE);
        if (t.entity == target) {
            continue;
        }
        const bool takes_damage = t.entity && t.entity->damage_mode;
        if (t.fraction < 1.0f && Vec_Distance(p, t.end) < 100.0f && !takes_damage &&
            !(G_DmFlags() & DF_NO_FRIENDLY_FIRE) && !G_SurfaceIsSky(t.surface) && Combat_GoreAllowed()) {
            // A blow leaves a small mark; a bullet one of 16 to 64, 64 up close.
            const int size = shot.melee ? 16 : doubled ? 64 : 16 * (1 + Com_Random15() % 4);
            // The mark is square and lies on whatever the trace met, within 100 units of the point
            // where it left the body.
            G_SpawnSurfaceMark(SURFACE_MARK_BLOOD, size, size, t.entity, t.end, t.plane.normal);
        }
        return;
    }
}

// A hit on a segmented body: finds the part the shot struck. Whatever the
// search unlinks is linked again on every way out.
struct PartSearch {
    int part = -1;
    int object = 0;
    Edict* hurt = nullptr;        // hurt without a part
    bool passed = false;          // the shot went past the body
    TraceResult tr{};
};

PartSearch FindPart(Shot& shot, Edict* target) {
    PartSearch found;
    std::array<Edict*, MAX_PART_TESTS> unlinked{};
    int unlinked_count = 0;
    for (int test = 0; test < MAX_PART_TESTS; ++test) {
        // The search runs along the last segment of the path, so a shot that went through a pane
        // or into water is tested from there and not from the muzzle.
        const TraceResult tr = MDX_HitCheck(target, shot.segment_start, shot.end, 1);
        found.tr = tr;
        Edict* hit = tr.entity;
        if (hit && (hit->flags & FL_PART_BOX)) {
            // A part box carries its answer in general-purpose fields: `count` is the body part
            // and `dmg` the object on that part.
            found.part = hit->count;
            found.object = hit->dmg;
            break;
        }
        // A segmented entity hit outside its part boxes is taken out of the world so that the next
        // test can see past it. The world entity itself must never be unlinked. Each test unlinks
        // one entity at most, so the array cannot overflow.
        if (hit && hit != g_edicts && HasModelParts(hit)) {
            g_engine.unlink_entity(hit);
            unlinked[static_cast<size_t>(unlinked_count++)] = hit;
            continue;
        }
        if (hit && hit->damage_mode) {
            found.hurt = hit;
            break;
        }
        found.passed = true;
        break;
    }
    for (int i = 0; i < unlinked_count; ++i) {
        // Any exit added to the loop must still reach this point, or the unlinked entities would
        // stay out of traces.
        g_engine.link_entity(unlinked[static_cast<size_t>(i)]);
    }
    if (found.part < 0 && !found.hurt && !found.passed) {
        found.passed = true;   // ran out of tests
    }
    return found;
}

void MeleeHitSound(const Shot& shot, const char* sound) {
    if (shot.melee) {
        G_Sound(shot.shooter, CHAN_VOICE, sound);
    }
}

// A shot into something that takes damage.
void DamageHit(Shot& shot, const TraceResult& tr) {
    Edict* target = tr.entity;
    int damage = shot.damage;
    // Measured from the shooter's origin and not from the muzzle; blows are doubled as well as
    // bullets.
    const bool doubled = WholeDistance(tr.end, shot.shooter->s.origin) < CLOSE_RANGE;
    if (doubled) {
        damage *= 2;
    }
    // A breakable shows the impact of a plain surface in addition to taking its damage below.
    if (IsBreakable(target)) {
        if (shot.melee) {
            SendPointEffect(TE_MELEE_IMPACT, tr.end, tr.plane.normal);
            if (shot.shooter->client) {
                g_game_hooks.make_noise(shot.shooter, tr.end, NOISE_IMPACT);
            }
        } else {
            Shot plain = shot;
            // Clearing the flag on a copy lets the puff and the hole appear under water too, while
            // the real shot keeps its state for the bubble trail.
            plain.in_water = false;
            SurfaceImpact(plain, tr);
        }
    }
    // Only a player's shot is matched to body parts; in deathmatch the server variable must allow
    // it as well. Other shooters use the plain damage at the end.
    const bool located = shot.shooter->client && HasModelParts(target) &&
                         (!G_IsDeathmatch() || G_VarSet(gv.dm_locational_damage));
    if (located) {
        if (G_IsCharacter(target)) {
            // The target reacts before the search, so it does so even when the shot then turns out
            // to pass it by.
            g_game_hooks.react_to_damage(target, shot.shooter, static_cast<float>(damage));
        }
        const PartSearch found = FindPart(shot, target);
        if (found.part >= 0) {
            Combat_LocatedDamage(target, shot.shooter, shot.shooter, &shot.aim, found.tr.end, &found.tr.plane.normal,
                                 damage, shot.knockback, DAMAGE_BULLET, shot.cause, found.part, found.object);
            MeleeHitSound(shot, found.part == BODY_HEAD ? "weapons/melee/pipehithead.wav"
                                                        : "weapons/melee/pipehitbody.wav");
            if (found.part == BODY_HEAD && !IsProp(target)) {
                ExitSplat(shot, target, found.tr.end, doubled);
            }
            return;
        }
        Edict* hurt = found.hurt;
        if (found.passed) {
            // A shot that slipped past the parts of a body does no damage and marks what it met
            // instead. A prop is hurt as a whole, without a part.
            if (!IsProp(target)) {
                SurfaceImpact(shot, found.tr);
                return;
            }
            hurt = target;
        }
        Combat_Damage(hurt, shot.shooter, shot.shooter, &shot.aim, found.tr.end, &found.tr.plane.normal, damage,
                      shot.knockback, DAMAGE_BULLET, shot.cause);
        return;
    }
    const bool rivals = G_IsCharacter(shot.shooter) && G_IsCharacter(target) &&
                        shot.shooter->cast_group != target->cast_group;
    if (shot.melee) {
        // A blow between characters of two groups marks the one struck; it
        // hurts no more than any other blow.
        if (rivals) {
            Fire_RandomDamageSkin(target);
        }
    } else if (rivals && target->cast_group != 1) {
        // This comes on top of the close-range doubling: a 10-point bullet fired at a rival from
        // within 64 units does 40.
        damage *= 2;
        if (target->gender) {
            Fire_RandomDamageSkin(target);
        }
    }
    Combat_Damage(target, shot.shooter, shot.shooter, &shot.aim, tr.end, &tr.plane.normal, damage, shot.knockback,
                  DAMAGE_BULLET, shot.cause);
    // Located hits have played their own sound and returned by now, so a body struck by a swing is
    // heard once.
    if (G_IsCharacterOrClient(target) && shot.cause != MOD_BLOW) {
        MeleeHitSound(shot, "weapons/melee/pipehitbody.wav");
    }
}

// What a swing does before its damage: the view kick of a struck player and
// the sound of what it struck.
void MeleeFirst(const Shot& shot, const TraceResult& tr) {
    Edict* hit = tr.entity;
    if ((shot.cause == MOD_PIPE || shot.cause == MOD_CROWBAR) && hit && hit->client) {
        // The kick is as many degrees as the blow has damage, negative when the shooter is in
        // front of the player and positive otherwise.
        hit->client->kick_angles[PITCH] =
            static_cast<float>(AI_InFront(hit, shot.shooter) ? -shot.damage : shot.damage);
    }
    // Bodies get their sound from DamageHit, where it is known whether the head was struck. A
    // plain blow has no material sound and makes no gunshot noise here.
    if (G_IsCharacterOrClient(hit) || shot.cause == MOD_BLOW) {
        return;
    }
    struct Material {
        int flags;
        const char* sound;
    };
    static constexpr Material MATERIALS[] = {
        {SURF_CONCRETE, "weapons/melee/pipehitcement.wav"},
        {SURF_FABRIC, "weapons/melee/pipehitbody.wav"},
        {SURF_GRAVEL, "weapons/melee/pipehitgravel.wav"},
        {SURF_METAL | SURF_METAL_LIGHT | SURF_TIN, "weapons/melee/pipehittin.wav"},
        {SURF_TILE, "weapons/melee/pipehittile.wav"},
        {SURF_WOOD, "weapons/melee/pipehitwood.wav"},
    };
    const char* sound = "weapons/melee/pipehitcement.wav";
    if (shot.entered_water) {
        sound = "actors/player/male/watr_in.wav";
    } else if (tr.surface) {
        // The first match wins, so a surface with several material flags sounds as the earliest in
        // the table; one with none of them keeps the cement sound.
        for (const Material& m : MATERIALS) {
            if (tr.surface->flags & m.flags) {
                sound = m.sound;
                break;
            }
        }
    }
    G_Sound(shot.shooter, CHAN_VOICE, sound);
    g_game_hooks.make_noise(shot.shooter, tr.end, NOISE_GUNSHOT);
}

void BubbleTrail(const Shot& shot, const TraceResult& tr) {
    Vector3 dir = V_Sub(tr.end, shot.water_point);
    Vec_Normalize(dir);
    // Stepping back 2 units keeps the sample off the struck surface, where the contents could be
    // those of the solid.
    const Vector3 pos = V_MA(tr.end, -2.0f, dir);
    Vector3 surface = pos;
    // A shot that has left the liquid ends in the open. The trace back towards the water point
    // then finds the liquid's surface, and the bubbles stop there.
    if (!(g_engine.contents_at_point(pos) & CONTENTS_LIQUID)) {
        surface = g_engine.trace_box(pos, nullptr, nullptr, shot.water_point, tr.entity, CONTENTS_LIQUID).end;
    }
    const Vector3 mid = V_Scale(V_Add(shot.water_point, surface), 0.5f);
    TE_Write(TE_BUBBLE_TRAIL, {shot.water_point, surface});
    g_engine.send_multicast(mid, MC_VISIBLE);
}

// The path of a shot: spread, see-through surfaces and water. Returns the
// final trace.
TraceResult FollowPath(Shot& shot, const Vector3& start, float range, float hspread, float vspread) {
    Vector3 angles;
    Vec_ToAngles(shot.aim, angles);
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(angles, &forward, &right, &up);

    // The first trace runs from the shooter's origin to the muzzle. If something stands between
    // them it is what the shot hits, so a muzzle poking through a wall cannot fire beyond it.
    TraceResult tr = Trace(shot, shot.shooter->s.origin, start);
    shot.segment_start = shot.shooter->s.origin;
    shot.end = start;
    if (tr.fraction == 1.0f) {
        float r = 0.0f;
        float u = 0.0f;
        const bool steady = G_IsDeathmatch() && (shot.cause == MOD_PISTOL || shot.cause == MOD_SILENCED_PISTOL);
        if (!shot.melee && !steady) {
            r = Com_RandomSigned() * hspread;
            u = Com_RandomSigned() * vspread;
        }
        // Spread is a sideways shift at the far end of the range, so it grows with distance: a
        // shift of 1000 at 8192 units moves a hit 1024 units out by 125.
        shot.end = V_MA(V_MA(V_MA(start, range, forward), r, right), u, up);
        // A shot fired under water has no surface to cross, so it makes no splash or ripples, and
        // its bubbles start at the muzzle.
        if (g_engine.contents_at_point(start) & CONTENTS_LIQUID) {
            shot.in_water = true;
            shot.water_point = start;
            shot.mask = MASK_BULLET_IN_WATER;
        }
        shot.segment_start = start;
        tr = Trace(shot, start, shot.end);
        // These effects belong to the first surface met. They come before the pane test, so what
        // lies behind a pane sets off neither.
        if (!shot.melee && tr.surface) {
            if (tr.surface->flags & SURF_RICOCHET) {
                g_engine.write_byte(svc_muzzlflash3);
                g_engine.write_short(G_EntityNumber(shot.shooter));
                g_engine.write_byte(1);
                g_engine.send_multicast(start, MC_VISIBLE);
            } else if (tr.surface->flags & SURF_WOOD) {
                static constexpr const char* WOOD[] = {"weapons/bullethit_wood1.wav", "weapons/bullethit_wood2.wav",
                                                       "weapons/bullethit_wood3.wav"};
                g_engine.sound_at_origin(&tr.end, g_edicts, CHAN_AUTO,
                                         g_engine.register_sound(WOOD[Com_Random15() % 3]), 1.0f, ATTN_NORMAL, 0.0f);
            }
        }
        const bool see_through = (tr.entity && (tr.entity->s.light_flags & ELF_SEE_THROUGH)) ||
                                 (tr.contents & CONTENTS_SHOOT_THROUGH);
        // The shot goes through one pane at most: the new trace is not tested again, and a second
        // pane stops it. A draw of 0.93 or more makes the first pane stop it too.
        if (tr.fraction < 1.0f && see_through && Com_RandomSigned() < 0.93f) {
            const bool entity = tr.entity && (tr.entity->s.light_flags & ELF_SEE_THROUGH);
            // The restart lies past the pane, 12 units on for an entity and 4 for a brush, so that
            // the new trace does not meet it again. The end point stays the same.
            shot.segment_start = V_MA(tr.end, entity ? 12.0f : 4.0f, forward);
            tr = Trace(shot, shot.segment_start, shot.end);
        }
    }
    if (tr.contents & CONTENTS_LIQUID) {
        shot.in_water = true;
        shot.entered_water = true;
        shot.water_point = tr.end;
        // Where the trace ended on the start itself, there is no splash or bend and the earlier
        // end point is kept.
        if (tr.end != start) {
            const int colour = SplashColour(tr, shot.melee);
            if (colour) {
                TE_Write(TE_SPLASH, {8, tr.end, tr.plane.normal, colour});
                g_engine.send_multicast(tr.end, MC_VISIBLE);
            }
            if (shot.melee) {
                if (colour == 2) {
                    Ripples(tr, {8, 16, 4});
                }
            } else {
                float& last = Current(last_ripple_time);
                // Bullets share one ripple timer across the game: after ripples at 20.0, a shot at
                // 20.5 makes none and one at 20.75 does. Blows do not use the timer, but ripple
                // only in plain water.
                if (last == 0.0f || level.time - last >= RIPPLE_INTERVAL) {
                    if (G_IsDeathmatch()) {
                        Ripples(tr, {8});
                    } else {
                        Ripples(tr, {8, 16, 4});
                    }
                    last = level.time;
                }
            }
            // Beneath the surface the path goes on its full reach from the
            // water point; a bullet's is bent by twice its spread, a blow's
            // goes straight on.
            Vector3 bent;
            Vec_ToAngles(V_Sub(shot.end, start), bent);
            Ang_ToVectors(bent, &forward, &right, &up);
            float r = 0.0f;
            float u = 0.0f;
            if (!shot.melee) {
                r = Com_RandomSigned() * hspread * 2.0f;
                u = Com_RandomSigned() * vspread * 2.0f;
            }
            shot.end = V_MA(V_MA(V_MA(shot.water_point, range, forward), r, right), u, up);
        }
        // The mask has to change before the trace goes on from the water point, or it would meet
        // the same liquid surface again. The result replaces the surface hit, so the caller sees
        // what was struck below.
        shot.mask = MASK_BULLET_IN_WATER;
        shot.segment_start = shot.water_point;
        tr = Trace(shot, shot.water_point, shot.end);
    }
    return tr;
}

// The shot itself; true when it hit something.
bool Shoot(Shot& shot, const Vector3& start, float range, int hspread, int vspread) {
    // The noise is made at the muzzle before the path is known, so a miss is heard as well.
    g_game_hooks.make_noise(shot.shooter, start, NOISE_GUNSHOT);
    const TraceResult tr = FollowPath(shot, start, range, static_cast<float>(hspread), static_cast<float>(vspread));
    const bool hit = tr.fraction < 1.0f;
    if (hit && !(tr.surface && (tr.surface->flags & SURF_SKY))) {
        Edict* target = tr.entity;
        if (shot.melee) {
            // This must come before the damage, while the struck player or surface is still as the
            // trace found it.
            MeleeFirst(shot, tr);
        }
        if (target && target->damage_mode) {
            DamageHit(shot, tr);
        } else {
            SurfaceImpact(shot, tr);
        }
    }
    if (shot.in_water) {
        BubbleTrail(shot, tr);
    }
    // Sky counts as a hit here although it gets no impact, so a swing that meets it still returns
    // non-zero.
    return hit;
}

}  // namespace

void Fire_ClearEffectTimers() {
    // Both timers have to go back to zero with the level clock, because zero marks them as unused.
    last_impact_time = 0.0f;
    last_ripple_time = 0.0f;
    Fire_ClearSmokeTime();
}

void Fire_Bullet(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback,
                 int horizontal_spread, int vertical_spread, int cause) {
    Fire_BulletTrace(shooter, start, aim, damage, knockback, IMPACT_GUNSHOT, horizontal_spread, vertical_spread,
                     cause);
    // Called once for the whole shot. A direct call to Fire_BulletTrace makes the muzzle noise but
    // does not give this alert.
    g_game_hooks.alert_to_shot(shooter);
}

void Fire_Pellets(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback,
                  int horizontal_spread, int vertical_spread, int count, int cause) {
    for (int i = 0; i < count; ++i) {
        Fire_BulletTrace(shooter, start, aim, damage, knockback, IMPACT_GUNSHOT, horizontal_spread,
                         vertical_spread, cause);
    }
    // One alert serves the whole blast, and it is given even when `count` is zero.
    g_game_hooks.alert_to_shot(shooter);
}

void Fire_BulletTrace(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback,
                      int impact_kind, int horizontal_spread, int vertical_spread, int cause) {
    Shot shot{shooter, aim, damage, knockback, impact_kind, cause, false};
    // The path and the exit splat step along this vector in units, so it must have length one
    // whatever the caller passed.
    Vec_Normalize(shot.aim);
    Shoot(shot, start, BULLET_RANGE, horizontal_spread, vertical_spread);
}

int Fire_MeleeHit(Edict* shooter, const Vector3& start, const Vector3& aim, int reach, int damage, int knockback,
                  int cause) {
    Shot shot{shooter, aim, damage, knockback, IMPACT_GUNSHOT, cause, true};
    Vec_Normalize(shot.aim);
    // The reach takes the place of the bullet range, also beneath a water surface, where it is
    // counted anew from the point of entry.
    return Shoot(shot, start, static_cast<float>(reach), 0, 0) ? 1 : 0;
}

void Fire_RandomDamageSkin(Edict* target) {
    const int r = Com_Random15() % 100;
    // Of the hundred values, 0 to 50 choose the torso, 51 to 75 the legs and 76 to 99 the head.
    const int part = r >= 76 ? BODY_HEAD : r >= 51 ? BODY_LEGS : BODY_TORSO;
    const int object = part == BODY_HEAD ? 0 : Com_Random15() % 7;
    const ModelPart& p = target->s.parts[part];
    // An object counts as present when it has bounds or its bit is set in the part's flags; object
    // 3 is bit value 8. A pick that is absent is dropped without a second draw, so some hits leave
    // no skin.
    if (!p.object_bounds[object] && !(p.flags & (1 << object))) {
        // A developer's line: a fight between characters meets it many
        // times a second.
        if (gv.developer && gv.developer->value != 0.0f) {
            g_engine.debug_print("invalid request\n");
        }
        return;
    }
    Combat_SetDamageSkin(target, part, object);
}

void Fire_CheckDodge(Edict* shooter, const Vector3& start, const Vector3& direction, int speed) {
    // The speed is a divisor below, so zero must not get through.
    if (speed < 1) {
        return;
    }
    // On the lowest skill a warning goes on only when the draw is 0.25 or less.
    if (G_Skill() <= 0 && Com_RandomUnit() > 0.25f) {
        return;
    }
    const Vector3 end = V_MA(start, BULLET_RANGE, direction);
    const TraceResult tr = g_engine.trace_box(start, nullptr, nullptr, end, shooter, MASK_BULLET);
    Edict* ent = tr.entity;
    if (ent && G_IsCharacter(ent) && ent->health > 0 && ent->dodge && AI_InFront(ent, shooter)) {
        // The time left is the gap to the front of the target's box divided by the speed: (816 -
        // 16) / 400 gives 2 seconds.
        const float eta = (Vec_Distance(tr.end, start) - ent->maxs[0]) / static_cast<float>(speed);
        ent->dodge(ent, shooter, eta);
    }
}
