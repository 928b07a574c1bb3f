#include <cmath>
#include <sstream>

#include "tools/model/model.h"

namespace bvmodel {

namespace {

bool ReadNumbers(std::istringstream& in, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(in >> out[i]) || !std::isfinite(out[i])) {
            return false;
        }
    }
    return true;
}

Object& Current(Model& model) {
    if (model.objects.empty()) {
        model.objects.push_back({"main", {}, {}});
    }
    return model.objects.back();
}

bool ReadShift(std::istringstream& in, const Model& model, Shift& shift) {
    float v[3];
    if (!(in >> shift.first >> shift.last) || !ReadNumbers(in, v, 3)) {
        return false;
    }
    shift.by = {v[0], v[1], v[2]};
    return shift.first >= 0 && shift.first <= shift.last && shift.last < model.frames;
}

}  // namespace

bool ParseModel(const std::string& text, Model& model, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    size_t vertices = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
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
            if (!(in >> model.frames) || model.frames < 1 || model.frames > MAX_FRAMES) {
                return fail("frames must be 1.." + std::to_string(MAX_FRAMES));
            }
        } else if (word == "skin") {
            if (!(in >> model.skin_width >> model.skin_height) || model.skin_width < 1 || model.skin_height < 1 ||
                model.skin_width > 4096 || model.skin_height > 4096) {
                return fail("bad skin size");
            }
        } else if (word == "skinname") {
            std::string name;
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
            model.objects.push_back({name, {}, {}});
        } else if (word == "box") {
            float v[6];
            if (!ReadNumbers(in, v, 6)) {
                return fail("box needs six numbers");
            }
            vertices += 8;
            if (vertices > MAX_VERTICES) {
                return fail("too many boxes");
            }
            Current(model).boxes.push_back(
                {{std::fmin(v[0], v[3]), std::fmin(v[1], v[4]), std::fmin(v[2], v[5])},
                 {std::fmax(v[0], v[3]), std::fmax(v[1], v[4]), std::fmax(v[2], v[5])}});
        } else if (word == "shift" || word == "shiftall") {
            Shift shift;
            if (!ReadShift(in, model, shift)) {
                return fail(word + " needs frames within the model and three numbers");
            }
            if (word == "shift") {
                Current(model).shifts.push_back(shift);
            } else {
                for (Object& object : model.objects) {
                    object.shifts.push_back(shift);
                }
            }
        } else {
            return fail("unknown command \"" + word + "\"");
        }
        std::string extra;
        if (in >> extra) {
            return fail("unexpected \"" + extra + "\"");
        }
    }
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
    return true;
}

Vec3 ObjectOffset(const Object& object, int frame) {
    Vec3 offset = {0, 0, 0};
    for (const Shift& shift : object.shifts) {
        if (frame >= shift.first && frame <= shift.last) {
            for (int i = 0; i < 3; ++i) {
                offset[i] += shift.by[i];
            }
        }
    }
    return offset;
}

}  // namespace bvmodel
