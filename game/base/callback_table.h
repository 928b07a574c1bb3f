// The rows of the callback registry and the builders that assemble its
// table: every function that the game stores in an entity slot (think,
// touch, use, pain, die, blocked, prethink, mover end functions, the
// character slots) or in a sighting record is listed by name in a row of its
// subsystem's list (each subsystem's *_lists.h). The level code joins the
// lists into one compile-time table (game/level/callbacks.h); names are
// checked unique at compile time, function addresses by a test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/base/callback_types.h"

enum CALLBACK_KIND : uint8_t {
    CALLBACK_SELF,       // SelfFn
    CALLBACK_PAIR,       // PairFn
    CALLBACK_TOUCH,      // TouchFn
    CALLBACK_USE,        // UseFn
    CALLBACK_PAIN,       // PainFn
    CALLBACK_DIE,        // DieFn
    CALLBACK_DODGE,      // DodgeFn
    CALLBACK_DECIDE,     // DecideFn
    CALLBACK_PAIR_INT,   // PairIntFn
};

struct CallbackEntry {
    std::string_view name;
    CALLBACK_KIND kind = CALLBACK_SELF;
    union Function {
        SelfFn self;
        PairFn pair;
        TouchFn touch;
        UseFn use;
        PainFn pain;
        DieFn die;
        DodgeFn dodge;
        DecideFn decide;
        PairIntFn pair_int;
        constexpr Function() : self(nullptr) {}
        constexpr Function(SelfFn f) : self(f) {}
        constexpr Function(PairFn f) : pair(f) {}
        constexpr Function(TouchFn f) : touch(f) {}
        constexpr Function(UseFn f) : use(f) {}
        constexpr Function(PainFn f) : pain(f) {}
        constexpr Function(DieFn f) : die(f) {}
        constexpr Function(DodgeFn f) : dodge(f) {}
        constexpr Function(DecideFn f) : decide(f) {}
        constexpr Function(PairIntFn f) : pair_int(f) {}
    } fn;

    constexpr CallbackEntry() = default;
    constexpr CallbackEntry(std::string_view n, SelfFn f) : name(n), kind(CALLBACK_SELF), fn(f) {}
    constexpr CallbackEntry(std::string_view n, PairFn f) : name(n), kind(CALLBACK_PAIR), fn(f) {}
    constexpr CallbackEntry(std::string_view n, TouchFn f) : name(n), kind(CALLBACK_TOUCH), fn(f) {}
    constexpr CallbackEntry(std::string_view n, UseFn f) : name(n), kind(CALLBACK_USE), fn(f) {}
    constexpr CallbackEntry(std::string_view n, PainFn f) : name(n), kind(CALLBACK_PAIN), fn(f) {}
    constexpr CallbackEntry(std::string_view n, DieFn f) : name(n), kind(CALLBACK_DIE), fn(f) {}
    constexpr CallbackEntry(std::string_view n, DodgeFn f) : name(n), kind(CALLBACK_DODGE), fn(f) {}
    constexpr CallbackEntry(std::string_view n, DecideFn f) : name(n), kind(CALLBACK_DECIDE), fn(f) {}
    constexpr CallbackEntry(std::string_view n, PairIntFn f) : name(n), kind(CALLBACK_PAIR_INT), fn(f) {}
};

// Every function pointer type above has the size of a plain data pointer, so
// a slot's bits can be read without knowing its exact signature.
static_assert(sizeof(SelfFn) == sizeof(void*) && sizeof(TouchFn) == sizeof(void*) &&
              sizeof(DieFn) == sizeof(void*) && sizeof(PairIntFn) == sizeof(void*));

// A slot that holds no function.
constexpr int CALLBACK_NONE = -1;
// A slot whose function is not in the registry (a fault of the build).
constexpr int CALLBACK_UNREGISTERED = -2;

// Builds one table from the subsystems' lists.
template <typename T, size_t... N>
constexpr std::array<T, (N + ...)> Table_Concat(const std::array<T, N>&... parts) {
    std::array<T, (N + ...)> out{};
    size_t at = 0;
    auto append = [&](const auto& part) {
        for (const auto& e : part) {
            out[at++] = e;
        }
    };
    (append(parts), ...);
    return out;
}

// True when every entry has a name and no two share one (compile-time
// check of a table: a list sized above its entries leaves an empty one).
template <typename T, size_t N>
constexpr bool Table_NamesUnique(const std::array<T, N>& table) {
    for (size_t i = 0; i < N; ++i) {
        if (table[i].name.empty()) {
            return false;  // a list sized above its entries
        }
        for (size_t j = i + 1; j < N; ++j) {
            if (table[i].name == table[j].name) {
                return false;
            }
        }
    }
    return true;
}
