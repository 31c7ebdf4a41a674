#include "driver/wait_second.h"

namespace gridlog {

const int waitSecond_ms = 1000;

}  // namespace gridlog
