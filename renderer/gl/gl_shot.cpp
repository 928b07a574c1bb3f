// The `screenshot` command: the next displayed frame is read back and written
// as scrnshot/bramvelNN.tga in the game folder (the first free number of
// 00..99), an uncompressed 24-bit TGA with its rows bottom first. The patch
// record's screenshot slots may create the folder with its parents, rename
// the candidates, draw the frame again before the read-back and write
// another format.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "renderer/gl/gl_local.h"

namespace {

constexpr const char* kFolder = "scrnshot";
constexpr const char* kPrefix = "bramvel";   // seven characters before the number
constexpr int kMaxShots = 100;
constexpr int kMaxArgs = 8;
constexpr int kMaxArgLength = 32;

struct PendingShot {
    bool wanted;
    int count;
    char args[kMaxArgs][kMaxArgLength];
};
PendingShot g_pending;

void Put16(uint8_t* p, int v) {
    p[0] = uint8_t(v & 255);
    p[1] = uint8_t((v >> 8) & 255);
}

bool Exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// The renderer's own folder: the last level of the path only.
int OwnMakeFolder(const char* path) {
    if (mkdir(path, 0777) == 0 || errno == EEXIST) return Exists(path) ? 1 : 0;
    return 0;
}

// The renderer's own file: the pixels swapped to B, G, R and the whole
// buffer written at once; a failed write leaves no file.
int OwnWrite(uint8_t* data, int length, const char* path) {
    if (!data || length < TGA_HEADER_SIZE || !path) return 0;
    for (int i = TGA_HEADER_SIZE; i + 2 < length; i += 3) std::swap(data[i], data[i + 2]);
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    const bool ok = std::fwrite(data, 1, size_t(length), f) == size_t(length);
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path);
        return 0;
    }
    gl.ri.Print(REF_PRINT_ALL, "Wrote %s\n", path);
    return 1;
}

void ScreenshotCommand() {
    g_pending = PendingShot{};
    g_pending.wanted = true;
    const int argc = gl.ri.ArgCount();
    for (int i = 1; i < argc && g_pending.count < kMaxArgs; ++i) {
        const char* arg = gl.ri.ArgValue(i);
        if (!arg || !arg[0]) break;
        std::snprintf(g_pending.args[g_pending.count++], kMaxArgLength, "%s", arg);
    }
}

}  // namespace

void Gl_InstallShotSlots(RefPatchRecord* record) {
    record->slots.shot_make_folder = OwnMakeFolder;
    record->slots.shot_write = OwnWrite;
    g_pending = PendingShot{};
}

void Gl_AddShotCommand() { gl.ri.AddCommand("screenshot", ScreenshotCommand); }

void Gl_RemoveShotCommand() {
    if (gl.ri.RemoveCommand) gl.ri.RemoveCommand("screenshot");
    g_pending = PendingShot{};
}

void Gl_TakePendingShot() {
    if (!g_pending.wanted || !gl.window) return;
    PendingShot shot = g_pending;
    g_pending = PendingShot{};
    const RefPatchSlots& slots = ref_patch_record.slots;

    char folder[PIC_PATH_SIZE * 2];
    if (std::snprintf(folder, sizeof folder, "%s/%s", gl.ri.GameDir(), kFolder) >= int(sizeof folder) ||
        !slots.shot_make_folder(folder)) {
        gl.ri.Print(REF_PRINT_ALL, "screenshot: couldn't create %s\n", folder);
        return;
    }
    char path[sizeof folder + 32];
    bool found = false;
    for (int i = 0; i < kMaxShots && !found; ++i) {
        std::snprintf(path, sizeof path, "%s/%s%02d.tga", folder, kPrefix, i);
        slots.shot_make_name(path, int(sizeof path));
        path[sizeof path - 1] = 0;
        found = !Exists(path);
    }
    if (!found) {
        gl.ri.Print(REF_PRINT_ALL, "screenshot: couldn't create a file\n");
        return;
    }

    const char* args[kMaxArgs];
    for (int i = 0; i < shot.count; ++i) args[i] = shot.args[i];
    slots.shot_capture(shot.count, args);

    const int w = gl.width, h = gl.height;
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return;
    const size_t length = TGA_HEADER_SIZE + size_t(w) * size_t(h) * 3;
    if (length > size_t(INT32_MAX)) return;
    std::vector<uint8_t> buffer(length);
    uint8_t* header = buffer.data();
    header[2] = 2;
    Put16(header + 12, w);
    Put16(header + 14, h);
    header[16] = 24;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, buffer.data() + TGA_HEADER_SIZE);
    if (!slots.shot_write(buffer.data(), int(length), path))
        gl.ri.Print(REF_PRINT_ALL, "screenshot: couldn't write %s\n", path);
}
