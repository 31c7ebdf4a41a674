// The test process as the host shows it, for the cases that hold a journal's launch record
// against a live or an ended game: its id, the name it goes by, an id that no process holds
// any more. The host's calls are in processes_posix.cpp and processes_win32.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gridlog::testing {

std::uint32_t ownProcessId();

// While it lives, this process goes by `name` in the host's list of processes (Linux: its
// command name); the name before comes back when it ends. Where the host cannot rename a
// running process (Windows names one by its program file), `renamed()` is false and
// `unavailable()` says why.
class OwnProcessName {
 public:
  explicit OwnProcessName(const std::string& name);
  ~OwnProcessName();
  OwnProcessName(const OwnProcessName&) = delete;
  OwnProcessName& operator=(const OwnProcessName&) = delete;

  bool renamed() const { return previous_.has_value(); }
  static const std::string& unavailable();

 private:
  std::optional<std::string> previous_;
};

// The id of a child process that was started and has ended (and been waited for): for a host
// that shows no start times, where only an id that no process holds tells a game gone.
std::uint32_t endedProcessId();

}  // namespace gridlog::testing
