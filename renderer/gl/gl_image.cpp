// Pictures as textures: the image table (pictures found by the name the
// engine uses, wall textures, skins and sky pictures by game path), the
// 32-bit upload with mipmaps, gamma and intensity, the game's palette and the
// console font.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "renderer/gl/gl_local.h"

namespace {

constexpr int kHiresPath = 256;
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;   // GL_TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF;

// The anisotropy of the bound mipmapped texture (only with a driver that
// filters anisotropically: others would refuse the parameter). A software
// rasterizer offers none (Gl_MaxAnisotropy): its anisotropic sampling of
// surfaces seen edge-on, walls and characters' skins alike, costs without
// bound.
void ApplyAnisotropy() {
    if (ref_patch_record.rules.max_anisotropy > 1)
        glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, gl.anisotropy > 1 ? gl.anisotropy : 1.0f);
}
constexpr int kMaxOriginalSide = 32767;

// Reads and decodes a picture file; false when it is missing or damaged.
bool LoadPictureFile(const char* path, PicImage* out) {
    void* data = nullptr;
    const int length = gl.ri.LoadFile(path, &data);
    if (length < 0 || !data) return false;
    const bool ok = Pic_Decode(static_cast<const uint8_t*>(data), length, out);
    gl.ri.FreeFile(data);
    if (!ok) gl.ri.Print(REF_PRINT_ALL, "Bad picture file %s\n", path);
    return ok;
}

// A PNG that gave no pixels: the reader reports the sizes of a picture it
// takes but that is too large, and none for a damaged one.
void BadPng(const char* path, int w, int h) {
    if (w > 0 && h > 0)
        gl.ri.Print(REF_PRINT_ALL, "PNG file too large (%d x %d), the original is kept: %s\n", w, h, path);
    else
        gl.ri.Print(REF_PRINT_ALL, "Bad PNG file: %s\n", path);
}

// A PNG replacement through the patch record's reader.
bool LoadPng(const char* path, PicImage* out) {
    void* data = nullptr;
    const int length = gl.ri.LoadFile(path, &data);
    if (length < 0 || !data) return false;
    const RefPatchSlots& slots = ref_patch_record.slots;
    int w = 0, h = 0;
    uint8_t* pixels = slots.png_read(static_cast<const uint8_t*>(data), length, &w, &h);
    gl.ri.FreeFile(data);
    if (!pixels || w <= 0 || h <= 0) {
        if (pixels) slots.png_free(pixels);
        BadPng(path, w, h);
        return false;
    }
    *out = PicImage{};
    out->width = w;
    out->height = h;
    out->format = PIC_TGA;
    out->rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    slots.png_free(pixels);
    return true;
}

// A picture file, or its high-resolution replacement when the patch
// record's lookup names one (*hires: which it was). A replacement that does
// not load leaves the original.
bool LoadPicture(const char* path, PicImage* out, int* hires = nullptr) {
    if (hires) *hires = 0;
    char replacement[kHiresPath];
    const int state = ref_patch_record.slots.hires_lookup(path, replacement, sizeof replacement, 1);
    replacement[sizeof replacement - 1] = 0;
    if ((state == 1 && LoadPictureFile(replacement, out)) || (state == 2 && LoadPng(replacement, out))) {
        if (hires) *hires = state;
        return true;
    }
    return LoadPictureFile(path, out);
}

bool LoadNamedPicture(const char* name, PicImage* out, int* hires, char* found_path) {
    for (int pass = 0; pass < 2; ++pass) {
        char path[PIC_PATH_SIZE];
        if (!Pic_GamePath(name, path, sizeof(path), pass == 1)) return false;
        if (LoadPicture(path, out, hires)) {
            std::snprintf(found_path, PIC_PATH_SIZE, "%s", path);
            return true;
        }
        if (name[0] == '/' || name[0] == '\\' || Pic_HasExtension(name)) return false;
    }
    return false;
}

// A texture, skin or sky picture by game path: the extension given, or .tga
// then .pcx (file: the path found).
bool LoadImageFile(const char* path, PicImage* out, int* hires, char (&file)[PIC_PATH_SIZE + 8]) {
    if (Pic_HasExtension(path)) {
        snprintf(file, sizeof(file), "%s", path);
        return LoadPicture(file, out, hires);
    }
    for (const char* ext : {".tga", ".pcx"}) {
        snprintf(file, sizeof(file), "%s%s", path, ext);
        if (LoadPicture(file, out, hires)) return true;
    }
    return false;
}

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The size an original file states in its header (PCX or TGA); false when
// the file is missing or the sizes lie outside 1..32767.
bool OriginalSize(const char* path, int* w, int* h) {
    void* data = nullptr;
    const int length = gl.ri.LoadFile(path, &data);
    if (length < 0 || !data) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    bool ok = length >= 16;
    if (ok && p[0] == 0x0A && p[1] == 0x05 && p[2] == 0x01 && p[3] == 0x08) {
        *w = int(Get16(p + 8)) - int(Get16(p + 4)) + 1;
        *h = int(Get16(p + 10)) - int(Get16(p + 6)) + 1;
    } else if (ok) {
        *w = Get16(p + 12);
        *h = Get16(p + 14);
    }
    gl.ri.FreeFile(data);
    return ok && *w >= 1 && *h >= 1 && *w <= kMaxOriginalSide && *h <= kMaxOriginalSide;
}

