/*
 * Turns picture names into game paths and picture bytes into RGBA pixels. Two header readers check
 * the dimensions and layout, and the format test, the size query and both decoders all go through
 * them, so they agree on what is accepted. A decoder then checks that enough bytes are there,
 * unpacks them and fills a PicImage. PCX goes through colour indices and a palette, TGA straight
 * to RGBA.
 */
#include "renderer/common/ref_pic.h"
#include "shared/bytes.h"

#include <cstdio>
#include <cstring>

namespace {


struct PcxHeader {
    int width, height;
    // Stored length of a row, which may include padding beyond width.
    int bytes_per_line;
};

// The fields of h are written before the last checks, so they mean something only when this
// returns true.
bool ReadPcxHeader(const uint8_t* data, int length, PcxHeader* h) {
    if (!data || length < PCX_HEADER_SIZE) return false;
    // Manufacturer 10, run-length coding, 8 bits per pixel in one plane.
    if (data[0] != 0x0A || data[2] != 1 || data[3] != 8 || data[65] != 1) return false;
    // Both corners are inclusive: xmin 0 and xmax 319 give a width of 320.
    const int xmin = Le_U16(data + 4), ymin = Le_U16(data + 6), xmax = Le_U16(data + 8), ymax = Le_U16(data + 10);
    if (xmax < xmin || ymax < ymin) return false;
    h->width = xmax - xmin + 1;
    h->height = ymax - ymin + 1;
    h->bytes_per_line = Le_U16(data + 66);
    if (h->width > PIC_MAX_SIDE || h->height > PIC_MAX_SIDE) return false;
    // A stored row shorter than the width would make the row copy in Pic_DecodePcx run past its
    // buffer.
    if (h->bytes_per_line < h->width || h->bytes_per_line > 2 * PIC_MAX_SIDE) return false;
    return true;
}

struct TgaHeader {
    int width, height;
    int type;           // 2 colour, 3 grey, 10 and 11 their run-length forms
    int bytes;          // per pixel
    bool top_down;
    int data_start;
};

bool ReadTgaHeader(const uint8_t* data, int length, TgaHeader* h) {
    if (!data || length < TGA_HEADER_SIZE) return false;
    const int id_length = data[0];
    const int colour_map = data[1];
    h->type = data[2];
    const int bits = data[16];
    // StorePixel has no colour map lookup, so mapped pictures are refused.
    if (colour_map != 0) return false;
    if (h->type == 2 || h->type == 10) {
        if (bits != 24 && bits != 32) return false;
    } else if (h->type == 3 || h->type == 11) {
        if (bits != 8) return false;
    } else {
        return false;
    }
    h->bytes = bits / 8;
    h->width = Le_U16(data + 12);
    h->height = Le_U16(data + 14);
    if (h->width < 1 || h->height < 1 || h->width > PIC_MAX_SIDE || h->height > PIC_MAX_SIDE) return false;
    h->top_down = (data[17] & 0x20) != 0;
    // The id field of 0 to 255 bytes lies between the header and the pixels.
    h->data_start = TGA_HEADER_SIZE + id_length;
    return h->data_start <= length;
}

// Places one pixel by its index in file order, which lets a run cross from one row to the next. In
// a 4 x 3 bottom-up picture index 0 goes to row 2, byte offset 32.
void StorePixel(const TgaHeader& h, const uint8_t* src, int index, uint8_t* rgba) {
    const int row = index / h.width;
    const int x = index % h.width;
    const int y = h.top_down ? row : h.height - 1 - row;
    uint8_t* d = rgba + (size_t(y) * size_t(h.width) + size_t(x)) * 4;
    if (h.bytes == 1) {
        d[0] = d[1] = d[2] = src[0];
        d[3] = 255;
        return;
    }
    // Colour pixels are stored blue, green, red.
    d[0] = src[2];
    d[1] = src[1];
    d[2] = src[0];
    d[3] = h.bytes == 4 ? src[3] : 255;
}

}  // namespace

