// TempDir: a fresh directory per test, made the current directory while the test runs (the
// tool works in the game's directory), kept on disk when the test fails so it can be looked at.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gridlog::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }

  // Relative paths use "/" and are relative to the directory.
  void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
  void write(const std::string& relative, const std::string& text) const;
  std::vector<std::uint8_t> read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void makeDir(const std::string& relative) const;
  void makeReadOnly(const std::string& relative) const;

  // Every file under the directory (relative path -> bytes): two snapshots compare equal
  // when the tree is byte for byte the same, names included.
  std::map<std::string, std::vector<std::uint8_t>> snapshot() const;

 private:
  std::string path_;
  std::string previousCwd_;
};

}  // namespace gridlog::testing