// A replacement of a wall texture or picture is drawn at its original's
// size, whatever its own.
void KeepOriginalSize(GlImage* image, const char* path) {
    image->hires = 0;
    if (image->kind != IMAGE_WALL && image->kind != IMAGE_FENCE && image->kind != IMAGE_PIC) return;
    int w = 0, h = 0;
    if (!OriginalSize(path, &w, &h)) {
        gl.ri.Print(REF_PRINT_ALL, "hires file missing original: %s\n", path);
        return;
    }
    if (image->width < w || image->height < h)
        gl.ri.Print(REF_PRINT_ALL, "hires file smaller than original: %s\n", path);
    image->width = w;
    image->height = h;
}

// See-through texels of a small picture take the colour of their first
// non-transparent neighbour (above, below, left, right), so that filtering
// at the edges of its shapes does not bleed in the texels' black.
void FillTransparentEdges(const uint8_t* in, int w, int h, std::vector<uint8_t>& out) {
    out.assign(in, in + size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
            if (p[3] != 0) continue;
            const int near[4][2] = {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
            for (const auto& n : near) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const uint8_t* q = &in[(size_t(n[1]) * size_t(w) + size_t(n[0])) * 4];
                if (q[3] == 0) continue;
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[2];
                break;
            }
        }
}

void LoadPalette() {
    // Without the game's palette a grey ramp keeps fills visible.
    for (int i = 0; i < 256; ++i) gl.palette[i * 3] = gl.palette[i * 3 + 1] = gl.palette[i * 3 + 2] = uint8_t(i);
    PicImage pic;
    if (LoadPictureFile(GL_PALETTE_PICTURE, &pic) && pic.has_palette) memcpy(gl.palette, pic.palette, 768);
    memcpy(gl.raw_palette, gl.palette, 768);
}

// An 8 x 8 magenta and black checker: plainly not a texture of the game.
void MakeBuiltinTextures() {
    uint8_t checker[8 * 8 * 4];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = checker + (y * 8 + x) * 4;
            const bool on = ((x / 4) + (y / 4)) & 1;
            p[0] = on ? 255 : 0;
            p[1] = 0;
            p[2] = on ? 255 : 0;
            p[3] = 255;
        }
    gl.checker_texture = Gl_UploadRgba(checker, 8, 8);
    uint8_t dot[16 * 16 * 4];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = dot + (y * 16 + x) * 4;
            const float dx = (float(x) - 7.5f) / 8.0f, dy = (float(y) - 7.5f) / 8.0f;
            const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(a * 255.0f);
        }
    gl.particle_texture = Gl_UploadRgba(dot, 16, 16);
    glBindTexture(GL_TEXTURE_2D, gl.particle_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const uint8_t white[4] = {255, 255, 255, 255};
    gl.white_texture = Gl_UploadRgba(white, 1, 1);
}

// Records are never moved (their addresses are handles): a freed record is
// an empty name, reused here.
GlImage* NewImage(const char* name, IMAGE_KIND kind) {
    GlImage* slot = nullptr;
    for (int i = 0; i < gl.image_count && !slot; ++i)
        if (!gl.images[i].name[0]) slot = &gl.images[i];
    if (!slot) {
        if (gl.image_count >= GL_MAX_IMAGES) {
            gl.ri.Print(REF_PRINT_DEVELOPER, "Image table full: %s\n", name);
            return nullptr;
        }
        slot = &gl.images[gl.image_count++];
    }
    GlImage& image = *slot;
    image = GlImage{};
    snprintf(image.name, sizeof(image.name), "%s", name);
    image.kind = kind;
    image.registration = gl.registration;
    return &image;
}

