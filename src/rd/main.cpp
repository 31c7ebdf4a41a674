// gridlog-rd: the Race Directors' tool. Makes event config files, reads and judges the
// results packages that the drivers send back.
#include <iostream>
#include <string>
#include <vector>

#include "rd/rd_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return gridlog::rd::runRd(arguments, std::cout, std::cerr);
}
