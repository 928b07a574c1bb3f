// Entity-state deltas: exact bytes for each field and width, the writer's
// fatal checks, and the reader taking back what the writer wrote (golden
// cases, 100,000 random pairs, and garbage that must never break it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/delta.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Value-initialising first matters because WireDifference compares parts and lights with memcmp,
// so fields left out here must be zero and not leftover memory. The origin is exact in both wire
// steps, an eighth and a quarter unit, which lets the golden cases predict their bytes by hand.
EntityState BaseState(int number) {
    EntityState s{};
    s.number = number;
    s.origin = {100, -200, 50};
    s.angles = {0, 90, 0};
    s.model_index = 3;
    s.frame = 1;
    return s;
}

// One row describes a whole message: MakePair builds the two states from number, prepare and
// change, and WriteDelta turns them into bytes. The callbacks are plain function pointers, so the
// lambdas in the table must not capture anything.
struct DeltaCase {
    const char* name;
    int number;
    // Changes made here do not count as differences, because both states get them. Such a row
    // tests what is sent on account of the state itself, such as a set event or a beam's old
    // origin.
    void (*prepare)(EntityState&);   // applied to both states
    void (*change)(EntityState&);    // applied to the new state
    // Decides what happens when no field differs. Entity 7 unchanged gives no bytes at all without
    // it, and the bare header 0x00 0x07 with it.
    bool force;
    // A new entity carries its old origin explicitly, since the receiver would otherwise take the
    // previous origin for it. For {1, 2, 3} the coordinates go out in eighths: 8, 16 and 24, two
    // bytes each.
    bool is_new;
    // Permits, but does not force, one byte per moved axis: the move in quarter units plus 128. A
    // move of +10 gives 40 + 128 = 168, and -10.3 gives 86.8, cut to 86. A move of 40 would need
    // 160 + 128 = 288, which no byte holds, so the full coordinate is sent: 140 * 8 = 0x0460.
    bool small_origin;
    // Matters for segmented models: from R114 on, their parts are held back except for the model
    // index of part 3, while R100 still gets the part data.
    int revision;
    // The layout is flag bytes, entity number, then fields, with multi-byte values low byte first.
    // The top bit of each of the first three flag bytes says that another follows. Entity 300 with
    // frame 12 reads as flags 0x90 0x01, number 0x2C 0x01 (0x012C = 300) and frame 0x0C. An empty
    // list means that the writer must produce nothing.
    Bytes bytes;
};

// Stands in for a step that changes nothing, so MakePair can call both pointers without a null
// check.
void Nothing(EntityState&) {}

// The two revisions sit on either side of the rule for segmented models, which is the one place
// where ExpectedAfterWire looks at the revision.
constexpr int R100 = DELTA_REVISION_BASELINE;
constexpr int R114 = DELTA_REVISION_PART3;

