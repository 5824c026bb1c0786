// Plain file operations on POSIX calls. Writes go through a temporary file beside the
// target so a failure never destroys what was there.
#include "platform/sys/sys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sys {

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

std::string ParentDir(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// What a path is when it is no regular file, for the messages of the readers.
std::string KindText(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is not a regular file (a FIFO)";
    if (S_ISCHR(mode)) return "is not a regular file (a character device)";
    if (S_ISBLK(mode)) return "is not a regular file (a block device)";
    if (S_ISSOCK(mode)) return "is not a regular file (a socket)";
    return "is not a regular file";
}

std::string OpenFailure(const std::string& path, int err) {
    if (err == ENOENT || err == ENOTDIR) return "no such file";
    // A socket cannot be opened at all; say what it is rather than the errno's text.
    struct stat st;
    if (err == ENXIO && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return KindText(st.st_mode);
    if (err == ELOOP) return "is a loop of symbolic links";
    return std::string("cannot be opened (") + std::strerror(err) + ")";
}

// "64 MB", "16 KB" or "1152 bytes": whole units only, so the text is exact.
std::string SizeText(uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

bool PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t FileSize32(const std::string& path) {
    // O_NONBLOCK so a FIFO does not hang the caller; only regular files have a size.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNoFileSize;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!ok) return kNoFileSize;
    // Larger files are clamped just below the "cannot open" value, so they still read
    // as "too big" rather than as missing or as a small wrapped size.
    if (uint64_t(st.st_size) >= kNoFileSize) return kNoFileSize - 1;
    return uint32_t(st.st_size);
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t max_bytes,
                   std::string& error, Oversize oversize) {
    out.clear();
    error.clear();
    // O_NOCTTY: a terminal named as input must not become ours.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = OpenFailure(path, errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = KindText(st.st_mode);
        close(fd);
        return false;
    }
    const bool prefix = oversize == Oversize::ReadPrefix;
    if (!prefix && uint64_t(st.st_size) > max_bytes) {
        error = "is larger than " + SizeText(max_bytes);
        close(fd);
        return false;
    }
    // Files in /proc say 0 and still have content; the loop below is bounded anyway.
    try {
        out.reserve(size_t(std::min<uint64_t>(uint64_t(st.st_size), max_bytes)));
    } catch (const std::bad_alloc&) {
        error = "is too large to read";
        close(fd);
        return false;
    }
    // One byte past the cap tells a file that grew since fstat from one that fits.
    const uint64_t want_total = prefix || max_bytes == UINT64_MAX ? max_bytes : max_bytes + 1;
    uint8_t buf[65536];
    bool ok = true;
    while (out.size() < want_total) {
        uint64_t want = std::min<uint64_t>(want_total - out.size(), sizeof buf);
        ssize_t n = read(fd, buf, size_t(want));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot be read (") + std::strerror(errno) + ")";
            ok = false;
            break;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    if (ok && out.size() > max_bytes) {
        error = "is larger than " + SizeText(max_bytes);
        ok = false;
    }
    if (!ok) {
        out.clear();
        out.shrink_to_fit();
    }
    return ok;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, unsigned mode) {
    if (path.empty() || path.back() == '/') return false;
    std::string dir = ParentDir(path);
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // mkstemp opens with O_EXCL, so the temporary name never reuses someone's file. The
    // base is shortened so a target near the name-length limit still gets a temporary.
    std::string tmp = (dir == "/" ? std::string("/") : dir + "/") + "." + base.substr(0, 64) +
                      ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode & 07777) == 0 && WriteAll(fd, data, size) && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable; failure here does not undo the write.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool CopyFileNew(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!WriteAll(out, buf, size_t(n))) {
            ok = false;
            break;
        }
    }
    close(in);
    if (close(out) != 0) ok = false;
    // The target is ours (O_EXCL), so a half copy can go.
    if (!ok) unlink(to.c_str());
    return ok;
}

bool MakeDirectory(const std::string& path, unsigned mode) {
    if (mkdir(path.c_str(), mode) == 0) return true;
    return errno == EEXIST && IsDirectory(path);
}

bool MakeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (path[i - 1] == '/') continue;
        if (!MakeDirectory(path.substr(0, i), mode)) return false;
    }
    return IsDirectory(path);
}

std::string CurrentDirectory() {
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
}

bool ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

}  // namespace sys
