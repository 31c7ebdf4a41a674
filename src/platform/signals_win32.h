// What the Windows console, sleeper and launcher need of the record of console events.
//
// Windows has no signals for a console program to catch: Ctrl-C, Ctrl-Break and the console's
// close reach it as console control events, each handled on a thread of its own that Windows
// starts for it (SetConsoleCtrlHandler). The handler records the event as the POSIX signal it
// stands for (Ctrl-C and Ctrl-Break as SIGINT, the console's close as SIGHUP, a hang-up) and
// sets an event object that every wait of the tool watches beside what it waits for, so that
// the run unwinds at its next wait, exactly as on POSIX.
#pragma once

#include <windows.h>

namespace gridlog::signals {

// The number by which the console's close is recorded: SIGHUP's on POSIX, since a closed
// console hangs the run up as a closed terminal does. Windows' C library has no SIGHUP.
constexpr int consoleClosed = 1;

// A manual-reset event, set once a console event has been recorded (and until the record is
// forgotten): a wait for a key, a line or a second waits on it too. Null before install().
HANDLE wakeEvent();

// What the tool does with a console event: Ctrl-C and Ctrl-Break end the run at its next wait
// (while the game runs they reach the game alone, as SIGINT reaches the whole foreground
// group on POSIX while the tool ignores it); the console's close, the user's logoff and the
// machine's shutdown give the process 5 s before Windows ends it: before and after the game
// the run unwinds and puts everything back in that time, while the game runs the tool ends at
// once and the journal is left for the next start (never an undo under a running game).
//
// Windows hands a Ctrl-C to every program of the console, each on a thread of its own and in no
// order: the game may end of its Ctrl-C before the tool's thread has run. A Ctrl-C or
// Ctrl-Break that reaches the tool within gameEndGraceMs of the game's end is taken as the
// game's too (gameJustEnded); a close is not, so that the run still puts everything back.
enum class EventOutcome { endTheRun, heldForTheGame, endTheRunWithinTheGrace, endNow, notOurs };
constexpr ULONGLONG gameEndGraceMs = 2000;
EventOutcome outcomeOf(DWORD consoleEvent, bool gameRuns, bool gameJustEnded);
// True when a game ended at gameEndedAt (GetTickCount64; 0: no game has ended) ended at most
// gameEndGraceMs before now.
bool justEnded(ULONGLONG now, ULONGLONG gameEndedAt);

// The handler that install() gives Windows, as Windows calls it (on a thread of its own): for
// the tests, which hand it the events that Wine never sends (a console's close).
BOOL WINAPI onConsoleEvent(DWORD consoleEvent);

// While one lives, the game runs: the console events are handled as above for the game.
class GameRunning {
 public:
  GameRunning();
  ~GameRunning();
  GameRunning(const GameRunning&) = delete;
  GameRunning& operator=(const GameRunning&) = delete;
};

// While one lives, the calling thread (always the same one: the run has one) is in a read of
// the console that blocks until Enter:
// an event recorded meanwhile cancels that read (CancelSynchronousIo), so that an event that
// comes between the last look at the record and the read still ends the wait. No other
// operation of the tool is ever cancelled.
class ConsoleRead {
 public:
  ConsoleRead();
  ~ConsoleRead();
  ConsoleRead(const ConsoleRead&) = delete;
  ConsoleRead& operator=(const ConsoleRead&) = delete;
};

// Forgets every recorded event and clears the wake event (in-process tests only).
void resetForTests();

}  // namespace gridlog::signals
