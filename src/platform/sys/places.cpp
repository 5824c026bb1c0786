// Well-known places: the configuration and data directories of the XDG layout, the
// running executable and programs on $PATH.
#include "platform/sys/sys.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace sys {

namespace {

// Takes $HOME only when it is non-empty, then the password entry of the real user, then "/", so
// callers never get an empty directory.
std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// XDG variables only count when set to an absolute path.
std::string XdgDir(const char* var, const char* fallback_under_home) {
    const char* v = std::getenv(var);
    // A relative or empty value is ignored in favour of the directory under home; trailing slashes
    // are then trimmed while a bare "/" is kept, so "/x/cfg//" becomes "/x/cfg".
    std::string dir = v && v[0] == '/' ? std::string(v) : JoinPath(HomeDir(), fallback_under_home);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

std::string ConfigDir() {
    std::string dir = JoinPath(XdgDir("XDG_CONFIG_HOME", ".config"), "mrvx");
    MakeDirectories(dir, 0700);   // a failure shows later when a file cannot be written
    // The trailing "/" lets callers append a file name directly.
    return dir + "/";
}

std::string DataHome() { return XdgDir("XDG_DATA_HOME", ".local/share"); }

std::string OwnExecutablePath() {
    // readlink writes no terminating NUL and truncates silently, so a result that fills the whole
    // buffer is retried at double the size; 256 grows to at most 131072 before the function gives
    // up and returns empty.
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (size_t(n) < buf.size()) return buf.substr(0, size_t(n));
        if (buf.size() > (1u << 16)) return {};
        buf.resize(buf.size() * 2);
    }
}

std::string FindOnPath(const std::vector<std::string>& names) {
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "";
    for (const std::string& name : names) {
        if (name.empty()) continue;
        // A name containing a slash is taken as a path as it stands and is never searched for on
        // $PATH.
        if (name.find('/') != std::string::npos) {
            if (IsRegularFile(name) && access(name.c_str(), X_OK) == 0) return name;
            continue;
        }
        size_t start = 0;
        // Using "<=" makes an empty $PATH, or a trailing or doubled ":", yield an empty entry that
        // is searched as "."; "/bin:" checks /bin and then the current directory.
        while (start <= path.size()) {
            size_t end = path.find(':', start);
            if (end == std::string::npos) end = path.size();
            std::string dir = path.substr(start, end - start);
            start = end + 1;
            std::string candidate = JoinPath(dir.empty() ? "." : dir, name);
            if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return {};
}

}  // namespace sys
