/*
 * Keeps six answers between runs as plain text lines and offers them back at the next start.
 * Loading goes from the file's lines into the session's parameters, then to the screen for the
 * driver to confirm; saving goes the other way. The outcome of the offer is not returned: it is
 * left in `answerKey`, which runSession sets to 'n' beforehand and tests afterwards to decide on
 * the manual entry.
 */
#include "driver/parameters_file.h"

#include "driver/prompts.h"
#include "platform/files.h"
#include "util/format_text.h"

namespace gridlog {
namespace {

constexpr Message offerQuestion{"I found existed INI file, do you want to use it (y/n)"};
constexpr Message confirmQuestion{"Are those values OK ? (y/n)"};
constexpr Message saveQuestion{"\nOK ! Should I create/save parameters for future use (y/n)"};
constexpr Message cannotRead{"\nI can't read '%s': its values are not used.\n"};
constexpr int unreadableFilePause_s = 3;
constexpr Message cannotSave{"\nI can't write '%s': your parameters are not saved.\n"};
constexpr Message foundValues{"\nI found: \n"};
constexpr Message foundExe{"  EXE file name:  %s\n"};
constexpr Message foundRunParameters{"  run parameters: %s\n"};
constexpr Message foundInitials{"  your initials:  %s\n"};
constexpr Message foundTracks{"  your TRACKS are located in: %s\n"};
constexpr Message foundCars{"  your CARS are located in:   %s\n"};
constexpr Message foundCfg{"  your config name is:        %s\n"};

}  // namespace

void fillParameters(Parameters& p, const std::vector<std::string>& lines) {
  // A missing line reads as an empty view, so it clears its field instead of leaving an older
  // value: with three lines, line(3) finds 3 < 3 false and tracksDir becomes empty.
  auto line = [&](std::size_t k) { return k < lines.size() ? std::string_view(lines[k]) : std::string_view(); };
  p.exeName = line(0);
  p.runParameters = line(1);
  p.initials = line(2);
  p.tracksDir = line(3);
  p.carsDir = line(4);
  p.cfgName = line(5);
}

// The order must stay that of fillParameters, since position alone ties a line to its field.
std::vector<std::string> parameterLines(const Parameters& p) {
  return {p.exeName.str(),   p.runParameters.str(), p.initials.str(),
          p.tracksDir.str(), p.carsDir.str(),       p.cfgName.str()};
}

void offerParametersFile(Host& host, SessionState& state) {
  // The dialogue belongs to no phase: each lookup lists afresh.
  if (files::KeptListings afresh; !files::exists(parametersFileName, afresh)) return;
  askYesNo(host, state, offerQuestion);
  if (!answeredYes(state)) return;
  // The first listing ended with its `if`; the driver may have taken long over the question, so
  // the file is looked up again.
  files::KeptListings afresh;
  auto lines = files::readTextLines(parametersFileName, afresh);
  if (!lines) {
    host.console.write(formatText(cannotRead, parametersFileName));
    // The manual entry clears the screen next: give the driver the time to read why.
    host.sleeper.sleep(unreadableFilePause_s);
    // The key still holds the 'y' that chose the file; left so, the caller would skip the manual
    // entry with nothing filled in.
    state.answerKey = 'n';
    return;
  }
  auto& p = state.parameters;
  fillParameters(p, *lines);
  p.tracksDir.upperInPlace();
  p.carsDir.upperInPlace();
  p.cfgName.upperInPlace();
  Console& c = host.console;
  c.write(foundValues);
  c.write(formatText(foundExe, p.exeName.c_str()));
  c.write(formatText(foundRunParameters, p.runParameters.c_str()));
  c.write(formatText(foundInitials, p.initials.c_str()));
  c.write(formatText(foundTracks, p.tracksDir.c_str()));
  c.write(formatText(foundCars, p.carsDir.c_str()));
  c.write(formatText(foundCfg, p.cfgName.c_str()));
  // A refusal has already set `answerKey` to 'n'; asking on would let a 'y' overwrite it.
  if (refuseInitialsFromFile(host, state)) return;
  askYesNo(host, state, confirmQuestion);
}

void saveParametersFile(Host& host, SessionState& state) {
  askYesNo(host, state, saveQuestion);
  if (!answeredYes(state)) return;
  files::KeptListings afresh;
  // A failed save is only reported: the run goes on with the parameters in memory.
  if (!files::writeTextLines(parametersFileName, game_names::parametersTemporaryName(),
                             parameterLines(state.parameters), afresh)) {
    host.console.write(formatText(cannotSave, parametersFileName));
  }
}

}  // namespace gridlog
