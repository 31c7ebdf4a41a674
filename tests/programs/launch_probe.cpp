// A stand-in for the game that only reports what the tool's launch handed it: its arguments,
// the signals it starts with ignored or blocked, and the signals its parent (the tool) ignores
// while it runs. It writes the report to "probe.out" in the current directory, which is the
// game directory the tool runs in, and ends with status 3, which the tool must not look at.
//
// Started with the argument "wait", it then writes "ready" and stays until SIGTERM or SIGHUP
// reaches it, a file "stop" appears (at most five seconds), and writes the signal's number (0
// for none) to "signal.out": a game that the tool must pass a hang-up on to, and must not pass
// its own timer or user signals on to.
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <string>

namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void recordSignal(int sig) { received = sig; }

void waitForSignal() {
  struct sigaction action {};
  action.sa_handler = recordSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  std::ofstream("ready") << "ready\n";
  for (int i = 0; i < 500 && received == 0 && ::access("stop", F_OK) != 0; ++i) {
    struct timespec tick {
      0, 10 * 1000 * 1000
    };
    ::nanosleep(&tick, nullptr);
  }
  std::ofstream("signal.out") << received << '\n';
}

// The value of one line of a /proc status file ("SigIgn:\t0000000000000002").
std::string statusField(const std::string& statusPath, const std::string& field) {
  std::ifstream in(statusPath);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      auto at = line.find_first_not_of(" \t", field.size() + 1);
      return at == std::string::npos ? std::string() : line.substr(at);
    }
  }
  return "missing";
}

const char* disposition(int sig) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  if (now.sa_handler == SIG_IGN) return "ignored";
  if (now.sa_handler == SIG_DFL) return "default";
  return "handled";
}

}  // namespace

int main(int argc, char** argv) {
  std::ofstream out("probe.out", std::ios::binary | std::ios::trunc);
  out << "argc=" << argc << '\n';
  for (int i = 0; i < argc; ++i) out << "argv=" << argv[i] << '\n';
  out << "SigIgn=" << statusField("/proc/self/status", "SigIgn") << '\n';
  out << "SigBlk=" << statusField("/proc/self/status", "SigBlk") << '\n';
  out << "SIGINT=" << disposition(SIGINT) << '\n';
  out << "SIGQUIT=" << disposition(SIGQUIT) << '\n';
  out << "parentSigIgn=" << statusField("/proc/" + std::to_string(::getppid()) + "/status", "SigIgn") << '\n';
  out.close();
  if (argc > 1 && std::string(argv[1]) == "wait") waitForSignal();
  return 3;
}
