// Copying a run of bytes between open files, in the kernel where it can.
#include "platform/sys/sys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace sys {

bool CopyBytes(int in, uint64_t in_offset, int out, uint64_t size, std::string& error) {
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
