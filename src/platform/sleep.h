// Sleeper: the whole-second waits of the briefing and the announcement.
//
// A seam: the tool sleeps for real; in-process tests count the seconds instead.
#pragma once

namespace gridlog {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep(int pause_s) = 0;
};

// Real waits; a signal cuts the wait short and unwinds the run (sleep_posix.cpp). A second
// lasts `second_ms`: the product's is a real one; only the test build gridlog-shortwaits,
// which the sanitizer pass runs end to end, has shorter ones.
class RealSleeper final : public Sleeper {
 public:
  explicit RealSleeper(int second_ms = 1000) : second_ms_(second_ms) {}
  void sleep(int pause_s) override;

 private:
  int second_ms_;
};

}  // namespace gridlog
