#include "patch/render/pt_jpeg.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Natural (row-major) position of each zig-zag position.
constexpr std::array<uint8_t, 64> MakeZigZag() {
    std::array<uint8_t, 64> order{};
    int x = 0, y = 0;
    for (int k = 0; k < 64; ++k) {
        order[static_cast<size_t>(k)] = static_cast<uint8_t>(y * 8 + x);
        if ((x + y) % 2 == 0) {   // up and to the right
            if (x == 7) ++y;
            else if (y == 0) ++x;
            else --y, ++x;
        } else {                  // down and to the left
            if (y == 7) ++x;
            else if (x == 0) ++y;
            else ++y, --x;
        }
    }
    return order;
}
constexpr std::array<uint8_t, 64> kZigZag = MakeZigZag();
static_assert(kZigZag[2] == 8 && kZigZag[3] == 16 && kZigZag[63] == 63, "zig-zag walk");

// The same walk over a transposed block (position u * 8 + v).
constexpr std::array<uint8_t, 64> MakeTransposed() {
    std::array<uint8_t, 64> order{};
    for (size_t k = 0; k < 64; ++k) order[k] = uint8_t(kZigZag[k] % 8 * 8 + kZigZag[k] / 8);
    return order;
}
constexpr std::array<uint8_t, 64> kZigZagTransposed = MakeTransposed();

// The standard's example tables, row-major.
constexpr uint8_t kLumaBase[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr uint8_t kChromaBase[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// The scale of each output of the factored DCT: 1, then cos(k pi / 16) x
// sqrt(2).
constexpr std::array<double, 8> kAanScale = {1.0,         1.387039845, 1.306562965, 1.175875602,
                                             1.0,         0.785694958, 0.541196100, 0.275899379};

constexpr int kDcSymbols = 12;
constexpr int kAcLimit = 1023;    // coefficient bound that keeps the DC difference within 11 bits
                                  // and AC values within 10

// ---- Output ----------------------------------------------------------------------

bool MemoryPut(JpegOutputStream* stream, const uint8_t* data, int count) {
    auto* m = reinterpret_cast<JpegMemoryStream*>(stream);
    if (count < 0 || m->capacity - m->size < count) return false;
    if (count > 0) std::memcpy(m->buffer + m->size, data, static_cast<size_t>(count));
    m->size += count;
    return true;
}

void Put(JpegEncoder* e, const uint8_t* data, int count) {
    if (e->ok && !e->stream->put(e->stream, data, count)) e->ok = false;
}

void FlushOut(JpegEncoder* e) {
    if (e->out_used > 0) Put(e, e->out, e->out_used);
    e->out_used = 0;
}

// size bits of value (1..27) after those already held (the low bit_count
// bits of bit_buffer). Whole 32-bit words go out at once; only a word
// holding a 0xFF byte goes byte by byte (each such byte takes a zero after
// it).
inline void EmitBits(JpegEncoder* e, uint32_t value, int size) {
    e->bit_buffer = (e->bit_buffer << size) | (value & ((uint32_t(1) << size) - 1));
    e->bit_count += size;
    if (e->bit_count < 32) return;
    e->bit_count -= 32;
    const auto word = static_cast<uint32_t>(e->bit_buffer >> e->bit_count);
    // Room for four bytes and their stuffed zeros.
    if (e->out_used > JPEG_OUT_BUFFER - 8) FlushOut(e);
    uint8_t* out = e->out + e->out_used;
    // A byte of 0xFF shows as a high bit that stays set after adding one to
    // every byte's low seven bits.
    if (((word & 0x7F7F7F7Fu) + 0x01010101u) & word & 0x80808080u) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto byte = static_cast<uint8_t>(word >> shift);
            *out++ = byte;
            if (byte == 0xFF) *out++ = 0;
        }
    } else {
        out[0] = uint8_t(word >> 24);
        out[1] = uint8_t(word >> 16);
        out[2] = uint8_t(word >> 8);
        out[3] = uint8_t(word);
        out += 4;
    }
    e->out_used = int(out - e->out);
}

