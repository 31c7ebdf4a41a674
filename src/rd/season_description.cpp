// Reading the season description (season.h): every field checked, every problem kept.
#include <algorithm>
#include <set>

#include "platform/whole_files.h"
#include "rd/season.h"
#include "util/fixed_text.h"
#include "util/format_text.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

// What a field of the season description must be, and why the description is refused.
constexpr Message notAFieldOf{"not a field of %s"};
// These noun phrases fill the %s of a longer message: an unknown field of a race reads "not a
// field of a race". They carry their article, so the longer texts must not add one.
constexpr Message aRace{"a race"};
constexpr Message aDriver{"a driver"};
constexpr Message aDecision{"a decision"};
constexpr Message theSeasonDescription{"the season description"};
// The first slot takes a plain noun ("races") or the allowed keys ("g" or "l"), the second the
// value as the description wrote it.
constexpr Message listOfNotThis{"a list of %s, not %s"};
constexpr Message keyNamedTwice{"\"%s\" is named twice"};
constexpr Message eventUnreadable{"the event config file '%s' cannot be read: %s"};
constexpr Message eventTooLong{"the event config file '%s' has %llu bytes, more than such a file can have"};
constexpr Message eventDamaged{
    "the event config file '%s' is damaged: it ends before the end of its race settings block"};
constexpr Message eventBreaksLimit{
    "the event config file '%s' breaks a limit of the format, so gridlog refuses it: %s"};
constexpr Message raceNotObject{"a race (an object with \"race\", \"name\" and \"event\" or \"events\"), not %s"};
constexpr Message raceNumberMissing{"missing (the race number, 1 to 32)"};
constexpr Message raceNumberNotThis{"a race number 1 to 32, not %s"};
// Also passed as the "what" of keyList, where it serves both the message for a bad list and the
// one for a bad entry.
constexpr Message gOrL{"\"g\" or \"l\""};
constexpr Message qOrR{"\"q\" or \"r\""};
constexpr Message trueOrFalse{"true or false, not %s"};
constexpr Message eventAndEvents{"a race has \"event\" (all its divisions) or \"events\" (one per division), not both"};
constexpr Message eventsNotObject{
    "an object naming an event per division ({\"g\": \"r03g.dat\", \"l\": \"r03l.dat\"}), not %s"};
constexpr Message divisionNotThis{"a division, \"g\" or \"l\", not \"%s\""};
constexpr Message divisionNamedTwice{"division %s is named twice"};
constexpr Message raceDoesNotRun{"the race does not run division %s (its \"divisions\")"};
constexpr Message noEventFor{"no event for division %s, which the race runs"};
constexpr Message driverNotObject{"a driver (an object with \"initials\", \"name\" and \"division\"), not %s"};
constexpr Message initialsNotThis{"1 to 3 characters that can stand in a results file's name, not %s"};
constexpr Message wholeNumberNotThis{"a whole number, not %s"};
constexpr Message decisionNotObject{
    "a decision (an object with \"decision\", \"reason\" and \"file\", or \"race\", \"division\", \"session\" and "
    "\"initials\"), not %s"};
constexpr Message decisionKindNotThis{"\"accepted\", \"rejected\" or \"disqualified\", not %s"};
constexpr Message fileOrSession{"a decision names a file or a driver's session, not both"};
constexpr Message decisionOnFile{
    "a decision on a file is \"accepted\" or \"rejected\"; \"disqualified\" names the race, the division, the "
    "session and the initials"};
constexpr Message decisionOnSession{
    "a decision on a driver's session is \"disqualified\"; \"%s\" names the package's \"file\""};
