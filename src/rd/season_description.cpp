// Reading the season description (season.h): every field checked, every problem kept.
#include <algorithm>
#include <set>

#include "platform/whole_files.h"
#include "rd/season.h"
#include "util/fixed_text.h"
#include "util/host_paths.h"

namespace gridlog::rd {
namespace {

// The tool takes race numbers 1 to 32.
constexpr int firstRace = 1;
constexpr int lastRace = 32;
constexpr std::size_t maxInitials = 3;

class Problems {
 public:
  void add(std::string path, std::string message) { list_.push_back({std::move(path), std::move(message)}); }
  std::vector<SeasonProblem> take() { return std::move(list_); }
  bool empty() const { return list_.empty(); }

 private:
  std::vector<SeasonProblem> list_;
};

std::string shown(const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  constexpr std::size_t longest = 40;
  return text.size() > longest ? text.substr(0, longest) + "..." : text;
}

std::string at(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string at(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

void refuseUnknownFields(const Json& object, const std::string& path, std::initializer_list<std::string_view> known,
                         const char* what, Problems& problems) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      problems.add(at(path, key), std::string("not a field of ") + what);
    }
  }
}

std::optional<std::string> text(const Json& object, const std::string& path, std::string_view key, Problems& problems,
                                bool required = true) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) problems.add(at(path, key), "missing");
    return std::nullopt;
  }
  if (!it->is_string() || it->get<std::string>().empty()) {
    problems.add(at(path, key), "a text, not " + shown(*it));
    return std::nullopt;
  }
  return it->get<std::string>();
}

// A list of one-letter keys from `allowed` ("gl", "qr"), each at most once; `fallback` when
// the field is absent.
std::optional<std::string> keyList(const Json& object, const std::string& path, std::string_view key,
                                   std::string_view allowed, std::string_view fallback, const char* what,
                                   Problems& problems) {
  auto it = object.find(key);
  if (it == object.end()) return std::string(fallback);
  std::string field = at(path, key);
  if (!it->is_array() || it->empty()) {
    problems.add(field, std::string("a list of ") + what + ", not " + shown(*it));
    return std::nullopt;
  }
  std::string keys;
  bool ok = true;
  for (std::size_t i = 0; i < it->size(); ++i) {
    const Json& value = (*it)[i];
    std::string one = value.is_string() ? lowerAscii(value.get<std::string>()) : std::string();
    if (one.size() != 1 || allowed.find(one[0]) == std::string_view::npos) {
      problems.add(at(field, i), std::string(what) + ", not " + shown(value));
      ok = false;
    } else if (keys.find(one[0]) != std::string::npos) {
      problems.add(at(field, i), "\"" + one + "\" is named twice");
      ok = false;
    } else {
      keys += one;
    }
  }
  return ok ? std::optional(keys) : std::nullopt;
}

std::optional<SeasonRace> raceFrom(const Json& json, const std::string& path, const std::string& baseDir,
                                   Problems& problems) {
  if (!json.is_object()) {
    problems.add(path, "a race (an object with \"race\", \"name\" and \"event\"), not " + shown(json));
    return std::nullopt;
  }
  refuseUnknownFields(json, path, {"race", "name", "event", "divisions", "sessions"}, "a race", problems);
  SeasonRace race;
  bool ok = true;
  auto number = json.find("race");
  if (number == json.end()) {
    problems.add(at(path, "race"), "missing (the race number, 1 to 32)");
    ok = false;
  } else if (!number->is_number_integer() || number->get<std::int64_t>() < firstRace ||
             number->get<std::int64_t>() > lastRace) {
    problems.add(at(path, "race"), "a race number 1 to 32, not " + shown(*number));
    ok = false;
  } else {
    race.race = static_cast<int>(number->get<std::int64_t>());
  }
  auto name = text(json, path, "name", problems);
  ok = ok && name;
  if (name) race.name = *name;
  auto divisions = keyList(json, path, "divisions", "gl", "gl", "\"g\" or \"l\"", problems);
  auto sessions = keyList(json, path, "sessions", "qr", "qr", "\"q\" or \"r\"", problems);
  ok = ok && divisions && sessions;
  if (divisions) race.divisions = *divisions;
  if (sessions) race.sessions = *sessions;
  auto event = text(json, path, "event", problems);
  if (event) {
    race.eventFile = *event;
    // The Race Director's own files: any path, "..", even absolute, is his to name.
    std::string file = host_paths::joined(baseDir, *event);
    auto read = whole_files::readFile(file, event_format::maxCompleteLength);
    if (read.outcome == whole_files::FileRead::Outcome::unreadable) {
      problems.add(at(path, "event"), "the event config file '" + file + "' cannot be read: " + read.reason);
      ok = false;
    } else if (read.outcome == whole_files::FileRead::Outcome::tooLong) {
      problems.add(at(path, "event"), "the event config file '" + file + "' has " + std::to_string(read.length) +
                                          " bytes, more than such a file can have");
      ok = false;
    } else if (auto decoded = event_format::decode(read.bytes)) {
      race.event = std::move(*decoded);
    } else {
      problems.add(at(path, "event"), "the event config file '" + file +
                                          "' is damaged: it ends before the end of its race settings block");
      ok = false;
    }
  } else {
    ok = false;
  }
  return ok ? std::optional(std::move(race)) : std::nullopt;
}

