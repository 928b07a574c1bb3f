// Map compiler: the text format reader.
#include "mapc.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace mapc {

namespace {

// Reads the text map format into a Source of entities, brushes and rooms. ParseSource first has
// the Parser split the whole text into tokens, then walks them with one forward cursor: Entity
// handles one block and hands the brush keywords to Box, Ramp or PlaneBrush, which express each
// shape as planes with surface attributes. A failing step returns false up the call chain, and the
// first message, with its file and line, reaches the caller. On success the first entity is a
// worldspawn, added if the text has none.
struct NamedBits {
    std::string_view name;
    int bits;
};

// A name shared with the surface table need not mean the same bit: shotthrough is 0x80 here and
// 0x1000 there. The name empty adds no bits but lets a zero be written out.
constexpr NamedBits kContentNames[] = {
    {"empty", 0},
    {"solid", 0x1},
    {"window", 0x2},
    {"lava", 0x8},
    {"slime", 0x10},
    {"water", 0x20},
    {"mist", 0x40},
    {"shotthrough", 0x80},
    {"areaportal", 0x8000},
    {"playerclip", 0x10000},
    {"monsterclip", 0x20000},
    {"current_east", 0x40000},
    {"current_north", 0x80000},
    {"current_west", 0x100000},
    {"current_south", 0x200000},
    {"current_up", 0x400000},
    {"current_down", 0x800000},
    {"origin", 0x1000000},
    {"monster", 0x2000000},
    {"deadmonster", 0x4000000},
    {"detail", 0x8000000},
    {"translucent", 0x10000000},
    {"ladder", 0x20000000},
};

constexpr NamedBits kSurfaceNames[] = {
    {"none", 0},
    {"light", 0x1},
    {"slick", 0x2},
    {"sky", 0x4},
    {"warp", 0x8},
    {"trans33", 0x10},
    {"trans66", 0x20},
    {"flowing", 0x40},
    {"nodraw", 0x80},
    {"shotthrough", 0x1000},
    {"mat_water", 0x80000},
    {"pavement", 0x100000},
    {"rug", 0x200000},
    {"gravel", 0x400000},
    {"heavymetal", 0x800000},
    {"lightmetal", 0x1000000},
    {"tin", 0x2000000},
    {"marble", 0x4000000},
    {"wood", 0x8000000},
};

// quoted keeps a string key spelled like a keyword apart from the bare keyword. line is where the
// token starts, for messages.
struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

// text and file are views, so the caller's strings must outlive the parser. pos and line are
// advanced by Tokenize, next by the reading methods that run after it. tokens does not grow once
// Tokenize is done, which keeps pointers from Peek valid.
struct Parser {
    std::string_view text;
    std::string_view file;
    size_t pos = 0;
    int line = 1;
    std::vector<Token> tokens;
    size_t next = 0;
    std::string err;

    // Keeps the first message only, so a later failure on the way out cannot hide the cause.
    // Always returns false, so callers can return its result directly.
    bool Fail(int atLine, const std::string& msg) {
        if (err.empty()) err = std::string(file) + ":" + std::to_string(atLine) + ": " + msg;
        return false;
    }

