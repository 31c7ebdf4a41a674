// Files: DOS file names and DOS file semantics on a case-sensitive POSIX file system.
//
// The game and the league think in DOS names: "\" separates directories, letter case does not
// matter, a rename never replaces, a file without write permission is read-only. Every file
// operation of the tool goes through here; above this layer names are DOS names. Operations
// report failure by result; the step that calls them decides what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gridlog::files {

namespace detail {
struct KeptDirectories;
struct FileFacts;
}  // namespace detail

// The directory listings that the name lookup keeps during one phase of the tool's own work:
// a directory that a lookup must list is opened and listed once, indexed by its names folded
// to lower case, and kept open until the phase ends; the operations then work relative to it.
// A kept listing follows the creates, renames and deletes made through the operations that
// are given it: while one lives, every change in the game directory goes through them.
//
// The rule that makes a listing trustworthy: only the tool itself changes the directories
// while it is kept. So a phase never spans the game's run or a wait for the driver (the game,
// or the driver at another window, may change the directories then); the session driver makes
// one for each stretch of the tool's own work and hands it to the steps of that stretch, and
// the lookups of the dialogue and of the briefing list afresh.
class KeptListings {
 public:
  KeptListings();
  ~KeptListings();
  KeptListings(const KeptListings&) = delete;
  KeptListings& operator=(const KeptListings&) = delete;

  // Every listing forgotten and every kept directory closed.
  void forget();

  detail::KeptDirectories& directories() { return *kept_; }

 private:
  std::unique_ptr<detail::KeptDirectories> kept_;
};

// Every operation that looks a name up takes the kept listings of the phase it belongs to. A
// caller outside any phase (the dialogue, the briefing, the launch) gives it a KeptListings of
// its own that ends with the call: a fresh one lists afresh.

// The host path of a DOS name. Each component is looked up in its directory: an exact match
// wins, otherwise the first entry in byte order that equals it under ASCII case folding. From
// the first component that matches nothing on, the rest is used as given. "\" and "/" both
// separate; a leading "/" makes the name absolute; a drive prefix is not mapped.
std::string resolveDosPath(std::string_view dosName, KeptListings& kept);

// A DOS path built as the game's parameters are joined: directory, "\", name.
inline std::string joinDosPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += '\\';
  path += name;
  return path;
}

// True for an existing file or directory.
bool exists(std::string_view dosName, KeptListings& kept);
bool isDirectory(std::string_view dosName, KeptListings& kept);
// True for a regular file only (not a directory, not a link, not a device).
bool isRegularFile(std::string_view dosName, KeptListings& kept);
bool removeFile(std::string_view dosName, KeptListings& kept);

// What makes a file itself on the host, whichever name (a link, a hard link) leads to it: the
// device and inode on POSIX; on Windows the volume's serial number and the 128-bit file id,
// whose high half `inodeHigh` is 0 on POSIX and where the file system has 64-bit ids only.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t inodeHigh = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a host path leads to (through links); nothing when there is none.
std::optional<FileIdentity> identityOf(const std::string& hostPath);

enum class RenameOutcome { renamed, sourceMissing, targetExists, failed };
// Never replaces: fails and changes nothing when the new name already exists (after the
// case-insensitive lookup) or the old one is missing.
RenameOutcome renameFile(std::string_view fromDos, std::string_view toDos, KeptListings& kept);

// The same operations on exact host paths that an earlier lookup gave: the restore puts back
// the very files the run replaced, even where a directory holds names that differ only in case.
bool hostFileExists(const std::string& hostPath, KeptListings& kept);
bool removeHostFile(const std::string& hostPath, KeptListings& kept);
// A file that the restore renames back gets the host name it had before the run. A name that
// differs from the target only in case is the same name on DOS: the rename then fails too.
RenameOutcome renameHostFile(const std::string& fromHost, const std::string& toHost, KeptListings& kept);

// Exact host names, without the case-insensitive lookup: the files the tool writes as a whole
// and the names it gives back. A name that differs from another only in case is a file DOS
// never saw; these operations never touch it.
// What stands under the name itself (a link is a link, wherever it points).
enum class HostFileKind { missing, regular, directory, link, other };
HostFileKind hostFileKind(const std::string& hostPath, KeptListings& kept);
// True for a regular file without any write permission bit: the DOS read-only attribute.
bool isReadOnlyHostFile(const std::string& hostPath);
// Fails, and changes nothing, only when a file of exactly the name `toHost` exists (or
// `fromHost` is missing).
RenameOutcome renameHostExact(const std::string& fromHost, const std::string& toHost, KeptListings& kept);
// The host's replacing rename: what stands under `toHost` is replaced, a symbolic link
// included (the link itself, never the file it points to); a read-only file is not, as under
// DOS.
bool replaceHostFile(const std::string& fromHost, const std::string& toHost, KeptListings& kept);

