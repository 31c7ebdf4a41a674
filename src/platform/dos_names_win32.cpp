// DOS names on Windows: each component of a name looked up in its folder (an exact match first,
// then the first entry in byte order under ASCII case folding, names on disk read through code
// page 437), and the listings that a phase of the tool's own work keeps (KeptListings).
//
// Windows matches names without case by itself; the lookup is there to keep the name on disk.
// A folder on the way is asked for its one entry of that name (FindFirstFileExW without a
// wildcard: one call); the folder of the last component is listed once, kept, and answers
// every later lookup there without a call, as on POSIX.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/dos_names_win32.h"
#include "platform/files.h"
#include "platform/host_win32.h"
#include "platform/windows_names.h"
#include "util/dos_roots.h"
#include "util/fixed_text.h"

namespace gridlog::files {
namespace detail {

namespace {

Resolved::Kind kindOf(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Resolved::Kind::other;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Resolved::Kind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return Resolved::Kind::other;
  return Resolved::Kind::regular;
}

std::optional<std::string> dosNameOf(const wchar_t* name) {
  const std::wstring_view wide = name;
  return windows_names::dosBytesOf(std::u16string(wide.begin(), wide.end()));
}

// A component Windows would take as a wildcard is no name of a file: never asked for.
bool hasWildcard(std::string_view component) { return component.find_first_of("*?<>\"") != std::string_view::npos; }

// The entries of a folder, "." and ".." aside, sorted for the index; nothing when it cannot be
// listed. A name with a character that code page 437 lacks is no DOS name: left out.
std::optional<std::vector<Entry>> readEntries(const std::string& folder) {
  auto pattern = win32::windowsPath(folder.empty() ? std::string("./*") : folder + "/*");
  if (!pattern) return std::nullopt;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
  std::vector<Entry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root has neither "." nor "..": an empty one lists nothing.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
    return std::nullopt;
  }
  do {
    auto name = dosNameOf(found.cFileName);
    if (!name || *name == "." || *name == "..") continue;
    entries.push_back({lowerAscii(*name), std::move(*name), kindOf(found.dwFileAttributes)});
  } while (::FindNextFileW(search, &found) != 0);
  const DWORD ended = ::GetLastError();
  ::FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) return std::nullopt;
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::pair<std::string, std::string> splitHostPath(const std::string& hostPath) {
  auto slash = hostPath.find_last_of("/\\");
  if (slash == std::string::npos) {
    // "C:NAME": the drive's root.
    if (hostPath.size() >= 2 && hostPath[1] == ':') return {hostPath.substr(0, 2), hostPath.substr(2)};
    return {".", hostPath};
  }
  return {slash == 0 ? std::string("/") : hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> folderIdOf(const std::string& spelling) {
  win32::Handle folder(win32::open(spelling, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true));
  if (!folder.valid()) return std::nullopt;
  auto facts = win32::factsOf(folder.get());
  if (!facts || !facts->isDirectory()) return std::nullopt;
  return FolderId{facts->volume, facts->idLow, facts->idHigh};
}

}  // namespace

struct KeptDirectory : ListedEntries {
  FolderId id;
};

// A folder can be spelled in more than one way ("CARS", "TRACKS/../CARS", "cars", a junction
// to it): a listing belongs to the folder itself (its volume and id), and each spelling that
// was listed points to it.
struct KeptDirectories {
  std::vector<std::unique_ptr<KeptDirectory>> directories;
  std::map<std::string, KeptDirectory*, std::less<>> bySpelling;
  std::map<std::string, std::shared_ptr<FileFacts>, std::less<>> facts;
  std::set<std::string, std::less<>> notKept;

  KeptDirectory* find(std::string_view spelling) const {
    auto at = bySpelling.find(spelling);
    return at == bySpelling.end() ? nullptr : at->second;
  }

  KeptDirectory* listAndKeep(const std::string& spelling) {
    auto id = folderIdOf(spelling);
    if (!id) return nullptr;
    notKept.clear();
    for (const auto& kept : directories) {
      if (kept->id == *id) {
        bySpelling[spelling] = kept.get();
        return kept.get();
      }
    }
    auto entries = readEntries(spelling);
    if (!entries) return nullptr;
    auto directory = std::make_unique<KeptDirectory>();
    directory->id = *id;
    directory->entries = std::move(*entries);
    directories.push_back(std::move(directory));
    bySpelling[spelling] = directories.back().get();
    return directories.back().get();
  }

  KeptDirectory* findAnySpelling(const std::string& spelling) {
    if (KeptDirectory* kept = find(spelling)) return kept;
    if (directories.empty() || notKept.count(spelling) != 0) return nullptr;
    auto id = folderIdOf(spelling);
    if (!id) return nullptr;
    for (const auto& kept : directories) {
      if (kept->id == *id) return kept.get();
    }
    notKept.insert(spelling);
    return nullptr;
  }

  void forget() {
    bySpelling.clear();
    directories.clear();
    facts.clear();
    notKept.clear();
  }
};

namespace {

// A DOS name's root ("C:", "//server/share", "/" or none: the current folder) and its
// components. "\" and "/" both separate.
struct DosName {
  std::string root;
  std::vector<std::string_view> components;
};

DosName splitDosName(std::string_view dosName) {
  DosName name;
  const dos_roots::Start start = dos_roots::startOf(dosName, true, dos_roots::Host::windows);
  const std::string_view rest = dosName.substr(start.length);
  std::vector<std::string_view> all;
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t end = rest.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = rest.size();
    if (end > i) all.push_back(rest.substr(i, end - i));
    i = end + 1;
  }
  std::size_t first = 0;
  switch (start.root) {
    case dos_roots::Root::none:
      break;
    case dos_roots::Root::top:
      name.root.push_back('/');
      break;
    case dos_roots::Root::drive:
      name.root = std::string(dosName.substr(0, start.length));
      break;
    case dos_roots::Root::share:
      name.root.assign(2, '/');
      name.root.append(all[0]);
      name.root.push_back('/');
      name.root.append(all[1]);
      first = 2;
      break;
  }
  name.components.assign(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  return name;
}

// The root as the start of a host path: "C:" is followed by "/".
std::string rootPath(const DosName& name) {
  if (name.root.size() == 2 && name.root[1] == ':') return name.root + "/";
  return name.root;
}

// The one entry of a folder that Windows takes for `component` (without case, by its short
// name too), with its name on disk; nothing when there is none or it cannot be asked.
std::optional<Entry> askedEntry(const std::string& folder, std::string_view component) {
  if (hasWildcard(component)) return std::nullopt;
  auto path = win32::windowsPath(joinHostPath(directorySpelling(folder), component));
  if (!path) return std::nullopt;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(path->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  auto name = dosNameOf(found.cFileName);
  // A name on disk that code page 437 cannot spell: the name as given leads to it all the same.
  return Entry{std::string(), name ? *name : std::string(component), kindOf(found.dwFileAttributes)};
}

}  // namespace

Resolved lookUp(std::string_view dosName, KeptListings& keptListings) {
  KeptDirectories& kept = keptListings.directories();
  const DosName name = splitDosName(dosName);
  Resolved result;
  std::string path = rootPath(name);
  const std::size_t count = name.components.size();
  // From the first component that matches nothing on, the rest is used as given: the name is
  // missing, unless a ".." after it leads back (Windows takes ".." from the text, so
  // "NEW/../x" is "x").
  bool matching = true;
  bool missing = false;
  for (std::size_t k = 0; k < count; ++k) {
    std::string component(name.components[k]);
    const bool last = k + 1 == count;
    if (isDotComponent(component)) {
      if (!matching) missing = false;
    } else if (matching) {
      const std::string folder = directorySpelling(path);
      std::optional<Entry> hit;
      KeptDirectory* directory = kept.find(folder);
      if (directory == nullptr && last) directory = kept.listAndKeep(folder);
      if (directory != nullptr) {
        if (const Entry* entry = findEntry(directory->entries, component)) hit = *entry;
      } else {
        hit = askedEntry(path, component);
      }
      if (hit) {
        component = hit->name;
        if (last) {
          result.known = Resolved::Known::exists;
          result.kind = hit->kind;
        }
      } else {
        matching = false;
        missing = true;
      }
    }
    path = joinHostPath(path, component);
  }
  if (!matching) result.known = missing ? Resolved::Known::missing : Resolved::Known::unknown;
  if (count > 0 && isDotComponent(name.components.back())) result.known = Resolved::Known::unknown;
  result.path = path;
  return result;
}

Resolved lookUpHost(const std::string& hostPath, KeptListings& keptListings) {
  Resolved result;
  result.path = hostPath;
  auto [parent, leaf] = splitHostPath(hostPath);
  if (leaf.empty() || isDotComponent(leaf)) return result;
  KeptDirectory* directory = keptListings.directories().find(parent);
  if (directory == nullptr) return result;
  const Entry* hit = directory->exactEntry(leaf);
  result.known = hit != nullptr ? Resolved::Known::exists : Resolved::Known::missing;
  result.kind = hit != nullptr ? hit->kind : Resolved::Kind::unknown;
  return result;
}

std::shared_ptr<FileFacts> keptFacts(KeptListings& kept, const std::string& hostPath) {
  const auto& facts = kept.directories().facts;
  auto at = facts.find(hostPath);
  return at == facts.end() ? nullptr : at->second;
}

std::shared_ptr<FileFacts> keepFacts(KeptListings& kept, const std::string& hostPath, const FileFacts& facts) {
  auto keptFacts = std::make_shared<FileFacts>(facts);
  kept.directories().facts[hostPath] = keptFacts;
  return keptFacts;
}

void keptListingChanged(KeptListings& keptListings, const std::string& hostPath, bool added, bool directory) {
  KeptDirectories& kept = keptListings.directories();
  kept.facts.erase(hostPath);
  if (kept.directories.empty()) return;
  auto [parent, name] = splitHostPath(hostPath);
  if (directory || name.empty() || isDotComponent(name)) {
    kept.forget();
    return;
  }
  const std::string below = hostPath + "/";
  for (const auto& [spelling, listed] : kept.bySpelling) {
    if (spelling.compare(0, below.size(), below) == 0) {
      kept.forget();
      return;
    }
  }
  KeptDirectory* listing = kept.findAnySpelling(parent);
  if (listing == nullptr) return;
  if (added) {
    listing->add(name);
  } else {
    listing->remove(name);
  }
}

std::vector<ListedName> namesHere(KeptListings& keptListings) {
  KeptDirectories& kept = keptListings.directories();
  KeptDirectory* here = kept.find(".");
  if (here == nullptr) here = kept.listAndKeep(".");
  std::vector<ListedName> names;
  if (here == nullptr) return names;
  for (const auto& entry : here->entries)
    names.push_back({entry.name, entry.kind != Resolved::Kind::other && entry.kind != Resolved::Kind::directory});
  return names;
}

}  // namespace detail

KeptListings::KeptListings() : kept_(std::make_unique<detail::KeptDirectories>()) {}
KeptListings::~KeptListings() = default;
void KeptListings::forget() { kept_->forget(); }

std::string resolveDosPath(std::string_view dosName, KeptListings& kept) { return detail::lookUp(dosName, kept).path; }

}  // namespace gridlog::files
