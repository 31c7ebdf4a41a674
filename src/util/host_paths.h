// Host paths as text: the parts of a path that the Race Directors' tool and the stand-in name
// (its folder, its last component), built without asking the host. "/" separates; a name
// without one stands in the current folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gridlog::host_paths {

// The folder a name stands in, as the name gives it: empty for a bare name (the current
// folder), "/" for one at the root.
inline std::string folderOf(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view folder = path.substr(0, slash);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder.empty() ? std::string("/") : std::string(folder);
}

// The last component: "p.html" of "site/p.html"; empty for "site/" or "/".
inline std::string lastComponentOf(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The last component without its last extension: "defr02l5" of "race2/defr02l5.res".
inline std::string stemOf(std::string_view path) {
  std::string last = lastComponentOf(path);
  auto dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0 || last == "..") return last;
  return last.substr(0, dot);
}

// A name under a folder; a name that is already absolute stands as given.
inline std::string joined(std::string_view folder, std::string_view name) {
  if (folder.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
  std::string path(folder);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// The components of a path with "." and empty ones dropped and "a/.." folded away, where it can
// be told from the text alone.
inline std::vector<std::string> componentsOf(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    auto slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    std::string part(path.substr(at, slash - at));
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (path.empty() || path.front() != '/') {
        parts.push_back(part);  // above the folder of a relative path; at the root, ".." is the root
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  return parts;
}

// `path` as seen from the folder `from`, both absolute: "../tracks/t.txt". The path itself
// when they share nothing but the root.
inline std::string relativeTo(std::string_view path, std::string_view from) {
  auto target = componentsOf(path);
  auto base = componentsOf(from);
  std::size_t common = 0;
  while (common < target.size() && common < base.size() && target[common] == base[common]) ++common;
  if (common == 0) return std::string(path);
  std::string relative;
  for (std::size_t i = common; i < base.size(); ++i) relative += relative.empty() ? ".." : "/..";
  for (std::size_t i = common; i < target.size(); ++i) {
    if (!relative.empty()) relative += '/';
    relative += target[i];
  }
  return relative.empty() ? std::string(".") : relative;
}

}  // namespace gridlog::host_paths
