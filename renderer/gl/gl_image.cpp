// Pictures as textures: the picture table (found by the name the engine
// uses), the game's palette and the console font.
#include <cstdio>
#include <cstring>

#include "renderer/gl/gl_local.h"

namespace {

// Reads and decodes a picture file; false when it is missing or damaged.
bool LoadPicture(const char* path, PicImage* out) {
    void* data = nullptr;
    const int length = gl.ri.LoadFile(path, &data);
    if (length < 0 || !data) return false;
    const bool ok = Pic_Decode(static_cast<const uint8_t*>(data), length, out);
    gl.ri.FreeFile(data);
    if (!ok) gl.ri.Print(REF_PRINT_ALL, "Bad picture file %s\n", path);
    return ok;
}

bool LoadNamedPicture(const char* name, PicImage* out) {
    for (int pass = 0; pass < 2; ++pass) {
        char path[PIC_PATH_SIZE];
        if (!Pic_GamePath(name, path, sizeof(path), pass == 1)) return false;
        if (LoadPicture(path, out)) return true;
        if (name[0] == '/' || name[0] == '\\' || Pic_HasExtension(name)) return false;
    }
    return false;
}

void LoadPalette() {
    // Without the game's palette a grey ramp keeps fills visible.
    for (int i = 0; i < 256; ++i) gl.palette[i * 3] = gl.palette[i * 3 + 1] = gl.palette[i * 3 + 2] = uint8_t(i);
    PicImage pic;
    if (LoadPicture(GL_PALETTE_PICTURE, &pic) && pic.has_palette) memcpy(gl.palette, pic.palette, 768);
    memcpy(gl.raw_palette, gl.palette, 768);
}

void LoadFont() {
    PicImage pic;
    if (!LoadPicture(GL_FONT_PICTURE, &pic)) {
        gl.ri.Print(REF_PRINT_ALL, "Couldn't load %s\n", GL_FONT_PICTURE);
        return;
    }
    gl.font_texture = Gl_UploadRgba(pic.rgba.data(), pic.width, pic.height);
}

}  // namespace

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
    LoadPalette();
    LoadFont();
    glGenTextures(1, &gl.raw_texture);
}

void Gl_ShutdownImages() {
    for (int i = 0; i < gl.image_count; ++i)
        if (gl.images[i].texture) glDeleteTextures(1, &gl.images[i].texture);
    gl.image_count = 0;
    if (gl.font_texture) glDeleteTextures(1, &gl.font_texture);
    if (gl.raw_texture) glDeleteTextures(1, &gl.raw_texture);
    gl.font_texture = gl.raw_texture = 0;
}

// Pictures that were missing are looked for again (a new level may bring
// them).
void Gl_FlushMissingImages() {
    int kept = 0;
    for (int i = 0; i < gl.image_count; ++i)
        if (gl.images[i].texture) gl.images[kept++] = gl.images[i];
    gl.image_count = kept;
}

const GlImage* Gl_FindPic(const char* name) {
    if (!name || !name[0] || strlen(name) >= PIC_PATH_SIZE) return nullptr;
    for (int i = 0; i < gl.image_count; ++i)
        if (!strcmp(gl.images[i].name, name)) return gl.images[i].texture ? &gl.images[i] : nullptr;
    PicImage pic;
    const bool found = LoadNamedPicture(name, &pic);
    if (gl.image_count >= GL_MAX_IMAGES) {
        gl.ri.Print(REF_PRINT_DEVELOPER, "Picture table full: %s\n", name);
        return nullptr;
    }
    GlImage& image = gl.images[gl.image_count++];
    snprintf(image.name, sizeof(image.name), "%s", name);
    image.width = found ? pic.width : 0;
    image.height = found ? pic.height : 0;
    image.texture = found ? Gl_UploadRgba(pic.rgba.data(), pic.width, pic.height) : 0;
    if (!found) gl.ri.Print(REF_PRINT_DEVELOPER, "Can't find pic: %s\n", name);
    return image.texture ? &image : nullptr;
}

RefImage* Gl_LoadPic(const char* name) {
    return reinterpret_cast<RefImage*>(const_cast<GlImage*>(Gl_FindPic(name)));
}

RefImage* Gl_LoadSkin(const char* name) {
    // Skins are full game paths.
    if (!name || !name[0]) return nullptr;
    char path[PIC_PATH_SIZE + 1];
    snprintf(path, sizeof(path), "/%s", name);
    return Gl_LoadPic(path);
}

void Gl_GetPicSize(int* width, int* height, const char* name) {
    const GlImage* image = Gl_FindPic(name);
    if (width) *width = image ? image->width : 0;
    if (height) *height = image ? image->height : 0;
}
