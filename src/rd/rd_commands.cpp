/*
 * Turns an argument vector into one call of a command's function. Options are bound to argument
 * structs that live in runRd, so parsing fills them and the chosen command then reads them. A scan
 * for unknown words runs before CLI11 sees the arguments, because its message can name the wrong
 * word. Help and version requests end with 0, while a command line that cannot be parsed ends with
 * the shared refusal status. The table of command names and the CLI11 registrations describe the
 * same commands twice and must be changed together.
 */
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
#include "rd/journal_show.h"
#include "rd/package_commands.h"
#include "rd/rd_program.h"
#include "rd/season_command.h"
#include "rd/text_wrap.h"
#include "util/format_text.h"

namespace gridlog::rd {
namespace {

constexpr Message cfgLengthRange{"%llu to %llu"};
// The first %s takes the permitted range and the second the text as it was typed, so the user sees
// both.
constexpr Message cfgLengthRefusal{"the race CFG file's length in bytes, %s, not %s"};
constexpr Message lastOfList{"%s or %s"};
constexpr Message notACommand{"'%s' is not a command of gridlog-rd (%s)"};
constexpr Message notASubcommand{"'%s' is not a command of gridlog-rd %s (%s)"};
constexpr Message unknownCommandMessage{"gridlog-rd: %s\nRun with --help for more information.\n"};
constexpr Message versionLine{"gridlog-rd %s"};
// Has no placeholders, so it is written through view() without a formatting step at a moment when
// memory has just run out.
constexpr Message notEnoughMemory{"gridlog-rd: there is not enough memory to hold the files\n"};

// --cfg-length as the driver's tool accepts a race CFG file: 56 to 65,534 bytes, written in
// decimal. A minus sign or a number past the range would otherwise wrap or be cut to a length
// no race CFG file has; a leading zero would otherwise be read as octal.
CLI::Validator raceCfgLengthCheck() {
  // Built once and used twice: inside the refusal, and as the validator's description, which CLI11
  // prints beside the option in --help. The lambda captures a copy because the validator outlives
  // this function.
  const std::string range = formatText(cfgLengthRange, static_cast<unsigned long long>(game::raceCfgMinimumLength),
                                       static_cast<unsigned long long>(game::raceCfgMaximumLength));
  return CLI::Validator(
      [range](std::string& text) -> std::string {
        // Formed before the checks because both refusals below return it. CLI11 takes a non-empty
        // string from a validator as the error and an empty one as success.
        std::string refusal = formatText(cfgLengthRefusal, range.c_str(), text.c_str());
        std::uint64_t length = 0;
        const char* end = text.data() + text.size();
        auto [stop, fault] = std::from_chars(text.data(), end, length);
        // For an unsigned target from_chars accepts no minus sign, and it reports a number too
        // large for 64 bits as a fault. Comparing stop with end refuses trailing characters:
        // "4096k" stops at the k, and "0x100" stops at the x.
        if (text.empty() || fault != std::errc() || stop != end) return refusal;
        if (length < game::raceCfgMinimumLength || length > game::raceCfgMaximumLength) return refusal;
        // Writes the number back in plain decimal, so "0100" becomes "100" before CLI11 converts
        // it. This takes effect because the option installs the validator with transform(), which
        // lets it change the text; check() would not.
        text = std::to_string(length);
        return {};
      },
      range);
}

// The commands and their subcommands. CLI11 says only "A subcommand is required" for a word it
// does not know; a Race Director must see which word it was.
struct Command {
  // Both fields hold views, so they must point at text that lives as long as the table; the string
  // literals below do.
  std::string_view name;
  std::vector<std::string_view> subcommands;
};
// Must list the same names that runRd registers. A command added there but not here is refused by
// unknownCommand before CLI11 parses it. The order here is the order in which the messages list
// the names.
const Command commands[] = {
    {"event", {"make", "show"}}, {"journal", {"show"}}, {"package", {"show"}}, {"season", {"show"}}};

// "event, package or season".
std::string nameList(const std::vector<std::string_view>& names) {
  // Joins the names except the last with commas, then puts "or" before the last. "event",
  // "journal", "package", "season" become "event, journal, package" and then "event, journal,
  // package or season"; two names give "make or show". Writing i + 1 < size() rather than i <
  // size() - 1 keeps an empty list from wrapping around.
  std::string out;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  if (names.size() < 2) return names.empty() ? out : std::string(names.back());
  return formatText(lastOfList, out.c_str(), std::string(names.back()).c_str());
}

// Takes the first word without a leading dash as the command and the second as its subcommand, and
// returns the message for whichever is not in the table. Words after a known subcommand are file
// names or option values, so the scan stops there.
std::optional<std::string> unknownCommand(const std::vector<std::string>& arguments) {
  const Command* command = nullptr;
  for (const auto& word : arguments) {
    if (word.empty() || word[0] == '-') continue;
    if (!command) {
      std::vector<std::string_view> names;
      // The loop does not stop at a match, since the same pass collects the names that the refusal
      // would list.
      for (const auto& c : commands) {
        if (c.name == word) command = &c;
        names.push_back(c.name);
      }
      if (!command) return formatText(notACommand, word.c_str(), nameList(names).c_str());
      continue;
    }
    // For "event mkae" this gives the names make and show, so the message offers the subcommands
    // of event and not the top-level commands.
    const auto& names = command->subcommands;
    if (std::find(names.begin(), names.end(), word) != names.end()) return std::nullopt;
    return formatText(notASubcommand, word.c_str(), std::string(command->name).c_str(), nameList(names).c_str());
  }
  // The words ran out before a subcommand, as with "--help" or "event" alone. CLI11 handles these
  // cases itself, by printing help or by asking for the subcommand.
  return std::nullopt;
}

// Every --help at 80 columns: CLI11 leaves a description on one line however long.
class WrappedHelp final : public CLI::Formatter {
 public:
  // CLI11 builds the whole text through the base class first; the wrapping then works on the
  // finished text, so the layout of sections and options stays CLI11's own.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    return wrapHelp(CLI::Formatter::make_help(app, std::move(name), mode), helpWidth);
  }
};

// The texts of --help, each option's and command's.
constexpr Message appHelp{
    "The Race Directors' side of GRIDLOG: make event config files, read and judge results packages."};
constexpr Message versionHelp{"Print the version and end"};
constexpr Message eventHelp{"Make an event config file, or show one as its description"};
constexpr Message makeHelp{
    "Build an event config file from a JSON description: trackName, trackText (a file, relative to the JSON) "
    "or trackTextInline, fieldListName, racePercent, temperature (tenths of a degree), windDirection (0..255), "
    "windSpeed (tenths of a mph), cfgValueAt0/21/25/33/8/37, and cars: [{\"setupValues\": [8 values]}, ...]. "
    "Exit status 2 when the description breaks a limit of the format."};
constexpr Message makeDescriptionHelp{"The event description"};
constexpr Message makeOutputHelp{"The event config file to write"};
constexpr Message showHelp{"Print an event config file's description as JSON (what `event make` takes back)"};
constexpr Message showEventConfigHelp{"The event config file"};
constexpr Message briefingHelp{"Print the race briefing as the driver's screen will show it, instead of the JSON"};
constexpr Message trackTextOutHelp{
    "Write the track text to this file and name it in the description (otherwise it stands "
    "inline as trackTextInline)"};
constexpr Message showOutputHelp{
    "Write the description to this file instead of standard output (a --track-text-out path "
    "is then named relative to it)"};
constexpr Message packageHelp{"Read the results packages that the drivers send"};
constexpr Message packageShowHelp{
    "Show each package's race, division, session, car count, initials, track, results length, car check flag, "
    "car 0's first text and byte 28. Exit status 0: all well-formed and clean; 1: a car check flagged or a "
    "difference from the event; 2: a package malformed or its split ambiguous. Nothing in a package proves "
    "its own split: a package whose results length was set to 0 (its results then read as the start of the "
    "race CFG copy) reads as clean without --event; only the check against the event (--event) catches it."};
constexpr Message packagesHelp{"The results packages"};
constexpr Message packageCfgLengthHelp{"The race CFG file's length in bytes (otherwise found from the package)"};
constexpr Message jsonHelp{"Give the facts as JSON"};
constexpr Message extractHelp{
    "Write each package's descrambled results file and race CFG copy into DIR, as "
    "<package base>.stn and <package base>.cfg. A file already under either name is left as it "
    "is, and that package is not extracted (exit status 1)"};
constexpr Message eventOptionHelp{
    "Judge each package against the event config file it was run for: track, car count "
    "and the race CFG bytes that the event patches"};
constexpr Message journalHelp{"Read a journal of gridlog, or the records its undo gave up"};
constexpr Message journalShowHelp{
    "Print every record of a journal (gridlog.jnl) or of gridlog.lost: the settings and game directory it was "
    "written for, each file it names with what made that file itself, and each car's own setup values (offsets "
    "31 to 62) and the mandated ones. Exit status 0: read whole; 2: it cannot be read."};
constexpr Message journalFileHelp{"gridlog.jnl or gridlog.lost"};
constexpr Message seasonHelp{"Judge every results package of a season at once"};
constexpr Message seasonShowHelp{
    "Judge every *.res under DIR (default: the season file's folder; sub-folders included) against its own "
    "race's event and the season's roster, and show the grid of drivers, races and sessions with each "
    "problem. Exit status 0: every package clean and nobody missing; 1: any other verdict or anybody "
    "missing; 2: a package malformed or ambiguous, or the season cannot be read."};
constexpr Message seasonFileHelp{"The season description"};
constexpr Message seasonDirHelp{"The folder of the season's packages"};
constexpr Message csvHelp{"Write one row per package and missing entry as CSV"};
constexpr Message seasonJsonHelp{"Write the season's facts as JSON"};
constexpr Message htmlHelp{"Write the season's web page"};
constexpr Message seasonCfgLengthHelp{"The race CFG file's length in bytes (otherwise found from each package)"};
constexpr Message strictHelp{
    "Refuse the event when a warning is given (briefing laps of 0 or below, a briefing line wider than 80 "
    "columns, a race percent of 0 or above 100, a temperature or wind no race could have): exit status 2, "
    "nothing written"};
constexpr Message racesHelp{"The races that the grid on the terminal shows: race numbers and ranges such as 1-6,9"};

}  // namespace

