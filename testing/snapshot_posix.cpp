// The host's part of a snapshot on POSIX: a FIFO, and no entry of the host's own (the lock is
// a flock on the directory itself).
#include <sys/stat.h>

#include <stdexcept>

#include "testing/snapshot.h"

namespace gridlog::testing {

void makeFifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed: " + path);
}

bool isHostsOwnEntry(const std::string&) { return false; }

}  // namespace gridlog::testing