// Many rows sit on the edge between two widths. Skin 255 takes one byte, 256 two and 65536 four;
// effects go to four bytes already at 0x8000. Render flags and light flags travel together in one
// shared width, so render flags 0x20 beside light flags 0x400 takes four bytes for each. Angles
// are a byte in 1/256 turns, cut towards zero: 10 degrees is 7.1, sent as 7, and -5 is -3.6, sent
// as -3 (0xFD).
const DeltaCase kCases[] = {
    {"unchanged", 7, Nothing, Nothing, false, false, false, R100, {}},
    {"unchanged entity 300", 300, Nothing, Nothing, false, false, false, R100, {}},
    {"unchanged entity 300 forced", 300, Nothing, Nothing, true, false, false, R100, {0x80, 0x01, 0x2C, 0x01}},
    {"unchanged forced", 7, Nothing, Nothing, true, false, false, R100, {0x00, 0x07}},
    {"entity 300 frame 12", 300, Nothing, [](EntityState& s) { s.frame = 12; }, false, false, false, R100,
     {0x90, 0x01, 0x2C, 0x01, 0x0C}},
    {"small move +10 x", 7, Nothing, [](EntityState& s) { s.origin[0] += 10; }, false, false, true, R100,
     {0x21, 0x07, 168}},
    {"small move -10.3 x", 7, Nothing, [](EntityState& s) { s.origin[0] -= 10.3f; }, false, false, true, R100,
     {0x21, 0x07, 86}},
    {"move 40 sends coordinates", 7, Nothing, [](EntityState& s) { s.origin[0] += 40; }, false, false, true,
     R100, {0x01, 0x07, 0x60, 0x04}},
    {"move y and z", 7, Nothing, [](EntityState& s) { s.origin[1] = -190; s.origin[2] = 60.5f; }, false,
     false, false, R100, {0x82, 0x02, 0x07, 0x10, 0xFA, 0xE4, 0x01}},
    {"pitch and roll", 7, Nothing, [](EntityState& s) { s.angles[0] = 10; s.angles[2] = -5; }, false, false,
     false, R100, {0x88, 0x04, 0x07, 0x07, 0xFD}},
    {"beam carries old origin", 7,
     [](EntityState& s) { s.render_flags = RF_BEAM; s.old_origin = {8, 16, -8}; }, Nothing, false, false,
     false, R100, {0x80, 0x80, 0x80, 0x01, 0x07, 0x40, 0x00, 0x80, 0x00, 0xC0, 0xFF}},
    {"new entity carries old origin", 7, Nothing, [](EntityState& s) { s.old_origin = {1, 2, 3}; }, false,
     true, false, R100, {0x80, 0x80, 0x80, 0x01, 0x07, 0x08, 0x00, 0x10, 0x00, 0x18, 0x00}},
    {"model index", 7, Nothing, [](EntityState& s) { s.model_index = 4; }, false, false, false, R100,
     {0x80, 0x08, 0x07, 0x04}},
    {"part count", 7, Nothing, [](EntityState& s) { s.part_count = 2; }, false, false, false, R100,
     {0x80, 0x80, 0x80, 0x10, 0x07, 0x02}},
    {"segmented model hides parts from revision 114", 7, Nothing,
     [](EntityState& s) { s.model_index = 255; s.part_count = 3; s.parts[0].model_index = 9; }, false, false,
     false, R114, {0x80, 0x08, 0x07, 0xFF}},
    {"segmented model sends parts to revision 100", 7, Nothing,
     [](EntityState& s) { s.model_index = 255; s.part_count = 3; s.parts[0].model_index = 9; }, false, false,
     false, R100, {0x80, 0x88, 0x80, 0x30, 0x07, 0xFF, 0x03, 0x01, 0x01, 0x09}},
    {"part 3 model 255", 7, [](EntityState& s) { s.model_index = 255; },
     [](EntityState& s) { s.parts[3].model_index = 255; }, false, false, false, R114,
     {0x80, 0x80, 0x20, 0x07, 0xFF}},
    {"part 3 model leaving 255", 7,
     [](EntityState& s) { s.model_index = 255; s.parts[3].model_index = 255; },
     [](EntityState& s) { s.parts[3].model_index = 4; }, false, false, false, R114,
     {0x80, 0x80, 0x20, 0x07, 0x04}},
    {"part 3 model change between others is not sent", 7, [](EntityState& s) { s.model_index = 255; },
     [](EntityState& s) { s.parts[3].model_index = 4; }, false, false, false, R114, {}},
    {"parts", 7, Nothing,
     [](EntityState& s) {
         // The part data starts with a mask of changed parts, here 0x07 for parts 0 to 2, and then
         // each part has its own mask. Part 0 gives 0x02 for flags, followed by the value 3.
         s.parts[0].flags = 3;
         // Part 1 has mask 0x05, model index plus skins, so 0x14 (20) follows first.
         s.parts[1].model_index = 20;
         // Skins have a mask of their own: bit 3 gives 0x08, then the new value 2. Skins that did
         // not change cost no bytes.
         s.parts[1].skins[3] = 2;
         // The part still counts as changed and gets its bit in the outer mask, but nothing in it
         // travels, so its own mask is the final 0x00.
         s.parts[2].base_skin = 5;   // game-side only
     },
     false, false, false, R100,
     {0x80, 0x80, 0x80, 0x20, 0x07, 0x07, 0x02, 0x03, 0x05, 0x14, 0x08, 0x02, 0x00}},
    {"frame 16 bits", 7, Nothing, [](EntityState& s) { s.frame = 300; }, false, false, false, R100,
     {0x80, 0x80, 0x02, 0x07, 0x2C, 0x01}},
    {"skin byte", 7, Nothing, [](EntityState& s) { s.skin = 255; }, false, false, false, R100,
     {0x80, 0x80, 0x01, 0x07, 0xFF}},
    {"skin 16 bits", 7, Nothing, [](EntityState& s) { s.skin = 256; }, false, false, false, R100,
     {0x80, 0x80, 0x80, 0x02, 0x07, 0x00, 0x01}},
    {"skin 32 bits", 7, Nothing, [](EntityState& s) { s.skin = 65536; }, false, false, false, R100,
     {0x80, 0x80, 0x81, 0x02, 0x07, 0x00, 0x00, 0x01, 0x00}},
    {"effects byte", 7, Nothing, [](EntityState& s) { s.effects = 0x40; }, false, false, false, R100,
     {0x80, 0x40, 0x07, 0x40}},
    {"effects 16 bits", 7, Nothing, [](EntityState& s) { s.effects = 0x100; }, false, false, false, R100,
     {0x80, 0x80, 0x08, 0x07, 0x00, 0x01}},
    {"effects 32 bits", 7, Nothing, [](EntityState& s) { s.effects = 0x8000; }, false, false, false, R100,
     {0x80, 0xC0, 0x08, 0x07, 0x00, 0x80, 0x00, 0x00}},
    {"effects -1 keeps every bit", 7, Nothing, [](EntityState& s) { s.effects = -1; }, false, false, false,
     R100, {0x80, 0xC0, 0x08, 0x07, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"render flags byte", 7, Nothing, [](EntityState& s) { s.render_flags = 0x21; }, false, false, false,
     R100, {0x80, 0x10, 0x07, 0x21, 0x00}},
    {"render flags change keeps wide light flags", 7, [](EntityState& s) { s.light_flags = 0x400; },
     [](EntityState& s) { s.render_flags = 0x20; }, false, false, false, R100,
     {0x80, 0x90, 0x04, 0x07, 0x20, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}},
    {"sound byte", 7, Nothing, [](EntityState& s) { s.sound = 5; }, false, false, false, R100,
     {0x80, 0x80, 0x80, 0x04, 0x07, 0x05}},
    {"sound 16 bits", 7, Nothing, [](EntityState& s) { s.sound = 300; }, false, false, false, R100,
     {0x80, 0x80, 0x10, 0x07, 0x2C, 0x01}},
    {"event is sent whenever set", 7, [](EntityState& s) { s.event = 3; }, Nothing, false, false, false,
     R100, {0x80, 0x20, 0x07, 0x03}},
    {"solid", 7, Nothing, [](EntityState& s) { s.solid = 0x8123; }, false, false, false, R100,
     {0x80, 0x80, 0x80, 0x08, 0x07, 0x23, 0x81}},
    {"scale 0 is 127", 7, [](EntityState& s) { s.scale = 0.5f; }, [](EntityState& s) { s.scale = 0; },
     false, false, false, R100, {0x80, 0x80, 0x80, 0x80, 0x07, 0x7F}},
    {"lights 5 and 9", 7, Nothing,
     [](EntityState& s) { s.lights.source[0] = 5; s.lights.source[1] = 9; s.lights.count = 2; }, false,
     false, false, R100, {0x80, 0x80, 0x80, 0x40, 0x07, 0x06, 0x28, 0x00, 0x00}},
};

// The previous state, which the receiver already holds, and the new one. Writer and reader must
// both work from the same previous state, or the fields left out of the message would be filled in
// wrongly.
struct Pair {
    EntityState from;
    EntityState to;
};

// Prepare runs on both states and change only on the new one, in that order, so that change can
// build on the prepared values. The row "scale 0 is 127" depends on this: prepare sets 0.5 and
// change then takes it to 0.
Pair MakePair(const DeltaCase& c) {
    Pair p{BaseState(c.number), BaseState(c.number)};
    c.prepare(p.from);
    c.prepare(p.to);
    c.change(p.to);
    return p;
}

// Runs the writer on an empty buffer and returns just the bytes it produced. An empty result is
// valid and means that the writer saw no reason to send the entity.
Bytes WriteDelta(const EntityState& from, const EntityState& to, bool force, bool is_new, bool small,
                 int revision) {
    // Shared between calls, which works because the result is copied out before the function
    // returns. Bytes of an earlier, longer message may remain behind cur_size and are left out of
    // the copy.
    static uint8_t storage[1400];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    Msg_WriteDeltaEntity(&from, &to, &buf, force, is_new, small, revision);
    return Bytes(storage, storage + buf.cur_size);
}

// What the receiver must hold after the wire: the new state as far as the
// wire carries it, the rest kept from the previous state.
EntityState ExpectedAfterWire(const EntityState& from, const EntityState& to, bool is_new, int revision) {
    // Starts from the new state, and the lines below put back what the wire does not carry. A new
    // field in EntityState that is not sent must be restored here from the previous state, or the
    // comparison will expect a value the reader cannot know.
    EntityState e = to;
    // Without an explicit old origin the receiver uses where the entity was before this update, so
    // it can move smoothly between the two. The old_origin of the new state is then lost on
    // purpose.
    e.old_origin = (is_new || (to.render_flags & RF_BEAM)) ? to.old_origin : from.origin;
    if (to.event == 0) e.event = 0;
    // For these models the newer revision sends neither the part count nor the parts, so the
    // receiver keeps its own, even where the sender's differ.
    if (to.model_index == SEGMENTED_MODEL_INDEX && revision >= DELTA_REVISION_PART3) {
        e.part_count = from.part_count;
        std::memcpy(e.parts, from.parts, sizeof(e.parts));
        const int now = to.parts[3].model_index;
        const int before = from.parts[3].model_index;
        // The exception is part 3, whose model index travels when it is 255 or has just stopped
        // being 255. A change from 255 to 4 arrives, but one from 0 to 4 does not, and the
        // receiver stays at 0.
        if (now == 255 || (before == 255 && now != before)) e.parts[3].model_index = now;
    } else {
        for (int i = 0; i < MAX_MODEL_PARTS; i++) {
            // Only model index, flag byte and skins travel.
            e.parts[i] = from.parts[i];
            // Bounds and base skin keep the previous values, as copied above. WireDifference
            // compares whole parts, so a reader that cleared or overwrote them would be caught.
            e.parts[i].model_index = to.parts[i].model_index;
            e.parts[i].flags = to.parts[i].flags;
            std::memcpy(e.parts[i].skins, to.parts[i].skins, sizeof(e.parts[i].skins));
        }
    }
    // Light references carry indices and the count; the rest stays as it was
    // until the receiver fills it from its light-source table.
    e.lights = from.lights;
    // Slots from the new count upwards keep their previous source. Going from three lights to two
    // leaves the third index in place, and the memcmp on the block checks that too.
    for (int i = 0; i < to.lights.count; i++) e.lights.source[i] = to.lights.source[i];
    e.lights.count = to.lights.count;
    return e;
}

// Gives the shorter way round the circle, from 0 to 180 degrees, so that equal directions written
// differently do not count as errors. For 359 and 1 the remainder is 358, and the smaller of 358
// and 2 is 2. The sign has to be corrected first, because fmod returns a negative result for a
// negative difference.
float AngleGap(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d < 0) d += 360.0f;
    return std::min(d, 360.0f - d);
}

