/*
 * Parses the caption file into texts and cues that point into one shared buffer, then prints
 * subtitle lines at the right moment of a playing sound. The register hook remembers each sound's
 * name by its index; the start hook looks up that name, and a sound that has cues gets its lines
 * scheduled. Caption_Frame must be called repeatedly, as it is what prints lines when they fall
 * due. From Caption_Reset until Caption_Resume new lines wait and prints are queued. Cue times run
 * on the millisecond clock, the pause before printing on level.time.
 */
#include "game/text/captions.h"
#include "game/text/text_testing.h"

#include <time.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/base/game_hooks.h"
#include "game/base/game.h"
#include "game/text/text_files.h"
#include "shared/shared.h"

namespace {

constexpr const char* CAPTIONS_FILE = "captions.txt";
constexpr int MAX_TEXTS = 4096;
constexpr int MAX_CUES = 1024;
constexpr int MAX_SHOWN = 64;
constexpr int MAX_RECENT = 16;
constexpr int MAX_PENDING = 8;
constexpr int SOUND_SLOTS = 384;   // indexes 1..383
constexpr int FORMAT_CHARS = 127;
constexpr int SPEAKER_CHARS = 63;
constexpr int LINE_CHARS = 1023;
// A line may print up to this many milliseconds early: one due 8 ms from now goes out in this
// frame rather than the next.
constexpr int DUE_SLACK_MS = 10;
// This is 86,400,000 ms, well below the 2^31 ms within which TicksAfter gives the right sign.
constexpr float MAX_CUE_SECONDS = 24.0f * 60.0f * 60.0f;
constexpr const char* SPEAKER_KEYS[3] = {"player", "sharky", "stranger"};
constexpr const char* SPEAKER_DEFAULTS[3] = {"Thug", "Sharky", "(Stranger)"};

// The services that stood in the table before the hooks. Caption_InstallHooks sets them, so it
// must run before either hook is called.
decltype(EngineServices::entity_sound) pass_entity_sound;
decltype(EngineServices::register_sound) pass_register_sound;

// Both strings point into cs.file_text, so a row is good only until the file is loaded again or
// shut down.
struct CaptionText {
    int kind;
    const char* key;
    const char* text;
};

// Cues of one sound are separate rows that repeat its name; `time` is in seconds from the start of
// the sound. The strings point into cs.file_text.
struct CaptionCue {
    const char* sound;
    float time;
    const char* speaker;   // null: none
    const char* english;
    const char* second;
};

// `due` is an absolute clock tick, while `delay` keeps the cue's own offset so that Caption_Resume
// can work out a new `due` for a held line. `cue` is an index into cs.cues, so these rows must go
// when the cues are reloaded.
struct CaptionShown {
    uint32_t due;
    uint32_t delay;
    bool held;
    int framenum;
    int cue;
    char speaker[SPEAKER_CHARS + 1];
};

// Marks a sound as running until a given tick. The sound is known by the index of its first
// matching cue, so different spellings of one name share a row.
struct RecentSound {
    int first_cue;
    uint32_t until;
};

// Holds copies rather than pointers, so a queued print outlives both its scheduled line and a
// reload of the file.
struct PendingPrint {
    char speaker[SPEAKER_CHARS + 1];
    char text[LINE_CHARS + 1];
};

// `set` lets code that needs the format or a speaker name before the file is loaded fill in the
// defaults first.
struct CaptionSettings {
    bool set;
    char format[FORMAT_CHARS + 1];
    char speakers[3][SPEAKER_CHARS + 1];
};

// Tables with a count are filled from row 0, and rows past the count are stale. sound_names and
// sound_cache are indexed by sound index instead; the names are heap copies owned here.
struct CaptionState {
    char* file_text;
    std::array<CaptionText, MAX_TEXTS> texts;
    int text_count;
    std::array<CaptionCue, MAX_CUES> cues;
    int cue_count;
    std::array<CaptionShown, MAX_SHOWN> shown;
    int shown_count;
    std::array<RecentSound, MAX_RECENT> recent;
    int recent_count;
    std::array<PendingPrint, MAX_PENDING> pending;
    int pending_count;
    std::array<char*, SOUND_SLOTS> sound_names;
    std::array<uint8_t, SOUND_SLOTS> sound_cache;   // 0 unknown, 1 has cues, 255 none
    int sound_rows_used;        // the highest sound index registered on this level
    int level_serial;           // level starts and loads so far
    bool held;
    // In level.time seconds, not in ticks of the caption clock.
    float next_print_time;
};
CaptionState cs;
CaptionSettings settings;

// Computes in 64 bits and keeps the low 32, so the counter wraps instead of overflowing on the
// way.
uint32_t SystemClock() {
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}
CaptionClock caption_clock = SystemClock;

// Tick comparisons survive the counter's wrap: `a` minus `b` as a signed span.
int32_t TicksAfter(uint32_t a, uint32_t b) {
    // With a = 5 and b = 4294967291 the unsigned difference is 10, so `a` counts as 10 ms later
    // although its value is smaller.
    return static_cast<int32_t>(a - b);
}

uint32_t Milliseconds(float seconds) {
    return static_cast<uint32_t>(std::lround(static_cast<double>(seconds) * 1000.0));
}

void SetDefaults() {
    settings.set = true;
    Str_Copy(settings.format, "<{name}> {text}", sizeof(settings.format));
    for (int i = 0; i < 3; ++i) {
        Str_Copy(settings.speakers[i], SPEAKER_DEFAULTS[i], sizeof(settings.speakers[i]));
    }
}

bool StartsWithKey(const char* line, const char* key) {
    return Str_ICompareLen(line, key, static_cast<int>(std::strlen(key))) == 0;
}

// Compares sound names: a leading "sound/" dropped, case and the two
// slashes ignored, both ending together.
bool SoundNamesMatch(const char* a, const char* b) {
    // The prefix is dropped from each side on its own, so "sound/Voice\A.wav" matches
    // "voice/a.wav".
    if (StartsWithKey(a, "sound/")) {
        a += 6;
    }
    if (StartsWithKey(b, "sound/")) {
        b += 6;
    }
    for (;; ++a, ++b) {
        char ca = *a == '\\' ? '/' : *a;
        char cb = *b == '\\' ? '/' : *b;
        ca = static_cast<char>(ca >= 'A' && ca <= 'Z' ? ca + 32 : ca);
        cb = static_cast<char>(cb >= 'A' && cb <= 'Z' ? cb + 32 : cb);
        if (ca != cb) {
            return false;
        }
        if (!ca) {
            return true;
        }
    }
}

// The second text wins unless it is missing or empty; the result is never null.
const char* CueText(const CaptionCue& cue) {
    return cue.second && cue.second[0] ? cue.second : (cue.english ? cue.english : "");
}

// Stores the pointers, not copies, and drops cues beyond MAX_CUES.
void AddCue(const char* sound, float time, const char* speaker, const char* english, const char* second) {
    if (cs.cue_count < MAX_CUES) {
        cs.cues[cs.cue_count++] = {sound, time, speaker, english, second};
    }
}

enum class Section { Kind, Format, Cutscenes };

// Reads the loaded file's lines; the tables point into the text.
void ParseFile(char* text) {
    // Left in place, the byte order mark would keep the first line from being recognised as a
    // header or keyword.
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
    }
    Section section = Section::Kind;
    int kind = CAPTION_KIND_DEFAULT;
    const char* pending_key = nullptr;
    const char* sound = nullptr;
    float time = 0.0f;
    const char* speaker = nullptr;
    const char* english = nullptr;
    char* line = text;
    while (line && cs.text_count < MAX_TEXTS) {
        char* next = std::strchr(line, '\n');
        if (next) {
            *next++ = 0;
        }
        line = Text_Trim(line);
        if (line[0] == '[') {
            // Any header first falls back to the text section, so an unknown one opens default
            // texts. Clearing the key keeps an EN line from pairing with an ES line of another
            // section.
            section = Section::Kind;
            pending_key = nullptr;
            if (Str_ICompare(line, "[female]") == 0) {
                kind = CAPTION_KIND_FEMALE;
            } else if (Str_ICompare(line, "[sharky]") == 0) {
                kind = CAPTION_KIND_SHARKY;
            } else if (Str_ICompare(line, "[format]") == 0) {
                section = Section::Format;
            } else if (Str_ICompare(line, "[cutscenes]") == 0) {
                section = Section::Cutscenes;
            } else {
                kind = CAPTION_KIND_DEFAULT;
            }
        } else if (section == Section::Format) {
            Caption_ParseSetting(line);
        } else if (section == Section::Kind) {
            if (StartsWithKey(line, "EN:")) {
                pending_key = Text_Trim(line + 3);
            } else if (StartsWithKey(line, "ES:")) {
                const char* caption = Text_Trim(line + 3);
                // An EN line waits for the next ES line, which uses it up even when no row is
                // added. A second EN line before that replaces the first.
                if (pending_key && pending_key[0] && caption[0]) {
                    cs.texts[cs.text_count++] = {kind, pending_key, caption};
                }
                pending_key = nullptr;
            }
        } else if (StartsWithKey(line, "SOUND:")) {
            // `sound` and `time` stay in force after a cue is added, so one SOUND line can head
            // several cues. An empty name switches cues off until the next SOUND line.
            sound = Text_Trim(line + 6);
            sound = sound[0] ? sound : nullptr;
            time = 0.0f;
            speaker = nullptr;
        } else if (StartsWithKey(line, "TIME:")) {
            const float t = Caption_ParseTime(Text_Trim(line + 5));
            if (t >= 0.0f) {
                time = t;
            } else {
                // The time set before stays in force.
                g_engine_raw.debug_print("%s: bad time %s\n", CAPTIONS_FILE, line + 5);
            }
        } else if (StartsWithKey(line, "NAME:")) {
            speaker = Text_Trim(line + 5);
            speaker = speaker[0] ? speaker : nullptr;
        } else if (StartsWithKey(line, "EN:")) {
            english = Text_Trim(line + 3);
        } else if (StartsWithKey(line, "ES:")) {
            const char* second = Text_Trim(line + 3);
            // The ES line completes the cue, so TIME, NAME and EN must come before it. It may be
            // empty if EN has text, and the English is then shown.
            if (sound && ((english && english[0]) || second[0])) {
                AddCue(sound, time, speaker, english ? english : "", second);
            }
            // Speaker and English text belong to a single cue and are not carried over to the
            // next.
            speaker = nullptr;
            english = nullptr;
        }
        line = next;
    }
}