// The bits left at the end of the scan, padded with ones to a whole byte.
void FlushBits(JpegEncoder* e) {
    const int pad = (8 - e->bit_count % 8) % 8;
    e->bit_buffer = (e->bit_buffer << pad) | ((uint64_t(1) << pad) - 1);
    e->bit_count += pad;
    while (e->bit_count >= 8) {
        e->bit_count -= 8;
        const auto byte = static_cast<uint8_t>(e->bit_buffer >> e->bit_count);
        if (e->out_used > JPEG_OUT_BUFFER - 2) FlushOut(e);
        e->out[e->out_used++] = byte;
        if (byte == 0xFF) e->out[e->out_used++] = 0;
    }
}

// ---- Blocks ---------------------------------------------------------------------------

// One pass of the forward DCT (the factored form of Arai, Agui and
// Nakajima: five multiplications) along k (stride 8) for each of the 8
// lines (stride 1), so that the 8 lines go through the vector unit
// together. Each output u comes out scaled by kAanScale[u] (with 8 for the
// two passes): the quantiser divides that out.
inline void DctPass(float* d) {
    for (int line = 0; line < 8; ++line) {
        const float t0 = d[line] + d[56 + line], t7 = d[line] - d[56 + line];
        const float t1 = d[8 + line] + d[48 + line], t6 = d[8 + line] - d[48 + line];
        const float t2 = d[16 + line] + d[40 + line], t5 = d[16 + line] - d[40 + line];
        const float t3 = d[24 + line] + d[32 + line], t4 = d[24 + line] - d[32 + line];

        const float t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
        d[line] = t10 + t11;
        d[32 + line] = t10 - t11;
        const float z1 = (t12 + t13) * 0.707106781f;
        d[16 + line] = t13 + z1;
        d[48 + line] = t13 - z1;

        const float o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
        const float z5 = (o10 - o12) * 0.382683433f;
        const float z2 = 0.541196100f * o10 + z5;
        const float z4 = 1.306562965f * o12 + z5;
        const float z3 = o11 * 0.707106781f;
        const float z11 = t7 + z3, z13 = t7 - z3;
        d[40 + line] = z13 + z2;
        d[24 + line] = z13 - z2;
        d[8 + line] = z11 + z4;
        d[56 + line] = z11 - z4;
    }
}

// The scaled forward DCT of a block of samples in rows (block[y * 8 + x]):
// down each column, then along each row. The coefficients come out
// transposed: block[u * 8 + v] holds horizontal frequency u, vertical v.
void ForwardDct(float* block) {
    DctPass(block);
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) std::swap(block[a * 8 + b], block[b * 8 + a]);
    DctPass(block);
}

// One bit per non-zero value of a block (bit k for zz[k]).
inline uint64_t NonZeroMask(const int16_t* zz) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t zeros = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + i * 16));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + i * 16 + 8));
        const __m128i eq = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(eq))) << (i * 16);
    }
    return ~zeros;
#else
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k) mask |= uint64_t(zz[k] != 0) << k;
    return mask;
#endif
}

inline int Category(int32_t v) {
    const uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
    return a == 0 ? 0 : 32 - __builtin_clz(a);
}

// A symbol and the value bits after it: counted (pass 1) or coded (pass 2).
template <bool kCounting>
inline void CodeSymbol(JpegEncoder* e, int table, int s, int32_t v, int size) {
    if constexpr (kCounting) {
        ++e->frequency[table][s];
    } else {
        const uint32_t bits = static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((uint32_t(1) << size) - 1);
        EmitBits(e, (uint32_t(e->codes[table][s]) << size) | bits, e->code_sizes[table][s] + size);
    }
}

template <bool kCounting>
inline void CodeDc(JpegEncoder* e, int32_t dc, int component) {
    const int32_t diff = dc - e->last_dc[component];
    e->last_dc[component] = dc;
    const int size = Category(diff);
    CodeSymbol<kCounting>(e, component == 0 ? 0 : 1, size, diff, size);
}

// An AC value at zig-zag position k after the one at last (runs of 16 zeros
// take their own symbol).
template <bool kCounting>
inline void CodeAc(JpegEncoder* e, int table, int k, int last, int32_t v) {
    int run = k - last - 1;
    for (; run > 15; run -= 16) CodeSymbol<kCounting>(e, table, 0xF0, 0, 0);
    const int size = Category(v);
    CodeSymbol<kCounting>(e, table, run * 16 + size, v, size);
}

