/*
 * Builds a level from the map's entity text. ED_LoadFromFile clears the old level, then for each
 * brace block has ED_ParseEntity fill an entity through the field table, drops it if its spawn
 * filter says so, and passes it to ED_CallSpawn, which picks an item or a spawn function by class
 * name. Keys that are not entity members go into the shared spawn_temp, which lasts only until the
 * next block is parsed. Linking teams and loading navigation nodes come last, when the entities
 * exist.
 */
#include "game/base/registry_room.h"
#include "game/level/spawn.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/services/character_services.h"
#include "game/base/fields.h"
#include "game/combat/fire.h"
#include "game/base/game.h"
#include "game/combat/hit_boxes.h"
#include "game/items/items.h"
#include "game/base/spawn_table.h"
#include "game/text/text_files.h"
#include "game/base/utils.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "shared/names.h"
#include "shared/render_flags.h"

namespace {

constexpr int MAX_SKILL = 4;

// The extra start spots of one team map: origin and yaw.
struct ExtraSpot {
    Vector3 origin;
    float yaw;
};
constexpr ExtraSpot TEAM_TOWERS_SPOTS[] = {
    {{928, -96, 32}, 90},    {{-944, -944, -32}, 180}, {{320, 936, -32}, 90},   {{-1232, -944, -32}, 0},
    {{416, 1344, -32}, 180}, {{1184, -672, 40}, 180},  {{-1184, -288, 256}, 270},
};

// Whole number from map text: decimal, clamped to the int range, 0 when
// there is no number.
int32_t ParseInt(const char* text) { return Text_ToInt(text); }

// Gives 0 when the text does not start with a number and ignores what follows one.
float ParseFloat(const char* text) {
    return std::strtof(text, nullptr);
}

// Floors and clamps the skill variable; returns the skill this level uses.
int ClampSkill() {
    const float value = gv.skill->value;
    float skill = std::floor(value);
    // Written as a negated test because comparisons with a value that is not a number are false; a
    // plain skill < 0 would let it through.
    if (!(skill >= 0.0f)) {
        skill = 0.0f;   // also a value that is not a number
    }
    if (skill > MAX_SKILL) {
        skill = MAX_SKILL;
    }
    // Writes the variable back only if it changed: 2.7 becomes 2, 7 becomes 4 and -1 becomes 0,
    // while 3 is left alone.
    if (skill != value) {
        char text[64];
        std::snprintf(text, sizeof(text), "%f", skill);
        g_engine.cvar_force_set("skill", text);
    }
    return static_cast<int>(skill);
}

// True when the entity's spawn filter keeps it out of this game.
bool Inhibited(const Edict* ent, int skill) {
    // In deathmatch only its own bit counts and skill is ignored. Otherwise skills 2, 3 and 4
    // share the hard bit.
    if (G_IsDeathmatch()) {
        return (ent->spawnflags & SPAWNFLAG_NOT_DEATHMATCH) != 0;
    }
    return (skill == 0 && (ent->spawnflags & SPAWNFLAG_NOT_EASY)) ||
           (skill == 1 && (ent->spawnflags & SPAWNFLAG_NOT_MEDIUM)) ||
           (skill >= 2 && (ent->spawnflags & SPAWNFLAG_NOT_HARD));
}

Edict* FindDeathmatchSpotNear(const Vector3& point) {
    Edict* spot = nullptr;
    while ((spot = G_FindByField(spot, &Edict::classname, "info_player_deathmatch")) != nullptr) {
        // Allows one unit of difference, so the spot is found without an exact match of floats.
        if (Vec_Distance(spot->s.origin, point) <= 1.0f) {
            return spot;
        }
    }
    return nullptr;
}

// Must run after the map's own entities are spawned, since it looks up existing spots by position,
// and before G_LinkTeams.
void AddTeamMapSpots(const char* map_name) {
    if (Str_ICompare(map_name, "team_towers") == 0) {
        for (const ExtraSpot& extra : TEAM_TOWERS_SPOTS) {
            Edict* spot = ED_Alloc();
            spot->classname = "info_player_deathmatch";
            spot->s.origin = extra.origin;
            spot->s.angles = {0.0f, extra.yaw, 0.0f};
            ED_CallSpawn(spot);
        }
        if (Edict* spot = FindDeathmatchSpotNear({552, -1704, 216})) {
            spot->style = 2;
        }
    } else if (Str_ICompare(map_name, "team_rival") == 0) {
        if (Edict* spot = FindDeathmatchSpotNear({-736, 2272, 288})) {
            spot->style = 2;
        }
    }
}

}  // namespace

