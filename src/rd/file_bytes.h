// Whole files in and out, for the Race Directors' tool.
//
// The tool runs on a Race Director's own machine, not in the game's directory: its names are
// ordinary host paths, taken as given (no DOS name lookup), and every file is binary.
//
// Every file is read against the largest that its format can hold: a longer one is refused by
// its length, before any byte of it is read (a mistaken file of many gigabytes would otherwise
// fill the memory). An output never writes through a symbolic link: it is written to a new file
// beside its name and renamed over that name when complete (so a failed write also leaves the
// old file as it was), or made only where no file of its name exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "util/byte_reader.h"

namespace gridlog::rd {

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
FileRead readFileBytes(const std::filesystem::path& path, std::uint64_t maxLength);
// The same into a buffer that is kept from file to file (it grows, never shrinks), so that a
// season's thousand packages are read into the same memory: the file's bytes are the first
// `length` of the buffer; the result's own bytes stay empty.
FileRead readFileInto(const std::filesystem::path& path, std::uint64_t maxLength, Bytes& buffer);

// Makes the file of this name hold exactly these bytes, replacing a file or a link of that name
// (never what a link points to); false when it cannot be written, and then nothing changed.
bool replaceFileBytes(const std::filesystem::path& path, ByteSpan bytes);

enum class CreateOutcome { created, exists, failed };
// Makes a new file of this name with exactly these bytes. A file, a directory or a link under
// the name (even one that points nowhere) is left as it is: exists. A write that fails leaves
// no file behind.
CreateOutcome createFileBytes(const std::filesystem::path& path, ByteSpan bytes);

}  // namespace gridlog::rd
