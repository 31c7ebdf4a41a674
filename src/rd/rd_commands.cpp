#include "rd/rd_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "format/game.h"
#include "rd/event_commands.h"
#include "rd/package_commands.h"
#include "rd/rd_program.h"
#include "rd/season_command.h"
#include "rd/text_wrap.h"

namespace gridlog::rd {
namespace {

// --cfg-length as the driver's tool accepts a race CFG file: 56 to 65,534 bytes, written in
// decimal. A minus sign or a number past the range would otherwise wrap or be cut to a length
// no race CFG file has; a leading zero would otherwise be read as octal.
CLI::Validator raceCfgLengthCheck() {
  const std::string range =
      std::to_string(game::raceCfgMinimumLength) + " to " + std::to_string(game::raceCfgMaximumLength);
  return CLI::Validator(
      [range](std::string& text) -> std::string {
        std::string refusal = "the race CFG file's length in bytes, " + range + ", not " + text;
        std::uint64_t length = 0;
        const char* end = text.data() + text.size();
        auto [stop, fault] = std::from_chars(text.data(), end, length);
        if (text.empty() || fault != std::errc() || stop != end) return refusal;
        if (length < game::raceCfgMinimumLength || length > game::raceCfgMaximumLength) return refusal;
        text = std::to_string(length);
        return {};
      },
      range);
}

// The commands and their subcommands. CLI11 says only "A subcommand is required" for a word it
// does not know; a Race Director must see which word it was.
struct Command {
  std::string_view name;
  std::vector<std::string_view> subcommands;
};
const Command commands[] = {{"event", {"make", "show"}}, {"package", {"show"}}, {"season", {"show"}}};

std::string nameList(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  }
  return out;
}

std::optional<std::string> unknownCommand(const std::vector<std::string>& arguments) {
  const Command* command = nullptr;
  for (const auto& word : arguments) {
    if (word.empty() || word[0] == '-') continue;
    if (!command) {
      std::vector<std::string_view> names;
      for (const auto& c : commands) {
        if (c.name == word) command = &c;
        names.push_back(c.name);
      }
      if (!command) return "'" + word + "' is not a command of " + program + " (" + nameList(names) + ")";
      continue;
    }
    const auto& names = command->subcommands;
    if (std::find(names.begin(), names.end(), word) != names.end()) return std::nullopt;
    return "'" + word + "' is not a command of " + program + " " + std::string(command->name) + " (" + nameList(names) +
           ")";
  }
  return std::nullopt;
}

// Every --help at 80 columns: CLI11 leaves a description on one line however long.
class WrappedHelp final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    return wrapHelp(CLI::Formatter::make_help(app, std::move(name), mode), helpWidth);
  }
};

}  // namespace

