// The launch of the game on POSIX (launch_posix.cpp), and what it needs of the host's own
// calls (launch_linux.cpp), each with its portable form beside it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/launch.h"

namespace gridlog {

// fork, execve and waitpid (launch_posix.cpp); the game is hung up when the tool dies.
class PosixLauncher final : public Launcher {
 public:
  void run(const std::string& exeName, const std::vector<std::string>& arguments) override;
};

}  // namespace gridlog

namespace gridlog::launch_host {

// Passes a signal that reached the tool since `seen` arrivals on to the game, where it is one
// that ends the game too (launch_posix.cpp).
void passOnNewSignals(pid_t child, int& seen);

// Waits until the game has ended, and reaps it, passing SIGTERM and SIGHUP on to it. The wait
// watches the game and the signal self-pipe together, so a signal that arrives between the
// check and the wait still wakes it and is passed on. With a descriptor for the game
// (pidfd_open, launch_linux.cpp), or the portable form where the kernel lacks it.
void waitForGame(pid_t child, int seen);
// The portable wait (launch_posix.cpp): waitpid without blocking, and SIGCHLD written to the
// signal pipe for as long as the wait lasts.
void waitForGamePortably(pid_t child, int seen);

}  // namespace gridlog::launch_host
