// Brush digits, the strings shown on them and the clocks that drive them.
#include "game/world/world_counters.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/mover.h"

namespace {

// A clock with neither UP nor DOWN shows the time of day. Where both are set UP wins, because each
// branch tests it first.
constexpr int CLOCK_UP = 0x1;
constexpr int CLOCK_DOWN = 0x2;
constexpr int CLOCK_START_OFF = 0x4;
constexpr int CLOCK_MULTI_USE = 0x8;
constexpr int CLOCK_DEFAULT_UP_COUNT = 3600;
constexpr float CLOCK_TICK = 1.0f;
constexpr int CLOCK_TEXT_SIZE = 16;

constexpr int DIGIT_DASH_FRAME = 10;
constexpr int DIGIT_COLON_FRAME = 11;

// Each clock writes its text into the buffer of its entity slot; the
// target_string's message points there.
char clock_text[MAX_EDICTS][CLOCK_TEXT_SIZE];

char* ClockText(const Edict* clock) {
    return clock_text[G_EntityNumber(clock)];
}

// health holds the count now shown and wait the value it ends at. Clearing the activator marks the
// clock as idle, which is what lets World_ClockUse start it again.
void ClockReset(Edict* self) {
    self->activator = nullptr;
    if (self->spawnflags & CLOCK_UP) {
        self->health = 0;
        self->wait = static_cast<float>(self->count);
    } else if (self->spawnflags & CLOCK_DOWN) {
        self->health = self->count;
        self->wait = 0.0f;
    }
}

// The '0' in place of the blank after each colon (at 3 and 6 while every
// field has two digits; further on when the first field is longer).
void FillBlanks(char* text) {
    // Only blanks after a colon change, so the first field keeps its leading space: " 5: 7"
    // becomes " 5:07".
    for (char* c = text; *c; ++c) {
        if (c[0] == ':' && c[1] == ' ') {
            c[1] = '0';
        }
    }
}

void TimeOfDay(char* text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails the fields are all zero and the display reads " 0:00:00".
    if (!localtime_r(&now, &local)) {
        local = std::tm{};
    }
    std::snprintf(text, CLOCK_TEXT_SIZE, "%2i:%2i:%2i", local.tm_hour, local.tm_min, local.tm_sec);
    FillBlanks(text);
}

// The clock's display, looked up once and found again when it went away.
Edict* ClockDisplay(Edict* self) {
    // The cached entity is checked by name as well as by use, since its slot may have been given
    // to something else in the meantime.
    if (self->enemy && self->enemy->in_use && self->enemy->targetname && self->target &&
        std::strcmp(self->enemy->targetname, self->target) == 0) {
        return self->enemy;
    }
    self->enemy = self->target ? G_FindByField(nullptr, &Edict::targetname, self->target) : nullptr;
    return self->enemy;
}

// Asked after the count has moved on, so the end value is still shown for a tick. Counting up to 3
// shows 0, 1, 2, 3 and ends at 4; counting down from 3 ends at -1. A time-of-day clock does not
// run out.
bool RanOut(const Edict* self) {
    if (self->spawnflags & CLOCK_UP) {
        return static_cast<float>(self->health) > self->wait;
    }
    if (self->spawnflags & CLOCK_DOWN) {
        return static_cast<float>(self->health) < self->wait;
    }
    return false;
}

}  // namespace

int World_DigitFrame(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c == '-') {
        return DIGIT_DASH_FRAME;
    }
    if (c == ':') {
        return DIGIT_COLON_FRAME;
    }
    return DIGIT_BLANK_FRAME;
}

// --- target_character, target_string ---

void Spawn_target_character(Edict* ent) {
    ent->movetype = MOVETYPE_PUSH;
    if (ent->model && ent->model[0]) {
        g_engine.set_model(ent, ent->model);
    }
    ent->solid = SOLID_BSP;
    ent->s.frame = DIGIT_BLANK_FRAME;
    g_engine.link_entity(ent);
}

void Spawn_target_string(Edict* ent) {
    if (!ent->message) {
        ent->message = "";
    }
    ent->use = World_TargetStringUse;
}

