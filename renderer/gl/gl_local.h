// The OpenGL renderer's shared state: the window and context, the picture
// table with its textures, the palettes and the console font.
#pragma once

#include <SDL.h>
#include <GL/gl.h>

#include <cstdint>

#include "engine/client/ref_api.h"
#include "shared/cvar_record.h"
#include "renderer/common/ref_pic.h"

constexpr int GL_MAX_IMAGES = 1024;
constexpr int GL_FONT_SIZE = 128;       // the font picture: 16 x 16 glyphs of 8 x 8
constexpr const char* GL_FONT_PICTURE = "pics/confont.pcx";
constexpr const char* GL_PALETTE_PICTURE = "pics/palette.pcx";

struct GlImage {
    char name[PIC_PATH_SIZE];   // the name as asked for
    int width, height;
    GLuint texture;             // 0: the picture is missing
};

struct GlState {
    RefImports ri;
    WindowProc window_proc;
    SDL_Window* window;
    SDL_GLContext context;
    bool video_started;
    bool commands_added;        // framedump is registered (Init got that far)
    int width, height;          // drawable size reported to the engine
    ConsoleVariable* mode;
    ConsoleVariable* fullscreen;
    ConsoleVariable* swap_interval;
    GlImage images[GL_MAX_IMAGES];
    int image_count;
    GLuint font_texture;
    GLuint raw_texture;         // cinematic frames
    uint8_t palette[768];       // the game's palette (fills, default raw palette)
    uint8_t raw_palette[768];
    char dump_name[64];         // frame to write at the next end of frame
};

extern GlState gl;

// Pictures and textures (gl_image.cpp).
void Gl_InitImages();
void Gl_ShutdownImages();
void Gl_FlushMissingImages();
const GlImage* Gl_FindPic(const char* name);
GLuint Gl_UploadRgba(const uint8_t* rgba, int width, int height);
RefImage* Gl_LoadPic(const char* name);
RefImage* Gl_LoadSkin(const char* name);
void Gl_GetPicSize(int* width, int* height, const char* name);

// 2-D drawing (gl_draw.cpp).
void Gl_Set2D();
void Gl_DrawPic(int x, int y, const char* name);
void Gl_DrawPicScaled(int x, int y, const char* name, float scale);
void Gl_DrawPicStretched(int x, int y, int w, int h, const char* name);
void Gl_DrawPicStretchedAlpha(int x, int y, int w, int h, const char* name, float alpha);
void Gl_DrawChar(int x, int y, int c);
void Gl_DrawCharMenu(int x, int y, int c);
void Gl_DrawCharLarge(int x, int y, int c);
void Gl_DrawCharScaled(int x, int y, int c, const float* colour, float x_scale, float y_scale);
void Gl_DrawTiles(int x, int y, int w, int h, const char* name);
void Gl_FillRect(int x, int y, int w, int h, int colour);
void Gl_FillRectColor(int x, int y, int w, int h, float r, float g, float b, float a);
void Gl_DimScreen();
void Gl_DrawRawFrame(int x, int y, int w, int h, int columns, int rows, const uint8_t* data);
void Gl_SetRawPalette(const uint8_t* palette);