// An open file: binary, exactly the bytes written. Closed by its destructor.
class File {
 public:
  // Fails for a missing file, a directory and a read-only file (no write bit at all).
  static std::optional<File> openReadWrite(std::string_view dosName, KeptListings& kept);
  static std::optional<File> openReadOnly(std::string_view dosName, KeptListings& kept);
  // A regular file, truncated if it exists, mode 0666 less the umask. An existing read-only
  // file is not replaced, as under DOS.
  static std::optional<File> create(std::string_view dosName, KeptListings& kept);
  // A new regular file of exactly this host name, mode 0666 less the umask. Fails when any
  // file of that name exists, a link included: nothing is ever written through a link.
  static std::optional<File> createNewHost(const std::string& hostPath, KeptListings& kept);
  // As openReadWrite, of exactly this host name.
  static std::optional<File> openHostReadWrite(const std::string& hostPath, KeptListings& kept);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  std::optional<std::uint64_t> length();
  // The file's identity on the host.
  std::optional<FileIdentity> id();
  // The host path it was opened under (the lookup's answer for a DOS name).
  const std::string& hostPath() const { return hostPath_; }
  bool seek(std::uint64_t offset);
  // Reads up to buffer.size() bytes; returns how many arrived (fewer at the end of the file),
  // nothing on an error.
  std::optional<std::size_t> read(std::span<std::uint8_t> buffer);
  // Writes all of the bytes, or reports false.
  bool write(std::span<const std::uint8_t> bytes);
  // Makes what was written survive the machine's power loss (fdatasync: the bytes and what is
  // needed to read them back, not the times).
  bool sync();
  // Closes now and reports whether the file was written out without error.
  bool close();
  // The errno of the last seek, write, sync or close that failed (EIO for an injected fault).
  int error() const { return error_; }

 private:
  File(int fd, std::optional<std::uint64_t> length, std::optional<FileIdentity> id)
      : fd_(fd), lengthAtOpen_(length), idAtOpen_(id) {}
  static std::optional<File> openExisting(std::string_view dosName, bool forWriting, KeptListings& kept);
  // Keeps the error and reports false.
  bool failed(int error);
  // The open's own check (a regular file; for writing, not read-only), from what a kept
  // listing's phase already saw of the file when it can.
  static std::optional<File> checked(int fd, const std::string& hostPath, bool forWriting, KeptListings& kept);
  int fd_ = -1;
  std::string hostPath_;
  // The length that the open's own check saw, until this file is written: the steps ask for
  // the length right after opening (each car file of a field of 40, the race CFG file).
  std::optional<std::uint64_t> lengthAtOpen_;
  std::optional<FileIdentity> idAtOpen_;
  int error_ = 0;
  // What the phase's kept listings know of this file: its first write makes them forget its
  // length.
  std::weak_ptr<detail::FileFacts> facts_;
};

// Text mode, used for the parameters file only: lines are read accepting CR LF or a bare LF,
// and written with CR LF. Nothing when the file cannot be read or written. The lines are
// written to a new file in the same directory, the first free of the second name, that name
// with "1", "2", ... up to newFileNames - 1 (a file under one of them is never touched), synced,
// and renamed over the first name once it is complete, so a failed save or a power loss
// leaves the old file as it was and nothing is ever written through a link. A read-only file
// is not replaced, as under DOS.
constexpr int newFileNames = 1000;
std::optional<std::vector<std::string>> readTextLines(std::string_view dosName, KeptListings& kept);
bool writeTextLines(std::string_view dosName, std::string_view newFileDosName, const std::vector<std::string>& lines,
                    KeptListings& kept);

// A moment on the clock that the host stamps file changes with: a file changed after the
// stamp was taken shows a change time at or after it.
struct ChangeStamp {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator>=(const ChangeStamp& other) const {
    return seconds != other.seconds ? seconds > other.seconds : nanoseconds >= other.nanoseconds;
  }
};
ChangeStamp changeStampNow();

// The host names of the current directory's regular files whose names end in `suffix`
// (without case) and that changed (contents, name or attributes) at or after `since`, in byte
// order. The game saves results there under any name the driver types.
std::vector<std::string> filesChangedSince(std::string_view suffix, ChangeStamp since, KeptListings& kept);

// Reads the whole of the named file; nothing on an error.
std::optional<std::vector<std::uint8_t>> readWhole(std::string_view dosName, KeptListings& kept);

}  // namespace gridlog::files