bool LineFor(int framenum, int cue, int* index) {
    for (int i = 0; i < cs.shown_count; ++i) {
        if (cs.shown[i].framenum == framenum && cs.shown[i].cue == cue) {
            *index = i;
            return true;
        }
    }
    return false;
}

// Closes the gap by moving later rows down, which keeps the scheduling order. References to later
// rows then see different lines.
void RemoveShown(int index) {
    for (int i = index; i + 1 < cs.shown_count; ++i) {
        cs.shown[i] = cs.shown[i + 1];
    }
    --cs.shown_count;
}

// The speaker of an entity that starts a captioned sound: its `name` key.
// A character known to the character-name table is captioned by the table's
// spelling of its name; others by their name key, else the given speaker.
const char* EntitySpeaker(const Edict* ent, const char* speaker) {
    if (!ent) {
        return speaker;
    }
    // The table's spelling is tried first; an index without a known name falls through to the name
    // key.
    if (ent->name_index > 0) {
        const char* known = g_game_hooks.character_name(ent->name_index);
        if (known && known[0]) {
            return known;
        }
    }
    if (ent->name && ent->name[0]) {
        return ent->name;
    }
    return speaker;
}

// Copies `piece` to out[*used..LINE_CHARS).
void Append(char* out, int* used, const char* piece) {
    // Text that does not fit is cut, leaving the last byte of the buffer for the terminator
    // written by Caption_Print.
    while (*piece && *used < LINE_CHARS) {
        out[(*used)++] = *piece++;
    }
}

}  // namespace

