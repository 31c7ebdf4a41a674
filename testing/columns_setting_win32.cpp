// COLUMNS on Windows. The C runtime keeps its own copy of the environment, taken at the start,
// and getenv (which gridlog-rd's terminal width reads) looks only there: SetEnvironmentVariableW
// would change the process's block and not that copy. _putenv changes both; "NAME=" removes it.
#include <cstdlib>

#include "testing/columns_setting.h"

namespace gridlog::testing {

namespace {

void putColumns(const std::string& value) {
  const std::string setting = "COLUMNS=" + value;
  ::_putenv(setting.c_str());
}

}  // namespace

ColumnsSetting::ColumnsSetting(const std::string& columns) {
  if (const char* old = std::getenv("COLUMNS")) old_ = old;
  putColumns(columns);
}

ColumnsSetting::~ColumnsSetting() { putColumns(old_.value_or("")); }

}  // namespace gridlog::testing
