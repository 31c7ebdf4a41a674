// gridlog-dosbox: the DOSBox launcher, installed as dbox.exe in a game directory. GRIDLOG runs
// it as the game executable; it runs the league's DOS game under DOSBox with GRIDLOG's run
// parameters, and ends when DOSBox has.
//
// The pieces that decide (what dbox.cfg says, what DOSBox is told) are apart from the run
// itself, so that each is held to its cases without a DOSBox.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridlog::dosbox {

// dbox.cfg, beside the launcher: its lines game= (the DOS command that starts the game,
// game=NASCAR2.EXE) and dosbox= (DOSBox's own program). It is read as data, never run: for
// each key the last line counts, blanks around the key, the "=" and the value do not, nor a
// CR that a DOS editor left; every other line is a comment.
struct Settings {
  std::optional<std::string> game;
  std::optional<std::string> dosbox;
};
Settings parseSettings(std::string_view text);

// What stops DOSBox's mount command from taking the game directory as it is: its path would
// have to stand between double quotes, so a path that holds one cannot be mounted.
bool mountable(std::string_view gameDirectory);

// DOSBox's arguments, argument 0 (DOSBox's program) first: its configuration, the game
// directory mounted as C:, the game started there with the run parameters as its DOS command
// line (CALL runs a batch file and comes back; a program runs as it is), and DOSBox left when
// the game ends.
std::vector<std::string> dosboxArguments(const std::string& dosbox, const std::string& configuration,
                                         const std::string& gameDirectory, const std::string& game,
                                         const std::vector<std::string>& runParameters);

// The text of the configuration dbox.conf that the launcher writes on its first run in a game
// directory, and that is kept (and may be edited) from then on.
std::string_view configurationText();

// The whole launcher: its status is DOSBox's (as the wrapper script that exec'd DOSBox gave),
// or 1 when DOSBox was not started, after a message on standard error.
int runLauncher(int argc, char** argv);

}  // namespace gridlog::dosbox
