// The first episode's own voice lines: its story characters' tables and the
// player's answers to them. A table's order matters: the scripts say "one
// of n lines starting at" a line by its index.
#pragma once

#include "game/base/voice_line.h"

extern VoiceLine VOICE_SR_MAGICJ[13];
extern VoiceLine VOICE_SR_WEAPON_WARNING[3];
extern VoiceLine VOICE_SR_JESUS[1];
extern VoiceLine VOICE_SR_RUMMY[10];
extern VoiceLine VOICE_SR_BETH[8];
extern VoiceLine VOICE_SR_FEMALE_IN_FACE[3];
extern VoiceLine VOICE_SR_LISA[17];
extern VoiceLine VOICE_SR_MONA[24];
extern VoiceLine VOICE_SR_NICK[7];
extern VoiceLine VOICE_SR_LENNY[25];
extern VoiceLine VOICE_SR_LEROY[17];
extern VoiceLine VOICE_SR_LAMONT[22];
extern VoiceLine VOICE_SR_PLAYER[5];
extern VoiceLine VOICE_SR_TAUNT[18];
