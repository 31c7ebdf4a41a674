// The test doubles of the host services: a sleeper that counts, a host query that can
// pretend to be Windows, a launcher that "plays the game" in-process, and a Host that bundles
// them with a TestConsole.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "testing/test_console.h"

namespace gridlog::testing {

class CountingSleeper final : public Sleeper {
 public:
  void sleep(int pause_s) override { pauses_s.push_back(pause_s); }
  std::vector<int> pauses_s;
};

class FakeHostQuery final : public HostQuery {
 public:
  // bx is the Windows version word (major in the high byte); 0 means plain DOS.
  explicit FakeHostQuery(std::uint16_t windowsVersion = 0) : version_(windowsVersion) {}
  MultiplexRegisters multiplex(std::uint16_t ax) override {
    if (version_ == 0) return {ax, 0};
    return {0, version_};
  }

 private:
  std::uint16_t version_;
};

// Records each launch and runs the test's stand-in for the game.
class PlayingLauncher final : public Launcher {
 public:
  using Game = std::function<void(const std::string& exeName, const std::vector<std::string>& arguments)>;
  explicit PlayingLauncher(Game game = {}) : game_(std::move(game)) {}
  void run(const std::string& exeName, const std::vector<std::string>& arguments) override {
    launches.push_back({exeName, arguments});
    if (game_) game_(exeName, arguments);
  }
  void play(Game game) { game_ = std::move(game); }

  struct Launch {
    std::string exeName;
    std::vector<std::string> arguments;
  };
  std::vector<Launch> launches;

 private:
  Game game_;
};

// Kept listings for a step that a test calls on its own: a test changes the directory between
// its calls, as the game would, so each call gets fresh ones that end with it.
struct FreshListings {
  files::KeptListings kept;
  operator files::KeptListings&() { return kept; }  // NOLINT: passed where a step takes them
};

struct TestHost {
  TestConsole console;
  CountingSleeper sleeper;
  FakeHostQuery hostQuery;
  PlayingLauncher launcher;
  Host host{console, sleeper, hostQuery, launcher};
};

}  // namespace gridlog::testing
