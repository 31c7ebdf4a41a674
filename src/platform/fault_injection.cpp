#include "platform/fault_injection.h"

#if defined(GRIDLOG_FAULT_INJECTION) || defined(GRIDLOG_CRASH_POINTS)

#ifdef GRIDLOG_CRASH_POINTS
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#endif

namespace gridlog::fault_injection {
namespace {
long counted = 0;
long target = 0;

#ifdef GRIDLOG_CRASH_POINTS
// Armed before main runs, so that every file operation of the run is counted.
const bool armedFromEnvironment = [] {
  if (const char* at = std::getenv("GRIDLOG_CRASH_AT")) target = std::strtol(at, nullptr, 10);
  std::atexit([] {
    const char* countFile = std::getenv("GRIDLOG_CRASH_COUNT");
    if (countFile == nullptr) return;
    int fd = ::open(countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string text = std::to_string(counted) + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
  });
  return true;
}();
#endif
}  // namespace

bool failHere() {
  ++counted;
#ifdef GRIDLOG_CRASH_POINTS
  // As kill -9 would: the process ends here, with nothing unwound or flushed.
  if (counted == target) ::_exit(crashStatus);
  return false;
#else
  return counted == target;
#endif
}

void arm(long failAt) {
  counted = 0;
  target = failAt;
}

long operationCount() { return counted; }

}  // namespace gridlog::fault_injection
#endif