// The size a picture file's header states (PCX, TGA or PNG); false when it
// is none of them or the sizes lie outside 1..32767.
bool HeaderSize(const uint8_t* p, int length, int* w, int* h) {
    if (length < 24) return false;
    static constexpr uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (!memcmp(p, kPng, 8)) {
        *w = p[16] << 24 | p[17] << 16 | p[18] << 8 | p[19];
        *h = p[20] << 24 | p[21] << 16 | p[22] << 8 | p[23];
    } else if (p[0] == 0x0A && p[1] == 0x05 && p[2] == 0x01 && p[3] == 0x08) {
        *w = int(Get16(p + 8)) - int(Get16(p + 4)) + 1;
        *h = int(Get16(p + 10)) - int(Get16(p + 6)) + 1;
    } else {
        *w = Get16(p + 12);
        *h = Get16(p + 14);
    }
    return *w >= 1 && *h >= 1 && *w <= kMaxOriginalSide && *h <= kMaxOriginalSide;
}

// A wall texture or skin on its way through the library's image worker: the
// main thread only checks that the file is there; the worker looks for its
// replacement, reads the file (and a replacement's original header) and
// decodes it, writing only this record; the main thread uploads the result.
struct PendingImage {
    GlImage* image = nullptr;
    IMAGE_KIND kind = IMAGE_WALL;
    char file[PIC_PATH_SIZE + 8] = "";   // the original's game path
    char source[kHiresPath] = "";        // the file read: the replacement's path when hires
    bool mipmap = true;
    // What the worker calls (copied on the main thread).
    int (*load_file)(const char*, void**) = nullptr;
    void (*free_file)(void*) = nullptr;
    int (*hires_lookup)(const char*, char*, int, int) = nullptr;
    uint8_t* (*png_read)(const uint8_t*, int, int*, int*) = nullptr;
    void (*png_free)(uint8_t*) = nullptr;
    // Worker's results.
    int hires = 0;                       // 0 the original, 1 hires/ file, 2 hires/ PNG
    bool read = false;                   // a file was read
    bool decoded = false;
    int original_w = 0, original_h = 0;  // a replaced wall's original size (0: missing)
    int png_w = 0, png_h = 0;            // the sizes the PNG reader reported
    bool hires_unread = false;           // the replacement was found but could not be read
    char unread[kHiresPath] = "";
    PicImage pic;
};

bool DecodeBytes(PendingImage* p, const uint8_t* bytes, int length) {
    if (p->hires != 2) return Pic_Decode(bytes, length, &p->pic);
    int w = 0, h = 0;
    uint8_t* pixels = p->png_read(bytes, length, &w, &h);
    p->png_w = w;
    p->png_h = h;
    bool ok = false;
    if (pixels && w > 0 && h > 0) {
        p->pic.width = w;
        p->pic.height = h;
        p->pic.format = PIC_TGA;
        p->pic.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
        ok = true;
    }
    if (pixels) p->png_free(pixels);
    return ok;
}

// The size an original's header states, read on the worker.
bool HeaderOfFile(PendingImage* p, const char* path, int* w, int* h) {
    void* data = nullptr;
    const int length = p->load_file(path, &data);
    if (length < 0 || !data) return false;
    const bool ok = HeaderSize(static_cast<const uint8_t*>(data), length, w, h);
    p->free_file(data);
    return ok;
}

void DecodePending(void* arg) {
    auto* p = static_cast<PendingImage*>(arg);
    p->hires = p->hires_lookup(p->file, p->source, sizeof p->source, 1);
    p->source[sizeof p->source - 1] = 0;
    void* data = nullptr;
    int length = -1;
    if (p->hires) {
        length = p->load_file(p->source, &data);
        // Found by the lookup but not read whole (it shrank or vanished).
        p->hires_unread = length < 0 || !data;
        if (p->hires_unread) snprintf(p->unread, sizeof p->unread, "%s", p->source);
    }
    if (!p->hires || length < 0 || !data) {
        p->hires = 0;
        snprintf(p->source, sizeof p->source, "%s", p->file);
        length = p->load_file(p->source, &data);
    }
    p->read = length >= 0 && data;
    if (!p->read) return;
    p->decoded = DecodeBytes(p, static_cast<const uint8_t*>(data), length);
    p->free_file(data);
    if (p->decoded && p->hires && p->kind == IMAGE_WALL &&
        !HeaderOfFile(p, p->file, &p->original_w, &p->original_h))
        p->original_w = p->original_h = 0;
}

