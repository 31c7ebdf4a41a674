// gridlog-dosbox (dbox.exe in a game directory): runs the league's DOS game under DOSBox for
// GRIDLOG. See dosbox_launcher.h and gridlog-dosbox(1).
#include <cstdio>
#include <string>
#include <vector>

#include "dosbox/dosbox_launcher.h"
#include "platform/command_line.h"
#include "util/format_text.h"
#include "util/message.h"

namespace {

// The game directory's path and the game's run parameters are UTF-8 in the launcher.
constexpr gridlog::Message argumentNotText{
    "dbox.exe: argument %d holds half of a UTF-16 surrogate pair, which no UTF-8 text can hold\n"};

}  // namespace

int main(int argc, char** argv) {
  auto given = gridlog::command_line::programArguments(argc, argv, gridlog::command_line::PathBytes::utf8);
  if (given.unheld != 0) {
    std::fputs(gridlog::formatText(argumentNotText, static_cast<int>(given.unheld)).c_str(), stderr);
    return 1;
  }
  std::vector<char*> held;
  for (auto& value : given.values) held.push_back(value.data());
  held.push_back(nullptr);
  return gridlog::dosbox::runLauncher(static_cast<int>(given.values.size()), held.data());
}
