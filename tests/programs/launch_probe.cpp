// A stand-in for the game that only reports what the tool's launch handed it: its arguments,
// the signals it starts with ignored or blocked, and the signals its parent (the tool) ignores
// while it runs. It writes the report to "probe.out" in the current directory, which is the
// game directory the tool runs in, and ends with status 3, which the tool must not look at.
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

namespace {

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
  out << "parentSigIgn="
      << statusField("/proc/" + std::to_string(::getppid()) + "/status", "SigIgn") << '\n';
  return 3;
}