// Initials as they stand in a results file's name: the tool's rules for typed initials.
bool initialsFit(std::string_view initials) {
  if (initials.empty() || initials.size() > maxInitials) return false;
  return std::all_of(initials.begin(), initials.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && c != '\\' && c != '/' && c != ':';
  });
}

std::optional<SeasonDriver> driverFrom(const Json& json, const std::string& path, Problems& problems) {
  if (!json.is_object()) {
    problems.add(path, "a driver (an object with \"initials\", \"name\" and \"division\"), not " + shown(json));
    return std::nullopt;
  }
  refuseUnknownFields(json, path, {"initials", "name", "division"}, "a driver", problems);
  SeasonDriver driver;
  bool ok = true;
  if (auto initials = text(json, path, "initials", problems)) {
    if (initialsFit(*initials)) {
      driver.initials = lowerAscii(*initials);
    } else {
      problems.add(at(path, "initials"),
                   "1 to 3 characters that can stand in a results file's name, not " + shown(Json(*initials)));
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
      problems.add(at(path, "division"), "\"g\" or \"l\", not " + shown(Json(*division)));
      ok = false;
    } else {
      driver.division = key[0];
    }
  } else {
    ok = false;
  }
  return ok ? std::optional(std::move(driver)) : std::nullopt;
}

}  // namespace

SeasonReading seasonFromDescription(const Json& description, const std::string& baseDir) {
  Problems problems;
  SeasonReading reading;
  if (!description.is_object()) {
    problems.add("(season)", "a JSON object, not " + shown(description));
    reading.problems = problems.take();
    return reading;
  }
  refuseUnknownFields(description, "", {"league", "season", "races", "drivers"}, "the season description", problems);
  SeasonDescription season;
  if (auto league = text(description, "", "league", problems)) season.league = *league;
  if (auto name = text(description, "", "season", problems)) season.season = *name;

  auto races = description.find("races");
  if (races == description.end()) {
    problems.add("races", "missing (the season's races)");
  } else if (!races->is_array()) {
    problems.add("races", "a list of races, not " + shown(*races));
  } else {
    std::set<std::int64_t> numbers;
    for (std::size_t i = 0; i < races->size(); ++i) {
      const Json& json = (*races)[i];
      auto race = raceFrom(json, at("races", i), baseDir, problems);
      // A number named twice is a problem even where the rest of either race is wrong.
      if (json.is_object() && json.contains("race") && json["race"].is_number_integer() &&
          !numbers.insert(json["race"].get<std::int64_t>()).second) {
        problems.add(at(at("races", i), "race"), "race " + json["race"].dump() + " is named twice");
        continue;
      }
      if (race) season.races.push_back(std::move(*race));
    }
  }

  auto drivers = description.find("drivers");
  if (drivers == description.end()) {
    problems.add("drivers", "missing (the roster; [] when there is none)");
  } else if (!drivers->is_array()) {
    problems.add("drivers", "a list of drivers, not " + shown(*drivers));
  } else {
    for (std::size_t i = 0; i < drivers->size(); ++i) {
      auto driver = driverFrom((*drivers)[i], at("drivers", i), problems);
      if (!driver) continue;
      if (season.findDriver(driver->initials)) {
        problems.add(at(at("drivers", i), "initials"), "\"" + driver->initials + "\" is on the roster twice");
        continue;
      }
      season.drivers.push_back(std::move(*driver));
    }
  }
  if (problems.empty()) {
    reading.season = std::move(season);
  } else {
    reading.problems = problems.take();
  }
  return reading;
}

SeasonReading readSeasonFile(const std::string& file) {
  SeasonReading reading;
  auto read = whole_files::readFile(file, maxDescriptionLength);
  if (read.outcome != whole_files::FileRead::Outcome::read) {
    reading.problems.push_back(
        {"(file)", "the season file '" + file + "' " +
                       (read.outcome == whole_files::FileRead::Outcome::tooLong
                            ? "has " + std::to_string(read.length) + " bytes, more than a description can have"
                            : "cannot be read: " + read.reason)});
    return reading;
  }
  Json description;
  try {
    // Bounded in depth as an event description is: a hostile file must not exhaust the stack.
    description = parseDescription(textOf(read.bytes));
  } catch (const DescriptionError& e) {
    reading.problems.push_back({"(file)", e.message()});
    return reading;
  } catch (const Json::exception& e) {
    reading.problems.push_back({"(file)", "'" + file + "' is not valid JSON (UTF-8): " + e.what()});
    return reading;
  }
  return seasonFromDescription(description, host_paths::folderOf(file));
}

const SeasonRace* SeasonDescription::findRace(int race) const {
  auto it = std::find_if(races.begin(), races.end(), [&](const SeasonRace& r) { return r.race == race; });
  return it == races.end() ? nullptr : &*it;
}

std::optional<std::size_t> SeasonDescription::findDriver(std::string_view initials) const {
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    if (drivers[i].initials == initials) return i;
  }
  return std::nullopt;
}

}  // namespace gridlog::rd