    bool Tokenize() {
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == '\n') {
                line++;
                pos++;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                pos++;
            } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
                while (pos < text.size() && text[pos] != '\n') pos++;
            } else if (c == '"') {
                const int start = line;
                // Strings have no escapes: the next quote ends them, and a // inside is kept as
                // text.
                size_t end = pos + 1;
                while (end < text.size() && text[end] != '"' && text[end] != '\n') end++;
                if (end >= text.size() || text[end] != '"') return Fail(start, "unterminated string");
                tokens.push_back({std::string(text.substr(pos + 1, end - pos - 1)), true, start});
                pos = end + 1;
            } else if (c == '{' || c == '}' || c == '(' || c == ')') {
                tokens.push_back({std::string(1, c), false, line});
                pos++;
            } else {
                // c is none of the break characters here, so the word has at least one character
                // and pos is sure to move on. A // inside a word does not start a comment.
                size_t end = pos;
                while (end < text.size()) {
                    const char e = text[end];
                    if (e == ' ' || e == '\t' || e == '\r' || e == '\n' || e == '{' || e == '}' || e == '(' ||
                        e == ')' || e == '"')
                        break;
                    end++;
                }
                tokens.push_back({std::string(text.substr(pos, end - pos)), false, line});
                pos = end;
            }
        }
        return true;
    }

    bool AtEnd() const { return next >= tokens.size(); }
    // Past the last token this gives the last line of the text, since Tokenize has already counted
    // the newlines.
    int Line() const { return next < tokens.size() ? tokens[next].line : line; }
    const Token* Peek() const { return next < tokens.size() ? &tokens[next] : nullptr; }
    // Quoted tokens never match, so a string cannot be taken for a keyword or bracket.
    bool PeekIs(std::string_view s) const {
        const Token* t = Peek();
        return t && !t->quoted && t->text == s;
    }

    bool Expect(std::string_view s) {
        const Token* t = Peek();
        if (!t || t->quoted || t->text != s) return Fail(Line(), "expected '" + std::string(s) + "'");
        next++;
        return true;
    }

    // Accepts quoted and bare tokens alike, so a name with spaces can be given in quotes.
    bool Word(std::string& out) {
        const Token* t = Peek();
        if (!t) return Fail(Line(), "unexpected end of file");
        out = t->text;
        next++;
        return true;
    }

    // strtod must consume the whole token, so 12abc is refused, as are inf and nan. The cursor
    // moves only on success, so an error names the line of the bad token.
    bool Number(double& out) {
        const Token* t = Peek();
        if (!t || t->quoted) return Fail(Line(), "expected a number");
        const char* b = t->text.data();
        char* e = nullptr;
        out = std::strtod(b, &e);
        if (e != b + t->text.size() || t->text.empty() || !std::isfinite(out))
            return Fail(Line(), "bad number '" + t->text + "'");
        if (std::fabs(out) > 32767) return Fail(Line(), "coordinate out of range '" + t->text + "'");
        next++;
        return true;
    }

    bool Vector(Vec3& v) {
        if (!Expect("(")) return false;
        for (double& x : v)
            if (!Number(x)) return false;
        return Expect(")");
    }

    // Reads one word of names or numbers joined by bars and ORs them: water|detail gives 0x20 |
    // 0x8000000 = 0x8000020. The list must be written without spaces, since a space ends the word.
    // The result replaces the earlier value, so contents given on a face do not add to those of
    // its brush.
    bool Bits(const NamedBits* table, size_t n, const char* what, int& out) {
        std::string w;
        const int at = Line();
        if (!Word(w)) return false;
        out = 0;
        size_t start = 0;
        // The <= lets the empty part after a trailing bar be seen and refused: for "water|" start
        // reaches 6, the word's size, and the loop runs once more.
        while (start <= w.size()) {
            size_t bar = w.find('|', start);
            if (bar == std::string::npos) bar = w.size();
            const std::string_view part(w.data() + start, bar - start);
            bool found = false;
            for (size_t i = 0; i < n; i++)
                if (table[i].name == part) {
                    out |= table[i].bits;
                    found = true;
                }
            if (!found) {
                unsigned long v = 0;
                std::from_chars_result r{};
                if (part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X'))
                    r = std::from_chars(part.data() + 2, part.data() + part.size(), v, 16);
                else
                    r = std::from_chars(part.data(), part.data() + part.size(), v, 10);
                // unsigned long can be wider than 32 bits, so larger values are refused before the
                // narrowing below.
                if (part.empty() || r.ec != std::errc() || r.ptr != part.data() + part.size() || v > 0xffffffffUL)
                    return Fail(at, std::string("unknown ") + what + " '" + std::string(part) + "'");
                out |= static_cast<int>(static_cast<uint32_t>(v));
            }
            start = bar + 1;
        }
        return true;
    }

    // Reads brush/face attributes while the next word is one.
    bool Attributes(Surface& s) {
        for (;;) {
            if (PeekIs("contents")) {
                next++;
                if (!Bits(kContentNames, std::size(kContentNames), "contents", s.contents)) return false;
            } else if (PeekIs("flags")) {
                next++;
                if (!Bits(kSurfaceNames, std::size(kSurfaceNames), "surface flag", s.flags)) return false;
            } else if (PeekIs("value")) {
                next++;
                double v = 0;
                if (!Number(v)) return false;
                // Drops the fraction: 300.9 is stored as 300.
                s.value = static_cast<int>(v);
            } else if (PeekIs("texture")) {
                next++;
                const int at = Line();
                if (!Word(s.texture)) return false;
                if (s.texture.empty() || s.texture.size() > 31) return Fail(at, "texture name must have 1..31 characters");
            } else {
                return true;
            }
        }
    }

    // Optional face block after a box or ramp: `{ side NAME attrs ... }`.
    bool FaceBlock(std::vector<std::pair<std::string, SourcePlane*>> faces) {
        if (!PeekIs("{")) return true;
        next++;
        while (!PeekIs("}")) {
            if (AtEnd()) return Fail(Line(), "unexpected end of file in face block");
            if (!Expect("side")) return false;
            std::string name;
            const int at = Line();
            if (!Word(name)) return false;
            SourcePlane* target = nullptr;
            for (auto& f : faces)
                if (f.first == name) target = f.second;
            if (!target) return Fail(at, "no face '" + name + "' on this brush");
            // Writes straight into the brush's plane, whose surface starts as a copy of the brush
            // attributes, so only what is named here changes.
            if (!Attributes(target->surf)) return false;
        }
        next++;
        return true;
    }

    // Turns two corners into six planes whose normals point outwards, so a point p inside has
    // Dot(normal, p) below dist. For x from 8 to 24, +x gets dist 24 and -x gets dist -8.
    bool Box(SourceEntity& ent) {
        SourceBrush b;
        b.line = Line();
        Vec3 mins, maxs;
        if (!Vector(mins) || !Vector(maxs)) return false;
        for (int i = 0; i < 3; i++)
            if (maxs[i] <= mins[i]) return Fail(b.line, "box maxs must exceed mins");
        Surface s;
        if (!Attributes(s)) return false;
        static constexpr const char* kNames[6] = {"+x", "-x", "+y", "-y", "+z", "-z"};
        for (int i = 0; i < 6; i++) {
            const int axis = i / 2;
            SourcePlane p;
            p.normal = {0, 0, 0};
            p.normal[axis] = (i % 2) ? -1 : 1;
            p.dist = (i % 2) ? -mins[axis] : maxs[axis];
            p.surf = s;
            b.planes.push_back(p);
        }
        // The pointers are taken only once all planes are in place, because a push_back could move
        // the vector's storage.
        std::vector<std::pair<std::string, SourcePlane*>> faces;
        for (int i = 0; i < 6; i++) faces.push_back({kNames[i], &b.planes[i]});
        if (!FaceBlock(faces)) return false;
        ent.brushes.push_back(std::move(b));
        return true;
    }

    // Builds a wedge that rises towards the named direction: four box sides plus a slope, five
    // planes in all. The top and the low end get no entry in faces, so naming them in a face block
    // is an error.
    bool Ramp(SourceEntity& ent) {
        SourceBrush b;
        b.line = Line();
        Vec3 mins, maxs;
        if (!Vector(mins) || !Vector(maxs)) return false;
        for (int i = 0; i < 3; i++)
            if (maxs[i] <= mins[i]) return Fail(b.line, "ramp maxs must exceed mins");
        std::string dir;
        const int at = Line();
        if (!Word(dir)) return false;
        int axis = -1;
        double sign = 1;
        if (dir == "+x") axis = 0;
        else if (dir == "-x") axis = 0, sign = -1;
        else if (dir == "+y") axis = 1;
        else if (dir == "-y") axis = 1, sign = -1;
        if (axis < 0) return Fail(at, "ramp direction must be +x, -x, +y or -y");
        Surface s;
        if (!Attributes(s)) return false;
        std::vector<std::pair<std::string, SourcePlane*>> faces;
        static constexpr const char* kNames[6] = {"+x", "-x", "+y", "-y", "+z", "-z"};
        // Box sides except the top and the low end, then the slope.
        for (int i = 0; i < 6; i++) {
            const int a = i / 2;
            const double ns = (i % 2) ? -1 : 1;
            if (a == 2 && ns > 0) continue;           // top
            if (a == axis && ns == -sign) continue;   // low end has no area
            SourcePlane p;
            p.normal = {0, 0, 0};
            p.normal[a] = ns;
            p.dist = ns > 0 ? maxs[a] : -mins[a];
            p.surf = s;
            b.planes.push_back(p);
        }
        // Slope through the low bottom edge and the high top edge.
        const double run = maxs[axis] - mins[axis];
        const double rise = maxs[2] - mins[2];
        SourcePlane slope;
        // The normal is left unnormalised. For +x with mins (0,0,0) and maxs (64,64,32) it is
        // (-32,0,64) with dist 0, and the high top edge at x 64, z 32 also gives -2048 + 2048 = 0.
        slope.normal = {0, 0, 0};
        slope.normal[axis] = -sign * rise;
        slope.normal[2] = run;
        const Vec3 lowEdge = [&] {
            Vec3 p = mins;
            p[axis] = sign > 0 ? mins[axis] : maxs[axis];
            return p;
        }();
        slope.dist = Dot(slope.normal, lowEdge);
        slope.surf = s;
        b.planes.push_back(slope);
        // This loop must skip the same sides in the same order as the one above, or k would pair a
        // name with the wrong plane. The slope has already been added, so the pointers stay valid.
        size_t k = 0;
        for (int i = 0; i < 6; i++) {
            const int a = i / 2;
            const double ns = (i % 2) ? -1 : 1;
            if (a == 2 && ns > 0) continue;
            if (a == axis && ns == -sign) continue;
            faces.push_back({kNames[i], &b.planes[k++]});
        }
        faces.push_back({"slope", &b.planes.back()});
        if (!FaceBlock(faces)) return false;
        ent.brushes.push_back(std::move(b));
        return true;
    }

    // Attributes before the bracket are defaults that each plane copies and may then override. A
    // plane is a normal followed either by a bare distance or by the word at and a point on the
    // plane.
    bool PlaneBrush(SourceEntity& ent) {
        SourceBrush b;
        b.line = Line();
        Surface s;
        if (!Attributes(s)) return false;
        if (!Expect("{")) return false;
        while (!PeekIs("}")) {
            if (AtEnd()) return Fail(Line(), "unexpected end of file in brush");
            if (!Expect("plane")) return false;
            SourcePlane p;
            p.surf = s;
            const int at = Line();
            if (!Vector(p.normal)) return false;
            if (Length(p.normal) < 1e-6) return Fail(at, "plane normal is null");
            if (PeekIs("at")) {
                next++;
                Vec3 point;
                if (!Vector(point)) return false;
                // Holds for a normal of any accepted length: (0 0 2) at (0 0 16) gives dist 32,
                // still the plane z = 16.
                p.dist = Dot(p.normal, point);
            } else {
                // Not read with Number, whose limit of 32767 would be too tight: dist grows with
                // the normal's length, so (0 0 100) at height 500 needs 50000.
                double d = 0;
                const Token* t = Peek();
                if (!t || t->quoted) return Fail(Line(), "expected a distance");
                char* e = nullptr;
                d = std::strtod(t->text.c_str(), &e);
                if (e != t->text.c_str() + t->text.size() || !std::isfinite(d)) return Fail(Line(), "bad distance");
                next++;
                p.dist = d;
            }
            if (!Attributes(p.surf)) return false;
            b.planes.push_back(p);
        }
        next++;
        // Fewer than four planes cannot enclose a volume.
        if (b.planes.size() < 4) return Fail(b.line, "a brush needs at least 4 planes");
        ent.brushes.push_back(std::move(b));
        return true;
    }

    // The entity joins src.entities only once its block is complete and it has a classname, while
    // rooms go into src as they are read.
    bool Entity(Source& src) {
        SourceEntity ent;
        ent.line = Line();
        if (!Expect("{")) return false;
        while (!PeekIs("}")) {
            const Token* t = Peek();
            if (!t) return Fail(ent.line, "unterminated entity");
            if (t->quoted) {
                const std::string key = t->text;
                const int at = t->line;
                next++;
                const Token* v = Peek();
                if (!v || !v->quoted) return Fail(at, "key '" + key + "' needs a quoted value");
                if (key.empty() || key.size() > 255 || v->text.size() > 1023) return Fail(at, "key or value too long");
                ent.keys.push_back({key, v->text});
                next++;
            } else if (t->text == "box") {
                next++;
                if (!Box(ent)) return false;
            } else if (t->text == "ramp") {
                next++;
                if (!Ramp(ent)) return false;
            } else if (t->text == "brush") {
                next++;
                if (!PlaneBrush(ent)) return false;
            } else if (t->text == "room") {
                next++;
                Room r;
                const int at = Line();
                if (!Word(r.name) || !Vector(r.mins) || !Vector(r.maxs)) return false;
                // The entity being read is not in the list yet, so the list is empty only while
                // the first one is parsed.
                if (!src.entities.empty()) return Fail(at, "rooms belong to the worldspawn");
                src.rooms.push_back(r);
            } else {
                return Fail(t->line, "unexpected '" + t->text + "'");
            }
        }
        next++;
        if (ent.Get("classname").empty()) return Fail(ent.line, "entity without a classname");
        src.entities.push_back(std::move(ent));
        return true;
    }
};

}  // namespace

