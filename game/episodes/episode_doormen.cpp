// The bar door man: greeting, cover charge, the player's answer, payment and
// the unlocked bar door, the same in five episodes but for their bits, their
// welcome line and their door.
#include "game/episodes/episode_doormen.h"

#include <array>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_flags.h"
#include "game/services/character_services.h"
#include "game/services/player_services.h"

namespace {

constexpr std::array<DoorManCopy, 5> COPIES = {{
    {EPISODE_SKIDROW, 0x80, 0x100, 0x40, 0, "bardoor_sr"},
    {EPISODE_POISONVILLE, 0x80, 0x100, 0x40, 17, "bardoor_pv"},
    {EPISODE_SHIPYARDS, 0x200, 0x400, 0x100, 19, "bardoor_sy"},
    {EPISODE_STEELTOWN, 0x1, 0x2, 0x4, 18, "bardoor_st"},
    {EPISODE_RADIOCITY, 0x1, 0x2, 0x4, 20, "bardoor_rc"},
}};

// The door man's lines by number.
enum DOOR_LINE : int {
    LINE_COVER = 1,         // three lines naming the charge of 10
    LINE_HOSTILE = 5,       // the charge goes up to 20
    LINE_HOSTILE_AGAIN = 6, // ... and to 30
    LINE_NO_MONEY = 7,      // two lines sending the player away
    LINE_BACK = 9,
    LINE_GO_IN = 10,
    LINE_ASK = 12,          // "coming in?": the question that wants an answer
    LINE_BRUSH_OFF = 13,
};

// Record flags (the door man's memory of the player).
constexpr uint32_t RECORD_HOSTILE = SIGHT_FLAG_HOSTILE;       // 0x4
constexpr uint32_t RECORD_WAS_HOSTILE = SIGHT_FLAG_TALKED;    // 0x8: pays more
constexpr uint32_t RECORD_BRUSH_OFF = 0x10;                   // other story talk: only brush-offs
constexpr uint32_t RECORD_RAISED = SIGHT_FLAG_STORY;          // 0x20: the raised price was said

constexpr int ANSWER_YES = 0;
constexpr int ANSWER_NO = 1;
constexpr int TALK_COUNT_PRICE_30 = 3;
constexpr int WEAPON_PARTS[] = {3, 4};
constexpr uint8_t PART_HOLSTERED = 3;

bool IsDoorMan(const Edict* e) {
    return e && e->name_index == DOOR_MAN_NAME_INDEX;
}

bool IsPlayer(const Edict* e) {
    return e && e->client && e->in_use;
}

void SayRandom(Edict* door_man, Edict* player, int first, int count) {
    Voice_Random(door_man, player, &VOICE_DOOR_MAN[first], count);
}

void Say(Edict* door_man, Edict* player, int line) {
    Voice_Specific(door_man, player, VOICE_DOOR_MAN, line);
}

int Price(const SightingRecord& record) {
    if (!(record.flags & RECORD_WAS_HOSTILE)) {
        return DOOR_MAN_PRICE;
    }
    return record.talk_count < TALK_COUNT_PRICE_30 ? DOOR_MAN_PRICE_HOSTILE : DOOR_MAN_PRICE_HOSTILE_AGAIN;
}

// Every locked entity named as the copy's door (exact name) is unlocked for
// the player's use.
void UnlockDoors(const DoorManCopy& copy) {
    for (Edict* e = nullptr; (e = G_FindByField(e, &Edict::targetname, copy.door, true));) {
        if (e->key == -1) {
            e->key = 0;
            e->targetname = nullptr;
        }
    }
}

// The player's answer: taken or refused.
void TakeAnswer(const DoorManCopy& copy, Edict* door_man, Edict* player, SightingRecord& record) {
    GameClient* client = player->client;
    if (player->last_response == ANSWER_YES) {
        const int price = Price(record);
        if (client->pers.cash >= price) {
            client->pers.cash -= price;
            door_man->currentcash += price;
            EP_SetEpisodeFlag(player, copy.paid);
            Say(door_man, player, LINE_GO_IN);
            UnlockDoors(copy);
        } else {
            SayRandom(door_man, player, LINE_NO_MONEY, 2);
        }
    } else {
        SayRandom(door_man, player, LINE_BRUSH_OFF, 3);
    }
    player->response_ent = nullptr;
    player->last_response_time = 0.0f;
    record.response = nullptr;
}

}  // namespace

const DoorManCopy* EP_DoorManCopy(int episode) {
    for (const DoorManCopy& copy : COPIES) {
        if (copy.episode == episode) {
            return &copy;
        }
    }
    return nullptr;
}

