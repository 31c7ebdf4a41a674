// RunEnd: the end of a run, carried to `main` as an exception.
//
// The run has a handful of early ends (the four of the design, the tool's own refusals, the
// end of input, a signal). Each unwinds the stack so that destructors run and a whole session
// can run inside a test; `main` turns the status into the process's exit status, or ends the
// process by the signal that interrupted it. Nothing below `main` calls `exit`.
#pragma once

namespace gridlog {

struct RunEnd {
  enum class Cause {
    finished,    // an end whose messages the run has already written
    abandoned,   // a step could not go on: its message is written, what the run changed goes back
    endOfInput,  // the keyboard (or the input stream) ended while the tool waited
    interrupted  // a signal that ends the tool (Ctrl-C, Ctrl-\, a hang-up, ...) while it worked or waited
  };

  int status = 1;
  Cause cause = Cause::finished;
  int signal = 0;

  static RunEnd finishedWith(int status) { return {status, Cause::finished, 0}; }
  static RunEnd abandonedRun() { return {1, Cause::abandoned, 0}; }
  static RunEnd inputEnded() { return {1, Cause::endOfInput, 0}; }
  static RunEnd interruptedBy(int sig) { return {1, Cause::interrupted, sig}; }
};

}  // namespace gridlog
