#include "rd/rd_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <new>
#include <optional>

#include "format/briefing_text.h"
#include "format/event_config_format.h"
#include "format/game.h"
#include "format/results_package.h"
#include "platform/whole_files.h"
#include "rd/event_description.h"
#include "rd/latin1.h"
#include "rd/package_report.h"
#include "rd/season_command.h"
#include "util/byte_reader.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

constexpr int refused = 2;
constexpr const char* program = "gridlog-rd";

// A Race Director's own paths may hold any bytes; they must never make the output fail.
std::string scalarText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// JSON as a person reads it: one field per line, a list of numbers (eight setup values) on one.
void writeReadable(std::string& out, const Json& json, int indent) {
  std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  std::string closePad(static_cast<std::size_t>(indent), ' ');
  if (json.is_object() && !json.empty()) {
    out += "{\n";
    std::size_t i = 0;
    for (const auto& [key, value] : json.items()) {
      out += pad + scalarText(Json(key)) + ": ";
      writeReadable(out, value, indent + 2);
      out += ++i < json.size() ? ",\n" : "\n";
    }
    out += closePad + "}";
  } else if (json.is_array() && !json.empty()) {
    bool flat = std::all_of(json.begin(), json.end(), [](const Json& v) { return v.is_primitive(); });
    out += flat ? "[" : "[\n";
    for (std::size_t i = 0; i < json.size(); ++i) {
      if (!flat) out += pad;
      writeReadable(out, json[i], indent + 2);
      if (i + 1 < json.size()) out += flat ? ", " : ",\n";
    }
    out += flat ? "]" : "\n" + closePad + "]";
  } else {
    out += scalarText(json);
  }
}

std::string dumped(const Json& json) {
  std::string out;
  writeReadable(out, json, 0);
  return out + "\n";
}

// An output never makes a folder and never writes through a link.
bool writeOutput(const std::string& path, ByteSpan bytes) { return whole_files::writeFile(path, bytes); }

// A file the command reads, or another of its outputs, by what it is to the Race Director.
struct NamedFile {
  std::string what;  // "the event description"
  std::string path;
  bool isInput = true;
};

// Where a name stands: its folder's identity and its last component as given (an output that
// is a link is replaced, never followed).
struct Place {
  whole_files::FileIdentity folder;
  std::string last;
  bool operator==(const Place& other) const { return folder.sameFileAs(other.folder) && last == other.last; }
};
Place placeOf(const std::string& path) {
  std::string folder = host_paths::folderOf(path);
  return {whole_files::identityOf(folder.empty() ? "." : folder, true), host_paths::lastComponentOf(path)};
}

// An output that is one of the files the command reads (the same name, or the same device and
// inode through a link or a hard link), or the name of another of its outputs, would destroy
// it: refused as a usage error before anything is written. True when refused.
bool refuseOutputOverFile(const NamedFile& output, const std::vector<NamedFile>& others, std::ostream& err) {
  for (const auto& other : others) {
    bool oneFile = placeOf(output.path) == placeOf(other.path) ||
                   (other.isInput &&
                    whole_files::identityOf(output.path, true).sameFileAs(whole_files::identityOf(other.path, true)));
    if (!oneFile) continue;
    err << program << ": " << output.what << " '" << output.path << "' is " << other.what << " '" << other.path
        << "' itself: give another name\n";
    return true;
  }
  return false;
}

// What a read names in its refusal: the file's name, and why it was not read.
bool reportUnread(const whole_files::FileRead& read, const std::string& what, const std::string& name,
                  std::uint64_t maxLength, std::ostream& err) {
  if (read.outcome == whole_files::FileRead::Outcome::read) return false;
  err << program << ": " << what << " '" << name << "' ";
  if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
    err << "has " << read.length << " bytes, more than such a file can have (at most " << maxLength << ")\n";
  } else {
    err << "cannot be read: " << read.reason << "\n";
  }
  return true;
}

struct MakeArguments {
  std::string description;
  std::string output;
};

struct ShowArguments {
  std::string eventConfig;
  std::string trackTextOut;
  std::string output;
  bool briefing = false;
};