// Counts (pass 1) or codes (pass 2) one quantised block. The non-zero AC
// values are found through a bit mask, so runs of zeros cost nothing.
template <bool kCounting>
void CodeBlockPass(JpegEncoder* e, const int16_t* zz, int component) {
    const int ac_table = component == 0 ? 2 : 3;
    CodeDc<kCounting>(e, zz[0], component);
    uint64_t nonzero = NonZeroMask(zz) & ~uint64_t(1);
    int last = 0;
    while (nonzero) {
        const int k = __builtin_ctzll(nonzero);
        nonzero &= nonzero - 1;
        CodeAc<kCounting>(e, ac_table, k, last, zz[k]);
        last = k;
    }
    if (last != 63) CodeSymbol<kCounting>(e, ac_table, 0x00, 0, 0);
}

// Transforms and quantises one block of component c at block column bx of
// the row block into zz (zig-zag order). Quantising is a multiplication by
// the reciprocal of the step (the DCT's scale folded in), rounded to the
// nearest (halves up).
void TransformBlock(JpegEncoder* e, int bx, int c, int16_t* zz) {
    const size_t width = size_t(e->aligned_width);
    const uint8_t* plane = e->rows + size_t(c) * 8 * width + size_t(bx) * 8;
    float block[64];
    for (int y = 0; y < 8; ++y) {
        const uint8_t* line = plane + size_t(y) * width;
        for (int x = 0; x < 8; ++x) block[y * 8 + x] = float(int(line[x]) - 128);
    }
    ForwardDct(block);
    const float* scale = e->scale[c == 0 ? 0 : 1];
    // Truncation of a value made positive rounds it.
    constexpr float kBias = 16384.5f;
    constexpr int32_t kUnbias = 16384;
    alignas(16) int16_t rounded[64];
#if defined(__SSE2__)
    const __m128 low = _mm_set1_ps(-float(kAcLimit)), high = _mm_set1_ps(float(kAcLimit));
    const __m128 bias = _mm_set1_ps(kBias);
    const __m128i unbias = _mm_set1_epi32(kUnbias);
    auto quantise4 = [&](int m) {
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(block + m), _mm_loadu_ps(scale + m));
        const __m128 bounded = _mm_min_ps(_mm_max_ps(v, low), high);
        return _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(bounded, bias)), unbias);
    };
    for (int m = 0; m < 64; m += 8)
        _mm_store_si128(reinterpret_cast<__m128i*>(rounded + m), _mm_packs_epi32(quantise4(m), quantise4(m + 4)));
#else
    for (int m = 0; m < 64; ++m) {
        const float v = std::clamp(block[m] * scale[m], -float(kAcLimit), float(kAcLimit));
        rounded[m] = int16_t(int32_t(v + kBias) - kUnbias);
    }
#endif
    for (int k = 0; k < 64; ++k) zz[k] = rounded[kZigZagTransposed[size_t(k)]];
}

// Packed blocks: a count n and n (position, value low, value high) triples
// of the non-zero values, or kDenseBlock and all 64 values (two bytes each)
// when that is shorter.
constexpr uint8_t kDenseBlock = 0xFF;
constexpr size_t kPackedRoom = 1 + 64 * 3;   // a block's list before it is known to be short
constexpr int kSparseMost = 42;              // 1 + 3 x 42 <= 1 + 128

// Room in the store for one more block; false (and the store given up: the
// second pass transforms again) when the memory is not there.
bool KeepRoom(JpegEncoder* e) {
    if (e->kept_capacity - e->kept_size >= kPackedRoom) return true;
    const size_t capacity = e->kept_capacity * 2 + kPackedRoom;
    auto* grown = static_cast<uint8_t*>(std::realloc(e->kept, capacity));
    if (!grown) {
        std::free(e->kept);
        e->kept = nullptr;
        e->kept_size = e->kept_capacity = 0;
        return false;
    }
    e->kept = grown;
    e->kept_capacity = capacity;
    return true;
}

