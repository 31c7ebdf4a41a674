// Latin-1 texts: how the raw bytes of the league's files stand in the tool's JSON.
//
// Track names, track texts, field list names and car texts are DOS bytes with no encoding of
// their own (a track text may carry code page 437 accents). JSON strings are Unicode, so each
// byte becomes the character of the same code point (0x00..0xFF) and back: every byte
// survives a round trip, and a JSON string that holds a character above U+00FF names no byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gridlog::rd {

// The bytes as UTF-8 text, one character per byte.
std::string utf8FromLatin1(std::string_view bytes);
// The bytes that a UTF-8 text stands for, or nothing when it holds a character beyond U+00FF
// (or is not well-formed UTF-8).
std::optional<std::string> latin1FromUtf8(std::string_view text);
// The bytes as they can stand on a terminal in a report: printable ASCII as it is, a
// backslash doubled, any other byte as \xNN.
std::string printableBytes(std::string_view bytes);

}  // namespace gridlog::rd
