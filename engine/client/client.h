// The engine's own client: the session record `cls`, the level record `cl`,
// the entity records and the client's variables. Every room of the client
// reads and writes these; the rooms' entry points are in their own headers.
// The records themselves are in shared/client_state.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/cm.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "shared/entity_state.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "engine/foundation/netchan.h"
#include "shared/client_state.h"
#include "shared/config_strings.h"
#include "shared/message_kinds.h"
#include "engine/foundation/limits.h"

constexpr int CL_PROTOCOL_OLD = 26;          // frames without the suppressed-packet count
// The parse ring is built at its largest (MAX_PARSE_ENTITIES) and used up to
// the size the patch record gives: 1024 entries, 2048 with the library.
inline int CL_ParseRingMask() { return engine_patch_record.limits.parse_ring_size - 1; }

// Precache positions of the sign-on's file check.
constexpr int PRECACHE_MAP = CONFIG_MODELS;                     // 32
constexpr int PRECACHE_MODELS = CONFIG_MODELS + 2;              // 34
constexpr int PRECACHE_PLAYERS = CONFIG_PLAYERSKINS;            // 1696
constexpr int PRECACHE_PLAYER_STEPS = 14;
constexpr int PRECACHE_MAP_CHECK = PRECACHE_PLAYERS + MAX_PLAYERSKINS * PRECACHE_PLAYER_STEPS;   // 5280
constexpr int PRECACHE_TEXTURES = PRECACHE_MAP_CHECK + 1;       // 5281
constexpr int PRECACHE_DONE = PRECACHE_TEXTURES + 998;          // 6279

extern ClientSession cls;
extern ClientLevelState cl;
extern ClientEntity cl_entities[MAX_EDICTS];

// The client's variables.
struct ClientVars {
    ConsoleVariable* predict;
    ConsoleVariable* maxfps;
    ConsoleVariable* upspeed;
    ConsoleVariable* forwardspeed;
    ConsoleVariable* sidespeed;
    ConsoleVariable* yawspeed;
    ConsoleVariable* pitchspeed;
    ConsoleVariable* anglespeedkey;
    ConsoleVariable* run;
    ConsoleVariable* freelook;
    ConsoleVariable* lookspring;
    ConsoleVariable* lookstrafe;
    ConsoleVariable* sensitivity;
    ConsoleVariable* m_pitch;
    ConsoleVariable* m_yaw;
    ConsoleVariable* m_forward;
    ConsoleVariable* m_side;
    ConsoleVariable* shownet;
    ConsoleVariable* showmiss;
    ConsoleVariable* timeout;
    ConsoleVariable* paused;
    ConsoleVariable* timedemo;
    ConsoleVariable* rcon_password;
    ConsoleVariable* rcon_address;
    ConsoleVariable* lightlevel;
    ConsoleVariable* rate;
    ConsoleVariable* nodelta;
};
extern ClientVars cl_vars;

// True while a server of this process runs.
inline bool CL_LocalServerRunning() { return Com_ReadServerState() != 0; }
