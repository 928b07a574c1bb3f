// 2-D drawing: pictures, console font characters, fills, the dimmed screen
// and raw cinematic frames, in screen pixels with (0, 0) at the top left.
#include <cstring>
#include <vector>

#include "renderer/gl/gl_local.h"

namespace {

constexpr float kGlyph = 1.0f / 16.0f;   // one glyph of the 16 x 16 font grid
constexpr int kMaxRawSide = 1024;        // cinematic frames are far smaller

// Takes the current colour, which tints the texture under the GL_MODULATE mode set by Gl_Set2D.
void TexturedQuad(GLuint texture, float x, float y, float w, float h, float s0, float t0, float s1, float t1) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x, y);
    glTexCoord2f(s1, t0);
    glVertex2f(x + w, y);
    glTexCoord2f(s1, t1);
    glVertex2f(x + w, y + h);
    glTexCoord2f(s0, t1);
    glVertex2f(x, y + h);
    glEnd();
}

// Leaves texturing off; TexturedQuad turns it on again for itself.
void FlatQuad(float x, float y, float w, float h) {
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
    glEnd();
}

void Glyph(float x, float y, int c, float w, float h) {
    c &= 255;
    // The mask makes both 32 and 160 blank, as the upper half of the font repeats the space.
    if ((c & 127) == ' ' || !gl.font_texture) return;
    // Skips only glyphs wholly off the top or left; the other two sides are left to GL's clipping.
    if (y + h <= 0 || x + w <= 0) return;
    // The low four bits pick the column and the high four the row: 65 is column 1, row 4, so s =
    // 0.0625 and t = 0.25.
    const float s = float(c & 15) * kGlyph;
    const float t = float(c >> 4) * kGlyph;
    TexturedQuad(gl.font_texture, x, y, w, h, s, t, s + kGlyph, t + kGlyph);
}

// Accepts a null image, so callers that bring their own size can pass the lookup result straight
// in.
void StretchedPic(const GlImage* image, int x, int y, int w, int h, float alpha) {
    if (!image) return;
    if (gl.pic_modulated)
        glColor4f(gl.pic_colour[0], gl.pic_colour[1], gl.pic_colour[2], gl.pic_colour[3] * alpha);
    else
        glColor4f(1, 1, 1, alpha);
    TexturedQuad(image->texture, float(x), float(y), float(w), float(h), 0, 0, 1, 1);
    // Gl_DrawChar and Gl_DrawTiles set no colour of their own, so a tint left here would show in
    // them.
    glColor4f(1, 1, 1, 1);
}

}  // namespace

// Sets the projection, blending and colour that the drawing functions below rely on, so it has to
// run before them.
void Gl_Set2D() {
    glViewport(0, 0, gl.width, gl.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (gl.ortho_width > 0 && gl.ortho_height > 0)
        glOrtho(0, gl.ortho_width, gl.ortho_height, 0, -99999, 99999);
    else
        glOrtho(0, gl.width, gl.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
}

void Gl_DrawPic(int x, int y, const char* name) {
    const GlImage* image = Gl_FindPic(name);
    if (image) StretchedPic(image, x, y, image->width, image->height, 1);
}

void Gl_DrawPicScaled(int x, int y, const char* name, float scale) {
    const GlImage* image = Gl_FindPic(name);
    // Sizes are cut to whole units: 33 at scale 0.5 becomes 16.
    if (image) StretchedPic(image, x, y, int(float(image->width) * scale), int(float(image->height) * scale), 1);
}

void Gl_DrawPicStretched(int x, int y, int w, int h, const char* name) {
    StretchedPic(Gl_FindPic(name), x, y, w, h, 1);
}

void Gl_DrawPicStretchedAlpha(int x, int y, int w, int h, const char* name, float alpha) {
    StretchedPic(Gl_FindPic(name), x, y, w, h, alpha);
}

void Gl_DrawChar(int x, int y, int c) { Glyph(float(x), float(y), c, 8, 8); }

void Gl_DrawCharMenu(int x, int y, int c) { Glyph(float(x), float(y), c, 8, 8); }

void Gl_DrawCharLarge(int x, int y, int c) { Glyph(float(x), float(y), c, 8, 12); }

// The scales change only the glyph's size; x and y are used as given.
void Gl_DrawCharScaled(int x, int y, int c, const float* colour, float x_scale, float y_scale) {
    // A modulation set through the patch record lends its alpha (fading names).
    const float alpha = gl.pic_modulated ? gl.pic_colour[3] : 1.0f;
    if (colour) glColor4f(colour[0], colour[1], colour[2], alpha);
    else if (alpha < 1) glColor4f(1, 1, 1, alpha);
    Glyph(float(x), float(y), c, 8 * x_scale, 8 * y_scale);
    glColor4f(1, 1, 1, 1);
}

void Gl_DrawTiles(int x, int y, int w, int h, const char* name) {
    const GlImage* image = Gl_FindPic(name);
    if (!image || image->width <= 0 || image->height <= 0) return;
    const float iw = float(image->width), ih = float(image->height);
    // Texture coordinates follow the screen position, one texel per unit, so adjoining rectangles
    // continue the same pattern. With a 64-wide image, x = 64 starts at s = 1, which relies on the
    // texture wrapping.
    TexturedQuad(image->texture, float(x), float(y), float(w), float(h), float(x) / iw, float(y) / ih,
                 float(x + w) / iw, float(y + h) / ih);
}

void Gl_FillRect(int x, int y, int w, int h, int colour) {
    // The mask keeps the index within the palette's 256 entries of three bytes.
    const uint8_t* p = gl.palette + (colour & 255) * 3;
    glColor4f(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f, 1);
    FlatQuad(float(x), float(y), float(w), float(h));
    glColor4f(1, 1, 1, 1);
}

void Gl_FillRectColor(int x, int y, int w, int h, float r, float g, float b, float a) {
    glColor4f(r, g, b, a);
    FlatQuad(float(x), float(y), float(w), float(h));
    glColor4f(1, 1, 1, 1);
}

// With Gl_Set2D's blending, 0.8 alpha black leaves a fifth of the brightness.
void Gl_DimScreen() { Gl_FillRectColor(0, 0, gl.width, gl.height, 0, 0, 0, 0.8f); }

void Gl_DrawRawFrame(int x, int y, int w, int h, int columns, int rows, const uint8_t* data) {
    // The side limit also bounds the buffer, to 1024 * 1024 * 4 bytes at most.
    if (!data || columns <= 0 || rows <= 0 || columns > kMaxRawSide || rows > kMaxRawSide) return;
    std::vector<uint8_t> rgba(size_t(columns) * size_t(rows) * 4);
    Pic_IndicesToRgba(data, columns * rows, gl.raw_palette, -1, rgba.data());
    glBindTexture(GL_TEXTURE_2D, gl.raw_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The texture is specified anew on each call, so the frame size may change between calls.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, columns, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Only level 0 is uploaded; GL's default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Keeps the linear filter from blending in the opposite edge of the frame.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    TexturedQuad(gl.raw_texture, float(x), float(y), float(w), float(h), 0, 0, 1, 1);
}

// Null goes back to the normal palette. The copy affects later Gl_DrawRawFrame calls, not frames
// already converted.
void Gl_SetRawPalette(const uint8_t* palette) { memcpy(gl.raw_palette, palette ? palette : gl.palette, 768); }
