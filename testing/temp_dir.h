// TempDir: a directory of its own under the system's temporary directory, removed when it ends.
//
// A test makes a fresh one (`TempDir dir;`): it is the current directory while the test runs
// (the tool works in the game's directory) and stays on disk when the test failed, so that it
// can be looked at. A fuzz target makes one per process (`TempDir(TempDir::enteredPerInput)`)
// and enters it for each input with an `Inside`: a fresh game directory per input would cost
// more than the step being fuzzed, so each input checks with a snapshot and `treeDifference`
// that the step left the tree exactly as found (which it must anyway), and the next input
// starts from the same tree.
//
// Whether a test failed is GoogleTest's to say, and the fuzz targets link no GoogleTest: the
// question is in testing/test_outcome.h, answered by gridlog_testing, and only a test's own
// constructor asks it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/snapshot.h"
#include "testing/test_outcome.h"

namespace gridlog::testing {

class TempDir {
 public:
  // Asked as the directory ends: true leaves it on disk for a look.
  using KeepRule = bool (*)();

  // A test's: entered until it ends, kept when the test failed.
  TempDir() : TempDir(Entry::untilItEnds, currentTestFailed) {}

  // A fuzz target's: entered only inside an `Inside`, never kept.
  struct EnteredPerInput {};
  static constexpr EnteredPerInput enteredPerInput{};
  explicit TempDir(EnteredPerInput) : TempDir(Entry::perInside, nullptr) {}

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

  // snapshotOf(path()): testing/snapshot.h.
  Tree snapshot() const { return snapshotOf(path_); }

  // The current directory is the directory while an Inside lives; the one before comes back
  // when it ends.
  class Inside {
   public:
    explicit Inside(const TempDir& dir);
    ~Inside();
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    int previous_ = -1;
  };

 private:
  enum class Entry { untilItEnds, perInside };
  TempDir(Entry entry, KeepRule keep);

  std::string path_;
  KeepRule keep_;
  std::optional<Inside> inside_;
};

}  // namespace gridlog::testing
