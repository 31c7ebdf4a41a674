// A terminal on POSIX shows the program's bytes as they are: nothing to take.
#include "platform/console_output.h"

namespace gridlog::console_output {

void takeForTheRun() {}

}  // namespace gridlog::console_output
