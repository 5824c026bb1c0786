// The private temporary directory of one run. Everything that deletes here refuses to
// act on anything but that directory: /tmp is shared, so a link planted by someone
// else must never steer a removal outside it.
#include "platform/sys/sys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace sys {

namespace {

std::string WithoutTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool IsOurPrivateDir(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 07777) == 0700;
}

}  // namespace

std::string MakePrivateTempDir() {
    const char* env = std::getenv("TMPDIR");
    std::string base = env && *env ? WithoutTrailingSlashes(env) : std::string("/tmp");
    std::string templ = (base == "/" ? std::string() : base) + "/mrvx-XXXXXX";
    if (!mkdtemp(templ.data())) return {};
    // The canonical form, so that the removal check (canonical path == dir) holds even
    // when $TMPDIR goes through a link.
    char real[PATH_MAX];
    if (!realpath(templ.c_str(), real)) {
        rmdir(templ.c_str());
        return {};
    }
    return std::string(real) + "/";
}

bool EnsurePrivateDir(const std::string& dir) {
    std::string path = WithoutTrailingSlashes(dir);
    if (path.empty() || path == "/") return false;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return IsOurPrivateDir(st);
    if (errno != ENOENT) return false;
    if (mkdir(path.c_str(), 0700) != 0) return false;
    // Fix a mode that the umask narrowed (without following a link swapped in
    // meanwhile), then check what stands there now.
    if (fchmodat(AT_FDCWD, path.c_str(), 0700, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return lstat(path.c_str(), &st) == 0 && IsOurPrivateDir(st);
}

void EmptyAndRemovePrivateDir(const std::string& dir) {
    if (dir.size() < 2 || dir.back() != '/') return;
    std::string path = WithoutTrailingSlashes(dir);
    struct stat st;
    // lstat without the trailing slash, which would otherwise resolve a link.
    // Only a directory of the kind MakePrivateTempDir makes: private and named so. A shared
    // directory (even /tmp itself when running as root) is never emptied.
    if (lstat(path.c_str(), &st) != 0 || !IsOurPrivateDir(st)) return;
    if (path.compare(path.rfind('/') + 1, 5, "mrvx-") != 0) return;
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real) || std::string(real) + "/" != dir) return;

    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened;
    // The directory may have been swapped between the checks and the open.
    if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        close(fd);
        return;
    }
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    // Names first, removal after, so removing does not disturb the listing.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    for (const std::string& name : names) {
        struct stat entry;
        if (fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Links are removed as links; subdirectories stay (no recursion).
        if (!S_ISDIR(entry.st_mode)) unlinkat(fd, name.c_str(), 0);
    }
    closedir(d);
    rmdir(path.c_str());   // fails harmlessly when something is left
}

}  // namespace sys
