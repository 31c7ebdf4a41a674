// Running gridlog-rd in-process, as the shell would, and a driver's whole session beside it:
// the Race Directors' tool is tested on the files that the real tool reads and writes.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "driver/session_driver.h"
#include "platform/whole_files.h"
#include "rd/rd_commands.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::testing {

struct RdRun {
  int status = 0;
  std::string out;
  std::string err;
};

inline RdRun runRdTool(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  int status = rd::runRd(arguments, out, err);
  return {status, out.str(), err.str()};
}

// The host's own words for a file that is not there, as gridlog-rd reports one ("No such file or
// directory" on POSIX, "File not found" on Windows): asked where gridlog-rd asks, of a name
// that the test's fresh folder does not hold.
inline std::string missingFileReason() { return whole_files::readFile("gridlog-test-no-such-file", 1).reason; }

// One driver's session, whichever way it ends; the exit status.
inline int runDriverSession(TestHost& t) {
  SessionState state = stateForArguments({"gridlog"});
  try {
    return runSession(t.host, state);
  } catch (const RunEnd& end) {
    return end.status;
  }
}

}  // namespace gridlog::testing
