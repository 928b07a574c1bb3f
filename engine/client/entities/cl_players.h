// Player models and skins: each player configstring becomes a client-info
// record of renderer handles, with fallbacks so that a missing model or skin
// never leaves a player invisible; the model folders' skinfolder.txt and
// extras.txt are read here.
#pragma once

#include "engine/client/entities/cl_ents.h"
#include "shared/config_strings.h"

constexpr int HUD_CLIENT_NAME = 64;
constexpr int HUD_MODEL_PARTS = 8;

// What the HUD needs of a player's client information: the name and the
// renderer handles of the model parts, their skins and the weapon model.
struct HudClientInfo {
    char name[HUD_CLIENT_NAME];
    RefModel* parts[HUD_MODEL_PARTS];
    RefImage* skins[HUD_MODEL_PARTS];
    RefModel* weapon;
};

constexpr int CLIENT_INFO_NAME = 64;
constexpr int CLIENT_EXTRA_MODELS = 4;       // part slots 3 .. 6
constexpr int EXTRAS_GROUPS = 4;
constexpr int EXTRAS_ENTRIES = 8;
constexpr int EXTRAS_ENTRY_SIZE = 16;        // 15 characters
constexpr int SKIN_FOLDER_SIZE = 64;         // 63 characters

// Part slots of the models and skins (the order the entity code draws them).
enum PLAYER_PART : int { PART_HEAD = 0, PART_LEGS = 1, PART_BODY = 2, PART_EXTRA = 3 };

struct ClientInfo {
    char name[CLIENT_INFO_NAME];
    // Models and skins by part slot (0 head, 1 legs, 2 body, 3-6 extras),
    // and the view-weapon models.
    ClientModelSet parts;
};

// The head, body and legs skin folders of a model folder ("players/x/").
struct SkinFolders {
    char head[SKIN_FOLDER_SIZE + 1];
    char body[SKIN_FOLDER_SIZE + 1];
    char legs[SKIN_FOLDER_SIZE + 1];
};

// The entries of a model folder's extras.txt: 4 groups of up to 8 names.
struct ExtrasTable {
    char entries[EXTRAS_GROUPS][EXTRAS_ENTRIES][EXTRAS_ENTRY_SIZE];
    int counts[EXTRAS_GROUPS];
};

void CL_LoadClientInfo(ClientInfo* ci, const char* text);
// Slot index from its configstring, when that is not empty.
void CL_ParsePlayerConfig(int index);
void CL_ReadSkinFolders(const char* model_folder, SkinFolders* out);
void CL_LoadPartModels(ClientInfo* ci, const char* model_folder, const char* extras);
void CL_LoadPartSkins(ClientInfo* ci, const char* skins, const char* model_folder);
// Parses skinfolder.txt and extras.txt text (exposed for tests).
void CL_ParseSkinFolders(const char* text, const char* model_folder, SkinFolders* out);
void CL_ParseExtras(const char* text, ExtrasTable* out);
// Reads a model folder's extras.txt; false when there is none.
bool CL_ReadExtras(const char* model_folder, ExtrasTable* out);

// The records: slot 0 .. 255, and the base record the level loads.
ClientInfo* CL_ClientInfo(int slot);
ClientInfo* CL_BaseClientInfo();
// The models of a slot, -1 the base record; never null.
const ClientModelSet* CL_ClientModels(int slot);
void CL_ClearClientInfos();
// The scoreboard draws the players from these records (their part models,
// skins and gun) instead of names alone.
// What the HUD needs of a player: the record of client 0..255 (never
// nullptr; out of range reads client 0), and the base record used for a
// player whose first model part is not loaded (nullptr when there is none).
const HudClientInfo* CL_HudPlayerRecord(int client);
const HudClientInfo* CL_HudBaseRecord();

// A game folder named by a server: one plain folder name (letters, digits,
// '_' and '-'), or empty.
bool CL_GameFolderSafe(const char* name);