int EP_DoorManTalk(Edict* door_man, Edict* player) {
    const DoorManCopy* copy = EP_DoorManCopy(level.episode);
    if (!copy || !door_man || !door_man->in_use || !IsPlayer(player)) {
        return 0;
    }
    SightingRecord* record = EP_RecordOf(door_man, player);
    if (!record) {
        return 0;
    }
    SightingRecord& r = *record;
    if (r.flags & RECORD_BRUSH_OFF) {
        SayRandom(door_man, player, LINE_BRUSH_OFF, 2);
        return 1;
    }
    if (EP_HasEpisodeFlag(player, copy->paid)) {
        SayRandom(door_man, player, (r.flags & RECORD_WAS_HOSTILE) ? LINE_BRUSH_OFF : LINE_ASK, 2);
        return 1;
    }
    if (!EP_HasEpisodeFlag(player, copy->greeted)) {
        Say(door_man, player, copy->welcome_line);
        EP_SetEpisodeFlag(player, copy->greeted);
        return 1;
    }
    if (!EP_HasEpisodeFlag(player, copy->warned)) {
        if (r.talk_count != 0) {
            Say(door_man, player, LINE_BACK);
        } else if (r.flags & RECORD_WAS_HOSTILE) {
            Say(door_man, player, LINE_HOSTILE);
            r.talk_count = 2;
        } else {
            SayRandom(door_man, player, LINE_COVER, 3);
            r.talk_count = 1;
        }
        EP_SetEpisodeFlag(player, copy->warned);
        // The kept word may hold the bit already (a lapsed warning): the copy
        // shows it again at once.
        player->episode_flags |= copy->warned;
        r.response = EP_DoorAnswer;
        return 1;
    }
    const bool answered = player->response_ent == door_man &&
                          player->last_response_time > level.time - DOOR_MAN_ANSWER_WINDOW;
    if (answered) {
        TakeAnswer(*copy, door_man, player, r);
        return 1;
    }
    if (!(r.flags & RECORD_WAS_HOSTILE)) {
        SayRandom(door_man, player, LINE_ASK, 5);
    } else if (!(r.flags & RECORD_RAISED)) {
        r.flags |= RECORD_RAISED;
        Say(door_man, player, r.talk_count > 2 ? LINE_HOSTILE_AGAIN : LINE_HOSTILE);
        return 1;
    } else {
        SayRandom(door_man, player, LINE_ASK, 4);
    }
    // The question was just asked (a line of another level may carry the same
    // time: it must also be his last line).
    if (door_man->last_voice_line == &VOICE_DOOR_MAN[LINE_ASK] && VOICE_DOOR_MAN[LINE_ASK].last_played == level.time) {
        r.response = EP_DoorAnswer;
    }
    return 1;
}

int EP_DoorManSpeech(Edict* speaker, Edict* listener, int mode) {
    if (!IsDoorMan(speaker) || !IsPlayer(listener) || (mode != 0 && mode != 2)) {
        return 0;
    }
    return EP_DoorManTalk(speaker, listener);
}

int EP_DoorManSighting(Edict* observer, Edict* seen, SightingRecord* record) {
    const DoorManCopy* copy = EP_DoorManCopy(level.episode);
    if (!copy || !IsDoorMan(observer) || !IsPlayer(seen) || !record) {
        return 0;
    }
    if (record->last_seen_time < level.time - DOOR_MAN_FORGET_TIME) {
        EP_ClearEpisodeFlagCopy(seen, copy->warned);
    }
    if (record->relation == SIGHT_ENEMY) {
        observer->enemy = nullptr;
        AI_UnlinkMemory(observer, record);
        AI_LinkMemory(observer, record, SIGHT_NEUTRAL);
        record->flags &= ~RECORD_HOSTILE;
    }
    return 1;
}

void EP_DoorManSpawn(Edict* character) {
    if (!IsDoorMan(character)) {
        return;
    }
    character->aiflags |= AIFLAG_PASSIVE;
    for (int part : WEAPON_PARTS) {
        character->s.parts[part].flags = PART_HOLSTERED;
    }
}

void EP_DoorAnswer(Edict* player, Edict* door_man, int answer) {
    const DoorManCopy* copy = EP_DoorManCopy(level.episode);
    if (!IsPlayer(player) || !door_man) {
        return;
    }
    if (copy && EP_HasEpisodeFlag(player, copy->paid)) {
        return;
    }
    if (answer == ANSWER_YES) {
        Voice_MarkTalk(player, TALK_AGREE);
        Voice_Random(player, door_man, VOICE_PLAYER_PAY_YES, 2);
    } else if (answer == ANSWER_NO) {
        Voice_MarkTalk(player, TALK_REFUSE);
        Voice_Random(player, door_man, VOICE_PLAYER_PAY_NO, 2);
    }
    player->response_ent = door_man;
    player->last_response_time = level.time;
    player->last_response = answer;
}
