// When a move packet goes out. The engine sends one per client frame; with
// the library a frame's command is held back (or merged into the one before
// it) until the player's own frame rate, the server's update rate and what
// the player is doing call for a packet. A player standing still sends about
// 20 packets a second; pressing attack sends at once.
#include <cmath>
#include <cstring>

#include "patch/net/pt_net.h"
#include "patch/net/pt_net_local.h"
#include "shared/user_command.h"

namespace {

constexpr int kIdleTarget = 51;       // ms between packets of a player standing still
constexpr int kNoEntityTarget = 999;  // not in the frame: wait for a server packet
constexpr int kUnlimited = 9999;      // pending: no limit of its own
constexpr int kMaxMerged = 250;       // longest merged command (ms)
constexpr int kAttack = 1;            // button bit

PtSendRate g_rate{};

bool SameAngles(const UserCommand& a, const UserCommand& b) {
    return a.angles[0] == b.angles[0] && a.angles[1] == b.angles[1] && a.angles[2] == b.angles[2];
}

int16_t Weighted(int a, int a_ms, int b, int b_ms) {
    return int16_t((a * a_ms + b * b_ms) / (a_ms + b_ms));
}

// Folds cmd into prev: the pair becomes one command of their summed length.
void Merge(UserCommand* cmd, UserCommand* prev) {
    prev->buttons |= cmd->buttons;
    if (cmd->msec != 0) {
        const int a = prev->msec, b = cmd->msec;
        prev->forward_move = Weighted(prev->forward_move, a, cmd->forward_move, b);
        prev->side_move = Weighted(prev->side_move, a, cmd->side_move, b);
        prev->up_move = Weighted(prev->up_move, a, cmd->up_move, b);
        prev->msec = uint8_t(a + b > kMaxMerged ? kMaxMerged : a + b);
        cmd->msec = 0;
    }
    std::memcpy(prev->angles, cmd->angles, sizeof(prev->angles));
    if (cmd->impulse) prev->impulse = cmd->impulse;
    prev->light_level = cmd->light_level;
}

}  // namespace

void Patch_SendRateReset() { g_rate = PtSendRate{}; }

int Patch_SendPending() { return g_rate.pending; }

int Patch_SendRateRule(PtSendRate* st, const PtSendRateView& v, UserCommand* cmd, UserCommand* prev,
                    int* outgoing_sequence) {
    // cl_maxfps keeps the frame gate's floor of 10 (and NaN reads as 10).
    const float fps = v.cl_maxfps >= 10.0f ? v.cl_maxfps : 10.0f;
    const int max_fps = int(std::ceil(1000.0f / fps));
    const int server_rate = v.server_max_rate > 0 ? v.server_max_rate : 10;
    const int interval = v.frame_interval > 0 ? v.frame_interval : 100;

    // The shortest gap between packets (the player's frame time or the
    // server's update period, whichever is shorter) and the gap aimed at.
    int c = max_fps < 1000 / server_rate ? max_fps : 1000 / server_rate;
    int h = c;

    // A player standing still needs fewer packets: one not in the server's
    // frame waits for a server packet; one in it that keeps its view, does
    // not fire and has not moved there aims at the idle gap (net_noidle off).
    const bool unmoving = v.player_still && cmd->forward_move == 0 && cmd->side_move == 0 && cmd->up_move == 0;
    const bool same_view = SameAngles(*cmd, *prev);
    if (unmoving) {
        if (!v.own_in_frame) {
            h = kNoEntityTarget;
            if (same_view) c = 100 - interval / 2;
        } else if (h < kIdleTarget && !(cmd->buttons & kAttack) && !v.noidle && same_view && v.own_unmoved) {
            h = kIdleTarget;
        }
    }

    // Time gathered since the last packet; a held command's wait caps the aim.
    int m = cmd->msec;
    if (st->pending) {
        m += prev->msec;
        if (prev->msec + st->pending < h) h = prev->msec + st->pending;
    }

    // Due when the gathered time reaches the aim, when a server packet came
    // and the shortest gap has passed, or when attack was just pressed.
    const bool packet_came = v.incoming_sequence != st->incoming_seen;
    const bool attack_pressed = (cmd->buttons & kAttack) && !(prev->buttons & kAttack);
    const bool due = m >= h || (packet_came && m >= c) || attack_pressed;

    // A command held back earlier takes this one in.
    if (st->pending) {
        Merge(cmd, prev);
        --*outgoing_sequence;
    }

    // Send, or keep the command for the next packet.
    if (due && m > 0) {
        st->incoming_seen = v.incoming_sequence;
        st->pending = 0;
        return 1;
    }
    if (h == kNoEntityTarget) st->incoming_seen = v.incoming_sequence;
    ++*outgoing_sequence;
    st->pending = due ? 1 : (h > c ? kUnlimited : h - m);
    return 0;
}

int Patch_SendRate(PatchSendMove* move) {
    if (!move || !move->cmd || !move->prev || !move->outgoing_sequence) return 1;
    PtSendRateView v{};
    v.cl_maxfps = Patch_Cvar("cl_maxfps");
    v.server_max_rate = Patch_Connection().server_max_rate;
    v.frame_interval = Patch_FrameInterval();
    v.noidle = Patch_Cvar("net_noidle") != 0;
    v.incoming_sequence = move->incoming_sequence;
    v.player_still = move->player_still != 0;
    v.own_in_frame = move->own_in_frame != 0;
    v.own_unmoved = move->own_unmoved != 0;
    return Patch_SendRateRule(&g_rate, v, move->cmd, move->prev, move->outgoing_sequence);
}
