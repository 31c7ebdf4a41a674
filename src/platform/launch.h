// Launcher: runs the game and waits for it.
//
// The game receives its arguments as a DOS command line: the arguments joined, each behind
// one blank, up to the first empty one; the POSIX launcher (launch_posix.h) splits that line
// on blanks into argv[1..], the Windows one (launch_win32.h) hands it on whole. The program is
// named like any other DOS name (no search along PATH). A seam: in-process tests "play the
// game" with a launcher of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gridlog {

// The DOS command line for the given arguments (argument 0 not included).
std::string dosCommandLine(const std::vector<std::string>& arguments);
// The argv[1..] a DOS program sees for that command line: split on runs of blanks.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Runs exeName with argument 0 = exeName and the given arguments; returns when it has ended.
  // The outcome is not reported: a game that did not run shows as a missing results file.
  virtual void run(const std::string& exeName, const std::vector<std::string>& arguments) = 0;

  // Told the game's process id as soon as it runs, while the tool waits for it (the journal
  // writes it down, so that a later start can tell whether the game still runs).
  using Started = std::function<void(int pid)>;
  void onStarted(Started started) { started_ = std::move(started); }

 protected:
  void reportStarted(int pid) const {
    if (started_) started_(pid);
  }

 private:
  Started started_;
};

}  // namespace gridlog