// Compares within the wire's quantisation; returns a description of the first difference.
std::string WireDifference(const EntityState& got, const EntityState& want, float origin_step) {
    // Values are cut and not rounded, so the error may come close to a whole step. The extra 0.001
    // covers float rounding when the reader adds the steps back up.
    auto near = [](float a, float b, float step) { return std::fabs(a - b) < step + 1e-3f; };
    for (int k = 0; k < 3; k++) {
        if (!near(got.origin[k], want.origin[k], origin_step)) return "origin " + std::to_string(k);
        if (!near(got.old_origin[k], want.old_origin[k], 0.125f)) return "old origin " + std::to_string(k);
        // One wire step is 360 / 256 = 1.40625 degrees. Random angles run from -360 to 360 and
        // come back within one turn, so a plain subtraction would report false differences here.
        if (AngleGap(got.angles[k], want.angles[k]) > 360.0f / 256 + 1e-3f) return "angle " + std::to_string(k);
    }
    // Integer fields must match exactly. Keeping them in a table lets one loop report the name and
    // both values of the first mismatch.
    const struct {
        const char* name;
        int32_t a, b;
    } ints[] = {
        {"number", got.number, want.number},         {"model", got.model_index, want.model_index},
        {"frame", got.frame, want.frame},            {"skin", got.skin, want.skin},
        {"effects", got.effects, want.effects},      {"render", got.render_flags, want.render_flags},
        {"solid", got.solid, want.solid},            {"sound", got.sound, want.sound},
        {"event", got.event, want.event},            {"light flags", got.light_flags, want.light_flags},
        {"part count", got.part_count, want.part_count},
    };
    for (const auto& f : ints) {
        if (f.a != f.b) return std::string(f.name) + " " + std::to_string(f.a) + " != " + std::to_string(f.b);
    }
    for (int i = 0; i < MAX_MODEL_PARTS; i++) {
        // Compares the raw bytes, padding included. This works because got and want both begin as
        // copies of the same kind of state, and it also covers the members that are not sent.
        if (std::memcmp(&got.parts[i], &want.parts[i], sizeof(ModelPart)) != 0) return "part " + std::to_string(i);
    }
    if (std::memcmp(&got.lights, &want.lights, sizeof(EntityLightBlock)) != 0) return "lights";
    // Scale has 127 steps on each side of zero, with 127 itself standing for 0, so one step is
    // 1/127.
    if (!near(got.scale, want.scale, 1.0f / 127)) return "scale";
    return "";
}

