// COLUMNS on POSIX: the process's one environment, which getenv reads.
#include <cstdlib>

#include "testing/columns_setting.h"

namespace gridlog::testing {

ColumnsSetting::ColumnsSetting(const std::string& columns) {
  if (const char* old = std::getenv("COLUMNS")) old_ = old;
  ::setenv("COLUMNS", columns.c_str(), 1);
}

ColumnsSetting::~ColumnsSetting() {
  if (old_) {
    ::setenv("COLUMNS", old_->c_str(), 1);
  } else {
    ::unsetenv("COLUMNS");
  }
}

}  // namespace gridlog::testing
