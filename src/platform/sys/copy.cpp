// Copying a run of bytes between open files, in the kernel where it can.
#include "platform/sys/sys.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace sys {

namespace {

// Mapped windows bound the address space one copy takes.
constexpr uint64_t kMappedWindow = 32u << 20;

enum class Mapped { Done, Failed, NotMappable };

// Writes out from a mapping of in: one copy from in's cached pages into out's, in long
// runs. The kernel's own copy moves a page at a time, so when the two offsets differ within
// a page (every body of a package does) it writes each page of out in two pieces, which
// costs a fifth more. What is left when mapping becomes impossible stays in in_offset/size.
Mapped CopyMapped(int in, uint64_t& in_offset, int out, uint64_t& size, std::string& error) {
    struct stat st;
    // Files whose size says less than they hold (/proc) go the kernel's way.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < in_offset ||
        uint64_t(st.st_size) - in_offset < size)
        return Mapped::NotMappable;
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    while (size > 0) {
        const uint64_t base = in_offset / page * page, skip = in_offset - base;
        const uint64_t run = std::min(size, kMappedWindow);
        void* map = mmap(nullptr, size_t(skip + run), PROT_READ, MAP_SHARED | MAP_POPULATE, in, off_t(base));
        if (map == MAP_FAILED) return Mapped::NotMappable;
        const uint8_t* p = static_cast<const uint8_t*>(map) + skip;
        uint64_t left = run;
        while (left > 0) {
            ssize_t n = write(out, p, size_t(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A fault on the mapping means in was cut short while we copied.
                error = n < 0 && errno == EFAULT ? std::string("ends before its size")
                                                 : std::string("cannot be written (") + std::strerror(errno) + ")";
                munmap(map, size_t(skip + run));
                return Mapped::Failed;
            }
            p += n;
            left -= uint64_t(n);
        }
        munmap(map, size_t(skip + run));
        in_offset += run;
        size -= run;
    }
    return Mapped::Done;
}

}  // namespace

bool CopyBytes(int in, uint64_t in_offset, int out, uint64_t size, std::string& error) {
    switch (CopyMapped(in, in_offset, out, size, error)) {
    case Mapped::Done: return true;
    case Mapped::Failed: return false;
    case Mapped::NotMappable: break;
    }
    off_t from = off_t(in_offset);
    bool kernel = true;
    while (size > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(size, 1u << 30));
        ssize_t n = -1;
        if (kernel) {
            n = copy_file_range(in, &from, out, nullptr, chunk, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernel = false;
                continue;
            }
        } else {
            static thread_local std::vector<uint8_t> buffer(1u << 20);
            n = pread(in, buffer.data(), std::min(chunk, buffer.size()), from);
            if (n > 0) {
                size_t done = 0;
                while (done < size_t(n)) {
                    ssize_t w = write(out, buffer.data() + done, size_t(n) - done);
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) {
                        error = std::string("cannot be written (") + std::strerror(errno) + ")";
                        return false;
                    }
                    done += size_t(w);
                }
                from += n;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot be copied (") + std::strerror(errno) + ")";
            return false;
        }
        if (n == 0) {
            error = "ends before its size";
            return false;
        }
        size -= uint64_t(n);
    }
    return true;
}

bool WriteBytes(int fd, const void* data, size_t size, std::string& error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("cannot be written (") + std::strerror(errno) + ")";
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace sys
