// The top floor fills the lower floors' record of hooks (game/base/game_hooks.h)
// and the weapons' records of the item table when the game starts.
#pragma once

void Game_InstallHooks();
