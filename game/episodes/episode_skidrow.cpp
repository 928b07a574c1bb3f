#include "game/episodes/episode_skidrow.h"

#include "game/base/game.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_bodies.h"
#include "game/services/episode_services.h"

int EP_Skidrow_Sighting(Edict*, Edict*, SightingRecord*) { return 0; }
int EP_Skidrow_CharacterUse(Edict*, Edict*, Edict*) { return 0; }
int EP_Skidrow_Speech(Edict*, Edict*, int) { return 0; }
void EP_Skidrow_ItemPickup(Edict*, Edict*) {}
void EP_Skidrow_RunScript(Edict*, const char*) {}
void EP_Skidrow_AIReset(Edict*, Edict*) {}
void EP_Skidrow_CharacterSpawn(Edict*) {}
void EP_Skidrow_PlayerTalk(Edict* player, SightingRecord* record) { EP_CountDoorTalk(player, record); }
int EP_Skidrow_MotorcycleTouch(Edict*, Edict*) { return 0; }
void EP_Skidrow_DollarAnswer(Edict*, Edict*, int) {}
void EP_Skidrow_WhiskeyAnswer(Edict*, Edict*, int) {}
void EP_Skidrow_LennyAnswer(Edict*, Edict*, int) {}
void SP_misc_skidrow_radio(Edict* ent) { EP_SpawnStandIn(ent); }
void SP_misc_skidrow_ambush(Edict* ent) { EP_SpawnStandIn(ent); }
void SP_misc_skidrow_radio_repeater(Edict* ent) { EP_SpawnStandIn(ent); }
void SP_ep_skidrow_flag(Edict* ent) { EP_SpawnStandIn(ent); }
void SP_misc_skidrow_afraid(Edict* ent) { EP_SpawnAfraidMarker(ent); }
void EP_Skidrow_RadioThink(Edict*) {}
void EP_Skidrow_CheerThink(Edict*) {}
void EP_Skidrow_CrowdThink(Edict*) {}
void EP_Skidrow_FlagTouch(Edict*, Edict*, MapPlane*, SurfaceInfo*) {}
void EP_Skidrow_IntroGuyStandUp(Edict*) {}
void EP_Skidrow_IntroGuyMoveEnd(Edict*) {}
void EP_Skidrow_IntroGuyToCorner(Edict*) {}