void Caption_SetClock(CaptionClock clock) {
    caption_clock = clock ? clock : SystemClock;
}

int Caption_ScheduledCount() {
    return cs.shown_count;
}

// The old pointers must be saved before they are replaced. Call it once per table: a second call
// would save the hooks themselves, and they would then call themselves without end.
void Caption_InstallHooks(EngineServices& services) {
    pass_entity_sound = services.entity_sound;
    pass_register_sound = services.register_sound;
    services.entity_sound = Caption_SoundHook;
    services.register_sound = Caption_SoundIndexHook;
}

// Reads digit by digit and gives -1 for anything malformed. "1:02,5" makes 1 * 60 + 2 + 0.5 =
// 62.5; comma and point both start the fraction.
float Caption_ParseTime(const char* text) {
    if (!text || !text[0]) {
        return -1.0f;
    }
    double total = 0.0;
    double part = 0.0;
    double scale = 0.0;   // 0: whole part; else the worth of the next fraction digit
    bool digits = false;
    for (const char* p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (scale == 0.0) {
                part = part * 10.0 + (*p - '0');
            } else {
                part += (*p - '0') * scale;
                scale /= 10.0;
            }
            digits = true;
        } else if ((*p == ',' || *p == '.') && scale == 0.0) {
            scale = 0.1;
        } else if (*p == ':' && scale == 0.0 && digits) {
            // Each colon carries the sum so far up by 60. "1:02:03" gives 60, then (60 + 2) * 60 =
            // 3720, then 3723. Clearing `digits` means that a colon must be followed by more
            // digits.
            total = (total + part) * 60.0;
            part = 0.0;
            digits = false;
        } else if (*p == 0 && digits) {
            total += part;
            break;
        } else {
            return -1.0f;
        }
    }
    // Negative, endless or longer than a day: not a time within a sound.
    if (!std::isfinite(total) || total < 0.0 || total > MAX_CUE_SECONDS) {
        return -1.0f;
    }
    return static_cast<float>(total);
}

