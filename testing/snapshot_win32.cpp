// The host's part of a snapshot on Windows: there is no FIFO in a Windows folder (a named pipe
// lives in the pipe file system, never beside a game's files), and the directory lock is the
// file gridlog.lck, there while a run holds it (platform/durable_win32.cpp).
#include <stdexcept>

#include "testing/snapshot.h"

namespace gridlog::testing {

void makeFifo(const std::string& path) { throw std::runtime_error("Windows has no FIFO to lay at " + path); }

bool isHostsOwnEntry(const std::string& relative) { return relative == "gridlog.lck"; }

}  // namespace gridlog::testing
