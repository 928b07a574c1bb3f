#include "renderer/common/ref_patch.h"

#include <cstring>

namespace {

// A renderer on its own writes no JPEG and reads no PNG.
bool NoJpeg(uint8_t*, int, int* size, int, const uint8_t*, const JpegParams*) {
    // A caller that reads the size without testing the result sees an empty output.
    if (size) *size = 0;
    return false;
}
uint8_t* NoPng(const uint8_t*, int, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    return nullptr;
}
void NoPngFree(uint8_t*) {}
int NoHires(const char*, char* path, int size, int) {
    // The path becomes an empty string, but only when the buffer has room for the terminator.
    if (path && size > 0) path[0] = 0;
    return 0;
}
int NoQueue(void (*)(void*), void (*)(void*), void*) { return 0; }
void NothingQueued() {}
int NoFolder(const char*) { return 0; }
void NameAsMade(char*, int) {}
void NoCapture(int, const char* const*) {}
int NoShotWrite(uint8_t*, int, const char*) { return 0; }
int NoBeams(RefBeam*, int) { return 0; }
void NoEffects() {}
void NoImages() {}
void NoModels() {}
void No2dSize(int, int) {}
void NoFill(int, int, int, int, const float*) {}
void NoPicColour(const float*) {}
int NoDrop(const char*) { return 0; }
// Serves the model kind, loaded and frame count services alike, as they share one signature.
int NoModelNumber(const RefModel*) { return 0; }
int NoFrameBox(const RefModel*, int, float*, float*) { return 0; }

}  // namespace

void RefPatch_Reset(RefPatchRecord* record, bool has_gl, void (*effect_reset)()) {
    // Must come before the assignments below, which it would otherwise wipe out.
    std::memset(record, 0, sizeof *record);
    record->size = sizeof(RefPatchRecord);
    record->magic = REF_PATCH_MAGIC;
    record->version = REF_PATCH_VERSION;
    record->has_gl = has_gl ? 1 : 0;
    record->fingerprint = RefPatch_LayoutHash();
    // A null effect_reset is replaced, so this pointer can be called without a test.
    record->services.effect_reset = effect_reset ? effect_reset : NoEffects;
    record->services.image_reload = NoImages;
    record->services.model_reload = NoModels;
    record->rules.fallback_mode = 3;
    RefPatchSlots& s = record->slots;
    s.jpeg_compress = NoJpeg;
    s.png_read = NoPng;
    s.png_free = NoPngFree;
    s.hires_lookup = NoHires;
    s.image_queue = NoQueue;
    s.image_finish = NothingQueued;
    s.image_wait = NothingQueued;
    s.shot_make_folder = NoFolder;
    s.shot_make_name = NameAsMade;
    s.shot_capture = NoCapture;
    s.shot_write = NoShotWrite;
    s.beam_list = NoBeams;
    RefPatchScreen& screen = record->screen;
    screen.set_2d_size = No2dSize;
    screen.fill_rgba = NoFill;
    screen.pic_colour = NoPicColour;
    screen.drop_pics = NoDrop;
    screen.model_kind = NoModelNumber;
    screen.model_loaded = NoModelNumber;
    screen.model_frames = NoModelNumber;
    screen.model_frame_box = NoFrameBox;
    screen.scale = nullptr;
}
