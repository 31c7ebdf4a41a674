// What the launcher hands DOSBox: the configuration it writes once per game directory and the
// commands that DOSBox runs (DOSBox's own language, not messages to the driver).
#include "dosbox/dosbox_launcher.h"

namespace gridlog::dosbox {

namespace {

// The configuration keeps ~/.dosbox out (an autoexec that mounts other drives or starts
// another program would come between the session and the game); no MIDI device is looked for.
constexpr std::string_view configuration =
    "# DOSBox's configuration for this game directory, written by dbox.exe on its first run and\n"
    "# kept since: change it here (the game's speed: cycles=; the window: fullscreen=).\n"
    "[sdl]\n"
    "fullscreen=false\n"
    "[cpu]\n"
    "cycles=auto\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[autoexec]\n";

}  // namespace

std::string_view configurationText() { return configuration; }

std::vector<std::string> dosboxArguments(const std::string& dosbox, const std::string& configurationPath,
                                         const std::string& gameDirectory, const std::string& game,
                                         const std::vector<std::string>& runParameters) {
  // GRIDLOG has split its DOS command line on blanks; joined again, the parameters are that
  // command line.
  std::string command = "call " + game;
  for (const auto& parameter : runParameters) command += " " + parameter;
  return {dosbox, "-conf", configurationPath, "-c", "mount c \"" + gameDirectory + "\"", "-c", "c:", "-c", command,
          "-c",   "exit"};
}

}  // namespace gridlog::dosbox