// Cuts the line in two at the first '=', so the value may contain more of them. An empty value or
// an unknown key changes nothing, and the defaults stay.
void Caption_ParseSetting(char* line) {
    if (!line[0] || line[0] == '#') {
        return;
    }
    char* equals = std::strchr(line, '=');
    if (!equals) {
        return;
    }
    *equals = 0;
    const char* key = Text_Trim(line);
    const char* value = Text_Trim(equals + 1);
    if (!value[0]) {
        return;
    }
    if (Str_ICompare(key, "caption") == 0) {
        Str_Copy(settings.format, value, sizeof(settings.format));
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (Str_ICompare(key, SPEAKER_KEYS[i]) == 0) {
            Str_Copy(settings.speakers[i], value, sizeof(settings.speakers[i]));
        }
    }
}

// Everything that points into the old text or indexes the old cues is dropped along with it.
// Remembered sound names and queued prints are copies and stay.
void Caption_LoadFile() {
    std::free(cs.file_text);
    cs.file_text = nullptr;
    cs.text_count = 0;
    cs.cue_count = 0;
    cs.recent_count = 0;
    cs.shown_count = 0;
    // Whether a sound has cues depends on the cue table, so each verdict must be worked out again.
    cs.sound_cache.fill(0);
    // Defaults come before parsing, so the file needs to give only the settings it changes.
    SetDefaults();
    cs.file_text = Text_LoadFile(CAPTIONS_FILE, nullptr, 0);
    if (!cs.file_text) {
        return;
    }
    // Conversion moves characters within the buffer, so it must come before ParseFile stores
    // pointers into it.
    Text_ConvertCharset(cs.file_text, CAPTIONS_FILE);
    ParseFile(cs.file_text);
}