// ---------------------------------------------------------------------------

TEST(EntityDelta, GoldenBytes) {
    // EXPECT and not ASSERT, so that one wrong row does not hide the others; the row's name tells
    // them apart.
    for (const DeltaCase& c : kCases) {
        const Pair p = MakePair(c);
        EXPECT_EQ(WriteDelta(p.from, p.to, c.force, c.is_new, c.small_origin, c.revision), c.bytes) << c.name;
    }
}

TEST(EntityDelta, GoldenBytesReadBack) {
    for (const DeltaCase& c : kCases) {
        const Pair p = MakePair(c);
        Bytes bytes = WriteDelta(p.from, p.to, c.force, c.is_new, c.small_origin, c.revision);
        // With no bytes there is no header to read, and Msg_ReadEntityBits would report -1.
        // RandomPairsSurviveTheWire covers what the receiver does in that case.
        if (bytes.empty()) continue;
        SizeBuffer buf;
        SZ_Setup(&buf, bytes.data(), static_cast<int>(bytes.size()));
        // The reader takes cur_size as the end of the message, and setting up a buffer leaves it
        // empty, so the fill must be stated by hand. Without this line every read would count as
        // past the end.
        buf.cur_size = static_cast<int>(bytes.size());
        uint32_t bits = 0;
        const int number = Msg_ReadEntityBits(&buf, &bits);
        EXPECT_EQ(number, c.number) << c.name;
        EntityState got{};
        Msg_ReadDeltaEntity(&buf, &p.from, &got, number, bits);
        // The reader must use up exactly what was written. In a real packet the next entity
        // follows directly, so one byte too many or too few would garble the rest.
        EXPECT_EQ(buf.read_pos, buf.cur_size) << c.name;
        // The quarter-unit tolerance suits every row, since the table mixes both origin encodings
        // and the coarser one sets the limit.
        EXPECT_EQ(WireDifference(got, ExpectedAfterWire(p.from, p.to, c.is_new, c.revision), 0.25f), "")
            << c.name;
    }
}

