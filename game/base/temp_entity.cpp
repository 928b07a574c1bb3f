/*
 * Checks a message's values against its kind's payload row first and writes them in a second pass,
 * so a mismatch is found before the first byte goes out. Both passes follow the same row letters.
 */
#include "game/base/temp_entity.h"

#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "shared/temp_entity_payload.h"

namespace {

// A letter accepted here needs its own case in the switch of TE_Write, or its value would be
// silently left out.
bool Fits(char field, const TentValue& value) {
    switch (field) {
    case 'p':
        return value.type == TentValue::Type::Vector;
    case 'd':
        return value.type == TentValue::Type::Vector || value.type == TentValue::Type::NullVector;
    case 'b':
    case 's':
        return value.type == TentValue::Type::Number;
    case 'a':
        return value.type == TentValue::Type::Angle;
    default:
        return false;
    }
}

}  // namespace

bool TE_Write(int kind, std::initializer_list<TentValue> values) {
    const char* row = kind >= 0 && kind < TENT_KINDS ? TENT_PAYLOAD[static_cast<size_t>(kind)] : nullptr;
    // Equal lengths let the loops index row and values together; the row "pd" takes exactly two
    // values. A null row stops before strlen.
    bool fits = row && std::strlen(row) == values.size();
    for (size_t i = 0; fits && i < values.size(); ++i) {
        fits = Fits(row[i], values.begin()[i]);
    }
    if (!fits) {
        g_engine.debug_print("temporary entity %i: values do not fit its payload\n", kind);
        return false;
    }
    g_engine.write_byte(svc_temp_entity);
    g_engine.write_byte(kind);
    for (size_t i = 0; i < values.size(); ++i) {
        const TentValue& v = values.begin()[i];
        switch (row[i]) {
        case 'p':
            g_engine.write_position(v.vector);
            break;
        case 'd':
            // Only 'd' lets a null direction through Fits.
            g_engine.write_dir(v.type == TentValue::Type::NullVector ? nullptr : &v.vector);
            break;
        case 'b':
            g_engine.write_byte(v.number);
            break;
        case 's':
            g_engine.write_short(v.number);
            break;
        case 'a':
            g_engine.write_angle(v.angle);
            break;
        }
    }
    return true;
}