// Pointers are nulled and counts zeroed, so a second call does nothing harmful and a later load
// starts from empty tables.
void Caption_Shutdown() {
    for (char*& name : cs.sound_names) {
        std::free(name);
        name = nullptr;
    }
    std::free(cs.file_text);
    cs.file_text = nullptr;
    cs.text_count = 0;
    cs.cue_count = 0;
    cs.shown_count = 0;
    cs.recent_count = 0;
    cs.pending_count = 0;
}

// Passes the name on and records which index came back, since Caption_SoundHook is given only the
// index.
int Caption_SoundIndexHook(const char* name) {
    const int index = pass_register_sound(name);
    // Counts indexes beyond SOUND_SLOTS too, although no name is kept for those.
    if (index > cs.sound_rows_used) {
        cs.sound_rows_used = index;
    }
    if (name && index > 0 && index < SOUND_SLOTS) {
        char*& remembered = cs.sound_names[index];
        // An index can come back with another name. The copy is then replaced and the cached
        // verdict, which belonged to the old name, is cleared.
        if (!remembered || Str_ICompare(remembered, name) != 0) {
            std::free(remembered);
            remembered = strdup(name);
            cs.sound_cache[index] = 0;
        }
    }
    return index;
}

namespace {
bool InRange(float v, float low, float high) {
    return v >= low && v <= high;   // false for a value that is not a number
}
}  // namespace

void Caption_SoundHook(Edict* ent, int channel, int sound_index, float volume, float attenuation,
                       float time_offset) {
    // Volume, attenuation and offset can come from map keys: a sound outside
    // the ranges the engine accepts is dropped here rather than ending the game.
    if (!InRange(volume, 0.0f, 1.0f) || !InRange(attenuation, 0.0f, SOUND_MAX_ATTENUATION) ||
        !InRange(time_offset, SOUND_MIN_TIME_OFFSET, SOUND_MAX_TIME_OFFSET)) {
        g_engine.debug_print("sound %i dropped: volume %f, attenuation %f, offset %f out of range\n", sound_index,
                             volume, attenuation, time_offset);
        return;
    }
    pass_entity_sound(ent, channel, sound_index, volume, attenuation, time_offset);
    // Without a remembered name or any cues there is nothing to match; the sound itself has
    // already been started.
    if (sound_index <= 0 || sound_index >= SOUND_SLOTS || !cs.sound_names[sound_index] || cs.cue_count == 0) {
        return;
    }
    const char* name = cs.sound_names[sound_index];
    uint8_t& cache = cs.sound_cache[sound_index];
    // The first start of a sound scans the cues once, and the verdict saves later starts the scan.
    // It begins as "none" and changes on the first match.
    if (cache == 0) {
        cache = 255;
        for (int i = 0; i < cs.cue_count; ++i) {
            if (SoundNamesMatch(cs.cues[i].sound, name)) {
                cache = 1;
                break;
            }
        }
    }
    if (cache == 1) {
        Caption_ShowForSound(name, ent, nullptr);
    }
}

