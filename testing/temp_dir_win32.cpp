// TempDir on Windows (the windows preset's tests): the same directory of its own, named in
// UTF-8 as every name of the programs is, under the system's temporary folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "testing/temp_dir.h"

namespace fs = std::filesystem;

namespace gridlog::testing {

namespace {

// A path made from plain char would be read in the system's code page; the char8_t string marks
// the bytes as UTF-8.
fs::path pathOf(const std::string& utf8) { return {std::u8string(utf8.begin(), utf8.end())}; }

// The way back from pathOf: the char8_t text is copied byte for byte into an ordinary string, with
// no conversion.
std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The folders an Inside came from: Windows has no descriptor of a folder to go back to, so the
// number an Inside keeps is its place here.
std::vector<fs::path>& previousFolders() {
  // One list serves every Inside of the process and works as a stack, with no lock around it.
  static std::vector<fs::path> folders;
  return folders;
}

}  // namespace

TempDir::TempDir(Entry entry, KeepRule keep) : keep_(keep) {
  const char* prefix = entry == Entry::untilItEnds ? "gridlog-test-" : "gridlog-fuzz-";
  std::random_device seed;
  std::mt19937_64 random(seed());
  // An empty path_ means that no folder has been made yet. create_directory returns false for a
  // name already taken as well as for a failure, so either one leads to another random name, up to
  // 100 tries.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(random() % 1000000000U));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) path_ = utf8Of(candidate);
  }
  if (path_.empty()) throw std::runtime_error("no temporary directory could be made");
  if (entry == Entry::untilItEnds) inside_.emplace(*this);
}

TempDir::~TempDir() {
  // Windows does not remove a folder that is a process's current one, so the Inside must end
  // before remove_all.
  inside_.reset();
  if (keep_ != nullptr && keep_()) {
    std::fprintf(stderr, "kept the test directory %s\n", path_.c_str());
    return;
  }
  // Read-only files must be removable.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(pathOf(path_), ec); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(pathOf(path_), ec);
}

void TempDir::write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
  const fs::path p = pathOf(path_) / pathOf(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(const std::string& relative, const std::string& text) const {
  write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> TempDir::read(const std::string& relative) const {
  std::ifstream in(pathOf(path_) / pathOf(relative), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& relative) const { return fs::exists(pathOf(path_) / pathOf(relative)); }

void TempDir::makeDir(const std::string& relative) const { fs::create_directories(pathOf(path_) / pathOf(relative)); }

void TempDir::makeReadOnly(const std::string& relative) const {
  // Windows has one read-only attribute for a file instead of write bits for owner, group and
  // others, so all three are taken away together.
  fs::permissions(pathOf(path_) / pathOf(relative),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
}

TempDir::Inside::Inside(const TempDir& dir) {
  auto& folders = previousFolders();
  folders.push_back(fs::current_path());
  // The place is the index of the folder just pushed: a first Inside keeps 0, and one nested in it
  // keeps 1.
  previous_ = static_cast<int>(folders.size()) - 1;
  std::error_code ec;
  fs::current_path(pathOf(dir.path()), ec);
  if (ec) {
    // The destructor does not run after a throw here, so the pushed folder is taken off by hand to
    // keep the later places right.
    folders.pop_back();
    previous_ = -1;
    throw std::runtime_error("cannot enter " + dir.path());
  }
}

TempDir::Inside::~Inside() {
  if (previous_ < 0) return;
  auto& folders = previousFolders();
  std::error_code ec;
  fs::current_path(folders.at(static_cast<std::size_t>(previous_)), ec);
  // This drops the Inside's own folder and whatever was pushed after it, so Insides must end in
  // the reverse order of their beginning.
  folders.resize(static_cast<std::size_t>(previous_));
}

}  // namespace gridlog::testing
