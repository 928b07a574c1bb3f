// Talking to characters, hiring them and giving orders to followers.
//
// The three talk keys are the player's whole conversation: "key1" speaks
// friendly, agrees or calls a follower along; "key3" insults, refuses or
// tells a follower to hold; "key2" sends followers out. A character's
// memory of the player decides what a key does: a friend is offered a job
// (and, once hired, takes orders), a record with its own response handler
// answers the key itself, anyone else is talked to or insulted.
#include "game/player/player_talk.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/base/ai_flags.h"
#include "game/services/character_services.h"
#include "game/base/voice_tables.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "shared/trace_masks.h"

namespace {

constexpr float TALK_KEY_SPACING = 1.0f;
constexpr float CONVERSATION_SPACING = 1.6f;
constexpr float ORDER_LINE_SPACING = 0.5f;
constexpr float TALK_DISPLAY_TIME = 2.0f;
constexpr float RESPONSE_REPEAT_TIME = 2.0f;
constexpr float PROFANITY_CALM_TIME = 4.0f;
constexpr int PROFANITY_MAX = 3;
constexpr int MAX_HIRED = 2;
constexpr int PRICE_STEP = 25;

constexpr float TALK_RANGE_SINGLE = 384.0f;
constexpr float TALK_RANGE_DEATHMATCH = 4000.0f;
// The character the first ray may stop on even when it stands behind glass.
constexpr int NAME_INDEX_SEEN_THROUGH = 18;

// The talk display (status value 22) during the command; the frame's status
// update overwrites the value, its timer drives the display's fade. The
// value itself stays in the client record for the story scripts.

enum ORDER : int {
    ORDER_NONE = 0,
    ORDER_MOVE_OUT = 1,
    ORDER_HOLD = 2,
    ORDER_FOLLOW = 3,
};

// Answers of the hire dialogue (remembered, so one is not said twice in a row).
enum HIRE_RESPONSE : int {
    RESPONSE_PRICE = 1,
    RESPONSE_AGREE = 2,
    RESPONSE_DECLINE = 3,
    RESPONSE_NO_MONEY = 4,
    RESPONSE_WITHDRAW = 5,
    RESPONSE_REFUSE = 6,
};

// aiflags of characters and of the player (its order modes).
constexpr int SPAWNFLAG_WAITING = 0x2;

constexpr int GENDER_FEMALE = 2;
constexpr float NEVER = -1.0e9f;

struct TalkState {
    float next_key_time;         // a talk key is taken from this time on
    float conversation_time;     // the last plain talk or insult
    float order_line_time;       // the last order the player said
    int response;                // the last hire response and whom it was said to
    int response_target;         // entity number
    float response_time;
    Edict* calm_timer;           // the insult timer
    float price_said[2][VOICE_PRICE_PAIRS * 2];   // by gender, when each price line was last said
};
TalkState talk = {0.0f, NEVER, NEVER, 0, 0, NEVER, nullptr, {}};

// Times of an earlier level lie ahead of now: they are forgotten.
void ForgetOtherLevels() {
    const float now = level.time;
    if (talk.next_key_time > now + TALK_KEY_SPACING) {
        talk.next_key_time = 0.0f;
    }
    for (float* t : {&talk.conversation_time, &talk.order_line_time, &talk.response_time}) {
        if (*t > now) {
            *t = NEVER;
        }
    }
    for (auto& by_gender : talk.price_said) {
        for (float& t : by_gender) {
            if (t > now) {
                t = NEVER;
            }
        }
    }
}

enum class Key { None, One, Two, Three };

Key KeyOf(const char* word) {
    if (!word) {
        return Key::None;
    }
    if (std::strcmp(word, "key1") == 0) {
        return Key::One;
    }
    if (std::strcmp(word, "key2") == 0) {
        return Key::Two;
    }
    if (std::strcmp(word, "key3") == 0) {
        return Key::Three;
    }
    return Key::None;
}

int OrderOf(Key key) {
    switch (key) {
    case Key::One:
        return ORDER_FOLLOW;
    case Key::Two:
        return ORDER_MOVE_OUT;
    case Key::Three:
        return ORDER_HOLD;
    default:
        return ORDER_NONE;
    }
}

void SetTalkDisplay(Edict* player, int value) {
    GameClient* client = player->client;
    client->ps.stats[STAT_DEPOSITED] = static_cast<int16_t>(value);
    client->last_talk_key = value;
    client->talk2_time = level.time + TALK_DISPLAY_TIME;
}

bool IsTalker(const Edict* e) {
    if (!e || e == &g_edicts[0]) {
        return false;
    }
    return G_HasCharacterFlag(e) || (G_IsDeathmatch() && e->client);
}

const HireVoices& HireVoicesOf(const Edict* target) {
    return target->gender == GENDER_FEMALE ? VOICE_HIRE_FEMALE : VOICE_HIRE_MALE;
}

int RandomBelow(int n) {
    return n > 0 ? Com_Random15() % n : 0;
}

// The hire price: the size of the cash the character asks for, whichever
// sign it is stored with.
int64_t PriceOf(const Edict* target) {
    return std::llabs(static_cast<int64_t>(target->currentcash));
}

// The character answers with the line, unless it gave the same answer in
// the last 2 s; then its talk routine runs. True when the line was said.
bool Respond(Edict* player, Edict* target, int response, VoiceLine* table, int index) {
    const int number = G_EntityNumber(target);
    const bool repeated = talk.response == response && talk.response_target == number &&
                          level.time - talk.response_time < RESPONSE_REPEAT_TIME;
    if (!repeated) {
        Voice_Specific(target, player, table, index);
        talk.response_time = level.time;
    }
    talk.response = response;
    talk.response_target = number;
    if (target->talk) {
        target->talk(target);
    }
    return !repeated;
}

void NamePrice(Edict* player, Edict* target) {
    const HireVoices& voices = HireVoicesOf(target);
    // Prices beyond the table use its last pair.
    const int64_t pair = std::min<int64_t>(PriceOf(target) / PRICE_STEP, VOICE_PRICE_PAIRS - 1);
    float* said = talk.price_said[target->gender == GENDER_FEMALE ? 1 : 0];
    const int first = static_cast<int>(pair) * 2;
    const int line = said[first + 1] < said[first] ? first + 1 : first;
    if (Respond(player, target, RESPONSE_PRICE, voices.price, line)) {
        said[line] = level.time;
    }
}

void RespondRandom(Edict* player, Edict* target, int response, VoiceLine* table, int count) {
    Respond(player, target, response, table, RandomBelow(count));
}

void FreeHoldMarker(Edict* target) {
    Edict* marker = target->holdpos_ent;
    target->holdpos_ent = nullptr;
    if (marker && marker != &g_edicts[0] && marker->in_use && marker->owner == target) {
        ED_Free(marker);
    }
}

void PlaceHoldMarker(Edict* target) {
    Edict* marker = ED_Alloc();
    marker->classname = "hold_marker";
    marker->owner = target;
    marker->s.origin = target->s.origin;
    marker->solid = SOLID_NOT;
    marker->movetype = MOVETYPE_NONE;
    marker->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(marker);
    target->holdpos_ent = marker;
}

// A hired character takes the order (a new hire is told to follow).
void GiveOrder(Edict* player, Edict* target, int order, bool new_hire) {
    if (order == ORDER_MOVE_OUT && level.weapons_holstered) {
        return;
    }
    target->spawnflags &= ~SPAWNFLAG_WAITING;
    target->aiflags &= ~(AIFLAG_STAND_GROUND | AIFLAG_ORDER_ATTACK | AIFLAG_HOLD_POSITION);
    target->currentcash = 0;
    target->leader = player;
    FreeHoldMarker(target);

    const bool may_speak = level.time - talk.order_line_time >= ORDER_LINE_SPACING;
    switch (order) {
    case ORDER_MOVE_OUT:
        if (!EP_IsSpecialFollower(player, target)) {
            player->aiflags |= AIFLAG_ORDER_ATTACK;
            target->aiflags |= AIFLAG_ORDER_ATTACK;
            player->moveout_ent = nullptr;
        } else {
            player->aiflags |= AIFLAG_SPECIAL_ORDER;
            target->aiflags |= AIFLAG_SPECIAL_ORDER;
        }
        if (may_speak) {
            Voice_Random(player, target, VOICE_PLAYER_MOVE_OUT, 5);
        }
        break;
    case ORDER_HOLD:
        if (may_speak) {
            Voice_Random(player, target, VOICE_PLAYER_HOLD, 5);
        }
        target->aiflags |= AIFLAG_HOLD_POSITION | AIFLAG_STAND_GROUND;
        PlaceHoldMarker(target);
        break;
    case ORDER_FOLLOW:
        if (new_hire) {
            if (target->gender == GENDER_FEMALE) {
                Voice_Random(target, player, VOICE_FEMALE_NEW_HIRE, 3);
            } else {
                Voice_Specific(target, player, VOICE_HIRE_MALE.agree, VOICE_MALE_NEW_HIRE_FIRST + RandomBelow(3));
            }
        } else if (may_speak) {
            Voice_Random(player, target, VOICE_PLAYER_FOLLOW, 5);
        }
        target->aiflags &= ~(AIFLAG_GOING_TO_COVER | AIFLAG_SCARED);
        break;
    default:
        break;
    }
    if (may_speak) {
        talk.order_line_time = level.time;
    }
}

void Hire(Edict* player, Edict* target, SightingRecord* record, int64_t price) {
    GameClient* client = player->client;
    record->flags |= SIGHT_FLAG_HIRED;
    client->pers.cash -= static_cast<int32_t>(price);   // the price fits: it is at most the cash
    target->currentcash = 0;
    ++client->pers.hired;
    if (target->classname && std::strcmp(target->classname, "cast_thug") == 0 && target->move_stand) {
        target->currentmove = target->move_stand;
    }
    target->aiflags |= AIFLAG_STAND_GROUND;
    EP_OnHired(player, target);
    GiveOrder(player, target, ORDER_FOLLOW, true);
}

// The hire dialogue with a friend not hired yet: asked, offered, hired.
void HireDialogue(Edict* player, Edict* target, SightingRecord* record, Key key) {
    GameClient* client = player->client;
    const HireVoices& voices = HireVoicesOf(target);
    if (key == Key::Two) {
        return;
    }
    if (client->pers.hired >= MAX_HIRED) {
        RespondRandom(player, target, RESPONSE_REFUSE, voices.refuse, VOICE_REFUSE_COUNT);
        return;
    }
    const int64_t price = PriceOf(target);
    const bool affordable = static_cast<int64_t>(client->pers.cash) >= price;
    if (!(record->flags & SIGHT_FLAG_HIRE_ASKED)) {
        record->flags |= SIGHT_FLAG_HIRE_ASKED;
        SetTalkDisplay(player, key == Key::One ? TALK_AGREE : TALK_REFUSE);
        NamePrice(player, target);
        return;
    }
    if (!(record->flags & SIGHT_FLAG_HIRE_OFFERED)) {
        SetTalkDisplay(player, key == Key::One ? TALK_AGREE : TALK_REFUSE);
        if (!affordable) {
            RespondRandom(player, target, RESPONSE_NO_MONEY, voices.no_money, VOICE_NO_MONEY_COUNT);
        } else if (key == Key::One) {
            record->flags |= SIGHT_FLAG_HIRE_OFFERED;
            RespondRandom(player, target, RESPONSE_AGREE, voices.agree,
                          target->gender == GENDER_FEMALE ? voices.agree_count : VOICE_MALE_NEW_HIRE_FIRST);
        } else if (key == Key::Three) {
            RespondRandom(player, target, RESPONSE_DECLINE, voices.decline, VOICE_DECLINE_COUNT);
        } else {
            g_engine.client_print(player, PRINT_HIGH, "%s", "\nInvalid response.\nkey1 = YES\nkey3 = NO\n");
        }
        return;
    }
    SetTalkDisplay(player, key == Key::One ? TALK_AGREE : TALK_REFUSE);
    if (!affordable) {
        RespondRandom(player, target, RESPONSE_REFUSE, voices.refuse, VOICE_REFUSE_COUNT);
    } else if (key == Key::One) {
        Hire(player, target, record, price);
    } else if (key == Key::Three) {
        record->flags &= ~SIGHT_FLAG_HIRE_OFFERED;
        RespondRandom(player, target, RESPONSE_WITHDRAW, voices.withdraw, VOICE_WITHDRAW_COUNT);
    }
}

void Insult(Edict* player, Edict* target) {
    if (target->cast_group == 0) {
        Voice_Random(player, target, VOICE_PLAYER_INSULT_MILD, 11);
    } else if (player->profanity_level <= 0) {
        Voice_Random(player, target, VOICE_PLAYER_INSULT_MILD, 11);
    } else if (player->profanity_level == 1) {
        Voice_Random(player, target, VOICE_PLAYER_INSULT_HARD, 17);
    } else {
        Voice_Random(player, target, VOICE_PLAYER_INSULT_WORST, 2);
    }
    const int before = std::clamp(player->profanity_level, 0, PROFANITY_MAX);
    player->profanity_level = std::min(before + 1, PROFANITY_MAX);
    if (before < PROFANITY_MAX && player->profanity_level == PROFANITY_MAX) {
        Edict* timer = talk.calm_timer;
        if (!timer || !timer->in_use || timer->think != Player_ResetProfanityThink || timer->owner != player) {
            timer = ED_Alloc();
            timer->classname = "profanity_timer";
            timer->owner = player;
            timer->think = Player_ResetProfanityThink;
            talk.calm_timer = timer;
        }
        timer->next_think = level.time + PROFANITY_CALM_TIME;
    }
}

void Listen(Edict* target, Edict* player) {
    target->last_talk_time = level.time;
    target->talk_ent = player;
    AI_FindTalkPartner(target);
}

}  // namespace