constexpr Message keyPairNotThis{"\"%s\" or \"%s\", not %s"};
constexpr Message raceDoesNotRunDivision{"race %d does not run division %s"};
constexpr Message raceRunsNoQualifying{"race %d runs no qualifying"};
constexpr Message raceRunsNoRace{"race %d runs no race session"};
constexpr Message notOnRoster{"\"%s\" is not on the roster"};
constexpr Message rosterHasIn{"the roster has \"%s\" in division %s"};
// The slot takes the place of the earlier decision, as in "decided already by decisions[0]".
constexpr Message decidedAlready{"decided already by %s"};
constexpr Message racesMissing{"missing (the season's races)"};
constexpr Message driversMissing{"missing (the roster; [] when there is none)"};
constexpr Message raceNamedTwice{"race %s is named twice"};
constexpr Message onRosterTwice{"\"%s\" is on the roster twice"};
constexpr Message seasonFileTooLong{"the season file '%s' has %llu bytes, more than a description can have"};
constexpr Message seasonFileUnreadable{"the season file '%s' cannot be read: %s"};
constexpr Message seasonNotJson{"'%s' is not valid JSON (UTF-8): %s"};

// The tool takes race numbers 1 to 32.
constexpr int firstRace = 1;
// The texts raceNumberMissing and raceNumberNotThis spell out the range 1 to 32, so a change here
// has to be made there too.
constexpr int lastRace = 32;
// The text initialsNotThis says "1 to 3 characters" and must follow this number.
constexpr std::size_t maxInitials = 3;

// Gathers problems in the order they are found. The readers below add to one shared list and carry
// on, so a single reading can report several mistakes at once.
class Problems {
 public:
  void add(std::string path, std::string message) { list_.push_back({std::move(path), std::move(message)}); }
  // Moves the list out, so ask empty() first and add nothing afterwards.
  std::vector<SeasonProblem> take() { return std::move(list_); }
  bool empty() const { return list_.empty(); }

 private:
  std::vector<SeasonProblem> list_;
};

// A value as compact JSON for a message, cut to 40 bytes plus "..." so that a large object cannot
// swamp the text. Strings keep their quotes, which tells "5" from 5. Bytes that are not UTF-8 are
// replaced, because dump would throw on them by default.
std::string shown(const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  constexpr std::size_t longest = 40;
  return text.size() > longest ? text.substr(0, longest) + "..." : text;
}

// Builds the place of a field step by step: at("races", 2) gives "races[2]", and at of that with
// "name" gives "races[2].name". At the top level the path is empty and no dot is put in front.
std::string at(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
// Indexes count from 0, as in the JSON array itself.
std::string at(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

// Needs a JSON object; the callers have checked that before. A misspelt field is reported here
// instead of being ignored, so a new field must be added to the caller's list as well as read.
void refuseUnknownFields(const Json& object, const std::string& path, std::initializer_list<std::string_view> known,
                         Message what, Problems& problems) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      problems.add(at(path, key), formatText(notAFieldOf, what.c_str()));
    }
  }
}

// Returns a non-empty string or nothing. Nothing means that a problem has been added, except when
// the field is absent and required is false: then it is merely absent.
std::optional<std::string> text(const Json& object, const std::string& path, std::string_view key, Problems& problems,
                                bool required = true) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) problems.add(at(path, key), "missing");
    return std::nullopt;
  }
  // An empty string is refused like a wrong type, so callers may take an empty member to mean that
  // no value was given.
  if (!it->is_string() || it->get<std::string>().empty()) {
    problems.add(at(path, key), formatText(textNotThis, shown(*it).c_str()));
    return std::nullopt;
  }
  return it->get<std::string>();
}