struct PackageArguments {
  std::vector<std::string> packages;
  std::optional<std::size_t> raceCfgLength;
  bool json = false;
  std::string extractDir;
  std::string eventConfig;
};

int eventMake(const MakeArguments& a, std::ostream& out, std::ostream& err) {
  auto text = whole_files::readFile(a.description, maxDescriptionLength);
  if (reportUnread(text, "the event description", a.description, maxDescriptionLength, err)) return refused;
  Json description;
  try {
    description = parseDescription(textOf(text.bytes));
  } catch (const DescriptionError& e) {
    err << program << ": " << a.description << ": " << e.message() << "\n";
    return refused;
  } catch (const Json::exception& e) {
    err << program << ": " << a.description << " is not valid JSON (UTF-8): " << e.what() << "\n";
    return refused;
  }
  std::string baseDir = host_paths::folderOf(a.description);
  std::vector<NamedFile> inputs{{"the event description", a.description}};
  if (auto trackText = trackTextFileOf(description, baseDir)) inputs.push_back({"the track text file", *trackText});
  if (refuseOutputOverFile({"the event config file (-o)", a.output}, inputs, err)) return refused;
  std::vector<DescriptionError> problems;
  auto made = eventFromDescription(description, baseDir, problems);
  if (!made) {
    for (const auto& p : problems) err << program << ": " << a.description << ": " << p.message() << "\n";
    return refused;
  }
  const event_format::EventConfig& event = *made;
  Bytes bytes = event_format::encode(event);
  if (!writeOutput(a.output, bytes)) {
    err << program << ": the event config file '" << a.output << "' cannot be written\n";
    return refused;
  }
  out << a.output << ": track " << printableBytes(event.trackName) << ", " << event.trackText.size()
      << " bytes of track text, " << event.mandated.size() << " cars, field list "
      << printableBytes(event.raceSettings.fieldListName()) << " (" << bytes.size() << " bytes)\n";
  return 0;
}

std::optional<event_format::EventConfig> readEventConfig(const std::string& name, std::ostream& err) {
  auto read = whole_files::readFile(name, event_format::maxCompleteLength);
  if (reportUnread(read, "the event config file", name, event_format::maxCompleteLength, err)) return std::nullopt;
  auto event = event_format::decode(read.bytes);
  if (!event) {
    err << program << ": the event config file '" << name
        << "' is damaged: it ends before the end of its race settings block\n";
  }
  return event;
}

int eventShow(const ShowArguments& a, std::ostream& out, std::ostream& err) {
  const NamedFile input{"the event config file", a.eventConfig};
  const NamedFile textOut{"the track text file (--track-text-out)", a.trackTextOut, false};
  const NamedFile descriptionOut{"the event description (-o)", a.output, false};
  if (!a.trackTextOut.empty() && refuseOutputOverFile(textOut, {input}, err)) return refused;
  if (!a.output.empty()) {
    std::vector<NamedFile> others{input};
    if (!a.trackTextOut.empty()) others.push_back(textOut);
    if (refuseOutputOverFile(descriptionOut, others, err)) return refused;
  }
  auto event = readEventConfig(a.eventConfig, err);
  if (!event) return refused;
  if (a.briefing) {
    // From the Welcome line on, as the driver's screen shows it under the banner.
    std::string text = briefingFor(event->trackName, findLaps(event->trackText), event->raceSettings).text;
    out << text.substr(text.find_first_not_of('\n'));
  }
  std::optional<std::string> textPath;
  if (!a.trackTextOut.empty()) {
    if (!writeOutput(a.trackTextOut, event->trackText)) {
      err << program << ": the track text file '" << a.trackTextOut << "' cannot be written\n";
      return refused;
    }
    // `event make` reads the text relative to the description: say where it is from there.
    std::string absoluteText = whole_files::absolutePath(a.trackTextOut);
    textPath = a.output.empty()
                   ? absoluteText
                   : host_paths::relativeTo(absoluteText, host_paths::folderOf(whole_files::absolutePath(a.output)));
  }
  std::string json = dumped(descriptionOfEvent(*event, textPath));
  if (a.briefing) {
    // The briefing alone.
  } else if (a.output.empty()) {
    out << json;
  } else if (!writeOutput(a.output, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()))) {
    err << program << ": the event description '" << a.output << "' cannot be written\n";
    return refused;
  }
  if (auto problem = checkEventLimits(*event)) {
    err << program << ": " << a.eventConfig
        << " breaks a limit of the format, so gridlog refuses it: " << problem->message() << "\n";
    return refused;
  }
  return 0;
}

