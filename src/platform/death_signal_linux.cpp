// The death signal on Linux: prctl(PR_SET_PDEATHSIG).
#include <sys/prctl.h>

#include <csignal>

#include "platform/death_signal_posix.h"

namespace gridlog::death_signal {

void hangUpWhenParentDies() { ::prctl(PR_SET_PDEATHSIG, SIGHUP); }

}  // namespace gridlog::death_signal