// A list of one-letter keys from `allowed` ("gl", "qr"), each at most once; `fallback` when
// the field is absent.
std::optional<std::string> keyList(const Json& object, const std::string& path, std::string_view key,
                                   std::string_view allowed, std::string_view fallback, Message what,
                                   Problems& problems) {
  auto it = object.find(key);
  // An absent field is no problem and takes the fallback, but an empty list is refused: a race
  // must run at least one division and one session.
  if (it == object.end()) return std::string(fallback);
  std::string field = at(path, key);
  if (!it->is_array() || it->empty()) {
    problems.add(field, formatText(listOfNotThis, what.c_str(), shown(*it).c_str()));
    return std::nullopt;
  }
  std::string keys;
  bool ok = true;
  // Goes on after a bad entry so that the rest of the list is checked too. Case is folded and the
  // order kept: ["L", "g"] gives "lg", and ["g", "G"] reports the second entry as named twice.
  for (std::size_t i = 0; i < it->size(); ++i) {
    const Json& value = (*it)[i];
    // An entry that is not a string becomes an empty one, which the length test below refuses
    // before its first character is looked at.
    std::string one = value.is_string() ? lowerAscii(value.get<std::string>()) : std::string();
    if (one.size() != 1 || allowed.find(one[0]) == std::string_view::npos) {
      problems.add(at(field, i), formatText(notThis, what.c_str(), shown(value).c_str()));
      ok = false;
    } else if (keys.find(one[0]) != std::string::npos) {
      problems.add(at(field, i), formatText(keyNamedTwice, one.c_str()));
      ok = false;
    } else {
      keys += one;
    }
  }
  return ok ? std::optional(keys) : std::nullopt;
}

// An event config file named by the season file.
std::optional<event_format::EventConfig> eventAt(const std::string& baseDir, const std::string& name,
                                                 const std::string& where, Problems& problems) {
  // The Race Director's own files: any path, "..", even absolute, is his to name.
  std::string file = host_paths::joined(baseDir, name);
  // The length limit is handed to the reader, which reports a longer file as tooLong along with
  // its length.
  auto read = whole_files::readFile(file, event_format::maxCompleteLength);
  if (read.outcome == whole_files::FileRead::Outcome::unreadable) {
    problems.add(where, formatText(eventUnreadable, file.c_str(), read.reason.c_str()));
  } else if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
    problems.add(where, formatText(eventTooLong, file.c_str(), static_cast<unsigned long long>(read.length)));
  } else {
    // Named as event show names it: the first limit the file breaks in file order, cut short
    // or not; a file cut short before any is damaged.
    auto decoded = event_format::decode(read.bytes);
    // Without a decoded event the raw bytes are searched instead, so a broken limit is reported
    // ahead of the cut.
    auto broken = decoded ? checkEventLimits(*decoded) : firstBrokenLimitOfCut(read.bytes);
    if (broken) {
      problems.add(where, formatText(eventBreaksLimit, file.c_str(), broken->message().c_str()));
    } else if (decoded) {
      // Reached when the file decoded and breaks no limit; the other ways out add one problem at
      // the place that named the file.
      return decoded;
    } else {
      problems.add(where, formatText(eventDamaged, file.c_str()));
    }
  }
  return std::nullopt;
}

