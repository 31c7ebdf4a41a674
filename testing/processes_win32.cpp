// The host's part of testing/processes.h on Windows: a process goes by its program file's
// name, which no running process can change, and every process has a creation time, so no
// case needs an ended id.
#include <windows.h>

#include <stdexcept>

#include "testing/processes.h"

namespace gridlog::testing {

std::uint32_t ownProcessId() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

OwnProcessName::OwnProcessName(const std::string&) {}
OwnProcessName::~OwnProcessName() = default;

const std::string& OwnProcessName::unavailable() {
  static const std::string why = "Windows names a running process by its program file, which it cannot change";
  return why;
}

std::uint32_t endedProcessId() {
  throw std::runtime_error("Windows gives every process a creation time: an ended id is never needed");
}

}  // namespace gridlog::testing