TEST(EntityDelta, NumberOutsideTheTableIsFatal) {
    EntityState from = BaseState(7);
    // Number 0 is refused as unset, so valid numbers run from 1 to MAX_EDICTS - 1, the same range
    // that RandomStates draws from.
    EntityState unset = BaseState(0);
    // The call runs in a child process, since the fatal error ends the program. It must exit with
    // code 1 and print the message on stderr. Force is set so that the writer cannot skip the
    // entity for want of changes.
    EXPECT_EXIT(WriteDelta(from, unset, true, false, false, R100), ::testing::ExitedWithCode(1),
                "Unset entity number");
    EntityState too_high = BaseState(MAX_EDICTS);
    EXPECT_EXIT(WriteDelta(from, too_high, true, false, false, R100), ::testing::ExitedWithCode(1),
                "Entity number >= MAX_EDICTS");
}

// What RecordFill was called with, by slot. The test presets -1, because 0 is a valid source index
// and could not mark a slot that was passed over.
int g_fills[MAX_ENTITY_LIGHTS];
void RecordFill(EntityLightBlock* block, int slot, int source_index) {
    g_fills[slot] = source_index;
    // Derives a value from the index so the test can see that the block passed in is the one that
    // ends up in the result: source 1021 must give strength 1121.
    block->strength[slot] = 100.0f + static_cast<float>(source_index);
}