bool Pic_HasExtension(const char* name) {
    const char* dot = strrchr(name, '.');
    if (!dot) return false;
    const char* slash = strrchr(name, '/');
    const char* back = strrchr(name, '\\');
    if (back > slash) slash = back;
    // The dot must come after the last separator: "old.d/wall" has no extension.
    return !slash || dot > slash;
}

bool Pic_GamePath(const char* name, char* out, int size, bool alternate) {
    if (!name || !name[0] || size <= 0) return false;
    int n;
    if (name[0] == '/' || name[0] == '\\')
        n = snprintf(out, size_t(size), "%s", name + 1);
    else if (Pic_HasExtension(name))
        n = snprintf(out, size_t(size), "pics/%s", name);
    else
        n = snprintf(out, size_t(size), "pics/%s.%s", name, alternate ? "tga" : "pcx");
    // snprintf returns the full length without the terminator, so n equal to size already means a
    // cut path. A name of just "/" gives 0 and is refused too.
    return n > 0 && n < size;
}

// No file passes both tests: byte 2 must be 1 for a PCX but 2, 3, 10 or 11 for a TGA.
PIC_FORMAT Pic_FormatOf(const uint8_t* data, int length) {
    PcxHeader p;
    if (ReadPcxHeader(data, length, &p)) return PIC_PCX;
    TgaHeader t;
    if (ReadTgaHeader(data, length, &t)) return PIC_TGA;
    return PIC_UNKNOWN;
}

// Leaves width and height untouched on failure. Success does not promise that the pixel data is
// complete.
bool Pic_ReadSize(const uint8_t* data, int length, int* width, int* height) {
    PcxHeader p;
    TgaHeader t;
    if (ReadPcxHeader(data, length, &p)) {
        *width = p.width;
        *height = p.height;
        return true;
    }
    if (ReadTgaHeader(data, length, &t)) {
        *width = t.width;
        *height = t.height;
        return true;
    }
    return false;
}

// The palette must hold 256 triples, since an index can be 255, and rgba needs count x 4 bytes.
void Pic_IndicesToRgba(const uint8_t* indices, int count, const uint8_t* palette, int transparent_index,
                       uint8_t* rgba) {
    for (int i = 0; i < count; ++i) {
        const int c = indices[i];
        rgba[i * 4 + 0] = palette[c * 3 + 0];
        rgba[i * 4 + 1] = palette[c * 3 + 1];
        rgba[i * 4 + 2] = palette[c * 3 + 2];
        rgba[i * 4 + 3] = c == transparent_index ? 0 : 255;
    }
}

