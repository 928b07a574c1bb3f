// Sprites: a list of frames, each a picture drawn facing the viewer with its
// hot spot on the entity's origin.
#include <sstream>

#include "tools/model/sprite.h"

namespace bvmodel {

namespace {

// Reads a text description into frames, then turns frames into the bytes of a sprite file.
// ParseSprite does the checking and stops at the first bad line. EncodeSprite writes what it is
// given and relies on those checks, above all on the length of the name.
constexpr uint32_t SPRITE_MAGIC = 0x32535642;   // "BVS2"
constexpr uint32_t SPRITE_VERSION = 2;

void Put(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // The lowest byte goes first on every host, so SPRITE_MAGIC is written as 42 56 53 32.
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// A picture path inside the game folder: no "..", no leading slash, no
// colon or backslash, no control characters.
bool SafePath(const std::string& p) {
    // A name of 64 characters is already too long, since the encoder needs room for a closing
    // zero.
    if (p.empty() || p.size() >= SPRITE_NAME_SIZE || p[0] == '/' || p.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : p) {
        if (static_cast<unsigned char>(c) < 32 || c == ':' || c == '\\') {
            return false;
        }
    }
    return true;
}

}  // namespace

// Appends to sprite.frames without clearing it, so frames read before a bad line are still there
// after false.
bool ParseSprite(const std::string& text, Sprite& sprite, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        if (word != "frame") {
            error = "line " + std::to_string(number) + ": unknown command '" + word + "'";
            return false;
        }
        SpriteFrame f{};
        std::string extra;
        // A word after PICTURE is an error, so a picture name cannot hold a space.
        if (!(words >> f.width >> f.height >> f.origin_x >> f.origin_y >> f.picture) || (words >> extra)) {
            error = "line " + std::to_string(number) + ": frame takes W H X Y PICTURE";
            return false;
        }
        if (f.width < 1 || f.width > SPRITE_MAX_SIZE || f.height < 1 || f.height > SPRITE_MAX_SIZE) {
            error = "line " + std::to_string(number) + ": size outside 1.." + std::to_string(SPRITE_MAX_SIZE);
            return false;
        }
        if (!SafePath(f.picture)) {
            error = "line " + std::to_string(number) + ": bad picture name '" + f.picture + "'";
            return false;
        }
        if (static_cast<int>(sprite.frames.size()) >= SPRITE_MAX_FRAMES) {
            error = "more than " + std::to_string(SPRITE_MAX_FRAMES) + " frames";
            return false;
        }
        sprite.frames.push_back(f);
    }
    if (sprite.frames.empty()) {
        error = "no frame";
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodeSprite(const Sprite& sprite) {
    std::vector<uint8_t> out;
    Put(out, SPRITE_MAGIC);
    Put(out, SPRITE_VERSION);
    Put(out, static_cast<uint32_t>(sprite.frames.size()));
    for (const SpriteFrame& f : sprite.frames) {
        Put(out, static_cast<uint32_t>(f.width));
        Put(out, static_cast<uint32_t>(f.height));
        // A negative origin wraps to two's complement: -8 is written as F8 FF FF FF.
        Put(out, static_cast<uint32_t>(f.origin_x));
        Put(out, static_cast<uint32_t>(f.origin_y));
        std::string name = f.picture;
        // Zero padding keeps each frame at 80 bytes, so two frames give 12 + 160 = 172 bytes.
        name.resize(SPRITE_NAME_SIZE, '\0');
        out.insert(out.end(), name.begin(), name.end());
    }
    return out;
}

}  // namespace bvmodel
