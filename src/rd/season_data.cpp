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
  // RFC 4180 ends every record with CR LF.
  out += "\r\n";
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

std::string decisionText(const std::optional<Decision>& d) { return d ? decisionName(*d) : ""; }
Json decisionJson(const std::optional<Decision>& d) { return d ? Json(decisionName(*d)) : Json(); }

std::string driverName(const SeasonDescription& s, const Disqualification& d) {
  return d.driver ? s.drivers[*d.driver].name : std::string();
}

}  // namespace

std::string seasonCsv(const SeasonView& view) {
  const SeasonDescription& s = view.season;
  std::string out;
  csvRow(out, {"file", "race", "race_name", "division", "session", "initials", "driver", "track", "verdicts", "details",
               "decision", "reason"});
  for (const auto& p : view.judgement.packages) {
    csvRow(out, {utf8FromLatin1(p.file), text(p.race), raceName(s, p.race), text(p.division), text(p.session),
                 p.initials ? utf8FromLatin1(*p.initials) : "", driverName(s, p.driver),
                 p.track ? utf8FromLatin1(*p.track) : "", verdictsJoined(p.verdicts, ";"), detailsJoined(p.details),
                 decisionText(p.decision), p.reason});
  }
  for (const auto& m : view.judgement.missing) {
    const SeasonRace* race = s.findRace(m.race);
    csvRow(out, {"", std::to_string(m.race), race->name, std::string(1, m.division), std::string(1, m.session),
                 utf8FromLatin1(s.drivers[m.driver].initials), s.drivers[m.driver].name,
                 utf8FromLatin1(race->eventOf(m.division).event.trackName), verdictName(Verdict::missing),
                 missingDetail(s, m), "", ""});
  }
  // A disqualified session that no package fills has a row of its own: the decision stands.
  for (const auto& d : view.judgement.disqualified) {
    if (disqualifiedPackage(view.judgement, d)) continue;
    const SeasonRace* race = s.findRace(d.race);
    csvRow(out,
           {"", std::to_string(d.race), race->name, std::string(1, d.division), std::string(1, d.session),
            utf8FromLatin1(d.initials), driverName(s, d), utf8FromLatin1(race->eventOf(d.division).event.trackName), "",
            "", decisionName(Decision::disqualified), d.reason});
  }
  return out;
}

Json seasonJson(const SeasonView& view) {
  const SeasonDescription& s = view.season;
  Json races = Json::array();
  for (std::size_t i = 0; i < s.races.size(); ++i) {
    const SeasonRace& r = s.races[i];
    Json events = Json::object();
    for (const auto& e : r.events) {
      events[std::string(1, e.division)] = Json{{"file", e.file}, {"track", utf8FromLatin1(e.event.trackName)}};
    }
    races.push_back(Json{{"race", r.race},
                         {"name", r.name},
                         {"event", r.oneEvent ? Json(r.events.front().file) : Json()},
                         {"track", utf8FromLatin1(r.events.front().event.trackName)},
                         {"events", events},
                         {"divisions", keyList(r.divisions)},
                         {"sessions", keyList(r.sessions)},
                         {"upcoming", i < view.judgement.upcoming.size() && view.judgement.upcoming[i]}});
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
                            {"details", p.details},
                            {"decision", decisionJson(p.decision)},
                            {"reason", p.decision ? Json(p.reason) : Json()}});
  }
  Json missing = Json::array();
  for (const auto& m : view.judgement.missing) {
    missing.push_back(Json{{"race", m.race},
                           {"division", std::string(1, m.division)},
                           {"session", std::string(1, m.session)},
                           {"initials", utf8FromLatin1(s.drivers[m.driver].initials)},
                           {"driver", s.drivers[m.driver].name}});
  }
  Json decisions = Json::array();
  for (const auto& d : s.decisions) {
    bool onFile = d.decision != Decision::disqualified;
    decisions.push_back(Json{{"decision", decisionName(d.decision)},
                             {"reason", d.reason},
                             {"file", onFile ? Json(d.file) : Json()},
                             {"race", onFile ? Json() : Json(d.race)},
                             {"division", onFile ? Json() : Json(std::string(1, d.division))},
                             {"session", onFile ? Json() : Json(std::string(1, d.session))},
                             {"initials", onFile ? Json() : Json(utf8FromLatin1(d.initials))}});
  }
  Json problems = Json::array();
  for (const auto& p : view.judgement.decisionProblems)
    problems.push_back(Json{{"decision", p.path}, {"problem", p.message}});
  Json summary = Json::object();
  for (std::size_t i = 0; i < allVerdicts.size(); ++i) summary[verdictKey(allVerdicts[i])] = view.judgement.counts[i];
  summary["racesRun"] = view.judgement.racesRun();
  summary["racesToCome"] = view.judgement.racesToCome();
  return Json{{"league", s.league},     {"season", s.season},           {"races", races},
              {"drivers", drivers},     {"packages", packages},         {"missing", missing},
              {"decisions", decisions}, {"decisionProblems", problems}, {"summary", summary}};
}

}  // namespace gridlog::rd
