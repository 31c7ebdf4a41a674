// The host's part of testing/host_entries.h on POSIX: every entry can be made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "testing/host_entries.h"

namespace gridlog::testing {

namespace {

// Must come straight after the failing call: the reason is read from errno, which a later call may
// overwrite.
[[noreturn]] void refused(const char* call, const std::string& path) {
  throw std::runtime_error(std::string(call) + " failed on " + path + ": " + std::strerror(errno));
}

}  // namespace

const std::string& symbolicLinksUnavailable() {
  static const std::string none;
  return none;
}

const std::string& fifosUnavailable() {
  static const std::string none;
  return none;
}

const std::string& caseTwinsUnavailable() {
  static const std::string none;
  return none;
}

const std::string& controlBytesInNamesUnavailable() {
  static const std::string none;
  return none;
}

// symlink does not look at the target, so a dangling link can be made.
void makeSymbolicLink(const std::string& target, const std::string& path) {
  if (::symlink(target.c_str(), path.c_str()) != 0) refused("symlink", path);
}

void makeHardLink(const std::string& existing, const std::string& path) {
  if (::link(existing.c_str(), path.c_str()) != 0) refused("link", path);
}

// truncate follows a link and needs an existing file; a shorter length cuts it, a longer one reads
// as zeros past the old end.
void setLength(const std::string& path, std::uint64_t length) {
  if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0) refused("truncate", path);
}

void removeEntry(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) refused("unlink", path);
}

// lstat describes the link itself, so a dangling one still counts as a link. Any lstat failure,
// not only a missing name, gives kind none.
EntryFacts entryFacts(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  EntryFacts facts;
  if (S_ISREG(st.st_mode)) {
    facts.kind = EntryKind::file;
    // Other kinds keep length 0, so that comparing two EntryFacts does not turn on a directory's
    // size.
    facts.length = static_cast<std::uint64_t>(st.st_size);
  } else if (S_ISDIR(st.st_mode)) {
    facts.kind = EntryKind::directory;
  } else if (S_ISLNK(st.st_mode)) {
    facts.kind = EntryKind::link;
  } else if (S_ISFIFO(st.st_mode)) {
    facts.kind = EntryKind::fifo;
  } else {
    facts.kind = EntryKind::other;
  }
  return facts;
}

}  // namespace gridlog::testing