// Schedules every cue of the sound, unless an earlier start of it still counts as running. Then it
// adds no lines and at most fills in missing speakers.
void Caption_ShowForSound(const char* sound_name, Edict* ent, const char* speaker) {
    const uint32_t now = caption_clock();
    if (!sound_name || cs.cue_count == 0) {
        return;
    }
    speaker = EntitySpeaker(ent, speaker);
    int first = -1;
    float longest = 0.0f;
    for (int i = 0; i < cs.cue_count; ++i) {
        if (SoundNamesMatch(cs.cues[i].sound, sound_name)) {
            // The lowest matching index stands for the sound in cs.recent, and the latest cue time
            // decides how long it counts as running.
            first = first < 0 ? i : first;
            longest = std::fmax(longest, cs.cues[i].time);
        }
    }
    if (first < 0) {
        return;
    }

    int recent = -1;
    for (int i = 0; i < cs.recent_count; ++i) {
        if (cs.recent[i].first_cue == first) {
            recent = i;
        }
    }
    if (recent >= 0 && TicksAfter(cs.recent[recent].until, now) >= 1) {
        // Still running: only a speaker learnt late reaches its lines.
        if (speaker && speaker[0]) {
            for (int i = 0; i < cs.shown_count; ++i) {
                CaptionShown& line = cs.shown[i];
                if (!line.speaker[0] && SoundNamesMatch(cs.cues[line.cue].sound, sound_name)) {
                    Str_Copy(line.speaker, speaker, sizeof(line.speaker));
                }
            }
        }
        return;
    }
    if (recent < 0) {
        // A full table gives up its oldest row. An expired row of the same sound is reused where
        // it stands.
        if (cs.recent_count == MAX_RECENT) {
            for (int i = 0; i + 1 < MAX_RECENT; ++i) {
                cs.recent[i] = cs.recent[i + 1];
            }
            --cs.recent_count;
        }
        recent = cs.recent_count++;
    }
    // The sound counts as running for two seconds past its last cue: with a latest cue at 3.5 s,
    // for 5500 ms.
    cs.recent[recent] = {first, now + Milliseconds(longest + 2.0f)};

    for (int i = first; i < cs.cue_count && cs.shown_count < MAX_SHOWN; ++i) {
        const CaptionCue& cue = cs.cues[i];
        if (!SoundNamesMatch(cue.sound, sound_name)) {
            continue;
        }
        int existing = 0;
        // Once its row has been pushed out of cs.recent, a sound started again in the same frame
        // gets this far; this check keeps its lines from being doubled.
        if (LineFor(level.framenum, i, &existing)) {
            if (!cs.shown[existing].speaker[0] && speaker) {
                Str_Copy(cs.shown[existing].speaker, speaker, sizeof(cs.shown[existing].speaker));
            }
            continue;
        }
        CaptionShown& line = cs.shown[cs.shown_count++];
        line.delay = Milliseconds(cue.time);
        line.due = now + line.delay;
        // A line scheduled during a hold is marked, so that Caption_Resume times it afresh.
        line.held = cs.held;
        line.framenum = level.framenum;
        line.cue = i;
        Str_Copy(line.speaker, speaker ? speaker : "", sizeof(line.speaker));
    }
}

// Replays postponed prints first, so they come out ahead of lines falling due now.
void Caption_Frame() {
    if (cs.pending_count > 0 && !cs.held && level.time >= cs.next_print_time) {
        // Works from a copy with the count already at zero, because Caption_Print appends to this
        // same queue when it has to postpone.
        std::array<PendingPrint, MAX_PENDING> queue = cs.pending;
        const int count = cs.pending_count;
        cs.pending_count = 0;
        for (int i = 0; i < count; ++i) {
            Caption_Print(queue[i].speaker[0] ? queue[i].speaker : nullptr, queue[i].text);
        }
    }
    const uint32_t now = caption_clock();
    for (int i = 0; i < cs.shown_count;) {
        CaptionShown& line = cs.shown[i];
        if (line.held || TicksAfter(line.due, now) > DUE_SLACK_MS) {
            ++i;
            continue;
        }
        const CaptionCue& cue = cs.cues[line.cue];
        const char* text = CueText(cue);
        // With captions switched off a due line is still removed below, so it does not appear late
        // when they are switched on.
        if (gv.cl_captions && gv.cl_captions->value != 0.0f && text[0]) {
            char speaker[SPEAKER_CHARS + 1];
            // The cue's own NAME takes precedence over the speaker found when the sound started.
            Str_Copy(speaker, cue.speaker ? cue.speaker : line.speaker, sizeof(speaker));
            Caption_Print(speaker[0] ? speaker : nullptr, text);
        }
        // The next line slides into row i, so i is not advanced.
        RemoveShown(i);
    }
}