void World_TargetStringUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    const char* message = self->message ? self->message : "";
    const int length = static_cast<int>(std::strlen(message));
    // A target_string without a team is handled as a chain of one.
    Edict* first = self->teammaster ? self->teammaster : self;
    int members = 0;
    // The member limit ends the walk even if the chain loops back on itself.
    for (Edict* e = first; e && members < MAX_EDICTS; e = e->teamchain, ++members) {
        if (e->count == 0) {
            continue;
        }
        // A digit's count is its position in the message, starting at 1; 0 means it is no digit.
        // For "12:07", count 3 shows the colon and count 6, past the end, goes blank.
        const int n = e->count - 1;
        e->s.frame = n < 0 || n >= length ? DIGIT_BLANK_FRAME : World_DigitFrame(message[n]);
    }
}

// --- func_clock ---

void World_ClockFormat(int style, int seconds, char* text) {
    // With 125 seconds style 1 gives " 2:05"; with 3725 seconds style 2 gives " 1:02:05". The
    // minutes of style 1 are not wrapped at 60.
    if (style == 1) {
        std::snprintf(text, CLOCK_TEXT_SIZE, "%2i:%2i", seconds / 60, seconds % 60);
    } else if (style == 2) {
        std::snprintf(text, CLOCK_TEXT_SIZE, "%2i:%2i:%2i", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    } else {
        std::snprintf(text, CLOCK_TEXT_SIZE, "%2i", seconds);
    }
    FillBlanks(text);
}

// One tick: writes the current value, steps the count, has the display redraw, then either books
// the next tick or deals with the end.
void World_ClockThink(Edict* self) {
    Edict* display = ClockDisplay(self);
    if (!display) {
        return;   // nothing to show on: the clock stops
    }
    char* text = ClockText(self);
    if (self->spawnflags & CLOCK_UP) {
        World_ClockFormat(self->style, self->health, text);
        ++self->health;
    } else if (self->spawnflags & CLOCK_DOWN) {
        World_ClockFormat(self->style, self->health, text);
        --self->health;
    } else {
        TimeOfDay(text);
    }
    self->message = text;
    display->message = text;
    // The display's use function is outside code that may remove this clock, so the clock is
    // checked again before it is touched.
    const HeldEntity held = Mover_Hold(self);
    if (display->use) {
        display->use(display, self, self);
    }
    if (!Mover_StillHeld(held)) {
        return;
    }
    if (!RanOut(self)) {
        self->next_think = level.time + CLOCK_TICK;
        return;
    }
    if (self->pathtarget) {
        const char* target = self->target;
        const char* message = self->message;
        // G_FireTargets works on the entity's target, so pathtarget takes its place for the call.
        // The display's name is put back afterwards because ClockDisplay needs it for the next
        // run.
        self->target = self->pathtarget;
        self->message = nullptr;
        G_FireTargets(self, self->activator);
        if (!Mover_StillHeld(held)) {
            return;   // its targets removed the clock
        }
        self->target = target;
        self->message = message;
    }
    // A clock for single use ends here, with no further think booked.
    if (!(self->spawnflags & CLOCK_MULTI_USE)) {
        return;
    }
    ClockReset(self);
    // The reset cleared the activator, so this clock now waits for its next use instead of
    // restarting by itself.
    if (self->spawnflags & CLOCK_START_OFF) {
        return;
    }
    self->next_think = level.time + CLOCK_TICK;
}

void World_ClockUse(Edict* self, Edict* /*other*/, Edict* activator) {
    if (!(self->spawnflags & CLOCK_MULTI_USE)) {
        self->use = nullptr;
    }
    // A set activator means the clock is running, and using it again changes nothing.
    if (self->activator) {
        return;
    }
    // Falls back on the clock itself so that the running mark is never null.
    self->activator = activator ? activator : self;
    World_ClockThink(self);
}

void Spawn_func_clock(Edict* ent) {
    if (!ent->target) {
        g_engine.debug_print("%s with no target at %s\n", ent->classname, G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    if ((ent->spawnflags & CLOCK_DOWN) && ent->count == 0) {
        g_engine.debug_print("%s with no count at %s\n", ent->classname, G_VectorToString(ent->s.origin));
        ED_Free(ent);
        return;
    }
    if ((ent->spawnflags & CLOCK_UP) && ent->count == 0) {
        ent->count = CLOCK_DEFAULT_UP_COUNT;
    }
    // Must follow the default count above, since an upward clock copies count into its end value
    // here.
    ClockReset(ent);
    char* text = ClockText(ent);
    // The buffer belongs to the entity slot and may still hold the text of an earlier clock.
    text[0] = 0;
    ent->message = text;
    ent->think = World_ClockThink;
    if (ent->spawnflags & CLOCK_START_OFF) {
        ent->use = World_ClockUse;
    } else {
        ent->next_think = level.time + CLOCK_TICK;
    }
}
