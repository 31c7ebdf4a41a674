// Whether this run takes the portable POSIX form of every host call that has one.
//
// The Linux files (*_linux.cpp) use Linux's own calls (getdents64, renameat2, pidfd_open,
// /proc) and fall back at run time to the portable POSIX form (in the *_posix.cpp files) where
// the kernel or the file system lacks the call. A build configured with
// GRIDLOG_FORCE_POSIX_FALLBACKS=ON (the `portable` preset) takes the portable form every time,
// so that the whole suite runs over the forms a POSIX host without Linux's calls would use.
// The test suite of any build can also take them for its own process (forceForTests), so that
// its in-process cases run over both forms without a second build of the whole tree.
#pragma once

namespace gridlog::host_fallbacks {

#ifdef GRIDLOG_FORCE_POSIX_FALLBACKS
inline constexpr bool forcedByBuild = true;
#else
inline constexpr bool forcedByBuild = false;
#endif

namespace detail {
// Set once, before the first host call, by the test suite's start; never by the programs.
inline bool forcedByTests = false;
}  // namespace detail

inline bool forced() { return forcedByBuild || detail::forcedByTests; }

// For the test suite only, at its start: every later host call of the process takes the
// portable form.
inline void forceForTests() { detail::forcedByTests = true; }

}  // namespace gridlog::host_fallbacks
