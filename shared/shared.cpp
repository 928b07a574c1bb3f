// Shared math, text, path, byte-order and random routines. This file is also
// compiled into the game library, so it must not call into the rest of the
// engine: it prints through the function set with Shared_SetPrint.
#include "shared/shared.h"
#include "shared/shared_testing.h"

#include "shared/collision_records.h"   // MapPlane

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

void PrintToStdout(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Never null, because Shared_SetPrint puts PrintToStdout back when it is given a null pointer;
// Shared_Print therefore calls it without a test.
SharedPrintFn shared_print = PrintToStdout;

}  // namespace

void Shared_SetPrint(SharedPrintFn fn) {
    shared_print = fn ? fn : PrintToStdout;
}

// Text longer than the work buffer is cut at MAX_FORMAT_CHARS - 1 characters, and a formatting
// failure prints an empty string. The print function gets finished text, not a format to expand
// again.
void Shared_Print(const char* fmt, ...) {
    char text[MAX_FORMAT_CHARS];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (n < 0) {
        text[0] = 0;
    }
    shared_print(text);
}

// ---- Vectors and angles -------------------------------------------------------

void Vec_ToAngles(const Vector3& dir, Vector3& angles) {
    float yaw;
    float pitch;
    // Straight up or down has no heading, so yaw is set to 0. Up is stored as pitch -90 and down
    // as -270, which is the same direction as 90. A zero vector takes the down case.
    if (dir[0] == 0 && dir[1] == 0) {
        yaw = 0;
        pitch = dir[2] > 0 ? 90 : 270;
    } else {
        yaw = static_cast<float>(std::atan2(dir[1], dir[0]) * 180 / kPi);
        if (yaw < 0) {
            yaw += 360;
        }
        const float forward = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
        pitch = static_cast<float>(std::atan2(dir[2], forward) * 180 / kPi);
        if (pitch < 0) {
            pitch += 360;
        }
    }
    // Positive pitch looks down, matching the -sp in the forward vector of Ang_ToVectors. Since
    // the value was folded into 0..360 first, the stored pitch is zero or negative: (1, 0, 1)
    // gives -45 and (1, 0, -1) gives -315.
    angles[PITCH] = -pitch;
    angles[YAW] = yaw;
    angles[ROLL] = 0;
}

// Angles are in degrees, and a null output is skipped. With all angles 0, forward is (1, 0, 0),
// right is (0, -1, 0) and up is (0, 0, 1).
void Ang_ToVectors(const Vector3& angles, Vector3* forward, Vector3* right, Vector3* up) {
    constexpr double kToRadians = kPi * 2 / 360;
    double angle = angles[YAW] * kToRadians;
    const float sy = static_cast<float>(std::sin(angle));
    const float cy = static_cast<float>(std::cos(angle));
    angle = angles[PITCH] * kToRadians;
    const float sp = static_cast<float>(std::sin(angle));
    const float cp = static_cast<float>(std::cos(angle));
    angle = angles[ROLL] * kToRadians;
    const float sr = static_cast<float>(std::sin(angle));
    const float cr = static_cast<float>(std::cos(angle));

    if (forward) {
        *forward = {cp * cy, cp * sy, -sp};
    }
    if (right) {
        *right = {-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp};
    }
    if (up) {
        *up = {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp};
    }
}

// Blends along the shorter way round by moving b one turn when the gap exceeds 180. From 350 to 10
// at 0.5, b becomes 370 and the result is 360; the result is not folded back into 0..360.
float Ang_Lerp(float a, float b, float fraction) {
    if (b - a > 180) {
        b -= 360;
    }
    if (b - a < -180) {
        b += 360;
    }
    return a + fraction * (b - a);
}

// The signed shortest turn from a to b, within -180..180. From 10 to 350 the raw 340 becomes -20.
float Ang_Delta(float a, float b) {
    float delta = b - a;
    if (delta > 180 || delta < -180) {
        // Brings gaps of several turns under 360 in size, so that the single correction below is
        // enough: 730 becomes 10.
        delta = std::fmod(delta, 360.0f);
    }
    if (delta > 180) {
        delta -= 360;
    }
    if (delta < -180) {
        delta += 360;
    }
    return delta;
}