// The first pass over one block: its symbols counted and, while the store
// lasts, its non-zero values kept, all in one walk over them.
void CountAndKeepBlock(JpegEncoder* e, const int16_t* zz, int component) {
    uint8_t* start = e->kept && KeepRoom(e) ? e->kept + e->kept_size : nullptr;
    uint8_t* out = start ? start + 1 : nullptr;
    auto keep = [&out](int k, int16_t v) {
        out[0] = uint8_t(k);
        out[1] = uint8_t(uint16_t(v));
        out[2] = uint8_t(uint16_t(v) >> 8);
        out += 3;
    };
    CodeDc<true>(e, zz[0], component);
    if (out && zz[0]) keep(0, zz[0]);
    const int ac_table = component == 0 ? 2 : 3;
    uint64_t nonzero = NonZeroMask(zz) & ~uint64_t(1);
    int last = 0;
    while (nonzero) {
        const int k = __builtin_ctzll(nonzero);
        nonzero &= nonzero - 1;
        CodeAc<true>(e, ac_table, k, last, zz[k]);
        if (out) keep(k, zz[k]);
        last = k;
    }
    if (last != 63) CodeSymbol<true>(e, ac_table, 0x00, 0, 0);
    if (!start) return;
    const int n = int(out - start - 1) / 3;
    if (n > kSparseMost) {
        out = start;
        *out++ = kDenseBlock;
        for (int k = 0; k < 64; ++k, out += 2) {
            out[0] = uint8_t(uint16_t(zz[k]));
            out[1] = uint8_t(uint16_t(zz[k]) >> 8);
        }
    } else {
        start[0] = uint8_t(n);
    }
    e->kept_size = size_t(out - e->kept);
}

// Codes the next kept block; false when the store runs out (never for a
// store the first pass filled). A sparse block is coded straight from its
// (position, value) list, which runs in zig-zag order.
bool CodeKeptBlock(JpegEncoder* e, int component) {
    if (e->kept_read >= e->kept_size) return false;
    const uint8_t* in = e->kept + e->kept_read;
    const uint8_t* end = e->kept + e->kept_size;
    const int n = *in++;
    if (n == kDenseBlock) {
        if (end - in < 128) return false;
        int16_t zz[64];
        for (int k = 0; k < 64; ++k, in += 2) zz[k] = int16_t(uint16_t(in[0] | in[1] << 8));
        CodeBlockPass<false>(e, zz, component);
        e->kept_read = size_t(in - e->kept);
        return true;
    }
    if (n > 64 || end - in < 3 * n) return false;
    const uint8_t* stop = in + 3 * n;
    int32_t dc = 0;
    if (n > 0 && in[0] == 0) {
        dc = int16_t(uint16_t(in[1] | in[2] << 8));
        in += 3;
    }
    CodeDc<false>(e, dc, component);
    const int ac_table = component == 0 ? 2 : 3;
    int last = 0;
    for (; in < stop; in += 3) {
        const int k = in[0] & 63;
        if (k <= last) return false;
        CodeAc<false>(e, ac_table, k, last, int16_t(uint16_t(in[1] | in[2] << 8)));
        last = k;
    }
    if (last != 63) CodeSymbol<false>(e, ac_table, 0x00, 0, 0);
    e->kept_read = size_t(stop - e->kept);
    return true;
}

// One row of blocks: transformed (and kept) in the first pass, coded from
// what was kept in the second, or transformed again when nothing was kept.
void EncodeRow(JpegEncoder* e) {
    int16_t zz[64];
    const bool from_kept = e->kept && e->pass == JPEG_PASS_CODE;
    for (int bx = 0; bx < e->blocks_per_row; ++bx) {
        for (int c = 0; c < 3; ++c) {
            if (from_kept) {
                if (!CodeKeptBlock(e, c)) {
                    e->ok = false;
                    return;
                }
                continue;
            }
            TransformBlock(e, bx, c, zz);
            if (e->pass == JPEG_PASS_COUNT)
                CountAndKeepBlock(e, zz, c);
            else
                CodeBlockPass<false>(e, zz, c);
        }
    }
}

// ---- Tables -----------------------------------------------------------------------------

