/*
 * Takes over four steps of the renderer's screenshot: making the folder, naming the file, drawing
 * the frame to be captured and writing the picture. Patch_Shot_Install puts the four functions
 * into the renderer's slots. They keep no state between calls: settings come from the console
 * variables each time, so a change counts from the next shot. The write step takes the picture's
 * size from the header in the buffer, packs the pixels in memory and opens the file only once the
 * packed picture is ready.
 */
#include "patch/render/pt_shot.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "shared/client_state.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/render/pt_jpeg.h"
#include "shared/config_strings.h"

namespace {

constexpr int kHeader = 18;
// A TGA packet keeps its length less one in seven bits, so 128 pixels is the most it can hold.
constexpr int kMaxPacket = 128;
constexpr int kWorldModel = CONFIG_MODELS + 1;

float VarValue(PATCH_VAR which, float fallback) {
    const ConsoleVariable* var = Patch_Var(which);
    return var ? var->value : fallback;
}

ConsoleVariable* Engine(const char* name) {
    const PatchRecord* r = Patch_Engine();
    return r && r->services.Cvar_Find ? r->services.Cvar_Find(name) : nullptr;
}

// Puts `hand` and `crosshair` back to the values of their texts when it goes,
// whether the drawing finished or an engine error unwound it.
struct GunSettingsGuard {
    // Both stay null unless "nogun" was asked for, and then the destructor changes nothing.
    ConsoleVariable* hand = nullptr;
    ConsoleVariable* crosshair = nullptr;
    ~GunSettingsGuard() {
        for (ConsoleVariable* var : {hand, crosshair})
            if (var) var->value = var->text ? static_cast<float>(std::atof(var->text)) : 0.0f;
    }
};

bool CaptureAllowed() {
    if (!Patch_Engine() || !Patch_Engine()->state.cls) return false;
    const ClientSession& cls = *Patch_Engine()->state.cls;
    return cls.state == CONN_ACTIVE && cls.key_dest != KEYDEST_MENU;
}

bool SamePixel(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

void Append(std::vector<uint8_t>* out, const uint8_t* data, size_t count) { out->insert(out->end(), data, data + count); }

// The worst a baseline block can cost: every coefficient with a 16-bit code
// and its value bits, every byte stuffed; three components, plus the headers
// and tables.
size_t WorstJpegSize(int width, int height) {
    // A started block counts as a whole one. kBlockBytes is (27 + 63 * 26 + 7) / 8 * 2 = 418, so
    // 640x480 gives 4800 blocks and 4800 * 3 * 418 + 4096 = 6023296 bytes, against 921600 raw.
    const size_t blocks = size_t((width + 7) / 8) * size_t((height + 7) / 8);
    constexpr size_t kBlockBytes = ((16 + 11) + 63 * (16 + 10) + 7) / 8 * 2;
    return blocks * 3 * kBlockBytes + 4096;
}

bool WriteAll(FILE* f, const uint8_t* data, size_t count) { return count == 0 || std::fwrite(data, 1, count, f) == count; }

}  // namespace

void Patch_Shot_Install(RefPatchRecord* renderer) {
    RefPatchSlots& s = renderer->slots;
    s.shot_make_folder = Patch_Fs_CreatePathDir;
    s.shot_make_name = Patch_Shot_MakeName;
    s.shot_capture = Patch_Shot_Capture;
    s.shot_write = Patch_Shot_Write;
}

void Patch_Shot_Capture(int count, const char* const* args) {
    if (!CaptureAllowed()) return;
    bool nomsg = false, nogun = false, nohud = false;
    for (int i = 0; i < count && args && args[i] && args[i][0]; ++i) {
        if (!strcasecmp(args[i], "nomsg")) nomsg = true;
        else if (!strcasecmp(args[i], "nogun")) nogun = true;
        else if (!strcasecmp(args[i], "nohud")) nohud = true;
    }
    // Without a known option the frame is not drawn again.
    if (!nomsg && !nogun && !nohud) return;
    const auto draw = Patch_Engine()->screen.Scr_DrawCaptureFrame;
    if (!draw) return;
    GunSettingsGuard guard;
    if (nogun) {
        guard.hand = Engine("hand");
        guard.crosshair = Engine("crosshair");
        // Only the number is changed, never the text, because the guard restores the number from
        // the text.
        if (guard.hand) guard.hand->value = 2;
        if (guard.crosshair) guard.crosshair->value = 0;
    }
    draw(nohud ? 0 : 1, nomsg ? 0 : 1);
}

bool Patch_Shot_MapName(const char* model, char* out, int size) {
    if (!out || size <= 0) return false;
    out[0] = 0;
    if (!model || std::strncmp(model, "maps/", 5) != 0) return false;
    const char* name = model + 5;
    const char* dot = std::strrchr(name, '.');
    // A name without an extension, or with nothing before it, is refused.
    if (!dot || dot == name) return false;
    const size_t length = size_t(dot - name);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        // A slash or a further dot fails here too, so "maps/q2dm1.bsp" gives "q2dm1" while
        // "maps/a/b.bsp" gives nothing.
        if (!plain) return false;
    }
    const size_t kept = std::min(length, size_t(size - 1));
    std::memcpy(out, name, kept);
    out[kept] = 0;
    return kept > 0;
}