// Registers the commands, screens the words, parses, then dispatches. Exceptions other than a
// parse error or a lack of memory pass through to the caller.
int runRd(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app{std::string(appHelp)};
  app.name(program);
  // Before the subcommands are added: each takes its parent's formatter.
  app.formatter(std::make_shared<WrappedHelp>());
  // Exactly one command, and the same rule on each command below asks for exactly one subcommand.
  // After a successful parse, therefore, one of the five parsed() tests near the end holds.
  app.require_subcommand(1);
  const std::string version = formatText(versionLine, GRIDLOG_VERSION);
  app.set_version_flag("--version", version, std::string(versionHelp));

  auto* event = app.add_subcommand("event", std::string(eventHelp));
  event->require_subcommand(1);

  // add_option and add_flag keep a reference to the fields they fill, so this struct and the ones
  // below must stay in scope until app.parse has run.
  MakeArguments make;
  auto* makeCommand = event->add_subcommand("make", std::string(makeHelp));
  makeCommand->add_option("EVENT.json", make.description, std::string(makeDescriptionHelp))->type_name("")->required();
  makeCommand->add_option("-o,--output", make.output, std::string(makeOutputHelp))->type_name("cfg.dat")->required();
  makeCommand->add_flag("--strict", make.strict, std::string(strictHelp));

  ShowArguments show;
  auto* showCommand = event->add_subcommand("show", std::string(showHelp));
  showCommand->add_option("cfg.dat", show.eventConfig, std::string(showEventConfigHelp))->type_name("")->required();
  // Kept in a variable because the next two options exclude it: they say where parts of the JSON
  // description go, and --briefing prints no JSON. Giving either together with it is a parse
  // error.
  auto* briefingFlag = showCommand->add_flag("--briefing", show.briefing, std::string(briefingHelp));
  showCommand->add_option("--track-text-out", show.trackTextOut, std::string(trackTextOutHelp))
      ->type_name("FILE")
      ->excludes(briefingFlag);
  showCommand->add_option("-o,--output", show.output, std::string(showOutputHelp))
      ->type_name("EVENT.json")
      ->excludes(briefingFlag);

  auto* package = app.add_subcommand("package", std::string(packageHelp));
  package->require_subcommand(1);
  PackageArguments pkgArgs;
  auto* packageCommand = package->add_subcommand("show", std::string(packageShowHelp));
  packageCommand->add_option("FILE.res", pkgArgs.packages, std::string(packagesHelp))->type_name("")->required();
  packageCommand->add_option("--cfg-length", pkgArgs.raceCfgLength, std::string(packageCfgLengthHelp))
      ->type_name("N")
      ->transform(raceCfgLengthCheck());
  packageCommand->add_flag("--json", pkgArgs.json, std::string(jsonHelp));
  packageCommand->add_option("--extract", pkgArgs.extractDir, std::string(extractHelp))->type_name("DIR");
  packageCommand->add_option("--event", pkgArgs.eventConfig, std::string(eventOptionHelp))->type_name("cfg.dat");

  SeasonArguments seasonArgs;
  auto* season = app.add_subcommand("season", std::string(seasonHelp));
  season->require_subcommand(1);
  auto* seasonCommand = season->add_subcommand("show", std::string(seasonShowHelp));
  seasonCommand->add_option("season.json", seasonArgs.seasonFile, std::string(seasonFileHelp))
      ->type_name("")
      ->required();
  seasonCommand->add_option("DIR", seasonArgs.dir, std::string(seasonDirHelp))->type_name("");
  seasonCommand->add_option("--csv", seasonArgs.csv, std::string(csvHelp))->type_name("FILE|-");
  seasonCommand->add_option("--json", seasonArgs.json, std::string(seasonJsonHelp))->type_name("FILE|-");
  seasonCommand->add_option("--html", seasonArgs.html, std::string(htmlHelp))->type_name("FILE");
  seasonCommand->add_option("--cfg-length", seasonArgs.raceCfgLength, std::string(seasonCfgLengthHelp))
      ->type_name("N")
      ->transform(raceCfgLengthCheck());
  seasonCommand->add_option("--races", seasonArgs.races, std::string(racesHelp))->type_name("LIST");

  std::string journalFile;
  auto* journal = app.add_subcommand("journal", std::string(journalHelp));
  journal->require_subcommand(1);
  auto* journalCommand = journal->add_subcommand("show", std::string(journalShowHelp));
  journalCommand->add_option("FILE", journalFile, std::string(journalFileHelp))->type_name("")->required();

  // CLI11 sets a version flag on one App at a time, so it is repeated here to make "gridlog-rd
  // event make --version" work as well as "gridlog-rd --version". A new command belongs in this
  // list too.
  for (auto* command :
       {event, makeCommand, showCommand, journal, journalCommand, package, packageCommand, season, seasonCommand}) {
    command->set_version_flag("--version", version, std::string(versionHelp));
  }

  // Comes before the parse, so an unknown word is refused even when --help stands beside it.
  if (auto unknown = unknownCommand(arguments)) {
    err << formatText(unknownCommandMessage, unknown->c_str());
    return refused;
  }
  // CLI11's overload for a vector takes the arguments last first, because it pops them from the
  // back: "event show cfg.dat" is passed as "cfg.dat", "show", "event". It also consumes the
  // vector, hence a copy.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // Help and version requests arrive as exceptions too, with status 0, and exit() prints their
    // text to out. Real errors go to err, and CLI11's own error codes are folded into 2.
    int status = app.exit(e, out, err);
    return status == 0 ? 0 : refused;
  }
  try {
    if (makeCommand->parsed()) return eventMake(make, out, err);
    if (showCommand->parsed()) return eventShow(show, out, err);
    if (journalCommand->parsed()) return journalShow(journalFile, out, err);
    if (packageCommand->parsed()) return packageShow(pkgArgs, out, err);
    if (seasonCommand->parsed()) return seasonShow(seasonArgs, out, err);
  } catch (const std::bad_alloc&) {
    // A package may hold 4 GiB of results: more than some machines can hold at once.
    err << notEnoughMemory.view();
  }
  // Reached after the lack of memory has been reported, which so counts as a refusal.
  return refused;
}

}  // namespace gridlog::rd
