// Signals: SIGINT, SIGTERM and SIGHUP recorded, and the run unwound at its next wait.
//
// A driver who presses Ctrl-C at a prompt, or a session that is hung up, must not leave the
// game's files changed or the terminal in raw mode. The handlers only record the signal (and
// wake a blocked wait through a self-pipe); the run unwinds at its next wait, puts back what it
// changed, and `main` then ends the process by the same signal.
#pragma once

namespace gridlog::signals {

// Installs the handlers (no SA_RESTART). Called once by `main`.
void install();
// The first signal recorded and not yet acted on, or 0.
int pending();
// Throws RunEnd::interruptedBy for a pending signal.
void unwindIfPending();
// The read end of the self-pipe: readable once a signal was recorded. -1 before install().
int wakeFd();
// Ends the process by the given signal with its default action.
[[noreturn]] void reraise(int sig);

}  // namespace gridlog::signals
