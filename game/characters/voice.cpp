// Saying voice lines: choosing a fresh line or an answer, playing its sound
// within earshot of the first player, its caption, and the talk stamps that
// listeners and the conversation code read.
#include <cmath>
#include <cstdint>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/player_stats.h"
#include "game/base/match_rules.h"
#include "game/base/voice_tables.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/text/captions.h"
#include "shared/sound_channels.h"
#include "shared/stat_slots.h"

namespace {
constexpr int GENDER_MALE = 1;
constexpr int GENDER_FEMALE = 2;
constexpr int FRIENDLY_GROUP = 1;
constexpr int RADIOCITY = 6;

constexpr float ANSWER_WINDOW = 5.0f;       // a listener's line is answered this long
constexpr float NEVER_PLAYED = 0.1f;        // last played at most this: never said
constexpr float HEARING_RANGE = 1024.0f;    // from the first player, outside deathmatch
constexpr float CAPTION_RANGE = 256.0f;     // a talk between characters is captioned this near
constexpr float VOLUME_PLAYER = 1.0f;
constexpr float VOLUME_BETWEEN_CHARACTERS = 0.2f;
constexpr float HINT_TIME = 2.0f;
// Sound rows kept free for weapons, items and the world: past this a line
// not yet registered plays silently.
constexpr int SOUND_ROWS_KEPT_FREE = 16;

// Speakers who keep the generic tables in the radio-city episode.
constexpr int KEEPS_TABLES[] = {18, 50, 51, 52, 87, 88, 93};
constexpr int FEMALE_KEEPS_TABLES = 96;

// Program-wide: when a line was last said by or to a player, and the level
// it was stamped on (a stamp of another level is forgotten).
float last_conversation_time = 0.0f;
int last_conversation_level = -1;

enum class Form { Random, Specific };

float Now() {
    return level.time;
}

int RandomBelow(int n) {
    return n > 0 ? Com_Random15() % n : 0;
}

bool IsAlive(const Edict* ent) {
    return ent->health > 0 && ent->dead_state == DEAD_NO;
}

// The number of lines from `table` on that belong to its registered table;
// `fallback` for a table the registry does not hold.
int LinesFrom(const VoiceLine* table, int fallback) {
    int index = 0;
    const int t = Voice_Locate(table, &index);
    return t < 0 ? fallback : Voice_Tables()[static_cast<size_t>(t)].count - index;
}

// A last-played time in the future (a level reload) counts as never.
void ForgetFuture(VoiceLine& line) {
    if (line.last_played > Now()) {
        line.last_played = 0.0f;
    }
}

// The answer to the listener's last line, when it expects one from this table.
VoiceLine* ChooseAnswer(const Edict* listener, VoiceLine* table, int count) {
    if (G_IsDeathmatch() || !listener || !listener->last_voice_line) {
        return nullptr;
    }
    const VoiceLine* said = listener->last_voice_line;
    if (listener->last_talk_time < Now() - ANSWER_WINDOW || said->response_table != table ||
        said->response_count <= 0) {
        return nullptr;
    }
    const int answers = std::min(said->response_count, VOICE_MAX_RESPONSES);
    const int lines = LinesFrom(table, count);
    const int start = RandomBelow(answers);
    VoiceLine* choice = nullptr;
    for (int step = 0; step < answers + 2; ++step) {
        const int r = said->responses[(start + step) % answers];
        if (r < 0 || r >= lines) {
            continue;   // an answer outside its table is never said
        }
        VoiceLine& line = table[r];
        ForgetFuture(line);
        if (!choice || line.last_played < choice->last_played) {
            choice = &line;
        }
        if (line.last_played <= NEVER_PLAYED) {
            break;
        }
    }
    return choice;
}

// A line of the first `count`: the one said longest ago that is not the
// speaker's last line.
// Without a count any line of the whole table, at random; null for a table
// that holds no line.
VoiceLine* ChooseFresh(const Edict* speaker, VoiceLine* table, int count) {
    if (count < 1) {
        const int lines = LinesFrom(table, 0);
        return lines > 0 ? &table[RandomBelow(lines)] : nullptr;
    }
    const int start = RandomBelow(count);
    VoiceLine* choice = nullptr;
    for (int k = 0; k < count; ++k) {
        VoiceLine& line = table[(start + k) % count];
        ForgetFuture(line);
        if (line.disabled || &line == speaker->last_voice_line ||
            (choice && line.last_played >= choice->last_played)) {
            continue;
        }
        choice = &line;
    }
    return choice ? choice : &table[RandomBelow(count)];
}

VoiceLine* Choose(Edict* speaker, Edict* listener, VoiceLine* table, int count) {
    VoiceLine* line = ChooseAnswer(listener, table, count);
    if (!line) {
        line = ChooseFresh(speaker, table, count);
        // A player never says this greeting to a woman.
        if (speaker->client && listener && listener->gender == GENDER_FEMALE &&
            line == &VOICE_PLAYER_GREETING[VOICE_PLAYER_GREETING_NOT_TO_WOMEN]) {
            line->last_played = Now();
            line = ChooseFresh(speaker, table, count);
        }
    }
    if (speaker->name_index == VOICE_TAUNTER_NAME_INDEX &&
        (table == VOICE_MALE_FIGHT || table == VOICE_MALE_GRUNT || table == VOICE_MALE_DROP_WEAPON)) {
        const NamedVoices* own = Voice_Named(VOICE_TAUNTER_NAME_INDEX);
        if (own && own->own_count >= VOICE_TAUNTER_FIRST + VOICE_TAUNTER_COUNT) {
            line = &own->own[VOICE_TAUNTER_FIRST + RandomBelow(VOICE_TAUNTER_COUNT)];
        }
    }
    return line;
}

const Edict* FirstPlayer() {
    return game.maxclients >= 1 ? &g_edicts[1] : nullptr;
}

bool WithinHearing(const Edict* speaker) {
    const Edict* first = FirstPlayer();
    return first && Vec_Distance(speaker->s.origin, first->s.origin) <= HEARING_RANGE;
}

// Registers the line's sound once per level; false when it has none to play.
bool RegisterSound(VoiceLine& line) {
    const int serial = Caption_LevelSerial();
    if (line.last_played <= 0.0f || line.last_played > Now() || line.cache_level != serial) {
        line.sound_cache = 0;
    }
    if (line.sound_cache > 0) {
        return true;
    }
    if (Caption_SoundRowsUsed() >= CAPTION_SOUND_ROWS - SOUND_ROWS_KEPT_FREE) {
        return false;   // the rows are nearly full: the line is said silently
    }
    const int index = g_engine.register_sound(line.sound);
    if (index <= 0) {
        return false;
    }
    line.sound_cache = index + 1;
    line.cache_level = serial;
    return true;
}

void PlayLine(Edict* speaker, Edict* listener, VoiceLine& line, Form form) {
    if (!line.sound) {
        g_engine.debug_print(form == Form::Random ? "VOICE TODO: %s\n" : "VOICE: %s\n", line.text);
        return;
    }
    const bool allowed = form == Form::Random ? (G_IsDeathmatch() || WithinHearing(speaker)) : WithinHearing(speaker);
    if (!allowed) {
        return;
    }
    if (RegisterSound(line)) {
        const bool player_involved = speaker->client || (listener && listener->client);
        g_engine.entity_sound(speaker, CHAN_VOICE_RELIABLE, line.sound_cache - 1,
                              player_involved ? VOLUME_PLAYER : VOLUME_BETWEEN_CHARACTERS, ATTN_NORM, 0.0f);
    }
    Voice_ShowCaption(speaker, 0, listener, &line);
}

void ShowHint(Edict* listener, const VoiceLine& line) {
    if (listener && listener->client) {
        listener->client->ps.stats[STAT_TALK_HINT] = static_cast<int16_t>(line.kind);
        listener->client->talk_hint_time = Now() + HINT_TIME;
    }
}

void Stamp(Edict* speaker, VoiceLine& line) {
    speaker->last_voice_line = &line;
    line.last_played = Now();
    speaker->last_talk_time = Now();
}

bool MaySpeak(const Edict* speaker, const VoiceLine* table) {
    return speaker && table && !(static_cast<uint32_t>(speaker->aiflags) & AIFLAG_SILENT) && IsAlive(speaker);
}

bool SpeaksGendered(const Edict* speaker) {
    return level.episode == RADIOCITY && !speaker->client &&
           (speaker->gender == GENDER_MALE || speaker->gender == GENDER_FEMALE);
}

// The radio-city copy of `table` for the speaker, the table itself when the
// speaker keeps it, or null (after the message) when there is no copy.
VoiceLine* GenderedTable(const Edict* speaker, VoiceLine* table, Form form) {
    for (int keeper : KEEPS_TABLES) {
        if (speaker->name_index == keeper) {
            return table;
        }
    }
    int index = 0;
    const int t = Voice_Locate(table, &index);
    const bool male = speaker->gender == GENDER_MALE;
    if (!male && speaker->name_index == FEMALE_KEEPS_TABLES) {
        return table;
    }
    const auto tables = Voice_Tables();
    if (male && (speaker->cast_group == FRIENDLY_GROUP || (t >= 0 && tables[static_cast<size_t>(t)].male_copy == t))) {
        return table;
    }
    const int copy = t < 0 ? -1 : (male ? tables[static_cast<size_t>(t)].male_copy : tables[static_cast<size_t>(t)].female_copy);
    if (copy < 0 || tables[static_cast<size_t>(copy)].count - index <= 0) {
        if (form == Form::Specific) {
            g_engine.debug_print("ERROR: Specific missing voice table conversion for %s\n", table->text);
        } else if (male) {
            g_engine.debug_print("ERROR: Random missing conversion for male %s\n", table->text);
        } else {
            g_engine.debug_print("ERROR: Random missing conversion for female %s\n", table->text);
        }
        return nullptr;
    }
    return &tables[static_cast<size_t>(copy)].lines[index];
}

void SayRandom(Edict* speaker, Edict* listener, VoiceLine* table, int count) {
    VoiceLine* line = Choose(speaker, listener, table, count);
    if (!line) {
        return;   // no line to say
    }
    PlayLine(speaker, listener, *line, Form::Random);
    if (speaker->client || (listener && listener->client)) {
        if (listener && listener->client) {
            listener->talk_ent = speaker;
        }
        speaker->talk_ent = listener;
        Voice_SetLastConversationTime(Now());
    }
    Stamp(speaker, *line);
    ShowHint(listener, *line);
}

void SaySpecific(Edict* speaker, Edict* listener, VoiceLine* table, int index) {
    if (index < 0 || index >= LinesFrom(table, index + 1)) {
        return;   // a line outside its table is never said
    }
    VoiceLine& line = table[index];
    ShowHint(listener, line);
    PlayLine(speaker, listener, line, Form::Specific);
    if (speaker->client || (listener && listener->client)) {
        if (listener && listener->client) {
            listener->talk_ent = speaker;
        }
        Voice_SetLastConversationTime(Now());
    }
    Stamp(speaker, line);
}

// The speaker's name in a caption; null when it has none.
const char* CharacterName(const Edict* ent) {
    if (const char* name = EP_CharacterName(ent->name_index)) {
        return name;
    }
    return ent->name && ent->name[0] ? ent->name : nullptr;
}

}  // namespace

