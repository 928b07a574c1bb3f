// The program never calls these: seams for the tests of client menus (resets, clocks, observers).
#pragma once

#include "engine/client/menu/menu.h"

int Menu_Depth();

int Menu_FoundServerCount();

// The key bindings screen waits for the key to bind.
bool Menu_KeysWaiting();

const char* SaveSlots_Name(int slot);
