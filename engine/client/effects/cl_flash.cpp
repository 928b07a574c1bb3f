// Muzzle flashes: a light at the entity that fired, the weapon's sound on the
// entity, and for the teleport kinds a particle burst.
#include <cstdio>

#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/sound/snd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/muzzle_flashes.h"
#include "shared/sound_channels.h"

namespace {


// One row of the flash table: light colour (negative red = the default
// colour), radius base (0 = keep), extra die time, and the sounds.
struct FlashSound {
    // Null marks an empty slot, which CL_ParseMuzzleFlash skips; PlayFlashSound itself does not
    // test for it.
    const char* name;                   // may hold one "%i"
    // Both ends are included. A last of 0 means the name has no variants and is copied as it
    // stands.
    int first, last;                    // the range of "%i"
    int channel;
    float attenuation;
    float offset;
    bool full_volume;                   // volume 1 even when silenced
};

// A row holds only changes: CL_ParseMuzzleFlash first sets up a complete default light, then lets
// the row override parts of it.
struct FlashRow {
    float red, green, blue;             // red < 0: the default colour
    // Exactly 1 is a special case, a radius of 1 with no random part; larger values get 0 to 31
    // added.
    float radius;                       // 0: the radius of the step before
    float extra_die;                    // ms: a fraction of one keeps the light to the next frame
    FlashSound sounds[3];
};

constexpr FlashSound kNone{nullptr, 0, 0, 0, 0, 0, false};
constexpr FlashSound Plain(const char* name) { return {name, 0, 0, CHAN_WEAPON, 1, 0, false}; }
constexpr FlashSound MachineGun(float offset) {
    return {"weapons/machinegun/machgf%ib.wav", 1, 5, CHAN_WEAPON, 1, offset, false};
}
constexpr FlashSound Teleport() { return {"misc/tele1.wav", 0, 0, CHAN_WEAPON, 1, 0, true}; }
constexpr float kDefault = -1;

// Indexed directly by flash kind, so the rows must stay in the order of the MZ_ values. The
// assertion below the table catches a missing or extra row, but not two rows swapped.
constexpr FlashRow kFlashes[] = {
    /* MZ_BLAST */ {1, 1, 0, 0, 0, {Plain("weapons/blastf1a.wav"), kNone, kNone}},
    /* MZ_TOMMYGUN */ {1, 0.6f, 0.23f, 0, 0, {MachineGun(0), kNone, kNone}},
    /* MZ_SHOTGUN */ {1, 0.6f, 0.23f, 0, 0,
             {Plain("weapons/shotgun/shotgf1b.wav"),
              {"weapons/shotgun/shotgr1b.wav", 0, 0, CHAN_AUTO, 1, 0.1f, false}, kNone}},
    /* MZ_MACHINEGUN_ONE */ {1, 0.25f, 0, 200, 0, {MachineGun(0), kNone, kNone}},
    /* MZ_MACHINEGUN_TWO */ {1, 0.5f, 0, 225, 0.1f, {MachineGun(0), MachineGun(0.05f), kNone}},
    /* MZ_MACHINEGUN_THREE */ {1, 1, 0, 250, 0.1f, {MachineGun(0), MachineGun(0.033f), MachineGun(0.066f)}},
    /* MZ_SLUG */ {0.5f, 0.5f, 1, 0, 0, {Plain("weapons/railgf1a.wav"), kNone, kNone}},
    /* MZ_BAZOOKA */ {1, 0.5f, 0.2f, 0, 0, {Plain("weapons/rocket_launcher/rl_fire.wav"), kNone, kNone}},
    /* MZ_GRENADE_LAUNCHER */ {1, 0.5f, 0, 0, 0, {Plain("weapons/grenade_launcher/gl_fire.wav"), kNone, kNone}},
    /* MZ_LOGIN */ {kDefault, 0, 0, 0, 0, {Teleport(), kNone, kNone}},
    /* MZ_LOGOUT */ {1, 0, 0, 0, 1, {Teleport(), kNone, kNone}},
    /* MZ_RESPAWN */ {1, 1, 0, 0, 1, {Teleport(), kNone, kNone}},
    /* MZ_DARK */ {kDefault, 0, 0, 0, 0, {kNone, kNone, kNone}},
    /* MZ_DOUBLE_SHOTGUN */ {1, 1, 0, 0, 0, {Plain("weapons/shotgun/sshotf1b.wav"), kNone, kNone}},
    /* MZ_HYPER_BLAST */ {1, 1, 0, 0, 0, {Plain("weapons/hyprbf1a.wav"), kNone, kNone}},
    /* MZ_UNUSED_FIRST */ {kDefault, 0, 0, 0, 0, {kNone, kNone, kNone}},
    /* MZ_UNUSED_SECOND */ {kDefault, 0, 0, 0, 0, {kNone, kNone, kNone}},
    /* MZ_HYPER_BLAST_BLUE */ {0, 0, 1, 0, 0, {Plain("weapons/hyprbf1a.wav"), kNone, kNone}},
    /* MZ_UNUSED_THIRD */ {kDefault, 0, 0, 0, 0, {kNone, kNone, kNone}},
    /* MZ_PISTOL */ {1, 0.6f, 0.23f, 0, 0, {{"weapons/pistol/pistola%i.wav", 1, 4, CHAN_WEAPON, 1, 0, false}, kNone, kNone}},
    /* MZ_PIPE */ {kDefault, 0, 0, 1, 0, {Plain("weapons/melee/swing.wav"), kNone, kNone}},
    /* MZ_PIPE_QUIET */ {kDefault, 0, 0, 1, 0, {kNone, kNone, kNone}},
    /* MZ_SPISTOL */ {1, 0.6f, 0.23f, 0, 0, {{"weapons/pistol/silencer.wav", 0, 0, CHAN_WEAPON, 3, 0, false}, kNone, kNone}},
    /* MZ_MAGNUM */ {1, 0.6f, 0.23f, 0, 0, {{"weapons/pistol/pistolf%i.wav", 1, 4, CHAN_WEAPON, 1, 0, false}, kNone, kNone}},
    /* MZ_CROWBAR */ {kDefault, 0, 0, 1, 0, {Plain("weapons/melee/swing.wav"), kNone, kNone}},
    /* MZ_CROWBAR_QUIET */ {kDefault, 0, 0, 1, 0, {kNone, kNone, kNone}},
    /* MZ_HMG_FIRST */ {1, 0.6f, 0.23f, 0, 0, {Plain("weapons/hmg/hmg.wav"), kNone, kNone}},
    /* MZ_HMG */ {1, 0.6f, 0.23f, 0, 0, {kNone, kNone, kNone}},
};
constexpr int kFlashRows = int(sizeof(kFlashes) / sizeof(kFlashes[0]));
static_assert(kFlashRows == MUZZLE_FLASH_KINDS);

// Both ends can come up: for 1 to 5, a draw of 7 gives 1 + 7 % 5 = 3. last must not be below
// first, since last = first - 1 would divide by zero.
int RandomIn(int first, int last) { return first + Com_Random15() % (last - first + 1); }

// Reads the entity number and the byte; the number must name an entity.
bool ReadFlash(SizeBuffer* msg, const char* error, int* entity, int* value) {
    *entity = Msg_ReadShort(msg);
    *value = Msg_ReadByte(msg);
    // Tested before the entity number, so a message that ends early is dropped quietly instead of
    // raising the bad entity error.
    if (Msg_ReadPastEnd(msg)) return false;
    // The callers index cl_entities with this number; 0 is refused as well as numbers past the
    // table.
    if (*entity < 1 || *entity >= MAX_EDICTS) Com_RaiseError(ERROR_ABORT_GAME, "%s", error);
    return true;
}

// Varies red and green a little per flash and leaves blue at 0; draws of 0.5 for both give 0.95,
// 0.5, 0.
void DefaultColour(DynamicLight* dl) {
    dl->colour = {1 - Com_RandomUnit() * 0.1f, 0.4f + Com_RandomUnit() * 0.2f, 0};
}

// Needs a non-null name. The finished path must fit in 64 bytes with its terminator, as snprintf
// cuts off a longer one and a different name would then be registered.
void PlayFlashSound(const FlashSound& s, int entity, float volume) {
    char name[64];
    if (s.last > 0) {
        // The table's names are literals with one "%i" for the variant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(name, sizeof(name), s.name, RandomIn(s.first, s.last));
#pragma GCC diagnostic pop
    } else
        snprintf(name, sizeof(name), "%s", s.name);
    S_QueueSound(nullptr, entity, s.channel, S_RegisterSfx(name), s.full_volume ? 1 : volume, s.attenuation,
                 s.offset);
}

}  // namespace