void Voice_Random(Edict* speaker, Edict* listener, VoiceLine* table, int count) {
    if (!MaySpeak(speaker, table)) {
        return;
    }
    if (SpeaksGendered(speaker)) {
        Voice_RandomGendered(speaker, listener, table, count);
        return;
    }
    SayRandom(speaker, listener, table, count);
}

void Voice_Specific(Edict* speaker, Edict* listener, VoiceLine* table, int index) {
    if (!MaySpeak(speaker, table)) {
        return;
    }
    if (SpeaksGendered(speaker)) {
        Voice_SpecificGendered(speaker, listener, table, index);
        return;
    }
    SaySpecific(speaker, listener, table, index);
}

void Voice_RandomGendered(Edict* speaker, Edict* listener, VoiceLine* table, int count) {
    if (!MaySpeak(speaker, table)) {
        return;
    }
    if (VoiceLine* own = GenderedTable(speaker, table, Form::Random)) {
        SayRandom(speaker, listener, own, count);
    }
}

void Voice_SpecificGendered(Edict* speaker, Edict* listener, VoiceLine* table, int index) {
    if (!MaySpeak(speaker, table)) {
        return;
    }
    if (VoiceLine* own = GenderedTable(speaker, table, Form::Specific)) {
        SaySpecific(speaker, listener, own, index);
    }
}

