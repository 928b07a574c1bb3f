// The game's one writer of temporary entities: the kind byte and its payload
// in the order the shared payload table lists the kind's fields. A call whose
// values do not fit the kind's row writes nothing (a developer print names
// the kind), so that a message the client would read out of step never goes
// out.
#pragma once

#include <initializer_list>

#include "shared/shared.h"
#include "shared/temp_entity_kinds.h"

// An angle field ('a'): a float sent as an angle byte.
struct TentAngle {
    float degrees;
};

// One value of a payload: a point or direction ('p', 'd'; a null direction
// writes the zero direction), a number ('b', 's') or an angle ('a').
struct TentValue {
    enum class Type { Vector, NullVector, Number, Angle } type;
    Vector3 vector{};
    int number = 0;
    float angle = 0.0f;

    TentValue(const Vector3& v) : type(Type::Vector), vector(v) {}   // NOLINT: values convert
    TentValue(const Vector3* v) : type(v ? Type::Vector : Type::NullVector), vector(v ? *v : Vector3{}) {}   // NOLINT
    TentValue(int n) : type(Type::Number), number(n) {}   // NOLINT
    TentValue(TentAngle a) : type(Type::Angle), angle(a.degrees) {}   // NOLINT
};

// Writes the temporary-entity message (its message byte, the kind and the
// values by the kind's row) into the engine's multicast buffer; the caller
// sends it. False, with nothing written, for a kind without a row or values
// that do not match it.
bool TE_Write(int kind, std::initializer_list<TentValue> values);
