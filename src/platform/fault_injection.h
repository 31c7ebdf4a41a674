// Fault injection: the k-th file operation of a run fails, in test builds only.
//
// A driver's game directory must survive any failing file operation with every original's
// bytes still present under its own name or its backup name. The test builds count every file
// operation and can make one of them fail; the product has no such switch (failHere is then a
// constant false).
#pragma once

namespace gridlog::fault_injection {

#ifdef GRIDLOG_FAULT_INJECTION
bool failHere();
// Counts operations from now on; operation `failAt` (1-based) fails, 0 fails none.
void arm(long failAt);
long operationCount();
#else
constexpr bool failHere() { return false; }
#endif

}  // namespace gridlog::fault_injection