TEST(EntityDelta, ReaderHandsLightReferencesToTheReceiver) {
    EntityState from = BaseState(9);
    // A third light with a source of its own in the old state. The new state has only two, so a
    // reader that went by the old count would call RecordFill for slot 2.
    from.lights.source[2] = 77;
    from.lights.count = 3;
    EntityState to = from;
    to.lights.source[0] = 1021;
    // Index 0 is a real light source and must be handed over like any other, not taken as an empty
    // slot.
    to.lights.source[1] = 0;
    to.lights.count = 2;
    Bytes bytes = WriteDelta(from, to, false, false, false, R100);
    SizeBuffer buf;
    SZ_Setup(&buf, bytes.data(), static_cast<int>(bytes.size()));
    buf.cur_size = static_cast<int>(bytes.size());
    uint32_t bits = 0;
    const int number = Msg_ReadEntityBits(&buf, &bits);
    // Has to come before the read, as RecordFill is called from inside Msg_ReadDeltaEntity.
    std::fill(std::begin(g_fills), std::end(g_fills), -1);
    EntityState got{};
    Msg_ReadDeltaEntity(&buf, &from, &got, number, bits, RecordFill);
    EXPECT_EQ(g_fills[0], 1021);
    EXPECT_EQ(g_fills[1], 0);
    EXPECT_EQ(g_fills[2], -1);
    EXPECT_EQ(got.lights.count, 2);
    EXPECT_EQ(got.lights.source[0], 1021);
    EXPECT_EQ(got.lights.source[1], 0);
    EXPECT_EQ(got.lights.strength[0], 1121.0f);
}

// The same state is passed as source and target, so the reader must save the previous origin as
// old_origin before it writes the new one. In the wrong order old_origin[0] would be 105 and not
// 100. The move of 5 goes out as 5 * 4 + 128 = 148 and comes back without loss, which allows exact
// comparison.
TEST(EntityDelta, ReaderMayWorkInPlace) {
    EntityState state = BaseState(12);
    EntityState to = state;
    to.origin[0] += 5;
    to.frame = 40;
    Bytes bytes = WriteDelta(state, to, false, false, true, R100);
    SizeBuffer buf;
    SZ_Setup(&buf, bytes.data(), static_cast<int>(bytes.size()));
    buf.cur_size = static_cast<int>(bytes.size());
    uint32_t bits = 0;
    const int number = Msg_ReadEntityBits(&buf, &bits);
    Msg_ReadDeltaEntity(&buf, &state, &state, number, bits);
    EXPECT_EQ(state.origin[0], 105.0f);
    EXPECT_EQ(state.old_origin[0], 100.0f);
    EXPECT_EQ(state.frame, 40);
}

// Random states that stay inside what the wire can carry (byte fields in
// 0..255, 16-bit fields in 0..65535, coordinates inside +-4096, scale -1..1).
struct RandomStates {
    std::mt19937 rng;
    // A fixed seed makes a failure repeatable with the same standard library: "pair i" then names
    // the same states on the next run. The distributions may give other numbers on another
    // library.
    explicit RandomStates(uint32_t seed) : rng(seed) {}
    // Both ends are included, so Int(0, 255) covers a full byte.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    float Float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    // Covers negative values as well, which need the four-byte form and must come back with every
    // bit.
    int32_t Any32() { return static_cast<int32_t>(rng()); }

    void Part(ModelPart& p) {
        // The value 255 is drawn far more often than chance would give, since part 3 has special
        // handling when it enters or leaves that value.
        p.model_index = Chance(20) ? 255 : Int(0, 255);
        p.flags = static_cast<uint8_t>(Int(0, 255));
        for (uint8_t& s : p.skins) s = static_cast<uint8_t>(Int(0, 255));
        // Bounds and base skin are filled although they do not travel. With zeros here, a reader
        // that cleared them would go unnoticed.
        for (int32_t& b : p.object_bounds) b = Int(0, 2048);
        p.base_skin = Int(0, 10);
    }

