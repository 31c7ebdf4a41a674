/*
 * Makes a uniquely named directory, enters it for a test, and on the way out leaves it, then keeps
 * or removes it. The file helpers join their relative names to the stored path, so they work
 * whatever the current directory is.
 */
#include "testing/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace gridlog::testing {

TempDir::TempDir(Entry entry, KeepRule keep) : keep_(keep) {
  const char* prefix = entry == Entry::untilItEnds ? "gridlog-test-XXXXXX" : "gridlog-fuzz-XXXXXX";
  std::string pattern = (fs::temp_directory_path() / prefix).string();
  // mkdtemp replaces the X's inside the string itself, so the path is taken from the pattern only
  // after the call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Entering comes last because Inside reads the path set just above.
  if (entry == Entry::untilItEnds) inside_.emplace(*this);
}

TempDir::~TempDir() {
  // The former current directory comes back before this one is removed.
  inside_.reset();
  if (keep_ != nullptr && keep_()) {
    std::fprintf(stderr, "kept the test directory %s\n", path_.c_str());
    return;
  }
  // Read-only files and directories must be removable.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator(); ++it) {
    // Changing a link's permissions would reach its target, perhaps outside the tree, so links are
    // passed over. A directory gets its rights here before the next step of the loop opens it.
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
  fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(const std::string& relative, const std::string& text) const {
  write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> TempDir::read(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

void TempDir::makeDir(const std::string& relative) const { fs::create_directories(fs::path(path_) / relative); }

void TempDir::makeReadOnly(const std::string& relative) const { ::chmod((fs::path(path_) / relative).c_str(), 0444); }

// An open descriptor leads back to the former directory even if that was renamed meanwhile. It
// stays -1 when the open fails, and the destructor then leaves the current directory alone.
TempDir::Inside::Inside(const TempDir& dir) : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (::chdir(dir.path().c_str()) != 0) {
    // A constructor that throws gets no destructor call, so the descriptor is closed here.
    if (previous_ >= 0) ::close(previous_);
    throw std::runtime_error("cannot enter " + dir.path());
  }
}

TempDir::Inside::~Inside() {
  if (previous_ < 0) return;
  [[maybe_unused]] int rc = ::fchdir(previous_);
  ::close(previous_);
}

}  // namespace gridlog::testing
