#include "rd/season_command.h"

#include <sstream>
#include <system_error>

#include "platform/whole_files.h"
#include "rd/season.h"
#include "rd/season_writers.h"
#include "util/fixed_text.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

constexpr int refused = 2;
constexpr const char* program = "gridlog-rd";
constexpr const char* toStandardOutput = "-";

struct Output {
  const char* what;  // "CSV"
  const std::string* path;
};

// An output is written to a new file beside it and renamed over its name when complete: never
// through a link, and never half a page where the league's page stood.
bool writeWhole(const std::string& path, const std::string& text, std::string& whyNot) {
  return whole_files::writeFile(path, ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                &whyNot);
}

bool sameFile(const whole_files::FileIdentity& a, const std::string& b) {
  return a.sameFileAs(whole_files::identityOf(b, true));
}

// An output must not be one of the season's own inputs: the season file, an event, a package.
std::optional<std::string> inputUnder(const std::string& output, const std::string& seasonFile,
                                      const SeasonDescription& season, const std::vector<SeasonFile>& packages) {
  const auto identity = whole_files::identityOf(output, true);
  if (identity.kind == whole_files::FileKind::missing) return std::nullopt;
  if (sameFile(identity, seasonFile)) return "the season file";
  for (const auto& race : season.races) {
    for (const auto& event : race.events) {
      if (sameFile(identity, host_paths::joined(host_paths::folderOf(seasonFile), event.file))) {
        return "the event of race " + std::to_string(race.race);
      }
    }
  }
  for (const auto& f : packages) {
    if (sameFile(identity, f.path)) return "the package " + f.relative;
  }
  return std::nullopt;
}

}  // namespace

int seasonShow(const SeasonArguments& a, std::ostream& out, std::ostream& err) {
  const Output outputs[] = {{"CSV", &a.csv}, {"JSON", &a.json}, {"web page", &a.html}};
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
  for (const auto& o : outputs) {
    if (o.path->empty() || *o.path == toStandardOutput) continue;
    if (auto input = inputUnder(*o.path, seasonFile, season, *files)) {
      err << program << ": the " << o.what << " '" << *o.path << "' would overwrite " << *input << "\n";
      return refused;
    }
  }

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
    std::string reason;
    if (!writeWhole(*o.path, text, reason)) {
      err << program << ": the " << o.what << " '" << *o.path << "' cannot be written: " << reason << "\n";
      status = refused;
    }
  };
  if (toStdout == 0) writeSeasonText(out, view);
  emit(outputs[0], seasonCsv(view));
  if (!a.json.empty()) emit(outputs[1], seasonJson(view).dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
  if (!a.html.empty()) emit(outputs[2], seasonHtml(view));
  return status;
}

}  // namespace gridlog::rd
