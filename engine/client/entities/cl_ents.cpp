// The frame's entities into the scene: the interpolation fraction, then one
// or more render entities per entity state with the lights and trails its
// effect bits ask for.
#include <algorithm>
#include <cstring>

#include "engine/client/entities/cl_players.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/entities/entities_testing.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/entities/cl_frame.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/entity_effects.h"

// Turns the entity states of the current server frame into render entities, lights and trails.
// CL_AddEntities limits cl.time to the span of the last server interval and derives the
// interpolation fraction from it. CL_AddFrameEntities then walks the frame's states in the parse
// ring, mixes each entity's previous and current state by that fraction and hands the result to
// the view. What must outlive a rendering stays in cl_ent_view (alpha codes, noted flame stream,
// lean) and in each entity's lerp_origin, where its next trail starts.
EntityViewState cl_ent_view;

namespace {

// The player models' parts are drawn with the state's part flags.
static_assert(CLIENT_MODEL_PARTS <= MAX_MODEL_PARTS);

constexpr const char* kMoneyBagModel = "models/pu_icon/money/money_lg.md2";
// Light radii of the energy effect, indexed by the entity's frame number held to 0..5.
constexpr float kEnergyRamp[6] = {300, 400, 600, 300, 150, 75};
constexpr int kBannerFrames = 40;   // the waving loop of the banner's flag models

bool ParentalHidden() {
    ViewVars& v = View_Vars();
    return v.parental_lock->value != 0 && v.parental_override->value == 0;
}

// The frame of an entity from its animation effect bits.
int EffectFrame(int effects, int frame, int autoanim) {
    // The first matching bit wins. autoanim counts half seconds, so EF_ANIM01 swaps frames 0 and 1
    // twice a second, EF_ANIM23 does so with frames 2 and 3, and EF_ANIM_ALL returns the count
    // unwrapped.
    if (effects & EF_ANIM01) return autoanim & 1;
    if (effects & EF_ANIM23) return 2 + (autoanim & 1);
    if (effects & EF_ANIM_ALL) return autoanim;
    // The cash match's banner waves through the flag models' loop, ten
    // frames a second, round and round; the frame number stays inside it.
    if ((effects & EF_ANIM_FAST2) && !(effects & EF_ANIM_FAST)) return (cl.time / 100) % kBannerFrames;
    // Counts tenths of a second without wrapping: at 12345 ms this gives 123, where the banner's
    // loop above gives 123 % 40 = 3.
    if (effects & (EF_ANIM_FAST | EF_ANIM_FAST2)) return cl.time / 100;
    return frame;
}

// Draws one player as several render entities through the caller's record: body parts, then the
// carried weapon, then the money bag. The caller goes on using the record for shells, trails and
// lights, so its position must come back unchanged.
void AddPlayerModel(RefEntity& ent, const EntityState& s) {
    // The skin number packs two indices: the low byte picks the model set, the bits above it the
    // carried weapon. 0x0305 means set 5 with weapon 3.
    const ClientModelSet* ci = CL_ClientModels(int(uint32_t(s.skin) & 0xff));
    const ClientModelSet* base = CL_ClientModels(-1);
    const bool hide_parts = ParentalHidden();

    for (int i = 0; i < CLIENT_MODEL_PARTS; ++i) {
        // Slots from 3 up are optional and end at the first empty one, so a set has to fill them
        // without gaps.
        if (i >= 3 && !ci->model[i]) break;
        ent.model = ci->model[i];
        ent.skin = ci->skin[i];
        // Model and skin are replaced as a pair: if either is missing, both come from the base
        // set, so a skin is not put on another set's model.
        if (i < 3 && (!ent.model || !ent.skin)) {
            ent.model = base->model[i];
            ent.skin = base->skin[i];
        }
        ent.part_flag = hide_parts ? 0 : s.parts[i].flags;
        if (ent.model) View_AddRenderEntity(ent);
        // A body without its holstered-weapon part keeps to three parts.
        if (i == 2 && s.parts[3].model_index != SEGMENTED_MODEL_INDEX && s.parts[0].flags != 0) break;
    }

    // The weapon is drawn with the same record, so the last body part's skin and flags must not
    // carry over to it.
    ent.skin = nullptr;
    ent.part_flag = 0;
    if (s.parts[3].model_index == SEGMENTED_MODEL_INDEX) {
        uint32_t w = uint32_t(s.skin) >> 8;
        // Weapon 0 stands in when visible weapons are switched off or the index is past the table.
        // If the chosen slot is empty, the set's own weapon 0 is tried next, then the base set's.
        if (View_Vars().vwep->value == 0 || w >= CLIENT_WEAPON_MODELS) w = 0;
        ent.model = ci->weapon_model[w];
        if (!ent.model) ent.model = ci->weapon_model[0];
        if (!ent.model) ent.model = base->weapon_model[0];
        if (ent.model) View_AddRenderEntity(ent);
    }

    if (s.light_flags & ELF_MONEY_BAG) {
        const auto icon = engine_patch_record.view.hooks.money_icon;
        // The hook is called on both sides of the drawing, with 0 before and 1 after, while the
        // record still holds the bag.
        if (icon) icon(&ent, 0);
        ent.model = ref.LoadModel(kMoneyBagModel);
        ent.skin = nullptr;
        ent.skin_number = 0;
        ent.frame = ent.old_frame = 0;
        Vector3 forward, right, up;
        Ang_ToVectors(s.angles, &forward, &right, &up);
        // Kept because the caller places trails and lights at the record's origin after this
        // function returns.
        const Vector3 origin = ent.origin, old_origin = ent.old_origin;
        const float pitch = ent.angles[PITCH];
        for (int j = 0; j < 3; ++j) {
            // Puts the bag 18 units behind the player, 14 up and 4 to the left, along the axes of
            // the state's angles. Both origins move by the same amount, so the distance between
            // them stays as it was.
            const float offset = -18 * forward[j] + 14 * up[j] - 4 * right[j];
            ent.origin[j] += offset;
            ent.old_origin[j] += offset;
        }
        ent.angles[PITCH] += 30;
        View_AddRenderEntity(ent);
        if (icon) icon(&ent, 1);
        ent.origin = origin;
        ent.old_origin = old_origin;
        ent.angles[PITCH] = pitch;
        ent.frame = s.frame;
        ent.skin_number = s.skin;
        ent.skin = nullptr;
    }
}

// Trails and lights of the effect bits: only the first matching row acts.
void AddEffects(int effects, RefEntity& ent, const EntityState& s, ClientEntity& ce) {
    // The start is where the entity was last drawn and the end is where it is now, so a trail
    // covers the ground between two renderings.
    const Vector3& from = ce.lerp_origin;
    const Vector3& to = ent.origin;
    if (effects & EF_SMOKE) {
        CL_SmokeTrail(from, to);
    } else if (effects & EF_FLAME) {
        CL_FlameTrail(from, to);
        View_AddDynamicLight(to, 200, 1, 1, 0);
    } else if (effects & EF_FIRE_COLUMN) {
        CL_FireColumn(&ce, to);
    } else if (effects & EF_YELLOW_LIGHT) {
        View_AddDynamicLight(to, 200, 1, 1, 0);
    } else if (effects & EF_BLOOD) {
        CL_BloodTrail(from, to, &ce);
    } else if (effects & EF_SMOKE_PUFF) {
        CL_SmokePuff(to);
        View_AddDynamicLight(to, 64, 0.9f, 0.8f, 0.8f);
    } else if (effects & EF_SWARM) {
        CL_FlySwarm(&ce, to);
    } else if (effects & EF_ENERGY) {
        if (effects & EF_ANIM_FAST) {
            CL_EnergyBall(ent);
            View_AddDynamicLight(to, 200, 0, 1, 0);
        } else {
            // Held to the six entries of the ramp: frame 2 gives radius 600, a negative frame 300
            // and frame 9 the last entry, 75.
            const int i = s.frame < 0 ? 0 : (s.frame > 5 ? 5 : s.frame);
            View_AddDynamicLight(to, kEnergyRamp[i], 0, 1, 0);
        }
    } else if (effects & EF_TRAP) {
        // The origin stays raised after the return, so the caller stores the raised point as
        // lerp_origin.
        ent.origin[2] += 32;
        CL_TrapParticles(ent);
        View_AddDynamicLight(ent.origin, float(100 + Com_Random15() % 100), 1, 0.8f, 0.1f);
    } else if (effects & EF_RED_TRAIL) {
        CL_ColourTrail(from, to, 242);
        View_AddDynamicLight(to, 225, 1, 0.1f, 0.1f);
    } else if (effects & EF_BLUE_TRAIL) {
        CL_ColourTrail(from, to, 115);
        View_AddDynamicLight(to, 225, 0.1f, 0.1f, 1);
    } else if (effects & EF_ALTERNATING) {
        CL_AlternatingTrail(from, to);
        View_AddDynamicLight(to, 100, 1, 0.5f, 0.5f);
    } else if (effects & EF_GREY_LIGHT) {
        View_AddDynamicLight(to, 255, 0.5f, 0.5f, 0.5f);
    } else if (effects & EF_TRANSLUCENT_GLOW) {
        if (effects & EF_ANIM_FAST) CL_FlameTrail(from, to);
        View_AddDynamicLight(to, 130, 1, 0.5f, 0.5f);
    }
}

}  // namespace