// Reads one race together with its event files. Wrong fields clear ok and reading goes on, so that
// later fields are reported too; it stops early where the event fields cannot be followed further.
// A race is returned only if none of its fields was refused.
std::optional<SeasonRace> raceFrom(const Json& json, const std::string& path, const std::string& baseDir,
                                   Problems& problems) {
  if (!json.is_object()) {
    problems.add(path, formatText(raceNotObject, shown(json).c_str()));
    return std::nullopt;
  }
  refuseUnknownFields(json, path, {"race", "name", "event", "events", "divisions", "sessions", "upcoming"}, aRace,
                      problems);
  SeasonRace race;
  bool ok = true;
  auto number = json.find("race");
  if (number == json.end()) {
    problems.add(at(path, "race"), std::string(raceNumberMissing));
    // The range is tested in 64 bits before narrowing to int: 4294967297 would otherwise turn into
    // 1. A number written as 3.0 is not an integer to the JSON library and is refused.
    ok = false;
  } else if (!number->is_number_integer() || number->get<std::int64_t>() < firstRace ||
             number->get<std::int64_t>() > lastRace) {
    problems.add(at(path, "race"), formatText(raceNumberNotThis, shown(*number).c_str()));
    ok = false;
  } else {
    race.race = static_cast<int>(number->get<std::int64_t>());
  }
  auto name = text(json, path, "name", problems);
  // The field is read in a statement of its own first. Written as ok && text(...), the reading
  // would be skipped once ok is false, and its problem would be lost.
  ok = ok && name;
  if (name) race.name = *name;
  // Absent lists mean both divisions and both sessions. The order given here is also the order of
  // the race's events.
  auto divisions = keyList(json, path, "divisions", "gl", "gl", gOrL, problems);
  auto sessions = keyList(json, path, "sessions", "qr", "qr", qOrR, problems);
  ok = ok && divisions && sessions;
  if (divisions) race.divisions = *divisions;
  if (sessions) race.sessions = *sessions;
  if (auto upcoming = json.find("upcoming"); upcoming != json.end()) {
    if (upcoming->is_boolean()) {
      race.markedUpcoming = upcoming->get<bool>();
    } else {
      problems.add(at(path, "upcoming"), formatText(trueOrFalse, shown(*upcoming).c_str()));
      ok = false;
    }
  }
  bool one = json.contains("event");
  bool perDivision = json.contains("events");
  if (one && perDivision) {
    problems.add(at(path, "events"), std::string(eventAndEvents));
    // With both fields present there is no telling which to follow, so no event file is read.
    return std::nullopt;
  }
  if (!perDivision) {
    // A race with neither field ends up here as well and is told that "event" is missing.
    auto event = text(json, path, "event", problems);
    if (!event) return std::nullopt;
    // Read even when ok is already false, so problems of the event file show up in the same run as
    // those of the race.
    auto read = eventAt(baseDir, *event, at(path, "event"), problems);
    if (!read || !ok) return std::nullopt;
    // The one event is copied for each division, so eventOf works the same way whichever field was
    // used.
    for (char d : race.divisions) race.events.push_back({d, *event, *read});
    return race;
  }
  // Set by the form of the field, not by the count: an "events" object that names a single
  // division still counts as one event per division.
  race.oneEvent = false;
  const Json& events = json["events"];
  std::string field = at(path, "events");
  if (!events.is_object() || events.empty()) {
    problems.add(field, formatText(eventsNotObject, shown(events).c_str()));
    return std::nullopt;
  }
  std::string named;
  for (const auto& [key, value] : events.items()) {
    std::string where = at(field, key);
    // JSON treats "G" and "g" as two keys. Folded to lower case they are the same division, which
    // the check on named below then catches.
    std::string division = lowerAscii(key);
    if (division.size() != 1 || (division[0] != 'g' && division[0] != 'l')) {
      problems.add(where, formatText(divisionNotThis, key.c_str()));
      ok = false;
      continue;
    }
    if (named.find(division[0]) != std::string::npos) {
      problems.add(where, formatText(divisionNamedTwice, division.c_str()));
      ok = false;
      continue;
    }
    // Noted before the file is read, so that a division with an unreadable file is not reported a
    // second time as having no event.
    named += division[0];
    // Skipped when the "divisions" list was refused, since there is then nothing sound to compare
    // with.
    if (divisions && !race.runsDivision(division[0])) {
      problems.add(where, formatText(raceDoesNotRun, division.c_str()));
      ok = false;
      continue;
    }
    if (!value.is_string() || value.get<std::string>().empty()) {
      problems.add(where, formatText(textNotThis, shown(value).c_str()));
      ok = false;
      continue;
    }
    auto read = eventAt(baseDir, value.get<std::string>(), where, problems);
    if (!read) {
      ok = false;
      continue;
    }
    race.events.push_back({division[0], value.get<std::string>(), std::move(*read)});
  }
  // The reverse check: a race that runs "gl" but names an event for "g" alone gets a problem for
  // "l". Together with the check above, the events match the divisions one to one.
  if (divisions) {
    for (char d : race.divisions) {
      if (named.find(d) == std::string::npos) {
        problems.add(field, formatText(noEventFor, std::string(1, d).c_str()));
        ok = false;
      }
    }
  }
  if (!ok) return std::nullopt;
  // In the order of the race's divisions.
  std::sort(race.events.begin(), race.events.end(), [&](const RaceEvent& a, const RaceEvent& b) {
    // The place in the divisions string is the sort key: with "lg", l has 0 and g has 1, so the
    // event of l comes first whatever the order of keys in the object.
    return race.divisions.find(a.division) < race.divisions.find(b.division);
  });
  return ok ? std::optional(std::move(race)) : std::nullopt;
}

