// The talk keys ("key1", "key2", "key3"): talking to characters, insults,
// hiring them and giving orders to followers in single player; taunts
// between players in deathmatch.
#pragma once

#include "game/base/records.h"

// The talk-key commands (words starting with "key"); words other than
// "key1" to "key3" do nothing.
void Player_TalkKey(Edict* player);
// The character (or, in deathmatch, the player) looked at, or null.
Edict* Player_FindTalkPartner(Edict* player);
// Friendly talk ("key1") and insults ("key3").
void Player_TalkTo(Edict* player, Edict* target, const char* word);
// The hire dialogue and orders to a friendly character.
void Player_OrderOrHire(Edict* player, Edict* target, const char* word);
// Think of the timer that calms the player's insults down again.
void Player_ResetProfanityThink(Edict* timer);
// Deathmatch: the talk key's taunt at another player (the word is the
// command's first word).
void Player_Taunt(Edict* player, Edict* target);

// Level time starts again with every level: forgets the talk-key,
// conversation, order and taunt times, the last hire response and the
// insult timer.
void Talk_ResetLevel();
void Taunt_ResetLevel();
