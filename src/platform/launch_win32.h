// The launch of the game on Windows (launch_win32.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/launch.h"

namespace gridlog {

// CreateProcessW with the program's own path as the application name, so that Windows
// searches neither PATH nor the current folder for another program of that name; the command
// line is the program's name as stored, in quotes, and the DOS command line (each argument
// behind one blank: the run parameters as the driver typed them). The game runs in a job
// object that ends it with the tool, and the tool waits until the job is empty: a game that
// starts a program of its own and ends (a launcher, DOSBox's own) has not ended its run.
class Win32Launcher final : public Launcher {
 public:
  void run(const std::string& exeName, const std::vector<std::string>& arguments) override;
};

// The command line that Win32Launcher hands the game: "exeName" and the DOS command line.
std::string win32CommandLine(const std::string& exeName, const std::vector<std::string>& arguments);

}  // namespace gridlog
