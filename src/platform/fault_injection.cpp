#include "platform/fault_injection.h"

#ifdef GRIDLOG_FAULT_INJECTION
namespace gridlog::fault_injection {
namespace {
long counted = 0;
long target = 0;
}  // namespace

bool failHere() { return ++counted == target; }

void arm(long failAt) {
  counted = 0;
  target = failAt;
}

long operationCount() { return counted; }

}  // namespace gridlog::fault_injection
#endif
