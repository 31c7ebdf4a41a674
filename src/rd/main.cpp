// gridlog-rd: the Race Directors' tool. Makes event config files, reads and judges the
// results packages that the drivers send back.
#include <iostream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/console_output.h"
#include "rd/rd_commands.h"
#include "util/format_text.h"
#include "util/message.h"

namespace {

// A path is UTF-8 in gridlog-rd: half of a surrogate pair is no character and has no UTF-8.
constexpr gridlog::Message argumentNotText{
    "gridlog-rd: argument %d holds half of a UTF-16 surrogate pair, which no UTF-8 text can hold\n"};

}  // namespace

int main(int argc, char** argv) {
  gridlog::console_output::takeForTheRun();
  auto given = gridlog::command_line::programArguments(argc, argv, gridlog::command_line::PathBytes::utf8);
  if (given.unheld != 0) {
    std::cerr << gridlog::formatText(argumentNotText, static_cast<int>(given.unheld));
    return 2;
  }
  std::vector<std::string> arguments(given.values.begin() + (given.values.empty() ? 0 : 1), given.values.end());
  return gridlog::rd::runRd(arguments, std::cout, std::cerr);
}
