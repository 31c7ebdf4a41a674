// One session of the tool or of its floor, between two marker calls, for counting system calls
// with strace: `bench/count_syscalls.sh` runs it and counts the calls between the markers.
// A count does not move with the machine's speed, as the time ratios do.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "limits_session.h"

namespace {

// A call strace shows by its name and path, and that changes nothing.
void mark(const char* what) { ::faccessat(AT_FDCWD, what, F_OK, 0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "tool") != 0 && std::strcmp(argv[1], "floor") != 0)) {
    std::fprintf(stderr, "usage: %s tool|floor 0|1\n", argv[0]);
    return 2;
  }
  using gridlog::bench::CarNames;
  const bool tool = std::strcmp(argv[1], "tool") == 0;
  gridlog::bench::LimitsSession session(std::strcmp(argv[2], "1") == 0 ? CarNames::upperCase : CarNames::lowerCase);
  // One untimed, uncounted session first: both count a warm directory.
  if (tool) {
    session.runTool();
  } else {
    session.runFloor();
  }
  session.clearSessionOutput();
  mark("gridlog-count-start");
  int status = 0;
  if (tool) {
    status = session.runTool();
  } else {
    session.runFloor();
  }
  mark("gridlog-count-end");
  session.clearSessionOutput();
  return status;
}
