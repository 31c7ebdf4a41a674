// The terminal mode the tool found at its start, kept so that every way out (the game's end,
// a signal, the end of the run) puts it back.
#pragma once

namespace gridlog::terminal {

// Opens /dev/null on any of descriptors 0, 1 and 2 that the tool was started without, before
// anything else takes their numbers: the signal pipe on descriptor 0 would be read as keys. A
// closed standard input is then the end of input.
void openMissingStandardDescriptors();

// Remembers the mode of standard input when it is a terminal (the first call only).
void saveMode();
// Puts the remembered mode back (TCSANOW: nothing typed is discarded).
void restoreMode();
// The same, and what was typed but not read yet is dropped with it: right before the game
// starts, so that keys typed during the briefing's waits never reach the game.
void restoreModeDiscardingInput();
// Drops input that is pending on the terminal (after the game, which may leave some).
void discardPendingInput();
bool inputIsTerminal();

}  // namespace gridlog::terminal