// How a package's extraction went: a file left in the way is exit status 1, a write that
// failed 2.
enum class Extraction { done, left, failed };

// Writes the descrambled results file and race CFG copy as <package base>.stn and .cfg, both or
// neither. A file that exists under either name (one from an earlier extraction, another
// package's of the same name, a link) is named and left as it is.
Extraction extract(PackageReport& report, const std::string& dir, std::ostream& err) {
  if (!report.package) return Extraction::done;
  std::string base = host_paths::stemOf(report.file);
  const std::pair<std::string, const Bytes*> files[] = {{base + ".stn", &report.package->results},
                                                        {base + ".cfg", &report.package->raceCfg}};
  std::vector<std::string> made;
  auto undo = [&] {
    for (const auto& path : made) whole_files::removeFile(path);
  };
  for (const auto& [name, bytes] : files) {
    std::string path = host_paths::joined(dir, name);
    switch (whole_files::createFile(path, *bytes)) {
      case whole_files::CreateOutcome::created:
        made.push_back(path);
        break;
      case whole_files::CreateOutcome::exists:
        undo();
        err << program << ": '" << path << "' exists already: it is left as it is, and nothing of '" << report.file
            << "' is extracted\n";
        return Extraction::left;
      case whole_files::CreateOutcome::failed:
        undo();
        err << program << ": '" << path << "' cannot be written\n";
        return Extraction::failed;
    }
  }
  for (const auto& path : made) report.extracted.push_back(path);
  return Extraction::done;
}

int packageShow(const PackageArguments& a, std::ostream& out, std::ostream& err) {
  std::optional<event_format::EventConfig> event;
  if (!a.eventConfig.empty()) {
    event = readEventConfig(a.eventConfig, err);
    if (!event) return refused;
  }
  PackageOptions options;
  options.raceCfgLength = a.raceCfgLength;
  options.event = event ? &*event : nullptr;

  int extractStatus = 0;
  if (!a.extractDir.empty()) {
    std::string whyNot;
    if (!whole_files::makeDirectories(a.extractDir, &whyNot)) {
      err << program << ": the directory '" << a.extractDir << "' cannot be made: " << whyNot << "\n";
      return refused;
    }
  }
  std::vector<PackageReport> reports;
  Bytes buffer;  // kept from package to package: an event's packages are about 100 KB each
  for (const auto& file : a.packages) {
    auto read = whole_files::readFileInto(file, package_format::maxPackageLength, buffer);
    if (read.outcome == whole_files::FileRead::Outcome::unreadable) {
      reports.push_back(unreadableFile(file, read.reason));
      continue;
    }
    if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
      PackageReport tooLong;
      tooLong.file = file;
      tooLong.problem = "it has " + std::to_string(read.length) + " bytes, more than a package can have (at most " +
                        std::to_string(package_format::maxPackageLength) + ")";
      reports.push_back(std::move(tooLong));
      continue;
    }
    reports.push_back(inspectPackage(file, ByteSpan(buffer).first(static_cast<std::size_t>(read.length)), options));
    if (a.extractDir.empty()) continue;
    switch (extract(reports.back(), a.extractDir, err)) {
      case Extraction::done:
        break;
      case Extraction::left:
        extractStatus = std::max(extractStatus, 1);
        break;
      case Extraction::failed:
        extractStatus = refused;
        break;
    }
  }
  if (a.json) {
    out << dumped(reportJson(reports));
  } else {
    writeReportText(out, reports);
  }
  return std::max(extractStatus, exitStatusFor(reports));
}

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

}  // namespace

int runRd(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app{"The Race Directors' side of GRIDLOG: make event config files, read and judge results packages."};
  app.name(program);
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