int runRd(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app{"The Race Directors' side of GRIDLOG: make event config files, read and judge results packages."};
  app.name(program);
  // Before the subcommands are added: each takes its parent's formatter.
  app.formatter(std::make_shared<WrappedHelp>());
  app.require_subcommand(1);
  const std::string version = std::string(program) + " " + GRIDLOG_VERSION;
  app.set_version_flag("--version", version, "Print the version and end");

  auto* event = app.add_subcommand("event", "Make an event config file, or show one as its description");
  event->require_subcommand(1);

  MakeArguments make;
  auto* makeCommand = event->add_subcommand(
      "make",
      "Build an event config file from a JSON description: trackName, trackText (a file, relative to the JSON) "
      "or trackTextInline, fieldListName, racePercent, temperature (tenths of a degree), windDirection (0..255), "
      "windSpeed (tenths of a mph), cfgValueAt0/21/25/33/8/37, and cars: [{\"setupValues\": [8 values]}, ...]. "
      "Exit status 2 when the description breaks a limit of the format.");
  makeCommand->add_option("EVENT.json", make.description, "The event description")->type_name("")->required();
  makeCommand->add_option("-o,--output", make.output, "The event config file to write")
      ->type_name("cfg.dat")
      ->required();

  ShowArguments show;
  auto* showCommand =
      event->add_subcommand("show", "Print an event config file's description as JSON (what `event make` takes back)");
  showCommand->add_option("cfg.dat", show.eventConfig, "The event config file")->type_name("")->required();
  auto* briefingFlag = showCommand->add_flag(
      "--briefing", show.briefing, "Print the race briefing as the driver's screen will show it, instead of the JSON");
  showCommand
      ->add_option("--track-text-out", show.trackTextOut,
                   "Write the track text to this file and name it in the description (otherwise it stands "
                   "inline as trackTextInline)")
      ->type_name("FILE")
      ->excludes(briefingFlag);
  showCommand
      ->add_option("-o,--output", show.output,
                   "Write the description to this file instead of standard output (a --track-text-out path "
                   "is then named relative to it)")
      ->type_name("EVENT.json")
      ->excludes(briefingFlag);

  auto* package = app.add_subcommand("package", "Read the results packages that the drivers send");
  package->require_subcommand(1);
  PackageArguments pkgArgs;
  auto* packageCommand = package->add_subcommand(
      "show",
      "Show each package's race, division, session, car count, initials, track, results length, car check flag, "
      "car 0's first text and byte 28. Exit status 0: all well-formed and clean; 1: a car check flagged or a "
      "difference from the event; 2: a package malformed or its split ambiguous. Nothing in a package proves "
      "its own split: a package whose results length was set to 0 (its results then read as the start of the "
      "race CFG copy) reads as clean without --event; only the check against the event (--event) catches it.");
  packageCommand->add_option("FILE.res", pkgArgs.packages, "The results packages")->type_name("")->required();
  packageCommand
      ->add_option("--cfg-length", pkgArgs.raceCfgLength,
                   "The race CFG file's length in bytes (otherwise found from the package)")
      ->type_name("N")
      ->transform(raceCfgLengthCheck());
  packageCommand->add_flag("--json", pkgArgs.json, "Give the facts as JSON");
  packageCommand
      ->add_option("--extract", pkgArgs.extractDir,
                   "Write each package's descrambled results file and race CFG copy into DIR, as "
                   "<package base>.stn and <package base>.cfg. A file already under either name is left as it "
                   "is, and that package is not extracted (exit status 1)")
      ->type_name("DIR");
  packageCommand
      ->add_option("--event", pkgArgs.eventConfig,
                   "Judge each package against the event config file it was run for: track, car count "
                   "and the race CFG bytes that the event patches")
      ->type_name("cfg.dat");

  SeasonArguments seasonArgs;
  auto* season = app.add_subcommand("season", "Judge every results package of a season at once");
  season->require_subcommand(1);
  auto* seasonCommand = season->add_subcommand(
      "show",
      "Judge every *.res under DIR (default: the season file's folder; sub-folders included) against its own "
      "race's event and the season's roster, and show the grid of drivers, races and sessions with each "
      "problem. Exit status 0: every package clean and nobody missing; 1: any other verdict or anybody "
      "missing; 2: a package malformed or ambiguous, or the season cannot be read.");
  seasonCommand->add_option("season.json", seasonArgs.seasonFile, "The season description")->type_name("")->required();
  seasonCommand->add_option("DIR", seasonArgs.dir, "The folder of the season's packages")->type_name("");
  seasonCommand->add_option("--csv", seasonArgs.csv, "Write one row per package and missing entry as CSV")
      ->type_name("FILE|-");
  seasonCommand->add_option("--json", seasonArgs.json, "Write the season's facts as JSON")->type_name("FILE|-");
  seasonCommand->add_option("--html", seasonArgs.html, "Write the season's web page")->type_name("FILE");
  seasonCommand
      ->add_option("--cfg-length", seasonArgs.raceCfgLength,
                   "The race CFG file's length in bytes (otherwise found from each package)")
      ->type_name("N")
      ->transform(raceCfgLengthCheck());
  seasonCommand
      ->add_option("--races", seasonArgs.races,
                   "The races that the grid on the terminal shows: race numbers and ranges such as 1-6,9")
      ->type_name("LIST");

  for (auto* command : {event, makeCommand, showCommand, package, packageCommand, season, seasonCommand}) {
    command->set_version_flag("--version", version, "Print the version and end");
  }

  if (auto unknown = unknownCommand(arguments)) {
    err << program << ": " << *unknown << "\nRun with --help for more information.\n";
    return refused;
  }
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e, out, err);
    return status == 0 ? 0 : refused;
  }
  try {
    if (makeCommand->parsed()) return eventMake(make, out, err);
    if (showCommand->parsed()) return eventShow(show, out, err);
    if (packageCommand->parsed()) return packageShow(pkgArgs, out, err);
    if (seasonCommand->parsed()) return seasonShow(seasonArgs, out, err);
  } catch (const std::bad_alloc&) {
    // A package may hold 4 GiB of results: more than some machines can hold at once.
    err << program << ": there is not enough memory to hold the files\n";
  }
  return refused;
}

}  // namespace gridlog::rd
