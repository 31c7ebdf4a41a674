// Signals: the ones that would end the tool are recorded, and the run unwound at its next wait.
//
// A driver who presses Ctrl-C or Ctrl-\ at a prompt, a session that is hung up, or any other
// signal whose default action ends the process (a timer, a user signal, a CPU or file size
// limit, a real-time signal) must not leave the game's files changed or the terminal in
// single-key mode. The handlers only record the signal (and wake a blocked wait through a
// self-pipe); the run unwinds at its next wait, puts back what it changed, and `main` then ends
// the process by the same signal. The fault signals keep their default action: a crash cannot
// be trusted to unwind.
#pragma once

#include <string>

namespace gridlog::signals {

// Installs the handlers (no SA_RESTART), but for a signal that was ignored when the tool
// started, which stays ignored. Called once by `main`.
void install();
// The first signal recorded and not yet acted on, or 0.
int pending();
// Throws RunEnd::interruptedBy for a pending signal.
void unwindIfPending();
// The signal's name as the driver's screen shows it, as `kill -l` gives it ("SIGQUIT",
// "SIGRTMIN", "SIGRTMIN+2", "SIGRTMAX-3", "SIGRTMAX").
std::string name(int sig);
// Ends the process by the given signal with its default action (without a core file).
[[noreturn]] void reraise(int sig);

}  // namespace gridlog::signals
