#include "rd/season_command.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "rd/season.h"
#include "rd/season_writers.h"
#include "util/fixed_text.h"

namespace gridlog::rd {
namespace {

namespace fs = std::filesystem;

constexpr int refused = 2;
constexpr const char* program = "gridlog-rd";
constexpr const char* toStandardOutput = "-";

struct Output {
  const char* what;  // "CSV"
  const std::string* path;
};

// An output is written to a new file beside it and renamed over its name when complete: never
// through a link, and never half a page where the league's page stood.
bool writeWhole(const fs::path& path, const std::string& text, std::string& whyNot) {
  std::error_code ec;
  fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::create_directories(dir, ec);
  std::string partName = ".";  // in one string: g++ 12 at -O3 sees an overlap in "." + name
  partName += path.filename().string();
  partName += ".part";
  fs::path part = dir / partName;
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
      fs::remove(part, ec);
      whyNot = "it cannot be written";
      return false;
    }
  }
  fs::rename(part, path, ec);
  if (ec) {
    whyNot = ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// An output must not be one of the season's own inputs: the season file, an event, a package.
// A package is a *.res file: an output under another name is one only as a second link to it.
std::optional<std::string> inputUnder(const fs::path& output, const fs::path& seasonFile,
                                      const SeasonDescription& season, const std::vector<SeasonFile>& packages) {
  std::error_code ec;
  if (!fs::exists(output, ec)) return std::nullopt;
  if (sameFile(output, seasonFile)) return "the season file";
  for (const auto& race : season.races) {
    if (sameFile(output, seasonFile.parent_path() / race.eventFile)) {
      return "the event of race " + std::to_string(race.race);
    }
  }
  std::string name = output.filename().string();
  bool namedAsPackage = name.size() > 4 && lowerAscii(std::string_view(name).substr(name.size() - 4)) == ".res";
  if (namedAsPackage || fs::hard_link_count(output, ec) > 1) {
    for (const auto& f : packages) {
      if (sameFile(output, f.path)) return "the package " + f.relative;
    }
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

  fs::path seasonFile(a.seasonFile);
  SeasonReading reading = readSeasonFile(seasonFile);
  if (!reading.season) {
    for (const auto& p : reading.problems)
      err << program << ": " << a.seasonFile << ": " << p.path << ": " << p.message << "\n";
    return refused;
  }
  const SeasonDescription& season = *reading.season;
  fs::path dir = !a.dir.empty()                 ? fs::path(a.dir)
                 : seasonFile.has_parent_path() ? seasonFile.parent_path()
                                                : fs::path(".");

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