float Ang_Quantize(float angle) {
    double steps = static_cast<double>(angle) * (65536.0 / 360.0);
    // NaN and infinity must leave here, since converting them to int is undefined.
    if (!std::isfinite(steps)) {
        return 0;
    }
    // Only the low 16 bits matter; fold huge angles first so the integer
    // conversion stays defined (65536 is exact, so nothing is lost).
    steps = std::fmod(steps, 65536.0);
    // The cast drops the fraction of a step, and the mask wraps negative angles into 0..65535: -90
    // is -16384 steps, which becomes 49152 and comes back as 270.
    const int units = static_cast<int>(steps) & 65535;
    return static_cast<float>((360.0 / 65536.0) * units);
}

// Returns 1 when the box is in front of the plane, 2 when it is behind and 3 when it crosses. For
// normal (0, 0, 1) and dist 10, a box with z from 0 to 20 gives dist1 20 and dist2 0, hence 3. A
// box resting on the plane from the front gives 1.
int Plane_BoxSide(const Vector3& mins, const Vector3& maxs, const MapPlane* plane) {
    // dist1 uses the corner farthest along the normal, dist2 the opposite one.
    float dist1 = 0;
    float dist2 = 0;
    for (int i = 0; i < 3; i++) {
        // Bit i of sign_bits must be set exactly when normal[i] is negative; otherwise the near
        // and far corners are swapped on that axis.
        const bool negative = (plane->sign_bits >> i) & 1;
        const float near_side = negative ? maxs[i] : mins[i];
        const float far_side = negative ? mins[i] : maxs[i];
        dist1 += plane->normal[i] * far_side;
        dist2 += plane->normal[i] * near_side;
    }
    int sides = 0;
    if (dist1 >= plane->dist) {
        sides = 1;
    }
    if (dist2 < plane->dist) {
        sides |= 2;
    }
    return sides;
}

// Returns the length before scaling. A zero vector stays as it is and returns 0, which lets the
// caller detect it.
float Vec_Normalize(Vector3& v) {
    const float length = Vec_Length(v);
    if (length != 0) {
        const float inverse = 1 / length;
        v[0] *= inverse;
        v[1] *= inverse;
        v[2] *= inverse;
    }
    return length;
}

// For a zero vector out is not written, so it keeps whatever it held; check the returned length
// before using it.
float Vec_NormalizeTo(const Vector3& v, Vector3& out) {
    const float length = Vec_Length(v);
    if (length != 0) {
        const float inverse = 1 / length;
        out = {v[0] * inverse, v[1] * inverse, v[2] * inverse};
    }
    return length;
}