// Unpacks the runs into full stored rows, cuts the padding off into indices, then colours these
// through the file's palette or the grey ramp.
bool Pic_DecodePcx(const uint8_t* data, int length, PicImage* out) {
    PcxHeader h;
    if (!ReadPcxHeader(data, length, &h)) return false;
    int end = length;
    out->has_palette = false;
    if (length >= PCX_HEADER_SIZE + PCX_PALETTE_TAIL && data[length - PCX_PALETTE_TAIL] == 12) {
        out->has_palette = true;
        memcpy(out->palette, data + length - 768, 768);
        // Stops the run decoder before the marker, so palette bytes are not taken for pixels.
        end = length - PCX_PALETTE_TAIL;
    }
    const long long total = (long long)h.bytes_per_line * h.height;
    // Each pair of bytes gives at most 63 pixels: a file too short for its
    // size is refused before anything is allocated for it.
    if ((long long)(end - PCX_HEADER_SIZE) * 63 < total) return false;
    std::vector<uint8_t> lines(size_t(total), 0);
    long long at = 0;
    int pos = PCX_HEADER_SIZE;
    while (at < total) {
        if (pos >= end) return false;
        const uint8_t b = data[pos++];
        int count = 1;
        uint8_t value = b;
        // With both top bits set, the low six are a count for the next byte: 0xC5 0x20 gives five
        // pixels of 0x20. A count of 0 adds nothing, but pos still moves on, so the loop ends.
        if ((b & 0xC0) == 0xC0) {
            count = b & 0x3F;
            if (pos >= end) return false;
            value = data[pos++];
        }
        // A last run longer than the picture is cut to fit the buffer.
        if (count > total - at) count = int(total - at);
        memset(lines.data() + at, value, size_t(count));
        at += count;
    }
    out->width = h.width;
    out->height = h.height;
    out->format = PIC_PCX;
    out->indices.resize(size_t(h.width) * size_t(h.height));
    // Rows are bytes_per_line apart in lines but width apart in indices.
    for (int y = 0; y < h.height; ++y)
        memcpy(out->indices.data() + size_t(y) * size_t(h.width), lines.data() + size_t(y) * size_t(h.bytes_per_line),
               size_t(h.width));
    if (!out->has_palette) {
        // No palette: a grey ramp keeps the picture visible.
        for (int i = 0; i < 256; ++i) out->palette[i * 3] = out->palette[i * 3 + 1] = out->palette[i * 3 + 2] = uint8_t(i);
    }
    out->rgba.resize(out->indices.size() * 4);
    Pic_IndicesToRgba(out->indices.data(), int(out->indices.size()), out->palette, 255, out->rgba.data());
    return true;
}

bool Pic_DecodeTga(const uint8_t* data, int length, PicImage* out) {
    TgaHeader h;
    if (!ReadTgaHeader(data, length, &h)) return false;
    // Fits an int: both sides are at most 4096, giving at most 16,777,216.
    const int pixels = h.width * h.height;
    int pos = h.data_start;
    if (h.type == 2 || h.type == 3) {
        if ((long long)(length - pos) < (long long)pixels * h.bytes) return false;
    } else if ((long long)(length - pos) * 128 < pixels) {
        return false;   // not even one byte per 128-pixel run
    }
    // Decoding goes into a local buffer, so out stays as it was if the data ends early.
    std::vector<uint8_t> rgba(size_t(pixels) * 4, 0);
    if (h.type == 2 || h.type == 3) {
        for (int i = 0; i < pixels; ++i, pos += h.bytes) StorePixel(h, data + pos, i, rgba.data());
    } else {
        int i = 0;
        while (i < pixels) {
            if (pos >= length) return false;
            const uint8_t packet = data[pos++];
            // The low seven bits hold the count less one: 0x83 repeats one pixel four times, 0x03
            // is followed by four separate pixels.
            int count = (packet & 0x7F) + 1;
            if (count > pixels - i) count = pixels - i;
            if (packet & 0x80) {
                if (pos + h.bytes > length) return false;
                for (int k = 0; k < count; ++k) StorePixel(h, data + pos, i + k, rgba.data());
                pos += h.bytes;
            } else {
                // Tested after the count is cut, so only pixels that belong to the picture have to
                // be in the file.
                if ((long long)pos + (long long)count * h.bytes > length) return false;
                for (int k = 0; k < count; ++k, pos += h.bytes) StorePixel(h, data + pos, i + k, rgba.data());
            }
            i += count;
        }
    }
    out->width = h.width;
    out->height = h.height;
    out->format = PIC_TGA;
    // Clears what an earlier PCX decode into the same PicImage may have left.
    out->indices.clear();
    out->has_palette = false;
    out->rgba.swap(rgba);
    return true;
}

// The chosen decoder reads the header again itself, so it can also be called directly.
bool Pic_Decode(const uint8_t* data, int length, PicImage* out) {
    switch (Pic_FormatOf(data, length)) {
        case PIC_PCX: return Pic_DecodePcx(data, length, out);
        case PIC_TGA: return Pic_DecodeTga(data, length, out);
        default: return false;
    }
}
