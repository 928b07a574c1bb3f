// Entity events (footsteps, landings, falls, teleports) and the effects'
// variables; installing the effects into the client's seams and hooks.
#include "engine/client/entities/cl_ents.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/sound/snd.h"
#include "engine/foundation/cvar.h"
#include "shared/cvar_rows.h"
#include "shared/entity_events.h"
#include "shared/sound_channels.h"

namespace {

// Turns an entity's event into one queued sound, and holds the effects' console variables and the
// call that empties the effects. CL_EntityEvent picks the channel, sample and attenuation from the
// event number and queues them through EntitySound; an event outside its cases makes no sound.
void EntitySound(int entity, int channel, Sfx* sfx, float attenuation) {
    S_QueueSound(nullptr, entity, channel, sfx, 1, attenuation, 0);
}

}  // namespace

void CL_ClearAllEffects() {
    CL_ClearEffects();
    CL_ResetTempEntities();
    CL_FreeFlames();
}

FxVars& CL_FxVars() {
    static FxVars v{};
    static int generation = -1;
    // The rows are registered on the first call and again whenever the generation has moved on,
    // because the pointers in v are refreshed nowhere else. Read the variables through this
    // function instead of keeping the pointers.
    if (generation != Cvar_Generation()) {
        generation = Cvar_Generation();
        const CvarRow variables[] = {
            {"cl_footsteps", "1", 0, &v.footsteps},
            {"cl_fireworks", "1", CVAR_ARCHIVE, &v.fireworks},
            {"cl_bloodtime", "1", CVAR_ARCHIVE, &v.bloodtime},
            {"hand", "0", CVAR_ARCHIVE | CVAR_USERINFO, &v.hand},
        };
        Cvar_RegisterRows(variables, Cvar_FindOrCreate);
    }
    return v;
}

void CL_EntityEvent(const EntityState* state) {
    const int event = state->event;
    const int entity = state->number;
    if (event >= EVENT_FOOTSTEP && event <= EVENT_FOOTSTEP_LAST) {
        // The offset from EVENT_FOOTSTEP picks the row and two random bits pick one of four
        // samples. With cl_footsteps at 0 the event ends here in silence.
        if (CL_FxVars().footsteps->value != 0)
            EntitySound(entity, CHAN_BODY,
                        cl_tent_sounds.footsteps[event - EVENT_FOOTSTEP][Com_Random15() & 3], 2);
    } else if (event >= EVENT_SHORT_FALL && event <= EVENT_SHORT_FALL_LAST) {
        EntitySound(entity, CHAN_BODY, cl_tent_sounds.landing[event - EVENT_SHORT_FALL], 1);
    } else if (event == EVENT_FALL) {
        EntitySound(entity, CHAN_AUTO, S_RegisterSfx("*fall2.wav"), 1);
    } else if (event == EVENT_FAR_FALL) {
        EntitySound(entity, CHAN_AUTO, S_RegisterSfx("*fall1.wav"), 1);
    } else if (event == EVENT_TELEPORT) {
        EntitySound(entity, CHAN_WEAPON, S_RegisterSfx("misc/tele1.wav"), 2);
    }
}
