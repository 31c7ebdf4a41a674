// The kernel's death signal: a program that the tool or the DOSBox launcher starts is hung up
// when its parent dies (kill -9, a crash), as from a closed terminal. A game that outlived its
// tool would go on reading the terminal and take the driver's next command line for its own
// input; a DOSBox that outlived its launcher would go on drawing in it. The signal stays across
// exec, so a wrapper that execs DOSBox hands it on.
#pragma once

namespace gridlog::death_signal {

// In the child between fork and exec (only calls that are safe there): SIGHUP when the parent
// dies (prctl(PR_SET_PDEATHSIG), death_signal_linux.cpp). No portable form: a POSIX host
// without it leaves the child running.
void hangUpWhenParentDies();

}  // namespace gridlog::death_signal
