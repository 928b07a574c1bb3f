// MD4 against the published test vectors, the block checksum and the move
// checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/md4.h"

namespace {

std::string Hex(const uint8_t digest[16]) {
    std::string out;
    // Room for two hex digits and the terminator. The bytes are unsigned, so 0xE0 prints as "e0"
    // with no sign extension to overflow the buffer.
    char two[3];
    for (int i = 0; i < 16; i++) {
        std::snprintf(two, sizeof(two), "%02x", digest[i]);
        out += two;
    }
    return out;
}

// Runs the whole Init, Update, Final sequence on one message. The length comes from size(), so the
// terminator is not hashed and an empty string is a zero-length update.
std::string DigestOf(const std::string& text) {
    Md4Context ctx;
    Md4_Init(&ctx);
    Md4_Update(&ctx, reinterpret_cast<const uint8_t*>(text.data()), static_cast<unsigned>(text.size()));
    uint8_t digest[16];
    Md4_Final(digest, &ctx);
    return Hex(digest);
}

TEST(Md4, PublishedTestVectors) {
    struct Case {
        const char* text;
        const char* digest;
    };
    // The last two cases need a second block for different reasons: 62 bytes fit in one block but
    // leave no room for the padding byte and 8-byte length, while 80 bytes are longer than a block
    // themselves.
    const Case cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DigestOf(c.text), c.digest);
    }
}

TEST(Md4, PiecewiseUpdatesMatchOneUpdate) {
    // Lengths around the 56- and 64-byte padding and block edges.
    std::vector<uint8_t> data(1000);
    // The multiplier is odd, so the values repeat only after 256 bytes. Within that span a
    // dropped, repeated or misplaced byte changes the input.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 31 + 7);
    // 55 is the longest message that pads within one block (55 + 1 + 8 = 64); 56 spills into
    // another. 119 and 120 are the same edge one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        Md4Context whole;
        Md4_Init(&whole);
        Md4_Update(&whole, data.data(), static_cast<unsigned>(length));
        uint8_t expected[16];
        Md4_Final(expected, &whole);
        // A 7-byte piece does not divide 64, so some pieces straddle a block edge. 63 leaves a
        // block one byte short, and 64 hands over full blocks.
        for (size_t split : {size_t{1}, size_t{7}, size_t{63}, size_t{64}}) {
            SCOPED_TRACE(testing::Message() << "length " << length << " split " << split);
            Md4Context parts;
            Md4_Init(&parts);
            for (size_t at = 0; at < length; at += split) {
                // The last piece may be short: length 65 with split 64 gives 64, then 1. Without
                // the minimum, the final read would run past the message.
                const size_t n = std::min(split, length - at);
                Md4_Update(&parts, data.data() + at, static_cast<unsigned>(n));
            }
            uint8_t got[16];
            Md4_Final(got, &parts);
            EXPECT_EQ(Hex(got), Hex(expected));
        }
    }
}

