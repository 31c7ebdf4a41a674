// The launcher's run: its settings, DOSBox's configuration and DOSBox itself. Every refusal
// comes before DOSBox starts and ends the launcher with status 1 and one line on standard
// error; DOSBox's own output never reaches the driver's screen (it is in dbox.log).
#include "dosbox/dosbox_launcher.h"

#include <cstdio>

#include "platform/dosbox_host.h"
#include "platform/whole_files.h"
#include "util/byte_reader.h"
#include "util/format_text.h"
#include "util/message.h"

namespace gridlog::dosbox {

namespace {

// The %s takes the path of dbox.cfg in the game directory, so the driver sees which file to edit
// even when that file does not exist yet.
constexpr Message noGame{
    "dbox.exe: which DOS game should DOSBox run? Write it in %s as a line game=NASCAR2.EXE, or set "
    "DBOX_GAME=NASCAR2.EXE.\n"};
constexpr Message quoteInPath{"dbox.exe: DOSBox cannot mount a directory whose path holds a double quote: %s\n"};
constexpr Message outsideCodePage{
    "dbox.exe: DOSBox cannot mount a directory whose path holds a character outside the system's code page: %s\n"};
constexpr Message noDosbox{
    "dbox.exe: dosbox is not installed (on Debian: apt-get install dosbox), or not on PATH: name DOSBox's program in "
    "%s as a line dosbox=/usr/bin/dosbox (on Windows dosbox=C:\\DOSBox\\DOSBox.exe).\n"};
constexpr Message settingsUnreadable{"dbox.exe: cannot read %s: %s\n"};
constexpr Message settingsTooLong{"dbox.exe: cannot read %s: it has more than %d bytes\n"};
constexpr Message configurationUnwritable{"dbox.exe: cannot write DOSBox's configuration %s: %s\n"};
constexpr Message logUnwritable{"dbox.exe: cannot write DOSBox's log %s: %s\n"};
constexpr Message notStarted{"dbox.exe: DOSBox (%s) could not be started: %s\n"};

// A launcher run by hand with one of these alone answers it (a DOS game's run parameters are
// never these).
constexpr Message usage{
    "usage: dbox.exe [RUN PARAMETERS...]      (gridlog-dosbox in a game directory)\n"
    "Runs the DOS game that dbox.cfg beside it names (game=) under DOSBox (dosbox=,\n"
    "else dosbox along PATH), with its directory as C: and the run parameters as the\n"
    "game's DOS command line.\n"
    "  --help     print this text\n"
    "  --version  print the version line\n"};
constexpr Message versionLine{"gridlog-dosbox 1.0\n"};

// Serves both as the bound given to readFile and as the number that settingsTooLong prints through
// %d, so it has to stay an int.
constexpr int settingsLimit = 65536;  // a few lines: anything longer is not dbox.cfg

constexpr std::string_view blanks = " \t";

// The result is a view into the caller's text, not a copy, and is valid only as long as that text.
// Text of nothing but blanks comes back empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blanks.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  // A CR is dropped only at the end of the text. Blanks and CRs go in one loop because they can be
  // mixed: "NASCAR2.EXE \r" loses the CR first, then the space.
  while (!text.empty() && (blanks.find(text.back()) != std::string_view::npos || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Folds only A to Z, whatever the locale; other bytes must match exactly. "GAME" and "Game" both
// equal "game".
bool sameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Takes finished text and writes it with fputs, so a percent sign in a path is printed as it
// stands.
void say(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

// Splits each line at its first "=", so a value may hold more of them: "dosbox=a=b" gives "a=b". A
// line "game=" sets an empty value, which also replaces that of an earlier line and which
// runLauncher treats as no value.
Settings parseSettings(std::string_view text) {
  Settings settings;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline must empty the text here: npos + 1 wraps to 0, and the loop
    // would read the same line for ever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string value(trimmed(line.substr(equals + 1)));
    if (sameFolded(key, "game")) {
      settings.game = value;
    } else if (sameFolded(key, "dosbox")) {
      settings.dosbox = value;
    }
  }
  return settings;
}

// dosboxArguments puts the path between double quotes with no escaping, so this must hold before
// it is called.
bool mountable(std::string_view gameDirectory) { return gameDirectory.find('"') == std::string_view::npos; }

// Settings, game, directory and DOSBox's program are settled in that order before dbox.conf is
// placed, so a refusal up to there leaves no new configuration behind.
int runLauncher(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version")) {
    std::fputs(std::string_view(argv[1]) == "--help" ? usage.c_str() : versionLine.c_str(), stdout);
    // Output may fail only when flushed, so the flush decides the status.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  dosbox_host::ignoreKeyboardInterrupts();
  const std::string gameDirectory = dosbox_host::programDirectory(argc > 0 ? argv[0] : nullptr);
  const std::string settingsPath = dosbox_host::inDirectory(gameDirectory, "dbox.cfg");
  const std::string configurationPath = dosbox_host::inDirectory(gameDirectory, "dbox.conf");
  const std::string logPath = dosbox_host::inDirectory(gameDirectory, "dbox.log");

  Settings settings;
  // A missing dbox.cfg is no error: DBOX_GAME and PATH can supply both settings. Anything else
  // under that name must be readable.
  if (whole_files::identityOf(settingsPath, true).kind != whole_files::FileKind::missing) {
    const auto read = whole_files::readFile(settingsPath, settingsLimit);
    if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
      say(formatText(settingsTooLong, settingsPath.c_str(), settingsLimit));
      return 1;
    }
    if (read.outcome != whole_files::FileRead::Outcome::read) {
      say(formatText(settingsUnreadable, settingsPath.c_str(), read.reason.c_str()));
      return 1;
    }
    settings = parseSettings(textOf(read.bytes));
  }
  // DBOX_GAME wins over the game= line; set but empty, it counts as unset and the line is used.
  std::string game = dosbox_host::environmentVariable("DBOX_GAME").value_or("");
  if (game.empty()) game = settings.game.value_or("");
  if (game.empty()) {
    say(formatText(noGame, settingsPath.c_str()));
    return 1;
  }

  if (!mountable(gameDirectory)) {
    say(formatText(quoteInPath, gameDirectory.c_str()));
    return 1;
  }
  if (!dosbox_host::reachesProgramArguments(gameDirectory)) {
    say(formatText(outsideCodePage, gameDirectory.c_str()));
    return 1;
  }

  // dosbox= is DOSBox's path, taken from the game directory when it is relative and never
  // looked up; without it, DOSBox is looked for along PATH.
  std::optional<std::string> dosbox;
  if (settings.dosbox && !settings.dosbox->empty()) {
    dosbox = dosbox_host::inDirectory(gameDirectory, *settings.dosbox);
  } else {
    dosbox = dosbox_host::findOnPath("dosbox");
  }
  // Only the search along PATH can leave this unset; a wrong dosbox= path is not noticed until
  // DOSBox is started.
  if (!dosbox) {
    say(formatText(noDosbox, settingsPath.c_str()));
    return 1;
  }

  std::string whyNot;
  const auto text = configurationText();
  const Bytes bytes(text.begin(), text.end());
  if (dosbox_host::placeNewFile(configurationPath, bytes, &whyNot) == dosbox_host::Placed::failed) {
    say(formatText(configurationUnwritable, configurationPath.c_str(), whyNot.c_str()));
    return 1;
  }

  // With argc 0 both ends of the range are argv, which gives no parameters instead of a range that
  // starts past its end.
  const std::vector<std::string> runParameters(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto ended = dosbox_host::runWithLog(
      *dosbox, dosboxArguments(*dosbox, configurationPath, gameDirectory, game, runParameters), logPath);
  switch (ended.how) {
    case dosbox_host::Ended::How::logRefused:
      say(formatText(logUnwritable, logPath.c_str(), ended.reason.c_str()));
      return 1;
    case dosbox_host::Ended::How::notStarted:
      say(formatText(notStarted, dosbox->c_str(), ended.reason.c_str()));
      return 1;
    case dosbox_host::Ended::How::exited:
    case dosbox_host::Ended::How::bySignal:
      break;
  }
  return dosbox_host::endAsItEnded(ended);
}

}  // namespace gridlog::dosbox
