// bvdemo: writes a demo file (blocks of a 32-bit little-endian length and one
// server message, ended by a length of -1) from a text listing. See README.md
// in this folder for the listing's lines.
//
//   bvdemo <listing.txt> <out.rcd>
//
// The messages are written with the engine's own message and entity-delta
// writers, so what the program reads back is exactly what it would read from
// a server.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shared/temp_entity_payload.h"
#include "engine/foundation/delta.h"
#include "shared/entity_state.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "shared/config_strings.h"
#include "shared/message_kinds.h"
#include "shared/bytes.h"

namespace {

// Compiles a text listing into the blocks of a demo file. Compile splits each line into words and
// hands them to a Cursor, whose values go either into the state of the current frame or straight
// into a message. Writer gathers the sign-on messages first and after them keeps one open frame,
// which it writes out when the next frame starts or the listing ends. The player and the entities
// carry over from frame to frame, so a listing names only what changes. Any mistake throws a
// Failure up to main, before an output file is opened.
constexpr int kProtocol = 32;
// The size in bytes a block is held against. Sign-on messages move on to a new block when the next
// one would pass it, while a frame above it is an error, since a frame is not split.
constexpr int kBlockLimit = 1400;
// Carries the line number and the reason. main adds the name of the listing.
struct Failure {
    std::string text;
};

// Being noreturn, it can end a branch of a function that must return a value.
[[noreturn]] void Fail(int line, const std::string& text) {
    throw Failure{"line " + std::to_string(line) + ": " + text};
}

// Splits a line into words; "quoted text" is one word with \n, \", \\ and \xHH.
std::vector<std::string> Words(const std::string& line, int number) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        // The cast matters because isspace is undefined for negative values, which a plain char
        // above 127 may have.
        if (isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        // A comment is looked for only where a word could start, so a//b and a # inside quotes
        // stay part of their words.
        if (line[i] == '#' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')) break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    const char e = line[i++];
                    c = e == 'n' ? '\n' : e;
                    // \xHH: a byte by two hex digits (the library's command marker 0x7F).
                    if (e == 'x') {
                        // Both digits must lie inside the line before they are read.
                        if (i + 2 > line.size() || !isxdigit(static_cast<unsigned char>(line[i])) ||
                            !isxdigit(static_cast<unsigned char>(line[i + 1])))
                            Fail(number, "\\x needs two hex digits");
                        c = static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
                        // The texts are passed on as C strings, so a zero byte would cut them
                        // short.
                        if (c == 0) Fail(number, "\\x00 in text");
                        i += 2;
                    }
                }
                word += c;
            }
            if (!closed) Fail(number, "unclosed quote");
        } else {
            while (i < line.size() && !isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        // Quotes can give an empty word, and it counts as a value: "" is a valid empty string for
        // a configstring.
        out.push_back(word);
    }
    return out;
}

// Reads a word as a number and refuses it unless all of it is used, so "12abc" fails.
double Number(const std::string& word, int line) {
    char* end = nullptr;
    const double v = strtod(word.c_str(), &end);
    // The empty word needs its own test, because strtod then stops at the terminator and *end
    // looks like success.
    if (word.empty() || *end) {
        // Whole numbers may be written in hex.
        const long h = strtol(word.c_str(), &end, 0);
        if (word.empty() || *end) Fail(line, "not a number: " + word);
        return double(h);
    }
    return v;
}

// Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
int Int(const std::string& word, int line) { return int(Number(word, line)); }

// Hands out the words of one line in order and turns them into numbers on request. It keeps a
// reference to the words, so the vector must outlive it, and the line must have at least one word.
class Cursor {
public:
    Cursor(const std::vector<std::string>& words, int line) : words_(words), line_(line) {}
    bool More() const { return at_ < words_.size(); }
    const std::string& Next() {
        // Every reader goes through this test, so a line that is too short fails with its keyword
        // named instead of reading past the end.
        if (!More()) Fail(line_, "missing value after '" + words_[0] + "'");
        return words_[at_++];
    }
    float F() { return float(Number(Next(), line_)); }
    int I() { return Int(Next(), line_); }
    Vector3 V() {
        // Each F() moves the cursor on, so the three have to be read in the order x, y, z.
        const float x = F(), y = F();
        return {x, y, F()};
    }
    int line() const { return line_; }

private:
    const std::vector<std::string>& words_;
    int line_;
    // Starts at 1, since word 0 is the keyword that the caller has already looked at.
    size_t at_ = 1;
};

