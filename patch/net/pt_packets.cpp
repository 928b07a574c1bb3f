// Compressed blocks (kind 25) and windowed downloads (kind 26). A compressed
// block inflates into a buffer that the engine's parser then reads as ordinary
// server messages. A windowed transfer collects numbered 1366-byte chunks in
// any order, consumes them in order, and feeds the engine's chunked-download
// handler 1024-byte pieces (kind 24) built here, inflating on the way when the
// transfer is compressed. Every length and size is the server's number and is
// checked before anything is read or allocated.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "patch/net/pt_net.h"
#include "patch/net/net_testing.h"
#include "patch/net/pt_net_local.h"

namespace {

constexpr int kSlotBytes = 4 + 1 + PT_XCHUNK;   // request time, received flag, data
constexpr int kPieceHeader = 15;                // kind, length, file size, id, piece number

struct Transfer {
    int count;                     // chunks; 0 = no transfer
    int id;
    bool compressed;
    int64_t stream_size;
    int64_t file_size;
    int64_t produced;              // bytes fed so far (compressed: inflated)
    std::unique_ptr<uint8_t[]> block;   // times, flags, data: one allocation
    int next;                      // first chunk not consumed
    int pending_at;                // offset into the data of the unconsumed stream bytes
    int pending;                   // their count
    int rtt;                       // ms; 0 none measured
    int piece_number;
    int piece_fill;
    uint8_t piece[kPieceHeader + PT_PIECE + 1];
};

Transfer g_xfer{};
z_stream g_block_z{};
bool g_block_z_ready = false;
z_stream g_xfer_z{};
bool g_xfer_z_ready = false;
int g_nested = 0;

int32_t* Times() { return reinterpret_cast<int32_t*>(g_xfer.block.get()); }
uint8_t* Flags() { return g_xfer.block.get() + size_t(g_xfer.count) * 4; }
uint8_t* Data() { return g_xfer.block.get() + size_t(g_xfer.count) * 5; }

int ChunkSize(int chunk) {
    if (chunk < g_xfer.count - 1) return PT_XCHUNK;
    return int(g_xfer.stream_size - int64_t(g_xfer.count - 1) * PT_XCHUNK);
}

// ---- Reading the message ----

int Remaining(const PatchMessage* msg) { return msg->cur_size - msg->read_pos; }

void BadMessage() { Patch_NetEngine().abort_game("CL_ParseServerMessage: Bad server message"); }

int ReadShort(PatchMessage* msg) {
    if (Remaining(msg) < 2) BadMessage();
    const uint8_t* p = msg->data + msg->read_pos;
    msg->read_pos += 2;
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

int ReadLong(PatchMessage* msg) {
    if (Remaining(msg) < 4) BadMessage();
    const uint8_t* p = msg->data + msg->read_pos;
    msg->read_pos += 4;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutShort(uint8_t* p, int v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutLong(uint8_t* p, int v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// Runs the engine's parser over a message we built; nothing after it in the
// outer packet is touched.
struct NestedParse {
    NestedParse() { ++g_nested; }
    ~NestedParse() { --g_nested; }
};

void ParseNested(uint8_t* data, int length) {
    PatchMessage nested{};
    nested.data = data;
    nested.max_size = length;
    nested.cur_size = length;
    nested.read_pos = 0;
    NestedParse guard;
    Patch_NetEngine().parse_nested(reinterpret_cast<SizeBuffer*>(&nested));
}

// ---- Compressed blocks ----

void ParseCompressedBlock(PatchMessage* msg) {
    const int length = ReadShort(msg);
    if (length < 0 || length > Remaining(msg)) BadMessage();
    uint8_t* input = msg->data + msg->read_pos;
    msg->read_pos += length;

    if (!g_block_z_ready) {
        if (inflateInit2(&g_block_z, -MAX_WBITS) != Z_OK) {
            Patch_Printf("Packet decompression error (%d)\n", Z_MEM_ERROR);
            return;
        }
        g_block_z_ready = true;
    }
    inflateReset(&g_block_z);
    static uint8_t output[PT_INFLATE_LIMIT];
    g_block_z.next_in = input;
    g_block_z.avail_in = unsigned(length);
    g_block_z.next_out = output;
    g_block_z.avail_out = sizeof(output);
    const int result = inflate(&g_block_z, Z_FINISH);
    if (result != Z_STREAM_END) {
        Patch_Printf("Packet decompression error (%d)\n", result);
        return;
    }
    // The inner messages are parsed from a copy, so a block inside them
    // cannot overwrite the one being read.
    uint8_t inner[PT_INFLATE_LIMIT];
    const int produced = int(g_block_z.total_out);
    memcpy(inner, output, size_t(produced));
    ParseNested(inner, produced);
}

// ---- Windowed downloads ----

void EndTransfer() {
    g_xfer.block.reset();
    g_xfer.count = 0;
    g_xfer.next = 0;
    g_xfer.pending = 0;
    g_xfer.pending_at = 0;
}

// Ends the engine's download without "File not found.": its old-style
// handler closes the file for any size of -2.
void FailDownload(int code) {
    Patch_Printf("Download decompression error (%d)\n", code);
    uint8_t message[4] = {uint8_t(PT_SVC_DOWNLOAD), 0, 0, 0};
    PutShort(message + 1, -2);
    EndTransfer();
    ParseNested(message, sizeof(message));
}

void RefuseTransfer(const char* why) {
    Patch_Printf("Download refused: %s\n", why);
    uint8_t message[4] = {uint8_t(PT_SVC_DOWNLOAD), 0, 0, 0};
    PutShort(message + 1, -2);
    EndTransfer();
    ParseNested(message, sizeof(message));
}

void StartPiece() {
    g_xfer.piece_fill = 0;
    g_xfer_z.next_out = g_xfer.piece + kPieceHeader;
    g_xfer_z.avail_out = PT_PIECE;
}

// Feeds the piece built so far; false when the transfer ended with it.
bool FeedPiece() {
    uint8_t* p = g_xfer.piece;
    const int length = g_xfer.piece_fill;
    p[0] = uint8_t(PT_SVC_PUSHDOWNLOAD);
    PutShort(p + 1, length);
    PutLong(p + 3, int(g_xfer.file_size));
    PutLong(p + 7, g_xfer.id);
    PutLong(p + 11, g_xfer.piece_number);
    ParseNested(p, length + kPieceHeader);
    g_xfer.piece_number++;
    if (!Patch_NetEngine().download_open()) {
        EndTransfer();
        return false;
    }
    return true;
}

// Consumes the pending stream bytes; false when the transfer ended.
bool ConsumePlain(bool last_chunk) {
    while (g_xfer.pending >= PT_PIECE || (last_chunk && g_xfer.pending > 0)) {
        const int take = g_xfer.pending < PT_PIECE ? g_xfer.pending : PT_PIECE;
        memcpy(g_xfer.piece + kPieceHeader, Data() + g_xfer.pending_at, size_t(take));
        g_xfer.piece_fill = take;
        g_xfer.pending_at += take;
        g_xfer.pending -= take;
        g_xfer.produced += take;
        if (!FeedPiece()) return false;
    }
    if (last_chunk) {
        EndTransfer();
        return false;
    }
    return true;
}

bool ConsumeCompressed(bool last_chunk) {
    g_xfer_z.next_in = Data() + g_xfer.pending_at;
    g_xfer_z.avail_in = unsigned(g_xfer.pending);
    for (;;) {
        const unsigned before_in = g_xfer_z.avail_in;
        const unsigned before_out = g_xfer_z.avail_out;
        const int result = inflate(&g_xfer_z, Z_NO_FLUSH);
        const int made = int(before_out - g_xfer_z.avail_out);
        g_xfer.piece_fill += made;
        g_xfer.produced += made;
        g_xfer.pending_at += int(before_in - g_xfer_z.avail_in);
        g_xfer.pending = int(g_xfer_z.avail_in);
        // A stream that makes more than the file it announced is not that file.
        if ((result < 0 && result != Z_BUF_ERROR) || g_xfer.produced > g_xfer.file_size) {
            FailDownload(PT_ERR_INFLATE);
            return false;
        }
        const bool ended = result == Z_STREAM_END;
        if (ended && g_xfer.produced != g_xfer.file_size) {
            FailDownload(PT_ERR_INFLATE);
            return false;
        }
        if (g_xfer_z.avail_out == 0 || (ended && g_xfer.piece_fill > 0)) {
            if (!FeedPiece()) return false;
            StartPiece();
        }
        if (ended) {
            EndTransfer();
            return false;
        }
        if (made == 0 && g_xfer.pending == 0) break;
        if (made == 0 && before_in == g_xfer_z.avail_in) break;
    }
    if (last_chunk) {   // every byte is in and the stream has not ended
        FailDownload(PT_ERR_INFLATE);
        return false;
    }
    return true;
}

void ConsumeInOrder() {
    while (g_xfer.count > 0 && g_xfer.next < g_xfer.count && Flags()[g_xfer.next]) {
        const int chunk = g_xfer.next;
        const bool last = chunk == g_xfer.count - 1;
        g_xfer.pending += ChunkSize(chunk);
        g_xfer.next = chunk + 1;
        const bool going = g_xfer.compressed ? ConsumeCompressed(last) : ConsumePlain(last);
        if (!going) return;
    }
}

bool StartTransfer(int id, int chunk, int stream_or_file, int file_size) {
    // Sizes in 64 bits: the server's numbers may be anything.
    const int64_t s = stream_or_file;
    const int64_t u = file_size;
    const int64_t held = -int64_t(chunk) * PT_PIECE;
    const bool compressed = u != 0;
    const int64_t whole = compressed ? u : s;
    if (s <= 0 || u < 0 || s > PT_MAX_FILE || u > PT_MAX_FILE || held > whole || (!compressed && held >= s)) {
        RefuseTransfer("bad transfer sizes");
        return false;
    }
    if (!g_xfer_z_ready) {
        if (inflateInit2(&g_xfer_z, -MAX_WBITS) != Z_OK) {
            FailDownload(PT_ERR_NO_STATE);
            return false;
        }
        g_xfer_z_ready = true;
    }
    inflateReset(&g_xfer_z);
    EndTransfer();
    g_xfer.id = id;
    g_xfer.compressed = compressed;
    g_xfer.file_size = whole;
    g_xfer.stream_size = compressed ? s : s - held;
    g_xfer.count = int((g_xfer.stream_size + PT_XCHUNK - 1) / PT_XCHUNK);
    g_xfer.block.reset(new uint8_t[size_t(g_xfer.count) * kSlotBytes]());
    g_xfer.produced = 0;
    g_xfer.piece_number = int(-int64_t(chunk));
    StartPiece();
    return true;
}

void ParseWindowedDownload(PatchMessage* msg) {
    const int length = ReadShort(msg);
    const int id = ReadLong(msg);
    const int chunk_field = ReadLong(msg);
    int stream = 0;
    int file = 0;
    if (chunk_field <= 0) {
        stream = ReadLong(msg);
        file = ReadLong(msg);
    }
    if (length < 0 || length > Remaining(msg)) BadMessage();
    const uint8_t* bytes = msg->data + msg->read_pos;
    msg->read_pos += length;

    if (id != Patch_NetEngine().download_tag()) return;
    if (length > PT_XCHUNK) {
        Patch_DevPrintf("Windowed chunk of %d bytes refused\n", length);
        return;
    }
    int chunk = chunk_field;
    if (chunk_field <= 0) {
        if (!StartTransfer(id, chunk_field, stream, file)) return;
        chunk = 0;
    }
    if (g_xfer.count <= 0 || chunk >= g_xfer.count || Flags()[chunk]) return;
    // A chunk shorter or longer than its place in the stream would shift
    // every byte after it.
    if (length != ChunkSize(chunk)) {
        Patch_DevPrintf("Windowed chunk %d has %d bytes, not %d\n", chunk, length, ChunkSize(chunk));
        return;
    }
    Flags()[chunk] = 1;
    const int asked = Times()[chunk];
    if (asked) g_xfer.rtt = Patch_Now() - asked + 50;
    memcpy(Data() + size_t(chunk) * PT_XCHUNK, bytes, size_t(length));
    ConsumeInOrder();
}

}  // namespace

void Patch_ParseExtension(int kind, SizeBuffer* engine_msg) {
    PatchMessage* msg = reinterpret_cast<PatchMessage*>(engine_msg);
    // Our own messages never nest: a block or transfer inside a block is a
    // server building loops.
    if (g_nested > 0 && (kind == PT_SVC_CPACKET || kind == PT_SVC_XDOWNLOAD)) BadMessage();
    Patch_Connection().library_server = 1;
    if (kind == PT_SVC_CPACKET)
        ParseCompressedBlock(msg);
    else if (kind == PT_SVC_XDOWNLOAD)
        ParseWindowedDownload(msg);
    else
        BadMessage();
}

bool Patch_TransferActive() { return g_xfer.count > 0; }

void Patch_TransferReset() {
    EndTransfer();
    g_xfer.rtt = 0;
}

int Patch_TransferChunkCount() { return g_xfer.count; }
int Patch_RoundTrip() { return g_xfer.rtt; }

PtChunkView Patch_TransferView() {
    if (g_xfer.count <= 0) return {0, nullptr, nullptr};
    return {g_xfer.count, Flags(), Times()};
}

void Patch_PacketsReset() {
    Patch_TransferReset();
    g_nested = 0;
}
