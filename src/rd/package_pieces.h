// A package read in the pieces that judging it looks at, for a season of a thousand packages of
// 100 KB each: the head and R, the first bytes of the race CFG copy (those the event's patch
// writes) and the last bytes, where the trailer is. The bytes between (the results copy and the
// rest of the race CFG copy) are never read; judging them (inspectPackage with factsOnly) gives
// the verdicts it gives over the whole file, byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "platform/whole_files.h"
#include "util/byte_reader.h"

namespace gridlog::rd {

struct PackagePieces {
  whole_files::FileRead::Outcome outcome = whole_files::FileRead::Outcome::unreadable;
  std::uint64_t length = 0;  // the file's length (tooLong: more than a package can have)
  std::string reason;        // why it is unreadable
  ByteSpan bytes;            // read: the file's length of the buffer, its judged pieces filled
};

// Reads the pieces into the buffer kept from package to package (it grows, never shrinks: what
// lies between the pieces is left from earlier files and never looked at). A small file is read
// whole. A read that fails or finds the file shorter than it was opened with is read again
// whole (readFileInto), so that a file that changes meanwhile is judged as read, not guessed.
PackagePieces readPackagePieces(const std::string& path, Bytes& buffer);

}  // namespace gridlog::rd
