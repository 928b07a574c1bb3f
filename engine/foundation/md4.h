// MD4 digest, the block checksum built on it, and the move checksum.
#pragma once

#include <cstdint>

struct Md4Context {
    uint32_t state[4];
    uint32_t count[2];   // bit count, low word first
    uint8_t buffer[64];
};

void Md4_Init(Md4Context* ctx);
void Md4_Update(Md4Context* ctx, const uint8_t* data, unsigned length);
void Md4_Final(uint8_t digest[16], Md4Context* ctx);
void Md4_Transform(uint32_t state[4], const uint8_t block[64]);
void Md4_Encode(uint8_t* out, const uint32_t* in, unsigned length);
void Md4_Decode(uint32_t* out, const uint8_t* in, unsigned length);
uint32_t Md4_BlockChecksum(const void* data, int length);
uint8_t Com_MoveChecksum(const uint8_t* data, int length, int sequence, int second);
