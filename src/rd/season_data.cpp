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

namespace {

// A text as a JSON string. The texts are UTF-8 already: a package's bytes stand as the Latin-1
// characters they are, and the season file's texts were read as JSON.
void addString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      constexpr const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

template <typename T>
void addNumber(std::string& out, const std::optional<T>& n) {
  out += n ? std::to_string(*n) : "null";
}

// A string, or null when the fact is not known.
void addStringOrNull(std::string& out, bool known, std::string_view text) {
  if (known) {
    addString(out, text);
  } else {
    out += "null";
  }
}

void addKey(std::string& out, const char* key, bool first = false) {
  if (!first) out += ", ";
  out += '"';
  out += key;
  out += "\": ";
}

}  // namespace

// One package's record on one line, written as it is made: a season of a thousand packages
// would otherwise build a document of them first.
std::string packageRecord(const SeasonDescription& s, const JudgedPackage& p) {
  std::string out = "{";
  addKey(out, "file", true);
  addString(out, utf8FromLatin1(p.file));
  addKey(out, "race");
  addNumber(out, p.race);
  addKey(out, "division");
  addStringOrNull(out, p.division.has_value(), p.division ? std::string(1, *p.division) : std::string());
  addKey(out, "session");
  addStringOrNull(out, p.session.has_value(), p.session ? std::string(1, *p.session) : std::string());
  addKey(out, "initials");
  addStringOrNull(out, p.initials.has_value(), p.initials ? utf8FromLatin1(*p.initials) : std::string());
  addKey(out, "driver");
  addStringOrNull(out, p.driver.has_value(), p.driver ? s.drivers[*p.driver].name : std::string());
  addKey(out, "track");
  addStringOrNull(out, p.track.has_value(), p.track ? utf8FromLatin1(*p.track) : std::string());
  addKey(out, "carCount");
  addNumber(out, p.carCount);
  addKey(out, "verifyFlag");
  addNumber(out, p.verifyFlag);
  addKey(out, "verdicts");
  out += '[';
  for (std::size_t i = 0; i < p.verdicts.size(); ++i) {
    if (i > 0) out += ", ";
    addString(out, verdictName(p.verdicts[i]));
  }
  out += ']';
  addKey(out, "details");
  out += '[';
  for (std::size_t i = 0; i < p.details.size(); ++i) {
    if (i > 0) out += ", ";
    addString(out, p.details[i]);
  }
  out += ']';
  addKey(out, "decision");
  addStringOrNull(out, p.decision.has_value(), p.decision ? decisionName(*p.decision) : std::string());
  addKey(out, "reason");
  addStringOrNull(out, p.decision.has_value(), p.decision ? p.reason : std::string());
  return out + "}";
}

Json seasonJson(const SeasonView& view) { return seasonJson(view, true); }

std::string seasonJsonText(const SeasonView& view) {
  std::string text = seasonJson(view, false).dump(2, ' ', false, Json::error_handler_t::replace);
  // The packages' records spliced in where the document holds their empty list: a key at the
  // top level stands on its own line, and no text inside a string holds an unescaped quote.
  constexpr std::string_view packagesKey = "packages";
  std::string keyLine = "\n  \"";  // in steps: g++ 12 at -O3 sees an overlap in "..." + text
  keyLine += packagesKey;
  keyLine += "\": [";
  const std::string emptyList = keyLine + "]";
  std::string records = keyLine;
  const auto& packages = view.judgement.packages;
  for (std::size_t i = 0; i < packages.size(); ++i) {
    records += i == 0 ? "\n    " : ",\n    ";
    records += packageRecord(view.season, packages[i]);
  }
  records += packages.empty() ? "]" : "\n  ]";
  auto at = text.find(emptyList);
  if (at != std::string::npos) text.replace(at, emptyList.size(), records);
  return text + "\n";
}

Json seasonJson(const SeasonView& view, bool withPackages) {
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
  if (withPackages) {
    for (const auto& p : view.judgement.packages) packages.push_back(Json::parse(packageRecord(s, p)));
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
