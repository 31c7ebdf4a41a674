// The host's part of testing/processes.h on POSIX: Linux renames a process with prctl; a
// forked child that exits at once gives an ended id.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "testing/processes.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace gridlog::testing {

std::uint32_t ownProcessId() { return static_cast<std::uint32_t>(::getpid()); }

#ifdef __linux__
OwnProcessName::OwnProcessName(const std::string& name) {
  // Linux keeps at most 15 characters and a terminator, 16 bytes, so the zeroed 17th always ends
  // the string; a longer new name is cut silently.
  std::array<char, 17> own{};
  if (::prctl(PR_GET_NAME, own.data(), 0, 0, 0) != 0) throw std::runtime_error("prctl(PR_GET_NAME) failed");
  if (::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0) != 0) throw std::runtime_error("prctl(PR_SET_NAME) failed");
  previous_ = std::string(own.data());
}

OwnProcessName::~OwnProcessName() {
  // prctl names the calling thread, so the object must end on the thread that made it.
  if (previous_) ::prctl(PR_SET_NAME, previous_->c_str(), 0, 0, 0);
}

const std::string& OwnProcessName::unavailable() {
  static const std::string none;
  return none;
}
#else
OwnProcessName::OwnProcessName(const std::string&) {}
OwnProcessName::~OwnProcessName() = default;

const std::string& OwnProcessName::unavailable() {
  static const std::string why = "this host renames no running process (Linux's prctl alone does)";
  return why;
}
#endif

std::uint32_t endedProcessId() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and the stdio flush that the child inherited from the test
  // process.
  if (child == 0) ::_exit(0);
  if (child < 0) throw std::runtime_error("fork failed");
  // Until it is waited for, the ended child still holds its id as a zombie; afterwards the system
  // may give the id out again.
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<std::uint32_t>(child);
}

}  // namespace gridlog::testing