void Talk_ResetLevel() {
    talk = TalkState{0.0f, NEVER, NEVER, 0, 0, NEVER, nullptr, {}};
    for (auto& by_gender : talk.price_said) {
        std::fill(std::begin(by_gender), std::end(by_gender), NEVER);
    }
    Taunt_ResetLevel();
}

int Player_LastTalkKey(const Edict* player) {
    return player && player->client ? player->client->last_talk_key : TALK_NONE;
}

Edict* Player_FindTalkPartner(Edict* player) {
    if (!player || !player->client) {
        return nullptr;
    }
    const float range = G_IsDeathmatch() ? TALK_RANGE_DEATHMATCH : TALK_RANGE_SINGLE;
    Vector3 eye = player->s.origin;
    eye[2] += static_cast<float>(player->view_height);
    Vector3 forward;
    Ang_ToVectors(player->client->aim_angles, &forward, nullptr, nullptr);
    Vector3 end;
    Vec_MultiplyAdd(eye, range, forward, end);
    TraceResult tr = g_engine.trace_box(eye, nullptr, nullptr, end, player, MASK_CHARACTERS);
    const bool seen_first = tr.fraction < 1.0f && IsTalker(tr.entity) &&
                            tr.entity->name_index == NAME_INDEX_SEEN_THROUGH;
    if (!seen_first) {
        tr = g_engine.trace_box(eye, nullptr, nullptr, end, player, MASK_CORPSE);
    }
    return tr.fraction < 1.0f && IsTalker(tr.entity) ? tr.entity : nullptr;
}