void Vec_MultiplyAdd(const Vector3& a, float s, const Vector3& b, Vector3& out) {
    out = {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
}

void Vec_Cross(const Vector3& a, const Vector3& b, Vector3& out) {
    // Built apart from out, so out may be the same vector as a or b.
    const Vector3 result = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    out = result;
}

float Vec_Dot(const Vector3& a, const Vector3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Vec_Length(const Vector3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float Vec_Distance(const Vector3& a, const Vector3& b) {
    const Vector3 d = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Vec_Length(d);
}

void Vec_Negate(Vector3& v) {
    v = {-v[0], -v[1], -v[2]};
}

void Vec_Scale(const Vector3& v, float s, Vector3& out) {
    out = {v[0] * s, v[1] * s, v[2] * s};
}

// Removes from point its part along normal. Dividing by the squared length means normal need not
// be a unit vector: point (1, 2, 3) with normal (0, 0, 2) gives d = 6 / 4 = 1.5 and the result (1,
// 2, 0).
void Vec_ProjectOnPlane(Vector3& out, const Vector3& point, const Vector3& normal) {
    const float denominator = Vec_Dot(normal, normal);
    if (denominator == 0) {
        out = point;   // no plane to project on
        return;
    }
    const float d = Vec_Dot(normal, point) / denominator;
    out = {point[0] - d * normal[0], point[1] - d * normal[1], point[2] - d * normal[2]};
}

// Projects the world axis on which unit has its smallest component. That axis is the farthest from
// parallel, so the projection keeps enough length to normalize. For (0, 0, 1) the first axis wins
// and the result is (1, 0, 0).
void Vec_PerpendicularAxis(Vector3& out, const Vector3& unit) {
    int axis = 0;
    float smallest = 1.0f;
    for (int i = 0; i < 3; i++) {
        if (std::fabs(unit[i]) < smallest) {
            axis = i;
            smallest = std::fabs(unit[i]);
        }
    }
    Vector3 world_axis = {0, 0, 0};
    world_axis[axis] = 1.0f;
    Vec_ProjectOnPlane(out, world_axis, unit);
    Vec_Normalize(out);
}

void Mat_ConcatRotations(const Matrix3& a, const Matrix3& b, Matrix3& out) {
    Matrix3 result;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            result[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
    out = result;
}

// dir must have unit length, because the transpose undoes m only when its columns are
// perpendicular unit vectors. Positive degrees turn counterclockwise seen from the tip of dir:
// with dir (0, 0, 1), 90 degrees takes (1, 0, 0) to (0, 1, 0).
void Vec_RotateAroundAxis(Vector3& out, const Vector3& dir, const Vector3& point, float degrees) {
    // Frame (right, up, dir) as the columns of m; rotate about its third
    // axis and go back with the transpose.
    Vector3 right;
    Vector3 up;
    Vec_PerpendicularAxis(right, dir);
    Vec_Cross(right, dir, up);

    Matrix3 m;
    for (int i = 0; i < 3; i++) {
        m[i] = {right[i], up[i], dir[i]};
    }
    Matrix3 inverse;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            inverse[i][j] = m[j][i];
        }
    }
    const double radians = degrees * kPi / 180;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    // The frame (right, up, dir) is left-handed, which is why the negative sine stands in the
    // second row; swapping the signs would reverse the turn.
    const Matrix3 zrot = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};

    Matrix3 temp;
    Matrix3 rot;
    Mat_ConcatRotations(m, zrot, temp);
    Mat_ConcatRotations(temp, inverse, rot);

    Vector3 result;
    for (int i = 0; i < 3; i++) {
        result[i] = rot[i][0] * point[0] + rot[i][1] * point[1] + rot[i][2] * point[2];
    }
    out = result;
}

// ---- The text parser -------------------------------------------------------------

namespace {

// A null cursor, not an empty token, marks the end of the text: a quoted "" and a dropped word
// also return an empty token but leave the cursor set.
template <int Limit>
const char* NextToken(const char** cursor, char (&token)[Limit + 1]) {
    int length = 0;
    token[0] = 0;
    const char* data = cursor ? *cursor : nullptr;
    if (!data) {
        if (cursor) {
            *cursor = nullptr;
        }
        return token;
    }

    // Blanks are compared as signed characters, so bytes with the high bit
    // set count as blanks too.
    for (;;) {
        while (static_cast<signed char>(*data) <= ' ') {
            if (*data == 0) {
                *cursor = nullptr;
                return token;
            }
            data++;
        }
        // Comments are recognised only where a token would start, so a//b is one word. The outer
        // loop then skips the newline and any further comments, or finds the end.
        if (data[0] == '/' && data[1] == '/') {
            while (*data && *data != '\n') {
                data++;
            }
            continue;
        }
        break;
    }

    if (*data == '"') {
        data++;
        for (;;) {
            const char c = *data;
            if (c == 0) {
                break;   // not closed: the cursor stays at the end
            }
            data++;
            if (c == '"') {
                break;
            }
            // Quoted text beyond Limit is cut, but the loop still runs to the closing quote so
            // that the next call starts after it.
            if (length < Limit) {
                token[length++] = c;
            }
        }
        token[length] = 0;
        *cursor = data;
        return token;
    }

    do {
        if (length < Limit) {
            token[length] = *data;
        }
        // Counts past Limit even though storing has stopped, so the test below can tell that the
        // word was too long.
        length++;
        data++;
    } while (static_cast<signed char>(*data) > ' ');
    // A bare word too long for the buffer is dropped, not cut.
    if (length >= Limit) {
        // With a Limit of 128, a bare word of 127 characters is kept and one of 128 is dropped,
        // while a quoted token may hold all 128.
        length = 0;
    }
    token[length] = 0;
    *cursor = data;
    return token;
}

// Separate buffers, so reading a long token does not overwrite the last short one, and the
// reverse.
char com_token[MAX_TOKEN_CHARS + 1];
char com_long_token[MAX_LONG_TOKEN_CHARS + 1];

}  // namespace

const char* Com_NextToken(const char** cursor) {
    return NextToken<MAX_TOKEN_CHARS>(cursor, com_token);
}

const char* Com_NextLongToken(const char** cursor) {
    return NextToken<MAX_LONG_TOKEN_CHARS>(cursor, com_long_token);
}

// ---- Formatting and comparison -----------------------------------------------------

const char* Com_Format(const char* fmt, ...) {
    // The text is formatted straight into this buffer, so an earlier result must not be passed
    // back in as an argument.
    static char text[MAX_FORMAT_CHARS];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (n < 0) {
        text[0] = 0;
    }
    return text;
}

void Com_sprintf(char* dest, int size, const char* fmt, ...) {
    if (!dest || size <= 0) {
        return;
    }
    // Formatting goes here first, so an argument may point into dest itself.
    char work[MAX_FORMAT_CHARS];
    va_list ap;
    va_start(ap, fmt);
    int length = std::vsnprintf(work, sizeof(work), fmt, ap);
    va_end(ap);
    if (length < 0) {
        work[0] = 0;
        length = 0;
    }
    // length is what the full text needs without its terminator, so equality is already too long:
    // 8 characters in a size of 8 are reported and 7 are kept.
    if (length >= size) {
        Shared_Print("Com_sprintf: overflow of %i in %i\n", length, size);
    }
    Str_Copy(dest, work, static_cast<size_t>(size));
}

int Str_ICompare(const char* a, const char* b) {
    return strcasecmp(a, b);
}

// Returns 0 for equal and -1 for any difference, so it cannot be used to sort. Only the letters a
// to z are folded. A character of each string is read before n is tested, so both must be readable
// even when n is 0.
int Str_ICompareLen(const char* a, const char* b, int n) {
    for (;;) {
        int c1 = static_cast<unsigned char>(*a++);
        int c2 = static_cast<unsigned char>(*b++);
        if (n-- <= 0) {
            return 0;
        }
        if (c1 != c2) {
            if (c1 >= 'a' && c1 <= 'z') {
                c1 -= 'a' - 'A';
            }
            if (c2 >= 'a' && c2 <= 'z') {
                c2 -= 'a' - 'A';
            }
            if (c1 != c2) {
                return -1;
            }
        }
        // Both characters match at this point, so testing one covers the end of both strings.
        if (!c1) {
            return 0;
        }
    }
}

int Str_ICompareFull(const char* a, const char* b) {
    return Str_ICompareLen(a, b, 99999);
}

void Str_ToLower(char* s) {
    for (; *s; s++) {
        if (*s >= 'A' && *s <= 'Z') {
            *s = static_cast<char>(*s + ('a' - 'A'));
        }
    }
}

// A null src gives an empty string. At most size - 1 characters are copied: "abcdef" into a size
// of 4 becomes "abc".
void Str_Copy(char* dest, const char* src, size_t size) {
    if (!dest || size == 0) {
        return;
    }
    size_t i = 0;
    if (src) {
        for (; i + 1 < size && src[i]; i++) {
            dest[i] = src[i];
        }
    }
    dest[i] = 0;
}

// ---- Random ------------------------------------------------------------------------

namespace {
// A linear congruential source whose bits 16..30 give the 15-bit result.
uint32_t random_state = 1;
}

void Com_SeedRandom(uint32_t seed) {
    random_state = seed;
}

// The unsigned arithmetic wraps at 32 bits by definition, so a given seed repeats its sequence.
// Starting from state 1, the first result is 16838.
int Com_Random15() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int>((random_state >> 16) & 0x7FFF);
}

// Both ends can occur, so scaling by a count and truncating can yield the count itself.
float Com_RandomUnit() {
    return static_cast<float>(Com_Random15() & 0x7FFF) / 32767.0f;
}

float Com_RandomSigned() {
    return 2.0f * Com_RandomUnit() - 1.0f;
}
