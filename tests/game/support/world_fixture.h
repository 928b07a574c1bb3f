// A started game library on a compiled map: the fake engine's traces,
// contents, links and area queries go through the real collision model
// (support/cm_world.h), so entities move against real brushes.
#pragma once

#include <string>

#include "support/cm_world.h"
#include "support/game_fixture.h"

class WorldTest : public GameTest {
protected:
    // Loads "<fixtures>/maps/<name>.bsp" and spawns `entities` on it (the
    // map's own entity text when empty).
    void LoadMap(const char* name, const std::string& entities = "");
    // The same for a map compiled for the game tests ("<fixtures>/game_maps").
    void LoadGameMap(const char* name, const std::string& entities = "");

    // A fresh linked entity with a box, at `origin`.
    Edict* SpawnBox(const Vector3& origin, const Vector3& mins, const Vector3& maxs, int movetype,
                    int solid = SOLID_BBOX);
    // A character-sized step mover (box -16 -16 -24 .. 16 16 32) standing at `origin`.
    Edict* SpawnCharacter(const Vector3& origin);
    // The brush entity whose targetname is `name` (from the map's entity text).
    Edict* FindTarget(const char* name);

    // Runs one physics pass on one entity, as the game frame would.
    void RunPhysics(Edict* ent);
    // Advances the level clock one frame and runs the whole game frame.
    void Frame() { RunFrames(1); }

private:
    void Load(const std::string& path, const char* name, const std::string& entities);
};
