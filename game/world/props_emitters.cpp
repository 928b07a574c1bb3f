// Entities that only make client-side effects: rain and snow clouds filling
// a brush volume, fires that also light their surroundings, smoke columns
// and the steam jet of a machine.
#include <cmath>
#include <cstring>
#include <string_view>

#include "game/base/game.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "game/world/props_common.h"
#include "game/world/props_spawns.h"

namespace {

// Turns map entities into temporary-entity messages that clients draw. Spawn functions check the
// map's numbers, keep them in Edict fields and set a think. A cloud's think runs once and sends to
// one player at a time, and Prop_SendCloudsTo writes the same message for a player who comes
// later; flames, smoke and steam multicast on each think and reschedule themselves. The cloud path
// relies on count and think staying untouched after the send, because together they mark a cloud
// that went out.
constexpr int DENSITY_DEFAULT = 400;
constexpr int DENSITY_MAX = 1000;
constexpr int ALPHA_MAX = 10;
constexpr int MIN_CLOUD_SIZE = 3;
constexpr int SHORT_MAX = 32767;
constexpr int CLOUD_SENT = 1;   // `count` of a cloud whose effect went out
constexpr float SMOKE_INTERVAL = 0.5f;
constexpr float STEAM_INTERVAL = 0.5f;

struct Emitter {
    std::string_view classname;
    // Replaces whatever firetype the entity had; WriteFlame sends it within 0 to 255.
    int firetype;
    bool fire;
};
constexpr Emitter EMITTERS[] = {
    {"light_fire_esm", 8, true}, {"light_fire_sm", 16, true}, {"light_fire_med", 24, true},
    {"light_fire_lg", 32, true}, {"smoke_esm", 5, false},     {"smoke_sm", 10, false},
    {"smoke_med", 20, false},    {"smoke_lg", 30, false},
};

bool IsRain(const Edict* ent) {
    return ent->classname && std::strcmp(ent->classname, "elements_raincloud") == 0;
}

// The cloud's temporary entity, without the multicast.
void WriteCloud(const Edict* self) {
    int e[3];
    Vector3 p;
    for (int i = 0; i < 3; ++i) {
        // A side of 64 units gives 64 - 2 = 62, and p lies 62 >> 1 = 31 above mins. A side of 3,
        // the least Prop_SpawnCloud lets through, gives 1 and leaves p at mins.
        e[i] = std::abs(static_cast<int>(self->mins[i] - self->maxs[i])) - 2;
        p[i] = self->mins[i] + static_cast<float>(e[i] >> 1);
    }
    // Only the extents are capped to a signed 16-bit value; p was worked out from the uncapped
    // ones.
    const int x = std::min(e[0], SHORT_MAX);
    const int y = std::min(e[1], SHORT_MAX);
    const int z = std::min(e[2], SHORT_MAX);
    // Rain carries one value more than snow, so the message type and its argument list must change
    // together.
    if (IsRain(self)) {
        TE_Write(TE_RAIN, {p, self->fxdensity, x, y, z, Prop_MapNumber(self->firetype, 0, SHORT_MAX, 0)});
    } else {
        TE_Write(TE_SNOW, {p, self->fxdensity, x, y, z});
    }
}

// The spawn functions cap alphalevel from above only; the full range 0 to 10 is passed here, at
// each send.
int AlphaByte(const Edict* self) {
    return Prop_MapNumber(self->alphalevel, 0, ALPHA_MAX, 0);
}

void WriteFlame(const Edict* self, int kind) {
    TE_Write(kind, {self->s.origin, Prop_MapNumber(self->firetype, 0, 255, 0), AlphaByte(self)});
    // Only players who can see the spot are addressed. One who comes into view later is served by
    // the repeat on a following think.
    g_engine.send_multicast(self->s.origin, MC_VISIBLE);
}

}  // namespace