void Patch_Shot_MakeName(char* path, int size) {
    if (!path || size <= 0) return;
    const int length = int(strnlen(path, size_t(size)));
    // No terminator within size: the path is left as it is.
    if (length >= size) return;
    if (VarValue(PATCH_VAR_SCREENSHOT_QUALITY, 0) > 0) {
        char* dot = std::strrchr(path, '.');
        // A dot followed by a slash belongs to a folder, not to the extension. The dot, three
        // letters and the terminator must fit: with the dot at 20, size must be at least 25.
        if (dot && !std::strchr(dot, '/') && (dot - path) + 4 < size) std::snprintf(dot + 1, 4, "jpg");
    }
    if (VarValue(PATCH_VAR_SCREENSHOT_NAME, 0) == 0 || !Patch_Engine() || !Patch_Engine()->state.cl || !Patch_Engine()->state.cls) return;
    if (Patch_Engine()->state.cls->key_dest == KEYDEST_MENU) return;
    char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    const int tail_at = int(base - path) + PT_SHOT_PREFIX_LENGTH;
    if (tail_at > int(std::strlen(path))) return;
    // The tail is copied out because the new name is printed over the same buffer. For
    // "bramvel07.jpg" it is "07.jpg"; one of 32 characters or more leaves the name alone.
    char tail[32];
    if (std::snprintf(tail, sizeof tail, "%s", path + tail_at) >= int(sizeof tail)) return;
    // The room for the map name: what is left after the folder, the "-" and
    // the number and extension.
    const int room = size - int(base - path) - 1 - int(std::strlen(tail));
    // The room includes the terminator, so 2 is one letter. With size 128, the name at 20 and a
    // tail of 6 it is 128 - 20 - 1 - 6 = 101, which the 64-byte map buffer then limits.
    if (room < 2) return;
    char map[64];
    const char* model = Patch_Engine()->state.cl->config_strings[kWorldModel];
    char bounded[CONFIGSTRING_SIZE];
    std::snprintf(bounded, sizeof bounded, "%.*s", int(sizeof bounded - 1), model);
    if (!Patch_Shot_MapName(bounded, map, std::min(int(sizeof map), room))) return;
    std::snprintf(base, size_t(size - (base - path)), "%s-%s", map, tail);
}

