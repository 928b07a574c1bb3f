// The sprite writer's data: frames that each name a picture and its size and
// hot spot, and the ".sp2" encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bvmodel {

constexpr int SPRITE_MAX_FRAMES = 32;
constexpr int SPRITE_MAX_SIZE = 1024;
constexpr int SPRITE_NAME_SIZE = 64;

struct SpriteFrame {
    int width;
    int height;
    int origin_x;
    int origin_y;
    std::string picture;
};

struct Sprite {
    std::vector<SpriteFrame> frames;
};

// Reads a sprite description (one `frame W H X Y PICTURE` line per frame);
// false with a message on anything it does not accept.
bool ParseSprite(const std::string& text, Sprite& sprite, std::string& error);
std::vector<uint8_t> EncodeSprite(const Sprite& sprite);

}  // namespace bvmodel
