// The season as data: CSV for a spreadsheet and JSON for other tools, with the same values.
// Bytes from packages (file names, initials, track names) stand as the Latin-1 characters they
// are, as in `package show --json`; texts of the season file stand as the file has them.
#include <array>
#include <charconv>

#include "rd/latin1.h"
#include "rd/season_writers.h"

namespace gridlog::rd {
namespace {

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The fields may be temporaries of the caller's expression: they live until the row is made.
void csvRow(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const auto& f : fields) {
    if (!first) out += ',';
    first = false;
    appendCsvField(out, f);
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

std::string_view driverName(const SeasonDescription& s, const std::optional<std::size_t>& driver) {
  return driver ? std::string_view(s.drivers[*driver].name) : std::string_view();
}

std::string_view raceName(const SeasonDescription& s, const std::optional<int>& race) {
  const SeasonRace* r = race ? s.findRace(*race) : nullptr;
  return r ? std::string_view(r->name) : std::string_view();
}

std::string text(const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); }
std::string text(const std::optional<char>& key) { return key ? std::string(1, *key) : std::string(); }

std::string decisionText(const std::optional<Decision>& d) { return d ? decisionName(*d) : ""; }

std::string_view driverName(const SeasonDescription& s, const Disqualification& d) {
  return d.driver ? std::string_view(s.drivers[*d.driver].name) : std::string_view();
}

}  // namespace

std::string seasonCsv(const SeasonView& view) {
  const SeasonDescription& s = view.season;
  std::string out;
  constexpr std::size_t rowGuess = 96;
  out.reserve((view.judgement.packages.size() + view.judgement.missing.size() + 1) * rowGuess);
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

// A text as a JSON string, appended. The texts are UTF-8 already (the season file's texts were
// read as JSON); with `latin1`, the text is a package's bytes and each byte stands as the
// Latin-1 character it is. Runs of plain characters are appended whole: a season's thousand
// records are a quarter of a megabyte.
void appendString(std::string& out, std::string_view text, bool latin1 = false) {
  out += '"';
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    const bool plain = c != '"' && c != '\\' && u >= 0x20 && (!latin1 || u < 0x80);
    if (plain) continue;
    out.append(text, plainFrom, i - plainFrom);
    plainFrom = i + 1;
    if (u >= 0x80) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x20) {
      constexpr const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += '\\';
      out += c;
    }
  }
  out.append(text, plainFrom, text.size() - plainFrom);
  out += '"';
}

template <typename T>
void appendNumber(std::string& out, const std::optional<T>& n) {
  if (!n) {
    out += "null";
    return;
  }
  std::array<char, 24> digits{};
  auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *n).ptr;
  out.append(digits.data(), end);
}

// A string, or null when the fact is not known.
void appendStringOrNull(std::string& out, bool known, std::string_view text, bool latin1 = false) {
  if (known) {
    appendString(out, text, latin1);
  } else {
    out += "null";
  }
}

void appendKey(std::string& out, std::string_view key, bool first = false) {
  if (!first) out += ", ";
  out += '"';
  out += key;
  out += "\": ";
}

// One package's record on one line, appended as it is made: a season of a thousand packages
// would otherwise build a document of them first.
void appendPackageRecord(std::string& out, const SeasonDescription& s, const JudgedPackage& p) {
  const char division = p.division.value_or(' ');
  const char session = p.session.value_or(' ');
  out += '{';
  appendKey(out, "file", true);
  appendString(out, p.file, true);
  appendKey(out, "race");
  appendNumber(out, p.race);
  appendKey(out, "division");
  appendStringOrNull(out, p.division.has_value(), std::string_view(&division, 1));
  appendKey(out, "session");
  appendStringOrNull(out, p.session.has_value(), std::string_view(&session, 1));
  appendKey(out, "initials");
  appendStringOrNull(out, p.initials.has_value(), p.initials ? std::string_view(*p.initials) : "", true);
  appendKey(out, "driver");
  appendStringOrNull(out, p.driver.has_value(), p.driver ? std::string_view(s.drivers[*p.driver].name) : "");
  appendKey(out, "track");
  appendStringOrNull(out, p.track.has_value(), p.track ? std::string_view(*p.track) : "", true);
  appendKey(out, "carCount");
  appendNumber(out, p.carCount);
  appendKey(out, "verifyFlag");
  appendNumber(out, p.verifyFlag);
  appendKey(out, "verdicts");
  out += '[';
  for (std::size_t i = 0; i < p.verdicts.size(); ++i) {
    if (i > 0) out += ", ";
    appendString(out, verdictName(p.verdicts[i]));
  }
  out += ']';
  appendKey(out, "details");
  out += '[';
  for (std::size_t i = 0; i < p.details.size(); ++i) {
    if (i > 0) out += ", ";
    appendString(out, p.details[i]);
  }
  out += ']';
  appendKey(out, "decision");
  appendStringOrNull(out, p.decision.has_value(), p.decision ? decisionName(*p.decision) : "");
  appendKey(out, "reason");
  appendStringOrNull(out, p.decision.has_value(), p.decision ? std::string_view(p.reason) : "");
  out += '}';
}

}  // namespace

std::string packageRecord(const SeasonDescription& s, const JudgedPackage& p) {
  std::string out;
  appendPackageRecord(out, s, p);
  return out;
}

Json seasonJson(const SeasonView& view) { return seasonJson(view, true); }

std::string seasonJsonText(const SeasonView& view) {
  const std::string document = seasonJson(view, false).dump(2, ' ', false, Json::error_handler_t::replace);
  // The packages' records go where the document holds their empty list (a key at the top level
  // stands on its own line, and no text inside a string holds an unescaped quote), all in one
  // buffer: the document's text before the list, the records, the text after it.
  constexpr std::string_view packagesKey = "packages";
  std::string keyLine = "\n  \"";  // in steps: g++ 12 at -O3 sees an overlap in "..." + text
  keyLine += packagesKey;
  keyLine += "\": [";
  const std::string emptyList = keyLine + "]";
  const auto at = document.find(emptyList);
  if (at == std::string::npos) return document + "\n";
  constexpr std::size_t recordGuess = 320;
  const auto& packages = view.judgement.packages;
  std::string out;
  out.reserve(document.size() + packages.size() * recordGuess);
  out.append(document, 0, at);
  out += keyLine;
  for (std::size_t i = 0; i < packages.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    appendPackageRecord(out, view.season, packages[i]);
  }
  out += packages.empty() ? "]" : "\n  ]";
  out.append(document, at + emptyList.size());
  out += '\n';
  return out;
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
