// A player's think per user command: 32 deathmatch players walking about
// the physics hall, one command each per game frame. The first benchmark
// replaces the shared movement by a stand-in that keeps the body where it
// is (the think's own cost: movement type, state copies, touching triggers
// and what the move ran into, buttons); the second runs the real movement.
// The third times the end of each player's frame (view, blends, status
// values, events, animation) for the same walking players.
#include <benchmark/benchmark.h>


// The shared movement is the engine's; the benchmark links it directly.
#include "engine/foundation/pmove.cpp"

#include "bench/support/game_hall.h"
#include "game/base/game.h"
#include "game/services/player_services.h"

namespace {

constexpr int PLAYERS = 32;

// The body stays where it stands: only the results a move always gives.
void StillMove(PlayerMove* move) {
    move->box_min = {-16.0f, -16.0f, -24.0f};
    move->box_max = {16.0f, 16.0f, 48.0f};
    move->view_height = 36.0f;
    move->ground = g_edicts;
    for (int i = 0; i < 3; ++i) {
        move->view_angles[i] = static_cast<float>(move->command.angles[i]) * (360.0f / 65536.0f);
    }
}

GameExports* StartHall(void (*move)(PlayerMove*)) { return BenchHall_Start(PLAYERS, move); }

UserCommand Walk(int player, long frame) {
    UserCommand cmd{};
    cmd.msec = 100;
    cmd.forward_move = 300;
    cmd.side_move = static_cast<int16_t>((frame / 20 + player) % 2 ? 100 : -100);
    cmd.angles[YAW] = static_cast<int16_t>((player * 2048 + frame * 300) & 0xffff);
    cmd.buttons = static_cast<uint8_t>(frame % 7 == 0 ? 1 : 0);
    return cmd;
}

void RunThinks(benchmark::State& state, void (*move)(PlayerMove*)) {
    GameExports* exports = StartHall(move);
    long frame = 0;
    long thinks = 0;
    for (auto _ : state) {
        for (int i = 1; i <= PLAYERS; ++i) {
            UserCommand cmd = Walk(i, frame);
            exports->client_think(&g_edicts[i], &cmd);
        }
        thinks += PLAYERS;
        state.PauseTiming();
        exports->run_frame();
        ++frame;
        state.ResumeTiming();
    }
    state.counters["seconds_per_think"] = benchmark::Counter(
        static_cast<double>(thinks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    exports->shutdown_game();
}

void BM_PlayerThinkMovementExcluded(benchmark::State& state) {
    RunThinks(state, StillMove);
}
BENCHMARK(BM_PlayerThinkMovementExcluded)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_PlayerThinkWithMovement(benchmark::State& state) {
    RunThinks(state, Pm_PlayerMove);
}
BENCHMARK(BM_PlayerThinkWithMovement)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The end of the frame of each player, after thinks and a game frame that
// are not timed; every 32nd frame also sends the open scoreboards.
void BM_PlayerEndServerFrame(benchmark::State& state) {
    GameExports* exports = StartHall(Pm_PlayerMove);
    for (int i = 1; i <= PLAYERS; ++i) {
        g_edicts[i].client->show_scores = i % 2;
        g_edicts[i].client->resp.score = i * 3 % 17;
    }
    long frame = 0;
    long ends = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i <= PLAYERS; ++i) {
            UserCommand cmd = Walk(i, frame);
            exports->client_think(&g_edicts[i], &cmd);
        }
        exports->run_frame();
        ++frame;
        state.ResumeTiming();
        for (int i = 1; i <= PLAYERS; ++i) {
            Player_EndServerFrame(&g_edicts[i]);
        }
        ends += PLAYERS;
    }
    state.counters["seconds_per_player"] = benchmark::Counter(
        static_cast<double>(ends), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    exports->shutdown_game();
}
BENCHMARK(BM_PlayerEndServerFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
