// Windows names of the tool's host paths: the one place a DOS name's bytes become the UTF-16
// text that Windows is handed, and back. No host call: the Linux build compiles and tests it too.
//
// A DOS name is bytes. Bytes below 0x80 are ASCII; bytes 0x80 to 0xFF are the characters that
// code page 437 gives them, as DOSBox shows a host file's name to the game ('\x82' is "é").
// Every path goes to Windows as an absolute "\\?\" path, so that Windows takes each component
// as it is (a trailing dot or blank is not dropped, "." and ".." are resolved here, and no
// length limit of 260 applies).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gridlog::windows_names {

// The character that code page 437 gives a byte.
char16_t characterOf(std::uint8_t byte);
// The byte of a character in code page 437; nothing for a character it lacks.
std::optional<std::uint8_t> byteOf(char16_t character);

// Every byte, as its character.
std::u16string wideOf(std::string_view dosBytes);
// Nothing when a character has no byte in code page 437: such a name is one that DOS never
// sees, and no DOS name leads to it.
std::optional<std::string> dosBytesOf(std::u16string_view wide);
// The UTF-8 bytes of a text (the names of gridlog-rd, the stand-in and the DOSBox launcher);
// nothing for half of a surrogate pair without its other half, which no UTF-8 text holds.
std::optional<std::string> utf8Of(std::u16string_view wide);

// True for a name that does not depend on the current directory: a drive letter ("C:"), a UNC
// prefix ("\\server\share") or a leading "\" or "/" (the root of the current drive).
bool isAbsolute(std::string_view name);

// The "\\?\" path that Windows is handed for a host path ("/" and "\" both separate), given the
// current directory as Windows reports it. "." and ".." are taken here, and ".." never leaves
// the drive's root or the share. "C:NAME" is taken from the drive's root (the tool keeps one
// current directory, not DOS's one per drive). Nothing for a UNC prefix without its server
// and share.
std::optional<std::u16string> extendedPath(std::string_view hostPath, std::u16string_view currentDirectory);

}  // namespace gridlog::windows_names
