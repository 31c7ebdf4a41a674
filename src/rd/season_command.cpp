#include "rd/season_command.h"

#include <sstream>
#include <system_error>

#include "rd/output_writer.h"
#include "rd/rd_program.h"
#include "rd/season.h"
#include "rd/season_writers.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

constexpr const char* toStandardOutput = "-";

struct Output {
  const char* option;  // "--csv"
  const std::string* path;
};

// The season's own inputs, which no output may replace: the season file, each event, each
// package.
std::vector<std::string> inputsOf(const std::string& seasonFile, const SeasonDescription& season,
                                  const std::vector<SeasonFile>& packages) {
  std::vector<std::string> inputs{seasonFile};
  for (const auto& race : season.races) {
    for (const auto& event : race.events) {
      inputs.push_back(host_paths::joined(host_paths::folderOf(seasonFile), event.file));
    }
  }
  for (const auto& f : packages) inputs.push_back(f.path);
  return inputs;
}

}  // namespace

int seasonShow(const SeasonArguments& a, std::ostream& out, std::ostream& err) {
  const Output outputs[] = {{"--csv", &a.csv}, {"--json", &a.json}, {"--html", &a.html}};
  int toStdout = 0;
  for (const auto& o : outputs) toStdout += *o.path == toStandardOutput ? 1 : 0;
  if (toStdout > 1) {
    err << program << ": only one of --csv, --json and --html can go to standard output ('-')\n";
    return refused;
  }

  const std::string& seasonFile = a.seasonFile;
  SeasonReading reading = readSeasonFile(seasonFile);
  if (!reading.season) {
    for (const auto& p : reading.problems)
      err << program << ": " << a.seasonFile << ": " << p.path << ": " << p.message << "\n";
    return refused;
  }
  const SeasonDescription& season = *reading.season;
  std::string dir = !a.dir.empty()                              ? a.dir
                    : !host_paths::folderOf(seasonFile).empty() ? host_paths::folderOf(seasonFile)
                                                                : std::string(".");

  std::string whyNot;
  auto files = listSeasonPackages(dir, &whyNot);
  if (!files) {
    err << program << ": " << whyNot << "\n";
    return refused;
  }
  std::vector<OutputName> fileOutputs;
  for (const auto& o : outputs) {
    if (!o.path->empty() && *o.path != toStandardOutput) fileOutputs.push_back({o.option, *o.path});
  }
  if (refuseOutputs(fileOutputs, inputsOf(seasonFile, season, *files), err)) return refused;

  auto judgement = std::make_optional(judgeSeasonFiles(season, *files, a.raceCfgLength));
  SeasonGrid grid = gridOf(season, *judgement);
  SeasonView view{season, *judgement, grid};

  int status = judgement->exitStatus();
  auto emit = [&](const Output& o, const std::string& text) {
    if (o.path->empty()) return;
    if (*o.path == toStandardOutput) {
      out << text;
      return;
    }
    if (!writeOutput(*o.path, text, err)) status = refused;
  };
  if (toStdout == 0) writeSeasonText(out, view);
  emit(outputs[0], seasonCsv(view));
  if (!a.json.empty()) emit(outputs[1], seasonJson(view).dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  if (!a.html.empty()) emit(outputs[2], seasonHtml(view));
  return status;
}

}  // namespace gridlog::rd
