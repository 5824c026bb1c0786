// Other programs: started with posix_spawn and an argument vector, never through a
// shell, so text from scenes or settings cannot inject commands.
#include "platform/sys/sys.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

extern char** environ;

namespace sys {

namespace {

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);   // as a shell reports it
    return -1;
}

// Documents are opened without waiting; their launchers are reaped on later calls so
// they do not stay zombies.
std::mutex g_unwaited_mutex;
std::vector<pid_t> g_unwaited;

void ReapUnwaited() {
    std::lock_guard lock(g_unwaited_mutex);
    std::erase_if(g_unwaited, [](pid_t pid) { return !ProcessRunning(pid); });
}

}  // namespace

pid_t StartProcess(const std::vector<std::string>& argv, const std::string& working_dir) {
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    pid_t pid = -1;
    // glibc reports a failed exec, and a failed change of directory, through the return value.
    const bool ok = (working_dir.empty() || posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str()) == 0) &&
                    posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ok ? pid : -1;
}

bool ProcessRunning(pid_t pid) {
    if (pid <= 0) return false;
    int status;
    pid_t r;
    do r = waitpid(pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    return r == 0;
}

bool WaitProcess(pid_t pid, uint32_t timeout_ms, int* exit_code) {
    if (pid <= 0) return false;
    // A pidfd wakes us the moment the child ends; without one (older kernels) we look
    // every 10 ms, which costs a short command up to that much.
    const int ended = int(syscall(SYS_pidfd_open, pid, 0));
    const uint32_t start = Milliseconds();
    bool reaped = false;
    for (;;) {
        int status;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (exit_code) *exit_code = ExitCodeOf(status);
            reaped = true;
            break;
        }
        if (r < 0 && errno != EINTR) break;   // not our child, or reaped already
        uint32_t elapsed = Milliseconds() - start;
        if (elapsed >= timeout_ms) break;
        uint32_t left = timeout_ms - elapsed;
        if (ended >= 0) {
            pollfd watch{ended, POLLIN, 0};
            poll(&watch, 1, int(std::min<uint32_t>(left, INT32_MAX)));
        } else {
            SleepMilliseconds(left < 10 ? left : 10);
        }
    }
    if (ended >= 0) close(ended);
    return reaped;
}

bool OpenDocument(const std::string& path_or_url) {
    ReapUnwaited();
    if (path_or_url.empty()) return false;
    // A name starting with "-" would read as an option.
    std::string arg = path_or_url[0] == '-' ? "./" + path_or_url : path_or_url;
    pid_t pid = StartProcess({"xdg-open", arg});
    if (pid < 0) return false;
    std::lock_guard lock(g_unwaited_mutex);
    g_unwaited.push_back(pid);
    return true;
}

}  // namespace sys