void ED_ParseField(const char* key, const char* value, Edict* ent) {
    const FieldDef* f = Fields_FindKey(key);
    if (!f) {
        g_engine.debug_print("%s is not a field\n", key);
        return;
    }
    // The same offset means different memory depending on the flag: spawn_temp for keys needed
    // only while spawning, otherwise the entity itself.
    uint8_t* base = (f->flags & FIELD_FLAG_SPAWN_TEMP) ? reinterpret_cast<uint8_t*>(&spawn_temp)
                                                       : reinterpret_cast<uint8_t*>(ent);
    uint8_t* at = base + f->offset;
    switch (f->type) {
    case FIELD_INT: {
        const int32_t v = ParseInt(value);
        std::memcpy(at, &v, sizeof(v));
        break;
    }
    case FIELD_FLOAT: {
        const float v = ParseFloat(value);
        std::memcpy(at, &v, sizeof(v));
        break;
    }
    case FIELD_LEVEL_STRING: {
        const char* v = ED_NewString(value);
        std::memcpy(at, &v, sizeof(v));
        break;
    }
    case FIELD_VECTOR: {
        // Starts at zero, so missing components stay 0: "10 20" gives (10, 20, 0).
        Vector3 v = {0.0f, 0.0f, 0.0f};
        std::sscanf(value, "%f %f %f", &v[0], &v[1], &v[2]);
        std::memcpy(at, &v, sizeof(v));
        break;
    }
    case FIELD_YAW: {
        // One number fills a whole angle vector: "90" gives (0, 90, 0).
        const Vector3 v = {0.0f, ParseFloat(value), 0.0f};
        std::memcpy(at, &v, sizeof(v));
        break;
    }
    default:
        break;
    }
}

// Expects the text just after the opening brace and returns the position just after the closing
// one.
const char* ED_ParseEntity(const char* text, Edict* ent) {
    // Reset for each entity, so that one without a key does not inherit the value from the entity
    // before.
    spawn_temp = SpawnTemp{};
    const char* cursor = text;
    const char* token = Com_NextToken(&cursor);
    if (!cursor) {
        G_Error("ED_ParseEntity: EOF without closing brace");
    }
    // An empty block leaves a zeroed entity without a class name, which ED_CallSpawn reports and
    // skips.
    if (std::strcmp(token, "}") == 0) {
        std::memset(static_cast<void*>(ent), 0, sizeof(*ent));
        return cursor;
    }
    for (;;) {
        if (!cursor) {
            G_Error("ED_ParseEntity: EOF without closing brace");
        }
        // The key is copied before the next Com_NextToken call, so it does not depend on what that
        // call does with the earlier token.
        char key[MAX_SPAWN_KEY + 1];
        Str_Copy(key, token, sizeof(key));

        const char* value = Com_NextToken(&cursor);
        if (!cursor) {
            G_Error("ED_ParseEntity: EOF without closing brace");
        }
        if (std::strcmp(value, "}") == 0) {
            G_Error("ED_ParseEntity: closing brace without data");
        }
        // Keys beginning with an underscore are editor notes, except the colour.
        if (key[0] != '_' || std::strcmp(key, "_color") == 0) {
            ED_ParseField(key, value, ent);
        }

        token = Com_NextToken(&cursor);
        // When the text ends here instead, the loop goes round once more and the test at its top
        // raises the error.
        if (cursor && std::strcmp(token, "}") == 0) {
            break;
        }
    }
    return cursor;
}

