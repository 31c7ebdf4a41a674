// HostServices: the real host of one run of the tool, built in one place.
//
// `main` takes the console, the sleeper, the host query and the launcher from here, and leaves
// the process's start and end to it (standard descriptors, signals, the terminal's mode, the
// end by a signal). So a second host gives its own services behind the platform's headers and
// its launcher (host_services_<host>.cpp), and never touches the driver or a step. In-process
// tests build a Host of their own instead (testing/test_host.h).
#pragma once

#include <memory>

#include "platform/host.h"
#include "platform/launch.h"

namespace gridlog {

class HostServices {
 public:
  // The first thing the process does, before any file is opened or any option read: a
  // closed standard input, output or error is given the host's empty device, so that nothing
  // the tool opens later takes its number.
  static void prepareProcess();

  // Installs the tool's signal handling and builds the real services, with the terminal's
  // mode as it is found now kept for every way out. A second of the waits lasts second_ms.
  explicit HostServices(int second_ms);
  ~HostServices();
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  Host& host() { return host_; }

  // The end of the run: the driver's prompt on a line of its own, the terminal's mode as it
  // was found; then the process ends by the signal that interrupted the run (0: none), or by a
  // signal that arrived after the game had ended, and otherwise returns `status` for `main`.
  int finish(int status, int signal);

 private:
  // The host's own launcher of the game (host_services_<host>.cpp); the rest of the services
  // are the same on every host (host_services.cpp).
  static std::unique_ptr<Launcher> makeLauncher();

  struct Services;
  std::unique_ptr<Services> services_;
  Host host_;
};

}  // namespace gridlog
