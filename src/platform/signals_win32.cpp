// Console control events on Windows, recorded as the POSIX signals they stand for.
#include "platform/signals_win32.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <string>

#include "platform/signals.h"
#include "util/run_end.h"

namespace gridlog::signals {
namespace {

std::atomic<int> firstSignal{0};
std::atomic<bool> gameRuns{false};
std::atomic<ULONGLONG> gameEndedAt{0};
HANDLE wake = nullptr;
// The thread that reads the console (a handle of its own, kept for the process's life), and
// whether it is in a read that a recorded event must cancel (ConsoleRead).
HANDLE readingThread = nullptr;
std::atomic<bool> inConsoleRead{false};

void record(int sig) {
  int none = 0;
  firstSignal.compare_exchange_strong(none, sig);
  if (wake != nullptr) ::SetEvent(wake);
  if (inConsoleRead.load()) ::CancelSynchronousIo(readingThread);
}

}  // namespace

bool justEnded(ULONGLONG now, ULONGLONG endedAt) { return endedAt != 0 && now - endedAt <= gameEndGraceMs; }

EventOutcome outcomeOf(DWORD consoleEvent, bool gameRunning, bool gameJustEnded) {
  switch (consoleEvent) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return gameRunning || gameJustEnded ? EventOutcome::heldForTheGame : EventOutcome::endTheRun;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return gameRunning ? EventOutcome::endNow : EventOutcome::endTheRunWithinTheGrace;
    default:
      return EventOutcome::notOurs;
  }
}

// Runs on a thread that Windows starts for the event; returning TRUE tells Windows the event
// is handled. For the console's close Windows ends the process as soon as the handler
// returns, or 5 s after the event, whichever comes first.
BOOL WINAPI onConsoleEvent(DWORD consoleEvent) {
  switch (outcomeOf(consoleEvent, gameRuns.load(), justEnded(::GetTickCount64(), gameEndedAt.load()))) {
    case EventOutcome::endTheRun:
      record(SIGINT);
      return TRUE;
    case EventOutcome::heldForTheGame:
      return TRUE;
    case EventOutcome::endTheRunWithinTheGrace:
      record(consoleClosed);
      // The run unwinds at its next wait, puts everything back and ends the process itself
      // (reraise); until then this thread must not return, or Windows would end the process
      // in the middle of the restore.
      ::Sleep(INFINITE);
      return TRUE;
    case EventOutcome::endNow:
      // The game is ended with the tool (its job is closed with the process) and the journal
      // stays for the next start, which undoes the run once no game runs.
      return TRUE;
    case EventOutcome::notOurs:
      break;
  }
  return FALSE;
}

void install() {
  if (wake == nullptr) wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A program started with Ctrl-C ignored (the flag a parent hands on) keeps it ignored:
  // Windows then calls no handler for it, for the tool nor for the game.
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int pending() { return firstSignal.load(); }

void unwindIfPending() {
  if (int sig = firstSignal.load(); sig != 0) throw RunEnd::interruptedBy(sig);
}

HANDLE wakeEvent() { return wake; }

std::string name(int sig) {
  // The names the Linux build shows for the same keys and the same hang-up: the only two
  // that a Windows run records.
  return sig == consoleClosed ? "SIGHUP" : "SIGINT";
}

void reraise(int /*sig*/) {
  // How Windows' own handler ends a console program on Ctrl-C, Ctrl-Break or the console's
  // close: the exit status that a shell shows for a program ended by Ctrl-C.
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

ConsoleRead::ConsoleRead() {
  if (readingThread == nullptr) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &readingThread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
  }
  inConsoleRead.store(readingThread != nullptr);
}

ConsoleRead::~ConsoleRead() { inConsoleRead.store(false); }

GameRunning::GameRunning() { gameRuns.store(true); }
GameRunning::~GameRunning() {
  gameEndedAt.store(::GetTickCount64());
  gameRuns.store(false);
}

void resetForTests() {
  firstSignal.store(0);
  gameEndedAt.store(0);
  if (wake != nullptr) ::ResetEvent(wake);
}

}  // namespace gridlog::signals
