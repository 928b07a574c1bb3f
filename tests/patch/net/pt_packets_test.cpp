// Compressed blocks and windowed downloads against the stand-in engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/patch/net/pt_fake_engine.h"
#include "patch/net/net_testing.h"

namespace {

// The first message of a transfer: id, chunk field C, sizes S and U, chunk 0.
std::vector<uint8_t> FirstMessage(int id, int c, int s, int u, const std::vector<uint8_t>& data) {
    // The field after the id holds zero or a negative number here: -3 means the client already has
    // 3 * 1024 bytes. The header takes 18 bytes.
    return Bytes().i16(int(data.size())).i32(id).i32(c).i32(s).i32(u).raw(data).b;
}

// The chunk number, 1 or more, sits where the first message has C, and no sizes follow, so the
// header takes 10 bytes.
std::vector<uint8_t> ChunkMessage(int id, int chunk, const std::vector<uint8_t>& data) {
    return Bytes().i16(int(data.size())).i32(id).i32(chunk).raw(data).b;
}

// Cuts the length to what is left, so callers can ask for a full chunk at the end of the data. The
// start must not lie past the end, because the unsigned subtraction would wrap.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
    n = std::min(n, v.size() - at);
    return {v.begin() + long(at), v.begin() + long(at + n)};
}

// Joins in order of arrival, so a match with the file also proves that the pieces came in order.
std::vector<uint8_t> Joined(const std::vector<FakePiece>& pieces) {
    std::vector<uint8_t> all;
    for (const FakePiece& p : pieces) all.insert(all.end(), p.data.begin(), p.data.end());
    return all;
}

// Sends a whole stream as windowed chunks in the given order (chunk 0 is
// always the first message).
void SendStream(const std::vector<uint8_t>& stream, int c, int s, int u, const std::vector<int>& order) {
    // Offsets count within the stream, not the file, which matters for resumed and compressed
    // transfers: chunk 2 starts at byte 2 * PT_XCHUNK of what is sent. The id is 77 to match the
    // fake engine's tag.
    for (int chunk : order) {
        std::vector<uint8_t> m = chunk == 0 ? FirstMessage(77, c, s, u, Slice(stream, 0, PT_XCHUNK))
                                            : ChunkMessage(77, chunk, Slice(stream, size_t(chunk) * PT_XCHUNK, PT_XCHUNK));
        RunExtension(PT_SVC_XDOWNLOAD, m);
    }
}

TEST(CompressedBlock, InnerMessagesParsedAndBrokenBlocksDropped) {
    const std::vector<uint8_t> inner = Bytes().u8(12).u8(2).text("hello").u8(8).b;
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        size_t nested;
        // The numbers are zlib's codes: -5 is Z_BUF_ERROR, for output that does not fit or input
        // that stops early, and -3 is Z_DATA_ERROR.
        const char* printed;
    };
    const Case cases[] = {
        {"small block", RawDeflate(inner), 1, ""},
        // 9000 bytes of output do not fit the 8192-byte buffer in one call.
        {"too large", RawDeflate(std::vector<uint8_t>(9000, 8)), 0, "Packet decompression error (-5)\n"},
        {"not deflate", {0xff, 0xff, 0xff, 0xff}, 0, "Packet decompression error (-3)\n"},
        {"truncated", Slice(RawDeflate(FileBytes(3000)), 0, 40), 0, "Packet decompression error (-5)\n"},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        FakeInstall(e);
        // The block, then one more byte of the outer packet that must stay unread.
        std::vector<uint8_t> m = Bytes().i16(int(c.payload.size())).raw(c.payload).u8(8).b;
        // The position ends just before the extra byte for broken blocks too, so the messages
        // after a dropped block can still be read.
        EXPECT_EQ(RunExtension(PT_SVC_CPACKET, m), int(m.size()) - 1) << c.name;
        // Asserted, because the next check reads the first element.
        ASSERT_EQ(e.nested.size(), c.nested) << c.name;
        if (c.nested) {
            EXPECT_EQ(e.nested[0], inner) << c.name;
        }
        EXPECT_EQ(e.printed, c.printed) << c.name;
    }
}

