// The line format of the sound writer (see README.md).
#include <cerrno>
#include <cstdlib>
#include <string>

#include "tools/common/numbers.h"
#include "tools/snd/snd.h"

namespace {

// "a" or "a:b"; a single value gives b = a.
bool ParsePair(const std::string& text, double lo, double hi, double* a, double* b) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        if (!Tool_Number(text, lo, hi, a)) return false;
        *b = *a;
        return true;
    }
    // Both halves share the same limits; a bad first half stops here and leaves *b untouched.
    return Tool_Number(text.substr(0, colon), lo, hi, a) && Tool_Number(text.substr(colon + 1), lo, hi, b);
}

// Keeps the name below the output folder: joining an absolute path would replace that folder, and
// ".." could climb out of it. The test for ".." is plain text, so "a..b.wav" is refused too. The
// ending is case-sensitive and needs at least one character before it.
bool SafeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
    for (const char c : name)
        if (c < ' ' || c == '\\' || c == ':' || c == '"' || c == 0x7f) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
}

}  // namespace

// Works in three steps: split the line into words, apply the key=value words in order, then check
// the values against each other. The last step waits for the end because keys may come in any
// order. Repeated tone and noise keys add up, while most others overwrite. After a failure *out
// may be partly filled.
bool Snd_ParseLine(std::string_view line, SndDesc* out, std::string* error) {
    *out = SndDesc{};
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        // Starts a comment only at the beginning of a word; inside one, as in "a#b.wav", it is an
        // ordinary character.
        if (line[i] == '#') break;
        if (words.empty() && line[i] == '"') {
            // A quoted name may hold blanks.
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                *error = "unterminated quoted name";
                return false;
            }
            words.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    // The name is still empty here, which tells the caller to skip the line.
    if (words.empty()) return true;
    if (!SafeName(words[0])) {
        *error = "bad sound name \"" + words[0] + "\" (a relative path ending in .wav)";
        return false;
    }
    out->name = words[0];
    bool have_length = false;
    for (size_t w = 1; w < words.size(); ++w) {
        const std::string& word = words[w];
        const size_t eq = word.find('=');
        if (eq == std::string::npos) {
            *error = "expected key=value, got \"" + word + "\"";
            return false;
        }
        const std::string key = word.substr(0, eq);
        const std::string value = word.substr(eq + 1);
        double a = 0, b = 0;
        bool ok = true;
        if (key == "rate") {
            ok = Tool_Whole(value, 1000, 192000, &out->rate);
        } else if (key == "bits") {
            ok = value == "8" || value == "16";
            out->bits = ok ? std::atoi(value.c_str()) : 16;
        } else if (key == "channels") {
            ok = value == "1" || value == "2";
            out->channels = ok ? std::atoi(value.c_str()) : 1;
        } else if (key == "len") {
            ok = Tool_Number(value, 0, 60, &a);
            // A length of 0 is accepted, so have_length, not the value, records that the key was
            // given.
            out->seconds = a;
            have_length = ok;
        } else if (key == "tone") {
            ok = ParsePair(value, 0, 96000, &a, &b);
            out->tones.push_back({a, b});
        } else if (key == "noise") {
            // The range test runs first so that the cast is defined; comparing back then rejects
            // fractions, as 1.5 would become 1.
            ok = Tool_Number(value, 0, 4294967295.0, &a) && a == double(uint32_t(a));
            out->noise.push_back(uint32_t(a));
        } else if (key == "amp") {
            ok = Tool_Number(value, 0, 1, &out->amp);
        } else if (key == "env") {
            ok = ParsePair(value, 0, 60, &out->attack, &out->release);
            // ParsePair copies a single value into both, but env=0.1 means a fade-in only, so the
            // copy is undone.
            if (ok && value.find(':') == std::string::npos) out->release = 0;
        } else if (key == "dc") {
            // Only the 16-bit range can be checked yet, since bits= may follow; the tighter test
            // comes after the loop.
            ok = Tool_Whole(value, -32768, 32767, &out->dc);
        } else if (key == "loop") {
            const size_t colon = value.find(':');
            if (colon == std::string::npos) {
                // Without a colon loop_length keeps its default of -1, meaning no length.
                ok = Tool_Number(value, 0, 60, &out->loop);
            } else {
                ok = Tool_Number(value.substr(0, colon), 0, 60, &out->loop) &&
                     Tool_Number(value.substr(colon + 1), 0, 60, &out->loop_length);
            }
        } else {
            *error = "unknown key \"" + key + "\"";
            return false;
        }
        if (!ok) {
            *error = "bad value in \"" + word + "\"";
            return false;
        }
    }
    if (!have_length) {
        *error = "missing len=<seconds>";
        return false;
    }
    const double limit = out->bits == 8 ? 127 : 32767;
    // The range reaches one further below zero: -128..127 for 8 bits, so dc=200 passes above but
    // fails here.
    if (out->dc < -limit - 1 || out->dc > limit) {
        *error = "dc outside the sample range";
        return false;
    }
    // A sound of zero length is exempt, as any start would lie at or past its end.
    if (out->loop >= 0 && out->loop >= out->seconds && out->seconds > 0) {
        *error = "loop start at or past the end";
        return false;
    }
    // The slack absorbs rounding: loop=0.1:0.2 with len=0.3 sums to slightly more than 0.3 in
    // doubles and must still pass.
    if (out->loop_length >= 0 && out->loop + out->loop_length > out->seconds + 1e-9) {
        *error = "loop runs past the end";
        return false;
    }
    return true;
}
