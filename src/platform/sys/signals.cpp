// SIGTERM and SIGINT end the run through the main loop, so its orderly shutdown (and the
// removal of the private temporary directory) runs on these ways out too.
#include "platform/sys/sys.h"

#include <csignal>

namespace sys {

static volatile sig_atomic_t QuitSignal = 0;

static void OnQuitSignal(int) { QuitSignal = 1; }

void InstallQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // A second signal while the first is still being handled ends the process at once.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool QuitSignalled() { return QuitSignal != 0; }

void ClearQuitSignal() { QuitSignal = 0; }

}  // namespace sys
