// What the POSIX console, sleeper and launcher need of the signal record: the self-pipe that
// wakes their waits, and the signals that arrive while the game runs, passed on to the game or
// kept for the end of the run.
#pragma once

namespace gridlog::signals {

// The read end of the self-pipe: readable once a signal was recorded. -1 before install().
int wakeFd();
// How many signals have arrived so far, and the latest of them.
int arrivals();
int latest();
// Whether a signal that reached the tool while the game ran goes on to the game: a hang-up or
// SIGTERM ends the game too; a timer or user signal was meant for the tool alone.
bool passedOnToGame(int sig);
// Empties the self-pipe (the record itself stays), so that a wait that must go on after a
// signal, as the wait for the game does, does not wake at once again.
void drainWake();
// Wakes every wait on the self-pipe without recording a signal; safe in a signal handler (the
// portable wait for the game has SIGCHLD call it).
void wakeWaits();
// Whether the signal was ignored when install() ran (the tool's parent ignored it): it stays
// ignored for the tool and for the game, as a shell keeps it for its commands.
bool ignoredAtStart(int sig);
// Forgets every recorded signal (in-process tests only).
void resetForTests();

}  // namespace gridlog::signals
