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

// Real waits; a signal cuts the wait short and unwinds the run (sleep_posix.cpp).
class RealSleeper final : public Sleeper {
 public:
  void sleep(int pause_s) override;
};

}  // namespace gridlog