TEST(CompressedBlock, BadLengthsAndNestingEndTheGame) {
    FakeEngine e;
    FakeInstall(e);
    std::vector<uint8_t> negative = Bytes().i16(-1).b;
    // The fake's abort_game throws FakeAbort, which is how these tests see the game being ended.
    EXPECT_THROW(RunExtension(PT_SVC_CPACKET, negative), FakeAbort);
    // Announces 50 bytes but carries three; the message after it holds only half of the 16-bit
    // length.
    std::vector<uint8_t> past = Bytes().i16(50).raw({1, 2, 3}).b;
    EXPECT_THROW(RunExtension(PT_SVC_CPACKET, past), FakeAbort);
    std::vector<uint8_t> cut = Bytes().u8(1).b;
    EXPECT_THROW(RunExtension(PT_SVC_CPACKET, cut), FakeAbort);
    // A block whose inner messages hold another block.
    const std::vector<uint8_t> inner_block = RawDeflate(Bytes().u8(8).b);
    // When the outer block is parsed, FakeParse meets the inner block's kind and calls
    // Patch_ParseExtension again while the first call is still running. That second entry is what
    // is refused.
    const std::vector<uint8_t> outer_payload =
        RawDeflate(Bytes().u8(PT_SVC_CPACKET).i16(int(inner_block.size())).raw(inner_block).b);
    std::vector<uint8_t> nested = Bytes().i16(int(outer_payload.size())).raw(outer_payload).b;
    EXPECT_THROW(RunExtension(PT_SVC_CPACKET, nested), FakeAbort);
    // The refusal unwound cleanly: a plain block parses afterwards.
    std::vector<uint8_t> plain = Bytes().i16(int(inner_block.size())).raw(inner_block).b;
    // The outer block's contents were recorded before the refusal, so the list is emptied to count
    // only the plain block.
    e.nested.clear();
    RunExtension(PT_SVC_CPACKET, plain);
    EXPECT_EQ(e.nested.size(), 1u);
}

TEST(WindowedDownload, ResumedPlainTransferFeedsNumberedPieces) {
    FakeEngine e;
    FakeInstall(e);
    const std::vector<uint8_t> file = FileBytes(10000);
    // Resuming at 3 * 1024 = 3072 leaves 6928 of the 10000 bytes; Slice trims the larger length
    // asked for.
    const std::vector<uint8_t> stream = Slice(file, 3072, 10000);
    ASSERT_EQ(stream.size(), 6928u);
    // The size sent is that of the whole file, not of the part still to come. Only the first chunk
    // goes out, so the count can be read while the transfer is open: 5 * 1366 = 6830 leaves 98
    // bytes for a sixth.
    SendStream(stream, -3, 10000, 0, {0});
    EXPECT_EQ(Patch_TransferChunkCount(), 6);
    SendStream(stream, -3, 10000, 0, {1, 2, 3, 4, 5});
    // Chunks of 1366 bytes are cut again into pieces of 1024: six whole ones make 6144, and the
    // seventh holds the remaining 784. Numbering starts at 3, after the kilobytes the client
    // already has.
    ASSERT_EQ(e.pieces.size(), 7u);
    for (size_t i = 0; i < e.pieces.size(); ++i) {
        EXPECT_EQ(e.pieces[i].number, 3 + int(i));
        EXPECT_EQ(e.pieces[i].file_size, 10000);
        EXPECT_EQ(e.pieces[i].id, 77);
    }
    EXPECT_EQ(e.pieces.back().length, 784);
    EXPECT_EQ(Joined(e.pieces), stream);
    EXPECT_FALSE(Patch_TransferActive());
}

