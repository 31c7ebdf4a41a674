// The launch's call of Linux's own: the game watched through a descriptor (pidfd_open) beside
// the signal pipe.
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/host_fallbacks.h"
#include "platform/launch_posix.h"
#include "platform/signals.h"
#include "platform/signals_posix.h"

namespace gridlog::launch_host {

void waitForGame(pid_t child, int seen) {
  int pidfd = host_fallbacks::forced() ? -1 : static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  // A kernel older than 5.3: the portable wait.
  if (pidfd < 0) {
    waitForGamePortably(child, seen);
    return;
  }
  for (;;) {
    passOnNewSignals(child, seen);
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
    int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (fds[1].revents & POLLIN) != 0) signals::drainWake();
    if (n > 0 && fds[0].revents != 0) break;
  }
  ::close(pidfd);
  int status = 0;
  for (;;) {
    passOnNewSignals(child, seen);
    if (::waitpid(child, &status, 0) >= 0 || errno != EINTR) break;
  }
}

}  // namespace gridlog::launch_host
