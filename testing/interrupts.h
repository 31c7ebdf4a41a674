// A Ctrl-C at the tool's own prompt, as the host delivers it, for the cases that hold the
// tool's answer to it on both hosts: on POSIX the SIGINT the terminal sends, on Windows the
// console's CTRL_C_EVENT handed to the tool's handler as Windows hands it. The host's calls
// are in interrupts_posix.cpp and interrupts_win32.cpp.
#pragma once

namespace gridlog::testing {

// After signals::install(): the tool's handler gets a Ctrl-C.
void pressCtrlC();
// Every interrupt recorded so far is forgotten, for the next case in the same process.
void forgetInterrupts();

}  // namespace gridlog::testing
