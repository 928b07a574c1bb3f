/*
 * Reads light entities out of a map's entity text and works out shadow darkness and minimum shade
 * for entities. The parser pulls tokens one at a time through a shared position, gathers each
 * brace block into a light with defaults, and stores it only once the block has closed. The two
 * shading functions are pure arithmetic and independent of the parser.
 */
#include "renderer/gl/gl_lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxPairs = 64;        // key/value pairs read per entity
constexpr size_t kMaxToken = 255;    // longer texts are cut

// Reads the next token: a quoted text, or one of "{" "}". False at the end
// of the text or on an unterminated quote.
bool NextToken(const char* text, size_t length, size_t& at, std::string& token, bool& quoted) {
    while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) at++;
    if (at >= length || !text[at]) return false;
    token.clear();
    quoted = text[at] == '"';
    if (!quoted) {
        // Outside quotes a token is a single character, so a bare word comes back letter by
        // letter.
        token.push_back(text[at++]);
        return true;
    }
    for (++at; at < length && text[at] != '"'; ++at) {
        if (!text[at]) return false;
        // Excess characters are dropped but still scanned, so the next token starts after the
        // closing quote.
        if (token.size() < kMaxToken) token.push_back(text[at]);
    }
    if (at >= length) return false;
    at++;
    return true;
}

bool ReadVector(const std::string& text, float* v) {
    float x, y, z;
    char extra;
    // The extra %c catches trailing text: "1 2 3 4" converts four items and is refused, while
    // trailing blanks pass.
    if (sscanf(text.c_str(), "%f %f %f %c", &x, &y, &z, &extra) != 3) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return true;
}

}  // namespace

int Gl_ParseLightSources(const char* text, size_t length, GlLightSource* out, int max) {
    int count = 0;
    size_t at = 0;
    std::string token, key;
    bool quoted = false;
    while (count < max && NextToken(text, length, at, token, quoted)) {
        if (quoted || token != "{") continue;
        bool is_light = false, has_origin = false;
        GlLightSource light{{0, 0, 0}, 300, {1, 1, 1}};
        int pairs = 0;
        bool closed = false;
        while (NextToken(text, length, at, token, quoted)) {
            if (!quoted && token == "}") {
                closed = true;
                break;
            }
            key = token;
            // A value that is missing or unquoted leaves closed false, which ends the whole parse;
            // lights already stored are kept.
            if (!NextToken(text, length, at, token, quoted) || !quoted) break;
            // Pairs past the limit are still consumed, so the closing brace is found.
            if (++pairs > kMaxPairs) continue;
            if (key == "classname") is_light = token.rfind("light", 0) == 0;
            else if (key == "origin") has_origin = ReadVector(token, light.origin);
            else if (key == "light") {
                char* end = nullptr;
                const float v = strtof(token.c_str(), &end);
                if (end != token.c_str() && std::isfinite(v) && v > 0 && v < 65536) light.radius = v;
            } else if (key == "_color") {
                float c[3];
                if (ReadVector(token, c) && c[0] >= 0 && c[1] >= 0 && c[2] >= 0) {
                    // Dividing by the largest part keeps only the hue: "2 1 0.5" becomes 1, 0.5,
                    // 0.25. All zeros would divide by zero, so black keeps the white default.
                    const float top = std::max({c[0], c[1], c[2]});
                    if (top > 0)
                        for (int k = 0; k < 3; ++k) light.colour[k] = c[k] / top;
                }
            }
        }
        if (!closed) break;
        if (is_light && has_origin) out[count++] = light;
    }
    return count;
}

float Gl_ShadowAlpha(float height) {
    // The cap holds up to 50 units, where 0.7 - 0.2 = 0.5; at 100 units the result is 0.3.
    const float a = 0.7f - 0.004f * height;
    if (!(a > 0)) return 0;
    return std::min(a, 0.5f);
}

float Gl_ShadeMinimum(float normal_z, bool fullbright, float ambient) {
    // Upward and level normals count alike: 0.6 of ambient, or all of it when fullbright. At
    // normal_z -1 both give 0.1.
    const float v = ((std::min(normal_z, 0.0f) + 1.0f) * (fullbright ? 0.9f : 0.5f) + 0.1f) * ambient;
    return std::min(v, 1.0f);
}