    EntityState State() {
        EntityState s{};
        s.number = Int(1, MAX_EDICTS - 1);
        for (int k = 0; k < 3; k++) {
            // At 4000 the coordinate is 32000 in eighths and fits a signed 16-bit value; 4096
            // would give 32768 and overflow.
            s.origin[k] = Float(-4000, 4000);
            s.angles[k] = Float(-360, 360);
            s.old_origin[k] = Float(-4000, 4000);
        }
        // Raises the share of segmented models, so that the rule that holds back their parts is
        // met often under R114.
        s.model_index = Chance(30) ? 255 : Int(0, 255);
        // Half the values stay in a byte, so the narrow and wide forms both come up often. The
        // same split is used for the other fields of variable width.
        s.frame = Chance(50) ? Int(0, 255) : Int(0, 65535);
        s.skin = Chance(50) ? Int(0, 255) : Any32();
        s.effects = Chance(50) ? Int(0, 255) : Any32();
        s.render_flags = Chance(50) ? Int(0, 255) : Any32();
        s.light_flags = Chance(50) ? Int(0, 255) : Any32();
        s.solid = Int(0, 65535);
        s.sound = Chance(50) ? Int(0, 255) : Int(0, 65535);
        s.event = Chance(70) ? 0 : Int(1, 255);
        s.part_count = Int(0, MAX_MODEL_PARTS);
        for (ModelPart& p : s.parts) Part(p);
        s.lights.count = Int(0, MAX_ENTITY_LIGHTS);
        // Fills slots beyond the count as well. ExpectedAfterWire keeps those from the previous
        // state, and random content shows whether the reader left them alone.
        for (int i = 0; i < MAX_ENTITY_LIGHTS; i++) {
            s.lights.source[i] = Int(0, 511);
            s.lights.direction[i] = {Float(-1, 1), Float(-1, 1), Float(-1, 1)};
            s.lights.strength[i] = Float(0, 300);
        }
        s.scale = Float(-1, 1);
        return s;
    }

    // A successor: each group of fields changes now and then, origins often
    // by short moves.
    EntityState Next(const EntityState& from) {
        EntityState to = from;
        // The number may differ from the previous state's: the delta is taken against any state
        // the receiver holds, and the number in the header counts.
        if (Chance(20)) to.number = Int(1, MAX_EDICTS - 1);
        for (int k = 0; k < 3; k++) {
            // Moves up to 15 fit the one-byte form (15 * 4 + 128 = 188), while the wider ones
            // mostly need full coordinates.
            if (Chance(30)) to.origin[k] += Chance(60) ? Float(-15, 15) : Float(-200, 200);
            // Repeats the limit of State, because adding a move could push a coordinate out of the
            // 16-bit range.
            to.origin[k] = std::clamp(to.origin[k], -4000.0f, 4000.0f);
            if (Chance(30)) to.angles[k] = Float(-360, 360);
            if (Chance(20)) to.old_origin[k] = Float(-4000, 4000);
        }
        // A second full state serves as the source of new values, so changed fields follow the
        // same ranges and the same mix of widths as State.
        const EntityState other = State();
        if (Chance(20)) to.model_index = other.model_index;
        if (Chance(30)) to.frame = other.frame;
        if (Chance(20)) to.skin = other.skin;
        if (Chance(20)) to.effects = other.effects;
        if (Chance(20)) to.render_flags = other.render_flags;
        if (Chance(20)) to.light_flags = other.light_flags;
        if (Chance(20)) to.solid = other.solid;
        if (Chance(20)) to.sound = other.sound;
        // Taken over without a chance, because an event belongs to one frame and should not
        // persist from the previous state.
        to.event = other.event;
        if (Chance(20)) to.part_count = other.part_count;
        for (int i = 0; i < MAX_MODEL_PARTS; i++) {
            if (Chance(10)) to.parts[i] = other.parts[i];
            // Changes a single skin, so the skin mask is tested with few bits set; replacing the
            // whole part nearly always sets them all.
            if (Chance(10)) to.parts[i].skins[Int(0, 7)] = static_cast<uint8_t>(Int(0, 255));
        }
        if (Chance(20)) to.lights = other.lights;
        if (Chance(20)) to.scale = other.scale;
        return to;
    }
};

