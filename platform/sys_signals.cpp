// Interrupt, terminate and hang-up signals ask the program to quit. The
// handler only notes the signal; the main loop turns it into the "quit"
// command at the next frame, so clients are told, the game library shuts
// down and the console log is closed as on any other quit. A second signal
// while the first waits ends the program at once (the default action).
// A file-size limit reached while writing (SIGXFSZ) does not end the
// program: the write fails instead, and the code that wrote says so and
// keeps the old file.
#include "platform/sys.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile sig_atomic_t g_quit_signal = 0;

void OnQuitSignal(int sig) {
    if (g_quit_signal) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_quit_signal = sig;
}

}  // namespace

void Sys_CatchQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    signal(SIGXFSZ, SIG_IGN);
}

int Sys_QuitSignal() { return g_quit_signal; }

const char* Sys_SignalName(int sig) {
    switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}
