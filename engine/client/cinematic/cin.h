// Cinematics: a cinematic level plays a video from the "video" folder at 14
// frames per second with its own palette and sound, or shows a still picture
// (a ".tga" fades in and out over nine seconds); at the end the client asks
// the server for the next level with "nextserver". Also the loader of 8-bit
// run-length pictures (".pcx").
//
// The time the cinematic started lives in the level state
// (cl.cinematic_time): clearing the level stops it at the next frame.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/foundation/cin_format.h"

constexpr int CIN_STILL_NAME_SIZE = 128;
constexpr int CIN_STILL_SECONDS_MS = 9000;

struct CinematicState {
    int frame;                   // frames decoded so far; -1 for stills
    int is_video;
    FILE* file;
    long file_start;             // the video's first byte within the handle
    int file_length;
    int64_t read_at;             // next byte of the video to read
    int width, height;
    int sound_rate, sound_width, sound_channels;
    uint8_t* picture;            // the frame on screen (zone)
    uint8_t* pending_picture;    // the next frame, decoded ahead (zone)
    uint8_t palette[CIN_PALETTE_SIZE];
    int palette_active;          // the palette has been handed to the renderer
    char still_name[CIN_STILL_NAME_SIZE];
    CinTrees* trees;             // zone, while a video plays
    int sound_restart_needed;    // the sound system runs at the video's rate
};
extern CinematicState cin;

void Cin_Play(const char* name);
void Cin_RunFrame();
// The screen's cinematic frame: the video while one runs, else the still.
void Cin_DrawFrame();
bool Cin_DrawVideo();
bool Cin_DrawStill();
// Restores the renderer's default palette when the video's is in force.
void Cin_RestorePalette();
void Cin_Stop();
void Cin_Finish();

// Loads an 8-bit run-length picture: a zone block of width x height palette
// indices (nullptr when missing or bad); palette (768 bytes), width and
// height are optional outputs.
void Cin_LoadPcx(const char* name, uint8_t** picture, uint8_t* palette, int* width, int* height);

// What a cinematic asks of the rooms above it, set by the main frame's file:
// the reliable command at its end ("nextserver"), the loading plaque, and
// the menus a still picture ends in.
struct CinematicUpcalls {
    void (*send_command)(const char* text);
    void (*show_loading_plaque)();
    void (*hide_loading_plaque)();
    void (*open_main_menu)();
    void (*open_credits)();
};
extern CinematicUpcalls cin_upcalls;
