// Whether this build takes the portable POSIX form of every host call that has one.
//
// The Linux files (*_linux.cpp) use Linux's own calls (getdents64, renameat2, pidfd_open,
// /proc) and fall back at run time to the portable POSIX form (in the *_posix.cpp files) where
// the kernel or the file system lacks the call. A build configured with
// GRIDLOG_FORCE_POSIX_FALLBACKS=ON (the `portable` preset) takes the portable form every time,
// so that the whole suite runs over the forms a POSIX host without Linux's calls would use.
#pragma once

namespace gridlog::host_fallbacks {

#ifdef GRIDLOG_FORCE_POSIX_FALLBACKS
constexpr bool forced = true;
#else
constexpr bool forced = false;
#endif

}  // namespace gridlog::host_fallbacks