// A fresh value also brings back the lean timer's -999 and the camera time's -1, which make the
// drive lean and the chase camera start anew instead of continuing from old angles.
void CL_ResetEntityView() { cl_ent_view = EntityViewState{}; }

RefModel* CL_ResolveModel(int model_index) { return View_RegisterModel(model_index); }

void CL_GetEntitySoundOrigin(int number, Vector3& origin) {
    if (number < 0 || number >= MAX_EDICTS) Com_RaiseError(ERROR_ABORT_GAME, "CL_GetEntitySoundOrigin: bad ent");
    origin = cl_entities[number].current.origin;
}

void CL_AddEntities() {
    if (cls.state != CONN_ACTIVE) return;
    ViewVars& v = View_Vars();
    const int server_time = cl.frame.server_time;
    const int interval = CL_FrameInterval();

    // The limit is written to cl.time itself, so all later animation and spin in this rendering
    // use it. With server time 1000 and an interval of 100, a time of 950 gives a fraction of 0.5,
    // anything above 1000 gives 1 and anything below 900 gives 0.
    if (cl.time > server_time) {
        if (v.showclamp->value != 0) Com_Print("high clamp %i\n", cl.time - server_time);
        cl.time = server_time;
        cl_ent_view.lerp_fraction = 1;
    } else if (cl.time < server_time - interval) {
        if (v.showclamp->value != 0) Com_Print("low clamp %i\n", server_time - interval - cl.time);
        cl.time = server_time - interval;
        cl_ent_view.lerp_fraction = 0;
    } else {
        cl_ent_view.lerp_fraction = 1 - float(server_time - cl.time) / float(interval);
    }
    // A timed demo draws the newest state as it is; cl.time is left alone.
    if (v.timedemo->value != 0) cl_ent_view.lerp_fraction = 1;

    // The preparation (view carrier, stair steps) makes both calls itself:
    // the view origin first, then the frame's entities.
    if (const auto prepare = engine_patch_record.view.hooks.prepare_entities) {
        prepare(&cl.frame);
        CL_AddTempEntities();
        CL_AddParticles();
        CL_AddWeatherParticles();
        CL_AddDynamicLights();
        CL_AddLightStyles();
        return;
    }
    // Entities go first on this path because CL_ComputeViewOrigin reads what they leave in
    // cl_ent_view: the noted flame stream, the leaned model angles and the local player's light
    // block.
    CL_AddFrameEntities(cl.frame);
    CL_AddTempEntities();
    CL_AddParticles();
    CL_AddWeatherParticles();
    CL_AddDynamicLights();
    CL_AddLightStyles();
    CL_ComputeViewOrigin();
}