TEST(WindowedDownload, OutOfOrderChunksWaitForTheGap) {
    FakeEngine e;
    FakeInstall(e);
    const std::vector<uint8_t> file = FileBytes(5000);
    SendStream(file, 0, 5000, 0, {0});
    EXPECT_EQ(e.pieces.size(), 1u);   // 1366 bytes: one whole piece, 342 wait
    SendStream(file, 0, 5000, 0, {2});
    // Chunk 2 is kept but not passed on, since chunk 1 is still missing.
    EXPECT_EQ(e.pieces.size(), 1u);
    SendStream(file, 0, 5000, 0, {1});
    EXPECT_EQ(e.pieces.size(), 4u);   // 3 x 1366 = 4098 bytes in order
    SendStream(file, 0, 5000, 0, {2, 3});   // a repeat is ignored; the last completes
    EXPECT_EQ(Joined(e.pieces), file);
    // Two bytes were left over from the 4098, and the last chunk brings 902, which makes 904.
    EXPECT_EQ(e.pieces.back().length, 5000 - 4 * 1024);
}

TEST(WindowedDownload, CompressedTransferInflatesIntoPieces) {
    FakeEngine e;
    FakeInstall(e);
    const std::vector<uint8_t> file = FileBytes(40000, 7);
    const std::vector<uint8_t> stream = RawDeflate(file);
    // Rounds up, so a part-filled last chunk is counted.
    const int count = int((stream.size() + PT_XCHUNK - 1) / PT_XCHUNK);
    ASSERT_GT(count, 3);
    std::vector<int> order;
    // Everything after chunk 0 arrives backwards, for five chunks 0, 4, 3, 2, 1, so nothing beyond
    // the first can be inflated until chunk 1 comes last.
    for (int i = count - 1; i >= 1; --i) order.push_back(i);
    order.insert(order.begin(), 0);
    SendStream(stream, 0, int(stream.size()), int(file.size()), order);
    EXPECT_EQ(Joined(e.pieces), file);
    // The last piece is left out because it may be shorter. Writing i + 1 also avoids an unsigned
    // wrap when there are no pieces.
    for (size_t i = 0; i + 1 < e.pieces.size(); ++i) EXPECT_EQ(e.pieces[i].length, 1024);
    // Pieces carry the inflated size, not the size of the compressed stream.
    EXPECT_EQ(e.pieces[0].file_size, 40000);
    EXPECT_TRUE(e.download_sizes.empty());
    EXPECT_FALSE(Patch_TransferActive());
}

TEST(WindowedDownload, RefusedAndBrokenTransfersEndTheDownloadQuietly) {
    const std::vector<uint8_t> file = FileBytes(4000, 3);
    const std::vector<uint8_t> stream = RawDeflate(file);
    const std::vector<uint8_t> garbage(PT_XCHUNK, 0xff);
    struct Case {
        const char* name;
        std::vector<uint8_t> first;
        const char* printed;
    };
    // The resume field counts kilobytes: -5 means 5120 bytes, more than the 4000 of the file. In
    // the truncated case the announced stream size is 600 as well, so the single chunk completes
    // the stream although the deflate data has not ended.
    const Case cases[] = {
        {"no size", FirstMessage(77, 0, 0, 0, {}), "Download refused: bad transfer sizes\n"},
        {"negative file size", FirstMessage(77, 0, 100, -1, Slice(file, 0, 100)), "Download refused: bad transfer sizes\n"},
        {"resume past the file", FirstMessage(77, -5, 4000, 0, Slice(file, 0, 100)), "Download refused: bad transfer sizes\n"},
        {"over 64 MiB", FirstMessage(77, 0, 64 * 1024 * 1024 + 1, 0, Slice(file, 0, 1366)),
         "Download refused: bad transfer sizes\n"},
        {"huge resume", FirstMessage(77, -2000000000, 1000, 0, Slice(file, 0, 100)), "Download refused: bad transfer sizes\n"},
        // The stream makes more than the 100 bytes announced.
        {"output past the file", FirstMessage(77, 0, int(stream.size()), 100, Slice(stream, 0, PT_XCHUNK)),
         "Download decompression error (253)\n"},
        {"not deflate", FirstMessage(77, 0, PT_XCHUNK, 5000, garbage), "Download decompression error (253)\n"},
        // A whole stream that ends early: every chunk is in, no end marker.
        {"truncated stream", FirstMessage(77, 0, 600, 4000, Slice(stream, 0, 600)),
         "Download decompression error (253)\n"},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        FakeInstall(e);
        std::vector<uint8_t> m = c.first;
        // A refused message is still read to its end, so parsing could go on behind it.
        EXPECT_EQ(RunExtension(PT_SVC_XDOWNLOAD, m), int(m.size())) << c.name;
        EXPECT_EQ(e.printed, c.printed) << c.name;
        // The engine is told through one download message with size -2, and the game itself goes
        // on.
        EXPECT_EQ(e.download_sizes, std::vector<int>{-2}) << c.name;
        EXPECT_FALSE(Patch_TransferActive()) << c.name;
    }
}