// Initials as they stand in a results file's name: the tool's rules for typed initials.
bool initialsFit(std::string_view initials) {
  // Empty input is refused here too, so the function does not lean on the caller's check.
  if (initials.empty() || initials.size() > maxInitials) return false;
  return std::all_of(initials.begin(), initials.end(), [](char c) {
    // char may be signed, and bytes from 0x80 up would then compare as negative. The range leaves
    // printable ASCII without the space; the slashes and the colon are shut out because they
    // separate parts of a path.
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && c != '\\' && c != '/' && c != ':';
  });
}

std::optional<SeasonDriver> driverFrom(const Json& json, const std::string& path, Problems& problems) {
  if (!json.is_object()) {
    problems.add(path, formatText(driverNotObject, shown(json).c_str()));
    return std::nullopt;
  }
  refuseUnknownFields(json, path, {"initials", "name", "division"}, aDriver, problems);
  SeasonDriver driver;
  bool ok = true;
  if (auto initials = text(json, path, "initials", problems)) {
    if (initialsFit(*initials)) {
      // Kept in lower case, since findDriver compares exactly. "ABC" and "abc" are therefore the
      // same driver.
      driver.initials = lowerAscii(*initials);
    } else {
      // Wrapped in Json again so that the message shows the text quoted and cut like other values.
      problems.add(at(path, "initials"), formatText(initialsNotThis, shown(Json(*initials)).c_str()));
      ok = false;
    }
  } else {
    ok = false;
  }
  auto name = text(json, path, "name", problems);
  ok = ok && name;
  if (name) driver.name = *name;
  auto division = text(json, path, "division", problems);
  if (division) {
    std::string key = lowerAscii(*division);
    if (key != "g" && key != "l") {
      problems.add(at(path, "division"), formatText(notThis, gOrL.c_str(), shown(Json(*division)).c_str()));
      ok = false;
    } else {
      driver.division = key[0];
    }
  } else {
    ok = false;
  }
  return ok ? std::optional(std::move(driver)) : std::nullopt;
}

struct DecisionText {
  Decision decision;
  const char* name;
};
// Used both ways: decisionFrom looks up the text, decisionName indexes by the enum's value. The
// rows must therefore stand in the order of the enum, without gaps.
constexpr DecisionText decisionTexts[] = {
    {Decision::accepted, "accepted"},
    {Decision::rejected, "rejected"},
    {Decision::disqualified, "disqualified"},
};

// A required whole number, with no range check: that is left to the caller. 3.0 is refused as not
// whole.
std::optional<std::int64_t> integer(const Json& object, const std::string& path, std::string_view key,
                                    Problems& problems) {
  auto it = object.find(key);
  if (it == object.end()) {
    problems.add(at(path, key), "missing");
    return std::nullopt;
  }
  if (!it->is_number_integer()) {
    problems.add(at(path, key), formatText(wholeNumberNotThis, shown(*it).c_str()));
    return std::nullopt;
  }
  return it->get<std::int64_t>();
}

