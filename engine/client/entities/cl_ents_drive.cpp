// Drive lean: while the local player drives one of the test vehicles its model
// leans into turns (and, for the thruster, into side keys) and settles with a
// little random sway, each axis following its target at a rate that grows
// and decays smoothly.
#include <algorithm>
#include <cmath>

#include "engine/client/entities/cl_ents.h"
#include "engine/client/input/cl_input.h"
#include "engine/client/client.h"
#include "engine/foundation/common.h"

namespace {

// Leans the local player's model while it drives. CL_ApplyDriveLean picks a target from side keys,
// turning speed or random sway, LeanLimit sizes the roll for the vehicle, and StepRate sets the
// speed at which each axis closes in on its target. Target, lean and rate persist in cl_ent_view,
// and each call advances them by one frame time; the resulting angles also steer the camera.
float LeanLimit(int move_type, const PlayerState& ps) {
    if (move_type == PMT_TEST_BIKE) return 3.5f;
    if (move_type == PMT_TEST_THRUSTER) {
        float speed2 = 0;
        for (int i = 0; i < 3; ++i) {
            const float v = float(ps.move.velocity[i]) * 0.125f;
            speed2 += v * v;
        }
        // Velocity is in eighths of a unit. The limit grows with speed up to 600: at 300 units a
        // second it is 28.
        return 56 * std::min(1.0f, std::sqrt(speed2) / 600);
    }
    return 7;
}

// Moves an axis' rate toward twice the remaining error.
float StepRate(float rate, float error, float step, float gain, float frame_time) {
    const float k = gain == 1 ? 1 : (gain - 1) / 2 + 1;
    if (error > 0) {
        if (2 * rate >= error) return 2 * error;
        rate = std::min(rate + step, 10 * k);
        if (2 * rate < error) rate = 2 * error;
        return rate;
    }
    if (error < 0) {
        if (2 * rate <= error) return 2 * error;
        rate = std::max(rate - step, -10 * k);
        if (2 * rate > error) rate = 2 * error;
        return rate;
    }
    // With no error left the rate fades out, and becomes 0 where a long frame would turn its sign.
    const float next = rate - frame_time * rate;
    return (next > 0) != (rate > 0) ? 0 : next;
}

}  // namespace

void CL_ApplyDriveLean(RefEntity& ent, int move_type) {
    EntityViewState& st = cl_ent_view;
    const PlayerState& ps = cl.frame.player_state;
    const float f = cls.frame_time;
    const Vector3& view = cl.predicted_angles;
    const float limit = LeanLimit(move_type, ps);

    ent.angles[PITCH] = view[PITCH];

    // The first call after a reset only starts the timer, as there is no earlier yaw to compare
    // with.
    if (st.lean_timer <= -999) {
        st.lean_timer = cl.time;
    } else if (move_type == PMT_TEST_THRUSTER) {
        const int left = in_moveleft.state & 1;
        const int right = in_moveright.state & 1;
        st.lean_target[ROLL] = (left && !right) ? limit : (right && !left) ? -limit : 0;
        st.lean_timer = 0;
    } else if (f > 0) {
        // A frame of no length turns nothing; the turn rate would divide by it.
        const float dy = Ang_Delta(view[YAW], st.lean_last_yaw);
        if (std::fabs(dy) > f * 35) {
            // Full lean is reached at 90 degrees a second. With limit 7, a turn of 1 degree in
            // 0.02 s gives -7 / 1.8, about -3.9.
            st.lean_target[ROLL] = (dy > 0 ? -limit : limit) * std::fabs(dy) / (f * 90);
            // Zero marks a turn: roll then uses the limit as its gain, and the sway's half second
            // counts as already over.
            st.lean_timer = 0;
        } else if (cl.time - st.lean_timer > 500) {
            for (float& t : st.lean_target) t = Com_RandomSigned() * 1.5f;
            st.lean_timer = cl.time;
        }
    }

    const bool has_drive = move_type == PMT_TEST_BIKE || move_type == PMT_TEST_THRUSTER;
    for (int j = 0; j < 3; ++j) {
        const float drive = has_drive ? cl.orientation[j] : 0;
        const float t = st.lean_target[j] + drive;
        const float e = t - st.lean_current[j];
        float g;
        if (move_type == PMT_TEST_THRUSTER) {
            // Amounts to the error plus 2, at most 60: an error of 10 gives 12, or 24 for pitch.
            g = std::min(60.0f, 2 * (std::fabs(e) * 0.5f + 1));
            if (j == PITCH) g *= 2;
        } else if (st.lean_timer == 0 && j == ROLL) {
            g = limit;
        } else {
            const float d = std::fabs(st.lean_current[j] - drive);
            if (d > limit / 4)
                g = d / limit * 5;
            else
                g = (d >= 3 || std::fabs(st.lean_current[j]) >= 1.5f) ? 1 : 0.3f;
        }
        const float step = g * (t < 0 ? 2 : 1) * f * 7.5f;
        st.lean_rate[j] = StepRate(st.lean_rate[j], e, step, g, f);

        // The thruster lands on its target instead of overshooting it.
        if (move_type == PMT_TEST_THRUSTER && std::fabs(f * st.lean_rate[j]) > std::fabs(e))
            st.lean_current[j] = t;
        else
            st.lean_current[j] += f * st.lean_rate[j];
        ent.angles[j] = st.lean_current[j] + ent.angles[j];
        st.lean_target[j] = t - drive;
    }

    st.lean_last_yaw = view[YAW];
    st.model_angles = ent.angles;
}
