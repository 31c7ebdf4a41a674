// gridlog-shortwaits: the tool with its waits at 2/5 of their length (a 5-second briefing
// stands 2 seconds), for the end-to-end runs of the sanitizer pass. A test build only.
#include "driver/wait_second.h"

namespace gridlog {

const int waitSecond_ms = 400;

}  // namespace gridlog