// Minimum-redundancy code lengths in place (Moffat and Katajainen): a holds
// n weights in ascending order and gets each item's code length.
void CodeLengths(uint64_t* a, int n) {
    if (n <= 0) return;
    if (n == 1) {
        a[0] = 0;
        return;
    }
    a[0] += a[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = uint64_t(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = uint64_t(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    a[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
    int avail = 1, used = 0, depth = 0;
    root = n - 2;
    int next = n - 1;
    while (avail > 0) {
        while (root >= 0 && a[root] == uint64_t(depth)) {
            ++used;
            --root;
        }
        while (avail > used) {
            a[next--] = uint64_t(depth);
            --avail;
        }
        avail = 2 * used;
        ++depth;
        used = 0;
    }
}

// Counts and symbols of a table built for the counted frequencies.
void BuildTable(JpegEncoder* e, int table, int symbol_range) {
    struct Item {
        uint32_t frequency;
        uint16_t symbol;   // symbol + 1; 0 is the placeholder that keeps the all-ones code free
    };
    std::array<Item, 257> items{};
    int n = 0;
    items[size_t(n++)] = Item{1, 0};
    for (int s = 0; s < symbol_range; ++s)
        if (e->frequency[table][s]) items[size_t(n++)] = Item{e->frequency[table][s], uint16_t(s + 1)};
    std::stable_sort(items.begin(), items.begin() + n,
                     [](const Item& a, const Item& b) { return a.frequency < b.frequency; });

    std::array<uint64_t, 257> lengths{};
    for (int i = 0; i < n; ++i) lengths[size_t(i)] = items[size_t(i)].frequency;
    CodeLengths(lengths.data(), n);

    int count[33] = {};
    for (int i = 0; i < n; ++i) ++count[std::min<uint64_t>(lengths[size_t(i)], 32)];
    if (n > 1) {
        for (int k = 17; k <= 32; ++k) {
            count[16] += count[k];
            count[k] = 0;
        }
        int64_t kraft = 0;
        for (int k = 1; k <= 16; ++k) kraft += int64_t(count[k]) << (16 - k);
        for (; kraft > 65536; --kraft) {
            --count[16];
            int k = 15;
            while (k > 0 && count[k] == 0) --k;
            if (k == 0) break;
            --count[k];
            count[k + 1] += 2;
        }
    }
    for (int k = 16; k > 0; --k)
        if (count[k] > 0) {
            --count[k];
            break;
        }
    e->counts[table][0] = 0;
    for (int k = 1; k <= 16; ++k) e->counts[table][k] = static_cast<uint8_t>(count[k]);
    e->symbol_count[table] = n - 1;
    for (int i = n - 1, out = 0; i >= 1; --i) e->symbols[table][out++] = static_cast<uint8_t>(items[size_t(i)].symbol - 1);
}

// Canonical codes from the counts, shortest first.
void AssignCodes(JpegEncoder* e, int table) {
    std::memset(e->code_sizes[table], 0, sizeof e->code_sizes[table]);
    uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < e->counts[table][length]; ++i) {
            const uint8_t s = e->symbols[table][index++];
            e->codes[table][s] = static_cast<uint16_t>(code++);
            e->code_sizes[table][s] = static_cast<uint8_t>(length);
        }
        code <<= 1;
    }
}

// ---- Headers ---------------------------------------------------------------------------

struct Segment {
    uint8_t bytes[2 + 2 + 17 + 256];
    int used = 0;
    void Byte(int v) { bytes[used++] = static_cast<uint8_t>(v); }
    void Word(int v) {
        Byte(v >> 8);
        Byte(v & 0xFF);
    }
};

void WriteHeaders(JpegEncoder* e) {
    Segment s;
    s.Word(0xFFD8);
    s.Word(0xFFE0);
    s.Word(16);
    for (int c : {0x4A, 0x46, 0x49, 0x46, 0}) s.Byte(c);   // "JFIF" and a zero
    s.Byte(1);
    s.Byte(1);
    s.Byte(0);
    s.Word(1);
    s.Word(1);
    s.Byte(0);
    s.Byte(0);
    Put(e, s.bytes, s.used);
    for (int t = 0; t < 2; ++t) {
        Segment q;
        q.Word(0xFFDB);
        q.Word(67);
        q.Byte(t);
        for (int k = 0; k < 64; ++k) q.Byte(e->quant[t][k]);
        Put(e, q.bytes, q.used);
    }
    Segment f;
    f.Word(0xFFC0);
    f.Word(8 + 3 * 3);
    f.Byte(8);
    f.Word(e->height);
    f.Word(e->width);
    f.Byte(3);
    for (int c = 0; c < 3; ++c) {
        f.Byte(c + 1);
        f.Byte(0x11);
        f.Byte(c == 0 ? 0 : 1);
    }
    Put(e, f.bytes, f.used);
    constexpr struct {
        int table, id;
    } kOrder[] = {{0, 0x00}, {2, 0x10}, {1, 0x01}, {3, 0x11}};
    for (const auto& o : kOrder) {
        Segment h;
        h.Word(0xFFC4);
        h.Word(19 + e->symbol_count[o.table]);
        h.Byte(o.id);
        for (int k = 1; k <= 16; ++k) h.Byte(e->counts[o.table][k]);
        for (int i = 0; i < e->symbol_count[o.table]; ++i) h.Byte(e->symbols[o.table][i]);
        Put(e, h.bytes, h.used);
    }
    Segment sos;
    sos.Word(0xFFDA);
    sos.Word(6 + 2 * 3);
    sos.Byte(3);
    for (int c = 0; c < 3; ++c) {
        sos.Byte(c + 1);
        sos.Byte(c == 0 ? 0x00 : 0x11);
    }
    sos.Byte(0);
    sos.Byte(63);
    sos.Byte(0);
    Put(e, sos.bytes, sos.used);
}

// ---- Passes ----------------------------------------------------------------------------

void ResetPass(JpegEncoder* e) {
    e->bit_buffer = 0;
    e->bit_count = 0;
    e->last_dc[0] = e->last_dc[1] = e->last_dc[2] = 0;
    e->lines_filled = 0;
    e->kept_read = 0;
}

void StartCoding(JpegEncoder* e) {
    for (int t = 0; t < JPEG_TABLES; ++t) AssignCodes(e, t);
    ResetPass(e);
    WriteHeaders(e);
    e->pass = JPEG_PASS_CODE;
}

void FinishPass(JpegEncoder* e) {
    if (e->lines_filled > 0) {
        const size_t width = size_t(e->aligned_width);
        if (!e->kept || e->pass != JPEG_PASS_CODE)
            for (int c = 0; c < 3; ++c) {
                uint8_t* plane = e->rows + size_t(c) * 8 * width;
                const uint8_t* last = plane + size_t(e->lines_filled - 1) * width;
                for (int y = e->lines_filled; y < 8; ++y) std::memcpy(plane + size_t(y) * width, last, width);
            }
        EncodeRow(e);
        e->lines_filled = 0;
    }
    if (e->pass == JPEG_PASS_COUNT) {
        BuildTable(e, 0, kDcSymbols);
        BuildTable(e, 2, 256);
        BuildTable(e, 1, kDcSymbols);
        BuildTable(e, 3, 256);
        StartCoding(e);
        return;
    }
    FlushBits(e);
    FlushOut(e);
    const uint8_t eoi[2] = {0xFF, 0xD9};
    Put(e, eoi, 2);
    e->pass = JPEG_PASS_FINISHED;
}

#if defined(__SSE2__)
// Colour conversion eight pixels at a time, in 8.8 fixed point: each
// sample is taken as s x 256 and each product keeps its high 16 bits (the
// weights are those of the scalar loop below). Returns how many pixels it
// converted: whole spans of 64, the rest is left to the caller.
int ConvertSpans(const uint8_t* rgb, int width, uint8_t* luma, uint8_t* blue, uint8_t* red) {
    constexpr int kSpan = 64;
    alignas(16) uint16_t r[kSpan], g[kSpan], b[kSpan];
    auto weight = [](int w) { return _mm_set1_epi16(int16_t(uint16_t(w))); };
    const __m128i yr = weight(19595), yg = weight(38470), yb = weight(7471);
    const __m128i cbr = weight(11059), cbg = weight(21709), half = weight(32768);
    const __m128i crg = weight(27439), crb = weight(5329);
    const __m128i luma_round = _mm_set1_epi16(128), chroma_base = weight(128 * 256 + 127);
    int x = 0;
    for (; x + kSpan <= width; x += kSpan) {
        const uint8_t* in = rgb + size_t(x) * 3;
        for (int i = 0; i < kSpan; ++i) {
            r[i] = uint16_t(in[i * 3] << 8);
            g[i] = uint16_t(in[i * 3 + 1] << 8);
            b[i] = uint16_t(in[i * 3 + 2] << 8);
        }
        for (int i = 0; i < kSpan; i += 16) {
            __m128i out[3][2];
            for (int h = 0; h < 2; ++h) {
                const __m128i vr = _mm_load_si128(reinterpret_cast<const __m128i*>(r + i + h * 8));
                const __m128i vg = _mm_load_si128(reinterpret_cast<const __m128i*>(g + i + h * 8));
                const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(b + i + h * 8));
                // Every sum stays within 0..65535: the chroma ones after
                // their offset of 128.
                const __m128i y = _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epu16(vr, yr), _mm_mulhi_epu16(vg, yg)),
                                                _mm_mulhi_epu16(vb, yb));
                const __m128i cb = _mm_sub_epi16(_mm_add_epi16(chroma_base, _mm_mulhi_epu16(vb, half)),
                                                 _mm_add_epi16(_mm_mulhi_epu16(vr, cbr), _mm_mulhi_epu16(vg, cbg)));
                const __m128i cr = _mm_sub_epi16(_mm_add_epi16(chroma_base, _mm_mulhi_epu16(vr, half)),
                                                 _mm_add_epi16(_mm_mulhi_epu16(vg, crg), _mm_mulhi_epu16(vb, crb)));
                out[0][h] = _mm_srli_epi16(_mm_add_epi16(y, luma_round), 8);
                out[1][h] = _mm_srli_epi16(cb, 8);
                out[2][h] = _mm_srli_epi16(cr, 8);
            }
            uint8_t* planes[3] = {luma, blue, red};
            for (int p = 0; p < 3; ++p)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[p] + x + i), _mm_packus_epi16(out[p][0], out[p][1]));
        }
    }
    return x;
}
#endif

