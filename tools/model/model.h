// The model writer's data: boxes grouped into objects, moved per frame, and
// the two file encoders.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bvmodel {

using Vec3 = std::array<float, 3>;

constexpr int MAX_FRAMES = 1024;
constexpr int MAX_OBJECTS = 8;
constexpr int MAX_VERTICES = 4096;
constexpr int MAX_TRIANGLES = 8192;
constexpr int MAX_SKINS = 32;
constexpr int NAME_SIZE = 64;
constexpr int MAX_INCLUDE_DEPTH = 4;

struct Box {
    Vec3 mins;
    Vec3 maxs;
    int region = 0;   // the skin rectangle its faces show: 0 the whole skin, k the model's regions[k - 1]
};

// A rectangle of the skin in pixels (s0, t0 its top left, s1, t1 its bottom
// right) that a box's +x face shows upright as seen from +x: -y on the left,
// +z at the top. Labels on a machine's face are drawn this way.
struct Region {
    int s0, t0, s1, t1;
};
constexpr int MAX_REGIONS = 255;

// A move of an object on frames first..last: by itself, or, with a period,
// by sin(2 pi (frame - first) / period) times itself (a swing that starts at
// rest and runs one cycle every `period` frames). A travel grows evenly from
// nothing on `first` to all of itself on `last` and keeps all of it on the
// frames after `last`: the object goes somewhere and stays there.
struct Shift {
    int first;
    int last;
    Vec3 by;
    int period = 0;
    bool travel = false;
};

struct Object {
    std::string name;
    std::vector<Box> boxes;
    std::vector<Shift> shifts;
};

struct Model {
    int frames = 1;
    int skin_width = 64;
    int skin_height = 64;
    std::vector<std::string> skins;
    std::vector<Object> objects;
    std::vector<Region> regions;
    std::vector<std::string> frame_names;   // by frame number; empty: "frame" and the number
    int cut = 0;                            // > 0: only the file's first `cut` bytes are written
    bool turn = false;                      // a quarter turn about z once read (before the fit)
    bool fit = false;                       // scale the finished model's frame-0 bounds onto fit_box
    Box fit_box{};
    // Travels of the whole model in the finished model's units: given to
    // every object once the model is turned and fitted, never scaled.
    std::vector<Shift> travels;
};

// A frame's name as written (at most 15 characters).
std::string FrameName(const Model& model, int frame);

// Parses a description; on failure returns false with a message in `error`.
// `include` names are taken relative to `folder` (no folder: none allowed).
bool ParseModel(const std::string& text, Model& model, std::string& error, const std::string& folder = "");

// Where an object lies on a frame: its boxes' corners moved by its shifts.
Vec3 ObjectOffset(const Object& object, int frame);

std::vector<uint8_t> EncodeMd2(const Model& model);
std::vector<uint8_t> EncodeMdx(const Model& model);

}  // namespace bvmodel
