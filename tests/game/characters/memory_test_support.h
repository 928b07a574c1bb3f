// Helpers of the sighting-memory, enemy and cover tests: players joined
// through the game's own connect and begin, and bare characters entered in
// the character table.
#pragma once

#include <cstdio>
#include <string>

#include "game/base/cast_move.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "support/world_fixture.h"

// A move whose first frame stands still, and two others.
inline const CastFrame TEST_STAND_FRAMES[1] = {{Cast_StandRoutine(), 0.0f, nullptr}};
// These frames hold no routine. TEST_RUN and TEST_EVADE both point at this one array, so those two
// differ by their numbers and their own address, not by their frames.
inline const CastFrame TEST_OTHER_FRAMES[1] = {{nullptr, 0.0f, nullptr}};
inline const CastMove TEST_STAND = {0, 0, TEST_STAND_FRAMES, nullptr};
inline const CastMove TEST_RUN = {1, 1, TEST_OTHER_FRAMES, nullptr};
inline const CastMove TEST_EVADE = {2, 2, TEST_OTHER_FRAMES, nullptr};

// Base must supply exports, Ent and SpawnCharacter. They are reached through `this->` because
// names in a dependent base are not looked up otherwise.
template <typename Base>
class MemoryFixture : public Base {
protected:
    // Slots count from 0 while entity 0 is the world, so slot 0 becomes entity 1 with the name p0.
    // Connect has to come before begin, and the light level is set last, over whatever begin left
    // there.
    Edict* Join(int slot) {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\p%d\\skin\\male_thug/001\\ver\\120", slot);
        EXPECT_EQ(this->exports->client_connect(this->Ent(slot + 1), info), 1);
        this->exports->client_begin(this->Ent(slot + 1));
        Edict* p = this->Ent(slot + 1);
        p->light = 100;
        return p;
    }

    // The entity is linked again after the move, because the engine finds entities by the bounds
    // stored at the last link.
    static void Place(Edict* ent, const Vector3& at, float yaw) {
        ent->s.origin = at;
        ent->s.angles = {0.0f, yaw, 0.0f};
        ent->velocity = {};
        g_engine.link_entity(ent);
    }

    // A standing character of the group at `at`, facing `yaw`, in the table.
    Edict* Character(const Vector3& at, int group, float yaw = 0.0f) {
        Edict* e = this->SpawnCharacter(at);
        e->classname = "cast_test";
        e->cast_group = group;
        e->sight_range = 2048.0f;
        e->view_height = 24;
        e->stand_height = e->maxs[2];
        e->moral = 3;
        e->move_stand = &TEST_STAND;
        e->move_run = &TEST_RUN;
        e->currentmove = &TEST_STAND;
        e->s.angles = {0.0f, yaw, 0.0f};
        // Registering comes last, when the group, sight range and moves are already filled in.
        EXPECT_EQ(AI_RegisterCharacter(e), 1);
        return e;
    }

    // One of the two weapon fields gets the pistol and the other is cleared, so calling this again
    // with the other value swaps them.
    static void Arm(Edict* player, bool drawn) {
        ItemDef* pistol = Item_FindByName("Pistol");
        player->client->pers.weapon = drawn ? pistol : nullptr;
        player->client->pers.holsteredweapon = drawn ? nullptr : pistol;
    }

    // A missing record counts as not hostile, and so does an enemy record without the hostile
    // flag.
    static bool Hostile(const Edict* observer, const Edict* observed) {
        const SightingRecord* r = AI_GetSighting(observer, observed);
        return r && r->relation == SIGHT_ENEMY && (r->flags & SIGHT_FLAG_HOSTILE);
    }

    int CountClassInUse(const char* classname) {
        int n = 0;
        for (int i = 0; i < g_exports.num_edicts; ++i) {
            const Edict* e = this->Ent(i);
            // The null test has to come before the string is built, since an entity in use may
            // have no class name.
            if (e->in_use && e->classname && std::string(e->classname) == classname) {
                ++n;
            }
        }
        return n;
    }
};