// Returns the first match, so a key repeated in the text keeps its first value. A missing key and
// an empty value look the same to the caller. The view points into the entity's keys and must not
// be used after they change.
std::string_view SourceEntity::Get(std::string_view key) const {
    for (const auto& kv : keys)
        if (kv.first == key) return kv.second;
    return {};
}

// Overwrites the first entry with this key, the one Get returns, or appends a new one.
void SourceEntity::Set(const std::string& key, const std::string& value) {
    for (auto& kv : keys)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    keys.push_back({key, value});
}

// out is reset first and may hold the entities read so far when this returns false. err is set
// only on failure.
bool ParseSource(std::string_view text, std::string_view fileName, Source& out, std::string& err) {
    Parser p;
    p.text = text;
    p.file = fileName;
    out = Source{};
    bool ok = p.Tokenize();
    while (ok && !p.AtEnd()) {
        if (!p.Expect("entity")) {
            ok = false;
            break;
        }
        // Rooms may only appear in the first entity; it becomes the worldspawn.
        ok = p.Entity(out);
    }
    if (!ok) {
        err = p.err;
        return false;
    }
    // A text without a worldspawn gets a bare one in front, so even an empty file yields one
    // entity. A worldspawn found further down is reported as an error rather than moved.
    if (out.entities.empty() || out.entities[0].Get("classname") != "worldspawn") {
        for (size_t i = 1; i < out.entities.size(); i++)
            if (out.entities[i].Get("classname") == "worldspawn") {
                err = std::string(fileName) + ":" + std::to_string(out.entities[i].line) +
                      ": the worldspawn must be the first entity";
                return false;
            }
        SourceEntity world;
        world.keys.push_back({"classname", "worldspawn"});
        out.entities.insert(out.entities.begin(), std::move(world));
    }
    return true;
}

}  // namespace mapc
