// Files: DOS file names and DOS file semantics on a case-sensitive POSIX file system.
//
// The game and the league think in DOS names: "\" separates directories, letter case does not
// matter, a rename never replaces, a file without write permission is read-only. Every file
// operation of the tool goes through here; above this layer names are DOS names. Operations
// report failure by result; the step that calls them decides what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gridlog::files {

// The host path of a DOS name. Each component is looked up in its directory: an exact match
// wins, otherwise the first entry in byte order that equals it under ASCII case folding. From
// the first component that matches nothing on, the rest is used as given. "\" and "/" both
// separate; a leading "/" makes the name absolute; a drive prefix is not mapped.
std::string resolveDosPath(std::string_view dosName);

// A DOS path built as the game's parameters are joined: directory, "\", name.
inline std::string joinDosPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += '\\';
  path += name;
  return path;
}

// While one exists, a directory that the name lookup must list is listed once and its listing
// kept until the tool itself creates, renames or deletes a file (or the last one ends). Only for
// a phase of the tool's own work: never across the game's run or a wait for the driver, when
// the game or the driver may change the directories under it. Scopes may nest.
class ListingCache {
 public:
  ListingCache();
  ~ListingCache();
  ListingCache(const ListingCache&) = delete;
  ListingCache& operator=(const ListingCache&) = delete;
};

// True for an existing file or directory.
bool exists(std::string_view dosName);
bool isDirectory(std::string_view dosName);
// True for a regular file only (not a directory, not a link, not a device).
bool isRegularFile(std::string_view dosName);
// What makes a file itself on the host, whichever name (a link, a hard link) leads to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a host path leads to (through links); nothing when there is none.
std::optional<FileIdentity> identityOf(const std::string& hostPath);
// True when the two host paths name the same file (the same device and inode).
bool sameHostFile(const std::string& hostA, const std::string& hostB);
bool removeFile(std::string_view dosName);

enum class RenameOutcome { renamed, sourceMissing, targetExists, failed };
// Never replaces: fails and changes nothing when the new name already exists (after the
// case-insensitive lookup) or the old one is missing.
RenameOutcome renameFile(std::string_view fromDos, std::string_view toDos);
// The same, onto an exact host path remembered earlier: a file the restore renames back gets
// the host name it had before the run.
RenameOutcome renameToHostPath(std::string_view fromDos, const std::string& toHost);

// The same operations on exact host paths that an earlier lookup gave: the restore puts back
// the very files the run replaced, even where a directory holds names that differ only in case.
bool hostFileExists(const std::string& hostPath);
bool removeHostFile(const std::string& hostPath);
RenameOutcome renameHostFile(const std::string& fromHost, const std::string& toHost);

// Exact host names, without the case-insensitive lookup: the files the tool writes as a whole
// and the names it gives back. A name that differs from another only in case is a file DOS
// never saw; these operations never touch it.
// What stands under the name itself (a link is a link, wherever it points).
enum class HostFileKind { missing, regular, directory, link, other };
HostFileKind hostFileKind(const std::string& hostPath);
// True for a regular file without any write permission bit: the DOS read-only attribute.
bool isReadOnlyHostFile(const std::string& hostPath);
// Fails, and changes nothing, only when a file of exactly the name `toHost` exists (or
// `fromHost` is missing).
RenameOutcome renameHostExact(const std::string& fromHost, const std::string& toHost);
// The host's replacing rename: what stands under `toHost` is replaced, a symbolic link
// included (the link itself, never the file it points to); a read-only file is not, as under
// DOS.
bool replaceHostFile(const std::string& fromHost, const std::string& toHost);

// An open file: binary, exactly the bytes written. Closed by its destructor.
class File {
 public:
  // Fails for a missing file, a directory and a read-only file (no write bit at all).
  static std::optional<File> openReadWrite(std::string_view dosName);
  static std::optional<File> openReadOnly(std::string_view dosName);
  // A regular file, truncated if it exists, mode 0666 less the umask.
  static std::optional<File> create(std::string_view dosName);
  // A new regular file of exactly this host name, mode 0666 less the umask. Fails when any
  // file of that name exists, a link included: nothing is ever written through a link.
  static std::optional<File> createNewHost(const std::string& hostPath);
  // As openReadWrite, of exactly this host name.
  static std::optional<File> openHostReadWrite(const std::string& hostPath);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  std::optional<std::uint64_t> length();
  bool seek(std::uint64_t offset);
  // Reads up to buffer.size() bytes; returns how many arrived (fewer at the end of the file),
  // nothing on an error.
  std::optional<std::size_t> read(std::span<std::uint8_t> buffer);
  // Writes all of the bytes, or reports false.
  bool write(std::span<const std::uint8_t> bytes);
  // Closes now and reports whether the file was written out without error.
  bool close();

 private:
  File(int fd, std::optional<std::uint64_t> length) : fd_(fd), lengthAtOpen_(length) {}
  int fd_ = -1;
  // The length that the open's own check saw, until this file is written: the steps ask for
  // the length right after opening (each car file of a field of 40, the race CFG file).
  std::optional<std::uint64_t> lengthAtOpen_;
};

// Text mode, used for the parameters file only: lines are read accepting CR LF or a bare LF,
// and written with CR LF. Nothing when the file cannot be read or written. The lines are
// written to a new file of the second name (in the same directory; one left by an earlier save
// is replaced) and that file is renamed over the first name once it is complete, so a failed
// save leaves the old file as it was and nothing is ever written through a link. A read-only
// file is not replaced, as under DOS.
std::optional<std::vector<std::string>> readTextLines(std::string_view dosName);
bool writeTextLines(std::string_view dosName, std::string_view newFileDosName, const std::vector<std::string>& lines);

// Reads the whole of the named file; nothing on an error.
std::optional<std::vector<std::uint8_t>> readWhole(std::string_view dosName);

}  // namespace gridlog::files
