// Whole files, folders and the terminal's width: the one platform piece of the Race Directors'
// tool and of the stand-in game.
//
// Both run on an ordinary machine, not through the tool's DOS name lookup: their names are host
// paths, taken as given, and every file is binary. Every file is read against the largest that
// its format can hold: a longer one is refused by its length, before any byte of it is read (a
// mistaken file of many gigabytes would otherwise fill the memory), and a FIFO or a device
// under the name is refused without waiting for it. An output never goes through a symbolic
// link and never makes a folder: it is written to a new file in its own folder under the first
// free temporary name (util/numbered_names.h), synced, and renamed over its name (so a failed
// write leaves the old file as it was); or, made exclusively, only where nothing stands.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/byte_reader.h"

namespace gridlog::whole_files {

struct FileRead {
  enum class Outcome {
    read,        // bytes holds the whole file
    unreadable,  // missing, not a regular file, or a read failed
    tooLong,     // length holds the file's length, more than the limit; nothing was read
  };
  Outcome outcome = Outcome::unreadable;
  Bytes bytes;
  std::uint64_t length = 0;
  std::string reason;  // why it is unreadable, in the system's words ("Is a directory")
};

// The whole file, in one pass over the file as it was opened, when it has at most maxLength
// bytes (also when it grows while it is read).
FileRead readFile(const std::string& path, std::uint64_t maxLength);
// The same into a buffer that is kept from file to file (it grows, never shrinks), so that a
// season's thousand packages are read into the same memory: the file's bytes are the first
// `length` of the buffer; the result's own bytes stay empty.
FileRead readFileInto(const std::string& path, std::uint64_t maxLength, Bytes& buffer);

// A file read in pieces at chosen offsets, for a format whose facts lie at known places: a
// season's thousand packages of 100 KB each are judged by their head, their trailer and a few
// race CFG bytes. Opened and checked once, as readFileInto opens and checks (a longer file than
// the limit, a FIFO, a device or a folder is refused before any read), and closed when it goes.
class FilePieces {
 public:
  FilePieces(const std::string& path, std::uint64_t maxLength);
  ~FilePieces();
  FilePieces(const FilePieces&) = delete;
  FilePieces& operator=(const FilePieces&) = delete;
  FilePieces(FilePieces&&) = delete;
  FilePieces& operator=(FilePieces&&) = delete;

  // Outcome read: the file is open and `length` is its length as opened; otherwise as
  // readFileInto says (unreadable with the reason, or tooLong with the length). Its bytes stay
  // empty.
  const FileRead& opened() const { return opened_; }
  // The file's bytes from `offset` on into `into`, fewer where the file ends first: how many, or
  // nothing when a read fails (or the file is not open).
  std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> into);

 private:
  FileRead opened_;
  std::intptr_t handle_ = -1;  // the host's descriptor or handle; -1 when none is open
};

// Makes the file of this name hold exactly these bytes, replacing a file or a link of that name
// (never what a link points to). Its folder must exist. False, with the system's reason, when
// it cannot be written; nothing then changed (no temporary file is left).
bool writeFile(const std::string& path, ByteSpan bytes, std::string* whyNot = nullptr);

enum class CreateOutcome { created, exists, failed };
// Makes a new file of this name with exactly these bytes. A file, a directory or a link under
// the name (even one that points nowhere) is left as it is: exists. A write that fails leaves
// no file behind.
CreateOutcome createFile(const std::string& path, ByteSpan bytes);
// Writes these bytes over the file's own from `offset` on, in place: the same file afterwards,
// as a DOS game's write into a car file's setup (the stand-in game's). Never through a link,
// never makes the file, never makes it longer: false when the name is missing, a link or not a
// regular file, or the file is shorter than offset and the bytes.
bool overwriteInPlace(const std::string& path, std::uint64_t offset, ByteSpan bytes);
// Removes a file (or a link, never what it points to) that the caller made.
bool removeFile(const std::string& path);

// Makes the folder and any missing folder above it; true when it stands as a folder after.
bool makeDirectories(const std::string& path, std::string* whyNot = nullptr);

enum class FileKind { missing, regular, directory, link, other };

// What a name is to the host. Through a link (followLink) the identity is that of the file it
// leads to (missing when it leads nowhere); otherwise a link is a link.
struct FileIdentity {
  FileKind kind = FileKind::missing;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;  // the names the file has (hard links)
  // One file under two names (a hard link, a link followed).
  bool sameFileAs(const FileIdentity& other) const {
    return kind != FileKind::missing && other.kind != FileKind::missing && device == other.device &&
           inode == other.inode;
  }
};
FileIdentity identityOf(const std::string& path, bool followLink);

struct ListedEntry {
  std::string relative;             // from the listed folder, "/" between components: "race2/defr02l5.res"
  std::string path;                 // the folder's path joined with `relative`
  FileKind kind = FileKind::other;  // a link is a link (its folder is not entered)
};
// Every entry under the folder, in the folders under it too when recursive (never through a
// link), in path order (byte order of `relative`). Nothing, with the system's reason and the
// folder that failed (its `relative`, empty for the listed folder itself), when a folder
// cannot be read.
std::optional<std::vector<ListedEntry>> listDirectory(const std::string& path, bool recursive,
                                                      std::string* whyNot = nullptr,
                                                      std::string* failedFolder = nullptr);

// The current folder, as an absolute path; "." when it cannot be told.
std::string currentDirectory();
// The path made absolute against the current folder (the text alone; no link is resolved).
std::string absolutePath(const std::string& path);

// The terminal's width in columns: COLUMNS when it holds a positive number, else the width of
// the terminal when standard output is one, else 80.
int terminalWidth();

// Leaves the terminal (on Windows the console) without echo and line editing, as a game that
// ended badly, or an emulator drawing in the terminal, may leave it: the stand-in game's -r,
// whose mode the tool must put back. False when standard input is no terminal.
bool leaveTerminalAltered();

}  // namespace gridlog::whole_files
