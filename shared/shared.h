// Shared math, string, path, byte-order, random and info-string routines.
// Built into the engine and, as its own copy, into the game library: these
// files depend on nothing else of the engine (they print through the
// function installed with Shared_SetPrint).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Vector3 = std::array<float, 3>;
using Matrix3 = std::array<std::array<float, 3>, 3>;

enum ANGLE_INDEX : int { PITCH = 0, YAW = 1, ROLL = 2 };

constexpr int MAX_INFO_STRING = 512;   // buffer size; at most 511 characters
constexpr int MAX_INFO_KEY = 64;       // keys and values are shorter than this
constexpr int MAX_TOKEN_CHARS = 128;
constexpr int MAX_LONG_TOKEN_CHARS = 256;
constexpr int MAX_FORMAT_CHARS = 1024; // Com_Format / Com_sprintf work buffers

// Collision model plane (normal, dist, type, sign_bits); defined with the
// collision model in cm.h.
struct MapPlane;

// Vectors and angles.
void Vec_ToAngles(const Vector3& dir, Vector3& angles);
void Ang_ToVectors(const Vector3& angles, Vector3* forward, Vector3* right, Vector3* up);
float Ang_Lerp(float a, float b, float fraction);
float Ang_Delta(float a, float b);
float Ang_Quantize(float angle);
int Plane_BoxSide(const Vector3& mins, const Vector3& maxs, const MapPlane* plane);
float Vec_Normalize(Vector3& v);
float Vec_NormalizeTo(const Vector3& v, Vector3& out);
void Vec_MultiplyAdd(const Vector3& a, float s, const Vector3& b, Vector3& out);
void Vec_Cross(const Vector3& a, const Vector3& b, Vector3& out);
float Vec_Dot(const Vector3& a, const Vector3& b);
float Vec_Length(const Vector3& v);
float Vec_Distance(const Vector3& a, const Vector3& b);
void Vec_Negate(Vector3& v);
void Vec_Scale(const Vector3& v, float s, Vector3& out);
void Vec_ProjectOnPlane(Vector3& out, const Vector3& point, const Vector3& normal);
void Vec_PerpendicularAxis(Vector3& out, const Vector3& unit);
void Mat_ConcatRotations(const Matrix3& a, const Matrix3& b, Matrix3& out);
void Vec_RotateAroundAxis(Vector3& out, const Vector3& dir, const Vector3& point, float degrees);

// Text and paths.
// The parser: returns the next token (a static buffer overwritten by the
// next call); at the end of the text it returns "" and sets *cursor to
// nullptr.
const char* Com_NextToken(const char** cursor);
const char* Com_NextLongToken(const char** cursor);
// Static 1024-byte result, overwritten by the next call.
const char* Com_Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Bounded formatting; prints "Com_sprintf: overflow of %i in %i\n" when the
// result does not fit, and always terminates dest (size > 0).
void Com_sprintf(char* dest, int size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int Str_ICompare(const char* a, const char* b);
int Str_ICompareLen(const char* a, const char* b, int n);
int Str_ICompareFull(const char* a, const char* b);
void Str_ToLower(char* s);
// Bounded copy that always terminates (size > 0).
void Str_Copy(char* dest, const char* src, size_t size);

int Com_Random15();            // 0..32767
float Com_RandomUnit();        // 0..1
float Com_RandomSigned();      // -1..1

// Info strings ("\key\value\key\value", at most 511 characters). Text that
// is already 512 characters or longer is refused by every routine: the
// getters find nothing, the setters leave it unchanged.
const char* Info_GetValue(const char* text, const char* key);
void Info_DeleteKey(char* text, const char* key);
// text must be a buffer of MAX_INFO_STRING bytes.
void Info_SetValue(char* text, const char* key, const char* value);
int Info_IsValidUserinfo(const char* text);
void Info_PrintPairs(const char* text);

// Printing for the shared routines: the engine points this at Com_Print, the
// game library at its engine service. Until set, text goes to stdout.
using SharedPrintFn = void (*)(const char* text);
void Shared_SetPrint(SharedPrintFn fn);
void Shared_Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
