// Entries that only the host can lay in a game directory, for the cases that meet them:
// symbolic links, hard links and FIFOs (the one FIFO call is testing/snapshot.h's makeFifo), a
// file's length set without writing it (a sparse file of a terabyte), an entry removed or
// looked at as it stands (a link itself, never what it points to). The host's calls are in
// host_entries_posix.cpp and host_entries_win32.cpp.
//
// Where this host cannot make what a case needs, `symbolicLinksUnavailable` or
// `fifosUnavailable` gives the reason (empty where it can), and the case skips with it:
// Windows has no FIFO in a folder, and Wine 8 makes no symbolic link. Nor does a Windows
// folder hold two names that differ only in letter case (`caseTwinsUnavailable`): a write
// under the other case is a write to the one file. Nor a name with a control byte in it
// (`controlBytesInNamesUnavailable`), which a game could save on POSIX.
#pragma once

#include <cstdint>
#include <string>

namespace gridlog::testing {

// Empty where this host makes them; else why not.
const std::string& symbolicLinksUnavailable();
const std::string& fifosUnavailable();
const std::string& caseTwinsUnavailable();
const std::string& controlBytesInNamesUnavailable();

// Each throws std::runtime_error when the host refuses. A link's target is taken as given
// (relative to the link's directory, or absolute), "/" between names.
void makeSymbolicLink(const std::string& target, const std::string& path);
void makeHardLink(const std::string& existing, const std::string& path);
// The file's length, made so without writing its bytes (sparse where the file system can).
void setLength(const std::string& path, std::uint64_t length);
// The entry itself (a file, link or FIFO; never a directory), gone; none there is no fault.
void removeEntry(const std::string& path);

enum class EntryKind { none, file, directory, link, fifo, other };
struct EntryFacts {
  EntryKind kind = EntryKind::none;
  std::uint64_t length = 0;  // a file's
  bool operator==(const EntryFacts&) const = default;
};
// What stands at the name, never followed.
EntryFacts entryFacts(const std::string& path);

}  // namespace gridlog::testing