TEST(WindowedDownload, ChunksThatDoNotFitAreIgnored) {
    FakeEngine e;
    FakeInstall(e);
    const std::vector<uint8_t> file = FileBytes(3000);
    SendStream(file, 0, 3000, 0, {0});
    ASSERT_EQ(e.pieces.size(), 1u);
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
    };
    // 3000 bytes make chunks of 1366, 1366 and 268, numbered 0 to 2. Each case breaks one rule:
    // the id, the largest length, the full length of a middle chunk, the highest number, or the
    // exact length of the last chunk.
    const Case cases[] = {
        {"another transfer", ChunkMessage(78, 1, Slice(file, PT_XCHUNK, PT_XCHUNK))},
        {"longer than a chunk", ChunkMessage(77, 1, std::vector<uint8_t>(PT_XCHUNK + 1, 1))},
        {"short middle chunk", ChunkMessage(77, 1, Slice(file, PT_XCHUNK, 100))},
        {"past the last chunk", ChunkMessage(77, 3, Slice(file, 0, 268))},
        {"last chunk too long", ChunkMessage(77, 2, Slice(file, 0, 300))},
    };
    // All cases hit the same open transfer, so each must leave it as it was for the next.
    for (const Case& c : cases) {
        std::vector<uint8_t> m = c.message;
        EXPECT_EQ(RunExtension(PT_SVC_XDOWNLOAD, m), int(m.size())) << c.name;
        EXPECT_EQ(e.pieces.size(), 1u) << c.name;
        EXPECT_TRUE(Patch_TransferActive()) << c.name;
    }
    // The proper chunks 1 and 2 are still accepted, so the bad ones were not marked as received.
    SendStream(file, 0, 3000, 0, {1, 2});
    EXPECT_EQ(Joined(e.pieces), file);
    EXPECT_TRUE(e.printed.empty());
}

TEST(WindowedDownload, LengthPastTheMessageEndsTheGame) {
    FakeEngine e;
    FakeInstall(e);
    // A length that does not fit the message ends the game, unlike a chunk that is read whole but
    // does not fit the transfer.
    std::vector<uint8_t> m = Bytes().i16(500).i32(77).i32(1).raw({1, 2, 3}).b;
    EXPECT_THROW(RunExtension(PT_SVC_XDOWNLOAD, m), FakeAbort);
    std::vector<uint8_t> negative = Bytes().i16(-4).i32(77).i32(1).b;
    EXPECT_THROW(RunExtension(PT_SVC_XDOWNLOAD, negative), FakeAbort);
}

TEST(WindowedDownload, ClosedEngineFileEndsTheTransfer) {
    FakeEngine e;
    FakeInstall(e);
    const std::vector<uint8_t> file = FileBytes(5000);
    e.file_open = false;
    SendStream(file, 0, 5000, 0, {0});
    // The first chunk's whole piece still reaches the parser; the transfer is dropped after it,
    // and chunk 1 then finds nothing to continue.
    EXPECT_EQ(e.pieces.size(), 1u);
    EXPECT_FALSE(Patch_TransferActive());
    SendStream(file, 0, 5000, 0, {1});
    EXPECT_EQ(e.pieces.size(), 1u);
}

}  // namespace
