// The terminal's width for one test, as the shell's COLUMNS gives it: gridlog-rd carries its
// lines on at that width, and a test that matches a whole message on one line sets it wide.
// The variable is set where gridlog-rd reads it (platform/whole_files.h's terminalWidth, through
// the C runtime's getenv), by the host's own call: columns_setting_posix.cpp and
// columns_setting_win32.cpp.
#pragma once

#include <optional>
#include <string>

namespace gridlog::testing {

class ColumnsSetting {
 public:
  explicit ColumnsSetting(const std::string& columns);
  ~ColumnsSetting();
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
