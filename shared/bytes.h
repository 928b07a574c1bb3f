// Little-endian fields of files and messages, read and written byte by byte
// so that alignment and the host's byte order never matter.
#pragma once

#include <bit>
#include <cstdint>

constexpr uint16_t Le_U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
constexpr int16_t Le_I16(const uint8_t* p) { return int16_t(Le_U16(p)); }
constexpr uint32_t Le_U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr int32_t Le_I32(const uint8_t* p) { return int32_t(Le_U32(p)); }
inline float Le_F32(const uint8_t* p) { return std::bit_cast<float>(Le_U32(p)); }

constexpr void Le_PutU16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
constexpr void Le_PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
