// Demo playback control bound to the engine: the wheel turns of a player
// watching a demo the local server plays become speed changes, steps,
// rewinds and restarts; the server's block reads follow the speed; the end
// of a demo can hold at its last frame; the speed line. The rules are
// pt_demo's; this file drives the engine through the record.
#pragma once

#include <vector>

#include "patch/client/pt_demo.h"
#include "shared/patch_record.h"

// Appends the demo hooks to the engine list.
void Patch_AddDemoEntries(std::vector<PatchEntry>* list);

// Start of a connection (a connect request): the playback state starts over.
void Patch_DemoReset();
// The playback state (tests and the renderer guard read it).
DemoPlayback& Patch_Demo();

// A vertical wheel turn in the game: while the local server plays a demo it
// becomes the pending command (shift and control from the key state), 1.
// Otherwise 0 and the engine handles the wheel.
int Patch_DemoWheel(int delta);

// Gate pass of a rendered frame: applies the pending command (speed, time
// scale, rewind, restart) and steps the effects freeze.
void Patch_DemoFrame();

// The speed the frame pacing sees: 1 when no demo plays.
float Patch_DemoSpeed();
// Whether the local server plays a demo.
bool Patch_ServerDemo();

// The engine hooks (also called by the tests).
int Patch_DemoReadGate();
void Patch_DemoBlockRead(long start, int length);
int Patch_DemoEnd();
int Patch_DemoHeld();
int Patch_StatusLine(char* out, int size);
int Patch_Quiet();
// Sound volume factor: 1 unless the local server plays a demo.
float Patch_VolumeScale();
// The left mouse button: down while a demo plays in the game starts free
// look from the view shown, up ends it. Always 0 (the engine goes on).
int Patch_DemoMouseButton(int down);
// The view angles of the frame about to be drawn (free look replaces them).
void Patch_DemoView(float* angles);
// A map or demo start's level string: 1 when it is the absolute path of a
// demo file that exists and is a regular file; the path is remembered and
// its file name written out. Any other start forgets the remembered path.
int Patch_AbsoluteDemo(const char* level, char* file_name, int size);
// The remembered path when the level being opened is its file, else null.
const char* Patch_DemoOpenPath(const char* level_name);