void FinishPending(void* arg) {
    std::unique_ptr<PendingImage> p(static_cast<PendingImage*>(arg));
    GlImage* image = p->image;
    image->loading = false;
    const PicImage* pic = &p->pic;
    PicImage original;
    int hires = p->hires;
    if (p->hires_unread) gl.ri.Print(REF_PRINT_ALL, "Couldn't read %s, the original is kept\n", p->unread);
    if (!p->read) {
        // Gone since it was queued.
        gl.ri.Print(REF_PRINT_ALL, "Can't find texture: %s\n", p->file);
        image->placeholder = true;
        image->width = image->height = 64;
        return;
    }
    if (!p->decoded) {
        if (hires == 2) BadPng(p->source, p->png_w, p->png_h);
        else gl.ri.Print(REF_PRINT_ALL, "Bad picture file %s\n", p->source);
        // A broken replacement leaves the original.
        if (!hires || !LoadPictureFile(p->file, &original)) {
            image->placeholder = true;
            image->width = image->height = 64;
            return;
        }
        hires = 0;
        pic = &original;
    }
    Gl_UploadImage(image, pic->rgba.data(), pic->width, pic->height, p->mipmap);
    image->hires = hires;
    image->width = pic->width;
    image->height = pic->height;
    // A replaced wall texture is drawn at its original's size.
    if (hires && (image->kind == IMAGE_WALL || image->kind == IMAGE_FENCE)) {
        if (p->original_w <= 0) {
            gl.ri.Print(REF_PRINT_ALL, "hires file missing original: %s\n", p->file);
            return;
        }
        if (pic->width < p->original_w || pic->height < p->original_h)
            gl.ri.Print(REF_PRINT_ALL, "hires file smaller than original: %s\n", p->file);
        image->width = p->original_w;
        image->height = p->original_h;
    }
}

// Queues a new wall texture or skin on the library's image worker while a
// level registers; null when it is not queued (then it loads as before: a
// missing file, or a ring still full after the finished loads were uploaded).
// The record's sizes and texture come when the main thread uploads it.
GlImage* QueueImage(const char* path, IMAGE_KIND kind) {
    if (!gl.image_queueing || !ref_patch_record.switches.hires || (kind != IMAGE_WALL && kind != IMAGE_SKIN))
        return nullptr;
    // The window keeps answering while the level loads (the events stay
    // queued for the engine).
    SDL_PumpEvents();
    auto p = std::make_unique<PendingImage>();
    bool found = false;
    for (const char* ext : {"", ".tga", ".pcx"}) {
        if (Pic_HasExtension(path) != !ext[0]) continue;
        snprintf(p->file, sizeof p->file, "%s%s", path, ext);
        if ((found = gl.ri.LoadFile(p->file, nullptr) >= 0)) break;
    }
    if (!found) return nullptr;   // missing: the synchronous path names it
    GlImage* image = NewImage(path, kind);
    if (!image) return nullptr;
    image->loading = true;
    const RefPatchSlots& slots = ref_patch_record.slots;
    p->image = image;
    p->kind = kind;
    p->mipmap = true;
    p->load_file = gl.ri.LoadFile;
    p->free_file = gl.ri.FreeFile;
    p->hires_lookup = slots.hires_lookup;
    p->png_read = slots.png_read;
    p->png_free = slots.png_free;
    PendingImage* pending = p.release();
    if (!slots.image_queue(DecodePending, FinishPending, pending)) {
        // Every ring entry busy after the finished ones were uploaded: the
        // record goes back and the renderer loads this one itself.
        delete pending;
        *image = GlImage{};
        return nullptr;
    }
    slots.image_finish();
    return image;
}

// A fence whose columns (top and bottom texel) and rows (left and right
// texel) seldom run solid from edge to edge: at most (w + h) / 16 of them
// with both ends above alpha 31.
bool SparseEdges(const uint8_t* rgba, int w, int h) {
    auto solid = [&](int x, int y) { return rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] > 31; };
    int count = 0;
    for (int x = 0; x < w; ++x) count += solid(x, 0) && solid(x, h - 1);
    for (int y = 0; y < h; ++y) count += solid(0, y) && solid(w - 1, y);
    return count <= (w + h) / 16;
}

int PowerOfTwoBelow(int v, int limit) {
    int p = 1;
    while (p * 2 <= v && p * 2 <= limit) p *= 2;
    return p;
}

// Nearest-texel resampling to the upload size.
void Resample(const uint8_t* in, int w, int h, uint8_t* out, int ow, int oh) {
    for (int y = 0; y < oh; ++y) {
        const int sy = int((int64_t(y) * h) / oh);
        for (int x = 0; x < ow; ++x) {
            const int sx = int((int64_t(x) * w) / ow);
            memcpy(out + (size_t(y) * ow + x) * 4, in + (size_t(sy) * w + sx) * 4, 4);
        }
    }
}

void LoadFont() {
    PicImage pic;
    if (!LoadPictureFile(GL_FONT_PICTURE, &pic)) {
        gl.ri.Print(REF_PRINT_ALL, "Couldn't load %s\n", GL_FONT_PICTURE);
        return;
    }
    gl.font_texture = Gl_UploadRgba(pic.rgba.data(), pic.width, pic.height);
}

}  // namespace

