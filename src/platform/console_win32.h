// What the Windows launcher needs of the console beside terminal_posix.h's promises: the
// tool's own output mode, taken again after the game.
//
// On POSIX the tool works in the terminal's mode as found and changes it only for a read. A
// Windows console draws the VT100 sequences only with ENABLE_VIRTUAL_TERMINAL_PROCESSING,
// which the console found at the start may lack: the tool turns it on for its whole run, and
// puts the modes found back for the game and at every way out.
#pragma once

namespace gridlog::terminal {

// The output mode the tool draws in (the mode found, with VT processing), after the game has
// run in the modes found.
void takeToolModeAgain();

}  // namespace gridlog::terminal
