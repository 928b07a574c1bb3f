/*
 * Loads EN/ES text pairs and swaps each formatted game print for its translation before the engine
 * gets it. Loading cuts the file buffer into strings in place and turns printf conversions into
 * wildcard bytes, so a finished message can be matched against the format it came from. The first
 * matching pair in file order wins, and the captured pieces are put into its replacement. The
 * pairs point into the loaded buffer, so the buffer and the pair count have to be replaced
 * together.
 */
#include "game/level/translate.h"
#include "game/level/level_testing.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "game/base/game.h"
#include "game/items/items.h"
#include "game/text/text_files.h"
#include "shared/shared.h"

namespace {

constexpr const char* MESSAGES_FILE = "messages.txt";
constexpr size_t MAX_ITEM_CAPTURE = 256;

struct MessagePair {
    const char* source;
    const char* replacement;
};

struct MessageTable {
    char* text;   // the loaded file; the pairs point into it
    std::array<MessagePair, TRANS_MAX_PAIRS> pairs;
    int count;
};
MessageTable table;

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool StartsWithKey(const char* line, const char* key) {
    return Str_ICompareLen(line, key, 3) == 0;
}

// Rewrites the escapes and printf conversions of a message text in place:
// "\n" a line feed, "\\" one backslash, "%%" a percent sign, and each
// conversion ("%s", "%-3.1f", ...) one wildcard byte.
void RewriteMessage(char* text) {
    // Rewriting in place works because each step writes one byte for one or more read, so `out`
    // cannot overtake `in`. For example "%-3.1f hits" becomes the wildcard byte followed by "
    // hits".
    const char* in = text;
    char* out = text;
    while (*in) {
        if (in[0] == '\\' && (in[1] == 'n' || in[1] == '\\')) {
            *out++ = in[1] == 'n' ? '\n' : '\\';
            in += 2;
        } else if (in[0] == '%' && in[1] == '%') {
            *out++ = '%';
            in += 2;
        } else if (in[0] == '%') {
            const char* p = in + 1;
            while (*p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
                ++p;
            }
            // strchr also finds the terminating zero, so without the `*p` test a text ending in
            // "%" would match and `in` would step past its end. An unrecognised conversion keeps
            // its percent sign, and scanning goes on with the next byte.
            if (*p && std::strchr("sidufgxXc", *p)) {
                *out++ = TRANS_WILDCARD;
                in = p + 1;
            } else {
                *out++ = *in++;
            }
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
}

void ParseMessages(char* text) {
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
    }
    // Holds the latest EN text until an ES line uses it up. Other lines in between leave it alone,
    // a second EN line replaces it, and a second ES line in a row finds nothing to pair with.
    char* pending = nullptr;
    char* line = text;
    while (line && table.count < TRANS_MAX_PAIRS) {
        char* next = std::strchr(line, '\n');
        if (next) {
            *next++ = 0;
        }
        line = Text_Trim(line);
        if (StartsWithKey(line, "EN:")) {
            pending = Text_Trim(line + 3);
        } else if (StartsWithKey(line, "ES:")) {
            char* replacement = Text_Trim(line + 3);
            // A pair with either half empty is dropped. Escapes are rewritten only now, after
            // splitting and trimming, so a line feed made from "\n" is not taken for the end of a
            // line.
            if (pending && pending[0] && replacement[0]) {
                RewriteMessage(pending);
                RewriteMessage(replacement);
                table.pairs[table.count++] = {pending, replacement};
            }
            pending = nullptr;
        }
        line = next;
    }
}

int CountWildcards(const char* pattern) {
    int n = 0;
    for (const char* p = pattern; *p; ++p) {
        n += *p == TRANS_WILDCARD;
    }
    return n;
}

// Appends to out[0..size-1), keeping room for the terminator.
struct Output {
    // `used` stays at or below size - 1, and pieces that do not fit are cut short. `size` must be
    // at least 1, or the room calculation wraps round; Trans_Translate turns away a zero size.
    char* out;
    size_t size;
    size_t used;
    void Append(std::string_view piece) {
        const size_t room = size - 1 - used;
        const size_t n = piece.size() < room ? piece.size() : room;
        std::memcpy(out + used, piece.data(), n);
        used += n;
    }
};

void AppendCapture(Output& result, std::string_view capture) {
    // The capture is a view into the message without a terminator, so it is copied to get a C
    // string for the item lookup. At 255 bytes it still fits with its zero; longer captures go out
    // untranslated.
    if (capture.size() < MAX_ITEM_CAPTURE) {
        char name[MAX_ITEM_CAPTURE];
        std::memcpy(name, capture.data(), capture.size());
        name[capture.size()] = 0;
        if (const char* display = Item_TranslateName(name)) {
            result.Append(display);
            return;
        }
    }
    result.Append(capture);
}

__attribute__((format(printf, 3, 0)))
void Format(char* text, size_t size, const char* fmt, va_list ap) {
    // A negative result means formatting failed and the buffer cannot be relied on, so it becomes
    // an empty string. Overlong text is not a failure: it is truncated and terminated.
    if (std::vsnprintf(text, size, fmt, ap) < 0) {
        text[0] = 0;
    }
}

}  // namespace

void Trans_LoadMessages() {
    // Pointer and count are cleared before loading, so when the file cannot be loaded no pair is
    // left pointing into freed memory and prints pass through unchanged.
    std::free(table.text);
    table.text = nullptr;
    table.count = 0;
    table.text = Text_LoadFile(MESSAGES_FILE, nullptr, 0);
    if (!table.text) {
        return;
    }
    Text_ConvertCharset(table.text, MESSAGES_FILE);
    ParseMessages(table.text);
}

void Trans_Shutdown() {
    std::free(table.text);
    table.text = nullptr;
    table.count = 0;
}

int Trans_PairCount() {
    return table.count;
}

// The whole-text match over views: each literal run between wildcards is
// taken at its earliest occurrence, the last one at the end of the text.
// This gives the captures of trying the shortest capture first at every
// wildcard (a later occurrence never lets the rest match where the earliest
// does not, as the next wildcard absorbs the difference), in linear passes.
bool Trans_MatchPattern(std::string_view pattern, std::string_view text, const char** starts, int* lengths, int depth) {
    // With W for the wildcard, "W killed W" on "Bob killed Al" first captures "Bob" (start 0,
    // length 3). The literal " killed " ends at 11, and the last wildcard takes the remaining 13 -
    // 11 = 2 bytes, "Al".
    size_t wildcard = pattern.find(TRANS_WILDCARD);
    if (wildcard == std::string_view::npos) {
        return pattern == text;
    }
    if (text.substr(0, wildcard) != pattern.substr(0, wildcard)) {
        return false;
    }
    size_t at = wildcard;
    pattern.remove_prefix(wildcard + 1);
    for (;;) {
        // The capture arrays hold TRANS_MAX_CAPTURES entries, so starting from depth 0 a pattern
        // with a ninth wildcard fails to match.
        if (depth >= TRANS_MAX_CAPTURES) {
            return false;
        }
        wildcard = pattern.find(TRANS_WILDCARD);
        const std::string_view literal = pattern.substr(0, wildcard);
        if (wildcard == std::string_view::npos) {
            // The size test keeps the closing literal from overlapping text already used: "aWa"
            // does not match "a", because at 1 plus literal 1 exceeds size 1.
            if (text.size() < at + literal.size() || text.substr(text.size() - literal.size()) != literal) {
                return false;
            }
            starts[depth] = text.data() + at;
            lengths[depth] = static_cast<int>(text.size() - literal.size() - at);
            return true;
        }
        // Between two adjacent wildcards the literal is empty and is found at once, so the first
        // of them captures nothing.
        const size_t found = text.find(literal, at);
        if (found == std::string_view::npos) {
            return false;
        }
        starts[depth] = text.data() + at;
        lengths[depth] = static_cast<int>(found - at);
        ++depth;
        at = found + literal.size();
        pattern.remove_prefix(wildcard + 1);
    }
}

const char* Trans_Translate(const char* text, char* out, size_t out_size) {
    // These early returns leave `out` unwritten, so callers must use the returned pointer rather
    // than their buffer.
    if (table.count == 0 || !text || !text[0] || !out || out_size == 0) {
        return text;
    }
    const size_t length = std::strlen(text);
    // Outer white space is set aside for the match and put back afterwards, so a message prints
    // with the same line feeds around it whether or not it was translated.
    size_t first = 0;
    while (first < length && IsWhite(text[first])) {
        ++first;
    }
    size_t end = length;
    while (end > first && IsWhite(text[end - 1])) {
        --end;
    }
    const std::string_view core(text + first, end - first);
    if (core.empty() || core.size() >= MAX_GAME_PRINT) {
        return text;
    }
    const char* starts[TRANS_MAX_CAPTURES] = {};
    int lengths[TRANS_MAX_CAPTURES] = {};
    const MessagePair* match = nullptr;
    // Because the search stops at the first match, a specific message has to stand in the file
    // before a wildcard pattern that would also fit it.
    for (int i = 0; i < table.count && !match; ++i) {
        if (Trans_MatchPattern(table.pairs[i].source, core, starts, lengths, 0)) {
            match = &table.pairs[i];
        }
    }
    if (!match) {
        return text;
    }
    const int captures = CountWildcards(match->source);
    Output result{out, out_size, 0};
    result.Append(std::string_view(text, first));
    int n = 0;
    for (const char* p = match->replacement; *p; ++p) {
        if (*p != TRANS_WILDCARD) {
            result.Append(std::string_view(p, 1));
        } else if (n < TRANS_MAX_CAPTURES) {
            // Failed attempts may have left old captures in the arrays, so only as many as the
            // matching source has are read. Surplus wildcards in the replacement yield nothing.
            if (n < captures) {
                AppendCapture(result, std::string_view(starts[n], static_cast<size_t>(lengths[n])));
            }
            ++n;
        }
    }
    result.Append(std::string_view(text + end, length - end));
    out[result.used] = 0;
    return out;
}

void Trans_BroadcastPrint(int print_level, const char* fmt, ...) {
    char text[MAX_GAME_PRINT];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    char translated[MAX_GAME_PRINT];
    // Chat lines are sent as written, without a lookup. The result goes out through "%s", so
    // percent signs in it are not read as conversions, and through the raw service table, since
    // the working table's print slots lead back to these wrappers.
    const char* shown = print_level == PRINT_LEVEL_CHAT ? text : Trans_Translate(text, translated, sizeof(translated));
    g_engine_raw.broadcast_print(print_level, "%s", shown);
}

void Trans_DevPrint(const char* fmt, ...) {
    char text[MAX_GAME_PRINT];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    char translated[MAX_GAME_PRINT];
    // The translation has the same size limit as the original, so a longer one is cut at
    // MAX_GAME_PRINT - 1 bytes.
    g_engine_raw.debug_print("%s", Trans_Translate(text, translated, sizeof(translated)));
}

void Trans_ClientPrint(Edict* ent, int print_level, const char* fmt, ...) {
    char text[MAX_GAME_PRINT];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    char translated[MAX_GAME_PRINT];
    const char* shown = print_level == PRINT_LEVEL_CHAT ? text : Trans_Translate(text, translated, sizeof(translated));
    g_engine_raw.client_print(ent, print_level, "%s", shown);
}

void Trans_CentrePrint(Edict* ent, const char* fmt, ...) {
    char text[MAX_GAME_PRINT];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    char translated[MAX_GAME_PRINT];
    g_engine_raw.center_print(ent, "%s", Trans_Translate(text, translated, sizeof(translated)));
}