// The state of the frame being described. The number and the messages belong to one frame, while
// the player and the entities last until a later line changes them.
struct Frame {
    int number = 0;
    PlayerState player{};
    // The map keeps the entities sorted by number, and they are written in that order however the
    // listing names them.
    std::map<int, EntityState> entities;
    std::vector<uint8_t> messages;   // what follows the frame in its block
};

// Collects the finished blocks in file order. It works in two phases: until the first frame,
// messages fill sign-on blocks, and from then on `frame` is always open and not yet written.
struct Writer {
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint8_t> signon;     // the sign-on block being filled
    bool have_frame = false;
    Frame frame;
    // The number a frame line without one will take, always one more than the last frame's.
    int next_number = 1;

    static void Append(std::vector<uint8_t>& to, const SizeBuffer& msg) {
        to.insert(to.end(), msg.data, msg.data + msg.cur_size);
    }
    void AddSignon(const SizeBuffer& msg, int line) {
        if (have_frame) Fail(line, "sign-on lines come before the first frame");
        // Closes the current block before this message would take it past the limit, so no message
        // is split between blocks.
        if (signon.size() + size_t(msg.cur_size) > size_t(kBlockLimit)) {
            blocks.push_back(signon);
            signon.clear();
        }
        Append(signon, msg);
    }
    // Writes the open frame as one block, whole and without reference to earlier frames. `line`
    // serves only the error message and is the line that ended the frame, not the one that made it
    // too big.
    void FlushFrame(int line) {
        // Before the first frame there is nothing to write.
        if (!have_frame) return;
        uint8_t storage[MAX_MSGLEN];
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof(storage));
        // Lets a frame that is too large run to the end of the writing, where the overflow flag is
        // tested once for all of it.
        msg.allow_overflow = 1;
        Msg_WriteByte(&msg, svc_frame);
        Msg_WriteLong(&msg, frame.number);
        Msg_WriteLong(&msg, -1);   // not delta-coded
        Msg_WriteByte(&msg, 0);    // suppressed packets
        Msg_WriteByte(&msg, 4);    // area bits: every area open
        // The number of bytes here must match the count written just above.
        for (int i = 0; i < 4; ++i) Msg_WriteByte(&msg, 0xff);
        Msg_WriteByte(&msg, svc_playerinfo);
        const PlayerState& ps = frame.player;
        const bool gun = ps.weapon_model != 0;
        // The flag word tells the reader which fields follow, so it has to agree with the writes
        // below. The two extra bits are set on the same condition as the gun fields.
        Msg_WriteShort(&msg, 0x0001 | 0x0002 | 0x0200 | 0x1000 | (gun ? 0x2000 | 0x4000 : 0));
        Msg_WriteByte(&msg, ps.move.move_type);
        // These are already in eighths of a unit, as ReadPlayer stored them.
        for (int i = 0; i < 3; ++i) Msg_WriteShort(&msg, ps.move.origin[i]);
        for (int i = 0; i < 3; ++i) Msg_WriteAngle16(&msg, ps.view_angles[i]);
        if (gun) {
            // The view weapon: its model, drawn as its first part, then its
            // frame with no offset or turn.
            Msg_WriteByte(&msg, ps.weapon_model);
            Msg_WriteByte(&msg, 1);   // part 0 changed
            Msg_WriteByte(&msg, 1);   // its model
            Msg_WriteByte(&msg, ps.weapon_parts[0].model_index);
            Msg_WriteByte(&msg, ps.weapon_frame);
            for (int i = 0; i < 6; ++i) Msg_WriteChar(&msg, 0);
        }
        Msg_WriteByte(&msg, int(ps.fov));
        Msg_WriteLong(&msg, 0);    // no status values
        Msg_WriteByte(&msg, svc_packetentities);
        // Each entity is written as a change from an all-zero state, so the frame can be read
        // without any earlier one.
        static const EntityState zero{};
        for (const auto& [number, state] : frame.entities)
            Msg_WriteDeltaEntity(&zero, &state, &msg, true, true, false, DELTA_REVISION_BASELINE);
        // An entity number of 0 ends the list, which is why ReadEntity does not accept 0 as a
        // number.
        Msg_WriteShort(&msg, 0);
        // The frame's own messages follow in the order of their lines.
        SZ_Append(&msg, frame.messages.data(), int(frame.messages.size()));
        if (msg.overflowed || msg.cur_size > kBlockLimit)
            Fail(line, "frame " + std::to_string(frame.number) + " does not fit one packet");
        std::vector<uint8_t> block;
        Append(block, msg);
        blocks.push_back(block);
        // Messages belong to the frame just written. Left in place they would be sent again with
        // the next one.
        frame.messages.clear();
        // Without this reset a held frame would repeat the event every time.
        for (auto& [number, state] : frame.entities) state.event = 0;   // events last one frame
    }
    // Closes what came before and opens the frame `number`. Nothing of the new frame is written
    // yet, as the lines after it still add to it.
    void StartFrame(int number, int line) {
        // At the first frame the last sign-on block is still being filled, and it has to go out
        // ahead of any frame.
        if (!have_frame && !signon.empty()) {
            blocks.push_back(signon);
            signon.clear();
        }
        // Must come before the number changes, since it writes the old frame under its own number.
        FlushFrame(line);
        have_frame = true;
        frame.number = number;
        next_number = number + 1;
    }
};