TEST(EntityDelta, RandomPairsSurviveTheWire) {
    RandomStates gen(20240611);
    uint8_t storage[1400];
    for (int i = 0; i < 100000; i++) {
        const EntityState from = gen.State();
        // The new state is derived from the old one. Two independent states would differ in almost
        // every field and hardly test the fields that are left out.
        const EntityState to = gen.Next(from);
        const bool force = gen.Chance(30);
        const bool is_new = gen.Chance(20);
        const bool small = gen.Chance(50);
        const int revision = gen.Chance(50) ? R100 : R114;

        SizeBuffer buf;
        SZ_Setup(&buf, storage, sizeof(storage));
        Msg_WriteDeltaEntity(&from, &to, &buf, force, is_new, small, revision);
        const EntityState want = ExpectedAfterWire(from, to, is_new, revision);
        uint32_t bits = 0;
        // Nothing written: the receiver carries the entity over as a delta
        // without fields (which also ends its one-frame event).
        const int number = buf.cur_size ? Msg_ReadEntityBits(&buf, &bits) : to.number;
        EntityState got{};
        Msg_ReadDeltaEntity(&buf, &from, &got, number, bits);
        // ASSERT stops at the first bad pair, as 100,000 repeats of one error would help nobody.
        ASSERT_EQ(buf.read_pos, buf.cur_size) << "pair " << i;
        ASSERT_FALSE(Msg_ReadPastEnd(&buf)) << "pair " << i;
        // The tolerance follows the header bits and not the small flag, since the writer may still
        // have chosen full coordinates, and those must meet the finer limit.
        ASSERT_EQ(WireDifference(got, want, (bits & U_SMALL_ORIGIN) ? 0.25f : 0.125f), "") << "pair " << i;
    }
}

TEST(EntityDelta, GarbageNeverBreaksTheReader) {
    RandomStates gen(77);
    for (int i = 0; i < 20000; i++) {
        // Lengths from 0 to 48 cut many messages short in the middle of a field, and 0 covers the
        // empty buffer.
        Bytes bytes(static_cast<size_t>(gen.Int(0, 48)));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(gen.Int(0, 255));
        SizeBuffer buf;
        SZ_Setup(&buf, bytes.data(), static_cast<int>(bytes.size()));
        buf.cur_size = static_cast<int>(bytes.size());
        const EntityState from = gen.State();
        uint32_t bits = 0;
        // The result may be -1 for a damaged header. It is passed on regardless, so the reader is
        // also tried with flags from a header that broke off.
        const int number = Msg_ReadEntityBits(&buf, &bits);
        ASSERT_LE(number, 65535);
        EntityState got{};
        Msg_ReadDeltaEntity(&buf, &from, &got, number, bits);
        // One-byte fields stay in byte range whatever arrives.
        ASSERT_GE(got.model_index, 0);
        ASSERT_LE(got.model_index, 255);
        ASSERT_LE(got.part_count, 255);
        ASSERT_LE(got.event, 255);
        // The most important bound here: code that walks the lights uses the count as an index
        // limit for arrays of MAX_ENTITY_LIGHTS entries.
        ASSERT_LE(got.lights.count, MAX_ENTITY_LIGHTS);
        for (const ModelPart& p : got.parts) ASSERT_LE(p.model_index, 255);
        // The position may run past the end of the input, but only by a bounded amount, so garbage
        // cannot send the reader into a runaway loop.
        ASSERT_LE(buf.read_pos, 1 << 20);
    }
}

TEST(EntityDelta, HeaderCutShortGivesNoNumber) {
    // Each input ends where the header demands more: nothing at all, a first flag byte that
    // announces a second, a 16-bit number with only its low byte, and three flag bytes that
    // announce a fourth.
    for (const Bytes& bytes : {Bytes{}, Bytes{0x80}, Bytes{0x80, 0x01, 0x2C}, Bytes{0x80, 0x80, 0x80}}) {
        // The elements of the list are const, while SZ_Setup takes a writable pointer.
        Bytes copy = bytes;
        SizeBuffer buf;
        SZ_Setup(&buf, copy.data(), static_cast<int>(copy.size()));
        buf.cur_size = static_cast<int>(copy.size());
        uint32_t bits = 0;
        // Returning -1 lets the caller tell a broken header from an entity number, and the
        // past-end state must be set as well.
        EXPECT_EQ(Msg_ReadEntityBits(&buf, &bits), -1) << bytes.size() << " bytes";
        EXPECT_TRUE(Msg_ReadPastEnd(&buf));
    }
}

}  // namespace