// Gamma table: p = vid_gamma + 0.4 (vid_gamma at least 0.5); identity at p = 1.
// With the library gl_intensity is brought to at most 2 and vid_gamma to at
// least 0.5.
void Gl_BuildGammaTable() {
    if (ref_patch_record.switches.hires && gl.ri.SetVariable) {
        if (gl.cv.intensity && gl.cv.intensity->value > 2) gl.ri.SetVariable("gl_intensity", "2");
        if (gl.cv.gamma && gl.cv.gamma->value < 0.5f) gl.ri.SetVariable("vid_gamma", "0.5");
    }
    float g = gl.cv.gamma ? gl.cv.gamma->value : 0.6f;
    if (g < 0.5f) g = 0.5f;
    const double p = double(g) + 0.4;
    for (int i = 0; i < 256; ++i) {
        if (std::fabs(p - 1.0) < 1e-6) {
            gl.gamma_table[i] = uint8_t(i);
            continue;
        }
        const double v = std::round(255.0 * std::pow((i + 0.5) / 255.5, p));
        gl.gamma_table[i] = uint8_t(std::clamp(v, 0.0, 255.0));
    }
    // The table holds the change: nothing else waits for it.
    if (gl.cv.gamma) gl.cv.gamma->modified = 0;
}

// Intensity (gl_intensity, unless only_gamma) then gamma on R, G, B.
void Gl_ApplyLightScale(uint8_t* rgba, int pixels, bool only_gamma) {
    const float intensity = only_gamma || !gl.cv.intensity ? 1.0f : std::max(gl.cv.intensity->value, 0.25f);
    for (int i = 0; i < pixels; ++i)
        for (int k = 0; k < 3; ++k) {
            uint8_t& c = rgba[size_t(i) * 4 + size_t(k)];
            const int v = std::min(255, int(float(c) * intensity));
            c = gl.gamma_table[v];
        }
}

// 2 x 2 box average; an odd last column or row is dropped.
void Gl_HalveImage(const uint8_t* in, int width, int height, std::vector<uint8_t>& out) {
    const int ow = std::max(1, width / 2), oh = std::max(1, height / 2);
    out.assign(size_t(ow) * size_t(oh) * 4, 0);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int k = 0; k < 4; ++k) {
                const int x0 = std::min(x * 2, width - 1), x1 = std::min(x * 2 + 1, width - 1);
                const int y0 = std::min(y * 2, height - 1), y1 = std::min(y * 2 + 1, height - 1);
                const int sum = in[(size_t(y0) * width + x0) * 4 + k] + in[(size_t(y0) * width + x1) * 4 + k] +
                                in[(size_t(y1) * width + x0) * 4 + k] + in[(size_t(y1) * width + x1) * 4 + k];
                out[(size_t(y) * ow + x) * 4 + k] = uint8_t(sum / 4);
            }
}

namespace {

constexpr int kMaxUploadWidth = 4096;

// A picture whose file lies under "pics/ch" (the crosshairs, which the
// engine names "ch1" and so on) is drawn sharp.
bool SharpPicture(const char* name) {
    char path[PIC_PATH_SIZE];
    return Pic_GamePath(name, path, sizeof path, false) && !strncmp(path, "pics/ch", 7);
}

// Pictures whose colours stay as drawn: the console background and the
// renderer's own font, palette and loading picture.
bool KeepsColours(const char* name) {
    if (name[0] == '/') ++name;
    for (const char* kept : {"pics/conback.tga", GL_FONT_PICTURE, GL_PALETTE_PICTURE, "pics/processing.tga"})
        if (!strcmp(name, kept)) return true;
    return false;
}

}  // namespace