// The message of one line inside a frame, or a sign-on line.
void WriteMessageLine(Writer& w, Cursor& c, const std::string& what, SizeBuffer& msg) {
    const int line = c.line();
    if (what == "configstring" || what == "lightstyle") {
        int index = c.I();
        // A lightstyle line counts from its own first row, so lightstyle 0 is the configstring at
        // CONFIG_LIGHTSTYLES.
        if (what == "lightstyle") index += CONFIG_LIGHTSTYLES;
        if (index < 0 || index >= MAX_CONFIGSTRINGS || (index >= CONFIG_STRINGPOOLS && index < CONFIG_LIGHTSTYLES))
            Fail(line, "configstring index out of range or a skin-list row");
        Msg_WriteByte(&msg, svc_configstring);
        Msg_WriteShort(&msg, index);
        Msg_WriteString(&msg, c.Next().c_str());
    } else if (what == "stufftext") {
        Msg_WriteByte(&msg, svc_stufftext);
        Msg_WriteString(&msg, c.Next().c_str());
    } else if (what == "print") {
        Msg_WriteByte(&msg, svc_print);
        Msg_WriteByte(&msg, 2);
        Msg_WriteString(&msg, c.Next().c_str());
    } else if (what == "flash" || what == "flash2" || what == "flash3") {
        // The three kinds differ only in the message byte. Each takes a short and then a byte from
        // the line.
        Msg_WriteByte(&msg, what == "flash" ? svc_muzzleflash : what == "flash2" ? svc_muzzlflash2 : svc_muzzlflash3);
        Msg_WriteShort(&msg, c.I());
        Msg_WriteByte(&msg, c.I());
    } else if (what == "tent") {
        const int kind = c.I();
        // A kind with no entry in the table has no known layout, so it is refused like one out of
        // range.
        if (kind < 0 || kind >= TENT_KINDS || !TENT_PAYLOAD[kind])
            Fail(line, "no temporary entity of kind " + std::to_string(kind));
        Msg_WriteByte(&msg, svc_temp_entity);
        Msg_WriteByte(&msg, kind);
        // The table gives the layout as one letter for each field, and the values come from the
        // line in that order: "pd" would take six numbers, a position and then a direction.
        // Letters without a case of their own are written as shorts.
        for (const char* p = TENT_PAYLOAD[kind]; *p; ++p) {
            switch (*p) {
                case 'p': Msg_WritePos(&msg, c.V()); break;
                case 'd': {
                    const Vector3 dir = c.V();
                    Msg_WriteDir(&msg, &dir);
                    break;
                }
                case 'a': Msg_WriteAngle(&msg, c.F()); break;
                case 'b': Msg_WriteByte(&msg, c.I()); break;
                default: Msg_WriteShort(&msg, c.I()); break;
            }
        }
    } else {
        Fail(line, "unknown line '" + what + "'");
    }
    // A leftover word means the line does not fit its message. Refusing it catches a blank in a
    // text that was meant to be quoted.
    if (c.More()) Fail(line, "extra words after '" + what + "'");
    (void)w;
}