void ED_CallSpawn(Edict* ent) {
    if (!ent->classname) {
        g_engine.debug_print("ED_CallSpawn: NULL classname\n");
        return;
    }
    // Both renames must precede the lookups below, which go by class name.
    if (Str_ICompare(ent->classname, "weapon_barmachinegun") == 0) {
        g_engine.debug_print("Hacking old BAR machine gun to grenade launcher for BVDM1-cash.bsp\n");
        ent->classname = "weapon_grenadelauncher";
    }
    if (std::strcmp(ent->classname, "item_flametank") == 0) {
        ent->classname = "ammo_flametank";
    }

    // An item is finished at this point: the light, props and shadow steps below do not apply to
    // it.
    if (Item_SpawnFromTable(ent)) {
        return;
    }

    const SpawnFn spawn = Spawn_Find(ent->classname);
    if (!spawn) {
        g_engine.debug_print("%s doesn't have a spawn function\n", ent->classname);
        ED_Free(ent);
        return;
    }
    spawn(ent);
    if (!ent->in_use) {
        return;   // the spawn function removed it
    }

    // Applies lightit only if it lies from 1 to ELF_FIXED_LIGHT and the spawn function has not set
    // the fixed light bit itself. The old lit bits are cleared first, so they do not mix with the
    // new ones.
    if (ent->lightit >= 1 && ent->lightit <= ELF_FIXED_LIGHT && (ent->s.light_flags & ELF_FIXED_LIGHT) == 0) {
        ent->s.light_flags = (ent->s.light_flags & ~ELF_LIT) | ent->lightit | ELF_NOT_BURNING;
    }
    // Recorded before the props setting below may change solid to SOLID_NOT, so the original value
    // is kept.
    ent->solid_before_hide = ent->solid;
    if (ent->option) {
        // The default "1" keeps optional entities; setting props to 0 leaves them in the level,
        // but neither sent nor solid.
        const ConsoleVariable* props = g_engine.cvar_get("props", "1", CVAR_ARCHIVE);
        if (props && props->value == 0.0f) {
            ent->server_flags |= SERVER_FLAG_NOT_SENT;
            ent->solid = SOLID_NOT;
        }
    }
    if (ent->noshadow) {
        ent->s.light_flags &= ~ELF_SHADOW;
    }
    // A trace of every spawned entity for the developer.
    if (gv.developer && gv.developer->value != 0.0f) {
        g_engine.debug_print("spawned %i %s\n", G_EntityNumber(ent), ent->classname);
    }
}

// Chains entities with the same team name. If 3, 7 and 9 share one, 3 becomes the master, its
// chain runs 3, 7, 9, and the other two are marked as slaves. A name used once still makes a team
// of one. The world, entity 0, is left out.
void G_LinkTeams() {
    int teams = 0;
    int members = 0;
    const int count = g_exports.num_edicts;
    for (int i = 1; i < count; ++i) {
        Edict* master = &g_edicts[i];
        // A slave already belongs to an earlier master, so it may not start a team of its own.
        if (!master->in_use || !master->team || (master->flags & FL_TEAMSLAVE)) {
            continue;
        }
        master->teammaster = master;
        Edict* last = master;
        ++teams;
        ++members;
        for (int j = i + 1; j < count; ++j) {
            Edict* e = &g_edicts[j];
            if (!e->in_use || !e->team || (e->flags & FL_TEAMSLAVE) || std::strcmp(master->team, e->team) != 0) {
                continue;
            }
            last->teamchain = e;
            last = e;
            e->flags |= FL_TEAMSLAVE;
            e->teammaster = master;
            ++members;
        }
    }
    g_engine.debug_print("%i teams with %i entities\n", teams, members);

    // Miss teams: every member that waits for a missing one watches the first
    // entity of any miss team that does not wait itself.
    int special = 0;
    for (int i = 1; i < count; ++i) {
        Edict* e = &g_edicts[i];
        if (!e->in_use || !e->missteam || !e->misstime) {
            continue;
        }
        for (int j = 1; j < count; ++j) {
            Edict* other = &g_edicts[j];
            if (other->in_use && other->missteam && other->misstime == 0) {
                e->missent = other;
                break;
            }
        }
        // Counts waiting members, whether or not one to watch was found.
        ++special;
    }
    g_engine.debug_print("%i special teams\n", special);
}