// The order matters: defaults, then the table row, then the hook on position and colour, then the
// final radius. Each step overwrites or scales what the earlier ones left.
void CL_ParseMuzzleFlash(SizeBuffer* msg) {
    int entity = 0, value = 0;
    if (!ReadFlash(msg, "CL_ParseMuzzleFlash: bad entity", &entity, &value)) return;
    // The byte carries the kind and the silenced flag together, so the flag must be stripped
    // before the kind can index the table.
    const bool silenced = (value & MZ_SILENCED) != 0;
    const int kind = value & ~MZ_SILENCED;
    const ClientEntity& ce = cl_entities[entity];

    DynamicLight* dl = CL_AllocDynamicLight(entity);
    Vector3 forward, right;
    Ang_ToVectors(ce.current.angles, &forward, &right, nullptr);
    // Moves the light from the entity's origin towards the weapon: with forward (1, 0, 0) and
    // right (0, -1, 0) the shift is (18, -16, 0).
    for (int i = 0; i < 3; ++i) dl->origin[i] = ce.current.origin[i] + 18 * forward[i] + 16 * right[i];
    // The mask adds 0 to 31, giving 300 to 331 when silenced and 500 to 531 otherwise.
    dl->radius = float((silenced ? 300 : 500) + (Com_Random15() & 31));
    dl->minimum_light = 32;
    dl->die_time = float(cl.time + engine_patch_record.view.flash_delay_ms);
    DefaultColour(dl);
    const float volume = silenced ? 0.2f : 1;

    // Kinds past the end of the table borrow the MZ_DARK row, which keeps the default light and
    // plays nothing.
    const FlashRow& row = kFlashes[kind < kFlashRows ? kind : MZ_DARK];
    // Zero red is a real colour, as in the blue row 0, 0, 1; only a negative red keeps the random
    // default.
    if (row.red >= 0) dl->colour = {row.red, row.green, row.blue};
    if (const auto place = engine_patch_record.view.hooks.flash_light) place(entity, &dl->origin, &dl->colour);
    // A row radius of 200 gives 200 to 231 and replaces the silenced radius too, so for such rows
    // the silenced flag only lowers the volume.
    if (row.radius > 0) dl->radius = row.radius == 1 ? 1 : row.radius + float(Com_Random15() & 31);
    dl->die_time += row.extra_die;
    // Each slot draws its own variant, so the three machine gun sounds of one flash can differ.
    for (const FlashSound& s : row.sounds)
        if (s.name) PlayFlashSound(s, entity, volume);
    // The kind doubles as the burst style. MZ_LOGIN shares the teleport sound but gets no burst.
    if (kind == MZ_LOGOUT || kind == MZ_RESPAWN) CL_SpawnBurst(ce.current.origin, kind);

    // A non-zero server state counts as local unless the hook replaces the answer. Otherwise the
    // settled radius shrinks to 0.3 of itself, 500 becoming 150, which is why this comes last.
    int local = Com_ReadServerState() != 0;
    if (const auto counts = engine_patch_record.view.hooks.flash_local) local = counts(local);
    if (!local) dl->radius *= 0.3f;
}

