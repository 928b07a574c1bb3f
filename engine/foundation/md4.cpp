// MD4 message digest (RFC 1320) and the checksums built on it.
#include "engine/foundation/md4.h"

#include <cstring>

namespace {

// Turns a run of bytes into a 16-byte digest, and folds that digest into one word or one check
// byte. Input gathers in a context: full 64-byte blocks are mixed into its four state words at
// once, while a remainder waits in its buffer for the next call. Finishing pads the input, appends
// the bit count and writes the state out. A context goes through init, its updates and one final,
// in that order. Words are built from bytes with shifts, so the host's byte order does not matter.
constexpr uint8_t kPadding[64] = {0x80};

constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); }
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
// n must lie in 1 to 31, since shifting a 32-bit value by 32 is undefined; the rounds use 3 to 19.
constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    a = Rotl(a + F(b, c, d) + x, s);
}
inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    a = Rotl(a + G(b, c, d) + x + 0x5A827999u, s);
}
inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s) {
    a = Rotl(a + H(b, c, d) + x + 0x6ED9EBA1u, s);
}

}  // namespace

void Md4_Encode(uint8_t* out, const uint32_t* in, unsigned length) {
    for (unsigned i = 0, j = 0; j + 3 < length; i++, j += 4) {
        out[j] = static_cast<uint8_t>(in[i]);
        out[j + 1] = static_cast<uint8_t>(in[i] >> 8);
        out[j + 2] = static_cast<uint8_t>(in[i] >> 16);
        out[j + 3] = static_cast<uint8_t>(in[i] >> 24);
    }
}

void Md4_Decode(uint32_t* out, const uint8_t* in, unsigned length) {
    for (unsigned i = 0, j = 0; j + 3 < length; i++, j += 4) {
        out[i] = static_cast<uint32_t>(in[j]) | (static_cast<uint32_t>(in[j + 1]) << 8) |
                 (static_cast<uint32_t>(in[j + 2]) << 16) | (static_cast<uint32_t>(in[j + 3]) << 24);
    }
}

void Md4_Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    uint32_t x[16];
    Md4_Decode(x, block, 64);

    // Round 1
    for (int i = 0; i < 16; i += 4) {
        // The arguments rotate instead of the values being moved, so after four steps each
        // variable is back in its first role.
        FF(a, b, c, d, x[i], 3);
        FF(d, a, b, c, x[i + 1], 7);
        FF(c, d, a, b, x[i + 2], 11);
        FF(b, c, d, a, x[i + 3], 19);
    }
    // Round 2
    for (int i = 0; i < 4; i++) {
        GG(a, b, c, d, x[i], 3);
        GG(d, a, b, c, x[i + 4], 5);
        GG(c, d, a, b, x[i + 8], 9);
        GG(b, c, d, a, x[i + 12], 13);
    }
    // Round 3
    constexpr int kOrder[4] = {0, 2, 1, 3};
    // Takes the words as 0 8 4 12, 2 10 6 14, 1 9 5 13, 3 11 7 15.
    for (int i : kOrder) {
        HH(a, b, c, d, x[i], 3);
        HH(d, a, b, c, x[i + 8], 9);
        HH(c, d, a, b, x[i + 4], 11);
        HH(b, c, d, a, x[i + 12], 15);
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof(x));
}

void Md4_Init(Md4Context* ctx) {
    ctx->count[0] = ctx->count[1] = 0;
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xEFCDAB89u;
    ctx->state[2] = 0x98BADCFEu;
    ctx->state[3] = 0x10325476u;
}

void Md4_Update(Md4Context* ctx, const uint8_t* data, unsigned length) {
    // Bytes already waiting in the buffer, worked out before the count grows.
    unsigned index = (ctx->count[0] >> 3) & 0x3F;
    const uint32_t bits_low = static_cast<uint32_t>(length) << 3;
    ctx->count[0] += bits_low;
    // A sum smaller than what was added has wrapped: carry one into the high word.
    if (ctx->count[0] < bits_low) {
        ctx->count[1]++;
    }
    ctx->count[1] += static_cast<uint32_t>(length) >> 29;

    const unsigned part = 64 - index;
    unsigned i = 0;
    // With 60 bytes waiting and 100 new ones, 4 fill the buffer, data[4] to data[67] is mixed
    // straight from the input, and the last 32 wait at the buffer's start.
    if (length >= part) {
        std::memcpy(&ctx->buffer[index], data, part);
        Md4_Transform(ctx->state, ctx->buffer);
        for (i = part; i + 63 < length; i += 64) {
            Md4_Transform(ctx->state, &data[i]);
        }
        index = 0;
    }
    if (length > i) {
        std::memcpy(&ctx->buffer[index], &data[i], length - i);
    }
}

void Md4_Final(uint8_t digest[16], Md4Context* ctx) {
    uint8_t bits[8];
    // Saved first, because the Md4_Update calls below add the padding to the count too.
    Md4_Encode(bits, ctx->count, 8);

    // Pad to 56 bytes mod 64, then the bit count.
    const unsigned index = (ctx->count[0] >> 3) & 0x3F;
    // Takes 53 bytes after 3 waiting ones, but 60 after 60, spilling into a second block. The
    // longest case, 64 after 56, uses the whole of kPadding.
    const unsigned pad_length = index < 56 ? 56 - index : 120 - index;
    Md4_Update(ctx, kPadding, pad_length);
    Md4_Update(ctx, bits, 8);

    Md4_Encode(digest, ctx->state, 16);
    std::memset(ctx, 0, sizeof(*ctx));
}

uint32_t Md4_FinalChecksum(Md4Context* ctx) {
    uint8_t digest[16];
    Md4_Final(digest, ctx);
    uint32_t words[4];
    Md4_Decode(words, digest, 16);
    return words[0] ^ words[1] ^ words[2] ^ words[3];
}

uint32_t Md4_BlockChecksum(const void* data, int length) {
    Md4Context ctx;
    Md4_Init(&ctx);
    if (length > 0) {
        Md4_Update(&ctx, static_cast<const uint8_t*>(data), static_cast<unsigned>(length));
    }
    return Md4_FinalChecksum(&ctx);
}

void Com_MoveChecksumKey(int sequence, int second, uint8_t out[8]) {
    constexpr uint32_t kMask[2] = {0x5EB1A7C3u, 0x2D94F06Bu};
    const uint32_t words[2] = {static_cast<uint32_t>(sequence) ^ kMask[0],
                               static_cast<uint32_t>(second) ^ kMask[1]};
    Md4_Encode(out, words, 8);
}

uint8_t Com_MoveChecksum(const uint8_t* data, int length, int sequence, int second) {
    uint8_t work[MOVE_CHECKSUM_DATA + 8];
    int copied = length < 0 ? 0 : length;
    if (copied > MOVE_CHECKSUM_DATA) {
        copied = MOVE_CHECKSUM_DATA;
    }
    if (copied > 0) {
        std::memcpy(work, data, static_cast<size_t>(copied));
    }
    // The key follows the copied bytes directly: 100 bytes of data give 60 + 8 digested, 10 give
    // 10 + 8.
    Com_MoveChecksumKey(sequence, second, work + copied);
    const uint32_t checksum = Md4_BlockChecksum(work, copied + 8);
    return static_cast<uint8_t>(checksum & 0xFF);
}