void CL_AddFrameEntities(const ClientFrame& frame) {
    const float lerp = cl_ent_view.lerp_fraction;
    // A tenth of a degree per millisecond: 100 degrees a second, a full turn in 3.6 seconds.
    const float spin = Ang_Quantize(float(cl.time) / 10);
    const int autoanim = cl.time * 2 / 1000;
    Ang_ToVectors(cl_view.def.view_angles, &cl_view.forward, &cl_view.right, &cl_view.up);
    const bool parental_hidden = ParentalHidden();
    const PlayerState& ps = frame.player_state;
    // Player numbers start at 0 and their entities at 1.
    const int local_number = cl.player_number + 1;

    // One record, zeroed once and reused field by field for every entity.
    RefEntity ent{};

    const int count = std::clamp(frame.entity_count, 0, MAX_PARSE_ENTITIES);
    for (int pnum = 0; pnum < count; ++pnum) {
        // The mask wraps the running index into the ring: with a mask of 1023, index 1030 would be
        // slot 6. The reference is writable because an alpha code is taken out of the state below.
        EntityState& s = cl.parse_ring[(frame.first_entity + pnum) & CL_ParseRingMask()];
        // The number indexes both cl_entities and the remembered alphas, so it is checked before
        // either is touched.
        if (s.number < 0 || s.number >= MAX_EDICTS) continue;
        ClientEntity& ce = cl_entities[s.number];

        if ((s.light_flags & ELF_PARENTAL_ONLY) && !parental_hidden) continue;

        // An alpha code comes once; the entity keeps it until the next code.
        if (s.light_flags & ELF_ALPHA_CODE) {
            // Here the effects field carries the code instead of effect bits: 1 gives alpha 1, 128
            // gives 0.5 and 255 gives 0.
            if (s.effects != 0) cl_ent_view.alpha[s.number] = float(1 - (double(s.effects) - 1) / 254);
            // Cleared in the ring itself, so the code is not taken for effect bits below. When the
            // same state is rendered again, the zero leaves the remembered alpha in force.
            s.effects = 0;
            ent.alpha = cl_ent_view.alpha[s.number];
        } else {
            ent.alpha = 0;
        }
        // The record is shared by the whole loop, so part flags and skins of the last entity have
        // to be wiped here.
        ent.part_flag = 0;
        memset(ent.part_skins, 0, sizeof(ent.part_skins));
        ent.part_skins_valid = 0;

        int effects = s.effects;
        int renderfx = s.render_flags;
        ent.frame = EffectFrame(effects, s.frame, autoanim);
        // A coloured shell becomes the plain shell bit plus a colour in the render flags, so the
        // drawing below needs to test only EF_SHELL.
        if (effects & EF_SHELL_RED) {
            effects = (effects & ~EF_SHELL_RED) | EF_SHELL;
            renderfx |= ERF_SHELL_RED;
        }
        if (effects & EF_SHELL_BLUE) {
            effects = (effects & ~EF_SHELL_BLUE) | EF_SHELL;
            renderfx |= ERF_SHELL_BLUE;
        }

        ent.old_frame = ce.previous.frame;
        ent.back_lerp = 1 - lerp;
        ent.scale = s.scale;

        // These entities keep two separate points, origin and old_origin, so neither is
        // interpolated. Others get one interpolated point for both.
        if (renderfx & (ERF_FRAMELERP | ERF_BEAM)) {
            ent.origin = ce.current.origin;
            ent.old_origin = ce.current.old_origin;
        } else {
            for (int i = 0; i < 3; ++i)
                ent.origin[i] = ent.old_origin[i] =
                    ce.previous.origin[i] + lerp * (ce.current.origin[i] - ce.previous.origin[i]);
        }

        // The hook can replace the origin, frame and back_lerp set above; flags, light_refs and
        // light_flags are written after it and would be lost.
        if (const auto smooth = engine_patch_record.view.hooks.entity_smooth) smooth(&ent, &s);

        ent.light_refs = s.lights;
        // A comparison, not a bit test: 0.7 applies only when translucency is the sole render
        // flag.
        if (renderfx == ERF_TRANSLUCENT) ent.alpha = 0.7f;
        ent.light_flags = s.light_flags;
        // A shelled entity is first drawn with no flags; its render flags return for the second,
        // translucent drawing of the shell.
        ent.flags = (effects & EF_SHELL) ? 0 : renderfx;

        if (renderfx & ERF_SPIN) {
            ent.angles = {0, spin, 0};
        } else if (renderfx & ERF_BEACON) {
            // Half a degree per millisecond, added to the state's yaw. The red light sits 64 units
            // out along the turning direction and so sweeps round.
            ent.angles = {0, Ang_Quantize(float(cl.time) / 2) + s.angles[YAW], 180};
            Vector3 forward;
            Ang_ToVectors(ent.angles, &forward, nullptr, nullptr);
            Vector3 at;
            Vec_MultiplyAdd(ent.origin, 64, forward, at);
            View_AddDynamicLight(at, 100, 1, 0, 0);
        } else if (renderfx & ERF_TWO_LIGHTS) {
            View_AddDynamicLight(ent.origin, 300, 0.8f, 0.6f, 0.6f);
            View_AddDynamicLight(ent.origin, 100, 1, 1, 1);
        } else {
            for (int i = 0; i < 3; ++i) ent.angles[i] = Ang_Lerp(ce.previous.angles[i], ce.current.angles[i], lerp);
        }

        if (s.number == local_number) {
            if ((s.light_flags & ELF_FLAME_STREAM) || CL_FlameStreamActive(s.number)) {
                // Only noted here and drawn by CL_ComputeViewOrigin once the view is known. Copies
                // are kept because the record is reused for the next entity.
                cl_ent_view.flame_note = true;
                cl_ent_view.flame_entity = ent;
                cl_ent_view.flame_state = s;
            } else {
                cl_ent_view.flame_note = false;
            }
            cl_ent_view.local_light_refs = s.lights;
            const int move_type = ps.move.move_type;
            // The lean runs before the first-person exit below, since the bike's and thruster's
            // first-person view is built from the leaned angles.
            if (move_type == PMT_TEST_CAR || move_type == PMT_TEST_BIKE || move_type == PMT_TEST_THRUSTER)
                CL_ApplyDriveLean(ent, move_type);
            if (!(ps.move.move_flags & MOVE_CHASE_VIEW)) {
                // First person: the body is not drawn, its colour light is.
                if (effects & EF_RED_TRAIL)
                    View_AddDynamicLight(ent.origin, 225, 1, 0.1f, 0.1f);
                else if (effects & EF_BLUE_TRAIL)
                    View_AddDynamicLight(ent.origin, 225, 0.1f, 0.1f, 1);
                continue;
            }
        } else {
            if ((s.light_flags & ELF_FLAME_STREAM) || CL_FlameStreamActive(s.number)) {
                if (const auto stream = engine_patch_record.view.hooks.flame_stream)
                    stream(&ent, &s, 0);
                else
                    CL_AddFlameStream(ent, s, 0);
            }
            // ELF_NOT_BURNING cancels only the state's own flag; flames that CL_BurningActive
            // reports go on regardless.
            if (((s.light_flags & ELF_BURNING) && !(s.light_flags & ELF_NOT_BURNING)) || CL_BurningActive(s.number)) {
                Vector3 at = ent.origin;
                if (!(s.light_flags & ELF_BURN_AT_ORIGIN)) at[2] += 20;
                if (const auto flames = engine_patch_record.view.hooks.burning_flames)
                    flames(&ent, &s, &at);
                else
                    CL_AddBurningFlames(ent, s, at);
            }
        }

        if (renderfx & ERF_BEAM) {
            ent.alpha = 0.3f;
            ent.model = nullptr;
            // A beam has no model, and its skin holds four colour bytes of which one is picked at
            // random per rendering. With 0x11223344 and a random 5, 5 % 4 = 1 shifts by 8 and
            // gives 0x33.
            ent.skin_number = int((uint32_t(s.skin) >> ((Com_Random15() % 4) * 8)) & 0xff);
        } else if (s.model_index == SEGMENTED_MODEL_INDEX) {
            AddPlayerModel(ent, s);
        } else {
            ent.skin_number = s.skin;
            ent.skin = nullptr;
            ent.model = CL_ResolveModel(s.model_index);
        }

        // Leaves before the effects too, so an entity with neither model nor parts gets no trail
        // or light from AddEffects.
        if (!s.model_index && !s.part_count) continue;

        if (effects & EF_ENERGY) {
            ent.alpha = 0.3f;
            ent.flags |= ERF_TRANSLUCENT;
        }
        // Comes after the energy test, so with both bits set the alpha is 0.6.
        if (effects & EF_TRANSLUCENT_GLOW) {
            ent.alpha = 0.6f;
            ent.flags |= ERF_TRANSLUCENT;
        }
        // Segmented players are kept out here and in the parts loop because AddPlayerModel has
        // already added them.
        if (s.model_index != 0 && s.model_index != SEGMENTED_MODEL_INDEX) View_AddRenderEntity(ent);
        if (s.part_count > 0 && s.model_index != SEGMENTED_MODEL_INDEX) {
            for (const ModelPart& part : s.parts) {
                // part_count only opens the loop; every slot is looked at, and empty ones are
                // passed over.
                if (!part.model_index) continue;
                ent.part_flag = part.flags;
                ent.model = CL_ResolveModel(part.model_index);
                memcpy(ent.part_skins, part.skins, sizeof(ent.part_skins));
                ent.part_skins_valid = 1;
                View_AddRenderEntity(ent);
            }
        }
        if (effects & EF_SHELL) {
            // Draws the model still in the record once more as the shell, with the render flags
            // held back from the first drawing.
            ent.flags = renderfx | ERF_TRANSLUCENT;
            ent.alpha = 0.3f;
            View_AddRenderEntity(ent);
        }
        ent.skin = nullptr;
        ent.skin_number = 0;
        ent.flags = 0;
        ent.alpha = 0;
        // Effect 0x200 names an overlay model the client never registers:
        // nothing to draw for it.

        if (effects & ~EF_ROTATE) AddEffects(effects, ent, s, ce);
        // Must follow AddEffects, which still needs the old value as the start of the trail.
        ce.lerp_origin = ent.origin;
    }
}
