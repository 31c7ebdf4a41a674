// Where a DOS name starts, by the host's rule: in the current directory, or at a root that does
// not depend on it. The host's lookup builds a host path from this rule and the journal's check
// reads a DOS name by it, so that a name the run builds on a host is one the check accepts.
//
//   POSIX     a leading "/"                        ("/srv/game/CARS")
//   Windows   a drive letter                       ("C:\NASCAR2\CARS", "C:CARS")
//             a share: two separators, then at least a server and a share ("\\server\share\CARS")
//             a leading "\" or "/": the current drive's root ("\NASCAR2\CARS")
//
// The lookup on Windows writes these roots in the host path as "C:/", "//server/share/" and
// "/"; on POSIX as "/". A host path holds "/" alone between components, so `dosSeparators`
// says whether "\" separates too (a DOS name) or not (a host path). The rule alone, with no
// host call; the host's rule is chosen when the tool is built.
#pragma once

#include <cstddef>
#include <string_view>

namespace gridlog::dos_roots {

enum class Host { posix, windows };
#ifdef _WIN32
inline constexpr Host thisHost = Host::windows;
#else
inline constexpr Host thisHost = Host::posix;
#endif

enum class Root {
  none,   // in the current directory
  top,    // the root ("/"; on Windows the current drive's)
  drive,  // a drive letter ("C:"), Windows only
  share,  // "\\server\share", Windows only: the server and the share are the name's first components
};

struct Start {
  Root root = Root::none;
  std::size_t length = 0;  // the bytes of the root before the name's first component (or its separators)
};

constexpr bool isSeparator(char c, bool dosSeparators) { return c == '/' || (dosSeparators && c == '\\'); }

constexpr bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The non-empty components of a name.
constexpr std::size_t componentCount(std::string_view name, bool dosSeparators) {
  std::size_t count = 0;
  bool inside = false;
  for (char c : name) {
    const bool separator = isSeparator(c, dosSeparators);
    if (!separator && !inside) ++count;
    inside = !separator;
  }
  return count;
}

constexpr Start startOf(std::string_view name, bool dosSeparators, Host host = thisHost) {
  if (host == Host::posix) return !name.empty() && name[0] == '/' ? Start{Root::top, 1} : Start{};
  if (name.size() >= 2 && name[1] == ':' && isDriveLetter(name[0])) return {Root::drive, 2};
  if (name.empty() || !isSeparator(name[0], dosSeparators)) return {};
  // Two separators without a server and a share behind them: the drive's root, as Windows'
  // lookup then takes it.
  if (name.size() >= 2 && isSeparator(name[1], dosSeparators) && componentCount(name, dosSeparators) >= 2) {
    return {Root::share, 2};
  }
  return {Root::top, 1};
}

// True for a name that does not depend on the current directory on `host`.
constexpr bool isAbsolute(std::string_view name, bool dosSeparators, Host host = thisHost) {
  return startOf(name, dosSeparators, host).root != Root::none;
}

}  // namespace gridlog::dos_roots