void ED_LoadFromFile(const char* map_name, const char* entity_text, const char* spawn_point) {
    if (!map_name) {
        map_name = "";
    }
    if (!spawn_point) {
        spawn_point = "";
    }
    const int skill = ClampSkill();

    // Client data is saved before the entities are wiped below.
    Player_SaveClientData();
    // The node set is in game memory, which freeing the level tag does not release. It must go
    // before level is reset, or its pointer would be lost.
    NAV_FreeNodeSet(level.node_set);
    level.node_set = nullptr;
    g_engine.free_tag(ZONE_TAG_LEVEL);
    g_engine.clear_object_bounds();
    Registry_NewLevel();

    level = LevelLocals{};
    std::memset(static_cast<void*>(g_edicts), 0, sizeof(Edict) * static_cast<size_t>(game.maxentities));

    Str_Copy(level.mapname, map_name, sizeof(level.mapname));
    Str_Copy(game.spawnpoint, spawn_point, sizeof(game.spawnpoint));
    // A spawn point starting with "pawn_" is kept only when the previous map's name starts that
    // way too; otherwise it is emptied. The previous name is cleared only after this test.
    if (Str_ICompareLen(game.spawnpoint, "pawn_", 5) == 0 &&
        Str_ICompareLen(World_PreviousMapName(), "pawn_", 5) != 0) {
        game.spawnpoint[0] = 0;
    }
    World_ClearPreviousMapName();

    g_object_bounds_count = 0;
    std::memset(g_object_bounds_table, 0, sizeof(g_object_bounds_table));
    level.node_set = static_cast<NavNodeSet*>(g_engine.tag_alloc(sizeof(NavNodeSet), ZONE_TAG_GAME));

    // The wipe above cleared these pointers. Entity 0 is the world, so clients start at 1.
    for (int i = 0; i < game.maxclients; ++i) {
        g_edicts[i + 1].client = &game.clients[i];
    }

    int inhibited = 0;
    Edict* ent = nullptr;
    const char* cursor = entity_text;
    for (;;) {
        const char* token = Com_NextToken(&cursor);
        if (!cursor) {
            break;
        }
        if (std::strcmp(token, "{") != 0) {
            G_Error("ED_LoadFromFile: found %s when expecting {", token);
        }
        // The first block in the text is the world and takes slot 0; later ones are allocated.
        ent = ent ? ED_Alloc() : g_edicts;
        cursor = ED_ParseEntity(cursor, ent);

        // Lifts the hard filter from this one trigger before Inhibited looks at it, so it stays at
        // skill 2 and above.
        if (Str_ICompare(level.mapname, "command") == 0 && ent->classname && ent->model &&
            std::strcmp(ent->classname, "trigger_once") == 0 && std::strcmp(ent->model, "*27") == 0) {
            ent->spawnflags &= ~SPAWNFLAG_NOT_HARD;
        }

        // The world is not filtered and keeps its spawnflags. For the others the filter bits are
        // cleared once used, so spawn functions do not see them.
        if (ent != g_edicts) {
            if (Inhibited(ent, skill)) {
                ED_Free(ent);
                ++inhibited;
                continue;
            }
            ent->spawnflags &= ~SPAWNFLAG_FILTER_BITS;
        }
        ED_CallSpawn(ent);
    }

    AddTeamMapSpots(level.mapname);
    g_engine.debug_print("%i entities inhibited\n", inhibited);

    Light_SendSources();
    // Needs the full set of entities, the extra team map spots included, because a team's members
    // may stand anywhere in the text.
    G_LinkTeams();
    NAV_LoadNodes(level.node_set, level.mapname);
    MDX_CreateBoxes();
    Fire_ClearEffectTimers();
    Vehicle_ClearPool();
}