// Reads pairs of a field name and its value until the line ends. Fields that are not named keep
// their value from earlier lines or frames.
void ReadEntity(Frame& frame, Cursor& c) {
    const int number = c.I();
    if (number < 1 || number >= MAX_EDICTS) Fail(c.line(), "entity number out of range");
    // The first mention of a number creates the entity with default values, and later ones find
    // the same entity again.
    EntityState& s = frame.entities[number];
    s.number = number;
    while (c.More()) {
        const std::string field = c.Next();
        if (field == "origin") {
            s.origin = c.V();
        } else if (field == "oldorigin") {
            s.old_origin = c.V();
        } else if (field == "angles") {
            s.angles = c.V();
        } else if (field == "model") {
            s.model_index = c.I();
        } else if (field == "frame") {
            s.frame = c.I();
        } else if (field == "skin") {
            s.skin = c.I();
        } else if (field == "effects") {
            s.effects = c.I();
        } else if (field == "renderfx") {
            s.render_flags = c.I();
        } else if (field == "lightflags") {
            s.light_flags = c.I();
        } else if (field == "event") {
            // Lasts for one written frame only, unlike the other fields, because FlushFrame sets
            // it back to 0.
            s.event = c.I();
        } else if (field == "solid") {
            s.solid = c.I();
        } else {
            Fail(c.line(), "unknown entity field '" + field + "'");
        }
    }
}

// Works like ReadEntity on the one player: what the line does not name stays as it was.
void ReadPlayer(Frame& frame, Cursor& c) {
    PlayerState& ps = frame.player;
    while (c.More()) {
        const std::string field = c.Next();
        if (field == "origin") {
            const Vector3 o = c.V();
            // Positions are stored as 16-bit eighths of a unit: 100.5 becomes 804. What fits is
            // -4096 to 4095.875.
            for (int i = 0; i < 3; ++i) ps.move.origin[i] = int16_t(o[i] * 8);
        } else if (field == "angles") {
            ps.view_angles = c.V();
        } else if (field == "fov") {
            ps.fov = c.F();
        } else if (field == "movetype") {
            ps.move.move_type = c.I();
        } else if (field == "gun") {
            const int model = c.I();
            // The index is written as one byte, and 0 already means no gun.
            if (model < 1 || model > 255) Fail(c.line(), "gun model index outside 1..255");
            ps.weapon_model = model;
            // The same index is kept for part 0 too, because FlushFrame writes both.
            ps.weapon_parts[0].model_index = uint8_t(model);
        } else if (field == "gunframe") {
            const int gun_frame = c.I();
            if (gun_frame < 0 || gun_frame > 255) Fail(c.line(), "gun frame outside 0..255");
            ps.weapon_frame = gun_frame;
        } else {
            Fail(c.line(), "unknown player field '" + field + "'");
        }
    }
}

