// The engine sounds of the test rides (the motorcycle, the test car and the
// thruster): accelerating through the gears, slowing down and idling, and
// the thruster's crash and scrape notes.
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/player/player_local.h"

namespace {

constexpr float CRASH_SPEED = 300.0f;
constexpr float ACCEL_SPEED = 50.0f;        // above this, pressing forward counts as accelerating
constexpr float COASTING_STOP = 100.0f;     // below this a coasting ride is at rest
constexpr float GEAR_WIDTH = 280.0f;
// Gear is floor((speed + 100) / 280): speed 179 gives gear 0, 180 gives 1, 460 gives 2 and 740
// gives 3.
constexpr float GEAR_OFFSET = 100.0f;
constexpr float DECEL_SPEED = 400.0f;
constexpr float SHIFT_TIME = 2.4f;
constexpr float FIRST_GEAR_TIME = 1.8f;
// Far enough ahead that a change of bikestate, not the timer, ends the steady running sound.
constexpr float CRUISING_TIME = 9999.0f;
constexpr float IDLE_VOLUME = 0.5f;

enum BIKE_STATE : int {
    BIKE_REST = 0,
    BIKE_COASTING = 1,
    BIKE_ACCELERATING = 2,
};

// Shared by all riders, as the sounds were tuned with one rider.
int gear;
// Horizontal speed at the end of the last call; while forward is pressed, any gain over it counts
// as accelerating.
float previous_speed;

void RideSound(Edict* ent, const char* name, float volume = 1.0f) {
    g_engine.entity_sound(ent, CHAN_VOICE, g_engine.register_sound(name), volume, ATTN_NORM, 0.0f);
}

// Picks the note for the speed's gear and sets biketime to when the next one is due. Pulling away
// from rest, or still in gear 0, starts with accel1 and forces gear to 1, however fast the ride
// is. Gears 1 and 2 play one shift note each; from gear 3 up s.sound carries the running sound, so
// the other branches clear it.
void Accelerate(Edict* ent, float speed, int old_state) {
    gear = static_cast<int>(std::floor((speed + GEAR_OFFSET) / GEAR_WIDTH));
    if (old_state != BIKE_REST && gear != 0) {
        if (gear == 1 || gear == 2) {
            RideSound(ent, gear == 1 ? "motorcycle/accel2.wav" : "motorcycle/accel3.wav");
            ent->s.sound = 0;
            ent->biketime = level.time + SHIFT_TIME;
        } else {
            ent->s.sound = g_engine.register_sound("motorcycle/running.wav");
            ent->biketime = level.time + CRUISING_TIME;
            ent->volume = 1.0f;
        }
        return;
    }
    RideSound(ent, "motorcycle/accel1.wav");
    ent->s.sound = 0;
    gear = 1;
    ent->biketime = level.time + FIRST_GEAR_TIME;
}

void SlowDown(Edict* ent, float speed) {
    if (speed >= DECEL_SPEED) {
        RideSound(ent, "motorcycle/decel.wav");
        ent->s.sound = 0;
        --gear;
        // gear is already lowered here: leaving gear 2 makes it 1 and waits 0.5 s, leaving gear 3
        // makes it 2 and waits 0.3 s.
        ent->biketime = gear > 0 && speed > COASTING_STOP ? level.time + 0.7f - 0.2f * static_cast<float>(gear)
                                                          : level.time + SHIFT_TIME;
        gear = 0;
        return;
    }
    // A gear 2 note still inside its time is left to finish; clearing gear below lets the next
    // call that gets here start the idle note.
    if (!(gear > 1 && level.time <= ent->biketime)) {
        RideSound(ent, "motorcycle/idle.wav", IDLE_VOLUME);
        ent->s.sound = 0;
        ent->biketime = level.time + SHIFT_TIME;
    }
    gear = 0;
}

}  // namespace

void Player_RideSounds(Edict* ent, const UserCommand& cmd, const Vector3& velocity_before, int steep_hit) {
    if (ent->flags & FL_TEST_THRUSTER) {
        const Vector3 change = {ent->velocity[0] - velocity_before[0], ent->velocity[1] - velocity_before[1],
                                ent->velocity[2] - velocity_before[2]};
        if (Vec_Length(velocity_before) > CRASH_SPEED && Vec_Length(change) >= CRASH_SPEED) {
            g_engine.debug_print("SOUND TODO: CRASH!\n");
        } else if (steep_hit) {
            g_engine.debug_print("SOUND TODO: Scraped wall\n");
        }
    }

    const float speed = std::sqrt(ent->velocity[0] * ent->velocity[0] + ent->velocity[1] * ent->velocity[1]);
    // Above 50 a steady speed still counts, so holding top speed does not turn into coasting.
    const bool accelerating = cmd.forward_move > 0 && (speed > previous_speed || speed > ACCEL_SPEED);
    const int old_state = ent->bikestate;
    if (accelerating) {
        ent->bikestate = BIKE_ACCELERATING;
    } else if (ent->bikestate == BIKE_ACCELERATING) {
        ent->bikestate = BIKE_COASTING;
    } else if (ent->bikestate == BIKE_COASTING && speed < COASTING_STOP) {
        ent->bikestate = BIKE_REST;
    }

    // A change of state cuts the wait short; otherwise a new note starts only once biketime has
    // passed.
    if (level.time > ent->biketime || ent->bikestate != old_state) {
        if (accelerating) {
            Accelerate(ent, speed, old_state);
        } else {
            SlowDown(ent, speed);
        }
    }
    previous_speed = speed;
}
