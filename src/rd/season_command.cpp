/*
 * Carries out the season command from its arguments to the status it returns. The arguments, the
 * season description and the race list are settled first, then the folder is listed and the output
 * paths are held against the inputs; each of these steps can end the run with a message on the
 * error stream. Only then are the packages judged, once, and that single judgement and its grid go
 * into one view from which the terminal text, CSV, JSON and HTML are all made.
 */
#include "rd/season_command.h"

#include <algorithm>
#include <sstream>
#include <system_error>

#include "format/game_names.h"
#include "platform/whole_files.h"
#include "rd/output_writer.h"
#include "rd/rd_program.h"
#include "rd/season.h"
#include "rd/season_writers.h"
#include "util/format_text.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

constexpr const char* toStandardOutput = "-";

struct Output {
  const char* option;  // "--csv"
  const std::string* path;
};

// The season's own inputs, which no output may replace: the season file, each event, and each
// package that the outputs could be. A package is a *.res file of the listing: an output that
// is a single-named regular file under another name is none of them, and a season's thousand
// packages then need no look each.
bool couldBePackage(const std::string& output) {
  std::string name = host_paths::lastComponentOf(output);
  bool namedAsPackage = game_names::hasPackageExtension(name);
  // A link, or a file with more than one name, may lead to a package whatever its own name says,
  // so the extension alone cannot rule it out.
  auto identity = whole_files::identityOf(output, false);
  return namedAsPackage || identity.kind == whole_files::FileKind::link || identity.links > 1;
}

std::vector<std::string> inputsOf(const std::string& seasonFile, const SeasonDescription& season,
                                  const std::vector<SeasonFile>& packages, const std::vector<OutputName>& outputs) {
  std::vector<std::string> inputs{seasonFile};
  for (const auto& race : season.races) {
    for (const auto& event : race.events) {
      // Event files are named relative to the season file's folder, not to the folder searched for
      // packages.
      inputs.push_back(host_paths::joined(host_paths::folderOf(seasonFile), event.file));
    }
  }
  if (std::any_of(outputs.begin(), outputs.end(), [](const OutputName& o) { return couldBePackage(o.path); })) {
    for (const auto& f : packages) inputs.push_back(f.path);
  }
  return inputs;
}

constexpr Message racesRefused{"gridlog-rd: --races '%s': %s\n"};
constexpr Message racesForm{"a list of race numbers and ranges such as 1-6,9"};
constexpr Message noRaceInRange{"no race of the season is numbered %d to %d"};
constexpr Message oneToStandardOutput{
    "gridlog-rd: only one of --csv, --json and --html can go to standard output ('-')\n"};
constexpr Message seasonProblem{"gridlog-rd: %s: %s: %s\n"};
// A problem of the whole season file (its text names the file), or of the folder of packages.
constexpr Message wholeProblem{"gridlog-rd: %s\n"};

// Takes one or two digits, so "07" gives 7 and the sum cannot pass 99. An empty text, a sign, a
// space or a third digit gives nothing.
std::optional<int> raceNumberIn(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The races of "1-6,9" as indexes into the season's races, in the season's order; or why not.
std::optional<std::vector<std::size_t>> pickedRaces(const std::string& text, const SeasonDescription& season,
                                                    std::string& whyNot) {
  // One flag per race of the season: overlapping parts such as "1-6,3" pick a race once, and the
  // result keeps the season's order whatever order the text has.
  std::vector<bool> picked(season.races.size(), false);
  std::string_view rest(text);
  while (true) {
    std::string_view part = rest.substr(0, rest.find(','));
    auto dash = part.find('-');
    // Without a dash the whole part is the first number and also the last. "-6" fails on its empty
    // first half, "1-2-3" on its second half "2-3".
    auto first = raceNumberIn(part.substr(0, dash));
    auto last = dash == std::string_view::npos ? first : raceNumberIn(part.substr(dash + 1));
    if (!first || !last || *last < *first) {
      whyNot = racesForm.view();
      return std::nullopt;
    }
    // A range needs just one race inside it: with races 1 and 3, "1-6" picks both, while "4-6" is
    // refused.
    bool any = false;
    for (std::size_t i = 0; i < season.races.size(); ++i) {
      if (season.races[i].race >= *first && season.races[i].race <= *last) picked[i] = any = true;
    }
    if (!any) {
      whyNot = dash == std::string_view::npos ? formatText(raceNotInSeason, static_cast<long long>(*first))
                                              : formatText(noRaceInRange, *first, *last);
      return std::nullopt;
    }
    // Equal sizes mean no comma followed. After "1-6," the rest is empty but the loop runs once
    // more, so a trailing comma is refused as bad form.
    if (part.size() == rest.size()) break;
    rest.remove_prefix(part.size() + 1);
  }
  std::vector<std::size_t> races;
  for (std::size_t i = 0; i < picked.size(); ++i) {
    if (picked[i]) races.push_back(i);
  }
  return races;
}

}  // namespace

