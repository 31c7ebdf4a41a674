// The season as data: CSV for a spreadsheet and JSON for other tools, with the same values.
// Bytes from packages (file names, initials, track names) stand as the Latin-1 characters they
// are, as in `package show --json`; texts of the season file stand as the file has them.
#include "rd/latin1.h"
#include "rd/season_writers.h"

namespace gridlog::rd {
namespace {

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void csvRow(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const auto& f : fields) {
    if (!first) out += ',';
    first = false;
    out += csvField(f);
  }
  out += '\n';
}

template <typename T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

Json keyJson(const std::optional<char>& key) { return key ? Json(std::string(1, *key)) : Json(); }

Json keyList(const std::string& keys) {
  Json list = Json::array();
  for (char k : keys) list.push_back(std::string(1, k));
  return list;
}

std::string driverName(const SeasonDescription& s, const std::optional<std::size_t>& driver) {
  return driver ? s.drivers[*driver].name : std::string();
}

std::string raceName(const SeasonDescription& s, const std::optional<int>& race) {
  const SeasonRace* r = race ? s.findRace(*race) : nullptr;
  return r ? r->name : std::string();
}

std::string text(const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); }
std::string text(const std::optional<char>& key) { return key ? std::string(1, *key) : std::string(); }

}  // namespace

std::string seasonCsv(const SeasonView& view) {
  const SeasonDescription& s = view.season;
  std::string out;
  csvRow(out,
         {"file", "race", "race_name", "division", "session", "initials", "driver", "track", "verdicts", "details"});
  for (const auto& p : view.judgement.packages) {
    csvRow(out, {utf8FromLatin1(p.file), text(p.race), raceName(s, p.race), text(p.division), text(p.session),
                 p.initials ? utf8FromLatin1(*p.initials) : "", driverName(s, p.driver),
                 p.track ? utf8FromLatin1(*p.track) : "", verdictsJoined(p.verdicts, ";"), detailsJoined(p.details)});
  }
  for (const auto& m : view.judgement.missing) {
    const SeasonRace* race = s.findRace(m.race);
    csvRow(out, {"", std::to_string(m.race), race->name, std::string(1, m.division), std::string(1, m.session),
                 utf8FromLatin1(s.drivers[m.driver].initials), s.drivers[m.driver].name,
                 utf8FromLatin1(race->event.trackName), verdictName(Verdict::missing), missingDetail(s, m)});
  }
  return out;
}

Json seasonJson(const SeasonView& view) {
  const SeasonDescription& s = view.season;
  Json races = Json::array();
  for (const auto& r : s.races) {
    races.push_back(Json{{"race", r.race},
                         {"name", r.name},
                         {"event", r.eventFile},
                         {"track", utf8FromLatin1(r.event.trackName)},
                         {"divisions", keyList(r.divisions)},
                         {"sessions", keyList(r.sessions)}});
  }
  Json drivers = Json::array();
  for (const auto& d : s.drivers) {
    drivers.push_back(
        Json{{"initials", utf8FromLatin1(d.initials)}, {"name", d.name}, {"division", std::string(1, d.division)}});
  }
  Json packages = Json::array();
  for (const auto& p : view.judgement.packages) {
    Json verdicts = Json::array();
    for (Verdict v : p.verdicts) verdicts.push_back(verdictName(v));
    packages.push_back(Json{{"file", utf8FromLatin1(p.file)},
                            {"race", orNull(p.race)},
                            {"division", keyJson(p.division)},
                            {"session", keyJson(p.session)},
                            {"initials", p.initials ? Json(utf8FromLatin1(*p.initials)) : Json()},
                            {"driver", p.driver ? Json(s.drivers[*p.driver].name) : Json()},
                            {"track", p.track ? Json(utf8FromLatin1(*p.track)) : Json()},
                            {"carCount", orNull(p.carCount)},
                            {"verifyFlag", orNull(p.verifyFlag)},
                            {"verdicts", verdicts},
                            {"details", p.details}});
  }
  Json missing = Json::array();
  for (const auto& m : view.judgement.missing) {
    missing.push_back(Json{{"race", m.race},
                           {"division", std::string(1, m.division)},
                           {"session", std::string(1, m.session)},
                           {"initials", utf8FromLatin1(s.drivers[m.driver].initials)},
                           {"driver", s.drivers[m.driver].name}});
  }
  Json summary = Json::object();
  for (std::size_t i = 0; i < allVerdicts.size(); ++i) summary[verdictName(allVerdicts[i])] = view.judgement.counts[i];
  return Json{{"league", s.league},   {"season", s.season}, {"races", races},    {"drivers", drivers},
              {"packages", packages}, {"missing", missing}, {"summary", summary}};
}

}  // namespace gridlog::rd