// Prints at once, or queues a copy while captions are held or the pause after resuming lasts. When
// the queue is full the print is dropped.
void Caption_Print(const char* speaker, const char* text) {
    text = text ? text : "";
    if (cs.held || level.time < cs.next_print_time) {
        if (cs.pending_count < MAX_PENDING) {
            PendingPrint& p = cs.pending[cs.pending_count++];
            Str_Copy(p.speaker, speaker ? speaker : "", sizeof(p.speaker));
            Str_Copy(p.text, text, sizeof(p.text));
        }
        return;
    }
    // A text without a speaker is printed bare, without the format.
    if (!speaker || !speaker[0]) {
        g_engine_raw.debug_print("%s\n", text);
        return;
    }
    if (!settings.set) {
        SetDefaults();
    }
    char line[LINE_CHARS + 1];
    int used = 0;
    // Fills in the placeholders in one pass: "<{name}> {text}" with "Sharky" and "Hi" gives
    // "<Sharky> Hi". Inserted text is not scanned again, so braces in a caption stay as they are.
    for (const char* p = settings.format; *p && used < LINE_CHARS;) {
        if (Str_ICompareLen(p, "{name}", 6) == 0) {
            Append(line, &used, speaker);
            p += 6;
        } else if (Str_ICompareLen(p, "{text}", 6) == 0) {
            Append(line, &used, text);
            p += 6;
        } else {
            line[used++] = *p++;
        }
    }
    line[used] = 0;
    g_engine_raw.debug_print("%s\n", line);
}

// Lines already scheduled keep their times; those falling due during the hold are queued by
// Caption_Print.
void Caption_Reset() {
    cs.held = true;
    cs.pending_count = 0;
    cs.sound_rows_used = 0;
    ++cs.level_serial;
}

int Caption_SoundRowsUsed() {
    return cs.sound_rows_used;
}

int Caption_LevelSerial() {
    return cs.level_serial;
}

// Ends the hold begun by Caption_Reset.
void Caption_Resume() {
    const uint32_t now = caption_clock();
    cs.held = false;
    cs.next_print_time = level.time + 0.5f;
    for (int i = 0; i < cs.shown_count; ++i) {
        if (cs.shown[i].held) {
            // The whole delay counts from now, so a held line with a time of 2 s is due 2 s after
            // this call, however long the hold lasted.
            cs.shown[i].due = now + cs.shown[i].delay;
            cs.shown[i].held = false;
        }
    }
}

// Skips leading white space, then wants the whole key, case included, with at most white space
// after it. The result points into the loaded file or into `text` itself, so it must not be freed
// or kept past a reload.
const char* Caption_LookupText(const char* text, int kind) {
    if (!text) {
        return "";
    }
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') {
        ++text;
    }
    if (!*text) {
        return text;
    }
    auto find = [text](int k) -> const char* {
        for (int i = 0; i < cs.text_count; ++i) {
            const CaptionText& t = cs.texts[i];
            const size_t n = std::strlen(t.key);
            if (t.kind != k || std::strncmp(text, t.key, n) != 0) {
                continue;
            }
            // The key matched as a prefix only: "Hi" also fits "Hi there", but the rest is not
            // blank, so the search goes on.
            const char* rest = text + n;
            while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r') {
                ++rest;
            }
            if (!*rest) {
                return t.text;
            }
        }
        return nullptr;
    };
    // Default and female texts stand in for each other; the sharky kind has no such fallback.
    const char* found = find(kind);
    if (!found && kind == CAPTION_KIND_DEFAULT) {
        found = find(CAPTION_KIND_FEMALE);
    } else if (!found && kind == CAPTION_KIND_FEMALE) {
        found = find(CAPTION_KIND_DEFAULT);
    }
    return found ? found : text;
}

const char* Caption_GetSpeakerName(int slot) {
    if (!settings.set) {
        SetDefaults();
    }
    return slot >= 0 && slot < 3 ? settings.speakers[slot] : "";
}
