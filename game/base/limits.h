// The game's hard limits: the size of every fixed table of the game library
// in one place, ready for the limits that are raised at run time later.
#pragma once

#include "shared/entity_state.h"
#include "shared/message_kinds.h"

constexpr int MAX_LIGHT_SOURCES = 512;     // level-wide light sources
constexpr int MAX_HIT_BOXES = 32;          // model-part boxes placed at once
constexpr int MAX_CHARACTERS = 64;         // characters with sighting records
constexpr int MAX_IP_FILTERS = 1024;       // address filters
constexpr int MAX_GAME_PRINT = 2048;       // longest text a print wrapper passes on
constexpr int MAX_SPAWN_KEY = 255;         // longest key kept while parsing entity text

// Entity slots: the body queue and a reserve of free entities come out of
// the table before the clients.
constexpr int BODY_QUEUE_SIZE = 8;
constexpr int MIN_FREE_EDICTS = 64;
constexpr int MAX_GAME_CLIENTS = MAX_EDICTS - 1 - BODY_QUEUE_SIZE - MIN_FREE_EDICTS;