int seasonShow(const SeasonArguments& a, std::ostream& out, std::ostream& err) {
  // The order matters: the calls to emit below pick these entries by index.
  const Output outputs[] = {{"--csv", &a.csv}, {"--json", &a.json}, {"--html", &a.html}};
  int toStdout = 0;
  for (const auto& o : outputs) toStdout += *o.path == toStandardOutput ? 1 : 0;
  if (toStdout > 1) {
    err << oneToStandardOutput.view();
    return refused;
  }

  const std::string& seasonFile = a.seasonFile;
  SeasonReading reading = readSeasonFile(seasonFile);
  if (!reading.season) {
    for (const auto& p : reading.problems) {
      // A problem without a path already names the file in its own text.
      err << (p.path.empty() ? formatText(wholeProblem, p.message.c_str())
                             : formatText(seasonProblem, a.seasonFile.c_str(), p.path.c_str(), p.message.c_str()));
    }
    return refused;
  }
  const SeasonDescription& season = *reading.season;
  std::vector<std::size_t> races;
  if (!a.races.empty()) {
    std::string reason;
    auto picked = pickedRaces(a.races, season, reason);
    if (!picked) {
      err << formatText(racesRefused, a.races.c_str(), reason.c_str());
      return refused;
    }
    races = std::move(*picked);
  }
  // A season file given as a bare name has an empty folder part, which becomes the current folder.
  std::string dir = !a.dir.empty()                              ? a.dir
                    : !host_paths::folderOf(seasonFile).empty() ? host_paths::folderOf(seasonFile)
                                                                : std::string(".");

  std::string whyNot;
  auto files = listSeasonPackages(dir, &whyNot);
  if (!files) {
    err << formatText(wholeProblem, whyNot.c_str());
    return refused;
  }
  std::vector<OutputName> fileOutputs;
  for (const auto& o : outputs) {
    if (!o.path->empty() && *o.path != toStandardOutput) fileOutputs.push_back({o.option, *o.path});
  }
  // This must come before any writing, or an output could replace a file that the season is read
  // from.
  if (refuseOutputs(fileOutputs, inputsOf(seasonFile, season, *files, fileOutputs), err)) return refused;

  auto judgement = std::make_optional(judgeSeasonFiles(season, *files, a.raceCfgLength));
  SeasonGrid grid = gridOf(season, *judgement);
  SeasonView view{season, *judgement, grid};
  view.width = a.width ? *a.width : static_cast<std::size_t>(whole_files::terminalWidth());
  // Left empty when no races were asked for. The CSV and JSON writers go through the whole
  // judgement regardless of this choice.
  view.races = std::move(races);

  int status = judgement->exitStatus();
  // A failed write replaces the judgement's status, and the remaining outputs are still tried.
  auto emit = [&](const Output& o, const std::string& text) {
    if (o.path->empty()) return;
    if (*o.path == toStandardOutput) {
      out << text;
      return;
    }
    if (!writeOutput(*o.path, text, err)) status = refused;
  };
  // The grid gives way when an output takes standard output, so that the stream holds one format
  // alone.
  if (toStdout == 0) writeSeasonText(out, view);
  if (!a.csv.empty()) emit(outputs[0], seasonCsv(view));
  if (!a.json.empty()) emit(outputs[1], seasonJsonText(view));
  if (!a.html.empty()) emit(outputs[2], seasonHtml(view));
  return status;
}

}  // namespace gridlog::rd