void Voice_MarkTalk(Edict* speaker, int kind) {
    if (!speaker || !IsAlive(speaker)) {
        return;
    }
    if (speaker->client) {
        speaker->client->ps.stats[STAT_TALK_HINT] = static_cast<int16_t>(kind);
        speaker->client->talk_hint_time = Now() + HINT_TIME;
    }
    Voice_SetLastConversationTime(Now());
    speaker->last_talk_time = Now();
}

void Voice_ShowCaption(Edict* speaker, int index, Edict* listener, VoiceLine* table) {
    if (!gv.cl_captions || gv.cl_captions->value == 0.0f || !speaker || !table || index < 0) {
        return;
    }
    const char* text = Caption_LookupText(table[index].text,
                                          speaker->gender == GENDER_FEMALE ? CAPTION_KIND_FEMALE : CAPTION_KIND_DEFAULT);
    if (!text || !text[0]) {
        return;
    }
    const char* name = nullptr;
    if (speaker->client) {
        name = Caption_GetSpeakerName(0);
    } else if (!listener) {
        return;
    } else if (listener->client || Voice_CaptionInRange(listener, speaker)) {
        name = CharacterName(speaker);
        if (!name) {
            name = Caption_GetSpeakerName(2);
        }
    } else {
        return;
    }
    Caption_Print(name, text);
}

int Voice_CaptionInRange(const Edict* listener, const Edict* speaker) {
    if (!listener || !speaker || listener->client || !CharacterName(listener) || !CharacterName(speaker)) {
        return 0;
    }
    const Edict* first = FirstPlayer();
    return first && first->in_use && Vec_Distance(first->s.origin, listener->s.origin) <= CAPTION_RANGE ? 1 : 0;
}

float Voice_LastConversationTime() {
    return last_conversation_level == Caption_LevelSerial() ? last_conversation_time : 0.0f;
}

void Voice_SetLastConversationTime(float time) {
    last_conversation_time = std::isfinite(time) ? time : 0.0f;
    last_conversation_level = Caption_LevelSerial();
}