// A decision on a package names its file; one on a driver's session names the race, the
// division, the session and the initials. Each must name what the season has: a decision on
// nothing would otherwise be kept in the file for a whole season, silently.
std::optional<SeasonDecision> decisionFrom(const Json& json, const std::string& path, const SeasonDescription& season,
                                           Problems& problems) {
  if (!json.is_object()) {
    problems.add(path, formatText(decisionNotObject, shown(json).c_str()));
    return std::nullopt;
  }
  refuseUnknownFields(json, path, {"file", "race", "division", "session", "initials", "decision", "reason"}, aDecision,
                      problems);
  SeasonDecision d;
  // Kept with the decision so that a later one on the same thing can say where the first stands.
  d.path = path;
  bool ok = true;
  auto decision = text(json, path, "decision", problems);
  std::optional<Decision> kind;
  if (decision) {
    // Compared exactly, unlike divisions and sessions: "Accepted" is refused.
    for (const auto& t : decisionTexts) {
      if (*decision == t.name) kind = t.decision;
    }
    if (!kind) {
      problems.add(at(path, "decision"), formatText(decisionKindNotThis, shown(Json(*decision)).c_str()));
    }
  }
  ok = ok && kind;
  if (kind) d.decision = *kind;
  auto reason = text(json, path, "reason", problems);
  ok = ok && reason;
  if (reason) d.reason = *reason;
  // The presence of "file" decides the form, even if its value turns out wrong. The fields of a
  // session are then refused one by one, and none of them is read.
  if (json.contains("file")) {
    for (const char* key : {"race", "division", "session", "initials"}) {
      if (json.contains(key)) {
        problems.add(at(path, key), std::string(fileOrSession));
        ok = false;
      }
    }
    auto file = text(json, path, "file", problems);
    ok = ok && file;
    // Never empty, because text refuses that. readDecisions relies on it: an empty file marks a
    // decision on a session.
    if (file) d.file = *file;
    // An unknown kind is an empty optional and equals nothing, so it is not reported twice.
    if (kind == Decision::disqualified) {
      problems.add(at(path, "decision"), std::string(decisionOnFile));
      ok = false;
    }
    return ok ? std::optional(std::move(d)) : std::nullopt;
  }
  if (kind && kind != Decision::disqualified) {
    problems.add(at(path, "decision"), formatText(decisionOnSession, std::string(decisionName(*kind)).c_str()));
    ok = false;
  }
  auto race = integer(json, path, "race", problems);
  // Points into the season's races, which stay untouched while decisions are read. It is null when
  // the field is wrong or no such race was kept, and the checks that need the race are then left
  // out.
  const SeasonRace* r = race ? season.findRace(static_cast<int>(*race)) : nullptr;
  if (race && !r) {
    problems.add(at(path, "race"), formatText(raceNotInSeason, static_cast<long long>(*race)));
  }
  ok = ok && r;
  // Reads a one-letter field and folds its case. The allowed string must have exactly two letters,
  // as the message names its first and second.
  auto keyOf = [&](std::string_view key, std::string_view allowed) -> std::optional<char> {
    auto value = text(json, path, key, problems);
    if (!value) return std::nullopt;
    std::string k = lowerAscii(*value);
    if (k.size() != 1 || allowed.find(k[0]) == std::string_view::npos) {
      problems.add(at(path, key), formatText(keyPairNotThis, std::string(1, allowed[0]).c_str(),
                                             std::string(1, allowed[1]).c_str(), shown(Json(*value)).c_str()));
      return std::nullopt;
    }
    return k[0];
  };
  auto division = keyOf("division", "gl");
  auto session = keyOf("session", "qr");
  ok = ok && division && session;
  // Checked only when both the race and the division are known, so one mistake does not bring a
  // second message with it.
  if (r && division && !r->runsDivision(*division)) {
    problems.add(at(path, "division"), formatText(raceDoesNotRunDivision, r->race, std::string(1, *division).c_str()));
    ok = false;
  }
  if (r && session && !r->runsSession(*session)) {
    problems.add(at(path, "session"), formatText(*session == 'q' ? raceRunsNoQualifying : raceRunsNoRace, r->race));
    ok = false;
  }
  auto initials = text(json, path, "initials", problems);
  ok = ok && initials;
  if (initials) {
    d.initials = lowerAscii(*initials);
    auto driver = season.findDriver(d.initials);
    // An empty roster turns this check off, and a decision may then name any initials. Otherwise
    // they must be on the roster, in the division the decision names.
    if (!season.drivers.empty() && !driver) {
      problems.add(at(path, "initials"), formatText(notOnRoster, d.initials.c_str()));
      ok = false;
    } else if (driver && division && season.drivers[*driver].division != *division) {
      problems.add(at(path, "initials"), formatText(rosterHasIn, d.initials.c_str(),
                                                    std::string(1, season.drivers[*driver].division).c_str()));
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  // Past the test of ok, the race, the division and the session are known to be there; each was
  // folded into ok above.
  d.race = r->race;
  d.division = *division;
  d.session = *session;
  return d;
}

// Must run after the races and drivers are in the season, because decisions are checked against
// both. The field itself may be absent.
void readDecisions(const Json& description, SeasonDescription& season, Problems& problems) {
  auto decisions = description.find("decisions");
  if (decisions == description.end()) return;
  if (!decisions->is_array()) {
    problems.add("decisions", formatText(listOfNotThis, "decisions", shown(*decisions).c_str()));
    return;
  }
  for (std::size_t i = 0; i < decisions->size(); ++i) {
    auto d = decisionFrom((*decisions)[i], at("decisions", i), season, problems);
    if (!d) continue;
    // One decision per package and per session: two would contradict or repeat each other.
    auto same = std::find_if(season.decisions.begin(), season.decisions.end(), [&](const SeasonDecision& e) {
      // A session is the same when race, division, session and initials all agree; initials are
      // already in lower case. Files are compared exactly as spelt. The file test on e keeps the
      // two kinds apart.
      return d->file.empty() ? e.file.empty() && e.race == d->race && e.division == d->division &&
                                   e.session == d->session && e.initials == d->initials
                             : e.file == d->file;
    });
    if (same != season.decisions.end()) {
      // Placed on the field that tells the decision apart from others of its kind. The first
      // decision stays, the later one is dropped.
      problems.add(at(at("decisions", i), d->file.empty() ? "initials" : "file"),
                   formatText(decidedAlready, same->path.c_str()));
      continue;
    }
    season.decisions.push_back(std::move(*d));
  }
}

}  // namespace

const char* decisionName(Decision decision) { return decisionTexts[static_cast<std::size_t>(decision)].name; }

// For a division the race runs, raceFrom has made sure there is an event. Another division gets
// the first event, so the list must not be empty.
const RaceEvent& SeasonRace::eventOf(char division) const {
  for (const auto& e : events) {
    if (e.division == division) return e;
  }
  return events.front();
}

// Works in a fixed order: the names, the races with their event files, the roster, then the
// decisions that refer to both. The result holds either the season or the problems; a single
// problem anywhere withholds the season.
SeasonReading seasonFromDescription(const Json& description, const std::string& baseDir) {
  Problems problems;
  SeasonReading reading;
  if (!description.is_object()) {
    problems.add("(season)", formatText(objectNotThis, shown(description).c_str()));
    reading.problems = problems.take();
    return reading;
  }
  refuseUnknownFields(description, "", {"league", "season", "races", "drivers", "decisions"}, theSeasonDescription,
                      problems);
  SeasonDescription season;
  // The path is empty at the top level, so a problem is placed at plain "league".
  if (auto league = text(description, "", "league", problems)) season.league = *league;
  if (auto name = text(description, "", "season", problems)) season.season = *name;

  auto races = description.find("races");
  if (races == description.end()) {
    problems.add("races", std::string(racesMissing));
  } else if (!races->is_array()) {
    problems.add("races", formatText(listOfNotThis, "races", shown(*races).c_str()));
  } else {
    // Holds numbers of refused races too, and in 64 bits, so that numbers out of range can be
    // compared as well.
    std::set<std::int64_t> numbers;
    for (std::size_t i = 0; i < races->size(); ++i) {
      const Json& json = (*races)[i];
      // Read before the check for a repeated number, so that a repeated race still has its own
      // mistakes reported.
      auto race = raceFrom(json, at("races", i), baseDir, problems);
      // A number named twice is a problem even where the rest of either race is wrong.
      if (json.is_object() && json.contains("race") && json["race"].is_number_integer() &&
          !numbers.insert(json["race"].get<std::int64_t>()).second) {
        problems.add(at(at("races", i), "race"), formatText(raceNamedTwice, json["race"].dump().c_str()));
        continue;
      }
      if (race) season.races.push_back(std::move(*race));
    }
  }

  auto drivers = description.find("drivers");
  if (drivers == description.end()) {
    // The roster has to be written even when there is none, so leaving it out by mistake is
    // noticed; an empty list passes.
    problems.add("drivers", std::string(driversMissing));
  } else if (!drivers->is_array()) {
    problems.add("drivers", formatText(listOfNotThis, "drivers", shown(*drivers).c_str()));
  } else {
    for (std::size_t i = 0; i < drivers->size(); ++i) {
      auto driver = driverFrom((*drivers)[i], at("drivers", i), problems);
      if (!driver) continue;
      // Tests whether an index was found, not its value: the first driver, at index 0, counts as
      // found.
      if (season.findDriver(driver->initials)) {
        problems.add(at(at("drivers", i), "initials"), formatText(onRosterTwice, driver->initials.c_str()));
        continue;
      }
      season.drivers.push_back(std::move(*driver));
    }
  }
  readDecisions(description, season, problems);
  if (problems.empty()) {
    reading.season = std::move(season);
  } else {
    reading.problems = problems.take();
  }
  return reading;
}

SeasonReading readSeasonFile(const std::string& file) {
  SeasonReading reading;
  // The limit keeps an oversized file from being parsed at all.
  auto read = whole_files::readFile(file, maxDescriptionLength);
  if (read.outcome != whole_files::FileRead::Outcome::read) {
    // A problem of the whole file has no place in it: its text names the file.
    reading.problems.push_back(
        {"", read.outcome == whole_files::FileRead::Outcome::tooLong
                 ? formatText(seasonFileTooLong, file.c_str(), static_cast<unsigned long long>(read.length))
                 : formatText(seasonFileUnreadable, file.c_str(), read.reason.c_str())});
    return reading;
  }
  Json description;
  try {
    // Bounded in depth as an event description is: a hostile file must not exhaust the stack.
    description = parseDescription(textOf(read.bytes));
  } catch (const DescriptionError& e) {
    // This error brings its own place and text, so both are passed on as they are.
    reading.problems.push_back({e.field, e.limit});
    return reading;
  } catch (const Json::exception& e) {
    reading.problems.push_back({"", formatText(seasonNotJson, file.c_str(), e.what())});
    return reading;
  }
  // Event files are looked up from the season file's own folder, so the season reads the same from
  // whatever directory the tool is started.
  return seasonFromDescription(description, host_paths::folderOf(file));
}

// The pointer goes into the races vector and holds until that vector changes. Null means no such
// race.
const SeasonRace* SeasonDescription::findRace(int race) const {
  auto it = std::find_if(races.begin(), races.end(), [&](const SeasonRace& r) { return r.race == race; });
  return it == races.end() ? nullptr : &*it;
}

// The initials must come in lower case, as the roster keeps them. An index is returned, which
// stays right when drivers are appended.
std::optional<std::size_t> SeasonDescription::findDriver(std::string_view initials) const {
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    if (drivers[i].initials == initials) return i;
  }
  return std::nullopt;
}

}  // namespace gridlog::rd