void LoadRow(JpegEncoder* e, const uint8_t* rgb) {
    // The second pass codes the kept blocks: the pixels are not needed.
    if (e->kept && e->pass == JPEG_PASS_CODE) {
        if (++e->lines_filled == 8) {
            EncodeRow(e);
            e->lines_filled = 0;
        }
        return;
    }
    // Three planes (Y, Cb, Cr) of 8 lines each, so that a block's samples
    // lie together.
    const size_t width = size_t(e->aligned_width);
    uint8_t* luma = e->rows + size_t(e->lines_filled) * width;
    uint8_t* blue = luma + 8 * width;
    uint8_t* red = blue + 8 * width;
    int x = 0;
#if defined(__SSE2__)
    x = ConvertSpans(rgb, e->width, luma, blue, red);
#endif
    // Fixed point with 16 fraction bits; the chroma rounding stays just
    // below a half, so that no sum reaches 256.
    constexpr int32_t kHalf = 1 << 15, kChromaOffset = (128 << 16) + kHalf - 1;
    for (; x < e->width; ++x) {
        const int32_t r = rgb[x * 3], g = rgb[x * 3 + 1], b = rgb[x * 3 + 2];
        luma[x] = static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + kHalf) >> 16);
        blue[x] = static_cast<uint8_t>((32768 * b - 21709 * g - 11059 * r + kChromaOffset) >> 16);
        red[x] = static_cast<uint8_t>((32768 * r - 27439 * g - 5329 * b + kChromaOffset) >> 16);
    }
    for (size_t edge = size_t(e->width); edge < width; ++edge) {
        luma[edge] = luma[edge - 1];
        blue[edge] = blue[edge - 1];
        red[edge] = red[edge - 1];
    }
    if (++e->lines_filled == 8) {
        EncodeRow(e);
        e->lines_filled = 0;
    }
}

}  // namespace