void Prop_SpawnCloud(Edict* ent) {
    if (Prop_RemovedInDeathmatch(ent)) {
        return;
    }
    if (!ent->model || ent->model[0] != '*') {
        g_engine.debug_print("%s at %s without a brush model\n", ent->classname, G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    ent->solid = SOLID_BSP;
    ent->movetype = MOVETYPE_NONE;
    // This has to precede the size check, which reads the mins and maxs that the brush model
    // supplies.
    g_engine.set_model(ent, ent->model);
    for (int i = 0; i < 3; ++i) {
        // A side of 2.5 would be cut to 2 in WriteCloud and leave an extent of 0.
        if (ent->maxs[i] - ent->mins[i] < static_cast<float>(MIN_CLOUD_SIZE)) {
            g_engine.debug_print("%s at %s is too thin to fall from\n", ent->classname,
                                 G_VectorToString(ent->abs_min));
            ED_Free(ent);
            return;
        }
    }
    g_engine.link_entity(ent);
    // Clients draw the cloud from the message alone, so the brush entity itself is not sent.
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    // Zero means not sent yet: Prop_SendCloudsTo passes over such a cloud and leaves it to the
    // first think.
    ent->count = 0;
    ent->think = IsRain(ent) ? Prop_RainThink : Prop_SnowThink;
    ent->next_think = level.time + 1.0f;
}

// The cloud goes out once, reliably, to every player in the game (a saved
// player's slot that nobody holds gets nothing); a player who begins later
// gets the same bytes then (Prop_SendCloudsTo), so that nobody sees it twice
// or never.
void Prop_RainThink(Edict* self) {
    // Stored back into the entity so that a later Prop_SendCloudsTo writes the same density.
    self->fxdensity = Prop_MapNumber(self->fxdensity, 1, DENSITY_MAX, DENSITY_DEFAULT);
    // No next_think is set, so this runs once. The think pointer is left in place because
    // Prop_SendCloudsTo looks for it.
    self->count = CLOUD_SENT;
    for (int i = 1; i <= game.maxclients; ++i) {
        Edict* player = &g_edicts[i];
        if (G_PlayerConnected(player)) {
            WriteCloud(self);
            g_engine.send_unicast(player, 1);
        }
    }
}

void Prop_SnowThink(Edict* self) {
    // WriteCloud chooses rain or snow by classname, so the sending loop can be shared.
    Prop_RainThink(self);
}

void Prop_SendCloudsTo(Edict* client) {
    // Slots 1 to maxclients belong to players, so the search starts behind them.
    for (int i = game.maxclients + 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        // count alone would not do, as other entities use it too: a runaway motorcycle has count 1
        // after its first round.
        if (e->in_use && e->count == CLOUD_SENT && (e->think == Prop_RainThink || e->think == Prop_SnowThink)) {
            WriteCloud(e);
            g_engine.send_unicast(client, 1);
        }
    }
}

void Prop_SpawnFlame(Edict* ent) {
    const Emitter* row = nullptr;
    for (const Emitter& e : EMITTERS) {
        // The null test must come first, since a string_view cannot be made from a null classname.
        if (ent->classname && e.classname == ent->classname) {
            row = &e;
        }
    }
    if (!row) {
        ED_Free(ent);
        return;
    }
    ent->alphalevel = std::min(ent->alphalevel, ALPHA_MAX);
    ent->move_dir = {0.0f, 1.0f, 0.0f};
    ent->firetype = row->firetype;
    ent->think = row->fire ? Prop_FireThink : Prop_SmokeThink;
    ent->next_think = level.time + 0.1f;
    g_engine.link_entity(ent);
    if (row->fire) {
        Light_AddSource(ent);
    }
}

void Prop_FireThink(Edict* self) {
    WriteFlame(self, TE_SMOKE_PUFF);
    self->next_think = level.time + 0.1f;
}

void Prop_SmokeThink(Edict* self) {
    WriteFlame(self, TE_DUST_PUFF);
    self->next_think = level.time + SMOKE_INTERVAL;
}

void Spawn_props_steam_machine(Edict* ent) {
    ent->alphalevel = std::min(ent->alphalevel, ALPHA_MAX);
    // Replaces instead of clamping: a thudsurf of 11 becomes 5, not 10, and an unset 0 becomes 5
    // as well. alphalevel is clamped, so 12 becomes 10.
    const auto in_range = [](int v, int max, int fallback) { return v >= 1 && v <= max ? v : fallback; };
    ent->thudsurf = in_range(ent->thudsurf, 10, 5);
    ent->thudsnd = in_range(ent->thudsnd, 10, 5);
    ent->firetype = in_range(ent->firetype, 100, 15);
    ent->deadticks = in_range(ent->deadticks, 10, 2);
    ent->think = Prop_SteamThink;
    ent->next_think = level.time + 0.1f;
    g_engine.link_entity(ent);
}

void Prop_SteamThink(Edict* self) {
    TE_Write(TE_STEAM,
             {self->s.origin, self->s.angles, self->firetype, self->deadticks, self->thudsurf, self->thudsnd, AlphaByte(self)});
    g_engine.send_multicast(self->s.origin, MC_VISIBLE);
    self->next_think = level.time + STEAM_INTERVAL;
}
