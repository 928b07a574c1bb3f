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
// Writes the 16-byte digest and clears the context.
void Md4_Final(uint8_t digest[16], Md4Context* ctx);
void Md4_Transform(uint32_t state[4], const uint8_t block[64]);
// Lengths are in bytes (a multiple of 4).
void Md4_Encode(uint8_t* out, const uint32_t* in, unsigned length);
void Md4_Decode(uint32_t* out, const uint8_t* in, unsigned length);
// XOR of the four little-endian words of the digest. A negative length
// counts as 0.
uint32_t Md4_BlockChecksum(const void* data, int length);
// Finishes a digest fed piece by piece with Md4_Update and folds it the same
// way: the block checksum of everything added.
uint32_t Md4_FinalChecksum(Md4Context* ctx);

// Check byte of a move packet: the first (at most) 60 bytes of the move data
// followed by the 8 key bytes below, block-checksummed, low 8 bits.
constexpr int MOVE_CHECKSUM_DATA = 60;
// The 8 key bytes client and server both append: the sequence number and
// the second value, each as a little-endian 32-bit word, xor-ed with a fixed
// mask so that neither appears in the digest input as it is.
void Com_MoveChecksumKey(int sequence, int second, uint8_t out[8]);
uint8_t Com_MoveChecksum(const uint8_t* data, int length, int sequence, int second);
