// What the POSIX launcher needs of the signal record: signals that arrive while the game runs
// are passed on to the game.
#pragma once

namespace gridlog::signals {

// How many signals have arrived so far, and the latest of them.
int arrivals();
int latest();
// Forgets every recorded signal (in-process tests only).
void resetForTests();

}  // namespace gridlog::signals
