// What makes a changed file the one this run changed: its identity and its content, as the run
// records them before each change and as the undo finds them again.
//
// The undo renames, deletes or writes a file only when it is the file the run changed: the same
// inode (a link is its own file; for a link also its text and the file it leads to) where the
// inodes can be trusted, and everywhere the same content. A journal planted in a game folder,
// or carried over from another one, then names only files it cannot touch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/journal_format.h"

namespace gridlog {

// The identity of what stands under the name now (seen without following it).
journal_format::FileId fileIdOf(const std::string& hostPath);

// The file's length and the CRC-32 of its first bytes, up to the format's largest; through a
// link only where `throughLink`. For a missing file, one that is not a regular file or cannot
// be read (a link that leads nowhere): `noContent`, which the same file gives again.
constexpr journal_format::Content noContent{~std::uint64_t{0}, 0};
journal_format::Content contentOf(const std::string& hostPath, bool throughLink);
journal_format::Content contentOf(std::span<const std::uint8_t> bytes);

// True when what stands under the name is the recorded file: a link where a link was (with the
// same text), a file where a file was, and, where inodes are trusted and were recorded, the same
// inodes.
bool isRecordedFile(const journal_format::FileId& recorded, const std::string& hostPath, bool inodesTrusted);

}  // namespace gridlog
