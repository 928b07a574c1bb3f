/*
 * Turns a description's text into a finished Model, one line at a time: the first word on a line
 * picks the command and the rest are its arguments. Commands act at once on the model and on a
 * small state shared with included texts, so a line sees only what came before it; turn, fit and
 * travel are merely noted. Once the whole text is read, ParseModel refuses objects without boxes,
 * then turns, fits and adds the travels, in that order. ObjectOffset turns the stored shifts into
 * a position for a frame, and both the fit and the encoders rely on it.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/model/model.h"

namespace bvmodel {

namespace {

// Stops at the first value that is missing, malformed or not finite, so `out` may be partly filled
// when this returns false. Refusing infinities and NaN here keeps them out of the bounds and
// scales worked out later.
bool ReadNumbers(std::istringstream& in, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(in >> out[i]) || !std::isfinite(out[i])) {
            return false;
        }
    }
    return true;
}

// A round bar along an axis as three boxes whose union is an octagon across
// (a wide and a narrow box crossed, and a square between them), or a taper
// from radius R0 at LO to R1 at HI in `steps` such bars. v: centre A and B on
// the two other axes (in x, y, z order), LO, HI, R0, R1.
void AddRound(Object& object, int axis, const float* v, int steps) {
    // The two axes across the bar, in x, y, z order: y and z for x, x and z for y, x and y for z.
    const int a = axis == 0 ? 1 : 0;
    const int b = axis == 2 ? 1 : 2;
    const float lo = std::fmin(v[2], v[3]);
    const float hi = std::fmax(v[2], v[3]);
    const float length = (hi - lo) / float(steps);
    for (int n = 0; n < steps; ++n) {
        // Dividing by steps - 1 makes the first bar exactly R0 and the last exactly R1: radii 4 to
        // 1 in 4 steps give 4, 3, 2, 1. A single step would divide by zero, so it takes R0 alone.
        const float r = steps == 1 ? v[4] : v[4] + (v[5] - v[4]) * float(n) / float(steps - 1);
        // Half widths along the two cross axes. With r = 10 the boxes reach 10 by 4.14, 4.14 by 10
        // and 7.07 by 7.07: 0.414 is tan 22.5 degrees, half a side of an octagon 2r across its
        // flats, and the square's corners touch the middles of the slanted sides.
        const float spans[3][2] = {{r, r * 0.414f}, {r * 0.414f, r}, {r * 0.707f, r * 0.707f}};
        for (const auto& span : spans) {
            Box box;
            box.mins[size_t(axis)] = lo + length * float(n);
            box.maxs[size_t(axis)] = lo + length * float(n + 1);
            box.mins[size_t(a)] = v[0] - span[0];
            box.maxs[size_t(a)] = v[0] + span[0];
            box.mins[size_t(b)] = v[1] - span[1];
            box.maxs[size_t(b)] = v[1] + span[1];
            object.boxes.push_back(box);
        }
    }
}

// A quarter turn about z: x takes y's place and y takes -x's.
void TurnModel(Model& model) {
    for (Object& object : model.objects) {
        for (Box& box : object.boxes) {
            // The copy is needed because both new corners read old values. Negating x swaps its
            // ends, so the new y minimum comes from the old x maximum: x 1..3, y 5..6 becomes x
            // 5..6, y -3..-1, and mins stay below maxs.
            const Box was = box;
            box.mins = {was.mins[1], -was.maxs[0], was.mins[2]};
            box.maxs = {was.maxs[1], -was.mins[0], was.maxs[2]};
        }
        // Shifts are directions, so they turn with the boxes; the model's travels are not among
        // them yet and keep their own axes.
        for (Shift& shift : object.shifts) {
            shift.by = {shift.by[1], -shift.by[0], shift.by[2]};
        }
    }
}

// Scales and moves every object so that the model's frame-0 bounds become
// `to`; shifts and swings scale with it.
void FitModel(Model& model, const Box& to) {
    // Starts inside out, so the first box sets both ends.
    Vec3 lo = {1e30f, 1e30f, 1e30f};
    Vec3 hi = {-1e30f, -1e30f, -1e30f};
    for (const Object& object : model.objects) {
        // A shift already active on frame 0 counts towards the bounds, so it is the model as seen
        // on that frame that fills the box, not the boxes as they were typed.
        const Vec3 off = ObjectOffset(object, 0);
        for (const Box& box : object.boxes) {
            for (size_t i = 0; i < 3; ++i) {
                lo[i] = std::fmin(lo[i], box.mins[i] + off[i]);
                hi[i] = std::fmax(hi[i], box.maxs[i] + off[i]);
            }
        }
    }
    Vec3 scale;
    for (size_t i = 0; i < 3; ++i) {
        // An axis on which the model is flat has no size to scale, so it keeps scale 1 and is only
        // moved to to.mins. Otherwise bounds 0..10 fitted to -8..8 give 1.6, and a point at 5
        // lands on -8 + 5 * 1.6 = 0.
        scale[i] = hi[i] > lo[i] ? (to.maxs[i] - to.mins[i]) / (hi[i] - lo[i]) : 1.0f;
    }
    for (Object& object : model.objects) {
        for (Box& box : object.boxes) {
            for (size_t i = 0; i < 3; ++i) {
                // The offset is left out here on purpose: the shift is scaled by the same factor
                // below, so box plus offset still lands where the frame-0 bounds were mapped.
                box.mins[i] = to.mins[i] + (box.mins[i] - lo[i]) * scale[i];
                box.maxs[i] = to.mins[i] + (box.maxs[i] - lo[i]) * scale[i];
            }
        }
        for (Shift& shift : object.shifts) {
            // A shift is a difference between positions, so it is scaled but never moved by lo or
            // to.mins.
            for (size_t i = 0; i < 3; ++i) shift.by[i] *= scale[i];
        }
    }
}

// What a description's lines carry over to the next, across includes.
struct ParseState {
    size_t vertices = 0;
    size_t current = 0;   // the object that boxes and shifts go to
    int region = 0;       // the skin rectangle later boxes show (0: the whole skin)
};

// Gives the object that boxes and shifts go to, making one called "main" if none was named, so a
// simple description needs no object line. The state holds an index because the vector may move
// its elements as it grows; for the same reason the returned reference must not be kept across
// another push_back.
Object& Current(Model& model, ParseState& state) {
    if (model.objects.empty()) {
        model.objects.push_back({"main", {}, {}});
        state.current = 0;
    }
    return model.objects[state.current];
}

// "FIRST LAST DX DY DZ", or for a swing "FIRST LAST PERIOD DX DY DZ".
// LAST may be the word "last": the model's last frame.
bool ReadShift(std::istringstream& in, const Model& model, bool swing, Shift& shift) {
    float v[3];
    std::string last;
    if (!(in >> shift.first >> last)) {
        return false;
    }
    // Resolved at once against the frame count read so far: after "frames 40" it means 39, and a
    // later, larger count does not stretch the shift. The frames line therefore has to come first.
    if (last == "last") {
        shift.last = model.frames - 1;
    } else {
        // The eof test refuses trailing characters, so "12x" is an error and not 12.
        std::istringstream number(last);
        if (!(number >> shift.last) || !number.eof()) {
            return false;
        }
    }
    // Read for swings only. A plain shift keeps period 0, which ObjectOffset takes to mean a
    // constant move.
    if (swing && (!(in >> shift.period) || shift.period < 2 || shift.period > MAX_FRAMES)) {
        return false;
    }
    if (!ReadNumbers(in, v, 3)) {
        return false;
    }
    shift.by = {v[0], v[1], v[2]};
    // Both ends are inclusive, and a shift of one frame (first equal to last) is allowed.
    return shift.first >= 0 && shift.first <= shift.last && shift.last < model.frames;
}

// One description text; `include` recurses into another file's text with
// the same model, vertex count and current object.
bool ParseText(const std::string& text, Model& model, std::string& error, const std::string& folder, int depth,
               ParseState& state) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Sets the message with the current line number of this text and returns false, so a caller
    // can fail in one statement.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // A # starts a comment anywhere on the line, so no name can contain one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) {
            continue;
        }
        if (word == "frames") {
            int frames = 0;
            if (!(in >> frames) || frames < 1 || frames > MAX_FRAMES) {
                return fail("frames must be 1.." + std::to_string(MAX_FRAMES));
            }
            // The count may change again later, but not to fewer frames than an earlier shift or
            // travel needs: one ending on frame 39 makes "frames 30" fail, since 39 >= 30. This
            // keeps every stored range inside the model.
            auto leaves_out = [&](const Shift& shift) { return shift.last >= frames; };
            for (const Object& object : model.objects) {
                for (const Shift& shift : object.shifts) {
                    if (leaves_out(shift)) {
                        return fail("frames " + std::to_string(frames) + " leaves out a shift up to frame " +
                                    std::to_string(shift.last));
                    }
                }
            }
            for (const Shift& travel : model.travels) {
                if (leaves_out(travel)) {
                    return fail("frames " + std::to_string(frames) + " leaves out a travel up to frame " +
                                std::to_string(travel.last));
                }
            }
            model.frames = frames;
        } else if (word == "names") {
            int first = 0, last = 0;
            std::string name;
            // The limits fit the 16-byte name field: 13 characters and two digits make 15 and
            // leave a closing zero. At most 99 frames keeps the number to two digits.
            if (!(in >> first >> last >> name) || first < 0 || first > last || last >= model.frames ||
                name.size() > 13 || last - first >= 99) {
                return fail("names needs frames within the model (at most 99) and a name of at most 13 characters");
            }
            // Only ever grows the list. Entries left empty get the default name from FrameName.
            if (model.frame_names.size() < size_t(model.frames)) model.frame_names.resize(size_t(model.frames));
            for (int f = first; f <= last; ++f) {
                // Numbering starts at 1 on the first frame of the range: "names 10 12 run" gives
                // run01, run02 and run03 to frames 10, 11 and 12.
                const int n = f - first + 1;
                model.frame_names[size_t(f)] = name + (n < 10 ? "0" : "") + std::to_string(n);
            }
        } else if (word == "cut") {
            if (!(in >> model.cut) || model.cut < 1) {
                return fail("cut needs a byte count of 1 or more");
            }
        } else if (word == "skin") {
            if (!(in >> model.skin_width >> model.skin_height) || model.skin_width < 1 || model.skin_height < 1 ||
                model.skin_width > 4096 || model.skin_height > 4096) {
                return fail("bad skin size");
            }
        } else if (word == "skinname") {
            std::string name;
            // A name must stay below NAME_SIZE so that its fixed-size field ends in at least one
            // zero.
            if (!(in >> name) || name.size() >= NAME_SIZE || model.skins.size() >= MAX_SKINS) {
                return fail("bad skin name");
            }
            model.skins.push_back(name);
        } else if (word == "object") {
            std::string name;
            if (!(in >> name) || name.size() >= 16) {
                return fail("object needs a name below 16 characters");
            }
            if (model.objects.size() >= MAX_OBJECTS) {
                return fail("more than 8 objects");
            }
            // The new object becomes the current one, so the box and shift lines that follow go to
            // it until another object or select line.
            model.objects.push_back({name, {}, {}});
            state.current = model.objects.size() - 1;
        } else if (word == "select") {
            std::string name;
            if (!(in >> name)) {
                return fail("select needs an object name");
            }
            // Names are not checked for duplicates; the first object with the name is found.
            auto found = std::find_if(model.objects.begin(), model.objects.end(),
                                      [&](const Object& object) { return object.name == name; });
            if (found == model.objects.end()) {
                return fail("no object \"" + name + "\" to select");
            }
            // Later boxes and shifts go to the selected object.
            state.current = size_t(found - model.objects.begin());
        } else if (word == "box") {
            float v[6];
            if (!ReadNumbers(in, v, 6)) {
                return fail("box needs six numbers");
            }
            // Counted before the box is stored and across all objects and includes. The limit of
            // 4096 vertices allows 512 boxes, whose 12 triangles each come to 6144, so
            // MAX_TRIANGLES holds as well.
            state.vertices += 8;
            if (state.vertices > MAX_VERTICES) {
                return fail("too many boxes");
            }
            // The two corners may be given in any order; sorting them gives mins <= maxs, which
            // the turn and the outward winding of the faces depend on.
            Current(model, state).boxes.push_back(
                {{std::fmin(v[0], v[3]), std::fmin(v[1], v[4]), std::fmin(v[2], v[5])},
                 {std::fmax(v[0], v[3]), std::fmax(v[1], v[4]), std::fmax(v[2], v[5])},
                 state.region});
        } else if (word == "region") {
            // region S0 T0 S1 T1: later boxes show this skin rectangle;
            // "region all" goes back to the whole skin.
            std::string first;
            if (!(in >> first)) {
                return fail("region needs four pixel numbers or \"all\"");
            }
            if (first == "all") {
                state.region = 0;
            } else {
                Region r{};
                // The first word was already taken to look for "all", so S0 is read from it and
                // the other three from the line.
                std::istringstream rest(first);
                if (!(rest >> r.s0) || !(in >> r.t0 >> r.s1 >> r.t1) || r.s0 < 0 || r.t0 < 0 || r.s1 <= r.s0 ||
                    r.t1 <= r.t0 || r.s1 > 4096 || r.t1 > 4096) {
                    return fail("region needs four pixel numbers (s0 t0 s1 t1, s1 > s0, t1 > t0)");
                }
                if (model.regions.size() >= size_t(MAX_REGIONS)) {
                    return fail("too many regions");
                }
                // Added before the number is taken, so the first region is 1 and 0 stays free for
                // the whole skin.
                model.regions.push_back(r);
                state.region = int(model.regions.size());
            }
        } else if (word == "cylinder" || word == "taper") {
            // cylinder AXIS A B LO HI R; taper AXIS A B LO HI R0 R1 STEPS
            std::string axis;
            float v[6] = {};
            int steps = 1;
            const bool taper = word == "taper";
            if (!(in >> axis) || (axis != "x" && axis != "y" && axis != "z") || !ReadNumbers(in, v, taper ? 6 : 5) ||
                (taper && (!(in >> steps) || steps < 1 || steps > 16)) || v[4] <= 0 || (taper && v[5] <= 0)) {
                return fail(word + " needs an axis (x, y or z), a centre, two ends, " +
                            (taper ? "two radii above 0 and 1..16 steps" : "a radius above 0"));
            }
            // Reading five numbers leaves the end radius unset; a cylinder is a one-step taper
            // with equal radii.
            if (!taper) v[5] = v[4];
            // Three boxes of eight vertices per step, so a taper of 16 steps costs 384.
            state.vertices += size_t(24 * steps);
            if (state.vertices > MAX_VERTICES) {
                return fail("too many boxes");
            }
            // The axis letter becomes 0, 1 or 2.
            AddRound(Current(model, state), axis[0] - 'x', v, steps);
        } else if (word == "turn") {
            // Only noted here. ParseModel turns the model after the last line, so boxes given
            // below this line turn too.
            model.turn = true;
        } else if (word == "fit") {
            float v[6];
            // Unlike a box line, the corners must be in order, which keeps the fit's scales above
            // zero: no axis is flattened or mirrored. A second fit line replaces the first.
            if (!ReadNumbers(in, v, 6) || v[0] >= v[3] || v[1] >= v[4] || v[2] >= v[5]) {
                return fail("fit needs a box's mins and maxs, each min below its max");
            }
            model.fit = true;
            model.fit_box = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
        } else if (word == "shift" || word == "shiftall" || word == "swing") {
            Shift shift;
            const bool swing = word == "swing";
            if (!ReadShift(in, model, swing, shift)) {
                return fail(swing ? "swing needs frames within the model, a period of 2 or more and three numbers"
                                  : word + " needs frames within the model and three numbers");
            }
            if (word == "shiftall") {
                // Reaches only the objects that exist at this line, each getting its own copy.
                for (Object& object : model.objects) {
                    object.shifts.push_back(shift);
                }
            } else {
                Current(model, state).shifts.push_back(shift);
            }
        } else if (word == "travel") {
            // travel FIRST LAST DX DY DZ: the whole finished model, objects
            // named later too, goes by (DX, DY, DZ) over those frames.
            Shift travel;
            if (!ReadShift(in, model, false, travel)) {
                return fail("travel needs frames within the model and three numbers");
            }
            travel.travel = true;
            model.travels.push_back(travel);
        } else if (word == "include") {
            std::string name;
            if (!(in >> name)) {
                return fail("include needs a file name");
            }
            if (folder.empty()) {
                return fail("include is only allowed in a description read from a file");
            }
            // The top text has depth 0, so includes may nest four deep. The limit also ends a file
            // that includes itself.
            if (depth >= MAX_INCLUDE_DEPTH) {
                return fail("includes nest deeper than " + std::to_string(MAX_INCLUDE_DEPTH));
            }
            const std::filesystem::path path = std::filesystem::path(folder) / name;
            std::ifstream file(path, std::ios::binary);
            if (!file) {
                return fail("cannot read " + path.string());
            }
            std::stringstream included;
            included << file.rdbuf();
            std::string inner;
            // The included file's own folder is passed on, so its includes are found beside it.
            // The state is shared, so an object or region chosen there stays chosen after the
            // include. The inner message is kept apart and then prefixed with this line and the
            // path.
            if (!ParseText(included.str(), model, inner, path.parent_path().string(), depth + 1, state)) {
                return fail(path.string() + ": " + inner);
            }
        } else {
            return fail("unknown command \"" + word + "\"");
        }
        // Each command has read exactly its own arguments by now, so anything left over is a
        // mistake and fails instead of being ignored.
        std::string extra;
        if (in >> extra) {
            return fail("unexpected \"" + extra + "\"");
        }
    }
    return true;
}

}  // namespace

// On failure the model may already hold whatever was read before the bad line, so callers should
// use it only when this returns true.
bool ParseModel(const std::string& text, Model& model, std::string& error, const std::string& folder) {
    ParseState state;
    if (!ParseText(text, model, error, folder, 0, state)) {
        return false;
    }
    // An object without boxes would leave the bounds worked out from its boxes at their inside-out
    // starting values.
    for (const Object& object : model.objects) {
        if (object.boxes.empty()) {
            error = "object \"" + object.name + "\" has no box";
            return false;
        }
    }
    if (model.objects.empty()) {
        error = "the model has no box";
        return false;
    }
    // The turn must come before the fit, because fit_box is given in the axes of the turned model.
    if (model.turn) {
        TurnModel(model);
    }
    if (model.fit) {
        FitModel(model, model.fit_box);
    }
    // Travels are in the finished model's units: every object goes the same
    // way, however the fit scaled its boxes.
    for (Object& object : model.objects) {
        // Added after the fit, so the travels are neither scaled nor counted in the frame-0
        // bounds.
        object.shifts.insert(object.shifts.end(), model.travels.begin(), model.travels.end());
    }
    return true;
}

// Falls back to "frame" and the number when the list is too short, as it is without a names line,
// or when the entry is empty.
std::string FrameName(const Model& model, int frame) {
    if (frame >= 0 && size_t(frame) < model.frame_names.size() && !model.frame_names[size_t(frame)].empty())
        return model.frame_names[size_t(frame)];
    return "frame" + std::to_string(frame);
}

// Adds up every shift that acts on the frame, so overlapping ones combine. The result is worked
// out afresh from the frame number, and frames can be asked for in any order.
Vec3 ObjectOffset(const Object& object, int frame) {
    Vec3 offset = {0, 0, 0};
    for (const Shift& shift : object.shifts) {
        // The last frame is tested before the first, so a travel with first equal to last jumps
        // straight to its full amount and never divides by zero. From 10 to 20, frame 15 gives 0.5
        // and frame 25 gives 1.
        if (shift.travel) {
            // From nothing on the first frame to the whole on the last, kept after it.
            const float amount = frame >= shift.last    ? 1.0f
                                 : frame <= shift.first ? 0.0f
                                                        : float(frame - shift.first) / float(shift.last - shift.first);
            for (int i = 0; i < 3; ++i) {
                offset[i] += shift.by[i] * amount;
            }
            continue;
        }
        // A shift or swing acts only within its range and drops to nothing after `last`, even in
        // the middle of a cycle. With period 8 a swing is at its full move 2 frames after `first`
        // and at the opposite one after 6.
        if (frame >= shift.first && frame <= shift.last) {
            const float amount =
                shift.period > 0
                    ? float(std::sin(2.0 * M_PI * double(frame - shift.first) / double(shift.period)))
                    : 1.0f;
            for (int i = 0; i < 3; ++i) {
                offset[i] += shift.by[i] * amount;
            }
        }
    }
    return offset;
}

}  // namespace bvmodel
