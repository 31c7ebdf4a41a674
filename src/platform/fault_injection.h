// Fault injection: the k-th file operation of a run fails, or ends the process, in test
// builds only.
//
// A driver's game directory must survive any failing file operation with every original's
// bytes still present under its own name or its backup name, and any run that dies at any
// point (kill -9, a crash, the power) must leave what the next start puts back. The test
// builds count every file operation:
// - the fault-injection build (GRIDLOG_FAULT_INJECTION, linked into the in-process tests) can
//   make one of them fail;
// - the crash-point build (GRIDLOG_CRASH_POINTS, the gridlog-crashpoints program) ends the
//   process at once before operation k, as kill -9 would: no unwinding, no restore, nothing
//   buffered flushed. k comes from the environment (GRIDLOG_CRASH_AT); when the run ends by
//   itself, the number of operations it made is written to the file GRIDLOG_CRASH_COUNT names.
// The product has no such switch (failHere is then a constant false).
#pragma once

namespace gridlog::fault_injection {

#if defined(GRIDLOG_FAULT_INJECTION) || defined(GRIDLOG_CRASH_POINTS)
bool failHere();
// Counts operations from now on; operation `failAt` (1-based) fails, 0 fails none.
void arm(long failAt);
long operationCount();
#else
constexpr bool failHere() { return false; }
#endif

// The exit status of a run that the crash-point build ended (137, as a shell shows kill -9).
constexpr int crashStatus = 137;

}  // namespace gridlog::fault_injection