void Jpeg_MemoryStreamInit(JpegMemoryStream* stream, uint8_t* buffer, int32_t capacity) {
    stream->base.put = MemoryPut;
    stream->buffer = buffer;
    stream->capacity = capacity < 0 ? 0 : capacity;
    stream->size = 0;
}

void Jpeg_QuantTable(int quality, bool chrominance, int32_t out[64]) {
    quality = std::clamp(quality, 1, 100);
    const int factor = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const uint8_t* base = chrominance ? kChromaBase : kLumaBase;
    for (int k = 0; k < 64; ++k) out[k] = std::clamp((factor * base[kZigZag[size_t(k)]] + 50) / 100, 1, 255);
}

bool Patch_Jpeg_Begin(JpegOutputStream* stream, JpegEncoder* e, int width, int height, const JpegParams& params) {
    if (!e) return false;
    Patch_Jpeg_Free(e);
    e->ok = false;
    if (!stream || width <= 0 || height <= 0 || width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE) return false;
    if (params.quality < 1 || params.quality > 100 || params.subsampling != 1 || !params.two_pass) return false;
    e->stream = stream;
    e->params = params;
    e->width = width;
    e->height = height;
    e->blocks_per_row = (width + 7) / 8;
    e->aligned_width = e->blocks_per_row * 8;
    e->rows = static_cast<uint8_t*>(std::malloc(size_t(e->aligned_width) * 3 * 8));
    if (!e->rows) return false;
    Jpeg_QuantTable(params.quality, false, e->quant[0]);
    Jpeg_QuantTable(params.quality, !params.same_chroma_table, e->quant[1]);
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 64; ++k) {
            const int m = kZigZagTransposed[size_t(k)];
            const double step = double(e->quant[t][k]) * kAanScale[size_t(m / 8)] * kAanScale[size_t(m % 8)] * 8.0;
            e->scale[t][m] = float(1.0 / step);
        }
    // The packed blocks start at a guess for a rendered frame and grow.
    e->kept_capacity = size_t((height + 7) / 8) * size_t(e->blocks_per_row) * 3 * 24;
    e->kept = static_cast<uint8_t*>(std::malloc(e->kept_capacity));
    if (!e->kept) e->kept_capacity = 0;
    e->kept_size = 0;
    e->kept_read = 0;
    e->out_used = 0;
    std::memset(e->frequency, 0, sizeof e->frequency);
    ResetPass(e);
    e->pass = JPEG_PASS_COUNT;
    e->ok = true;
    return true;
}

