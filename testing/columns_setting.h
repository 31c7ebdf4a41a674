// The terminal's width for one test, as the shell's COLUMNS gives it: gridlog-rd carries its
// lines on at that width, and a test that matches a whole message on one line sets it wide.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace gridlog::testing {

class ColumnsSetting {
 public:
  explicit ColumnsSetting(const std::string& columns) {
    if (const char* old = std::getenv("COLUMNS")) old_ = old;
    ::setenv("COLUMNS", columns.c_str(), 1);
  }
  ~ColumnsSetting() {
    if (old_) {
      ::setenv("COLUMNS", old_->c_str(), 1);
    } else {
      ::unsetenv("COLUMNS");
    }
  }
  ColumnsSetting(const ColumnsSetting&) = delete;
  ColumnsSetting& operator=(const ColumnsSetting&) = delete;
  ColumnsSetting(ColumnsSetting&&) = delete;
  ColumnsSetting& operator=(ColumnsSetting&&) = delete;

 private:
  std::optional<std::string> old_;
};

// Wide enough that no line of a report is carried on.
inline constexpr const char* noWrapColumns = "1000";

}  // namespace gridlog::testing
