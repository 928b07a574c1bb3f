#include "game/services/character_services.h"

#include <algorithm>
#include <cstdint>

#include "game/services/episode_services.h"
#include "game/combat/combat.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/base/player_stats.h"

namespace {
constexpr float VOICE_VOLUME_BETWEEN_CHARACTERS = 0.2f;
constexpr float VOICE_HINT_TIME = 2.0f;
}  // namespace

void AI_GoalMarkerFree(Edict* marker) {
    if (marker->owner && marker->owner->goal_ent == marker) {
        marker->owner->goal_ent = nullptr;
    }
    ED_Free(marker);
}

void Cast_SpawnStandIn(Edict* ent) {
    // Characters and AI markers wait in the level, invisible and not solid,
    // so that targets naming them still find them.
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
}

// The hurt lines. No sound files are recorded for them yet.
const VoiceLine VOICE_MALE_COMPLAINT[2] = {
    {"Hey, watch it!", nullptr, 0},
    {"Whose side are you on?", nullptr, 0},
};
const VoiceLine VOICE_FEMALE_COMPLAINT[4] = {
    {"Hey!", nullptr, 0},
    {"Watch where you're shooting!", nullptr, 0},
    {"That hurt!", nullptr, 0},
    {"Are you blind?", nullptr, 0},
};
const VoiceLine VOICE_MALE_PAIN[13] = {
    {"Ugh!", nullptr, 0},          {"Agh!", nullptr, 0},           {"Oof!", nullptr, 0},
    {"Argh!", nullptr, 0},         {"Hngh!", nullptr, 0},          {"Ow!", nullptr, 0},
    {"Gah!", nullptr, 0},          {"Uhh!", nullptr, 0},           {"Ahh!", nullptr, 0},
    {"Oww!", nullptr, 0},          {"I'm burning!", nullptr, 0},   {"Fire! Fire!", nullptr, 0},
    {"Put it out!", nullptr, 0},
};
const VoiceLine VOICE_FEMALE_PAIN[9] = {
    {"Ow!", nullptr, 0},           {"Ah!", nullptr, 0},            {"Oh!", nullptr, 0},
    {"Ugh!", nullptr, 0},          {"Eek!", nullptr, 0},           {"Ahh!", nullptr, 0},
    {"I'm burning!", nullptr, 0},  {"Fire!", nullptr, 0},          {"Get it off me!", nullptr, 0},
};

void Voice_Specific(Edict* speaker, Edict* listener, const VoiceLine* table, int index) {
    if (!speaker || !table || index < 0 || speaker->health <= 0) {
        return;
    }
    const VoiceLine& line = table[index];
    if (line.sound) {
        const Edict* first_player = &g_edicts[1];
        const bool in_range = G_IsDeathmatch() ||
                              Vec_Distance(speaker->s.origin, first_player->s.origin) <= 1024.0f;
        if (in_range) {
            const bool player_involved = speaker->client || (listener && listener->client);
            g_engine.entity_sound(speaker, CHAN_VOICE, g_engine.register_sound(line.sound),
                                  player_involved ? 1.0f : VOICE_VOLUME_BETWEEN_CHARACTERS, 1.0f, 0.0f);
        }
    } else {
        g_engine.debug_print("VOICE TODO: %s\n", line.text);
    }
    speaker->last_talk_time = level.time;
    speaker->last_voice_line = &line;
    if (listener && listener->client) {
        listener->client->ps.stats[STAT_TALK_HINT] = static_cast<int16_t>(line.kind);
        listener->client->talk_hint_time = level.time + VOICE_HINT_TIME;
    }
}

void Voice_Random(Edict* speaker, Edict* listener, const VoiceLine* table, int count) {
    if (!table || count <= 0) {
        return;
    }
    Voice_Specific(speaker, listener, table, Com_Random15() % count);
}

void Cast_DeathDrop(Edict* ent) {
    ent->flags &= ~static_cast<uint32_t>(FL_FLY | FL_SWIM);
    if (ent->item) {
        Item_DropCharacterWeapon(ent, ent->item->classname);
        ent->item = nullptr;
    }
    if (ent->deathtarget) {
        ent->target = ent->deathtarget;
        G_FireTargets(ent, ent->enemy);
    } else {
        EP_CharacterUse(ent, ent, ent->enemy);
    }
}
