// A player's user info: the name, rate limit, skin (with the team colours of
// team matches), gender, field of view, handedness and client version, and
// the player's configstring that tells every client how to draw him.
//
// Everything here comes from the client and is checked before use: an
// invalid info string is replaced as a whole, numbers are bounded, the name
// loses control characters, a skin whose model part could leave the players
// folder is replaced, and the configstring never runs into the next
// player's row.
#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "shared/config_strings.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "shared/names.h"

namespace {

constexpr const char* REPLACEMENT_USERINFO = "\\name\\badinfo\\skin\\male_thug/009 019 017\\extras\\0";
constexpr const char* SINGLE_PLAYER_SKIN = "male_thug/018 016 010";
constexpr const char* DEFAULT_SKIN = "male_thug/018 016 010";
constexpr const char* NO_SLASH_SKIN_TAIL = "/001 001 001";

constexpr std::array<const char*, 3> PLAYER_MODELS = {"female_chick", "male_thug", "male_runt"};

// Allowed (body, legs) pairs per team (1, 2), per model, two each.
struct SkinPair {
    const char* body;
    const char* legs;
};
constexpr SkinPair TEAM_SKINS[2][3][2] = {
    {   // team 1
        {{"057", "056"}, {"058", "056"}},   // female_chick
        {{"056", "057"}, {"091", "058"}},   // male_thug
        {{"056", "058"}, {"056", "057"}},   // male_runt
    },
    {   // team 2
        {{"032", "033"}, {"031", "031"}},
        {{"031", "031"}, {"035", "032"}},
        {{"030", "031"}, {"031", "032"}},
    },
};

constexpr int MAX_NETNAME = 15;
constexpr int MAX_HAND = 2;             // 0 right, 1 left, 2 centre
constexpr int DEFAULT_VERSION = 100;
constexpr int MAX_VERSION = 100000;
constexpr float RATE_NOTICE_DELAY = 2.0f;

// A skin's model part may name a folder under "players/": letters, digits,
// '_' and '-' only.
bool SafeModelName(std::string_view model) { return Name_IsPlain(model, MAX_INFO_KEY - 1); }

// "model/HHH BBB LLL" with a safe model and printable skin numbers.
bool SafeSkin(const char* skin) {
    const char* slash = std::strchr(skin, '/');
    if (!slash || !SafeModelName(std::string_view(skin, static_cast<size_t>(slash - skin)))) {
        return false;
    }
    for (const char* s = slash + 1; *s; ++s) {
        if (static_cast<unsigned char>(*s) < ' ' || *s == '/') {
            return false;
        }
    }
    return true;
}

void CopyName(char* dest, const char* name) {
    // Control characters would let a name fake lines of other messages.
    int n = 0;
    for (const char* s = name; *s && n < MAX_NETNAME; ++s) {
        const auto u = static_cast<unsigned char>(*s);
        if (u >= ' ' && u != 0x7f) {
            dest[n++] = *s;
        }
    }
    dest[n] = 0;
}

void ScheduleRateNotice(Edict* ent) {
    // One notice per player at a time: a client that keeps sending a high
    // rate must not fill the entity array.
    for (int i = game.maxclients + 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (e->in_use && e->owner == ent && e->think == Player_RateNoticeThink) {
            return;
        }
    }
    Edict* notice = ED_Alloc();
    notice->classname = "rate_notice";
    notice->owner = ent;
    notice->think = Player_RateNoticeThink;
    notice->next_think = level.time + RATE_NOTICE_DELAY + Com_RandomUnit() * 2.0f;
}

int ModelIndexOf(const char* model) {
    for (size_t i = 0; i < PLAYER_MODELS.size(); ++i) {
        if (Str_ICompare(model, PLAYER_MODELS[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The team match's skin rules; writes the result into `skin` (a user-info
// value buffer).
void ApplyTeamSkin(char* skin, size_t size, int team) {
    if (!std::strchr(skin, '/')) {
        std::snprintf(skin, size, "%s%s", PLAYER_MODELS[0], NO_SLASH_SKIN_TAIL);
    }
    char model[MAX_INFO_KEY];
    const char* slash = std::strchr(skin, '/');
    const size_t model_length = std::min(static_cast<size_t>(slash - skin), sizeof(model) - 1);
    std::memcpy(model, skin, model_length);
    model[model_length] = 0;

    int m = ModelIndexOf(model);
    if (m < 0) {
        for (size_t i = 0; i < PLAYER_MODELS.size(); ++i) {
            if (Str_ICompareLen(model, PLAYER_MODELS[i], 4) == 0) {
                m = static_cast<int>(i);
                break;
            }
        }
    }
    if (m < 0) {
        m = Com_Random15() % static_cast<int>(PLAYER_MODELS.size());
    }

    // Skin numbers: head at 0, body at 4, legs at 8 after the slash.
    char numbers[12] = "001 001 001";
    const size_t tail_length = std::strlen(slash + 1);
    std::memcpy(numbers, slash + 1, std::min(tail_length, sizeof(numbers) - 1));
    char head[4] = {numbers[0], numbers[1], numbers[2], 0};
    char body[4] = {numbers[4], numbers[5], numbers[6], 0};
    char legs[4] = {numbers[8], numbers[9], numbers[10], 0};

    const SkinPair* pairs = TEAM_SKINS[team - 1][m];
    bool allowed = false;
    for (int p = 0; p < 2; ++p) {
        if (std::strcmp(body, pairs[p].body) == 0 && std::strcmp(legs, pairs[p].legs) == 0) {
            allowed = true;
        }
    }
    if (!allowed) {
        const SkinPair& pick = pairs[Com_Random15() % 2];
        std::memcpy(body, pick.body, 4);
        std::memcpy(legs, pick.legs, 4);
    }
    std::snprintf(skin, size, "%s/%s %s %s", PLAYER_MODELS[static_cast<size_t>(m)], head, body, legs);
}

int GenderOfSkin(const char* skin) {
    if (Str_ICompareLen(skin, "female", 6) == 0) {
        return 2;
    }
    if (Str_ICompareLen(skin, "male", 4) == 0 || std::strstr(skin, "thug")) {
        return 1;
    }
    return 0;
}

}  // namespace

void Player_UserinfoChanged(Edict* ent, char* userinfo) {
    if (!ent || !ent->client || !userinfo) {
        return;
    }
    GameClient* client = ent->client;
    const int slot = Player_Slot(ent);

    // The text must fit its buffer before anything reads it.
    if (!std::memchr(userinfo, 0, MAX_INFO_STRING) || !Info_IsValidUserinfo(userinfo)) {
        Str_Copy(userinfo, REPLACEMENT_USERINFO, MAX_INFO_STRING);
    }
    // The connect password never stays in a kept user info.
    Player_InfoDeleteAll(userinfo, "password");

    CopyName(client->pers.netname, Info_GetValue(userinfo, "name"));

    const int maxrate = G_IntegerOf(gv.maxrate);
    const int rate = Player_InfoNumber(Info_GetValue(userinfo, "rate"), INT_MIN, INT_MAX, 0);
    if (rate > maxrate) {
        ScheduleRateNotice(ent);
        char text[16];
        std::snprintf(text, sizeof(text), "%i", maxrate);
        Player_InfoSet(userinfo, "rate", text);
    }

    char skin[MAX_INFO_KEY];
    Str_Copy(skin, Info_GetValue(userinfo, "skin"), sizeof(skin));
    if (G_IsDeathmatch()) {
        if (!SafeSkin(skin)) {
            Str_Copy(skin, DEFAULT_SKIN, sizeof(skin));
        }
        const int team = client->pers.team;
        if (Player_IsTeamplay() && (team == 1 || team == 2)) {
            ApplyTeamSkin(skin, sizeof(skin), team);
        }
    } else {
        Str_Copy(skin, SINGLE_PLAYER_SKIN, sizeof(skin));
    }
    Player_InfoSet(userinfo, "skin", skin);

    ent->gender = GenderOfSkin(skin);

    if (slot >= 0 && slot < MAX_PLAYERSKINS) {
        // A configstring longer than its row would overwrite the next
        // player's: the text is cut to the row, without control characters.
        char text[MAX_INFO_STRING];
        std::snprintf(text, sizeof(text), "%s\\%s %s", client->pers.netname, skin, Info_GetValue(userinfo, "extras"));
        char row[CONFIGSTRING_SIZE];
        size_t n = 0;
        for (const char* c = text; *c && n + 1 < sizeof(row); ++c) {
            if (static_cast<unsigned char>(*c) >= ' ') {
                row[n++] = *c;
            }
        }
        row[n] = 0;
        g_engine.set_config_string(CONFIG_PLAYERSKINS + slot, row);
    }

    client->ps.fov = Player_FieldOfView(userinfo);

    const char* hand = Info_GetValue(userinfo, "hand");
    if (hand[0]) {
        client->pers.hand = Player_InfoNumber(hand, 0, MAX_HAND, 0);
    }
    client->pers.version = Player_InfoNumber(Info_GetValue(userinfo, "ver"), 0, MAX_VERSION, DEFAULT_VERSION);

    Str_Copy(client->pers.userinfo, userinfo, sizeof(client->pers.userinfo));
}

void Player_RateNoticeThink(Edict* notice) {
    Edict* player = notice->owner;
    if (player && player->client && player->client->pers.connected) {
        g_engine.client_print(player, PRINT_HIGH, "Server restricting rate to %i\n",
                              G_IntegerOf(gv.maxrate));
    }
    ED_Free(notice);
}
