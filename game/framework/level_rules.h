// Deathmatch rules and the level exit. The limits, map cycle and exit
// sequence come with the deathmatch code; until then no limit ends a level
// and an exit only finishes the intermission.
#pragma once

void G_CheckDeathmatchRules();
void G_ExitLevel();
