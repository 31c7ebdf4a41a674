/*
 * Converts DOS name bytes to UTF-16 and back through one constant table, and turns host paths into
 * absolute "\\?\" paths without asking the system for anything. extendedPath widens the name,
 * takes the root either from the name itself or from the caller's current directory, and then
 * applies the remaining components one at a time. Root and components stay apart until the end, so
 * that ".." can remove a component but not reach into the root.
 */
#include "platform/windows_names.h"

#include <array>
#include <vector>

#include "util/dos_roots.h"

namespace gridlog::windows_names {
namespace {

// Code page 437's characters of the bytes 0x80 to 0xFF, eight to a row.
// clang-format off
constexpr std::array<char16_t, 128> upperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

constexpr char16_t backslash = u'\\';

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A path cut into its root ("\\?\C:" or "\\?\UNC\server\share") and its components.
struct Parts {
  std::u16string root;
  std::vector<std::u16string> components;
};

// Splits at either separator and drops empty pieces, so "\A//B\" gives "A" and "B". "." and ".."
// come out like other names, for the callers to resolve.
std::vector<std::u16string> componentsOf(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::size_t start = 0;
  // Runs one step past the last character, so that the end closes a final component as a separator
  // would.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isSeparator(text[i])) continue;
    if (i > start) out.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

// "C:..." or "\\server\share\..." (either separator), with the rest after the root.
std::optional<Parts> rootOf(std::u16string_view text, std::u16string_view& rest) {
  // On success, components stay empty and rest is a view into text, which has to outlive it; on
  // nullopt, rest is left as it was.
  Parts parts;
  if (text.size() >= 2 && isLetter(text[0]) && text[1] == u':') {
    parts.root = u"\\\\?\\";
    parts.root += text.substr(0, 2);
    rest = text.substr(2);
    return parts;
  }
  if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
    auto names = componentsOf(text.substr(2));
    if (names.size() < 2) return std::nullopt;
    parts.root = u"\\\\?\\UNC\\" + names[0] + backslash + names[1];
    // The rest: past the share's name.
    std::size_t seen = 0;
    // Walks the original text again, because componentsOf does not tell where the names stood. For
    // "\\srv\pub\A", i stops at 5 after "srv" and at 9 after "pub", leaving "\A".
    std::size_t i = 2;
    while (i < text.size() && seen < 2) {
      while (i < text.size() && isSeparator(text[i])) ++i;
      while (i < text.size() && !isSeparator(text[i])) ++i;
      ++seen;
    }
    rest = text.substr(i);
    return parts;
  }
  return std::nullopt;
}

// The current directory as Windows reports it: "C:\...", "\\server\share\..." or either of
// them behind "\\?\" ("\\?\UNC\server\share\...").
std::optional<Parts> currentParts(std::u16string_view current) {
  std::u16string plain;
  // The longer prefix is tested first, since it also begins with "\\?\": cut as a plain one, it
  // would leave "UNC\server\share", in which rootOf finds no root.
  if (current.starts_with(u"\\\\?\\UNC\\")) {
    plain = u"\\\\" + std::u16string(current.substr(8));
  } else if (current.starts_with(u"\\\\?\\")) {
    plain = current.substr(4);
  } else {
    plain = current;
  }
  std::u16string_view rest;
  auto parts = rootOf(plain, rest);
  if (!parts) return std::nullopt;
  for (auto& name : componentsOf(rest)) {
    if (name == u"..") {
      if (!parts->components.empty()) parts->components.pop_back();
    } else if (name != u".") {
      parts->components.push_back(std::move(name));
    }
  }
  return parts;
}

}  // namespace

char16_t characterOf(std::uint8_t byte) { return byte < 0x80 ? char16_t{byte} : upperHalf.at(byte - 0x80U); }

// A linear search, as the table is not sorted by character: U+20A7 is found at entry 30 and gives
// 0x80 + 30 = 0x9E.
std::optional<std::uint8_t> byteOf(char16_t character) {
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  for (std::size_t i = 0; i < upperHalf.size(); ++i) {
    if (upperHalf.at(i) == character) return static_cast<std::uint8_t>(0x80U + i);
  }
  return std::nullopt;
}

std::u16string wideOf(std::string_view dosBytes) {
  std::u16string out;
  out.reserve(dosBytes.size());
  for (char c : dosBytes) out.push_back(characterOf(static_cast<std::uint8_t>(c)));
  return out;
}

std::optional<std::string> dosBytesOf(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (char16_t c : wide) {
    auto byte = byteOf(c);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::optional<std::string> utf8Of(std::u16string_view wide) {
  std::string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    std::uint32_t code = wide[i];
    // A pair's second half is consumed together with its first, so one met here stands alone.
    if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) return std::nullopt;
      // For 0xD83D 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i steps over the
      // second half.
      code = 0x10000 + ((code - 0xD800) << 10U) + (wide[++i] - 0xDC00U);
    }
    // Each further byte carries six bits under the mark 0x80: 0xE9 becomes C3 A9, 0x2591 becomes
    // E2 96 91 and 0x1F600 becomes F0 9F 98 80.
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0U | (code >> 6U)));
      out.push_back(static_cast<char>(0x80U | (code & 0x3FU)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0U | (code >> 12U)));
      out.push_back(static_cast<char>(0x80U | ((code >> 6U) & 0x3FU)));
      out.push_back(static_cast<char>(0x80U | (code & 0x3FU)));
    } else {
      out.push_back(static_cast<char>(0xF0U | (code >> 18U)));
      out.push_back(static_cast<char>(0x80U | ((code >> 12U) & 0x3FU)));
      out.push_back(static_cast<char>(0x80U | ((code >> 6U) & 0x3FU)));
      out.push_back(static_cast<char>(0x80U | (code & 0x3FU)));
    }
  }
  return out;
}

bool isAbsolute(std::string_view name) { return dos_roots::isAbsolute(name, true, dos_roots::Host::windows); }

std::optional<std::u16string> extendedPath(std::string_view hostPath, std::u16string_view currentDirectory) {
  const std::u16string name = wideOf(hostPath);
  std::u16string_view rest = name;
  std::optional<Parts> parts;
  // Chosen by prefix alone, so a UNC prefix that lacks its share ends in nullopt and is not
  // mistaken for a name relative to the current directory.
  if ((name.size() >= 2 && isLetter(name[0]) && name[1] == u':') ||
      (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]))) {
    parts = rootOf(name, rest);
  } else {
    parts = currentParts(currentDirectory);
    // A leading separator: the root of the current directory's drive or share.
    if (parts && !name.empty() && isSeparator(name[0])) parts->components.clear();
  }
  if (!parts) return std::nullopt;
  // These go on top of what currentParts left: "..\B.TXT" in "C:\X\Y" removes "Y" and gives
  // "\\?\C:\X\B.TXT".
  for (auto& component : componentsOf(rest)) {
    if (component == u"..") {
      if (!parts->components.empty()) parts->components.pop_back();
    } else if (component != u".") {
      parts->components.push_back(std::move(component));
    }
  }
  std::u16string path = parts->root;
  // A bare root needs its backslash: "\\?\C:" names the volume, "\\?\C:\" its root folder.
  if (parts->components.empty()) path += backslash;
  for (const auto& component : parts->components) {
    path += backslash;
    path += component;
  }
  return path;
}

}  // namespace gridlog::windows_names