void Patch_Shot_WriteTgaRle(uint8_t* pixels, int count, std::vector<uint8_t>* out) {
    if (!pixels || count <= 0 || !out) return;
    // The whole buffer is swapped before packing starts and stays B, G, R afterwards; a second
    // call on it would swap it back.
    for (int i = 0; i < count; ++i) std::swap(pixels[i * 3], pixels[i * 3 + 2]);
    int i = 0;
    while (i < count) {
        const uint8_t* first = pixels + size_t(i) * 3;
        int run = 1;
        while (i + run < count && run < kMaxPacket && SamePixel(pixels + size_t(i + run) * 3, first)) ++run;
        if (run >= 2) {
            // The high bit marks a repeated pixel: a run of 5 is stored as 132, a run of 128 as
            // 255.
            out->push_back(uint8_t(128 + run - 1));
            Append(out, first, 3);
            i += run;
            continue;
        }
        int raw = 0;
        while (i + raw < count && raw < kMaxPacket) {
            const int at = i + raw;
            // Literal pixels stop just before the next equal pair, so A B C C C becomes a literal
            // packet of 2 and a run of 3. The first pixel cannot stop it, as its run was found to
            // be 1, so raw is at least 1.
            if (at + 1 < count && SamePixel(pixels + size_t(at) * 3, pixels + size_t(at + 1) * 3)) break;
            ++raw;
        }
        out->push_back(uint8_t(raw - 1));
        Append(out, first, size_t(raw) * 3);
        i += raw;
    }
}

int Patch_Shot_Write(uint8_t* data, int length, const char* path) {
    if (!data || length < kHeader || !path) return 0;
    const int width = data[12] | (data[13] << 8);
    const int height = data[14] | (data[15] << 8);
    const size_t pixels = size_t(width) * size_t(height);
    // The header's size must be covered by the bytes that follow it, or packing would read past
    // the buffer.
    if (width <= 0 || height <= 0 || pixels * 3 > size_t(length - kHeader)) return 0;
    const int quality = static_cast<int>(VarValue(PATCH_VAR_SCREENSHOT_QUALITY, 95));

    std::vector<uint8_t> body;
    if (quality < 1) {
        // Type 10 is run-length true colour; the rest of the renderer's header is kept.
        data[2] = 10;
        body.reserve(pixels * 3 / 2 + 64);
        Patch_Shot_WriteTgaRle(data + kHeader, int(pixels), &body);
    } else {
        JpegParams params{};
        params.quality = std::min(quality, 100);
        params.subsampling = 1;
        params.same_chroma_table = 0;
        params.two_pass = 1;
        // The raw size first; a picture of noise at a high quality can need
        // more, and then the worst case is given.
        for (size_t capacity : {size_t(length - kHeader), WorstJpegSize(width, height)}) {
            if (capacity > size_t(INT32_MAX)) break;
            body.assign(capacity, 0);
            // Goes in as the room available and comes back as the bytes used, so it is set anew
            // for each try.
            int size = int(capacity);
            if (Patch_Shot_CompressJpeg(body.data(), height, &size, width, data + kHeader, &params) && size > 0) {
                body.resize(size_t(size));
                break;
            }
            body.clear();
        }
        if (body.empty()) return 0;
    }

    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    bool ok = true;
    // Only the TGA needs the renderer's header; the compressed JPEG data is written alone.
    if (quality < 1) ok = WriteAll(f, data, kHeader);
    ok = ok && WriteAll(f, body.data(), body.size());
    // fclose stands first so that the file is closed even after a failed write. Its own failure
    // counts as well, since buffered bytes may reach the disk only then.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path);
        return 0;
    }
    const PatchRecord* r = Patch_Engine();
    if (r && r->services.Com_Print) r->services.Com_Print("Wrote %s\n", path);
    return 1;
}

int Patch_Fs_CreatePathDir(const char* path) {
    if (!path || !path[0]) return 0;
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The search starts at 1 to pass over a leading slash: "/a/b/c" makes "/a", then "/a/b", and
    // the last folder follows after the loop.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string parent = folder.substr(0, at);
        if (mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return 0;
    }
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return 0;
    struct stat st;
    // EEXIST is also what a plain file of that name gives, so the result depends on a folder
    // really being there.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}
