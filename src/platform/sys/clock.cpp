/*
 * Reads a monotonic millisecond tick from the steady clock and sleeps the calling thread for a
 * given count.
 */
#include "platform/sys/sys.h"

#include <chrono>
#include <thread>

namespace sys {

uint32_t Milliseconds() {
    using namespace std::chrono;
    // Truncated to 32 bits, so the tick wraps to zero after 2^32 ms, about 49.7 days.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMilliseconds(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace sys