bool Patch_Jpeg_ProcessScanline(JpegEncoder* e, const uint8_t* row) {
    if (!e || (e->pass != JPEG_PASS_COUNT && e->pass != JPEG_PASS_CODE)) return false;
    if (!e->ok) return false;
    if (row)
        LoadRow(e, row);
    else
        FinishPass(e);
    return e->ok;
}

void Patch_Jpeg_Free(JpegEncoder* e) {
    if (!e) return;
    std::free(e->rows);
    e->rows = nullptr;
    std::free(e->kept);
    e->kept = nullptr;
    e->kept_size = e->kept_capacity = 0;
    e->pass = JPEG_PASS_NONE;
    e->ok = true;
}

bool Patch_Shot_CompressJpeg(uint8_t* buffer, int height, int* size, int width, const uint8_t* pixels,
                             const JpegParams* params) {
    if (!size) return false;
    const int capacity = *size;
    *size = 0;
    if (!buffer || capacity <= 0 || !pixels || !params) return false;
    JpegMemoryStream stream;
    Jpeg_MemoryStreamInit(&stream, buffer, capacity);
    // The encoder is large: one per call, off the stack.
    auto* e = static_cast<JpegEncoder*>(std::calloc(1, sizeof(JpegEncoder)));
    if (!e) return false;
    bool ok = Patch_Jpeg_Begin(&stream.base, e, width, height, *params);
    const size_t row_bytes = size_t(width) * 3;
    for (int pass = 0; ok && pass < 2; ++pass) {
        for (int r = height - 1; ok && r >= 0; --r) ok = Patch_Jpeg_ProcessScanline(e, pixels + size_t(r) * row_bytes);
        if (ok) ok = Patch_Jpeg_ProcessScanline(e, nullptr);
    }
    ok = ok && e->pass == JPEG_PASS_FINISHED;
    Patch_Jpeg_Free(e);
    std::free(e);
    if (ok) *size = stream.size;
    return ok;
}
