// Shared math, text, path, byte-order and random routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/cm.h"
#include "shared/shared.h"
#include "shared/shared_testing.h"

namespace {

// RecordPrint only appends, so a test has to clear this before it compares the text of one call.
std::string g_printed;
void RecordPrint(const char* text) { g_printed += text; }

// The tolerance is absolute and applies to each component by itself, so it suits values near unit
// size; angle tests pass a wider one.
void ExpectVec(const Vector3& got, const Vector3& want, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// ---- Angles -------------------------------------------------------------------------------

TEST(SharedAngles, DirectionToAngles) {
    struct Case {
        Vector3 dir;
        Vector3 angles;
    };
    // Pitch is brought into 0 to 360 first and negated afterwards. For {1, 0, -1} that is -45,
    // then 315, then -315. A zero vector has no direction and gets the same answer as straight
    // down.
    const Case cases[] = {
        {{0, 0, 1}, {-90, 0, 0}},
        {{0, 0, -1}, {-270, 0, 0}},
        {{0, 0, 0}, {-270, 0, 0}},
        {{1, 0, 0}, {0, 0, 0}},
        {{0, -1, 0}, {0, 270, 0}},
        {{-1, 0, 0}, {0, 180, 0}},
        {{1, 1, 0}, {0, 45, 0}},
        {{1, 0, 1}, {-45, 0, 0}},
        {{1, 0, -1}, {-315, 0, 0}},   // not rounded, not wrapped after the negation
        {{3, 0.001f, 0}, {0, static_cast<float>(std::atan2(0.001, 3) * 180 / M_PI), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir[0] << "," << c.dir[1] << "," << c.dir[2]);
        Vector3 angles;
        Vec_ToAngles(c.dir, angles);
        ExpectVec(angles, c.angles, 1e-4f);
    }
}

TEST(SharedAngles, AnglesToVectorsFormAnOrthonormalFrame) {
    Vector3 f, r, u;
    Ang_ToVectors({0, 0, 0}, &f, &r, &u);
    ExpectVec(f, {1, 0, 0});
    ExpectVec(r, {0, -1, 0});
    ExpectVec(u, {0, 0, 1});
    // Callers that need only some of the axes pass null for the others.
    Ang_ToVectors({0, 90, 0}, &f, nullptr, nullptr);
    ExpectVec(f, {0, 1, 0});
    Ang_ToVectors({-90, 0, 0}, &f, nullptr, &u);   // looking up
    ExpectVec(f, {0, 0, 1});
    ExpectVec(u, {-1, 0, 0});

    // With three unrelated angles no component drops out, so a wrong sign or a swapped term would
    // show up in the lengths or dot products.
    Ang_ToVectors({30, 200, 10}, &f, &r, &u);
    EXPECT_NEAR(Vec_Length(f), 1, 1e-6);
    EXPECT_NEAR(Vec_Dot(f, r), 0, 1e-6);
    EXPECT_NEAR(Vec_Dot(f, u), 0, 1e-6);
    EXPECT_NEAR(Vec_Dot(r, u), 0, 1e-6);
    // Forward and the direction-to-angles routine agree.
    Vector3 back;
    Vec_ToAngles(f, back);
    EXPECT_NEAR(back[YAW], 200, 1e-3);
    // Positive pitch looks down, so 30 comes back as -330: the same direction one full turn away.
    // That is why the value is negated and compared with 330.
    EXPECT_NEAR(-back[PITCH], 360 - 30, 1e-3);
}

TEST(SharedAngles, LerpDeltaQuantize) {
    // The blend takes the short way round and does not wrap its result. From 350 to 10 is +20, so
    // halfway is 360; from 10 to 350 is -20, so halfway is 0.
    EXPECT_FLOAT_EQ(Ang_Lerp(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(Ang_Lerp(10, 350, 0.5f), 0);
    EXPECT_FLOAT_EQ(Ang_Lerp(0, 90, 0.25f), 22.5f);
    // The result is the second angle minus the first, turned into the short way round: 810 - 0
    // loses two full turns and leaves 90.
    EXPECT_FLOAT_EQ(Ang_Delta(350, 10), 20);
    EXPECT_FLOAT_EQ(Ang_Delta(10, 350), -20);
    EXPECT_FLOAT_EQ(Ang_Delta(0, 720 + 90), 90);
    EXPECT_FLOAT_EQ(Ang_Quantize(-90), 270);
    EXPECT_FLOAT_EQ(Ang_Quantize(360), 0);
    EXPECT_FLOAT_EQ(Ang_Quantize(45), 45);
    EXPECT_NEAR(Ang_Quantize(1e10f), Ang_Quantize(std::fmod(1e10f, 360.0f)), 0.01);   // no overflow
    // C++ leaves the conversion of NaN to an integer undefined, so this input needs a fixed result
    // of its own.
    EXPECT_FLOAT_EQ(Ang_Quantize(NAN), 0);
    // 16-bit precision: a step is 360/65536 degrees.
    EXPECT_FLOAT_EQ(Ang_Quantize(0.004f), 0);
    // Steps are cut off, not rounded. One step is about 0.0055 degrees, so 0.004 is 0.73 steps and
    // becomes 0, while 0.006 is 1.09 steps and becomes one.
    EXPECT_FLOAT_EQ(Ang_Quantize(0.006f), 360.0f / 65536);
}

// ---- Vectors -------------------------------------------------------------------------------

TEST(SharedVectors, NormalizeLeavesZeroVectorsAlone) {
    Vector3 v = {3, 0, 4};
    EXPECT_FLOAT_EQ(Vec_Normalize(v), 5);
    ExpectVec(v, {0.6f, 0, 0.8f});
    Vector3 zero = {0, 0, 0};
    EXPECT_EQ(Vec_Normalize(zero), 0);
    ExpectVec(zero, {0, 0, 0});
    // The sevens make a write visible. A return of 0 tells the caller that the output still holds
    // whatever was there before.
    Vector3 out = {7, 7, 7};
    EXPECT_EQ(Vec_NormalizeTo(zero, out), 0);
    ExpectVec(out, {7, 7, 7});   // untouched
    EXPECT_FLOAT_EQ(Vec_NormalizeTo({0, 2, 0}, out), 2);
    ExpectVec(out, {0, 1, 0});
}

TEST(SharedVectors, Arithmetic) {
    Vector3 out;
    // The second argument scales the third, which is then added to the first: {1 + 2, 2 + 0, 3 -
    // 2}.
    Vec_MultiplyAdd({1, 2, 3}, 2, {1, 0, -1}, out);
    ExpectVec(out, {3, 2, 1});
    Vec_Cross({1, 0, 0}, {0, 1, 0}, out);
    ExpectVec(out, {0, 0, 1});
    // Storing components while still reading the inputs would break this case: once x had become
    // 0, the z term 1 * 1 - 0 * 0 would turn into 0 instead of 1.
    Vector3 aliasing = {1, 0, 0};
    Vec_Cross(aliasing, {0, 1, 0}, aliasing);   // output may be an input
    ExpectVec(aliasing, {0, 0, 1});
    EXPECT_FLOAT_EQ(Vec_Dot({1, 2, 3}, {4, 5, 6}), 32);
    EXPECT_FLOAT_EQ(Vec_Distance({1, 1, 1}, {4, 5, 1}), 5);
    Vector3 n = {1, -2, 0};
    Vec_Negate(n);
    ExpectVec(n, {-1, 2, 0});
    Vec_Scale({1, 2, 3}, -2, out);
    ExpectVec(out, {-2, -4, -6});
}

TEST(SharedVectors, ProjectionAndPerpendicular) {
    Vector3 out;
    Vec_ProjectOnPlane(out, {1, 2, 3}, {0, 0, 1});
    ExpectVec(out, {1, 2, 0});
    // A normal that is not unit length still projects onto the plane.
    Vec_ProjectOnPlane(out, {1, 2, 3}, {0, 0, 2});
    // Here the dot product is 6 and the squared length of the normal is 4, so 1.5 times the
    // normal, or 3 along z, is taken away. Without the division the result would be wrong for
    // normals like this one.
    ExpectVec(out, {1, 2, 0});
    // A zero normal has a squared length of 0 to divide by; the point must come back unchanged
    // instead of as NaN.
    Vec_ProjectOnPlane(out, {1, 2, 3}, {0, 0, 0});
    ExpectVec(out, {1, 2, 3});

    // These are unit vectors, the last one too: 0.2304 + 0.36 + 0.4096 = 1. Between them they have
    // a different smallest component, which decides the axis that is projected.
    const Vector3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {0.6f, 0.8f, 0}, {0.48f, 0.6f, 0.64f}};
    for (const Vector3& d : dirs) {
        Vec_PerpendicularAxis(out, d);
        EXPECT_NEAR(Vec_Dot(out, d), 0, 1e-6);
        EXPECT_NEAR(Vec_Length(out), 1, 1e-6);
    }
    Vec_PerpendicularAxis(out, {0, 0, 1});
    ExpectVec(out, {1, 0, 0});   // the first smallest axis wins a tie
}

TEST(SharedVectors, RotationAroundAnAxis) {
    Vector3 out;
    Vec_RotateAroundAxis(out, {0, 0, 1}, {1, 0, 0}, 90);
    ExpectVec(out, {0, 1, 0});
    // The part along the axis, z = 5, must survive the turn; only x and y rotate.
    Vec_RotateAroundAxis(out, {0, 0, 1}, {1, 0, 5}, 180);
    ExpectVec(out, {-1, 0, 5});
    Vec_RotateAroundAxis(out, {1, 0, 0}, {0, 1, 0}, 90);
    ExpectVec(out, {0, 0, 1});
    Vec_RotateAroundAxis(out, {0.6f, 0.8f, 0}, {3, 4, 0}, 123);   // on the axis: unchanged
    ExpectVec(out, {3, 4, 0}, 1e-5f);

    // This is a quarter turn about z, so joining it with itself must give the half turn below.
    Matrix3 a = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    Matrix3 m;
    Mat_ConcatRotations(a, a, m);
    const Matrix3 half_turn = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    for (int i = 0; i < 3; i++) ExpectVec(m[i], half_turn[i]);
}

TEST(SharedVectors, PlaneBoxSide) {
    const Vector3 mins = {-1, -1, -1}, maxs = {1, 1, 1};
    struct Case {
        Vector3 normal;
        float dist;
        int sides;
    };
    // The result is a bit set: 1 for a box reaching the front, 2 for one reaching behind, 3 for
    // both. Along {0.6, -0.8, 0} the box spans -1.4 to 1.4, so a distance of 1.5 leaves it wholly
    // behind and -1.5 wholly in front.
    const Case cases[] = {
        {{1, 0, 0}, 5, 2},     // box behind
        {{1, 0, 0}, -5, 1},    // box in front
        {{1, 0, 0}, 0, 3},     // crossing
        {{1, 0, 0}, 1, 3},     // touching the front counts as front (>=)
        {{-1, 0, 0}, 5, 2},
        {{-1, 0, 0}, -0.5f, 3},
        {{0.6f, -0.8f, 0}, 1.5f, 2},
        {{0.6f, -0.8f, 0}, -1.5f, 1},
        {{0.48f, -0.6f, -0.64f}, 0.1f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal[0] << "," << c.normal[1] << "," << c.normal[2] << " d=" << c.dist);
        MapPlane plane{};
        plane.normal = c.normal;
        plane.dist = c.dist;
        plane.type = 3;
        // Bit i records a negative component i, so {0.48, -0.6, -0.64} gives 2 + 4 = 6. The braces
        // on the plane matter, since bits are only ever added to a zero start.
        for (int i = 0; i < 3; i++)
            if (c.normal[i] < 0) plane.sign_bits |= static_cast<uint8_t>(1 << i);
        EXPECT_EQ(Plane_BoxSide(mins, maxs, &plane), c.sides);
    }
}

// ---- The parser -------------------------------------------------------------------------

TEST(SharedParser, TokensCommentsQuotesAndLimits) {
    // Length limits differ by kind of token. A quoted one is cut to 128 characters and its rest
    // skipped up to the closing quote; an unquoted one of 200 turns into an empty token, while 127
    // still fits.
    const std::string quoted = "\"" + std::string(200, 'q') + "\" next";
    const std::string bare = std::string(200, 'b') + " next";
    const std::string bare127 = std::string(127, 'c') + " next";
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"  one two\tthree\n", {"one", "two", "three"}},
        {"// comment\nword // trailing\nnext", {"word", "next"}},
        {"\"two words\" after", {"two words", "after"}},
        {"\"\" x", {"", "x"}},
        {"a\"b c", {"a\"b", "c"}},                               // quotes only start a token
        {"\"unclosed text", {"unclosed text"}},
        {"hi\xC3\xA9there", {"hi", "there"}},                     // high-bit bytes are blanks
        {quoted, {std::string(128, 'q'), "next"}},
        {bare, {"", "next"}},                                     // too long: dropped
        {bare127, {std::string(127, 'c'), "next"}},
        {"", {}},
        {"   // only a comment", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const char* cursor = c.text.c_str();
        std::vector<std::string> got;
        for (;;) {
            const char* token = Com_NextToken(&cursor);
            // Only the null cursor marks the end. An empty token does not, because "\"\"" and an
            // overlong word also return one while more text follows.
            if (!cursor) {
                EXPECT_STREQ(token, "");
                break;
            }
            got.emplace_back(token);
            ASSERT_LE(cursor, c.text.c_str() + c.text.size());   // never past the end
        }
        EXPECT_EQ(got, c.tokens);
    }
    const char* none = nullptr;
    // A finished cursor can be passed in again: it stays null and keeps giving empty tokens.
    EXPECT_STREQ(Com_NextToken(&none), "");
    EXPECT_EQ(none, nullptr);
}

TEST(SharedParser, CursorPositions) {
    const char* text = "word rest";
    const char* cursor = text;
    Com_NextToken(&cursor);
    EXPECT_EQ(cursor, text + 4);   // on the blank that ended it
    const char* q = "\"ab\"cd";
    cursor = q;
    EXPECT_STREQ(Com_NextToken(&cursor), "ab");
    EXPECT_EQ(cursor, q + 4);      // past the closing quote
    const char* open = "\"abc";
    cursor = open;
    EXPECT_STREQ(Com_NextToken(&cursor), "abc");
    // The terminator stands in for the missing quote. Stepping over it as if it were one would let
    // the next call read past the string.
    EXPECT_EQ(cursor, open + 4);   // at the end, not beyond
    EXPECT_STREQ(Com_NextToken(&cursor), "");
    EXPECT_EQ(cursor, nullptr);
}

TEST(SharedParser, LongTokensKeep256) {
    const std::string bare = std::string(200, 'b');
    const char* cursor = bare.c_str();
    // The same 200 letters are dropped by Com_NextToken.
    EXPECT_EQ(std::string(Com_NextLongToken(&cursor)), bare);
    const std::string quoted = "\"" + std::string(300, 'q') + "\"";
    cursor = quoted.c_str();
    EXPECT_EQ(std::string(Com_NextLongToken(&cursor)), std::string(256, 'q'));
    // Quoted text keeps 256 characters, but an unquoted token of that length is already dropped.
    const std::string too_long = std::string(256, 'x');
    cursor = too_long.c_str();
    EXPECT_STREQ(Com_NextLongToken(&cursor), "");
}

// ---- Formatting and text -------------------------------------------------------------------

TEST(SharedText, SprintfAndFormatAreBounded) {
    // The hook is shared by the whole program, so the test puts null back at its end to keep later
    // output out of g_printed.
    Shared_SetPrint(RecordPrint);
    g_printed.clear();
    char small[8];
    Com_sprintf(small, sizeof(small), "%s", "0123456789");
    EXPECT_STREQ(small, "0123456");
    // The size counts the terminator, so 7 of 10 characters stay. The message reports the full
    // length the text would have had.
    EXPECT_EQ(g_printed, "Com_sprintf: overflow of 10 in 8\n");

    g_printed.clear();
    char exact[11];
    Com_sprintf(exact, sizeof(exact), "%d", 123456789);
    EXPECT_STREQ(exact, "123456789");
    EXPECT_EQ(g_printed, "");

    // The destination could hold all 1500 characters, so the cut at 1023 does not come from its
    // size.
    char big[2048];
    Com_sprintf(big, sizeof(big), "%s", std::string(1500, 'z').c_str());
    EXPECT_EQ(std::strlen(big), 1023u);   // the work buffer limits results
    EXPECT_EQ(std::strlen(Com_Format("%s", std::string(1500, 'z').c_str())), 1023u);
    EXPECT_STREQ(Com_Format("%i-%s", 5, "x"), "5-x");
    Shared_SetPrint(nullptr);
}

TEST(SharedText, ComparisonsAndCase) {
    EXPECT_EQ(Str_ICompare("Hello", "hELLO"), 0);
    EXPECT_LT(Str_ICompare("a", "B"), 0);
    // Nine characters end just before the digit, the first real difference; a tenth brings it in.
    EXPECT_EQ(Str_ICompareLen("MAPS/base1", "maps/BASE2", 9), 0);
    EXPECT_EQ(Str_ICompareLen("MAPS/base1", "maps/BASE2", 10), -1);
    EXPECT_EQ(Str_ICompareLen("abc", "abd", 0), 0);
    // A mismatch gives -1 whichever side is greater, so this result is good for equality tests and
    // must not drive a sort.
    EXPECT_EQ(Str_ICompareLen("b", "a", 5), -1);   // no ordering
    EXPECT_EQ(Str_ICompareLen("ab", "abc", 5), -1);
    EXPECT_EQ(Str_ICompareFull("Same\xC3", "same\xC3"), 0);
    EXPECT_EQ(Str_ICompareFull("[", "{"), -1);      // only a-z fold
    // An array is needed because the text is changed in place. The two bytes above 127 must come
    // back as they were.
    char text[] = "MiXeD 123 \xC3\x89";
    Str_ToLower(text);
    EXPECT_STREQ(text, "mixed 123 \xC3\x89");
}

TEST(SharedText, BoundedCopies) {
    char three[3];
    Str_Copy(three, "abcdef", sizeof(three));
    EXPECT_STREQ(three, "ab");
    // A null source counts as empty text and still writes the terminator, which clears the "ab"
    // left from before.
    Str_Copy(three, nullptr, sizeof(three));
    EXPECT_STREQ(three, "");
}

// ---- Random --------------------------------------------------------------

TEST(SharedRandom, SeededSourceIsRepeatableAndInRange) {
    // A fixed seed also makes the spread check below give the same answer on every run.
    Com_SeedRandom(1234);
    std::vector<int> first;
    for (int i = 0; i < 1000; i++) first.push_back(Com_Random15());
    Com_SeedRandom(1234);
    // Both start at the wrong end of the range so that the first draw replaces them.
    int low = 32767, high = 0;
    for (int i = 0; i < 1000; i++) {
        const int r = Com_Random15();
        EXPECT_EQ(r, first[static_cast<size_t>(i)]);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_GE(low, 0);
    EXPECT_LE(high, 32767);
    EXPECT_GT(high - low, 30000);   // spread over the range
    // Both ends of each range are allowed, so callers that scale these values to an index have to
    // handle exactly 1.
    for (int i = 0; i < 1000; i++) {
        const float u = Com_RandomUnit();
        const float s = Com_RandomSigned();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        ASSERT_GE(s, -1.0f);
        ASSERT_LE(s, 1.0f);
    }
    Com_SeedRandom(99);
    // Two 15-bit draws are joined into one 30-bit number, so that a single chance match between
    // the seeds does not fail the test. The largest value, 2^30 - 1, still fits an int.
    EXPECT_NE(Com_Random15() * 32768 + Com_Random15(), first[0] * 32768 + first[1]);
}

}  // namespace