void Player_TalkKey(Edict* player) {
    if (!player || !player->client) {
        return;
    }
    const char* word = g_engine.arg_value(0);
    const Key key = KeyOf(word);
    if (key == Key::None) {
        return;   // other "key" words mean nothing here
    }
    ForgetOtherLevels();
    if (level.time < talk.next_key_time) {
        return;
    }
    Edict* target = Player_FindTalkPartner(player);
    if (!target) {
        player->order = OrderOf(key);
        player->order_timestamp = level.time;
        talk.next_key_time = level.time + TALK_KEY_SPACING;
        return;
    }
    if (G_IsDeathmatch()) {
        talk.next_key_time = level.time + TALK_KEY_SPACING;
        Player_Taunt(player, target);
        return;
    }
    SetTalkDisplay(player, TALK_KEY);
    SightingRecord* record = AI_GetSighting(target, player);
    if (!record) {
        return;
    }
    talk.next_key_time = level.time + TALK_KEY_SPACING;
    if (record->relation == SIGHT_FRIEND) {
        Player_OrderOrHire(player, target, word);
        target->targetname = nullptr;
        target->spawnflags &= ~SPAWNFLAG_WAITING;
    } else if (record->response) {
        // A yes / no question of the character's own: "key2" is no answer.
        if (key != Key::Two) {
            record->response(player, target, key == Key::Three ? 1 : 0);
        }
    } else {
        Player_TalkTo(player, target, word);
    }
}

