/*
 * Walks a directory tree into a sorted map of names to bytes, and builds a tree back from such a
 * map. The last character of a name carries the entry's kind from snapshotOf to writeTree, so the
 * two must agree on the marks. layTree empties the root before it hands over to writeTree, while
 * treeDifference compares two maps without touching the disk.
 */
#include "testing/snapshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace gridlog::testing {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

Tree snapshotOf(const std::string& root) {
  Tree files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = entry.path().lexically_relative(root).generic_string();
    if (isHostsOwnEntry(rel)) continue;
    // symlink_status describes the link itself, so a link to a directory is stored as a link and
    // not as a directory.
    const auto kind = entry.symlink_status().type();
    if (kind == fs::file_type::symlink) {
      files[rel + "@"] = bytesOf(fs::read_symlink(entry.path()).string());
    } else if (kind == fs::file_type::fifo) {
      files[rel + "|"] = {};
    } else if (kind == fs::file_type::directory) {
      files[rel + "/"] = {};
    } else if (kind == fs::file_type::regular && entry.file_size() > snapshotReadLimit) {
      // A file of exactly 16777216 bytes is still read whole; one byte more and it is stored as
      // the text "16777217".
      files[rel + "#"] = bytesOf(std::to_string(entry.file_size()));
    } else {
      // A file's name that ends as a kind's mark would read back as that kind.
      if (rel.find_last_of("/@|#") == rel.size() - 1) throw std::runtime_error("a file named as a kind: " + rel);
      std::ifstream in(entry.path(), std::ios::binary);
      files[rel] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  return files;
}

void layTree(const std::string& root, const Tree& tree) {
  fs::create_directories(root);
  for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
  writeTree(root, tree);
}

void writeTree(const std::string& root, const Tree& tree) {
  for (const auto& [name, bytes] : tree) {
    const char kind = name.back();
    // The mark is cut off here, "save/" becoming "save"; a plain file has no mark and takes its
    // full name further down.
    const fs::path path = fs::path(root) / name.substr(0, name.size() - 1);
    if (kind == '/') {
      fs::create_directories(path);
      continue;
    }
    if (kind == '@' || kind == '|' || kind == '#') {
      fs::create_directories(path.parent_path());
      if (kind == '@') {
        fs::create_symlink(textOf(bytes), path);
      } else if (kind == '|') {
        makeFifo(path.string());
      } else {
        // resize_file needs a file that exists, so an empty one is made and closed first, then
        // stretched without writing its data.
        std::ofstream(path, std::ios::binary).close();
        fs::resize_file(path, std::stoull(textOf(bytes)));
      }
      continue;
    }
    const fs::path file = fs::path(root) / name;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

// The mark is part of the name, so a file "a" replaced by a directory shows as "missing: a" and
// "created: a/", not as changed.
std::string treeDifference(const Tree& before, const Tree& after) {
  std::string out;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      out += "missing: " + name + "\n";
    } else if (it->second != bytes) {
      out += "changed: " + name + "\n";
    }
  }
  for (const auto& [name, bytes] : after) {
    if (!before.count(name)) out += "created: " + name + "\n";
  }
  return out;
}

}  // namespace gridlog::testing
