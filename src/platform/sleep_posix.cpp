// Whole-second sleeps that a signal cuts short.
#include <poll.h>
#include <time.h>

#include <cerrno>

#include "platform/signals.h"
#include "platform/signals_posix.h"
#include "platform/sleep.h"

namespace gridlog {

namespace {
#ifdef GRIDLOG_CRASH_POINTS
// The crash-point build runs whole sessions by the thousand: its waits end at once.
constexpr bool waitsEndAtOnce = true;
#else
constexpr bool waitsEndAtOnce = false;
#endif
}  // namespace

void RealSleeper::sleep(int pause_s) {
  signals::unwindIfPending();
  if (waitsEndAtOnce) return;
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const long long total_ms = static_cast<long long>(pause_s) * second_ms_;
  for (;;) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    long long elapsed_ms = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
    if (elapsed_ms >= total_ms) return;
    pollfd wake{signals::wakeFd(), POLLIN, 0};
    int n = ::poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(total_ms - elapsed_ms));
    if (n < 0 && errno != EINTR) return;
    signals::unwindIfPending();
  }
}

}  // namespace gridlog
