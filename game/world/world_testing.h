// The program never calls these: seams for the tests of game world (resets, clocks, observers).
#pragma once

#include "game/services/world_services.h"
#include "game/world/world_pawnshop.h"

// Lights published as flares so far this level.
int Light_FlareCount();

ShopPart* Shop_Parts();

// The shop of this level (the state stays readable after it closed).
const ShopState& Shop_State();