// Lights the entity's own origin, with no weapon offset, table row or sound. The second byte is
// unused but must still be read to keep the message in step.
void CL_ParseMuzzleFlash2(SizeBuffer* msg) {
    int entity = 0, unused = 0;
    if (!ReadFlash(msg, "CL_ParseMuzzleFlash2: bad entity", &entity, &unused)) return;
    DynamicLight* dl = CL_AllocDynamicLight(entity);
    dl->origin = cl_entities[entity].current.origin;
    dl->radius = float(200 + (Com_Random15() & 31));
    dl->minimum_light = 32;
    dl->die_time = float(cl.time + engine_patch_record.view.flash_delay_ms);
    DefaultColour(dl);
}

// Makes no light. The hook is told of every type, while only type 1 goes on to play a hit sound.
void CL_ParseMuzzleFlash3(SizeBuffer* msg) {
    int entity = 0, type = 0;
    if (!ReadFlash(msg, "CL_ParseMuzzleFlash3: bad entity", &entity, &type)) return;
    if (const auto note = engine_patch_record.view.hooks.muzzle_flash3) note(entity, type);
    if (type != 1) return;
    static constexpr FlashSound kHits[4] = {
        {"weapons/bullethit_tin.wav", 0, 0, CHAN_AUTO, 1, 0.1f, false},
        {"weapons/bullethit_tin2.wav", 0, 0, CHAN_AUTO, 1, 0.1f, false},
        {"weapons/bullethit_tin3.wav", 0, 0, CHAN_AUTO, 1, 0.1f, false},
        {"weapons/ric%d.wav", 1, 3, CHAN_AUTO, 1, 0.1f, false},
    };
    // Two draws can happen here: a first draw of 7 picks entry 3, whose name then takes a variant
    // from 1 to 3.
    PlayFlashSound(kHits[Com_Random15() % 4], entity, 1);
}