void Player_TalkTo(Edict* player, Edict* target, const char* word) {
    if (!player || !player->client || !target) {
        return;
    }
    if (G_IsDeathmatch()) {
        g_engine.client_print(player, PRINT_HIGH, "%s", "No speech in deathmatch\n");
        return;
    }
    ForgetOtherLevels();
    if (level.time - talk.conversation_time < CONVERSATION_SPACING) {
        return;
    }
    talk.conversation_time = level.time;
    const Key key = KeyOf(word);
    if (key == Key::One) {
        SetTalkDisplay(player, TALK_FRIENDLY);
        if (!G_HasCharacterFlag(target) || !target->talk) {
            g_engine.client_print(player, PRINT_HIGH, "%s", "No-one to talk to.\n");
            return;
        }
        if (!AI_GetSighting(target, player)) {
            AI_RecordSighting(target, player, Vec_Distance(target->s.origin, player->s.origin));
        }
        Voice_Random(player, target, VOICE_PLAYER_GREETING, 5);
        Listen(target, player);
    } else if (key == Key::Three) {
        SetTalkDisplay(player, TALK_INSULT);
        if (!G_HasCharacterFlag(target) || !target->talk || target->cast_group == player->cast_group) {
            g_engine.client_print(player, PRINT_HIGH, "%s", "No-one to abuse.\n");
            return;
        }
        if (SightingRecord* record = AI_GetSighting(target, player)) {
            record->flags |= SIGHT_FLAG_TALKED;
            if (target->name_index == NAME_INDEX_SEEN_THROUGH && record->talk_count < 3) {
                record->flags &= ~SIGHT_FLAG_STORY;
                EP_OnPlayerTalk(player, record);
            }
        }
        Insult(player, target);
        Listen(target, player);
    }
}

void Player_OrderOrHire(Edict* player, Edict* target, const char* word) {
    if (!player || !player->client || !target) {
        return;
    }
    if (G_IsDeathmatch()) {
        g_engine.client_print(player, PRINT_HIGH, "%s", "No orders in deathmatch\n");
        return;
    }
    ForgetOtherLevels();
    const Key key = KeyOf(word);
    player->order = OrderOf(key);
    player->order_timestamp = level.time;

    if (!EP_OnHireRequest(player, target)) {
        if (target->last_talk_time == level.time && target->talk) {
            target->talk(target);
        }
        return;
    }
    SightingRecord* record = AI_GetSighting(target, player);
    if (!record) {
        return;
    }
    if (!(record->flags & SIGHT_FLAG_HIRED)) {
        HireDialogue(player, target, record, key);
        return;
    }
    GiveOrder(player, target, player->order, false);
}

void Player_ResetProfanityThink(Edict* timer) {
    Edict* player = timer->owner;
    // Only the player the timer was made for, while it is still there.
    if (player && player->in_use && player->client) {
        player->profanity_level = 0;
    }
    if (talk.calm_timer == timer) {
        talk.calm_timer = nullptr;
    }
    ED_Free(timer);
}