// The 32-bit upload: the transparency mark, the size limit (powers of two
// for mipmapped images unless the driver takes other sizes and the library
// keeps them; at most gl_maxtexsize), light scaling, then level 0 and every
// halved level.
void Gl_UploadImage(GlImage* image, const uint8_t* rgba, int width, int height, bool mipmap) {
    image->transparency = IMAGE_OPAQUE;
    for (int i = 0; i < width * height; ++i)
        if (rgba[size_t(i) * 4 + 3] < 255) {
            image->transparency = IMAGE_HAS_ALPHA;
            break;
        }
    if (image->kind == IMAGE_WALL && image->transparency) image->kind = IMAGE_FENCE;
    if (ref_patch_record.switches.hires && image->kind == IMAGE_FENCE && image->transparency &&
        SparseEdges(rgba, width, height))
        image->transparency = IMAGE_SPARSE_ALPHA;
    std::vector<uint8_t> filled;
    if (ref_patch_record.switches.hires && image->transparency && width < 256 && height < 256) {
        FillTransparentEdges(rgba, width, height, filled);
        rgba = filled.data();
    }
    int limit = gl.cv.maxtexsize ? int(gl.cv.maxtexsize->value) : 1024;
    if (limit < 256) {
        limit = 256;
        // The library raises the variable itself.
        if (ref_patch_record.switches.hires && gl.cv.maxtexsize && gl.ri.SetVariable)
            gl.ri.SetVariable("gl_maxtexsize", "256");
    }
    GLint gl_limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl_limit);
    if (gl_limit > 0 && gl_limit < limit) limit = gl_limit;
    int uw = width, uh = height;
    if (mipmap && !ref_patch_record.switches.keep_npot) {
        uw = PowerOfTwoBelow(width, limit);
        uh = PowerOfTwoBelow(height, limit);
    } else {
        uw = std::min(uw, limit);
        uh = std::min(uh, limit);
    }
    // With the library the width stays at 4096 however large the limit.
    if (ref_patch_record.switches.hires) uw = std::min(uw, kMaxUploadWidth);
    image->upload_width = uw;
    image->upload_height = uh;
    std::vector<uint8_t> level(size_t(uw) * size_t(uh) * 4);
    if (uw == width && uh == height) memcpy(level.data(), rgba, level.size());
    else Resample(rgba, width, height, level.data(), uw, uh);
    // 2-D pictures keep their colours; textures of the world and models get
    // intensity and gamma, sky pictures and effect pictures gamma only (the
    // intensity brightens what the lightmaps darken; effects are not lit).
    // With the library pictures get the gamma too, except the console
    // background and the pictures the renderer keeps as drawn.
    if (image->kind != IMAGE_PIC || (ref_patch_record.switches.hires && !KeepsColours(image->name)))
        Gl_ApplyLightScale(level.data(), uw * uh, !mipmap || image->kind == IMAGE_EFFECT);
    // A picture the library colours as it draws it (the crosshair) is made
    // grey: each texel's brightest channel in all three.
    if (image->kind == IMAGE_PIC && ref_patch_record.rules.grey_picture && ref_patch_record.rules.grey_picture(image->name))
        for (size_t i = 0; i < level.size(); i += 4) level[i] = level[i + 1] = level[i + 2] = std::max({level[i], level[i + 1], level[i + 2]});

    if (!image->texture) glGenTextures(1, &image->texture);
    glBindTexture(GL_TEXTURE_2D, image->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, uw, uh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    if (mipmap && gl.generate_mipmap) {
        gl.generate_mipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else if (mipmap) {
        int w = uw, h = uh, n = 0;
        std::vector<uint8_t> next;
        while (w > 1 || h > 1) {
            Gl_HalveImage(level.data(), w, h, next);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            level.swap(next);
            glTexImage2D(GL_TEXTURE_2D, ++n, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // With the library only the crosshairs stay sharp; scaled HUD and
        // menu pictures are smoothed.
        const GLint filter = image->kind == IMAGE_PIC && SharpPicture(image->name) ? GL_NEAREST : GL_LINEAR;
        const GLint used = image->kind == IMAGE_PIC && !ref_patch_record.switches.hires ? GL_NEAREST : filter;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, used);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, used);
    }
    if (mipmap && gl.anisotropy > 1) ApplyAnisotropy();
    // A smoothed picture's edge repeats its own edge texels, never the border colour.
    const GLint wrap = image->kind == IMAGE_PIC ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// An image by game path (the extension given, or .tga then .pcx). A missing
// or broken file gives the checker, named once in the console.
GlImage* Gl_FindImage(const char* path, IMAGE_KIND kind) {
    if (!path || !path[0] || strlen(path) >= PIC_PATH_SIZE) return nullptr;
    for (int i = 0; i < gl.image_count; ++i)
        if (gl.images[i].kind != IMAGE_PIC && !strcmp(gl.images[i].name, path)) {
            gl.images[i].registration = gl.registration;
            return &gl.images[i];
        }
    if (GlImage* queued = QueueImage(path, kind)) return queued;
    PicImage pic;
    int hires = 0;
    char file[PIC_PATH_SIZE + 8];
    bool found = LoadImageFile(path, &pic, &hires, file);
    char retry[PIC_PATH_SIZE];
    if (!found && ref_patch_record.switches.hires && Gl_TgaRetryName(path, retry, sizeof retry))
        found = LoadImageFile(retry, &pic, &hires, file);
    GlImage* image = NewImage(path, kind);
    if (!image) return nullptr;
    if (!found) {
        // A file there that did not decode was named by its loader already.
        if (gl.ri.LoadFile(file, nullptr) < 0) gl.ri.Print(REF_PRINT_ALL, "Can't find texture: %s\n", path);
        image->placeholder = true;
        image->width = image->height = 64;
        return image;
    }
    image->width = pic.width;
    image->height = pic.height;
    Gl_UploadImage(image, pic.rgba.data(), pic.width, pic.height, kind != IMAGE_SKY);
    if (hires) {
        KeepOriginalSize(image, file);
        image->hires = hires;
    }
    return image;
}

namespace {

// One image's pixels from its files again, under the same record and
// texture name. A texture that is gone now draws as the checker; a picture
// that is gone keeps what it showed (its handle may be held).
void ReloadImage(GlImage& image) {
    PicImage pic;
    int hires = 0;
    char file[PIC_PATH_SIZE + 8] = "";
    bool found = false;
    if (image.kind == IMAGE_PIC) {
        char path[PIC_PATH_SIZE] = "";
        found = LoadNamedPicture(image.name, &pic, &hires, path);
        snprintf(file, sizeof file, "%s", path);
    } else {
        found = LoadImageFile(image.name, &pic, &hires, file);
    }
    if (!found) {
        if (image.kind == IMAGE_PIC) return;
        // Named once: when it goes missing, not at every reload.
        if (!image.placeholder) gl.ri.Print(REF_PRINT_ALL, "Can't find texture: %s\n", image.name);
        if (image.texture) glDeleteTextures(1, &image.texture);
        image.texture = 0;
        image.placeholder = true;
        image.hires = 0;
        image.upload_width = image.upload_height = 0;
        image.width = image.height = 64;
        return;
    }
    // The see-through test of the upload decides again between wall and fence.
    if (image.kind == IMAGE_FENCE) image.kind = IMAGE_WALL;
    image.placeholder = false;
    image.width = pic.width;
    image.height = pic.height;
    Gl_UploadImage(&image, pic.rgba.data(), pic.width, pic.height, image.kind != IMAGE_PIC && image.kind != IMAGE_SKY);
    image.hires = 0;
    if (hires) {
        KeepOriginalSize(&image, file);
        image.hires = hires;
    }
}

}  // namespace

void Gl_ReloadImages() {
    if (!gl.context) return;
    ref_patch_record.slots.image_wait();
    for (int i = 0; i < gl.image_count; ++i) {
        GlImage& image = gl.images[i];
        if (!image.name[0]) continue;
        // A missing picture holds no handle: it is looked for afresh.
        if (image.kind == IMAGE_PIC && !image.texture) {
            image = GlImage{};
            continue;
        }
        ReloadImage(image);
    }
}

GlImage* Gl_FindWallTexture(const char* name) {
    char path[PIC_PATH_SIZE];
    if (snprintf(path, sizeof(path), "textures/%s", name) >= int(sizeof(path))) return nullptr;
    return Gl_FindImage(path, IMAGE_WALL);
}

// "imagelist": upload size and name of every uploaded image.
void Gl_ImageList() {
    static const char kKind[] = " swpy fa";
    int texels = 0, shown = 0;
    for (int i = 0; i < gl.image_count; ++i) {
        const GlImage& im = gl.images[i];
        if (!im.upload_width) continue;
        // With replacements the first column tells them apart instead.
        const char mark = ref_patch_record.switches.hires ? (im.hires ? 'H' : ' ') : kKind[im.kind & 7];
        gl.ri.Print(REF_PRINT_ALL, "%c %4i %4i : %s\n", mark, im.upload_width, im.upload_height, im.name);
        texels += im.upload_width * im.upload_height;
        shown++;
    }
    gl.ri.Print(REF_PRINT_ALL, "%i images, %i texels\n", shown, texels);
}

// Images no level asked for since the last load are freed (pictures stay).
void Gl_FreeUnusedImages() {
    ref_patch_record.slots.image_wait();
    gl.image_queueing = false;
    for (int i = 0; i < gl.image_count; ++i) {
        GlImage& im = gl.images[i];
        if (!im.name[0] || im.kind == IMAGE_PIC || im.kind == IMAGE_EFFECT || im.registration == gl.registration)
            continue;
        if (im.texture) glDeleteTextures(1, &im.texture);
        im = GlImage{};
    }
}

GLuint Gl_UploadRgba(const uint8_t* rgba, int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return texture;
}

void Gl_InitImages() {
    gl.image_count = 0;
    Gl_BuildGammaTable();
    MakeBuiltinTextures();
    LoadPalette();
    LoadFont();
    glGenTextures(1, &gl.raw_texture);
}

void Gl_ShutdownImages() {
    ref_patch_record.slots.image_wait();
    gl.image_queueing = false;
    for (int i = 0; i < gl.image_count; ++i)
        if (gl.images[i].texture) glDeleteTextures(1, &gl.images[i].texture);
    gl.image_count = 0;
    for (GLuint* t : {&gl.font_texture, &gl.raw_texture, &gl.checker_texture, &gl.particle_texture, &gl.white_texture}) {
        if (*t) glDeleteTextures(1, t);
        *t = 0;
    }
}

// Pictures that were missing are looked for again (a new level may bring
// them).
void Gl_FlushMissingImages() {
    // A level begins to register: its wall textures and skins may decode
    // on the library's worker until it ends (Gl_FreeUnusedImages).
    gl.image_queueing = true;
    for (int i = 0; i < gl.image_count; ++i)
        if (gl.images[i].kind == IMAGE_PIC && !gl.images[i].texture) gl.images[i] = GlImage{};
}

const GlImage* Gl_FindPic(const char* name) {
    if (!name || !name[0] || strlen(name) >= PIC_PATH_SIZE) return nullptr;
    for (int i = 0; i < gl.image_count; ++i)
        if (gl.images[i].kind == IMAGE_PIC && !strcmp(gl.images[i].name, name))
            return gl.images[i].texture ? &gl.images[i] : nullptr;
    PicImage pic;
    int hires = 0;
    char file[PIC_PATH_SIZE] = "";
    const bool found = LoadNamedPicture(name, &pic, &hires, file);
    GlImage* record = NewImage(name, IMAGE_PIC);
    if (!record) return nullptr;
    GlImage& image = *record;
    image.width = found ? pic.width : 0;
    image.height = found ? pic.height : 0;
    if (found) Gl_UploadImage(&image, pic.rgba.data(), pic.width, pic.height, false);
    if (found && hires) {
        KeepOriginalSize(&image, file);
        image.hires = hires;
    }
    if (!found) gl.ri.Print(REF_PRINT_DEVELOPER, "Can't find pic: %s\n", name);
    return image.texture ? &image : nullptr;
}

RefImage* Gl_LoadPic(const char* name) {
    return reinterpret_cast<RefImage*>(const_cast<GlImage*>(Gl_FindPic(name)));
}

RefImage* Gl_LoadSkin(const char* name) {
    // Skins are full game paths; a missing one draws as the checker.
    if (!name || !name[0]) return nullptr;
    GlImage* image = Gl_FindImage(name, IMAGE_SKIN);
    return image && !image->placeholder ? reinterpret_cast<RefImage*>(image) : nullptr;
}

void Gl_GetPicSize(int* width, int* height, const char* name) {
    const GlImage* image = Gl_FindPic(name);
    if (width) *width = image ? image->width : 0;
    if (height) *height = image ? image->height : 0;
}

// The drivers that draw on the processor. Their anisotropic filtering costs
// what a surface's slant asks, whatever the level set: a wall seen nearly
// edge-on from close by took minutes of processor time in a single frame.
bool Gl_SoftwareRasterizer() {
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return false;
    for (const char* word : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (strstr(name, word)) return true;
    return false;
}

// The anisotropy the driver offers; none on a software rasterizer.
float Gl_MaxAnisotropy() {
    if (Gl_SoftwareRasterizer()) return 1.0f;
    GLfloat most = 0;
    if (SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic") ||
        SDL_GL_ExtensionSupported("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(kMaxTextureMaxAnisotropy, &most);
    return most > 1 ? most : 1.0f;
}

// A level past the driver's limit takes the limit; one that is not finite,
// or below 2, turns the filtering off.
float Gl_SetAnisotropy(float level) {
    const float most = std::max(ref_patch_record.rules.max_anisotropy, 1.0f);
    gl.anisotropy = std::isfinite(level) && level >= 2 ? std::min(level, most) : 1.0f;
    if (!gl.context || most <= 1) return gl.anisotropy;
    for (int i = 0; i < gl.image_count; ++i) {
        const GlImage& image = gl.images[i];
        if (!image.texture || image.kind == IMAGE_PIC || image.kind == IMAGE_SKY) continue;
        glBindTexture(GL_TEXTURE_2D, image.texture);
        ApplyAnisotropy();
    }
    return gl.anisotropy;
}

// "<name>p1.<ext>" and "<name>p2.<ext>" (the sixth and fifth characters from
// the end) are looked for once more as "<name>.tga".
bool Gl_TgaRetryName(const char* path, char* out, int size) {
    const size_t length = strlen(path);
    if (length <= 6 || path[length - 6] != 'p' || (path[length - 5] != '1' && path[length - 5] != '2')) return false;
    const int n = snprintf(out, size_t(size), "%.*s.tga", int(length - 6), path);
    return n > 0 && n < size;
}