// Reads the listing once from top to bottom and returns the blocks in file order. The keywords
// handled here change the state, and all others go to WriteMessageLine.
std::vector<std::vector<uint8_t>> Compile(std::istream& in) {
    Writer w;
    std::string text;
    int line = 0;
    bool serverdata = false;
    while (std::getline(in, text)) {
        ++line;
        const std::vector<std::string> words = Words(text, line);
        // Blank lines and pure comments end here, which also guarantees the Cursor its first word.
        if (words.empty()) continue;
        Cursor c(words, line);
        const std::string& what = words[0];
        // A new buffer for every line, so a message never holds anything of the line before.
        uint8_t storage[MAX_MSGLEN];
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof(storage));
        if (what == "serverdata") {
            if (serverdata || w.have_frame) Fail(line, "serverdata comes first, once");
            const int player = c.I();
            const std::string game = c.Next();
            const std::string level = c.Next();
            Msg_WriteByte(&msg, svc_serverdata);
            Msg_WriteLong(&msg, kProtocol);
            Msg_WriteLong(&msg, 0x10000);
            Msg_WriteByte(&msg, 1);   // attract loop: a demo is watched
            // A single dash stands for an empty game name, which saves writing a quoted empty
            // word.
            Msg_WriteString(&msg, game == "-" ? "" : game.c_str());
            Msg_WriteShort(&msg, player);
            Msg_WriteString(&msg, level.c_str());
            w.AddSignon(msg, line);
            serverdata = true;
        } else if (!serverdata) {
            Fail(line, "the listing starts with serverdata");
        } else if (what == "frame") {
            // A number given here also sets where the count goes on: after "frame 10" a bare
            // "frame" is 11.
            w.StartFrame(c.More() ? c.I() : w.next_number, line);
        } else if (what == "hold") {
            if (!w.have_frame) Fail(line, "hold needs a frame");
            const int count = c.I();
            // Each step writes the open frame and opens a copy under the next number. After frame
            // 1, "hold 3" writes 1, 2 and 3 and leaves 4 open for the lines that follow. Messages
            // and events go out with frame 1 only.
            for (int i = 0; i < count; ++i) w.StartFrame(w.next_number, line);
        } else if (what == "player") {
            if (!w.have_frame) Fail(line, "player needs a frame");
            ReadPlayer(w.frame, c);
        } else if (what == "entity") {
            if (!w.have_frame) Fail(line, "entity needs a frame");
            ReadEntity(w.frame, c);
        } else if (what == "remove") {
            if (!w.have_frame) Fail(line, "remove needs a frame");
            // Removing a number that is not there does nothing.
            w.frame.entities.erase(c.I());
        } else {
            WriteMessageLine(w, c, what, msg);
            if (msg.overflowed) Fail(line, "message too long");
            // The same message lines serve both phases. Before the first frame they are sign-on
            // data, later they travel in the open frame's block.
            if (w.have_frame)
                w.frame.messages.insert(w.frame.messages.end(), msg.data, msg.data + msg.cur_size);
            else
                w.AddSignon(msg, line);
        }
    }
    if (!serverdata) Fail(line, "no serverdata");
    // StartFrame normally hands over the last sign-on block, so a listing without frames has to do
    // it here.
    if (!w.have_frame && !w.signon.empty()) w.blocks.push_back(w.signon);
    // The last frame has no successor to push it out.
    w.FlushFrame(line);
    return w.blocks;
}

// Written byte by byte, so the file is little-endian on any machine. The end mark -1 becomes four
// bytes of FF.
void WriteLength(FILE* f, int32_t value) {
    uint8_t b[4];
    Le_PutU32(b, uint32_t(value));
    fwrite(b, 1, 4, f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bvdemo <listing.txt> <out.rcd>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        fprintf(stderr, "bvdemo: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::vector<uint8_t>> blocks;
    // The whole listing is compiled before the output is opened, so a faulty one leaves an
    // existing demo as it was.
    try {
        blocks = Compile(in);
    } catch (const Failure& f) {
        fprintf(stderr, "bvdemo: %s: %s\n", argv[1], f.text.c_str());
        return 1;
    }
    // The blocks go to a temporary name first, so that the real name changes only in one step at
    // the end.
    const std::string temp = std::string(argv[2]) + ".tmp";
    FILE* out = fopen(temp.c_str(), "wb");
    if (!out) {
        fprintf(stderr, "bvdemo: cannot write %s\n", temp.c_str());
        return 1;
    }
    for (const std::vector<uint8_t>& b : blocks) {
        WriteLength(out, int32_t(b.size()));
        fwrite(b.data(), 1, b.size(), out);
    }
    WriteLength(out, -1);
    // The order counts: fclose flushes what is still buffered, and the rename takes place only if
    // that worked.
    const bool ok = fclose(out) == 0 && rename(temp.c_str(), argv[2]) == 0;
    if (!ok) {
        fprintf(stderr, "bvdemo: cannot write %s\n", argv[2]);
        return 1;
    }
    printf("bvdemo: %s: %zu blocks\n", argv[2], blocks.size());
    return 0;
}