TEST(Md4, FinalClearsTheContext) {
    Md4Context ctx;
    Md4_Init(&ctx);
    Md4_Update(&ctx, reinterpret_cast<const uint8_t*>("abc"), 3);
    uint8_t digest[16];
    Md4_Final(digest, &ctx);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&ctx);
    // Checks the raw object, so it holds whatever fields the context has. The assert stops at the
    // first nonzero byte and prints its offset.
    for (size_t i = 0; i < sizeof(ctx); i++) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(Md4, EncodeDecodeAreLittleEndian) {
    // Each byte of the second word has its top bit set, so a decode that sign-extended bytes would
    // corrupt it. The last argument of both calls counts bytes, not words.
    const uint32_t words[2] = {0x04030201u, 0xA0B0C0D0u};
    uint8_t bytes[8];
    Md4_Encode(bytes, words, 8);
    const uint8_t expected[8] = {1, 2, 3, 4, 0xD0, 0xC0, 0xB0, 0xA0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(bytes[i], expected[i]);
    uint32_t back[2];
    Md4_Decode(back, bytes, 8);
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
}

TEST(Md4, BlockChecksumFoldsTheDigestWords) {
    // The four little-endian digest words are XORed: E0CFD631 ^ 31E96AD1 ^ D7593CB7 ^ C089C0E0 =
    // C6F640B7.
    EXPECT_EQ(Md4_BlockChecksum("", 0), 0xC6F640B7u);      // digest of the empty message
    EXPECT_EQ(Md4_BlockChecksum("abc", 3), 0x5DA10E2Eu);
    // A negative length must act as zero, so the null pointer is never read.
    EXPECT_EQ(Md4_BlockChecksum(nullptr, -5), 0xC6F640B7u);
}

TEST(Md4, MoveChecksumCoversSixtyBytesAndTheKey) {
    std::vector<uint8_t> move(100);
    for (size_t i = 0; i < move.size(); i++) move[i] = static_cast<uint8_t>(i ^ 0x5C);
    const uint8_t base = Com_MoveChecksum(move.data(), 100, 1234, 5678);

    // Both sides compute the same byte; what follows byte 60 does not count.
    EXPECT_EQ(Com_MoveChecksum(move.data(), 100, 1234, 5678), base);
    EXPECT_EQ(Com_MoveChecksum(move.data(), 60, 1234, 5678), base);
    std::vector<uint8_t> tail = move;
    tail[60] ^= 0xFF;
    tail[99] ^= 0xFF;
    EXPECT_EQ(Com_MoveChecksum(tail.data(), 100, 1234, 5678), base);

    // The digest input is exactly the data followed by the key bytes.
    uint8_t work[68];
    // 60 data bytes plus 8 key bytes fill the 68-byte buffer. The move checksum is the low byte of
    // the folded value.
    std::copy(move.begin(), move.begin() + 60, work);
    Com_MoveChecksumKey(1234, 5678, work + 60);
    EXPECT_EQ(base, static_cast<uint8_t>(Md4_BlockChecksum(work, 68) & 0xFF));
    // With a short move the key follows the data directly, at offset 20 and not 60. Bytes from 28
    // on are left over from the previous case and stay outside the hashed length.
    std::copy(move.begin(), move.begin() + 20, work);
    Com_MoveChecksumKey(-1, 0, work + 20);
    EXPECT_EQ(Com_MoveChecksum(move.data(), 20, -1, 0), static_cast<uint8_t>(Md4_BlockChecksum(work, 28) & 0xFF));

    // Every one of the first 60 bytes, the sequence and the second value
    // change the digest input; over many changes the byte must move.
    int changed = 0;
    for (int i = 0; i < 60; i++) {
        std::vector<uint8_t> edited = move;
        edited[static_cast<size_t>(i)] ^= 1;
        // Adds 1 when the checksum differs from the base: 60 single-bit edits here and 40 key
        // changes below. The inputs are fixed, so the count is the same on every run.
        changed += Com_MoveChecksum(edited.data(), 100, 1234, 5678) != base;
    }
    for (int s = 1; s <= 20; s++) {
        changed += Com_MoveChecksum(move.data(), 100, 1234 + s, 5678) != base;
        changed += Com_MoveChecksum(move.data(), 100, 1234, 5678 + s) != base;
    }
    EXPECT_GT(changed, 90);   // of 100; a collision of one byte is 1 in 256

    uint8_t key_a[8], key_b[8];
    Com_MoveChecksumKey(1, 2, key_a);
    Com_MoveChecksumKey(2, 1, key_b);
    // Swapping the two values must change the key, which rules out a symmetric mix such as a plain
    // sum. The vectors make this compare contents, since bare arrays would compare as addresses.
    EXPECT_NE(std::vector<uint8_t>(key_a, key_a + 8), std::vector<uint8_t>(key_b, key_b + 8));

    // Empty or negative lengths use the key alone.
    EXPECT_EQ(Com_MoveChecksum(nullptr, 0, 7, 9), Com_MoveChecksum(move.data(), -3, 7, 9));
}

}  // namespace
