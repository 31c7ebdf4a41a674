// The parts of durable files that need no host call, the same on every host: written over
// durable_posix.cpp and durable_win32.cpp.
#include "platform/durable.h"

#include <cstdint>
#include <string>
#include <utility>

namespace gridlog::durable {

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() { release(); }

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

FileRead readNoFollow(const std::string& hostPath) { return readNoFollow(hostPath, SIZE_MAX); }

}  // namespace gridlog::durable
